#include "tools/ToolClasses.h"

#include "components/ComponentClasses.h"

void RegisterToolClasses()
{
    RegisterComponentClasses();
}
