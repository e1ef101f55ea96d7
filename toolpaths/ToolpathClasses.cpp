#include "toolpaths/ToolpathClasses.h"

#include "calc/krRasterPathBuilder.h"
#include "output/mcSimulationPostProcessor.h"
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
#include "toolpaths/mcToolpathPosData.h"
#include "tools/ToolClasses.h"

void RegisterToolpathClasses()
{
    RegisterToolClasses();
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathPosData));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathDepths));
    RuntimeClass::Register(CALVORA_CLASS(mcToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcDrillingToolpath));
    RuntimeClass::Register(CALVORA_CLASS(krRasterSpan));
    RuntimeClass::Register(CALVORA_CLASS(mcCompositeToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcContourGroupToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcProfileToolpath));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedBorders));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanel));
    RuntimeClass::Register(CALVORA_CLASS(mcDicedPanelManager));
    // Every program that knows the toolpaths orders contours with the toolpath-order optimiser.
    InstallOrderOptimiserFactory(&CreateToolpathOrderOptimiser);
    // A toolpath simulated without a given output cuts into the relief through the simulation.
    InstallSimulationPostProcessor();
}
