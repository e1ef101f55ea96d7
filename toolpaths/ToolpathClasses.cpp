#include "toolpaths/ToolpathClasses.h"

#include "platform/Archive.h"
#include "tools/ToolClasses.h"

void RegisterToolpathClasses()
{
    RegisterToolClasses();
}
