// Texture toolpaths: the strokes of the pattern or of the selection, the creation and the reader.
#include "calc/creation/TextureToolpathCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/FluteTextureTags.h"
#include "calc/creation/ReliefToolpathCreation.h"
#include "calc/creation/TextureStrokes.h"
#include "calc/creation/krRasterPattern.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "calc/creation/mcCreatedToolpath.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/ExpressionEvaluator.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/gpcHeap.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr const char* kInternalError = "Internal Error occured while creating texture";

// A stored formula that evaluates replaces its value (made positive).
void EvaluateStored(double& value, const std::string& formula)
{
    if (formula.empty())
        return;
    std::string result, error;
    if (!EvaluateExpression(formula, result, error) || result.empty() || !error.empty())
        return;
    char* end = nullptr;
    const double read = std::strtod(result.c_str(), &end);
    // When strtod reads no number it leaves end at the start of the text, and the old value stays,
    // as it does for an infinite or NaN result. A result of "-2.5" is stored as 2.5.
    if (end != result.c_str() && std::isfinite(read))
        value = std::fabs(read);
}

// False when the progress answers cancel.
bool Report(utProgressBar* progress, size_t done, size_t total)
{
    // Without a progress bar the work simply goes on; a total of 0 must leave here because it is
    // the divisor below.
    if (!progress || total == 0)
        return true;
    (void)progress->SetPercentProgress(static_cast<int>(done * 100 / total));
    return !progress->IsCancelled();
}

// The material's box in XY; unset without a material block.
geBox2 MaterialBox()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return geBox2();
    const geBox3& box = block->GetBox();
    return geBox2({box.min.x, box.min.y}, {box.max.x, box.max.y});
}

} // namespace

bool ReadTextureParameters(mcToolpath* toolpath, mcTextureParameterData& record, kcGeometryFilter& filter,
                           std::unique_ptr<mcTool>& tool)
{
    // Cleared first, so a false return never leaves the caller holding a tool from an earlier
    // read.
    tool.reset();
    if (!toolpath || !toolpath->GetTool())
        return false;
    // Everything is read into a copy and assigned to the caller's record only once the last
    // failing step has passed, so a failure leaves that record as it was. The filter has no such
    // copy and is handed straight to the reader.
    mcTextureParameterData read = record;
    if (!ReadTextureRecordAndFilter(*toolpath, read, filter))
        return false;
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    if (!tool)
        return false;
    read.m_toolpathName = std::string(TrimWhiteSpace(toolpath->GetName()));
    // The id makes a later CreateTextureToolpath with this record take the place of this toolpath
    // instead of adding another.
    read.m_toolpathId = toolpath->GetId();
    EvaluateStored(read.m_startDepth, read.m_startDepthFormula);
    for (auto [value, formula] :
         {std::pair{&read.m_length, &read.m_lengthFormula}, std::pair{&read.m_depth, &read.m_depthFormula},
          std::pair{&read.m_stepover, &read.m_stepoverFormula}}) {
        // These three hold a nominal value from which random ones are drawn. Working on the base
        // value keeps a random sample from being stored as the new nominal one; without a usable
        // formula the same base is written back.
        double base = value->GetBaseValue();
        EvaluateStored(base, *formula);
        value->SetValue(base);
    }
    record = read;
    SelectToolpathVectors(toolpath, filter);
    return true;
}

std::unique_ptr<kdContourGroup> ClipTextureDashes(const kdContourGroup& dashes, const kdContourGroup& boundary,
                                                  double unitsTolerance, utProgressBar* progress)
{
    // The closed contours gather into clusters whose boxes overlap (a hole stays with its
    // outline); clusters apart from each other cannot change each other's inside, so a dash is cut
    // only by the clusters its box meets, each a small region of its own.
    const double tolerance = 10.0 * unitsTolerance;
    // The group does not own its contours: they stay the boundary's, which must outlive the
    // clusters. Clusters are held by pointer, so the group address given to a clipper stays valid
    // when the vector grows or moves.
    struct Cluster {
        geBox2 box;
        kdContourGroup contours{false};
        std::unique_ptr<kdPolygonClipper> clipper;
    };
    std::vector<std::unique_ptr<Cluster>> clusters;
    for (const kdContour* contour : boundary.GetContourList()) {
        if (!contour->IsClosed())
            continue;
        auto joined = std::make_unique<Cluster>();
        joined->box = contour->GetBounds();
        joined->box.inflate(tolerance);
        joined->contours.AddContour(const_cast<kdContour*>(contour));
        // Merge every cluster the growing one meets, until none is left to merge.
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = clusters.begin(); it != clusters.end(); ++it) {
                if (!(*it)->box.overlaps(joined->box, true, 0.0))
                    continue;
                joined->box.extend((*it)->box);
                for (const kdContour* held : (*it)->contours.GetContourList())
                    joined->contours.AddContour(const_cast<kdContour*>(held));
                // The erase invalidates the iterator, and the larger box may now meet a cluster
                // already passed, so the scan starts again. Take A at x 0..2, y 0..2, B at x 4..6,
                // y 0..6 and a new contour at x 0..5, y 4..6: it misses A, but merged with B it
                // spans 0..6 both ways and meets A.
                clusters.erase(it);
                merged = true;
                break;
            }
        }
        // From here the boxes held in the list do not overlap each other, which is what allows
        // each cluster to clip on its own.
        clusters.push_back(std::move(joined));
    }
    if (clusters.empty())
        return nullptr;
    gpcHeap heap(1000000, 0, 40, 1000);
    for (const auto& cluster : clusters) {
        // Built only after all merging is done, so each clipper sees its cluster's complete set of
        // outlines and holes. One cluster without a clip region ends the whole call with none.
        cluster->clipper = std::make_unique<kdPolygonClipper>(&cluster->contours, tolerance);
        if (!cluster->clipper->HasClipRegion())
            return nullptr;
    }
    auto inside = std::make_unique<kdContourGroup>(true);
    const size_t total = dashes.GetContourList().size();
    size_t done = 0;
    for (const kdContour* dash : dashes.GetContourList()) {
        // Reported before the dash is cut, so the percentage stays below 100: the last of 8 dashes
        // reports 87. A cancel discards the pieces gathered so far.
        if (!Report(progress, done++, total))
            return nullptr;
        const gePoint3& a = dash->StartPoint();
        const gePoint3& b = dash->EndPoint();
        // The corners are sorted because a dash may run in any direction, and the inflation gives
        // a horizontal or vertical dash a box with some width.
        geBox2 reach({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
        reach.inflate(tolerance);
        for (const auto& cluster : clusters) {
            if (!cluster->box.overlaps(reach, true, 0.0))
                continue;
            std::unique_ptr<kdContourGroup> pieces =
                cluster->clipper->ClipSegment({a.x, a.y}, {b.x, b.y}, kdBooleanIntersection);
            if (!pieces)
                continue;
            // Cloned because the pieces belong to a group that ends with this pass. A dash
            // crossing several clusters adds its pieces cluster by cluster, and this order later
            // decides which stroke gets which depth draw.
            for (const kdContour* piece : pieces->GetContourList())
                inside->AddContour(piece->Clone());
        }
    }
    if (inside->IsEmpty())
        return nullptr;
    return inside;
}

std::unique_ptr<kdContourGroup> MakeTextureStrokes(const kdContourGroup& sources, const mcTextureParameterData& record,
                                                   bool fromPattern, double unitsTolerance)
{
    auto strokes = std::make_unique<kdContourGroup>(true);
    for (const kdContour* source : sources.GetContourList()) {
        std::unique_ptr<kdContour> stroke;
        if (fromPattern) {
            const gePoint3& a = source->StartPoint();
            const gePoint3& b = source->EndPoint();
            // A dash too short to dip is dropped before its depth is drawn.
            if (!(std::hypot(b.x - a.x, b.y - a.y) > 10.0 * unitsTolerance))
                continue;
            // GetValue draws this stroke's random depth; the base values are the fixed nominal
            // length and depth that scale and cap it.
            stroke = MakePatternStroke({a.x, a.y}, {b.x, b.y}, record.m_depth.GetValue(),
                                       record.m_length.GetBaseValue(), record.m_depth.GetBaseValue(), unitsTolerance);
        } else {
            stroke = MakeVectorStroke(*source, record.m_depth.GetValue(), unitsTolerance);
        }
        if (stroke)
            strokes->AddContour(std::move(stroke));
    }
    if (strokes->IsEmpty())
        return nullptr;
    // Moves whole strokes down whatever the sign of the start depth: with 2, a stroke dipping from
    // 0 to -3 runs from -2 to -5.
    if (record.m_startDepth != 0.0)
        strokes->OffsetZ(-std::fabs(record.m_startDepth));
    return strokes;
}

// Builds the strokes by one of two routes, wraps them in a toolpath, tags it, projects it if asked
// and registers it last. The early returns all come before registration, so they leave the
// document's toolpaths untouched.
mcToolpath* CreateTextureToolpath(bool interactive, const mcTextureParameterData& record,
                                  const mcToolpathPosData& posData, const kcGeometryFilter& filter, const mcTool* tool,
                                  utProgressBar* progress)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !tool)
        return nullptr;
    const double tolerance = GetJobBaseTolerance();
    auto entities = std::make_unique<keEntityGroup>(document, true, true);
    std::unique_ptr<kdContourGroup> strokes;
    if (record.m_selectionIsPattern) {
        if (entities->GetCount() == 0) {
            if (interactive)
                mcShowToolpathMessage(mcMsgNothingSelected);
            return nullptr;
        }
        std::unique_ptr<kdContourGroup> vectors =
            document->ContoursFromGroup(entities.get(), interactive, false, false, nullptr, nullptr);
        if (!vectors || vectors->IsEmpty())
            return nullptr;
        // Closed vectors are cut as copies of themselves, so their curves are turned into lines
        // here; open ones become lines anyway when MakeVectorStroke samples them.
        for (const kdContour* vector : vectors->GetContourList())
            if (vector->IsClosed() && vector->HasBezierSpans())
                (void)const_cast<kdContour*>(vector)->FlattenBeziers(10.0 * vector->GetTolerance(), false);
        strokes = MakeTextureStrokes(*vectors, record, false, tolerance);
    } else {
        const geBox2 box = MaterialBox();
        if (box.isUnset())
            return nullptr;
        // The pattern takes its random draws before MakeTextureStrokes draws any depth. Swapping
        // the two would change the texture produced from the same generator state.
        krRasterPattern pattern(box, record.m_length, record.m_stepover, record.m_overlap, record.m_angle);
        std::unique_ptr<kdContourGroup> dashes = pattern.TakeGroup();
        if (!dashes || dashes->IsEmpty())
            return nullptr;
        std::unique_ptr<kdContourGroup> boundary;
        if (entities->GetCount() > 0) {
            int open = 0, overlapping = 0;
            boundary = document->ContoursFromGroup(entities.get(), interactive, true, true, &open, &overlapping);
        }
        // A selection that yields no contours is treated like no selection, and the texture then
        // covers the material's rectangle.
        if (!boundary || boundary->IsEmpty())
            boundary = MaterialRectangleBoundary(box);
        if (!boundary)
            return nullptr;
        if (record.m_boundaryOffsetDist != 0.0) {
            // The sign is forced, so 3 and -3 give the same offset. An offset that leaves nothing
            // ends the creation, unlike OffsetBoundary, which falls back to the boundary it was
            // given.
            boundary = boundary->CreateOffsetSimple(-std::fabs(record.m_boundaryOffsetDist), 0.0, 1, false);
            if (!boundary || boundary->IsEmpty()) {
                if (interactive)
                    mcShowToolpathMessage(mcMsgTextureBoundaryOffset);
                return nullptr;
            }
        }
        std::unique_ptr<kdContourGroup> inside;
        try {
            inside = ClipTextureDashes(*dashes, *boundary, tolerance, progress);
        } catch (const std::exception&) {
            if (interactive)
                (void)ShowMessage(kInternalError);
            return nullptr;
        }
        // Covers both a cancel and a pattern with nothing inside the boundary; neither shows a
        // message here.
        if (!inside)
            return nullptr;
        strokes = MakeTextureStrokes(*inside, record, true, tolerance);
    }
    if (!strokes)
        return nullptr;

    mcToolpathDepths depths;
    // A single level at 0 is enough because the strokes already carry their own Z, including the
    // start depth.
    depths.AddDepth(0.0);
    // The toolpath gets clones of the tool and of the selected entities, so the caller's tool is
    // not handed over; with nothing selected it has no source vectors.
    std::unique_ptr<mcToolpath> made = std::make_unique<mcContourGroupToolpath>(
        record.m_toolpathName, tool->Clone(tool->IsMetric()), depths, mcContourCutOrder(), posData, mcRampingData(),
        strokes.get(), entities->GetCount() > 0 ? entities->Clone() : nullptr);
    if (made->IsEmpty())
        return nullptr;
    TagTextureToolpath(*made, record, filter);
    if (record.m_projectToolpath)
        made = ProjectOntoJobRelief(std::move(made), progress);
    return RegisterCreatedToolpath(*document, std::move(made), record.m_toolpathId);
}
