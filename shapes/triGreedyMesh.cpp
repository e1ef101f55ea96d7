#include "shapes/triGreedyMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "platform/RunTimeRandom.h"

namespace {

constexpr double kCoincident = 1e-6;

// Twice the signed area of a, b, c: positive when they turn anticlockwise.
inline double Area(const gePoint2& a, const gePoint2& b, const gePoint2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

inline bool RightOf(const gePoint2& x, triEdge* e) { return Area(x, e->Dest(), e->Org()) > 0; }

inline double Distance(const gePoint2& a, const gePoint2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Positive when d lies strictly inside the circle through a, b, c (anticlockwise). Exact for the
// integer coordinates of the cells.
inline double InCircle(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d)
{
    const double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x, cy = c.y - d.y;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    return ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx);
}

// On the segment of e within kCoincident, ends included.
bool OnEdge(const gePoint2& x, triEdge* e)
{
    const double t1 = Distance(x, e->Org()), t2 = Distance(x, e->Dest());
    if (t1 < kCoincident || t2 < kCoincident)
        return true;
    const double t3 = Distance(e->Org(), e->Dest());
    if (t1 > t3 || t2 > t3)
        return false;
    return std::fabs(Area(e->Org(), e->Dest(), x)) / t3 < kCoincident;
}

// The x of the edge from p to q at row y, exact where it falls on a cell.
inline double EdgeX(const gePoint2& p, const gePoint2& q, double y)
{
    const double dy = q.y - p.y;
    return dy == 0 ? p.x : p.x + (q.x - p.x) * (y - p.y) / dy;
}

} // namespace

triGreedyMesh::~triGreedyMesh() = default;

triEdge* triGreedyMesh::MakeEdge(const gePoint2* from, const gePoint2* to)
{
    triQuadEdge* q = triMeshPools::Get().edges.New();
    q->Init();
    q->e[0].origin = from;
    q->e[2].origin = to;
    return &q->e[0];
}

void triGreedyMesh::Splice(triEdge* a, triEdge* b)
{
    triEdge* alpha = a->Onext()->Rot();
    triEdge* beta = b->Onext()->Rot();
    std::swap(a->next, b->next);
    std::swap(alpha->next, beta->next);
}

triEdge* triGreedyMesh::Connect(triEdge* a, triEdge* b)
{
    triEdge* e = MakeEdge(a->Sym()->origin, b->origin);
    Splice(e, a->Lnext());
    Splice(e->Sym(), b);
    return e;
}

void triGreedyMesh::DeleteEdge(triEdge* e)
{
    Splice(e, e->Oprev());
    Splice(e->Sym(), e->Sym()->Oprev());
}

void triGreedyMesh::Swap(triEdge* e)
{
    triEdge* a = e->Oprev();
    triEdge* b = e->Sym()->Oprev();
    Splice(e, a);
    Splice(e->Sym(), b);
    Splice(e, a->Lnext());
    Splice(e->Sym(), b->Lnext());
    e->origin = a->Sym()->origin;
    e->Sym()->origin = b->Sym()->origin;
}

triMeshTriangle* triGreedyMesh::NewTriangle()
{
    triMeshTriangle* t = triMeshPools::Get().triangles.New();
    t->link = m_first;
    m_first = t;
    return t;
}

void triGreedyMesh::Attach(triMeshTriangle* t, triEdge* e)
{
    t->anchor = e;
    e->left = t;
    e->Lnext()->left = t;
    e->Lnext()->Lnext()->left = t;
}

bool triGreedyMesh::Init(const triHeightMap* map)
{
    if (!map || map->GetWidth() < 2 || map->GetHeight() < 2)
        return false;
    m_map = map;
    m_width = map->GetWidth();
    m_height = map->GetHeight();
    m_first = nullptr;
    m_random = 1;
    try {
        m_used.assign(static_cast<size_t>(m_width) * m_height, 0);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (map->Value(x, y) == utFloatGrid::NoValue)
                    m_used[x + static_cast<size_t>(y) * m_width] = 1;
        m_heap = std::make_unique<triCandidateHeap>(static_cast<size_t>(m_width) * m_height);

        triMeshPools& pools = triMeshPools::Get();
        const double w = m_width - 1, h = m_height - 1;
        gePoint2* a = pools.vertices.New();
        gePoint2* b = pools.vertices.New();
        gePoint2* c = pools.vertices.New();
        gePoint2* d = pools.vertices.New();
        *a = gePoint2(0, 0);
        *b = gePoint2(w, 0);
        *c = gePoint2(w, h);
        *d = gePoint2(0, h);
        for (const gePoint2* p : {a, b, c, d})
            m_used[static_cast<size_t>(p->x) + static_cast<size_t>(p->y) * m_width] = 1;
        triEdge* ea = MakeEdge(a, b);
        triEdge* eb = MakeEdge(b, c);
        Splice(ea->Sym(), eb);
        triEdge* ec = MakeEdge(c, d);
        Splice(eb->Sym(), ec);
        triEdge* ed = MakeEdge(d, a);
        Splice(ec->Sym(), ed);
        Splice(ed->Sym(), ea);
        triEdge* diagonal = Connect(eb, ea); // c to a: (a, b, c) on its left, (a, c, d) on its right
        Attach(NewTriangle(), ea);
        Attach(NewTriangle(), ec);
        m_start = ea;
        Scan(diagonal->left);
        Scan(diagonal->Sym()->left);
    } catch (const std::bad_alloc&) {
        m_heap.reset();
        m_used.clear();
        return false;
    }
    return true;
}

triEdge* triGreedyMesh::Locate(const gePoint2& x, triEdge* start)
{
    triEdge* e = start ? start : m_start;
    double t = Area(x, e->Dest(), e->Org());
    if (t > 0) { // x lies right of e
        t = -t;
        e = e->Sym();
    }
    for (;;) {
        triEdge* eo = e->Onext();
        triEdge* ed = e->Dprev();
        const double to = Area(x, eo->Dest(), eo->Org());
        const double td = Area(x, ed->Dest(), ed->Org());
        if (td > 0) {
            if (to > 0 || (to == 0 && t == 0))
                break; // inside the left face, or on the origin
            t = to;
            e = eo;
        } else if (to > 0) {
            if (td == 0 && t == 0)
                break; // on the destination
            t = td;
            e = ed;
        } else if (t == 0 && !(Area(eo->Dest(), e->Org(), e->Dest()) > 0)) {
            e = e->Sym(); // on e's line, with the mesh on the other side
        } else if (RunTimeRandNext(m_random) & 1) {
            t = to;
            e = eo;
        } else {
            t = td;
            e = ed;
        }
    }
    m_start = e;
    return e;
}

triEdge* triGreedyMesh::Insert(const gePoint2& x, triEdge* start)
{
    triEdge* e = Locate(x, start);
    if (Distance(x, e->Org()) < kCoincident || Distance(x, e->Dest()) < kCoincident)
        return nullptr;
    // The walk may stop with x on another edge of the face it found.
    if (!OnEdge(x, e)) {
        if (OnEdge(x, e->Lnext()))
            e = e->Lnext();
        else if (OnEdge(x, e->Lnext()->Lnext()))
            e = e->Lnext()->Lnext();
    }
    triMeshTriangle* reuse[2] = {nullptr, nullptr};
    triEdge* boundary = nullptr;
    if (OnEdge(x, e)) {
        if (!e->left)
            e = e->Sym();
        if (!e->Sym()->left) {
            reuse[0] = e->left; // the edge stays until the fan is in place
            boundary = e;
        } else {
            reuse[0] = e->left;
            reuse[1] = e->Sym()->left;
            triEdge* before = e->Oprev();
            DeleteEdge(e);
            e = before;
        }
    } else {
        reuse[0] = e->left;
    }

    gePoint2* vertex = triMeshPools::Get().vertices.New();
    *vertex = x;
    triEdge* first = MakeEdge(e->origin, vertex);
    Splice(first, e);
    triEdge* base = first;
    do {
        base = Connect(e, base->Sym());
        e = base->Oprev();
    } while (e->Lnext() != first);
    if (boundary) {
        boundary->left = nullptr;
        DeleteEdge(boundary);
    }

    // A record for every face round x: the ones set aside first, then new ones.
    triEdge* spoke = first->Sym();
    int reused = 0;
    triEdge* s = spoke;
    do {
        if (s->Lnext()->Lnext()->Lnext() == s) {
            triMeshTriangle* t = reused < 2 && reuse[reused] ? reuse[reused++] : NewTriangle();
            Attach(t, s);
        } else {
            s->left = nullptr; // the outer face
        }
        s = s->Onext();
    } while (s != spoke);

    // Restore the Delaunay property edge by edge round x: a flipped face is tested again before
    // moving on to the next edge out of x.
    s = spoke;
    for (;;) {
        if (s->left) {
            triEdge* opposite = s->Lnext();
            triEdge* across = opposite->Sym();
            if (across->left && InCircle(*vertex, opposite->Org(), opposite->Dest(), across->Lnext()->Dest()) > 0) {
                triMeshTriangle* near = opposite->left;
                triMeshTriangle* far = across->left;
                Swap(opposite);
                Attach(near, opposite);
                Attach(far, opposite->Sym());
                continue;
            }
        }
        s = s->Onext();
        if (s == spoke)
            break;
    }
    m_start = spoke;
    return spoke;
}

void triGreedyMesh::RescanAround(triEdge* spoke)
{
    triEdge* s = spoke;
    do {
        if (s->left)
            Scan(s->left);
        s = s->Onext();
    } while (s != spoke);
}

triEdge* triGreedyMesh::InsertCell(int x, int y)
{
    if (!m_heap || x < 0 || y < 0 || x >= m_width || y >= m_height || IsUsed(x, y))
        return nullptr;
    triEdge* spoke = Insert(gePoint2(x, y), nullptr);
    if (spoke)
        RescanAround(spoke);
    return spoke;
}

triEdge* triGreedyMesh::InsertNext()
{
    if (!m_heap)
        return nullptr;
    triMeshTriangle* t = m_heap->ExtractMax();
    if (!t)
        return nullptr;
    m_used[t->candidateX + static_cast<size_t>(t->candidateY) * m_width] = 1;
    triEdge* spoke = Insert(gePoint2(t->candidateX, t->candidateY), t->anchor);
    if (spoke)
        RescanAround(spoke);
    return spoke;
}

void triGreedyMesh::ScanRow(int y, double x1, double x2, double a, double b, double c, double& best, int& bx,
                            int& by) const
{
    const int from = std::max(0, static_cast<int>(std::ceil(std::min(x1, x2))));
    const int to = std::min(m_width - 1, static_cast<int>(std::floor(std::max(x1, x2))));
    if (y < 0 || y >= m_height)
        return;
    const uint8_t* used = m_used.data() + static_cast<size_t>(y) * m_width;
    const double rowPart = b * y + c;
    for (int x = from; x <= to; ++x) {
        if (used[x])
            continue;
        const double error = std::fabs(m_map->Value(x, y) - (a * x + rowPart));
        if (error > best) {
            best = error;
            bx = x;
            by = y;
        }
    }
}

void triGreedyMesh::Scan(triMeshTriangle* t)
{
    const gePoint2 p0 = t->Vertex(0), p1 = t->Vertex(1), p2 = t->Vertex(2);
    const double z0 = m_map->Value(int(p0.x), int(p0.y)), z1 = m_map->Value(int(p1.x), int(p1.y)),
                 z2 = m_map->Value(int(p2.x), int(p2.y));
    const double dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dz1 = z1 - z0;
    const double dx2 = p2.x - p0.x, dy2 = p2.y - p0.y, dz2 = z2 - z0;
    const double den = dx1 * dy2 - dy1 * dx2;
    double best = -std::numeric_limits<double>::infinity();
    int bx = 0, by = 0;
    if (den != 0) {
        const double a = (dz1 * dy2 - dy1 * dz2) / den;
        const double b = (dx1 * dz2 - dz1 * dx2) / den;
        const double c = z0 - a * p0.x - b * p0.y;
        gePoint2 v[3] = {p0, p1, p2};
        std::sort(v, v + 3, [](const gePoint2& l, const gePoint2& r) { return l.y < r.y; });
        const gePoint2 &A = v[0], &B = v[1], &C = v[2];
        // Rows from A up to B between the edges A-B and A-C, then from B to C between B-C and
        // A-C; each row end is taken straight from its edge, so no drift builds up.
        for (int y = static_cast<int>(A.y); y < static_cast<int>(B.y); ++y)
            ScanRow(y, EdgeX(A, B, y), EdgeX(A, C, y), a, b, c, best, bx, by);
        for (int y = static_cast<int>(B.y); y <= static_cast<int>(C.y); ++y)
            ScanRow(y, EdgeX(B, C, y), EdgeX(A, C, y), a, b, c, best, bx, by);
    }
    if (best > Exact) {
        t->candidateX = bx;
        t->candidateY = by;
        if (t->heapPosition == triMeshTriangle::NotInHeap)
            m_heap->Insert(t, best);
        else
            m_heap->Update(t, best);
    } else {
        m_heap->Remove(t);
    }
}

void triGreedyMesh::ForEachTriangle(void (*callback)(const triMeshTriangle& triangle, void* user), void* user) const
{
    for (const triMeshTriangle* t = m_first; t; t = t->link)
        callback(*t, user);
}

bool triGreedyMesh::MeshHeight(double x, double y, double& z)
{
    if (!m_heap)
        return false;
    const gePoint2 p(x, y);
    triEdge* e = Locate(p, nullptr);
    triMeshTriangle* t = e->left ? e->left : e->Sym()->left;
    if (!t)
        return false;
    const gePoint2 v0 = t->Vertex(0), v1 = t->Vertex(1), v2 = t->Vertex(2);
    const double area = Area(v0, v1, v2);
    if (area == 0)
        return false;
    const double w0 = Area(p, v1, v2) / area, w1 = Area(v0, p, v2) / area, w2 = Area(v0, v1, p) / area;
    z = w0 * m_map->Value(int(v0.x), int(v0.y)) + w1 * m_map->Value(int(v1.x), int(v1.y)) +
        w2 * m_map->Value(int(v2.x), int(v2.y));
    return true;
}
