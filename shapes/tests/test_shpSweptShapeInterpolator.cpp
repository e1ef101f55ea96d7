#include "shapes/shpSweptShapeInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "shapes/shpCrossSection.h"
#include "shapes/tests/SweepFixtures.h"

using sweeptest::Polyline;
using sweeptest::Semicircle;

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

std::unique_ptr<shpCrossSection> Section(const kdContour& contour, double position)
{
    return std::make_unique<shpCrossSection>(&contour, GUID{}, 0, position, true, 0.01);
}

// A component of 10 x 4 units whose height rises along X (1 + x) and across it (0.25 y), so
// that stretching and mirroring both show.
std::unique_ptr<cmModelNode> RampComponent()
{
    auto grid = std::make_unique<cmMeshModel>(101, 41, 10.1, 4.1);
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 101; ++c)
            grid->SetHeight(c, r, static_cast<float>(1 + 0.1 * c + 0.025 * r));
    auto node = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::MergeHeighest, "ramp");
    node->UpdateWorldBounds();
    return node;
}

} // namespace

TEST(MultipleVectorInterpolator, BlendsTwoProfilesWithTheEaseCurves)
{
    auto round = Semicircle(2);
    auto peak = Polyline({{0, 0}, {2, 2}, {4, 0}});
    auto a = Section(*round, 0.0), b = Section(*peak, 1.0);
    shpMultipleVectorSweptShapeInterpolator blend({a.get(), b.get()}, 0.1, false, 0.3);
    ASSERT_FALSE(blend.IsInvalid());
    EXPECT_NEAR(blend.GetWidth(), 4.0, 1e-5);
    EXPECT_NEAR(blend.GetMaxHeight(), 2.0, 1e-3);
    for (double d : {-1.9, -1.0, -0.3, 0.0, 0.7, 1.5}) {
        const double u = (2.0 - d) / 4.0;
        const double hA = a->GetProfileHeight(u), hB = b->GetProfileHeight(u);
        EXPECT_NEAR(blend.GetHeightAt(0.5, d), (hA + hB) / 2, 2e-3 * std::fabs(hB - hA) + 1e-6) << d;
        EXPECT_NEAR(blend.GetHeightAt(0.02, d), hA, 0.01 * std::fabs(hB - hA) + 1e-6) << d;
        EXPECT_FLOAT_EQ(blend.GetHeightAt(0.0, d), static_cast<float>(hA)) << d;
        EXPECT_FLOAT_EQ(blend.GetHeightAt(1.0, d), static_cast<float>(hB)) << d;
    }
    // The left edge (positive d) is the section's start.
    EXPECT_LT(blend.GetHeightAt(0.5, 1.99), 0.3);
    EXPECT_EQ(blend.GetHeightAt(0.5, 2.01), NoHeight);
    // Without easing the blend is linear in t.
    a->SetEaseOut(false);
    b->SetEaseIn(false);
    const double u = 0.4;
    EXPECT_NEAR(blend.GetHeightAt(0.25, 2 - 4 * u), 0.75 * a->GetProfileHeight(u) + 0.25 * b->GetProfileHeight(u),
                1e-5);
}

TEST(MultipleVectorInterpolator, NoHeightOutsideTheBlendedWidthOrBeforeTheFirstSection)
{
    auto narrow = Polyline({{0, 0}, {2, 1}, {4, 0}});
    auto wide = Polyline({{0, 0}, {4, 1}, {8, 0}});
    auto a = Section(*narrow, 0.2), b = Section(*wide, 1.0);
    shpMultipleVectorSweptShapeInterpolator blend({a.get(), b.get()}, 0.1, false, 0.3);
    ASSERT_FALSE(blend.IsInvalid());
    EXPECT_NEAR(blend.GetWidth(), 8.0, 1e-5);
    // Half way, both easing: blended width 6.
    EXPECT_NEAR(blend.GetWidthAt(0.6), 6.0, 0.01);
    EXPECT_NE(blend.GetHeightAt(0.6, 2.9), NoHeight);
    EXPECT_EQ(blend.GetHeightAt(0.6, 3.1), NoHeight);  // within half the largest width
    EXPECT_EQ(blend.GetHeightAt(0.6, -4.1), NoHeight); // beyond it
    EXPECT_EQ(blend.GetHeightAt(0.1, 0.0), NoHeight);  // before the first section
    EXPECT_EQ(blend.GetWidthAt(0.1), 0.0);
    // Parameters beyond the rail's ends are clamped.
    EXPECT_FLOAT_EQ(blend.GetHeightAt(1.7, 0.0), blend.GetHeightAt(1.0, 0.0));

    // The answer at a section's own position is the same from any earlier query.
    auto c = Section(*narrow, 0.6);
    shpMultipleVectorSweptShapeInterpolator three({a.get(), c.get(), b.get()}, 0.1, false, 0.3);
    const float fresh = three.GetHeightAt(0.6, 0.5);
    three.GetHeightAt(0.8, 0.5);
    EXPECT_EQ(three.GetHeightAt(0.6, 0.5), fresh);
    three.GetHeightAt(0.3, 0.5);
    EXPECT_EQ(three.GetHeightAt(0.6, 0.5), fresh);
}

TEST(MultipleVectorInterpolator, FewerThanTwoSectionsAreInvalid)
{
    auto peak = Polyline({{0, 0}, {2, 2}, {4, 0}});
    auto a = Section(*peak, 0.0);
    const std::vector<std::vector<shpCrossSection*>> lists = {{}, {a.get()}, {a.get(), nullptr}};
    for (const auto& list : lists) {
        shpMultipleVectorSweptShapeInterpolator one(list, 0.1, true, 0.3);
        EXPECT_TRUE(one.IsInvalid());
        EXPECT_EQ(one.GetHeightAt(0.0, 0.0), NoHeight);
        EXPECT_EQ(one.GetWidthAt(0.0), 0.0);
    }
}

TEST(MultipleVectorInterpolator, MatchedSpansStretchOntoEachOther)
{
    // The joint moves from 0.25 to 0.75 of the width; half way it lies at 0.5, where both
    // profiles have their peak of 1.
    auto early = Polyline({{0, 0}, {2, 1}, {8, 0}});
    auto late = Polyline({{0, 0}, {6, 1}, {8, 0}});
    auto a = std::make_unique<shpCrossSection>(early.get(), GUID{}, 0, 0.0, true, 0.01);
    auto b = std::make_unique<shpCrossSection>(late.get(), GUID{}, 0, 1.0, true, 0.01);
    a->SetEaseOut(false);
    b->SetEaseIn(false);
    shpMultipleVectorSweptShapeInterpolator matched({a.get(), b.get()}, 0.1, true, 0.3);
    ASSERT_TRUE(a->HasSpanMap());
    EXPECT_FALSE(b->HasSpanMap());
    EXPECT_NEAR(matched.GetHeightAt(0.5, 0.0), 1.0, 0.01);
    shpMultipleVectorSweptShapeInterpolator unmatched({a.get(), b.get()}, 0.1, false, 0.3);
    EXPECT_FALSE(a->HasSpanMap());
    EXPECT_NEAR(unmatched.GetHeightAt(0.5, 0.0), 2.0 / 3, 0.01);
}

TEST(ComponentInterpolator, TileExactlyFitsWholeCopiesToTheRail)
{
    // Rail lengths in component lengths, the copies expected, and the length each takes.
    struct Case {
        double rail;
        int copies;
    };
    const Case cases[] = {{2.4, 2}, {2.5, 3}, {0.6, 1}, {3.0, 3}};
    auto node = RampComponent();
    for (const Case& c : cases) {
        shpComponentSweptShapeInterpolator tiles(node.get(), true, true, 0.0, false, 0.1);
        ASSERT_FALSE(tiles.IsInvalid());
        const double length = tiles.GetRelief()->GetRealWidth();
        const double rail = c.rail * length;
        tiles.SetRailLength(rail);
        const double period = rail / c.copies;
        EXPECT_NEAR(tiles.GetPeriod(), period, 1e-5) << c.rail;
        EXPECT_NEAR(tiles.GetScale(), length / period, 1e-6) << c.rail;
        // The middle of every copy reads the middle of the component.
        const float middle = tiles.GetRelief()->GetInterpolated(length / 2, 0.0);
        for (int k = 0; k < c.copies; ++k)
            EXPECT_NEAR(tiles.GetHeightAt((k + 0.5) * period / rail, 0.0), middle, 1e-4) << c.rail << " " << k;
        // A quarter into a copy reads a quarter into the component.
        EXPECT_NEAR(tiles.GetHeightAt((c.copies - 0.75) * period / rail, 0.0),
                    tiles.GetRelief()->GetInterpolated(length / 4, 0.0), 1e-4)
            << c.rail;
    }
}

TEST(ComponentInterpolator, MirrorAlternatesTheCopiesAcrossTheRail)
{
    auto node = RampComponent();
    shpComponentSweptShapeInterpolator mirrored(node.get(), true, false, 0.0, true, 0.1);
    ASSERT_FALSE(mirrored.IsInvalid());
    EXPECT_NEAR(mirrored.GetWidth(), 4.1, 0.06);
    const double length = 10.1, rail = 4 * length;
    mirrored.SetRailLength(rail);
    EXPECT_NEAR(mirrored.GetPeriod(), 2 * length, 1e-3);
    for (double x : {2.0, 5.0, 8.0})
        for (double d : {-1.5, -0.5, 1.0}) {
            const float first = mirrored.GetHeightAt(x / rail, d);
            const float second = mirrored.GetHeightAt((x + length) / rail, -d);
            const float third = mirrored.GetHeightAt((x + 2 * length) / rail, d);
            ASSERT_NE(first, NoHeight) << x << " " << d;
            EXPECT_NEAR(second, first, 0.08) << x << " " << d;
            EXPECT_NEAR(third, first, 0.08) << x << " " << d;
            // Not the same copy twice: across the rail the heights differ.
            EXPECT_GT(std::fabs(mirrored.GetHeightAt((x + length) / rail, d) - first), 0.2) << x << " " << d;
        }
}

TEST(ComponentInterpolator, WithoutANodeOrHeightItIsInvalid)
{
    shpComponentSweptShapeInterpolator none(nullptr, false, false, 0.0, false, 0.1);
    EXPECT_TRUE(none.IsInvalid());
    EXPECT_EQ(none.GetHeightAt(0.5, 0.0), NoHeight);
    auto empty = std::make_unique<cmModelNode>(std::make_unique<cmMeshModel>(10, 10, 1.0, 1.0),
                                               cmCombineMode::MergeHeighest, "empty");
    empty->UpdateWorldBounds();
    shpComponentSweptShapeInterpolator flat(empty.get(), true, true, 0.5, true, 0.1);
    EXPECT_TRUE(flat.IsInvalid());
    auto node = RampComponent();
    shpComponentSweptShapeInterpolator zeroCell(node.get(), false, false, 0.0, false, 0.0);
    EXPECT_TRUE(zeroCell.IsInvalid());
}
