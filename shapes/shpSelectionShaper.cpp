/*
 * Builds heights from closed vectors in stages: each group gets a Voronoi diagram, the diagram
 * gives centre lines, the lines become indexed circles, and the circles are rendered into cells.
 * Groups accumulate in a working clone of the model, which is copied back only when all of them
 * succeed. The radius, distance and optional ratio grids are written directly during rendering, so
 * a failed group means they must be cleared. The object keeps the working state in members, so one
 * instance can run only one calculation at a time.
 */
#include "shapes/shpSelectionShaper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"
#include "shapes/shpCircleIndex.h"
#include "shapes/shpSelectionHooks.h"
#include "shapes/shpShapeParameters.h"

namespace {

constexpr unsigned kNoActiveComponentText = 841;
// Beyond every clearance: the offset creator then gives the region's centre lines.
constexpr double kCentreLineDistance = 999999.99;
constexpr int kBucketTarget = 5000;

// The cell index of a real-world coordinate: floor, but an index within 1.5e-8 below an integer is
// that integer, as the grid rounds everywhere.
int CellIndex(double v) { return static_cast<int>(std::nearbyint(v - 0.499999985)); }

} // namespace

shpSelectionShaper::~shpSelectionShaper() = default;

bool shpSelectionShaper::CreateShapeFromActiveSelection(const shpShapeParameters& parameters, cmMeshModel* model,
                                                        utFloatGrid* radii, utFloatGrid* distances,
                                                        utProgressBar* progress)
{
    if (!ShapeJobIsOpen())
        return false;
    GUID component;
    if (!ShapeActiveComponent(component)) {
        if (progress)
            ShowMessageId(kNoActiveComponentText);
        return false;
    }
    // The tolerance is 0.01 mm in either unit: 0.01 / 25.4 gives the inch value.
    const double joinTolerance = ShapeJobIsMetric() ? 0.01 : 0.00039370078740000005;
    std::unique_ptr<kdContourGroupList> groups = ShapeSelectionGroups(joinTolerance);
    if (!groups)
        return false;
    return CreateShapeFromSelection(groups.get(), parameters, model, radii, distances, progress);
}

bool shpSelectionShaper::CreateShapeFromSelection(kdContourGroupList* groups, const shpShapeParameters& parameters,
                                                  cmMeshModel* model, utFloatGrid* radii, utFloatGrid* distances,
                                                  utProgressBar* progress)
{
    // This and the other returns ahead of the group loop leave the model and grids as they were;
    // the reset further down applies only once the loop has started.
    if (!radii || !distances) {
        ShowMessage("No caches passed to CreateShapeFromSelection!");
        return false;
    }
    if (!groups || !model || model->IsEmpty())
        return false;
    m_model = model;
    m_radii = radii;
    m_distances = distances;
    m_working = model->Clone(true);
    if (!m_working) {
        m_model = nullptr;
        return false;
    }
    // Cells keep the higher value, and the no-value marker 9999999 would beat every real height.
    // Swapping it for -9999 lets any shape height above that win.
    m_working->ReplaceValue(utFloatGrid::NoValue, WorkingEmpty);
    bool ok = true;
    // Null entries are skipped and do not count as failures; ok takes the result of each group, so
    // the loop ends at the first false.
    for (kdContourGroup* group : groups->GetGroups())
        if (group && !(ok = ShapeGroup(*group, parameters, progress)))
            break;
    if (ok) {
        // The marker must be restored before the copy, or the model would receive -9999 as a real
        // height.
        m_working->ReplaceValue(WorkingEmpty, utFloatGrid::NoValue);
        m_working->CopyTo(m_model);
        m_model->OnModified(false);
    } else {
        // The groups before the failing one may already have written to the grids, so everything
        // is cleared instead of keeping part of a result.
        m_model->Reset(utFloatGrid::NoValue);
        m_radii->Fill(utFloatGrid::NoValue);
        m_distances->Fill(utFloatGrid::NoValue);
        if (m_ratios)
            m_ratios->Fill(utFloatGrid::NoValue);
    }
    m_working.reset();
    m_model = nullptr;
    return ok;
}

// False ends the whole calculation, so it is kept for a failed diagram, a failed index or a
// cancel. A region that yields no centre lines returns true and simply adds nothing.
bool shpSelectionShaper::ShapeGroup(kdContourGroup& group, const shpShapeParameters& parameters,
                                    utProgressBar* progress)
{
    const bool metric = ShapeJobIsMetric();
    kdVoronoiDiagram diagram(&group, true, metric, false, true, 1, false, nullptr);
    if (diagram.HasFailed())
        return false;
    kdOffsetCreator creator(metric, parameters.GetTolerance());
    std::unique_ptr<kdContourGroup> centreLines = creator.CreateOffset(kCentreLineDistance, true, diagram, nullptr);
    if (!centreLines || centreLines->IsEmpty())
        return true;
    std::unique_ptr<shpCircleIndex> index = IndexCentreLines(*centreLines, m_working->GetPixelSize());
    if (!index)
        return false;
    return RenderCircles(*index, parameters, *m_working, m_radii, m_distances, m_ratios, progress);
}

std::unique_ptr<shpCircleIndex> shpSelectionShaper::IndexCentreLines(const kdContourGroup& centreLines, double cellSize)
{
    // The sampling step is twice the cell size, so cells of 0.5 give a step of 1.
    auto index = std::make_unique<shpCircleIndex>(2 * cellSize);
    for (const kdContour* contour : centreLines.GetContourList())
        if (!contour || !index->AddCentreLine(*contour))
            return nullptr;
    // Build comes after every centre line has been added, since it prepares the buckets that the
    // rendering looks up.
    if (!index->Build(cellSize, kBucketTarget))
        return nullptr;
    return index;
}

bool shpSelectionShaper::RenderCircles(const shpCircleIndex& index, const shpShapeParameters& parameters,
                                       cmMeshModel& working, utFloatGrid* radii, utFloatGrid* distances,
                                       utFloatGrid* ratios, utProgressBar* progress)
{
    const geBox2 bounds = index.GetBounds();
    if (bounds.isUnset() || working.IsEmpty())
        return true;
    const double originX = working.GetOriginX(), originY = working.GetOriginY();
    const double cellX = working.GetCellSizeX(), cellY = working.GetCellSizeY();
    const int columns = working.GetColumns();
    // Limits the work to the cells around the circles, with two spare cells on each side, clamped
    // to the grid. With origin 0 and cell size 1, a lower bound of 10.3 falls in cell 10 and the
    // loop starts at column 8.
    const int firstColumn = std::max(0, CellIndex((bounds.min.x - originX) / cellX) - 2);
    const int lastColumn = std::min(columns - 1, CellIndex((bounds.max.x - originX) / cellX) + 2);
    const int firstRow = std::max(0, CellIndex((bounds.min.y - originY) / cellY) - 2);
    const int lastRow = std::min(working.GetRows() - 1, CellIndex((bounds.max.y - originY) / cellY) + 2);
    // The circles lie wholly outside the grid, which is a valid result with nothing to draw.
    if (firstColumn > lastColumn || firstRow > lastRow)
        return true;
    const int rows = lastRow - firstRow + 1;
    // One cell index serves all the grids, so a grid of another size cannot be used. It is treated
    // as absent and left unwritten, without an error.
    const auto sameSize = [&](const utFloatGrid* g) {
        return g && !g->IsEmpty() && g->GetColumns() == columns && g->GetRows() == working.GetRows();
    };
    float* heights = working.GetData();
    float* radius = sameSize(radii) ? radii->GetData() : nullptr;
    float* distance = sameSize(distances) ? distances->GetData() : nullptr;
    float* ratio = sameSize(ratios) ? ratios->GetData() : nullptr;
    const shpProfileFunction height = parameters.GetProfileFunction();
    working.InvalidateMinMax();

    // Every profile is monotonic in the distance from the centre, so within a bucket a circle can
    // give no more than the larger of its height at the rim and its height at the nearest point of
    // the bucket's box (with a margin for rounding). Each bucket's circles are searched from the
    // highest bound down, and the search stops at the first bound below the best height found;
    // among equal heights the circle first in the array still wins, so the result is that of
    // searching every circle of the bucket in array order.
    const std::vector<shpCircleBucket>& buckets = index.GetBuckets();
    // Pairs a circle with the greatest height it could give anywhere in one bucket's box.
    struct Candidate {
        double bound;
        const shpCircleData* circle;
    };
    // Runs parallel to the buckets, entry for entry. Each pass of the loop below fills only its
    // own list, so no locking is needed.
    std::vector<std::vector<Candidate>> sorted(buckets.size());
    const int64_t listed = std::accumulate(buckets.begin(), buckets.end(), int64_t(0),
                                           [](int64_t n, const shpCircleBucket& b) { return n + b.circles.size(); });
    cmGridLoops::ForEachRow(static_cast<int>(buckets.size()), listed, [&](int b) {
        const geBox2& box = buckets[b].box;
        std::vector<Candidate>& list = sorted[b];
        list.reserve(buckets[b].circles.size());
        for (const shpCircleData* circle : buckets[b].circles) {
            const double r = circle->radius;
            // The gap between the circle's centre and the box along one axis, 0 when the centre
            // lies within the box's range. For a box from 10 to 20 and a centre at 7 the three
            // terms are 3, 0 and -13, giving 3.
            const double dx = std::max({box.min.x - circle->centre.x, 0.0, circle->centre.x - box.max.x});
            const double dy = std::max({box.min.y - circle->centre.y, 0.0, circle->centre.y - box.max.y});
            // Capped at the radius so that the profile is never evaluated beyond the rim, even for
            // a circle that does not reach the box.
            const double nearest = std::min(std::sqrt(dx * dx + dy * dy), r);
            const double most = std::max(height(parameters, nearest, r), height(parameters, r, r));
            // The margin is relative plus a fixed part, so it also holds near height 0: a height
            // of 4 gets the bound 4.000000005.
            list.push_back({most + 1e-9 * (std::fabs(most) + 1), circle});
        }
        std::sort(list.begin(), list.end(), [](const Candidate& l, const Candidate& r) {
            // Equal bounds fall back to address order, which gives the sort one definite result.
            return l.bound > r.bound || (l.bound == r.bound && l.circle < r.circle);
        });
    });

    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    int reported = -1; // touched by the reporting thread only
    cmGridLoops::ForEachRow(rows, int64_t(rows) * (lastColumn - firstColumn + 1), [&](int i) {
        const int row = firstRow + i;
        const double y = originY + row * cellY;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double x = originX + column * cellX;
            // The position is found by subtracting addresses, so Lookup must return a reference
            // into this same bucket array, not a copy.
            const std::vector<Candidate>& list = sorted[&index.Lookup(x, y) - buckets.data()];
            // Starting below every number lets the first covering circle win even when its height
            // is negative.
            double best = -std::numeric_limits<double>::infinity();
            double bestRadius = 0, bestDistance = 0;
            const shpCircleData* winner = nullptr;
            for (const Candidate& candidate : list) {
                // Bounds only fall from here on, so no later circle can win: with bounds 5, 4 and
                // 3 and a height of 4.5 found, the search ends at 4. The test is strict because a
                // circle with an equal bound could still tie and come earlier in the array.
                if (candidate.bound < best)
                    break;
                const shpCircleData* circle = candidate.circle;
                const double dx = x - circle->centre.x, dy = y - circle->centre.y;
                const double squared = dx * dx + dy * dy;
                // Comparing squares avoids a root for circles that miss the point. A point exactly
                // on the rim counts as covered.
                if (squared > circle->radiusSquared)
                    continue;
                const double d = std::sqrt(squared);
                const double h = height(parameters, d, circle->radius);
                if (h > best || (h == best && circle < winner)) {
                    best = h;
                    bestRadius = circle->radius;
                    bestDistance = d;
                    winner = circle;
                }
            }
            const int64_t cell = column + int64_t(row) * columns;
            // The cell may already hold a greater height from an earlier group or from the model.
            // The other grids are written only when the height is, so they describe the circle
            // that set it.
            if (best > WorkingEmpty && best > heights[cell]) {
                heights[cell] = static_cast<float>(best);
                if (radius)
                    radius[cell] = static_cast<float>(bestRadius);
                if (distance)
                    distance[cell] = static_cast<float>(bestDistance);
                // A circle of radius 0 would divide by zero, so its ratio is not written. Distance
                // 0.5 in radius 2 stores 0.25.
                if (ratio && bestRadius > 0)
                    ratio[cell] = static_cast<float>(bestDistance / bestRadius);
            }
        }
        // Counts finished rows from all threads, since rows do not finish in order. With 200 rows,
        // the 50th to finish stands for 25 percent.
        const int finished = done.fetch_add(1) + 1;
        if (progress && cmGridLoops::IsReportingThread()) {
            const int percent = static_cast<int>(int64_t(finished) * 100 / rows);
            // The progress object is called only when the whole percentage changes, which spares
            // it a call for every row.
            if (percent != reported) {
                reported = percent;
                // A false answer is the request to cancel. It only sets the flag, and the
                // remaining rows are still computed.
                if (!progress->SetPercentProgress(percent))
                    cancelled.store(true);
            }
        }
    });
    return !cancelled.load();
}
