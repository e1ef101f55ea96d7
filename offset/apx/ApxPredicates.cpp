// Predicates and polynomial solvers of the curve approximation.
#include "offset/apx/ApxPredicates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace apx {

double length(const Point& v) { return std::sqrt(length2(v)); }
double distance(const Point& a, const Point& b) { return length(b - a); }

// A zero vector comes back as zero instead of being divided by its length, so callers get no NaN
// but must not count on a length of one.
Point unit(const Point& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : Point{};
}

// The sign of twice the area of triangle ABC: 1 when C is left of the line from A to B, -1 when
// right, 0 within e. As e bounds an area, the band counted as on the line gets narrower as AB gets
// longer.
int orient(const Point& a, const Point& b, const Point& c, double e)
{
    const double z = cross(b - a, c - a);
    return z > e ? 1 : (z < -e ? -1 : 0);
}

// Elimination with row pivoting. Returns 0 for no solution (out untouched), 1 for a single one and
// 2 for infinitely many, of which out gets one. Columns (1,2) and (2,4) with right side (3,6) give
// 2 and out (3,0).
int solve2(const Point& col0, const Point& col1, const Point& rhs, Point& out)
{
    auto zero = [](double v) { return std::fabs(v) <= 1e-12; };
    // m[row][column]
    double m[2][2] = {{col0.x, col1.x}, {col0.y, col1.y}};
    double r[2] = {rhs.x, rhs.y};
    if (zero(m[0][0]) && zero(m[1][0]) && zero(m[0][1]) && zero(m[1][1])) {
        if (zero(r[0]) && zero(r[1])) {
            out = {};
            return 2;
        }
        return 0;
    }
    // The all-zero matrix is gone by now, so if the first column vanishes the second has a usable
    // entry. After the row swap the pivot is above 1e-12 in size and the divisions below are
    // sound.
    const int pc = (zero(m[0][0]) && zero(m[1][0])) ? 1 : 0;
    const int oc = 1 - pc;
    if (std::fabs(m[1][pc]) > std::fabs(m[0][pc])) {
        std::swap(m[0][0], m[1][0]);
        std::swap(m[0][1], m[1][1]);
        std::swap(r[0], r[1]);
    }
    const double f = m[1][pc] / m[0][pc];
    const double rest = m[1][oc] - f * m[0][oc];
    const double rr = r[1] - f * r[0];
    double s[2];
    int kind = 1;
    // The second row now reads 0 = rr: a contradiction, or no condition at all. In the latter case
    // the other unknown is free and set to 0.
    if (zero(rest)) {
        if (!zero(rr))
            return 0;
        s[oc] = 0;
        kind = 2;
    } else {
        s[oc] = rr / rest;
    }
    s[pc] = (r[0] - m[0][oc] * s[oc]) / m[0][pc];
    out = {s[0], s[1]};
    return kind;
}

// Solves p + s d = q + t f as s d - t f = q - p. For coincident lines with nonzero d, t is the
// free unknown and becomes 0, so out lands on q.
int lineLine(const Point& p, const Point& d, const Point& q, const Point& f, Point& out)
{
    Point st;
    const int kind = solve2(d, -f, q - p, st);
    if (kind != 0)
        out = p + d * st.x;
    return kind;
}

// Tells whether X lies between the perpendiculars to AB at A and at B, both included. It says
// nothing about the distance from the line, so callers establish collinearity first.
bool inSlab(const Point& a, const Point& b, const Point& x) { return dot(x - a, b - a) >= 0 && dot(x - b, a - b) >= 0; }

// Touching counts as meeting. C and D are first classified against the line of the longer segment,
// then A and B against CD where that leaves the answer open.
bool segSeg(const Point& s1, const Point& s2, const Point& t1, const Point& t2)
{
    // AB is the longer segment, the second given when both are equally long.
    const bool firstLonger = distance2(s1, s2) > distance2(t1, t2);
    const Point& a = firstLonger ? s1 : t1;
    const Point& b = firstLonger ? s2 : t2;
    const Point& c = firstLonger ? t1 : s1;
    const Point& d = firstLonger ? t2 : s2;
    const int u = orient(a, b, c);
    const int v = orient(a, b, d);
    if (u != 0) {
        if (v == u)
            return false;
        // Only D is on the line AB, so D is the one point the segments could share.
        if (v == 0)
            return inSlab(a, b, d);
    } else {
        if (inSlab(a, b, c))
            return true;
        if (v != 0)
            return false;
        if (inSlab(a, b, d))
            return true;
    }
    // Reached with C and D on opposite sides of AB, or with both on its line but outside its slab.
    const int w = orient(c, d, a);
    const int z = orient(c, d, b);
    if (w == 0) {
        if (inSlab(c, d, a))
            return true;
        // Both A and B count as on CD. If C and D were found off AB, they lie on opposite sides of
        // it and this is a hit; if all four points are collinear, B's position decides.
        if (z == 0)
            return inSlab(c, d, b) || u != 0 || v != 0;
        return false;
    }
    if (z == w)
        return false;
    if (z != 0)
        return true;
    return inSlab(c, d, b);
}

// The wedge runs from ray QR to ray QS, counter-clockwise for side 1 and clockwise for side 0,
// rays included. Below a half turn X must pass both rays' tests, otherwise one is enough; convex
// forces the strict form. With Q the origin, R (1,0) and S (0,1), the point (1,1) is inside for
// side 1 and outside for side 0. When R equals S each point passes, so a closed arc covers its
// whole circle.
bool inWedge(const Point& x, const Point& q, const Point& r, const Point& s, int side, bool convex)
{
    // The outer side of QR and of QS as orientation signs.
    const int outerR = side == 0 ? 1 : -1;
    const int outerS = -outerR;
    const int oR = orient(q, r, x);
    const int oS = orient(q, s, x);
    if (convex || orient(q, r, s) == outerS)
        return oR != outerR && oS != outerS;
    return oR != outerR || oS != outerS;
}

// X must be ahead of A and off the ray, to the given side, by less than a fixed fraction of AB's
// length (not of AX's). For AB of length 10 that is about 0.349. A point exactly on the ray passes
// for both sides.
bool nearRay(const Point& a, const Point& b, const Point& x, int side)
{
    const double l = distance(a, b);
    if (l <= 1e-12)
        return true;
    const Point u = (b - a) * (1.0 / l);
    const double k = cross(u, x - a) / l;
    if (!(std::fabs(k) < 0.03490658503988659 && dot(u, x - a) > 0))
        return false;
    return side == 1 ? k >= 0 : k <= 0;
}

// Checks direction only, not distance from the centre, so callers pass points they have already
// placed on the circle.
static bool inArcSector(const Point& x, const Arc& arc)
{
    return inWedge(x, arc.centre, arc.start, arc.end, arc.ccw ? 1 : 0, false);
}

bool segArc(const Point& p, const Point& q, const Arc& arc)
{
    const double len = distance(p, q);
    const Point u = unit(q - p);
    const double l = dot(arc.centre - p, u);
    const Point foot = p + u * l;
    // The square of half the chord the circle cuts from the line. Zero or less means a miss or a
    // mere touch, and neither counts as a crossing here, unlike in lineArc.
    const double g = distance2(arc.centre, arc.start) - distance2(arc.centre, foot);
    if (g <= 1e-20)
        return false;
    const double h = std::sqrt(g);
    for (double t : {l - h, l + h})
        if (t >= 0 && t <= len && inArcSector(p + u * t, arc))
            return true;
    return false;
}

bool arcArc(const Arc& a1, const Arc& a2)
{
    const double b = distance2(a1.centre, a2.centre);
    const double r1s = distance2(a1.centre, a1.start);
    const double r2s = distance2(a2.centre, a2.start);
    const double d = r1s - r2s;
    // With a common centre the circles either coincide or never meet. Coinciding arcs overlap
    // exactly when an end of one falls in the sector of the other.
    if (b < 1e-20) {
        if (!(std::fabs(d) < 1e-20))
            return false;
        return inArcSector(a2.start, a1) || inArcSector(a2.end, a1) || inArcSector(a1.start, a2) ||
               inArcSector(a1.end, a2);
    }
    // The squared distance from the first centre to the common chord, measured along the line of
    // centres. Radii 5 and 5 with centres 8 apart give k2 = 16 and c = 9, so the crossings lie 3
    // to either side. Tangent circles have c near 0 and are not counted.
    const double k2 = ((b + d) / 2) * ((b + d) / 2) / b;
    const double c = r1s - k2;
    if (!(c > 1e-20))
        return false;
    const double sb = std::sqrt(b);
    const Point e = (a2.centre - a1.centre) * (1.0 / sb);
    const Point m = a1.centre + e * ((b + d) / (2 * sb));
    const double h = std::sqrt(c);
    for (const Point& x : {m + perp(e) * h, m - perp(e) * h})
        if (inArcSector(x, a1) && inArcSector(x, a2))
            return true;
    return false;
}

namespace {

// An elliptic arc in its own frame: first axis along x.
struct EllFrame {
    // The axis has to be a unit vector, or local and world would not undo each other; a and b are
    // half axes.
    Point centre, axis;
    double a, b;
    Point local(const Point& p) const
    {
        const Point v = p - centre;
        return {dot(v, axis), dot(v, perp(axis))};
    }
    Point world(const Point& l) const { return centre + axis * l.x + perp(axis) * l.y; }
    bool inside(const Point& l, double limit = 1.0) const { return l.x * l.x / (a * a) + l.y * l.y / (b * b) < limit; }
};

EllFrame frameOf(const EllArc& arc) { return {arc.centre, arc.axis, arc.length1 / 2, arc.length2 / 2}; }

} // namespace

bool segEll(const Point& p, const Point& q, const EllArc& arc)
{
    const EllFrame f = frameOf(arc);
    const Point lp = f.local(p);
    const Point lq = f.local(q);
    const bool pin = f.inside(lp);
    const bool qin = f.inside(lq);
    const int side = arc.ccw ? 1 : 0;
    // An ellipse is convex, so a segment with both ends inside cannot reach the curve.
    if (pin && qin)
        return false;
    // One end inside means exactly one crossing, which need not be computed: it is on the arc when
    // the outer end, seen from the inner one, lies between the arc's ends.
    if (pin != qin) {
        const Point& in = pin ? p : q;
        const Point& out = pin ? q : p;
        return inWedge(out, in, arc.start, arc.end, side, false);
    }
    const Point dl = lq - lp;
    const double a2 = f.a * f.a, b2 = f.b * f.b;
    double roots[2] = {0, 0};
    const int n = quadratic(dl.x * dl.x / a2 + dl.y * dl.y / b2, 2 * (lp.x * dl.x / a2 + lp.y * dl.y / b2),
                            lp.x * lp.x / a2 + lp.y * lp.y / b2 - 1, roots);
    // Negative means that all coefficients are zero, which takes a segment shrunk to a point on
    // the ellipse.
    if (n < 0)
        return true;
    for (int i = 0; i < n; ++i)
        if (roots[i] >= 0 && roots[i] <= 1 &&
            inWedge(p + (q - p) * roots[i], arc.centre, arc.start, arc.end, side, false))
            return true;
    return false;
}

// Needs d of unit length, since s holds distances from p along d. Hits are stored in ascending
// order, and tangentArc relies on this to take the nearest first. A touch within the tolerance
// counts as one hit.
int lineArc(const Point& p, const Point& d, const Arc& arc, double s[2])
{
    const double m = dot(arc.centre - p, d);
    const Point foot = p + d * m;
    const double q = distance2(arc.centre, foot);
    const double r2 = distance2(arc.centre, arc.start);
    if (r2 + 1e-10 < q)
        return 0;
    int count = 0;
    if (q < r2 - 1e-10) {
        const double h = std::sqrt(r2 - q);
        for (double t : {m - h, m + h})
            if (inArcSector(p + d * t, arc))
                s[count++] = t;
        return count;
    }
    if (inArcSector(foot, arc))
        s[count++] = m;
    return count;
}

// Takes the crossing nearer to p if it is on the segment, otherwise the farther one without
// checking its range. For p (0,0), q (10,0), c (2,3) and r 5 the roots are -0.2 and 0.6, giving
// (6,0). If the circle misses the line, the clamp at 0 yields the foot of the perpendicular.
Point segCircle(const Point& p, const Point& q, const Point& c, double r)
{
    if (orient(p, q, c) != 0) {
        const Point d = q - p;
        const double l2 = length2(d);
        const double along = dot(c - p, d);
        const double cr = cross(c - p, d);
        const double root = std::sqrt(std::max(0.0, l2 * r * r - cr * cr));
        double t = (along - root) / l2;
        if (t < 0 || t > 1)
            t = (along + root) / l2;
        return p + d * t;
    }
    // With the centre on the line the point is simply r away from it, towards the farther end.
    const Point& far = distance2(c, p) > distance2(c, q) ? p : q;
    return c + unit(far - c) * r;
}

// Signed distance to the arc, positive on the left of its direction of travel. The candidates are
// the two ends and those feet of normals that lie on the arc.
double ellDistance(const Point& x, const EllArc& arc)
{
    const EllFrame f = frameOf(arc);
    const Point lx = f.local(x);
    const Point ls = f.local(arc.start);
    const Point le = f.local(arc.end);
    const int arcSide = arc.ccw ? -1 : 1; // the side of the chord S-E the arc lies on

    double best = std::min(distance2(x, arc.start), distance2(x, arc.end));
    auto consider = [&](double theta) {
        const Point foot = f.world({f.a * std::cos(theta), f.b * std::sin(theta)});
        if (orient(arc.start, arc.end, foot) == arcSide)
            best = std::min(best, distance2(x, foot));
    };
    // Feet of the normals through X, with t = tan(theta / 2); theta = pi is not reached by t.
    const double a = f.a, b = f.b, ab = a * a - b * b;
    double roots[4] = {0, 0, 0, 0};
    // From a x sin(theta) - b y cos(theta) = (a^2 - b^2) sin(theta) cos(theta), with sine and
    // cosine written in t. For a circle with X at its centre all coefficients vanish and the count
    // is negative; the loop is then skipped and the ends supply the distance.
    const int n = quartic(-b * lx.y, -2 * a * lx.x - 2 * ab, 0, -2 * a * lx.x + 2 * ab, b * lx.y, roots);
    for (int i = 0; i < n; ++i)
        consider(2 * std::atan(roots[i]));
    // Extra candidates do no harm: each is a point of the ellipse filtered by the chord test, so
    // it cannot make the distance too small.
    consider(std::numbers::pi);
    consider(0);
    const double dist = std::sqrt(best);

    // Tangents at the ends in the direction of travel.
    auto tangent = [&](const Point& l) {
        // This is the ellipse's parameter angle, not the polar angle of the point; the derivative
        // in the next line needs the former.
        const double th = std::atan2(l.y / b, l.x / a);
        const Point t{-a * std::sin(th), b * std::cos(th)};
        const Point w = unit(f.axis * t.x + perp(f.axis) * t.y);
        return arc.ccw ? w : -w;
    };
    const int in = arc.ccw ? 1 : -1;
    // Across the chord from the arc, being inside the ellipse does not settle the side, so the end
    // tangents decide there. On the arc's own side the ellipse test does, with a slight margin for
    // points on the curve.
    const bool centreSide = orient(arc.start, arc.end, x) == in;
    bool inner;
    if (centreSide)
        inner = orient(arc.start, arc.start + tangent(ls), x) == in && orient(arc.end, arc.end + tangent(le), x) == in;
    else
        inner = f.inside(lx, 1.0000000001);
    return (inner == arc.ccw) ? dist : -dist;
}

// Finds a circle of radius t touching the line from a0 to o and then the arc. Its centre is t away
// from both, so it is where the shifted line meets a concentric arc of radius r - t or r + t. The
// result is written only on success.
bool tangentArc(const Point& a0, const Point& o, const Arc& arc, double t, TangentArcResult& result)
{
    const Point& c = arc.centre;
    const Point& q = arc.start;
    const Point& e = arc.end;
    const double r = distance(q, c);
    if (r < 1e-12 || t < 1e-12)
        return false;
    const Point u = unit(o - a0);
    const Point radial = unit(q - c);
    const Point g = arc.ccw ? perp(radial) : -perp(radial);
    const double cr = cross(u, g);
    bool left;
    double rNew;
    // Line and arc start are almost parallel. Running the same way there is no corner to round;
    // running back, the circle goes outside the arc.
    if (std::fabs(cr) < 0.0698131700797731819) {
        if (dot(u, g) > 0)
            return false;
        left = !arc.ccw;
        rNew = r + t;
    } else {
        left = cr > 0;
        // Turning the same way as the arc puts the circle inside it: r = 5 and t = 1 give 4,
        // otherwise 6. Inside, t must stay below r, which the next check ensures.
        rNew = (arc.ccw == left) ? r - t : r + t;
    }
    if (!(rNew > 1e-10))
        return false;
    const Point shift = perp(u) * (left ? t : -t);
    const Point p = a0 + shift;
    // Scaling both ends about the centre keeps the arc's angular range, so lineArc can test the
    // centres directly.
    const double scale = rNew / r;
    const Arc scaled{c, c + (q - c) * scale, c + (e - c) * scale, arc.ccw};
    double s[2];
    const int n = lineArc(p, u, scaled, s);
    const double lineLength = distance(a0, o);
    for (int i = 0; i < n; ++i) {
        const Point centre = p + u * s[i];
        const Point foot = a0 + u * s[i];
        if (!(s[i] > 1e-10 && s[i] < lineLength - 1e-10))
            continue;
        const Point touch = c + (centre - c) * (r / rNew);
        if (!inArcSector(touch, arc))
            continue;
        // Drops solutions where the new circle would turn hardly at all from foot to touch, or
        // where hardly anything of the arc would remain after touch. The side arguments follow the
        // turning sense, so a nearly full turn is not mistaken for a tiny one.
        if (nearRay(centre, foot, touch, left ? 1 : 0) || nearRay(c, touch, e, arc.ccw ? 1 : 0))
            continue;
        if (!(distance2(touch, foot) > 1e-20 && distance2(touch, e) > 1e-20))
            continue;
        result = {foot, touch, centre, left};
        return true;
    }
    return false;
}

// ---- polynomial solvers

static int linearRoots(double b, double c, double roots[])
{
    // -1 says that every value is a solution. The higher solvers pass it on when their leading
    // coefficients vanish, so callers have to allow for a negative count.
    if (std::fabs(b) <= 1e-50)
        return std::fabs(c) <= 1e-50 ? -1 : 0;
    roots[0] = -c / b;
    return 1;
}

int quadratic(double a, double b, double c, double roots[2])
{
    // Tiny coefficients are scaled up so that the absolute zero tests below keep their meaning.
    constexpr double small = 1.0 / 128;
    // Scaling all three alike leaves the roots unchanged. The test for a nonzero coefficient is
    // what ends the loop for an all-zero equation.
    while (std::fabs(a) <= small && std::fabs(b) <= small && std::fabs(c) <= small && (a != 0 || b != 0 || c != 0)) {
        a *= 128;
        b *= 128;
        c *= 128;
    }
    if (std::fabs(a) <= 1e-50)
        return linearRoots(b, c, roots);
    const double disc = b * b - 4 * a * c;
    if (disc <= 0) {
        if (std::fabs(disc) <= 1e-100) {
            roots[0] = -b / (2 * a);
            return 1;
        }
        return 0;
    }
    // Adding the root with the sign of b avoids cancellation; the second root then follows from
    // the product c / a. For x^2 - 5x + 6, q is 3 and the roots come as 3, 2, so they are not
    // sorted.
    const double q = -(b + (b < 0 ? -1.0 : 1.0) * std::sqrt(disc)) / 2;
    roots[0] = q / a;
    if (std::fabs(q) <= 1e-50)
        return 1;
    roots[1] = c / q;
    return 2;
}

int cubic(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) <= 1e-50)
        return quadratic(b, c, d, roots);
    // Substituting x = y - A/3 removes the square term and leaves y^3 + p y + q; the sign of disc
    // tells how many real roots there are.
    const double A = b / a, B = c / a, C = d / a;
    const double p = B - A * A / 3;
    const double q = 2 * A * A * A / 27 - A * B / 3 + C;
    const double shift = -A / 3;
    const double disc = q * q / 4 + p * p * p / 27;
    if (disc < -1e-50) {
        const double r = std::sqrt(-p * p * p / 27);
        // Three real roots, so p is negative and the square root is real. The clamp keeps rounding
        // from pushing the argument out of the range of acos.
        const double phi = std::acos(std::clamp(-q / (2 * r), -1.0, 1.0));
        const double m = 2 * std::cbrt(r);
        constexpr double third = 2.0943951023931953; // 2 pi / 3
        roots[0] = m * std::cos(phi / 3) + shift;
        roots[1] = m * std::cos(phi / 3 + third) + shift;
        roots[2] = m * std::cos(phi / 3 - third) + shift;
        return 3;
    }
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is handled
    // apart.
    auto cbrtSigned = [](double v) { return v < 0 ? -std::pow(-v, 1.0 / 3) : std::pow(v, 1.0 / 3); };
    if (disc <= 1e-50) {
        // A double root (or a triple one at 0).
        const double u = cbrtSigned(-q / 2);
        // Here the cubic is (y - 2u)(y + u)^2. For x^3 - 3x + 2, u is -1 and the roots are -2 and
        // 1, the double one listed once.
        roots[0] = 2 * u + shift;
        if (std::fabs(u) <= 1e-50)
            return 1;
        roots[1] = -u + shift;
        return 2;
    }
    const double sd = std::sqrt(disc);
    roots[0] = cbrtSigned(-q / 2 + sd) + cbrtSigned(-q / 2 - sd) + shift;
    return 1;
}

static double polish(double x, double a, double b, double c, double d, double e)
{
    // Two Newton steps on the original quartic take the error of the closed form out.
    for (int i = 0; i < 2; ++i) {
        const double f = (((a * x + b) * x + c) * x + d) * x + e;
        const double df = ((4 * a * x + 3 * b) * x + 2 * c) * x + d;
        // At a multiple root the derivative vanishes, and a Newton step would divide by almost
        // nothing; the value reached so far is kept.
        if (std::fabs(df) <= 1e-50)
            break;
        const double next = x - f / df;
        if (!std::isfinite(next))
            break;
        x = next;
    }
    return x;
}

int quartic(double a, double b, double c, double d, double e, double roots[4])
{
    if (std::fabs(a) <= 1e-50)
        return cubic(b, c, d, e, roots);
    const double A = b / a, B = c / a, C = d / a, D = e / a;
    // The coefficients after substituting x = y - A/4, which removes the cubic term; shift takes
    // the roots back.
    const double p = B - 3 * A * A / 8;
    const double q = C - A * B / 2 + A * A * A / 8;
    const double r = D - A * C / 4 + A * A * B / 16 - 3 * A * A * A * A / 256;
    const double shift = -A / 4;
    int count = 0;
    double z[3] = {0, 0, 0};
    if (std::fabs(q) <= 1e-50) {
        // Biquadratic: y^4 + p y^2 + r.
        const int n = quadratic(1, p, r, z);
        // Each positive z = y^2 gives a pair of roots and zero gives one. x^4 - 5x^2 + 4 has z = 4
        // and 1, hence 2, -2, 1, -1.
        for (int i = 0; i < n; ++i) {
            if (z[i] < -1e-100)
                continue;
            if (z[i] <= 1e-100) {
                roots[count++] = shift;
                continue;
            }
            const double y = std::sqrt(z[i]);
            roots[count++] = y + shift;
            roots[count++] = -y + shift;
        }
    } else {
        // Resolvent cubic in m = s^2 for y^4 + p y^2 + q y + r = (y^2 + s y + t)(y^2 - s y + v).
        const int n = cubic(1, 2 * p, p * p - 4 * r, -q * q, z);
        // The resolvent is -q^2 at m = 0 and grows without bound, so it has a positive root. The
        // largest is taken because s divides q below.
        double m = 0;
        for (int i = 0; i < n; ++i)
            m = std::max(m, z[i]);
        if (m <= 1e-100)
            return 0;
        const double s = std::sqrt(m);
        // Comparing coefficients gives t + v = p + m and v - t = q / s, from which both follow.
        const double t = (p + m - q / s) / 2;
        const double v = (p + m + q / s) / 2;
        double y[2] = {0, 0};
        int k = quadratic(1, s, t, y);
        for (int i = 0; i < k; ++i)
            roots[count++] = y[i] + shift;
        k = quadratic(1, -s, v, y);
        for (int i = 0; i < k; ++i)
            roots[count++] = y[i] + shift;
    }
    for (int i = 0; i < count; ++i)
        roots[i] = polish(roots[i], a, b, c, d, e);
    return count;
}

} // namespace apx
