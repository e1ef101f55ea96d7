#include "shapes/shpShapeCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "shapes/shpSelectionHooks.h"
#include "shapes/tests/ShapeFixtures.h"
#include "testsupport/AppScopes.h"

using namespace shapetest;

namespace {

using ScopedSelectionHooks = testsupport::ScopedHooks<shpSelectionHooks, &InstallShapeSelectionHooks>;
constexpr float H = utFloatGrid::NoValue;

// A job with a component being edited whose selection is a disc of radius 8 round (10, 10) and a
// bar 2 wide from (20, 1) to (38, 3); counts how often the selection is asked for.
class ShapeCacheTest : public ::testing::Test {
protected:
    ShapeCacheTest() : m_units(true), m_hooks(Hooks(m_selections)), m_grid(Model(80, 44, 0.5)) {}

    static shpSelectionHooks Hooks(int& count)
    {
        shpSelectionHooks h;
        h.hasDocument = [] { return true; };
        h.activeComponent = [](GUID& id) {
            id = GUID::Create();
            return true;
        };
        h.selection = [&count](double) {
            ++count;
            return List(Group(Circle(10, 10, 8)), Group(Rectangle(20, 1, 38, 3)));
        };
        return h;
    }

    static shpShapeParameters Params(int profile, int limiting, float limit, double angle, float base)
    {
        shpShapeParameters p;
        p.SetProfile(profile);
        p.SetLimitHeight(limit);
        p.SetHeightLimiting(limiting);
        p.SetAngle(angle);
        p.SetBaseHeight(base);
        return p;
    }

    // The highest height in the cells of x0 <= x <= x1.
    static float Highest(const cmMeshModel& m, double x0, double x1)
    {
        float best = -1e30f;
        for (int r = 0; r < m.GetRows(); ++r)
            for (int c = 0; c < m.GetColumns(); ++c) {
                const double x = m.CellToWorld(c, r).x;
                if (x >= x0 && x <= x1 && m.Get(c, r) != H)
                    best = std::max(best, m.Get(c, r));
            }
        return best;
    }

    testsupport::ScopedUnits m_units;
    int m_selections = 0;
    ScopedSelectionHooks m_hooks;
    std::unique_ptr<cmMeshModel> m_grid;
};

} // namespace

TEST_F(ShapeCacheTest, ACacheOnAnEmptyGridHoldsNothing)
{
    cmMeshModel empty;
    const cmMeshModel* grids[] = {nullptr, &empty};
    for (const cmMeshModel* grid : grids) {
        shpShapeCache cache(grid);
        EXPECT_FALSE(cache.HasGrids());
        EXPECT_FALSE(cache.GetRadii());
        EXPECT_FALSE(cache.Update(shpShapeParameters(), false));
        EXPECT_FALSE(cache.ComputeHeights());
        cache.Reset(); // nothing to do, and no fault
    }
    EXPECT_EQ(m_selections, 0);
}

TEST_F(ShapeCacheTest, TheWorkingProfileChoosesTheCircles)
{
    struct Case {
        int profile, limiting;
        double angle;
        bool exact;
        int workingProfile, workingLimiting;
        double workingAngle;
    };
    const Case cases[] = {
        {shpProfileAngled, 0, 30, true, shpProfileAngled, 0, 45},
        {shpProfilePointed, 1, 30, true, shpProfileAngled, 0, 45},
        {shpProfileSCurve, 0, -60, false, shpProfileAngled, 0, 45},
        {shpProfileRound, 0, -60, true, shpProfileRound, 0, 60},
        {shpProfileRound, 1, 30, true, shpProfileRound, 1, 30},
        {shpProfileRound, 1, 30, false, shpProfileRound, 0, 45},
        {shpProfileFlat, 2, 20, true, shpProfileRound, 0, 20},
        {shpProfilePlain, 3, 20, false, shpProfileRound, 0, 45},
    };
    for (const Case& c : cases) {
        const shpShapeParameters w =
            shpShapeCache::WorkingParameters(Params(c.profile, c.limiting, 4, c.angle, 3), c.exact);
        EXPECT_EQ(w.GetProfile(), c.workingProfile) << c.profile << " " << c.exact;
        EXPECT_EQ(w.GetHeightLimiting(), c.workingLimiting) << c.profile << " " << c.exact;
        EXPECT_DOUBLE_EQ(w.GetAngle(), c.workingAngle) << c.profile << " " << c.exact;
        EXPECT_EQ(w.GetBaseHeight(), 0);
    }
    shpShapeCache cache(m_grid.get());
    EXPECT_EQ(cache.GetBuiltProfile(), shpProfileFlat);
    ASSERT_TRUE(cache.Update(Params(shpProfilePointed, 0, 0, 30, 0), false));
    EXPECT_EQ(cache.GetBuiltProfile(), shpProfileAngled);
    cache.Reset();
    EXPECT_EQ(cache.GetBuiltProfile(), shpProfileFlat);
    EXPECT_FALSE(cache.IsComputed());
}

TEST_F(ShapeCacheTest, ScaleToHeightKeepsTheLowestAboveZero)
{
    // Hand-made circle grids: radius 10, distances giving angled heights 2 .. 6.
    shpShapeCache cache(m_grid.get());
    const float distances[] = {8, 6, 4};
    for (int c = 0; c < 3; ++c) {
        cache.GetRadii()->SetHeight(c, 0, 10);
        cache.GetDistances()->SetHeight(c, 0, distances[c]);
    }
    cache.SetParameters(Params(shpProfileAngled, shpLimitScaleToHeight, 10, 45, 0));
    ASSERT_TRUE(cache.ComputeHeights());
    EXPECT_TRUE(cache.IsComputed());
    EXPECT_NEAR(cache.GetModel()->Get(0, 0), 5, 1e-4);
    EXPECT_NEAR(cache.GetModel()->Get(1, 0), 10, 1e-4);
    EXPECT_NEAR(cache.GetModel()->Get(2, 0), 15, 1e-4);
    EXPECT_EQ(cache.GetModel()->Get(3, 0), H);
}

TEST_F(ShapeCacheTest, NormalisedProfilesScaleByTheRadiusOrTheFixedHeight)
{
    shpShapeCache cache(m_grid.get());
    cache.GetRadii()->SetHeight(0, 0, 8);
    cache.GetDistances()->SetHeight(0, 0, 4);
    cache.GetRatios()->SetHeight(0, 0, 0.5f); // half way between centre line and outline
    struct Case {
        int profile, limiting;
        float limit, base, expected;
    };
    const Case cases[] = {
        {shpProfilePointed, shpLimitNone, 0, 1, 1 + 0.25f * 8},      {shpProfileSCurve, shpLimitNone, 0, 0, 0.5f * 8},
        {shpProfilePointed, shpLimitToHeight, 2.5f, 1, 2.5f}, // clipped after the base
        {shpProfileRound, shpLimitFixedHeight, 4, 1, 1 + 0.75f * 4}, {shpProfileFlat, shpLimitFixedHeight, 4, 1, 1},
    };
    for (const Case& c : cases) {
        cache.SetParameters(Params(c.profile, c.limiting, c.limit, 45, c.base));
        ASSERT_TRUE(cache.ComputeHeights());
        EXPECT_NEAR(cache.GetModel()->Get(0, 0), c.expected, 1e-5) << c.profile << " " << c.limiting;
    }
}

TEST_F(ShapeCacheTest, FixedHeightBringsEveryShapeToTheLimitOnItsCentreLine)
{
    for (int profile : {shpProfileRound, shpProfileAngled, shpProfilePointed, shpProfileSCurve, shpProfileFlat}) {
        shpShapeCache cache(m_grid.get());
        ASSERT_TRUE(cache.Update(Params(profile, shpLimitFixedHeight, 5, 45, 1), false)) << profile;
        const float expected = profile == shpProfileFlat ? 1 : 6;
        EXPECT_NEAR(Highest(*cache.GetModel(), 0, 19), expected, 1e-3) << profile;  // the disc
        EXPECT_NEAR(Highest(*cache.GetModel(), 19, 40), expected, 1e-3) << profile; // the bar
    }
}

TEST_F(ShapeCacheTest, ASettingsChangeGivesTheHeightsOfAFullUpdate)
{
    const shpShapeParameters start = Params(shpProfileRound, shpLimitNone, 0, 45, 0);
    shpShapeParameters tilted = start;
    tilted.SetTiltType(1);
    tilted.SetTiltAnchor(gePoint2(10, 10));
    tilted.SetTiltDirection(gePoint2(30, 12));
    tilted.SetTiltAngle(12);
    struct Case {
        const char* what;
        shpShapeParameters next;
        bool exact;
        bool rebuilds;
    };
    const Case cases[] = {
        {"angle", Params(shpProfileRound, shpLimitNone, 0, 70, 0), false, false},
        {"base", Params(shpProfileRound, shpLimitNone, 0, 45, 2.5f), false, false},
        {"limit", Params(shpProfileRound, shpLimitToHeight, 1.5f, 45, 0), false, false},
        {"scale", Params(shpProfileRound, shpLimitScaleToHeight, 3, 45, 1), false, false},
        {"tilt", tilted, false, false},
        {"flat", Params(shpProfileFlat, shpLimitNone, 0, 45, 1), false, false},
        {"profile 0 to 3", Params(shpProfilePointed, shpLimitNone, 0, 45, 0), false, true},
        {"exact", start, true, true},
        {"exact angle", Params(shpProfileRound, shpLimitNone, 0, 60, 0), true, true},
    };
    for (const Case& c : cases) {
        shpShapeCache cached(m_grid.get());
        ASSERT_TRUE(cached.Update(start, false)) << c.what;
        const int before = m_selections;
        ASSERT_TRUE(cached.Update(c.next, c.exact)) << c.what;
        EXPECT_EQ(m_selections - before, c.rebuilds ? 1 : 0) << c.what;

        shpShapeCache full(m_grid.get());
        ASSERT_TRUE(full.Update(c.next, c.exact)) << c.what;
        EXPECT_TRUE(SameCells(*cached.GetModel(), *full.GetModel())) << c.what;
        EXPECT_TRUE(SameCells(*cached.GetRadii(), *full.GetRadii())) << c.what;
        EXPECT_TRUE(cached.IsComputed());
    }
}

TEST_F(ShapeCacheTest, ResetAndClearModelRebuildTheCircles)
{
    shpShapeCache cache(m_grid.get());
    const shpShapeParameters p = Params(shpProfileRound, shpLimitNone, 0, 45, 0);
    ASSERT_TRUE(cache.Update(p, false));
    const std::unique_ptr<cmMeshModel> first = cache.GetModel()->Clone(true);
    for (const std::function<void()>& forget :
         {std::function<void()>([&] { cache.Reset(); }), std::function<void()>([&] { cache.ClearModel(); })}) {
        forget();
        EXPECT_FALSE(cache.IsComputed());
        const int before = m_selections;
        ASSERT_TRUE(cache.Update(p, false));
        EXPECT_EQ(m_selections - before, 1);
        EXPECT_TRUE(SameCells(*first, *cache.GetModel()));
    }
}

TEST_F(ShapeCacheTest, AFailedSelectionLeavesNoHeights)
{
    shpShapeCache cache(m_grid.get());
    ASSERT_TRUE(cache.Update(shpShapeParameters(), false));
    shpSelectionHooks none = Hooks(m_selections);
    none.activeComponent = [](GUID&) { return false; };
    ScopedSelectionHooks scope(none);
    cache.ClearModel();
    EXPECT_FALSE(cache.Update(shpShapeParameters(), false));
    EXPECT_FALSE(cache.IsComputed());
    for (int64_t i = 0; i < cache.GetModel()->GetCellCount(); ++i)
        ASSERT_EQ(cache.GetModel()->GetData()[i], H);
    // The circles are not taken as built: the next update tries again.
    const int before = m_selections;
    EXPECT_FALSE(cache.Update(shpShapeParameters(), false));
    EXPECT_EQ(m_selections, before); // no component: the selection is never asked for
}
