// krRasterSweep: strip pieces by one sweep, as the polygon clipper finds them.
#include "calc/creation/krRasterSweep.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// The clipper's integers, as platform/PolygonClipper.cpp makes them: scaled by the power of two
// that takes the largest coordinate near 2^50, rounded half away from zero.
constexpr int kIntegerBits = 50;
constexpr double kLargestCoordinate = 1e15;
// Crossings of one strip edge closer than this (in the clipper's units) may come out of the
// clipper in another order than their rounded positions say: the strip is left to it.
constexpr int64_t kCrossingGap = 4;

int64_t RoundToInteger(double x)
{
    long long t = static_cast<long long>(x);
    const double fraction = x - static_cast<double>(t);
    t += fraction >= 0.5 ? 1 : fraction <= -0.5 ? -1 : 0;
    return t;
}

// The clipper's own rounding of an edge's x at a height.
int64_t ClipperRound(double v) { return v < 0 ? static_cast<int64_t>(v - 0.5) : static_cast<int64_t>(v + 0.5); }

template <class P> bool InLine(const P& a, const P& b, const P& c)
{
    return __int128(a.y - b.y) * (b.x - c.x) == __int128(a.x - b.x) * (b.y - c.y);
}

} // namespace

gpcVertexList krRasterSweep::Piece(size_t strip, size_t k) const
{
    const size_t piece = m_stripPieces[strip].first + k;
    const size_t from = m_pieceStart[piece], to = m_pieceStart[piece + 1];
    return {static_cast<int>(to - from), const_cast<gpcVertex*>(m_vertices.data() + from)};
}

int64_t krRasterSweep::CrossingX(int edge, int64_t y) const
{
    // The clipper's edge runs from its lower end (its "bottom", the larger y) to its top.
    const Point& a = m_points[static_cast<size_t>(edge)];
    const Point& b = m_points[static_cast<size_t>(NextVertex(edge))];
    const Point& bottom = a.y >= b.y ? a : b;
    const Point& top = a.y >= b.y ? b : a;
    if (y == top.y)
        return top.x;
    const double dx = static_cast<double>(top.x - bottom.x) / static_cast<double>(top.y - bottom.y);
    return bottom.x + ClipperRound(dx * static_cast<double>(y - bottom.y));
}

bool krRasterSweep::ConvertRegion(const gpcPolygon& region)
{
    m_points.clear();
    m_contours.clear();
    m_contourSource.clear();
    std::vector<Point> path;
    std::vector<int> next, prev;
    for (int c = 0; c < region.numContours; ++c) {
        const gpcVertexList& list = region.contour[c];
        path.clear();
        for (int v = 0; v < list.numVertices; ++v)
            path.push_back({RoundToInteger(list.vertex[v].x * m_scale), RoundToInteger(list.vertex[v].y * m_scale)});
        // What the clipper keeps of a closed path: the repeats of the first vertex at the end and
        // runs of one point dropped, then, round the ring until a whole lap changes nothing, each
        // vertex that repeats the next or lies in line with its neighbours.
        int high = static_cast<int>(path.size()) - 1;
        while (high > 0 && path[static_cast<size_t>(high)] == path[0])
            --high;
        while (high > 0 && path[static_cast<size_t>(high)] == path[static_cast<size_t>(high - 1)])
            --high;
        if (high < 2)
            continue;
        const int n = high + 1;
        next.resize(static_cast<size_t>(n));
        prev.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            next[static_cast<size_t>(i)] = i + 1 < n ? i + 1 : 0;
            prev[static_cast<size_t>(i)] = i > 0 ? i - 1 : n - 1;
        }
        auto at = [&](int i) -> const Point& { return path[static_cast<size_t>(i)]; };
        auto remove = [&](int e) {
            next[static_cast<size_t>(prev[static_cast<size_t>(e)])] = next[static_cast<size_t>(e)];
            prev[static_cast<size_t>(next[static_cast<size_t>(e)])] = prev[static_cast<size_t>(e)];
            return next[static_cast<size_t>(e)];
        };
        int e = 0, start = 0, stop = 0;
        for (;;) {
            const int en = next[static_cast<size_t>(e)], ep = prev[static_cast<size_t>(e)];
            if (at(e) == at(en)) {
                if (e == en)
                    break;
                if (e == start)
                    start = en;
                e = remove(e);
                stop = e;
                continue;
            }
            if (ep == en)
                break;
            if (InLine(at(ep), at(e), at(en))) {
                if (e == start)
                    start = en;
                e = remove(e);
                e = prev[static_cast<size_t>(e)];
                stop = e;
                continue;
            }
            e = en;
            if (e == stop)
                break;
        }
        if (prev[static_cast<size_t>(e)] == next[static_cast<size_t>(e)])
            continue; // fewer than three vertices: the clipper leaves the path out
        const int begin = static_cast<int>(m_points.size());
        int v = start;
        do {
            m_points.push_back(at(v));
            v = next[static_cast<size_t>(v)];
        } while (v != start);
        m_contours.emplace_back(begin, static_cast<int>(m_points.size()));
        m_contourSource.push_back(c);
    }
    m_contourBegin.resize(m_points.size());
    m_contourEnd.resize(m_points.size());
    for (const auto& [begin, end] : m_contours)
        for (int v = begin; v < end; ++v) {
            m_contourBegin[static_cast<size_t>(v)] = begin;
            m_contourEnd[static_cast<size_t>(v)] = end;
        }
    return !m_points.empty();
}

bool krRasterSweep::FindNearEdges(std::vector<char>& involved)
{
    // Edges this close (in the clipper's units) might be taken to cross by its rounding, which
    // moves an edge's x by half a unit; the margin covers that many times over, and the rounding
    // of the distances below too.
    constexpr int64_t kNear = 64;
    const size_t n = m_points.size();
    struct Box {
        int64_t low, high, left, right;
        int edge;
    };
    std::vector<Box> boxes(n);
    involved.assign(m_contours.size(), 0);
    std::vector<int> contourOf(n);
    for (size_t c = 0; c < m_contours.size(); ++c)
        for (int v = m_contours[c].first; v < m_contours[c].second; ++v)
            contourOf[static_cast<size_t>(v)] = static_cast<int>(c);
    // The heights between which the two edges lie side by side, widened by the margin, are
    // unsure, and the clipper's union of their contours tells the rest.
    auto near = [&](const Box& e, const Box& f) {
        m_unsureRanges.emplace_back(std::max(e.low, f.low) - 2 * kNear, std::min(e.high, f.high) + 2 * kNear);
        involved[static_cast<size_t>(contourOf[static_cast<size_t>(e.edge)])] = 1;
        involved[static_cast<size_t>(contourOf[static_cast<size_t>(f.edge)])] = 1;
    };
    for (size_t v = 0; v < n; ++v) {
        const Point& a = m_points[v];
        const Point& b = m_points[static_cast<size_t>(NextVertex(static_cast<int>(v)))];
        boxes[v] = {std::min(a.y, b.y), std::max(a.y, b.y), std::min(a.x, b.x), std::max(a.x, b.x),
                    static_cast<int>(v)};
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.low < b.low; });
    auto orientation = [](const Point& a, const Point& b, const Point& c) {
        const __int128 cross = __int128(b.x - a.x) * (c.y - a.y) - __int128(b.y - a.y) * (c.x - a.x);
        return cross > 0 ? 1 : cross < 0 ? -1 : 0;
    };
    auto distance = [](const Point& p, const Point& a, const Point& b) {
        const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
        const double dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
        const double px = static_cast<double>(p.x) - ax, py = static_cast<double>(p.y) - ay;
        const double length = dx * dx + dy * dy;
        const double t = length > 0.0 ? std::clamp((px * dx + py * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(px - t * dx, py - t * dy);
    };
    // Every two edges that do not follow one another, taken by their boxes from below: whether
    // they meet or come near each other. Past a limit of work (edges long across many others)
    // the answer is left to the clipper.
    std::vector<Box> active; // copies, scanned for every edge
    size_t work = 0;
    const size_t limit = 64 * n + 100000;
    for (size_t i = 0; i < n; ++i) {
        const Box& e = boxes[i];
        for (size_t k = 0; k < active.size();) {
            const Box& f = active[k];
            if (f.high + kNear < e.low) {
                active[k] = active.back(); // the order does not matter
                active.pop_back();
                continue;
            }
            ++k;
            if (++work > limit)
                return false;
            if (f.right + kNear < e.left || e.right + kNear < f.left || NextVertex(e.edge) == f.edge ||
                NextVertex(f.edge) == e.edge)
                continue;
            const Point& p0 = m_points[static_cast<size_t>(e.edge)];
            const Point& p1 = m_points[static_cast<size_t>(NextVertex(e.edge))];
            const Point& q0 = m_points[static_cast<size_t>(f.edge)];
            const Point& q1 = m_points[static_cast<size_t>(NextVertex(f.edge))];
            if ((orientation(p0, p1, q0) * orientation(p0, p1, q1) <= 0 &&
                 orientation(q0, q1, p0) * orientation(q0, q1, p1) <= 0) || // they meet, or lie along one line
                std::min(std::min(distance(p0, q0, q1), distance(p1, q0, q1)),
                         std::min(distance(q0, p0, p1), distance(q1, p0, p1))) < 2.0 * kNear)
                near(e, f);
        }
        active.push_back(e);
    }
    // Two edges that leave a corner on the same side run side by side from it; at the nearest
    // height where the clipper takes the edges' x, they must lie well apart. Horizontal edges
    // have no x there.
    std::vector<int64_t> heights(n);
    for (size_t v = 0; v < n; ++v)
        heights[v] = m_points[v].y;
    std::sort(heights.begin(), heights.end());
    for (size_t v = 0; v < n; ++v) {
        const int begin = m_contourBegin[v], end = m_contourEnd[v];
        const Point& b = m_points[v];
        const Point& a = m_points[static_cast<size_t>(static_cast<int>(v) > begin ? static_cast<int>(v) - 1 : end - 1)];
        const Point& c = m_points[static_cast<size_t>(NextVertex(static_cast<int>(v)))];
        if (a.y == b.y || c.y == b.y || (a.y > b.y) != (c.y > b.y))
            continue;
        const bool above = a.y > b.y;
        int64_t h = 0;
        if (above) {
            const auto next = std::upper_bound(heights.begin(), heights.end(), b.y);
            h = next == heights.end() ? 0 : *next - b.y;
        } else {
            const auto next = std::lower_bound(heights.begin(), heights.end(), b.y);
            h = next == heights.begin() ? 0 : b.y - *(next - 1);
        }
        const double slopeA = static_cast<double>(a.x - b.x) / static_cast<double>(a.y - b.y);
        const double slopeC = static_cast<double>(c.x - b.x) / static_cast<double>(c.y - b.y);
        if (h > 0 && !(std::fabs(slopeA - slopeC) * static_cast<double>(h) > 8.0)) {
            m_unsureRanges.emplace_back(above ? b.y - 2 * kNear : b.y - h - 2 * kNear,
                                        above ? b.y + h + 2 * kNear : b.y + 2 * kNear);
            involved[static_cast<size_t>(contourOf[v])] = 1;
        }
    }
    return true;
}

bool krRasterSweep::FindUnsureHeights(const gpcPolygon& region)
{
    if (m_checkedScale == m_scale)
        return true;
    m_unsure.clear();
    m_unsureRanges.clear();
    // The clipper's union of the region with itself at the same scale (a contour of one point
    // holds the extent and is dropped) gives back the vertices kept by ConvertRegion, and more or
    // fewer where edges cross, touch, overlap or come within its rounding of each other. Those
    // heights, and those of vertices met twice, are where the strips are left to the clipper.
    // A contour whose edges all keep well apart from every other edge comes back as it is, so
    // that only the contours with edges near others, and the heights where they are near, need
    // the union.
    std::vector<Point> sorted;
    std::vector<gpcVertexList> lists;
    std::vector<char> involved;
    if (m_quickCheck && FindNearEdges(involved)) {
        for (size_t c = 0; c < m_contours.size(); ++c)
            if (involved[c]) {
                sorted.insert(sorted.end(), m_points.begin() + m_contours[c].first,
                              m_points.begin() + m_contours[c].second);
                lists.push_back(region.contour[m_contourSource[c]]);
            }
        if (lists.empty()) {
            m_checkedScale = m_scale;
            return true;
        }
    } else {
        m_unsureRanges.clear();
        sorted = m_points;
        lists.assign(region.contour, region.contour + region.numContours);
    }
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1])
            m_unsure.push_back(sorted[i].y);
    gpcPolygonPtr subject = gpcNewPolygon();
    gpcVertex extent[3] = {{m_extent, m_extent}, {m_extent, m_extent}, {m_extent, m_extent}};
    lists.push_back({3, extent});
    gpcAddContours(*subject, lists, 0);
    gpcPolygonPtr none = gpcNewPolygon(), united = gpcNewPolygon();
    if (!gpcClip(gpcUnion, *subject, *none, *united, false))
        return false;
    std::vector<Point> back;
    back.reserve(sorted.size());
    for (int c = 0; c < united->numContours; ++c)
        for (int v = 0; v < united->contour[c].numVertices; ++v) {
            const gpcVertex& p = united->contour[c].vertex[v];
            back.push_back({static_cast<int64_t>(p.x * m_scale), static_cast<int64_t>(p.y * m_scale)});
        }
    std::sort(back.begin(), back.end());
    std::vector<Point> differ;
    std::set_symmetric_difference(back.begin(), back.end(), sorted.begin(), sorted.end(), std::back_inserter(differ));
    for (const Point& p : differ)
        m_unsure.push_back(p.y);
    std::sort(m_unsure.begin(), m_unsure.end());
    m_checkedScale = m_scale;
    return true;
}

bool krRasterSweep::Run(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles)
{
    const size_t strips = rectangles.size() / 5;
    m_left.assign(strips, 0);
    m_stripPieces.assign(strips, {0, 0});
    m_pieceStart.assign(1, 0);
    m_vertices.clear();
    if (strips == 0)
        return false;
    if (!ChooseScale(region, rectangles) || !ConvertRegion(region) || !OrderStrips(rectangles) ||
        !FindUnsureHeights(region))
        return false;
    std::vector<char> left(strips, 0); // by rank from below
    FindCrossings(left);
    LeaveUnsureStrips(left);
    SweepStrips(left);
    return true;
}

bool krRasterSweep::ChooseScale(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles)
{
    // The scale the clipper would choose for the region and these strips.
    m_extent = 0.0;
    auto grow = [this](const gpcVertex& v) {
        const double x = std::fabs(v.x), y = std::fabs(v.y);
        if (!(x <= DBL_MAX && y <= DBL_MAX))
            return false;
        m_extent = std::max(m_extent, std::max(x, y));
        return true;
    };
    for (const gpcVertex& v : rectangles)
        if (!grow(v))
            return false;
    for (int c = 0; c < region.numContours; ++c)
        for (int v = 0; v < region.contour[c].numVertices; ++v)
            if (!grow(region.contour[c].vertex[v]))
                return false;
    if (m_extent > kLargestCoordinate || !(m_extent > 0.0))
        return false;
    int exponent = 0;
    std::frexp(m_extent, &exponent);
    m_scale = std::ldexp(1.0, kIntegerBits - exponent);
    return true;
}

bool krRasterSweep::OrderStrips(const std::vector<gpcVertex>& rectangles)
{
    const size_t strips = rectangles.size() / 5;
    int64_t regionLeft = INT64_MAX, regionRight = INT64_MIN;
    for (const Point& p : m_points) {
        regionLeft = std::min(regionLeft, p.x);
        regionRight = std::max(regionRight, p.x);
    }
    // Level rectangles that reach past the region on both sides, one above the other.
    std::vector<int64_t> low(strips), high(strips);
    for (size_t s = 0; s < strips; ++s) {
        Point c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {RoundToInteger(rectangles[5 * s + static_cast<size_t>(k)].x * m_scale),
                    RoundToInteger(rectangles[5 * s + static_cast<size_t>(k)].y * m_scale)};
        if (c[0].y != c[1].y || c[2].y != c[3].y || c[0].x != c[3].x || c[1].x != c[2].x || c[0].y == c[2].y)
            return false;
        const int64_t left = std::min(c[0].x, c[1].x), right = std::max(c[0].x, c[1].x);
        if (left + kCrossingGap >= regionLeft || right - kCrossingGap <= regionRight)
            return false;
        low[s] = std::min(c[0].y, c[2].y);
        high[s] = std::max(c[0].y, c[2].y);
    }
    m_order.resize(strips);
    for (size_t s = 0; s < strips; ++s)
        m_order[s] = static_cast<int>(s);
    std::sort(m_order.begin(), m_order.end(),
              [&](int a, int b) { return low[static_cast<size_t>(a)] < low[static_cast<size_t>(b)]; });
    m_lines.resize(2 * strips);
    for (size_t r = 0; r < strips; ++r) {
        m_lines[2 * r] = low[static_cast<size_t>(m_order[r])];
        m_lines[2 * r + 1] = high[static_cast<size_t>(m_order[r])];
        if (r > 0 && m_lines[2 * r] <= m_lines[2 * r - 1])
            return false;
    }
    return true;
}

void krRasterSweep::FindCrossings(std::vector<char>& left)
{
    // Each edge's crossings with the strip edges strictly between its ends, by line.
    const size_t lineCount = m_lines.size();
    m_lineStart.assign(lineCount + 1, 0);
    // Each vertex's place among the lines: the first line at or above it, and whether it lies on
    // that line (the clipper's pieces meet or bend there, so the strip is left to it).
    const int pointCount = static_cast<int>(m_points.size());
    m_rank.resize(m_points.size());
    for (int v = 0; v < pointCount; ++v) {
        const int64_t y = m_points[static_cast<size_t>(v)].y;
        const size_t i = static_cast<size_t>(std::lower_bound(m_lines.begin(), m_lines.end(), y) - m_lines.begin());
        const bool on = i < lineCount && m_lines[i] == y;
        if (on)
            left[i / 2] = 1;
        m_rank[static_cast<size_t>(v)] = {static_cast<uint32_t>(i), static_cast<uint32_t>(on ? i + 1 : i)};
    }
    // The lines strictly between an edge's ends: from above its lower end to below its upper one.
    auto linesCrossed = [&](int v, int w, size_t& from, size_t& to) {
        const bool up = m_points[static_cast<size_t>(v)].y < m_points[static_cast<size_t>(w)].y;
        from = m_rank[static_cast<size_t>(up ? v : w)].second;
        to = m_rank[static_cast<size_t>(up ? w : v)].first;
    };
    for (int v = 0; v < pointCount; ++v) {
        size_t from = 0, to = 0;
        linesCrossed(v, NextVertex(v), from, to);
        for (size_t i = from; i < to; ++i)
            ++m_lineStart[i + 1];
    }
    for (size_t i = 0; i < lineCount; ++i)
        m_lineStart[i + 1] += m_lineStart[i];
    m_crossings.resize(m_lineStart[lineCount]);
    m_fill.assign(m_lineStart.begin(), m_lineStart.end() - 1);
    for (int v = 0; v < pointCount; ++v) {
        const int w = NextVertex(v);
        size_t from = 0, to = 0;
        linesCrossed(v, w, from, to);
        if (from >= to)
            continue;
        // CrossingX with the edge's slope taken once.
        const Point& a = m_points[static_cast<size_t>(v)];
        const Point& b = m_points[static_cast<size_t>(w)];
        const Point& bottom = a.y >= b.y ? a : b;
        const Point& top = a.y >= b.y ? b : a;
        const double dx = static_cast<double>(top.x - bottom.x) / static_cast<double>(top.y - bottom.y);
        for (size_t i = from; i < to; ++i)
            m_crossings[m_fill[i]++] = {bottom.x + ClipperRound(dx * static_cast<double>(m_lines[i] - bottom.y)), v};
    }
}

void krRasterSweep::LeaveUnsureStrips(std::vector<char>& left) const
{
    const size_t strips = left.size();
    const size_t lineCount = m_lines.size();
    // Where the region crosses or touches itself, within reach of the clipper's rounding.
    for (const int64_t y : m_unsure) {
        const size_t i =
            static_cast<size_t>(std::lower_bound(m_lines.begin(), m_lines.end(), y - kCrossingGap) - m_lines.begin());
        if (i < lineCount)
            for (size_t k : {i / 2, (i + 1) / 2})
                if (k < strips && m_lines[2 * k] - kCrossingGap <= y && y <= m_lines[2 * k + 1] + kCrossingGap)
                    left[k] = 1;
    }
    for (const auto& [low, high] : m_unsureRanges) {
        size_t k = static_cast<size_t>(std::lower_bound(m_lines.begin(), m_lines.end(), low - kCrossingGap) -
                                       m_lines.begin()) /
                   2;
        for (; k < strips && m_lines[2 * k] - kCrossingGap <= high; ++k)
            if (low <= m_lines[2 * k + 1] + kCrossingGap)
                left[k] = 1;
    }
    // A contour wholly inside one strip is a piece or a hole of its own, which the sweep does not
    // look for.
    for (const auto& [begin, end] : m_contours) {
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int v = begin; v < end; ++v) {
            lo = std::min(lo, m_points[static_cast<size_t>(v)].y);
            hi = std::max(hi, m_points[static_cast<size_t>(v)].y);
        }
        const size_t i = static_cast<size_t>(std::upper_bound(m_lines.begin(), m_lines.end(), lo) - m_lines.begin());
        if (i < lineCount && i % 2 == 1 && hi < m_lines[i])
            left[i / 2] = 1;
    }
}

void krRasterSweep::SweepStrips(const std::vector<char>& left)
{
    // Each crossing starts or ends a stretch of one piece and each vertex lies inside one strip at
    // most, so the pieces' vertices cannot outgrow these.
    m_vertices.reserve(m_crossings.size() + m_points.size());
    m_pieceStart.reserve(m_crossings.size() / 2 + 1);
    for (size_t r = 0; r < left.size(); ++r) {
        const size_t s = static_cast<size_t>(m_order[r]);
        if (left[r]) {
            m_left[s] = 1;
            continue;
        }
        Crossing* lowCrossings = m_crossings.data() + m_lineStart[2 * r];
        Crossing* highCrossings = m_crossings.data() + m_lineStart[2 * r + 1];
        const int lowCount = static_cast<int>(m_lineStart[2 * r + 1] - m_lineStart[2 * r]);
        const int highCount = static_cast<int>(m_lineStart[2 * r + 2] - m_lineStart[2 * r + 1]);
        auto byX = [](const Crossing& a, const Crossing& b) { return a.x < b.x; };
        std::sort(lowCrossings, lowCrossings + lowCount, byX);
        std::sort(highCrossings, highCrossings + highCount, byX);
        SweepStrip(s, m_lines[2 * r], m_lines[2 * r + 1], lowCrossings, lowCount, highCrossings, highCount);
    }
}

void krRasterSweep::SweepStrip(size_t strip, int64_t low, int64_t high, const Crossing* lowCrossings, int lowCount,
                               const Crossing* highCrossings, int highCount)
{
    const size_t firstVertex = m_vertices.size(), firstPiece = m_pieceStart.size() - 1;
    auto leave = [&] {
        m_left[strip] = 1;
        m_vertices.resize(firstVertex);
        m_pieceStart.resize(firstPiece + 1);
    };
    m_stripPieces[strip] = {firstPiece, firstPiece};
    if (lowCount % 2 != 0 || highCount % 2 != 0)
        return leave();
    for (const auto& [crossings, count] : {std::pair(lowCrossings, lowCount), std::pair(highCrossings, highCount)})
        for (int i = 1; i < count; ++i)
            if (crossings[i].x - crossings[i - 1].x < kCrossingGap)
                return leave();
    const int total = lowCount + highCount;
    if (total == 0)
        return;
    auto crossing = [&](int k) -> const Crossing& {
        return k < lowCount ? lowCrossings[k] : highCrossings[k - lowCount];
    };
    auto inside = [&](int64_t y) { return y > low && y < high; };

    // The region's boundary inside the strip as chains from a crossing to a crossing, each found
    // from the end where it runs into the strip along its contour.
    m_chains.clear();
    m_inner.clear();
    m_chainOf.assign(static_cast<size_t>(total), INT_MIN);
    for (int k = 0; k < total; ++k) {
        const bool onLow = k < lowCount;
        const int edge = crossing(k).edge;
        int v = NextVertex(edge);
        const int64_t y = m_points[static_cast<size_t>(v)].y;
        if (onLow ? !(y > low) : !(y < high))
            continue; // runs out of the strip here
        Chain chain{k, -1, static_cast<int>(m_inner.size()), 0};
        int exitEdge = edge;
        bool exitLow = !onLow;
        if (inside(y)) {
            for (;;) {
                m_inner.push_back(v);
                const int w = NextVertex(v);
                const int64_t wy = m_points[static_cast<size_t>(w)].y;
                if (!inside(wy)) {
                    exitEdge = v;
                    exitLow = wy <= low;
                    break;
                }
                v = w;
                if (static_cast<int>(m_inner.size()) > static_cast<int>(m_points.size()))
                    return leave();
            }
        }
        chain.innerEnd = static_cast<int>(m_inner.size());
        // The exit crossing, found by its x among the strip edge's crossings.
        const Crossing* line = exitLow ? lowCrossings : highCrossings;
        const int count = exitLow ? lowCount : highCount;
        const Crossing key{CrossingX(exitEdge, exitLow ? low : high), exitEdge};
        const Crossing* found =
            std::lower_bound(line, line + count, key, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        if (found == line + count || found->edge != exitEdge)
            return leave();
        chain.to = static_cast<int>(found - line) + (exitLow ? 0 : lowCount);
        const int id = static_cast<int>(m_chains.size());
        if (m_chainOf[static_cast<size_t>(k)] != INT_MIN || m_chainOf[static_cast<size_t>(chain.to)] != INT_MIN)
            return leave();
        m_chainOf[static_cast<size_t>(k)] = id;
        m_chainOf[static_cast<size_t>(chain.to)] = -id - 1;
        m_chains.push_back(chain);
    }
    for (int k = 0; k < total; ++k)
        if (m_chainOf[static_cast<size_t>(k)] == INT_MIN)
            return leave();

    // Each piece: a chain, then along the strip edge to the other end of the stretch inside the
    // region, the chain from there, and so on round. On a strip edge the region lies between
    // the first and second crossing, the third and fourth, and so on.
    const double inverse = 1.0 / m_scale;
    m_done.assign(m_chains.size(), 0);
    for (size_t first = 0; first < m_chains.size(); ++first) {
        if (m_done[first])
            continue;
        m_piece.clear();
        int current = static_cast<int>(first);
        bool forward = true;
        for (;;) {
            m_done[static_cast<size_t>(current)] = 1;
            const Chain& chain = m_chains[static_cast<size_t>(current)];
            auto crossingPoint = [&](int k) { return Point{crossing(k).x, k < lowCount ? low : high}; };
            m_piece.push_back(crossingPoint(forward ? chain.from : chain.to));
            if (forward)
                for (int i = chain.innerBegin; i < chain.innerEnd; ++i)
                    m_piece.push_back(m_points[static_cast<size_t>(m_inner[static_cast<size_t>(i)])]);
            else
                for (int i = chain.innerEnd; i-- > chain.innerBegin;)
                    m_piece.push_back(m_points[static_cast<size_t>(m_inner[static_cast<size_t>(i)])]);
            const int out = forward ? chain.to : chain.from;
            m_piece.push_back(crossingPoint(out));
            const int partner = out < lowCount ? (out ^ 1) : lowCount + ((out - lowCount) ^ 1);
            const int code = m_chainOf[static_cast<size_t>(partner)];
            const int nextChain = code >= 0 ? code : -code - 1;
            forward = code >= 0;
            if (nextChain == static_cast<int>(first)) {
                if (!forward)
                    return leave();
                break;
            }
            if (m_done[static_cast<size_t>(nextChain)])
                return leave();
            current = nextChain;
        }
        // The clipper drops a corner that repeats its neighbour or lies in line with both.
        const size_t n = m_piece.size();
        if (n < 3)
            return leave();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = m_piece[i > 0 ? i - 1 : n - 1];
            const Point& b = m_piece[i];
            const Point& c = m_piece[i + 1 < n ? i + 1 : 0];
            if (a == b || InLine(a, b, c))
                return leave();
        }
        for (const Point& p : m_piece)
            m_vertices.push_back({static_cast<double>(p.x) * inverse, static_cast<double>(p.y) * inverse});
        m_pieceStart.push_back(m_vertices.size());
    }
    m_stripPieces[strip] = {firstPiece, m_pieceStart.size() - 1};
}
