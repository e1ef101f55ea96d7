#pragma once
// The records of the greedy triangulation: the quad-edge of Guibas and Stolfi (four directed
// edges: an edge, its rotation, its reverse and its inverse rotation), the mesh triangle that
// carries its candidate cell and heap position, and the process-wide pools they come from in
// blocks of 1000. Records are never freed one by one: a mesh reuses its triangles and leaves
// deleted edges in the pool until the caller clears the pools when the triangulation is done.
// One triangulation at a time, on one thread.

#include <cstddef>

#include "foundation/ge/gePoint.h"

struct triMeshTriangle;
struct triQuadEdge;

struct triEdge {
    int number = 0;                   // 0..3 within its quad-edge
    triEdge* next = nullptr;          // Onext: the next edge counter-clockwise round the origin
    const gePoint2* origin = nullptr; // primal edges only
    triMeshTriangle* left = nullptr;  // the triangle on the left; none outside the mesh

    triEdge* Rot() { return this + ((number + 1) & 3) - number; }
    triEdge* InvRot() { return this + ((number + 3) & 3) - number; }
    triEdge* Sym() { return this + ((number + 2) & 3) - number; }
    triEdge* Onext() { return next; }
    triEdge* Oprev() { return Rot()->Onext()->Rot(); }
    triEdge* Dprev() { return InvRot()->Onext()->InvRot(); }
    triEdge* Lnext() { return InvRot()->Onext()->Rot(); }
    triEdge* Lprev() { return Onext()->Sym(); }
    const gePoint2& Org() { return *origin; }
    const gePoint2& Dest() { return *Sym()->origin; }
};

struct triQuadEdge {
    triEdge e[4];
    // Edges 0 and 2 are their own Onext; 1 and 3 each other's.
    void Init()
    {
        for (int i = 0; i < 4; ++i)
            e[i] = triEdge{i, nullptr, nullptr, nullptr};
        e[0].next = &e[0];
        e[1].next = &e[3];
        e[2].next = &e[2];
        e[3].next = &e[1];
    }
};

struct triMeshTriangle {
    static constexpr int NotInHeap = -47;
    triMeshTriangle* link = nullptr; // the next triangle of the mesh's list
    triEdge* anchor = nullptr;       // one of the three edges that have it on their left
    int candidateX = 0, candidateY = 0;
    int heapPosition = NotInHeap;

    // Anticlockwise: the anchor's origin and destination, then the destination of the next edge.
    const gePoint2& Vertex(int i) const
    {
        return i == 0 ? anchor->Org() : (i == 1 ? anchor->Dest() : anchor->Lnext()->Dest());
    }
};

// Records handed out from blocks of 1000, each block linked to the one before.
template <class T> class triBlockPool {
public:
    static constexpr int BlockSize = 1000;
    triBlockPool() = default;
    triBlockPool(const triBlockPool&) = delete;
    triBlockPool& operator=(const triBlockPool&) = delete;
    ~triBlockPool() { Clear(); }

    // A default record; throws std::bad_alloc when no block can be had.
    T* New()
    {
        if (!m_last || m_used == BlockSize) {
            Block* block = new Block;
            block->previous = m_last;
            m_last = block;
            m_used = 0;
            ++m_blocks;
        }
        ++m_count;
        T* record = &m_last->records[m_used++];
        *record = T();
        return record;
    }
    size_t Count() const { return m_count; }
    size_t Blocks() const { return m_blocks; }
    void Clear()
    {
        while (m_last) {
            Block* previous = m_last->previous;
            delete m_last;
            m_last = previous;
        }
        m_used = 0;
        m_count = 0;
        m_blocks = 0;
    }

private:
    struct Block {
        Block* previous = nullptr;
        T records[BlockSize];
    };
    Block* m_last = nullptr;
    int m_used = 0;
    size_t m_count = 0;
    size_t m_blocks = 0;
};

// The three pools of the one triangulation that runs at a time.
struct triMeshPools {
    triBlockPool<gePoint2> vertices;
    triBlockPool<triQuadEdge> edges;
    triBlockPool<triMeshTriangle> triangles;

    static triMeshPools& Get()
    {
        static triMeshPools pools;
        return pools;
    }
    void Clear()
    {
        vertices.Clear();
        edges.Clear();
        triangles.Clear();
    }
};
