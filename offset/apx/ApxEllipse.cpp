// Elliptic elements: one elliptic arc between two nodes, and two arcs joined with a common tangent.
#include "offset/apx/ApxEllipse.h"

#include "offset/apx/ApxElemSupport.h"

#include <cmath>
#include <numbers>

namespace apx {

namespace {

// Compared with sines and cosines of unit vectors, where it stands for an angle of about two
// degrees.
constexpr double twoDegrees = 0.03490658503988659;

// Conjugate semi-diameters K and L about R to the ellipse's axes (Rytz's construction).
void axesFromConjugates(const Point& r, const Point& k, const Point& l, const Point& p0, Point& axis, double& len1,
                        double& len2)
{
    // Diameters that are not perpendicular need the full construction. For k = (1.414, 0.707) and
    // l = (-1.414, 0.707) the distances are 3 and 1, giving full axes 4 and 2 along (-1, 0).
    if (std::fabs(dot(k, l)) > 1e-10) {
        const Point a = r + l + perp(k);
        const Point b = r + l - perp(k);
        const double da = distance(r, a), db = distance(r, b);
        axis = unit(unit(a - r) + unit(b - r));
        len1 = da + db;
        len2 = std::fabs(da - db);
        return;
    }
    // Perpendicular conjugate diameters are the axes themselves, and the longer one becomes the
    // first.
    if (length2(k) >= length2(l)) {
        axis = unit(k);
        len1 = 2 * length(k);
        len2 = 2 * length(l);
    } else {
        axis = unit(l);
        // Here P0 sits on the second axis; the flip keeps it from lying to the right of the first.
        if (orient(r, r + axis, p0) == -1)
            axis = -axis;
        len1 = 2 * length(l);
        len2 = 2 * length(k);
    }
}

} // namespace

// Finds the ellipse that touches both tangents at the nodes: first its centre, then the
// semi-diameter conjugate to the one through the start, then the axes. Each early return leaves
// the element straight, invalid or complete, so the methods below have to look at those flags
// before they use the axes.
ApxEll::ApxEll(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, KindEll)
{
    const Point p0 = start.p, p1 = end.p, t0 = start.t, t1 = end.t;
    const double l = distance(p0, p1);
    const Point u = unit(p1 - p0);
    const Point m = (p0 + p1) * 0.5;
    // s0 and s1 tell on which side of the chord each tangent points. An arc without inflection
    // leaves the chord on one side and heads back toward the other, so equal signs rule it out.
    const int s0 = orient(p0, p0 + u, p0 + t0);
    const int s1 = orient(p0, p0 + u, p1 + t1);
    if (s0 == 0 && s1 == 0) {
        // Both tangents lie along the chord; it is a line only when the end is ahead of the start,
        // to the right of the start's left normal.
        m_straight = orient(p0, p0 + perp(t0), p1) == -1;
        m_valid = m_straight;
        return;
    }
    if (s0 == s1 || s0 == 0 || s1 == 0) {
        m_valid = false;
        return;
    }
    Point r, conj;
    const bool parallel = std::fabs(cross(t0, t1)) < twoDegrees;
    if (parallel && std::fabs(dot(t0, u)) < twoDegrees) {
        m_centre = m;
        m_axis = t0;
        // Half an ellipse with the chord as its second axis. For a chord of 10 the first axis is
        // 1, 10 or 19 at x = -1, 0 or 1, so it can be the shorter one; x = 0 gives a half circle.
        m_len1 = l * (1 + 0.9 * x);
        m_len2 = l;
        m_dir = orient(p0, p0 + t0, p1) == 1;
        return;
    }
    if (parallel) {
        r = m;
        // The diameter conjugate to the one through the start runs parallel to the start tangent.
        // In this case the centre is fixed at the chord's midpoint and x has no influence.
        conj = m + t0 * (l / 2);
    } else {
        Point t;
        if (lineLine(p0, t0, p1, t1, t) != 1) {
            m_valid = false;
            return;
        }
        // The centre of an ellipse touching both tangents lies on the line from their intersection
        // through the chord's midpoint, so it is searched along d.
        const Point d = unit(m - t);
        Point d0, d1;
        if (lineLine(p0, perp(t0), t, d, d0) != 1 || lineLine(p1, perp(t1), t, d, d1) != 1) {
            m_valid = false;
            return;
        }
        // The two normals meet that line at the candidate centres. One that falls on the tangents'
        // side of the chord is reflected about the midpoint.
        if (dot(d0 - m, d) < 0)
            d0 = m * 2 - d0;
        if (dot(d1 - m, d) < 0)
            d1 = m * 2 - d1;
        r = (d0 + d1) * 0.5;
        // At x = 0 the centre is the mean of the candidates, which for circle tangents is the
        // circle's centre. Positive x draws it toward the chord, 90 percent of the way at x = 1,
        // and negative x pushes it away.
        r = r + (m - r) * (0.9 * x);
        Point q;
        // Q is where the start tangent meets the tangent opposite the end's. The conjugate
        // semi-diameter squared is the product of the distances from the start to T and Q: for a
        // unit circle from (1,0) to (0,1), T = (1,1) and Q = (1,-1) give 1.
        if (lineLine(t, t0, r * 2 - t, t1, q) != 1) {
            m_valid = false;
            return;
        }
        conj = r + t0 * std::sqrt(distance(t, p0) * distance(q, p0));
    }
    m_centre = r;
    axesFromConjugates(r, p0 - r, conj - r, p0, m_axis, m_len1, m_len2);
    m_dir = orient(p0, p0 + t0, p1) == 1;
}

EllArc ApxEll::ellArc() const { return {m_centre, m_axis, m_len1, m_len2, m_start.p, m_end.p, m_dir}; }

// Phi is the ellipse's parameter, not the polar angle, and runs counter-clockwise from the first
// axis whatever the arc's direction.
Point ApxEll::pointAt(double phi) const
{
    return m_centre + m_axis * (m_len1 / 2 * std::cos(phi)) + perp(m_axis) * (m_len2 / 2 * std::sin(phi));
}

// The derivative of pointAt, reversed for a clockwise arc so that it points along the travel.
Point ApxEll::tangentAt(double phi) const
{
    const Point t = unit(m_axis * (-m_len1 / 2 * std::sin(phi)) + perp(m_axis) * (m_len2 / 2 * std::cos(phi)));
    return m_dir ? t : -t;
}

// Inverse of pointAt, with results between -pi and pi. Dividing by the semi-axes matters: with
// semi-axes 2 and 1, the offset (1.414, 0.707) is at 45 degrees, not at its polar 26.6.
double ApxEll::angleOf(const Point& p) const
{
    const Point v = p - m_centre;
    return std::atan2(dot(v, perp(m_axis)) / (m_len2 / 2), dot(v, m_axis) / (m_len1 / 2));
}

bool ApxEll::crossesBoundary(const ApxBoundaryPiece& edge) const
{
    if (!m_valid)
        return false;
    if (m_straight)
        return segmentCrossesPiece(m_start.p, m_end.p, edge, false, true);
    const EllArc arc = ellArc();
    if (edge.kind == ApxBoundaryPiece::Line)
        return segEll(edge.start, edge.end, arc);
    if (edge.kind == ApxBoundaryPiece::Polyline)
        return anyPolylinePiece(edge, [&](const Point& a, const Point& b) { return segEll(a, b, arc); });
    return false;
}

void ApxEll::setOwnBand(double a, double b)
{
    if (!m_valid)
        return;
    if (m_straight) {
        StraightBand band;
        band.set(m_start.p, m_end.p, a, b);
        m_a0 = band.a0;
        m_a1 = band.a1;
        m_b0 = band.b0;
        m_b1 = band.b1;
        return;
    }
    // The limits are drawn in slightly, so a point exactly on the band's edge counts as outside.
    m_upper = a - 1e-10;
    m_lower = b + 1e-10;
}

bool ApxEll::staysInOwnBand(const Point& p, const Point& q)
{
    if (!m_valid)
        return false;
    if (m_straight)
        return !segSeg(p, q, m_a0, m_a1) && !segSeg(p, q, m_b0, m_b1);
    // Every point is measured, those near the centre of turn too: passing them unmeasured let
    // input points lie outside the band around the element.
    const EllArc arc = ellArc();
    // Consecutive segments share a point, so p is measured only when it is not the q of the
    // previous call.
    if (!(m_lastSet && p == m_last)) {
        const double d = ellDistance(p, arc);
        if (d > m_upper || d < m_lower)
            return false;
    }
    m_last = q;
    m_lastSet = true;
    const double d = ellDistance(q, arc);
    return m_lower < d && d < m_upper;
}

void ApxEll::pieces(std::vector<ApxPiece>& out) const
{
    ApxPiece piece;
    piece.start = m_start.p;
    piece.end = m_end.p;
    if (!m_straight) {
        piece.kind = ApxPiece::EllipticArc;
        piece.centre = m_centre;
        piece.ccw = m_dir;
        piece.axis = m_axis;
        piece.length1 = m_len1;
        piece.length2 = m_len2;
    }
    out.push_back(piece);
}

std::unique_ptr<ApxEll> ApxEll::fillet(const ApxElem& l, const ApxElem& n, double w, bool s)
{
    if (n.isStraight())
        return straightFillet<ApxEll>(l, n, w, s);
    const auto* ne = dynamic_cast<const ApxEll*>(&n);
    if (!ne || !ne->isValid(false))
        return nullptr;
    const Point lStart = l.startNode().p, lEnd = l.endNode().p;
    const double lenL = distance(lStart, lEnd);
    const double lenN = distance(n.startNode().p, n.endNode().p);
    double wL = w, wN = w;
    // With lengths 10 and 5 and w = 0.4, L gives up 0.2 of its length. N gives up 0.4, which is
    // applied to its parameter range below, so the equal lengths are only approximate on the arc.
    filletFractions(lenL, lenN, w, wL, wN);

    // Parameter angles of N's ends, unwrapped in N's direction.
    double phiS = ne->angleOf(n.startNode().p);
    double phiE = ne->angleOf(n.endNode().p);
    constexpr double twoPi = 2 * std::numbers::pi;
    if (ne->ccw())
        while (phiE < phiS)
            phiE += twoPi;
    else
        while (phiE > phiS)
            phiE -= twoPi;
    // Measured from the end of N that touches the corner: its start when N follows L, otherwise
    // its end.
    const double from = s ? phiS : phiE;
    const double to = s ? phiE : phiS;
    const double phi = from + wN * (to - from);

    // Copying the nodes away from the corner keeps their links; only position and tangent are
    // replaced.
    ApxNode onN = s ? n.endNode() : n.startNode();
    onN.p = ne->pointAt(phi);
    onN.t = ne->tangentAt(phi);
    ApxNode onL = s ? l.startNode() : l.endNode();
    onL.p = s ? lEnd + (lStart - lEnd) * wL : lStart + (lEnd - lStart) * wL;
    onL.t = unit(lEnd - lStart);
    // The arc runs in chain order, from L to N or from N to L. It can still be invalid, so a
    // non-null result needs an isValid check.
    return s ? std::make_unique<ApxEll>(onL, onN, 0.0) : std::make_unique<ApxEll>(onN, onL, 0.0);
}

// ---- ApxBiEll

ApxBiEll::ApxBiEll(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, KindBiEll)
{
    const Point p0 = start.p, p1 = end.p, t0 = start.t, t1 = end.t;
    const double l = distance(p0, p1);
    const Point u = unit(p1 - p0);
    const int s0 = orient(p0, p0 + u, p0 + t0, twoDegrees);
    const int s1 = orient(p0, p0 + u, p1 + t1, twoDegrees);
    // Tangents on opposite sides of the chord need no inflection, so a single arc is enough and
    // m_second stays null.
    if (s0 != 0 && s1 != 0 && s0 != s1) {
        m_first = std::make_unique<ApxEll>(start, end, x);
        return;
    }
    if (s0 == 0 && s1 == 0 && orient(p0, p0 + perp(t0), p1) == -1) {
        m_straight = true;
        return;
    }
    // Two arcs joined on the chord's perpendicular bisector.
    const double h = l / 2;
    // For a chord from (0,0) to (10,0) with both tangents (0.8, 0.6), e0 and e1 are 3 and cancel,
    // so the joint is (5,0). Its tangent is (0.6, -0.8), which gives each half the opposite sides
    // that a single arc requires.
    const double e0 = h * cross(u, t0), e1 = h * cross(u, t1);
    ApxNode joint = start;
    joint.p = (p0 + p1) * 0.5 + perp(u) * ((e0 - e1) / 2);
    joint.t = unit((p1 - t1 * (l / 2.5)) - (p0 + t0 * (l / 2.5)));
    m_first = std::make_unique<ApxEll>(start, joint, x);
    m_second = std::make_unique<ApxEll>(joint, end, x);
}

bool ApxBiEll::isValid(bool flag) const
{
    if (!m_valid)
        return false;
    // The straight case has no arcs, so it must be handled before m_first is dereferenced, here
    // and in the methods below.
    if (m_straight)
        return true;
    return m_first->isValid(flag) && (!m_second || m_second->isValid(flag));
}

bool ApxBiEll::crossesBoundary(const ApxBoundaryPiece& edge) const
{
    if (m_straight)
        return segmentCrossesPiece(m_start.p, m_end.p, edge, false, true);
    return m_first->crossesBoundary(edge) || (m_second && m_second->crossesBoundary(edge));
}

void ApxBiEll::setOwnBand(double a, double b)
{
    if (m_straight) {
        StraightBand band;
        band.set(m_start.p, m_end.p, a, b);
        m_a0 = band.a0;
        m_a1 = band.a1;
        m_b0 = band.b0;
        m_b1 = band.b1;
        return;
    }
    m_first->setOwnBand(a, b);
    if (m_second)
        m_second->setOwnBand(a, b);
}

bool ApxBiEll::staysInOwnBand(const Point& p, const Point& q)
{
    if (m_straight)
        return !segSeg(p, q, m_a0, m_a1) && !segSeg(p, q, m_b0, m_b1);
    // With two arcs, both have to accept the segment.
    return m_first->staysInOwnBand(p, q) && (!m_second || m_second->staysInOwnBand(p, q));
}

void ApxBiEll::pieces(std::vector<ApxPiece>& out) const
{
    if (m_straight) {
        ApxPiece piece;
        piece.start = m_start.p;
        piece.end = m_end.p;
        out.push_back(piece);
        return;
    }
    m_first->pieces(out);
    if (m_second)
        m_second->pieces(out);
}

void ApxBiEll::trimStart(const ApxNode& node)
{
    // The own node serves the straight case, while the arc's node is what pieces reports; both
    // must move together.
    m_start = node;
    if (m_first)
        m_first->trimStart(node);
}

void ApxBiEll::trimEnd(const ApxNode& node)
{
    m_end = node;
    // The end belongs to the last arc, which is the first one when there is no second.
    if (m_second)
        m_second->trimEnd(node);
    else if (m_first)
        m_first->trimEnd(node);
}

std::unique_ptr<ApxElem> ApxBiEll::fillet(const ApxElem& l, const ApxElem& n, double w, bool s)
{
    if (n.isStraight())
        return straightFillet<ApxBiEll>(l, n, w, s);
    const auto* nb = dynamic_cast<const ApxBiEll*>(&n);
    if (!nb || !nb->first())
        return nullptr;
    // Only the arc touching the corner matters: the first when N follows L, otherwise the last.
    // The result is a plain ApxEll, hence the base class return type.
    const ApxEll* arc = nb->first();
    if (nb->second() && !s)
        arc = nb->second();
    return ApxEll::fillet(l, *arc, w, s);
}

} // namespace apx
