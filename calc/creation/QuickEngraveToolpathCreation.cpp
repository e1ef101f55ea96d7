/*
 * Turns one engraving record into a toolpath by passing it to the profile creator for an outline
 * or to the pocket creator for a fill. Either creator registers its result, and the shared tail
 * then changes that registered toolpath in place: record, form name, outline flag, filter and
 * simulation depth. The fill's preview is looked up by the toolpath's id, so it can be adjusted
 * only after the creator has returned. Reading back takes the same keys from the toolpath's
 * parameters and hands out a tool copy for editing.
 */
#include "calc/creation/QuickEngraveToolpathCreation.h"

#include <optional>
#include <string>

#include "cad/kcCadToolpathPreview.h"
#include "cad/kcGeometryFilter.h"
#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr const char* kFormName = "uiQuickEngraveDialog";
constexpr int32_t kProfileOn = 2;
constexpr int32_t kRingsOutwards = 4;
constexpr unsigned kCalculatingCaption = 116;
// A profile height this large means the tool has no profile to measure.

std::string Trimmed(const std::string& name)
{
    // Strips spaces and tabs only. For "  Sign " the first kept index is 2 and the last is 5, so 5
    // - 2 + 1 = 4 characters remain. A name of blanks gives an empty string.
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// The record, the editing form, the outline flag, then the filter.
void TagQuickEngraveToolpath(mcToolpath& toolpath, bool doOutline, const mcPocketParameterData& record,
                             const kcGeometryFilter& filter)
{
    record.Write(&toolpath);
    // TagPocketToolpath writes the pocket form's name under this same key, so the tagging has to
    // run after the creator for editing to open the engraving form.
    toolpath.SetString("EditingDialog", kFormName);
    toolpath.GetParameters().SetBool("DoOutline", doOutline);
    filter.WriteParameters(&toolpath.GetParameters());
}

} // namespace

bool QuickEngravePassDepths(mcToolpathDepthData& depths, const mcPocketParameterData& record, const mcTool& tool,
                            bool metric)
{
    depths = mcToolpathDepthData();
    if (!CalculateStepPasses(depths.m_depths, record, record.m_cutDepth, tool, metric))
        return false;
    // Set only once the passes exist, so a failed calculation leaves the freshly reset record
    // unmarked.
    depths.m_valid = true;
    return true;
}

void SetSimulationMinZ(mcToolpath& toolpath, const mcTool& tool, const mcPocketParameterData& record)
{
    const bool metric = IsMetric();
    double depth;
    if (tool.GetToolType() == DiamondDrag) {
        const float height = tool.GetProfileHeight(float(tool.GetData().m_diameter / 2.0), metric);
        // A height at or above kNoHeight is a marker, not a measurement, and is replaced by the
        // fixed depth for the job's units.
        depth = height >= kNoHeight ? (metric ? 0.1 : 0.004) : double(height);
    } else if (record.m_secondFlag && record.m_displayInt1 != 0) {
        depth = record.m_displayValue2;
    } else {
        return;
    }
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // Without a material block the surface is taken as Z 0, so a depth of 0.1 gives -0.1.
    const double z = block ? block->ZFromDepth(depth) : -depth;
    toolpath.GetParameters().SetDouble("_SimulationMinZ", z);
}

mcToolpath* CreateQuickEngraveToolpath(bool doOutline, const mcPocketParameterData& record,
                                       const mcToolpathPosData& posData, const kcGeometryFilter& filter,
                                       const mcTool* tool, const mcCreationRun& run)
{
    if (!tool)
        return nullptr;
    mcCreationRun interactive{.interactive = true, .makePreview = run.makePreview, .progress = run.progress};
    mcToolpath* made = nullptr;
    if (doOutline) {
        mcProfileToolpathSettings settings;
        // Copies just the base part that both record types share; the profile's own fields keep
        // their defaults, apart from the type set next.
        static_cast<mcToolpathParameterData&>(settings.params) = record;
        settings.params.m_profileType = kProfileOn;
        settings.filter = filter;
        if (!QuickEngravePassDepths(settings.depths, record, *tool, IsMetric()))
            return nullptr;
        made = mcCreateProfileToolpath(settings, posData, tool, interactive);
    } else {
        // The fill clears region by region: without a progress of the caller's, one of its own.
        std::optional<kdProgress> own;
        // The local progress ends with this branch, so interactive.progress must not be used after
        // it.
        if (!interactive.progress) {
            own.emplace(LoadStringId(kCalculatingCaption));
            interactive.progress = &*own;
        }
        mcPocketToolpathSettings settings;
        settings.params = record;
        settings.sequencing.SetSingleOption(kRingsOutwards);
        settings.filter = filter;
        settings.detectSlots = false;
        made = mcCreatePocketToolpath(settings, posData, tool, nullptr, interactive);
    }
    if (!made)
        return nullptr;
    TagQuickEngraveToolpath(*made, doOutline, record, filter);
    SetSimulationMinZ(*made, *tool, record);
    // A fill's rings show as plain centre lines: no arrows, no swept area, no start markers.
    if (!doOutline)
        if (mcIToolpathDocument* document = GetActiveToolpathDocument())
            if (kcCadToolpathPreview* preview = document->FindToolpathPreview(made->GetId())) {
                preview->SetKind(kcCadToolpathPreview::NoSolid);
                preview->SetStartMarker(false);
            }
    return made;
}

bool ReadQuickEngraveParameters(mcToolpath* toolpath, bool& doOutline, mcPocketParameterData& record,
                                kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool)
{
    if (!toolpath || !toolpath->GetTool())
        return false;
    if (mcPocketParameterData::IsPresent(toolpath))
        record.Read(toolpath);
    doOutline = toolpath->GetParameters().GetBool("DoOutline", doOutline, true);
    if (kcGeometryFilter::IsStoredIn(&toolpath->GetParameters()))
        filter.ReadParameters(&toolpath->GetParameters(), nullptr);
    // Id and name are set after the record is read, so the toolpath's current values win over
    // stored ones.
    record.m_objectId = toolpath->GetId();
    record.m_toolpathName = Trimmed(toolpath->GetName());
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    return tool != nullptr;
}
