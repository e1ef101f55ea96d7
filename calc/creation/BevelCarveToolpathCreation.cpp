#include "calc/creation/BevelCarveToolpathCreation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cad/keEntityGroup.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/NumberText.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdOrderOptimiser.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kMsgBevelTooWide = 704; // the full depth, the units name (Yes/No)
constexpr unsigned kYesNo = 4;
constexpr int32_t kSelectionOrderOption = 10;
// The levels' own ordering: the sequencing record's preset 4 (options 0, 2 and 6).
constexpr int32_t kLevelOrderPreset = 4;

double ContourTolerance(bool metric) { return metric ? 0.01 : 0.0004; }

bool WasCancelled(utProgressBar* progress) { return progress && progress->IsCancelled(); }

// A diagram of the contours' insides in the job's units, sorted by their nesting.
std::unique_ptr<kdVoronoiDiagram> DiagramOf(kdContourGroup& contours, bool arcs, utProgressBar* progress)
{
    auto diagram = std::make_unique<kdVoronoiDiagram>(&contours, true, IsMetric(), arcs, true, 1, false, progress);
    if (diagram->HasFailed())
        return nullptr;
    return diagram;
}

// The record of one clearing level: engraving rings at the level's depth, no ramps, no raster.
mcPocketParameterData LevelRecord(const mcBevelCarveParameterData& record, const mcTool& tool, double level,
                                  bool metric)
{
    mcPocketParameterData pocket;
    pocket.m_toolpathName = record.m_toolpathName;
    pocket.m_startDepth = record.m_startDepth + level;
    pocket.m_cutDepth = 0.0;
    pocket.m_cutDirection = record.m_cutDirection;
    pocket.m_secondFlag = true; // engraving
    const double clearStepover = tool.GetClearStepover(metric);
    pocket.m_displayValue1 = clearStepover > 0.0 ? clearStepover : tool.GetStepover(metric);
    pocket.m_doRaster = false;
    pocket.m_pocketProfileType = 2;
    pocket.m_profileType = 2;
    pocket.m_doRamping = false;
    // The level's diagram is made as the shape's is: arcs polygonised, at the contours' tolerance.
    pocket.m_preserveArcs = false;
    pocket.m_tolerance = ContourTolerance(metric);
    return pocket;
}

// The edge pass: one profile on the shape at the full cut depth.
std::unique_ptr<mcToolpath> EdgePass(const kdContourGroup& shape, const mcBevelCarveParameterData& record,
                                     const mcTool& tool, const mcToolpathPosData& posData, bool metric)
{
    mcToolpathDepths depths;
    depths.SetStartDepth(record.m_startDepth + std::abs(record.m_cutDepth));
    depths.AddDepth(0.0);
    mcProfileToolpathData data;
    data.m_profileType = 2;
    data.m_cutDirection = record.m_cutDirection;
    data.SetPassDepths(depths);
    mcProfileCutOptions cut;
    cut.tolerance = ContourTolerance(metric);
    auto edge = std::make_unique<mcProfileToolpath>(record.m_toolpathName, tool.Clone(metric), data, mcRampingData(),
                                                    mcLeadData(), posData, &shape, nullptr, cut);
    if (!edge->HasMoves())
        return nullptr;
    return edge;
}

// One shape's child: its clearing levels in order, then its edge pass. Null with failed set when a
// diagram fails or the user cancels; an empty child is the caller's to drop.
std::unique_ptr<mcCompositeToolpath> CarveShape(const kdContourGroup& shape, const mcBevelLevelPlan& plan,
                                                const mcBevelCarveParameterData& record, const mcTool& tool,
                                                const mcToolpathPosData& posData, utProgressBar* progress, bool& failed)
{
    const bool metric = IsMetric();
    auto child = std::make_unique<mcCompositeToolpath>(record.m_toolpathName, tool.Clone(metric), posData, nullptr);
    mcSequencingData byLevel;
    byLevel.SetSingleOption(kLevelOrderPreset);
    std::vector<std::unique_ptr<kdContourGroup>> rings = MakeBevelLevelRings(shape, plan, progress, failed);
    if (failed)
        return nullptr;
    for (size_t i = 0; i < rings.size(); ++i) {
        const mcPocketParameterData pocket = LevelRecord(record, tool, plan.clearing[i].depth, metric);
        bool levelFailed = false;
        std::unique_ptr<mcToolpath> cleared = ContourGroupToolpathFrom(
            *rings[i], tool, pocket, mcRampingData(), byLevel, posData, nullptr, progress, levelFailed);
        if (levelFailed || WasCancelled(progress)) {
            failed = true;
            return nullptr;
        }
        if (!cleared)
            continue;
        mcTPO_Optimiser optimiser(cleared.get(), byLevel);
        optimiser.OptimiseToolpath(cleared.get());
        child->AddToolpath(std::move(cleared));
    }
    if (auto edge = EdgePass(shape, record, tool, posData, metric))
        child->AddToolpath(std::move(edge));
    return child;
}

std::string LengthText(double value) { return FormatLength(value); }

} // namespace

mcBevelLevelPlan PlanBevelLevels(double cutDepth, double stepdown, const mcTool& tool, bool metric)
{
    return PlanBevelLevels(cutDepth, stepdown, [&](double height) {
        return static_cast<double>(tool.GetProfileRadius(static_cast<float>(height), metric));
    });
}

std::vector<std::unique_ptr<kdContourGroup>>
MakeBevelLevelRings(const kdContourGroup& shape, const mcBevelLevelPlan& plan, utProgressBar* progress, bool& failed)
{
    failed = false;
    std::vector<std::unique_ptr<kdContourGroup>> rings;
    if (plan.clearing.empty() || shape.IsEmpty())
        return rings;
    const bool metric = IsMetric();
    // The group offset's own coarse tolerance, so that every ring is the one a separate offset of
    // the shape at that distance gives.
    const double tolerance = std::min(100 * shape.FirstContour()->GetTolerance(), metric ? 0.05 : 0.001968503937);
    std::unique_ptr<kdContourGroup> sorted = shape.Clone();
    if (!sorted) {
        failed = true;
        return rings;
    }
    // The kernel holds one diagram at a time: every offset is taken from the shape's diagram
    // before the caller builds the rings' own.
    kdVoronoiDiagram diagram(sorted.get(), true, metric, false, true, 1, false, progress, tolerance);
    if (diagram.HasFailed()) {
        failed = true;
        return rings;
    }
    kdOffsetCreator offsets(metric, tolerance);
    rings.reserve(plan.clearing.size());
    for (const mcBevelLevel& level : plan.clearing) {
        std::unique_ptr<kdContourGroup> ring = shape.Clone();
        if (!ring) {
            failed = true;
            rings.clear();
            return rings;
        }
        // Nothing is left to clear where the offset vanishes: the ring is the shape's inside then.
        if (auto offset = offsets.CreateOffset(level.ringRadius, false, diagram, nullptr))
            ring->AbsorbGroup(std::move(offset));
        ring->SetZ(0.0);
        rings.push_back(std::move(ring));
    }
    return rings;
}

bool BevelFullDepthExceedsCut(double fullDepth, double cutDepth, bool metric)
{
    const double slack = metric ? 0.05 : 0.001968503937;
    // The difference of two lengths carries rounding of its own: a full depth that exceeds the
    // cut by exactly the slack must not ask.
    return fullDepth - cutDepth > slack + 1e-9;
}

std::unique_ptr<mcToolpath> CalculateBevelCarve(kdContourGroup* contours, const keEntityGroup* sourceVectors,
                                                const mcBevelCarveParameterData& record,
                                                const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                                const kcGeometryFilter& filter, const mcTool* tool,
                                                utProgressBar* progress, bool makePreview, bool warnAboutDepth,
                                                bool& cancelled)
{
    if (!contours || contours->IsEmpty() || !tool)
        return nullptr;
    const bool metric = IsMetric();
    const double depth = std::abs(record.m_cutDepth);
    // The levels first: a stepdown that gives none, or far too many, ends before any diagram.
    const mcBevelLevelPlan plan = PlanBevelLevels(depth, tool->GetStepdown(metric), *tool, metric);
    if (plan.status != mcBevelLevelPlan::Ok)
        return nullptr;
    if (warnAboutDepth) {
        std::unique_ptr<kdVoronoiDiagram> diagram = DiagramOf(*contours, false, progress);
        if (!diagram) {
            (void)WasCancelled(progress);
            return nullptr;
        }
        const double fullDepth = tool->GetProfileHeight(static_cast<float>(diagram->GetMaxClearance()), metric);
        if (warnAboutDepth && BevelFullDepthExceedsCut(fullDepth, depth, metric) &&
            mcShowToolpathMessage(kMsgBevelTooWide, {LengthText(fullDepth), GetUnitsName()}, kYesNo) == IDNO) {
            cancelled = true;
            return nullptr;
        }
    }

    kdContourTree tree(contours, false, false, ContourTolerance(metric), nullptr);
    if (tree.HasFailed())
        return nullptr;
    std::unique_ptr<kdContourGroupList> shapes = tree.CreateGroupList();
    if (!shapes || shapes->IsEmpty())
        return nullptr;
    if (sequencing.HasOption(kSelectionOrderOption))
        shapes->SortByContourIndex();

    auto result = std::make_unique<mcCompositeToolpath>(record.m_toolpathName, tool->Clone(tool->IsMetric()), posData,
                                                        sourceVectors ? sourceVectors->Clone() : nullptr);
    for (kdContourGroup* shape : shapes->GetGroups()) {
        bool failed = false;
        std::unique_ptr<mcCompositeToolpath> child = CarveShape(*shape, plan, record, *tool, posData, progress, failed);
        if (failed)
            return nullptr;
        if (child && child->HasChildren())
            result->AddToolpath(std::move(child));
    }
    if (!result->HasChildren())
        return nullptr;
    if (result->GetCount() > 1)
        result->OptimiseOrder(sequencing, mcTPO_Point(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ(), 0),
                              false, false);
    TagBevelCarveToolpath("BevelCarving", *result, record, sequencing, filter);
    if (makePreview)
        MakeBevelCarvePreview(contours, result.get(), tool);
    return result;
}

mcToolpath* CreateBevelCarveToolpath(bool interactive, const mcBevelCarveParameterData& record,
                                     const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                     const kcGeometryFilter& filter, const mcTool* tool, utProgressBar* progress,
                                     bool makePreview)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document)
        return nullptr;
    keEntityGroup group(document, true, true);
    if (group.GetCount() == 0) {
        if (interactive)
            mcShowToolpathMessage(mcMsgNothingSelected);
        return nullptr;
    }
    int open = 0, overlap = 0;
    std::unique_ptr<kdContourGroup> contours =
        document->ContoursFromGroup(&group, interactive, true, true, &open, &overlap);
    if (!contours)
        return nullptr;
    contours->NumberContours();

    const bool editing = !record.m_toolpathId.IsNull();
    bool cancelled = false;
    // The preview is made once the toolpath has the id it is listed under.
    std::unique_ptr<mcToolpath> made = CalculateBevelCarve(contours.get(), &group, record, sequencing, posData, filter,
                                                           tool, progress, false, interactive, cancelled);
    if (!made) {
        // The edited toolpath and its previews stay as they were: the user keeps what was there.
        if (interactive && !cancelled && !WasCancelled(progress))
            mcShowToolpathMessage(mcMsgNoToolpath);
        return nullptr;
    }
    mcToolpathManager& manager = GetDocumentToolpathManager(document);
    if (editing) {
        document->DeleteToolpathPreviews(record.m_toolpathId, !makePreview);
        made->SetId(record.m_toolpathId);
    }
    SetToolpathActiveSheet(made.get());
    mcToolpath* registered = made.get();
    const bool added = editing ? manager.AddOrReplace(std::move(made), false) : manager.Add(std::move(made));
    if (!added)
        return nullptr;
    if (makePreview)
        MakeBevelCarvePreview(contours.get(), registered, tool);
    return registered;
}

void TagBevelCarveToolpath(const std::string& kind, mcToolpath& toolpath, const mcBevelCarveParameterData& record,
                           const mcSequencingData& sequencing, const kcGeometryFilter& filter)
{
    record.Write(&toolpath);
    sequencing.Write(&toolpath);
    toolpath.SetString("EditingDialog", "uiBevelCarveForm");
    toolpath.SetString("ToolpathType", kind);
    filter.WriteParameters(&toolpath.GetParameters());
}

void ReadBevelRecordFromToolpath(mcToolpath& toolpath, mcBevelCarveParameterData& record, mcSequencingData& sequencing,
                                 kcGeometryFilter& filter)
{
    if (mcBevelCarveParameterData::IsPresent(&toolpath))
        record.Read(&toolpath);
    if (mcSequencingData::IsPresent(&toolpath))
        sequencing.Read(&toolpath);
    if (kcGeometryFilter::IsStoredIn(&toolpath.GetParameters()))
        filter.ReadParameters(&toolpath.GetParameters(), nullptr);
}

bool ReadBevelCarveParameters(mcToolpath* toolpath, mcBevelCarveParameterData& record, mcSequencingData& sequencing,
                              kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool)
{
    tool.reset();
    if (!toolpath || !toolpath->GetTool())
        return false;
    const std::string& name = toolpath->GetName();
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    record.m_toolpathName = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    record.m_toolpathId = toolpath->GetId();
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    ReadBevelRecordFromToolpath(*toolpath, record, sequencing, filter);
    // A stored direction outside the pair would reach the profile pass as it stands.
    record.m_cutDirection = std::clamp<int32_t>(record.m_cutDirection, 0, 1);
    record.m_cutDepth = std::abs(record.m_cutDepth);
    SelectToolpathVectors(toolpath, filter);
    return tool != nullptr;
}

bool MakeBevelCarvePreview(kdContourGroup* contours, const mcToolpath* toolpath, const mcTool* tool)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !contours || contours->IsEmpty() || !toolpath || !tool)
        return false;
    const bool metric = IsMetric();
    std::unique_ptr<kdVoronoiDiagram> diagram = DiagramOf(*contours, true, nullptr);
    if (!diagram)
        return false;
    kdOffsetCreator offsets(metric, metric ? 0.001 : 0.00004);
    std::unique_ptr<kdContourGroup> preview =
        offsets.CreateOffset(1.1 * diagram->GetMaxClearance(), true, *diagram, &tool->AsProfile());
    if (!preview || preview->IsEmpty())
        return false;
    return document->SetToolpathPreview(std::move(preview), toolpath->GetId(), 1, 0.0, metric, false);
}

double BevelDepthForSelection(const mcTool& tool, bool interactive)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document)
        return 0.0;
    keEntityGroup group(document, true, true);
    if (group.GetCount() == 0) {
        if (interactive)
            mcShowToolpathMessage(mcMsgNothingSelected);
        return 0.0;
    }
    std::unique_ptr<kdContourGroup> contours =
        document->ContoursFromGroup(&group, interactive, true, true, nullptr, nullptr);
    if (!contours || contours->IsEmpty())
        return 0.0;
    std::unique_ptr<kdVoronoiDiagram> diagram = DiagramOf(*contours, true, nullptr);
    if (!diagram)
        return 0.0;
    const bool metric = IsMetric();
    return tool.GetProfileHeight(static_cast<float>(diagram->GetMaxClearance()), metric);
}
