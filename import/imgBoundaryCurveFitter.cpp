/*
 * Turns the pixel outline of a traced boundary into a contour of lines and cubic curves. Fit gives
 * the outline to a BoundaryFit, whose Run first builds running sums and reach tables, then finds a
 * polygon, optionally shifts its vertices, rounds corners and merges neighbouring curves, and at
 * last emits spans. Each stage reads the members the one before it filled, so their order is
 * fixed. When a stage gives up or memory runs out, Fit falls back to FitPolyline, which only joins
 * nearly straight neighbours. The adapter class passes its calls on to a fitter it owns.
 */
#include "import/imgBoundaryCurveFitter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "foundation/ge/geBezier2.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryTracer.h"

namespace {

// Twice the signed area of the triangle spanned by a and b. It is zero for parallel vectors and
// its sign tells to which side b turns from a; the reach, bend and distance tests below rest on
// that sign.
double Cross(const gePoint2& a, const gePoint2& b) { return a.x * b.y - a.y * b.x; }
double Dot(const gePoint2& a, const gePoint2& b) { return a.x * b.x + a.y * b.y; }

// Sums of x', y', x'y', x'^2 and y'^2 over a run of outline points, x' and y' measured from the
// outline's first point.
struct Sums {
    double x = 0, y = 0, xy = 0, xx = 0, yy = 0;
    Sums operator-(const Sums& o) const { return {x - o.x, y - o.y, xy - o.xy, xx - o.xx, yy - o.yy}; }
    Sums operator+(const Sums& o) const { return {x + o.x, y + o.y, xy + o.xy, xx + o.xx, yy + o.yy}; }
};

// One merged or smoothed curve of a polygon vertex.
struct Curve {
    gePoint2 start, control1, control2, end;
    gePoint2 corner; // the vertex of a smooth curve, the tangents' meeting point of a merged one
    // Each control point lies this fraction of the way from its end of the curve to the corner: 0
    // is the end itself, 1 the corner.
    double alpha = 0;
    double penalty = 0;
};

struct Vertex {
    gePoint2 position;
    bool smooth = false;
    bool merged = false;
    Curve smoothCurve;
    Curve mergedCurve;
    // The last three fields describe the path from vertex 0 to this one. The span that ends here
    // covers the vertices predecessor + 1 up to this one.
    double penalty = 0;
    int segments = 0;
    int predecessor = -1;

    bool HasCurve() const { return smooth || merged; }
    // Meaningful only when HasCurve is true. The merged curve comes first because it also stands
    // for the vertices before this one that it swallowed.
    const Curve& GetCurve() const { return merged ? mergedCurve : smoothCurve; }
};

// The working state of one fit.
class BoundaryFit {
public:
    explicit BoundaryFit(const imgBoundary& boundary) : m_hole(boundary.IsHole()), m_points(boundary.GetPoints()) {}

    std::unique_ptr<kdContour> Run(bool adjust, bool smooth, bool merge)
    {
        m_n = static_cast<int>(m_points.size());
        if (m_n <= 2)
            return nullptr;
        BuildSums();
        CalculateReach();
        if (!FindPolygon())
            return nullptr;
        if (adjust)
            AdjustVertices();
        MakeVertexList();
        if (m_vertices.empty())
            return nullptr;
        if (smooth) {
            SmoothCorners();
            // Merging works on the smooth curves alone, so it has nothing to join unless the
            // corners were smoothed first.
            if (merge)
                MergeCurves();
        }
        return MakeContour();
    }

private:
    // Point i, for i up to twice round the outline.
    int X(int i) const { return m_twice[size_t(i)].x; }
    int Y(int i) const { return m_twice[size_t(i)].y; }

    void BuildSums()
    {
        // The points twice over, so that runs past the last point need no division.
        m_twice.clear();
        m_twice.reserve(2 * size_t(m_n) + 1);
        m_twice.insert(m_twice.end(), m_points.begin(), m_points.end());
        m_twice.insert(m_twice.end(), m_points.begin(), m_points.end());
        // One more copy of the first point, because CalculateReach looks at the step from index 2n
        // - 1 to 2n.
        m_twice.push_back(m_points.front());
        // Entry i holds the sums over points 0 .. i - 1, so entry 0 is zero and entry n covers the
        // whole outline.
        m_sums.assign(size_t(m_n) + 1, Sums{});
        const double x0 = m_points[0].x, y0 = m_points[0].y;
        for (int i = 0; i < m_n; ++i) {
            const double x = m_points[size_t(i)].x - x0, y = m_points[size_t(i)].y - y0;
            const Sums& s = m_sums[size_t(i)];
            m_sums[size_t(i) + 1] = {s.x + x, s.y + y, s.xy + x * y, s.xx + x * x, s.yy + y * y};
        }
    }

    // The sums over points a .. b (a < n, b may reach past n - 1 and wrap) and their count.
    Sums RunSums(int a, int b, int& count) const
    {
        if (b < m_n) {
            count = b - a + 1;
            return m_sums[size_t(b) + 1] - m_sums[size_t(a)];
        }
        // With n = 10, a run from 8 to 12 has 5 points: 8 and 9 come from entry 10 less entry 8,
        // and 0, 1 and 2 from entry 3.
        count = b - a + 1;
        return m_sums[size_t(m_n)] - m_sums[size_t(a)] + m_sums[size_t(b - m_n) + 1];
    }

    // For each point the farthest point a straight segment from it may reach, then the clip table.
    void CalculateReach()
    {
        m_reach.assign(size_t(m_n), 0);
        // The step from each point to the next, twice round: its direction as a bit (+x 1, -x 2,
        // +y 4, -y 8).
        std::vector<uint8_t> stepBits(2 * size_t(m_n));
        for (int i = 0; i < 2 * m_n; ++i) {
            const int dx = X(i + 1) - X(i), dy = Y(i + 1) - Y(i);
            // Steps are taken to run along one axis: dx decides whenever it is not zero, and dy is
            // looked at only after that.
            stepBits[size_t(i)] = uint8_t(dx > 0 ? 1 : dx < 0 ? 2 : dy > 0 ? 4 : 8);
        }
        // Goes from the last point to the first, because each point's walk is limited by the reach
        // already found for the point after it.
        for (int j = m_n - 1; j >= 0; --j) {
            int directions = stepBits[size_t(j)];
            // Two vectors bounding the cone of directions a straight segment from point j may
            // still take. While they are zero both cross products are zero and every direction
            // passes.
            int64_t c0x = 0, c0y = 0, c1x = 0, c1y = 0;
            int last = j + 1;
            // The run's last index is lowered to the reach of the next point in the end, so the
            // walk need not go beyond it.
            int limit = j + m_n - 1; // a run holds fewer than n points
            if (j < m_n - 1) {
                int next = m_reach[size_t(j) + 1];
                // Reaches are stored modulo n, so a smaller index has wrapped: with n = 10 and j =
                // 7, a stored 1 for point 8 means 11.
                if (next < j + 1)
                    next += m_n;
                limit = std::min(limit, next);
            }
            const int64_t x0 = X(j), y0 = Y(j);
            while (last < limit) {
                const int p = last + 1;
                directions |= stepBits[size_t(last)];
                // All four bits are set: the run has stepped in every axis direction and no longer
                // counts as straight.
                if (directions == 15)
                    break;
                const int64_t cx = X(p) - x0, cy = Y(p) - y0;
                if (c0x * cy - c0y * cx < 0 || c1x * cy - c1y * cx > 0)
                    break;
                // Points at most one unit away in both axes do not narrow the cone. For the point
                // (3, 0) the bounds become (2, -1) and (2, 1), so (3, 1) would still pass, while
                // (3, 2) gives 2 * 2 - 1 * 3 = 1 > 0 and ends the run.
                if (cx > 1 || cx < -1 || cy > 1 || cy < -1) {
                    const int64_t sx = (cy > 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                    const int64_t sy = (cx < 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                    const int64_t o0x = cx + sx, o0y = cy + sy;
                    // A bound is replaced only when the new one is at least as tight, so the cone
                    // never widens.
                    if (c0x * o0y - c0y * o0x >= 0) {
                        c0x = o0x;
                        c0y = o0y;
                    }
                    const int64_t tx = (cy < 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                    const int64_t ty = (cx > 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                    const int64_t o1x = cx + tx, o1y = cy + ty;
                    if (c1x * o1y - c1y * o1x <= 0) {
                        c1x = o1x;
                        c1y = o1y;
                    }
                }
                last = p;
            }
            m_reach[size_t(j)] = last % m_n;
        }
        m_clip.assign(size_t(m_n), 0);
        for (int k = 0; k < m_n; ++k) {
            // A polygon segment from k may go only as far as a run that starts one point earlier
            // and ends one point later is still straight. If point 2 reaches 8, the segment from 3
            // may end at 7 at the latest. The next point is put in where the result would be k
            // itself.
            int c = ((m_reach[size_t((k - 1 + m_n) % m_n)] - 1) % m_n + m_n) % m_n;
            if (c == k)
                c += 1;
            m_clip[size_t(k)] = c;
        }
    }

    // A clip value not above k has wrapped past the end of the outline, so each i up to n is
    // within reach. The direct neighbour i = k + 1 passes in either case.
    bool Allowed(int k, int i) const { return m_clip[size_t(k)] >= i || m_clip[size_t(k)] <= k; }

    // Chord length times the root mean square distance of the run's points from the line through
    // the chord's midpoint along the chord, taken from the sums without visiting the points. For
    // (0, 0), (1, 0), (1, 1), (2, 1) the cross products are 0, 1, -1, 0, so q is 0.5 and the
    // penalty about 0.71.
    double Penalty(int i, int j) const
    {
        int m = 0;
        const Sums s = RunSums(i, j, m);
        const double x0 = m_points[0].x, y0 = m_points[0].y;
        const double px = (X(i) + X(j)) / 2.0 - x0, py = (Y(i) + Y(j)) / 2.0 - y0;
        const double dx = X(j) - X(i), dy = Y(j) - Y(i);
        const double a = (s.xx - 2 * px * s.x) / m + px * px;
        const double b = (s.xy - px * s.y - py * s.x) / m + px * py;
        const double c = (s.yy - 2 * py * s.y) / m + py * py;
        const double q = dy * dy * a - 2 * dx * dy * b + dx * dx * c;
        // Rounding can push q slightly below zero, where the square root would give no number.
        return q < 0 ? 0.0 : std::sqrt(q);
    }

    // The polygon of fewest segments, least penalty among those, from point 0 round to point n.
    bool FindPolygon()
    {
        std::vector<int> segments(size_t(m_n) + 1, 0), predecessor(size_t(m_n) + 1, -1);
        std::vector<double> penalty(size_t(m_n) + 1, 0.0);
        for (int i = 1; i <= m_n; ++i) {
            int best = INT_MAX;
            int k = i - 1;
            // Finds the fewest segments first and leaves k just before the earliest start allowed,
            // so the loop below weighs only k + 1 .. i - 1.
            for (; k >= 0 && Allowed(k, i); --k)
                best = std::min(best, segments[size_t(k)] + 1);
            if (best == INT_MAX)
                return false;
            double bestPenalty = std::numeric_limits<double>::infinity();
            int chosen = -1;
            for (int c = i - 1; c > k; --c) {
                if (segments[size_t(c)] + 1 != best)
                    continue;
                const double value = penalty[size_t(c)] + Penalty(c, i);
                // The strict comparison keeps the later start on a tie, since c runs downwards.
                if (chosen < 0 || value < bestPenalty) {
                    bestPenalty = value;
                    chosen = c;
                }
            }
            segments[size_t(i)] = best;
            penalty[size_t(i)] = bestPenalty;
            predecessor[size_t(i)] = chosen;
        }
        m_polygon.clear();
        // Walks back from point n, which is point 0 again and so is not stored itself. The list
        // ends with 0 and is then reversed, which makes point 0 the first vertex of each polygon.
        for (int v = predecessor[size_t(m_n)]; v >= 0; v = v > 0 ? predecessor[size_t(v)] : -1)
            m_polygon.push_back(v);
        if (m_polygon.empty() || m_polygon.back() != 0)
            return false;
        std::reverse(m_polygon.begin(), m_polygon.end());
        m_positions.resize(m_polygon.size());
        for (size_t j = 0; j < m_polygon.size(); ++j)
            m_positions[j] = gePoint2(X(m_polygon[j]), Y(m_polygon[j]));
        return true;
    }

    // The centre and unit direction of the best line through the points of polygon segment j
    // (from vertex j to the next), in coordinates from the outline's first point.
    void SegmentLine(size_t j, gePoint2& centre, gePoint2& direction) const
    {
        const int a = m_polygon[j];
        // The last segment closes the polygon: it runs to index n, the first point again.
        const int b = j + 1 < m_polygon.size() ? m_polygon[j + 1] : m_n;
        int m = 0;
        const Sums s = RunSums(a, b, m);
        const double cx = s.x / m, cy = s.y / m;
        const double va = s.xx / m - cx * cx, vb = s.xy / m - cx * cy, vc = s.yy / m - cy * cy;
        // The larger eigenvalue of the 2 x 2 covariance matrix; its eigenvector is the direction
        // in which the points spread most. Of the two rows that yield this vector, the one with
        // the larger diagonal entry is used, because the other may be close to zero.
        const double lambda = (va + vc + std::sqrt((va - vc) * (va - vc) + 4 * vb * vb)) / 2;
        gePoint2 d =
            std::abs(vc - lambda) < std::abs(va - lambda) ? gePoint2(-vb, va - lambda) : gePoint2(vc - lambda, -vb);
        const double length = std::sqrt(d.x * d.x + d.y * d.y);
        // Points spread alike in all directions have no best line. The zero direction then adds
        // nothing to the sums in AdjustVertices.
        direction = length < 1e-6 ? gePoint2(0, 0) : gePoint2(d.x / length, d.y / length);
        centre = gePoint2(cx, cy);
    }

    // Moves each vertex within its pixel's half-unit square to where the two lines of best fit of
    // its segments pass closest.
    void AdjustVertices()
    {
        const size_t m = m_polygon.size();
        std::vector<gePoint2> centres(m), directions(m);
        for (size_t j = 0; j < m; ++j)
            SegmentLine(j, centres[j], directions[j]);
        const double x0 = m_points[0].x, y0 = m_points[0].y;
        for (size_t jj = m; jj-- > 0;) {
            const size_t before = (jj + m - 1) % m;
            const gePoint2 s(X(m_polygon[jj]) - x0, Y(m_polygon[jj]) - y0);
            // Q(w) = sum over both lines of (n . w + K)^2 with n = (dy, -dx), K = cross(d, c - s).
            double a00 = 0, a01 = 0, a11 = 0, b0 = 0, b1 = 0, c = 0;
            for (size_t l : {before, jj}) {
                const gePoint2& d = directions[l];
                const double k = Cross(d, centres[l] - s);
                a00 += d.y * d.y;
                a01 -= d.x * d.y;
                a11 += d.x * d.x;
                b0 += k * d.y;
                b1 -= k * d.x;
                c += k * k;
            }
            const auto q = [&](double u, double v) {
                return a00 * u * u + 2 * a01 * u * v + a11 * v * v + 2 * b0 * u + 2 * b1 * v + c;
            };
            // For two unit directions this is the squared sine of the angle between the lines.
            // Nearly parallel lines have no usable crossing, so the vertex stays on its outline
            // point.
            const double det = a00 * a11 - a01 * a01;
            if (std::abs(det) < 1e-14)
                continue;
            double u = (-b0 * a11 + b1 * a01) / det;
            double v = (-b1 * a00 + b0 * a01) / det;
            // The crossing lies outside the square, so the least value on offer is sought among
            // the centre, the corners and the lowest point of each side. Starting from the centre
            // means the result is never worse than not moving. The negated test also catches
            // values that are not numbers.
            if (!(std::abs(u) <= 0.5 && std::abs(v) <= 0.5)) {
                double best = q(0, 0);
                u = 0;
                v = 0;
                const auto offer = [&](double cu, double cv) {
                    if (!(std::abs(cu) <= 0.5 && std::abs(cv) <= 0.5))
                        return;
                    const double value = q(cu, cv);
                    if (value < best) {
                        best = value;
                        u = cu;
                        v = cv;
                    }
                };
                offer(-0.5, -0.5);
                offer(0.5, -0.5);
                offer(0.5, 0.5);
                offer(-0.5, 0.5);
                // With u held at a side of the square, q is a parabola in v whose lowest point is
                // where a01 * u + a11 * v + b1 = 0; offer drops it when it falls beyond the side's
                // ends.
                if (a11 >= 1e-14)
                    for (double cu : {-0.5, 0.5})
                        offer(cu, -(a01 * cu + b1) / a11);
                if (a00 >= 1e-14)
                    for (double cv : {-0.5, 0.5})
                        offer(-(a01 * cv + b0) / a00, cv);
            }
            m_positions[jj] = gePoint2(X(m_polygon[jj]) + u, Y(m_polygon[jj]) + v);
        }
    }

    void MakeVertexList()
    {
        const size_t m = m_positions.size();
        m_vertices.assign(m, Vertex{});
        for (size_t j = 0; j < m; ++j) {
            // A hole's vertices are taken backwards, so its contour runs the opposite way round
            // from the order of its points.
            m_vertices[j].position = m_positions[m_hole ? m - 1 - j : j];
            m_vertices[j].predecessor = int(j) - 1; // every vertex its own span until curves merge
        }
    }

    const gePoint2& At(size_t j) const { return m_vertices[j % m_vertices.size()].position; }

    void SmoothCorners()
    {
        const size_t m = m_vertices.size();
        const double cornerLimit = GetTraceCornerLimit();
        // Counts from 1 to m and wraps, so that i - 1 never falls below zero; vertex 0 is handled
        // last.
        for (size_t i = 1; i <= m; ++i) {
            const gePoint2& p = At(i - 1);
            const gePoint2& v = At(i);
            const gePoint2& q = At(i + 1);
            const double length = std::abs(q.x - p.x) + std::abs(q.y - p.y);
            if (!(length > 0))
                continue;
            const double t = std::abs(Cross(v - p, q - v)) / length;
            // Sharper or larger corners give a larger alpha. For (0, 0), (4, 0), (4, 4), t is 16 /
            // 8 = 2 and alpha 0.67, a curve at the default limit of 1; with sides of 10, t is 5
            // and alpha 1.07, so the corner stays.
            double alpha = t > 1 ? 4 * (t - 1) / (3 * t) : 0.0;
            if (alpha > cornerLimit)
                continue;
            // Clamped only after the limit test, so a limit above 1 lets more corners through but
            // no control point goes past the vertex.
            alpha = std::clamp(alpha, 0.55, 1.0);
            const double f = (1 + alpha) / 2;
            const gePoint2 control1 = p + (v - p) * f;
            const gePoint2 control2 = q + (v - q) * f;
            const gePoint2 trial[4] = {p, control1, control2, q};
            const gePoint2 middle = BezierPointAt(trial, 0.5);
            // A curve whose middle would pass more than 3 units from the vertex cuts off too much,
            // and the corner is kept.
            if ((v - middle).lengthSquared() > 9)
                continue;
            Vertex& vertex = m_vertices[i % m];
            vertex.smooth = true;
            // The curve runs between the midpoints of the two edges, so the curves of neighbouring
            // vertices meet on their shared edge without a gap.
            vertex.smoothCurve = Curve{(p + v) * 0.5, control1, control2, (v + q) * 0.5, v, alpha, 0.0};
        }
    }

    // Twice the signed area between the chord and the corner; its sign is the direction in which
    // the curve turns.
    static double Bend(const Curve& curve) { return Cross(curve.end - curve.start, curve.corner - curve.start); }

    static double FirstParallel(const gePoint2* cubic, const gePoint2& direction, bool& found)
    {
        // The caller must look at found before using the answer, which means nothing when no
        // parallel tangent exists.
        double t[2];
        const int count = BezierParamsParallelTo(cubic, direction, t);
        found = count > 0;
        return count > 1 ? std::min(t[0], t[1]) : t[0];
    }

    // Vertices i + 1 .. j as one curve: the curve and its penalty, or false.
    bool TryMerge(size_t i, size_t j, Curve& result) const
    {
        const double tolerance = GetTracePixelTolerance();
        // All curves must turn the same way as the first: a product below zero means a change from
        // left to right, which the merged curve does not follow.
        const double bend0 = m_vertices[i + 1].smooth ? Bend(m_vertices[i + 1].smoothCurve) : 0.0;
        for (size_t k = i + 1; k <= j; ++k) {
            if (!m_vertices[k].smooth || Bend(m_vertices[k].smoothCurve) * bend0 < 0)
                return false;
        }
        const gePoint2 ei = At(i + 1) - At(i);
        const double cos179 = std::cos(179.0 * gePi / 180.0);
        // The turn from the first edge to any later one may not pass 179 degrees, since near a
        // half turn the end tangents become parallel and meet nowhere useful.
        for (size_t k = i + 2; k <= j; ++k) {
            const gePoint2 ek = At(k + 1) - At(k);
            if (Dot(ei, ek) < ei.length() * ek.length() * cos179)
                return false;
        }
        const Curve& first = m_vertices[i + 1].smoothCurve;
        const Curve& last = m_vertices[j].smoothCurve;
        const gePoint2 p0 = first.start, p3 = last.end;
        const gePoint2 d0 = At(i + 1) - p0, d3 = At(j) - p3;
        const double denominator = Cross(d0, d3);
        if (std::abs(denominator) < 1e-14)
            return false;
        // The point where the tangents at both ends meet. Parallel tangents were refused above,
        // and a flat triangle is refused next because its area becomes a divisor.
        const gePoint2 o = p0 + d0 * (Cross(p3 - p0, d3) / denominator);
        const double triangle = std::abs(Cross(o - p0, p3 - p0)) / 2;
        if (triangle < 1e-14)
            return false;
        // The area to preserve: first the polygon through the curves' end points, then for each
        // curve the piece between it and its chord, which is 0.3 * alpha * (4 - alpha) times its
        // triangle.
        double shoelace = 0;
        gePoint2 previous = p0;
        for (size_t k = i + 1; k <= j; ++k) {
            const gePoint2& next = m_vertices[k].smoothCurve.end;
            shoelace += Cross(previous, next);
            previous = next;
        }
        shoelace += Cross(previous, p0);
        double area = std::abs(shoelace / 2);
        for (size_t k = i + 1; k <= j; ++k) {
            const Curve& c = m_vertices[k].smoothCurve;
            area += std::abs(0.3 * c.alpha * (4 - c.alpha) * Bend(c) / 2);
        }
        // Solves the same area formula for alpha, so that the merged curve encloses what the
        // separate ones did. With a triangle of 10 and an area of 5.25, r is 1.75 and alpha 0.5,
        // and 0.3 * 0.5 * 3.5 * 10 is 5.25 again. Above 4 there is no real solution.
        const double r = 10 * area / (3 * triangle);
        if (r > 4)
            return false;
        const double alpha = 2 - std::sqrt(4 - r);
        const gePoint2 cubic[4] = {p0, p0 + (o - p0) * alpha, p3 + (o - p3) * alpha, p3};
        double penalty = 0;
        const double toleranceSquared = tolerance * tolerance;
        // For each polygon edge inside the run, the point where the curve runs parallel to it must
        // lie over that edge and within the tolerance. The squared distance goes into the penalty.
        for (size_t k = i + 1; k < j; ++k) {
            const gePoint2 a = At(k), b = At(k + 1);
            bool found = false;
            const double t = FirstParallel(cubic, b - a, found);
            if (!found)
                return false;
            const gePoint2 point = BezierPointAt(cubic, t);
            double s = 0;
            if (!gePoint2::projectsOntoSegment(point, a, b, &s))
                return false;
            const double d2 = (point - (a + (b - a) * s)).lengthSquared();
            if (d2 > toleranceSquared)
                return false;
            penalty += d2;
        }
        for (size_t k = i + 1; k <= j; ++k) {
            const Curve& c = m_vertices[k].smoothCurve;
            const gePoint2 chord = c.end - c.start;
            const double chordLength = chord.length();
            if (chordLength < 1e-7)
                return false;
            bool found = false;
            const double t = FirstParallel(cubic, chord, found);
            if (!found)
                return false;
            const gePoint2 point = BezierPointAt(cubic, t);
            // A point at the height above the chord that the old curve reaches at its middle, 0.75
            // * alpha of the corner's height.
            const gePoint2 g = c.start + (c.corner - c.start) * (0.75 * c.alpha);
            double d = Cross(chord, point - g) / chordLength;
            // Turns the sign so that a positive d lies on the corner's side. With a tolerance of
            // 0.2, a d of -0.3 refuses the merge, -0.1 adds 0.01 to the penalty and 0.3 costs
            // nothing.
            if (Cross(chord, c.corner - g) < 0)
                d = -d;
            if (d < -tolerance)
                return false;
            if (d < 0)
                penalty += d * d;
        }
        result = Curve{cubic[0], cubic[1], cubic[2], cubic[3], o, alpha, penalty};
        return true;
    }

    // For each vertex in turn, finds the path from vertex 0 with the fewest spans and then the
    // least penalty, building on the finished results of earlier vertices. Vertex 0 is the fixed
    // start, so it is never merged with others.
    void MergeCurves()
    {
        const size_t m = m_vertices.size();
        m_vertices[0].segments = 0;
        m_vertices[0].penalty = 0;
        m_vertices[0].predecessor = -1;
        for (size_t j = 1; j < m; ++j) {
            Vertex& vj = m_vertices[j];
            vj.segments = m_vertices[j - 1].segments + 1;
            vj.penalty = m_vertices[j - 1].penalty;
            vj.predecessor = int(j) - 1;
            // Starts at j - 2, since a span from j - 1 is the vertex's own curve set above. The
            // first merge that fails ends the search, and longer runs are not tried.
            for (size_t i = j - 1; i-- > 0;) {
                Curve candidate;
                if (!TryMerge(i, j, candidate))
                    break;
                const Vertex& vi = m_vertices[i];
                const int segments = vi.segments + 1;
                const double penalty = vi.penalty + candidate.penalty;
                if (segments < vj.segments || (segments == vj.segments && penalty < vj.penalty)) {
                    vj.predecessor = int(i);
                    vj.segments = segments;
                    vj.penalty = penalty;
                    vj.merged = true;
                    vj.mergedCurve = candidate;
                }
            }
        }
    }

    std::unique_ptr<kdContour> MakeContour() const
    {
        const size_t m = m_vertices.size();
        std::vector<size_t> listed;
        // Follows the chosen path back to vertex 0. Vertices it skips lie inside a merged curve
        // and get no span of their own.
        for (int v = int(m) - 1; v >= 0; v = m_vertices[size_t(v)].predecessor) {
            listed.push_back(size_t(v));
            if (v == 0)
                break;
        }
        std::reverse(listed.begin(), listed.end());
        if (listed.size() < 3)
            return nullptr;
        auto contour = std::make_unique<kdContour>(0.0);
        const auto point = [](const gePoint2& p) { return gePoint3(p, 0.0); };
        for (size_t k = 0; k < listed.size(); ++k) {
            const Vertex& u = m_vertices[listed[(k + listed.size() - 1) % listed.size()]];
            const Vertex& v = m_vertices[listed[k]];
            // No line is needed between two curves, as they meet at an edge's midpoint. Otherwise
            // a line joins whatever ends face each other; for the first vertex u is the last one,
            // which closes the contour.
            if (!(u.HasCurve() && v.HasCurve())) {
                const gePoint2 from = u.HasCurve() ? u.GetCurve().end : u.position;
                const gePoint2 to = v.HasCurve() ? v.GetCurve().start : v.position;
                if (!contour->AppendSpan(std::make_unique<kdLineSpan>(point(from), point(to))))
                    return nullptr;
            }
            if (v.HasCurve()) {
                const Curve& c = v.GetCurve();
                // The span takes both end points before the control points, unlike the field order
                // of Curve.
                if (!contour->AppendSpan(
                        std::make_unique<kdBezierSpan>(point(c.start), point(c.end), c.control1, c.control2)))
                    return nullptr;
            }
        }
        return contour;
    }

    bool m_hole;
    // A reference, not a copy, so the boundary must outlive the fit; Fit keeps the two within one
    // call.
    const std::vector<imgBoundaryPoint>& m_points;
    std::vector<imgBoundaryPoint> m_twice;
    int m_n = 0;
    std::vector<Sums> m_sums;
    std::vector<int> m_reach, m_clip;
    std::vector<int> m_polygon;        // point indices of the polygon's vertices, from point 0
    std::vector<gePoint2> m_positions; // their positions, adjusted or not
    std::vector<Vertex> m_vertices;
};

} // namespace

imgIBoundaryCurveFitter::~imgIBoundaryCurveFitter() = default;

std::unique_ptr<kdContour> imgBoundaryCurveFitter2::FitPolyline(const imgBoundary* boundary)
{
    if (!boundary)
        return nullptr;
    std::unique_ptr<kdContour> contour = boundary->CreatePolyline();
    if (!contour)
        return nullptr;
    // Works on a copy of the pointers, because merging changes the contour's spans while the loop
    // runs.
    std::vector<kdSpan*> spans(contour->GetSpanList().begin(), contour->GetSpanList().end());
    const auto direction = [](const kdSpan* span) {
        const gePoint2 d(span->GetEnd().x - span->GetStart().x, span->GetEnd().y - span->GetStart().y);
        const double length = d.length();
        return length > 0 ? d * (1.0 / length) : d;
    };
    for (size_t i = 0; i + 1 < spans.size();) {
        kdSpan* a = spans[i];
        kdSpan* b = spans[i + 1];
        if (a->GetType() == kdSpan::TypeLine && b->GetType() == kdSpan::TypeLine) {
            const gePoint2 sum = direction(a) + direction(b);
            const gePoint2 start(a->GetStart().x, a->GetStart().y), joint(b->GetStart().x, b->GetStart().y),
                end(b->GetEnd().x, b->GetEnd().y);
            const gePoint2 nearest = start + (end - start) * gePoint2::segmentParam(joint, start, end);
            // The squared sum of two unit vectors is 2 + 2 cos of the angle between them, so 3.9
            // allows a bend of about 18 degrees. The joint must also lie within 0.4 of the line
            // that would replace both. A span without length has a zero direction and so cannot
            // pass.
            if (sum.lengthSquared() > 3.9 && (joint - nearest).lengthSquared() < 0.16 && contour->MergeSpans(a, b)) {
                i += 2; // the merged line is not compared with the span after it
                continue;
            }
        }
        ++i;
    }
    return contour;
}

std::unique_ptr<kdContour> imgBoundaryCurveFitter2::Fit(const imgBoundary* boundary, bool enable, bool adjustVertices,
                                                        bool smoothCorners, bool mergeCurves)
{
    if (!boundary)
        return nullptr;
    if (enable) {
        // Only a lack of memory is caught here; other exceptions go on to the caller.
        try {
            BoundaryFit fit(*boundary);
            if (std::unique_ptr<kdContour> contour = fit.Run(adjustVertices, smoothCorners, mergeCurves))
                return contour;
        } catch (const std::bad_alloc&) {
            // falls back to the polyline
        }
    }
    return FitPolyline(boundary);
}

// The fitter is made here, so Fit can call through it without a test for null.
imgBoundaryCurveFitterAdapter::imgBoundaryCurveFitterAdapter() : m_fitter(std::make_unique<imgBoundaryCurveFitter2>())
{
}

imgBoundaryCurveFitterAdapter::~imgBoundaryCurveFitterAdapter() = default;

std::unique_ptr<kdContour> imgBoundaryCurveFitterAdapter::Fit(const imgBoundary* boundary, bool enable,
                                                              bool adjustVertices, bool smoothCorners, bool mergeCurves)
{
    return m_fitter->Fit(boundary, enable, adjustVertices, smoothCorners, mergeCurves);
}
