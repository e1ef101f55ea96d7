// The rebuild around a new segment: walks the tree of deleted nodes from the start node, cuts every
// edge that leaves it at the new node between its two sites and the segment, and joins the new
// nodes of neighbouring branches by edges of the segment.
#include <algorithm>
#include <cmath>

#include "offset/voronoi/VDState.h"

namespace vd {

void VDState::UseKeptNodeAsCenter(int e, double& x, double& y, double& r)
{
    const VDNode& kept = nodes[KeptEnd(e)];
    x = kept.x;
    y = kept.y;
    r = kept.clearance;
    desperateMode = 1;
}

bool VDState::OffSitesAt(double x, double y, double r, int e, int s, int kind) const
{
    const double allowed = offSiteTolerance * std::max(1.0, r);
    const auto off = [&](int site, int siteKind) {
        return (siteKind == SitePnt || siteKind == SiteSeg) && site >= 0 &&
               std::fabs(SiteDistanceOf(site, siteKind, x, y) - r) > allowed;
    };
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    return off(edge.site1, sideKinds.kind1) || off(edge.site2, sideKinds.kind2) || off(s, kind);
}

VDPiece VDState::UpdateRecursive(int s, int kind, int b, int c)
{
    const int n = OtherNode(c, b);
    if (nodes[n].status != 2) {
        if (nodes[n].status != 4)
            nodes[n].status = 0;
        double x, y, r;
        bool problem = false;
        int pointIndex = -1;
        const bool found = ComputeCenter(c, s, kind, x, y, r, problem, pointIndex);
        if (restartRequested)
            return VDPiece{c, c, -1, -1};
        if (!found) {
            if (CheckAround(s, kind, true) || restartRequested)
                return VDPiece{c, c, -1, -1};
            Warning("UpdateRecursive() - desperate mode (center)!");
            errorFlag = 1;
            UseKeptNodeAsCenter(c, x, y, r);
            pointIndex = -1;
        } else if (problem) {
            if (CheckAround(s, kind, false) || restartRequested)
                return VDPiece{c, c, -1, -1};
        }
        const int m = NewNode(x, y, r);
        // Its three sites are at hand now; the check at the end of the stage reads only the
        // nodes that were off them or came from a fallback.
        if (!found || problem || OffSitesAt(x, y, r, c, s, kind))
            Push(suspectNodes, m);
        if (pointIndex >= 0) {
            nodeSites[m] = pointIndex;
            points[pointIndex].vdNode = m;
            points[pointIndex].hasNode = 1;
        }
        MoveEdgeEnd(c, b, m);
        return VDPiece{c, c, m, m};
    }
    VDPiece piece;
    if (nodes[n].degree2) {
        piece = UpdateRecursive(s, kind, n, Ccw(c, n));
        if (restartRequested)
            return piece;
    } else {
        const int f = Ccw(c, n), g = Cw(c, n);
        const VDPiece A = UpdateRecursive(s, kind, n, f);
        if (restartRequested)
            return A;
        const VDPiece B = UpdateRecursive(s, kind, n, g);
        if (restartRequested)
            return B;
        const int t = SideSite(A.lastEdge, A.lastNode);
        const int tKind = SideKind(A.lastEdge, A.lastNode);
        const int m = NewEdge(A.lastNode, B.firstNode, s, t, kind, tKind);
        LinkJoin(m, A.lastEdge, A.lastNode, B.firstEdge, B.firstNode);
        SetSiteEdge(t, tKind, m);
        piece = VDPiece{A.firstEdge, B.lastEdge, A.firstNode, B.lastNode};
    }
    DeleteEdge(c);
    DeleteNode(n);
    return piece;
}

} // namespace vd
