#pragma once
// Shared checks of the Voronoi kernel tests: the empty-circle invariant of every live node, the
// links of every live edge, the one check every diagram-building test ends with, a hash of the
// diagram for repeatability, and input builders for polygons and random sites.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "offset/voronoi/VDKernel.h"
#include "offset/voronoi/VDState.h"

namespace vdtest {

struct Pt {
    double x, y;
};

// Distance from (x, y) to a site of the state, segments as closed segments.
inline double SiteDistance(const vd::VDState& st, int site, int kind, double x, double y)
{
    if (kind == vd::SitePnt)
        return std::hypot(x - st.points[site].x, y - st.points[site].y);
    const vd::VDInputSegment& s = st.segments[site];
    const vd::VDInputPoint& a = st.points[s.start];
    const vd::VDInputPoint& b = st.points[s.end];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

inline double Dist2Of(const vd::VDState& st, int p, double x, double y)
{
    return (st.points[p].x - x) * (st.points[p].x - x) + (st.points[p].y - y) * (st.points[p].y - y);
}

struct InvariantReport {
    int nodesChecked = 0;
    int siteMismatches = 0;  // a defining site farther or nearer than the clearance
    int emptyViolations = 0; // some site strictly closer than the clearance
    double worstSite = 0, worstEmpty = 0;
    std::string first;
};

// Every live node of a finished diagram against its defining sites and against every site.
inline InvariantReport CheckInvariants(const vd::VDState& st, double tolerance = 1e-9, bool emptiness = true,
                                       bool insertedOnly = false)
{
    InvariantReport report;
    std::vector<char> seen(st.nodeCount, 0);
    const bool squared = st.clearanceSquared != 0;
    for (int e = 0; e < st.edgeCount; ++e) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& sideKinds = st.edgeKinds[e];
        if (sideKinds.deleted || sideKinds.kind1 == vd::SiteNone || sideKinds.kind2 == vd::SiteNone)
            continue;
        for (int n : {edge.node1, edge.node2}) {
            const vd::VDNode& node = st.nodes[n];
            const double r = squared ? std::sqrt(node.clearance) : node.clearance;
            if (std::fabs(node.x) > 1e100 || std::fabs(node.y) > 1e100)
                continue;
            for (int k = 0; k < 2; ++k) {
                const int site = k == 0 ? edge.site1 : edge.site2;
                const int kind = k == 0 ? sideKinds.kind1 : sideKinds.kind2;
                const double d = std::fabs(SiteDistance(st, site, kind, node.x, node.y) - r);
                if (d > report.worstSite)
                    report.worstSite = d;
                if (d > tolerance) {
                    if (report.siteMismatches++ == 0)
                        report.first = "node " + std::to_string(n) + " edge " + std::to_string(e) + " site " +
                                       std::to_string(site) + " kind " + std::to_string(kind) + " off by " +
                                       std::to_string(d);
                }
            }
            if (seen[n])
                continue;
            seen[n] = 1;
            ++report.nodesChecked;
            if (!emptiness)
                continue;
            double nearest = INFINITY;
            std::string nearestSite;
            auto consider = [&](int site, int kind) {
                const double d = SiteDistance(st, site, kind, node.x, node.y);
                if (d < nearest) {
                    nearest = d;
                    nearestSite = (kind == vd::SitePnt ? "point " : "segment ") + std::to_string(site);
                }
            };
            for (int p = 0; p < st.pointCount; ++p)
                if (!st.points[p].removed)
                    consider(p, vd::SitePnt);
            for (int s = 0; s < st.segmentCount; ++s)
                if (!insertedOnly || st.segments[s].vdEdge >= 0)
                    consider(s, vd::SiteSeg);
            const double deficit = r - nearest;
            if (deficit > report.worstEmpty)
                report.worstEmpty = deficit;
            if (deficit > tolerance && report.emptyViolations++ == 0 && report.first.empty())
                report.first = "node " + std::to_string(n) + " of edge " + std::to_string(e) + " has " + nearestSite +
                               " nearer by " + std::to_string(deficit);
        }
    }
    return report;
}

// Links of every live edge: the anticlockwise neighbour at each end meets that end, links back,
// and the region between them is the site on the right side. Returns "" when all hold.
inline std::string CheckTopology(const vd::VDState& st)
{
    auto at = [&](int e, int v, bool ccw) {
        const vd::VDEdge& edge = st.edges[e];
        return edge.node1 == v ? (ccw ? edge.ccw1 : edge.cw1) : (ccw ? edge.ccw2 : edge.cw2);
    };
    auto side = [&](int e, int v) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& sideKinds = st.edgeKinds[e];
        return edge.node1 == v ? std::pair<int, int>{edge.site1, sideKinds.kind1}
                               : std::pair<int, int>{edge.site2, sideKinds.kind2};
    };
    for (int e = 0; e < st.edgeCount; ++e) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& sideKinds = st.edgeKinds[e];
        if (sideKinds.deleted)
            continue;
        for (int v : {edge.node1, edge.node2}) {
            const int n = at(e, v, true);
            const std::string where = "edge " + std::to_string(e) + " at node " + std::to_string(v);
            if (n < 0 || st.edgeKinds[n].deleted)
                return where + ": no live ccw neighbour";
            if (st.edges[n].node1 != v && st.edges[n].node2 != v)
                return where + ": ccw neighbour " + std::to_string(n) + " does not meet the node";
            if (at(n, v, false) != e)
                return where + ": ccw neighbour " + std::to_string(n) + " does not link back";
            const auto s = side(e, v);
            const auto other = side(n, v);
            const vd::VDEdge& ne = st.edges[n];
            const vd::VDEdgeKinds& neKinds = st.edgeKinds[n];
            const bool onN = (ne.site1 == s.first && neKinds.kind1 == s.second) ||
                             (ne.site2 == s.first && neKinds.kind2 == s.second);
            if (!onN || other == s)
                return where + ": region " + std::to_string(s.first) + "/" + std::to_string(s.second) +
                       " does not continue on edge " + std::to_string(n);
        }
    }
    return "";
}

// The end of every diagram-building test: each live node is the centre of an empty circle through
// its defining sites (within 1e-9), and every live edge links to its neighbours and carries its
// regions on. Without topology for diagrams whose regions were merged on purpose (a repair, the
// edges inside a replaced arc); without emptiness, which costs nodes x sites, for the tests of
// tens of thousands of sites, whose diagrams the same test compares with a checked one. Not for a
// diagram whose failure the test expects.
struct SoundnessChecks {
    bool topology = true;
    bool emptiness = true;
};

inline void ExpectSoundDiagram(const vd::VDState& st, const std::string& label = "", SoundnessChecks checks = {})
{
    const InvariantReport report = CheckInvariants(st, 1e-9, checks.emptiness);
    EXPECT_GT(report.nodesChecked, 0) << label;
    EXPECT_EQ(report.siteMismatches, 0) << label << ": " << report.first;
    EXPECT_EQ(report.emptyViolations, 0) << label << ": " << report.first;
    if (checks.topology) {
        EXPECT_EQ(CheckTopology(st), "") << label;
    }
}

inline void ExpectSoundDiagram(const VDKernel& kernel, const std::string& label = "", SoundnessChecks checks = {})
{
    ExpectSoundDiagram(vd::StateOf(kernel), label, checks);
}

// FNV-1a over the live nodes and edges: the same input must give the same value.
inline uint64_t DiagramHash(const vd::VDState& st)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    for (int e = 0; e < st.edgeCount; ++e) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& sideKinds = st.edgeKinds[e];
        if (sideKinds.deleted)
            continue;
        const int fields[] = {e,          edge.node1,      edge.node2,      edge.site1,
                              edge.site2, sideKinds.kind1, sideKinds.kind2, edge.ccw1,
                              edge.cw1,   edge.ccw2,       edge.cw2};
        mix(fields, sizeof fields);
        for (int n : {edge.node1, edge.node2}) {
            const double values[] = {st.nodes[n].x, st.nodes[n].y, st.nodes[n].clearance};
            mix(values, sizeof values);
        }
    }
    return h;
}

// A closed polygon fed as the diagram object feeds a contour: points and the closing segment.
inline void AddPolygon(VDKernel& kernel, const std::vector<Pt>& pts)
{
    int first = kernel.AddInputPoint(pts[0].x, pts[0].y);
    int current = first;
    for (size_t i = 1; i < pts.size(); ++i)
        kernel.AddInputSegmentTo(current, pts[i].x, pts[i].y);
    kernel.AddInputSegment(current, first);
}

inline std::vector<Pt> RegularPolygon(double cx, double cy, double r, int n, double phase = 0, bool clockwise = false)
{
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
        const double a = phase + (clockwise ? -1 : 1) * 2 * M_PI * i / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

} // namespace vdtest
