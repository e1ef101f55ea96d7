#include "tools/ToolClasses.h"

#include "components/ComponentClasses.h"
#include "platform/Archive.h"
#include "tools/mcMachineProperties.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

void RegisterToolClasses()
{
    RegisterComponentClasses();
    RuntimeClass::Register(CALVORA_CLASS(mcToolData));
    RuntimeClass::Register(CALVORA_CLASS(mcTool));
    RuntimeClass::Register(CALVORA_CLASS(mcBallNoseTool));
    RuntimeClass::Register(CALVORA_CLASS(mcEndMillTool));
    RuntimeClass::Register(CALVORA_CLASS(mcRadiusedEndMillTool));
    RuntimeClass::Register(CALVORA_CLASS(mcVBitTool));
    RuntimeClass::Register(CALVORA_CLASS(mcEngravingTool));
    RuntimeClass::Register(CALVORA_CLASS(mcRadiusedEngravingTool));
    RuntimeClass::Register(CALVORA_CLASS(mcDrillTool));
    RuntimeClass::Register(CALVORA_CLASS(mcFormTool));
    RuntimeClass::Register(CALVORA_CLASS(mcDiamondDragTool));
    RuntimeClass::Register(CALVORA_CLASS(mcToolGroupMarker));
    RuntimeClass::Register(CALVORA_CLASS(mcMaterialBlock));
    RuntimeClass::Register(CALVORA_CLASS(mcMachineProperties));
}
