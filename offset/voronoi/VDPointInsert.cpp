// Point insertion: one point site added to the diagram of points, by deleting the tree of nodes
// whose empty circles it violates and closing its new region in their place.
#include <cfloat>
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

void VDState::ResetPointMarks()
{
    for (int site : touchedSites)
        points[site].mark = 0;
    touchedSites.clear();
    for (int n : visitedNodes)
        nodes[n].status = 0;
    visitedNodes.clear();
}

void VDState::InsertPointIntoVD(int p)
{
    const double x = points[p].x, y = points[p].y;
    double d2 = DBL_MAX;
    int q;
    bool entered = false;
    if (search.gridActive) {
        q = search.GridNearestInCell(p, d2);
        entered = d2 > kZeroSq && search.gridActive;
        if (d2 > kZeroSq && search.gridActive) {
            VDIndexAnswer answer;
            if ((search.Indexed(p) && search.IndexAnswerAtBuild(p, answer)) || search.AnswerFoundAhead(p, answer))
                q = answer.point, d2 = answer.d2;
            else
                q = search.GridNearestRing(p, q, d2);
        }
    } else {
        q = search.NearestInsertedPoint(p, d2);
    }
    if (q < 0) {
        // Nothing inserted yet to start from: the diagram cannot take this point.
        errorFlag = 1;
        FatalExit(3);
    }
    if (d2 >= -kZeroSq && d2 <= kZeroSq) {
        if (entered)
            search.RemoveLastGridPoint(p);
        // A repeat is no candidate for later points, whichever search found it.
        if (search.Indexed(p))
            search.IndexSkip(p);
        if (points[p].x == points[q].x && points[p].y == points[q].y) {
            points[p].removed = 1;
            inputModified = 1;
            if (segmentCount > 0 || arcCount > 0 || approxArcCount > 0)
                MergePointUses(p, q, false);
            if (!restartRequested)
                ++insertedCoincident;
        } else {
            IntersectWarning("pnt", p, "pnt", q);
            MergePoints(p, q);
            numericProblem = 1;
        }
        return;
    }
    search.AheadStep();
    const int start = FindPointStartNode(q, x, y, p);
    if (start < 0)
        return;
    search.AheadStep();
    nodes[start].status = 2;
    int e[3];
    e[0] = nodes[start].edge;
    e[1] = Ccw(e[0], start);
    e[2] = Ccw(e[1], start);
    const int a = edges[e[0]].site1, b = edges[e[0]].site2;
    const int c = edges[e[1]].site1 != a && edges[e[1]].site1 != b ? edges[e[1]].site1 : edges[e[1]].site2;
    for (int site : {a, b, c})
        if (site >= 0) {
            points[site].mark = 1;
            Push(touchedSites, site);
        }
    VDPiece piece[3];
    for (int k = 0; k < 3; ++k) {
        piece[k] = UpdateRecursivePnt(p, start, e[k]);
        if (restartRequested)
            return;
    }
    int last = -1;
    for (int k = 0; k < 3; ++k) {
        const VDPiece& earlier = piece[k];
        const VDPiece& later = piece[(k + 1) % 3];
        const int s = SideSite(earlier.lastEdge, earlier.lastNode);
        search.AheadStep();
        last = NewEdge(earlier.lastNode, later.firstNode, p, s, SitePnt, SitePnt);
        if (s >= 0)
            points[s].vdEdge = last;
        LinkJoin(last, earlier.lastEdge, earlier.lastNode, later.firstEdge, later.firstNode);
    }
    DeleteNode(start);
    points[p].vdEdge = last;
    ResetPointMarks();
}

// The node of q's region that (x, y) violates most, by the ratio of squared distance to squared
// clearance; -1 when it violates none.
int VDState::MostViolatedNode(int q, double x, double y) const
{
    const int first = points[q].vdEdge;
    int best = -1;
    double bestD2 = 1, bestR2 = 0;
    int e = first, v = RegionFirstNode(q, first);
    do {
        const VDNode& n = nodes[v];
        const double d2 = Dist2(x, y, n.x, n.y);
        const double r2 = n.clearance;
        // Selects, not branches: whether a node is violated, and which end of an edge the walk
        // stands on, are coin tosses around a region.
        const bool take = (d2 < r2) & (d2 * bestR2 < bestD2 * r2);
        best = take ? v : best;
        bestD2 = Pick(take, d2, bestD2);
        bestR2 = Pick(take, r2, bestR2);
        e = Ccw(e, v);
        // v is an end of the edge that turns about it, so the other end is what v leaves of the two.
        v ^= edges[e].node1 ^ edges[e].node2;
    } while (e != first && e >= 0);
    return best;
}

int VDState::RegionFirstNode(int q, int e) const
{
    // Points go in before any other site, and every side of the diagram that has a site then has a
    // point (the frame's outer sides have none, -1): the site index alone tells the side, and the
    // kinds table, one more random load, need not be read.
    return edges[e].site2 == q ? edges[e].node2 : edges[e].node1;
}

int VDState::FindPointStartNode(int q, double x, double y, int p)
{
    int best = MostViolatedNode(q, x, y);
    if (best >= 0)
        return best;
    const int first = points[q].vdEdge;
    errorFlag = 1;
    if (CheckAround(p, SitePnt, true) || restartRequested)
        return -1;
    double bestValue = -DBL_MAX;
    int e = first, v = RegionFirstNode(q, first);
    do {
        const VDNode& n = nodes[v];
        const double value = std::sqrt(n.clearance) - std::sqrt(Dist2(x, y, n.x, n.y));
        if (value > bestValue) {
            bestValue = value;
            best = v;
        }
        e = Ccw(e, v);
        v = OtherNode(e, v);
    } while (e != first && e >= 0);
    return best;
}

VDPiece VDState::UpdateRecursivePnt(int p, int b, int c)
{
    const int n = OtherNode(c, b);
    VDNode& node = nodes[n];
    if (node.status == 0) {
        // The circle test comes first: a node outside the new point's circle is kept whatever the
        // tree rules say, and most nodes met are such nodes, so their neighbours need not be read.
        const bool violated = node.clearance > Dist2(points[p].x, points[p].y, node.x, node.y);
        const int f = Ccw(c, n), g = Cw(c, n);
        bool stays = false;
        int o = -1;
        if (violated) {
            o = SideSite(f, n);
            stays = o < 0 || points[o].mark || nodes[OtherNode(f, n)].status == 2 || nodes[OtherNode(g, n)].status == 2;
        }
        if (violated && !stays) {
            points[o].mark = 1;
            Push(touchedSites, o);
            nodes[n].status = 2;
            const VDPiece A = UpdateRecursivePnt(p, n, f);
            if (restartRequested)
                return A;
            const VDPiece B = UpdateRecursivePnt(p, n, g);
            if (restartRequested)
                return B;
            const int s = SideSite(A.lastEdge, A.lastNode);
            const int m = NewEdge(A.lastNode, B.firstNode, p, s, SitePnt, SitePnt);
            LinkJoin(m, A.lastEdge, A.lastNode, B.firstEdge, B.firstNode);
            if (s >= 0)
                points[s].vdEdge = m;
            DeleteEdge(c);
            DeleteNode(n);
            return VDPiece{A.firstEdge, B.lastEdge, A.firstNode, B.lastNode};
        }
        if (!violated) {
            nodes[n].status = 1;
            Push(visitedNodes, n);
        }
    }
    const int s1 = edges[c].site1, s2 = edges[c].site2;
    search.AheadStep();
    double x, y, r2;
    if (!PntPntPntCntr(p, s1, s2, x, y, r2)) {
        errorFlag = 1;
        for (int site : {p, s1, s2})
            if (CheckAround(site, SitePnt, false) || restartRequested)
                return VDPiece{c, c, -1, -1};
        Warning("UpdateRecursivePnt() - VD node not computed!");
        errorFlag = 1;
    }
    const int m = NewNode(x, y, r2, true);
    nodes[m].status = 1;
    Push(visitedNodes, m);
    MoveEdgeEnd(c, b, m);
    return VDPiece{c, c, m, m};
}

} // namespace vd
