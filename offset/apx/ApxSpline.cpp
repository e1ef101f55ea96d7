// The cubic Bezier element, flattened once and tested as a polyline.
#include "offset/apx/ApxSpline.h"

#include "offset/apx/ApxElemSupport.h"

#include <cmath>
#include <limits>

namespace apx {

namespace {

// Measures against the coordinate origin, not against other points: both coordinates must be
// within 1e-8 of zero.
bool nearOrigin(const Point& p) { return std::fabs(p.x) <= 1e-8 && std::fabs(p.y) <= 1e-8; }

// Squared distance from p to the endless line through a and b, not to the segment. With a=(0,0),
// b=(4,0), p=(2,3) the cross product is 12, giving 144/16 = 9. Coinciding a and b define no line
// and would divide by zero, so the distance to a is used instead.
double lineDistance2(const Point& a, const Point& b, const Point& p)
{
    const double l2 = distance2(a, b);
    if (l2 == 0)
        return distance2(a, p);
    const double c = cross(b - a, p - a);
    return c * c / l2;
}

bool flatEnough(const Point& b0, const Point& b1, const Point& b2, const Point& b3, double flat2)
{
    if (nearOrigin(b0) && nearOrigin(b1) && nearOrigin(b2) && nearOrigin(b3))
        return true;
    if (!(lineDistance2(b0, b3, b1) < flat2 && lineDistance2(b0, b3, b2) < flat2))
        return false;
    // Lying near the chord's line is not enough. A control point behind b0 or beyond b3 can make
    // the curve overshoot the chord lengthwise, so such a piece is split further unless that point
    // is within tolerance of its end.
    const Point n = perp(b3 - b0);
    const bool b1Behind = orient(b0, b0 + n, b1) == 1 && !(distance2(b1, b0) < flat2);
    const bool b2Beyond = orient(b3, b3 + n, b2) == -1 && !(distance2(b2, b3) < flat2);
    return !b1Behind && !b2Beyond;
}

// Appends the end of a flat piece and recurses into the first half before the second, so points
// come out in curve order and a shared midpoint appears once.
void flattenPiece(const Point& b0, const Point& b1, const Point& b2, const Point& b3, double flat2, int depth,
                  std::vector<Point>& out)
{
    // The depth limit only guards against a tolerance of zero, which never becomes flat enough.
    if (depth >= 30 || flatEnough(b0, b1, b2, b3, flat2)) {
        out.push_back(b3);
        return;
    }
    const Point m01 = (b0 + b1) * 0.5, m12 = (b1 + b2) * 0.5, m23 = (b2 + b3) * 0.5;
    const Point m012 = (m01 + m12) * 0.5, m123 = (m12 + m23) * 0.5;
    const Point mid = (m012 + m123) * 0.5;
    flattenPiece(b0, m01, m012, mid, flat2, depth + 1, out);
    flattenPiece(mid, m123, m23, b3, flat2, depth + 1, out);
}

// Splits b0..b3 at t into the two halves' control points.
void split(const Point b[4], double t, Point left[4], Point right[4])
{
    // Repeated interpolation at t. Control points at 0, 1, 2, 3 on a line with t = 0.25 give left
    // 0, 0.25, 0.5, 0.75 and right 0.75, 1.5, 2.25, 3; both halves share the cut point.
    const Point m01 = b[0] + (b[1] - b[0]) * t, m12 = b[1] + (b[2] - b[1]) * t, m23 = b[2] + (b[3] - b[2]) * t;
    const Point m012 = m01 + (m12 - m01) * t, m123 = m12 + (m23 - m12) * t;
    const Point mid = m012 + (m123 - m012) * t;
    left[0] = b[0];
    left[1] = m01;
    left[2] = m012;
    left[3] = mid;
    right[0] = mid;
    right[1] = m123;
    right[2] = m23;
    right[3] = b[3];
}

} // namespace

void flattenBezier(const Point& b0, const Point& b1, const Point& b2, const Point& b3, double flat2,
                   std::vector<Point>& out)
{
    flattenPiece(b0, b1, b2, b3, flat2, 0, out);
}

ApxSpline::ApxSpline(const ApxNode& start, const ApxNode& end, double x, const ApxElemContext& ctx)
    : ApxElem(start, end, KindSpline), m_flat2(ctx.flatness2)
{
    // Without a chord there is no handle length. The polyline stays empty, and the later setters
    // check m_valid so that they do not flatten such an element.
    if (start.p == end.p) {
        m_valid = false;
        return;
    }
    // x shifts length from the end handle to the start handle while their sum stays at two thirds
    // of the chord. With unit tangents, a chord of 3 and x = 0.5 give c = 1 and f = 0.45, so
    // handles of 1.45 and 0.55.
    const double c = distance(start.p, end.p) / 3;
    const double f = 0.9 * c * x;
    m_c1 = start.p + start.t * (c + f);
    m_c2 = end.p - end.t * (c - f);
    flatten();
}

ApxSpline::ApxSpline(const ApxNode& start, const ApxNode& end, const Point& c1, const Point& c2,
                     const ApxElemContext& ctx)
    : ApxElem(start, end, KindSpline), m_c1(c1), m_c2(c2), m_flat2(ctx.flatness2)
{
    m_valid = !(start.p == end.p);
    if (m_valid)
        flatten();
}

// Must run after a change to an end or a control point, since the distance and crossing tests read
// m_poly and not the cubic. The start is pushed here because flattenBezier leaves it out.
void ApxSpline::flatten()
{
    m_poly.clear();
    m_poly.push_back(m_start.p);
    flattenBezier(m_start.p, m_c1, m_c2, m_end.p, m_flat2, m_poly);
}

void ApxSpline::setControlPoints(const Point& c1, const Point& c2)
{
    m_c1 = c1;
    m_c2 = c2;
    if (m_valid)
        flatten();
}

// Only the end node moves; the control points stay as they are. When the element is cut at a
// split, setControlPoints has to supply the matching pair as well.
void ApxSpline::trimStart(const ApxNode& node)
{
    m_start = node;
    if (m_valid)
        flatten();
}

void ApxSpline::trimEnd(const ApxNode& node)
{
    m_end = node;
    if (m_valid)
        flatten();
}

bool ApxSpline::crossesBoundary(const ApxBoundaryPiece& edge) const
{
    for (size_t i = 1; i < m_poly.size(); ++i)
        if (segmentCrossesPiece(m_poly[i - 1], m_poly[i], edge, true, true))
            return true;
    return false;
}

// a is the upper and b the lower limit of the signed distance that passes() accepts.
void ApxSpline::setOwnBand(double a, double b)
{
    m_a = a;
    m_b = b;
    if (m_poly.empty() && m_valid)
        flatten();
}

// Takes the nearest of three kinds of candidates: chords, inner joints and the two end points.
// Squared distances are compared, and the root is taken once at the end.
double ApxSpline::signedDistance(const Point& x) const
{
    double best = std::numeric_limits<double>::max();
    double sign = 1;
    auto take = [&](double d2, double s) {
        if (d2 < best) {
            best = d2;
            sign = s;
        }
    };
    const size_t n = m_poly.size();
    for (size_t i = 1; i < n; ++i) {
        const Point& a = m_poly[i - 1];
        const Point& b = m_poly[i];
        // lineDistance2 measures to the whole line, so inSlab first has to admit the point for
        // this chord.
        if (inSlab(a, b, x))
            take(lineDistance2(a, b, x), cross(b - a, x - a) >= 0 ? 1 : -1);
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        const Point& prev = m_poly[i - 1];
        const Point& at = m_poly[i];
        const Point& next = m_poly[i + 1];
        const int turn = orient(prev, at, next);
        const double d2 = distance2(at, x);
        if (turn == 0) {
            take(d2, cross(at - prev, x - prev) >= 0 ? 1 : -1);
            continue;
        }
        // Past the end of the chord before and short of the start of the chord after, on the
        // outer side of the turn.
        const bool inWedgeOfNormals = dot(x - at, at - prev) >= 0 && dot(x - at, next - at) <= 0;
        const bool outer = orient(prev, at, x) == -turn || orient(at, next, x) == -turn;
        // The outer side of a right turn (turn < 0) is the left, hence the positive sign.
        if (inWedgeOfNormals && outer)
            take(d2, turn < 0 ? 1 : -1);
    }
    auto endCandidate = [&](const Point& p, const Point& t) {
        const double d2 = distance2(p, x);
        if (d2 < best) {
            best = d2;
            if (orient(p, p + t, x) == -1)
                sign = -1;
        }
    };
    endCandidate(m_start.p, m_start.t);
    endCandidate(m_end.p, m_end.t);
    return sign * std::sqrt(best);
}

bool ApxSpline::passes(const Point& p)
{
    // Every point is measured, those near the centre of turn too (see ApxEll::staysInOwnBand).
    if (m_lastSet && p == m_last)
        return true;
    const double d = signedDistance(p);
    m_last = p;
    m_lastSet = true;
    // The point must lie inside both limits by more than 1e-10; touching a limit fails.
    return m_b + 1e-10 < d && d < m_a - 1e-10;
}

bool ApxSpline::staysInOwnBand(const Point& p, const Point& q)
{
    if (!m_valid)
        return false;
    return passes(p) && passes(q);
}

// Hands out the exact cubic as one piece; the polyline serves the tests alone.
void ApxSpline::pieces(std::vector<ApxPiece>& out) const
{
    ApxPiece piece;
    piece.kind = ApxPiece::Cubic;
    piece.start = m_start.p;
    piece.end = m_end.p;
    piece.c1 = m_c1;
    piece.c2 = m_c2;
    out.push_back(piece);
}

std::unique_ptr<ApxSpline> ApxSpline::fillet(const ApxElem& l, const ApxElem& n, double w, bool s,
                                             const ApxElemContext& ctx, Point& nC1, Point& nC2)
{
    // In this case, and when nullptr is returned below, nC1 and nC2 are left untouched.
    if (n.isStraight())
        return straightFillet<ApxSpline>(l, n, w, s, ctx);
    const auto* ns = dynamic_cast<const ApxSpline*>(&n);
    if (!ns || !ns->isValid(false))
        return nullptr;
    const Point lStart = l.startNode().p, lEnd = l.endNode().p;
    const double lenL = distance(lStart, lEnd);
    const double lenN = distance(n.startNode().p, n.endNode().p);
    double wL = w, wN = w;
    filletFractions(lenL, lenN, w, wL, wN);

    const Point b[4] = {n.startNode().p, ns->c1(), ns->c2(), n.endNode().p};
    Point left[4], right[4];
    // wN is the share of N given up to the fillet. If N follows L, its first wN is dropped and the
    // right half remains; otherwise its last wN is dropped and the left half remains.
    split(b, s ? wN : 1 - wN, left, right);
    const Point cut = left[3];
    ApxNode onN = s ? n.endNode() : n.startNode();
    onN.p = cut;
    // The cut point lies on the line from left[2] to right[1], so this is N's tangent there and
    // the fillet joins without a kink.
    onN.t = unit(right[1] - left[2]);
    ApxNode onL = s ? l.startNode() : l.endNode();
    onL.p = s ? lEnd + (lStart - lEnd) * wL : lStart + (lEnd - lStart) * wL;
    onL.t = unit(lEnd - lStart);
    if (s) {
        nC1 = right[1];
        nC2 = right[2];
        return std::make_unique<ApxSpline>(onL, onN, 0.0, ctx);
    }
    nC1 = left[1];
    nC2 = left[2];
    return std::make_unique<ApxSpline>(onN, onL, 0.0, ctx);
}

} // namespace apx
