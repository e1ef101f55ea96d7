// Nearest-point search of the point phase: a uniform grid over the input's box, switched once to a
// point quadtree searched best-first when the sample of the first points shows strong clustering.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

void WidenedBox(const VDState& st, double& x0, double& y0, double& x1, double& y1)
{
    const double wx = std::max((st.xMax - st.xMin) * 0.01, 1e-8);
    const double wy = std::max((st.yMax - st.yMin) * 0.01, 1e-8);
    x0 = st.xMin - wx;
    x1 = st.xMax + wx;
    y0 = st.yMin - wy;
    y1 = st.yMax + wy;
}

} // namespace

// ---------------------------------------------------------------------------- grid

void VDState::InitPointGrid()
{
    WidenedBox(*this, gridMinX, gridMinY, gridMaxX, gridMaxY);
    gridAspect = std::sqrt((gridMaxX - gridMinX) / (gridMaxY - gridMinY));
    gridAspect = std::min(std::max(gridAspect, 0.001), 1000.0);
    gridAspectInv = 1.0 / gridAspect;
    int s = (int)(0.03 * pointCount);
    for (int i = 0; i < 3 && s < 1500; ++i)
        s *= 2;
    gridInserted = 0;
    entries = 0;      // an attempt counts its own entries; the read-ahead's answers went with the last
    kdActive = false; // a restart's index is built again at its own switch
    treePending.clear();
    if (s < 1500) {
        sampleSize = -1;
        SetupPointGrid(2.0 * pointCount);
    } else {
        sampleSize = s;
        Grow(gridSample, (size_t)s + 2, 32768);
        SetupPointGrid(2.0 * s);
    }
}

void VDState::SetupPointGrid(double cells)
{
    const double root = std::sqrt(cells);
    gridColumns = std::max(1, (int)(root * gridAspect));
    gridRows = std::max(1, (int)(root * gridAspectInv));
    cellWidth = (gridMaxX - gridMinX) / gridColumns;
    cellHeight = (gridMaxY - gridMinY) / gridRows;
    ResetGridCells();
    BuildGridLines();
    ReservePointLinks(pointCount);
    gridActive = true;
}

void VDState::ResetGridCells()
{
    const size_t cells = (size_t)gridColumns * gridRows;
    if (cellHeads.size() < cells)
        Grow(cellHeads, cells, 1);
    std::fill(cellHeads.begin(), cellHeads.begin() + cells, -1);
}

void VDState::BuildGridLines()
{
    if ((int)gridXLines.size() < gridColumns + 1)
        Grow(gridXLines, (size_t)gridColumns + 1, 1);
    if ((int)gridYLines.size() < gridRows + 1)
        Grow(gridYLines, (size_t)gridRows + 1, 1);
    for (int i = 0; i < gridColumns; ++i)
        gridXLines[i] = gridMinX + i * cellWidth;
    gridXLines[gridColumns] = gridMaxX;
    for (int i = 0; i < gridRows; ++i)
        gridYLines[i] = gridMinY + i * cellHeight;
    gridYLines[gridRows] = gridMaxY;
}

void VDState::ReservePointLinks(int count)
{
    if ((int)cellEntries.size() < count)
        Grow(cellEntries, (size_t)count, 1);
    cellEntryCount = 0;
}

void VDState::FreePointGrid()
{
    decltype(cellHeads)().swap(cellHeads);
    std::vector<double>().swap(gridXLines);
    std::vector<double>().swap(gridYLines);
    decltype(cellEntries)().swap(cellEntries);
    std::vector<int>().swap(gridSample);
    gridColumns = gridRows = cellEntryCount = 0;
    sampleSize = -1;
    gridActive = false;
}

int VDState::GridCell(double x, double y, int& column, int& row) const
{
    column = (int)((x - gridMinX) / cellWidth);
    column = std::min(std::max(column, 0), gridColumns - 1);
    if (x < gridXLines[column] && column > 0)
        --column;
    else if (x > gridXLines[column + 1] && column < gridColumns - 1)
        ++column;
    row = (int)((y - gridMinY) / cellHeight);
    row = std::min(std::max(row, 0), gridRows - 1);
    if (y < gridYLines[row] && row > 0)
        --row;
    else if (y > gridYLines[row + 1] && row < gridRows - 1)
        ++row;
    return column * gridRows + row;
}

void VDState::GridEnter(int p, int cell)
{
    Grow(cellEntries, (size_t)cellEntryCount + 1, 32768);
    cellEntries[cellEntryCount] = {p, cellHeads[cell]};
    cellHeads[cell] = cellEntryCount++;
    NoteEntry(p);
}

int VDState::ScanCell(int cell, double x, double y, double& best, int bestPoint) const
{
    for (int k = cellHeads[cell]; k >= 0; k = cellEntries[k].second) {
        const int q = cellEntries[k].first;
        const double d = Dist2(x, y, points[q].x, points[q].y);
        if (d < best) {
            best = d;
            bestPoint = q;
        }
    }
    return bestPoint;
}

int VDState::GridNearestInCell(int p, double& d2)
{
    const double x = points[p].x, y = points[p].y;
    int column, row;
    int cell = GridCell(x, y, column, row);
    d2 = DBL_MAX;
    int best = ScanCell(cell, x, y, d2, -1);
    if (d2 <= kZeroSq)
        return best;
    GridEnter(p, cell);
    if (sampleSize <= 0)
        return best;
    if (gridInserted < sampleSize) {
        gridSample[gridInserted++] = p;
        return best;
    }
    // The sample is full and p is the next point: judge the clustering once.
    gridSample[sampleSize] = p;
    ++gridInserted;
    const size_t cells = (size_t)gridColumns * gridRows;
    int nonEmpty = 0;
    for (size_t c = 0; c < cells; ++c)
        if (cellHeads[c] >= 0)
            ++nonEmpty;
    const double perCell = (double)sampleSize / std::max(nonEmpty, 1);
    const int s = sampleSize;
    sampleSize = -1;
    if (perCell > 10) {
        gridActive = false;
        best = SwitchToPointTree(pointCount, s, d2);
        FreePointGrid();
        return best;
    }
    SetupPointGrid(std::min(std::max(perCell, 2.0), 4.0) * pointCount);
    for (int i = 0; i < s; ++i) {
        const int q = gridSample[i];
        int cq, rq;
        GridEnter(q, GridCell(points[q].x, points[q].y, cq, rq));
    }
    cell = GridCell(x, y, column, row);
    d2 = DBL_MAX;
    best = ScanCell(cell, x, y, d2, -1);
    if (d2 > kZeroSq)
        GridEnter(p, cell);
    // The grid stays for the rest of the stage: the index names the nearest point of each site to
    // come, and the grid's ring search runs only where it cannot.
    if (!gridIndexOff)
        BuildPointIndex();
    return best;
}

namespace {

// Grows a rectangle of grid cells from (column, row), the cell of (x, y), one side at a time (left,
// right, below, above) while that side is nearer than the best distance so far (or as near, when
// ties are to be seen); scan(cell) reads each new cell and may lower best.
template <class Scan> void GrowGridRing(const VDState& st, double x, double y, int column, int row, const double& best,
                                        bool asNear, Scan scan)
{
    auto within = [&](double d) { return asNear ? d * d <= best : d * d < best; };
    int c0 = column, c1 = column, r0 = row, r1 = row;
    for (bool grew = true; grew;) {
        grew = false;
        if (c0 > 0 && within(x - st.gridXLines[c0])) {
            --c0;
            for (int r = r0; r <= r1; ++r)
                scan(c0 * st.gridRows + r);
            grew = true;
        }
        if (c1 < st.gridColumns - 1 && within(st.gridXLines[c1 + 1] - x)) {
            ++c1;
            for (int r = r0; r <= r1; ++r)
                scan(c1 * st.gridRows + r);
            grew = true;
        }
        if (r0 > 0 && within(y - st.gridYLines[r0])) {
            --r0;
            for (int c = c0; c <= c1; ++c)
                scan(c * st.gridRows + r0);
            grew = true;
        }
        if (r1 < st.gridRows - 1 && within(st.gridYLines[r1 + 1] - y)) {
            ++r1;
            for (int c = c0; c <= c1; ++c)
                scan(c * st.gridRows + r1);
            grew = true;
        }
    }
}

} // namespace

int VDState::GridNearestRing(int p, int best, double& d2)
{
    const double x = points[p].x, y = points[p].y;
    int column, row;
    GridCell(x, y, column, row);
    GrowGridRing(*this, x, y, column, row, d2, false, [&](int cell) { best = ScanCell(cell, x, y, d2, best); });
    return best;
}

// The grid's nearest point to p without entering p, for the read-ahead, with the number of others
// at exactly its distance: the ring grows while a side is no farther than the best, so that every
// point at the best distance is seen.
VDIndexAnswer VDState::GridPeekNearest(int p) const
{
    const double x = points[p].x, y = points[p].y;
    VDIndexAnswer answer;
    answer.d2 = DBL_MAX;
    auto scan = [&](int cell) {
        for (int k = cellHeads[cell]; k >= 0; k = cellEntries[k].second) {
            const int q = cellEntries[k].first;
            const double d = Dist2(x, y, points[q].x, points[q].y);
            if (d < answer.d2) {
                answer.d2 = d;
                answer.point = q;
                answer.ties = 0;
            } else if (d == answer.d2) {
                ++answer.ties;
            }
        }
    };
    int column, row;
    scan(GridCell(x, y, column, row));
    GrowGridRing(*this, x, y, column, row, answer.d2, true, scan);
    return answer;
}

void VDState::RemoveLastGridPoint(int p)
{
    if (!gridActive)
        return;
    int column, row;
    const int cell = GridCell(points[p].x, points[p].y, column, row);
    const int head = cellHeads[cell];
    if (head >= 0 && cellEntries[head].first == p) {
        cellHeads[cell] = cellEntries[head].second;
        if (entries > 0 && recentEntries[(entries - 1) % kRecentEntries] == p)
            --entries;
    }
}

// ---------------------------------------------------------------------------- quadtree

void VDState::TreeDescend(int root, double x, double y, int& best, double& bestD2, int* place, int* quadrant)
{
    int node = root;
    while (node >= 0) {
        const VDQuadNode& q = quadNodes[node];
        const double px = q.x, py = q.y;
        const double d = Dist2(x, y, px, py);
        if (d < bestD2) {
            bestD2 = d;
            best = quadPoints[node];
        }
        const int xBit = x < px ? 0 : 2;
        const int yBit = y < py ? 0 : 1;
        const int across = xBit | (1 - yBit); // across the horizontal line through the point
        const int beside = (2 - xBit) | yBit; // across the vertical line
        const double keyY = (y - py) * (y - py), keyX = (x - px) * (x - px);
        if (q.child[across] >= 0 && keyY <= bestD2)
            HeapPush(keyY, q.child[across]);
        if (q.child[beside] >= 0 && keyX <= bestD2)
            HeapPush(keyX, q.child[beside]);
        const int next = q.child[xBit | yBit];
        if (next < 0 && place) {
            *place = node;
            *quadrant = xBit | yBit;
        }
        node = next;
    }
}

int VDState::TreeInsertAt(int p, int place, int quadrant)
{
    Grow(quadNodes, (size_t)quadCount + 1, 32768);
    Grow(quadPoints, quadNodes.size(), 32768);
    quadNodes[quadCount] = VDQuadNode{points[p].x, points[p].y, {-1, -1, -1, -1}};
    quadPoints[quadCount] = p;
    if (place >= 0)
        quadNodes[place].child[quadrant] = quadCount;
    else
        quadRoot = quadCount;
    return quadCount++;
}

int VDState::TreeNearestPoint(int p, double& d2, bool approximate)
{
    const double x = points[p].x, y = points[p].y;
    HeapClear();
    int best = -1;
    d2 = DBL_MAX;
    int place = -1, quadrant = 0;
    TreeDescend(quadRoot, x, y, best, d2, &place, &quadrant);
    if (approximate)
        HeapClear();
    double key;
    int subtree;
    while (HeapPopMin(key, subtree)) {
        if (key > d2)
            break; // every key left is larger still
        TreeDescend(subtree, x, y, best, d2, nullptr, nullptr);
    }
    if (d2 > kZeroSq)
        TreeInsertAt(p, place, quadrant);
    return best;
}

int VDState::SwitchToPointTree(int, int s, double& d2)
{
    quadCount = 0;
    quadRoot = -1;
    // The index answers most queries from here on, so the tree grows only as far as ties need it.
    WidenedBox(*this, treeMinX, treeMinY, treeMaxX, treeMaxY);
    std::vector<int> list(gridSample.begin(), gridSample.begin() + s);
    int count = s;
    BuildTreeTop(treeMinX, treeMinY, treeMaxX, treeMaxY, list, count, 0);
    double ignored;
    for (int i = 0; i < count; ++i)
        TreeNearestPoint(list[i], ignored, true);
    const int best = TreeNearestPoint(gridSample[s], d2, false);
    BuildPointIndex();
    return best;
}

void VDState::BuildTreeTop(double x0, double y0, double x1, double y1, std::vector<int>& list, int& count, int depth)
{
    while (count > 0) {
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        int pick = -1;
        double bestD = DBL_MAX;
        for (int i = 0; i < count; ++i) {
            const VDInputPoint& q = points[list[i]];
            if (q.x < x0 || q.x > x1 || q.y < y0 || q.y > y1)
                continue;
            const double d = Dist2(q.x, q.y, mx, my);
            if (d < bestD) {
                bestD = d;
                pick = i;
            }
        }
        if (pick < 0)
            return;
        const int p = list[pick];
        if (quadRoot < 0) {
            TreeInsertAt(p, -1, 0);
        } else {
            double ignored;
            TreeNearestPoint(p, ignored, true);
        }
        list[pick] = list[--count];
        if (depth >= 2)
            return;
        const double px = points[p].x, py = points[p].y;
        BuildTreeTop(x0, y0, px, py, list, count, depth + 1);
        BuildTreeTop(x0, py, px, y1, list, count, depth + 1);
        BuildTreeTop(px, y0, x1, py, list, count, depth + 1);
        x0 = px;
        y0 = py;
        ++depth;
    }
}

void VDState::FreePointTree()
{
    FreePointIndex();
    HeapFree();
    decltype(quadNodes)().swap(quadNodes);
    decltype(quadPoints)().swap(quadPoints);
    quadCount = 0;
    quadRoot = -1;
}

// ---------------------------------------------------------------------------- kd index

namespace {

// Squared distance from (x, y) to a closed box, 0 inside: never above the distance to a point in
// the box, in floating point too, so pruning on it loses no point at the best distance.
inline double CellDist2(const VDKdCell& c, double x, double y)
{
    const double dx = x < c.x0 ? c.x0 - x : (x > c.x1 ? x - c.x1 : 0.0);
    const double dy = y < c.y0 ? c.y0 - y : (y > c.y1 ? y - c.y1 : 0.0);
    return dx * dx + dy * dy;
}

// Leaves hold at most this many points: scanning a few more contiguous slots is cheaper than
// reaching another leaf.
constexpr int kLeafPoints = 32;

// A node's part of the tree: its cell and its slots.
struct KdPart {
    VDKdCell cell;
    int begin, end;
};

// One half of a node: the slots split at the middle, the cell at the split value. Selects, not
// branches: the side taken is as good as random.
inline KdPart Half(const KdPart& part, double split, int right)
{
    const VDKdCell& c = part.cell;
    const int mid = part.begin + (part.end - part.begin) / 2;
    const bool alongX = c.AlongX();
    KdPart half;
    half.cell.x0 = alongX && right ? split : c.x0;
    half.cell.x1 = alongX && !right ? split : c.x1;
    half.cell.y0 = !alongX && right ? split : c.y0;
    half.cell.y1 = !alongX && !right ? split : c.y1;
    half.begin = right ? mid : part.begin;
    half.end = right ? part.end : mid;
    return half;
}

// The padding is a member so that an entry is always copied whole: a copy of only its used bytes
// leaves a narrower store than the wider load that reads it back in the next step of the
// partition, and a load the store cannot forward to waits for the store to complete.
struct KdEntry {
    double x, y;
    int point;
    int turn;
};
static_assert(sizeof(KdEntry) == 24);

// Moves the k-th smallest by key to a[k], the smaller ones before it and the larger after. A
// branch-free partition, since which side a coordinate falls on is as good as random; the
// library's selection takes over should the pivots keep failing.
template <bool alongX> void SelectNth(KdEntry* a, int n, int k)
{
    auto key = [](const KdEntry& e) { return alongX ? e.x : e.y; };
    int lo = 0, hi = n;
    for (int rounds = 0; hi - lo > 16; ++rounds) {
        if (rounds > 64) {
            std::nth_element(a + lo, a + k, a + hi,
                             [&](const KdEntry& u, const KdEntry& v) { return key(u) < key(v); });
            return;
        }
        double pivot;
        if (hi - lo > 1024) {
            // From a spread sample, the key at about k's rank moved a little towards the middle:
            // the part left holding k is then mostly a small one, not half of the range.
            constexpr int kSample = 63;
            double sample[kSample];
            const int step = (hi - lo) / kSample;
            for (int i = 0; i < kSample; ++i)
                sample[i] = key(a[lo + i * step]);
            const double rank = (double)(k - lo) / (hi - lo) * (kSample - 1);
            const int at = std::min(std::max((int)rank + (2 * (k - lo) > hi - lo ? -2 : 2), 0), kSample - 1);
            std::nth_element(sample, sample + at, sample + kSample);
            pivot = sample[at];
        } else {
            const double first = key(a[lo]), middle = key(a[lo + (hi - lo) / 2]), last = key(a[hi - 1]);
            pivot = std::max(std::min(first, middle), std::min(std::max(first, middle), last));
        }
        // Below the pivot first; should nothing be below it, the run of entries equal to it.
        for (int pass = 0; pass < 2; ++pass) {
            int store = lo;
            for (int i = lo; i < hi; ++i) {
                const KdEntry t = a[i];
                const bool before = pass == 0 ? key(t) < pivot : key(t) <= pivot;
                a[i] = a[store];
                a[store] = t;
                store += before;
            }
            if (pass == 1 && k < store)
                return; // a[k] equals the pivot, as does everything from lo to store
            if (store > lo) {
                (k < store ? hi : lo) = store;
                break;
            }
        }
    }
    for (int i = lo + 1; i < hi; ++i) {
        const KdEntry t = a[i];
        int j = i;
        for (; j > lo && key(t) < key(a[j - 1]); --j)
            a[j] = a[j - 1];
        a[j] = t;
    }
}

// The nearest of the slots whose turn comes before the given one.
struct KdSearch {
    const VDState& st;
    double x, y;
    int turn;
    double best = DBL_MAX;
    int bestSlot = -1;
    int ties = 0; // other slots at the best distance, the first few of them in tied
    int tied[VDIndexAnswer::kTied] = {};

    // A leaf's slots are in the order of their turns, so the scan ends at the first whose turn has
    // not come.
    void Leaf(int leaf)
    {
        const int k = leaf - st.kdLeafFirst;
        for (int i = st.kdLeafBegin[k], end = st.kdLeafBegin[k + 1]; i < end; ++i) {
            const VDKdSlot& s = st.kdSlots[i];
            if (s.turn >= turn)
                break;
            const double d = Dist2(x, y, s.x, s.y);
            if (d < best) {
                best = d;
                bestSlot = i;
                ties = 0;
            } else if (d == best) {
                if (ties < VDIndexAnswer::kTied)
                    tied[ties] = i;
                ++ties;
            }
        }
    }

    // Subtrees at exactly the best distance are searched too: a second point there is a tie.
    void Subtree(int node)
    {
        if (node >= st.kdLeafFirst) {
            Leaf(node);
            return;
        }
        const VDKdNode& inner = st.kdNodes[node];
        const int a = 2 * node + 1;
        double d[2];
        for (int k = 0; k < 2; ++k)
            d[k] = inner.firstTurn[k] < turn ? CellDist2(st.kdCells[a + k], x, y) : DBL_MAX;
        const int first = d[1] < d[0] ? 1 : 0;
        for (int k : {first, 1 - first})
            if (d[k] <= best && d[k] < DBL_MAX)
                Subtree(a + k);
    }

    // From the point's own leaf outwards.
    VDIndexAnswer From(int leaf)
    {
        Leaf(leaf);
        for (int node = leaf; node > 0; node = (node - 1) / 2) {
            // Nothing outside this cell can be as near as the best once the circle fits inside it.
            const VDKdCell& c = st.kdCells[node];
            const double left = (x - c.x0) * (x - c.x0), right = (c.x1 - x) * (c.x1 - x);
            const double below = (y - c.y0) * (y - c.y0), above = (c.y1 - y) * (c.y1 - y);
            if (left > best && right > best && below > best && above > best)
                break;
            // The point lies in this cell, so its distance to the sibling's cell is the one to their
            // common side: the sibling's own cell need not be read.
            const VDKdNode& parent = st.kdNodes[(node - 1) / 2];
            const int side = (node & 1) ? 1 : 0; // a left child's sibling is the right one
            const double toSibling = parent.alongX ? (side ? right : left) : (side ? above : below);
            if (parent.firstTurn[side] < turn && toSibling <= best)
                Subtree(node + (side ? 1 : -1));
        }
        VDIndexAnswer answer;
        answer.point = bestSlot >= 0 ? st.kdSlots[bestSlot].point : -1;
        answer.d2 = best;
        answer.ties = ties;
        for (int k = 0; k < std::min(ties, VDIndexAnswer::kTied); ++k)
            answer.tied[k] = st.kdSlots[tied[k]].point;
        return answer;
    }
};

} // namespace

// Built once the sample has gone into the quadtree, or into the grid that stays: every input point
// gets its slot and its turn, those the quadtree or the grid holds are candidates from the start.
// The nearest earlier point of every point
// still to come is then found here, in the order of the slots, where each search reads what the
// previous one just read; the same searches in the order of insertion would wait on scattered
// memory for most of their reads.
void VDState::BuildPointIndex()
{
    kdFirstPoint = 2;
    kdLastPoint = pointCount - 3;
    const int n = kdLastPoint - kdFirstPoint + 1;
    kdActive = false;
    kdRepeats = 0;
    treePending.clear();
    if (n <= 0)
        return;
    kdDepth = 1; // the root is never a leaf: every leaf's first turn is in its parent
    while ((n >> kdDepth) > kLeafPoints)
        ++kdDepth;
    kdLeafFirst = (1 << kdDepth) - 1;
    Grow(kdSlots, (size_t)n, 1);
    Grow(kdPlaceOf, (size_t)pointCount, 1);
    kdNodes.assign((size_t)kdLeafFirst, VDKdNode{{kTurnNever, kTurnNever}, false});
    kdCells.resize((size_t)2 * kdLeafFirst + 1); // every cell is written below
    kdLeafBegin.assign((size_t)kdLeafFirst + 2, 0);
    for (int p = kdFirstPoint; p <= kdLastPoint; ++p)
        kdPlaceOf[p].turn = kTurnNever, kdPlaceOf[p].nearest = -1;
    {
        const Table<int> coming = ComingSites();
        for (int i = 0; i < (int)coming.size(); ++i)
            if (coming[i] >= kdFirstPoint && coming[i] <= kdLastPoint)
                kdPlaceOf[coming[i]].turn = i;
    }
    auto held = [&](int q) {
        if (q >= kdFirstPoint && q <= kdLastPoint)
            kdPlaceOf[q].turn = kTurnEntered;
    };
    if (gridActive) {
        for (size_t c = 0, cells = (size_t)gridColumns * gridRows; c < cells; ++c)
            for (int k = cellHeads[c]; k >= 0; k = cellEntries[k].second)
                held(cellEntries[k].first);
    } else {
        for (int i = 0; i < quadCount; ++i)
            held(quadPoints[i]);
    }
    VDKdCell box{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}; // a local, kept in registers
    Table<KdEntry> entries((size_t)n);
    for (int i = 0; i < n; ++i) {
        const VDInputPoint& q = points[kdFirstPoint + i];
        entries[i] = KdEntry{q.x, q.y, kdFirstPoint + i, kdPlaceOf[kdFirstPoint + i].turn};
        box.x0 = std::min(box.x0, q.x), box.x1 = std::max(box.x1, q.x);
        box.y0 = std::min(box.y0, q.y), box.y1 = std::max(box.y1, q.y);
    }
    kdBox = box;
    // Median splits across the longer side of each cell; the slots of a subtree stay contiguous. A
    // node's cells are written with its split, both children together, so the stack holds only the
    // slot ranges.
    struct Item {
        int node, begin, end;
    };
    kdCells[0] = kdBox;
    std::vector<Item> stack{{0, 0, n}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.node >= kdLeafFirst) {
            kdLeafBegin[item.node - kdLeafFirst] = item.begin;
            // The leaf's slots by turn; a point's place in the input orders the entered and the
            // never inserted, so that the build is the same on every run.
            std::sort(&entries[0] + item.begin, &entries[0] + item.end, [](const KdEntry& u, const KdEntry& v) {
                return u.turn != v.turn ? u.turn < v.turn : u.point < v.point;
            });
            for (int i = item.begin; i < item.end; ++i) {
                const KdEntry& e = entries[i];
                kdSlots[i] = VDKdSlot{e.x, e.y, e.turn, e.point};
                kdPlaceOf[e.point].leaf = item.node;
            }
            const int parent = (item.node - 1) / 2;
            kdNodes[parent].firstTurn[(item.node - 1) & 1] =
                item.end > item.begin ? kdSlots[item.begin].turn : kTurnNever;
            continue;
        }
        const KdPart part{kdCells[item.node], item.begin, item.end};
        const int mid = part.begin + (part.end - part.begin) / 2;
        const bool alongX = part.cell.AlongX();
        kdNodes[item.node].alongX = alongX;
        double split = alongX ? part.cell.x0 : part.cell.y0;
        if (mid < part.end) {
            if (alongX)
                SelectNth<true>(&entries[part.begin], part.end - part.begin, mid - part.begin);
            else
                SelectNth<false>(&entries[part.begin], part.end - part.begin, mid - part.begin);
            split = alongX ? entries[mid].x : entries[mid].y;
        }
        const KdPart right = Half(part, split, 1), left = Half(part, split, 0);
        kdCells[2 * item.node + 1] = left.cell;
        kdCells[2 * item.node + 2] = right.cell;
        stack.push_back({2 * item.node + 2, right.begin, right.end});
        stack.push_back({2 * item.node + 1, left.begin, left.end});
    }
    kdLeafBegin[kdLeafFirst + 1] = n;
    // Children come after their parents, so one pass from the back carries the first turns up.
    for (int node = kdLeafFirst - 1; node > 0; --node) {
        const VDKdNode& inner = kdNodes[node];
        kdNodes[(node - 1) / 2].firstTurn[(node - 1) & 1] = std::min(inner.firstTurn[0], inner.firstTurn[1]);
    }
    for (int leaf = kdLeafFirst; leaf <= 2 * kdLeafFirst; ++leaf)
        for (int i = kdLeafBegin[leaf - kdLeafFirst], end = kdLeafBegin[leaf - kdLeafFirst + 1]; i < end; ++i) {
            const VDKdSlot& slot = kdSlots[i];
            if (slot.turn == kTurnEntered || slot.turn == kTurnNever)
                continue;
            KdSearch search{*this, slot.x, slot.y, slot.turn};
            const VDIndexAnswer answer = search.From(leaf);
            kdPlaceOf[slot.point].nearest = answer.ties == 0 ? answer.point : -1;
        }
    treePending.reserve((size_t)n);
    peakBytes = std::max(peakBytes, MemoryBytes() + entries.capacity() * sizeof(KdEntry)); // the build's own table too
    kdActive = true;
}

void VDState::FreePointIndex()
{
    kdActive = false;
    decltype(kdSlots)().swap(kdSlots);
    decltype(kdNodes)().swap(kdNodes);
    decltype(kdCells)().swap(kdCells);
    decltype(kdLeafBegin)().swap(kdLeafBegin);
    decltype(kdPlaceOf)().swap(kdPlaceOf);
    decltype(treePending)().swap(treePending);
}

// A point whose turn came but which went in as a repeat of another is no candidate for later
// points: its slot moves behind the others of its leaf, which keeps the leaf in turn order, and
// the first turns above it are brought up to date.
void VDState::IndexSkip(int p)
{
    VDKdPlace& place = kdPlaceOf[p];
    if (place.turn == kTurnNever)
        return;
    place.turn = kTurnNever;
    ++kdRepeats;
    const int leaf = place.leaf;
    const int begin = kdLeafBegin[leaf - kdLeafFirst], end = kdLeafBegin[leaf - kdLeafFirst + 1];
    int i = begin;
    while (i < end && kdSlots[i].point != p)
        ++i;
    if (i == end)
        return;
    VDKdSlot moved = kdSlots[i];
    moved.turn = kTurnNever;
    for (; i + 1 < end; ++i)
        kdSlots[i] = kdSlots[i + 1];
    kdSlots[end - 1] = moved;
    int first = kdSlots[begin].turn;
    for (int node = leaf; node > 0; node = (node - 1) / 2) {
        VDKdNode& parent = kdNodes[(node - 1) / 2];
        int& kept = parent.firstTurn[(node - 1) & 1];
        if (kept == first)
            break;
        kept = first;
        first = std::min(parent.firstTurn[0], parent.firstTurn[1]);
    }
}

// Nearest of the points entered before p, with the others at exactly the same squared distance.
VDIndexAnswer VDState::IndexNearestPoint(int p) const
{
    const VDKdPlace& place = kdPlaceOf[p];
    KdSearch search{*this, points[p].x, points[p].y, place.turn};
    return search.From(place.leaf);
}

// The build's answer for p: exact unless the point it names went in as a repeat since.
bool VDState::IndexAnswerAtBuild(int p, VDIndexAnswer& answer) const
{
    const int q = kdPlaceOf[p].nearest;
    if (q < 0 || (kdRepeats > 0 && kdPlaceOf[q].turn == kTurnNever))
        return false;
    answer.point = q;
    answer.d2 = Dist2(points[p].x, points[p].y, points[q].x, points[q].y);
    answer.ties = 0;
    return true;
}

// The read-ahead's answer for p, with the points entered since: exact when it had no tie and none
// of them ties, so the search need not run again.
bool VDState::AnswerFoundAhead(int p, VDIndexAnswer& answer) const
{
    const int slot = ahead.taken;
    if (slot < 0 || ahead.foundFor[slot] != p)
        return false;
    answer = ahead.found[slot];
    const int since = ahead.foundAt[slot];
    if (answer.point < 0 || answer.ties > 0 || entries - since > kRecentEntries)
        return false;
    const double x = points[p].x, y = points[p].y;
    for (int i = since; i < entries; ++i) {
        const int q = recentEntries[i % kRecentEntries];
        if (q == p)
            continue; // the grid enters p before it asks
        const double d = Dist2(x, y, points[q].x, points[q].y);
        if (d == answer.d2)
            return false;
        if (d < answer.d2) {
            answer.point = q;
            answer.d2 = d;
        }
    }
    return true;
}

// Which of several equidistant points the quadtree would name matters only through the start node
// of the insertion: when every one of them leads to the same most violated node, any will do.
bool VDState::TieLeadsToOneStart(const VDIndexAnswer& answer, double x, double y) const
{
    if (answer.ties > VDIndexAnswer::kTied || answer.d2 <= kZeroSq)
        return false;
    const int start = MostViolatedNode(answer.point, x, y);
    if (start < 0)
        return false;
    for (int k = 0; k < answer.ties; ++k)
        if (MostViolatedNode(answer.tied[k], x, y) != start)
            return false;
    return true;
}

// The quadtree's shape depends only on the order of its insertions, so the points it missed go in
// now, in order, each where its first descent ends. The descents of a batch run side by side over
// the tree as it was, for their reads to overlap; a point whose place an earlier one of the batch
// took goes on down from there, which is where its own descent would have led.
void VDState::CatchUpPointTree()
{
    constexpr int kBatch = 8;
    auto quadrantOf = [&](int p, const VDQuadNode& q) {
        return (points[p].x < q.x ? 0 : 2) | (points[p].y < q.y ? 0 : 1);
    };
    const int count = (int)treePending.size();
    int first = 0;
    if (quadRoot < 0 && count > 0)
        TreeInsertAt(treePending[first++], -1, 0);
    for (; first < count; first += kBatch) {
        const int m = std::min(kBatch, count - first);
        const int* batch = &treePending[first];
        int node[kBatch], place[kBatch];
        for (int k = 0; k < m; ++k)
            node[k] = place[k] = quadRoot;
        for (bool going = true; going;) {
            going = false;
            for (int k = 0; k < m; ++k) {
                if (node[k] < 0)
                    continue;
                place[k] = node[k];
                node[k] = quadNodes[node[k]].child[quadrantOf(batch[k], quadNodes[node[k]])];
                going |= node[k] >= 0;
            }
        }
        for (int k = 0; k < m; ++k) {
            int at = place[k], quadrant = quadrantOf(batch[k], quadNodes[at]);
            while (quadNodes[at].child[quadrant] >= 0) {
                at = quadNodes[at].child[quadrant];
                quadrant = quadrantOf(batch[k], quadNodes[at]);
            }
            TreeInsertAt(batch[k], at, quadrant);
        }
    }
    treePending.clear();
}

// The quadtree's answer, from the index where it cannot differ; p is entered like the quadtree
// enters it, and a repeat leaves the index where the insertion meets it.
int VDState::NearestInsertedPoint(int p, double& d2)
{
    if (Indexed(p) && !kdForceTree) {
        VDIndexAnswer answer;
        if (!IndexAnswerAtBuild(p, answer))
            answer = IndexNearestPoint(p);
        if (answer.point >= 0 &&
            (answer.ties == 0 || (!kdForceTieTree && TieLeadsToOneStart(answer, points[p].x, points[p].y)))) {
            d2 = answer.d2;
            if (d2 > kZeroSq)
                treePending.push_back(p);
            return answer.point;
        }
    }
    CatchUpPointTree();
    const int best = TreeNearestPoint(p, d2, false);
    if (kdActive && !Indexed(p))
        kdActive = false; // a point the index cannot hold: the quadtree answers from now on
    return best;
}

// ---------------------------------------------------------------------------- heap

void VDState::HeapSiftUp(int i)
{
    const VDHeapEntry entry = heap[i];
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (!(entry.key < heap[parent].key))
            break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = entry;
}

void VDState::HeapSiftDown(int i)
{
    const VDHeapEntry entry = heap[i];
    for (;;) {
        const int left = 2 * i + 1, right = left + 1;
        if (left >= heapSize)
            break;
        int child = left;
        if (right < heapSize && heap[right].key <= heap[left].key)
            child = right;
        if (!(heap[child].key < entry.key))
            break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = entry;
}

void VDState::HeapPush(double key, int value)
{
    if (heapPopPending) {
        heapPopPending = false;
        heap[0] = VDHeapEntry{key, value};
        HeapSiftDown(0);
        return;
    }
    Grow(heap, (size_t)heapSize + 1, 32768);
    heap[heapSize] = VDHeapEntry{key, value};
    HeapSiftUp(heapSize++);
}

bool VDState::HeapPopMin(double& key, int& value)
{
    if (heapPopPending) {
        heapPopPending = false;
        if (--heapSize > 0) {
            heap[0] = heap[heapSize];
            HeapSiftDown(0);
        }
    }
    if (heapSize == 0)
        return false;
    key = heap[0].key;
    value = heap[0].value;
    heapPopPending = true;
    return true;
}

void VDState::HeapFree()
{
    std::vector<VDHeapEntry>().swap(heap);
    heapSize = 0;
    heapPopPending = false;
}

} // namespace vd
