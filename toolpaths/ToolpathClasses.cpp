#include "toolpaths/ToolpathClasses.h"

#include "cad/keEntityGroup.h"
#include "calc/kcCadToolpathPreviewDrillBank.h"
#include "calc/krRasterPathBuilder.h"
#include "calc/mcDrillBankTemplate.h"
#include "calc/mcDrillBankToolpath.h"
#include "calc/mcToolpathEditForms.h"
#include "calc/mcToolpathProjector.h"
#include "calc/triIndexedTriMesh.h"
#include "calc/triMC_SideData.h"
#include "calc/triModel.h"
#include "calc/triModelTab.h"
#include "geometry/kdContourGroup.h"
#include "output/mcSimulationController.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/Archive.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTemplate.h"
#include "tools/ToolClasses.h"
#include "tools/mcTool.h"

namespace {

// A projection's result: its contours cut once, at their own (projected) heights below the start
// depth, plunging into each run.
std::unique_ptr<mcToolpath> MakeProjectedToolpath(mcProjectedToolpathData& data)
{
    if (!data.tool || !data.posData || !data.contours || data.contours->IsEmpty())
        return nullptr;
    mcToolpathDepths depths;
    depths.SetStartDepth(data.startDepth);
    depths.AddDepth(data.passDepth);
    return std::make_unique<mcContourGroupToolpath>(data.name, data.tool->Clone(data.tool->IsMetric()), depths, false,
                                                    false, *data.posData, mcRampingData(), data.contours.get(),
                                                    nullptr);
}

} // namespace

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
    RuntimeClass::Register(CALVORA_CLASS(mcToolpathTemplate));
    // Drill bank heads are tools of the tool database, which cannot name them: every program
    // that links the toolpaths reads databases holding heads.
    RuntimeClass::Register(CALVORA_CLASS(mcDrillBankData));
    RuntimeClass::Register(CALVORA_CLASS(mcDrillBankTemplate));
    RuntimeClass::Register(CALVORA_CLASS(mcDrillBankToolpath));
    RuntimeClass::Register(CALVORA_CLASS(kcCadToolpathPreviewDrillBank));
    RuntimeClass::Register(CALVORA_CLASS(triVertexArray));
    RuntimeClass::Register(CALVORA_CLASS(triIndexedTriMesh));
    RuntimeClass::Register(CALVORA_CLASS(triModel));
    RuntimeClass::Register(CALVORA_CLASS(triMC_HintList));
    RuntimeClass::Register(CALVORA_CLASS(triMC_SideData));
    RuntimeClass::Register(CALVORA_CLASS(triMC_SideDataArray));
    RuntimeClass::Register(CALVORA_CLASS(triMachiningDepths));
    RuntimeClass::Register(CALVORA_CLASS(triModelMargins));
    RuntimeClass::Register(CALVORA_CLASS(triModelTab));
    RuntimeClass::Register(CALVORA_CLASS(triModelTabList));
    // Every program that knows the toolpaths orders contours with the toolpath-order optimiser.
    InstallOrderOptimiserFactory(&CreateToolpathOrderOptimiser);
    InstallProjectedToolpathFactory(&MakeProjectedToolpath);
    // A toolpath simulated without a given output cuts into the relief through the simulation.
    InstallSimulationPostProcessor();
    // Profiles, pockets and V-bit carvings are edited and recalculated through their forms' rows.
    InstallCalculationEditingDialogs();
    // The model manager finds the job's material among the simulation's material images.
    mcSimulationController::InstallMaterialHooks();
}
