// Segment insertion: the tree of nodes whose empty circles the new segment violates, grown from
// the most violated node at one end to the other end, with the regions of point sites it would
// swallow kept and its loops broken, then the rebuild and the foot nodes of the new region.
//
// Every conflict test compares against segEps, which starts strict and is relaxed step by step
// when a topological condition fails; when relaxing no longer helps a fallback forces a usable
// configuration (desperate mode), after the input check has had its chance to restart the run.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

// The nodes around a site's region in walk order, with the edge by which each is reached.
struct RegionStep {
    // The walked edge, and the end of it at which the walk turns. A region's first step need not
    // start at any particular corner, as it depends on the edge the site has on record.
    int edge, node;
};

// Collects the boundary of one site's region by turning counterclockwise at each node reached. The
// site is matched by index and kind together, because a point and a segment can carry the same
// index. The output is emptied first, so a site without an edge yields an empty walk, and a
// boundary that ends in a dead end yields the part up to there.
void SiteRegionWalk(const VDState& st, int site, int kind, int first, std::vector<RegionStep>& out)
{
    out.clear();
    if (first < 0)
        return;
    const VDEdge& e0 = st.edges[first];
    const VDEdgeKinds& e0Kinds = st.edgeKinds[first];
    int e = first;
    // The starting direction decides which of the two regions beside the edge the turns go round:
    // towards node2 when the site is on side 2, otherwise towards node1.
    int v = e0.site2 == site && e0Kinds.kind2 == kind ? e0.node2 : e0.node1;
    // A walk never needs more steps than there are edges; the bound guards a damaged diagram.
    for (int guard = 0; guard <= st.edgeCount; ++guard) {
        // Stored before the link is looked up, so the node at a dead end is still reported.
        out.push_back({e, v});
        const VDEdge& edge = st.edges[e];
        const int next = edge.node1 == v ? edge.ccw1 : edge.ccw2;
        if (next < 0)
            return;
        v = st.edges[next].node1 == v ? st.edges[next].node2 : st.edges[next].node1;
        e = next;
        if (e == first)
            return;
    }
}

} // namespace

// Distance from the node to the segment less the node's clearance. A negative value means the
// segment cuts into the node's empty circle: 3 away with clearance 5 gives -2, a conflict; 6 away
// gives 1, none.
double VDState::NodeSegValue(int n, int s) const
{
    const VDNode& node = nodes[n];
    const double t = Projection(s, node.x, node.y);
    // Beyond either end the nearest part of the segment is its endpoint, which is a site of its
    // own, so farDistance pushes the value up there. A negative segEps narrows the accepted span
    // at both ends and a positive one widens it.
    const double d =
        t >= -segEps && t <= segments[s].length + segEps ? std::fabs(LineValue(s, node.x, node.y)) : farDistance;
    return d - node.clearance;
}

// Loosens the tolerance by one step and reports whether it is still usable. From -1e-14 the steps
// are 0, 1e-14, 1e-13 and so on by tens to about 1e-7, after which it returns false. segEps is
// then left above the limit, so it has to be set afresh before the next series of tests.
bool VDState::RelaxSegEps()
{
    if (segEps < 0)
        segEps = 0;
    else if (segEps == 0)
        segEps = 1e-14;
    else {
        segEps *= 10;
        if (segEps > 1e-7)
            return false;
    }
    return true;
}

// Lists the edges at u counterclockwise and returns how many there are; out needs room for three.
// A ring that closes after two edges counts as two even without the degree2 flag.
int VDState::NodeEdges(int u, int* out)
{
    out[0] = nodes[u].edge;
    out[1] = Ccw(out[0], u);
    if (nodes[u].degree2)
        return 2;
    out[2] = Ccw(out[1], u);
    return out[2] == out[0] ? 2 : 3;
}

bool VDState::PointNearSegmentLine(int s, int p) const { return PointOnSegment(s, p); }

// Notes a point site whose region the conflict tree may enclose. Segments and points that already
// have a node on them are passed over. The entry is a candidate and may be repeated;
// PreserveSiteRegion decides whether the region is really swallowed.
void VDState::AddPreserve(int site, int kind)
{
    if (site < 0 || kind != SitePnt || points[site].hasNode)
        return;
    Push(preserveList, VDSiteRef{site, kind});
}

// ---------------------------------------------------------------------------- start node

double VDState::EvalNodeBeyondFoot(int E, int footNode, int, int s, int& node)
{
    // Every branch that leaves the node on E, followed past further nodes on E (the corner of
    // several segments at E carries one for each pair), ends at the first node off E.
    node = -1;
    // Stays at DBL_MAX, with node at -1, when no branch leads off E, so callers look at node
    // before they use the value.
    double best = DBL_MAX;
    const int first = nodes[footNode].edge;
    if (first < 0)
        return best;
    int e = first;
    for (int guard = 0; guard <= edgeCount; ++guard) {
        // from trails one node behind n, because OtherNode needs the end from which the new edge
        // is left.
        int from = footNode, along = e, n = OtherNode(e, footNode);
        // Passes over nodes that also lie on E, turning counterclockwise at each. It gives up on
        // returning to the foot node, on a dead end, or after as many steps as there are edges.
        for (int steps = 0; steps <= edgeCount && n != footNode && nodeSites[n] == E; ++steps) {
            const int next = Ccw(along, n);
            if (next < 0 || next == along)
                break;
            from = n;
            along = next;
            n = OtherNode(along, from);
        }
        if (n != footNode && nodeSites[n] != E) {
            const double value = NodeSegValue(n, s);
            if (value < best) {
                best = value;
                node = n;
            }
        }
        e = Ccw(e, footNode);
        if (e < 0 || e == first)
            break;
    }
    return best;
}

// Finds the lowest-valued node next to any node of the cluster on E. The node list doubles as the
// queue of a breadth-first search: nodes on E join it, and nodes off E are valued as branch ends.
double VDState::EvalClusterBranches(int E, int footNode, int s, int& node)
{
    // The nodes on E are linked by edges of length 0 between the segments that end there; the
    // branches leaving that cluster are as many as the sites around E, each met by a walk over the
    // whole cluster rather than by turning one way from the foot node.
    node = -1;
    double best = DBL_MAX;
    std::vector<int>& cluster = clusterNodes;
    cluster.clear();
    cluster.push_back(footNode);
    // The list grows while it is being read, hence the index and the size test on each round.
    for (size_t i = 0; i < cluster.size() && (int)i <= nodeCount; ++i) {
        const int c = cluster[i];
        const int first = nodes[c].edge;
        if (first < 0)
            continue;
        int e = first;
        for (int guard = 0; guard <= edgeCount; ++guard) {
            const int n = OtherNode(e, c);
            if (nodeSites[n] == E) {
                // Linked nodes on E see each other from both sides; without this test they would
                // be queued again and again.
                if (std::find(cluster.begin(), cluster.end(), n) == cluster.end())
                    cluster.push_back(n);
            } else {
                const double value = NodeSegValue(n, s);
                if (value < best) {
                    best = value;
                    node = n;
                }
            }
            e = Ccw(e, c);
            if (e < 0 || e == first)
                break;
        }
    }
    return best;
}

// Chooses the node at end E from which the tree is grown, preferring the most negative
// NodeSegValue among the nodes around E's region. bothEnds tells the caller that the node also
// borders the region of O, so one node can serve for both ends. Returns -1 when nothing fits;
// otherwise value holds the chosen node's value, which may be zero or more.
int VDState::FindSegStartNode(int E, int O, int s, bool& bothEnds, double& value)
{
    std::vector<RegionStep> walk;
    SiteRegionWalk(*this, E, SitePnt, points[E].vdEdge, walk);
    // Whether the edge separates the regions of the two endpoints, whichever side each is on.
    auto joins = [&](int e) {
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        return sideKinds.kind1 == SitePnt && sideKinds.kind2 == SitePnt &&
               ((edge.site1 == E && edge.site2 == O) || (edge.site1 == O && edge.site2 == E));
    };
    int best = -1;
    bool bestJoins = false, joinTaken = false;
    value = 0; // only a node in conflict beats this, unless it borders the other end
    for (const RegionStep& step : walk) {
        const int n = step.node;
        // Nodes lying on a site have no empty circle to violate; those on E are dealt with through
        // the foot node below.
        if (nodeSites[n] != -1)
            continue;
        const double v = NodeSegValue(n, s);
        // The node touches the border between E and O if either the edge into it or the next one
        // out of it is that border.
        const int next = Ccw(step.edge, n);
        const bool joining = joins(step.edge) || (next >= 0 && joins(next));
        if (joining) {
            // The first node on the border is accepted whatever its value, since it links the two
            // ends by itself; a later one has to be lower.
            if (v < value || !joinTaken) {
                best = n, value = v, bestJoins = true, joinTaken = true;
            }
        } else if (v < value) {
            best = n, value = v, bestJoins = false;
        }
    }
    bothEnds = best >= 0 && bestJoins;
    // The region walk gave no violated node, so look past the nodes lying on E. Such a result
    // replaces the earlier one when there was none or when it is lower.
    if ((best < 0 || value >= 0) && points[E].hasNode) {
        int beyond;
        const double v = EvalNodeBeyondFoot(E, points[E].vdNode, -1, s, beyond);
        if (beyond >= 0 && (best < 0 || v < value)) {
            best = beyond;
            value = v;
        }
        // The node beyond the foot was not tested for touching O's region, so the other end must
        // find a start of its own.
        bothEnds = false;
        // A node the segment does not violate cannot start its tree. Where several segments end at
        // E, the two branches of the foot may both miss the violated part of the diagram.
        if (clusterBranchSearch && (best < 0 || value >= 0)) {
            const double w = EvalClusterBranches(E, points[E].vdNode, s, beyond);
            if (beyond >= 0 && w < 0 && (best < 0 || w < value)) {
                best = beyond;
                value = w;
            }
        }
    }
    return best;
}

// Last resort when neither tolerance yields a start: the lower-valued end of E's edge is copied
// and the copy is split into that edge as the start. A tie goes to node1. Switches desperate mode
// on.
int VDState::ForceSegStartNode(int E, int s)
{
    const int e = points[E].vdEdge;
    // The values are taken at a fixed small tolerance and the caller's segEps is put back before
    // the diagram is changed.
    const double saved = segEps;
    segEps = 1e-14;
    const int n1 = edges[e].node1, n2 = edges[e].node2;
    // A node on E itself counts as 0: it loses to a violated node but beats one that the segment
    // leaves alone.
    const double v1 = nodeSites[n1] == E ? 0 : NodeSegValue(n1, s);
    const double v2 = nodeSites[n2] == E ? 0 : NodeSegValue(n2, s);
    segEps = saved;
    const int pick = v2 < v1 ? n2 : n1;
    const int copy = NewNode(nodes[pick].x, nodes[pick].y, nodes[pick].clearance);
    SplitEdge(e, copy, false);
    desperateMode = 1;
    return copy;
}

// ---------------------------------------------------------------------------- conflict tree

void VDState::GrowConflictTree(int e, int v, int s)
{
    // Status 0 means not yet tested, 1 tested and kept, 3 part of the tree that will be removed; 2
    // is used later by the loop search and is also carried by the nodes at infinity. Growth enters
    // nodes of status 0 alone.
    const VDInputSegment& seg = segments[s];
    auto otherSite = [&](int edge, int site) {
        return edges[edge].site1 == site ? std::pair<int, int>{edges[edge].site2, edgeKinds[edge].kind2}
                                         : std::pair<int, int>{edges[edge].site1, edgeKinds[edge].kind1};
    };
    // One branch is followed by the loop and the other by recursion, so a chain of nodes with two
    // edges needs no further stack.
    for (;;) {
        const int n = OtherNode(e, v);
        if (nodes[n].status != 0)
            return;
        // Every status given here is listed, so that the insertion can hand back a clean diagram.
        Push(visitedNodes, n);
        if (nodes[n].degree2) {
            // A split node that lies on a site is kept without a conflict test, which is what
            // holds a part of that site's region.
            if (nodeSites[n] != -1 || !InConflict(n, s)) {
                nodes[n].status = 1;
                return;
            }
            nodes[n].status = 3;
            const int next = Ccw(e, n);
            const int far = OtherNode(next, n);
            // The neighbour is already in the tree, so this edge closes a ring that may enclose
            // the region on either side of it. Both sites are noted, and growth ends.
            if (nodes[far].status == 3) {
                AddPreserve(edges[next].site1, edgeKinds[next].kind1);
                AddPreserve(edges[next].site2, edgeKinds[next].kind2);
                return;
            }
            if (nodes[far].status != 0)
                return;
            e = next;
            v = n;
            continue;
        }
        // A node on an end of the new segment has clearance 0 and touches the segment, so a
        // comparison would depend on rounding. It joins the tree unconditionally and growth stops
        // there.
        if (nodeSites[n] != -1 && (nodeSites[n] == seg.start || nodeSites[n] == seg.end)) {
            nodes[n].status = 3;
            return;
        }
        if (!InConflict(n, s)) {
            nodes[n].status = 1;
            return;
        }
        nodes[n].status = 3;
        const int f = Ccw(e, n), g = Cw(e, n);
        // z is the site between the two onward edges f and g, bordering both; otherSite gives the
        // one across either edge from it.
        const int z = SideSite(f, n), zKind = SideKind(f, n);
        const int ff = OtherNode(f, n), gg = OtherNode(g, n);
        // An onward neighbour already in the tree means a ring closes here. The site across that
        // edge may be enclosed, and z as well when both neighbours are in the tree.
        if (nodes[ff].status == 3) {
            const auto fo = otherSite(f, z);
            AddPreserve(fo.first, fo.second);
            if (nodes[gg].status == 3) {
                AddPreserve(z, zKind);
                const auto go = otherSite(g, z);
                AddPreserve(go.first, go.second);
            }
        } else if (nodes[gg].status == 3) {
            const auto go = otherSite(g, z);
            AddPreserve(go.first, go.second);
        }
        if (nodes[ff].status == 0)
            GrowConflictTree(f, n, s);
        // Read again on purpose: the recursion along f may have come round and marked gg in the
        // meantime.
        if (nodes[gg].status != 0)
            return;
        e = g;
        v = n;
    }
}

// Undoes one attempt of GrowConflictTree before it is repeated with a looser segEps. Marks 1 and 3
// go back to 0, and the walk goes on only past a 3, as growth did. A ring can lead back to the
// start node and clear it too; InsertSegIntoVD marks it again at the top of its loop.
void VDState::ClearConflictMarks(int e, int v)
{
    const int n = OtherNode(e, v);
    const int status = nodes[n].status;
    if (status != 1 && status != 3)
        return;
    nodes[n].status = 0;
    if (status == 1)
        return;
    const int f = Ccw(e, n);
    ClearConflictMarks(f, n);
    const int g = Cw(e, n);
    // At a node with two edges both turns give the same edge, which must not be followed twice.
    if (g != f)
        ClearConflictMarks(g, n);
}

// Turns the 2 marks left by FindConflictLoop back into 3, so the tree can be searched again after
// a split. The walk ends at the first node with another status, such as a kept split node.
void VDState::RemarkConflictTree(int e, int v)
{
    const int n = OtherNode(e, v);
    if (nodes[n].status != 2)
        return;
    nodes[n].status = 3;
    const int f = Ccw(e, n);
    RemarkConflictTree(f, n);
    const int g = Cw(e, n);
    if (g != f)
        RemarkConflictTree(g, n);
}

// Depth-first search of the tree for a ring. Nodes met get status 2, and meeting one of those
// again closes a ring at loopNode. On success loopEdges holds the path from the start, including
// the closing edge; on failure each call removes its own edge, but the 2 marks remain.
bool VDState::FindConflictLoop(int e, int v, int& loopNode)
{
    const int n = OtherNode(e, v);
    const int status = nodes[n].status;
    if (status == 2) {
        Push(loopEdges, e);
        loopNode = n;
        return true;
    }
    if (status != 3)
        return false;
    Push(loopEdges, e);
    nodes[n].status = 2;
    // Only the two turns away from e are tried, so the search does not mistake the edge it came by
    // for a ring.
    const int f = Ccw(e, n);
    if (FindConflictLoop(f, n, loopNode))
        return true;
    const int g = Cw(e, n);
    if (g != f && FindConflictLoop(g, n, loopNode))
        return true;
    loopEdges.pop_back();
    return false;
}

// Drops the stem that leads from u to the ring. With the path u-a, a-m, m-b, b-c, c-m the first
// edge touching m is number 1, so the ring starts at number 2. When m is u there is no stem and
// the ring starts with the touching edge itself.
void VDState::TrimLoopPath(int u, int m)
{
    // Stands for an empty ring unless an edge touching m is found; BreakConflictLoop then has
    // nothing to do.
    loopStart = (int)loopEdges.size();
    for (int i = 0; i < (int)loopEdges.size(); ++i) {
        const VDEdge& edge = edges[loopEdges[i]];
        if (edge.node1 == m || edge.node2 == m) {
            loopStart = m == u ? i : i + 1;
            return;
        }
    }
}

// A segment that crosses an inserted one is found by no failure of the insertion when the tree can
// go round the crossed segment's end (an endpoint just beside the new segment): the diagram would
// come out wrong near the crossing. Every segment whose region the tree reaches is therefore tested
// against the new one, and a crossing is split through the input check and the run restarted.
bool VDState::CrossesTreeSegment(int s)
{
    const VDInputSegment& seg = segments[s];
    // A proper crossing needs the ends of each segment strictly on opposite sides of the other's
    // line. Signs 1 and -1 give -1 and pass; a shared end, or one within 1e-14 of the line, counts
    // as 0 and rules the crossing out, so segments that merely touch are not reported.
    auto crosses = [&](int t) {
        const VDInputSegment& other = segments[t];
        const int ends[2][2] = {{other.start, other.end}, {seg.start, seg.end}};
        const int lines[2] = {s, t};
        for (int k = 0; k < 2; ++k) {
            int sign[2];
            for (int j = 0; j < 2; ++j) {
                const int p = ends[k][j];
                sign[j] = IsSegEnd(lines[k], p) ? 0 : SignOf(LineValue(lines[k], points[p].x, points[p].y), 1e-14);
            }
            if (sign[0] * sign[1] >= 0)
                return false;
        }
        return true;
    };
    int found = -1;
    std::vector<int>& tested = crossTested;
    tested.clear();
    for (int n : visitedNodes) {
        if (found >= 0)
            break;
        // visitedNodes also holds kept nodes and nodes of abandoned attempts; the present status
        // tells which belong to the tree.
        if (nodes[n].status != 3)
            continue;
        int ne[3];
        const int count = NodeEdges(n, ne);
        for (int k = 0; k < count && found < 0; ++k) {
            const VDEdge& edge = edges[ne[k]];
            const VDEdgeKinds& sideKinds = edgeKinds[ne[k]];
            for (int j = 0; j < 2; ++j) {
                const int t = j == 0 ? edge.site1 : edge.site2;
                const int kind = j == 0 ? sideKinds.kind1 : sideKinds.kind2;
                if (kind != SiteSeg || t == s || segments[t].mark)
                    continue;
                // The mark keeps a segment that borders many tree nodes from being tested more
                // than once.
                segments[t].mark = 1;
                tested.push_back(t);
                if (crosses(t)) {
                    found = t;
                    break;
                }
            }
        }
    }
    // The marks are shared scratch on the segments and have to be back at 0 before any return, or
    // the next call would skip these segments.
    for (int t : tested)
        segments[t].mark = 0;
    if (found < 0)
        return false;
    // The pair is recorded for the input check. True from that check makes InsertSegIntoVD give up
    // this insertion; false lets it continue.
    SetLastPair(s, SiteSeg, found, SiteSeg);
    return CheckAround(s, SiteSeg, false);
}

// ---------------------------------------------------------------------------- keeping regions

bool VDState::PreserveSiteRegion(int z, int kind, int s)
{
    // Makes sure the region of z keeps at least one node outside the tree, adding one if needed.
    // False means either that restartRequested is set or that no place was found at this segEps,
    // in which case the caller relaxes it and asks again.
    std::vector<RegionStep> walk;
    SiteRegionWalk(*this, z, kind, points[z].vdEdge, walk);
    // One surviving node is enough. This also settles a site that was listed twice, once its first
    // entry has left a kept node.
    for (const RegionStep& step : walk)
        if (nodes[step.node].status != 3)
            return true;
    const VDInputSegment& seg = segments[s];
    // For an end of the new segment the node already lying on it is doubled on the walked edge.
    // The copy gets status 1, so it stays out of the tree, and it becomes the point's recorded
    // node.
    if (z == seg.start || z == seg.end) {
        for (const RegionStep& step : walk) {
            if (nodeSites[step.node] != z)
                continue;
            const int m = NewNode(nodes[step.node].x, nodes[step.node].y, 0);
            SplitEdge(step.edge, m, false);
            nodes[m].status = 1;
            nodeSites[m] = z;
            points[z].vdNode = m;
            points[z].vdEdge = step.edge;
            points[z].hasNode = 1;
            return true;
        }
        return false;
    }
    // A point on the new segment has no spot on the far side to keep, so the case goes to the
    // input check, which may ask for a restart.
    if (PointOnSegment(s, z)) {
        SetLastPair(s, SiteSeg, z, SitePnt);
        if (CheckAround(s, SiteSeg, true))
            restartRequested = 1;
        return false;
    }
    const double zx = points[z].x, zy = points[z].y;
    // The ray from z runs at right angles to the segment and away from it. Any spot on it is
    // nearer to z than to the segment: with z 2 above the line, a spot 3 further out is 3 from z
    // and 5 from the line. A node placed there is therefore not violated.
    const double side = LineValue(s, zx, zy) > 0 ? 1.0 : -1.0;
    const double dx = side * seg.a, dy = side * seg.b;
    for (const RegionStep& step : walk) {
        const VDEdge& edge = edges[step.edge];
        const VDNode& n1 = nodes[edge.node1];
        const VDNode& n2 = nodes[edge.node2];
        // Only an edge whose ends project to different sides of z can be crossed by that ray. Ends
        // with no clearance are ruled out too.
        const int s1 = SignOf(Projection(s, n1.x, n1.y) - Projection(s, zx, zy), kZero);
        const int s2 = SignOf(Projection(s, n2.x, n2.y) - Projection(s, zx, zy), kZero);
        if (s1 * s2 >= 0 || n1.clearance <= kZero || n2.clearance <= kZero)
            continue;
        double x, y, r;
        // The crossing must also lie between the edge's nodes within segEps, which is what a
        // relaxed retry changes.
        if (IntersectRayBisector(z, dx, dy, step.edge, x, y, r) && NodesStraddle(step.edge, x, y, false, segEps)) {
            const int m = NewNode(x, y, r);
            SplitEdge(step.edge, m, true);
            return true;
        }
        if (restartRequested)
            return false;
    }
    return false;
}

// Used when relaxing has run out: the region's node farthest from the line of s is copied and
// split into its edge, so that something of the region remains. It sets errorFlag even when the
// walk is empty and nothing can be added.
void VDState::ForcePreserveSiteRegion(int z, int kind, int s)
{
    errorFlag = 1;
    std::vector<RegionStep> walk;
    SiteRegionWalk(*this, z, kind, points[z].vdEdge, walk);
    int pick = -1;
    // Below any absolute distance, so a node right on the line can still be picked.
    double best = -1;
    for (int i = 0; i < (int)walk.size(); ++i) {
        const VDNode& n = nodes[walk[i].node];
        const double value = std::fabs(LineValue(s, n.x, n.y));
        if (value > best) {
            best = value;
            pick = i;
        }
    }
    if (pick < 0)
        return;
    const VDNode& n = nodes[walk[pick].node];
    const int m = NewNode(n.x, n.y, n.clearance);
    SplitEdge(walk[pick].edge, m, true);
    desperateMode = 1;
}

// ---------------------------------------------------------------------------- loops

bool VDState::BreakConflictLoop(int s)
{
    const VDInputSegment& seg = segments[s];
    const int count = (int)loopEdges.size();
    // An empty ring counts as broken.
    if (loopStart >= count)
        return true;
    // Same rule as in NodeSegValue: a point that projects outside the segment counts as far away.
    auto pointDistance = [&](int p) {
        const double t = Projection(s, points[p].x, points[p].y);
        return t >= -segEps && t <= seg.length + segEps ? std::fabs(LineValue(s, points[p].x, points[p].y))
                                                        : farDistance;
    };
    for (int i = loopStart; i < count; ++i) {
        const int e = loopEdges[i];
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        // The ray needs a point site to start from. Between two points the one nearer to the
        // segment is taken, site1 on a tie; an edge between two segments offers none and is
        // skipped.
        int f = -1;
        if (sideKinds.kind1 == SitePnt && sideKinds.kind2 == SitePnt)
            f = pointDistance(edge.site2) < pointDistance(edge.site1) ? edge.site2 : edge.site1;
        else if (sideKinds.kind1 == SitePnt)
            f = edge.site1;
        else if (sideKinds.kind2 == SitePnt)
            f = edge.site2;
        if (f < 0)
            continue;
        const double fx = points[f].x, fy = points[f].y;
        double rx, ry;
        std::function<double(double, double)> test;
        if (f == seg.start || f == seg.end) {
            // At an end of the segment the ray runs along the segment's own line, in opposite
            // directions for the two ends. An edge can cross it only if its nodes lie on different
            // sides of that line, so LineValue serves as the test.
            const double along = f == seg.start ? -1.0 : 1.0;
            rx = along * seg.b, ry = -along * seg.a;
            test = [&](double x, double y) { return LineValue(s, x, y); };
        } else {
            if (PointOnSegment(s, f)) {
                SetLastPair(s, SiteSeg, f, SitePnt);
                if (CheckAround(s, SiteSeg, true))
                    restartRequested = 1;
                return false;
            }
            // For any other point the ray is the one used in PreserveSiteRegion, and the test
            // compares projections with that of f.
            const double side = LineValue(s, fx, fy) > 0 ? 1.0 : -1.0;
            rx = side * seg.a, ry = side * seg.b;
            const double pf = Projection(s, fx, fy);
            // pf is captured by value because it goes out of scope at the end of this block while
            // test is still called below.
            test = [&, pf](double x, double y) { return Projection(s, x, y) - pf; };
        }
        const VDNode& n1 = nodes[edge.node1];
        const VDNode& n2 = nodes[edge.node2];
        // Both ends must be on the searched part of the tree and have a clearance, otherwise a
        // split here would not cut the ring.
        if (n1.status != 2 || n2.status != 2 || n1.clearance <= kZero || n2.clearance <= kZero)
            continue;
        if (SignOf(test(n1.x, n1.y), kZero) * SignOf(test(n2.x, n2.y), kZero) >= 0)
            continue;
        double x, y, r;
        if (IntersectRayBisector(f, rx, ry, e, x, y, r) && NodesStraddle(e, x, y, false, segEps)) {
            const int m = NewNode(x, y, r);
            // The new node interrupts the ring at a spot the segment does not violate; the caller
            // then searches again for further rings.
            SplitEdge(e, m, true);
            return true;
        }
        if (restartRequested)
            return false;
    }
    return false;
}

// Counterpart of ForcePreserveSiteRegion for rings: of all nodes on the ring, the one farthest
// from the line of s is copied into its edge. With an empty ring only errorFlag is set.
void VDState::ForceBreakConflictLoop(int s)
{
    errorFlag = 1;
    int pickEdge = -1, pickNode = -1;
    double best = -1;
    for (int i = loopStart; i < (int)loopEdges.size(); ++i) {
        const int e = loopEdges[i];
        for (int n : {edges[e].node1, edges[e].node2}) {
            const double value = std::fabs(LineValue(s, nodes[n].x, nodes[n].y));
            if (value > best) {
                best = value;
                pickEdge = e;
                pickNode = n;
            }
        }
    }
    if (pickEdge < 0)
        return;
    const int m = NewNode(nodes[pickNode].x, nodes[pickNode].y, nodes[pickNode].clearance);
    SplitEdge(pickEdge, m, true);
    desperateMode = 1;
}

// ---------------------------------------------------------------------------- foot nodes

void VDState::InsertFootNode(int e, int s, int p)
{
    // Splits the edge between s and p where the distance to both is smallest. For an end of s that
    // is the point itself, with clearance 0; for any other point it is the spot halfway between p
    // and the line.
    const VDInputSegment& seg = segments[s];
    const double px = points[p].x, py = points[p].y;
    const VDNode& n1 = nodes[edges[e].node1];
    const VDNode& n2 = nodes[edges[e].node2];
    if (p == seg.start || p == seg.end) {
        if (points[p].hasNode) {
            // A point that has a node gets another only where the edge really runs through it, its
            // ends lying in opposing directions. Offsets (-1,0) and (2,0) give -2 and pass; (1,0)
            // and (2,0) give 2 and are refused.
            const double dot = (n1.x - px) * (n2.x - px) + (n1.y - py) * (n2.y - py);
            if (!(n1.clearance > kZero && n2.clearance > kZero && dot < 0))
                return;
        }
        const int m = NewNode(px, py, 0);
        SplitEdge(e, m, false);
        nodes[m].status = 0;
        nodeSites[m] = p;
        // The newest node replaces the recorded one, and later searches around this point start
        // from it.
        points[p].vdNode = m;
        points[p].vdEdge = e;
        points[p].hasNode = 1;
        return;
    }
    const double along = Projection(s, px, py);
    const int s1 = SignOf(Projection(s, n1.x, n1.y) - along, kZero);
    const int s2 = SignOf(Projection(s, n2.x, n2.y) - along, kZero);
    // Both ends project to the same side of p, so the spot is not on this edge.
    if (s1 * s2 > 0)
        return;
    if (s1 * s2 == 0 && (n1.clearance <= kZero || n2.clearance <= kZero))
        return;
    // With p 4 above the line h is 2, and the node lands 2 above the line, 2 from p and 2 from the
    // segment. The sign of h moves it towards the line from either side.
    const double h = LineValue(s, px, py) / 2;
    // If one end projects exactly onto p it already is the wanted node, so nothing is added unless
    // p lies practically on the line.
    if (s1 * s2 < 0 || std::fabs(h) <= kZero) {
        const int m = NewNode(px - seg.a * h, py - seg.b * h, std::fabs(h));
        SplitEdge(e, m, false);
    }
}

// ---------------------------------------------------------------------------- the insertion

void VDState::InsertSegIntoVD(int s)
{
    // The steps depend on their order: the tree must be complete before regions are kept, every
    // region must be settled before rings are broken, and the rebuild needs a tree without rings.
    // The early returns belong to the input check or a requested restart and leave test marks
    // behind.
    const int P = segments[s].start, Q = segments[s].end;
    // Looks for a start at end E, first strictly with -1e-11 and then with 1e-14. If both fail the
    // input check goes first, and -1 tells the caller to stop; otherwise a start is forced.
    auto startNode = [&](int E, int O, bool& both) {
        double value;
        segEps = -1e-11;
        int node = FindSegStartNode(E, O, s, both, value);
        if (node < 0) {
            segEps = 1e-14;
            node = FindSegStartNode(E, O, s, both, value);
        }
        // A start that the segment does not violate may leave part of the conflict unreached. The
        // count makes CountSuspectNodesOffSites look at the whole diagram if the suspects show
        // nothing.
        if (node >= 0 && value >= 0 && !both)
            ++outsideStarts;
        if (node < 0) {
            if (CheckAround(s, SiteSeg, true) || restartRequested)
                return -1;
            Warning("InsertSegIntoVD() - desperate mode for MVN");
            errorFlag = 1;
            node = ForceSegStartNode(E, s);
            both = false;
        }
        return node;
    };
    bool bothEnds = false;
    int u = startNode(P, Q, bothEnds);
    if (u < 0)
        return;
    nodes[u].status = 0;
    int w = u;
    if (!bothEnds) {
        bool ignored;
        w = startNode(Q, P, ignored);
        if (w < 0)
            return;
        // Growth stops at any node with a status other than 0, so the target has to be 0 to be
        // reachable.
        if (w != u)
            nodes[w].status = 0;
    }
    preserveList.clear();
    visitedNodes.clear();
    // Growth lists only the nodes it moves to, so the two starts are entered by hand to have their
    // marks cleared at the end.
    Push(visitedNodes, u);
    Push(visitedNodes, w);
    int ue[3];
    int ueCount = NodeEdges(u, ue);
    segEps = -1e-14;
    for (;;) {
        nodes[u].status = 3;
        for (int k = 0; k < ueCount; ++k)
            GrowConflictTree(ue[k], u, s);
        // The tree has to link both ends. When one node serves both, w is u and the first pass is
        // enough.
        if (nodes[w].status == 3)
            break;
        if (!RelaxSegEps()) {
            if (CheckAround(s, SiteSeg, true) || restartRequested)
                return;
            Warning("InsertSegIntoVD() - desperate mode (path)");
            nodes[w].status = 0;
            // The link is given up and the insertion goes on with the tree as grown from u.
            w = u;
            desperateMode = errorFlag = 1;
            break;
        }
        // The candidates belong to the tree about to be discarded.
        preserveList.clear();
        for (int k = 0; k < ueCount; ++k)
            ClearConflictMarks(ue[k], u);
    }
    if (CrossesTreeSegment(s))
        return;
    for (size_t i = 0; i < preserveList.size(); ++i) {
        const VDSiteRef entry = preserveList[i];
        // Each site starts again from a tight tolerance, whatever the one before it needed.
        segEps = 1e-11;
        while (!PreserveSiteRegion(entry.site, entry.kind, s)) {
            if (restartRequested)
                return;
            if (!RelaxSegEps()) {
                if (CheckAround(s, SiteSeg, true) || restartRequested)
                    return;
                Warning("InsertSegIntoVD() - desperate mode (preserve)");
                ForcePreserveSiteRegion(entry.site, entry.kind, s);
                break;
            }
        }
    }
    // Keeping regions may have split u's edges: read them again.
    ueCount = NodeEdges(u, ue);
    // With u marked as on the path, a walk that comes back to it is recognised as a ring.
    nodes[u].status = 2;
    for (int k = 0; k < ueCount; ++k) {
        loopEdges.clear();
        int m;
        // A branch can hold several rings; it is searched again after each split until none is
        // found.
        while (FindConflictLoop(ue[k], u, m)) {
            TrimLoopPath(u, m);
            segEps = 1e-11;
            while (!BreakConflictLoop(s)) {
                if (restartRequested)
                    return;
                if (!RelaxSegEps()) {
                    if (CheckAround(s, SiteSeg, true) || restartRequested)
                        return;
                    Warning("InsertSegIntoVD() - desperate mode (loop)");
                    ForceBreakConflictLoop(s);
                    break;
                }
            }
            loopEdges.clear();
            // The search left 2 marks behind, which would look like rings on the next pass.
            RemarkConflictTree(ue[k], u);
            // A ring through u returns by another of its edges. The split now cuts the walk from
            // ue[k] short, so the far part has to be remarked from the edges that follow.
            if (m == u)
                for (int j = k + 1; j < ueCount; ++j)
                    RemarkConflictTree(ue[j], u);
            // Remarking may have come through u and changed it to 3.
            nodes[u].status = 2;
        }
    }
    loopEdges.clear();
    // Breaking rings may have split edges at u, so the list is refreshed before the rebuild.
    ueCount = NodeEdges(u, ue);
    VDPiece piece[3];
    for (int k = 0; k < ueCount; ++k) {
        // Replaces the branch behind this edge and returns the first and last node and edge of the
        // boundary built there, to be joined below.
        piece[k] = UpdateRecursive(s, SiteSeg, u, ue[k]);
        if (restartRequested)
            return;
    }
    int last = -1;
    for (int k = 0; k < ueCount; ++k) {
        const VDPiece& earlier = piece[k];
        // The modulo closes the boundary: with three pieces the joins are 0 to 1, 1 to 2 and 2 to
        // 0.
        const VDPiece& later = piece[(k + 1) % ueCount];
        const int t = SideSite(earlier.lastEdge, earlier.lastNode);
        const int tKind = SideKind(earlier.lastEdge, earlier.lastNode);
        last = NewEdge(earlier.lastNode, later.firstNode, s, t, SiteSeg, tKind);
        SetSiteEdge(t, tKind, last);
        LinkJoin(last, earlier.lastEdge, earlier.lastNode, later.firstEdge, later.firstNode);
    }
    // u held the pieces together and can go once they are joined to each other.
    DeleteNode(u);
    segments[s].vdEdge = last;
    RemoveTemporarySplits();
    std::vector<RegionStep> walk;
    SiteRegionWalk(*this, s, SiteSeg, last, walk);
    // Collected first, because InsertFootNode splits edges and would change the boundary while it
    // is being walked.
    std::vector<std::pair<int, int>> feet;
    for (const RegionStep& step : walk) {
        const VDEdge& edge = edges[step.edge];
        const VDEdgeKinds& sideKinds = edgeKinds[step.edge];
        // Index and kind are both compared, since a point across the edge may have the same index
        // as s.
        const bool sFirst = edge.site1 == s && sideKinds.kind1 == SiteSeg;
        const int other = sFirst ? edge.site2 : edge.site1;
        const int otherKind = sFirst ? sideKinds.kind2 : sideKinds.kind1;
        if (otherKind == SitePnt && other >= 0)
            feet.push_back({step.edge, other});
    }
    for (const auto& [edge, point] : feet)
        InsertFootNode(edge, s, point);
    // Kept nodes that no rebuilt edge reached still carry their test marks.
    for (int n : visitedNodes)
        if (nodes[n].status == 1 || nodes[n].status == 3)
            nodes[n].status = 0;
    visitedNodes.clear();
}

// ---------------------------------------------------------------------------- check

namespace {

// Whether the test holds for a point or segment site on either side of edge e.
template <class Test> bool AnyEdgeSite(const VDState& st, int e, Test test)
{
    // Sides of any other kind, or with a negative site, are passed over without calling the test.
    const VDEdge& edge = st.edges[e];
    const VDEdgeKinds& sideKinds = st.edgeKinds[e];
    for (int j = 0; j < 2; ++j) {
        const int kind = j == 0 ? sideKinds.kind1 : sideKinds.kind2;
        const int site = j == 0 ? edge.site1 : edge.site2;
        if ((kind == SitePnt || kind == SiteSeg) && site >= 0 && test(site, kind))
            return true;
    }
    return false;
}

} // namespace

// Whether some site of the node is not at the node's clearance, nearer or farther. Dead nodes and
// those at infinity report false.
bool VDState::NodeOffSites(int n, double tolerance) const
{
    const VDNode& node = nodes[n];
    // The four nodes that stand for infinity close the frame and touch no site.
    if (node.status == 2 || node.edge < 0 || std::fabs(node.x) >= farDistance || std::fabs(node.y) >= farDistance)
        return false;
    // Relative above clearance 1 and absolute below: a tolerance of 1e-6 allows 5e-5 at clearance
    // 50 and 1e-6 at 0.2.
    const double allowed = tolerance * std::max(1.0, node.clearance);
    // Two of a node's edges carry all its sites between them.
    for (int e = node.edge, k = 0; k < 2 && e >= 0; ++k, e = Ccw(e, n)) {
        if (AnyEdgeSite(*this, e, [&](int site, int kind) {
                return std::fabs(SiteDistanceOf(site, kind, node.x, node.y) - node.clearance) > allowed;
            }))
            return true;
    }
    return false;
}

// Counts the faulty nodes since the last call and starts a new period: the suspects and
// outsideStarts are both reset, so a second call in a row returns 0.
int VDState::CountSuspectNodesOffSites(double tolerance)
{
    // A node keeps its sites for as long as it lives, so one that was on them when it was made
    // stays right; only the suspects need a look, and only those still alive count.
    int count = 0;
    // The index test comes first, because nodes may have been dropped from the end of the array
    // since the suspect was noted.
    for (int n : suspectNodes)
        count += n < nodeCount && (NodeOffSites(n, tolerance) || NodeHoldsNearSite(n, tolerance));
    suspectNodes.clear();
    // A start outside the conflict can leave a violated part of the diagram unreached, and the
    // fault then shows on nodes far from that segment, or against a later one.
    if (count == 0 && outsideStarts > 0)
        count = CountNodesHoldingSites(tolerance);
    outsideStarts = 0;
    return count;
}

namespace {

// The same exclusions as in NodeOffSites, stated the other way round: the node is linked, is not
// marked 2 and lies within the frame.
bool NodeIsChecked(const VDNode& node, double farDistance)
{
    return node.status != 2 && node.edge >= 0 && std::fabs(node.x) < farDistance && std::fabs(node.y) < farDistance;
}

} // namespace

// An empty circle may not contain a site. This looks for one among the sites beside the node and
// its direct neighbours, which is cheap but misses intruders from farther away;
// CountNodesHoldingSites covers those.
bool VDState::NodeHoldsNearSite(int n, double tolerance) const
{
    const VDNode& node = nodes[n];
    if (!NodeIsChecked(node, farDistance))
        return false;
    // A site must lie inside the circle by more than the tolerance: clearance 10 with 1e-6 gives a
    // limit of 9.99999. With clearance 0 the limit is negative and nothing can be inside.
    const double limit = node.clearance - tolerance * std::max(1.0, node.clearance);
    // Tests the sites around v against the circle of n, not that of v.
    const auto holds = [&](int v) {
        const int first = nodes[v].edge;
        int e = first;
        for (int k = 0; k < 3 && e >= 0; ++k) {
            if (AnyEdgeSite(*this, e,
                            [&](int site, int kind) { return SiteDistanceOf(site, kind, node.x, node.y) < limit; }))
                return true;
            e = Ccw(e, v);
            if (e == first)
                break;
        }
        return false;
    };
    if (holds(n))
        return true;
    const int first = node.edge;
    int e = first;
    for (int k = 0; k < 3 && e >= 0; ++k) {
        if (holds(OtherNode(e, n)))
            return true;
        e = Ccw(e, n);
        if (e == first)
            break;
    }
    return false;
}

// Tests the empty circle of each checked node against sites from the whole diagram and returns how
// many nodes fail. The grid limits the distance tests to sites near the circle.
int VDState::CountNodesHoldingSites(double tolerance) const
{
    // A uniform grid over the sites' boxes, about one cell for each site.
    struct SiteRef {
        int site, kind;
    };
    std::vector<SiteRef> sites;
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    const auto grow = [&](double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    for (int p = 0; p < pointCount; ++p)
        if (!points[p].removed) {
            sites.push_back({p, SitePnt});
            grow(points[p].x, points[p].y);
        }
    // A segment without an edge has no region in the diagram yet and must not count as an
    // intruder.
    for (int g = 0; g < segmentCount; ++g)
        if (segments[g].vdEdge >= 0)
            sites.push_back({g, SiteSeg});
    // A box without width or height would give cells of size 0, so points all on one horizontal or
    // vertical line return 0 untested.
    if (sites.empty() || !(x1 > x0) || !(y1 > y0))
        return 0;
    // For 10000 sites this gives 100 by 100 cells; the cap bounds the memory.
    const int side = std::max(1, std::min(4096, (int)std::sqrt((double)sites.size())));
    const double cellX = (x1 - x0) / side, cellY = (y1 - y0) / side;
    // Positions outside the box fall into the border cells, so circles reaching beyond it still
    // get a valid range.
    const auto column = [&](double x) { return std::clamp((int)((x - x0) / cellX), 0, side - 1); };
    const auto row = [&](double y) { return std::clamp((int)((y - y0) / cellY), 0, side - 1); };
    std::vector<std::vector<int>> cells((size_t)side * side);
    for (int i = 0; i < (int)sites.size(); ++i) {
        double ax, ay, bx, by;
        if (sites[i].kind == SitePnt) {
            ax = bx = points[sites[i].site].x, ay = by = points[sites[i].site].y;
        } else {
            const VDInputSegment& g = segments[sites[i].site];
            ax = points[g.start].x, ay = points[g.start].y, bx = points[g.end].x, by = points[g.end].y;
        }
        // A segment is entered in all cells of its bounding box, also those it does not cross.
        // That costs extra distance tests but loses no site.
        for (int r = row(std::min(ay, by)); r <= row(std::max(ay, by)); ++r)
            for (int c = column(std::min(ax, bx)); c <= column(std::max(ax, bx)); ++c)
                cells[(size_t)r * side + c].push_back(i);
    }
    int count = 0;
    for (int n = 0; n < nodeCount; ++n) {
        const VDNode& node = nodes[n];
        if (!NodeIsChecked(node, farDistance))
            continue;
        const double limit = node.clearance - tolerance * std::max(1.0, node.clearance);
        if (limit <= 0)
            continue;
        bool holds = false;
        // Scans the cells under the square around the circle and stops at the first site inside.
        for (int r = row(node.y - limit); r <= row(node.y + limit) && !holds; ++r)
            for (int c = column(node.x - limit); c <= column(node.x + limit) && !holds; ++c)
                for (int i : cells[(size_t)r * side + c])
                    if (SiteDistanceOf(sites[i].site, sites[i].kind, node.x, node.y) < limit) {
                        holds = true;
                        break;
                    }
        // Adds one for the node, however many sites its circle contains.
        count += holds;
    }
    return count;
}

} // namespace vd
