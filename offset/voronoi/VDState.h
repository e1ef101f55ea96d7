#pragma once
// The Voronoi kernel's working state: the input tables, the diagram of nodes and edges with their
// neighbour links, the per-edge query data, the frame, the run flags and the work lists of every
// construction step, with the operations over them. One computation at a time runs on one state; a
// fatal failure throws VDFatalError, which the kernel's entry points catch.
// Private to offset/voronoi/ and offset/tests/: the construction's working lists change with every
// speed change; readers take VDKernel.h and VDDiagram.h.
//
// Coordinates are in a normalised frame: value = (world - shift) * scale. The numeric zeros are
// fixed: 1e-11 for distances, 1e-22 for squared distances.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "offset/voronoi/VDKernel.h"
#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDPointSearch.h"
#include "offset/voronoi/VDTables.h"
#include "platform/System.h"

namespace vd {

inline constexpr double kZero = 1e-11;
inline constexpr double kZeroSq = 1e-22;
inline constexpr double kTouch = 1e-6;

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

struct VDSiteRef {
    int site, kind;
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
    // With a caller's tolerance: never finer than the default (a tolerance below it would only add
    // segments the result cannot show).
    bool arcToleranceAtLeastDefault = false;
    bool pointsOnly = false;
    bool writeDiagram = false;
    std::string diagramFile;
};

class VDState : public VDTables {
public:
    VDState();

    // ---- frame
    uint8_t scaled = 0;

    // ---- input tables
    uint8_t firstPointAdded = 0;

    // ---- diagram
    Table<int> freeNodes, freeEdges;
    std::vector<VDSplit> pendingSplits;
    uint8_t clearanceSquared = 1;
    uint8_t diagramComplete = 0;
    uint8_t pointEdgesSplit = 0;
    int initialVDCount = 0;

    // ---- per-edge query data
    Table<VDEdgeData> edgeData;
    std::vector<uint8_t> edgeFlags; // three bytes per edge: reached, degenerate, spare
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
    int offSiteNodes = 0;             // nodes off their sites found by the check of the last segment stage
    double offSiteTolerance = kTouch; // of that check; tests set it below 0 to fail every node
    // Runs of one computation that restarted after the checks found trouble (their flags clear
    // at each restart, so the run that comes out right would not tell of them).
    int repairs = 0;
    // A segment from a point where several segment ends meet seeks its start node on every branch
    // of that point's nodes. Tests switch it off to plant a faulty insertion for the checks below.
    uint8_t clusterBranchSearch = 1;

    // ---- site order and generator
    Table<int> siteOrder;
    int siteOrderLeft = 0;
    uint32_t randomState = 0;
    int pointStageNext = 0, segStageNext = 0;

    // ---- arc replacement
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

    // ---- point insertion work lists
    std::vector<int> touchedSites;
    Table<int> visitedNodes;

    // ---- segment insertion
    double segEps = -1e-11;
    std::vector<VDSiteRef> preserveList;
    std::vector<int> loopEdges;
    std::vector<int> crossTested;
    int loopStart = 0;
    std::vector<int> clusterNodes; // the nodes on one segment end, gathered by EvalClusterBranches
    // Nodes of this segment stage made off their sites or by a fallback, looked at when it ends.
    std::vector<int> suspectNodes;
    // Segments of this stage whose start node was taken outside their conflict (no node around the
    // start was violated); the insertion is then on uncertain ground, and every node is looked at.
    int outsideStarts = 0;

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

    // ======================================================================== state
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

    // ======================================================================== input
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

    // ======================================================================== bisectors
    bool IntersectRayBisector(int p, double dx, double dy, int e, double& x, double& y, double& dist);
    bool SegSegBisector(int s1, int s2, double a1, double b1, double a2, double b2, double c2, double& px, double& py,
                        double& dx, double& dy);
    bool IterativeIntersection(double a, double b, double c, double x0, double y0, double dx, double dy, double lo,
                               double hi, double& t, double& x, double& y);

    // ======================================================================== centres
    bool ComputeCenter(int e, int s, int k, double& x, double& y, double& r, bool& problem, int& pointIndex);
    bool PntPntPntCntr(int p, int q, int r, double& x, double& y, double& r2);
    bool SegPntPntCntr(int s, int p, int q, int e, double& x, double& y, double& r, bool& problem);
    bool SegSegPntCntr(int s1, int s2, int p, int e, double& x, double& y, double& r, bool& problem, int& pointIndex);
    bool SegSegSegCntr(int s1, int s2, int s3, int e, double& x, double& y, double& r, int& pointIndex, bool& problem);
    int DeletedEnd(int e) const;
    int KeptEnd(int e) const;
    void KeptNodeFallback(int e, double& x, double& y, double& r, bool& problem) const;
    int ChooseCandidate(int e, const double* cx, const double* cy, int count, const int* segs, int segCount) const;

    // ======================================================================== compaction
    void SortAndCompactInput(int& outPoints, int& outSegs, int& outArcs, bool sortSegments);
    void BuildPointUses(int nSegs, int nArcs, bool number);
    int MergePointUses(int p, int q, bool force);
    bool IsInputCompacted() const { return inputCompacted != 0; }
    void FreePointUses();

    // ======================================================================== nearest point
    VDPointSearch search{*this};
    int MostViolatedNode(int q, double x, double y) const;
    int RegionFirstNode(int q, int e) const;

    // ======================================================================== arcs and clock
    void ApproximateArcsByTolerance(double deviation, double relative);
    double ElapsedTicks();

    // ======================================================================== points
    void InsertPointIntoVD(int p);
    int FindPointStartNode(int q, double x, double y, int p);
    VDPiece UpdateRecursivePnt(int p, int b, int c);
    void ResetPointMarks();
    // ======================================================================== segments
    void InsertSegIntoVD(int s);
    // Distance from (x, y) to a point or to a segment as a closed set. Inline: every new node of a
    // segment's insertion is checked against its three sites.
    double SiteDistanceOf(int site, int kind, double x, double y) const
    {
        if (kind == SitePnt)
            return std::sqrt(Dist2(points[site].x, points[site].y, x, y));
        const VDInputSegment& g = segments[site];
        const double t = Projection(site, x, y);
        if (t < 0)
            return std::sqrt(Dist2(points[g.start].x, points[g.start].y, x, y));
        if (t > g.length)
            return std::sqrt(Dist2(points[g.end].x, points[g.end].y, x, y));
        return std::fabs(LineValue(site, x, y));
    }
    // A live node whose clearance differs from the distance to one of its sites by more than
    // tolerance (relative above a clearance of 1): a diagram with one is wrong.
    bool NodeOffSites(int n, double tolerance) const;
    // The nodes of suspectNodes that are still alive and off their sites, or whose circle holds a
    // site of their neighbourhood; after a start outside the conflict, also every node whose
    // circle holds any site. Empties the list.
    int CountSuspectNodesOffSites(double tolerance);
    // Whether a site of the edges around the node or around its neighbours lies inside its circle.
    bool NodeHoldsNearSite(int n, double tolerance) const;
    // The live nodes whose circle holds a site (sites found through a grid of their boxes).
    int CountNodesHoldingSites(double tolerance) const;
    // Whether a centre (x, y) with clearance r is off the two sites of edge e or the new site.
    bool OffSitesAt(double x, double y, double r, int e, int s, int kind) const;
    int FindSegStartNode(int E, int O, int s, bool& bothEnds, double& value);
    double NodeSegValue(int n, int s) const;
    bool InConflict(int n, int s) const { return NodeSegValue(n, s) <= segEps; }
    double EvalNodeBeyondFoot(int E, int footNode, int edge, int s, int& node);
    double EvalClusterBranches(int E, int footNode, int s, int& node);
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

    // ======================================================================== update
    VDPiece UpdateRecursive(int s, int kind, int b, int c);
    void UseKeptNodeAsCenter(int e, double& x, double& y, double& r);

    // ======================================================================== driver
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

    // ======================================================================== edge queries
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

    // ======================================================================== offsets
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

// The state behind a kernel, for the kernel's own code and its tests.
struct VDKernelAccess {
    static VDState& State(VDKernel& kernel) { return *kernel.m_state; }
    static const VDState& State(const VDKernel& kernel) { return *kernel.m_state; }
};
inline VDState& StateOf(VDKernel& kernel) { return VDKernelAccess::State(kernel); }
inline const VDState& StateOf(const VDKernel& kernel) { return VDKernelAccess::State(kernel); }

} // namespace vd

namespace vd {

// Tables grow in fixed steps and keep their records; memory that cannot be had ends the run. A
// table smaller than its step doubles instead, from a few hundred records: a diagram of a few
// dozen segments then does not make tens of thousands of records in every table, only to free
// them again with the diagram.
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
    if (table.size() < step) {
        constexpr size_t kFirstRecords = 256;
        size_t doubled = std::max(2 * table.size(), kFirstRecords);
        while (doubled < needed)
            doubled *= 2;
        capacity = std::min(capacity, doubled);
    }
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
