// The sweep forms' rules without a form: the other rail's position, the colour groups, span ends,
// chevrons, and taking a section off a pair of rails.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/modelling/uiSweepRails.h"
#include "geometry/kdContour.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"

namespace {

using namespace sweeprails;

std::unique_ptr<kdContour> Line(gePoint2 a, gePoint2 b, int spans = 1)
{
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D(a);
    for (int i = 1; i <= spans; ++i)
        contour->LineTo2D({a.x + (b.x - a.x) * i / spans, a.y + (b.y - a.y) * i / spans});
    return contour;
}

std::unique_ptr<kdContour> Profile(int spans = 2)
{
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({0, 0});
    if (spans == 2)
        contour->LineTo2D({1, 1});
    else
        for (int i = 1; i < spans; ++i)
            contour->LineTo2D({2.0 * i / spans, 0.5});
    contour->LineTo2D({2, 0});
    return contour;
}

GUID Id(int n)
{
    GUID id{};
    id.Data1 = uint32_t(n);
    return id;
}

// Sections of the profile at the positions, owned by the caller.
struct Sections {
    std::vector<std::unique_ptr<shpCrossSection>> owned;
    std::vector<shpCrossSection*> list;
    void Add(double p1, double p2)
    {
        const auto profile = Profile();
        owned.push_back(std::make_unique<shpCrossSection>(profile.get(), Id(1), 0, p1, p2, true, 0.01));
        list.push_back(owned.back().get());
    }
};

TEST(SweepRails, OtherPositionFollowsTheBracketingSections)
{
    struct Case {
        std::vector<std::pair<double, double>> sections;
        double d;
        double expected;
    } cases[] = {
        {{}, 0.4, 0.4},                             // no sections keep d
        {{{0.2, 0.4}, {0.6, 0.5}}, 0.4, 0.45},      // between two sections
        {{{0.2, 0.4}, {0.205, 0.9}}, 0.203, 0.203}, // a bracket narrower than 0.01 keeps d
        {{{0.2, 0.4}, {0.6, 0.405}}, 0.3, 0.4025},  // h and l within 0.01 give their mean
        {{{0.5, 0.25}}, 0.25, 0.125},               // before the first: from (0, 0)
        {{{0.5, 0.25}}, 0.75, 0.625},               // after the last: to (1, 1)
        {{{0.2, 0.4}, {0.6, 0.5}}, 0.6, 0.5},       // at a section: its own other position
    };
    for (const Case& c : cases) {
        Sections s;
        for (auto [p, q] : c.sections)
            s.Add(p, q);
        EXPECT_NEAR(InterpolateOtherPosition(s.list, c.d, true), c.expected, 1e-12) << "d " << c.d;
    }
    // Clicked on the second rail: the second positions bracket d.
    Sections s;
    s.Add(0.4, 0.2);
    s.Add(0.5, 0.6);
    EXPECT_NEAR(InterpolateOtherPosition(s.list, 0.4, false), 0.45, 1e-12);
}

TEST(SweepRails, ColourGroupsGoToTheLeastUsedLowestFirst)
{
    std::vector<std::unique_ptr<shpDriveRail>> rails;
    for (int i = 0; i < 3; ++i) {
        const auto line = Line({0, double(i)}, {10, double(i)});
        rails.push_back(std::make_unique<shpDriveRail>(line.get(), Id(100 + i), 0, 0));
    }
    const auto profile = Profile();
    const auto place = [&](int rail, int vector, double t) {
        auto section = std::make_unique<shpCrossSection>(profile.get(), Id(vector), 0, t, true, 0.01);
        ASSERT_TRUE(rails[size_t(rail)]->AddSection(section.release()));
    };
    std::vector<uiEF_SectionData> records;
    const SectionVectorLookup lookup = [](const GUID& id) {
        SectionVectorInfo info;
        info.found = true;
        info.spans = int(id.Data1);
        return info;
    };
    // One vector on three rails keeps one record and one colour.
    for (int r = 0; r < 3; ++r)
        place(r, 1, 0.0);
    GatherSectionData(rails, records, lookup);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].uses, 3);
    EXPECT_EQ(GroupColour(records[0].group), Rgb(255, 0, 0));
    // A second vector: yellow.
    place(0, 2, 1.0);
    EXPECT_FALSE(GatherSectionData(rails, records, lookup)) << "two span counts";
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(GroupColour(records[1].group), Rgb(255, 255, 0));
    EXPECT_EQ(records[0].group, 0) << "a record keeps its group";
    // The first vector goes: its colour is free for the next new vector.
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(rails[size_t(r)]->RemoveSectionAt(0.0));
    GatherSectionData(rails, records, lookup);
    ASSERT_EQ(records.size(), 1u);
    place(1, 3, 0.5);
    GatherSectionData(rails, records, lookup);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].id, Id(3));
    EXPECT_EQ(records[1].group, 0) << "the freed red";
}

TEST(SweepRails, SpanEndsOfAFourSpanRail)
{
    const auto line = Line({0, 0}, {8, 0}, 4);
    shpDriveRail rail(line.get(), Id(1), 0, 0);
    std::vector<double> ends;
    ASSERT_TRUE(SpanEndPositions(rail, ends));
    ASSERT_EQ(ends.size(), 5u);
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i], 0.25 * double(i), 1e-9);
    EXPECT_EQ(ends.back(), 1.0);
    shpDriveRail empty(nullptr, Id(2), 0, 0);
    EXPECT_FALSE(SpanEndPositions(empty, ends));
    EXPECT_TRUE(ends.empty());
}

TEST(SweepRails, ChevronsPointAlongTheRail)
{
    gePoint2 points[3];
    ChevronPoints({10, 5}, {1, 0}, 2.0, points);
    EXPECT_NEAR(points[0].x, 8.0, 1e-12);
    EXPECT_NEAR(points[0].y, 6.2, 1e-12);
    EXPECT_EQ(points[1], (gePoint2{10, 5}));
    EXPECT_NEAR(points[2].x, 8.0, 1e-12);
    EXPECT_NEAR(points[2].y, 3.8, 1e-12);
    EXPECT_EQ(ChevronCount(100.0, 60.0), 5) << "at least five";
    EXPECT_EQ(ChevronCount(650.0, 60.0), 11);
    EXPECT_EQ(ChevronCount(650.0, 0.0), 5);
}

// The measured path answers the rail's own points and tangents, on a curved rail of uneven
// segments, at its ends, at its corners and outside [0, 1]; a rail without a polygon gives the
// rail's answers too.
TEST(SweepRails, ARailPathAnswersAsTheRailDoes)
{
    auto curve = std::make_unique<kdContour>();
    curve->MoveTo2D({0, 0});
    curve->BezierTo2D({10, 0}, {3, 4}, {7, -4});
    curve->LineTo2D({10, 6});
    curve->LineTo2D({10.000001, 6});
    curve->ArcTo2D({4, 6}, 0.7);
    shpDriveRail rail(curve.get(), Id(1), 0, 0);
    ASSERT_NE(rail.GetPolyline(), nullptr);
    ASSERT_GT(rail.GetPolyline()->GetSpanList().size(), 10u);
    const RailPath path(rail);
    std::vector<double> ts{-0.5, 0.0, 1e-9, 0.999999, 1.0, 1.5};
    for (int i = 1; i < 400; ++i)
        ts.push_back(i / 400.0);
    if (std::vector<double> ends; SpanEndPositions(rail, ends))
        ts.insert(ts.end(), ends.begin(), ends.end());
    for (double t : ts) {
        const gePoint2 expected = rail.GetPoint(t), got = path.Point(t);
        EXPECT_NEAR(got.x, expected.x, 1e-7) << t;
        EXPECT_NEAR(got.y, expected.y, 1e-7) << t;
        const gePoint2 tangent = RailTangent(rail, t), pathTangent = path.Tangent(t);
        EXPECT_NEAR(pathTangent.x, tangent.x, 1e-6) << t;
        EXPECT_NEAR(pathTangent.y, tangent.y, 1e-6) << t;
    }
    shpDriveRail empty(nullptr, Id(2), 0, 0);
    const RailPath none(empty);
    EXPECT_EQ(none.Point(0.5), empty.GetPoint(0.5));
    EXPECT_EQ(none.Tangent(0.5), RailTangent(empty, 0.5));
}

TEST(SweepRails, ASectionOfAPairComesOffBothListsAndIsDeletedOnce)
{
    const auto a = Line({0, 0}, {10, 0});
    const auto b = Line({0, 5}, {10, 5});
    shpDriveRail first(a.get(), Id(1), 0, 1);
    shpDriveRail second(b.get(), Id(2), 0, 2);
    first.SetPartner(&second);
    second.SetPartner(&first);
    const auto profile = Profile();
    auto* section = new shpCrossSection(profile.get(), Id(3), 0, 0.5, 0.4, true, 0.01);
    auto* other = new shpCrossSection(profile.get(), Id(3), 0, 0.8, 0.8, true, 0.01);
    for (shpCrossSection* s : {section, other}) {
        ASSERT_TRUE(first.AddSection(s));
        ASSERT_TRUE(second.AddSection(s));
    }
    // Taken through the second rail: it leaves the owner's list too (under ASan a second delete
    // or a dangling entry shows).
    TakeSectionOff(second, section);
    EXPECT_EQ(first.GetSections(), std::vector<shpCrossSection*>{other});
    EXPECT_EQ(second.GetSections(), std::vector<shpCrossSection*>{other});
    ClearRailSections(second);
    EXPECT_TRUE(first.GetSections().empty());
    EXPECT_TRUE(second.GetSections().empty());
}

TEST(SweepRails, HitSectionPrefersTheNearestPart)
{
    std::vector<std::unique_ptr<shpDriveRail>> rails;
    const auto line = Line({0, 0}, {10, 0});
    rails.push_back(std::make_unique<shpDriveRail>(line.get(), Id(1), 0, 0));
    const auto profile = Profile();
    auto* section = new shpCrossSection(profile.get(), Id(3), 0, 0.5, true, 0.01);
    ASSERT_TRUE(rails[0]->AddSection(section));
    // The width line runs across the rail at x 5, one unit each side.
    SectionHit hit = HitSection(rails, false, {5.05, 0.02}, 0.2);
    EXPECT_EQ(hit.part, 1);
    EXPECT_EQ(hit.section, section);
    hit = HitSection(rails, false, {5.1, 0.8}, 0.2);
    EXPECT_EQ(hit.part, 4);
    hit = HitSection(rails, false, {5.1, 1.5}, 0.2);
    EXPECT_EQ(hit.part, 0);
    EXPECT_EQ(hit.section, nullptr);
}

} // namespace
