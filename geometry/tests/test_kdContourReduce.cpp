#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/kdBezierSpan.h"
#include "geometry/kdContourTolerancer.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/SpanTestUtil.h"

using namespace contourtest;

namespace {

// A polyline from (0, 0) of count steps along x, every other vertex raised by the amplitude.
std::unique_ptr<kdContour> Zigzag(int count, double step, double amplitude)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveToXY(0, 0);
    for (int i = 1; i <= count; ++i)
        contour->LineToXY(i * step, i % 2 ? amplitude : 0.0);
    return contour;
}

TEST(kdContourReduce, ZigzagsWithinTheToleranceBecomeOneLineAndSharpOnesKeepTheirCorners)
{
    struct Case {
        int count;
        double step, amplitude;
        int spans;
    };
    const Case cases[] = {
        {20, 1.0, 0.1, 1},   // shallow: one line
        {20, 10.0, 2.0, 20}, // beyond the tolerance at every corner
        {20, 1.0, 0.4, 20},  // within it, but each turn exceeds the turn limit
        {100, 1.0, 0.0, 1},  // collinear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.amplitude);
        auto zigzag = Zigzag(c.count, c.step, c.amplitude);
        auto reduced = zigzag->CreateReduced(1.0);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->GetSpanCount(), c.spans);
        EXPECT_EQ(reduced->StartPoint(), zigzag->StartPoint());
        EXPECT_EQ(reduced->EndPoint(), zigzag->EndPoint());
        EXPECT_EQ(reduced->GetTolerance(), zigzag->GetTolerance());
        if (c.spans == c.count) {
            EXPECT_EQ(Vertices(*reduced), Vertices(*zigzag));
        }
    }
}

TEST(kdContourReduce, EveryDroppedVertexStaysWithinTheToleranceOfTheReducedPath)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    auto noisy = std::make_unique<kdContour>(0.001);
    noisy->MoveToXY(0, 0);
    double heading = 0.0;
    gePoint2 p(0, 0);
    for (int i = 0; i < 2000; ++i) {
        heading += noise(random) * 0.1;
        p = p + gePoint2(std::cos(heading), std::sin(heading)) * 0.2 + gePoint2(noise(random), noise(random)) * 0.01;
        noisy->LineTo2D(p);
    }
    const double tolerance = 0.05;
    auto reduced = noisy->CreateReduced(tolerance);
    ASSERT_TRUE(reduced);
    EXPECT_LT(reduced->GetSpanCount(), noisy->GetSpanCount() / 4);
    for (const kdSpan* span : noisy->GetSpanList()) {
        const gePoint2 end(span->GetEnd().x, span->GetEnd().y);
        const gePoint2 on = reduced->FindClosestPoint(end, nullptr, nullptr);
        EXPECT_LE((on - end).length(), tolerance * (1 + 1e-9));
    }
}

TEST(kdContourReduce, CornersTurnsBackAndArcsEndARun)
{
    // A right angle ends a run however large the tolerance.
    auto corner = Polyline({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}});
    auto reduced = corner->CreateReduced(100.0);
    EXPECT_TRUE(SameVertices(*reduced, {{0, 0}, {2, 0}, {2, 2}}));
    // So does a step back along the run.
    auto back = Polyline({{0, 0}, {2, 0}, {3, 0}, {1, 0}});
    EXPECT_TRUE(SameVertices(*back->CreateReduced(1.0), {{0, 0}, {3, 0}, {1, 0}}));
    // A closed square of four lines stays four lines.
    auto square = UnitSquare();
    auto four = square->CreateReduced(0.5);
    EXPECT_EQ(four->GetSpanCount(), 4);
    EXPECT_TRUE(four->IsClosed());
    EXPECT_EQ(four->GetSignedArea(), 1.0);

    // Arcs go across unchanged; a line after an arc starts a new run.
    kdContour mixed(0.001);
    mixed.AddLine2D({-2, 0}, {-1, 0});
    mixed.LineTo2D({0, 0});
    mixed.AddArc(gePoint3(0, 0, 0), gePoint3(2, 0, 0), 0.7, kdSpan::TypeLeadOutArc);
    mixed.LineTo2D({3, 0});
    mixed.LineTo2D({4, 0});
    auto kept = mixed.CreateReduced(0.1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Types(*kept), (std::vector<int>{kdSpan::TypeLine, kdSpan::TypeLeadOutArc, kdSpan::TypeLine}));
    EXPECT_EQ(Arc(kept->GetSpan(1)).GetBulge(), 0.7);
    EXPECT_TRUE(SameVertices(*kept, {{-2, 0}, {0, 0}, {2, 0}, {4, 0}}));
}

TEST(kdContourReduce, SpansOfTheirOwnKindSurviveAsThemselves)
{
    // A tab line or a curve on its own keeps its class and what it carries; a curve never joins
    // a straight run, which would only have been tested at its ends.
    kdContour contour(0.001);
    contour.AddLine2D({0, 0}, {1, 0});
    auto tab = std::make_unique<kdTabLineSpan>(gePoint3(1, 0, 0), gePoint3(1, 1, 0), 2.5);
    tab->SetRatios(0.0, 1.0);
    ASSERT_TRUE(contour.AppendSpan(std::move(tab)));
    ASSERT_TRUE(contour.AddBezier2D({1, 1}, {1, 2}, {3, 1.2}, {3, 1.8}));
    ASSERT_TRUE(contour.LineTo2D({1, 3}));
    auto reduced = contour.CreateReduced(10.0);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(Types(*reduced),
              (std::vector<int>{kdSpan::TypeLine, kdSpan::TypeTabLine, kdSpan::TypeBezier, kdSpan::TypeLine}));
    const auto* keptTab = dynamic_cast<const kdTabLineSpan*>(reduced->GetSpan(1));
    ASSERT_TRUE(keptTab);
    EXPECT_EQ(keptTab->GetHeight(), 2.5);
    EXPECT_EQ(keptTab->GetEndRatio(), 1.0);
    EXPECT_EQ(reduced->GetSpan(2)->GetControlPoint(0), gePoint2(3, 1.2));
    EXPECT_TRUE(JointsExact(*reduced));
}

TEST(kdContourReduce, DegenerateInputs)
{
    auto square = UnitSquare();
    EXPECT_FALSE(square->CreateReduced(0.0));
    EXPECT_FALSE(square->CreateReduced(-1.0));
    EXPECT_FALSE(kdContour(0.1).CreateReduced(1.0));
    // One span is cloned, with the contour's fields.
    auto one = Polyline({{0, 0}, {5, 5}});
    one->SetGuid(GUID::Create());
    auto copy = one->CreateReduced(1.0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetGuid(), one->GetGuid());
    EXPECT_EQ(copy->GetSpanCount(), 1);
    // A run that comes back to its own start adds nothing, except a point to a target that
    // would otherwise stay empty at the end.
    kdContour target(0.001);
    kdContour out(0.001);
    out.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0)));
    out.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(1, 0, 0), gePoint3(0, 0, 0)));
    ASSERT_TRUE(kdContour::AppendReducedRun(target, out.FirstSpan(), out.LastSpan(), true));
    EXPECT_TRUE(target.IsPoint());
    kdContour middle(0.001);
    ASSERT_TRUE(kdContour::AppendReducedRun(middle, out.FirstSpan(), out.LastSpan(), false));
    EXPECT_TRUE(middle.IsEmpty());
}

TEST(kdConicalTolerancer, ConeNarrowsWithEveryAcceptedPoint)
{
    kdConicalTolerancer cone(1.0);
    const kdLineSpan first(gePoint3(0, 0, 0), gePoint3(10, 0, 0));
    cone.StartRun(&first);
    // 0.9 off at 20, where the cone is 2 wide: accepted.
    const kdLineSpan up(gePoint3(10, 0, 0), gePoint3(20, 0.9, 0));
    EXPECT_TRUE(cone.AcceptSpan(&up));
    const kdLineSpan down(gePoint3(20, 0.9, 0), gePoint3(30, -0.9, 0));
    EXPECT_FALSE(cone.AcceptSpan(&down)); // 2.2 off the chord through (20, 0.9)
    const kdLineSpan straight(gePoint3(30, -0.9, 0), gePoint3(40, 0, 0));
    EXPECT_FALSE(cone.AcceptSpan(&straight)); // a failed test ends the run
    cone.StartRun(&first);
    const kdLineSpan level(gePoint3(10, 0, 0), gePoint3(20, 0.5, 0));
    EXPECT_TRUE(cone.AcceptSpan(&level));
    EXPECT_FALSE(cone.AcceptSpan(nullptr));
    const kdArcSpan arc(gePoint3(0, 0, 0), gePoint3(1, 0, 0), 0.5);
    cone.StartRun(&arc);
    EXPECT_FALSE(cone.AcceptSpan(&first));
    cone.StartRun(&first);
    // 3D: a rise counts as deviation.
    const kdLineSpan rise(gePoint3(10, 0, 0), gePoint3(20, 0, 2.5));
    EXPECT_FALSE(cone.AcceptSpan(&rise));
}

} // namespace
