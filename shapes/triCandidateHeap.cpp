#include "shapes/triCandidateHeap.h"

void triCandidateHeap::Up(size_t i)
{
    const Pair moving = m_pairs[i];
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!(m_pairs[parent].error < moving.error))
            break;
        Place(i, m_pairs[parent]);
        i = parent;
    }
    Place(i, moving);
}

void triCandidateHeap::Down(size_t i)
{
    const Pair moving = m_pairs[i];
    const size_t n = m_pairs.size();
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n)
            break;
        if (child + 1 < n && m_pairs[child + 1].error > m_pairs[child].error)
            ++child;
        if (!(m_pairs[child].error > moving.error))
            break;
        Place(i, m_pairs[child]);
        i = child;
    }
    Place(i, moving);
}

void triCandidateHeap::Insert(triMeshTriangle* t, double error)
{
    ++m_operations;
    m_pairs.push_back({error, t});
    t->heapPosition = static_cast<int>(m_pairs.size() - 1);
    Up(m_pairs.size() - 1);
}

triMeshTriangle* triCandidateHeap::ExtractMax()
{
    if (m_pairs.empty())
        return nullptr;
    ++m_operations;
    triMeshTriangle* top = m_pairs[0].triangle;
    const Pair last = m_pairs.back();
    m_pairs.pop_back();
    if (!m_pairs.empty()) {
        Place(0, last);
        Down(0);
    }
    top->heapPosition = triMeshTriangle::NotInHeap;
    return top;
}

void triCandidateHeap::Remove(triMeshTriangle* t)
{
    if (t->heapPosition == triMeshTriangle::NotInHeap)
        return;
    ++m_operations;
    const size_t i = static_cast<size_t>(t->heapPosition);
    const double removed = m_pairs[i].error;
    const Pair last = m_pairs.back();
    m_pairs.pop_back();
    t->heapPosition = triMeshTriangle::NotInHeap;
    if (i == m_pairs.size())
        return;
    Place(i, last);
    if (removed > last.error)
        Down(i);
    else
        Up(i);
}

void triCandidateHeap::Update(triMeshTriangle* t, double error)
{
    ++m_operations;
    const size_t i = static_cast<size_t>(t->heapPosition);
    const double old = m_pairs[i].error;
    m_pairs[i].error = error;
    if (error < old)
        Down(i);
    else
        Up(i);
}
