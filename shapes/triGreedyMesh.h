#pragma once
// A height map turned into a triangle mesh by greedy insertion: start from the two triangles over
// the corners, then repeatedly insert the cell worst approximated by the mesh, keeping the
// triangulation Delaunay. Each triangle carries its worst cell (its candidate) and a heap orders
// the triangles by their candidates' errors, so an insertion rescans only the triangles round the
// new vertex. The caller decides when to stop.
//
// Vertices, edges and triangles come from process-wide pools (triQuadEdge.h): one triangulation
// at a time, and the caller clears the pools (ClearPools) once the mesh is freed. The random
// choice of the point-location walk is seeded per mesh, so a run repeats.

#include <cstdint>
#include <memory>
#include <vector>

#include "shapes/triCandidateHeap.h"
#include "shapes/triHeightMap.h"
#include "shapes/triQuadEdge.h"

class triGreedyMesh {
public:
    // Errors at or below this are taken as exact: such a triangle has no candidate.
    static constexpr double Exact = 0.0001;

    triGreedyMesh() = default;
    ~triGreedyMesh();
    triGreedyMesh(const triGreedyMesh&) = delete;
    triGreedyMesh& operator=(const triGreedyMesh&) = delete;

    // The used mask (cells of 9999999 and the corners), the heap and the two corner triangles
    // with the diagonal from (0, 0) to (W - 1, H - 1), both scanned. False for a map narrower or
    // lower than 2 cells, or when memory is short.
    bool Init(const triHeightMap* map);
    // Inserts a seed cell unless it is used, and rescans round it; it is not marked used. An edge
    // out of the new vertex, or none.
    triEdge* InsertCell(int x, int y);
    // Inserts the candidate with the largest error and marks it used; none when no candidate is
    // left (the mesh then holds every unused cell within Exact).
    triEdge* InsertNext();
    double MaxError() const { return m_heap ? m_heap->TopError() : 0.0; }
    size_t TriangleCount() const { return triMeshPools::Get().triangles.Count(); }
    // From the front of the list.
    void ForEachTriangle(void (*callback)(const triMeshTriangle& triangle, void* user), void* user) const;
    bool IsUsed(int x, int y) const { return m_used[x + static_cast<size_t>(y) * m_width] != 0; }
    // The mesh's height at a cell: the plane of the triangle that holds it. False outside.
    bool MeshHeight(double x, double y, double& z);
    size_t HeapOperations() const { return m_heap ? m_heap->Operations() : 0; }
    // Every edge with a triangle on both sides (met once from each side), as its two ends, the
    // vertex on its left and the one on its right.
    template <class F> void ForEachInnerEdge(F&& f) const;

    static void ClearPools() { triMeshPools::Get().Clear(); }

private:
    triEdge* MakeEdge(const gePoint2* from, const gePoint2* to);
    static void Splice(triEdge* a, triEdge* b);
    triEdge* Connect(triEdge* a, triEdge* b);
    static void DeleteEdge(triEdge* e);
    static void Swap(triEdge* e);
    triEdge* Locate(const gePoint2& x, triEdge* start);
    triEdge* Insert(const gePoint2& x, triEdge* start);
    triMeshTriangle* NewTriangle();
    static void Attach(triMeshTriangle* t, triEdge* e);
    void Scan(triMeshTriangle* t);
    void ScanRow(int y, double x1, double x2, double a, double b, double c, double& best, int& bx, int& by) const;
    void RescanAround(triEdge* spoke);

    const triHeightMap* m_map = nullptr;
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_used;
    std::unique_ptr<triCandidateHeap> m_heap;
    triEdge* m_start = nullptr;
    triMeshTriangle* m_first = nullptr;
    uint32_t m_random = 1;
};

template <class F> void triGreedyMesh::ForEachInnerEdge(F&& f) const
{
    for (const triMeshTriangle* t = m_first; t; t = t->link) {
        triEdge* e = t->anchor;
        for (int i = 0; i < 3; ++i, e = e->Lnext())
            if (e->Sym()->left)
                f(e->Org(), e->Dest(), e->Lnext()->Dest(), e->Sym()->Lnext()->Dest());
    }
}
