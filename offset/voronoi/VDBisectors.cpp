// Rays against edge bisectors, the bisector of two segment sites, and the bracketing root finder
// for nearly parallel lines.
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

// Finds the point on the ray from p that is equally far from p and from the other site of edge e.
// The direction must have unit length, because the parameter t doubles as the distance, and p must
// be one of the edge's two sites.
bool VDState::IntersectRayBisector(int p, double dx, double dy, int e, double& x, double& y, double& dist)
{
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    // The kind is tested with the index because points and segments are numbered separately, so a
    // segment can carry the same number as p.
    const bool pIsFirst = edge.site1 == p && sideKinds.kind1 == SitePnt;
    const int q = pIsFirst ? edge.site2 : edge.site1;
    const int k = pIsFirst ? sideKinds.kind2 : sideKinds.kind1;
    const double px = points[p].x, py = points[p].y;
    if (k == SitePnt) {
        const double qx = points[q].x - px, qy = points[q].y - py;
        const double h = qx * dx + qy * dy;
        // The ray runs at right angles to the line from p to q, hence parallel to their bisector,
        // and never meets it.
        if (std::fabs(h) <= kZero)
            return false;
        const double t = (qx * qx + qy * qy) / (2 * h);
        if (t < -kZero)
            return false;
        x = px + t * dx;
        y = py + t * dy;
        dist = std::fabs(t);
        return true;
    }
    if (k == SiteSeg) {
        if (IsSegEnd(q, p)) {
            x = px;
            y = py;
            dist = 0;
            return true;
        }
        const double m = LineValue(q, px, py);
        if (std::fabs(m) <= kZero) {
            Warning("IntersectRayBisector() - vertex too close to segment!");
            errorFlag = restartRequested = 1;
            return false;
        }
        // The distance to the line at parameter t must equal t, on the side where p lies. With p 3
        // above the line and the ray pointing straight down, m = 3, o = -1 - 1 = -2 and t = 1.5,
        // which is halfway.
        const double o = segments[q].a * dx + segments[q].b * dy - (m > 0 ? 1.0 : -1.0);
        if (std::fabs(o) <= kZero)
            return false;
        const double t = -m / o;
        if (t < -kZero)
            return false;
        x = px + t * dx;
        y = py + t * dy;
        dist = std::fabs(m / o);
        return true;
    }
    Warning(k == SiteArc ? "IntersectRayBisector() - arc not yet implemented"
                         : "IntersectRayBisector() - unrecognized site type");
    errorFlag = 1;
    return false;
}

// Compares point indices, not coordinates, so coincident points with different indices do not
// count as shared. Returns -1 when there is none.
static int SharedEnd(const VDState& st, int s1, int s2)
{
    const VDInputSegment& a = st.segments[s1];
    const VDInputSegment& b = st.segments[s2];
    if (a.start == b.start || a.start == b.end)
        return a.start;
    if (a.end == b.start || a.end == b.end)
        return a.end;
    return -1;
}

// Gives a point and a direction of the line on which both oriented distances are equal. The
// normals must be of unit length and already turned to the wanted side, since their signs select
// which of the two bisectors comes out. The direction is not normalised, so a parameter along it
// is not a length.
bool VDState::SegSegBisector(int s1, int s2, double a1, double b1, double a2, double b2, double c2, double& px,
                             double& py, double& dx, double& dy)
{
    const double v = a1 * a2 + b1 * b2 + 1;
    // The sum of the two normals runs along the bisector but shrinks to nothing as they become
    // opposite. Within 1/128 of that, the perpendicular to their difference is used instead.
    const bool opposite = std::fabs(v) <= 1.0 / 128;
    if (!opposite) {
        dx = (a1 + a2) / 2;
        dy = (b1 + b2) / 2;
    } else {
        dx = (b1 - b2) / 2;
        dy = (a2 - a1) / 2;
    }
    const int shared = SharedEnd(*this, s1, s2);
    if (shared >= 0) {
        px = points[shared].x;
        py = points[shared].y;
        return true;
    }
    const VDInputSegment& S1 = segments[s1];
    const VDInputSegment& S2 = segments[s2];
    // Both segments are tangents of one arc, so its centre is equally far from them. This avoids
    // intersecting two lines that may be almost parallel.
    if (S1.arcIndex >= 0 && S1.arcIndex == S2.arcIndex) {
        px = arcs[S1.arcIndex].cx;
        py = arcs[S1.arcIndex].cy;
        return true;
    }
    const VDInputPoint& P = points[S1.start];
    if (!opposite) {
        const double cross = a2 * b1 - a1 * b2;
        if (std::fabs(cross) > 1.0 / 128) {
            // Where line 2 crosses s1's line, walking from s1's start along (b1, -a1).
            const double t = -(c2 + a2 * P.x + b2 * P.y) / cross;
            px = P.x + t * b1;
            py = P.y - t * a1;
            return true;
        }
        // Nearly parallel lines of the same orientation: bracket the crossing along s1's line.
        const double ux = S1.b, uy = -S1.a;
        auto f = [&](double t) { return a2 * (P.x + t * ux) + b2 * (P.y + t * uy) + c2; };
        double lo = 0, hi = S1.length;
        bool bracket = false;
        // The interval triples in width on each round, about the same middle: from length 10 it
        // goes 0..10, then -10..20, then -40..50. The value is linear in t, so different signs at
        // the ends prove a crossing between them.
        for (int i = 0; i <= 100; ++i) {
            const int sl = SignOf(f(lo), 1e-14), sh = SignOf(f(hi), 1e-14);
            if (sl == 0 || sh == 0) {
                const double t = sl == 0 ? lo : hi;
                px = P.x + t * ux;
                py = P.y + t * uy;
                return true;
            }
            if (sl != sh) {
                bracket = true;
                break;
            }
            if (i == 100)
                break;
            const double w = hi - lo;
            lo -= w;
            hi += w;
        }
        if (bracket) {
            double t = (lo + hi) / 2;
            if (IterativeIntersection(a2, b2, c2, P.x, P.y, ux, uy, lo, hi, t, px, py))
                return true;
        }
        // No crossing to be had: the midpoint of the closest pair of end points.
        const int e1[2] = {S1.start, S1.end}, e2[2] = {S2.start, S2.end};
        double best = INFINITY;
        for (int i : e1)
            for (int j : e2) {
                const double d = Dist2(points[i].x, points[i].y, points[j].x, points[j].y);
                if (d < best) {
                    best = d;
                    px = (points[i].x + points[j].x) / 2;
                    py = (points[i].y + points[j].y) / 2;
                }
            }
        return true;
    }
    // Opposite normals: a point of the mid-parallel.
    const double e = -(c2 + a2 * P.x + b2 * P.y) / (a1 * a2 + b1 * b2);
    double sigma, tau;
    if (!Solve2x2(a1 + b1, -(b1 + a2), b1 - a1, -(b2 - a1), e * a1, e * b1, sigma, tau)) {
        Warning("SegSegBisector() - lines are parallel!");
        errorFlag = 1;
        return false;
    }
    px = P.x + sigma * (a1 + b1);
    py = P.y + sigma * (b1 - a1);
    return true;
}

// Finds where the line a, b, c is crossed by x0 + t * dx, y0 + t * dy for t between lo and hi. On
// entry t is the first guess, on success the parameter found. Failure sets errorFlag and
// numericProblem, and x, y then hold just the last point tried.
bool VDState::IterativeIntersection(double a, double b, double c, double x0, double y0, double dx, double dy, double lo,
                                    double hi, double& t, double& x, double& y)
{
    double bestF = INFINITY, bestT = t;
    auto eval = [&](double u) {
        x = x0 + u * dx;
        y = y0 + u * dy;
        const double f = a * x + b * y + c;
        if (std::fabs(f) < bestF) {
            bestF = std::fabs(f);
            bestT = u;
        }
        return f;
    };
    auto done = [&](double u) {
        t = u;
        x = x0 + u * dx;
        y = y0 + u * dy;
        return true;
    };
    if (SignOf(eval(t), 1e-14) == 0)
        return done(t);
    const double fLo = eval(lo);
    if (SignOf(fLo, 1e-14) == 0)
        return done(lo);
    const double fHi = eval(hi);
    if (SignOf(fHi, 1e-14) == 0)
        return done(hi);
    int sLo = SignOf(fLo, 1e-14);
    if (sLo == SignOf(fHi, 1e-14)) {
        // With equal signs at both ends the interval is scanned in steps for a change of sign. The
        // lower limit on the step keeps the loop from standing still when lo and hi coincide.
        const double step = std::max((hi - lo) / 100, kZero);
        double prev = lo, u = lo + step;
        bool changed = false;
        for (; u < hi; prev = u, u += step) {
            const int s = SignOf(eval(u), 1e-14);
            if (s == 0)
                return done(u);
            if (s != sLo) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            if (bestF <= kZero)
                return done(bestT);
            Warning("IterativeIntersection() - cannot get intersection!");
            errorFlag = numericProblem = 1;
            return false;
        }
        lo = prev;
        hi = u;
    }
    // Shrink the bracket round the best parameter so far.
    sLo = SignOf(eval(lo), 1e-14);
    // Bisection would need many halvings of a wide bracket. Probing kZero to each side of the best
    // parameter often cuts it down to that neighbourhood, and the clamping keeps the probes inside
    // the bracket.
    const double centre = std::min(std::max(bestT, lo), hi);
    for (double probe : {centre - kZero, centre + kZero}) {
        probe = std::min(std::max(probe, lo), hi);
        const int s = SignOf(eval(probe), 1e-14);
        if (s == 0)
            return done(probe);
        if (s == sLo && probe > lo)
            lo = probe;
        else if (s != sLo && probe < hi)
            hi = probe;
    }
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        // Stops once the midpoint rounds to one of the ends, when no further number lies between
        // them.
        if (!(mid > lo && mid < hi))
            break;
        const int s = SignOf(eval(mid), 1e-14);
        if (s == 0)
            return done(mid);
        if (s == sLo)
            lo = mid;
        else
            hi = mid;
        t = mid;
    }
    if (bestF <= kZero)
        return true;
    Warning("IterativeIntersection() - cannot compute intersection!");
    errorFlag = numericProblem = 1;
    return false;
}

} // namespace vd
