#pragma once
// The Voronoi kernel's working state: the input tables, the diagram of nodes and edges with their
// neighbour links, the per-edge query data, the frame, the run flags and the work lists of every
// construction step, with the operations over them. Internal to the kernel and to the offset code
// of this subsystem; everything else goes through VDKernel.h. One computation at a time runs on one
// state; a fatal failure throws VDFatalError, which the kernel's entry points catch.
//
// Coordinates are in a normalised frame: value = (world - shift) * scale. The numeric zeros are
// fixed: 1e-11 for distances, 1e-22 for squared distances.

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "offset/voronoi/VDKernel.h"
#include "platform/System.h"

namespace vd {

// Memory of the large tables, kept between computations (see VDState.cpp).
void* TakeTableMemory(size_t bytes);
void KeepTableMemory(void* memory, size_t bytes);
// Bytes held for the next computation.
size_t CachedTableBytes();

// The large tables are read in random order (the sites go in in random order): their memory comes
// on huge pages where the system has them, which saves most address-translation misses.
template <class T> struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U> TableAllocator(const TableAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* memory = TakeTableMemory(n * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t n) { KeepTableMemory(memory, n * sizeof(T)); }
    // Records without initialisers (nodes, edges, tree nodes) are written in full when taken into
    // use: a table grown ahead stays untouched, which saves its page faults and writes.
    template <class U> void construct(U* place)
    {
        if constexpr (std::is_trivially_default_constructible_v<U>)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U();
    }
    template <class U, class... Args> void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const TableAllocator<U>&) const { return true; }
};

template <class T> using Table = std::vector<T, TableAllocator<T>>;

enum SiteKind : int { SiteSeg = 0, SiteArc = 1, SitePnt = 2, SiteNone = 8 };

inline constexpr double kZero = 1e-11;
inline constexpr double kZeroSq = 1e-22;
inline constexpr double kTouch = 1e-6;

struct VDInputPoint {
    double x = 0, y = 0;
    int vdEdge = -1;
    int vdNode = -1;
    uint8_t mark = 0;
    uint8_t hasNode = 0;
    uint8_t removed = 0;
    int arcIndex = -1;
    int attr1 = 0, attr2 = -1, attr3 = -1;
};

struct VDInputSegment {
    int start = -1, end = -1;
    uint8_t mark = 0;
    double a = 0, b = 0, c = 0;
    double length = 0;
    int vdEdge = -1;
    int attr1 = 0, attr2 = -1, attr3 = -1;
    int arcIndex = -1;
};

struct VDInputArc {
    int start = -1, end = -1;
    double cx = 0, cy = 0;
    double startDirX = 0, startDirY = 0;
    double endDirX = 0, endDirY = 0;
    double chordA = 0, chordB = 0, chordC = 0;
    double radius = 0;
    uint8_t ccw = 1;
    int vdEdge = -1;
    int attr1 = 0, attr2 = -1, attr3 = -1;
};

// 32 bytes, so that a record never straddles two cache lines: the point stage reads nodes in
// random order and waits on these loads. The rarely read site point sits in nodeSites.
// Without initialisers: NewNode writes every field.
struct VDNode {
    double x, y;
    double clearance;
    int edge;
    uint8_t status;
    uint8_t degree2;
};
static_assert(sizeof(VDNode) == 32 && std::is_trivially_default_constructible_v<VDNode>);

// 32 bytes, without initialisers (NewEdge writes every field): the point stage walks edges in
// random order. The site kinds and the deleted flag, which it hardly reads, sit in edgeKinds.
struct VDEdge {
    int node1, node2;
    int site1, site2;
    int ccw1, cw1;
    int ccw2, cw2;
};
static_assert(sizeof(VDEdge) == 32 && std::is_trivially_default_constructible_v<VDEdge>);

struct VDEdgeKinds {
    int8_t kind1, kind2;
    uint8_t deleted;
};
static_assert(std::is_trivially_default_constructible_v<VDEdgeKinds>);

struct VDEdgeData {
    uint8_t dirty = 1;
    double v0 = 0, v1 = 0, v2 = 0;
    int8_t sign = 0;
    int8_t orient = 1;     // a parabola's normal: the segment's own (1) or turned round (-1)
    int8_t smallerEnd = 0; // 0 when node1 has the smaller clearance, 1 for node2
};

struct VDSplit {
    int edge, newEdge, node;
};

struct VDPointUse {
    int index, kind, next;
};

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

struct VDSiteRef {
    int site, kind;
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

// A boundary piece that one branch of an update returns.
struct VDPiece {
    int firstEdge = -1, lastEdge = -1, firstNode = -1, lastNode = -1;
};

class VDFatalError : public std::runtime_error {
public:
    explicit VDFatalError(int reason) : std::runtime_error("Voronoi kernel fatal exit"), m_reason(reason) {}
    int Reason() const { return m_reason; }

private:
    int m_reason;
};

// Options of one ComputeVD call, in the order the driver takes them.
struct VDComputeOptions {
    bool writeOutput = false;
    bool newInput = true;
    bool timing = true;
    int marginFactor = 1;
    int sampling1 = 0, sampling2 = 0;
    std::string outputFile;
    bool sortInput = false;
    bool cleanApproxArcs = true;
    double arcTolerance = 0, arcTolerance2 = 0;
    bool defaultArcTolerance = true;
    bool pointsOnly = false;
    bool writeDiagram = false;
    std::string diagramFile;
};

class VDState {
public:
    VDState();

    // ---- frame
    double scale = 1.0, shiftX = 0, shiftY = 0;
    uint8_t scaled = 0;

    // ---- input tables
    Table<VDInputPoint> points;
    int pointCount = 0;
    Table<VDInputSegment> segments;
    int segmentCount = 0;
    std::vector<VDInputArc> arcs;
    int arcCount = 0;
    uint8_t firstPointAdded = 0;

    // ---- diagram
    Table<VDNode> nodes;
    Table<int> nodeSites; // the point site a node stands on, or -1; as long as nodes
    int nodeCount = 0;
    Table<VDEdge> edges;
    Table<VDEdgeKinds> edgeKinds; // as long as edges
    int edgeCount = 0;
    Table<int> freeNodes, freeEdges;
    std::vector<VDSplit> pendingSplits;
    uint8_t clearanceSquared = 1;
    uint8_t diagramComplete = 0;
    uint8_t pointEdgesSplit = 0;
    int initialVDCount = 0;

    // ---- per-edge query data
    Table<VDEdgeData> edgeData;
    std::vector<uint8_t> edgeFlags; // three bytes per edge: reached, degenerate, spare
    std::vector<int> edgeList;
    int edgeListCount = 0;
    std::vector<std::pair<int, int>> walkStack;
    uint8_t edgeDataStale = 1;
    int edgeDataInitialCount = -1;
    int firstRealPoint = 1, realPointLimit = 0;

    // ---- bounds and limits
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint8_t boundsDone = 0;
    uint8_t cornersPlaced = 0;
    double maxOffset = 0;
    double farDistance = 0;
    double zeroLength = 1e-11;
    uint8_t hasIsolatedPoints = 0;

    // ---- run flags and counters
    uint8_t restartRequested = 0;
    int restartCount = 0;
    uint8_t errorFlag = 0, inputProblem = 0, numericProblem = 0, desperateMode = 0;
    uint8_t quiet = 1, verbose = 0;
    uint8_t running = 0;
    uint8_t pointStagePending = 0, segStagePending = 0, arcStagePending = 0;
    uint8_t pointsDone = 0, segmentsDone = 0, arcsDone = 0, outputWritten = 0;
    uint8_t mergedPoints = 0;
    uint8_t inputModified = 0;
    uint8_t normalise = 1;
    uint8_t bothSides = 0;
    int insertedCoincident = 0;
    uint8_t cancelled = 0;
    VDProgressCallback progressCallback = nullptr;
    void* progressUser = nullptr;
    int progressInterval = 300, progressCountdown = 300;
    std::function<bool(int)> restartCheck;
    std::function<void(const std::string&)> diagnosticSink;

    // ---- site order and generator
    Table<int> siteOrder;
    int siteOrderLeft = 0;
    uint32_t randomState = 0;
    int pointStageNext = 0, segStageNext = 0;
    VDReadAhead ahead;

    // ---- arc replacement
    int approxArcCount = 0;
    int savedSegmentCount = 0, savedPointCount = 0;

    // ---- statistics (milliseconds) and repair counts
    double timePreprocess = 0, timePoints = 0, timeSegments = 0, timeArcs = 0, timeOffset = 0, timeWmat = 0,
           timeMic = 0;
    int duplicatePoints = 0, duplicateSegments = 0, duplicateArcs = 0;
    int totalDuplicatePoints = 0, totalDuplicateSegments = 0, totalDuplicateArcs = 0;
    int deletedSegments = 0, deletedArcs = 0;
    bool clockStarted = false;
    double clockLast = 0;

    // ---- data checks
    int lastPair[4] = {-1, -1, -1, -1};
    uint8_t allowAllPairs = 1;

    // ---- point uses
    std::vector<VDPointUse> pointUses;
    int pointUseCount = 0;
    uint8_t pointUsesValid = 0;
    uint8_t inputCompacted = 0;

    // ---- nearest-point grid and tree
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
    bool kdForceTree = false;    // tests: every query goes to the quadtree
    bool kdForceTieTree = false; // tests: every tie goes to the quadtree
    bool gridIndexOff = false;   // tests: the grid that stays searches alone
    std::vector<VDHeapEntry> heap;
    int heapSize = 0;
    bool heapPopPending = false;

    // ---- point insertion work lists
    std::vector<int> touchedSites;
    Table<int> visitedNodes;

    // ---- segment insertion
    double segEps = -1e-11;
    std::vector<VDSiteRef> preserveList;
    std::vector<int> loopEdges;
    std::vector<int> crossTested;
    int loopStart = 0;

    // ---- offset output
    std::vector<VDOffsetCurve> offsetCurves;
    int offsetCurveCount = 0;
    std::vector<VDOffsetItem> offsetItems;
    int offsetItemCount = 0;
    double offsetLevel = 0, offsetStep = 0;
    int offsetCurrentCurve = -1;
    uint8_t offsetWritten = 0;
    int offsetInitialCount = -1;
    uint8_t offsetFresh = 1;

    // ======================================================================== 3.101 state
    bool IsValidPoint(int i) const { return i >= 0 && i < pointCount && (int)points.size() >= pointCount; }
    bool IsValidSegment(int i) const { return i >= 0 && i < segmentCount && (int)segments.size() >= segmentCount; }
    bool IsValidArc(int i) const
    {
        return i >= 0 && ((i < arcCount && (int)arcs.size() >= arcCount) || i < approxArcCount);
    }
    bool IsValidNode(int i) const { return i >= 0 && i < nodeCount && (int)nodes.size() >= nodeCount; }
    bool IsValidEdge(int i) const { return i >= 0 && i < edgeCount && (int)edges.size() >= edgeCount; }
    bool IsValidOffsetCurve(int i) const { return i >= 0 && i < offsetCurveCount; }
    bool IsValidOffsetElement(int i) const { return i >= 0 && i < offsetItemCount; }
    void SaveApproxCounts();
    void ClearRestarts() { restartCount = 0, restartRequested = 0; }
    void DropArcApproximation();

    void ResetDiagramState();
    void ResetGraph();
    void ResetEdgeData();
    void ResetOffsetLists();
    void ResetSegInsertLists();
    void ResetAll();
    void FreeInputTables();
    void FreeGraph();
    void FreeEdgeData();
    void FreeOffsetLists();
    void FreeSegInsertLists();
    void FreeDiagramData();
    size_t MemoryBytes() const;
    size_t peakBytes = 0;
    [[noreturn]] void FatalExit(int reason);

    template <class T, class A> void Grow(std::vector<T, A>& table, size_t needed, size_t step);
    template <class T, class A> [[gnu::noinline]] void GrowTable(std::vector<T, A>& table, size_t needed, size_t step);
    template <class T, class A> [[gnu::always_inline]] void Push(std::vector<T, A>& list, const T& value);
    template <class T, class A> [[gnu::noinline]] void PushGrow(std::vector<T, A>& list, const T& value);

    void GrowNodes(size_t needed);
    // In the point stage no node stands on a site, so a node taken from the free list has its site
    // unset already: pointStage leaves that entry unwritten, a store that would miss the cache.
    int NewNode(double x, double y, double clearance, bool pointStage = false);
    void GrowEdges(size_t needed);
    int NewEdge(int node1, int node2, int site1, int site2, int kind1, int kind2);
    void DeleteNode(int n);
    void DeleteEdge(int e);
    int SplitEdge(int e, int n, bool temporary);
    // Moves the end of edge e at node from to node to, which then has e as its edge; the moved
    // end's neighbour links are unset until the update links them again.
    void MoveEdgeEnd(int e, int from, int to);
    void RemoveTemporarySplits();
    void DeleteEdgeChain(int e);
    void SetVDPtr();
    void RemoveArcInteriorEdges();
    void SetSiteEdge(int site, int kind, int edge);

    // Neighbour access at an end node.
    int& Ccw(int e, int v) { return edges[e].node1 == v ? edges[e].ccw1 : edges[e].ccw2; }
    int& Cw(int e, int v) { return edges[e].node1 == v ? edges[e].cw1 : edges[e].cw2; }
    int Ccw(int e, int v) const { return edges[e].node1 == v ? edges[e].ccw1 : edges[e].ccw2; }
    int SideSite(int e, int v) const { return edges[e].node1 == v ? edges[e].site1 : edges[e].site2; }
    int SideKind(int e, int v) const { return edges[e].node1 == v ? edgeKinds[e].kind1 : edgeKinds[e].kind2; }
    int OtherNode(int e, int v) const { return edges[e].node1 == v ? edges[e].node2 : edges[e].node1; }
    void LinkJoin(int n, int lastEdge, int lastNode, int firstEdge, int firstNode);

    // ---- diagnostics
    void Warning(const std::string& where) const;
    void IOWarning(const std::string& where) const;
    void ErrorText(const std::string& text) const;
    void IntersectWarning(const char* kindA, int a, const char* kindB, int b) const;

    // ======================================================================== 3.102 input
    int AddInputPoint(double x, double y, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    int AddInputSegment(int start, int end, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    void AddInputSegmentTo(int& current, double x, double y, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    int AddSegmentWithPoints(double x1, double y1, double x2, double y2, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    int AddInputArc(int start, int end, double cx, double cy, int direction, int attr1 = 0, int attr2 = -1,
                    int attr3 = -1);
    void AddInputArcTo(int& current, double x, double y, double cx, double cy, int direction, int attr1 = 0,
                       int attr2 = -1, int attr3 = -1);
    void EnsurePointCapacity(int n);
    void PreprocessSegments(int& count);
    void AdjustArcs(int& count);
    int SplitSegment(int s, int p);
    void MergePoints(int i, int j);
    void DeleteSegment(int s);
    void DeleteArc(int a);
    bool CheckPointPoint(int i, int j);
    bool CheckSegmentPoint(int s, int p);
    bool CheckSegmentSegment(int s, int t);
    bool CheckData();
    void SetLastPair(int i, int kindI, int j, int kindJ);
    bool CheckAround(int index, int kind, bool withAll);
    void SetLineEquation(VDInputSegment& seg) const;
    bool TooShortSite(double length, int p, int q, bool sorted, const char* tooClose, const char* tooShort);

    double LineValue(int s, double x, double y) const
    {
        const VDInputSegment& g = segments[s];
        return g.a * x + g.b * y + g.c;
    }
    double Projection(int s, double x, double y) const
    {
        const VDInputSegment& g = segments[s];
        const VDInputPoint& p = points[g.start];
        return g.b * (x - p.x) - g.a * (y - p.y);
    }
    bool PointOnSegment(int s, int p) const;
    bool IsSegEnd(int s, int p) const { return segments[s].start == p || segments[s].end == p; }
    double ProjectionOutside(int s, double x, double y) const;
    void SitesDirection(int e, double& dx, double& dy) const;
    double NodeSpanExcess(int e, double x, double y) const;
    bool NodesStraddle(int e, double x, double y, bool strict, double tolerance) const;
    double ClearanceExcess(int e, double x, double y) const;
    double ClearanceExcessSigned(int e, double x, double y) const;
    int NearerEnd(int e, double ax, double ay, double bx, double by) const;
    bool IsNodeOnSide(int s, int n, int side) const;

    // ======================================================================== 3.124 bisectors
    bool IntersectRayBisector(int p, double dx, double dy, int e, double& x, double& y, double& dist);
    bool SegSegBisector(int s1, int s2, double a1, double b1, double a2, double b2, double c2, double& px, double& py,
                        double& dx, double& dy);
    bool IterativeIntersection(double a, double b, double c, double x0, double y0, double dx, double dy, double lo,
                               double hi, double& t, double& x, double& y);

    // ======================================================================== 3.123 centres
    bool ComputeCenter(int e, int s, int k, double& x, double& y, double& r, bool& problem, int& pointIndex);
    bool PntPntPntCntr(int p, int q, int r, double& x, double& y, double& r2);
    bool SegPntPntCntr(int s, int p, int q, int e, double& x, double& y, double& r, bool& problem);
    bool SegSegPntCntr(int s1, int s2, int p, int e, double& x, double& y, double& r, bool& problem, int& pointIndex);
    bool SegSegSegCntr(int s1, int s2, int s3, int e, double& x, double& y, double& r, int& pointIndex, bool& problem);
    int DeletedEnd(int e) const;
    int KeptEnd(int e) const;
    void KeptNodeFallback(int e, double& x, double& y, double& r, bool& problem) const;
    int ChooseCandidate(int e, const double* cx, const double* cy, int count, const int* segs, int segCount) const;

    // ======================================================================== 3.126 compaction
    void SortAndCompactInput(int& outPoints, int& outSegs, int& outArcs, bool sortSegments);
    void BuildPointUses(int nSegs, int nArcs, bool number);
    int MergePointUses(int p, int q, bool force);
    bool IsInputCompacted() const { return inputCompacted != 0; }
    void FreePointUses();

    // ======================================================================== 3.125 nearest point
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
    bool TieLeadsToOneStart(const VDIndexAnswer& answer, double x, double y) const;
    int MostViolatedNode(int q, double x, double y) const;
    int RegionFirstNode(int q, int e) const;
    int NearestInsertedPoint(int p, double& d2);

    // ======================================================================== 3.127 arcs and clock
    void ApproximateArcsByTolerance(double deviation, double relative);
    double ElapsedTicks();

    // ======================================================================== 3.120 points
    void InsertPointIntoVD(int p);
    int FindPointStartNode(int q, double x, double y, int p);
    VDPiece UpdateRecursivePnt(int p, int b, int c);
    void ResetPointMarks();
    void AheadFill(int remaining);
    int AheadTake();
    void AheadDrop();
    void AheadIssue();
    void AheadStep();
    void AheadStep(VDAheadWalk& walk);

    // ======================================================================== 3.121 segments
    void InsertSegIntoVD(int s);
    int FindSegStartNode(int E, int O, int s, bool& bothEnds, double& value);
    double NodeSegValue(int n, int s) const;
    bool InConflict(int n, int s) const { return NodeSegValue(n, s) <= segEps; }
    double EvalNodeBeyondFoot(int E, int footNode, int edge, int s, int& node);
    void GrowConflictTree(int e, int v, int s);
    void AddPreserve(int site, int kind);
    bool PreserveSiteRegion(int z, int kind, int s);
    bool FindConflictLoop(int e, int v, int& loopNode);
    void TrimLoopPath(int u, int m);
    void RemarkConflictTree(int e, int v);
    void ClearConflictMarks(int e, int v);
    bool BreakConflictLoop(int s);
    void InsertFootNode(int e, int s, int p);
    int ForceSegStartNode(int E, int s);
    void ForcePreserveSiteRegion(int z, int kind, int s);
    void ForceBreakConflictLoop(int s);
    bool RelaxSegEps();
    int NodeEdges(int u, int* out);
    bool PointNearSegmentLine(int s, int p) const;
    bool CrossesTreeSegment(int s);

    // ======================================================================== 3.122 update
    VDPiece UpdateRecursive(int s, int kind, int b, int c);
    void UseKeptNodeAsCenter(int e, double& x, double& y, double& r);

    // ======================================================================== 3.103 driver
    void ComputeWithRestarts(const VDComputeOptions& options);
    void ComputeVD(const VDComputeOptions& options, bool& result);
    void GetInitialVD();
    void InitSiteOrder(int kind);
    int PickNextSite();
    Table<int> ComingSites() const;
    void ComputeBounds();
    void NormaliseFrame();
    void SetFrame(int marginFactor);
    void ExtendBoundsByArcs();
    void SetFarDistance();
    void ClearInsertionMarks();
    void FindIsolatedPoints();
    void ComputeKernelOffsets(const VDKernelOffsetOptions& options);
    bool ProgressStep();
    void FinishCompute(const VDComputeOptions& options);
    void PrintStatistics() const;

    // ======================================================================== 3.107 edge queries
    void TakeClearanceRoots();
    void SplitPointEdges();
    int InitializeEdgeData(bool allEdges, int side, bool searchMax);
    void PreparePntPntBisector(int e);
    void EvalPntPntBisector(int e, double r, double& x, double& y);
    void PrepareSegSegBisector(int e);
    void EvalSegSegBisector(int e, double r, double& x, double& y);
    void CreateParabolaData(int e);
    void EvalParabola(int e, int s, double r, double& x, double& y);
    bool EdgeQualifies(int e) const;
    void WalkRegion(int e, int n, bool sideOk, bool searchMax, int& best, double& bestClearance);
    uint8_t& FlagReached(int e) { return edgeFlags[3 * (size_t)e]; }
    uint8_t& FlagDegenerate(int e) { return edgeFlags[3 * (size_t)e + 1]; }

    // ======================================================================== 3.140 offsets
    void ComputeOff(bool timing, const std::string& file, bool write, bool dxf, double first, double step, bool& done,
                    bool leftOnly, bool rightOnly);
    void TraceOffsetCurve(int start, double level);
    void ComputeIsolatedOffsets(double t0, double step);
    int GetOffsetItemEdge(int i) const { return IsValidOffsetElement(i) ? offsetItems[i].edge : -1; }
    int EdgeBisectorType(int e) const;
    void EvalEdgeAt(int e, double level, double& x, double& y);
    int AppendOffsetCurve(double distance);
    void AppendOffsetItem(int site, int kind, double x, double y, int edge);
};

} // namespace vd

namespace vd {

// Tables grow in fixed steps and keep their records; memory that cannot be had ends the run.
template <class T, class A> void VDState::Grow(std::vector<T, A>& table, size_t needed, size_t step)
{
    // The check stays inline at every allocation of a record; the growth itself does not.
    if (needed > table.size()) [[unlikely]]
        GrowTable(table, needed, step);
}

template <class T, class A> void VDState::GrowTable(std::vector<T, A>& table, size_t needed, size_t step)
{
    size_t capacity = table.size() + step;
    if (capacity < needed)
        capacity = needed + step - needed % step;
    try {
        table.resize(capacity);
    } catch (const std::bad_alloc&) {
        ErrorText("ReallocateArray() - Cannot get " + std::to_string(capacity) + " elements of " +
                  std::to_string(sizeof(T)) + " bytes...\n");
        FatalExit(2);
    }
}

template <class T, class A> inline void VDState::Push(std::vector<T, A>& list, const T& value)
{
    // The common case without growth stays inline at every push (a call would cost more than the
    // store); only growth can fail.
    if (list.size() < list.capacity()) [[likely]] {
        list.push_back(value);
        return;
    }
    PushGrow(list, value);
}

template <class T, class A> void VDState::PushGrow(std::vector<T, A>& list, const T& value)
{
    try {
        // Work lists grow geometrically: a long run of insertions never pays for a linear step.
        list.push_back(value);
    } catch (const std::bad_alloc&) {
        ErrorText("ReallocateArray() - Cannot get " + std::to_string(list.size() + 1024) + " elements of " +
                  std::to_string(sizeof(T)) + " bytes...\n");
        FatalExit(2);
    }
}

} // namespace vd
