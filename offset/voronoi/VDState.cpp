// The kernel state's tables: resets and releases, allocation of nodes and edges, and the
// topological edits (splitting and joining edges, deleting chains, rebuilding site pointers).
#include "offset/voronoi/VDState.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace vd {

// ---------------------------------------------------------------------------- table memory

namespace {

// Large tables that one computation frees serve the next one: their pages are mapped and cleared
// already, where fresh memory costs a page fault and the clearing of every page on first touch
// (a tenth of the point stage on 200,000 points). Bounded, so a big run holds no more than this
// much once it is over; records are written before they are read, so old contents do no harm.
// From a few hundred KiB on: below that the allocator's own free lists serve as well, above it
// it maps fresh pages for every table and gives them back on release.
constexpr size_t kCachedTableMin = size_t(256) << 10;
constexpr size_t kCachedTableLimit = size_t(256) << 20;

struct TableCache {
    struct Block {
        void* memory;
        size_t bytes;
    };
    std::mutex lock;
    std::vector<Block> blocks;
    // Blocks in use with their own size: a table may get a block larger than it asked for, and the
    // block must go back with all of it, or the next run's larger table misses it.
    std::vector<Block> lent;
    size_t total = 0;
};

// Never destroyed: the process-wide kernel may give its tables back after other statics are gone.
TableCache& Cache()
{
    static TableCache* cache = new TableCache;
    return *cache;
}

} // namespace

void* TakeTableMemory(size_t bytes)
{
    if (bytes < kCachedTableMin)
        return System::AllocateLargeTable(bytes);
    TableCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    try {
        cache.lent.reserve(cache.lent.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The smallest block that fits, and none more than twice the size asked for.
    size_t best = cache.blocks.size();
    for (size_t i = 0; i < cache.blocks.size(); ++i) {
        const size_t have = cache.blocks[i].bytes;
        if (have >= bytes && have / 2 <= bytes && (best == cache.blocks.size() || have < cache.blocks[best].bytes))
            best = i;
    }
    if (best < cache.blocks.size()) {
        const TableCache::Block block = cache.blocks[best];
        cache.total -= block.bytes;
        cache.blocks[best] = cache.blocks.back();
        cache.blocks.pop_back();
        cache.lent.push_back(block);
        return block.memory;
    }
    void* memory = System::AllocateLargeTable(bytes);
    if (memory)
        cache.lent.push_back({memory, bytes});
    return memory;
}

void KeepTableMemory(void* memory, size_t bytes)
{
    if (!memory)
        return;
    if (bytes >= kCachedTableMin) {
        TableCache& cache = Cache();
        std::lock_guard<std::mutex> guard(cache.lock);
        for (size_t i = cache.lent.size(); i-- > 0;)
            if (cache.lent[i].memory == memory) {
                bytes = cache.lent[i].bytes;
                cache.lent[i] = cache.lent.back();
                cache.lent.pop_back();
                break;
            }
        if (cache.total + bytes <= kCachedTableLimit) {
            try {
                cache.blocks.push_back({memory, bytes});
                cache.total += bytes;
                return;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    System::FreeLargeTable(memory);
}

size_t CachedTableBytes()
{
    TableCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.total;
}

VDState::VDState()
{
    diagnosticSink = [](const std::string& text) {
        std::fflush(stdout);
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    };
}

// ---------------------------------------------------------------------------- diagnostics

void VDState::Warning(const std::string& where) const
{
    if (!quiet && diagnosticSink)
        diagnosticSink("\nwarning in " + where + "\n");
}

void VDState::IOWarning(const std::string& where) const
{
    if (verbose && !quiet && diagnosticSink)
        diagnosticSink("\nwarning in " + where + "\n");
}

void VDState::ErrorText(const std::string& text) const
{
    if (diagnosticSink)
        diagnosticSink(text);
}

void VDState::IntersectWarning(const char* kindA, int a, const char* kindB, int b) const
{
    if (!verbose || quiet || !diagnosticSink)
        return;
    char text[160];
    std::snprintf(text, sizeof text, "\nwarning in ComputeVD() - the %s %d and the %s %d intersect!\n", kindA, a, kindB,
                  b);
    diagnosticSink(text);
}

void VDState::FatalExit(int reason)
{
    errorFlag = 1;
    throw VDFatalError(reason);
}

// ---------------------------------------------------------------------------- counts

void VDState::SaveApproxCounts()
{
    savedPointCount = pointCount;
    savedSegmentCount = segmentCount;
    approxArcCount = arcCount;
}

void VDState::DropArcApproximation()
{
    if (approxArcCount <= 0)
        return;
    for (int i = 0; i < pointCount; ++i)
        points[i].arcIndex = -1;
    for (int i = 0; i < segmentCount; ++i)
        segments[i].arcIndex = -1;
    approxArcCount = 0;
}

// ---------------------------------------------------------------------------- resets

void VDState::ResetDiagramState()
{
    scale = 1.0;
    shiftX = shiftY = 0;
    pointCount = segmentCount = arcCount = 0;
    approxArcCount = savedSegmentCount = savedPointCount = 0;
    scaled = boundsDone = firstPointAdded = cornersPlaced = 0;
    deletedSegments = deletedArcs = 0;
    inputCompacted = 0;
    pointUsesValid = 0;
}

void VDState::ResetGraph()
{
    nodeCount = edgeCount = 0;
    freeNodes.clear();
    freeEdges.clear();
    pendingSplits.clear();
    diagramComplete = pointEdgesSplit = 0;
    clearanceSquared = 1;
}

void VDState::ResetEdgeData()
{
    edgeListCount = 0;
    walkStack.clear();
    edgeDataStale = 1;
}

void VDState::ResetOffsetLists() { offsetCurveCount = offsetItemCount = 0; }

void VDState::ResetSegInsertLists()
{
    preserveList.clear();
    loopEdges.clear();
    loopStart = 0;
    touchedSites.clear();
    visitedNodes.clear();
}

void VDState::ResetAll()
{
    ResetDiagramState();
    ResetGraph();
    ResetSegInsertLists();
    ResetEdgeData();
    ResetOffsetLists();
    hasIsolatedPoints = 0;
}

template <class T, class A> static void Release(std::vector<T, A>& table) { std::vector<T, A>().swap(table); }

void VDState::FreeInputTables()
{
    Release(points);
    Release(segments);
    Release(arcs);
    pointCount = segmentCount = arcCount = 0;
    Release(siteOrder);
    siteOrderLeft = 0;
}

void VDState::FreeGraph()
{
    Release(nodes);
    Release(nodeSites);
    Release(edges);
    Release(edgeKinds);
    Release(freeNodes);
    Release(freeEdges);
    Release(pendingSplits);
    nodeCount = edgeCount = 0;
}

void VDState::FreeEdgeData()
{
    Release(edgeData);
    Release(edgeFlags);
    Release(edgeList);
    Release(walkStack);
    edgeListCount = 0;
    edgeDataStale = 1;
}

void VDState::FreeOffsetLists()
{
    Release(offsetCurves);
    Release(offsetItems);
    offsetCurveCount = offsetItemCount = 0;
}

void VDState::FreeSegInsertLists()
{
    Release(preserveList);
    Release(loopEdges);
    Release(touchedSites);
    Release(visitedNodes);
    loopStart = 0;
}

void VDState::FreeDiagramData()
{
    PrintStatistics();
    FreeInputTables();
    FreeGraph();
    FreeEdgeData();
    FreeOffsetLists();
    FreeSegInsertLists();
    FreePointUses();
    FreePointGrid();
    FreePointTree();
    // What the freed tables described is gone with them: the next input starts from scratch.
    ResetAll();
    running = 0;
}

template <class T, class A> static size_t Bytes(const std::vector<T, A>& table) { return table.capacity() * sizeof(T); }

size_t VDState::MemoryBytes() const
{
    return Bytes(points) + Bytes(segments) + Bytes(arcs) + Bytes(nodes) + Bytes(nodeSites) + Bytes(edges) +
           Bytes(freeNodes) + Bytes(freeEdges) + Bytes(pendingSplits) + Bytes(edgeData) + Bytes(edgeFlags) +
           Bytes(edgeList) + Bytes(walkStack) + Bytes(siteOrder) + Bytes(pointUses) + Bytes(gridXLines) +
           Bytes(gridYLines) + Bytes(cellHeads) + Bytes(cellEntries) + Bytes(gridSample) + Bytes(quadNodes) +
           Bytes(quadPoints) + Bytes(kdSlots) + Bytes(kdNodes) + Bytes(kdCells) + Bytes(kdLeafBegin) +
           Bytes(kdPlaceOf) + Bytes(treePending) + Bytes(heap) + Bytes(touchedSites) + Bytes(visitedNodes) +
           Bytes(preserveList) + Bytes(loopEdges) + Bytes(offsetCurves) + Bytes(offsetItems);
}

// ---------------------------------------------------------------------------- allocation

void VDState::GrowNodes(size_t needed)
{
    Grow(nodes, needed, 65536);
    Grow(nodeSites, nodes.size(), 65536);
}

void VDState::MoveEdgeEnd(int e, int from, int to)
{
    VDEdge& edge = edges[e];
    if (edge.node1 == from) {
        edge.node1 = to;
        edge.ccw1 = edge.cw1 = -1;
    } else {
        edge.node2 = to;
        edge.ccw2 = edge.cw2 = -1;
    }
    nodes[to].edge = e;
}

int VDState::NewNode(double x, double y, double clearance, bool pointStage)
{
    int n;
    bool reused = false;
    if (!freeNodes.empty()) {
        n = freeNodes.back();
        freeNodes.pop_back();
        reused = true;
        if (n >= nodeCount)
            nodeCount = n + 1;
    } else {
        GrowNodes((size_t)nodeCount + 1);
        n = nodeCount++;
    }
    VDNode& node = nodes[n];
    node.x = x;
    node.y = y;
    node.clearance = clearance;
    node.status = 0;
    node.edge = -1;
    if (!reused || !pointStage)
        nodeSites[n] = -1;
    node.degree2 = 0;
    return n;
}

void VDState::GrowEdges(size_t needed)
{
    Grow(edges, needed, 65536);
    Grow(edgeKinds, edges.size(), 65536);
}

int VDState::NewEdge(int node1, int node2, int site1, int site2, int kind1, int kind2)
{
    int e;
    if (!freeEdges.empty()) {
        e = freeEdges.back();
        freeEdges.pop_back();
        if (e >= edgeCount)
            edgeCount = e + 1;
    } else {
        GrowEdges((size_t)edgeCount + 1);
        e = edgeCount++;
    }
    VDEdge& edge = edges[e];
    edge.node1 = node1;
    edge.node2 = node2;
    edge.site1 = site1;
    edge.site2 = site2;
    edge.ccw1 = edge.cw1 = edge.ccw2 = edge.cw2 = -1;
    edgeKinds[e] = VDEdgeKinds{(int8_t)kind1, (int8_t)kind2, 0};
    return e;
}

void VDState::DeleteNode(int n)
{
    Push(freeNodes, n);
    nodes[n].status = 2;
}

void VDState::DeleteEdge(int e)
{
    VDEdge& edge = edges[e];
    edge.site1 = edge.site2 = -1;
    edgeKinds[e].deleted = 1;
    Push(freeEdges, e);
}

// ---------------------------------------------------------------------------- topology

void VDState::SetSiteEdge(int site, int kind, int edge)
{
    switch (kind) {
    case SitePnt: points[site].vdEdge = edge; break;
    case SiteSeg: segments[site].vdEdge = edge; break;
    case SiteArc: arcs[site].vdEdge = edge; break;
    default:
        if (!quiet && diagnosticSink)
            diagnosticSink("alarm in SetVDPtr: unknown site type " + std::to_string(kind) + "\n");
        break;
    }
}

// Links new edge n between the last edge of one boundary piece (at its last node) and the first
// edge of the next piece (at its first node); n runs from lastNode to firstNode.
void VDState::LinkJoin(int n, int lastEdge, int lastNode, int firstEdge, int firstNode)
{
    VDEdge& m = edges[n];
    Ccw(lastEdge, lastNode) = n;
    m.cw1 = lastEdge;
    const int x = Cw(lastEdge, lastNode);
    if (x >= 0) {
        Cw(x, lastNode) = n;
        m.ccw1 = x;
    }
    Cw(firstEdge, firstNode) = n;
    m.ccw2 = firstEdge;
    const int y = Ccw(firstEdge, firstNode);
    if (y >= 0) {
        Ccw(y, firstNode) = n;
        m.cw2 = y;
    }
}

int VDState::SplitEdge(int e, int n, bool temporary)
{
    const int w = edges[e].node2;
    const int f = NewEdge(n, w, edges[e].site1, edges[e].site2, edgeKinds[e].kind1, edgeKinds[e].kind2);
    VDEdge& old = edges[e];
    VDEdge& half = edges[f];
    half.ccw2 = old.ccw2;
    half.cw2 = old.cw2;
    if (half.ccw2 >= 0 && Cw(half.ccw2, w) == e)
        Cw(half.ccw2, w) = f;
    if (half.cw2 >= 0 && Ccw(half.cw2, w) == e)
        Ccw(half.cw2, w) = f;
    if (nodes[w].edge == e)
        nodes[w].edge = f;
    old.node2 = n;
    old.ccw2 = old.cw2 = f;
    half.ccw1 = half.cw1 = e;
    nodes[n].edge = e;
    nodes[n].degree2 = 1;
    if (temporary) {
        Push(pendingSplits, VDSplit{e, f, n});
        nodes[n].status = 4;
    }
    return f;
}

void VDState::RemoveTemporarySplits()
{
    for (const VDSplit& split : pendingSplits) {
        const int n = split.node;
        // The halves are found at the node itself: later splits and cuts may have renumbered
        // the records the split list names, but never the node's two edges.
        const int a = nodes[n].edge;
        const int b = Ccw(a, n);
        int kept = a, gone = b;
        if (edges[a].node2 != n || edges[b].node1 != n)
            kept = b, gone = a;
        if (edges[kept].node2 != n || edges[gone].node1 != n || kept == gone)
            continue; // not a degree-2 node between two halves any more; leave it
        const int far = edges[gone].node2;
        VDEdge& k = edges[kept];
        const VDEdge& g = edges[gone];
        const VDEdgeKinds& gKinds = edgeKinds[gone];
        k.node2 = far;
        k.ccw2 = g.ccw2;
        k.cw2 = g.cw2;
        if (k.ccw2 >= 0 && Cw(k.ccw2, far) == gone)
            Cw(k.ccw2, far) = kept;
        if (k.cw2 >= 0 && Ccw(k.cw2, far) == gone)
            Ccw(k.cw2, far) = kept;
        if (nodes[far].edge == gone)
            nodes[far].edge = kept;
        if (g.site1 >= 0)
            SetSiteEdge(g.site1, gKinds.kind1, kept);
        if (g.site2 >= 0)
            SetSiteEdge(g.site2, gKinds.kind2, kept);
        DeleteNode(n);
        DeleteEdge(gone);
    }
    pendingSplits.clear();
}

void VDState::DeleteEdgeChain(int first)
{
    std::vector<int> pending{first};
    while (!pending.empty()) {
        const int e = pending.back();
        pending.pop_back();
        if (edgeKinds[e].deleted)
            continue;
        const int ends[2] = {edges[e].node1, edges[e].node2};
        for (int k = 0; k < 2; ++k) {
            const int v = ends[k];
            if (k == 1 && v == ends[0])
                break;
            const int a = Ccw(e, v);
            const int b = Cw(e, v);
            if (a < 0 || a == e) {
                DeleteNode(v);
            } else if (a == b) {
                // One other edge: it dangles now and goes next.
                Ccw(a, v) = Cw(a, v) = -1;
                nodes[v].edge = a;
                pending.push_back(a);
            } else {
                Cw(a, v) = b;
                Ccw(b, v) = a;
                if (nodes[v].edge == e)
                    nodes[v].edge = a;
                if (Ccw(a, v) == b && Ccw(b, v) == a)
                    nodes[v].degree2 = 1;
            }
        }
        DeleteEdge(e);
    }
}

void VDState::SetVDPtr()
{
    if (approxArcCount == 0)
        return;
    for (int e = 0; e < edgeCount; ++e) {
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        if (sideKinds.deleted)
            continue;
        const int sites[2] = {edge.site1, edge.site2};
        const int kinds[2] = {sideKinds.kind1, sideKinds.kind2};
        for (int k = 0; k < 2; ++k) {
            if (sites[k] < 0 || kinds[k] == SiteNone)
                continue;
            SetSiteEdge(sites[k], kinds[k], e);
            int arc = -1;
            if (kinds[k] == SitePnt)
                arc = points[sites[k]].arcIndex;
            else if (kinds[k] == SiteSeg)
                arc = segments[sites[k]].arcIndex;
            if (arc >= 0 && arc < (int)arcs.size())
                arcs[arc].vdEdge = e;
        }
    }
}

void VDState::RemoveArcInteriorEdges()
{
    for (int i = 0; i < pointCount; ++i)
        points[i].vdEdge = -1;
    for (int i = 0; i < segmentCount; ++i)
        segments[i].vdEdge = -1;
    auto origin = [&](int site, int kind) {
        if (kind == SitePnt)
            return points[site].arcIndex;
        if (kind == SiteSeg)
            return segments[site].arcIndex;
        return -1;
    };
    for (int e = 0; e < edgeCount; ++e) {
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        if (sideKinds.deleted || edge.site1 < 0 || edge.site2 < 0 || sideKinds.kind1 == SiteNone ||
            sideKinds.kind2 == SiteNone)
            continue;
        const int a1 = origin(edge.site1, sideKinds.kind1);
        const int a2 = origin(edge.site2, sideKinds.kind2);
        if (a1 < 0 || a1 != a2)
            continue;
        const bool zero1 = std::fabs(nodes[edge.node1].clearance) <= kZero;
        const bool zero2 = std::fabs(nodes[edge.node2].clearance) <= kZero;
        if (zero1 != zero2)
            DeleteEdgeChain(e);
    }
    while (edgeCount > 0 && edgeKinds[edgeCount - 1].deleted)
        --edgeCount;
    // Free-list entries past the new count stay valid: a pop raises the count again.
    SetVDPtr();
}

} // namespace vd
