// The element contract, the straight element, the biarc and the fillets of the circular kinds.
#include "offset/apx/ApxElements.h"

#include "offset/apx/ApxElemSupport.h"
#include "offset/apx/ApxEllipse.h"
#include "offset/apx/ApxSpline.h"

#include <cmath>
#include <numbers>

namespace apx {

// ---- shared helpers

void StraightBand::set(const Point& p0, const Point& p1, double a, double b)
{
    // The normal has unit length, so a and b are true distances: for P0 (0,0), P1 (10,0), a = 2, b
    // = -1, the sides run at y = 2 and y = -1. P0 and P1 must differ, since coinciding points
    // leave no direction to take a normal from.
    const Point n = perp(unit(p1 - p0));
    a0 = p0 + n * a;
    a1 = p1 + n * a;
    b0 = p0 + n * b;
    b1 = p1 + n * b;
}

// Only the two long sides are tested. The band has no end caps, so a path may run on past P0 or P1
// without being refused.
bool StraightBand::stays(const Point& p, const Point& q) const
{
    return !segSeg(p, q, a0, a1) && !segSeg(p, q, b0, b1);
}

// A piece kind that is switched off answers false, the same as not crossed. The segment and biarc
// elements ask for arcs but not polylines, the elliptic ones for polylines but not arcs.
bool segmentCrossesPiece(const Point& p0, const Point& p1, const ApxBoundaryPiece& edge, bool withArcs,
                         bool withPolylines)
{
    switch (edge.kind) {
    case ApxBoundaryPiece::Line: return segSeg(p0, p1, edge.start, edge.end);
    case ApxBoundaryPiece::CircularArc: return withArcs && segArc(p0, p1, edge.arc());
    case ApxBoundaryPiece::Polyline:
        return withPolylines &&
               anyPolylinePiece(edge, [&](const Point& a, const Point& b) { return segSeg(p0, p1, a, b); });
    default: return false;
    }
}

// ---- ApxElem

void ApxElem::setOwnBand(double, double) {}
// A kind that keeps this default refuses every input segment, so it has to override both band
// methods to be of use in the band test.
bool ApxElem::staysInOwnBand(const Point&, const Point&) { return false; }

// ---- ApxSeg

ApxSeg::ApxSeg(const ApxNode& start, const ApxNode& end, double) : ApxElem(start, end, KindSeg) {}

double ApxSeg::length() const { return distance(m_start.p, m_end.p); }

bool ApxSeg::isValid(bool flag) const
{
    if (flag || !m_start.leftLink || !m_start.rightLink)
        return true;
    return inWedge(m_end.p, m_start.p, m_start.leftLink->start, m_start.rightLink->start, 0, false);
}

bool ApxSeg::crossesBoundary(const ApxBoundaryPiece& edge) const
{
    return segmentCrossesPiece(m_start.p, m_end.p, edge, true, false);
}

// Must run before staysInOwnBand, which reads only the corners stored here. Trimming the element
// afterwards moves its nodes but not these corners.
void ApxSeg::setOwnBand(double a, double b)
{
    StraightBand band;
    band.set(m_start.p, m_end.p, a, b);
    m_a0 = band.a0;
    m_a1 = band.a1;
    m_b0 = band.b0;
    m_b1 = band.b1;
}

bool ApxSeg::staysInOwnBand(const Point& p, const Point& q)
{
    return !segSeg(p, q, m_a0, m_a1) && !segSeg(p, q, m_b0, m_b1);
}

void ApxSeg::pieces(std::vector<ApxPiece>& out) const
{
    ApxPiece piece;
    piece.start = m_start.p;
    piece.end = m_end.p;
    out.push_back(piece);
}

// ---- ApxBiarc

ApxBiarc::ApxBiarc(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, KindBiarc) { build(x); }

// The radius is measured from the start alone, so the caller must pass an end that lies on the
// same circle about centre.
ApxBiarc::ApxBiarc(const ApxNode& start, const ApxNode& end, const Point& centre, bool ccw)
    : ApxElem(start, end, KindBiarc), m_c1(centre), m_c2(centre), m_joint(end.p), m_dir1(ccw), m_dir2(ccw),
      m_state(SingleArc), m_r1(distance(start.p, centre)), m_r2(m_r1)
{
}

// Works in a frame with the origin at the start, t0 as the x axis and its left normal as the y
// axis, scaled so that the chord has length 1. The special shapes are tried first, because the
// general formulas divide by sines that vanish for them. The shape value x matters only in the
// general case.
void ApxBiarc::build(double x)
{
    const Point p0 = m_start.p, p1 = m_end.p;
    const Point t0 = m_start.t, t1 = m_end.t;
    const Point chord = p1 - p0;
    const Point nL = perp(t0);
    const double u = dot(chord, t0);
    const double v = dot(chord, nL);
    const double l = std::sqrt(u * u + v * v);
    m_state = Invalid;
    if (l < 1e-10)
        return;
    // F and H are the cosine and sine of the chord's angle against t0; C and S0 are those of the
    // turn from t0 to t1. Both readings need unit tangents.
    const double F = u / l, H = v / l;
    const double S0 = cross(t0, t1), C = dot(t0, t1);
    m_joint = p1;

    // Parallel tangents.
    if (std::fabs(S0) < 1e-10 && C > 1e-10) {
        // With the chord along the tangent, F is close to 1 or -1. Only an end ahead of the start
        // gives a line; one behind it is invalid.
        if (std::fabs(H) < 1e-10) {
            m_state = F > 0.1 ? Straight : Invalid;
            return;
        }
        m_state = ParallelTangents;
        // Two equal arcs of opposite turn meet at the chord's midpoint. Start (0,0), end (2,2) and
        // both tangents (1,0) give l = 2.828 and H = 0.707, so the radius is 1, the joint (1,1)
        // and the centres (0,1) and (2,1).
        m_r1 = m_r2 = l / (4 * std::fabs(H));
        m_dir1 = H > 0;
        m_dir2 = !m_dir1;
        m_joint = (p0 + p1) * 0.5;
        m_c1 = p0 + nL * (l / (4 * H));
        m_c2 = p1 - nL * (l / (4 * H));
        return;
    }

    // The chord halves the turn: one arc.
    if (std::fabs(H) > 1e-12 && std::fabs(1 - C) > 1e-12 && std::fabs(F / H - S0 / (1 - C)) < 1e-10) {
        // In a half circle F and S0 both vanish and their quotient is useless. The radius is then
        // half the chord, and the side of the end gives the sign.
        const double factor = std::fabs(S0) < 1e-12 ? (H > 0 ? 0.5 : -0.5) : F / S0;
        m_state = SingleArc;
        m_dir1 = m_dir2 = factor > 0;
        m_c1 = m_c2 = p0 + nL * (l * factor);
        m_r1 = m_r2 = l * std::fabs(factor);
        return;
    }

    // General biarc, solved for a left turn and mirrored back.
    const bool mirrored = S0 < 0;
    const double Hm = mirrored ? -H : H;
    const double S = mirrored ? -S0 : S0;
    constexpr double pi = std::numbers::pi;
    // Tiny components are snapped to exact angles. A chord pointing straight back then gives pi,
    // and rounding in the sign of Hm cannot flip it to -pi and into another case.
    double alpha;
    if (std::fabs(F) < 1e-12)
        alpha = Hm > 0 ? pi / 2 : -pi / 2;
    else if (std::fabs(Hm) < 1e-12)
        alpha = F > 0 ? 0 : pi;
    else
        alpha = std::atan2(Hm, F);
    double theta;
    if (std::fabs(C) < 1e-12)
        theta = pi / 2;
    else if (S < 1e-12)
        theta = C > 0 ? 0 : pi;
    else
        theta = std::atan2(S, C);
    const double W = 0.3 * x;

    // Gamma is the turn of the first arc; the second turns by theta - gamma. The chord's angle
    // alpha relative to theta selects the rule, and W shifts gamma away from its value at x = 0.
    double gamma;
    if (alpha > 0.75 * theta - pi && alpha < 0.125 * theta) {
        m_state = 2;
        // With theta 90 degrees, alpha 0 and x = 0, gamma is -45 degrees: the first arc turns 45
        // degrees clockwise and the second 135 degrees counter-clockwise, which makes an S.
        gamma = 2 * alpha - theta / 2 + theta * W;
    } else if (0.125 * theta <= alpha && alpha <= 0.875 * theta) {
        m_state = 3;
        // At x = 0 gamma equals alpha, so the tangent at the joint is parallel to the chord.
        gamma = x < 0 ? alpha + (theta - alpha) * W : alpha + alpha * W;
    } else if (alpha > 0.875 * theta && alpha < 0.25 * theta + pi) {
        m_state = 4;
        gamma = 2 * alpha - theta / 2 + theta * W;
    } else {
        m_state = 6;
        constexpr double fifthDegree = 0.003490658503988659;
        gamma = (std::fabs(alpha) < fifthDegree || std::fabs(alpha - theta) < fifthDegree) ? theta / 2 : alpha;
    }

    // Both radii are signed and measured in chord lengths; a positive one puts the centre on the
    // left, which means counter-clockwise.
    double r1 = std::sin((gamma + theta) / 2 - alpha) / (2 * std::sin(gamma / 2) * std::sin(theta / 2));
    double r2 = std::sin(alpha - gamma / 2) / (2 * std::sin(theta / 2) * std::sin((theta - gamma) / 2));
    // Undoing the mirror negates radii and angle together. It must come before the centres are
    // placed, because those lines use the unmirrored F, H, S0 and C.
    if (mirrored) {
        r1 = -r1;
        r2 = -r2;
        gamma = -gamma;
    }
    // A joint at a vanishing angle has no finite radii: no biarc of this shape exists.
    if (!std::isfinite(r1) || !std::isfinite(r2)) {
        m_state = Invalid;
        return;
    }
    m_dir1 = r1 > 0;
    m_dir2 = r2 > 0;
    auto world = [&](double lx, double ly) { return p0 + (t0 * lx + nL * ly) * l; };
    m_c1 = world(0, r1);
    m_joint = world(r1 * std::sin(gamma), r1 * (1 - std::cos(gamma)));
    // (-S0, C) is the left normal of the end tangent in the local frame, so the second centre is
    // reached from the end point and not from the joint.
    m_c2 = world(F - r2 * S0, H + r2 * C);
    m_r1 = std::fabs(r1) * l;
    m_r2 = std::fabs(r2) * l;
}

// A single arc takes its end from the end node, because trimEnd moves that node and leaves the
// joint where build put it.
Arc ApxBiarc::arc1() const { return {m_c1, m_start.p, m_state == SingleArc ? m_end.p : m_joint, m_dir1}; }

Arc ApxBiarc::arc2() const { return {m_c2, m_joint, m_end.p, m_dir2}; }

bool ApxBiarc::isValid(bool) const { return m_state != Invalid; }

bool ApxBiarc::crossesAsLine(const ApxBoundaryPiece& edge) const
{
    return segmentCrossesPiece(m_start.p, m_end.p, edge, true, false);
}

// An invalid biarc crosses nothing, so a false answer means something only once isValid has been
// checked. Polyline pieces are not tested in any state.
bool ApxBiarc::crossesBoundary(const ApxBoundaryPiece& edge) const
{
    if (m_state == Invalid)
        return false;
    if (m_state == Straight)
        return crossesAsLine(edge);
    auto crosses = [&](const Arc& arc) {
        if (edge.kind == ApxBoundaryPiece::Line)
            return segArc(edge.start, edge.end, arc);
        if (edge.kind == ApxBoundaryPiece::CircularArc)
            return arcArc(arc, edge.arc());
        return false;
    };
    if (m_state == SingleArc)
        return crosses(arc1());
    return crosses(arc1()) || crosses(arc2());
}

void ApxBiarc::setOwnBand(double a, double b)
{
    // The flags start true and the offset helper can only clear them. This lets two calls share
    // one flag for the two ends of the same offset arc.
    m_exists1a = m_exists1b = m_exists2a = m_exists2b = true;
    if (m_state == Invalid)
        return;
    if (m_state == Straight) {
        StraightBand band;
        band.set(m_start.p, m_end.p, a, b);
        m_sa = band.a0;
        m_ea = band.a1;
        m_sb = band.b0;
        m_eb = band.b1;
        return;
    }
    // Offsetting to the left shrinks a counter-clockwise arc and grows a clockwise one.
    auto offset = [](const Point& c, double r, bool ccw, double d, const Point& p, bool& exists) {
        // A counter-clockwise arc of radius 5 offset by 2 gets radius 3, and its points move to
        // 3/5 of their distance from the centre; a clockwise one grows to 7. An offset of 5 would
        // collapse the first, so the flag is cleared and the returned point is a mere placeholder.
        const double rNew = ccw ? r - d : r + d;
        if (rNew < 1e-12) {
            exists = false;
            return p;
        }
        return c + (p - c) * (rNew / r);
    };
    const bool single = m_state == SingleArc;
    const Point far1 = single ? m_end.p : m_joint;
    m_sa = offset(m_c1, m_r1, m_dir1, a, m_start.p, m_exists1a);
    m_sb = offset(m_c1, m_r1, m_dir1, b, m_start.p, m_exists1b);
    if (single) {
        m_ea = offset(m_c1, m_r1, m_dir1, a, m_end.p, m_exists1a);
        m_eb = offset(m_c1, m_r1, m_dir1, b, m_end.p, m_exists1b);
        m_exists2a = m_exists2b = false;
        return;
    }
    m_ja = offset(m_c1, m_r1, m_dir1, a, far1, m_exists1a);
    m_jb = offset(m_c1, m_r1, m_dir1, b, far1, m_exists1b);
    m_ea = offset(m_c2, m_r2, m_dir2, a, m_end.p, m_exists2a);
    m_eb = offset(m_c2, m_r2, m_dir2, b, m_end.p, m_exists2b);
    // The joint's offset is one point for both arcs; take it from the second when the first is gone.
    bool unused = true;
    if (!m_exists1a)
        m_ja = offset(m_c2, m_r2, m_dir2, a, m_joint, unused);
    if (!m_exists1b)
        m_jb = offset(m_c2, m_r2, m_dir2, b, m_joint, unused);
}

// Tests p-q against each offset arc that exists. A side whose arc collapsed has no curve left to
// cross and is skipped, which is why the flags are read before the points.
bool ApxBiarc::staysInOwnBand(const Point& p, const Point& q)
{
    if (m_state == Invalid)
        return false;
    if (m_state == Straight)
        return !segSeg(p, q, m_sa, m_ea) && !segSeg(p, q, m_sb, m_eb);
    if (m_state == SingleArc) {
        if (m_exists1a && segArc(p, q, {m_c1, m_sa, m_ea, m_dir1}))
            return false;
        return !(m_exists1b && segArc(p, q, {m_c1, m_sb, m_eb, m_dir1}));
    }
    if (m_exists1a && segArc(p, q, {m_c1, m_sa, m_ja, m_dir1}))
        return false;
    if (m_exists1b && segArc(p, q, {m_c1, m_sb, m_jb, m_dir1}))
        return false;
    if (m_exists2a && segArc(p, q, {m_c2, m_ja, m_ea, m_dir2}))
        return false;
    return !(m_exists2b && segArc(p, q, {m_c2, m_jb, m_eb, m_dir2}));
}

void ApxBiarc::pieces(std::vector<ApxPiece>& out) const
{
    ApxPiece piece;
    // An invalid biarc is reported as its chord, so the output has no gap even then.
    if (m_state == Straight || m_state == Invalid) {
        piece.start = m_start.p;
        piece.end = m_end.p;
        out.push_back(piece);
        return;
    }
    piece.kind = ApxPiece::CircularArc;
    const Arc a1 = arc1();
    piece.start = a1.start;
    piece.end = a1.end;
    piece.centre = a1.centre;
    piece.ccw = a1.ccw;
    out.push_back(piece);
    if (m_state == SingleArc)
        return;
    // The same piece object is reused; every field that differs between the arcs has to be set
    // again before the second push.
    const Arc a2 = arc2();
    piece.start = a2.start;
    piece.end = a2.end;
    piece.centre = a2.centre;
    piece.ccw = a2.ccw;
    out.push_back(piece);
}

// ---- fillets

bool straightFilletNodes(const ApxElem& l, const ApxElem& n, double w, bool s, ApxNode& a, ApxNode& b)
{
    if (!s || !n.isStraight())
        return false;
    const Point dl = unit(l.endNode().p - l.startNode().p);
    const Point dn = unit(n.endNode().p - n.startNode().p);
    // L from (0,0) to (10,0) and N from there to (10,4) with w = 0.25 give m = 1, so the nodes
    // land at (9,0) and (10,1).
    const double m = w * std::min(distance(l.startNode().p, l.endNode().p), distance(n.startNode().p, n.endNode().p));
    a = l.startNode();
    a.p = l.endNode().p - dl * m;
    a.t = dl;
    b = n.endNode();
    b.p = n.startNode().p + dn * m;
    b.t = dn;
    return true;
}

// Direction of travel at a point of the circle: the outward radius turned left for a
// counter-clockwise arc and right for a clockwise one.
static Point arcTangent(const Point& centre, const Point& at, bool ccw)
{
    const Point radial = unit(at - centre);
    return ccw ? perp(radial) : -perp(radial);
}

// L is treated as a line through its end nodes. A straight N takes the shared path first, so past
// that point N has at least one real arc.
std::unique_ptr<ApxBiarc> ApxBiarc::fillet(const ApxElem& l, const ApxElem& n, double w, bool s)
{
    if (n.isStraight())
        return straightFillet<ApxBiarc>(l, n, w, s);
    const auto* nb = dynamic_cast<const ApxBiarc*>(&n);
    if (!nb || nb->state() == Invalid)
        return nullptr;
    const bool single = nb->state() == SingleArc;
    const Point lStart = l.startNode().p, lEnd = l.endNode().p;
    const Point dl = unit(lEnd - lStart);
    TangentArcResult r;
    if (s) {
        const Arc arc = nb->arc1();
        // The arc's radius stands in for N's length here: L of length 10, radius 4 and w = 0.5
        // give t = 2.
        const double t = w * std::min(distance(lStart, lEnd), nb->radius1());
        if (!tangentArc(lStart, lEnd, arc, t, r))
            return nullptr;
        ApxNode a = l.startNode();
        a.p = r.foot;
        a.t = dl;
        ApxNode b = n.endNode();
        b.p = r.touch;
        b.t = arcTangent(arc.centre, r.touch, arc.ccw);
        return std::make_unique<ApxBiarc>(a, b, r.centre, r.ccw);
    }
    // N comes first: walk L and N's last arc backwards.
    const Arc last = single ? nb->arc1() : nb->arc2();
    const Arc reversed{last.centre, last.end, last.start, !last.ccw};
    const double t = w * std::min(distance(lStart, lEnd), single ? nb->radius1() : nb->radius2());
    if (!tangentArc(lEnd, lStart, reversed, t, r))
        return nullptr;
    ApxNode a = n.startNode();
    a.p = r.touch;
    // The tangents are taken from the unreversed arc and line, since the nodes need the forward
    // direction. For the same reason the solved direction is negated when the arc is built from N
    // to L.
    a.t = arcTangent(last.centre, r.touch, last.ccw);
    ApxNode b = l.endNode();
    b.p = r.foot;
    b.t = dl;
    return std::make_unique<ApxBiarc>(a, b, r.centre, !r.ccw);
}

// ---- by kind

std::unique_ptr<ApxElem> makeElement(int kind, const ApxNode& start, const ApxNode& end, double x,
                                     const ApxElemContext& ctx)
{
    // Null comes back only for an unknown kind. A failed fit still yields an object, so callers
    // have to ask isValid.
    switch (kind) {
    case KindSeg: return std::make_unique<ApxSeg>(start, end, x);
    case KindBiarc: return std::make_unique<ApxBiarc>(start, end, x);
    case KindEll: return std::make_unique<ApxEll>(start, end, x);
    case KindSpline: return std::make_unique<ApxSpline>(start, end, x, ctx);
    case KindBiEll: return std::make_unique<ApxBiEll>(start, end, x);
    default: return nullptr;
    }
}

std::unique_ptr<ApxElem> makeFillet(int kind, const ApxElem& l, const ApxElem& n, double w, bool s,
                                    const ApxElemContext& ctx, Point* nC1, Point* nC2)
{
    switch (kind) {
    case KindBiarc: return ApxBiarc::fillet(l, n, w, s);
    case KindEll: return ApxEll::fillet(l, n, w, s);
    case KindSpline: {
        // Local points take the results because the caller's pointers may be null; without a
        // fillet the caller's points stay untouched.
        Point c1, c2;
        auto e = ApxSpline::fillet(l, n, w, s, ctx, c1, c2);
        if (e && nC1)
            *nC1 = c1;
        if (e && nC2)
            *nC2 = c2;
        return e;
    }
    case KindBiEll: return ApxBiEll::fillet(l, n, w, s);
    default: return nullptr;
    }
}

} // namespace apx
