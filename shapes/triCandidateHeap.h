#pragma once
// A binary max-heap of triangles by the error of their candidate cells (children of i at 2i + 1
// and 2i + 2). Every move of a pair writes its new position into its triangle; a triangle out of
// the heap holds triMeshTriangle::NotInHeap.

#include <vector>

#include "shapes/triQuadEdge.h"

class triCandidateHeap {
public:
    explicit triCandidateHeap(size_t capacity) { m_pairs.reserve(capacity); }

    bool IsEmpty() const { return m_pairs.empty(); }
    size_t Size() const { return m_pairs.size(); }
    double TopError() const { return m_pairs.empty() ? 0.0 : m_pairs[0].error; }
    double ErrorOf(const triMeshTriangle* t) const { return m_pairs[t->heapPosition].error; }

    void Insert(triMeshTriangle* t, double error);
    // Takes out the triangle with the largest error; none when empty.
    triMeshTriangle* ExtractMax();
    void Remove(triMeshTriangle* t);
    void Update(triMeshTriangle* t, double error);
    // Heap operations so far: inserts, extractions, removals and updates.
    size_t Operations() const { return m_operations; }

private:
    struct Pair {
        double error;
        triMeshTriangle* triangle;
    };
    void Place(size_t i, const Pair& p)
    {
        m_pairs[i] = p;
        p.triangle->heapPosition = static_cast<int>(i);
    }
    void Up(size_t i);
    void Down(size_t i);

    std::vector<Pair> m_pairs;
    size_t m_operations = 0;
};
