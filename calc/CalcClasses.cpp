#include "calc/CalcClasses.h"

#include "cad/keEntityGroup.h"
#include "calc/creation/DrillToolpathCreation.h"
#include "calc/creation/FlutingToolpathCreation.h"
#include "calc/creation/kcCadToolpathPreviewDrillBank.h"
#include "calc/creation/krRasterPathBuilder.h"
#include "calc/creation/mcDrillBankTemplate.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "calc/creation/mcToolpathProjector.h"
#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triMC_SideData.h"
#include "calc/models/triModel.h"
#include "calc/models/triModelTab.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "toolpaths/ToolpathClasses.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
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
    return std::make_unique<mcContourGroupToolpath>(data.name, data.tool->Clone(data.tool->IsMetric()), depths,
                                                    mcContourCutOrder(), *data.posData, mcRampingData(),
                                                    data.contours.get(), nullptr);
}

} // namespace

void RegisterCalcClasses()
{
    RegisterToolpathClasses();
    RuntimeClass::Register(CALVORA_CLASS(krRasterSpan));
    // Drill bank heads are tools of the tool database, which cannot name them: every program
    // that links the calculations reads databases holding heads.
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
    InstallProjectedToolpathFactory(&MakeProjectedToolpath);
    // Profiles, pockets and V-bit carvings are edited and recalculated through their forms' rows.
    RegisterCalculationEditingDialogs();
    RegisterDrillEditingDialogs();
    RegisterFluteTextureEditingDialogs();
}
