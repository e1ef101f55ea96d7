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

void VDPointSearch::AheadFill(int remaining)
{
    VDReadAhead& a = ahead;
    const int limit = std::min(remaining, VDReadAhead::kSites);
    while (a.count < limit) {
        const int slot = (a.first + a.count) % VDReadAhead::kSites;
        a.before[slot] = st.randomState;
        a.site[slot] = st.PickNextSite();
        a.cell[slot] = -1;
        a.near[slot] = -1;
        a.foundFor[slot] = -1;
        ++a.count;
    }
}

int VDPointSearch::AheadTake()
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
void VDPointSearch::AheadDrop()
{
    VDReadAhead& a = ahead;
    if (a.count > 0)
        st.randomState = a.before[a.first];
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
void VDPointSearch::AheadIssue()
{
    VDReadAhead& a = ahead;
    auto slotOf = [&](int i) { return (a.first + i) % VDReadAhead::kSites; };
    auto validPoint = [&](int p) { return p >= 0 && p < (int)st.points.size(); };
    constexpr int L = VDReadAhead::kWalks - 1;
    if (a.count > L + 4 && validPoint(a.site[slotOf(L + 4)])) {
        Fetch(&st.points[a.site[slotOf(L + 4)]]);
        if (kdActive)
            Fetch(&kdPlaceOf[a.site[slotOf(L + 4)]]);
    }
    // The index named every site's nearest earlier point when it was built: that point's record
    // is fetched three slots before the walk around its region starts from it.
    if (a.count > L + 3 && Indexed(a.site[slotOf(L + 3)])) {
        const int near = kdPlaceOf[a.site[slotOf(L + 3)]].nearest;
        a.near[slotOf(L + 3)] = near;
        if (validPoint(near))
            Fetch(&st.points[near]);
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
            const VDInputPoint& p = st.points[a.site[slot]];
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
            Fetch(&st.points[q]);
    });
    const int cell = a.cell[slotOf(L)];
    if (cell >= 0 && cell < cells && !named)
        walk.phase = 30;
}

// A step advances one walk in turn: its loads then find what its previous step fetched, which
// has had the time of the other walks' steps to arrive.
namespace {

// One walk's steps over the state's tables. Every index is checked against the tables as they
// stand: the records change under a walk, and a walk that loses its way just ends.
struct AheadWalker {
    VDPointSearch& search;
    const VDState& st;
    VDAheadWalk& a;

    bool ValidEdge(int e) const { return e >= 0 && e < (int)st.edges.size(); }
    bool ValidNode(int n) const { return n >= 0 && n < (int)st.nodes.size(); }
    bool ValidPoint(int p) const { return p >= 0 && p < (int)st.points.size(); }

    // At node v of the region: its record, the next edge of the region, the spoke leaving it, and
    // the neighbouring site across the edge.
    void Visit(int e, int v)
    {
        if (!ValidNode(v)) {
            a.phase = 0;
            return;
        }
        Fetch(&st.nodes[v]);
        const VDEdge& edge = st.edges[e];
        const int next = edge.node1 == v ? edge.ccw1 : edge.ccw2;
        const int spoke = edge.node1 == v ? edge.cw1 : edge.cw2;
        const int other = edge.site1 == a.near ? edge.site2 : edge.site1;
        if (ValidPoint(other))
            Fetch(&st.points[other]);
        if (ValidEdge(spoke)) {
            Fetch(&st.edges[spoke]);
            a.spoke = spoke, a.spokeNode = v;
        } else {
            a.spoke = -1;
        }
        if (!ValidEdge(next) || next == a.firstEdge || ++a.steps > 16) {
            a.phase = 0;
            return;
        }
        Fetch(&st.edges[next]);
        a.edge = next, a.node = v;
    }

    // Phase 2: the first edge of the nearest point's region.
    void RegionEdge()
    {
        a.firstEdge = st.points[a.near].vdEdge;
        if (!ValidEdge(a.firstEdge)) {
            a.phase = 0;
            return;
        }
        Fetch(&st.edges[a.firstEdge]);
        a.phase = 3;
    }

    // Phase 3: the walk around the region starts at that edge's node.
    void RegionStart()
    {
        const VDEdge& edge = st.edges[a.firstEdge];
        a.steps = 0;
        a.spoke = -1;
        a.ringFrom = -1;
        a.phase = 4;
        Visit(a.firstEdge, edge.site2 == a.near ? edge.node2 : edge.node1);
    }

    // The previous far node, when the site violates it, goes in the tree of deleted nodes, and
    // its stay test reads the nodes beyond its other two edges and the site between them.
    void FetchRing()
    {
        if (!ValidNode(a.ringFrom))
            return;
        const VDNode& far = st.nodes[a.ringFrom];
        const VDInputPoint& t = st.points[a.target];
        if (!(far.clearance > Dist2(t.x, t.y, far.x, far.y)))
            return;
        for (int k = 0; k < 2; ++k) {
            if (!ValidEdge(a.ring[k]))
                continue;
            const VDEdge& r = st.edges[a.ring[k]];
            const int next = r.node1 == a.ringFrom ? r.node2 : r.node1;
            if (ValidNode(next))
                Fetch(&st.nodes[next]);
            const int site = r.node1 == a.ringFrom ? r.site1 : r.site2;
            if (ValidPoint(site))
                Fetch(&st.points[site]);
        }
    }

    // The far node of the last spoke, and its other two edges, which its circle test reads when it
    // is violated; they are looked at a step later.
    void FetchSpoke()
    {
        if (!ValidEdge(a.spoke))
            return;
        const VDEdge& spoke = st.edges[a.spoke];
        const bool farIs2 = spoke.node1 == a.spokeNode;
        const int far = farIs2 ? spoke.node2 : spoke.node1;
        if (ValidNode(far))
            Fetch(&st.nodes[far]);
        const int e1 = farIs2 ? spoke.ccw2 : spoke.ccw1, e2 = farIs2 ? spoke.cw2 : spoke.cw1;
        if (ValidEdge(e1))
            Fetch(&st.edges[e1]);
        if (ValidEdge(e2))
            Fetch(&st.edges[e2]);
        a.ring[0] = e1, a.ring[1] = e2, a.ringFrom = ValidNode(far) ? far : -1;
    }

    // Phase 4: one node further around the region.
    void RegionStep()
    {
        FetchRing();
        a.ringFrom = -1;
        FetchSpoke();
        const VDEdge& edge = st.edges[a.edge];
        Visit(a.edge, edge.node1 == a.node ? edge.node2 : edge.node1);
    }

    // Phase 30: the grid's own answer for the site, kept for its insertion.
    void GridPeek()
    {
        if (!search.gridActive) {
            a.phase = 0; // the search changed since the walk began
            return;
        }
        VDReadAhead& ahead = search.ahead;
        const VDIndexAnswer answer = search.GridPeekNearest(a.target);
        ahead.found[a.slot] = answer;
        ahead.foundFor[a.slot] = a.target;
        ahead.foundAt[a.slot] = search.entries;
        a.near = answer.point;
        if (a.near < 0) {
            a.phase = 0;
            return;
        }
        Fetch(&st.points[a.near].vdEdge);
        a.phase = 2;
    }

    // The other phases: one level of the quadtree's first descent, the path the search itself
    // takes first; its nearest point on the way stands for the nearest.
    void TreeLevel()
    {
        const VDQuadNode& q = search.quadNodes[a.treeNode];
        const VDInputPoint& t = st.points[a.target];
        const double d = Dist2(t.x, t.y, q.x, q.y);
        if (d < a.treeBest)
            a.treeBest = d, a.near = a.treeNode;
        const int next = q.child[(t.x < q.x ? 0 : 2) | (t.y < q.y ? 0 : 1)];
        if (next >= 0 && next < search.quadCount) {
            Fetch(&search.quadNodes[next]);
            a.treeNode = next;
            return;
        }
        a.near = search.quadPoints[a.near];
        if (!ValidPoint(a.near)) {
            a.phase = 0;
            return;
        }
        Fetch(&st.points[a.near].vdEdge);
        a.phase = 2;
    }
};

} // namespace

void VDPointSearch::AheadStep(VDAheadWalk& a)
{
    AheadWalker walker{*this, st, a};
    switch (a.phase) {
    case 0: return;
    case 2: walker.RegionEdge(); return;
    case 3: walker.RegionStart(); return;
    case 4: walker.RegionStep(); return;
    case 30: walker.GridPeek(); return;
    default: walker.TreeLevel(); return;
    }
}

} // namespace vd
