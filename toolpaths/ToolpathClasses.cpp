#include "toolpaths/ToolpathClasses.h"

#include "platform/Archive.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/ToolClasses.h"

void RegisterToolpathClasses()
{
    RegisterToolClasses();
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathPosData));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathDepths));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedBorders));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanel));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanelManager));
}
