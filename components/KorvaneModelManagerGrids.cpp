// The model manager's grid algorithms for component operations: the drafted relief and the mask
// of the cells left of a split line.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/gePlanar.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

using cmGridLoops::ForEachRow;
using cmGridLoops::ForEachRowWithProgress;

namespace {

constexpr float NoValue = utFloatGrid::NoValue;
constexpr double Pi = 3.14159265358979323846;
constexpr double EndParameter = 1e-9; // a parameter this close to 0 or 1 is at a vertex

// The segments of a polyline with, for every bucket of a grid laid over the area of the queries,
// the segments that can be nearest to some point of that bucket, in segment order. A query then
// scans one short list and answers exactly as a scan of every segment in order would (the first
// of equal distances), since every segment left out of a bucket's list is farther from each of
// its points than the one nearest to the bucket's centre.
class NearestSegmentIndex {
public:
    NearestSegmentIndex(std::vector<gePoint2> starts, std::vector<gePoint2> ends, const geBox2& area)
        : m_starts(std::move(starts)), m_ends(std::move(ends))
    {
        geBox2 box = area;
        for (size_t i = 0; i < m_starts.size(); ++i) {
            box.extend(m_starts[i]);
            box.extend(m_ends[i]);
        }
        // About four buckets a segment, square buckets: smaller buckets keep the lists of far
        // buckets short, more of them cost more to prepare.
        const double side = std::max({box.width(), box.height(), 1e-9});
        const int across = std::clamp(static_cast<int>(std::sqrt(double(m_starts.size())) * 2), 1, 1024);
        m_size = side / across * (1 + 1e-9);
        m_origin = box.min;
        m_columns = std::max(1, static_cast<int>(std::ceil(box.width() / m_size)));
        m_rows = std::max(1, static_cast<int>(std::ceil(box.height() / m_size)));
        Fill();
        BuildCandidates();
    }

    // The nearest segment to p (the first of equal distances) and the parameter on it.
    int Nearest(const gePoint2& p, double& t) const
    {
        const int bucket = BucketOf(p);
        double best = std::numeric_limits<double>::max();
        int index = -1;
        for (int i : m_candidates[size_t(bucket)]) {
            double at = 0;
            const double d = ge_planar::ClosestOnChord(m_starts[size_t(i)], m_ends[size_t(i)], p, &at, nullptr);
            if (d < best) {
                best = d;
                index = i;
                t = at;
            }
        }
        return index;
    }

private:
    int Clamp(double v, int count) const { return std::clamp(static_cast<int>(std::floor(v / m_size)), 0, count - 1); }
    int BucketOf(const gePoint2& p) const
    {
        return Clamp(p.x - m_origin.x, m_columns) + Clamp(p.y - m_origin.y, m_rows) * m_columns;
    }
    geBox2 BucketBox(int c, int r) const
    {
        const gePoint2 low(m_origin.x + c * m_size, m_origin.y + r * m_size);
        return geBox2(low, gePoint2(low.x + m_size, low.y + m_size));
    }
    // The squared distance between two boxes (0 when they meet).
    static double BoxDistance2(const geBox2& a, const geBox2& b)
    {
        const double dx = std::max({0.0, b.min.x - a.max.x, a.min.x - b.max.x});
        const double dy = std::max({0.0, b.min.y - a.max.y, a.min.y - b.max.y});
        return dx * dx + dy * dy;
    }
    geBox2 SegmentBox(int i) const { return geBox2(m_starts[size_t(i)], m_ends[size_t(i)]); }

    // Each segment into every bucket its box meets.
    void Fill()
    {
        m_buckets.assign(size_t(m_columns) * m_rows, {});
        for (int i = 0; i < static_cast<int>(m_starts.size()); ++i) {
            const geBox2 box = SegmentBox(i);
            const int c0 = Clamp(box.min.x - m_origin.x, m_columns), c1 = Clamp(box.max.x - m_origin.x, m_columns);
            const int r0 = Clamp(box.min.y - m_origin.y, m_rows), r1 = Clamp(box.max.y - m_origin.y, m_rows);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    m_buckets[size_t(c + r * m_columns)].push_back(i);
        }
    }

    // Calls visit(segment) for the segments of every bucket within reach of the bucket box (reach
    // squared; a segment may come more than once), nearest rings first, while more() holds.
    template <class Visit, class More> void VisitAround(int c, int r, const Visit& visit, const More& more) const
    {
        const geBox2 own = BucketBox(c, r);
        const int rings = std::max(m_columns, m_rows);
        for (int k = 0; k <= rings; ++k) {
            // Every bucket of ring k lies at least (k - 1) bucket sides away.
            const double gap = std::max(0, k - 1) * m_size;
            if (!more(gap * gap))
                return;
            for (int rr = r - k; rr <= r + k; ++rr) {
                if (rr < 0 || rr >= m_rows)
                    continue;
                const bool edgeRow = rr == r - k || rr == r + k;
                for (int cc = c - k; cc <= c + k; cc += edgeRow ? 1 : 2 * k) {
                    if (cc >= 0 && cc < m_columns)
                        for (int i : m_buckets[size_t(cc + rr * m_columns)])
                            visit(i, own);
                    if (k == 0)
                        break;
                }
            }
        }
    }

    void BuildCandidates()
    {
        m_candidates.assign(m_buckets.size(), {});
        const int count = static_cast<int>(m_starts.size());
        ForEachRow(m_rows, int64_t(m_rows) * m_columns * 64, [&](int r) {
            std::vector<int> seen(size_t(count), -1);
            for (int c = 0; c < m_columns; ++c) {
                const geBox2 own = BucketBox(c, r);
                const gePoint2 centre((own.min.x + own.max.x) / 2, (own.min.y + own.max.y) / 2);
                // The nearest segment to the centre bounds the distance from any point of the
                // bucket to its nearest segment.
                double best = std::numeric_limits<double>::max();
                VisitAround(
                    c, r,
                    [&](int i, const geBox2&) {
                        best = std::min(best, ge_planar::ClosestOnChord(m_starts[size_t(i)], m_ends[size_t(i)], centre,
                                                                        nullptr, nullptr));
                    },
                    [&](double gap2) { return gap2 <= best; });
                const double reach = (std::sqrt(best) + m_size * 0.7072) * (1 + 1e-9);
                const double reach2 = reach * reach;
                std::vector<int>& list = m_candidates[size_t(c + r * m_columns)];
                const int stamp = c;
                VisitAround(
                    c, r,
                    [&](int i, const geBox2& box) {
                        if (seen[size_t(i)] != stamp && BoxDistance2(box, SegmentBox(i)) <= reach2) {
                            seen[size_t(i)] = stamp;
                            list.push_back(i);
                        }
                    },
                    [&](double gap2) { return gap2 <= reach2; });
                std::sort(list.begin(), list.end());
            }
        });
    }

    std::vector<gePoint2> m_starts;
    std::vector<gePoint2> m_ends;
    gePoint2 m_origin;
    double m_size = 1;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<std::vector<int>> m_buckets;
    std::vector<std::vector<int>> m_candidates;
};

} // namespace

std::unique_ptr<cmMeshModel> KorvaneModelManager::CreateDraftedModel(const cmMeshModel* relief, double angle)
{
    if (!relief || relief->IsEmpty() || !(angle > 0) || angle > 65)
        return nullptr;
    // The heights' own range: a relief flat at any height has nothing to draft.
    float minZ = NoValue, maxZ = -NoValue;
    const int64_t count = relief->GetCellCount();
    for (int64_t i = 0; i < count; ++i) {
        const float h = relief->GetData()[i];
        if (h != NoValue && !std::isnan(h)) {
            minZ = std::min(minZ, h);
            maxZ = std::max(maxZ, h);
        }
    }
    if (minZ == NoValue || minZ == maxZ)
        return nullptr;
    const double slope = std::tan(angle * Pi / 180);
    const double reach = (maxZ - minZ) * slope * 1.01;
    const double cell = relief->GetPixelSize();
    const int n = static_cast<int>(reach / cell + 0.5);
    const int g = n + 1;
    const int size = 2 * n + 3;

    // The drop at each offset within reach; offsets beyond it take no part.
    std::vector<float> kernel(size_t(size) * size, NoValue);
    for (int k = 0; k < size; ++k)
        for (int i = 0; i < size; ++i) {
            const double d = cell * std::sqrt(double((g - i) * (g - i) + (g - k) * (g - k)));
            if (d <= reach)
                kernel[size_t(i + k * size)] = static_cast<float>(d / slope);
        }

    std::unique_ptr<cmMeshModel> result = relief->Clone(false);
    if (!result)
        return nullptr;
    result->Reset(NoValue);
    const int columns = relief->GetColumns();
    const int rows = relief->GetRows();
    std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(" ", true, false, 0);
    cmMeshModel& out = *result;
    const bool finished = ForEachRowWithProgress(rows, int64_t(columns) * rows, progress.get(), [&](int r) {
        for (int c = 0; c < columns; ++c) {
            float u = relief->Get(c, r);
            for (int k = std::max(0, g - r); k < size && r + k - g < rows; ++k)
                for (int i = std::max(0, g - c); i < size && c + i - g < columns; ++i) {
                    const float w = kernel[size_t(i + k * size)];
                    const float h = relief->Get(c + i - g, r + k - g);
                    if (w != NoValue && h != NoValue && (u == NoValue || h - w > u))
                        u = h - w;
                }
            if (u != NoValue && minZ <= u && u <= maxZ)
                out.utFloatGrid::SetHeight(c, r, u);
        }
    });
    if (!finished)
        return nullptr;
    out.InvalidateMinMax();
    out.OnModified(false);
    return result;
}

bool KorvaneModelManager::RasteriseContourToMask(utMonoBitmap* mask, const cmMeshModel* relief,
                                                 const kdContour* contour, utProgressBar* progress)
{
    if (!mask || !relief || !contour || contour->IsEmpty() || contour->IsClosed() ||
        mask->width != relief->GetColumns() || mask->height != relief->GetRows() || mask->width <= 0 ||
        mask->height <= 0)
        return false;
    std::unique_ptr<kdContour> polyline = contour->CreateSubdividedPolyline(10 * GetJobBaseTolerance(), 0);
    if (!polyline || polyline->IsEmpty())
        return false;
    mask->Clear();

    std::vector<gePoint2> starts, ends;
    for (const kdSpan* span : polyline->GetSpanList()) {
        starts.push_back(ge_planar::XY(span->GetStart()));
        ends.push_back(ge_planar::XY(span->GetEnd()));
    }
    const int last = static_cast<int>(starts.size()) - 1;
    auto direction = [&](int i) { return ge_planar::TangentOf(ends[size_t(i)] - starts[size_t(i)], true); };

    geBox2 area;
    relief->GetBounds(area);
    const NearestSegmentIndex index(starts, ends, area);
    const int columns = relief->GetColumns();
    const int rows = relief->GetRows();
    std::atomic<int> done{0};
    ForEachRow(rows, int64_t(columns) * rows, [&](int r) {
        for (int c = 0; c < columns; ++c) {
            const gePoint2 p = relief->CellToWorld(c, r);
            double t = 0;
            const int i = index.Nearest(p, t);
            bool left = false;
            const bool atStartVertex = t <= EndParameter && i > 0;
            const bool atEndVertex = t >= 1 - EndParameter && i < last;
            if (atStartVertex || atEndVertex) {
                // Between two spans: left of the bend, by the mean direction there.
                const int before = atStartVertex ? i - 1 : i;
                const gePoint2 vertex = atStartVertex ? starts[size_t(i)] : ends[size_t(i)];
                gePoint2 towards = p - vertex;
                if (towards.lengthSquared() > 0) {
                    towards.normalize();
                    gePoint2 right;
                    ((direction(before) + direction(before + 1)) * 0.5).perpendicular(right);
                    left = gePoint2::dot(right, towards) < 0;
                }
            } else {
                left = gePoint2::sideOf(p, starts[size_t(i)], ends[size_t(i)]) > 0;
            }
            if (left)
                mask->Set(c, r);
        }
        const int finished = done.fetch_add(1) + 1;
        if (progress && cmGridLoops::IsReportingThread())
            progress->SetPercentProgress(static_cast<int>(int64_t(finished) * 100 / rows));
    });
    return true;
}
