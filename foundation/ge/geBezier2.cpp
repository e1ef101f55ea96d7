/*
 * Evaluates, splits and searches plane Bezier curves. The nearest-point search runs in three
 * steps: BezierDistanceForm builds a degree-5 polygon, BezierFindRoots halves it with
 * BezierEvaluate until a piece has no root or a plain one, and NearestPointOnCurve compares the
 * curve at those roots with both ends. The parallel-tangent search needs no halving, as it solves
 * a quadratic. No state is kept between calls.
 */
#include "foundation/ge/geBezier2.h"

#include <cmath>

double geBezier2::flatness(double tolSq) const
{
    gePoint2 u = p[3] - p[0];
    u.normalize();
    auto offChord = [&](const gePoint2& q) {
        gePoint2 d = q - p[0];
        double along = gePoint2::dot(d, u);
        // Pythagoras: the squared length less the squared part along the chord is the squared
        // distance to the chord line. With P0 (0,0), P3 (4,0) and q (1,2) it is 5 - 1 = 4.
        return d.lengthSquared() - along * along;
    };
    double h1 = offChord(p[1]);
    double h2 = offChord(p[2]);
    double m = h1 < h2 ? h2 : h1;
    return m < tolSq ? 0.0 : m;
}

void geBezier2::split(geBezier2& left, geBezier2& right) const
{
    gePoint2 m01 = (p[0] + p[1]) * 0.5;
    gePoint2 m12 = (p[1] + p[2]) * 0.5;
    gePoint2 m23 = (p[2] + p[3]) * 0.5;
    gePoint2 a = (m01 + m12) * 0.5;
    gePoint2 b = (m12 + m23) * 0.5;
    gePoint2 m = (a + b) * 0.5;
    gePoint2 p0 = p[0], p3 = p[3]; // left or right may be this curve
    left = {p0, m01, a, m};
    right = {m, b, m23, p3};
}

gePoint2 BezierEvaluate(const gePoint2* polygon, int degree, double t, gePoint2* left, gePoint2* right)
{
    if (degree < 0 || degree > geBezierMaxDegree)
        return {};
    // Working on a copy lets left or right be the polygon itself.
    gePoint2 level[geBezierMaxDegree + 1][geBezierMaxDegree + 1];
    for (int j = 0; j <= degree; ++j)
        level[0][j] = polygon[j];
    // Each level has one point fewer, and level[i][j] blends control points j to j + i. The first
    // column is the left part; the last entry of each level, from the tip back, is the right: for
    // a cubic level[3][0], level[2][1], level[1][2], level[0][3].
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            level[i][j] = (1.0 - t) * level[i - 1][j] + t * level[i - 1][j + 1];
    if (left)
        for (int j = 0; j <= degree; ++j)
            left[j] = level[j][0];
    if (right)
        for (int j = 0; j <= degree; ++j)
            right[j] = level[degree - j][j];
    return level[degree][0];
}

bool BezierSplitAt(const gePoint2* cubic, double t, gePoint2* left, gePoint2* right)
{
    BezierEvaluate(cubic, 3, t, left, right);
    return true;
}

gePoint2 BezierPointAt(const gePoint2* cubic, double t)
{
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    return BezierEvaluate(cubic, 3, t, nullptr, nullptr);
}

namespace {

constexpr int kDistanceDegree = 5;
constexpr int kMaxRootDepth = 64;
// A degree-5 polygon changes sign at most five times, and halving never adds changes.
constexpr int kMaxRoots = kDistanceDegree;

// The degree-5 polygon whose roots are the parameters where the curve's tangent is
// perpendicular to the line to p.
void BezierDistanceForm(const gePoint2& p, const gePoint2* v, gePoint2* w)
{
    // Weights for multiplying a quadratic by a cubic in Bernstein form: z[j][i] is C(2,j) * C(3,i)
    // / C(5,i+j), so z[1][1] = 2 * 3 / 10 = 0.6.
    static const double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    gePoint2 c[4], d[3];
    for (int i = 0; i <= 3; ++i)
        c[i] = v[i] - p;
    for (int j = 0; j <= 2; ++j)
        d[j] = 3.0 * (v[j + 1] - v[j]);
    double cd[3][4];
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 3; ++i)
            cd[j][i] = gePoint2::dot(d[j], c[i]);
    // Evenly spaced x makes x equal to t along the polygon's curve, so a root's x is the parameter
    // sought.
    for (int k = 0; k <= kDistanceDegree; ++k)
        w[k] = {double(k) / kDistanceDegree, 0.0};
    for (int k = 0; k <= kDistanceDegree; ++k) {
        int lo = k - 2 > 0 ? k - 2 : 0;
        int hi = k < 3 ? k : 3;
        for (int i = lo; i <= hi; ++i) {
            int j = k - i;
            w[k].y += cd[j][i] * z[j][i];
        }
    }
}

int BezierSignChanges(const gePoint2* w)
{
    int changes = 0;
    // Zero counts as positive, so -1, 0, 2 holds one change.
    bool negative = w[0].y < 0.0;
    for (int i = 1; i <= kDistanceDegree; ++i) {
        bool n = w[i].y < 0.0;
        if (n != negative)
            ++changes;
        negative = n;
    }
    return changes;
}

bool BezierHullIsFlat(const gePoint2* w)
{
    const gePoint2& first = w[0];
    const gePoint2& last = w[kDistanceDegree];
    double a = first.y - last.y;
    double b = last.x - first.x;
    double c = first.x * last.y - last.x * first.y;
    double abSquared = a * a + b * b;
    double above = 0.0, below = 0.0;
    for (int i = 1; i < kDistanceDegree; ++i) {
        double v = a * w[i].x + b * w[i].y + c;
        double q = v * v / abSquared;
        if (v > 0.0 && q > above)
            above = q;
        if (v < 0.0 && -q < below)
            below = -q;
    }
    double i1 = -(c + above) / a;
    double i2 = -(c + below) / a;
    double lo = i1 < i2 ? i1 : i2;
    double hi = i1 < i2 ? i2 : i1;
    return 0.5 * (hi - lo) < std::ldexp(1.0, -(kMaxRootDepth + 1));
}

// Writes at most room roots to t and returns how many it wrote. Past the depth limit a piece that
// still changes sign gives its middle as one root, so the search always ends there.
int BezierFindRoots(const gePoint2* w, int depth, double* t, int room)
{
    if (room <= 0)
        return 0;
    int changes = BezierSignChanges(w);
    if (changes == 0)
        return 0;
    if (depth >= kMaxRootDepth) {
        t[0] = (w[0].x + w[kDistanceDegree].x) / 2.0;
        return 1;
    }
    // The order matters: one change means the end signs differ, so their y values differ and
    // neither the flatness test nor the chord crossing divides by zero.
    if (changes == 1 && BezierHullIsFlat(w)) {
        const gePoint2& first = w[0];
        const gePoint2& last = w[kDistanceDegree];
        t[0] = first.x - first.y * (last.x - first.x) / (last.y - first.y);
        return 1;
    }
    gePoint2 left[kDistanceDegree + 1], right[kDistanceDegree + 1];
    BezierEvaluate(w, kDistanceDegree, 0.5, left, right);
    // The halves keep their x values, so roots need no rescaling; room - n keeps the second half's
    // writes within the caller's array.
    int n = BezierFindRoots(left, depth + 1, t, room);
    return n + BezierFindRoots(right, depth + 1, t + n, room - n);
}

} // namespace

gePoint2 NearestPointOnCurve(const gePoint2& p, const gePoint2* cubic, double* t)
{
    gePoint2 w[kDistanceDegree + 1];
    BezierDistanceForm(p, cubic, w);
    double roots[kMaxRoots];
    int count = BezierFindRoots(w, 0, roots, kMaxRoots);

    // The ends are tried besides the roots, as the nearest point may be an end where the tangent
    // is not perpendicular. The strict comparison keeps the earlier candidate on a tie.
    double best = (p - cubic[0]).lengthSquared();
    double bestT = 0.0;
    for (int i = 0; i < count; ++i) {
        double d = (p - BezierEvaluate(cubic, 3, roots[i], nullptr, nullptr)).lengthSquared();
        if (d < best) {
            best = d;
            bestT = roots[i];
        }
    }
    if ((p - cubic[3]).lengthSquared() < best)
        bestT = 1.0;
    if (t)
        *t = bestT;
    return BezierEvaluate(cubic, 3, bestT, nullptr, nullptr);
}

int BezierParamsParallelTo(const gePoint2* cubic, const gePoint2& direction, double* t)
{
    if (!cubic || !t)
        return 0;
    double a0 = gePoint2::cross(cubic[1] - cubic[0], direction).z;
    double a1 = gePoint2::cross(cubic[2] - cubic[1], direction).z;
    double a2 = gePoint2::cross(cubic[3] - cubic[2], direction).z;
    // The tangent's cross product with direction, without its constant factor 3, written as A t^2
    // + B t + C. For (0,0), (1,1), (2,1), (3,0) and direction (1,0), a0, a1, a2 are -1, 0, 1,
    // giving A = 0, B = 2, C = -1 and t = 0.5.
    double A = a0 - 2.0 * a1 + a2;
    double B = 2.0 * (a1 - a0);
    double C = a0;
    int count = 0;
    auto keep = [&](double r) {
        if (r >= 0.0 && r <= 1.0)
            t[count++] = r;
    };
    if (A != 0.0) {
        double D = B * B - 4.0 * A * C;
        if (D < 0.0)
            return 0;
        double s = std::sqrt(D);
        // With A above 0 the larger root comes first, so t is not sorted.
        keep((s - B) / (2.0 * A));
        keep((-s - B) / (2.0 * A));
    } else if (B != 0.0) {
        keep(-C / B);
    }
    return count;
}
