#include "shapes/shpCrossSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdContour.h"
#include "platform/Guid.h"
#include "shapes/shpBlendInterpolator.h"
#include "shapes/shpDriveRail.h"
#include "shapes/tests/SweepFixtures.h"

using sweeptest::Polyline;

namespace {

GUID Id(uint8_t byte)
{
    GUID id{};
    reinterpret_cast<uint8_t*>(&id)[0] = byte;
    return id;
}

} // namespace

TEST(CrossSection, NormalisationTurnsEveryChordOntoPositiveX)
{
    // A bump of height 1 at the middle of a chord of length 4, drawn in several directions.
    struct Case {
        const char* name;
        gePoint2 start, end;
        bool backward;
    };
    const Case cases[] = {
        {"left to right", {1, 1}, {5, 1}, false},
        {"right to left", {5, 1}, {1, 1}, true},
        {"straight up", {2, -1}, {2, 3}, true},
        {"straight down", {2, 3}, {2, -1}, false},
        {"up and right 44", {0, 0}, {2.88, 2.78}, false},
        {"up and right 46", {0, 0}, {2.78, 2.88}, true},
        {"down and left 226", {0, 0}, {-2.78, -2.88}, false},
    };
    for (const Case& c : cases) {
        const gePoint2 mid = (c.start + c.end) * 0.5;
        gePoint2 chord = c.end - c.start;
        const gePoint2 left(-chord.y / chord.length(), chord.x / chord.length());
        // The bump lies on the side that ends up on top once the chord runs along +X.
        const gePoint2 top = c.backward ? mid - left : mid + left;
        auto contour = Polyline({c.start, top, c.end});
        EXPECT_EQ(IsBackwardSection(contour.get()), c.backward) << c.name;
        shpCrossSection section(contour.get(), GUID{}, 0, 0.5, true, 0.01);
        ASSERT_TRUE(section.IsValid()) << c.name;
        EXPECT_EQ(section.IsBackward(), c.backward) << c.name;
        const gePoint3 s = section.GetContour()->StartPoint(), e = section.GetContour()->EndPoint();
        EXPECT_NEAR(s.x, 0, 1e-9) << c.name;
        EXPECT_NEAR(s.y, 0, 1e-9) << c.name;
        EXPECT_NEAR(e.x, chord.length(), 1e-9) << c.name;
        EXPECT_NEAR(e.y, 0, 1e-9) << c.name;
        EXPECT_NEAR(section.GetWidth(), chord.length(), 1e-5) << c.name;
        EXPECT_NEAR(section.GetMaxHeight(), 1.0, 0.02) << c.name;
        EXPECT_NEAR(section.GetProfileHeight(0.5), 1.0, 0.02) << c.name;
        EXPECT_NEAR(section.GetProfileHeight(0.25), 0.5, 0.02) << c.name;
    }
}

TEST(CrossSection, NearlyHorizontalChordIsNotRotatedAndAZeroStepIsAHundredthOfTheChord)
{
    const double rise = 10 * std::tan(0.05 * M_PI / 180);
    auto nearly = Polyline({{3, 2}, {13, 2 + rise}});
    shpCrossSection section(nearly.get(), GUID{}, 0, 0.0, true, 0.0);
    ASSERT_TRUE(section.IsValid());
    EXPECT_NEAR(section.GetContour()->EndPoint().y, rise, 1e-12);
    EXPECT_DOUBLE_EQ(section.GetStep(), std::hypot(10.0, rise) / 100);

    // Without normalisation the profile still starts at X = 0, kept at its height.
    auto raised = Polyline({{3, 2}, {13, 2}});
    shpCrossSection plain(raised.get(), 0.0, 0.0, false, 0.1);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.GetContour()->StartPoint().x, 0.0);
    EXPECT_NEAR(plain.GetProfileHeight(0.5), 2.0, 1e-6);
}

TEST(CrossSection, SpansBecomeSubSectionsAtTheirWidthFractions)
{
    auto three = Polyline({{0, 0}, {2, 1}, {5, 1}, {10, 0}});
    shpCrossSection section(three.get(), GUID{}, 0, 0.3, true, 0.01);
    ASSERT_TRUE(section.IsValid());
    EXPECT_FALSE(section.IsSingle());
    ASSERT_EQ(section.GetSpanCount(), 3);
    const double expected[][2] = {{0, 0.2}, {0.2, 0.5}, {0.5, 1}};
    for (int i = 0; i < 3; ++i) {
        double a = -1, b = -1;
        ASSERT_TRUE(section.GetPositions(i, &a, &b));
        EXPECT_NEAR(a, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(b, expected[i][1], 1e-12) << i;
        EXPECT_TRUE(section.GetSubSection(i)->IsSingle()) << i;
    }
    double a = -1, b = -1;
    ASSERT_TRUE(section.GetPositions(-1, &a, &b));
    EXPECT_EQ(a, 0.3);
    EXPECT_EQ(b, 0.3);
    EXPECT_FALSE(section.GetPositions(3, &a, &b));
    EXPECT_FALSE(section.GetPositions(0, &a, nullptr));
    // A span's own profile runs over that span: the middle span is flat at 1.
    EXPECT_NEAR(section.GetHeight(1, 0.0), 1.0, 1e-6);
    EXPECT_NEAR(section.GetHeight(1, 1.0), 1.0, 1e-6);
    EXPECT_NEAR(section.GetHeight(2, 1.0), 0.0, 1e-6);
    EXPECT_NEAR(section.GetHeight(-1, 0.1), 0.5, 0.01);

    auto one = Polyline({{0, 0}, {4, 0}});
    shpCrossSection single(one.get(), GUID{}, 0, 0.0, true, 0.01);
    ASSERT_TRUE(single.IsValid());
    EXPECT_TRUE(single.IsSingle());
    EXPECT_EQ(single.GetSpanCount(), 0);
    EXPECT_EQ(single.GetSpanEnds(), std::vector<double>{1.0});

    // A copy holds its own sub-sections and no span map.
    auto copy = section.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSpanCount(), 3);
    EXPECT_NE(copy->GetSubSection(0), section.GetSubSection(0));
    EXPECT_EQ(copy->GetSpanEnds(), section.GetSpanEnds());
}

TEST(CrossSection, NearestSampleRoundsHalfAStepUpAndIsUnsetBeyondTheWidth)
{
    // Height = x over 100 units at step 0.25: 1600 samples 0.0625 apart (exact in binary).
    auto ramp = Polyline({{0, 0}, {100, 100}});
    utCurveInterpolator profile(ramp.get(), 0.25, false);
    ASSERT_EQ(profile.GetCount(), 1600);
    const float spacing = profile.GetSpacing();
    ASSERT_EQ(spacing, 0.0625f);
    const float* samples = profile.GetSamples();
    for (int i : {0, 1, 17, 800, 1598}) {
        EXPECT_EQ(profile.GetNearestSample(i * spacing), samples[i]) << i;
        EXPECT_EQ(profile.GetNearestSample((i + 0.5f) * spacing), samples[i + 1]) << i;
        EXPECT_EQ(profile.GetNearestSample((i + 0.49f) * spacing), samples[i]) << i;
    }
    EXPECT_EQ(profile.GetNearestSample(100.0f), samples[1599]);
    EXPECT_EQ(profile.GetNearestSample(100.01f), utFloatGrid::NoValue);
    EXPECT_EQ(profile.GetNearestSample(-0.01f), utFloatGrid::NoValue);
    EXPECT_EQ(utCurveInterpolator().GetNearestSample(0.0f), utFloatGrid::NoValue);
}

TEST(CrossSection, SpansMatchOnlyBetweenDifferentVectorsOfEqualSpanCount)
{
    auto early = Polyline({{0, 0}, {2, 1}, {8, 0}}); // span ends 0.25, 1
    auto late = Polyline({{0, 0}, {6, 1}, {8, 0}});  // span ends 0.75, 1
    auto three = Polyline({{0, 0}, {2, 1}, {4, 1}, {8, 0}});
    shpCrossSection a(early.get(), GUID{}, 0, 0.0, true, 0.01);
    shpCrossSection b(late.get(), GUID{}, 0, 1.0, true, 0.01);
    shpCrossSection c(three.get(), GUID{}, 0, 1.0, true, 0.01);
    shpCrossSection sameA(early.get(), Id(7), 0, 0.0, true, 0.01);
    shpCrossSection sameB(late.get(), Id(7), 0, 1.0, true, 0.01);
    shpCrossSection otherB(late.get(), Id(8), 0, 1.0, true, 0.01);

    struct Case {
        const char* name;
        shpCrossSection* first;
        const shpCrossSection* next;
        bool enabled, matched;
    };
    const Case cases[] = {
        {"nil ids", &a, &b, true, true},          {"disabled", &a, &b, false, false},
        {"no next", &a, nullptr, true, false},    {"2 and 3 spans", &a, &c, true, false},
        {"same id", &sameA, &sameB, true, false}, {"different ids", &sameA, &otherB, true, true},
    };
    for (const Case& k : cases) {
        k.first->MatchSpans(k.next, k.enabled);
        EXPECT_EQ(k.first->HasSpanMap(), k.matched) << k.name;
    }

    // The joint of the spans moves piecewise linearly from 0.25 of A to 0.75 of B.
    a.MatchSpans(&b, true);
    struct Map {
        double w, u, uA, uB;
    };
    const Map maps[] = {
        {0, 0.125, 0.125, 0.375}, {0, 0.25, 0.25, 0.75},     {1, 0.125, 0.25 / 6, 0.125},
        {0.5, 0.5, 0.25, 0.75},   {0.5, 0.75, 0.625, 0.875}, {0.5, 1.0, 1.0, 1.0},
    };
    for (const Map& m : maps) {
        double uA = -1, uB = -1;
        a.MapAcross(m.w, m.u, uA, uB);
        EXPECT_NEAR(uA, m.uA, 1e-12) << m.w << " " << m.u;
        EXPECT_NEAR(uB, m.uB, 1e-12) << m.w << " " << m.u;
    }
    double uA = -1, uB = -1;
    c.MapAcross(0.3, 0.4, uA, uB);
    EXPECT_EQ(uA, 0.4);
    EXPECT_EQ(uB, 0.4);
}

TEST(CrossSection, DegenerateVectorsMakeInvalidSections)
{
    auto empty = std::make_unique<kdContour>(0, 0.001);
    auto point = std::make_unique<kdContour>(0, 0.001);
    point->MoveToXY(1, 1);
    auto closed = Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 0}});
    auto noChord = Polyline({{0, 0}, {2, 2}, {0, 0}});
    noChord->SetForcedOpen(true);
    const kdContour* cases[] = {nullptr, empty.get(), point.get(), closed.get(), noChord.get()};
    for (const kdContour* contour : cases) {
        shpCrossSection section(contour, GUID{}, 0, 0.5, true, 0.0);
        EXPECT_FALSE(section.IsValid());
        EXPECT_EQ(section.GetWidth(), 0.0);
        EXPECT_EQ(section.GetProfileHeight(0.5), 0.0);
        EXPECT_FALSE(section.Clone());
        EXPECT_TRUE(std::isfinite(section.GetMaxHeight()));
    }
}

TEST(CrossSection, TileOptionsKeepTheOverlapBelowOne)
{
    auto line = Polyline({{0, 0}, {4, 0}});
    shpCrossSection section(line.get(), 0.5, 0.01, Id(3), nullptr, true, 1.0, true, true);
    ASSERT_TRUE(section.IsValid());
    EXPECT_TRUE(section.HasComponentId());
    EXPECT_FALSE(section.HasSourceId());
    bool tile = false, exactly = false, mirror = false;
    double overlap = -1;
    section.GetTileOptions(&tile, &overlap, &exactly, &mirror);
    EXPECT_TRUE(tile && exactly && mirror);
    EXPECT_EQ(overlap, 0.0);
    for (double o : {-0.1, 0.0, 0.25, 0.999, 1.5}) {
        section.SetTileOptions(false, o, false, false);
        section.GetTileOptions(nullptr, &overlap, nullptr, nullptr);
        EXPECT_EQ(overlap, o >= 0 && o < 1 ? o : 0.0) << o;
    }
}

TEST(BlendInterpolator, EaseCurvesMeetAtTheEndsAndEaseTheChosenSides)
{
    shpBlendInterpolator blend(0.3);
    ASSERT_TRUE(blend.IsValid());
    for (int flags = 0; flags < 4; ++flags) {
        const bool out = flags & 1, in = flags & 2;
        EXPECT_NEAR(blend.GetValue(0.0, out, in), 0.0, 1e-6) << flags;
        EXPECT_NEAR(blend.GetValue(1.0, out, in), 1.0, 1e-6) << flags;
    }
    EXPECT_NEAR(blend.GetValue(0.5, true, true), 0.5, 1e-3);
    // Easing flattens the curve at the eased end: slower than straight there.
    EXPECT_LT(blend.GetValue(0.1, true, true), 0.05);
    EXPECT_LT(blend.GetValue(0.1, true, false), 0.09);
    EXPECT_GT(blend.GetValue(0.9, true, false), 0.85);
    EXPECT_GT(blend.GetValue(0.9, false, true), 0.95);
    EXPECT_EQ(blend.GetValue(0.37, false, false), 0.37);
}

TEST(DriveRail, SectionsKeepRailOrderAndRailTwoNeverDeletes)
{
    auto line = Polyline({{0, 0}, {10, 0}});
    auto profile = Polyline({{0, 0}, {1, 1}, {2, 0}});
    shpDriveRail rail1(line.get(), GUID{}, 0, 1);
    shpDriveRail rail2(line.get(), GUID{}, 0, 2);
    ASSERT_DOUBLE_EQ(rail1.GetLength(), 10.0);
    auto* first = new shpCrossSection(profile.get(), 0.5, 0.5, true, 0.01);
    auto* second = new shpCrossSection(profile.get(), 0.5, 0.5, true, 0.01);
    auto* before = new shpCrossSection(profile.get(), 0.2, 0.2, true, 0.01);
    auto* outside = new shpCrossSection(profile.get(), 1.5, 1.5, true, 0.01);
    for (shpCrossSection* s : {first, second, before}) {
        ASSERT_TRUE(rail1.AddSection(s));
        ASSERT_TRUE(rail2.AddSection(s));
    }
    EXPECT_FALSE(rail1.AddSection(outside));
    EXPECT_FALSE(rail1.AddSection(nullptr));
    delete outside;
    EXPECT_EQ(rail1.GetSections(), (std::vector<shpCrossSection*>{before, first, second}));

    EXPECT_EQ(rail1.FindSectionAt(0.5, true), first);
    EXPECT_EQ(rail1.FindSectionAt(0.4, true), nullptr);
    EXPECT_EQ(rail1.FindSectionNear(0.25, 0.5), before); // 0.5 units from the section at 2
    EXPECT_EQ(rail1.FindSectionNear(0.26, 0.5), nullptr);
    EXPECT_EQ(rail1.FindSectionNear(1.5, 100), nullptr);

    // Rail 2 removes without deleting: rail 1 still holds live sections (a sanitizer build
    // would catch a use after free or a double delete here).
    EXPECT_TRUE(rail2.RemoveSectionAt(0.5 + 5e-9));
    EXPECT_FALSE(rail2.RemoveSectionAt(0.7));
    EXPECT_FALSE(rail2.RemoveSectionAt(-0.1));
    rail2.RemoveAllSections();
    EXPECT_TRUE(rail2.GetSections().empty());
    EXPECT_EQ(rail1.GetSections().size(), 3u);
    EXPECT_NEAR(rail1.GetSections()[1]->GetWidth(), 2.0, 1e-5);
    EXPECT_TRUE(rail1.DetachSection(second));
    EXPECT_FALSE(rail1.DetachSection(second));
    delete second;
    EXPECT_TRUE(rail1.RemoveSectionAt(0.5));
    EXPECT_EQ(rail1.GetSections(), std::vector<shpCrossSection*>{before});
}

TEST(DriveRail, ParametersAreFractionsOfTheLength)
{
    auto three = Polyline({{0, 0}, {4, 0}, {4, 3}, {10, 3}}); // spans of 4, 3 and 6
    shpDriveRail rail(three.get(), GUID{}, 0, 0);
    ASSERT_DOUBLE_EQ(rail.GetLength(), 13.0);
    std::vector<double> vertices;
    ASSERT_TRUE(rail.GetVertexParameters(vertices));
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0], 0.0);
    EXPECT_NEAR(vertices[1], 4.0 / 13, 1e-12);
    EXPECT_NEAR(vertices[2], 7.0 / 13, 1e-12);
    EXPECT_EQ(vertices[3], 1.0);

    struct Case {
        gePoint2 point;
        double t;
        gePoint2 nearest;
    };
    const Case cases[] = {
        {{-3, -2}, 0.0, {0, 0}},    {{14, 5}, 1.0, {10, 3}},     {{2, 1}, 2.0 / 13, {2, 0}},
        {{5, 1}, 5.0 / 13, {4, 1}}, {{7, 4}, 10.0 / 13, {7, 3}},
    };
    for (const Case& c : cases) {
        gePoint2 nearest;
        EXPECT_NEAR(rail.GetParameter(c.point, &nearest), c.t, 1e-12) << c.point.x;
        EXPECT_NEAR(nearest.x, c.nearest.x, 1e-12) << c.point.x;
        EXPECT_NEAR(nearest.y, c.nearest.y, 1e-12) << c.point.x;
        const gePoint2 back = rail.GetPoint(c.t);
        EXPECT_NEAR(back.x, c.nearest.x, 1e-9) << c.point.x;
        EXPECT_NEAR(back.y, c.nearest.y, 1e-9) << c.point.x;
    }
    gePoint2 vertex;
    EXPECT_TRUE(rail.NearestPointWithin({4.2, 2.9}, 0.3, vertex));
    EXPECT_EQ(vertex, gePoint2(4, 3));
    EXPECT_FALSE(rail.NearestPointWithin({4.31, 3}, 0.3, vertex));

    rail.Reverse();
    EXPECT_TRUE(rail.IsBackward());
    EXPECT_NEAR(rail.GetParameter({10, 3}, nullptr), 0.0, 1e-12);

    // Without a polyline every query answers its neutral value.
    shpDriveRail none(nullptr, GUID{}, 0, 0);
    EXPECT_EQ(none.GetLength(), 0.0);
    EXPECT_EQ(none.GetParameter({1, 1}, nullptr), 0.0);
    EXPECT_TRUE(none.GetPoint(0.5).isUnset());
    EXPECT_FALSE(none.GetVertexParameters(vertices));
    EXPECT_TRUE(vertices.empty());
    EXPECT_FALSE(none.IsClosed());
    EXPECT_FALSE(none.SetContour(nullptr));
}
