/*
 * Gathers circles from points and centre lines, then files them in overlapping buckets for lookup
 * by position. AddCircle and AddCentreLine fill m_circles; Build merges near neighbours in place,
 * measures what is left and spreads it over a grid or a single bucket. Buckets hold pointers into
 * m_circles, so every circle has to be added before Build. A merged circle stays in the array with
 * an unset centre, and each later pass skips it.
 */
#include "shapes/shpCircleIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "geometry/kdContour.h"

// The negated comparison makes a NaN spacing invalid as well as a zero or negative one.
shpCircleIndex::shpCircleIndex(double spacing) : m_invalid(!(spacing > 0)), m_spacing(spacing) {}

void shpCircleIndex::AddCircle(const gePoint3& point)
{
    const double r = std::fabs(point.z);
    m_circles.push_back({gePoint2(point.x, point.y), r, point.z * point.z});
}

bool shpCircleIndex::AddCentreLine(const kdContour& contour)
{
    if (contour.IsPoint()) {
        AddCircle(contour.StartPoint());
        return true;
    }
    // These two outlive each callback call, so the gap between points is measured along the whole
    // contour and not span by span.
    gePoint3 last;
    bool haveLast = false;
    const double spacingSquared = m_spacing * m_spacing;
    return contour.PolygonizeWith(
        [&](const gePoint3& p, int position, const kdSpan*, int) {
            // Position 0 opens a span. Only the first span adds a circle there; a later one starts
            // where the previous span ended, and that point already has its circle.
            if (position == 0) {
                if (!haveLast)
                    AddCircle(p);
                else
                    return true; // the span continues the previous one
            } else {
                const double dx = p.x - last.x, dy = p.y - last.y;
                const double squared = dx * dx + dy * dy;
                if (squared > spacingSquared) {
                    // The gap is cut into the nearest whole number of steps. With spacing 1 and
                    // points 2.6 apart, k is 3 and circles go in at 1/3 and 2/3 of the way; the
                    // end point is added after the loop.
                    const int k = static_cast<int>(std::sqrt(squared) / m_spacing + 0.5);
                    for (int i = 1; i < k; ++i) {
                        const double t = double(i) / k;
                        AddCircle(gePoint3(last.x + dx * t, last.y + dy * t, last.z + (p.z - last.z) * t));
                    }
                }
                AddCircle(p);
            }
            last = p;
            haveLast = true;
            return true;
        },
        false, contour.GetTolerance());
}

void shpCircleIndex::Merge(double cellSize)
{
    const double reach = cellSize / 2;
    const double reachSquared = reach * reach;
    // A zero, negative or NaN cell size merges nothing, which also keeps the divisions by reach
    // below away from zero.
    if (!(reach > 0))
        return;
    // Circles by hash cell of side reach: a circle within reach lies in one of the nine cells
    // around. Only later circles are absorbed, and those have not moved yet.
    const auto keyOf = [reach](double x, double y, int dx, int dy) {
        // floor, not a plain cast, keeps cells the same size on both sides of zero: with reach
        // 0.5, x = -0.2 falls in cell -1 and x = 0.2 in cell 0, where a cast would put both in 0.
        const int64_t cx = static_cast<int64_t>(std::floor(x / reach)) + dx;
        const int64_t cy = static_cast<int64_t>(std::floor(y / reach)) + dy;
        // Different cells may share a key, so a hit only proposes candidates; the distance test
        // further down decides.
        return static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy);
    };
    std::unordered_map<uint64_t, std::vector<int>> cells;
    cells.reserve(m_circles.size());
    for (int i = 0; i < static_cast<int>(m_circles.size()); ++i)
        if (!m_circles[i].centre.isUnset())
            cells[keyOf(m_circles[i].centre.x, m_circles[i].centre.y, 0, 0)].push_back(i);
    std::vector<int> absorbed;
    for (int i = 0; i < static_cast<int>(m_circles.size()); ++i) {
        shpCircleData& circle = m_circles[i];
        if (circle.centre.isUnset())
            continue;
        absorbed.clear();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = cells.find(keyOf(circle.centre.x, circle.centre.y, dx, dy));
                if (it == cells.end())
                    continue;
                for (int j : it->second) {
                    // Circles up to i have had their turn and may have moved away from the cell
                    // they were filed under. An unset one already counts in another circle's mean
                    // and must not be counted twice.
                    const shpCircleData& other = m_circles[j];
                    if (j <= i || other.centre.isUnset())
                        continue;
                    const double ex = other.centre.x - circle.centre.x, ey = other.centre.y - circle.centre.y;
                    if (ex * ex + ey * ey < reachSquared)
                        absorbed.push_back(j);
                }
            }
        if (absorbed.empty())
            continue;
        std::sort(absorbed.begin(), absorbed.end()); // the means summed in array order
        double sx = circle.centre.x, sy = circle.centre.y, sr = circle.radius;
        for (int j : absorbed) {
            sx += m_circles[j].centre.x;
            sy += m_circles[j].centre.y;
            sr += m_circles[j].radius;
            m_circles[j].centre = gePoint2();
        }
        // Each circle weighs the same in the mean. With cellSize 1, circles at x = 0, 0.2 and 0.4
        // of radius 1, 1.2 and 1.4 become one at x = 0.2 of radius 1.2. radiusSquared is then
        // taken from the mean radius (1.44), since Touches relies on the two agreeing.
        const double n = static_cast<double>(absorbed.size() + 1);
        circle.centre = gePoint2(sx / n, sy / n);
        circle.radius = sr / n;
        circle.radiusSquared = circle.radius * circle.radius;
    }
}

geBox2 shpCircleIndex::GetBounds() const
{
    geBox2 box;
    for (const shpCircleData& c : m_circles)
        if (!c.centre.isUnset()) {
            box.extend(c.centre.x - c.radius, c.centre.y - c.radius);
            box.extend(c.centre.x + c.radius, c.centre.y + c.radius);
        }
    return box;
}

// Rejects a circle whose centre lies outside the box grown by the radius, then treats the four
// corner regions apart, because there the nearest point of the box is the corner itself. For a box
// from 0 to 10 and a circle at (13, 14) of radius 4.5, the grown box reaches 14.5 and lets it
// through, but the corner is 5 away, so it does not touch.
bool shpCircleIndex::Touches(const shpCircleBucket& bucket, const shpCircleData& circle)
{
    const gePoint2& p = circle.centre;
    const double r = circle.radius;
    const geBox2& b = bucket.box;
    if (p.x < b.min.x - r || p.x > b.max.x + r || p.y < b.min.y - r || p.y > b.max.y + r)
        return false;
    const auto within = [&](const gePoint2& corner) {
        const double dx = corner.x - p.x, dy = corner.y - p.y;
        return dx * dx + dy * dy < circle.radiusSquared;
    };
    if (p.x < b.min.x && p.y < b.min.y)
        return within(bucket.corners[0]);
    if (p.x > b.max.x && p.y < b.min.y)
        return within(bucket.corners[1]);
    if (p.x > b.max.x && p.y > b.max.y)
        return within(bucket.corners[2]);
    if (p.x < b.min.x && p.y > b.max.y)
        return within(bucket.corners[3]);
    // Beside or inside the box the nearest point is on an edge or is the centre itself, so the
    // grown-box test was already enough.
    return true;
}

namespace {

// Touches picks corners by index, so this order has to stay in step with its four cases.
void SetBox(shpCircleBucket& bucket, const gePoint2& min, const gePoint2& max)
{
    bucket.box = geBox2(min, max);
    bucket.corners[0] = min;
    bucket.corners[1] = gePoint2(max.x, min.y);
    bucket.corners[2] = max;
    bucket.corners[3] = gePoint2(min.x, max.y);
}

} // namespace

bool shpCircleIndex::Build(double cellSize, int targetCount)
{
    // m_invalid is never cleared, so after one failed Build every later call fails here.
    if (m_invalid)
        return false;
    // Merging comes first because the bounds and the bucket lists are both taken from the merged
    // circles.
    Merge(cellSize);
    const geBox2 bounds = GetBounds();
    if (bounds.isUnset()) {
        m_invalid = true;
        return false;
    }
    const double margin = 2 * cellSize;
    const double width = bounds.max.x - bounds.min.x, height = bounds.max.y - bounds.min.y;
    m_buckets.clear();
    try {
        // Both sides must span a cell before a grid is laid; with a positive cellSize this also
        // keeps the height from being zero in the division below.
        if (targetCount > 1 && width >= cellSize && height >= cellSize) {
            const double aspect = width / height;
            // Columns and rows follow the shape of the bounds so that buckets come out roughly
            // square. For 200 by 50 and a target of 100, aspect is 4, giving sqrt(400) = 20
            // columns and 20 / 4 = 5 rows. The minimum of 2 can push the total above the target
            // for long thin bounds.
            m_columns = std::max(2, static_cast<int>(std::sqrt(aspect * targetCount)));
            m_rows = std::max(2, static_cast<int>(m_columns / aspect));
            m_originX = bounds.min.x;
            m_originY = bounds.min.y;
            m_bucketWidth = width / m_columns;
            m_bucketHeight = height / m_rows;
            m_buckets.resize(static_cast<size_t>(m_columns) * m_rows + 1);
            for (int r = 0; r < m_rows; ++r)
                for (int c = 0; c < m_columns; ++c) {
                    // Each box is its grid cell grown by the margin on all sides, so neighbouring
                    // boxes overlap and a circle near a border is listed in both.
                    const gePoint2 min(m_originX + c * m_bucketWidth - margin, m_originY + r * m_bucketHeight - margin);
                    const gePoint2 max(m_originX + (c + 1) * m_bucketWidth + margin,
                                       m_originY + (r + 1) * m_bucketHeight + margin);
                    SetBox(m_buckets[c + r * m_columns], min, max);
                }
            // Each circle goes to the buckets its square reaches, tested exactly there; going
            // through the circles in order keeps every list in array order.
            const auto clampIndex = [](double v, int count) {
                // The comparison is made on the double, before the cast, so a value too large for
                // an int is clamped and never converted.
                return v < 0 ? 0 : (v >= count ? count - 1 : static_cast<int>(v));
            };
            for (const shpCircleData& circle : m_circles) {
                if (circle.centre.isUnset())
                    continue;
                // The margin is added because the boxes were grown by it. With buckets 10 wide
                // from 0 and a margin of 2, a circle at x = 18 of radius 1 spans only column 1,
                // but 18 +- 3 also gives column 2, whose grown box starts at 18.
                const double reach = circle.radius + margin;
                const int c0 = clampIndex(std::floor((circle.centre.x - reach - m_originX) / m_bucketWidth), m_columns);
                const int c1 = clampIndex(std::floor((circle.centre.x + reach - m_originX) / m_bucketWidth), m_columns);
                const int r0 = clampIndex(std::floor((circle.centre.y - reach - m_originY) / m_bucketHeight), m_rows);
                const int r1 = clampIndex(std::floor((circle.centre.y + reach - m_originY) / m_bucketHeight), m_rows);
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        shpCircleBucket& bucket = m_buckets[c + r * m_columns];
                        if (Touches(bucket, circle))
                            bucket.circles.push_back(&circle);
                    }
            }
        } else {
            // Zero columns is what tells Lookup to return the single bucket without computing a
            // grid position.
            m_columns = m_rows = 0;
            m_buckets.resize(1);
            shpCircleBucket& bucket = m_buckets[0];
            SetBox(bucket, bounds.min - gePoint2(margin, margin), bounds.max + gePoint2(margin, margin));
            for (const shpCircleData& circle : m_circles) {
                if (circle.centre.isUnset())
                    continue;
                const gePoint2& p = circle.centre;
                const double r = circle.radius;
                if (p.x > bucket.box.min.x - r && p.x < bucket.box.max.x + r && p.y > bucket.box.min.y - r &&
                    p.y < bucket.box.max.y + r)
                    bucket.circles.push_back(&circle);
            }
        }
    } catch (const std::bad_alloc&) {
        // A half-filled grid is dropped whole, so no lookup data from an interrupted Build
        // remains.
        m_buckets.clear();
        m_columns = m_rows = 0;
        m_invalid = true;
        return false;
    }
    return true;
}
