// Fluting toolpaths: the creation from the selection, the reader and the recalculation rows.
#include "calc/creation/FlutingToolpathCreation.h"

#include <cmath>

#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/FluteTextureTags.h"
#include "calc/creation/FluteToolpathBuilders.h"
#include "calc/creation/FlutingToolpathRules.h"
#include "calc/creation/TextureToolpathCreation.h"
#include "calc/creation/ToolWidthPreview.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "calc/creation/mcCreatedToolpath.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/TextTrim.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

// Prepares what CreateFlutingToolpath needs to make the toolpath again. The stored values go into
// a copy, so the caller's record changes only once both the read and the tool's copy have
// succeeded; the tool is empty after any failure.
bool ReadFlutingParameters(mcToolpath* toolpath, mcFlutingParameterData& record, mcSequencingData& sequencing,
                           kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool)
{
    tool.reset();
    if (!toolpath || !toolpath->GetTool())
        return false;
    mcFlutingParameterData read = record;
    if (!ReadFlutingData(*toolpath, read, sequencing, filter))
        return false;
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    if (!tool)
        return false;
    record = read;
    // Name and id come from the toolpath itself and override the stored ones. The id is what later
    // lets the new toolpath take this one's place.
    record.m_toolpathName = std::string(TrimWhiteSpace(toolpath->GetName()));
    record.m_toolpathId = toolpath->GetId();
    // Creation works from the current selection, so the toolpath's own vectors have to be selected
    // before it runs.
    SelectToolpathVectors(toolpath, filter);
    return true;
}

// Builds the toolpath without registering it. None comes back when there is nothing to cut or the
// user declines the depth question; only the second sets outcome.cancelled, which is how the
// caller tells the two apart.
std::unique_ptr<mcToolpath>
CreateFlutingToolpathFromContours(const kdContourGroup& contours, const keEntityGroup* group,
                                  const mcFlutingParameterData& record, const mcSequencingData& sequencing,
                                  const mcToolpathPosData& posData, const kcGeometryFilter& filter, const mcTool& tool,
                                  kdContourGroup* previews, bool interactive, mcFlutingOutcome& outcome)
{
    if (contours.IsEmpty())
        return nullptr;
    const bool metric = IsMetric();
    // Asked before any geometry is made. The floor lies at start depth plus cut depth: in an 18
    // thick block, a start of 2 and a cut of 17 reach 19 and bring up the question. Recalculation
    // is not interactive and goes on without asking, as does a job with rotary wrapping active or
    // without a block.
    if (interactive && !GetRotaryWrapState().IsActive()) {
        const mcMaterialBlock* block = GetJobMaterialBlock();
        const double deepest = record.m_cutDepth + record.m_startDepth;
        if (block && block->Thickness() < deepest && !mcAskCutBelowMaterial(block->Thickness(), deepest)) {
            outcome.cancelled = true;
            return nullptr;
        }
    }
    // The stepdown is taken in the job's units, because the cut depth it is set against is in them
    // too.
    const int passes = FlutePassCount(record.m_cutDepth, tool.GetStepdown(metric));
    const double tolerance = FluteTolerance(!metric);
    // The profile depends on the record and tolerance alone, so one is shared by all vectors.
    const std::unique_ptr<kdContour> profile = MakeFluteRampProfile(record, tolerance);
    if (!profile)
        return nullptr;
    kdContourGroup flutes(true);
    for (const kdContour* vector : contours.GetContourList()) {
        std::unique_ptr<kdContour> single;
        std::unique_ptr<kdContour> flute =
            MakeFluteContour(*vector, record, passes, *profile, tolerance, previews ? &single : nullptr);
        // A vector that gives no flute is left out and the others are still cut; creation fails
        // only if none remains.
        if (!flute)
            continue;
        if (previews && single)
            previews->AddContour(std::move(single));
        flutes.AddContour(std::move(flute));
    }
    if (flutes.IsEmpty())
        return nullptr;
    (void)flutes.SortForMachining(MakeSequencingOptions(sequencing),
                                  gePoint3(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ()));
    // The flutes carry their own Z, with all passes already joined, so the one depth listed is 0
    // and the start depth alone lowers them. Listing the cut depth here as well would count it
    // twice.
    mcToolpathDepths depths;
    depths.SetStartDepth(record.m_startDepth);
    depths.AddDepth(0.0);
    // The toolpath gets its own copies of the tool and the vector group, so the caller's stay with
    // the caller. The ramping data is left at its defaults, since the ramps are part of the
    // flutes.
    auto toolpath = std::make_unique<mcContourGroupToolpath>(record.m_toolpathName, tool.Clone(tool.IsMetric()), depths,
                                                             mcContourCutOrder{false, true}, posData, mcRampingData(),
                                                             &flutes, group ? group->Clone() : nullptr);
    if (toolpath->IsEmpty())
        return nullptr;
    TagFlutingToolpath(kFlutingKind, *toolpath, record, sequencing, filter);
    return toolpath;
}

// Runs the whole creation on the open job: selection to contours, contours to toolpath, optional
// projection onto the relief, registration, then the preview. Nothing in the job is replaced
// before registration, so a failure in an earlier step costs the user nothing.
mcToolpath* CreateFlutingToolpath(bool interactive, const mcFlutingParameterData& record,
                                  const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                  const kcGeometryFilter& filter, const mcTool* tool, utProgressBar* progress,
                                  bool makePreview, mcFlutingOutcome* outcome)
{
    mcFlutingOutcome local;
    mcFlutingOutcome& result = outcome ? *outcome : local;
    // Cleared first, so that a cancel left from an earlier call with the same outcome cannot
    // silence this call's failure message.
    result = {};
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !tool)
        return nullptr;
    std::unique_ptr<keEntityGroup> group = SelectedVectorGroup(*document, interactive);
    if (!group)
        return nullptr;
    std::unique_ptr<kdContourGroup> contours =
        document->ContoursFromGroup(group.get(), interactive, false, true, nullptr, nullptr);
    if (!contours || contours->IsEmpty())
        return nullptr;
    // Collects the single pass of each flute, not the joined ones. It is filled during creation
    // but shown only after registration, because the preview is set under the registered
    // toolpath's id.
    auto previews = makePreview ? std::make_unique<kdContourGroup>(true) : nullptr;
    std::unique_ptr<mcToolpath> made = CreateFlutingToolpathFromContours(
        *contours, group.get(), record, sequencing, posData, filter, *tool, previews.get(), interactive, result);
    // The projection takes the toolpath over and may hand back none, hence the second check of
    // made below.
    if (made && record.m_projectToolpath)
        made = ProjectOntoJobRelief(std::move(made), progress);
    mcToolpath* registered = made ? RegisterCreatedToolpath(*document, std::move(made), record.m_toolpathId) : nullptr;
    // A cancelled question is the user's answer, not a failure: nothing to report, and (as for any
    // failure) the edited toolpath stays where it was.
    if (!registered) {
        if (interactive && !result.cancelled)
            mcShowToolpathMessage(mcMsgNoToolpath);
        return nullptr;
    }
    // Drawn as wide as the tool cuts along each flute's ramps.
    if (previews && !previews->IsEmpty())
        (void)document->SetToolpathPreview(ApplyToolWidthsToPreview(*previews, *tool, IsMetric()), registered->GetId(),
                                           1, 0.0, IsMetric(), true);
    // A preview that could not be set does not undo the creation: its result is dropped and the
    // toolpath still counts as made.
    return registered;
}

// Ties each "EditingDialog" text to a function that reads a toolpath's stored settings and creates
// it anew. The texts must match those TagFlutingToolpath and TagTextureToolpath write, or existing
// toolpaths would no longer find their recalculation.
void RegisterFluteTextureEditingDialogs()
{
    mcEditingDialogEntry fluting;
    fluting.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcFlutingParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadFlutingParameters(&toolpath, record, sequencing, filter, tool))
            return false;
        // Not interactive, so no depth question or failure message appears; the result alone tells
        // whether a new toolpath was registered. The preview is always remade.
        return CreateFlutingToolpath(false, record, sequencing, posData, filter, tool.get(), progress, true) != nullptr;
    };
    RegisterRowRecalculation("uiFlutingForm", std::move(fluting));

    mcEditingDialogEntry texture;
    // Works as the fluting row does, but texture toolpaths store no sequencing, so none is read or
    // passed on.
    texture.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcTextureParameterData record;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadTextureParameters(&toolpath, record, filter, tool))
            return false;
        return CreateTextureToolpath(false, record, posData, filter, tool.get(), progress) != nullptr;
    };
    RegisterRowRecalculation("TextureForm", std::move(texture));
}
