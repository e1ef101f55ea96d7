#pragma once
// The Voronoi kernel's tables as records: the input sites, the diagram's nodes and edges, the
// edge list of the walks and the frame. The kernel's state is built on them and its read-only
// face (VDDiagram.h) reads them; nothing here computes.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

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

// The tables the diagram's readers see, with their index checks. The kernel's state derives from
// this and owns every other list of the construction.
struct VDTables {
    // ---- frame: world = value / scale + shift
    double scale = 1.0, shiftX = 0, shiftY = 0;

    // ---- input tables
    Table<VDInputPoint> points;
    int pointCount = 0;
    Table<VDInputSegment> segments;
    int segmentCount = 0;
    std::vector<VDInputArc> arcs;
    int arcCount = 0;
    int approxArcCount = 0; // arcs kept for the offsets after their replacement by segments

    // ---- diagram
    Table<VDNode> nodes;
    Table<int> nodeSites; // the point site a node stands on, or -1; as long as nodes
    int nodeCount = 0;
    Table<VDEdge> edges;
    Table<VDEdgeKinds> edgeKinds; // as long as edges
    int edgeCount = 0;

    // ---- the edges of the walks, chosen by the edge-data preparation
    std::vector<int> edgeList;
    int edgeListCount = 0;

    bool IsValidPoint(int i) const { return i >= 0 && i < pointCount && (int)points.size() >= pointCount; }
    bool IsValidSegment(int i) const { return i >= 0 && i < segmentCount && (int)segments.size() >= segmentCount; }
    bool IsValidArc(int i) const
    {
        return i >= 0 && ((i < arcCount && (int)arcs.size() >= arcCount) || i < approxArcCount);
    }
    bool IsValidNode(int i) const { return i >= 0 && i < nodeCount && (int)nodes.size() >= nodeCount; }
    bool IsValidEdge(int i) const { return i >= 0 && i < edgeCount && (int)edges.size() >= edgeCount; }
};

} // namespace vd
