// The whole program's stored classes, as its start-up registers them: every library's own list.
#include "cad/CadClasses.h"
#include "tools/ToolClasses.h"

void RegisterAllClasses()
{
    RegisterCadClasses();
    RegisterToolClasses();
}
