// Voronoi node centres: the circle that touches the two sites of the edge being cut and the new
// site, for every combination of points and segments.
#include <algorithm>
#include <cmath>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

// Status 2 marks a node as deleted. KeptEnd and DeletedEnd test the same node, so they name
// opposite ends of the edge even if both nodes or neither carry that status.
int VDState::KeptEnd(int e) const { return nodes[edges[e].node1].status == 2 ? edges[e].node2 : edges[e].node1; }

int VDState::DeletedEnd(int e) const { return nodes[edges[e].node1].status == 2 ? edges[e].node1 : edges[e].node2; }

// Stands in for a centre that cannot be computed: the surviving node's position and clearance are
// copied, and problem tells the caller that the result is a substitute. Callers here go on to
// return true.
void VDState::KeptNodeFallback(int e, double& x, double& y, double& r, bool& problem) const
{
    const VDNode& n = nodes[KeptEnd(e)];
    x = n.x;
    y = n.y;
    r = n.clearance;
    problem = true;
}

// Of several candidate centres on edge e, the one that lies best within the edge: least outside
// its span, then least outside each segment's extent, then least outside its clearance range,
// then nearest to the deleted end node; exact ties keep the earlier candidate.
int VDState::ChooseCandidate(int e, const double* cx, const double* cy, int count, const int* segs, int segCount) const
{
    int best = 0;
    for (int j = 1; j < count; ++j) {
        // The comparisons are exact on purpose of the ranking: only identical values pass on to
        // the next criterion, and any difference, however small, decides at once.
        const double a = NodeSpanExcess(e, cx[best], cy[best]);
        const double b = NodeSpanExcess(e, cx[j], cy[j]);
        if (b != a) {
            if (b < a)
                best = j;
            continue;
        }
        bool decided = false;
        // The order of segs matters, because the first segment that tells the two candidates apart
        // settles the matter and later ones are not consulted.
        for (int k = 0; k < segCount && !decided; ++k) {
            const double pa = ProjectionOutside(segs[k], cx[best], cy[best]);
            const double pb = ProjectionOutside(segs[k], cx[j], cy[j]);
            if (pa != pb) {
                if (pb < pa)
                    best = j;
                decided = true;
            }
        }
        if (decided)
            continue;
        const double ca = ClearanceExcess(e, cx[best], cy[best]);
        const double cb = ClearanceExcess(e, cx[j], cy[j]);
        if (ca != cb) {
            if (cb < ca)
                best = j;
            continue;
        }
        if (NearerEnd(e, cx[best], cy[best], cx[j], cy[j]) == 1)
            best = j;
    }
    return best;
}

// Sorts the edge's two sites and the new site s of kind k into the argument order of the solvers,
// segments before points. A false result means that no centre was produced; true with problem set
// means that a node of the edge was used instead. pointIndex stays -1 unless the centre coincides
// with an input point.
bool VDState::ComputeCenter(int e, int s, int k, double& x, double& y, double& r, bool& problem, int& pointIndex)
{
    problem = false;
    pointIndex = -1;
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    const int k1 = sideKinds.kind1, k2 = sideKinds.kind2, s1 = edge.site1, s2 = edge.site2;
    const auto is = [](int kind, int want) { return kind == want; };
    // This case hands back the squared radius in r, while the cases with a segment hand back the
    // radius itself.
    if (is(k1, SitePnt) && is(k2, SitePnt) && is(k, SitePnt))
        return PntPntPntCntr(s1, s2, s, x, y, r);
    if (is(k1, SitePnt) && is(k2, SitePnt) && is(k, SiteSeg))
        return SegPntPntCntr(s, s1, s2, e, x, y, r, problem);
    if (is(k1, SitePnt) && is(k2, SiteSeg) && is(k, SitePnt))
        return SegPntPntCntr(s2, s1, s, e, x, y, r, problem);
    if (is(k1, SitePnt) && is(k2, SiteSeg) && is(k, SiteSeg))
        return SegSegPntCntr(s2, s, s1, e, x, y, r, problem, pointIndex);
    if (is(k1, SiteSeg) && is(k2, SitePnt) && is(k, SitePnt))
        return SegPntPntCntr(s1, s2, s, e, x, y, r, problem);
    if (is(k1, SiteSeg) && is(k2, SitePnt) && is(k, SiteSeg))
        return SegSegPntCntr(s1, s, s2, e, x, y, r, problem, pointIndex);
    if (is(k1, SiteSeg) && is(k2, SiteSeg) && is(k, SitePnt))
        return SegSegPntCntr(s1, s2, s, e, x, y, r, problem, pointIndex);
    if (is(k1, SiteSeg) && is(k2, SiteSeg) && is(k, SiteSeg))
        return SegSegSegCntr(s1, s2, s, e, x, y, r, pointIndex, problem);
    Warning("ComputeCenter() - site type not available");
    errorFlag = 1;
    return false;
}

// ---------------------------------------------------------------------------- three points

bool VDState::PntPntPntCntr(int p, int q, int r, double& x, double& y, double& r2)
{
    // The three indices sorted without branches (this runs for every new node, and their order is a
    // coin toss): the least, the greatest, and the middle as what the two leave of the three.
    const int pq = std::min(p, q), PQ = p ^ q ^ pq;
    const int least = std::min(pq, r), greatest = std::max(PQ, r);
    const int idx[3] = {least, p ^ q ^ r ^ least ^ greatest, greatest};
    if ((idx[0] == idx[1]) | (idx[1] == idx[2]))
        return false;
    const VDInputPoint& A = points[idx[0]];
    const VDInputPoint& B = points[idx[1]];
    const VDInputPoint& C = points[idx[2]];
    // Points carry an arc only while arcs are replaced by polylines; otherwise the arc fields,
    // often on a second cache line of the record, need not be read.
    if (approxArcCount > 0 && A.arcIndex >= 0 && A.arcIndex == B.arcIndex && A.arcIndex == C.arcIndex) {
        // The vertices of one arc's polyline lie on a common circle about its centre, so nothing
        // needs solving. The squared radius is measured to a vertex because that circle is larger
        // than the arc's own.
        x = arcs[A.arcIndex].cx;
        y = arcs[A.arcIndex].cy;
        r2 = Dist2(A.x, A.y, x, y);
        return true;
    }
    const double lAB = std::sqrt(Dist2(A.x, A.y, B.x, B.y));
    const double lBC = std::sqrt(Dist2(B.x, B.y, C.x, C.y));
    const double lAC = std::sqrt(Dist2(A.x, A.y, C.x, C.y));
    // Coincident points leave a side without direction, and the divisions below would fail. The
    // pair is recorded, lower index first, before giving up.
    if (lAB <= kZero || lBC <= kZero || lAC <= kZero) {
        if (lAB <= kZero)
            SetLastPair(idx[0], SitePnt, idx[1], SitePnt);
        else if (lBC <= kZero)
            SetLastPair(idx[1], SitePnt, idx[2], SitePnt);
        else
            SetLastPair(idx[0], SitePnt, idx[2], SitePnt);
        return false;
    }
    const double ab[2] = {(B.x - A.x) / lAB, (B.y - A.y) / lAB};
    const double bc[2] = {(C.x - B.x) / lBC, (C.y - B.y) / lBC};
    const double ac[2] = {(C.x - A.x) / lAC, (C.y - A.y) / lAC};
    // The absolute value makes an angle and its supplement equal, so the smallest of the three
    // marks the best conditioned pair of sides whatever way the unit vectors point.
    const double cosA = std::fabs(ab[0] * ac[0] + ab[1] * ac[1]);
    const double cosB = std::fabs(ab[0] * bc[0] + ab[1] * bc[1]);
    const double cosC = std::fabs(ac[0] * bc[0] + ac[1] * bc[1]);
    // The two sides that meet closest to a right angle, solved relative to their common vertex.
    const VDInputPoint* V;
    double u1[2], u2[2], h1, h2;
    if (cosA <= cosB && cosA <= cosC) {
        V = &A, u1[0] = ab[0], u1[1] = ab[1], h1 = lAB / 2, u2[0] = ac[0], u2[1] = ac[1], h2 = lAC / 2;
    } else if (cosB <= cosC) {
        V = &B, u1[0] = -ab[0], u1[1] = -ab[1], h1 = lAB / 2, u2[0] = bc[0], u2[1] = bc[1], h2 = lBC / 2;
    } else {
        V = &C, u1[0] = -ac[0], u1[1] = -ac[1], h1 = lAC / 2, u2[0] = -bc[0], u2[1] = -bc[1], h2 = lBC / 2;
    }
    double ox, oy;
    // The offset from V to the centre must project onto each side at half its length. For (0, 0),
    // (4, 0), (0, 3) the right angle is at the first point, h1 = 2 and h2 = 1.5, so the offset is
    // (2, 1.5) and r2 = 6.25.
    if (Solve2x2(u1[0], u1[1], u2[0], u2[1], h1, h2, ox, oy)) {
        x = V->x + ox;
        y = V->y + oy;
        r2 = Dist2(A.x, A.y, x, y);
        return true;
    }
    // Parallel bisectors: along the bisector of the first two points.
    const double mx = (A.x + B.x) / 2, my = (A.y + B.y) / 2;
    const double nx = -ab[1], ny = ab[0];
    const double dx = mx - C.x, dy = my - C.y;
    const double denominator = 2 * (dx * nx + dy * ny);
    // C lies on the line through A and B, so no circle exists. The centroid is still written to x
    // and y, but the result is false.
    if (std::fabs(denominator) <= kZero) {
        x = (A.x + B.x + C.x) / 3;
        y = (A.y + B.y + C.y) / 3;
        r2 = Dist2(A.x, A.y, x, y);
        return false;
    }
    // Points on the bisector have squared distance lAB * lAB / 4 + t * t from A. Setting that
    // equal to the squared distance from C cancels t * t and leaves a linear equation.
    const double t = (lAB * lAB / 4 - (dx * dx + dy * dy)) / denominator;
    x = mx + t * nx;
    y = my + t * ny;
    r2 = lAB * lAB / 4 + t * t;
    return true;
}

// ---------------------------------------------------------------------------- a segment and two points

bool VDState::SegPntPntCntr(int s, int p, int q, int e, double& x, double& y, double& r, bool& problem)
{
    if (p == q)
        return false;
    const VDInputSegment& S = segments[s];
    const bool pEnd = IsSegEnd(s, p), qEnd = IsSegEnd(s, q);
    if (pEnd && qEnd) {
        KeptNodeFallback(e, x, y, r, problem);
        return true;
    }
    if (!pEnd && !qEnd) {
        // Working from the higher to the lower index makes the result independent of the order of
        // p and q.
        const int hi = std::max(p, q), lo = std::min(p, q);
        const VDInputPoint& H = points[hi];
        const VDInputPoint& L = points[lo];
        if (Dist2(H.x, H.y, L.x, L.y) <= kZeroSq) {
            SetLastPair(lo, SitePnt, hi, SitePnt);
            return false;
        }
        // A circle through a point inside the segment could not just touch the segment there and
        // serve as a node, so the clashing pair is recorded and the call fails.
        for (int pt : {hi, lo})
            if (PointOnSegment(s, pt)) {
                SetLastPair(s, SiteSeg, pt, SitePnt);
                return false;
            }
        const double mx = (H.x + L.x) / 2, my = (H.y + L.y) / 2;
        const double hx = (H.x - L.x) / 2, hy = (H.y - L.y) / 2;
        const double wx = -hy, wy = hx;
        const double I = S.a * wx + S.b * wy;
        const double J = LineValue(s, mx, my);
        const double Q = hx * hx + hy * hy;
        // A vanishes when the points lie parallel to the segment. With the segment on y = 0 and
        // the points (-1, 2) and (1, 2), I = 1, J = 2 and Q = 1, so 4t + 3 = 0, t = -0.75, and the
        // centre is (0, 1.25) with radius 1.25.
        double A = I * I - Q, B = 2 * I * J, C = J * J - Q;
        RescaleQuadratic(A, B, C);
        double t[2];
        const int roots = QuadraticRoots(A, B, C, t[0], t[1]);
        if (roots == 0) {
            KeptNodeFallback(e, x, y, r, problem);
            return true;
        }
        double cx[2], cy[2];
        for (int i = 0; i < roots; ++i)
            cx[i] = mx + t[i] * wx, cy[i] = my + t[i] * wy;
        const int k = roots == 2 ? ChooseCandidate(e, cx, cy, 2, &s, 1) : 0;
        x = cx[k];
        y = cy[k];
        r = std::fabs(LineValue(s, x, y));
        return true;
    }
    const int E = pEnd ? p : q, O = pEnd ? q : p;
    const VDInputPoint& PE = points[E];
    const VDInputPoint& PO = points[O];
    const double value = LineValue(s, PO.x, PO.y);
    // The other point lies on the segment's line. Within the segment's extent that is a clash and
    // fails; beyond it no finite circle touches the line at E and passes through O, so the kept
    // node is used.
    if (std::fabs(value) <= kZero) {
        const double t = Projection(s, PO.x, PO.y);
        if (t >= -kZero && t <= S.length + kZero) {
            SetLastPair(s, SiteSeg, O, SitePnt);
            return false;
        }
        KeptNodeFallback(e, x, y, r, problem);
        return true;
    }
    if (Dist2(PE.x, PE.y, PO.x, PO.y) <= kZeroSq) {
        SetLastPair(std::min(E, O), SitePnt, std::max(E, O), SitePnt);
        return false;
    }
    const double sign = value > 0 ? 1.0 : -1.0;
    // The normal is turned towards O, because a circle that touches the line and passes through O
    // lies on O's side.
    const double nx = sign * S.a, ny = sign * S.b;
    const double dx = PE.x - PO.x, dy = PE.y - PO.y;
    const double dn = dx * nx + dy * ny;
    if (std::fabs(dn) <= kZero) {
        KeptNodeFallback(e, x, y, r, problem);
        return true;
    }
    // Follows from |t| being the distance to O as well. With E = (0, 0) on a segment along y = 0
    // and O = (3, 3), dn = -3 and the squared distance is 18, so t = 3 and the centre is (0, 3).
    const double t = -(dx * dx + dy * dy) / (2 * dn);
    x = PE.x + t * nx;
    y = PE.y + t * ny;
    r = std::fabs(t);
    return true;
}

// ---------------------------------------------------------------------------- two segments and a point

bool VDState::SegSegPntCntr(int s1, int s2, int p, int e, double& x, double& y, double& r, bool& problem,
                            int& pointIndex)
{
    if (s1 == s2)
        return false;
    const VDInputSegment& S1 = segments[s1];
    const VDInputSegment& S2 = segments[s2];
    if ((S1.start == S2.start && S1.end == S2.end) || (S1.start == S2.end && S1.end == S2.start)) {
        SetLastPair(std::min(s1, s2), SiteSeg, std::max(s1, s2), SiteSeg);
        return false;
    }
    // The two segments meet in p, so the circle shrinks to that point, and pointIndex reports it.
    if (IsSegEnd(s1, p) && IsSegEnd(s2, p)) {
        x = points[p].x;
        y = points[p].y;
        r = 0;
        pointIndex = p;
        return true;
    }
    const VDInputPoint& P = points[p];
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    const VDNode& del = nodes[DeletedEnd(e)];
    const VDNode& kept = nodes[KeptEnd(e)];
    // Returns true although it raises errorFlag, because the kept node supplies a usable position.
    auto fail = [&]() {
        Warning("SegSegPntCntr() - cannot find center!");
        errorFlag = 1;
        KeptNodeFallback(e, x, y, r, problem);
        return true;
    };
    double cx[2], cy[2];
    int count = 0;
    int radiusSeg;
    double spare = 0, spareX = 0, spareY = 0;
    bool hasSpare = false;
    double ra, rb, rc; // the oriented line whose value is the radius
    if (IsSegEnd(s1, p) || IsSegEnd(s2, p)) {
        const int sA = IsSegEnd(s1, p) ? s1 : s2;
        const int sB = sA == s1 ? s2 : s1;
        const VDInputSegment& A = segments[sA];
        double orient = 1;
        const bool onEdge =
            (edge.site1 == sA && sideKinds.kind1 == SiteSeg) || (edge.site2 == sA && sideKinds.kind2 == SiteSeg);
        // When sA is a site of the edge, the deleted node shows on which side of sA the edge runs.
        // When sA is the new segment, no side is preferred and both roots compete.
        if (onEdge) {
            const double dv = LineValue(sA, del.x, del.y);
            // A deleted node on sA's line shows no side, so a restart is requested instead of
            // guessing.
            if (std::fabs(dv) <= kZero) {
                restartRequested = 1;
                return false;
            }
            orient = dv > 0 ? 1 : -1;
        }
        if (PointOnSegment(sB, p)) {
            SetLastPair(sB, SiteSeg, p, SitePnt);
            return false;
        }
        const double nAx = orient * A.a, nAy = orient * A.b;
        const double v = LineValue(sB, P.x, P.y);
        const double k = nAx * segments[sB].a + nAy * segments[sB].b;
        const double sv = v > 0 ? 1.0 : -1.0;
        double t[2];
        int n = 0;
        // Perpendicular segments give the two roots -v and v. The oriented line decides between
        // them as it does otherwise: the edge's span along sA says nothing here, since an edge on
        // sA's normal through p has no extent along sA.
        const bool perpendicular = std::fabs(k) <= kZero;
        bool has1 = perpendicular || std::fabs(sv + k) > kZero, has2 = perpendicular || std::fabs(sv - k) > kZero;
        // The centre is P + t * nA, and its distance to sB's line, v + t * k, must be t in size.
        // The two signs give the two roots: v = 2 and k = 0.5 yield t1 = -1.33 and t2 = 4. A root
        // is left out when its denominator vanishes, which happens when the lines are parallel.
        const double t1 = perpendicular ? -v : (has1 ? -v / (sv + k) : 0);
        const double t2 = perpendicular ? v : (has2 ? v / (sv - k) : 0);
        // With unit normals the product of the roots is negative, so exactly one lies on the
        // oriented side. That one is kept, and the other is put aside as the spare for the check
        // at the end.
        if (onEdge && has1 && has2) {
            if (t1 < 0 && 0 < t2)
                has1 = false, spare = t1, hasSpare = true;
            else if (t1 > 0)
                has2 = false, spare = t2, hasSpare = true;
        }
        if (has1)
            t[n++] = t1;
        if (has2)
            t[n++] = t2;
        if (n == 0)
            return fail();
        for (int i = 0; i < n; ++i)
            cx[i] = P.x + t[i] * nAx, cy[i] = P.y + t[i] * nAy;
        count = n;
        // Only sB is passed on, since both candidates project onto sA at the same point p and
        // could not be told apart there.
        const int k0 = count == 2 ? ChooseCandidate(e, cx, cy, 2, &sB, 1) : 0;
        x = cx[k0], y = cy[k0];
        spareX = P.x + spare * nAx, spareY = P.y + spare * nAy;
        radiusSeg = sA;
        ra = nAx, rb = nAy, rc = orient * A.c;
    } else {
        double o1 = 1, o2 = 1;
        const int segs[2] = {s1, s2};
        double* orient[2] = {&o1, &o2};
        // A circle through P that touches a line lies on P's side of it, so P fixes the sign of
        // each normal. If P lies on the line but off the segment, the kept node decides, and if
        // that is on the line too, a restart is requested.
        for (int i = 0; i < 2; ++i) {
            const double v = LineValue(segs[i], P.x, P.y);
            if (std::fabs(v) > kZero) {
                *orient[i] = v > 0 ? 1 : -1;
                continue;
            }
            if (PointOnSegment(segs[i], p)) {
                SetLastPair(segs[i], SiteSeg, p, SitePnt);
                return false;
            }
            const double kv = LineValue(segs[i], kept.x, kept.y);
            if (std::fabs(kv) <= kZero) {
                restartRequested = 1;
                return false;
            }
            *orient[i] = kv > 0 ? 1 : -1;
        }
        const double a1 = o1 * S1.a, b1 = o1 * S1.b, c1 = o1 * S1.c;
        const double a2 = o2 * S2.a, b2 = o2 * S2.b, c2 = o2 * S2.c;
        double bx, by, dx, dy;
        if (!SegSegBisector(s1, s2, a1, b1, a2, b2, c2, bx, by, dx, dy)) {
            KeptNodeFallback(e, x, y, r, problem);
            return true;
        }
        // Along the bisector the radius is L + t * m, and it must equal the distance to P;
        // squaring both gives the quadratic. For the lines y = 0 and x = 0 meeting at the origin
        // and P = (1, 1), the roots are about 1.17 and 6.83, with the centres (0.586, 0.586) and
        // (3.414, 3.414).
        const double m = a1 * dx + b1 * dy;
        const double L = a1 * bx + b1 * by + c1;
        const double Dx = bx - P.x, Dy = by - P.y;
        double A = dx * dx + dy * dy - m * m;
        double B = 2 * (Dx * dx + Dy * dy - m * L);
        double C = Dx * Dx + Dy * Dy - L * L;
        RescaleQuadratic(A, B, C);
        double t[2];
        const int roots = QuadraticRoots(A, B, C, t[0], t[1]);
        if (roots == 0)
            return fail();
        for (int i = 0; i < roots; ++i)
            cx[i] = bx + t[i] * dx, cy[i] = by + t[i] * dy;
        count = roots;
        // Both circles are genuine solutions, so the position relative to the edge and to both
        // segments has to decide.
        const int k0 = count == 2 ? ChooseCandidate(e, cx, cy, 2, segs, 2) : 0;
        x = cx[k0], y = cy[k0];
        radiusSeg = s1;
        ra = a1, rb = b1, rc = c1;
    }
    (void)radiusSeg;
    // Passing one of the two tests is enough: the centre fits the edge by position or by
    // clearance.
    auto valid = [&](double px, double py) {
        return std::fabs(NodeSpanExcess(e, px, py)) <= kTouch || std::fabs(ClearanceExcessSigned(e, px, py)) <= kTouch;
    };
    const double signedExcess = ClearanceExcessSigned(e, x, y);
    if (valid(x, y)) {
        r = std::fabs(ra * x + rb * y + rc);
        return true;
    }
    // The deleted node may lie just across sA's line, which turns the orientation round: the root
    // that the orientation dropped is then the one on the edge.
    if (hasSpare && valid(spareX, spareY)) {
        x = spareX, y = spareY;
        r = std::fabs(ra * x + rb * y + rc);
        return true;
    }
    // Neither root fits the edge, so the centre snaps to one of its end nodes. The sign of the
    // clearance excess picks the end, and problem marks the substitution.
    const VDNode& onto = nodes[signedExcess < 0 ? edge.node1 : edge.node2];
    x = onto.x;
    y = onto.y;
    r = onto.clearance;
    problem = true;
    return true;
}

// ---------------------------------------------------------------------------- three segments

bool VDState::SegSegSegCntr(int s1, int s2, int s3, int e, double& x, double& y, double& r, int& pointIndex,
                            bool& problem)
{
    // Sorting makes the arithmetic independent of the argument order, but the new segment has to
    // be remembered because it is oriented differently from the edge's two sites.
    const int newSeg = s3;
    int idx[3] = {s1, s2, s3};
    std::sort(idx, idx + 3);
    if (idx[0] == idx[1] || idx[1] == idx[2])
        return false;
    const VDInputSegment* S[3] = {&segments[idx[0]], &segments[idx[1]], &segments[idx[2]]};
    // Three tangents of the same arc share its centre, and the arc's own radius is the exact
    // distance to them.
    if (S[0]->arcIndex >= 0 && S[0]->arcIndex == S[1]->arcIndex && S[0]->arcIndex == S[2]->arcIndex) {
        x = arcs[S[0]->arcIndex].cx;
        y = arcs[S[0]->arcIndex].cy;
        r = arcs[S[0]->arcIndex].radius;
        return true;
    }
    // A common end of all three must be an end of the first, so testing its two ends is enough.
    // The circle then has radius zero.
    for (int end : {S[0]->start, S[0]->end})
        if (IsSegEnd(idx[1], end) && IsSegEnd(idx[2], end)) {
            x = points[end].x;
            y = points[end].y;
            r = 0;
            pointIndex = end;
            return true;
        }
    // Pairs (0,1), (0,2), (1,2) and whether they share an end point.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool shares[3];
    for (int k = 0; k < 3; ++k) {
        const int i = idx[pairs[k][0]], j = idx[pairs[k][1]];
        shares[k] = IsSegEnd(j, segments[i].start) || IsSegEnd(j, segments[i].end);
    }
    const VDNode& del = nodes[DeletedEnd(e)];
    const VDNode& kept = nodes[KeptEnd(e)];
    double n[3][3]; // oriented a, b, c
    int newPos = 0;
    for (int i = 0; i < 3; ++i) {
        const VDInputSegment& G = *S[i];
        // The new segment takes its side from the deleted node first, the edge's own segments from
        // the kept node first. The other node is consulted only if the first lies on the line
        // within 1e-14.
        const double first =
            G.a * (idx[i] == newSeg ? del.x : kept.x) + G.b * (idx[i] == newSeg ? del.y : kept.y) + G.c;
        const double second =
            G.a * (idx[i] == newSeg ? kept.x : del.x) + G.b * (idx[i] == newSeg ? kept.y : del.y) + G.c;
        double o;
        if (std::fabs(first) > 1e-14)
            o = first > 0 ? 1 : -1;
        else if (std::fabs(second) > 1e-14)
            o = second > 0 ? 1 : -1;
        else {
            // Both nodes lie on the line, so no side can be told. The deleted node is handed back
            // as a placeholder and a restart is requested.
            restartRequested = 1;
            x = del.x;
            y = del.y;
            r = del.clearance;
            return true;
        }
        n[i][0] = o * G.a, n[i][1] = o * G.b, n[i][2] = o * G.c;
        if (idx[i] == newSeg)
            newPos = i;
    }
    auto radiusAt = [&](double px, double py) {
        return std::fabs(n[newPos][0] * px + n[newPos][1] * py + n[newPos][2]);
    };
    double cx[4], cy[4];
    int count = 0;
    // Accepts a centre within the edge's span and fills the outputs, or else stores it as a
    // candidate. There are four places in cx and cy, one for each construction, so a further
    // construction would need larger arrays.
    auto offer = [&](double px, double py) {
        if (std::fabs(NodeSpanExcess(e, px, py)) <= kZero) {
            x = px, y = py, r = radiusAt(px, py);
            return true;
        }
        cx[count] = px, cy[count] = py, ++count;
        return false;
    };
    // 1. Directly: equal oriented distances to all three lines.
    double px, py;
    // Subtracting the first line's equation from the other two removes the radius. For x = 0, y =
    // 0 and 3x + 4y = 12, all facing inwards, this gives the centre (1, 1) with radius 1.
    if (Solve2x2(n[1][0] - n[0][0], n[1][1] - n[0][1], n[2][0] - n[0][0], n[2][1] - n[0][1], n[0][2] - n[1][2],
                 n[0][2] - n[2][2], px, py) &&
        offer(px, py))
        return true;
    // The bisector pair: one sharing an end point if any (its bisector passes through that point
    // exactly), else the pair of most nearly equal normals, whose difference line is the worst
    // conditioned; the equidistance line then comes from the most opposed remaining pair.
    auto dot = [&](int k) {
        const int i = pairs[k][0], j = pairs[k][1];
        return n[i][0] * n[j][0] + n[i][1] * n[j][1];
    };
    int bis = -1;
    for (int k = 0; k < 3; ++k)
        if (shares[k] && (bis < 0 || dot(k) > dot(bis)))
            bis = k;
    if (bis < 0) {
        bis = 0;
        for (int k = 1; k < 3; ++k)
            if (dot(k) > dot(bis))
                bis = k;
    }
    int other = bis == 0 ? 1 : 0;
    for (int k = 0; k < 3; ++k)
        if (k != bis && k != other && dot(k) < dot(other))
            other = k;
    // Passes only the second line's offset, because SegSegBisector starts from an end point of the
    // first segment, where that line's value is zero.
    auto bisector = [&](int k, double& bx, double& by, double& dx, double& dy) {
        const int i = pairs[k][0], j = pairs[k][1];
        return SegSegBisector(idx[i], idx[j], n[i][0], n[i][1], n[j][0], n[j][1], n[j][2], bx, by, dx, dy);
    };
    // 2. One bisector against the equidistance line of another pair.
    double bx, by, dx, dy;
    // Without a bisector the straight line from the deleted to the kept node takes its place,
    // since the centre is expected along the edge.
    if (!bisector(bis, bx, by, dx, dy)) {
        bx = del.x, by = del.y, dx = kept.x - del.x, dy = kept.y - del.y;
    }
    {
        const int i = pairs[other][0], j = pairs[other][1];
        const double ex = n[i][0] - n[j][0], ey = n[i][1] - n[j][1];
        const double denominator = ex * dx + ey * dy;
        if (std::fabs(denominator) > kZero) {
            // The parameter at which the oriented distances to lines i and j agree. A denominator
            // near zero means that the line runs parallel to their equidistance line, and the step
            // is skipped.
            const double t = (n[j][2] - n[i][2] - (ex * bx + ey * by)) / denominator;
            if (offer(bx + t * dx, by + t * dy))
                return true;
        }
    }
    // 3. Two bisectors.
    double b2x, b2y, d2x, d2y;
    // The first bisector is computed again because the line between the nodes may have replaced it
    // above.
    if (bisector(bis, bx, by, dx, dy) && bisector(other, b2x, b2y, d2x, d2y)) {
        double t, u;
        if (Solve2x2(dx, -d2x, dy, -d2y, b2x - bx, b2y - by, t, u) && offer(bx + t * dx, by + t * dy))
            return true;
    }
    // The deleted node can lie just across the new segment's line, and the orientation it gives
    // then leads to an excentre outside the edge. The direct solution with the new line turned
    // round competes as one more candidate; the candidate choice keeps the one on the edge.
    {
        // In the triangle of x = 0, y = 0 and 3x + 4y = 12, turning the slanted line round moves
        // the solution from (1, 1) to the excentre (6, 6) with radius 6. radiusAt takes an
        // absolute value, so the turned sign does not affect it.
        double flipped[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                flipped[i][j] = i == newPos ? -n[i][j] : n[i][j];
        if (count < 4 && Solve2x2(flipped[1][0] - flipped[0][0], flipped[1][1] - flipped[0][1],
                                  flipped[2][0] - flipped[0][0], flipped[2][1] - flipped[0][1],
                                  flipped[0][2] - flipped[1][2], flipped[0][2] - flipped[2][2], px, py)) {
            if (std::fabs(NodeSpanExcess(e, px, py)) <= kZero) {
                x = px, y = py, r = radiusAt(px, py);
                return true;
            }
            cx[count] = px, cy[count] = py, ++count;
        }
    }
    // No construction had a solution, so the edge's two sites are recorded as the last pair and
    // the call fails.
    if (count == 0) {
        SetLastPair(s1, SiteSeg, s2, SiteSeg);
        return false;
    }
    // No candidate lay within the edge's span to kZero, so this returns the one that misses it
    // least.
    const int k = ChooseCandidate(e, cx, cy, count, idx, 3);
    x = cx[k];
    y = cy[k];
    r = radiusAt(x, y);
    (void)problem;
    return true;
}

} // namespace vd
