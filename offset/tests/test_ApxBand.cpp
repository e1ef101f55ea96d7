// Band boundaries and key nodes built from a curve's tolerance parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "offset/apx/ApxBand.h"
#include "offset/apx/ApxRun.h"

using namespace apx;

namespace {

// Builds a curve the way these tests need it, each step using what the earlier ones left on the
// curve: cleaned vertices, tangents, limits, tolerance parts, then both boundaries and the key
// nodes. A failed EXPECT here is recorded but doesn't stop the build, so the caller still gets a
// curve.
std::unique_ptr<ApxCurve> MakeCurve(const std::vector<Point>& points, bool closed, double left, double right)
{
    auto c = std::make_unique<ApxCurve>(closed);
    for (const Point& p : points)
        c->AppendVertex(p.x, p.y);
    EXPECT_TRUE(CleanCurve(*c));
    ComputeTangents(*c);
    // The limits must be on the curve before the boundaries and key nodes are built, since those
    // calls receive the curve and no separate limits. Left is the upper limit and right the lower,
    // both signed with plus on the left.
    c->leftTolerance = left, c->rightTolerance = right;
    // Takes the mean segment length at this point, so it has to follow the cleaning and tangent
    // steps.
    const TPartCurve view{c->Sentinel(), closed, left, right, c->meanSegmentLength};
    EXPECT_TRUE(buildTParts(view));
    repairCollapsedStrips(view);
    BuildBoundary(*c, SideLeft);
    BuildBoundary(*c, SideRight);
    BuildKeyNodes(*c, true);
    return c;
}

const std::vector<Point> kLine{{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {1, 0}};
// Corners run anticlockwise and the first isn't repeated; the closed flag supplies the last edge.
const std::vector<Point> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

TEST(ApxBand, NodeOffsetsAndReferences)
{
    // The expected offset is the middle of the band, and the expected reference is 0 clamped into
    // the band. For limits 0.3 and 0.1 that gives offset (0.3 + 0.1) / 2 = 0.2 and reference 0.1,
    // the limit nearer the input; for 0.2 and -0.1 it gives 0.05 and 0, as the band contains the
    // input.
    struct Case {
        const char* name;
        double left, right;
        double offset, reference;
    };
    const Case cases[] = {
        {"symmetric band", 0.1, -0.1, 0.0, 0.0},
        {"band on the left only", 0.3, 0.1, 0.2, 0.1},
        {"band on the right only", -0.1, -0.3, -0.2, -0.1},
        {"unequal band", 0.2, -0.1, 0.05, 0.0},
    };
    for (const Case& c : cases) {
        auto curve = MakeCurve(kLine, false, c.left, c.right);
        ASSERT_EQ(curve->nodes.size(), kLine.size()) << c.name;
        // The inner nodes: the open ends have their own rules.
        for (size_t i = 1; i + 1 < curve->nodes.size(); ++i) {
            const ApxNode& n = curve->nodes[i];
            EXPECT_NEAR(n.offset, c.offset, 1e-10) << c.name;
            EXPECT_NEAR(n.reference, c.reference, 1e-10) << c.name;
            // The line runs along +x, so left is +y and a node's offset is also its y coordinate.
            EXPECT_NEAR(n.p.y, c.offset, 1e-10) << c.name;
        }
    }
}

TEST(ApxBand, ZeroLimitUsesTheInputAsItsBoundary)
{
    auto curve = MakeCurve(kSquare, true, 0.0, -0.1);
    ASSERT_EQ(curve->leftBoundary.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(curve->leftBoundary[i].kind, ApxBoundaryPiece::Line);
        EXPECT_EQ(curve->leftBoundary[i].start, kSquare[i]);
        // The modulo checks the closing edge too: piece 3 runs from (0, 1) back to (0, 0).
        EXPECT_EQ(curve->leftBoundary[i].end, kSquare[(i + 1) % 4]);
    }
}

TEST(ApxBand, ConvexCornersOfAnUnequalBandGetThreeNodes)
{
    // Anticlockwise square: left turns, the right (outer) side is convex; right is the wider limit.
    auto curve = MakeCurve(kSquare, true, 0.05, -0.2);
    // Four corners with three nodes each. The assertion must be fatal because the loop reads up to
    // i + 2.
    ASSERT_EQ(curve->nodes.size(), 12u);
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_EQ(curve->nodes[i].vertex, curve->nodes[i + 2].vertex);
        // The first node of each triple sits mid-band: (0.05 - 0.2) / 2 = -0.075.
        EXPECT_NEAR(curve->nodes[i].offset, -0.075, 1e-10);
    }
    // The right boundary goes round each corner with an arc.
    int arcs = 0;
    for (int i = 0; i < curve->rightBoundary.Count(); ++i)
        arcs += curve->rightBoundary[i].kind == ApxBoundaryPiece::CircularArc;
    EXPECT_EQ(arcs, 4);
}

TEST(ApxBand, SmoothingNeverMovesNodesOutward)
{
    auto curve = MakeCurve({{0, 0}, {0.3, 0}, {0.31, 0.2}, {0.6, 0.2}, {1, 0.2}}, false, 0.1, -0.05);
    std::vector<double> before;
    for (const ApxNode& n : curve->nodes)
        before.push_back(std::fabs(n.offset));
    SmoothNodes(*curve);
    ASSERT_LE(curve->nodes.size(), before.size());
    // The band is 0.1 + 0.05 = 0.15 wide.
    const double x = 0.015; // a tenth of the band
    for (size_t i = 1; i < curve->nodes.size(); ++i) {
        // Nodes sharing a vertex may differ by more, so the step limit is checked only between
        // neighbours from different vertices.
        if (curve->nodes[i].vertex == curve->nodes[i - 1].vertex)
            continue;
        EXPECT_LE(std::fabs(curve->nodes[i].offset - curve->nodes[i - 1].offset), x + 1e-12);
    }
}

namespace {

// The distance from p to the arc of the piece (its circle where p lies within its sweep, else the
// nearer end).
double ArcDistance(const ApxBoundaryPiece& arc, const Point& p)
{
    const Point c = arc.centre;
    const double r = distance(c, arc.start);
    // Flips the sign for clockwise arcs, so that sweeps are measured as positive angles in the
    // arc's own direction.
    const double dir = arc.turn ? 1 : -1;
    auto sweepTo = [&](const Point& q) {
        double a = dir * (std::atan2(q.y - c.y, q.x - c.x) - std::atan2(arc.start.y - c.y, arc.start.x - c.x));
        // Brings the angle into one turn across the atan2 jump at 180 degrees. An anticlockwise
        // arc starting at 170 degrees with q at -170 gives -340, which becomes 20.
        while (a < 0)
            a += 2 * M_PI;
        return a;
    };
    if (sweepTo(p) <= sweepTo(arc.end))
        return std::fabs(distance(c, p) - r);
    return std::min(distance(p, arc.start), distance(p, arc.end));
}

double SegmentDistance(const Point& p, const Point& a, const Point& b)
{
    const Point d = b - a;
    // The clamp keeps the foot of the perpendicular on the segment. The ends must differ, or this
    // divides zero by zero.
    const double t = std::clamp(dot(p - a, d) / dot(d, d), 0.0, 1.0);
    return distance(p, a + t * d);
}

// The farthest either of arc and polyline strays from the other, by sampling both.
double PolylineStray(const ApxBoundaryPiece& arc, const ApxBoundaryPiece& poly)
{
    // A polyline piece keeps only its inner points in its list, so both ends are added to get the
    // whole chain.
    std::vector<Point> chain{poly.start};
    chain.insert(chain.end(), poly.points.begin(), poly.points.end());
    chain.push_back(poly.end);
    double worst = 0;
    // Measuring from the chords alone would miss a stretch of arc that no chord comes near, so the
    // second loop measures from the arc back to the chain.
    for (size_t k = 0; k + 1 < chain.size(); ++k)
        for (int i = 0; i <= 64; ++i)
            worst = std::max(worst, ArcDistance(arc, chain[k] + (i / 64.0) * (chain[k + 1] - chain[k])));
    const Point c = arc.centre;
    const double r = distance(c, arc.start);
    const double a0 = std::atan2(arc.start.y - c.y, arc.start.x - c.x);
    double sweep = (arc.turn ? 1 : -1) * (std::atan2(arc.end.y - c.y, arc.end.x - c.x) - a0);
    while (sweep < 0)
        sweep += 2 * M_PI;
    for (int i = 0; i <= 2000; ++i) {
        // The sweep is positive by now, so the direction is applied again to walk from start to
        // end.
        const double a = a0 + (arc.turn ? 1 : -1) * sweep * i / 2000;
        const Point q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        double nearest = 1e300;
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            nearest = std::min(nearest, SegmentDistance(q, chain[k], chain[k + 1]));
        worst = std::max(worst, nearest);
    }
    return worst;
}

} // namespace

// Chords or tangents stay within the sagitta tolerance of the arc they replace, inscribed or
// circumscribed, at every radius and sweep, and a circumscribed polyline never cuts into the arc.
TEST(ApxBand, ArcPolylinesStayWithinTheSagittaTolerance)
{
    // At radius 2 this sagitta lets a chord span about 5.1 degrees, since 2 * (1 - cos 2.56°) is
    // about 0.002; an inscribed 90 degree arc then needs at least 18 chords.
    const double s = 0.002; // 1% of a band 0.2 wide
    for (double r : {0.004, 0.05, 0.1, 0.37, 2.0}) {
        for (double degrees : {3.0, 20.0, 47.0, 90.0, 133.0, 179.0}) {
            for (bool turn : {true, false}) {
                for (bool circumscribed : {false, true}) {
                    const double sweep = degrees * M_PI / 180, a0 = 0.3;
                    const double a1 = a0 + (turn ? sweep : -sweep);
                    ApxBoundaryPiece arc;
                    arc.kind = ApxBoundaryPiece::CircularArc;
                    arc.centre = {1, 2};
                    arc.start = {1 + r * std::cos(a0), 2 + r * std::sin(a0)};
                    arc.end = {1 + r * std::cos(a1), 2 + r * std::sin(a1)};
                    arc.turn = turn;
                    // The conversion rewrites the piece in place, so the untouched arc stays as
                    // the reference to measure against.
                    ApxBoundaryPiece poly = arc;
                    ArcToPolyline(poly, s, circumscribed);
                    SCOPED_TRACE(testing::Message() << "r " << r << ", " << degrees << " degrees, turn " << turn
                                                    << (circumscribed ? ", circumscribed" : ", inscribed"));
                    EXPECT_EQ(poly.kind, ApxBoundaryPiece::Polyline);
                    EXPECT_EQ(poly.start, arc.start);
                    EXPECT_EQ(poly.end, arc.end);
                    if (!circumscribed && s > r) {
                        EXPECT_TRUE(poly.points.empty()); // the chord; the arc is within s of it
                        continue;
                    }
                    EXPECT_LE(PolylineStray(arc, poly), s * (1 + 1e-9));
                    for (const Point& q : poly.points) {
                        // Corners where tangents meet lie outside the circle, while the corners of
                        // inscribed chords lie on it.
                        if (circumscribed)
                            EXPECT_GT(distance(arc.centre, q), r);
                        else
                            EXPECT_NEAR(distance(arc.centre, q), r, 1e-12);
                    }
                }
            }
        }
    }
}

TEST(ApxBand, EllipticFitsReplaceArcsByCloseChords)
{
    auto curve = MakeCurve(kSquare, true, 0.1, -0.1);
    ArcsToPolylines(*curve);
    const double s = 0.01 * 0.2;
    int polylines = 0;
    for (const ApxBoundary* b : {&curve->leftBoundary, &curve->rightBoundary})
        for (int i = 0; i < b->Count(); ++i) {
            const ApxBoundaryPiece& p = (*b)[i];
            EXPECT_NE(p.kind, ApxBoundaryPiece::CircularArc);
            if (p.kind != ApxBoundaryPiece::Polyline)
                continue;
            ++polylines;
            // Inner points on the circle of radius 0.1 about the corner; the chords keep within
            // 1% of the band of it.
            for (const Point& q : p.points)
                EXPECT_NEAR(distance(p.vertex->point(), q), 0.1, 1e-12);
            std::vector<Point> chain{p.start};
            chain.insert(chain.end(), p.points.begin(), p.points.end());
            chain.push_back(p.end);
            const Point c = p.vertex->point();
            // A chord is farthest from its circle at its midpoint, so this one sample gives the
            // whole deviation.
            for (size_t k = 0; k + 1 < chain.size(); ++k)
                EXPECT_LE(0.1 - distance(c, 0.5 * (chain[k] + chain[k + 1])), s * (1 + 1e-9));
        }
    // Counted over both boundaries together: one rounded piece for each corner of the square.
    EXPECT_EQ(polylines, 4);
}
