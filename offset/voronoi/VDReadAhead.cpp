// Read-ahead of the point stage: the next sites are drawn early from the generator, and the records
// their insertions will need (their coordinates, grid cells, and the region of their likely nearest
// point) are fetched in stages while the current insertion runs. Every index read here is checked,
// because the records change under the walk: a wrong guess costs a few fetches, never a result.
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
        ++a.count;
    }
}

int VDState::AheadTake()
{
    VDReadAhead& a = ahead;
    const int site = a.site[a.first];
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
    a.phase = 0;
}

void VDState::AheadIssue()
{
    VDReadAhead& a = ahead;
    auto slotOf = [&](int i) { return (a.first + i) % VDReadAhead::kSites; };
    auto validPoint = [&](int p) { return p >= 0 && p < (int)points.size(); };
    a.phase = 0;
    if (a.count > 5 && validPoint(a.site[slotOf(5)]))
        Fetch(&points[a.site[slotOf(5)]]);
    if (!gridActive)
        return;
    const int cells = gridColumns * gridRows;
    // The 3 x 3 cells around a site's cell, column-major like the grid.
    auto forNeighbourCells = [&](int cell, auto&& visit) {
        const int column = cell / gridRows, row = cell % gridRows;
        for (int c = std::max(column - 1, 0); c <= std::min(column + 1, gridColumns - 1); ++c)
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, gridRows - 1); ++r)
                visit(c * gridRows + r);
    };
    if (a.count > 3) {
        const int slot = slotOf(3);
        if (validPoint(a.site[slot])) {
            int column, row;
            const VDInputPoint& p = points[a.site[slot]];
            a.cell[slot] = GridCell(p.x, p.y, column, row);
            for (int c = std::max(column - 1, 0); c <= std::min(column + 1, gridColumns - 1); ++c) {
                Fetch(&cellHeads[(size_t)c * gridRows + std::max(row - 1, 0)]);
                Fetch(&cellHeads[(size_t)c * gridRows + std::min(row + 1, gridRows - 1)]);
            }
        }
    }
    if (a.count > 1) {
        const int cell = a.cell[slotOf(1)];
        if (cell >= 0 && cell < cells)
            forNeighbourCells(cell, [&](int c) {
                const int head = cellHeads[c];
                if (head >= 0 && head < (int)cellEntries.size())
                    Fetch(&cellEntries[head]);
            });
    }
    if (a.count > 0) {
        const int slot = slotOf(0);
        const int cell = a.cell[slot];
        a.candidateCount = 0;
        if (cell >= 0 && cell < cells)
            forNeighbourCells(cell, [&](int c) {
                const int head = cellHeads[c];
                if (head < 0 || head >= (int)cellEntries.size())
                    return;
                const int q = cellEntries[head].first;
                if (validPoint(q)) {
                    Fetch(&points[q]);
                    a.candidates[a.candidateCount++] = q;
                }
            });
        if (a.candidateCount > 0) {
            a.target = a.site[slot];
            a.phase = 1;
        }
    }
}

void VDState::AheadStep()
{
    VDReadAhead& a = ahead;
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
    case 1: {
        const VDInputPoint& t = points[a.target];
        double best = DBL_MAX;
        a.near = -1;
        for (int i = 0; i < a.candidateCount; ++i) {
            const VDInputPoint& q = points[a.candidates[i]];
            const double d = Dist2(t.x, t.y, q.x, q.y);
            if (d < best)
                best = d, a.near = a.candidates[i];
        }
        Fetch(&points[a.near].vdEdge);
        a.phase = 2;
        break;
    }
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
        a.phase = 4;
        visit(a.firstEdge, edge.site2 == a.near ? edge.node2 : edge.node1);
        break;
    }
    default: {
        if (validEdge(a.spoke)) {
            const VDEdge& spoke = edges[a.spoke];
            const int far = spoke.node1 == a.spokeNode ? spoke.node2 : spoke.node1;
            if (validNode(far))
                Fetch(&nodes[far]);
        }
        const VDEdge& edge = edges[a.edge];
        visit(a.edge, edge.node1 == a.node ? edge.node2 : edge.node1);
        break;
    }
    }
}

} // namespace vd
