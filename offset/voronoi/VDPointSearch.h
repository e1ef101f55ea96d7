#pragma once
// The point stage's nearest-point search: which inserted point is nearest to the next site, the
// region the insertion starts from. A uniform grid over the input's box, switched once to a point
// quadtree searched best-first when the sample of the first points shows strong clustering, a
// static kd index over every input point that answers where its answer is exact, the heap of the
// best-first searches, and the read-ahead that draws the coming sites early and fetches what their
// insertions will read. The kernel's state holds one search and gives it its tables.
// Private to offset/voronoi/ and offset/tests/: the search's records and seams follow the point
// stage's speed work; readers of a diagram never need them.

#include <cstdint>
#include <utility>
#include <vector>

#include "offset/voronoi/VDTables.h"

namespace vd {

class VDState;

// The point's coordinates ride along so that a descent touches one record per level; its index,
// read only when the point is the best so far, sits in quadPoints. 32 bytes, one cache line each.
struct VDQuadNode {
    double x, y;
    int child[4];
};
static_assert(sizeof(VDQuadNode) == 32 && std::is_trivially_default_constructible_v<VDQuadNode>);

// The static point index of the point stage: a kd-tree over every input point, in leaves of a
// few points, so that a search reads a few contiguous records instead of a path of scattered tree
// nodes. The order in which the stage will insert the points is known when the index is built (the
// generator's draws can be run ahead on copies), so each slot holds its point's turn, and a leaf
// keeps its slots in the order of their turns: the points entered before a given one are the
// first slots of each leaf, and a scan ends at the first slot whose turn has not come.
struct VDKdSlot {
    double x, y;
    int turn;
    int point;
};
static_assert(sizeof(VDKdSlot) == 24 && std::is_trivially_default_constructible_v<VDKdSlot>);

// Turns of the points the index holds, besides the draws still to come from 0 on.
constexpr int kTurnEntered = -1;      // in the index's candidates from the start
constexpr int kTurnNever = INT32_MAX; // never a candidate: not to be inserted, or a repeat

// A closed box, split across its longer side.
struct VDKdCell {
    double x0, y0, x1, y1;
    bool AlongX() const { return x1 - x0 >= y1 - y0; }
};

struct VDKdPlace {
    int leaf;
    int turn;
    int nearest; // the unique nearest of the points with earlier turns, found at the build; -1 if tied
};

struct VDKdNode {
    int firstTurn[2]; // the earliest turn in each child's subtree
    bool alongX;      // the children split the cell across x
};

// The index's nearest entered point and the first few others at exactly its distance.
struct VDIndexAnswer {
    static constexpr int kTied = 3;
    int point = -1;
    double d2 = 0;
    int ties = 0;
    int tied[kTied];
};

struct VDHeapEntry {
    double key;
    int value;
};

// The point stage draws its next sites a few steps ahead and fetches the records their insertions
// will read while the current insertion runs: the stage waits on memory, not on arithmetic. Only
// prefetches, reads and exact index answers come of it, so the diagram is the same without it.
// A walk around the region of the nearest point of a coming site, one record per step. The grid
// names that point first (its answer is kept for the insertion), or the index from its build; in
// the time of the quadtree alone the likely nearest point comes from a descent of the tree.
struct VDAheadWalk {
    int phase = 0;
    int target = -1;
    int treeNode = -1;
    double treeBest = 0;
    int near = -1, firstEdge = -1, edge = -1, node = -1, steps = 0;
    int spoke = -1, spokeNode = -1;
    int ring[2] = {-1, -1}, ringFrom = -1; // the last far node and its other edges, read a step later
    int slot = -1;                         // the read-ahead slot of the target
};

struct VDReadAhead {
    static constexpr int kSites = 16;
    int site[kSites];
    int cell[kSites];        // the grid cell of the site, once known (-1 before)
    int near[kSites];        // the index's nearest point for the site, once known (-1 before)
    uint32_t before[kSites]; // the generator's state before the site was drawn
    int first = 0, count = 0;
    static constexpr int kWalks = 6;
    VDAheadWalk walk[kWalks]; // one for each of the next sites, started kWalks sites ahead
    static_assert(kSites > kWalks + 3, "a site is drawn four slots before its walk starts");
    int newer = 0; // the walk started last
    int turn = 0;  // the walk the next step advances
    // A walk the index named no point for starts from the grid's own answer for its site, which
    // the insertion takes up later with the points entered since (foundAt counts the entries then).
    VDIndexAnswer found[kSites];
    int foundFor[kSites];
    int foundAt[kSites];
    int taken = -1; // the slot of the site being inserted
};

// Seams for the tests, which compare the search's ways of answering on one input.
struct VDPointSearchOptions {
    bool forceTree = false;    // every query goes to the quadtree
    bool forceTieTree = false; // every tie goes to the quadtree
    bool gridIndexOff = false; // the grid that stays searches alone
};

// Reads the state's points, nodes, edges and site order, and draws from its generator when it
// reads ahead; writes only its own tables (and the state's peak memory figure).
class VDPointSearch {
public:
    explicit VDPointSearch(VDState& state) : st(state) {}
    VDPointSearch(const VDPointSearch&) = delete;
    VDPointSearch& operator=(const VDPointSearch&) = delete;

    // ---- the grid and the quadtree
    double gridMinX = 0, gridMinY = 0, gridMaxX = 0, gridMaxY = 0;
    double gridAspect = 1, gridAspectInv = 1;
    int gridColumns = 0, gridRows = 0;
    double cellWidth = 1, cellHeight = 1;
    std::vector<double> gridXLines, gridYLines;
    Table<int> cellHeads;
    Table<std::pair<int, int>> cellEntries;
    int cellEntryCount = 0;
    std::vector<int> gridSample;
    int sampleSize = -1;
    int gridInserted = 0;
    bool gridActive = false;
    Table<VDQuadNode> quadNodes;
    Table<int> quadPoints; // the point of each tree node
    int quadCount = 0;
    int quadRoot = -1;
    double treeMinX = 0, treeMinY = 0, treeMaxX = 0, treeMaxY = 0;
    // The kd index answers the quadtree's queries whenever their nearest point is unique, which
    // the quadtree would find too, or when every point of an exact tie leads the insertion to the
    // same start node. Otherwise the quadtree's visit order decides: it receives the points
    // entered since (treePending) and answers. When the grid stays after its sample, the index
    // is built then too and names each site's nearest point where it is unique; the grid's own
    // search answers the rest.
    bool kdActive = false;
    int kdFirstPoint = 0, kdLastPoint = -1; // the points indexed
    int kdDepth = 0, kdLeafFirst = 0;       // leaves are the nodes from kdLeafFirst on
    Table<VDKdSlot> kdSlots;
    // Implicit binary tree, children of i at 2i + 1 and 2i + 2: the cell of every node, the
    // earliest turns of each inner node's children (VDKdNode). With leaves of 32 points both stay
    // small enough for the cache, so a search starts at its leaf and climbs only as far as it must.
    VDKdCell kdBox{};
    Table<VDKdCell> kdCells;
    Table<VDKdNode> kdNodes;
    Table<int> kdLeafBegin;     // first slot of each leaf, and the end
    Table<VDKdPlace> kdPlaceOf; // the leaf, turn and nearest earlier point of each indexed point
    int kdRepeats = 0;          // points whose turn came but which went in as repeats
    Table<int> treePending;     // entered but not yet given to the quadtree
    // The last points entered in the grid or the index, for an answer found a few entries ago
    // to be brought up to date.
    static constexpr int kRecentEntries = 8;
    int entries = 0;
    int recentEntries[kRecentEntries] = {};
    VDPointSearchOptions options;

    // ---- the heap of the quadtree's best-first searches
    std::vector<VDHeapEntry> heap;
    int heapSize = 0;
    bool heapPopPending = false;

    // ---- read-ahead of the coming sites
    VDReadAhead ahead;

    // ---- the grid, the quadtree and the index
    void InitPointGrid();
    int GridNearestInCell(int p, double& d2);
    int GridNearestRing(int p, int best, double& d2);
    void RemoveLastGridPoint(int p);
    int TreeNearestPoint(int p, double& d2, bool approximate);
    int SwitchToPointTree(int n, int s, double& d2);
    void BuildTreeTop(double x0, double y0, double x1, double y1, std::vector<int>& list, int& count, int depth);
    void HeapPush(double key, int value);
    bool HeapPopMin(double& key, int& value);
    void HeapClear() { heapSize = 0, heapPopPending = false; }
    void HeapFree();
    void HeapSiftUp(int i);
    void HeapSiftDown(int i);
    void FreePointTree();
    void SetupPointGrid(double cells);
    void ResetGridCells();
    void BuildGridLines();
    void ReservePointLinks(int count);
    void FreePointGrid();
    int GridCell(double x, double y, int& column, int& row) const;
    void GridEnter(int p, int cell);
    int ScanCell(int cell, double x, double y, double& best, int bestPoint) const;
    VDIndexAnswer GridPeekNearest(int p) const;
    void NoteEntry(int p) { recentEntries[entries++ % kRecentEntries] = p; }
    void TreeDescend(int root, double x, double y, int& best, double& bestD2, int* place, int* quadrant);
    int TreeInsertAt(int p, int place, int quadrant);
    void CatchUpPointTree();
    void BuildPointIndex();
    void FreePointIndex();
    void IndexSkip(int p);
    VDIndexAnswer IndexNearestPoint(int p) const;
    bool IndexAnswerAtBuild(int p, VDIndexAnswer& answer) const;
    bool Indexed(int p) const { return kdActive && p >= kdFirstPoint && p <= kdLastPoint; }
    bool AnswerFoundAhead(int p, VDIndexAnswer& answer) const;
    int NearestInsertedPoint(int p, double& d2);
    bool TieLeadsToOneStart(const VDIndexAnswer& answer, double x, double y) const;

    // ---- read-ahead
    void AheadFill(int remaining);
    int AheadTake();
    void AheadDrop();
    void AheadIssue();
    // One step of the next walk in turn. Inline: the stage calls it at every node it makes, and
    // a walk that has ended (phase 0) costs no call.
    void AheadStep()
    {
        ahead.turn = ahead.turn + 1 == VDReadAhead::kWalks ? 0 : ahead.turn + 1;
        VDAheadWalk& walk = ahead.walk[ahead.turn];
        if (walk.phase != 0)
            AheadStep(walk);
    }
    void AheadStep(VDAheadWalk& walk);

private:
    VDState& st;
};

} // namespace vd
