// Queries on a finished diagram: true clearances, point-point edges split at their lowest point,
// the collection of the edges on one side of the input, and the bisector of every edge evaluated
// at a given clearance.
#include <cfloat>
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

// Converts the stored squared clearances into true distances in place. clearanceSquared makes a
// second call a no-op, which matters because taking the root twice would turn 16 into 2 instead of
// 4. Slightly negative values are raised to zero so the root cannot yield NaN.
void VDState::TakeClearanceRoots()
{
    if (!clearanceSquared)
        return;
    for (int i = 0; i < nodeCount; ++i)
        nodes[i].clearance = std::sqrt(std::max(nodes[i].clearance, 0.0));
    clearanceSquared = 0;
}

// Adds a node where the clearance of a point-point edge is smallest, at the midpoint of its two
// sites. Afterwards clearance changes in one direction along each half, which EvalPntPntBisector
// relies on. The new node gets a true distance, so TakeClearanceRoots has to run before this, not
// after.
void VDState::SplitPointEdges()
{
    // The count is fixed up front so that edges appended by the splits are not examined again.
    const int count = edgeCount;
    for (int e = 0; e < count; ++e) {
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        if (sideKinds.deleted || sideKinds.kind1 != SitePnt || sideKinds.kind2 != SitePnt || edge.site1 < 0 ||
            edge.site2 < 0)
            continue;
        if (nodes[edge.node1].degree2 || nodes[edge.node2].degree2)
            continue;
        const VDInputPoint& p = points[edge.site1];
        const VDInputPoint& q = points[edge.site2];
        const double dx = q.x - p.x, dy = q.y - p.y;
        // The sign tells on which side of the line through p and q a node lies. For p = (0,0) and
        // q = (4,0) it is 4 * y, so nodes at y = -1 and y = 3 give -4 and 12, and the edge is
        // split at (2,0) with clearance 2.
        auto side = [&](int n) { return dx * (nodes[n].y - p.y) - dy * (nodes[n].x - p.x); };
        if (side(edge.node1) < 0 && side(edge.node2) > 0) {
            const int m = NewNode((p.x + q.x) / 2, (p.y + q.y) / 2, std::sqrt(dx * dx + dy * dy) / 2);
            SplitEdge(e, m, false);
        }
    }
    pointEdgesSplit = 1;
}

bool VDState::EdgeQualifies(int e) const
{
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    if (sideKinds.deleted || edge.site1 < 0 || edge.site2 < 0)
        return false;
    // Only point sites have an index test. With the limits set by InitializeEdgeData the accepted
    // indices run from 2 to pointCount - 3, which leaves out the frame corners at 0 and 1 and the
    // last two points.
    auto real = [&](int site, int kind) { return kind != SitePnt || (site > firstRealPoint && site < realPointLimit); };
    return real(edge.site1, sideKinds.kind1) && real(edge.site2, sideKinds.kind2) && sideKinds.kind1 != SiteNone &&
           sideKinds.kind2 != SiteNone;
}

// Visits the edges connected to e, moving away from node n, with an explicit stack instead of
// recursion. Clearing FlagReached marks an edge as done, so later walks skip it. Flags are cleared
// even when sideOk is false; the edges are then consumed without being collected. With searchMax
// only the edge leading to the largest clearance is kept and edgeList stays untouched.
void VDState::WalkRegion(int e, int n, bool sideOk, bool searchMax, int& best, double& bestClearance)
{
    walkStack.clear();
    walkStack.push_back({e, n});
    while (!walkStack.empty()) {
        auto [edge, from] = walkStack.back();
        walkStack.pop_back();
        // The flag is tested again here because an edge pushed earlier may have been reached by
        // another path before it is popped.
        while (edge >= 0 && FlagReached(edge)) {
            FlagReached(edge) = 0;
            const int far = OtherNode(edge, from);
            if (sideOk && EdgeQualifies(edge)) {
                if (searchMax) {
                    if (nodes[far].clearance > bestClearance) {
                        bestClearance = nodes[far].clearance;
                        best = edge;
                    }
                } else {
                    Grow(edgeList, (size_t)edgeListCount + 1, 65536);
                    edgeList[edgeListCount++] = edge;
                }
            }
            if (nodes[far].clearance <= kZero)
                break; // a node on the input: the region ends there
            const int a = Ccw(edge, far), c = Cw(edge, far);
            const bool aOpen = a >= 0 && FlagReached(a), cOpen = c >= 0 && FlagReached(c);
            if (aOpen) {
                // Both neighbours can be the same edge, so c is pushed only when it differs from
                // a.
                if (cOpen && c != a)
                    walkStack.push_back({c, far});
                edge = a;
            } else if (cOpen) {
                edge = c;
            } else {
                break;
            }
            from = far;
        }
    }
}

// Fills edgeList with the edges to be offset, or with searchMax returns the edge that reaches the
// largest clearance, or -1 if there is none. With allEdges the side and searchMax arguments have
// no effect and the result is -1.
int VDState::InitializeEdgeData(bool allEdges, int side, bool searchMax)
{
    const size_t needed = (size_t)edgeCount + 1;
    const bool grew = edgeData.size() < needed;
    if (grew) {
        Grow(edgeData, needed, 65536);
        Grow(edgeFlags, 3 * edgeData.size(), 3 * 65536);
    }
    // Cached bisector data belongs to one diagram. New storage or a changed initialVDCount marks
    // every entry dirty.
    if (grew || edgeDataInitialCount != initialVDCount) {
        for (VDEdgeData& data : edgeData)
            data.dirty = 1;
        edgeDataInitialCount = initialVDCount;
    }
    edgeListCount = 0;
    firstRealPoint = 1;
    realPointLimit = pointCount - 2;
    int best = -1;
    if (allEdges) {
        for (int e = 4; e < edgeCount; ++e) {
            // Armed for the offset levels, as the region collection leaves them.
            FlagReached(e) = 1;
            if (EdgeQualifies(e)) {
                Grow(edgeList, (size_t)edgeListCount + 1, 65536);
                edgeList[edgeListCount++] = e;
            }
        }
        edgeDataStale = 0;
        return best;
    }
    for (int e = 0; e < edgeCount; ++e)
        FlagReached(e) = e >= 4 ? 1 : 0;
    double bestClearance = -DBL_MAX;
    for (int j = 4; j < edgeCount; ++j) {
        if (!FlagReached(j) || !EdgeQualifies(j))
            continue;
        const VDEdge& edge = edges[j];
        const VDEdgeKinds& sideKinds = edgeKinds[j];
        if (sideKinds.kind1 == SiteArc || sideKinds.kind2 == SiteArc) {
            ErrorText("InitializeEdgeData: circular arcs not supported\n");
            continue;
        }
        // A walk can start only from an edge with a segment site, since the side test needs that
        // segment's line equation.
        if (sideKinds.kind1 != SiteSeg && sideKinds.kind2 != SiteSeg)
            continue;
        const int seg = sideKinds.kind1 == SiteSeg ? edge.site1 : edge.site2;
        // The end with the larger clearance is used for the side test. A node on the input itself
        // lies on the line and would give no usable sign.
        const int start = nodes[edge.node1].clearance > nodes[edge.node2].clearance ? edge.node1 : edge.node2;
        if (nodes[start].clearance <= kZero)
            continue;
        const bool sideOk = IsNodeOnSide(seg, start, side);
        const int a = Ccw(j, start), c = Cw(j, start);
        WalkRegion(j, start, sideOk, searchMax, best, bestClearance);
        // The first walk leaves start through j only. The two neighbours at start cover the rest
        // of the region, and a neighbour already reached ends its walk at once.
        if (a >= 4)
            WalkRegion(a, start, sideOk, searchMax, best, bestClearance);
        if (c >= 4 && c != a)
            WalkRegion(c, start, sideOk, searchMax, best, bestClearance);
    }
    // The walks cleared the flags, so they are set again for the offset levels. The first four
    // edges stay at 0.
    for (int e = 4; e < edgeCount; ++e)
        FlagReached(e) = 1;
    edgeDataStale = 0;
    return best;
}

// ---------------------------------------------------------------------------- bisectors of edges

void VDState::PreparePntPntBisector(int e)
{
    VDEdgeData& data = edgeData[e];
    const VDEdge& edge = edges[e];
    const VDNode& n1 = nodes[edge.node1];
    const VDNode& n2 = nodes[edge.node2];
    data.smallerEnd = n2.clearance < n1.clearance ? 1 : 0;
    const VDNode& lo = data.smallerEnd ? n2 : n1;
    const VDNode& hi = data.smallerEnd ? n1 : n2;
    const double dx = hi.x - lo.x, dy = hi.y - lo.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const VDInputPoint& p = points[edge.site1];
    const VDInputPoint& q = points[edge.site2];
    // v2 is the squared half distance between the sites, and v0 and v1 form the unit direction
    // from the lower to the higher node.
    data.v2 = Dist2(p.x, p.y, q.x, q.y) / 4;
    FlagDegenerate(e) = std::fabs(n1.clearance - n2.clearance) <= kZero || length <= kZero;
    data.v0 = length > 0 ? dx / length : 0;
    data.v1 = length > 0 ? dy / length : 0;
    data.dirty = 0;
}

// Finds the point of the edge at distance r from both sites. Its distance from the sites' midpoint
// is sqrt(r * r - q), so t is the step from the lower node. Sites 6 apart give q = 9; from a lower
// node with clearance 3, r = 5 gives t = 4 - 0 = 4.
void VDState::EvalPntPntBisector(int e, double r, double& x, double& y)
{
    const VDEdgeData& data = edgeData[e];
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    if (FlagDegenerate(e)) {
        x = (n1.x + n2.x) / 2;
        y = (n1.y + n2.y) / 2;
        return;
    }
    const VDNode& lo = data.smallerEnd ? n2 : n1;
    const double q = data.v2;
    const double t = std::sqrt(std::max(0.0, r * r - q)) - std::sqrt(std::max(0.0, lo.clearance * lo.clearance - q));
    x = lo.x + data.v0 * t;
    y = lo.y + data.v1 * t;
}

void VDState::PrepareSegSegBisector(int e)
{
    VDEdgeData& data = edgeData[e];
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    data.smallerEnd = n2.clearance < n1.clearance ? 1 : 0;
    const VDNode& lo = data.smallerEnd ? n2 : n1;
    const VDNode& hi = data.smallerEnd ? n1 : n2;
    // Here v0 and v1 hold the whole vector between the nodes, not a unit direction, because the
    // evaluation scales it by a fraction.
    data.v0 = hi.x - lo.x;
    data.v1 = hi.y - lo.y;
    FlagDegenerate(e) = std::fabs(n1.clearance - n2.clearance) <= kZero;
    data.dirty = 0;
}

void VDState::EvalSegSegBisector(int e, double r, double& x, double& y)
{
    const VDEdgeData& data = edgeData[e];
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    const VDNode& lo = data.smallerEnd ? n2 : n1;
    const VDNode& hi = data.smallerEnd ? n1 : n2;
    // An exact match returns the node's own coordinates, so no rounding separates the result from
    // the node.
    if (r == lo.clearance) {
        x = lo.x, y = lo.y;
        return;
    }
    if (r == hi.clearance) {
        x = hi.x, y = hi.y;
        return;
    }
    double f;
    if (FlagDegenerate(e)) {
        // With nearly equal clearances the division below would be unstable, so the range is cut
        // into ten steps and the middle of one is used. An r at 0.35 of the range stops at k = 4
        // and gives f = 0.35.
        const double t = (hi.clearance - lo.clearance) * 0.1;
        int i = 1;
        if (r > lo.clearance + t) {
            i = 11;
            for (int k = 2; k <= 11; ++k)
                if (lo.clearance + t * k >= r) {
                    i = k;
                    break;
                }
        }
        f = (i - 0.5) / 10;
    } else {
        // Clearance grows linearly along this bisector: with 2 and 6 at the nodes, r = 3 gives f =
        // 0.25.
        f = (r - lo.clearance) / (hi.clearance - lo.clearance);
    }
    x = lo.x + f * data.v0;
    y = lo.y + f * data.v1;
}

void VDState::CreateParabolaData(int e)
{
    VDEdgeData& data = edgeData[e];
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    int point, seg;
    if (sideKinds.kind1 == SiteSeg) {
        seg = edge.site1, point = edge.site2;
    } else {
        Warning("CreateParabolaData(): in else branch!\n");
        seg = edge.site2, point = edge.site1;
    }
    const VDInputSegment& S = segments[seg];
    const VDInputPoint& P = points[point];
    const VDNode& n1 = nodes[edge.node1];
    const VDNode& n2 = nodes[edge.node2];
    const VDNode& far = n1.clearance > n2.clearance ? n1 : n2;
    const double p = S.a * P.x + S.b * P.y + S.c;
    // orient turns the segment's normal towards the point site. If the point lies on the line, the
    // node with the larger clearance decides the direction.
    double orient = p < 0 ? -1 : 1;
    if (std::fabs(p) <= kZero)
        orient = S.a * far.x + S.b * far.y + S.c < 0 ? -1 : 1;
    const double nx = orient * S.a, ny = orient * S.b;
    // v0 and v1 are the foot of the perpendicular from the point to the segment's line, the origin
    // EvalParabola measures from.
    data.v0 = P.x - p * S.a;
    data.v1 = P.y - p * S.b;
    data.v2 = p;
    data.orient = (int8_t)orient;
    const double tx = ny, ty = -nx;
    // The sign selects the arm of the parabola that holds the higher node, and it applies to the
    // whole edge.
    data.sign = tx * (far.x - P.x) + ty * (far.y - P.y) < 0 ? -1 : 1;
    FlagDegenerate(e) = std::fabs(n1.clearance - n2.clearance) <= kZero;
    data.dirty = 0;
}

void VDState::EvalParabola(int e, int, double r, double& x, double& y)
{
    const VDEdgeData& data = edgeData[e];
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    if (FlagDegenerate(e)) {
        x = (nodes[edge.node1].x + nodes[edge.node2].x) / 2;
        y = (nodes[edge.node1].y + nodes[edge.node2].y) / 2;
        return;
    }
    const VDInputSegment& S = segments[sideKinds.kind1 == SiteSeg ? edge.site1 : edge.site2];
    const double nx = data.orient * S.a, ny = data.orient * S.b;
    const double tx = ny, ty = -nx;
    const double p = std::fabs(data.v2);
    // No point of the parabola is closer to the sites than p / 2, so a smaller r yields the apex.
    if (2 * r < p) {
        x = data.v0 + p / 2 * nx;
        y = data.v1 + p / 2 * ny;
        return;
    }
    // A point at height r above the line and at distance r from the site satisfies w * w + (r - p)
    // * (r - p) = r * r, so w * w = p * (2 * r - p). For p = 2 and r = 5, w is 4. With p = 0 it
    // stays 0 and the result moves straight along the normal.
    const double w = data.sign * std::sqrt(p * (2 * r - p));
    x = data.v0 + r * nx + w * tx;
    y = data.v1 + r * ny + w * ty;
}

} // namespace vd
