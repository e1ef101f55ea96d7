// Walks over a curve's vertex ring.
#include "offset/apx/ApxVertex.h"

namespace apx {

// Steps to the neighbouring real vertex, hopping a closed curve's sentinel and giving null at an
// open curve's. A closed curve's lone vertex also gets null, not itself.
ApxVertex* nextVertex(const ApxVertex* v)
{
    ApxVertex* n = v->next;
    if (!n || n->kind == ApxVertex::Real)
        return n;
    return n->kind == ApxVertex::ClosedSentinel && n->next != v ? n->next : nullptr;
}

ApxVertex* prevVertex(const ApxVertex* v)
{
    ApxVertex* p = v->prev;
    if (!p || p->kind == ApxVertex::Real)
        return p;
    return p->kind == ApxVertex::ClosedSentinel && p->prev != v ? p->prev : nullptr;
}

} // namespace apx
