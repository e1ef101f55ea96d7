#include "toolpaths/ToolpathClasses.h"

#include "cad/keEntityGroup.h"
#include "platform/Archive.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTemplate.h"
#include "tools/ToolClasses.h"

void RegisterToolpathClasses()
{
    RegisterToolClasses();
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathPosData));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathDepths));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcDrillingToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcCompositeToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcContourGroupToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcProfileToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedBorders));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanel));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanelManager));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathTemplate));
    // Every program that knows the toolpaths orders contours with the toolpath-order optimiser.
    InstallOrderOptimiserFactory(&CreateToolpathOrderOptimiser);
    // The program-wide manager answers the lookups of toolpaths by id from the start.
    mcToolpathManager::Get();
}
