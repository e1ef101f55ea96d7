// The parts of a tolerance band: geometry, shrinking, clipping, and the overlap tests between two parts.
#include "offset/apx/ApxTolerance.h"

#include "offset/apx/ApxVertex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace apx {

namespace {

// The corner point of a sector's box: where the tangents at the arc's ends meet, or, for an arc
// past a quarter turn, the quarter point, the point one radius along the start tangent and the
// meeting of the tangents at the quarter point and the end.
void sectorBoxPoints(const Point& v, const Point& a, const Point& b, bool ccw, Point out[8], int& count)
{
    const Point ra = a - v;
    // The arc's start turned a quarter about v in the arc's direction.
    const Point quarter = v + (ccw ? perp(ra) : -perp(ra));
    const Point tb = perp(b - v);
    Point meet;
    // For v=(0,0), a=(1,0), b=(-0.6,0.8) counterclockwise, the quarter point is (0,1) and b lies
    // past it. Added are (0,1), (1,1) and the tangents' meeting at about (-0.33,1), which together
    // with the ends enclose the arc. At most three points are appended, so the caller's array of
    // eight suffices.
    if (orient(v, quarter, b) == (ccw ? 1 : -1)) {
        out[count++] = quarter;
        out[count++] = a + (quarter - v);
        if (lineLine(quarter, ra, b, tb, meet) == 1)
            out[count++] = meet;
        return;
    }
    if (lineLine(a, perp(ra), b, tb, meet) == 1)
        out[count++] = meet;
}

Point scaledFrom(const Point& v, const Point& p, double f) { return v + (p - v) * f; }

Point atRadius(const Point& v, const Point& p, double r) { return v + unit(p - v) * r; }

} // namespace

// ---- TDisc

TDisc::TDisc(ApxVertex* vertex, const Point& nIn, const Point& nOut, double r)
    : TPart(Disc, vertex), m_a(vertex->point() + nIn * r), m_b(vertex->point() + nOut * r), m_side(r < 0 ? 1 : 0)
{
}

Point TDisc::centre() const { return m_vertex->point(); }
Arc TDisc::arc() const { return {centre(), m_a, m_b, m_side != 0}; }

// Both ends scale alike and so stay on one circle: radius 10 becomes 8, then 6.4. It does not
// report failure, so a loop calling it needs its own limit.
bool TDisc::shrink()
{
    m_a = scaledFrom(centre(), m_a, 0.8);
    m_b = scaledFrom(centre(), m_b, 0.8);
    return true;
}

// A disc has the same radius at both ends, so the end argument is ignored. The radius drops to the
// distance of x and does not grow.
void TDisc::clipTo(const Point& x, int)
{
    const double a = distance(centre(), x);
    if (a <= distance(centre(), m_a) - 1e-10) {
        m_a = atRadius(centre(), m_a, a);
        m_b = atRadius(centre(), m_b, a);
    }
}

// The squared radius, whichever end or mode is asked for.
double TDisc::extent2(int, int) const { return distance2(centre(), m_a); }
double TDisc::sideLength2(int) const { return distance2(centre(), m_a); }

// The radius test is strict, so a point on the arc is outside.
bool TDisc::contains(const Point& x) const
{
    return distance(centre(), m_a) > distance(centre(), x) && inWedge(x, centre(), m_a, m_b, m_side, true);
}

void TDisc::boxPoints(Point out[8], int& count) const
{
    count = 0;
    out[count++] = centre();
    out[count++] = m_a;
    out[count++] = m_b;
    sectorBoxPoints(centre(), m_a, m_b, m_side != 0, out, count);
}

// ---- TRing

TRing::TRing(ApxVertex* vertex, const Point& nIn, const Point& nOut, double dl, double dr)
    : TPart(Ring, vertex), m_side(dl < 0 ? 1 : 0)
{
    // The inner offset is the one nearer zero. For dl = -2 and dr = -5 that is -2, giving radii 2
    // and 5; the negative offsets put the points on the right of the curve.
    const double inner = dl > 0 ? dr : dl;
    const double outer = dl > 0 ? dl : dr;
    const Point v = vertex->point();
    m_innerA = v + nIn * inner;
    m_innerB = v + nOut * inner;
    m_outerA = v + nIn * outer;
    m_outerB = v + nOut * outer;
}

Point TRing::centre() const { return m_vertex->point(); }
double TRing::innerRadius() const { return distance(centre(), m_innerA); }
double TRing::outerRadius() const { return distance(centre(), m_outerA); }
Arc TRing::innerArc() const { return {centre(), m_innerA, m_innerB, m_side != 0}; }
Arc TRing::outerArc() const { return {centre(), m_outerA, m_outerB, m_side != 0}; }

// The inner arc stays and the outer one moves in. The result is false once no more than 1e-10 of
// thickness remains: with radii 4 and 5, the first step brings the outer radius to 4 and already
// fails.
bool TRing::shrink()
{
    m_outerA = scaledFrom(centre(), m_outerA, 0.8);
    m_outerB = scaledFrom(centre(), m_outerB, 0.8);
    return outerRadius() - 1e-10 > innerRadius();
}

void TRing::clipTo(const Point& x, int)
{
    const double a = distance(centre(), x);
    if (a <= outerRadius()) {
        m_outerA = atRadius(centre(), m_outerA, a);
        m_outerB = atRadius(centre(), m_outerB, a);
    }
}

// For a ring the extent is its squared thickness, not its radius, since that is what shrinking can
// use up.
double TRing::extent2(int, int) const { return distance2(m_innerA, m_outerA); }
double TRing::sideLength2(int) const { return distance2(m_innerA, m_outerA); }

bool TRing::contains(const Point& x) const
{
    const double d = distance(centre(), x);
    // Both arcs belong to the ring, with a slack of 1e-10.
    return outerRadius() > d - 1e-10 && innerRadius() < d + 1e-10 &&
           inWedge(x, centre(), m_innerA, m_innerB, m_side, true);
}

void TRing::boxPoints(Point out[8], int& count) const
{
    count = 0;
    out[count++] = m_innerA;
    out[count++] = m_innerB;
    out[count++] = m_outerA;
    out[count++] = m_outerB;
    // The inner arc needs no tangent points of its own: it bulges towards the outer arc and stays
    // inside the hull of the points collected.
    sectorBoxPoints(centre(), m_outerA, m_outerB, m_side != 0, out, count);
}

// ---- TTrapez

bool TTrapez::corner(const ApxVertex* v, const Point& m, double d, Point& out)
{
    const Point p = v->point();
    const int cls = v->cornerClass;
    // On false, out is not written, so the caller must not go on to use it.
    if (cls != CornerStraight && cls != CornerLeft && cls != CornerRight)
        return false;
    // A side on the inside of the turn meets its neighbour at the mitre point.
    const bool concave = (d > 0 && cls == CornerLeft) || (d < 0 && cls == CornerRight);
    if (!concave) {
        out = p + m * d;
        return true;
    }
    // Dividing by dot(m, w) makes the projection of the step onto m equal to d, so the mitre point
    // stays at distance d from the segment's line. With unit vectors 45 degrees apart and d = 1,
    // the step is about 1.414 long.
    const Point w = perp(v->tangent());
    out = p + w * (d / dot(m, w));
    return true;
}

// Turns a strip whose sides cross into a triangle. False means that the apex is not farther from
// the vertex than the base start by at least 1e-10, so nothing usable remains beyond the near
// side.
bool TTrapez::foldCheck(double d)
{
    if (d == 0)
        return true;
    // For a sound left strip the path base start, far start, far end turns right, and the mirrored
    // path from the base end turns left; a right strip has the signs reversed. The opposite sign
    // shows that the far corners have changed places. Collinear points count as fine.
    const int first = orient(m_baseStart, m_farStart, m_farEnd);
    const int second = orient(m_baseEnd, m_farEnd, m_farStart);
    const bool fine = d > 0 ? (first != 1 && second != -1) : (first != -1 && second != 1);
    if (fine)
        return true;
    // The sides cross: a triangle with its apex where they meet.
    Point apex;
    // The apex is kept in m_farStart. shrink and clipTo write m_farEnd again when they turn the
    // triangle back into a trapezoid.
    if (lineLine(m_baseStart, m_farStart - m_baseStart, m_baseEnd, m_farEnd - m_baseEnd, apex) == 1)
        m_farStart = apex;
    m_kind = Triangle;
    const Point v = m_vertex->point();
    return !(distance(v, m_baseStart) > distance(v, m_farStart) - 1e-10);
}

// The base is the curve's own segment and the far side lies at offset d. foldCheck is called for
// its change of shape; its result is not needed here.
TTrapez::TTrapez(ApxVertex* start, ApxVertex* end, double d) : TPart(Trapezoid, start), m_endVertex(end)
{
    const Point p = start->point(), q = end->point();
    const Point m = perp(unit(q - p));
    m_baseStart = p;
    m_baseEnd = q;
    corner(start, m, d, m_farStart);
    if (!corner(end, m, d, m_farEnd))
        return;
    foldCheck(d);
}

TTrapez::TTrapez(ApxVertex* start, ApxVertex* end, double dl, double dr, bool& ok)
    : TPart(Trapezoid, start), m_endVertex(end)
{
    const Point p = start->point(), q = end->point();
    const Point m = perp(unit(q - p));
    // The offset nearer zero forms the base. Both offsets share a sign in this form, so foldCheck
    // can take dl for the direction.
    const double nearD = dl > 0 ? dr : dl;
    const double farD = dl > 0 ? dl : dr;
    corner(start, m, nearD, m_baseStart);
    corner(start, m, farD, m_farStart);
    if (!corner(end, m, nearD, m_baseEnd) || !corner(end, m, farD, m_farEnd))
        return;
    // ok is written only on failure, so the caller has to set it to true beforehand.
    if (!foldCheck(dl))
        ok = false;
}

bool TTrapez::shrink()
{
    // Cutting off the tip leaves two far corners, each 80% of the way to the apex. Base (0,0) to
    // (10,0) with apex (5,5) gives (4,4) and (6,4).
    if (m_kind == Triangle) {
        const Point apex = m_farStart;
        m_farStart = m_baseStart + (apex - m_baseStart) * 0.8;
        m_farEnd = m_baseEnd + (apex - m_baseEnd) * 0.8;
        m_kind = Trapezoid;
    } else if (m_clipped) {
        auto height = [&](const Point& p) {
            const double l = distance(m_baseStart, m_baseEnd);
            return l > 0 ? std::fabs(cross(m_baseEnd - m_baseStart, p - m_baseStart)) / l : distance(m_baseStart, p);
        };
        // A clipped strip has a sloping far side, so only its higher corner moves until it is no
        // higher than the other. Heights 10 and 7 become 8 and 7, then 6.4 and 7; the clip mark is
        // then cleared and later steps move both corners.
        const double h0 = height(m_farStart), h1 = height(m_farEnd);
        if (h0 >= h1) {
            m_farStart = m_baseStart + (m_farStart - m_baseStart) * 0.8;
            if (height(m_farStart) <= h1)
                m_clipped = 0;
        } else {
            m_farEnd = m_baseEnd + (m_farEnd - m_baseEnd) * 0.8;
            if (height(m_farEnd) <= h0)
                m_clipped = 0;
        }
    } else {
        m_farStart = m_baseStart + (m_farStart - m_baseStart) * 0.8;
        m_farEnd = m_baseEnd + (m_farEnd - m_baseEnd) * 0.8;
    }
    const Point v = m_vertex->point();
    // False once the far start is no longer more than 1e-10 farther from the vertex than the base
    // start, which tells the caller to give up.
    return distance(v, m_farStart) > distance(v, m_baseStart) + 1e-10;
}

// end 0 moves the far corner at the start, end 1 the one at the end. A corner moves only if x is
// nearer to its base corner by more than 1e-10, so clipping does not lengthen a side.
void TTrapez::clipTo(const Point& x, int end)
{
    if (m_kind == Triangle) {
        const Point apex = m_farStart;
        if (end == 0 && distance(m_baseStart, x) <= distance(m_baseStart, apex) - 1e-10) {
            // The triangle opens into a trapezoid: the far corner on the clipped side goes to x
            // and the other takes the apex. The apex was copied first because m_farStart is about
            // to be overwritten.
            m_farEnd = apex;
            m_farStart = x;
        } else if (end == 1 && distance(m_baseEnd, x) <= distance(m_baseEnd, apex) - 1e-10) {
            m_farEnd = x;
        } else {
            return;
        }
        m_clipped = 1;
        m_kind = Trapezoid;
        return;
    }
    if (end == 1 && distance(m_baseEnd, x) <= distance(m_baseEnd, m_farEnd) - 1e-10) {
        m_farEnd = x;
        m_clipped = 1;
    } else if (end == 0 && distance(m_baseStart, x) <= distance(m_baseStart, m_farStart) - 1e-10) {
        m_farStart = x;
        m_clipped = 1;
    }
}

double TTrapez::sideLength2(int end) const
{
    return end == 1 ? distance2(m_farEnd, m_baseEnd) : distance2(m_farStart, m_baseStart);
}

// Mode 1 gives the squared side length at one end; other modes give the squared height above the
// base. An end other than 0 or 1 takes the larger of both: heights 3 and 4 give 16.
double TTrapez::extent2(int end, int mode) const
{
    if (mode == 1)
        return sideLength2(end);
    auto height2 = [&](const Point& p) {
        const double l2 = distance2(m_baseStart, m_baseEnd);
        if (l2 == 0)
            return distance2(m_baseStart, p);
        const double c = cross(m_baseEnd - m_baseStart, p - m_baseStart);
        return c * c / l2;
    };
    const double h0 = height2(m_farStart);
    if (m_kind == Triangle)
        return h0;
    const double h1 = height2(m_farEnd);
    return std::max(end != 1 ? h0 : 0.0, end != 0 ? h1 : 0.0);
}

bool TTrapez::contains(const Point& x) const
{
    // d is the orientation that means outside: right of the edges for a left strip, left of them
    // for a right strip. The side is found by comparing with the vertex's leftStrip, so the vertex
    // must already own this strip. Points on an edge count as inside.
    const int d = m_vertex->leftStrip.get() == this ? -1 : 1;
    if (m_kind == Triangle)
        return orient(m_baseStart, m_baseEnd, x) != d && orient(m_baseEnd, m_farStart, x) != d &&
               orient(m_farStart, m_baseStart, x) != d;
    return orient(m_baseStart, m_baseEnd, x) != d && orient(m_baseEnd, m_farEnd, x) != d &&
           orient(m_farEnd, m_farStart, x) != d && orient(m_farStart, m_baseStart, x) != d;
}

void TTrapez::boxPoints(Point out[8], int& count) const
{
    count = 0;
    out[count++] = m_baseStart;
    out[count++] = m_baseEnd;
    out[count++] = m_farStart;
    if (m_kind != Triangle)
        out[count++] = m_farEnd;
}

// ---- overlap tests

namespace {

// Sized for the largest cases: a trapezoid has four segments and a ring has two arcs.
struct Boundary {
    Point seg[4][2];
    int segs = 0;
    Arc arcs[2];
    int arcCount = 0;
};

Boundary boundaryOf(const TPart& part)
{
    Boundary b;
    auto seg = [&](const Point& p, const Point& q) {
        b.seg[b.segs][0] = p;
        b.seg[b.segs][1] = q;
        ++b.segs;
    };
    switch (part.kind()) {
    case TPart::Disc: {
        const auto& d = static_cast<const TDisc&>(part);
        seg(d.centre(), d.a());
        seg(d.centre(), d.b());
        b.arcs[b.arcCount++] = d.arc();
        break;
    }
    case TPart::Ring: {
        const auto& r = static_cast<const TRing&>(part);
        seg(r.innerA(), r.outerA());
        seg(r.innerB(), r.outerB());
        // The inner arc must come first, because partBoundariesIntersect picks out the outer arc
        // by its index.
        b.arcs[b.arcCount++] = r.innerArc();
        b.arcs[b.arcCount++] = r.outerArc();
        break;
    }
    default: {
        const auto& t = static_cast<const TTrapez&>(part);
        seg(t.baseStart(), t.baseEnd());
        if (t.isTriangle()) {
            seg(t.baseEnd(), t.apex());
            seg(t.apex(), t.baseStart());
        } else {
            seg(t.baseEnd(), t.farEnd());
            seg(t.farEnd(), t.farStart());
            seg(t.farStart(), t.baseStart());
        }
        break;
    }
    }
    return b;
}

// buildTParts gives a single curve either discs or rings, not both, so such a pair comes from
// curves with different bands.
bool discAndRing(const TPart& p, const TPart& r)
{
    return (p.kind() == TPart::Disc && r.kind() == TPart::Ring) || (p.kind() == TPart::Ring && r.kind() == TPart::Disc);
}

bool isStrip(const TPart& p) { return p.kind() == TPart::Triangle || p.kind() == TPart::Trapezoid; }

// True only for a strip that its vertex holds as leftStrip; a corner part on the left side gives
// false.
bool isLeftPart(const TPart& p) { return p.vertex()->leftStrip.get() == &p; }

} // namespace

// Finds crossing outlines only. A part lying wholly within another goes unnoticed here, which is
// why callers also test key points with contains.
bool partBoundariesIntersect(const TPart& p, const TPart& r)
{
    const Boundary bp = boundaryOf(p), br = boundaryOf(r);
    for (int i = 0; i < bp.segs; ++i)
        for (int j = 0; j < br.segs; ++j)
            if (segSeg(bp.seg[i][0], bp.seg[i][1], br.seg[j][0], br.seg[j][1]))
                return true;
    for (int i = 0; i < bp.segs; ++i)
        for (int j = 0; j < br.arcCount; ++j)
            if (segArc(bp.seg[i][0], bp.seg[i][1], br.arcs[j]))
                return true;
    for (int i = 0; i < br.segs; ++i)
        for (int j = 0; j < bp.arcCount; ++j)
            if (segArc(br.seg[i][0], br.seg[i][1], bp.arcs[j]))
                return true;
    // Arc pairs; for two rings the outer arcs are not tested against each other (index 1 is outer).
    const bool rings = p.kind() == TPart::Ring && r.kind() == TPart::Ring;
    for (int i = 0; i < bp.arcCount; ++i)
        for (int j = 0; j < br.arcCount; ++j)
            if (!(rings && i == 1 && j == 1) && arcArc(bp.arcs[i], br.arcs[j]))
                return true;
    return false;
}

bool partsOverlap(const TPart& p, const TPart& r)
{
    if (discAndRing(p, r))
        return false;
    return partBoundariesIntersect(p, r) || p.contains(r.keyPoint()) || r.contains(p.keyPoint());
}

// True means the pair is separated or exempt from the test, false that shrinking could not part
// them. Parts change in place and the boxes are only marked dirty, so the caller has to recompute
// them.
bool resolvePartPair(TPartBox& pb, TPartBox& rb)
{
    TPart* p = pb.part;
    TPart* r = rb.part;
    ApxVertex* vp = p->vertex();
    ApxVertex* vr = r->vertex();
    // Parts of the same or adjacent vertices touch by construction and would count as overlapping
    // however far they were shrunk.
    if (vp == vr || nextVertex(vp) == vr || nextVertex(vr) == vp)
        return true;
    if (discAndRing(*p, *r))
        return true;
    int shrinks = 0;
    // Shrinks the part with the larger extent; false when it cannot shrink or too often.
    auto shrinkLarger = [&](TPartBox& a, TPartBox& b) {
        // With equal extents the first argument shrinks. The box is marked before shrink runs
        // because a failing shrink may also have moved points. The count of 150 covers all the
        // loops of one call together.
        TPartBox& box = a.part->extent2(2, 0) < b.part->extent2(2, 0) ? b : a;
        box.dirty = true;
        return box.part->shrink() && ++shrinks <= 150;
    };

    auto* nvp = nextVertex(vp);
    auto* nvr = nextVertex(vr);
    const bool secondNeighbours = (nvp && nextVertex(nvp) == vr) || (nvr && nextVertex(nvr) == vp);
    if (secondNeighbours && isStrip(*p) && isStrip(*r)) {
        // Strips one segment apart on opposite sides of the curve are left as they are.
        if (isLeftPart(*p) != isLeftPart(*r))
            return true;
        // Name them so that R's vertex comes first.
        TPartBox* first = &rb;
        TPartBox* second = &pb;
        // On a closed curve of four vertices each is the second neighbour of the other; R then
        // stays first.
        if (!(nvr && nextVertex(nvr) == vp))
            std::swap(first, second);
        auto& rs = static_cast<TTrapez&>(*first->part);
        auto& ps = static_cast<TTrapez&>(*second->part);
        const ApxVertex* middle = nextVertex(rs.vertex());
        const int midClass = middle->cornerClass;
        const int lastClass = ps.vertex()->cornerClass;
        int v = 0;
        // Both turns bend towards the strips' side, so the strips face each other like the arms of
        // a U. v is the orientation of the base side seen from a far edge: -1 for left strips, 1
        // for right ones.
        if (isLeftPart(rs) && midClass == CornerLeft && lastClass == CornerLeft)
            v = -1;
        else if (!isLeftPart(rs) && midClass == CornerRight && lastClass == CornerRight)
            v = 1;
        if (v != 0) {
            // If the first strip's far start is not on the base side of the second's far edge,
            // this pair is accepted. Otherwise shrinking goes on until that holds, or until the
            // second's far end leaves the base side of the first's far edge.
            if (orient(ps.farStart(), ps.farEnd(), rs.farStart()) != v)
                return true;
            while (orient(rs.farStart(), rs.farEnd(), ps.farEnd()) == v) {
                if (!shrinkLarger(*second, *first))
                    return false;
                if (orient(ps.farStart(), ps.farEnd(), rs.farStart()) != v)
                    return true;
            }
            return true;
        }
    }
    // Containment is resolved first, since a part lying inside the other crosses no outline and
    // the next loop would not see it.
    while (p->contains(r->keyPoint()) || r->contains(p->keyPoint()))
        if (!shrinkLarger(pb, rb))
            return false;
    while (partBoundariesIntersect(*p, *r))
        if (!shrinkLarger(pb, rb))
            return false;
    return true;
}

// ---- boxes

TPartBox::TPartBox() { std::fill(std::begin(bounds), std::end(bounds), std::numeric_limits<double>::max()); }

TPartBox::TPartBox(TPart* p, int s) : part(p), side(s) { recompute(); }

// Keeps the minimum of x, y, x+y and x-y and of their negatives, which bounds the part by an
// octagon. Points (1,2) and (4,3) give 1 and -4 for x, and 3 and -7 for x+y. Starting from the
// largest double lets the first point set all eight values.
void TPartBox::recompute()
{
    std::fill(std::begin(bounds), std::end(bounds), std::numeric_limits<double>::max());
    dirty = false;
    if (!part)
        return;
    Point pts[8];
    int count = 0;
    part->boxPoints(pts, count);
    for (int i = 0; i < count; ++i) {
        const Point& q = pts[i];
        const double v[8] = {q.x, -q.x, q.y, -q.y, q.x + q.y, -(q.x + q.y), q.x - q.y, -(q.x - q.y)};
        for (int k = 0; k < 8; ++k)
            bounds[k] = std::min(bounds[k], v[k]);
    }
}

// A gap along one of the four directions is enough to rule out an overlap; the diagonals can part
// boxes whose x and y ranges both meet. Touching bounds count as overlapping, so the exact tests
// decide.
bool TPartBox::overlaps(const TPartBox& o) const
{
    for (int k = 0; k < 8; k += 2)
        if (-bounds[k + 1] < o.bounds[k] || -o.bounds[k + 1] < bounds[k])
            return false;
    return true;
}

} // namespace apx
