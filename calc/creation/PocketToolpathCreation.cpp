/*
 * Turns the open job's selected vectors into a pocket toolpath and registers it with the
 * document's toolpath manager. mcCreatePocketToolpath drives the work: it gathers contours, splits
 * off slots as centre lines when asked, and applies the inlay or allowance offset. It then takes
 * one of three routes: a profile when only slots are left, the two-tool route through the carving
 * core, or a composite of cleared regions and slot passes. Units, material block and document come
 * from the open job, not from arguments. Finished toolpaths are tagged with their settings, from
 * which ReadPocketToolpathSettings fills the records again for editing.
 */
#include "calc/creation/PocketToolpathCreation.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/kdSlotGeometrySelector.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdOrderOptimiser.h"
#include "offset/kdVoronoiDiagram.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int32_t kSelectionOrderOption = 10;

// The ramping of the pocket record: one-way ramps over RampDistance when asked, else the defaults.
mcRampingData RampingFrom(const mcPocketParameterData& params)
{
    mcRampingData ramping;
    // Both conditions must hold: ramping asked for with a distance of 0 or less gives the default
    // record, so no ramp without length is handed to the passes.
    if (params.m_doRamping && params.m_rampDistance > 0.0) {
        ramping.m_doRamping = true;
        ramping.m_rampingType = 1;
        ramping.m_rampingConstraint = 0;
        ramping.m_rampingDistance = params.m_rampDistance;
    }
    return ramping;
}

double PreviewWidth(const mcTool& tool, double cutDepth)
{
    const bool metric = IsMetric();
    // Twice the smaller radius, so the preview is never wider than the tool: radius 3 with a
    // profile radius of 2 at the cut depth gives a width of 4. The depth's sign is dropped because
    // the profile is asked by distance from the tip.
    return 2.0 * std::min<double>(tool.GetRadius(metric),
                                  tool.GetProfileRadius(static_cast<float>(std::abs(cutDepth)), metric));
}

// Hands the toolpath to the manager: a new one is added; an edited one takes its place.
mcToolpath* Register(std::unique_ptr<mcToolpath> toolpath, const GUID& editedId, bool group)
{
    SetToolpathActiveSheet(toolpath.get());
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. It is returned
    // only when the manager accepted the toolpath, so a caller may treat a non-null result as
    // registered.
    mcToolpath* made = toolpath.get();
    mcToolpathManager& manager = GetDocumentToolpathManager(GetActiveToolpathDocument());
    const bool added =
        editedId == GUID::Null() ? manager.Add(std::move(toolpath)) : manager.AddOrReplace(std::move(toolpath), group);
    return added ? made : nullptr;
}

void ShowPreview(std::unique_ptr<kdContourGroup> preview, const mcToolpath& toolpath, const mcTool& tool,
                 double cutDepth, bool startMarker)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !preview || preview->IsEmpty())
        return;
    document->SetToolpathPreview(std::move(preview), toolpath.GetId(), 0, PreviewWidth(tool, cutDepth), IsMetric(),
                                 startMarker);
}

// The depth of the deepest cut below the material's top. Measured from the surface's Z so that a
// middle origin counts from the top too; no block: the surface is Z 0.
double DepthBelowTop(double minZ)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // With the surface at Z 10 and the deepest cut at Z -5 the depth is 15, not 5.
    return (block ? block->ZFromSurface(0.0) : 0.0) - minZ;
}

// The inlay's outline: each region grown by r, shrunk by 2r and grown by r + |Allowance|, which
// rounds its inside corners to the radius the tool leaves, r the smaller of the tool's radius and
// its radius at the cut depth. None when an offset fails or nothing is left; lost tells that some
// contour found no offset.
std::unique_ptr<kdContourGroup> InlayOutline(kdContourGroup& contours, const mcTool& tool,
                                             const mcPocketParameterData& params, bool& lost)
{
    const bool metric = IsMetric();
    const double r = std::min<double>(tool.GetRadius(metric),
                                      tool.GetProfileRadius(static_cast<float>(std::abs(params.m_cutDepth)), metric));
    kdContourTree tree(&contours, false, false, 10.0 * GetJobBaseTolerance(), nullptr);
    if (tree.HasFailed())
        return nullptr;
    // Declared outside the branch because regions holds plain pointers into this list, which has
    // to outlive the loop below. With fewer than two top-level contours no list is made and the
    // whole input group is the one region.
    std::unique_ptr<kdContourGroupList> list;
    std::vector<kdContourGroup*> regions;
    if (tree.GetTopLevelCount() < 2) {
        regions.push_back(&contours);
    } else {
        list = tree.CreateGroupList();
        if (!list)
            return nullptr;
        regions = list->GetGroups();
    }
    auto result = std::make_unique<kdContourGroup>(true);
    for (kdContourGroup* region : regions) {
        // The offsets work on a clone, so the caller's contours keep their shape even when a later
        // offset fails.
        std::unique_ptr<kdContourGroup> step(region->Clone());
        // The three distances add up to |Allowance|: with r = 3 and an allowance of 0.1 they are
        // 3, -6 and 3.1, a net growth of 0.1. Straight walls therefore move only by the allowance,
        // while corners are reshaped on the way. Once a step gives nothing, the remaining ones are
        // skipped.
        for (const double distance : {r, -2.0 * r, r + std::abs(params.m_allowance)}) {
            bool linkFailed = false;
            step = step ? step->CreateOffset(distance, 0.0, 1, params.m_preserveArcs, true, &linkFailed, false, false,
                                             nullptr, nullptr)
                        : nullptr;
            lost = lost || linkFailed;
        }
        // One region without a result gives up the whole inlay, so that no inlay is made with a
        // region silently left out.
        if (!step || step->IsEmpty())
            return nullptr;
        for (auto& c : step->RemoveAll())
            result->AddContour(std::move(c));
    }
    if (result->IsEmpty())
        return nullptr;
    // The contours were collected region by region, so their order is restored from the indices
    // they carry.
    result->SortByOrderIndex();
    result->SetZ(0.0);
    return result;
}

// The two-tool pocket: the clearance tool clears the regions, the pocket tool cuts their edges in
// rings and the slots, made by the V-bit carving's core in its pocket mode. Both toolpaths are of
// one calculation group and are tagged as the pocket's; the pocket tool's one is returned.
mcToolpath* TwoToolPocket(const mcPocketToolpathSettings& settings, const mcToolpathPosData& posData,
                          const mcTool& tool, const mcTool& clearanceTool, kdContourGroup& pocketed,
                          const keEntityGroup& entities, const kdContourGroup* slotLines, const mcCreationRun& run)
{
    const mcPocketParameterData& params = settings.params;
    const mcSequencingData& sequencing = settings.sequencing;
    const kcGeometryFilter& filter = settings.filter;
    mcChamfrelToolpathSettings carving;
    mcChamfrelParameterData& chamfrel = carving.chamfrel;
    chamfrel.m_toolpathName = params.m_toolpathName;
    chamfrel.m_doFlatBottom = true;
    chamfrel.m_flatDepth = params.m_cutDepth;
    chamfrel.m_useAreaClearTool = true;
    chamfrel.m_tolerance = params.m_tolerance;
    chamfrel.m_startDepth = params.m_startDepth;
    chamfrel.m_preserveArcs = params.m_preserveArcs;
    chamfrel.m_projectToolpath = params.m_projectToolpath;
    chamfrel.m_toolpathId = params.m_objectId;
    // The two toolpaths belong together even when the form named no group for a new pocket.
    chamfrel.m_calculationGroupId = params.m_calculationGroupId.IsNull() ? GUID::Create() : params.m_calculationGroupId;
    carving.pocket = params;
    // The pocket record needs the same id, because TagPocketToolpath sets each member's group from
    // it. With the original null id left here, tagging would take both toolpaths out of the group
    // they had just been given.
    carving.pocket.m_calculationGroupId = chamfrel.m_calculationGroupId;
    const mcPocketParameterData& record = carving.pocket;
    carving.sequencing = sequencing;
    carving.filter = filter;
    carving.flatNameText = mcPocketClearanceNameText;

    kdContourTree tree(&pocketed, false, false, params.m_tolerance, nullptr);
    if (tree.HasFailed())
        return nullptr;
    std::unique_ptr<kdContourGroupList> regions = tree.CreateGroupList();
    if (!regions || regions->IsEmpty())
        return nullptr;
    // Sorted only when the selection order is asked for; otherwise the regions reach the core in
    // the order the contour tree gave them.
    if (sequencing.HasOption(kSelectionOrderOption))
        regions->SortByContourIndex();
    mcToolpath* made =
        CreateChamfrelToolpathFromRegions(params.m_toolpathName, *regions, &pocketed, &entities, carving, posData,
                                          &tool, &clearanceTool, run, {.pocketMode = true, .slotLines = slotLines});
    // Without a group id there are no members to look up, so the toolpath is returned as the core
    // made it. The same happens below for a group whose size is neither 1 nor 2: its members are
    // not retagged.
    if (!made || !made->HasGroupId())
        return made;
    const bool editing = !params.m_objectId.IsNull();
    mcToolpathManager& manager = GetDocumentToolpathManager(GetActiveToolpathDocument());
    const GUID group = made->GetGroupId();
    const int members = manager.CountGroupMembers(group);
    if (members != 1 && members != 2)
        return made;
    for (int i = 0; i < members; ++i) {
        mcToolpath* member = manager.GetGroupMember(group, i);
        // The members are told apart by their tool, not by their position in the group. The type
        // set here matters later: CopySimulationColourInto uses it to choose which pair of colour
        // fields a toolpath belongs to.
        if (member->GetTool() && member->GetTool()->IsSameTool(&tool)) {
            TagPocketToolpath("Pocket", *member, record, sequencing, filter);
            // Recalculation makes new toolpath objects, so the colours read from the old ones are
            // put back. A new pocket keeps the colours it was made with.
            if (editing) {
                member->SetUseSimulationColour(params.m_displayInt3 != 0);
                member->SetSimulationColour(params.m_displayColour);
            }
        } else {
            TagPocketToolpath("AreaClearToolpath", *member, record, sequencing, filter);
            if (editing) {
                member->SetUseSimulationColour(params.m_secondSimColourMode != 0);
                member->SetSimulationColour(static_cast<uint32_t>(params.m_secondSimColour));
            }
            member->SetString("ToolpathNotes", params.m_areaClearNotes);
        }
    }
    return made;
}

} // namespace

std::unique_ptr<mcToolpath> ContourGroupToolpathFrom(kdContourGroup& region, const mcTool& tool,
                                                     const mcPocketParameterData& params, const mcRampingData& ramping,
                                                     const mcSequencingData& sequencing,
                                                     const mcToolpathPosData& posData,
                                                     std::unique_ptr<kdContourGroup>* preview, utProgressBar* progress,
                                                     bool& failed)
{
    // A null result has two meanings, told apart by this flag. With failed set, after a diagram
    // failure or a cancel, the caller gives up the whole pocket; with it clear, the region simply
    // yielded no passes and the caller goes on with the next one.
    failed = false;
    // Arcs enter the diagram within a quarter of the pocket's own tolerance, not the drawing's
    // finer one: the rings are made to that tolerance anyway, and the kernel's input halves.
    kdVoronoiDiagram diagram(&region, true, IsMetric(), params.m_preserveArcs, true, 1, false, nullptr,
                             params.m_tolerance);
    if (diagram.HasFailed()) {
        failed = true;
        return nullptr;
    }
    auto passes = CreateAreaClearancePasses(&diagram, &tool, nullptr, params, ramping, sequencing, posData, preview,
                                            nullptr, progress);
    if (!passes) {
        failed = progress && progress->IsCancelled();
        return nullptr;
    }
    // A ring that runs on into the next without a retract already carries the link flag the
    // sorter set.
    return ContourGroupToolpathOf(*passes);
}

std::unique_ptr<kdContour> OpenSlotCentreLine(const kdContour& loop, double tolerance)
{
    if (!loop.IsClosed())
        return loop.Clone();
    // A closed loop is treated as a line running out and back, and one side of it is kept. For the
    // points (0,0), (50,0), (100,0), (50,0) the tips are (100,0) and (0,0), and the result runs
    // from 100 through 50 to 0, so the slot is cut along its length once instead of twice.
    std::vector<gePoint3> points;
    // Flattens the loop to points, dropping any that coincides with the one before it, since that
    // would give a line of no length. A tolerance of 0 or less is replaced by 0.001.
    loop.PolygonizeWith(
        [&points](const gePoint3& p, int, const kdSpan*, int) {
            if (points.empty() || (p - points.back()).length() > 1e-9)
                points.push_back(p);
            return true;
        },
        false, tolerance > 0.0 ? tolerance : 0.001);
    // The loop's closing point repeats its first one. It is removed because the walk below wraps
    // round by index and would otherwise visit that place twice.
    if (points.size() > 1 && (points.front() - points.back()).length() <= 1e-9)
        points.pop_back();
    // A loop that shrinks to a single point has no direction to cut in; null tells the caller to
    // leave it out.
    if (points.size() < 2)
        return nullptr;
    // Compares straight distances, not lengths along the loop. The best distance starts below 0,
    // so the first point always sets a candidate, and of equally distant points the first one
    // wins.
    auto farthestFrom = [&points](size_t from) {
        size_t best = from;
        double bestDistance = -1.0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double d = (points[i] - points[from]).length();
            if (d > bestDistance)
                best = i, bestDistance = d;
        }
        return best;
    };
    const size_t tipA = farthestFrom(0);
    // Two sweeps are needed because point 0 can lie anywhere on the loop: the first finds one tip
    // from it, the second finds the opposite tip from there.
    const size_t tipB = farthestFrom(tipA);
    auto line = std::make_unique<kdContour>(loop.GetId(), loop.GetTolerance());
    const size_t n = points.size();
    line->MoveTo(points[tipA]);
    // Starts just after tipA and wraps from the last point to the first. The end test follows
    // LineTo so that tipB itself is part of the line; a test in the loop's head would cut the slot
    // short by one segment.
    for (size_t i = (tipA + 1) % n;; i = (i + 1) % n) {
        line->LineTo(points[i]);
        if (i == tipB)
            break;
    }
    // The index is carried over because it decides the slot's place when regions and slots are cut
    // in order.
    line->SetOrderIndex(loop.GetOrderIndex());
    return line;
}

void TagPocketToolpath(const std::string& type, mcToolpath& toolpath, const mcPocketParameterData& params,
                       const mcSequencingData& sequencing, const kcGeometryFilter& filter)
{
    params.Write(&toolpath);
    sequencing.Write(&toolpath);
    filter.WriteParameters(&toolpath.GetParameters());
    // Set for every route, the slots-only profile included, so a toolpath made here names the
    // pocket form as its editing dialog whatever its type says.
    toolpath.SetString("EditingDialog", "uiPocketMachineForm");
    toolpath.SetString("ToolpathType", type);
    // Overwrites whatever group the toolpath had, so the record passed in must already hold the
    // final group id.
    toolpath.SetGroupId(params.m_calculationGroupId);
    toolpath.SetDouble("_2dToolpathTolerance", params.m_tolerance);
}

std::unique_ptr<mcToolpath> CreateSlotPasses(const mcTool& tool, const mcPocketParameterData& params,
                                             const mcRampingData& ramping, const mcToolpathPosData& posData,
                                             const kdContourGroup& lines, double tolerance, bool alternateOpenPasses,
                                             std::unique_ptr<kdContourGroup>* preview)
{
    const bool metric = IsMetric();
    mcToolpathDepths depths;
    depths.SetStartDepth(params.m_startDepth);
    // Splits the cut depth into passes by the tool's stepdown. When no passes can be worked out
    // there is no toolpath, and the caller drops the slot.
    if (!depths.Calculate(params.m_cutDepth, tool.GetStepdown(metric), false))
        return nullptr;
    mcProfileToolpathData data;
    data.SetPassDepths(depths);
    mcProfileCutOptions cut;
    cut.tolerance = tolerance;
    cut.movableStart = true;
    cut.alternateOpenPasses = alternateOpenPasses;
    cut.preview = preview;
    // The name is a placeholder, as the caller adds the result to a composite that carries the
    // pocket's own name. A preview, when wanted, is filled through the cut options while the
    // profile is being built.
    auto profile = std::make_unique<mcProfileToolpath>("Temporary name", tool.Clone(metric), data, ramping,
                                                       mcLeadData(), posData, &lines, nullptr, cut);
    if (!profile->HasMoves())
        return nullptr;
    return profile;
}

void CopySimulationColourInto(mcToolpath& toolpath, mcPocketParameterData& params)
{
    // Both toolpaths of a two-tool pocket store the same record, but each knows only its own
    // colour. Reading one of them therefore updates only the pair of fields that matches its type
    // and leaves the other pair as it was; TwoToolPocket applies both pairs when it recalculates.
    const int32_t mode = toolpath.GetUseSimulationColour() ? 1 : 0;
    const uint32_t colour = toolpath.GetSimulationColour();
    if (toolpath.GetString("ToolpathType", "Undefined", false) == "AreaClearToolpath") {
        params.m_secondSimColourMode = mode;
        params.m_secondSimColour = static_cast<int32_t>(colour);
    } else {
        params.m_displayInt3 = mode;
        params.m_displayColour = colour;
    }
}

bool ReadPocketToolpathSettings(mcToolpath* toolpath, mcPocketParameterData& params, mcSequencingData& sequencing,
                                kcGeometryFilter& filter)
{
    // No toolpath counts as success: the records keep the values they came with, which suits a new
    // pocket.
    if (!toolpath)
        return true;
    if (mcPocketParameterData::IsPresent(toolpath)) {
        params.Read(toolpath);
        CopySimulationColourInto(*toolpath, params);
    } else {
        // Older files kept the settings under plain keys.
        double* lengths[] = {&params.m_startDepth, &params.m_cutDepth, &params.m_allowance, &params.m_tolerance};
        const char* keys[] = {"StartDepth", "CutDepth", "Allowance", "Tolerance"};
        // Each length's present value is passed as the default, so a key that is not stored leaves
        // the record's value in place.
        for (size_t i = 0; i < std::size(keys); ++i)
            *lengths[i] = toolpath->GetDouble(keys[i], *lengths[i], true);
        params.m_showAdvancedOptions = true;
        const bool metric = IsMetric();
        // The job's own unit is the default, so values without a stored unit are not converted. A
        // depth of 0.5 stored in inches and read in a metric job becomes 12.7. The tolerance is
        // scaled along with the other lengths.
        if (toolpath->GetBool("InMM", metric, true) != metric) {
            const double factor = metric ? kMillimetresPerInch : kInchesPerMillimetre;
            for (double* length : lengths)
                *length *= factor;
        }
        params.m_cutDirection = toolpath->GetInt("CutDirection", params.m_cutDirection, true);
    }
    if (kcGeometryFilter::IsStoredIn(&toolpath->GetParameters()))
        filter.ReadParameters(&toolpath->GetParameters(), nullptr);
    if (mcSequencingData::IsPresent(toolpath))
        sequencing.Read(toolpath);
    return true;
}

mcToolpath* mcCreatePocketToolpath(const mcPocketToolpathSettings& settings, const mcToolpathPosData& posData,
                                   const mcTool* tool, const mcTool* clearanceTool, const mcCreationRun& run)
{
    const mcPocketParameterData& params = settings.params;
    const mcSequencingData& sequencing = settings.sequencing;
    const kcGeometryFilter& filter = settings.filter;
    const bool interactive = run.interactive, makePreview = run.makePreview;
    utProgressBar* const progress = run.progress;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!tool || !document)
        return nullptr;
    const bool metric = IsMetric();
    const bool editing = params.m_objectId != GUID::Null();
    // What a failure ends with: an edited toolpath stays as it was, and interactively the failure
    // is shown.
    auto nothing = [&]() -> mcToolpath* {
        if (interactive)
            mcShowToolpathMessage(mcMsgNoToolpath);
        return nullptr;
    };

    auto entities = std::make_unique<keEntityGroup>(document, true, true);
    if (entities->GetCount() == 0) {
        if (interactive)
            mcShowToolpathMessage(mcMsgNothingSelected);
        return nullptr;
    }
    int openCount = 0, overlapCount = 0;
    std::unique_ptr<kdContourGroup> contours =
        document->ContoursFromGroup(entities.get(), interactive, true, true, &openCount, &overlapCount);
    if (!contours || contours->IsEmpty())
        return nullptr;
    contours->NumberContours();

    // Slots one tool wide become centre lines; the rest is pocketed.
    const double radius = tool->GetRadius(metric);
    std::unique_ptr<kdContourGroup> pocketed;
    kdContourGroup slotLines(true);
    bool foundSlots = false;
    kdContourGroup outlineSlots(true);
    std::vector<kdSlotGeometrySelector::RingPair> rings;
    if (settings.detectSlots) {
        kdSlotGeometrySelector selector(radius, 0.01 * radius);
        // The selector works on a copy because the untouched contours are still needed below when
        // it finds no slots.
        auto candidates = contours->Clone();
        std::unique_ptr<kdContourGroup> remaining;
        if (candidates && selector.SelectSlots(*candidates, outlineSlots, rings, remaining)) {
            std::vector<kdSlotGeometrySelector::ContourGroupPair> pairs;
            selector.MakeCentreLines(rings, outlineSlots, &tool->AsProfile(), pairs);
            kdSlotGeometrySelector::AssignCentreLineOrder(pairs);
            for (auto& pair : pairs) {
                // A pair with a single source is a slot drawn as one closed outline, whose centre
                // line may come back as a loop and has to be opened. Lines from other pairs are
                // copied as they are.
                const bool outline = pair.sources && pair.sources->GetCount() == 1;
                for (kdContour* line : pair.centreLine->GetContourList()) {
                    auto own = outline ? OpenSlotCentreLine(*line, params.m_tolerance) : line->Clone();
                    if (own) {
                        own->SetOrderIndex(line->GetOrderIndex());
                        slotLines.AddContour(std::move(own));
                    }
                }
            }
            foundSlots = !slotLines.IsEmpty();
            pocketed = std::move(remaining);
        }
    }
    // This also covers slots that were found but gave no usable centre line: the selector's
    // remainder is then replaced by the full selection, so those vectors are pocketed and not
    // lost.
    if (!foundSlots)
        pocketed = contours->Clone();
    // Only closed vectors enclose an area. An open one was cleared as though the diagram's own
    // box were its inside, cutting and plunging all over and beyond the material.
    if (pocketed)
        pocketed->RemoveOpenAndZeroAreaContours();
    const mcRampingData ramping = RampingFrom(params);

    if (foundSlots && (!pocketed || pocketed->IsEmpty())) {
        // Only slots: one profile on their centre lines, made as the profile creation makes one.
        mcProfileToolpathSettings profile;
        profile.params.m_toolpathName = params.m_toolpathName;
        profile.params.m_startDepth = params.m_startDepth;
        profile.params.m_cutDepth = params.m_cutDepth;
        profile.params.m_profileType = 2;
        profile.params.m_useTabs = false;
        profile.params.m_tabs3d = false;
        // Copied straight from the record without the distance check of RampingFrom, whose result
        // serves the slots of the one-tool route.
        profile.ramping.m_doRamping = params.m_doRamping;
        profile.ramping.m_rampingDistance = params.m_rampDistance;
        profile.sequencing = sequencing;
        profile.filter = filter;
        profile.depths.BuildPasses(params.m_cutDepth, tool->GetStepdown(metric));
        std::unique_ptr<kdContourGroup> preview;
        bool leadsShortened = false;
        std::string typeText;
        mcProfileFromContoursOptions options;
        options.interactive = interactive;
        options.alternateOpenPasses = true;
        options.leadsShortened = &leadsShortened;
        options.preview = makePreview ? &preview : nullptr;
        std::unique_ptr<mcToolpath> slots =
            CreateProfileFromContours(slotLines.Clone(), entities.get(), tool, profile, posData, options, typeText);
        if (!slots)
            return nothing();
        // typeText was filled in by the profile creation, so the toolpath keeps the type of what
        // was really made while its stored settings are the pocket's.
        TagPocketToolpath(typeText, *slots, params, sequencing, filter);
        if (params.m_projectToolpath)
            slots = ProjectOntoJobRelief(std::move(slots), progress);
        // Set on the toolpath that projection returned, which may be another object. AddOrReplace
        // is given no id, so the toolpath itself has to carry the edited one.
        if (editing)
            slots->SetId(params.m_objectId);
        // Taken before ownership moves to the manager. The object stays where it is, and the
        // reference is used only after registration succeeded.
        const mcToolpath& made = *slots;
        mcToolpath* registered = Register(std::move(slots), params.m_objectId, false);
        if (registered && interactive && leadsShortened)
            mcShowToolpathMessage(mcMsgLeadsShortened);
        if (registered && makePreview)
            ShowPreview(std::move(preview), made, *tool, params.m_cutDepth, true);
        return registered;
    }
    if (!pocketed || pocketed->IsEmpty())
        return nothing();
    pocketed->SetZ(0.0);
    if (params.m_pocketMode == 1) {
        bool lost = false;
        auto inlay = InlayOutline(*pocketed, *tool, params, lost);
        if (!inlay) {
            if (interactive)
                mcShowToolpathMessage(mcMsgInlayOffsetFailed);
            return nullptr;
        }
        if (lost && interactive)
            mcShowToolpathMessage(mcMsgPartsLost);
        pocketed = std::move(inlay);
    } else if (params.m_allowance != 0.0) {
        pocketed->NumberContours();
        // The sign is turned so that a positive allowance shrinks the pocket: 0.5 is offset by
        // -0.5 and leaves that much on the walls, and a negative one enlarges it. The inlay branch
        // takes the absolute value instead.
        auto grown = pocketed->CreateOffset(-params.m_allowance, 0.0, 1, params.m_preserveArcs, false, nullptr, false,
                                            false, &tool->AsProfile(), nullptr);
        if (!grown || grown->IsEmpty()) {
            if (interactive)
                mcShowToolpathMessage(mcMsgAllowanceOffsetFailed);
            return nullptr;
        }
        grown->SortByOrderIndex();
        grown->SetZ(0.0);
        pocketed = std::move(grown);
    }

    if (clearanceTool) {
        // Registration takes place within this route, which is why Register is not called here.
        // Slots are handed over as null when there are none, not as an empty group.
        mcToolpath* made = TwoToolPocket(settings, posData, *tool, *clearanceTool, *pocketed, *entities,
                                         slotLines.IsEmpty() ? nullptr : &slotLines, run);
        if (!made && progress && progress->IsCancelled())
            return nullptr; // a cancel leaves the edited toolpath where it was
        return made ? made : nothing();
    }

    // One-tool pocket: the regions, each an outer boundary with its holes.
    kdContourTree tree(pocketed.get(), false, false, params.m_tolerance, nullptr);
    if (tree.HasFailed())
        return nothing();
    std::unique_ptr<kdContourGroupList> regions = tree.CreateGroupList();
    if (!regions || regions->IsEmpty())
        return nothing();
    const bool inSelectionOrder = sequencing.HasOption(kSelectionOrderOption);
    regions->SortByContourIndex();
    auto composite = std::make_unique<mcCompositeToolpath>(params.m_toolpathName, tool->Clone(tool->IsMetric()),
                                                           posData, entities->Clone());
    std::unique_ptr<kdContourGroup> preview;
    std::unique_ptr<kdContourGroup>* previewOut = makePreview ? &preview : nullptr;
    // Adds one set of slot passes to the composite. A slot that yields no passes is skipped
    // without ending the pocket, and the profile is optimised before the composite takes ownership
    // of it.
    auto cutSlot = [&](const kdContourGroup& lines, double tolerance) {
        std::unique_ptr<kdContourGroup> slotPreview;
        auto profile = CreateSlotPasses(*tool, params, ramping, posData, lines, tolerance, true,
                                        previewOut ? &slotPreview : nullptr);
        if (!profile)
            return;
        mcTPO_Optimiser optimiser(profile.get(), sequencing);
        optimiser.OptimiseToolpath(profile.get());
        if (previewOut)
            AppendPreviewCopy(slotPreview.get(), previewOut, false);
        composite->AddToolpath(std::move(profile));
    };

    // The simple case: one region and no order to keep, so the area is cleared first and all slots
    // follow as one profile, which leaves the optimiser free to order them.
    if (regions->GetCount() == 1 && !inSelectionOrder) {
        bool failed = false;
        auto cleared = ContourGroupToolpathFrom(*regions->GetAt(0), *tool, params, ramping, sequencing, posData,
                                                previewOut, progress, failed);
        if (failed)
            return nullptr;
        if (cleared)
            composite->AddToolpath(std::move(cleared));
        if (!slotLines.IsEmpty())
            cutSlot(slotLines, 0.1);
    } else {
        // Regions and slots by their selection order: a region by its first contour's index.
        std::map<int32_t, kdContourGroup*> regionById;
        std::map<int32_t, const kdContour*> slotById;
        for (kdContourGroup* region : regions->GetGroups())
            if (!region->IsEmpty())
                regionById.emplace(region->FirstContour()->GetOrderIndex(), region);
        for (const kdContour* line : slotLines.GetContourList())
            slotById.emplace(line->GetOrderIndex(), line);
        std::vector<int32_t> ids;
        for (const auto& [id, region] : regionById)
            ids.push_back(id);
        for (const auto& [id, line] : slotById)
            if (!regionById.count(id))
                ids.push_back(id);
        // Merges both kinds into one sequence: regions with indices 0 and 3 and a slot with index
        // 2 are cut as region 0, slot 2, region 3.
        std::sort(ids.begin(), ids.end());
        for (int32_t id : ids) {
            if (auto r = regionById.find(id); r != regionById.end()) {
                bool failed = false;
                auto cleared = ContourGroupToolpathFrom(*r->second, *tool, params, ramping, sequencing, posData,
                                                        previewOut, progress, failed);
                if (failed)
                    return nullptr;
                if (cleared) {
                    composite->AddToolpath(std::move(cleared));
                    // The ordering runs again after each region over the children gathered so far,
                    // starting from the zero point.
                    mcTPO_Point origin;
                    origin.x = origin.y = origin.z = origin.a = 0.0f;
                    composite->OptimiseOrder(sequencing, origin, false, false);
                }
            } else {
                // A group made with false only borrows its contours. The line still belongs to
                // slotLines, so an owning group would free it a second time.
                kdContourGroup one(false);
                one.AddContour(const_cast<kdContour*>(slotById[id]));
                cutSlot(one, GetJobBaseTolerance());
            }
        }
    }
    if (!composite->HasChildren())
        return nothing();

    // Material check: ask before cutting below the material's bottom.
    const geBox3& box = composite->GetBounds();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // The question is left out where it cannot be asked or answered: without a user, a material
    // block or any bounds, and also for diamond drag tools and wrapped jobs.
    if (interactive && block && !box.isUnset() && !dynamic_cast<const mcDiamondDragTool*>(tool) &&
        !document->IsWrapped()) {
        const double depth = DepthBelowTop(box.min.z);
        // The small slack keeps rounding from raising the question: in a block 10 thick a depth of
        // 10.0005 passes, while 10.002 asks. A refusal returns before anything is registered, so
        // an edited toolpath stays as it was.
        if (depth - block->Thickness() > 0.00099 && !mcAskCutBelowMaterial(block->Thickness(), depth))
            return nullptr;
    }

    if (editing)
        composite->SetId(params.m_objectId);
    TagPocketToolpath("Pocket", *composite, params, sequencing, filter);
    // Projection takes and returns a plain mcToolpath, so the composite is handed over to that
    // type first. Its id and tags are already set by then.
    std::unique_ptr<mcToolpath> result = std::move(composite);
    if (params.m_projectToolpath)
        result = ProjectOntoJobRelief(std::move(result), progress);
    const mcToolpath& made = *result;
    mcToolpath* registered = Register(std::move(result), params.m_objectId, true);
    if (registered && makePreview)
        ShowPreview(std::move(preview), made, *tool, params.m_cutDepth, false);
    return registered;
}
