#include "tools/ToolClasses.h"

#include "components/ComponentClasses.h"
#include "tools/mcMachineProperties.h"
#include "tools/mcMaterialBlock.h"

void RegisterToolClasses()
{
    RegisterComponentClasses();
    RuntimeClass::Register(CALVORA_CLASS(mcMaterialBlock));
    RuntimeClass::Register(CALVORA_CLASS(mcMachineProperties));
}
