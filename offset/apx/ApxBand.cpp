// Band boundaries from the tolerance parts, key nodes, node smoothing and arc polylines.
#include "offset/apx/ApxBand.h"

#include <cmath>

#include "offset/apx/ApxCurve.h"

namespace apx {

namespace {

// Compared with squared distances, so no square root is taken: 1e-12 squared is 1e-24.
constexpr double kSnap2 = 1e-24; // pieces closer than 1e-12 are joined, not connected

ApxBoundaryPiece Line(ApxVertex* v, const Point& a, const Point& b)
{
    ApxBoundaryPiece piece;
    piece.vertex = v;
    piece.kind = ApxBoundaryPiece::Line;
    piece.start = a;
    piece.end = b;
    return piece;
}

// Which parts a boundary is built from, by the sign of its limit.
enum class Source { Input, LeftFar, LeftNear, RightFar, RightNear };

// The sign tells on which side of the input the limit lies. With limits 3 on the left and 1 on the
// right the whole band is left of the input, so the left boundary takes the far edges of the left
// parts and the right boundary their near edges. With -1 and -3 it is the mirror image.
Source SourceOf(double limit, ApxSide side)
{
    if (limit == 0)
        return Source::Input;
    if (side == SideLeft)
        return limit > 0 ? Source::LeftFar : Source::RightNear;
    return limit > 0 ? Source::LeftNear : Source::RightFar;
}

// Appends pieces so that each new one starts where the last one ended, snapping tiny gaps and
// bridging the others with a line. Pieces must arrive in curve order, since each call looks at the
// back of the boundary.
class BoundaryBuilder {
public:
    BoundaryBuilder(ApxBoundary& out) : m_out(out) {}

    // The part must be a disc or a ring, because any kind other than Disc is cast to a ring. A
    // disc has a single arc, so far matters for rings only.
    void Corner(ApxVertex* v, const TPart& part, bool far)
    {
        ApxBoundaryPiece arc;
        arc.vertex = v;
        arc.kind = ApxBoundaryPiece::CircularArc;
        arc.centre = v->point();
        Arc geometry;
        if (part.kind() == TPart::Disc)
            geometry = static_cast<const TDisc&>(part).arc();
        else
            geometry = far ? static_cast<const TRing&>(part).outerArc() : static_cast<const TRing&>(part).innerArc();
        arc.start = geometry.start;
        arc.end = geometry.end;
        arc.turn = geometry.ccw;
        // Across a wider gap a connector is added. Across a tiny one the previous end is moved
        // onto the arc's start, but only if that piece is a line: moving an arc's end would take
        // it off its circle.
        if (ApxBoundaryPiece* last = m_out.Back(); last && !(last->end == arc.start)) {
            if (distance2(last->end, arc.start) >= kSnap2)
                m_out.Append(Line(v, last->end, arc.start));
            else if (m_lastFromStrip)
                last->end = arc.start;
        }
        m_out.Append(arc);
        m_lastFromStrip = false;
    }

    void Edge(ApxVertex* v, const Point& a, const Point& b)
    {
        ApxBoundaryPiece* last = m_out.Back();
        if (!last || last->end == a) {
            m_out.Append(Line(v, a, b));
        } else if (distance2(last->end, a) < kSnap2) {
            // The new line takes over the old end instead of moving it, because the last piece may
            // be an arc whose end has to stay put.
            m_out.Append(Line(v, last->end, b));
        } else {
            m_out.Append(Line(v, last->end, a));
            m_out.Append(Line(v, a, b));
        }
        m_lastFromStrip = true;
    }

    // A triangular strip has no far edge, only a point, so at most a connector to that point is
    // added. On an empty boundary nothing is added, which is how a boundary can still be empty
    // after all strips were visited.
    void Apex(ApxVertex* v, const Point& apex)
    {
        if (ApxBoundaryPiece* last = m_out.Back(); last && distance2(last->end, apex) > kSnap2) {
            m_out.Append(Line(v, last->end, apex));
            m_lastFromStrip = true;
        }
    }

    void Close(ApxVertex* lastVertex)
    {
        ApxBoundaryPiece* first = m_out.Front();
        ApxBoundaryPiece* last = m_out.Back();
        // With no piece or just one there is no second piece to join to.
        if (!first || first == last)
            return;
        if ((first->kind != ApxBoundaryPiece::Line && last->kind != ApxBoundaryPiece::Line) ||
            last->end == first->start)
            return;
        // As in Corner, the end that moves is one belonging to a line, so that an arc stays on its
        // circle.
        if (distance2(last->end, first->start) < kSnap2) {
            if (first->kind == ApxBoundaryPiece::Line)
                first->start = last->end;
            else
                last->end = first->start;
        } else {
            // The connector is tagged with the last vertex, so BuildKeyNodes passes it together
            // with that vertex's other pieces.
            m_out.Append(Line(lastVertex, last->end, first->start));
        }
    }

private:
    ApxBoundary& m_out;
    bool m_lastFromStrip = false;
};

} // namespace

void BuildBoundary(ApxCurve& curve, ApxSide side)
{
    ApxBoundary& out = side == SideLeft ? curve.leftBoundary : curve.rightBoundary;
    // Clearing frees the old pieces, so links held by nodes built earlier dangle until
    // BuildKeyNodes runs again.
    out.Clear();
    const Source source = SourceOf(side == SideLeft ? curve.leftTolerance : curve.rightTolerance, side);
    const std::vector<ApxVertex*> vertices = curve.Vertices();
    if (vertices.empty())
        return;
    if (source == Source::Input) {
        // A closed curve has one segment more than an open one of equal vertex count: the one from
        // the last vertex back to the first, reached through the modulo below.
        const size_t segments = curve.IsClosed() ? vertices.size() : vertices.size() - 1;
        for (size_t i = 0; i < segments; ++i)
            out.Append(Line(vertices[i], vertices[i]->point(), vertices[(i + 1) % vertices.size()]->point()));
        return;
    }
    const bool leftParts = source == Source::LeftFar || source == Source::LeftNear;
    const bool far = source == Source::LeftFar || source == Source::RightFar;
    BoundaryBuilder builder(out);
    for (ApxVertex* v : vertices) {
        // The outer side of a right turn is the left one, so left parts leave a wedge open there,
        // which the corner part fills. At a left turn the same holds for the right parts.
        const int cornerTurn = leftParts ? CornerRight : CornerLeft;
        // The corner goes before the strip because the strip leads away from v; swapping them
        // would break the order of the chain.
        if (v->corner && v->cornerClass == cornerTurn)
            builder.Corner(v, *v->corner, far);
        const TTrapez* strip = leftParts ? v->leftStrip.get() : v->rightStrip.get();
        if (!strip)
            continue;
        if (!far)
            builder.Edge(v, strip->baseStart(), strip->baseEnd());
        else if (strip->isTriangle())
            builder.Apex(v, strip->apex());
        else
            builder.Edge(v, strip->farStart(), strip->farEnd());
    }
    if (curve.IsClosed())
        builder.Close(vertices.back());
    if (out.Empty()) {
        // The band shrank to nothing on this side: a single point at the first corner.
        const TTrapez* strip = leftParts ? vertices.front()->leftStrip.get() : vertices.front()->rightStrip.get();
        // The single-point piece keeps the boundary non-empty, and its kind lets StartsWithPoint
        // tell it from a real chain.
        ApxBoundaryPiece point;
        point.vertex = vertices.front();
        point.kind = ApxBoundaryPiece::SinglePoint;
        point.start = point.end = strip ? strip->farStart() : vertices.front()->point();
        out.Append(point);
    }
}

// ---------------------------------------------------------------------------------------- nodes

namespace {

Point Direction(const ApxVertex& from, const ApxVertex& to) { return unit(to.point() - from.point()); }

// The smallest squared extent among the parts of one side that meet at v.
double SmallestExtent2(const ApxVertex* prev, const ApxVertex& v, bool left, bool withCorner)
{
    // A negative value means no part was seen yet. If none turns up the result is 0, so the
    // callers' square root stays valid.
    double best = -1;
    auto take = [&](double value) {
        if (best < 0 || value < best)
            best = value;
    };
    if (prev) {
        if (const TTrapez* s = left ? prev->leftStrip.get() : prev->rightStrip.get())
            take(s->extent2(1, 0));
    }
    if (const TTrapez* s = left ? v.leftStrip.get() : v.rightStrip.get())
        take(s->extent2(0, 0));
    if (withCorner && v.corner)
        take(v.corner->extent2(0, 0));
    return best < 0 ? 0 : best;
}

// The strip beside v whose near corner gives the inner offset of a one-sided band.
const TTrapez* NearStrip(const ApxVertex* prev, const ApxVertex& v, bool left, Point& corner)
{
    // The strip starting at v is preferred, then the end of the previous one. If neither exists
    // corner is left untouched, so callers set it to the vertex beforehand.
    if (const TTrapez* s = left ? v.leftStrip.get() : v.rightStrip.get()) {
        corner = s->baseStart();
        return s;
    }
    if (prev) {
        if (const TTrapez* s = left ? prev->leftStrip.get() : prev->rightStrip.get()) {
            corner = s->baseEnd();
            return s;
        }
    }
    return nullptr;
}

// Signed distances from the vertex, positive to the left: e is the band's left extent, f its right
// one. The reference is the near extent of a one-sided band and 0 for a band that holds the input.
struct Extents {
    double e = 0, f = 0, reference = 0;
};

Extents VertexExtents(const ApxCurve& curve, const ApxVertex& v, const ApxVertex* prev, bool inner, bool twoWay)
{
    const double left = curve.leftTolerance, right = curve.rightTolerance;
    Extents x;
    if (left >= 0 && right <= 0) {
        if (left > 0)
            x.e = std::sqrt(SmallestExtent2(prev, v, true, inner && v.cornerClass == CornerRight));
        if (right < 0)
            x.f = -std::sqrt(SmallestExtent2(prev, v, false, inner && v.cornerClass == CornerLeft));
    } else if (left > 0) {
        // Both limits lie left of the input, so the near edge is measured first and the strip's
        // extent added to it. A near distance of 1 and an extent of 2 give f = 1, e = 3 and a
        // middle offset of 2, which is 1 relative to the reference.
        Point corner = v.point();
        NearStrip(inner ? prev : (prev ? prev : nullptr), v, true, corner);
        x.f = distance(v.point(), corner);
        x.e = x.f + std::sqrt(SmallestExtent2(prev, v, true, inner && v.cornerClass == CornerRight));
        x.reference = x.f;
    } else {
        Point corner = v.point();
        NearStrip(prev, v, false, corner);
        x.e = -distance(v.point(), corner);
        x.f = x.e - std::sqrt(SmallestExtent2(prev, v, false, inner && v.cornerClass == CornerLeft));
        x.reference = x.e;
    }
    // Beside a corner the measured extents can reach farther than the tolerances, so they are cut
    // back to them. End nodes of an open curve are not clamped.
    if (twoWay && inner) {
        x.e = std::min(x.e, left);
        x.f = std::max(x.f, right);
    }
    return x;
}

// Advances a boundary cursor past the pieces of v (and, with arcOnly, past the next arc only).
int PastVertex(const ApxBoundary& b, int i, const ApxVertex* v)
{
    while (i < b.Count() && b[i].vertex == v)
        ++i;
    return i;
}

// Returns the index after the first arc at or beyond i, or i itself if no arc follows.
int PastArc(const ApxBoundary& b, int i)
{
    for (int j = i; j < b.Count(); ++j)
        if (b[j].kind == ApxBoundaryPiece::CircularArc)
            return j + 1;
    return i;
}

} // namespace

// Both boundaries must be built before this runs, as the nodes keep raw pointers to their pieces.
// The cursors li and ri walk along the boundaries in step with the vertices, relying on the vertex
// tag of each piece.
void BuildKeyNodes(ApxCurve& curve, bool twoWay)
{
    curve.nodes.clear();
    const std::vector<ApxVertex*> vs = curve.Vertices();
    const int n = (int)vs.size();
    const bool closed = curve.IsClosed();
    const bool bandOnLeft = curve.leftTolerance > 0 && curve.rightTolerance > 0;
    const bool bandOnRight = curve.leftTolerance < 0 && curve.rightTolerance < 0;
    int li = 0, ri = 0;
    for (int i = 0; i < n; ++i) {
        ApxVertex& v = *vs[i];
        const bool first = !closed && i == 0, last = !closed && i == n - 1;
        const ApxVertex* prev = first ? nullptr : vs[(i + n - 1) % n];
        auto link = [](const ApxBoundary& b, int k) { return b.At(k); };
        ApxNode node;
        node.vertex = &v;
        node.t = v.tangent();
        // The last node of an open curve has no piece after it, hence the null links.
        node.leftLink = last ? nullptr : link(curve.leftBoundary, li);
        node.rightLink = last ? nullptr : link(curve.rightBoundary, ri);
        const Extents x = VertexExtents(curve, v, prev, !first && !last, twoWay);
        // The node sits midway between the extents: e = 3 and f = -1 give 1, to the left. A fixed
        // end gets 0 and so stays on its input vertex.
        const double o = ((first && curve.fixedStart) || (last && curve.fixedEnd)) ? 0.0 : (x.e + x.f) / 2;
        node.reference = x.reference;
        const Point normal = perp(v.tangent());
        const bool convex = (o > 0 && v.cornerClass == CornerRight) || (o < 0 && v.cornerClass == CornerLeft);
        // The offset is set to exactly 0, which the smoother later recognises as a node on its
        // vertex.
        if (std::fabs(o) < 1e-10) {
            node.p = v.point();
            node.offset = 0;
            curve.nodes.push_back(node);
        } else if (convex && prev && !last) {
            // When the middle line passes outside the turn it has to go round the corner, so three
            // nodes are made: square to the incoming segment, to the vertex tangent and to the
            // outgoing segment. The first keeps the links from before the arc.
            const Point in = Direction(*prev, v), out = Direction(v, *vs[(i + 1) % n]);
            node.offset = o;
            node.p = v.point() + o * perp(in);
            node.t = in;
            curve.nodes.push_back(node);
            // Past the corner's arc between the first and the second node of the three.
            if (v.cornerClass == CornerRight || bandOnRight)
                li = PastArc(curve.leftBoundary, li);
            // The right boundary has an arc at a left turn, where right parts fill the wedge. If
            // both limits lie on the left it is built from left parts instead, and then has its
            // arc at the right turn handled here. The left boundary follows the mirrored rule.
            if (v.cornerClass == CornerLeft || bandOnLeft)
                ri = PastArc(curve.rightBoundary, ri);
            node.leftLink = link(curve.leftBoundary, li);
            node.rightLink = link(curve.rightBoundary, ri);
            node.p = v.point() + o * normal;
            node.t = v.tangent();
            curve.nodes.push_back(node);
            node.p = v.point() + o * perp(out);
            node.t = out;
            curve.nodes.push_back(node);
        } else {
            node.offset = o;
            node.p = v.point() + o * normal;
            curve.nodes.push_back(node);
        }
        // Whatever the branch above did, the cursors now leave v, so the next vertex links to its
        // own first pieces.
        li = PastVertex(curve.leftBoundary, li, &v);
        ri = PastVertex(curve.rightBoundary, ri, &v);
    }
    curve.hasNodes = !curve.nodes.empty();
}

// ------------------------------------------------------------------------------------ smoothing

namespace {

constexpr double kOnVertex = 1e-12;

// The nodes in runs of one vertex each: a corner of three nodes moves as one.
struct Group {
    int first, last;
};

class NodeSmoother {
public:
    // A tenth of the band's width: limits 3 and -2 give a largest step of 0.5.
    NodeSmoother(ApxCurve& curve) : m_curve(curve), m_x((curve.leftTolerance - curve.rightTolerance) / 10) {}

    void Run()
    {
        Regroup();
        if (m_groups.size() < 2)
            return;
        // The two passes below do not wrap round, so the first and last groups of a closed curve
        // are brought together beforehand.
        if (m_curve.IsClosed())
            MatchEnds();
        // Each pass only pulls a node towards the neighbour it came from. A node that is too far
        // out compared with its successor is left to the backward pass, so both are needed.
        for (size_t g = 1; g < m_groups.size(); ++g)
            Limit(g, m_groups[g - 1].last, m_groups[g].first);
        for (size_t g = m_groups.size() - 1; g-- > 0;)
            Limit(g, m_groups[g + 1].first, m_groups[g].last);
        Compact();
    }

private:
    std::vector<ApxNode>& Nodes() { return m_curve.nodes; }
    // Offsets are compared from the band's near edge, so a near edge that itself moves away at a
    // corner does not count as a change.
    static double Rel(const ApxNode& n) { return n.offset - n.reference; }
    static bool OnVertex(const ApxNode& n) { return std::fabs(n.offset) < kOnVertex; }

    void Regroup()
    {
        m_groups.clear();
        for (int i = 0; i < (int)Nodes().size(); ++i) {
            if (!m_groups.empty() && Nodes()[i].vertex == Nodes()[m_groups.back().last].vertex)
                m_groups.back().last = i;
            else
                m_groups.push_back({i, i});
        }
    }

    void MatchEnds()
    {
        ApxNode& f = Nodes()[m_groups.front().first];
        ApxNode& l = Nodes()[m_groups.back().last];
        if (std::fabs(Rel(f) - Rel(l)) <= m_x)
            return;
        const bool opposite = OnVertex(f) || OnVertex(l) || (f.offset > 0) != (l.offset > 0);
        // Both offsets shrink in proportion until they differ by one step. With a step of 0.5,
        // offsets 0.8 and -0.2 have a spread of 1 and become 0.4 and -0.1.
        if (opposite) {
            const double spread = std::fabs(f.offset - l.offset);
            const double fo = m_x * f.offset / spread, lo = m_x * l.offset / spread;
            Move(0, fo);
            Move(m_groups.size() - 1, lo);
            return;
        }
        const bool right = f.offset < 0;
        const double sign = right ? -1 : 1;
        // On the same side only the outer end moves, to one step beyond the other. With a step of
        // 0.5 and references of 0, ends at 2 and 1 become 1.5 and 1.
        if (std::fabs(f.offset) > std::fabs(l.offset))
            Move(0, f.reference + Rel(l) + sign * m_x);
        else
            Move(m_groups.size() - 1, l.reference + Rel(f) + sign * m_x);
    }

    // Limits node n (of group g) against its neighbour p.
    void Limit(size_t g, int p, int n)
    {
        const ApxNode& P = Nodes()[p];
        const ApxNode& N = Nodes()[n];
        if (std::fabs(Rel(N) - Rel(P)) <= m_x)
            return;
        const bool pLeft = P.offset > 0 && !OnVertex(P), pRight = P.offset < 0 && !OnVertex(P);
        const bool nLeft = N.offset > 0 && !OnVertex(N), nRight = N.offset < 0 && !OnVertex(N);
        if (pLeft && nLeft) {
            if (N.offset > P.offset)
                Move(g, N.reference + Rel(P) + m_x);
        } else if (pRight && nRight) {
            if (N.offset < P.offset)
                Move(g, N.reference + Rel(P) - m_x);
        } else {
            // The neighbour is on its vertex or on the other side, so N is pulled back, but no
            // farther than its own vertex. With a step of 0.5, P at -0.2 puts a left N at 0.3, and
            // P at -1 puts it at 0.
            Move(g, nLeft ? std::max(P.offset + m_x, 0.0) : std::min(P.offset - m_x, 0.0));
        }
    }

    // Moves every node of group g to offset h along its own direction from the vertex.
    void Move(size_t g, double h)
    {
        for (int i = m_groups[g].first; i <= m_groups[g].last; ++i) {
            ApxNode& node = Nodes()[i];
            // A node on its vertex has no direction to move along, so it stays there for good.
            if (OnVertex(node))
                continue;
            const Point base = node.vertex->point();
            const Point dir = unit(node.p - base);
            // The side comes from the old position and only the size from h. A non-zero h must
            // therefore have the sign of the node's offset, or point and offset would disagree.
            node.p = base + std::fabs(h) * dir;
            node.offset = h;
            if (std::fabs(h) < kOnVertex) {
                node.p = base;
                node.offset = 0;
                // Outer nodes of a corner carry the direction of a segment; on the vertex itself
                // the vertex tangent applies again.
                node.t = node.vertex->tangent();
            }
        }
    }

    // A corner group moved onto its vertex is one node.
    void Compact()
    {
        std::vector<ApxNode> kept;
        kept.reserve(Nodes().size());
        for (const Group& g : m_groups) {
            bool collapsed = g.last > g.first;
            for (int i = g.first; i <= g.last && collapsed; ++i)
                collapsed = OnVertex(Nodes()[i]);
            if (collapsed) {
                // The middle node is kept but takes the first node's links, because its own
                // already point past the corner's arc and that arc would be skipped.
                ApxNode one = Nodes()[g.first + 1];
                one.leftLink = Nodes()[g.first].leftLink;
                one.rightLink = Nodes()[g.first].rightLink;
                kept.push_back(one);
            } else {
                for (int i = g.first; i <= g.last; ++i)
                    kept.push_back(Nodes()[i]);
            }
        }
        // From here on the groups' indices no longer match the nodes, so Regroup has to run before
        // they are used again.
        Nodes().swap(kept);
    }

    ApxCurve& m_curve;
    double m_x;
    std::vector<Group> m_groups;
};

} // namespace

void SmoothNodes(ApxCurve& curve) { NodeSmoother(curve).Run(); }

// ------------------------------------------------------------------------------- arc polylines

// A chord over the angle 2 acos((r - s) / r), or a pair of tangents over 2 acos(r / (r + s)),
// stays exactly s from the arc; so the arc takes ceil(sweep / that angle) of them, and never one
// fewer, which would let the polyline stray up to about twice as far.
void ArcToPolyline(ApxBoundaryPiece& piece, double s, bool circumscribed)
{
    piece.kind = ApxBoundaryPiece::Polyline;
    // The points hold only the inner corners, as start and end stay in the piece. An arc without
    // extent therefore becomes a plain segment with no points.
    piece.points.clear();
    if (distance2(piece.start, piece.end) < 1e-24)
        return;
    const Point c = piece.centre;
    const double r = distance(c, piece.start);
    const double a0 = std::atan2(piece.start.y - c.y, piece.start.x - c.x);
    const double a1 = std::atan2(piece.end.y - c.y, piece.end.x - c.x);
    const double dir = piece.turn ? 1.0 : -1.0;
    // Angles from atan2 jump at 180 degrees, so the difference is brought into one turn.
    // Counter-clockwise from 170 to -170 degrees gives -340, then 20.
    double sweep = dir * (a1 - a0);
    while (sweep < 0)
        sweep += 2 * M_PI;
    while (sweep > 2 * M_PI)
        sweep -= 2 * M_PI;
    auto at = [&](double angle, double radius) {
        return Point{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
    };
    if (!circumscribed) {
        if (s > r)
            return;
        // For r = 1, s = 0.01 and a quarter turn, one chord may span about 0.283 radians. 1.571 /
        // 0.283 is 5.55, so six chords of 15 degrees with five inner points are made.
        const double chords = std::ceil(sweep / (2 * std::acos((r - s) / r)));
        const int inner = (int)chords - 1;
        if (inner <= 0)
            return;
        const double step = sweep / chords;
        for (int k = 1; k <= inner; ++k)
            piece.points.push_back(at(a0 + dir * k * step, r));
    } else {
        const int k = (int)std::ceil(sweep / (2 * std::acos(r / (r + s))));
        if (k <= 0)
            return;
        const double step = sweep / k;
        // Tangents at both ends of a step meet at its middle angle, at this distance from the
        // centre. Six steps of 15 degrees on r = 1 give corners at 1.0086, within s = 0.01, the
        // first at 7.5 degrees.
        const double radius = r / std::cos(step / 2);
        for (int i = 0; i < k; ++i)
            piece.points.push_back(at(a0 + dir * (i + 0.5) * step, radius));
    }
}

void ArcsToPolylines(ApxCurve& curve)
{
    const double s = 0.01 * (curve.leftTolerance - curve.rightTolerance);
    for (int side = 0; side < 2; ++side) {
        ApxBoundary& b = side == 0 ? curve.leftBoundary : curve.rightBoundary;
        // A near arc has the band outside its circle and a far arc has it inside. Tangents for the
        // first and chords for the second put the polyline on the band's side, so the replacement
        // narrows the band slightly instead of widening it.
        const bool circumscribed = side == 0 ? curve.leftTolerance < 0 : curve.rightTolerance > 0;
        for (int i = 0; i < b.Count(); ++i)
            if (b[i].kind == ApxBoundaryPiece::CircularArc)
                ArcToPolyline(b[i], s, circumscribed);
    }
}

} // namespace apx
