#include "geometry/kdContourGroupList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdOrderOptimiser.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

// The closed polyline through the corners, in the order given, with the id.
std::unique_ptr<kdContour> Loop(std::initializer_list<gePoint2> corners, int32_t id)
{
    auto contour = std::make_unique<kdContour>(id, 0.001);
    for (const gePoint2& p : corners) {
        if (contour->IsEmpty())
            contour->MoveTo2D(p);
        else
            contour->LineTo2D(p);
    }
    contour->LineTo2D(*corners.begin());
    return contour;
}

// Anticlockwise (or clockwise) square from (lo, lo) to (hi, hi), starting at its lower right.
std::unique_ptr<kdContour> Square(double lo, double hi, int32_t id, bool ccw = true)
{
    if (ccw)
        return Loop({{hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}}, id);
    return Loop({{hi, lo}, {lo, lo}, {lo, hi}, {hi, hi}}, id);
}

std::vector<int32_t> Ids(const kdContourGroup& group)
{
    std::vector<int32_t> ids;
    for (const kdContour* c : group.GetContourList())
        ids.push_back(c->GetId());
    return ids;
}

gePoint2 Start(const kdContour& c) { return gePoint2(c.StartPoint().x, c.StartPoint().y); }

} // namespace

TEST(kdContourGroupList, OwnershipCloneAndSortByContourIndex)
{
    kdContourGroupList owning(true);
    kdContourGroupList lending(false);
    auto group = std::make_unique<kdContourGroup>(true);
    EXPECT_FALSE(lending.AddGroup(std::move(group)));
    ASSERT_TRUE(group);
    EXPECT_FALSE(owning.AddGroup(group.get()));

    // First contours with order indices 3, 1, 2 (and the contours inside a group out of order).
    for (int32_t first : {3, 1, 2}) {
        auto g = std::make_unique<kdContourGroup>(true);
        for (int32_t index : {first + 10, first}) {
            auto square = Square(0, 1, index);
            square->SetOrderIndex(index);
            g->AddContour(std::move(square));
        }
        owning.AddGroup(std::move(g));
    }
    owning.AddGroup(std::make_unique<kdContourGroup>(true)); // empty: key -1
    owning.SortByContourIndex();
    ASSERT_EQ(owning.GetCount(), 4);
    EXPECT_TRUE(owning.GetAt(0)->IsEmpty());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Ids(*owning.GetAt(i)), (std::vector<int32_t>{i, i + 10}));

    const std::unique_ptr<kdContourGroupList> copy = owning.Clone();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetCount(), 3); // the empty group is left out
    EXPECT_NE(copy->GetAt(0)->FirstContour(), owning.GetAt(1)->FirstContour());
    EXPECT_EQ(Ids(*copy->GetAt(0)), (std::vector<int32_t>{1, 11}));
}

TEST(kdContourGroupSorter, PocketRingsChainWithinTheStepover)
{
    // Rings 1 apart: their nearest corners lie 1.414 apart. With a stepover of 1 that is within
    // 1.99 stepovers and the midpoint is inside the outer ring: the inner ring is marked and the
    // chain comes innermost first. With a stepover of 0.4 (2.5 stepovers apart) nothing is.
    struct Case {
        double stepover;
        bool marked;
        std::vector<int32_t> order;
    };
    for (const Case& c : {Case{1.0, true, {1, 0}}, Case{0.4, false, {0, 1}}}) {
        kdContourGroup group(true);
        group.AddContour(Loop({{10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0));
        group.AddContour(Loop({{9, 9}, {1, 9}, {1, 1}, {9, 1}}, 1));
        kdContourGroupSorter sorter;
        EXPECT_TRUE(sorter.SortForPocket(&group, false, kdSequencingOptions(), 0.001, c.stepover, nullptr));
        EXPECT_EQ(Ids(group), c.order) << c.stepover;
        const kdContour* outer =
            group.GetContourList().front()->GetId() == 0 ? group.FirstContour() : group.LastContour();
        const kdContour* inner = outer == group.FirstContour() ? group.LastContour() : group.FirstContour();
        EXPECT_EQ(inner->GetMark() != 0, c.marked);
        // The linked ring is cut straight into the ring after it, and reduction keeps that.
        EXPECT_EQ(inner->ContinuesIntoNext(), c.marked);
        EXPECT_FALSE(group.LastContour()->ContinuesIntoNext());
        std::unique_ptr<kdContourGroup> reduced = group.CreateReduced(0.01);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->FirstContour()->ContinuesIntoNext(), c.marked);
        EXPECT_EQ(Start(*inner), gePoint2(9, 9));
        EXPECT_EQ(Start(*outer), gePoint2(10, 10));
    }
}

TEST(kdContourGroupSorter, InnermostFirst)
{
    // A boundary holding a hole holding an island, given outermost first. Collected directly they
    // come innermost first; as chains (here each ring its own: none is marked) top down.
    for (bool direct : {true, false}) {
        kdContourGroup group(true);
        group.AddContour(Square(0, 10, 0));
        group.AddContour(Square(2, 8, 1, false));
        group.AddContour(Square(4, 6, 2));
        kdContourGroupSorter sorter;
        EXPECT_TRUE(sorter.SortForPocket(&group, direct, kdSequencingOptions(), 0.001, 0.5, nullptr));
        EXPECT_EQ(Ids(group), (direct ? std::vector<int32_t>{2, 1, 0} : std::vector<int32_t>{0, 1, 2}));
    }
    kdContourGroup group(false);
    auto outer = Square(0, 10, 0), hole = Square(2, 8, 1, false), island = Square(4, 6, 2), beside = Square(20, 21, 3);
    for (kdContour* c : {outer.get(), hole.get(), island.get(), beside.get()})
        group.AddContour(c);
    kdContourGroupSorter sorter;
    EXPECT_TRUE(sorter.OrderByTree(&group, 0.001, gePoint3(0, 0, 0), kdSequencingOptions(), nullptr));
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{2, 1, 0, 3}));
    // An empty group: nothing to build a tree from.
    kdContourGroup empty(true);
    EXPECT_FALSE(kdContourGroupSorter().OrderByTree(&empty, 0.001, gePoint3(0, 0, 0), kdSequencingOptions(), nullptr));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(kdContourGroupSorter, ConnectPassesKeepsOrTurnsClockwiseRings)
{
    // Two clockwise rings one stepover apart: linked into one contour, clockwise when reversing
    // and anticlockwise otherwise. The bridge out lands at the start and is stripped, so the
    // pass begins on the inner ring's bridge back.
    for (bool reverse : {true, false}) {
        kdContourGroup group(true);
        group.AddContour(Square(0, 10, 0, false));
        group.AddContour(Square(1, 9, 1, false));
        kdContourGroupSorter sorter;
        EXPECT_TRUE(sorter.ConnectPasses(&group, 0.001, 1.0, reverse, nullptr));
        ASSERT_EQ(group.GetCount(), 1) << reverse;
        const kdContour& linked = *group.FirstContour();
        EXPECT_EQ(linked.IsClockwise(), reverse);
        const std::vector<int> types = Types(linked);
        EXPECT_EQ(std::count(types.begin(), types.end(), kdSpan::TypeHoleLinkBack), 1);
        EXPECT_NE(types.front(), kdSpan::TypeHoleLinkOut);
        EXPECT_NEAR(linked.GetPolylineLength(), 40.0 + 32.0 + std::sqrt(2.0), 1e-9);
    }
    // Linking deletes rings: a group that lends its contours is refused.
    auto a = Square(0, 10, 0, false), b = Square(1, 9, 1, false);
    kdContourGroup lending(false);
    lending.AddContour(a.get());
    lending.AddContour(b.get());
    EXPECT_FALSE(kdContourGroupSorter().ConnectPasses(&lending, 0.001, 1.0, false, nullptr));
    EXPECT_EQ(lending.GetCount(), 2);
}

TEST(kdContourGroupSorter, StripBridgeSpansFromEitherEnd)
{
    kdContourGroup group(true);
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(0, 0);
    c->LineToWithType(gePoint3(1, 0, 0), kdSpan::TypeHoleLinkOut);
    c->LineToWithType(gePoint3(2, 0, 0), kdSpan::TypeHoleLinkBack);
    c->LineToXY(3, 0);
    c->LineToWithType(gePoint3(4, 0, 0), kdSpan::TypeHoleLinkBack);
    group.AddContour(std::move(c));
    kdContourGroupSorter::StripBridgeSpans(group, true);
    EXPECT_EQ(Types(*group.FirstContour()), (std::vector<int>{kdSpan::TypeLine, kdSpan::TypeHoleLinkBack}));
    kdContourGroupSorter::StripBridgeSpans(group, false);
    EXPECT_EQ(Types(*group.FirstContour()), (std::vector<int>{kdSpan::TypeLine}));
}
