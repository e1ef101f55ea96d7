#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/tests/geExpect.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/ShapeFixtures.h"
#include "testsupport/TestEnvironment.h"

namespace {

constexpr int kLine = kdSpan::TypeLine, kTab = kdSpan::TypeTabLine;

const kdTabLineSpan* Tab(const kdSpan* s)
{
    return s->GetType() == kdSpan::TypeTabLine ? static_cast<const kdTabLineSpan*>(s) : nullptr;
}

// The square of side 100 with a tab of length 10 in the middle of its first side.
std::unique_ptr<kdContour> SquareWithTab()
{
    auto square = shapes::Square(100);
    EXPECT_TRUE(square->InsertTab({50, -1}, 10, 2, 5));
    return square;
}

} // namespace

TEST(kdContourTabs, InsertTabSplitsTheSpanItLandsOn)
{
    auto square = SquareWithTab();
    EXPECT_EQ(contourtest::Types(*square), (std::vector<int>{kLine, kTab, kLine, kLine, kLine, kLine}));
    const kdTabLineSpan* tab = Tab(square->GetSpan(1));
    ASSERT_TRUE(tab);
    EXPECT_TRUE(Near(tab->GetStart(), gePoint3(45, 0, 0), 1e-9));
    EXPECT_TRUE(Near(tab->GetEnd(), gePoint3(55, 0, 0), 1e-9));
    EXPECT_EQ(tab->GetHeight(), 2.0);
    EXPECT_TRUE(square->IsClosed());

    // Too far from the contour, or a tab of no length or height: nothing changes.
    auto plain = shapes::Square(100);
    EXPECT_FALSE(plain->InsertTab({50, -10}, 10, 2, 5));
    EXPECT_FALSE(plain->InsertTab({50, 0}, 0, 2, 5));
    EXPECT_FALSE(plain->InsertTab({50, 0}, 10, 0, 5));
    EXPECT_FALSE(plain->InsertTab(gePoint2(), 10, 2, 5));
    EXPECT_EQ(plain->GetSpanCount(), 4);
    kdContour empty;
    EXPECT_FALSE(empty.InsertTab({0, 0}, 10, 2, 5));
}

TEST(kdContourTabs, InsertTabAcrossJointsAndTheStart)
{
    // Over the corner at (100, 0): the end of one side and the start of the next.
    auto corner = shapes::Square(100);
    ASSERT_TRUE(corner->InsertTab({101, -1}, 10, 2, 5));
    EXPECT_EQ(contourtest::Types(*corner), (std::vector<int>{kLine, kTab, kTab, kLine, kLine, kLine}));
    EXPECT_TRUE(Near(corner->GetSpan(1)->GetStart(), gePoint3(95, 0, 0), 1e-9));
    EXPECT_TRUE(Near(corner->GetSpan(2)->GetEnd(), gePoint3(100, 5, 0), 1e-9));

    // Over the start of the closed contour: the walk wraps from the last side to the first.
    auto start = shapes::Square(100);
    ASSERT_TRUE(start->InsertTab({0, 0}, 10, 2, 5));
    EXPECT_EQ(contourtest::Types(*start), (std::vector<int>{kTab, kLine, kLine, kLine, kLine, kTab}));
    EXPECT_TRUE(Near(start->GetSpan(0)->GetEnd(), gePoint3(5, 0, 0), 1e-9));
    EXPECT_TRUE(Near(start->GetSpan(5)->GetStart(), gePoint3(0, 5, 0), 1e-9));

    // A tab on a curve becomes tab lines along its polygon.
    kdContour arc(0.01);
    arc.MoveTo({10, 0, 1});
    arc.ArcTo({-10, 0, 1}, 1.0);
    ASSERT_TRUE(arc.ConvertSpanToTab(arc.FirstSpan(), 3));
    EXPECT_GT(arc.GetSpanCount(), 4);
    for (const kdSpan* s : arc.GetSpanList()) {
        ASSERT_TRUE(Tab(s));
        EXPECT_EQ(s->GetStart().z, 1.0);
    }
}

TEST(kdContourTabs, RampedRunPeaksAtItsMiddle)
{
    auto square = SquareWithTab();
    ASSERT_TRUE(square->UpdateTabRuns(true));
    EXPECT_EQ(contourtest::Types(*square), (std::vector<int>{kLine, kTab, kTab, kLine, kLine, kLine, kLine}));
    const kdTabLineSpan* up = Tab(square->GetSpan(1));
    const kdTabLineSpan* down = Tab(square->GetSpan(2));
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->GetStartRatio(), 0.0);
    EXPECT_EQ(up->GetEndRatio(), 1.0);
    EXPECT_EQ(down->GetStartRatio(), 1.0);
    EXPECT_EQ(down->GetEndRatio(), 0.0);
    EXPECT_TRUE(Near(up->GetStart(), gePoint3(45, 0, 0), 1e-9));
    EXPECT_TRUE(Near(up->GetEnd(), gePoint3(50, 0, 2), 1e-9));
    EXPECT_TRUE(Near(down->GetEnd(), gePoint3(55, 0, 0), 1e-9));
}

TEST(kdContourTabs, RampedRunOverSeveralSpans)
{
    // Tabs of height 4 over the corners of rectangles at z -6, the peak on the first, the middle
    // or the last span of the run: z climbs linearly with the distance along the run to -2 at its
    // middle and falls back to -6 at its end, continuous at every joint.
    struct Case {
        double height;   // of the rectangle, whose right side is at x 100
        gePoint2 centre; // where the tab is put, the middle of its run
        double length;
        size_t spans; // tab lines after profiling: the run's spans and one more from the split
    } cases[] = {
        {40, {100, 36}, 12, 3},
        {4, {100, 2}, 12, 4},
        {4, {98, 4}, 14, 4},
    };
    for (const Case& c : cases) {
        auto box = shapes::Polyline({{0, 0, -6}, {100, 0, -6}, {100, c.height, -6}, {0, c.height, -6}}, true, 0.01);
        ASSERT_TRUE(box->InsertTab(c.centre, c.length, 4, 1));
        ASSERT_TRUE(box->UpdateTabRuns(true));
        std::vector<const kdSpan*> run;
        for (const kdSpan* s : box->GetSpanList())
            if (Tab(s))
                run.push_back(s);
        ASSERT_EQ(run.size(), c.spans) << c.centre.x << " " << c.centre.y;
        double along = 0.0;
        bool peaked = false;
        for (size_t i = 0; i < run.size(); ++i) {
            const gePoint3 a = run[i]->GetStart();
            const gePoint3 b = run[i]->GetEnd();
            const double from = along;
            along += std::hypot(b.x - a.x, b.y - a.y);
            auto expected = [&](double s) { return -2.0 - 4.0 * std::abs(2.0 * s / c.length - 1.0); };
            EXPECT_NEAR(a.z, expected(from), 1e-9) << c.centre.x << " " << c.centre.y << " span " << i;
            EXPECT_NEAR(b.z, expected(along), 1e-9) << c.centre.x << " " << c.centre.y << " span " << i;
            if (i > 0) {
                EXPECT_TRUE(Near(a, run[i - 1]->GetEnd(), 1e-9)) << c.centre.x << " " << c.centre.y << " span " << i;
            }
            peaked = peaked || Near(b, gePoint3(c.centre.x, c.centre.y, -2), 1e-9);
        }
        EXPECT_NEAR(along, c.length, 1e-9);
        EXPECT_TRUE(peaked) << c.centre.x << " " << c.centre.y;
    }
}

TEST(kdContourTabs, SquareRunRisesAndFalls)
{
    auto square = SquareWithTab();
    ASSERT_TRUE(square->UpdateTabRuns(false));
    EXPECT_EQ(contourtest::Types(*square), (std::vector<int>{kLine, kTab, kTab, kTab, kLine, kLine, kLine, kLine}));
    const std::pair<gePoint3, gePoint3> tabs[] = {
        {{45, 0, 0}, {45, 0, 2}}, {{45, 0, 2}, {55, 0, 2}}, {{55, 0, 2}, {55, 0, 0}}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(square->GetSpan(i + 1)->GetStart(), tabs[i].first, 1e-9)) << i;
        EXPECT_TRUE(Near(square->GetSpan(i + 1)->GetEnd(), tabs[i].second, 1e-9)) << i;
    }
    EXPECT_TRUE(square->IsClosed());
}

TEST(kdContourTabs, RunsAtTheEndsOfAnOpenContour)
{
    // A tab at each end of an open path: both are profiled.
    auto path = shapes::Polyline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    ASSERT_TRUE(path->ConvertSpanToTab(path->GetSpan(0), 1));
    ASSERT_TRUE(path->ConvertSpanToTab(path->GetSpan(2), 1));
    ASSERT_TRUE(path->UpdateTabRuns(false));
    EXPECT_EQ(contourtest::Types(*path), (std::vector<int>{kTab, kTab, kTab, kLine, kTab, kTab, kTab}));
    EXPECT_TRUE(Near(path->StartPoint(), gePoint3(0, 0, 0)));
    EXPECT_TRUE(Near(path->GetSpan(1)->GetStart(), gePoint3(0, 0, 1)));
    EXPECT_TRUE(Near(path->EndPoint(), gePoint3(30, 0, 0)));

    // A run that wraps round the start of a closed contour stays one run.
    auto start = shapes::Square(100);
    ASSERT_TRUE(start->InsertTab({0, 0}, 10, 2, 5));
    ASSERT_TRUE(start->UpdateTabRuns(true));
    double peak = 0.0;
    for (const kdSpan* s : start->GetSpanList())
        peak = std::max(peak, std::max(s->GetStart().z, s->GetEnd().z));
    EXPECT_NEAR(peak, 2.0, 1e-9);
    EXPECT_TRUE(Near(start->StartPoint(), gePoint3(0, 0, 2), 1e-9)) << "the peak sits at the middle of the run";

    kdContour empty;
    EXPECT_TRUE(empty.UpdateTabRuns(true));

    // Tab lines all round a closed contour leave no span to rise from: refused, unchanged.
    auto allTabs = shapes::Square(10);
    for (kdSpan* s : std::vector<kdSpan*>(allTabs->GetSpanList().begin(), allTabs->GetSpanList().end()))
        ASSERT_TRUE(allTabs->ConvertSpanToTab(s, 1));
    EXPECT_FALSE(allTabs->UpdateTabRuns(false));
    EXPECT_EQ(allTabs->GetSpanCount(), 4);
    for (const kdSpan* s : allTabs->GetSpanList())
        EXPECT_EQ(s->GetStart().z, 0.0);
}
