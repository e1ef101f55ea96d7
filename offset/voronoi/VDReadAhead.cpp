// Read-ahead of the point stage: the next sites are drawn early from the generator, and the records
// their insertions will need (their coordinates, grid cells, and the region of their nearest
// point) are fetched in stages while the current insertion runs. Every index read here is checked,
// because the records change under the walk: a wrong guess costs a few fetches, never a result.
// The one answer the insertion takes from here, its nearest point, is exact when found and brought
// up to date with the points entered since before it is used.
#include <algorithm>
#include <cfloat>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

template <class T> inline void Fetch(const T* address) { __builtin_prefetch(address, 0, 3); }

} // namespace

void VDState::AheadFill(int remaining)
{
    VDReadAhead& a = ahead;
    const int limit = std::min(remaining, VDReadAhead::kSites);
    while (a.count < limit) {
        const int slot = (a.first + a.count) % VDReadAhead::kSites;
        a.before[slot] = randomState;
        a.site[slot] = PickNextSite();
        a.cell[slot] = -1;
        a.near[slot] = -1;
        a.foundFor[slot] = -1;
        ++a.count;
    }
}

int VDState::AheadTake()
{
    VDReadAhead& a = ahead;
    const int site = a.site[a.first];
    a.taken = a.first;
    a.first = (a.first + 1) % VDReadAhead::kSites;
    --a.count;
    return site;
}

// An attempt that ends early leaves the generator where the sites actually inserted left it: the
// next attempt draws the same values as without the read-ahead.
void VDState::AheadDrop()
{
    VDReadAhead& a = ahead;
    if (a.count > 0)
        randomState = a.before[a.first];
    a.count = 0;
    a.first = 0;
    a.taken = -1;
    std::fill(std::begin(a.foundFor), std::end(a.foundFor), -1);
    for (VDAheadWalk& walk : a.walk)
        walk.phase = 0;
}

// Stages by slot (slot 0 is the next site): the walk starts for slot L = kWalks - 1; a site's
// record is fetched four slots before that, its grid cell and the index's nearest point three
// before, the grid cells' first entries one before.
void VDState::AheadIssue()
{
    VDReadAhead& a = ahead;
    auto slotOf = [&](int i) { return (a.first + i) % VDReadAhead::kSites; };
    auto validPoint = [&](int p) { return p >= 0 && p < (int)points.size(); };
    constexpr int L = VDReadAhead::kWalks - 1;
    if (a.count > L + 4 && validPoint(a.site[slotOf(L + 4)])) {
        Fetch(&points[a.site[slotOf(L + 4)]]);
        if (kdActive)
            Fetch(&kdPlaceOf[a.site[slotOf(L + 4)]]);
    }
    // The index named every site's nearest earlier point when it was built: that point's record
    // is fetched three slots before the walk around its region starts from it.
    if (a.count > L + 3 && Indexed(a.site[slotOf(L + 3)])) {
        const int near = kdPlaceOf[a.site[slotOf(L + 3)]].nearest;
        a.near[slotOf(L + 3)] = near;
        if (validPoint(near))
            Fetch(&points[near]);
    }
    // The oldest walk, whose site is now current, has done what it could; it starts again for the
    // site in slot L while the others go on.
    a.newer = (a.newer + 1) % VDReadAhead::kWalks;
    VDAheadWalk& walk = a.walk[a.newer];
    walk.phase = 0;
    if (a.count <= L)
        return;
    const int target = a.site[slotOf(L)];
    if (!validPoint(target))
        return;
    walk.target = target;
    walk.slot = slotOf(L);
    const int near = a.near[slotOf(L)];
    const bool named = Indexed(target) && validPoint(near);
    if (named) {
        walk.near = near;
        walk.phase = 2;
    }
    if (!gridActive && kdActive)
        return;
    if (!gridActive) {
        if (quadRoot >= 0 && quadRoot < quadCount) {
            walk.treeNode = quadRoot;
            walk.treeBest = DBL_MAX;
            walk.near = -1;
            walk.phase = 10;
        }
        return;
    }
    const int cells = gridColumns * gridRows;
    // A site the index named needs only its own cell, which the insertion scans; the others
    // need the cells around it too, for the grid's own search.
    auto forNeighbourCells = [&](int slot, auto&& visit) {
        const int cell = a.cell[slot];
        if (cell < 0 || cell >= cells)
            return;
        if (a.near[slot] >= 0) {
            visit(cell);
            return;
        }
        const int column = cell / gridRows, row = cell % gridRows;
        for (int c = std::max(column - 1, 0); c <= std::min(column + 1, gridColumns - 1); ++c)
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, gridRows - 1); ++r)
                visit(c * gridRows + r);
    };
    if (a.count > L + 3) {
        const int slot = slotOf(L + 3);
        if (validPoint(a.site[slot])) {
            int column, row;
            const VDInputPoint& p = points[a.site[slot]];
            a.cell[slot] = GridCell(p.x, p.y, column, row);
            if (a.near[slot] >= 0)
                Fetch(&cellHeads[a.cell[slot]]);
            else
                for (int c = std::max(column - 1, 0); c <= std::min(column + 1, gridColumns - 1); ++c) {
                    Fetch(&cellHeads[(size_t)c * gridRows + std::max(row - 1, 0)]);
                    Fetch(&cellHeads[(size_t)c * gridRows + std::min(row + 1, gridRows - 1)]);
                }
        }
    }
    if (a.count > L + 1) {
        forNeighbourCells(slotOf(L + 1), [&](int c) {
            const int head = cellHeads[c];
            if (head >= 0 && head < (int)cellEntries.size())
                Fetch(&cellEntries[head]);
        });
    }
    forNeighbourCells(slotOf(L), [&](int c) {
        const int head = cellHeads[c];
        if (head < 0 || head >= (int)cellEntries.size())
            return;
        const int q = cellEntries[head].first;
        if (validPoint(q))
            Fetch(&points[q]);
    });
    const int cell = a.cell[slotOf(L)];
    if (cell >= 0 && cell < cells && !named)
        walk.phase = 30;
}

// A step advances one walk in turn: its loads then find what its previous step fetched, which
// has had the time of the other walks' steps to arrive.
void VDState::AheadStep()
{
    ahead.turn = (ahead.turn + 1) % VDReadAhead::kWalks;
    AheadStep(ahead.walk[ahead.turn]);
}

void VDState::AheadStep(VDAheadWalk& a)
{
    if (a.phase == 0)
        return;
    auto validEdge = [&](int e) { return e >= 0 && e < (int)edges.size(); };
    auto validNode = [&](int n) { return n >= 0 && n < (int)nodes.size(); };
    // At node v of the region: its record, the next edge of the region, the spoke leaving it, and
    // the neighbouring site across the edge.
    auto visit = [&](int e, int v) {
        if (!validNode(v)) {
            a.phase = 0;
            return;
        }
        Fetch(&nodes[v]);
        const VDEdge& edge = edges[e];
        const int next = edge.node1 == v ? edge.ccw1 : edge.ccw2;
        const int spoke = edge.node1 == v ? edge.cw1 : edge.cw2;
        const int other = edge.site1 == a.near ? edge.site2 : edge.site1;
        if (other >= 0 && other < (int)points.size())
            Fetch(&points[other]);
        if (validEdge(spoke)) {
            Fetch(&edges[spoke]);
            a.spoke = spoke, a.spokeNode = v;
        } else {
            a.spoke = -1;
        }
        if (!validEdge(next) || next == a.firstEdge || ++a.steps > 16) {
            a.phase = 0;
            return;
        }
        Fetch(&edges[next]);
        a.edge = next, a.node = v;
    };
    switch (a.phase) {
    case 2:
        a.firstEdge = points[a.near].vdEdge;
        if (!validEdge(a.firstEdge)) {
            a.phase = 0;
            break;
        }
        Fetch(&edges[a.firstEdge]);
        a.phase = 3;
        break;
    case 3: {
        const VDEdge& edge = edges[a.firstEdge];
        a.steps = 0;
        a.spoke = -1;
        a.ringFrom = -1;
        a.phase = 4;
        visit(a.firstEdge, edge.site2 == a.near ? edge.node2 : edge.node1);
        break;
    }
    case 4: {
        // The previous far node, when the site violates it, goes in the tree of deleted nodes, and
        // its stay test reads the nodes beyond its other two edges and the site between them.
        if (validNode(a.ringFrom)) {
            const VDNode& far = nodes[a.ringFrom];
            const VDInputPoint& t = points[a.target];
            if (far.clearance > Dist2(t.x, t.y, far.x, far.y))
                for (int k = 0; k < 2; ++k)
                    if (validEdge(a.ring[k])) {
                        const VDEdge& r = edges[a.ring[k]];
                        const int next = r.node1 == a.ringFrom ? r.node2 : r.node1;
                        if (validNode(next))
                            Fetch(&nodes[next]);
                        const int site = r.node1 == a.ringFrom ? r.site1 : r.site2;
                        if (site >= 0 && site < (int)points.size())
                            Fetch(&points[site]);
                    }
        }
        a.ringFrom = -1;
        if (validEdge(a.spoke)) {
            const VDEdge& spoke = edges[a.spoke];
            const bool farIs2 = spoke.node1 == a.spokeNode;
            const int far = farIs2 ? spoke.node2 : spoke.node1;
            if (validNode(far))
                Fetch(&nodes[far]);
            // The far node's other two edges, which its circle test reads when it is violated.
            const int e1 = farIs2 ? spoke.ccw2 : spoke.ccw1, e2 = farIs2 ? spoke.cw2 : spoke.cw1;
            if (validEdge(e1))
                Fetch(&edges[e1]);
            if (validEdge(e2))
                Fetch(&edges[e2]);
            a.ring[0] = e1, a.ring[1] = e2, a.ringFrom = validNode(far) ? far : -1;
        }
        const VDEdge& edge = edges[a.edge];
        visit(a.edge, edge.node1 == a.node ? edge.node2 : edge.node1);
        break;
    }
    case 30: {
        if (!gridActive) {
            a.phase = 0; // the search changed since the walk began
            break;
        }
        const VDIndexAnswer answer = GridPeekNearest(a.target);
        ahead.found[a.slot] = answer;
        ahead.foundFor[a.slot] = a.target;
        ahead.foundAt[a.slot] = entries;
        a.near = answer.point;
        if (a.near < 0) {
            a.phase = 0;
            break;
        }
        Fetch(&points[a.near].vdEdge);
        a.phase = 2;
        break;
    }
    default: {
        // One level of the quadtree's first descent, the path the search itself takes first; its
        // nearest point on the way stands for the nearest.
        const VDQuadNode& q = quadNodes[a.treeNode];
        const VDInputPoint& t = points[a.target];
        const double d = Dist2(t.x, t.y, q.x, q.y);
        if (d < a.treeBest)
            a.treeBest = d, a.near = a.treeNode;
        const int next = q.child[(t.x < q.x ? 0 : 2) | (t.y < q.y ? 0 : 1)];
        if (next >= 0 && next < quadCount) {
            Fetch(&quadNodes[next]);
            a.treeNode = next;
            break;
        }
        a.near = quadPoints[a.near];
        if (a.near < 0 || a.near >= (int)points.size()) {
            a.phase = 0;
            break;
        }
        Fetch(&points[a.near].vdEdge);
        a.phase = 2;
        break;
    }
    }
}

} // namespace vd
