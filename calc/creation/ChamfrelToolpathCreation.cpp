/*
 * Turns the selected closed shapes into a carving toolpath and, when a flat bottom is asked for, a
 * second toolpath that clears the flat areas. mcCreateChamfrelToolpath sorts the selection into
 * regions and hands them to CreateChamfrelToolpathFromRegions, which builds one Voronoi diagram
 * per region; the carving and the flat clearance of that region are both read from this diagram
 * and become children of two composites. Registration waits until all regions are calculated and
 * the material question is answered, so a cancel, a failed diagram or a No leaves the toolpath
 * manager as it was. The settings travel as tags on the toolpaths, from which
 * ReadChamfrelToolpathSettings restores them for editing.
 */
#include "calc/creation/ChamfrelToolpathCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcOutlineGroupSource.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/ToolWidthPreview.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdOrderOptimiser.h"
#include "geometry/kdSpan.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcDefaultToolFile.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// A carving path whose box is smaller than this many tolerances both ways is a single plunge.
constexpr double kPlungeBoxTolerances = 20.0;
// The sequencing option that keeps the selection order region by region.
constexpr int32_t kSelectionOrderOption = 10;

kdSequencingOptions OptionsOf(const mcSequencingData& sequencing)
{
    kdSequencingOptions options;
    for (int32_t option : sequencing.GetOptions())
        options.AddOption(option);
    return options;
}

bool HasOption(const mcSequencingData& sequencing, int32_t option)
{
    const std::vector<int32_t>& options = sequencing.GetOptions();
    return std::find(options.begin(), options.end(), option) != options.end();
}

// A missing progress bar counts as not cancelled, so callers can pass null without a check of
// their own.
bool Cancelled(utProgressBar* progress) { return progress && progress->IsCancelled(); }

// Order indices are expected to be 0 or more, because -1 stands for "none found yet": contours
// numbered 4, 2 and 7 give 2. A region without contours gives -1 and so sorts ahead of the
// numbered ones.
int32_t SmallestOrderIndex(const kdContourGroup& region)
{
    int32_t smallest = -1;
    for (const kdContour* contour : region.GetContourList())
        if (smallest < 0 || contour->GetOrderIndex() < smallest)
            smallest = contour->GetOrderIndex();
    return smallest;
}

// The surface's Z in the job's frame: 0 without a material block.
double SurfaceZ()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return block ? block->ZFromSurface(0.0) : 0.0;
}

// A length with 3 decimals (millimetres) or 4 (inches), trailing zeros cut down to one decimal.
std::string DepthText(double value, bool metric)
{
    char text[64];
    std::snprintf(text, sizeof text, metric ? "%.3f" : "%.4f", value);
    std::string s = text;
    // Stops in front of the last zero after the point: "2.000" becomes "2.0" and "3.250" becomes
    // "3.25". The size test keeps the index of the last but one character valid.
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

// What every region of one calculation shares.
struct Carving {
    // These are references and plain pointers to the arguments and locals of
    // CreateChamfrelToolpathFromRegions, so a Carving must not outlive that call.
    const mcChamfrelParameterData& chamfrel;
    const mcPocketParameterData& pocket;
    const mcSequencingData& sequencing;
    const mcToolpathPosData& posData;
    const mcTool& tool;
    // May be null. The pass planner then gets no flat profile, and the rings take their last
    // distance from the carving tool instead.
    const mcTool* flatTool;
    utProgressBar* progress;
    // Turns the carving form off: the last pass is then cut at one depth like the passes before
    // it, whatever the tool's angle.
    bool pocketMode;
    bool metric;
};

// Each contour of the last carving pass: a tiny one (within 20 tolerances both ways) becomes a
// plunge at its box centre, the rest reduced within the reduction tolerance.
std::unique_ptr<kdContourGroup> CleanLastPath(const kdContourGroup& path, double tolerance, double reduction)
{
    auto cleaned = std::make_unique<kdContourGroup>(true);
    // With a tolerance of 0.01 the limit is 0.2: a contour 0.15 by 0.1 becomes a plunge, while one
    // 0.15 by 0.5 stays a path because both sides must be below the limit.
    const double limit = kPlungeBoxTolerances * tolerance;
    for (const kdContour* contour : path.GetContourList()) {
        if (contour->IsEmpty())
            continue;
        const geBox2 box = contour->GetBounds();
        if (box.max.x - box.min.x < limit && box.max.y - box.min.y < limit) {
            auto plunge = std::make_unique<kdContour>(0, tolerance);
            // A contour with a start point and no spans is the plunge. Its Z comes from the
            // contour's own start, since the last carving path carries its depths itself and gets
            // no common Z afterwards.
            plunge->MoveTo(gePoint3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, contour->StartPoint().z));
            cleaned->AddContour(std::move(plunge));
        } else if (auto reduced = contour->CreateReduced(reduction)) {
            cleaned->AddContour(std::move(reduced));
        } else {
            // Without a reduced version the contour is kept as it is, so no part of the pass is
            // lost.
            cleaned->AddContour(contour->Clone());
        }
    }
    return cleaned;
}

// The carving toolpath writes an arc as chords at its own arc tolerance (a hundredth of the
// tool's radius), and a chord runs nearer the arc's centre than the arc. An arc about one of the
// drawing's inner corners at the radius the bit cuts at its depth (the edge of the area a wide bit
// cuts flat at its full depth is made of them) thus cut past the drawing by the chord's sagitta:
// with a 20 mm bit by up to 0.03 mm. Such arcs become lines within the carving tolerance.
void ChordArcsAtCuttingRadius(kdContourGroup& paths, double tolerance, const mcToolQueries& tool, bool metric)
{
    for (kdContour* contour : paths.GetContourList()) {
        for (kdContour::Position p = contour->HeadPosition(); p != contour->NoPosition();) {
            // Taken before the span is replaced, because p may no longer be a usable position
            // afterwards.
            const kdContour::Position next = std::next(p);
            if ((*p)->IsArc()) {
                const auto* arc = static_cast<const kdArcSpan*>(*p);
                // The depth of the arc's shallower end: ends at Z -3 and -5 give 3.
                const double depth = -std::max(arc->GetStart().z, arc->GetEnd().z);
                // Three tests must hold: the arc lies below Z 0, its sagitta is above the
                // tolerance (compared as squares, which saves a root), and its radius is no more
                // than the tool's radius at that depth plus the tolerance. Wider arcs stay arcs.
                if (depth > 0 && arc->GetSagittaSquared() > tolerance * tolerance &&
                    std::fabs(arc->GetRadius()) <= tool.GetProfileRadius(depth, metric) + tolerance)
                    contour->ReplaceSpanByLines(p, 0.5 * tolerance);
            }
            p = next;
        }
    }
}

// The last carving pass runs where the bit's cutting circle at the surface touches the drawing,
// so an error of the path is a cut past the drawing: sideways one for one, and in depth by the
// widening of the bit per unit of depth (1 for a 90 degree V-bit). Its two approximations share
// the carving tolerance: the medial axis as chords within half of it, then the reduction of those
// chords within the other half, divided among the sideways and the depth error. With the whole
// tolerance for each, a star of notches 12.5 mm out was cut 0.0124 mm past with a 0.01 mm
// tolerance.
struct CarvingTolerances {
    double chords;
    double reduction;
};

// Splits the tolerance into halves, then shrinks the reduction's half by the combined length of a
// sideways error of 1 and the depth error it causes. For a tolerance of 0.01 and a 90 degree bit
// the widening is 1, which gives 0.005 for the chords and 0.005 / 1.414 = 0.0035 for the
// reduction.
CarvingTolerances LastCarveTolerances(double tolerance, const mcTool& tool)
{
    const double angle = tool.GetAngle();
    // The angle is the full one in degrees, so dividing by 360 gives the tangent of the half
    // angle. Angles outside 0 to 180, as of a tool without one, count as 90 degrees, which also
    // keeps the tangent finite and positive.
    const double widening = angle > 0 && angle < 180 ? std::tan(angle * M_PI / 360) : 1.0;
    return {0.5 * tolerance, 0.5 * tolerance / std::sqrt(1 + widening * widening)};
}

// The first group with content is taken over whole and later ones are absorbed into it. Null and
// empty groups change nothing, so a target that starts as null stays null until there is something
// to cut; the pass loop relies on this to tell whether a band exists.
void Gather(std::unique_ptr<kdContourGroup>& into, std::unique_ptr<kdContourGroup> group)
{
    if (!group || group->IsEmpty())
        return;
    if (!into)
        into = std::move(group);
    else
        into->AbsorbGroup(std::move(group));
}

// One region's carving toolpath from its diagram; none when nothing results, the diagram failed
// or the progress was cancelled (*cancelled tells which). Where the region is wider than the
// carving tool, *tooSmallDepth becomes the depth at which it is cut flat.
std::unique_ptr<mcContourGroupToolpath> CarveRegion(kdVoronoiDiagram& diagram, const Carving& c,
                                                    const mcRampingData& ramping,
                                                    std::unique_ptr<kdContourGroup>* preview, bool* cancelled,
                                                    double* tooSmallDepth)
{
    *cancelled = false;
    if (diagram.HasFailed())
        return nullptr;
    const double tolerance = c.chamfrel.m_tolerance;
    const bool reverse = c.pocket.m_cutDirection == 1;
    const kdSequencingOptions options = OptionsOf(c.sequencing);
    const gePoint3 origin(0, 0, 0);
    // Two creators with different tolerances: this one, at the full tolerance, makes the level
    // outlines, rings and band, while carveCreator makes the last carving path at half of it and
    // leaves the other half to the reduction in CleanLastPath.
    kdOffsetCreator creator(c.metric, tolerance);
    const CarvingTolerances carve = LastCarveTolerances(tolerance, c.tool);
    kdOffsetCreator carveCreator(c.metric, carve.chords);
    // A depth of 0 stands for no flat bottom, even when the record still holds a flat depth from
    // earlier.
    const double flatDepth = c.chamfrel.m_doFlatBottom ? c.chamfrel.m_flatDepth : 0.0;
    kdVBitPassPlanner planner(diagram, flatDepth, &c.tool.AsProfile(), c.flatTool ? &c.flatTool->AsProfile() : nullptr);
    // A tool without an angle that is not a ball nose has no carving form: it rings every pass.
    const bool carvingMode = !c.pocketMode && (c.tool.GetAngle() > 0 || c.tool.GetToolType() == BallNose);

    auto assembled = std::make_unique<kdContourGroup>(true);
    const int passes = planner.GetVBitPassCount();
    // Keeps the deepest value over all regions, so that one message can cover them: regions cut
    // flat at 4 and at 6 leave 6. The caller must start the value at 0.
    if (planner.IsVBitTooSmall() && passes > 0)
        *tooSmallDepth = std::max(*tooSmallDepth, planner.GetVBitPassDepth(passes - 1));
    for (int i = 0; i < passes; ++i) {
        // As used below, d is the depth of the pass, p the offset of its outline, n the number of
        // rings, s their stepover and b the offset up to which medial axis paths fill in behind
        // the rings.
        double d = 0, p = 0, s = 0, b = 0, overlap = 0;
        int n = 0;
        bool last = false;
        if (!planner.GetVBitPass(i, d, p, s, n, b, overlap, last))
            continue;
        // Only this pass follows the medial axis with varying depth. In pocket mode, or with a
        // tool that has no carving form, the last pass is treated like the others.
        const bool lastCarve = last && carvingMode;
        std::unique_ptr<kdContourGroup> path, rings, band;

        // A pass that has rings needs no outline of its own, because its first ring already runs
        // at p. The last carving pass makes its path in any case and its rings start one stepover
        // further in.
        if (lastCarve || n == 0) {
            path = lastCarve ? carveCreator.CreateOffset(p, true, diagram, &c.tool.AsProfile())
                             : creator.CreateOffset(p, false, diagram, nullptr);
            if (path && !path->IsEmpty()) {
                path->OrderForMachining(options, origin);
                // An ordinary outline lies flat at the pass depth. The last carving path keeps the
                // depths the offset gave it, and setting a common Z there would flatten the
                // carving.
                if (!lastCarve)
                    path->SetZ(-d);
                else
                    path = CleanLastPath(*path, tolerance, carve.reduction);
                if (reverse)
                    path->ReverseAll();
            } else {
                // An empty offset is treated as no path at all, so the test for a path further
                // down does not mistake it for one.
                path.reset();
            }
        }

        if (n > 0) {
            double lastDistance = 0;
            if (c.flatTool) {
                // A flat tool whose flat radius is not above 0, such as a ball nose, falls back to
                // its full radius.
                lastDistance = c.flatTool->GetFlatRadius(c.metric);
                if (!(lastDistance > 0))
                    lastDistance = c.flatTool->GetRadius(c.metric);
            } else {
                lastDistance = c.tool.GetFlatRadius(c.metric);
            }
            const double stepover = AdjustStepover(diagram, s, tolerance, false, c.metric);
            // With p = 2 and a stepover of 1, the rings start at 2 on an ordinary pass and at 3 on
            // the last carving pass, where the path already runs at 2.
            const double first = p + (lastCarve ? stepover : 0.0);
            // Inside this block n is above 0, so a path exists only on the last carving pass. The
            // rings follow its depth only when no flat tool is there.
            const bool followDepth = path != nullptr && !c.flatTool;
            rings = creator.CreateOffsets(first, stepover, d, n, lastDistance, false, followDepth, diagram);
            // Asked before the rings are looked at, so that a cancelled calculation is not taken
            // for a pass that simply has no rings.
            if (Cancelled(c.progress)) {
                *cancelled = true;
                return nullptr;
            }
            if (rings && !rings->IsEmpty()) {
                if (reverse)
                    rings->ReverseAll();
                kdContourGroupSorter sorter;
                // A sort that fails without a cancel is not an error: the rings are still cut, in
                // the order the sorter left them.
                if (!sorter.SortForPocket(rings.get(), false, options, tolerance, stepover, c.progress) &&
                    Cancelled(c.progress)) {
                    *cancelled = true;
                    return nullptr;
                }
                if (auto reduced = rings->CreateReduced(tolerance))
                    rings = std::move(reduced);
            } else {
                rings.reset();
            }
        }

        // The test on s also keeps the loop below finite, since v grows by s each turn.
        if (b > 0 && s > 0) {
            // Starts one step behind the last ring. With p = 2, s = 1 and n = 3 that is 5, or 6 on
            // the last carving pass, whose rings are shifted by one step; with b = 7.5 the paths
            // then run at 5, 6 and 7, or at 6 and 7.
            double v = n * s + p + (lastCarve ? s : 0.0);
            for (; v < b; v += s) {
                auto paths = creator.CreateMedialAxisPaths(v, v, b, d, diagram);
                // No result ends the band, whereas a result that is empty after the tidying only
                // skips this offset and goes on with the next.
                if (!paths)
                    break;
                paths->RemoveDegenerateContours();
                paths->TidyConnectors(b - v);
                if (paths->IsEmpty())
                    continue;
                if (auto reduced = paths->CreateReduced(tolerance))
                    paths = std::move(reduced);
                Gather(band, std::move(paths));
            }
            if (band) {
                kdContourGroupSorter sorter;
                sorter.SortForPocket(band.get(), false, options, tolerance, s, c.progress);
            }
        }

        // The preview shows the last pass alone. The copies must be taken before the groups are
        // moved into the assembled one, which leaves the three pointers empty.
        if (last && preview) {
            AppendPreviewCopy(rings.get(), preview, false);
            AppendPreviewCopy(path.get(), preview, false);
            AppendPreviewCopy(band.get(), preview, false);
        }
        Gather(assembled, std::move(rings));
        Gather(assembled, std::move(path));
        Gather(assembled, std::move(band));
    }
    if (assembled->IsEmpty())
        return nullptr;
    // Runs once over all passes, and only after every contour has its Z, because the test compares
    // an arc's radius with the tool's radius at the arc's depth.
    ChordArcsAtCuttingRadius(*assembled, tolerance, c.tool.AsProfile(), c.metric);
    mcToolpathDepths depths;
    // The contours already carry their own Z below the start, so the depths need just the start
    // depth and no series of passes.
    SetFixedDepthPass(depths, c.chamfrel.m_startDepth);
    auto toolpath =
        std::make_unique<mcContourGroupToolpath>(c.chamfrel.m_toolpathName, c.tool.Clone(c.metric), depths,
                                                 mcContourCutOrder(), c.posData, ramping, assembled.get(), nullptr);
    if (toolpath->IsEmpty())
        return nullptr;
    return toolpath;
}

// One region's flat clearance from the same diagram; none when the flat tool has nothing there.
std::unique_ptr<mcContourGroupToolpath> ClearRegion(kdVoronoiDiagram& diagram, const Carving& c,
                                                    const mcPocketParameterData& flatRecord,
                                                    const mcRampingData& ramping,
                                                    std::unique_ptr<kdContourGroup>* preview)
{
    // Works on the diagram the carving has just used, so the region is not analysed twice. A null
    // result means either nothing to clear or a cancel, and the caller has to ask the progress bar
    // which it was.
    auto passes = CreateAreaClearancePasses(&diagram, c.flatTool, &c.tool, flatRecord, ramping, c.sequencing, c.posData,
                                            preview, nullptr, c.progress);
    std::unique_ptr<mcContourGroupToolpath> toolpath = passes ? ContourGroupToolpathOf(*passes) : nullptr;
    if (!toolpath || toolpath->IsEmpty())
        return nullptr;
    return toolpath;
}

// The composite into the job's manager, projected onto the job's relief first when asked:
// replacing the edited toolpath when asked, else after its calculation group's last member, else
// at the end.
mcToolpath* Register(std::unique_ptr<mcToolpath> toolpath, bool project, bool replace, const GUID& editedId,
                     std::unique_ptr<kdContourGroup> preview, double width)
{
    // Comes first because the projection hands back a toolpath of its own, and the pointer and id
    // kept below must belong to the one that is registered.
    if (project)
        toolpath = ProjectOntoJobRelief(std::move(toolpath), nullptr);
    mcToolpathManager& manager = GetDocumentToolpathManager(GetActiveToolpathDocument());
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    // The pointer and the id are kept because the toolpath is moved into the manager below. The
    // pointer is used again only once the manager has accepted the toolpath.
    mcToolpath* registered = toolpath.get();
    const GUID id = toolpath->GetId();
    bool added = false;
    // Without an edited id there is nothing to replace, so a new toolpath falls through to the
    // placing by group or at the end even when replace is set.
    if (replace && !editedId.IsNull()) {
        if (document)
            document->DeleteToolpathPreviews(editedId, preview != nullptr);
        SetToolpathActiveSheet(toolpath.get());
        added = manager.AddOrReplace(std::move(toolpath), true);
    } else if (toolpath->HasGroupId() && manager.FindGroupLastPosition(toolpath->GetGroupId())) {
        // Placed by its group, and stored with the sheet like any other: a carving without one
        // could not be saved into one file with the job's other toolpaths.
        const mcToolpath* after = manager.FindGroupLastPosition(toolpath->GetGroupId());
        SetToolpathActiveSheet(toolpath.get());
        added = manager.InsertAfter(std::move(toolpath), after);
    } else {
        SetToolpathActiveSheet(toolpath.get());
        added = manager.Add(std::move(toolpath));
    }
    if (!added)
        return nullptr;
    // Stored only after the toolpath has been accepted, so a refused one leaves no preview behind
    // under its id.
    if (document && preview) {
        const bool metric = registered->IsInMM();
        // A width of 0 selects the other display mode. The carving passes 0 because the tool's
        // widths are already worked into its preview, while the flat clearance passes its cutting
        // width.
        document->SetToolpathPreview(std::move(preview), id, !(width > 0) ? 1 : 0, width, metric, false);
    }
    return registered;
}

void SetColourPair(mcToolpath& toolpath, int32_t mode, uint32_t colour)
{
    toolpath.SetUseSimulationColour(mode != 0);
    toolpath.SetSimulationColour(colour);
}

} // namespace

// Positive downwards, and 0 for a toolpath that is empty or has no bounds. With the surface at Z
// 18 and the lowest point at Z 12 the result is 6.
double ChamfrelDepthBelowSurface(mcToolpath& toolpath)
{
    if (toolpath.IsEmpty())
        return 0.0;
    const geBox3& bounds = toolpath.GetBounds();
    if (bounds.isUnset())
        return 0.0;
    // Measured from the surface whatever the Z origin, so a middle origin reads true depths.
    return SurfaceZ() - bounds.min.z;
}

// Both toolpaths of a calculation get the full set of records, so either one can restore all the
// settings; typeText tells them apart. The unit flag holds the job's units at the time of writing.
void TagChamfrelToolpath(const std::string& typeText, const mcChamfrelParameterData& chamfrel,
                         const mcPocketParameterData& pocket, const mcSequencingData& sequencing,
                         const kcGeometryFilter& filter, mcToolpath& toolpath)
{
    chamfrel.Write(&toolpath);
    pocket.Write(&toolpath);
    sequencing.Write(&toolpath);
    filter.WriteParameters(&toolpath.GetParameters());
    toolpath.SetString("EditingDialog", "ChamfrelFlatToolpathDialog");
    toolpath.SetString("ToolpathType", typeText);
    toolpath.SetBool("InMM", IsMetric());
}

// What the toolpath does not hold keeps the value the caller passed in, so the records should
// arrive filled with usable defaults.
void ReadChamfrelToolpathSettings(mcToolpath& toolpath, mcChamfrelParameterData& chamfrel,
                                  mcPocketParameterData& pocket, mcSequencingData& sequencing, kcGeometryFilter& filter)
{
    if (mcChamfrelParameterData::IsPresent(&toolpath)) {
        chamfrel.Read(&toolpath);
        if (mcPocketParameterData::IsPresent(&toolpath)) {
            pocket.Read(&toolpath);
            CopySimulationColourInto(toolpath, pocket);
        } else {
            // Without a pocket record the depths and the name are taken from the carving's record,
            // and the remaining pocket values stay as the caller set them.
            pocket.m_startDepth = chamfrel.m_startDepth;
            pocket.m_cutDepth = chamfrel.m_flatDepth;
            pocket.m_toolpathName = chamfrel.m_toolpathName;
        }
    } else {
        // Files from before the records kept plain keys.
        chamfrel.m_startDepth = toolpath.GetDouble("StartDepth", chamfrel.m_startDepth, false);
        chamfrel.m_flatDepth = toolpath.GetDouble("FlatDepth", chamfrel.m_flatDepth, false);
        chamfrel.m_tolerance = toolpath.GetDouble("Tolerance", chamfrel.m_tolerance, false);
        chamfrel.m_doFlatBottom = toolpath.GetBool("DoFlatBottom", chamfrel.m_doFlatBottom, false);
        chamfrel.m_useAreaClearTool = toolpath.GetBool("UseAreaClearTool", chamfrel.m_useAreaClearTool, false);
        const bool metric = IsMetric();
        // A toolpath without the flag is taken to be in the job's units and is not scaled.
        const bool inMM = toolpath.GetBool("InMM", metric, false);
        if (inMM != metric) {
            // Leads from the toolpath's units to the job's: a depth of 25.4 written in millimetres
            // becomes 1 in an inch job. Only lengths are scaled, not the flags.
            const double factor = metric ? kMillimetresPerInch : kInchesPerMillimetre;
            chamfrel.m_startDepth *= factor;
            chamfrel.m_flatDepth *= factor;
            chamfrel.m_tolerance *= factor;
            pocket.m_startDepth *= factor;
            pocket.m_cutDepth *= factor;
            pocket.m_tolerance *= factor;
        }
    }
    filter.ReadParameters(&toolpath.GetParameters(), nullptr);
    if (mcSequencingData::IsPresent(&toolpath))
        sequencing.Read(&toolpath);
}

// Returns the registered carving toolpath; the flat clearance, when there is one, is reached
// through the shared group id. One failed diagram or a cancel gives up the whole result, while a
// region with nothing to carve is only passed over.
mcToolpath* CreateChamfrelToolpathFromRegions(const std::string& name, kdContourGroupList& regions,
                                              const kdContourGroup* allContours, const keEntityGroup* entityGroup,
                                              const mcChamfrelToolpathSettings& settings,
                                              const mcToolpathPosData& posData, const mcTool* carvingTool,
                                              const mcTool* flatTool, const mcCreationRun& run,
                                              const mcChamfrelRegionOptions& options)
{
    (void)allContours;
    const mcChamfrelParameterData& chamfrel = settings.chamfrel;
    const mcPocketParameterData& pocket = settings.pocket;
    const mcSequencingData& sequencing = settings.sequencing;
    const kcGeometryFilter& filter = settings.filter;
    utProgressBar* const progress = run.progress;
    const bool makePreview = run.makePreview;
    const bool pocketMode = options.pocketMode;
    const kdContourGroup* const slotLines = options.slotLines;
    if (regions.IsEmpty() || !carvingTool)
        return nullptr;
    const bool metric = posData.IsInMM();
    mcRampingData flatRamping;
    // Ramping needs a distance above 0 as well as the switch. It applies to the flat clearance and
    // the slots; the carving itself gets default ramping data.
    if (pocket.m_doRamping && pocket.m_rampDistance > 0) {
        flatRamping.m_doRamping = true;
        flatRamping.m_rampingType = 1;
        flatRamping.m_rampingConstraint = 0;
        flatRamping.m_rampingDistance = pocket.m_rampDistance;
    }
    const mcRampingData carvingRamping;
    // Each composite takes over a source group of its own, hence a new clone per call and an empty
    // group when the caller has none.
    auto sources = [&]() { return entityGroup ? entityGroup->Clone() : std::make_unique<keEntityGroup>(); };

    auto carving = std::make_unique<mcCompositeToolpath>(name, carvingTool->Clone(metric), posData, sources());
    std::unique_ptr<mcCompositeToolpath> flat;
    double flatWidth = 0;
    if (chamfrel.m_doFlatBottom && flatTool && chamfrel.m_flatDepth > 0) {
        flat = std::make_unique<mcCompositeToolpath>(name + ChamfrelFlatNameSuffix(settings.flatNameText),
                                                     flatTool->Clone(metric), posData, sources());
        // The width the tool cuts at the flat depth, which may be less than its diameter: with a
        // radius of 6 and a profile radius of 4 at that depth the preview is 8 wide.
        flatWidth = 2 * std::min<double>(flatTool->GetRadius(metric),
                                         flatTool->GetProfileRadius(static_cast<float>(chamfrel.m_flatDepth), metric));
    }
    // The flat tool clears to the flat depth below the carving's start.
    mcPocketParameterData flatRecord = pocket;
    // Only this copy gets the flat depth, start and tolerance. The caller's pocket record stays
    // untouched, because it is the one written onto the toolpaths later.
    flatRecord.m_toolpathName = flat ? flat->GetName() : name;
    flatRecord.m_cutDepth = chamfrel.m_flatDepth;
    flatRecord.m_startDepth = chamfrel.m_startDepth;
    flatRecord.m_tolerance = chamfrel.m_tolerance;

    const Carving c{chamfrel, pocket, sequencing, posData, *carvingTool, flatTool, progress, pocketMode, metric};
    std::unique_ptr<kdContourGroup> carvingPreview, flatPreview;
    // The depth at which the regions wider than the carving tool are cut flat; told once.
    double tooSmallDepth = 0;
    // Regions, and with several of them the slot lines too, in selection order: a region by the
    // smallest order index of its contours, a line by its own.
    const bool slotsCut = slotLines && !slotLines->IsEmpty() && !(carvingTool->GetAngle() > 0);
    // Exactly one of region and slot is set, and the loop below tells the two kinds apart by slot.
    struct Item {
        int32_t id;
        kdContourGroup* region;
        const kdContour* slot;
    };
    std::vector<Item> order;
    for (kdContourGroup* region : regions.GetGroups())
        order.push_back({SmallestOrderIndex(*region), region, nullptr});
    // The option forces the ordered way even for a single region, so that slot lines can come
    // before it. Otherwise the slots are cut after the region.
    const bool several = order.size() > 1 || HasOption(sequencing, kSelectionOrderOption);
    if (several && slotsCut)
        for (const kdContour* line : slotLines->GetContourList())
            order.push_back({line->GetOrderIndex(), nullptr, line});
    // Regions with indices 0 and 5 and a line with index 3 are cut as region, line, region. The
    // sort is stable, so items with equal indices keep the order they were added in, regions ahead
    // of lines.
    if (several)
        std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
    // Adds one child to the carving for the lines given, and nothing when no slot pass results. It
    // serves both the single lines of the ordered way and the whole group at the end.
    auto cutSlots = [&](const kdContourGroup& lines) {
        std::unique_ptr<kdContourGroup> slotPreview;
        auto passes = CreateSlotPasses(*carvingTool, pocket, flatRamping, posData, lines, 0.1, false,
                                       makePreview || several ? &slotPreview : nullptr);
        if (!passes)
            return;
        carving->AddToolpath(std::move(passes));
        AppendPreviewCopy(slotPreview.get(), &carvingPreview, false);
    };
    for (const Item& item : order) {
        if (item.slot) {
            // Wraps the single line in a group because the slot passes take groups. The cast is
            // needed only to add it, and cutSlots receives the group as const.
            kdContourGroup one(false);
            one.AddContour(const_cast<kdContour*>(item.slot));
            cutSlots(one);
            continue;
        }
        kdContourGroup* region = item.region;
        // Lives for one turn of the loop and serves both the carving and the clearance. With
        // several items it is not given the progress bar, so a cancel is noticed in the steps
        // after it.
        kdVoronoiDiagram diagram(region, true, metric, chamfrel.m_preserveArcs, true, 1, false,
                                 several ? nullptr : progress);
        if (diagram.HasFailed())
            return nullptr;
        std::unique_ptr<kdContourGroup> regionPreview;
        bool cancelled = false;
        auto carved = CarveRegion(diagram, c, carvingRamping, &regionPreview, &cancelled, &tooSmallDepth);
        // Must be asked before the result: a null toolpath without a cancel only means that this
        // region has nothing to carve, and the loop goes on.
        if (cancelled)
            return nullptr;
        if (carved)
            carving->AddToolpath(std::move(carved));
        if (makePreview || several)
            AppendPreviewCopy(regionPreview.get(), &carvingPreview, false);
        if (flat) {
            auto cleared = ClearRegion(diagram, c, flatRecord, flatRamping, &flatPreview);
            // Here the progress bar decides whether the missing clearance was a cancel or merely
            // an area the flat tool cannot enter.
            if (!cleared && Cancelled(progress))
                return nullptr;
            if (cleared)
                flat->AddToolpath(std::move(cleared));
        }
    }
    if (!several && slotsCut)
        cutSlots(*slotLines);

    // The flat clearances in the optimiser's order from the origin; ordering once after the last
    // region gives the order that reordering after every region would end with.
    if (flat && flat->GetCount() > 1)
        flat->OptimiseOrder(sequencing, mcTPO_Point(0, 0, 0, 0), false, false);

    // Nothing cut by the flat tool: say why when the carving never got that deep.
    if (flat && flat->GetCount() == 0) {
        // Dropping the empty composite lets the code below take a set pointer to mean a clearance
        // worth registering.
        flat.reset();
        flatPreview.reset();
        if (carving->GetCount() > 0) {
            // Compares depths below the start, not below the surface. With a start depth of 1 and
            // a carving that reaches 6 below the surface, the carving depth is 5: a flat depth of
            // 8 is reported as too deep, one of 4 as an empty flat area.
            const double carvingDepth = ChamfrelDepthBelowSurface(*carving) - chamfrel.m_startDepth;
            if (chamfrel.m_flatDepth > carvingDepth) {
                const std::string units = GetUnitsName();
                mcShowToolpathMessage(mcMsgFlatDepthTooDeep, {DepthText(chamfrel.m_flatDepth, metric) + " " + units,
                                                              DepthText(carvingDepth, metric) + " " + units});
            } else {
                mcShowToolpathMessage(mcMsgFlatAreaEmpty);
            }
        }
    }
    // A flat clearance alone is not registered: without any carving the whole calculation gives
    // nothing.
    if (carving->GetCount() == 0)
        return nullptr;

    // The material question, asked also when recalculating.
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // Without a material block, or with one of no thickness, there is nothing to compare with and
    // the question is left out.
    if (block && block->Thickness() > 0) {
        double depth = ChamfrelDepthBelowSurface(*carving);
        if (flat)
            depth = std::max(depth, ChamfrelDepthBelowSurface(*flat));
        // Uses the deeper of the two toolpaths, so one question covers both: with material 18
        // thick and a depth of 19.5 the user is asked. A No ends here, before anything has been
        // registered.
        if (block->Thickness() < depth && !mcAskCutBelowMaterial(block->Thickness(), depth))
            return nullptr;
    }

    // Remembers whether the clearance went in first. If it did, the carving must not replace the
    // edited toolpath a second time and is placed by its group instead.
    bool flatRegistered = false;
    if (flat) {
        flat->SetGroupId(chamfrel.m_calculationGroupId);
        TagChamfrelToolpath("AreaClearToolpath", chamfrel, pocket, sequencing, filter, *flat);
        // The clearance's own name carries the suffix, so the plain name is stored beside it.
        flat->SetString("mcBaseToolpathName", chamfrel.m_toolpathName);
        flat->SetString("ToolpathNotes", pocket.m_areaClearNotes);
        SetColourPair(*flat, pocket.m_secondSimColourMode, static_cast<uint32_t>(pocket.m_secondSimColour));
        flatRegistered = Register(std::move(flat), chamfrel.m_projectToolpath, true, chamfrel.m_toolpathId,
                                  makePreview ? std::move(flatPreview) : nullptr, flatWidth) != nullptr;
    }

    // Unlike the clearances, which are ordered from the origin, the carving's children are ordered
    // from the tool's home position.
    if (carving->GetCount() > 1)
        carving->OptimiseOrder(sequencing, mcTPO_Point(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ(), 0),
                               false, false);
    // An edited toolpath keeps its id. This has to happen before the registration, which reads the
    // id to store the preview under it.
    if (!chamfrel.m_toolpathId.IsNull())
        carving->SetId(chamfrel.m_toolpathId);
    carving->SetGroupId(chamfrel.m_calculationGroupId);
    // Works the tool's widths into the preview's contours, which is why the registration below is
    // given a width of 0.
    if (carvingPreview)
        carvingPreview = ApplyToolWidthsToPreview(*carvingPreview, *carvingTool, metric);
    TagChamfrelToolpath("ChamfrelToolpath", chamfrel, pocket, sequencing, filter, *carving);
    carving->SetString("mcBaseToolpathName", chamfrel.m_toolpathName);
    SetColourPair(*carving, pocket.m_displayInt3, pocket.m_displayColour);
    mcToolpath* registered = Register(std::move(carving), chamfrel.m_projectToolpath, !flatRegistered,
                                      chamfrel.m_toolpathId, makePreview ? std::move(carvingPreview) : nullptr, 0.0);
    // Told last and only for a toolpath that was registered, so the user gets no hint about a
    // result that does not exist.
    if (registered && tooSmallDepth > 0)
        mcShowCarvingToolTooSmall(tooSmallDepth);
    return registered;
}

// A textId of 0 selects the standard text. If the text table has none, the literal is used, so
// that "Sign" becomes "Sign Flat Area" and the two names still differ.
std::string ChamfrelFlatNameSuffix(unsigned textId)
{
    const std::string suffix = mcToolpathText(textId ? textId : mcChamfrelFlatNameText);
    return suffix.empty() ? " Flat Area" : suffix;
}

bool SaveChamfrelSettings(const mcChamfrelParameterData& chamfrel, const mcPocketParameterData& pocket,
                          const mcToolpathPosData& posData, const mcTool* carvingTool, const mcTool* flatTool)
{
    {
        // The inner block closes the batch of settings before the tool file is written.
        utProfileBatch batch;
        utSettingsSave walk("uiChamfrelForm");
        WalkChamfrelSettings(chamfrel, pocket, walk);
        posData.WriteSettings("Material");
    }
    // A flat tool that is the very same object as the carving tool is not stored twice. The return
    // value speaks only of the tool file, not of the settings written above.
    const mcTool* second = (flatTool && flatTool != carvingTool) ? flatTool : nullptr;
    return WriteDefaultToolFile(DefaultToolFilePath("Chamfrel.default"), 1, {carvingTool, second});
}

// Has two ways to the regions: text blocks supply them ready made, while other vectors are turned
// into contours and grouped by a contour tree. From there both run through the same calculation.
mcToolpath* mcCreateChamfrelToolpath(const mcChamfrelToolpathSettings& settings, const mcToolpathPosData& posData,
                                     const mcTool* carvingTool, const mcTool* flatTool, const mcCreationRun& run)
{
    const mcChamfrelParameterData& chamfrel = settings.chamfrel;
    const mcPocketParameterData& pocket = settings.pocket;
    const bool interactive = run.interactive;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document)
        return nullptr;
    // Text blocks give their letter outlines as groups; they are not vectors of their own.
    std::vector<kcOutlineGroupSource*> blocks;
    bool textOnly = false;
    if (const kcCadObjectList* selection = document->GetSelectionObjects()) {
        // Stays true only when the selection has objects and every one of them supplies outlines.
        // One other object ends the search and sends the whole selection, text included, through
        // the contour tree.
        textOnly = selection->GetCount() > 0;
        for (kcCadObject* object : *selection) {
            auto* block = dynamic_cast<kcOutlineGroupSource*>(object);
            if (!block) {
                textOnly = false;
                break;
            }
            blocks.push_back(block);
        }
    }
    keEntityGroup group(document, true, !textOnly);
    if (group.GetCount() == 0) {
        if (interactive)
            mcShowToolpathMessage(mcMsgNothingSelected);
        return nullptr;
    }

    // The contours are declared first so that they are destroyed last, after the tree built over
    // them and the regions made from it.
    std::unique_ptr<kdContourGroup> contours;
    std::unique_ptr<kdContourGroupList> regions;
    std::unique_ptr<kdContourTree> tree;
    if (textOnly) {
        regions = std::make_unique<kdContourGroupList>(true);
        for (kcOutlineGroupSource* block : blocks)
            if (!block->AppendOutlineGroups(*regions))
                return nullptr;
        if (regions->IsEmpty())
            return nullptr;
        // The numbering runs on across the regions instead of starting again in each: a first
        // region with two contours gets 0 and 1 and the second starts at 2, so sorting by the
        // smallest index keeps the order of the text.
        int index = 0;
        for (kdContourGroup* region : regions->GetGroups())
            for (kdContour* contour : region->GetContourList())
                contour->SetOrderIndex(index++);
    } else {
        int open = 0, overlap = 0;
        contours = document->ContoursFromGroup(&group, interactive, true, true, &open, &overlap);
        if (!contours)
            return nullptr;
        // Numbered before the tree groups them, because the regions are later put in order by
        // these indices.
        int index = 0;
        for (kdContour* contour : contours->GetContourList())
            contour->SetOrderIndex(index++);
        tree = std::make_unique<kdContourTree>(contours.get(), false, false, chamfrel.m_tolerance, nullptr);
        if (tree->HasFailed())
            return nullptr;
        regions = tree->CreateGroupList();
        if (!regions || regions->IsEmpty())
            return nullptr;
    }

    mcToolpath* result = CreateChamfrelToolpathFromRegions(chamfrel.m_toolpathName, *regions, contours.get(), &group,
                                                           settings, posData, carvingTool, flatTool, run);

    // The members are reached through the group id, since the calculation returns the carving
    // alone.
    if (result && result->HasGroupId()) {
        mcToolpathManager& manager = GetDocumentToolpathManager(GetActiveToolpathDocument());
        const int members = manager.CountGroupMembers(result->GetGroupId());
        // One member is a carving alone, two are a carving with its flat clearance. A group of
        // another size is left untouched.
        if (members == 1 || members == 2) {
            for (int i = 0; i < members; ++i) {
                mcToolpath* member = manager.GetGroupMember(result->GetGroupId(), i);
                // The tool decides which of the two members this is: the one with the carving tool
                // gets the first colour, the other the second colour and the clearance's notes.
                if (member->GetTool() && member->GetTool()->IsSameTool(carvingTool)) {
                    SetColourPair(*member, pocket.m_displayInt3, pocket.m_displayColour);
                    // The tolerance keys are written here and not in
                    // CreateChamfrelToolpathFromRegions, so toolpaths made by calling that
                    // function directly do not get them from it.
                    member->SetDouble("_ChamfrelToolpathTolerance", chamfrel.m_tolerance);
                } else {
                    SetColourPair(*member, pocket.m_secondSimColourMode,
                                  static_cast<uint32_t>(pocket.m_secondSimColour));
                    member->SetDouble("_2dToolpathTolerance", pocket.m_tolerance);
                    member->SetString("ToolpathNotes", pocket.m_areaClearNotes);
                }
            }
        }
    }
    // A run that is not interactive neither changes the saved defaults nor shows this message.
    // After a cancel the user is not told that nothing resulted.
    if (interactive) {
        if (result)
            SaveChamfrelSettings(chamfrel, pocket, posData, carvingTool, flatTool);
        else if (!Cancelled(run.progress))
            mcShowToolpathMessage(mcMsgNoToolpath);
    }
    return result;
}
