/*
 * Turns the entities of a DxfDrawing into circles, arcs, polylines and shells handed to an
 * OdGiConveyorGeometryDumper. Update walks model space and gives each entity to Draw, which picks
 * the dumper call by kind; an insert goes through DrawInsert, which calls Draw again for the
 * block's entities with a new Context of transform, layer and depth. Circles and arcs go over as
 * such where the transform keeps their form, and are otherwise sampled to points within
 * m_deviation. A false from Draw ends the whole walk, with the reason in m_failure. The work
 * count, the stack of open blocks and the loaded fonts are members shared by the walk.
 */
#include "import/ExSimpleView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "platform/MessageBox.h"
#include "text/txtChar.h"
#include "text/txtTtfFont.h"

namespace {

// A curve sampled at more points than this is cut short: a hostile file cannot make the walk
// take the machine's memory.
constexpr size_t kMostSamples = 1000000;
// Arc, hatch, text and insert angles come in degrees and are multiplied by this; ellipse
// parameters are radians already and must not be.
constexpr double kDegree = M_PI / 180.0;

gePoint3 P3(const DxfPoint& p) { return {p.x, p.y, p.z}; }

// A zero vector gives the z axis, so an entity with a zero normal is treated as lying in the
// drawing's own plane.
gePoint3 Unit(const gePoint3& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0 ? gePoint3(v.x / length, v.y / length, v.z / length) : gePoint3(0.0, 0.0, 1.0);
}

gePoint3 Cross(const gePoint3& u, const gePoint3& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Object coordinates of the plane of a normal to world coordinates.
gePoint3 ToWorld(const DxfObjectAxes& axes, const gePoint3& normal, const gePoint3& p)
{
    // The normal need not have unit length, so it is normalised before p.z is measured along it.
    // With axes x (-1,0,0) and y (0,1,0) under the normal (0,0,-1), the point (5,2,3) lands at
    // (-5,2,-3).
    const gePoint3 n = Unit(normal);
    return {axes.x.x * p.x + axes.y.x * p.y + n.x * p.z, axes.x.y * p.x + axes.y.y * p.y + n.y * p.z,
            axes.x.z * p.x + axes.y.z * p.y + n.z * p.z};
}

// The number of equal steps of a turn through sweep on a circle of that radius whose chords stay
// within the deviation.
size_t StepsFor(double radius, double sweep, double deviation)
{
    // A circle no larger than the deviation needs no fine steps. The test also keeps the acos
    // argument below between 0.1 and 1, and its negated form catches a radius that is not a
    // number.
    if (!(radius > deviation))
        return 4;
    // A chord over the angle step lies radius x (1 - cos(step / 2)) off the circle at its middle;
    // this solves for the step at 0.9 of the deviation. Radius 10 and deviation 0.01 give a step
    // of about 0.0849, so a full turn takes 75 steps.
    const double step = 2.0 * std::acos(1.0 - 0.9 * deviation / radius);
    // A clockwise sweep is negative, hence the absolute value.
    const double steps = std::ceil(std::fabs(sweep) / step);
    // The clamp comes before the cast: a step that rounds to 0 makes the quotient infinite, which
    // no size_t can hold.
    return static_cast<size_t>(std::clamp(steps, 4.0, double(kMostSamples)));
}

// The largest stretch of the transform's 2D part.
double LargestStretch(const odaTransform& t)
{
    // p, q and r are the entries of the matrix times its own transpose; the root of that product's
    // larger eigenvalue is the largest stretch. With a = 3, d = 1 and b = c = 0, p is 9 and r is
    // 1, so mean 5 plus spread 4 gives 3.
    const double p = t.a * t.a + t.c * t.c, q = t.a * t.b + t.c * t.d, r = t.b * t.b + t.d * t.d;
    const double mean = (p + r) / 2.0, spread = std::sqrt((p - r) * (p - r) / 4.0 + q * q);
    return std::sqrt(mean + spread);
}

// A NURBS curve by de Boor's algorithm in homogeneous coordinates.
class Nurbs {
public:
    explicit Nurbs(const DxfEntity& e) : m_degree(e.degree), m_knots(e.knots)
    {
        for (size_t i = 0; i < e.vertices.size(); ++i) {
            // A missing, zero or negative weight counts as 1, so the homogeneous weights stay
            // positive.
            const double w = i < e.weights.size() && e.weights[i] > 0.0 ? e.weights[i] : 1.0;
            const DxfPoint& p = e.vertices[i].point;
            // The coordinates are stored already multiplied by the weight: At can then blend all
            // four numbers linearly and divide once at the end.
            m_points.push_back({p.x * w, p.y * w, p.z * w, w});
        }
    }
    // Must hold before Start, End, Breaks or At is called, since they index the knots without
    // checks.
    bool IsValid() const
    {
        const size_t n = m_points.size();
        // A curve of n control points needs n + degree + 1 knots: a cubic with 4 points needs 8.
        // This comes first because the tests below read knots by these counts.
        if (m_degree < 1 || m_degree > 25 || n < static_cast<size_t>(m_degree) + 1 ||
            m_knots.size() != n + static_cast<size_t>(m_degree) + 1)
            return false;
        // The negated comparison refuses falling knots and also knots that are not numbers.
        for (size_t i = 1; i < m_knots.size(); ++i)
            if (!(m_knots[i] >= m_knots[i - 1]))
                return false;
        return Start() < End();
    }
    // The curve is defined from knot number degree to knot number n, not over the whole vector.
    // For a cubic with 4 points and knots 0 0 0 0 1 1 1 1 that is 0 to 1.
    double Start() const { return m_knots[static_cast<size_t>(m_degree)]; }
    double End() const { return m_knots[m_points.size()]; }
    // The distinct knots within the domain, ends included.
    std::vector<double> Breaks() const
    {
        std::vector<double> breaks;
        // Repeated knots are taken once, so that no span between breaks has length 0. A cubic with
        // 6 points and knots 0 0 0 0 1 1 2 2 2 2 reads the knots 0, 1, 1, 2 here and returns 0, 1,
        // 2.
        for (size_t i = static_cast<size_t>(m_degree); i <= m_points.size(); ++i)
            if (breaks.empty() || m_knots[i] > breaks.back())
                breaks.push_back(m_knots[i]);
        return breaks;
    }
    gePoint3 At(double t) const
    {
        const size_t p = static_cast<size_t>(m_degree);
        // Finds the span k whose knots enclose t. It stops at the last control point's index, so
        // that t at End() is evaluated in the last span and not past it.
        size_t k = p;
        while (k + 1 < m_points.size() && t >= m_knots[k + 1])
            ++k;
        // Just the degree + 1 control points ending at k influence the curve in span k.
        std::vector<std::array<double, 4>> d(p + 1);
        for (size_t j = 0; j <= p; ++j)
            d[j] = m_points[k - p + j];
        // Each round blends neighbours; after round p the point on the curve stands in d[p]. j
        // runs downwards because d[j] needs d[j - 1] as the previous round left it.
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const double left = m_knots[j + k - p], right = m_knots[j + 1 + k - r];
                // Knots that coincide would divide by zero; the blend then takes d[j - 1] alone.
                const double alpha = right > left ? (t - left) / (right - left) : 0.0;
                for (int c = 0; c < 4; ++c)
                    d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
            }
        // Dividing by the blended weight leads back from homogeneous to ordinary coordinates.
        const double w = d[p][3] != 0.0 ? d[p][3] : 1.0;
        return {d[p][0] / w, d[p][1] / w, d[p][2] / w};
    }

private:
    int m_degree;
    std::vector<double> m_knots;
    std::vector<std::array<double, 4>> m_points;
};

// The cubic spline through a spline's fit points as CAD programs build it: parameters by chord
// length and the curve twice differentiable at every fit point. At an end with a tangent the curve
// leaves along it (a unit derivative in the chord parameter); at an end without one it does not
// bend (second derivative 0). A closed one runs on through its first point again, smooth there too.
class FitSpline {
public:
    explicit FitSpline(const DxfEntity& e)
    {
        // Consecutive points that coincide are dropped, since a chord of length 0 would divide by
        // zero in slope.
        for (const DxfPoint& p : e.fitPoints)
            if (m_points.empty() || Distance(P3(p), m_points.back()) > 1e-12)
                m_points.push_back(P3(p));
        bool closed = e.closed;
        // A closed spline gets its closing segment below. A last point that repeats the first
        // would make that segment's length 0, so it goes.
        if (closed && m_points.size() > 2 && Distance(m_points.front(), m_points.back()) <= 1e-9)
            m_points.pop_back();
        // With two points left there is nothing to run round, and SolveCyclic needs three rows at
        // least; the curve is then built as an open one.
        closed = closed && m_points.size() > 2;
        // Returning here leaves m_breaks empty, which is what IsValid reports.
        if (m_points.size() < 2)
            return;
        // Taken before the first point is appended again below, so n stays the count of distinct
        // stations and of unknown slopes.
        const size_t n = m_points.size();
        const size_t segments = closed ? n : n - 1;
        m_breaks.assign(1, 0.0);
        std::vector<double> h(segments);
        // The breaks are the running sum of the chords: points (0,0), (3,4), (3,10) have chords 5
        // and 6 and breaks 0, 5, 11. The modulo closes the last segment of a closed curve.
        for (size_t i = 0; i < segments; ++i) {
            h[i] = Distance(m_points[i], m_points[(i + 1) % n]);
            m_breaks.push_back(m_breaks.back() + h[i]);
        }
        // Lets slope and At read point i + 1 on the closing segment without wrapping.
        if (closed)
            m_points.push_back(m_points.front());
        const auto slope = [&](size_t i) { // the chord's slope of segment i
            const gePoint3& p = m_points[i];
            const gePoint3& q = m_points[i + 1];
            return Vec{(q.x - p.x) / h[i], (q.y - p.y) / h[i], (q.z - p.z) / h[i]};
        };
        // The derivatives at the fit points: h(i) m(i-1) + 2 (h(i-1) + h(i)) m(i) + h(i-1) m(i+1) =
        // 3 (h(i) d(i-1) + h(i-1) d(i)), d the chords' slopes.
        const size_t unknowns = n;
        std::vector<double> below(unknowns), diagonal(unknowns), above(unknowns);
        std::vector<Vec> right(unknowns);
        // Fills row i for a point between two segments; before is the segment that ends at it,
        // passed in because it wraps round on a closed curve.
        const auto interior = [&](size_t i, size_t before) {
            below[i] = h[i];
            diagonal[i] = 2.0 * (h[before] + h[i]);
            above[i] = h[before];
            const Vec d0 = slope(before), d1 = slope(i);
            for (int c = 0; c < 3; ++c)
                right[i][c] = 3.0 * (h[i] * d0[c] + h[before] * d1[c]);
        };
        if (closed) {
            // For point 0 the segment before is number n - 1, the closing one.
            for (size_t i = 0; i < n; ++i)
                interior(i, (i + n - 1) % n);
            m_slopes = SolveCyclic(below, diagonal, above, right);
        } else {
            // Rows 0 and n - 1 have a segment on one side alone and are filled by end below. With
            // two points this loop does nothing.
            for (size_t i = 1; i + 1 < n; ++i)
                interior(i, i - 1);
            const auto end = [&](size_t i, const DxfPoint& tangent, size_t segment, bool first) {
                const gePoint3 t = P3(tangent);
                const double length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                // The off-diagonal entries stay 0, so the row simply reads slope = unit tangent.
                // The tangent's length is dropped and its direction alone counts.
                if (length > 1e-12) {
                    diagonal[i] = 1.0;
                    right[i] = Vec{t.x / length, t.y / length, t.z / length};
                    return;
                }
                // Second derivative 0 at the end comes to 2 m(end) + m(neighbour) = 3 d. Two
                // points without tangents get both slopes equal to the chord's, hence a straight
                // line.
                diagonal[i] = 2.0;
                (first ? above : below)[i] = 1.0;
                const Vec d = slope(segment);
                for (int c = 0; c < 3; ++c)
                    right[i][c] = 3.0 * d[c];
            };
            end(0, e.startTangent, 0, true);
            end(n - 1, e.endTangent, n - 2, false);
            m_slopes = Solve(below, diagonal, above, right);
        }
    }
    // Must hold before At is called, which reads the breaks and slopes unchecked.
    bool IsValid() const { return m_breaks.size() >= 2 && m_breaks.back() > 0.0; }
    const std::vector<double>& Breaks() const { return m_breaks; }
    gePoint3 At(double s) const
    {
        // The segment is the one before the first break beyond s. With breaks 0, 5, 11, s = 5
        // gives segment 1; s = 11 finds no such break, and the min keeps it in segment 1 too. s
        // must not lie below the first break, as the subtraction would then wrap.
        const size_t i = std::min<size_t>(std::upper_bound(m_breaks.begin(), m_breaks.end(), s) - m_breaks.begin(),
                                          m_breaks.size() - 1) -
                         1;
        const double h = m_breaks[i + 1] - m_breaks[i];
        const double t = std::clamp((s - m_breaks[i]) / h, 0.0, 1.0), t2 = t * t, t3 = t2 * t;
        // The cubic Hermite basis. The slopes are derivatives by chord length while t runs from 0
        // to 1, so h10 and h11 are multiplied by h below.
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        const gePoint3& p = m_points[i];
        const gePoint3& q = m_points[i + 1];
        const Vec& m0 = m_slopes[i];
        // A closed curve has one slope fewer than points: its last segment ends with slope 0
        // again. On an open curve the modulo changes nothing.
        const Vec& m1 = m_slopes[(i + 1) % m_slopes.size()];
        return {h00 * p.x + h10 * h * m0[0] + h01 * q.x + h11 * h * m1[0],
                h00 * p.y + h10 * h * m0[1] + h01 * q.y + h11 * h * m1[1],
                h00 * p.z + h10 * h * m0[2] + h01 * q.z + h11 * h * m1[2]};
    }

private:
    using Vec = std::array<double, 3>;
    static double Distance(const gePoint3& p, const gePoint3& q)
    {
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
    // A tridiagonal system (row i: below m(i-1) + diagonal m(i) + above m(i+1)), diagonally
    // dominant, by elimination.
    static std::vector<Vec> Solve(const std::vector<double>& below, std::vector<double> diagonal,
                                  const std::vector<double>& above, std::vector<Vec> right)
    {
        // diagonal and right are taken by value because the elimination overwrites them. below[0]
        // and above[n - 1] are not read. There is no pivoting, so the rows must keep the dominance
        // named above.
        const size_t n = diagonal.size();
        for (size_t i = 1; i < n; ++i) {
            const double w = below[i] / diagonal[i - 1];
            diagonal[i] -= w * above[i - 1];
            for (int c = 0; c < 3; ++c)
                right[i][c] -= w * right[i - 1][c];
        }
        std::vector<Vec> x(n);
        // Back substitution from the last row up; the test decrements the unsigned index after
        // comparing, so row 0 is still handled and the loop ends without wrapping.
        for (size_t i = n; i-- > 0;)
            for (int c = 0; c < 3; ++c)
                x[i][c] = (right[i][c] - (i + 1 < n ? above[i] * x[i + 1][c] : 0.0)) / diagonal[i];
        return x;
    }
    // The same with the corners below[0] (row 0, column n-1) and above[n-1] (row n-1, column 0),
    // by the Sherman-Morrison formula.
    static std::vector<Vec> SolveCyclic(const std::vector<double>& below, const std::vector<double>& diagonal,
                                        const std::vector<double>& above, const std::vector<Vec>& right)
    {
        const size_t n = diagonal.size();
        // The matrix is split into a plain tridiagonal one and a product of two vectors holding
        // the corners. With gamma the negated diagonal entry, the first inner entry becomes twice
        // the original and cannot cancel to 0.
        const double corner0 = below[0], cornerN = above[n - 1], gamma = -diagonal[0];
        std::vector<double> inner = diagonal;
        inner[0] -= gamma;
        inner[n - 1] -= cornerN * corner0 / gamma;
        std::vector<double> sub = below, super = above;
        sub[0] = 0.0;
        super[n - 1] = 0.0;
        std::vector<Vec> x = Solve(sub, inner, super, right);
        // The same correction column serves x, y and z, so it is held three times over and solved
        // by the same routine.
        std::vector<Vec> u(n, Vec{0.0, 0.0, 0.0});
        u[0] = Vec{gamma, gamma, gamma};
        u[n - 1] = Vec{cornerN, cornerN, cornerN};
        const std::vector<Vec> z = Solve(sub, inner, super, u);
        // x solves the system without its corners and z is the answer to the correction column;
        // taking away the right multiple of z, per coordinate, restores the corners.
        for (int c = 0; c < 3; ++c) {
            const double factor =
                (x[0][c] + corner0 * x[n - 1][c] / gamma) / (1.0 + z[0][c] + corner0 * z[n - 1][c] / gamma);
            for (size_t i = 0; i < n; ++i)
                x[i][c] -= factor * z[i][c];
        }
        return x;
    }

    // Of a closed curve the first point stands here again at the end, which m_slopes does not
    // repeat.
    std::vector<gePoint3> m_points;
    std::vector<double> m_breaks;
    std::vector<Vec> m_slopes;
};

// Measured in x and y alone: a curve's departure in z does not lead to finer sampling.
double DistanceToChord(const gePoint3& p, const gePoint3& a, const gePoint3& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Happens where a piece of the curve starts and ends at the same place; the distance to that
    // point then still shows that the piece is not flat.
    if (length2 == 0.0)
        return std::hypot(p.x - a.x, p.y - a.y);
    // The clamp measures to the chord's ends and not to its endless line. For the chord (0,0) to
    // (10,0), the point (12,0) is 2 away, so a curve that overshoots and turns back is split.
    const double s = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + s * dx), p.y - (a.y + s * dy));
}

// Samples the curve between a and b until every chord stays within the deviation.
template <class Curve> void Subdivide(const Curve& curve, double a, double b, const gePoint3& pa, const gePoint3& pb,
                                      double deviation, int depth, std::vector<gePoint3>& out)
{
    // Three probes, because the middle of an S-shaped piece can lie right on the chord. pa may
    // refer into out itself: it must not be read after the first push_back, which can move the
    // vector's storage.
    const gePoint3 q1 = curve(a + (b - a) * 0.25), mid = curve((a + b) / 2.0), q3 = curve(a + (b - a) * 0.75);
    const bool flat = DistanceToChord(q1, pa, pb) <= deviation && DistanceToChord(mid, pa, pb) <= deviation &&
                      DistanceToChord(q3, pa, pb) <= deviation;
    // Adds the end of the piece alone, so the caller has to put the curve's first point into out.
    // At the sample limit, pieces still pending add their end points without splitting further.
    if (flat || depth >= 24 || out.size() >= kMostSamples) {
        out.push_back(pb);
        return;
    }
    // The first half goes first, which keeps the points in curve order.
    Subdivide(curve, a, (a + b) / 2.0, pa, mid, deviation, depth + 1, out);
    Subdivide(curve, (a + b) / 2.0, b, mid, pb, deviation, depth + 1, out);
}

// The text of an MTEXT without its formatting codes: paragraphs become line breaks.
std::u16string PlainText(const std::string& utf8, bool formatted)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t length = 1;
        // Decodes one UTF-8 character by its lead byte. The bounds tests keep the reads inside a
        // string that ends in mid-character.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            code = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
                   (utf8[i + 3] & 0x3Fu);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            length = 2;
        }
        // Text that is not formatted keeps its backslashes and braces as they are.
        if (formatted && code == '\\' && i + 1 < utf8.size()) {
            const char next = utf8[i + 1];
            if (next == 'P' || next == 'n') {
                out += u'\n';
                i += 2;
                continue;
            }
            if (next == '\\' || next == '{' || next == '}') {
                out += char16_t(next);
                i += 2;
                continue;
            }
            // A code with an argument runs to its semicolon; the others are two characters.
            const size_t semicolon = utf8.find(';', i);
            // For an \H code, \H2.5;Wall leaves Wall; with no semicolon in the rest of the text,
            // just the code's two characters are skipped.
            i = (std::string("fFcCHTQWApL").find(next) != std::string::npos && semicolon != std::string::npos)
                    ? semicolon + 1
                    : i + 2;
            continue;
        }
        // Bare braces group formatting and print nothing; escaped ones were written out above.
        if (formatted && (code == '{' || code == '}')) {
            ++i;
            continue;
        }
        // The output holds one 16-bit unit a character, and DrawText makes one glyph of each;
        // characters from 0x10000 up are left out.
        if (code < 0x10000)
            out += char16_t(code);
        i += length;
    }
    return out;
}

} // namespace

// What an entity inherits from the inserts around it. identity has to agree with transform: Draw
// trusts it to pass coordinates on untransformed.
struct ExSimpleView::Context {
    odaTransform transform;
    bool identity = true;
    std::string layer; // the insert's layer, which entities on layer "0" take
    int depth = 0;
};

ExSimpleView::ExSimpleView(const DxfDrawing& drawing, OdGiConveyorGeometryDumper& dumper, double deviation,
                           bool lenient, std::vector<odaAuditReport>& reports, size_t workBudget)
    : m_drawing(drawing), m_dumper(dumper), m_deviation(deviation), m_lenient(lenient), m_reports(reports),
      m_budget(workBudget)
{
}

ExSimpleView::~ExSimpleView() = default;

bool ExSimpleView::Update()
{
    Context top;
    // A scale other than 1 becomes the outermost transform, so that block contents and model space
    // are scaled alike. It stays a similarity, under which Draw still hands over circles and arcs.
    if (m_scale != 1.0) {
        top.transform.a = top.transform.d = top.transform.zScale = m_scale;
        top.identity = false;
    }
    for (const DxfEntity& entity : m_drawing.entities)
        if (!Draw(entity, top))
            return false;
    // Ends the contour the last entity may have left open; a walk that failed does not get here.
    m_dumper.FlushContour();
    return true;
}

// The limit is tested here alone. Points of sampled curves and glyph outlines are added to m_work
// directly, so an excess from them shows at the next entity or array cell.
bool ExSimpleView::Spend(size_t work)
{
    m_work += work;
    if (m_work <= m_budget)
        return true;
    m_failure = "The drawing expands beyond " + std::to_string(m_budget) + " entities and points";
    return false;
}

// True means to go on without this insert, false to end the walk. A strict run fails here; a
// lenient one records a report and, if warn is set, also asks the user, whose refusal ends the
// import.
bool ExSimpleView::Refuse(const DxfEntity& entity, const std::string& value, const std::string& validation, bool warn)
{
    const std::string name = "INSERT of \"" + entity.block + "\" on layer \"" + entity.layer + "\"";
    if (!m_lenient) {
        m_failure = name + ": " + value;
        return false;
    }
    m_reports.push_back(odaAuditReport{true, name, value, validation, "Insert left out"});
    if (warn && ShowMessage(value + "\n\nDo you want to continue processing the file ?", MB_YESNO | MB_ICONWARNING,
                            "Warning!") != IDYES) {
        m_failure = "The import was stopped at a warning";
        return false;
    }
    return true;
}

bool ExSimpleView::Draw(const DxfEntity& e, const Context& context)
{
    // Arrays of nested inserts multiply: a small file can ask for more geometry than any machine
    // holds, so the walk has a budget of entities and points.
    if (!Spend(1 + e.vertices.size() + e.fitPoints.size()))
        return false;
    // An entity on layer "0" in a block inserted on "Walls" is drawn on "Walls". In model space
    // the context's layer is empty and "0" stays "0".
    m_dumper.SetCurrentLayer(e.layer == "0" && !context.layer.empty() ? context.layer : e.layer);
    const odaTransform& t = context.transform;
    const gePoint3 normal = P3(e.normal);
    const DxfObjectAxes axes = ArbitraryAxes(normal);
    const auto world = [&](const gePoint3& p) { return t.Apply(p); };
    // Takes points not yet transformed and overwrites them with the transformed ones, so a list
    // must go through it once.
    const auto emit = [&](std::vector<gePoint3>& points) {
        for (gePoint3& p : points)
            p = world(p);
        m_work += points.size();
        m_dumper.SimplifiedPolyline(points);
    };
    // A circular arc of object coordinates, sampled: for transforms that do not keep circles.
    const auto sampledArc = [&](const gePoint3& centre, double radius, double start, double sweep) {
        // The radius is taken at its size after the transform, since the deviation applies to the
        // result.
        const size_t steps = StepsFor(radius * LargestStretch(t), sweep, m_deviation);
        std::vector<gePoint3> points;
        for (size_t i = 0; i <= steps; ++i) {
            const double a = start + sweep * double(i) / double(steps);
            points.push_back(
                ToWorld(axes, normal, {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z}));
        }
        emit(points);
    };
    switch (e.kind) {
    case DxfEntity::Line: {
        std::vector<gePoint3> points{P3(e.a), P3(e.b)};
        emit(points);
        break;
    }
    case DxfEntity::Circle: {
        // The centre is in object coordinates and has to reach world axes before the transform.
        // Under a similarity the radius scales with it; under an uneven stretch the circle turns
        // into an ellipse and is sampled.
        const gePoint3 centre = ToWorld(axes, normal, P3(e.a));
        if (context.identity)
            m_dumper.Circle(centre, e.radius, normal);
        else if (t.IsSimilarity())
            m_dumper.Circle(world(centre), e.radius * t.Scale(), normal);
        else
            sampledArc(P3(e.a), e.radius, 0.0, 2.0 * M_PI);
        break;
    }
    case DxfEntity::Arc: {
        const double start = e.startAngle * kDegree;
        // An arc runs anticlockwise from start to end. From 350 to 10 degrees the difference is
        // -340, and adding a turn gives 20. Equal angles, or a difference of 360, give a full
        // circle.
        double sweep = std::fmod((e.endAngle - e.startAngle) * kDegree, 2.0 * M_PI);
        if (sweep <= 0.0)
            sweep += 2.0 * M_PI;
        const gePoint3 c = P3(e.a);
        if (context.identity) {
            const gePoint3 direction = ToWorld(axes, normal, {std::cos(start), std::sin(start), 0.0});
            const gePoint3 centre = ToWorld(axes, normal, c);
            m_dumper.ArcByCentre(centre, e.radius, normal, direction, sweep);
        } else if (t.IsSimilarity()) {
            // Start, middle and end are transformed as points and fix the arc by themselves, so no
            // angle or sweep has to be converted.
            const auto at = [&](double a) {
                return world(ToWorld(axes, normal, {c.x + e.radius * std::cos(a), c.y + e.radius * std::sin(a), c.z}));
            };
            m_dumper.Arc3Points(at(start), at(start + sweep / 2.0), at(start + sweep));
        } else {
            sampledArc(c, e.radius, start, sweep);
        }
        break;
    }
    case DxfEntity::LwPolyline: {
        // Without bulges there are just straight segments, which remain straight under any of
        // these transforms, so they can take the short route too.
        const bool hasBulges =
            std::any_of(e.vertices.begin(), e.vertices.end(), [](const DxfVertex& v) { return v.bulge != 0.0; });
        if (context.identity || t.IsSimilarity() || !hasBulges) {
            std::vector<odaBulgeVertex> vertices;
            for (const DxfVertex& v : e.vertices)
                vertices.push_back({{v.point.x, v.point.y}, v.bulge});
            // A plane other than the drawing's own (up or down) is placed as seen from above.
            const bool flat = std::fabs(axes.x.z) < 1e-9 && std::fabs(axes.y.z) < 1e-9;
            if (!flat)
                for (odaBulgeVertex& v : vertices) {
                    const gePoint3 w = ToWorld(axes, normal, {v.point.x, v.point.y, e.elevation});
                    v.point = {w.x, w.y};
                }
            // Vertices of a tilted plane went through ToWorld above, so they are handed over with
            // the upward normal and not the entity's own.
            const gePoint3 up(0.0, 0.0, 1.0);
            m_dumper.PolylineWithBulges(vertices, e.closed, flat ? normal : up, e.elevation,
                                        context.identity ? nullptr : &t);
            break;
        }
        // Bulges under a stretch: every segment sampled.
        std::vector<gePoint3> points;
        const size_t n = e.vertices.size();
        // A closed polyline has one segment more, back to its first vertex. The test for 0 keeps n
        // - 1 from wrapping on an empty one.
        const size_t segments = e.closed ? n : (n == 0 ? 0 : n - 1);
        for (size_t i = 0; i < segments; ++i) {
            const DxfPoint& p = e.vertices[i].point;
            const DxfPoint& q = e.vertices[(i + 1) % n].point;
            const double bulge = e.vertices[i].bulge;
            // The start is added once; after that each segment adds what follows its own start.
            if (points.empty())
                points.push_back(ToWorld(axes, normal, {p.x, p.y, e.elevation}));
            if (bulge == 0.0) {
                points.push_back(ToWorld(axes, normal, {q.x, q.y, e.elevation}));
                continue;
            }
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            // A bulge is the tangent of a quarter of the sweep, positive for anticlockwise. From
            // (0,0) to (2,0) with bulge 1 the sweep is pi, the radius 1 and the centre (1,0); the
            // arc starts at angle pi and passes (1,-1).
            const double sweep = 4.0 * std::atan(bulge);
            const double radius = chord / (2.0 * std::sin(std::fabs(sweep) / 2.0));
            const double mx = (p.x + q.x) / 2.0, my = (p.y + q.y) / 2.0;
            // The signed distance from the chord's middle to the centre, counted to the left of
            // the direction of travel. A negative bulge turns the sign, and so does a sweep beyond
            // half a turn, through the cosine.
            const double towards = radius * std::cos(sweep / 2.0) * (bulge > 0.0 ? 1.0 : -1.0);
            const double cx = mx - towards * (q.y - p.y) / chord, cy = my + towards * (q.x - p.x) / chord;
            const double start = std::atan2(p.y - cy, p.x - cx);
            const size_t steps = StepsFor(radius * LargestStretch(t), sweep, m_deviation);
            for (size_t k = 1; k <= steps; ++k) {
                const double a = start + sweep * double(k) / double(steps);
                points.push_back(
                    ToWorld(axes, normal, {cx + radius * std::cos(a), cy + radius * std::sin(a), e.elevation}));
            }
        }
        emit(points);
        if (e.closed)
            m_dumper.FlushContour();
        break;
    }
    case DxfEntity::Polyline3d: {
        std::vector<gePoint3> points;
        for (const DxfVertex& v : e.vertices)
            points.push_back(P3(v.point));
        // The dumper gets a bare list of points here, so closing means repeating the first one.
        if (e.closed && !points.empty())
            points.push_back(points.front());
        emit(points);
        break;
    }
    case DxfEntity::Face: {
        std::vector<gePoint3> vertices;
        // The face list holds the number of corners and then their indices: four corners give 4,
        // 0, 1, 2, 3.
        std::vector<int> faces{static_cast<int>(e.vertices.size())};
        for (const DxfVertex& v : e.vertices) {
            faces.push_back(static_cast<int>(vertices.size()));
            vertices.push_back(world(P3(v.point)));
        }
        m_dumper.Shell(vertices, faces);
        break;
    }
    case DxfEntity::Ellipse: {
        const gePoint3 c = P3(e.a), major = P3(e.b);
        const double a = std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
        // An ellipse without a major axis or with a ratio of 0 or less is passed over without a
        // report.
        if (!(a > 0.0) || !(e.ratio > 0.0))
            break;
        const gePoint3 n = Unit(normal);
        // The normal has unit length, so with the major axis at right angles to it this vector is
        // as long as the major axis; the ratio is applied to the sine below.
        const gePoint3 minorDir = Cross(n, major);
        double sweep = e.endAngle - e.startAngle;
        // Equal parameters mean a full ellipse, and the cap below keeps the curve from running
        // over itself.
        while (sweep <= 0.0)
            sweep += 2.0 * M_PI;
        sweep = std::min(sweep, 2.0 * M_PI);
        // The ellipse is a circle of radius a pressed together in one direction, so steps fine
        // enough for that circle are fine enough here.
        const size_t steps = StepsFor(a * LargestStretch(t), sweep, m_deviation);
        std::vector<gePoint3> points;
        for (size_t i = 0; i <= steps; ++i) {
            const double u = e.startAngle + sweep * double(i) / double(steps);
            const double cu = std::cos(u), su = std::sin(u) * e.ratio;
            points.push_back({c.x + major.x * cu + minorDir.x * su, c.y + major.y * cu + minorDir.y * su,
                              c.z + major.z * cu + minorDir.z * su});
        }
        emit(points);
        break;
    }
    case DxfEntity::Spline: {
        // Four pieces a knot span at least, so that no turn of the curve is skipped.
        const auto sample = [&](const auto& at, const std::vector<double>& breaks) {
            // The curve is transformed before it is measured, so the deviation holds in the output
            // and not in block units. It also means that the finished points go straight to the
            // dumper: emit would transform them twice.
            const auto curve = [&](double u) { return world(at(u)); };
            // The three probes can miss the farthest point of a piece; half the deviation leaves
            // room for that.
            const double deviation = 0.5 * m_deviation;
            std::vector<gePoint3> points{curve(breaks.front())};
            for (size_t i = 0; i + 1 < breaks.size(); ++i)
                for (int k = 0; k < 4; ++k) {
                    const double a = breaks[i] + (breaks[i + 1] - breaks[i]) * k / 4.0;
                    // The last quarter ends on the break itself and not on a computed value, so
                    // the pieces meet without a rounding gap.
                    const double b = k == 3 ? breaks[i + 1] : breaks[i] + (breaks[i + 1] - breaks[i]) * (k + 1) / 4.0;
                    Subdivide(curve, a, b, points.back(), curve(b), deviation, 0, points);
                }
            m_work += points.size();
            m_dumper.SimplifiedPolyline(points);
        };
        // Control points take precedence: fit points are used when there are no others.
        if (e.vertices.empty() && !e.fitPoints.empty()) {
            const FitSpline fit(e);
            if (fit.IsValid())
                sample([&](double s) { return fit.At(s); }, fit.Breaks());
            else
                m_reports.push_back(odaAuditReport{true, "SPLINE on layer \"" + e.layer + "\"",
                                                   std::to_string(e.fitPoints.size()) + " distinct fit points",
                                                   "two fit points or more", "Entity left out"});
            break;
        }
        const Nurbs nurbs(e);
        std::vector<gePoint3> points;
        if (!nurbs.IsValid()) {
            // Without a usable knot vector the control polygon is the best there is.
            for (const DxfVertex& v : e.vertices)
                points.push_back(P3(v.point));
        } else {
            sample([&](double u) { return nurbs.At(u); }, nurbs.Breaks());
            break;
        }
        emit(points);
        break;
    }
    case DxfEntity::Text:
    case DxfEntity::MText: DrawText(e, context); break;
    case DxfEntity::Hatch: {
        if (odaIgnoreHatching)
            break;
        for (const DxfHatchEdge& edge : e.edges) {
            // Edges of a type other than 1 are drawn as circular arcs.
            if (edge.type == 1) {
                std::vector<gePoint3> points{ToWorld(axes, normal, P3(edge.start)),
                                             ToWorld(axes, normal, P3(edge.end))};
                emit(points);
                continue;
            }
            double sweep = (edge.endAngle - edge.startAngle) * kDegree;
            while (sweep <= 0.0)
                sweep += 2.0 * M_PI;
            // Clockwise, from 30 to 90 degrees, therefore runs from -30 to -90: both the start and
            // the sweep change sign.
            const double start = edge.startAngle * kDegree;
            // A clockwise edge gives its angles as seen from below.
            sampledArc(P3(edge.centre), edge.radius, edge.anticlockwise ? start : -start,
                       edge.anticlockwise ? sweep : -sweep);
        }
        break;
    }
    case DxfEntity::Insert: return DrawInsert(e, context);
    }
    return true;
}

bool ExSimpleView::DrawInsert(const DxfEntity& e, const Context& context)
{
    const DxfBlock* block = m_drawing.FindBlock(e.block);
    if (!block)
        return Refuse(e, "The block \"" + e.block + "\" is missing", "a block of the drawing", true);
    // The stack holds the blocks being drawn right now, so a block may be inserted many times side
    // by side, but not within itself, directly or through others.
    if (std::find(m_blockStack.begin(), m_blockStack.end(), e.block) != m_blockStack.end())
        return Refuse(e, "The block \"" + e.block + "\" inserts itself", "a block that does not insert itself", false);
    // The texts below spell out 16 and have to change together with kMaxInsertDepth.
    if (context.depth >= kMaxInsertDepth)
        return Refuse(e, "The block \"" + e.block + "\" is nested deeper than 16", "at most 16 nested inserts", false);
    // Resolved here so that nested inserts on layer "0" hand the outermost named layer on down.
    const std::string layer = e.layer == "0" && !context.layer.empty() ? context.layer : e.layer;
    const gePoint3 normal = P3(e.normal);
    const DxfObjectAxes axes = ArbitraryAxes(normal);
    // The insert's plane as seen from above: only the drawing's own plane, up or down, is kept.
    odaTransform plane;
    if (std::fabs(axes.x.z) < 1e-9 && std::fabs(axes.y.z) < 1e-9) {
        plane.a = axes.x.x;
        plane.b = axes.y.x;
        plane.c = axes.x.y;
        plane.d = axes.y.y;
    }
    const gePoint3 at = ToWorld(axes, normal, P3(e.a));
    const double angle = e.startAngle * kDegree;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // A count of 0 or less draws one cell.
    const int columns = std::clamp(e.columns, 1, 10000), rows = std::clamp(e.rows, 1, 10000);
    // The way out of the loops is the going flag and not a return, so that the pop below always
    // matches this push.
    m_blockStack.push_back(e.block);
    bool going = true;
    for (int row = 0; row < rows && going; ++row)
        for (int column = 0; column < columns && going; ++column) {
            // Each cell costs, so that an array of an empty block ends too.
            if (!Spend(1)) {
                going = false;
                break;
            }
            // Maps the block's base point onto the cell's offset, which turns with the insert but
            // is not scaled. With scale 2, 90 degrees, base (1,0) and column 1 at spacing 10, e is
            // 0 and f is 10 - 2 = 8, and the base point lands at (0,10).
            odaTransform local; // placing the block's base point and the array's cell
            local.a = cs * e.scale.x;
            local.b = -sn * e.scale.y;
            local.c = sn * e.scale.x;
            local.d = cs * e.scale.y;
            const double ox = column * e.columnSpacing, oy = row * e.rowSpacing;
            local.e = cs * ox - sn * oy - (local.a * block->base.x + local.b * block->base.y);
            local.f = sn * ox + cs * oy - (local.c * block->base.x + local.d * block->base.y);
            local.zScale = e.scale.z;
            local.dz = -e.scale.z * block->base.z;
            // The order matters: scale, turn and cell offset first, then the insert's plane. The
            // insertion point is added last because it is in world axes already; the surrounding
            // transform follows below.
            odaTransform place = plane.After(local);
            place.e += at.x;
            place.f += at.y;
            place.dz += at.z;
            Context inner;
            inner.transform = context.transform.After(place);
            // An insert that neither moves, turns nor scales its block keeps the direct route for
            // circles and arcs.
            inner.identity = inner.transform.IsIdentity();
            inner.layer = layer;
            inner.depth = context.depth + 1;
            for (const DxfEntity& entity : block->entities)
                if (!Draw(entity, inner)) {
                    going = false;
                    break;
                }
        }
    m_blockStack.pop_back();
    return going;
}

void ExSimpleView::DrawText(const DxfEntity& e, const Context& context)
{
    // radius holds the text height here; a text with no height has no outline to draw.
    if (e.text.empty() || !(e.radius > 0.0))
        return;
    std::string face = "DejaVu Sans";
    // The font is looked up by the file's name without folder and extension: arial.ttf asks for
    // arial. Of several styles with the same name the last one with a file counts.
    for (const auto& [name, file] : m_drawing.styles)
        if (name == e.style && !file.empty())
            face = std::filesystem::path(file).stem().string();
    // A reference into the cache: the fallback below is stored under the face that was asked for,
    // so a face that fails is not tried again for each text.
    std::unique_ptr<txtTtfFont>& font = m_fonts[face];
    if (!font) {
        font = std::make_unique<txtTtfFont>(txtLogFont::ForFace(face, false, false));
        if (font->HasFailed())
            font = std::make_unique<txtTtfFont>(txtLogFont::ForFace("DejaVu Sans", false, false));
    }
    if (font->HasFailed())
        return;
    // Set for each text, because one cached font serves texts of different heights.
    font->SetSize(e.radius);
    const gePoint3 normal = P3(e.normal);
    const DxfObjectAxes axes = ArbitraryAxes(normal);
    // The insertion point of a TEXT is in object coordinates, that of an MTEXT in world
    // coordinates.
    const gePoint3 origin = e.kind == DxfEntity::Text ? ToWorld(axes, normal, P3(e.a)) : P3(e.a);
    const double angle = e.startAngle * kDegree;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const std::u16string text = PlainText(e.text, e.kind == DxfEntity::MText);
    // The outlines in the text's own axes first: the first baseline at y 0, lines 1.5 heights
    // apart; then placed by the text's alignment on its box.
    std::vector<std::vector<gePoint2>> outlines;
    double x = 0.0, y = 0.0, width = 0.0;
    int lines = 1;
    std::unique_ptr<txtChar> previous;
    for (char16_t code : text) {
        if (code == u'\n') {
            x = 0.0;
            y -= 1.5 * e.radius;
            ++lines;
            // The first glyph of a new line is made without a predecessor.
            previous.reset();
            continue;
        }
        std::unique_ptr<txtChar> glyph = font->CreateChar(code, previous.get());
        // A character without a glyph takes no room, and the glyph before it stays the predecessor
        // of the next.
        if (!glyph)
            continue;
        // A glyph's outline stands about the middle of its advance.
        const double middle = x + glyph->GetAdvance() / 2.0;
        if (const kdContourGroup* outline = glyph->GetOutline())
            for (const kdContour* contour : outline->GetContourList()) {
                std::vector<gePoint2> polygon;
                const int count = contour->GetPolyline(polygon, m_deviation);
                // A count below 0 is treated as no points.
                polygon.resize(size_t(std::max(count, 0)));
                for (gePoint2& p : polygon)
                    p = {p.x + middle, p.y + y};
                outlines.push_back(std::move(polygon));
            }
        x += glyph->GetAdvance();
        width = std::max(width, x);
        previous = std::move(glyph);
    }
    // The height from the top of the first line to the last baseline: three lines of height 10
    // give 10 + 2 x 15 = 40.
    const double h = e.radius, block = h + (lines - 1) * 1.5 * h;
    // Shifts the text as one piece by its widest line; shorter lines keep their common left edge.
    const double dx = -width * e.alignColumn / 2.0;
    // With that block of 40, top moves the text by -10, middle by 10 and bottom by 30, which
    // brings the last baseline from -30 to 0.
    const double dy = e.alignRow == 0 ? 0.0 : e.alignRow == 3 ? -h : e.alignRow == 2 ? -h + block / 2.0 : -h + block;
    for (const std::vector<gePoint2>& outline : outlines) {
        std::vector<gePoint3> points;
        for (const gePoint2& p : outline) {
            const double px = p.x + dx, py = p.y + dy;
            // The alignment shift is in already, so the text turns about its insertion point and
            // not about its corner; the insert's transform comes last.
            points.push_back(context.transform.Apply(
                gePoint3(origin.x + cs * px - sn * py, origin.y + sn * px + cs * py, origin.z)));
        }
        m_work += points.size();
        m_dumper.SimplifiedPolyline(points);
        // Ends each outline by itself, so that the next glyph or hole does not continue it.
        m_dumper.FlushContour();
    }
}
