// The curve record: its vertex ring behind the sentinel.
#include "offset/apx/ApxCurve.h"

namespace apx {

ApxCurve::ApxCurve(bool closed) : m_sentinel(std::make_unique<ApxVertex>())
{
    // An empty ring is the sentinel linked to itself, so appending and removing need no special
    // case for the first or last vertex.
    m_sentinel->next = m_sentinel->prev = m_sentinel.get();
    SetClosed(closed);
}

ApxCurve::~ApxCurve()
{
    // Nodes and boundary pieces refer to vertices and parts: they go first.
    result.reset();
    nodes.clear();
    leftBoundary.Clear();
    rightBoundary.Clear();
    for (ApxVertex* v = m_sentinel->next; v != m_sentinel.get();) {
        // The successor is read before the vertex holding it is freed.
        ApxVertex* next = v->next;
        delete v;
        v = next;
    }
}

void ApxCurve::SetClosed(bool closed)
{
    m_closed = closed;
    m_sentinel->kind = closed ? ApxVertex::ClosedSentinel : ApxVertex::OpenSentinel;
}

ApxVertex* ApxCurve::AppendVertex(double x, double y)
{
    auto* v = new ApxVertex();
    v->x = x, v->y = y;
    // Inserting before the sentinel puts the vertex at the end of the ring. The curve owns it from
    // here on.
    v->prev = m_sentinel->prev;
    v->next = m_sentinel.get();
    m_sentinel->prev->next = v;
    m_sentinel->prev = v;
    ++m_vertexCount;
    return v;
}

void ApxCurve::RemoveVertex(ApxVertex* v)
{
    // v must be a vertex of this curve and not the sentinel, which is owned separately. Nodes and
    // boundary pieces that refer to v are not updated.
    v->prev->next = v->next;
    v->next->prev = v->prev;
    --m_vertexCount;
    delete v;
}

std::vector<ApxVertex*> ApxCurve::Vertices() const
{
    std::vector<ApxVertex*> out;
    out.reserve(m_vertexCount);
    for (ApxVertex* v = m_sentinel->next; v != m_sentinel.get(); v = v->next)
        out.push_back(v);
    return out;
}

} // namespace apx
