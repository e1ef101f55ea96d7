// Band boundaries and key nodes built from a curve's tolerance parts.
#include <gtest/gtest.h>

#include <cmath>

#include "offset/apx/ApxBand.h"
#include "offset/apx/ApxRun.h"

using namespace apx;

namespace {

std::unique_ptr<ApxCurve> MakeCurve(const std::vector<Point>& points, bool closed, double left, double right)
{
    auto c = std::make_unique<ApxCurve>(closed);
    for (const Point& p : points)
        c->AppendVertex(p.x, p.y);
    EXPECT_TRUE(CleanCurve(*c));
    ComputeTangents(*c);
    c->leftTolerance = left, c->rightTolerance = right;
    const TPartCurve view{c->Sentinel(), closed, left, right, c->meanSegmentLength};
    EXPECT_TRUE(buildTParts(view));
    repairCollapsedStrips(view);
    BuildBoundary(*c, SideLeft);
    BuildBoundary(*c, SideRight);
    BuildKeyNodes(*c, true);
    return c;
}

const std::vector<Point> kLine{{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {1, 0}};
const std::vector<Point> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

TEST(ApxBand, NodeOffsetsAndReferences)
{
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
        EXPECT_EQ(curve->leftBoundary[i].end, kSquare[(i + 1) % 4]);
    }
}

TEST(ApxBand, ConvexCornersOfAnUnequalBandGetThreeNodes)
{
    // Anticlockwise square: left turns, the right (outer) side is convex; right is the wider limit.
    auto curve = MakeCurve(kSquare, true, 0.05, -0.2);
    ASSERT_EQ(curve->nodes.size(), 12u);
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_EQ(curve->nodes[i].vertex, curve->nodes[i + 2].vertex);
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
    const double x = 0.015; // a tenth of the band
    for (size_t i = 1; i < curve->nodes.size(); ++i) {
        if (curve->nodes[i].vertex == curve->nodes[i - 1].vertex)
            continue;
        EXPECT_LE(std::fabs(curve->nodes[i].offset - curve->nodes[i - 1].offset), x + 1e-12);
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
            // Inner points on the circle of radius 0.1 about the corner; the chords keep close to
            // it (the point count rounds the sagitta's step up, so within twice 1% of the band).
            for (const Point& q : p.points)
                EXPECT_NEAR(distance(p.vertex->point(), q), 0.1, 1e-12);
            std::vector<Point> chain{p.start};
            chain.insert(chain.end(), p.points.begin(), p.points.end());
            chain.push_back(p.end);
            const Point c = p.vertex->point();
            for (size_t k = 0; k + 1 < chain.size(); ++k)
                EXPECT_LE(0.1 - distance(c, 0.5 * (chain[k] + chain[k + 1])), 2 * s);
        }
    EXPECT_EQ(polylines, 4);
}
