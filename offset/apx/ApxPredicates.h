#pragma once
// Tolerance-aware predicates on points, segments, circular and elliptic arcs, and closed-form
// polynomial solvers up to degree four, for the curve approximation. Everything works on doubles
// in the approximator's normalised frame (the input scaled into the unit square); each tolerance
// below is absolute in that frame and decides which candidate elements pass, so it is part of the
// behaviour and must not be "improved".

namespace apx {

// A point or a vector. Plain value, zero by default.
struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double px, double py) : x(px), y(py) {}

    Point& operator+=(const Point& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Point& operator-=(const Point& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    friend constexpr Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator-(const Point& a) { return {-a.x, -a.y}; }
    friend constexpr Point operator*(const Point& a, double f) { return {a.x * f, a.y * f}; }
    friend constexpr Point operator*(double f, const Point& a) { return {a.x * f, a.y * f}; }
    friend constexpr bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

constexpr double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
constexpr double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }
constexpr double length2(const Point& v) { return v.x * v.x + v.y * v.y; }
double length(const Point& v);
constexpr double distance2(const Point& a, const Point& b) { return length2(b - a); }
double distance(const Point& a, const Point& b);
// The unit vector along v; a zero vector stays zero.
Point unit(const Point& v);

// The left normal (-v.y, v.x).
constexpr Point perp(const Point& v) { return {-v.y, v.x}; }

// +1 when cross(B - A, C - A) > e (C left of A->B), -1 when below -e, else 0.
int orient(const Point& a, const Point& b, const Point& c, double e = 1e-12);

// A circular arc from start to end about centre; radius |start - centre|.
struct Arc {
    Point centre;
    Point start;
    Point end;
    bool ccw = true;
};

// An elliptic arc: centre, unit direction of the first axis, full lengths of the first and the
// second (perpendicular) axis, start and end points and direction.
struct EllArc {
    Point centre;
    Point axis{1, 0};
    double length1 = 0;
    double length2 = 0;
    Point start;
    Point end;
    bool ccw = true;
};

// Solves [col0 col1] s = rhs by partial pivoting, |value| <= 1e-12 counting as zero.
// Returns 0 (no solution), 1 (one, in out) or 2 (infinitely many; one of them, free part 0, in out).
int solve2(const Point& col0, const Point& col1, const Point& rhs, Point& out);

// Where the lines P + s d and Q + t f meet; result kind as solve2, the point in out on 1.
int lineLine(const Point& p, const Point& d, const Point& q, const Point& f, Point& out);

// X between the perpendiculars to AB at A and at B, boundaries included.
bool inSlab(const Point& a, const Point& b, const Point& x);

// Segments A-B and C-D touch or cross (collinear overlaps included).
bool segSeg(const Point& a, const Point& b, const Point& c, const Point& d);

// X in the sector at apex Q from ray QR to ray QS; side 0 sweeps clockwise, 1 counter-clockwise.
// With convex set the sector is taken as at most a half turn; otherwise it may be reflex.
// Boundary rays count as inside.
bool inWedge(const Point& x, const Point& q, const Point& r, const Point& s, int side, bool convex);

// X within 2 degrees of the ray from A through B, on its left (side 1) or right (side 0), or on it.
// True for |B - A| <= 1e-12.
bool nearRay(const Point& a, const Point& b, const Point& x, int side);

// Segment P-Q meets the arc; a tangent line (within 1e-20 squared) does not.
bool segArc(const Point& p, const Point& q, const Arc& arc);
// Two circular arcs meet.
bool arcArc(const Arc& a1, const Arc& a2);
// Segment P-Q meets the elliptic arc.
bool segEll(const Point& p, const Point& q, const EllArc& arc);

// The points where the line P + s D (D a unit vector) meets the arc's circle inside its sector:
// returns how many (0 to 2) with their parameters in s[].
int lineArc(const Point& p, const Point& d, const Arc& arc, double s[2]);

// The point where segment P-Q crosses the circle about C of radius R.
Point segCircle(const Point& p, const Point& q, const Point& c, double r);

// Signed distance of X from the elliptic arc: + on the left of the direction of travel.
double ellDistance(const Point& x, const EllArc& arc);

// A fillet arc of radius t tangent to the line A0->O and to the circular arc.
struct TangentArcResult {
    Point foot;   // the tangent point on the line
    Point touch;  // the tangent point on the arc
    Point centre; // the fillet's centre
    bool ccw = false;
};
// False when no fillet fits (see the checks in the source); result set only on true.
bool tangentArc(const Point& a0, const Point& o, const Arc& arc, double t, TangentArcResult& result);

// Real roots of a x^2 + b x + c, a x^3 + ... + d, a x^4 + ... + e. Each returns the number of
// roots written to roots[] (not sorted), or -1 when every coefficient is zero.
int quadratic(double a, double b, double c, double roots[2]);
int cubic(double a, double b, double c, double d, double roots[3]);
int quartic(double a, double b, double c, double d, double e, double roots[4]);

} // namespace apx
