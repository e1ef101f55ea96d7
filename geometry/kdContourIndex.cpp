// The containment index of a contour's polygon: building the interval tree and the point test.

#include "geometry/kdContourIndex.h"

#include <algorithm>

#include "geometry/kdContourPolygon.h"

kdContourIndex::kdContourIndex(const gePoint2& first, const std::vector<gePoint2>& points, std::size_t lead,
                               const geBox2& bounds)
    : m_first(first), m_points(&points), m_lead(lead), m_bounds(bounds)
{
    struct Extent {
        double low;
        double high;
        double mid;
        uint32_t edge;
    };
    std::vector<Extent> extents;
    const size_t edges = points.size() > lead ? points.size() - lead : 0;
    extents.reserve(edges);
    for (uint32_t e = 0; e < edges; ++e) {
        const double a = Start(e).y, b = End(e).y;
        const double low = a < b ? a : b, high = a < b ? b : a;
        // Horizontal edges (and those with an undefined y) hold no y: the crossing test never
        // counts them.
        if (low < high)
            extents.push_back({low, high, low * 0.5 + high * 0.5, e});
    }
    m_low.reserve(extents.size());
    m_high.reserve(extents.size());

    // Nodes are made from an explicit stack of ranges of extents; each takes at least the extent
    // its centre is chosen from, so every range below it is smaller.
    struct Pending {
        uint32_t begin;
        uint32_t end;
        int32_t node;
    };
    // Below this many edges a node scans them all.
    constexpr uint32_t kLeafSize = 12;
    constexpr uint32_t kSamples = 63;
    std::vector<Pending> stack;
    if (!extents.empty()) {
        m_nodes.push_back({});
        stack.push_back({0, static_cast<uint32_t>(extents.size()), 0});
    }
    while (!stack.empty()) {
        const Pending range = stack.back();
        stack.pop_back();
        auto first = extents.begin() + range.begin, last = extents.begin() + range.end;
        if (range.end - range.begin <= kLeafSize) {
            m_nodes[range.node] = {0.0, static_cast<uint32_t>(m_low.size()), range.end - range.begin, Leaf, Leaf};
            for (auto it = first; it != last; ++it) {
                m_low.push_back({it->low, it->edge});
                m_high.push_back({it->high, it->edge});
            }
            continue;
        }
        // The centre: the median of the midpoints of a sample spread over the range, which keeps
        // the tree as shallow as the exact median would at a fraction of the passes; moved onto
        // its own extent when the midpoint of two neighbouring doubles rounds to the upper one.
        const uint32_t size = range.end - range.begin;
        const uint32_t samples = std::min<uint32_t>(size, kSamples);
        uint32_t sample[kSamples];
        for (uint32_t i = 0; i < samples; ++i)
            sample[i] = range.begin + static_cast<uint32_t>(uint64_t(i) * size / samples);
        uint32_t* median = sample + samples / 2;
        std::nth_element(sample, median, sample + samples,
                         [&extents](uint32_t a, uint32_t b) { return extents[a].mid < extents[b].mid; });
        const Extent& middle = extents[*median];
        double centre = middle.mid;
        if (!(middle.low <= centre && centre < middle.high))
            centre = middle.low;
        // Below, holding, above.
        auto holdingBegin = std::partition(first, last, [centre](const Extent& x) { return x.high <= centre; });
        auto aboveBegin = std::partition(holdingBegin, last, [centre](const Extent& x) { return x.low <= centre; });

        const uint32_t begin = static_cast<uint32_t>(m_low.size());
        for (auto it = holdingBegin; it != aboveBegin; ++it) {
            m_low.push_back({it->low, it->edge});
            m_high.push_back({it->high, it->edge});
        }
        std::sort(m_low.begin() + begin, m_low.end(), [](const Entry& a, const Entry& b) { return a.y < b.y; });
        std::sort(m_high.begin() + begin, m_high.end(), [](const Entry& a, const Entry& b) { return a.y > b.y; });
        m_nodes[range.node] = {centre, begin, static_cast<uint32_t>(aboveBegin - holdingBegin), -1, -1};

        const uint32_t belowEnd = static_cast<uint32_t>(holdingBegin - extents.begin());
        const uint32_t aboveStart = static_cast<uint32_t>(aboveBegin - extents.begin());
        if (belowEnd > range.begin) {
            m_nodes[range.node].below = static_cast<int32_t>(m_nodes.size());
            stack.push_back({range.begin, belowEnd, static_cast<int32_t>(m_nodes.size())});
            m_nodes.push_back({});
        }
        if (range.end > aboveStart) {
            m_nodes[range.node].above = static_cast<int32_t>(m_nodes.size());
            stack.push_back({aboveStart, range.end, static_cast<int32_t>(m_nodes.size())});
            m_nodes.push_back({});
        }
    }
}

bool kdContourIndex::IsPointInside(const gePoint2& point) const
{
    if (!m_bounds.isInside(point, 0.0))
        return false;
    bool inside = false;
    ForEachEdgeAcross(point.y, [&](const gePoint2& a, const gePoint2& b) {
        if (contour_polygon::CrossesRay(a, b, point))
            inside = !inside;
    });
    return inside;
}

std::size_t kdContourIndex::GetMemoryUsed() const
{
    return sizeof(*this) + m_nodes.capacity() * sizeof(Node) + (m_low.capacity() + m_high.capacity()) * sizeof(Entry);
}
