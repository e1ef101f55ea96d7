/*
 * Checks boolean operations on closed contour regions, both as a one-off call on two groups and
 * through a clipper that keeps its clip region for repeated use. One table of cases with areas and
 * probe points drives both routes, and the same check judges their results, so the two must agree.
 * Further tests cover parity and open contours, refused input, restoring arcs after clipping, and
 * cutting single segments. The clipping work needs a live gpcHeap, so tests create one before they
 * clip; the resulting groups do not depend on it afterwards.
 */
#include "geometry/kdPolygonClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/GroupBoundaries.h"
#include "geometry/tests/RegionFixtures.h"
#include "platform/gpcHeap.h"

using namespace regiontest;

namespace {

using MakeGroup = std::function<std::unique_ptr<kdContourGroup>()>;

// One boolean operation with its expected region. The operands are factories rather than groups,
// so each run builds fresh contours and no test sees another's.
struct BooleanCase {
    std::string name;
    MakeGroup subject;
    MakeGroup clip;
    // A plain int, so that the table can also pass values outside the known kinds, such as 4 and
    // -1.
    int kind;
    int contours; // -1 where the clipper may split touching pieces either way; 0 for none
    double area;
    // Straight shapes are held to 1e-9. Circles are clipped as chords, which miss a little of the
    // true area, and so get 0.1.
    double areaTolerance;
    // Probe points catch a result that has the right area in the wrong place.
    std::vector<gePoint2> inside;
    std::vector<gePoint2> outside;
};

// The lens of two equal circles is 2r² acos(d / 2r) - (d / 2) sqrt(4r² - d²). With r = 5 and d = 6
// that is 50 acos(0.6) - 3 * 8, about 22.4.
const double kLens = 50.0 * std::acos(0.6) - 24.0; // two circles of radius 5, 6 apart
const double kCircle = gePi * 25.0;

// The overlapping squares share 5 x 5 = 25 of their 100 each, which gives 175 for the union, 75
// for the difference and 150 for xor. The nested ones leave 100 - 16 = 84, counted as two contours
// because the hole is one. Each expected area for the circles follows likewise from kCircle and
// kLens.
std::vector<BooleanCase> Cases()
{
    MakeGroup a = [] { return GroupOf(Square(0, 0, 10)); };
    MakeGroup overlapping = [] { return GroupOf(Square(5, 5, 10)); };
    MakeGroup inner = [] { return GroupOf(Square(3, 3, 4)); };
    MakeGroup disjoint = [] { return GroupOf(Square(20, 20, 10)); };
    MakeGroup o1 = [] { return GroupOf(Circle(0, 0, 5)); };
    MakeGroup o2 = [] { return GroupOf(Circle(6, 0, 5)); };
    MakeGroup frame = [] { return GroupOf(Square(-10, -10, 20)); };
    MakeGroup far = [] { return GroupOf(Circle(30, 0, 5)); };
    return {
        {"overlapping squares, union", a, overlapping, kdBooleanUnion, 1, 175, 1e-9, {{2, 2}, {12, 12}}, {{12, 2}}},
        {"overlapping squares, difference", a, overlapping, kdBooleanDifference, 1, 75, 1e-9, {{2, 2}}, {{7, 7}}},
        {"overlapping squares, intersection",
         a,
         overlapping,
         kdBooleanIntersection,
         1,
         25,
         1e-9,
         {{7, 7}},
         {{2, 2}, {12, 12}}},
        {"overlapping squares, xor", a, overlapping, kdBooleanXor, -1, 150, 1e-9, {{2, 2}, {12, 12}}, {{7, 7}}},
        {"nested squares, union", a, inner, kdBooleanUnion, 1, 100, 1e-9, {{5, 5}, {1, 1}}, {}},
        {"nested squares, intersection", a, inner, kdBooleanIntersection, 1, 16, 1e-9, {{5, 5}}, {{1, 1}}},
        {"nested squares, xor", a, inner, kdBooleanXor, 2, 84, 1e-9, {{1, 1}}, {{5, 5}}},
        {"nested squares, outer minus inner", a, inner, kdBooleanDifference, 2, 84, 1e-9, {{1, 1}}, {{5, 5}}},
        {"nested squares, inner minus outer", inner, a, kdBooleanDifference, 0, 0, 0, {}, {}},
        {"disjoint squares, union", a, disjoint, kdBooleanUnion, 2, 200, 1e-9, {{5, 5}, {25, 25}}, {{15, 15}}},
        {"disjoint squares, intersection", a, disjoint, kdBooleanIntersection, 0, 0, 0, {}, {}},
        {"disjoint squares, difference", a, disjoint, kdBooleanDifference, 1, 100, 1e-9, {{5, 5}}, {{25, 25}}},
        {"disjoint squares, xor", a, disjoint, kdBooleanXor, 2, 200, 1e-9, {{5, 5}, {25, 25}}, {}},
        {"overlapping circles, union",
         o1,
         o2,
         kdBooleanUnion,
         1,
         2 * kCircle - kLens,
         0.1,
         {{-4, 0}, {10, 0}},
         {{3, 4.5}}},
        {"overlapping circles, intersection", o1, o2, kdBooleanIntersection, 1, kLens, 0.1, {{3, 0}}, {{-4, 0}}},
        {"overlapping circles, difference",
         o1,
         o2,
         kdBooleanDifference,
         1,
         kCircle - kLens,
         0.1,
         {{-4, 0}},
         {{3, 0}, {10, 0}}},
        {"overlapping circles, xor",
         o1,
         o2,
         kdBooleanXor,
         -1,
         2 * kCircle - 2 * kLens,
         0.1,
         {{-4, 0}, {10, 0}},
         {{3, 0}}},
        {"circle in a square, xor", frame, o1, kdBooleanXor, 2, 400 - kCircle, 0.1, {{9, 9}}, {{0, 0}}},
        {"circle in a square, intersection", frame, o1, kdBooleanIntersection, 1, kCircle, 0.1, {{0, 0}}, {{9, 9}}},
        {"disjoint circles, union", o1, far, kdBooleanUnion, 2, 2 * kCircle, 0.1, {{0, 0}, {30, 0}}, {{15, 0}}},
        {"kind 4", a, overlapping, 4, 0, 0, 0, {}, {}},
        {"kind -1", a, overlapping, -1, 0, 0, 0, {}, {}},
    };
}

void ExpectRegion(const BooleanCase& c, const std::unique_ptr<kdContourGroup>& result)
{
    // An empty result and an unknown kind both come back as null, not as a group without contours.
    if (c.contours == 0) {
        EXPECT_EQ(result, nullptr);
        return;
    }
    ASSERT_NE(result, nullptr);
    // With -1 the count is left open, but the area and the probe points are still checked.
    if (c.contours > 0) {
        EXPECT_EQ(result->GetCount(), c.contours);
    }
    EXPECT_NEAR(RegionArea(*result), c.area, c.areaTolerance);
    for (const kdContour* contour : result->GetContourList()) {
        EXPECT_TRUE(contour->IsClosed());
        // Result contours are new ones: they carry the id -1 and the tolerance passed in, not the
        // attributes of a source contour.
        EXPECT_EQ(contour->GetId(), -1);
        EXPECT_EQ(contour->GetTolerance(), kTolerance);
        // Circles lose their arcs here as well; getting them back takes PolygonToGroupWithCurves,
        // tested below.
        for (const kdSpan* span : contour->GetSpanList())
            EXPECT_EQ(span->GetTypeCode(), kdSpan::TypeLine);
    }
    for (const gePoint2& p : c.inside)
        EXPECT_TRUE(InRegion(*result, p)) << p.x << ", " << p.y;
    for (const gePoint2& p : c.outside)
        EXPECT_FALSE(InRegion(*result, p)) << p.x << ", " << p.y;
}

TEST(BooleanOfGroups, SquaresAndCirclesOverlappingNestedAndDisjoint)
{
    // Must exist before the first clipping call and outlast the last one; without a current heap
    // the operation throws, as MissingInputsAndNoHeap shows.
    gpcHeap heap(1000000, 0, 40, 1000);
    for (const BooleanCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto subject = c.subject();
        auto clip = c.clip();
        ExpectRegion(c, BooleanOfGroups(subject.get(), clip.get(), c.kind, kTolerance));
    }
}

// The same operations against a clip region made once.
TEST(kdPolygonClipper, ClipsAgainstItsRegionAsTheGroupsCombine)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    for (const BooleanCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto clip = c.clip();
        const kdPolygonClipper clipper(clip.get(), kTolerance);
        // The region depends on the clip group alone, so it is present even in the cases whose
        // kind is unknown.
        ASSERT_TRUE(clipper.HasClipRegion());
        auto subject = c.subject();
        ExpectRegion(c, clipper.Clip(subject.get(), c.kind));
        // ClipContour sees a single contour, which stands for the whole subject only when the
        // group has no other.
        if (subject->GetCount() == 1)
            ExpectRegion(c, clipper.ClipContour(subject->FirstContour(), c.kind));
    }
}

TEST(BooleanOfGroups, ContoursOfOneGroupCountByParityAndOpenOnesTakeNoPart)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    // Both anticlockwise, the inner one is still a hole.
    auto framed = GroupOf(Square(0, 0, 10), Square(3, 3, 4));
    auto large = GroupOf(Square(-20, -20, 50));
    auto result = BooleanOfGroups(framed.get(), large.get(), kdBooleanIntersection, kTolerance);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCount(), 2);
    EXPECT_NEAR(RegionArea(*result), 84.0, 1e-9);
    EXPECT_FALSE(InRegion(*result, {5, 5}));

    auto open = GroupOf(contourtest::OpenL());
    auto withOpen = GroupOf(Square(0, 0, 10), contourtest::OpenL());
    // The clip group has only an open contour, which counts as an empty region here, so the union
    // is just the square.
    auto united = BooleanOfGroups(withOpen.get(), open.get(), kdBooleanUnion, kTolerance);
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(united->GetCount(), 1);
    EXPECT_NEAR(RegionArea(*united), 100.0, 1e-9);
    // With no closed contour on either side nothing remains, and that is null again.
    EXPECT_EQ(BooleanOfGroups(open.get(), open.get(), kdBooleanUnion, kTolerance), nullptr);

    // The clipper is stricter than the one-off call: without a closed contour it has no region,
    // and even a union with a valid subject gives null.
    const kdPolygonClipper openRegion(open.get(), kTolerance);
    EXPECT_FALSE(openRegion.HasClipRegion());
    EXPECT_EQ(openRegion.Clip(framed.get(), kdBooleanUnion), nullptr);
    const kdPolygonClipper square(large.get(), kTolerance);
    // A subject without closed contours also gives null, although the union with the clip region
    // would be the large square.
    EXPECT_EQ(square.Clip(open.get(), kdBooleanUnion), nullptr);
    EXPECT_EQ(square.ClipContour(open->FirstContour(), kdBooleanUnion), nullptr);
}

TEST(BooleanOfGroups, MissingInputsAndNoHeap)
{
    auto a = GroupOf(Square(0, 0, 10));
    auto empty = std::make_unique<kdContourGroup>(true);
    {
        gpcHeap heap(1000000, 0, 40, 1000);
        EXPECT_EQ(BooleanOfGroups(nullptr, a.get(), kdBooleanUnion, kTolerance), nullptr);
        // A group without any contour is refused outright, unlike one that holds only open
        // contours, which the union above accepted as its clip.
        EXPECT_EQ(BooleanOfGroups(a.get(), empty.get(), kdBooleanUnion, kTolerance), nullptr);
        // The tolerance must be greater than zero; zero and negative values are refused without an
        // exception.
        EXPECT_EQ(BooleanOfGroups(a.get(), a.get(), kdBooleanUnion, 0.0), nullptr);
        EXPECT_EQ(kdPolygonClipper(a.get(), -1.0).HasClipRegion(), false);
        EXPECT_EQ(kdPolygonClipper(empty.get(), kTolerance).HasClipRegion(), false);
    }
    // The heap ended with the block above, so valid operands now fail at the first allocation.
    try {
        BooleanOfGroups(a.get(), a.get(), kdBooleanUnion, kTolerance);
        ADD_FAILURE() << "no heap, no error";
    } catch (const gpcHeapError& error) {
        EXPECT_STREQ(error.what(), "gpcHeap::Malloc - no heap");
    }
    // Constructing a clipper without a heap does not throw; it only ends up without a region, so
    // callers have to ask HasClipRegion.
    EXPECT_FALSE(kdPolygonClipper(a.get(), kTolerance).HasClipRegion());
}

TEST(PolygonToGroupWithCurves, PutsTheReferenceArcsBack)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    auto circle = GroupOf(Circle(0, 0, 5));
    // Covers x from 0 to 20 and y from -10 to 10, so subtracting it takes away the right half of
    // the circle.
    auto cut = GroupOf(Square(0, -10, 20));
    gpcPolygonPtr a = GroupToPolygon(circle.get(), kTolerance);
    gpcPolygonPtr b = GroupToPolygon(cut.get(), kTolerance);
    // Checked before the clip below dereferences both polygons.
    ASSERT_TRUE(a && b);
    gpcPolygonPtr half = gpcNewPolygon();
    ASSERT_TRUE(gpcClip(gpcDifference, *a, *b, *half));
    auto restored = PolygonToGroupWithCurves(half.get(), circle.get(), kTolerance, kTolerance);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetCount(), 1);
    // The left half circle: its two arcs whole, and the cut as lines.
    EXPECT_EQ(ArcCount(*restored), 2);
    EXPECT_NEAR(restored->FirstContour()->GetArea(), kCircle / 2.0, 0.05);
    // Converting the same polygon without a reference finds no arcs, so those above come from the
    // circle group and not from the polygon.
    EXPECT_EQ(ArcCount(*PolygonToGroup(half.get(), kTolerance)), 0);

    auto output = std::make_unique<kdContourGroup>(true);
    auto empty = std::make_unique<kdContourGroup>(true);
    // The three refusals in turn: a reference group without contours, no polygon, and an output
    // group that already holds a contour.
    EXPECT_FALSE(AppendPolygonWithCurves(half.get(), empty.get(), output.get(), kTolerance, kTolerance));
    EXPECT_FALSE(AppendPolygonWithCurves(nullptr, circle.get(), output.get(), kTolerance, kTolerance));
    EXPECT_FALSE(AppendPolygonWithCurves(half.get(), circle.get(), restored.get(), kTolerance, kTolerance));
}

// A segment from p1 to p2 and what should be left of it. An empty list of pieces means that null
// is expected.
struct SegmentCase {
    std::string name;
    gePoint2 p1, p2;
    int kind;
    std::vector<std::pair<gePoint2, gePoint2>> pieces; // in the result's order
};

TEST(kdPolygonClipper, ClipSegmentKeepsThePiecesAlongTheSegment)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    auto square = GroupOf(Square(0, 0, 10));
    const kdPolygonClipper clipper(square.get(), kTolerance);
    // A default point has no coordinates set; it serves as the missing end of a segment below.
    const gePoint2 unset;
    const std::vector<SegmentCase> cases = {
        {"across", {-5, 5}, {15, 5}, kdBooleanIntersection, {{{0, 5}, {10, 5}}}},
        {"across backwards", {15, 5}, {-5, 5}, kdBooleanIntersection, {{{10, 5}, {0, 5}}}},
        {"diagonal in from outside", {-2, -2}, {5, 5}, kdBooleanIntersection, {{{0, 0}, {5, 5}}}},
        {"wholly outside", {-5, 20}, {15, 20}, kdBooleanIntersection, {}},
        {"shorter than the tolerance", {5, 5}, {5.0005, 5}, kdBooleanIntersection, {}},
        {"unset end", {5, 5}, unset, kdBooleanIntersection, {}},
        {"unknown kind", {-5, 5}, {15, 5}, 7, {}},
    };
    // The pieces' ends lie on the square's edges to within the rectangle's half width.
    const double reach = 5.0 * kTolerance * std::sqrt(2.0);
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = clipper.ClipSegment(c.p1, c.p2, c.kind);
        if (c.pieces.empty()) {
            EXPECT_EQ(pieces, nullptr);
            continue;
        }
        ASSERT_NE(pieces, nullptr);
        ASSERT_EQ(pieces->GetCount(), static_cast<int>(c.pieces.size()));
        // The cases list at most one piece, so each result is compared with pieces[0]; a case with
        // more would need matching by position.
        for (const kdContour* piece : pieces->GetContourList()) {
            ASSERT_EQ(piece->GetSpanCount(), 1);
            // The order of the ends matters: the backwards case expects (10, 5) to (0, 5), so a
            // piece must run from p1 towards p2.
            const gePoint3& s = piece->StartPoint();
            const gePoint3& e = piece->EndPoint();
            EXPECT_NEAR(s.x, c.pieces[0].first.x, reach);
            EXPECT_NEAR(s.y, c.pieces[0].first.y, reach);
            EXPECT_NEAR(e.x, c.pieces[0].second.x, reach);
            EXPECT_NEAR(e.y, c.pieces[0].second.y, reach);
        }
    }

    // Outside the square the difference keeps both ends, each running from p1's side to p2's.
    auto outside = clipper.ClipSegment({-5, 5}, {15, 5}, kdBooleanDifference);
    ASSERT_NE(outside, nullptr);
    // The segment from -5 to 15 loses the stretch from 0 to 10, which leaves two pieces of length
    // 5 and the total of 10 checked below.
    ASSERT_EQ(outside->GetCount(), 2);
    double kept = 0.0;
    for (const kdContour* piece : outside->GetContourList()) {
        EXPECT_LT(piece->StartPoint().x, piece->EndPoint().x);
        // A piece has to end at the left edge or begin at the right one, with 0.01 to spare for
        // the cut.
        EXPECT_TRUE(piece->EndPoint().x < 0.01 || piece->StartPoint().x > 9.99);
        kept += piece->EndPoint().x - piece->StartPoint().x;
    }
    EXPECT_NEAR(kept, 10.0, 2 * reach);
}

// Where the region pinches to a point the segment's pieces on either side stay apart, each a line
// of its own, rather than one piece that stands for both by its longest span.
TEST(kdPolygonClipper, ClipSegmentThroughAPinchKeepsBothPieces)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    // The unit squares touch only at (1, 1), and the diagonal segment passes exactly through that
    // point.
    auto corners = GroupOf(Square(0, 0, 1), Square(1, 1, 1));
    const kdPolygonClipper clipper(corners.get(), kTolerance);
    auto pieces = clipper.ClipSegment({-1, -1}, {3, 3}, kdBooleanIntersection);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->GetCount(), 2);
    // Each square contributes its diagonal of sqrt(2), about 2.83 in total. Losing either piece
    // would halve the sum, far beyond the allowed deviation.
    double kept = 0.0;
    for (const kdContour* piece : pieces->GetContourList())
        kept += std::hypot(piece->EndPoint().x - piece->StartPoint().x, piece->EndPoint().y - piece->StartPoint().y);
    EXPECT_NEAR(kept, 2.0 * std::sqrt(2.0), 20.0 * kTolerance);
}

TEST(kdPolygonClipper, OutlivesItsHeapAndSurvivesANestedOne)
{
    auto square = GroupOf(Square(0, 0, 10));
    auto other = GroupOf(Square(5, 5, 10));
    auto circles = GroupOf(Circle(0, 0, 5), Circle(6, 0, 5));
    {
        gpcHeap heap(1000000, 0, 40, 1000);
        // Declared after the heap and so destroyed before it, the usual order; the second half of
        // the test turns that order round.
        const kdPolygonClipper clipper(square.get(), kTolerance);
        ASSERT_TRUE(clipper.HasClipRegion());
        // The union makes and destroys a heap of its own in the middle of this work.
        ASSERT_NE(UnionOfGroup(circles.get()), nullptr);
        // The inner heap must make the outer one current again when it goes, or the clip below
        // would allocate from the wrong place.
        EXPECT_EQ(gpcHeap::Current(), &heap);
        auto result = clipper.Clip(other.get(), kdBooleanIntersection);
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(RegionArea(*result), 25.0, 1e-9);
    }
    // The heap goes first and takes the region with it; the clipper then frees nothing.
    auto heap = std::make_unique<gpcHeap>(1000000, 0, 40, 1000);
    auto clipper = std::make_unique<kdPolygonClipper>(square.get(), kTolerance);
    auto result = clipper->Clip(other.get(), kdBooleanUnion);
    // Reversing these two resets would no longer test the case, since the clipper would then
    // release its region into a live heap.
    heap.reset();
    clipper.reset();
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(RegionArea(*result), 175.0, 1e-9); // results outlive the heap
}

} // namespace
