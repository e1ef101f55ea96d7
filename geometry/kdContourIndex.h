#pragma once
// An index of a contour's polygon for repeated containment questions. It holds the edges of the
// polygon that the contour's own queries walk (at the contour's tolerance) in a centred interval
// tree over their y extents, so that the edges a horizontal line meets are found in O(log n + k)
// for the k edges it meets, where a walk over the polygon costs O(n).
//
// kdContour::GetContainmentIndex builds it on demand; the contour drops it with its other caches,
// so a pointer to it is good until the contour next changes. Queries only read: several threads
// may ask one index at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class kdContourIndex {
public:
    // The edges from first through every point from the lead on, (first, points[lead]),
    // (points[lead], points[lead + 1]), ...: the edges of the contour's containment test. The
    // points must outlive the index; the bounds are those the contour's test checks first.
    kdContourIndex(const gePoint2& first, const std::vector<gePoint2>& points, std::size_t lead, const geBox2& bounds);

    // The answer of kdContour::IsPointInside at the contour's tolerance: false unless the point
    // lies strictly inside the bounds, then the even-odd rule over the edges (no closing edge;
    // meant for closed contours).
    bool IsPointInside(const gePoint2& point) const;

    // Calls visit(from, to) once for every edge whose y extent [lower y, upper y) holds y, in no
    // set order: the edges a ray along y from any x may cross. Horizontal edges and edges with
    // an undefined y are never visited; nothing is for an undefined y.
    template <class Visit> void ForEachEdgeAcross(double y, Visit visit) const;

    int GetEdgeCount() const { return static_cast<int>(m_low.size()); }
    // The bytes the index holds beyond the contour's polygon.
    std::size_t GetMemoryUsed() const;

private:
    // The edges whose y extent holds the node's centre, twice: by lower y rising and by upper y
    // falling; the edges wholly below the centre (upper y <= centre) and wholly above it (lower
    // y > centre) go to the children. A leaf (below = Leaf) holds a few edges of any extent, their
    // lower and upper y side by side.
    static constexpr int32_t Leaf = -2;
    struct Node {
        double centre;
        uint32_t begin;
        uint32_t count;
        int32_t below;
        int32_t above;
    };
    struct Entry {
        double y;
        uint32_t edge;
    };

    gePoint2 Start(uint32_t edge) const { return edge == 0 ? m_first : (*m_points)[m_lead + edge - 1]; }
    gePoint2 End(uint32_t edge) const { return (*m_points)[m_lead + edge]; }

    gePoint2 m_first;
    const std::vector<gePoint2>* m_points;
    std::size_t m_lead;
    geBox2 m_bounds;
    std::vector<Node> m_nodes;
    std::vector<Entry> m_low;
    std::vector<Entry> m_high;
};

template <class Visit> void kdContourIndex::ForEachEdgeAcross(double y, Visit visit) const
{
    if (!(y == y))
        return;
    int32_t n = m_nodes.empty() ? -1 : 0;
    while (n >= 0) {
        const Node& node = m_nodes[n];
        const uint32_t end = node.begin + node.count;
        if (node.below == Leaf) {
            for (uint32_t i = node.begin; i < end; ++i)
                if (m_low[i].y <= y && y < m_high[i].y)
                    visit(Start(m_low[i].edge), End(m_low[i].edge));
            return;
        }
        if (y < node.centre) {
            // Every edge here ends above the centre, so above y: it holds y when it starts at or below.
            for (uint32_t i = node.begin; i < end && m_low[i].y <= y; ++i)
                visit(Start(m_low[i].edge), End(m_low[i].edge));
            n = node.below;
        } else {
            for (uint32_t i = node.begin; i < end && m_high[i].y > y; ++i)
                visit(Start(m_high[i].edge), End(m_high[i].edge));
            n = node.above;
        }
    }
}
