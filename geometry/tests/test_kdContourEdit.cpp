/*
 * Exercises the edits that change a contour's span list or geometry: inserting, removing,
 * splicing, splitting, merging, converting, transforming and setting heights. A typical test
 * builds a small contour from the contourtest fixtures, applies an edit and compares the result by
 * vertices, type codes, joint exactness or signed area. Spans and contours are handed over in
 * unique_ptrs: an accepted call empties the caller's pointer, a refused one leaves it filled, and
 * the tests check both. Where cached values matter, the test asks for them before the edit, so
 * that a value kept too long shows up as a difference afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/SpanTestUtil.h"

using namespace contourtest;

namespace {

// Compares both coordinates to within 1e-12, so in effect it asks for that very vertex and not for
// one nearby. Going through GetSnapData also means that a call made before an edit requests the
// snap points the edit must later refresh.
bool HasSnapPointAt(const kdContour& contour, double x, double y)
{
    for (const kdSnapPoint& p : contour.GetSnapData().GetPoints())
        if (std::fabs(p.x - x) < 1e-12 && std::fabs(p.y - y) < 1e-12)
            return true;
    return false;
}

TEST(kdContourEdit, InsertionsAndHoleLinksResetEveryCache)
{
    // Each edit is applied after area, bounds, centroid and snap points have been asked for.
    struct Case {
        const char* name;
        std::unique_ptr<kdContour> (*make)();
        bool (*edit)(kdContour&);
        // Signed area expected after the edit, counterclockwise positive. An open contour is
        // measured as if a chord closed it: OpenL runs (0,2), (0,0), (2,0) and has area 2, and
        // with (3,3) put at either end it has 12 / 2 = 6. For LinkHole it is 16 for the square
        // less 1 for the clockwise hole, the two links cancelling each other.
        double area;
        geBox2 bounds;
        gePoint2 newPoint; // a snap point only the edited contour has
    };
    const Case cases[] = {
        {"InsertSpanBefore",
         OpenL,
         [](kdContour& c) {
             // The new span ends at (0, 2), where OpenL starts, so the contour stays joined and
             // (3, 3) becomes its start. The next case mirrors this at the tail, where the new
             // span starts at OpenL's end, (2, 0).
             return c.InsertSpanBefore(c.HeadPosition(),
                                       std::make_unique<kdLineSpan>(gePoint3(3, 3, 0), gePoint3(0, 2, 0)));
         },
         6.0,
         geBox2({0, 0}, {3, 3}),
         {3, 3}},
        {"InsertSpanAfter",
         OpenL,
         [](kdContour& c) {
             return c.InsertSpanAfter(c.TailPosition(),
                                      std::make_unique<kdLineSpan>(gePoint3(2, 0, 0), gePoint3(3, 3, 0)));
         },
         6.0,
         geBox2({0, 0}, {3, 3}),
         {3, 3}},
        {"LinkHole",
         [] {
             return Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
         },
         [](kdContour& c) {
             return c.LinkHole(Polyline({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}), 0.0, false);
         },
         15.0,
         geBox2({0, 0}, {4, 4}),
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = c.make();
        const double before = contour->GetSignedArea();
        const gePoint2 centroid = contour->GetCentroid();
        // The result is dropped on purpose: the call is there so that the bounds have been asked
        // for before the edit. The snap point check below does the same for the snap points while
        // showing that the new point is not there yet.
        contour->GetBounds();
        EXPECT_FALSE(HasSnapPointAt(*contour, c.newPoint.x, c.newPoint.y));
        ASSERT_TRUE(c.edit(*contour));
        EXPECT_NE(contour->GetSignedArea(), before);
        EXPECT_NEAR(contour->GetSignedArea(), c.area, 1e-12);
        EXPECT_EQ(contour->GetBounds(), c.bounds);
        EXPECT_NE(contour->GetCentroid(), centroid);
        // ComputeCentroid serves as the reference here: the value from GetCentroid must match it
        // exactly, so a centroid remembered from before the edit would fail even if it lay close
        // by.
        EXPECT_EQ(contour->GetCentroid(), contour->ComputeCentroid());
        EXPECT_TRUE(HasSnapPointAt(*contour, c.newPoint.x, c.newPoint.y));
    }
}

TEST(kdContourEdit, LinkHoleSplicesTheHoleInBeforeTheNearestSpan)
{
    auto outer = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // A clockwise hole whose nearest start, (0, 3), lies 3 units from the outer's first start.
    auto hole = Polyline({{2, 5}, {2, 3}, {0, 3}, {0, 5}, {2, 5}});
    const kdSpan* formerFirst = outer->FirstSpan();
    ASSERT_TRUE(outer->LinkHole(std::move(hole), 0.0, false));
    EXPECT_FALSE(hole); // the outer contour took it and deleted it
    constexpr int line = kdSpan::TypeLine, out = kdSpan::TypeHoleLinkOut, back = kdSpan::TypeHoleLinkBack;
    // Ten spans: the link out, the hole's four lines starting from (0, 3), the link back, then the
    // outer contour's own four. That puts the former first span at index 1 + 4 + 1 = 6, and the
    // pointer comparison below shows that it was moved along and not copied.
    EXPECT_EQ(Types(*outer), (std::vector<int>{out, line, line, line, line, back, line, line, line, line}));
    EXPECT_EQ(outer->GetSpan(6), formerFirst);
    EXPECT_TRUE(SameVertices(
        *outer, {{0, 0}, {0, 3}, {0, 5}, {2, 5}, {2, 3}, {0, 3}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_TRUE(outer->IsClosed());
    EXPECT_TRUE(JointsExact(*outer));

    // Searching every span finds the nearer corner; a pair within the distance ends the search.
    auto all = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // The closest pair of corners is (10, 10) on the outer square and (9, 9) on this one, about
    // 1.41 apart. The links therefore go in before the outer span that starts at (10, 10), which
    // is index 2, and the hole is walked from (9, 9) round to (9, 9) again.
    auto inner = Polyline({{8, 8}, {9, 8}, {9, 9}, {8, 9}, {8, 8}});
    ASSERT_TRUE(all->LinkHole(std::move(inner), 0.0, true));
    EXPECT_EQ(Types(*all), (std::vector<int>{line, line, out, line, line, line, line, back, line, line}));
    EXPECT_EQ(all->GetSpan(2)->GetStart(), gePoint3(10, 10, 0));
    EXPECT_EQ(all->GetSpan(2)->GetEnd(), gePoint3(9, 9, 0));

    auto open = OpenL();
    EXPECT_FALSE(all->LinkHole(std::move(open), 0.0, true)); // the hole must be closed
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetSpanCount(), 2);
}

TEST(kdContourEdit, ListOperationsOwnAndReleaseSpans)
{
    auto square = UnitSquare();
    const kdSpan* second = square->GetSpan(1);
    std::unique_ptr<kdSpan> first = square->RemoveFirstSpan();
    ASSERT_TRUE(first);
    EXPECT_EQ(square->FirstSpan(), second);
    EXPECT_TRUE(square->InsertSpanBefore(square->HeadPosition(), std::move(first)));
    EXPECT_FALSE(first);
    EXPECT_EQ(square->GetSpanCount(), 4);
    EXPECT_TRUE(SameVertices(*square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));

    // DeleteSpans runs to the end of the list when the last span is not met.
    auto l = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // Both named spans go, the last one included, and the neighbours are not pulled together: a
    // span ending at (1, 0) is now followed by one starting at (3, 0). The vertex list shows span
    // starts only, plus the final end, which is why (1, 0) is absent from it.
    l->DeleteSpans(l->GetSpan(1), l->GetSpan(2));
    EXPECT_EQ(l->GetSpanCount(), 2);
    EXPECT_TRUE(SameVertices(*l, {{0, 0}, {3, 0}, {4, 0}})); // span starts and the end
    const kdLineSpan loose;
    // The span loose is not in the list, so the deletion starts at index 1 and meets no stopping
    // point before the end. One span is left, which DeleteLastSpan then takes, and the further
    // calls have to report failure on an empty list.
    l->DeleteSpans(l->GetSpan(1), &loose);
    EXPECT_EQ(l->GetSpanCount(), 1);
    EXPECT_TRUE(l->DeleteLastSpan());
    EXPECT_FALSE(l->DeleteLastSpan());
    EXPECT_FALSE(l->DeleteFirstSpan());
    EXPECT_FALSE(l->RemoveLastSpan());

    // A replaced span is handed to the caller.
    auto line = UnitSquare();
    const kdSpan* old = line->FirstSpan();
    std::unique_ptr<kdSpan> replaced =
        line->ReplaceSpan(old, std::make_unique<kdLineSpan>(old->GetStart(), old->GetEnd(), kdSpan::TypeLeadInLine));
    EXPECT_EQ(replaced.get(), old);
    EXPECT_EQ(line->FirstSpan()->GetType(), kdSpan::TypeLeadInLine);
    // The lookup goes by address, and old still points to a live span here because replaced owns
    // it. If the returned pointer were dropped, old would dangle and could not be used for this
    // check or the one above.
    EXPECT_EQ(line->GetSpanIndex(old), -1);
    line->SetMark(3);
    // Emptying the contour also puts its mark back to 0, which is why a mark other than 0 is set
    // first.
    line->RemoveAllSpans();
    EXPECT_TRUE(line->IsEmpty());
    EXPECT_EQ(line->GetMark(), 0);
}

// An owning operation that refuses leaves the span or contour in the caller's pointer, whatever
// span class the pointer has, and leaves the contour as it was. (Under the sanitizer build this
// also shows that nothing refused leaks or is deleted twice.)
TEST(kdContourEdit, RefusedSpansAndContoursStayWithTheCaller)
{
    const std::vector<gePoint2> square = Vertices(*UnitSquare());
    struct SpanCase {
        const char* name;
        // The pointer is passed by reference and has the derived span type. Handing a
        // unique_ptr<kdArcSpan> to a parameter of type unique_ptr<kdSpan> by value would move the
        // span into a temporary and lose it on refusal, so this signature lets the test see
        // whether the caller's own pointer was left filled.
        bool (*offer)(kdContour& target, std::unique_ptr<kdArcSpan>& span);
    };
    const SpanCase spanCases[] = {
        {"AppendSpan across a gap", [](kdContour& t, auto& span) { return t.AppendSpan(std::move(span)); }},
        {"InsertSpanBefore no position",
         [](kdContour& t, auto& span) { return t.InsertSpanBefore(t.NoPosition(), std::move(span)); }},
        {"InsertSpanAfter no position",
         [](kdContour& t, auto& span) { return t.InsertSpanAfter(t.NoPosition(), std::move(span)); }},
        {"ReplaceSpanAt no position",
         [](kdContour& t, auto& span) { return t.ReplaceSpanAt(t.NoPosition(), std::move(span)) != nullptr; }},
        {"ReplaceSpan of a span not in the contour",
         [](kdContour& t, auto& span) {
             // This span has the same ends as the unit square's first span, so a lookup by
             // coordinates would find a match. The refusal shows that the contour looks for the
             // span object itself.
             const kdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
             return t.ReplaceSpan(&stranger, std::move(span)) != nullptr;
         }},
    };
    for (const SpanCase& c : spanCases) {
        SCOPED_TRACE(c.name);
        auto target = UnitSquare();
        // The arc starts at (5, 5), far from the square's end at (0, 0), which is the gap that
        // makes AppendSpan refuse. In the other cases the missing position or the unknown span is
        // the reason.
        auto arc = std::make_unique<kdArcSpan>(gePoint3(5, 5, 0), gePoint3(6, 5, 0), 0.5);
        const kdArcSpan* offered = arc.get();
        EXPECT_FALSE(c.offer(*target, arc));
        EXPECT_EQ(arc.get(), offered);
        EXPECT_EQ(Vertices(*target), square);
    }
    // Nothing goes in after a point span.
    kdContour point(0.001);
    ASSERT_TRUE(point.MoveToXY(5, 5));
    // The line starts exactly at the point's position, so the refusal cannot come from a gap; it
    // comes from the contour being a point.
    auto line = std::make_unique<kdLineSpan>(gePoint3(5, 5, 0), gePoint3(6, 5, 0));
    EXPECT_FALSE(point.AppendSpan(std::move(line)));
    EXPECT_TRUE(line);
    EXPECT_TRUE(point.IsPoint());

    struct ContourCase {
        const char* name;
        std::unique_ptr<kdContour> (*make)(); // the contour offered; none offers the target itself
        bool (*offer)(kdContour& target, std::unique_ptr<kdContour>& given);
    };
    auto append = [](kdContour& t, std::unique_ptr<kdContour>& given) { return t.Append(std::move(given)); };
    auto replaceRun = [](kdContour& t, std::unique_ptr<kdContour>& given) {
        // The run covers spans 1 and 2 of the unit square, from (1, 0) to (0, 1). The offered
        // contour from (5, 5) to (6, 6) meets neither end and so has to be refused.
        return t.ReplaceSpanRun(t.GetSpan(1), t.GetSpan(2), std::move(given));
    };
    auto linkHole = [](kdContour& t, std::unique_ptr<kdContour>& given) {
        return t.LinkHole(std::move(given), 0.0, true);
    };
    const ContourCase contourCases[] = {
        {"Append itself", nullptr, append},
        {"Append an empty contour", [] { return std::make_unique<kdContour>(0.001); }, append},
        {"ReplaceSpanRun with itself", nullptr, replaceRun},
        {"ReplaceSpanRun with ends elsewhere",
         [] {
             return Polyline({{5, 5}, {6, 6}});
         },
         replaceRun},
        {"LinkHole itself", nullptr, linkHole},
        {"LinkHole an open contour", OpenL, linkHole},
    };
    for (const ContourCase& c : contourCases) {
        SCOPED_TRACE(c.name);
        auto target = UnitSquare();
        std::unique_ptr<kdContour> other = c.make ? c.make() : nullptr;
        // Without a maker the target's own pointer is offered, so the operation sees the same
        // object as target and as gift. Taking it would leave the contour owning itself or destroy
        // it during the call; the checks below need target to be still alive and unchanged.
        std::unique_ptr<kdContour>& given = c.make ? other : target;
        const kdContour* offered = given.get();
        const std::vector<gePoint2> before = Vertices(*given);
        EXPECT_FALSE(c.offer(*target, given));
        // Fatal on failure, because the next lines dereference given, and in the self cases target
        // as well.
        ASSERT_EQ(given.get(), offered);
        EXPECT_EQ(Vertices(*given), before);
        EXPECT_EQ(Vertices(*target), square);
    }
}

TEST(kdContourEdit, StartOfAClosedContour)
{
    auto square = UnitSquare();
    // Asking for the span that is already first counts as success and leaves the order alone,
    // unlike StartAtLongestSpan below, which answers false when there is nothing to move.
    EXPECT_TRUE(square->SetStartSpan(square->FirstSpan()));
    EXPECT_TRUE(SameVertices(*square, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    ASSERT_TRUE(square->SetStartSpan(square->GetSpan(2)));
    EXPECT_TRUE(SameVertices(*square, {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}));
    ASSERT_TRUE(square->SetStartNearest({0.1, -0.2}));
    EXPECT_EQ(square->StartPoint(), gePoint3(0, 0, 0));
    // Its middle vertex (1.2, 0.9) is about 0.22 from the square's corner (1, 1), closer than any
    // other pair of vertices, so the start moves there.
    auto other = Polyline({{5, 5}, {1.2, 0.9}, {5, 0}});
    ASSERT_TRUE(square->SetStartNearestContour(*other));
    EXPECT_EQ(square->StartPoint(), gePoint3(1, 1, 0));
    auto l = OpenL();
    EXPECT_FALSE(l->SetStartSpan(l->LastSpan()));
    EXPECT_FALSE(l->SetStartNearest({2, 0}));
    kdLineSpan stranger;
    EXPECT_FALSE(square->SetStartSpan(&stranger));
    // The shape is unchanged, so the snap points built before stay, in their order.
    const kdSnapPoint firstStart = square->GetSnapData().GetPoints().at(1);
    // The start moves from (1, 1) to (0, 1) while firstStart, a copy taken before, keeps the old
    // coordinates. If the snap points were rebuilt from the new first span, the entry at index 1
    // could change; it must stay the same.
    ASSERT_TRUE(square->SetStartSpan(square->GetSpan(1)));
    EXPECT_NE(square->StartPoint().x, firstStart.x);
    EXPECT_EQ(square->GetSnapData().GetPoints().at(1).x, firstStart.x);
    EXPECT_EQ(square->GetSnapData().GetPoints().at(1).y, firstStart.y);

    auto heights = Polyline({{0, 0}, {3, 0}, {3, 1}, {0, 1}, {0, 0}});
    // The joint is lowered on both sides, here and on the span before, so that the contour stays
    // joined at (3, 1, -2).
    heights->GetSpan(2)->SetStart(gePoint3(3, 1, -2));
    heights->GetSpan(1)->SetEnd(gePoint3(3, 1, -2));
    ASSERT_TRUE(heights->SetStartLowestZ());
    EXPECT_EQ(heights->StartPoint(), gePoint3(3, 1, -2));
    EXPECT_FALSE(heights->StartAtLongestSpan()); // (3,1)-(0,1) is already the first of the longest
    EXPECT_EQ(heights->StartPoint(), gePoint3(3, 1, -2));
    ASSERT_TRUE(heights->SetStartSpan(heights->GetSpan(1)));
    // Length is measured in plan. From (0, 1) the order is now 1, 3, 1, 3, and the first span of
    // length 3 starts at (0, 0). With heights counted, the span from (3, 1, -2) to (0, 1, 0) would
    // measure about 3.6 and win instead.
    ASSERT_TRUE(heights->StartAtLongestSpan());
    EXPECT_EQ(heights->StartPoint(), gePoint3(0, 0, 0));
    EXPECT_FALSE(heights->StartAtLongestSpan()); // already first
}

TEST(kdContourEdit, ReverseNegatesTheCachedAreaWithoutPolygonising)
{
    auto square = UnitSquare();
    square->GetBounds();
    // The unit square really has area 1, so -12.5 after the reversal can only come from negating
    // the stored number. Once the caches are dropped below, the geometry gives -1, the area of the
    // now clockwise square.
    square->SetCachedArea(12.5, true); // a value no polygon would give
    ASSERT_TRUE(square->Reverse());
    EXPECT_EQ(square->GetSignedArea(), -12.5);
    EXPECT_TRUE(SameVertices(*square, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(square->GetBounds(), geBox2({0, 0}, {1, 1}));
    square->InvalidateCaches();
    EXPECT_EQ(square->GetSignedArea(), -1.0);

    auto circle = FourArcCircle();
    ASSERT_TRUE(circle->Reverse());
    EXPECT_TRUE(circle->IsClockwise());
    for (const kdSpan* span : circle->GetSpanList())
        EXPECT_LT(Arc(span).GetBulge(), 0.0);
    // An empty contour has nothing to turn round, and that counts as success.
    EXPECT_TRUE(kdContour(0.1).Reverse());
}

TEST(kdContourEdit, SplitSpanInPlaceOrRestartingAClosedContour)
{
    auto l = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    kdSpan* first = nullptr;
    kdSpan* second = nullptr;
    ASSERT_TRUE(l->SplitSpan(l->GetSpan(1), 0.5, false, &first, &second));
    EXPECT_EQ(l->GetSpanCount(), 4);
    EXPECT_EQ(l->GetSpan(1), first);
    EXPECT_EQ(l->GetSpan(2), second);
    EXPECT_TRUE(SameVertices(*l, {{0, 0}, {1, 0}, {1.5, 0}, {2, 0}, {3, 0}}));
    // A fraction of 1 would leave a second piece of no length, so splitting in place refuses it.
    // With the restart flag it is accepted on a closed contour only, where it means starting at
    // the span's end. A refusal also clears the two output pointers, as the check on first shows.
    EXPECT_FALSE(l->SplitSpan(l->GetSpan(1), 1.0, false, &first, &second));
    EXPECT_FALSE(l->SplitSpan(l->GetSpan(1), 1.0, true, &first, &second)); // open: no restart
    EXPECT_EQ(first, nullptr);

    auto square = UnitSquare();
    // No span is cut here: the start just moves to the end of span 1, (1, 1). The count of 5
    // further down confirms it, since only the split at 0.25 adds a span.
    ASSERT_TRUE(square->SplitSpan(square->GetSpan(1), 1.0, true));
    EXPECT_EQ(square->StartPoint(), gePoint3(1, 1, 0));
    ASSERT_TRUE(square->SplitSpan(square->LastSpan(), 1.0, true)); // wraps to the first
    EXPECT_EQ(square->StartPoint(), gePoint3(1, 1, 0));
    // From the start at (1, 1), span 1 runs from (0, 1) down to (0, 0), and a quarter of the way
    // is (0, 0.75). The second piece becomes the first span and the first piece ends up last, so
    // the contour closes at the cut.
    ASSERT_TRUE(square->SplitSpan(square->GetSpan(1), 0.25, true, &first, &second));
    EXPECT_EQ(square->GetSpanCount(), 5);
    EXPECT_EQ(square->FirstSpan(), second);
    EXPECT_EQ(square->StartPoint(), gePoint3(0, 0.75, 0));
    EXPECT_TRUE(square->IsClosed());

    // By index, and the straight split that leaves the shape alone.
    auto arcs = FourArcCircle();
    EXPECT_TRUE(arcs->SplitSpanAt(0, 0.5));
    EXPECT_EQ(arcs->GetSpanCount(), 5);
    EXPECT_FALSE(arcs->SplitSpanAt(7, 0.5));
    auto line = OpenL();
    EXPECT_FALSE(line->SplitLineAt(line->HeadPosition(), 1.0));
    // A quarter along the first line from (0, 2) to (0, 0) lies at (0, 1.5). SplitLineAt takes
    // straight spans only, as the refusal of an arc below shows.
    ASSERT_TRUE(line->SplitLineAt(line->HeadPosition(), 0.25));
    EXPECT_TRUE(SameVertices(*line, {{0, 2}, {0, 1.5}, {0, 0}, {2, 0}}));
    EXPECT_FALSE(arcs->SplitLineAt(arcs->HeadPosition(), 0.5));
}

TEST(kdContourEdit, SplitOffAndStartPieces)
{
    auto l = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    l->SetGuid(GUID::Create());
    // The named span and the ones after it move to a new contour, which takes on the same GUID and
    // id as the one it left. With true as the second argument the named span is deleted and not
    // moved.
    auto rest = l->SplitOff(l->GetSpan(1), false);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(SameVertices(*l, {{0, 0}, {1, 0}}));
    EXPECT_TRUE(SameVertices(*rest, {{1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(rest->GetGuid(), l->GetGuid());
    EXPECT_EQ(rest->GetId(), l->GetId());
    // Deleting the only span that leaves makes no new contour, but this one has changed.
    auto triangle = Polyline({{0, 0}, {1, 0}, {1, 1}});
    // Asked for here so that the area is known before the change. The open path counts as a closed
    // triangle with area 0.5; with one line left it must drop to 0, although the call itself
    // returns no contour.
    EXPECT_EQ(triangle->GetSignedArea(), 0.5);
    EXPECT_FALSE(triangle->SplitOff(triangle->LastSpan(), true));
    EXPECT_EQ(triangle->GetSpanCount(), 1);
    EXPECT_EQ(triangle->GetSignedArea(), 0.0);

    auto square = UnitSquare();
    // The length 1.5 uses up the first side and half of the second, ending at (1, 0.5). The square
    // is not altered, and the piece gets the id -1 and not the square's.
    auto piece = square->CreateStartPiece(1.5, 0.01, false);
    ASSERT_TRUE(piece);
    EXPECT_TRUE(SameVertices(*piece, {{0, 0}, {1, 0}, {1, 0.5}}));
    EXPECT_EQ(piece->GetId(), -1);
    auto tiny = square->CreateStartPiece(0.0005, 0.01, false);
    ASSERT_TRUE(tiny); // the first span is not split for so little
    EXPECT_TRUE(tiny->IsEmpty());
    // The perimeter is 4, so without wrapping a wanted length of 6 yields the whole contour once.
    // With wrapping, 4.5 goes round once and then half a side further, to (0.5, 0).
    auto whole = square->CreateStartPiece(6.0, 0.01, false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetSpanCount(), 4);
    auto wrapped = square->CreateStartPiece(4.5, 0.01, true);
    ASSERT_TRUE(wrapped);
    EXPECT_TRUE(SameVertices(*wrapped, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.5, 0}}));
    EXPECT_FALSE(square->CreateStartPiece(0.0, 0.01, false));

    // A curve goes into the piece as its polygon.
    auto circle = FourArcCircle();
    // The circle has radius 2, so a quarter arc is 2 * pi / 2 = pi long and the piece is exactly
    // the first span. A polygon's chords are slightly shorter than the arc, hence the loose
    // comparison of lengths.
    auto arcPiece = circle->CreateStartPiece(gePi, 0.001, false);
    ASSERT_TRUE(arcPiece);
    EXPECT_FALSE(arcPiece->HasArcSpans());
    EXPECT_NEAR(arcPiece->GetPolylineLength(), gePi, 0.01);
    // Spans of no length never reach the wanted length, however often they wrap.
    kdContour zeroLength(0.001);
    ASSERT_TRUE(zeroLength.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(1, 1, 0), gePoint3(1, 1, 0))));
    ASSERT_TRUE(zeroLength.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(1, 1, 0), gePoint3(1, 1, 0))));
    ASSERT_TRUE(zeroLength.IsClosed());
    auto* zero = &zeroLength;
    // Wrapping is allowed and the wanted length can never be reached, so a loop that waits only
    // for the length would not end. The piece holds the two spans of a single round.
    auto none = zero->CreateStartPiece(5.0, 0.01, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetSpanCount(), 2);
}

TEST(kdContourEdit, MergeSpansChoosesTheKindOfTheResult)
{
    enum Kind { Line, Curve, Bezier, Connector };
    auto add = [](kdContour& c, Kind kind, const gePoint2& from, const gePoint2& to) {
        switch (kind) {
        case Line: return c.AddLine2D(from, to);
        case Connector: return c.AddLine2D(from, to, kdSpan::TypeConnectorOut);
        case Curve: return c.AddArc2D(from, to, 0.5);
        case Bezier: return c.AddBezier2D(from, to, from + gePoint2(0.2, 0.5), to + gePoint2(-0.2, 0.5));
        }
        return false;
    };
    struct Case {
        Kind a, b;
        // The first span has more say than the second. A connector in first place gives a plain
        // line whatever follows; otherwise a Bezier on either side gives a Bezier, and failing
        // that an arc on either side gives an arc. A connector in second place does not turn a
        // Bezier into a line.
        int type;
        double bulge;
    };
    const Case cases[] = {
        {Line, Curve, kdSpan::TypeArc, 0.5},        {Curve, Line, kdSpan::TypeArc, 0.5},
        {Curve, Curve, kdSpan::TypeArc, 0.5},       {Line, Line, kdSpan::TypeLine, 0},
        {Connector, Curve, kdSpan::TypeLine, 0},    {Connector, Bezier, kdSpan::TypeLine, 0},
        {Bezier, Bezier, kdSpan::TypeBezier, 0},    {Bezier, Curve, kdSpan::TypeBezier, 0},
        {Bezier, Connector, kdSpan::TypeBezier, 0}, {Line, Bezier, kdSpan::TypeBezier, 0},
        {Curve, Bezier, kdSpan::TypeBezier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        kdContour contour(0.001);
        // Plain lines on both sides of the pair make it possible to check that the merged span
        // still meets its neighbours. The pair itself is at indexes 1 and 2.
        ASSERT_TRUE(add(contour, Line, {-1, 0}, {0, 0}));
        ASSERT_TRUE(add(contour, c.a, {0, 0}, {1, 0}));
        ASSERT_TRUE(add(contour, c.b, {1, 0}, {2, 1}));
        ASSERT_TRUE(add(contour, Line, {2, 1}, {3, 1}));
        const kdSpan* a = contour.GetSpan(1);
        const double area = contour.GetSignedArea();
        ASSERT_TRUE(contour.MergeSpans(contour.GetSpan(1), contour.GetSpan(2)));
        ASSERT_EQ(contour.GetSpanCount(), 3);
        const kdSpan* merged = contour.GetSpan(1);
        EXPECT_NE(merged, a);
        EXPECT_EQ(merged->GetType(), c.type);
        EXPECT_EQ(merged->GetStart(), gePoint3(0, 0, 0));
        EXPECT_EQ(merged->GetEnd(), gePoint3(2, 1, 0));
        if (c.type == kdSpan::TypeArc) {
            EXPECT_EQ(Arc(merged).GetBulge(), c.bulge);
        }
        EXPECT_NE(contour.GetSignedArea(), area);
        EXPECT_TRUE(JointsExact(contour));
    }
    // Bezier handles: the first from the Bezier before, the second along the line's direction.
    kdContour curve(0.001);
    ASSERT_TRUE(curve.AddBezier2D({0, 0}, {1, 0}, {0.2, 0.5}, {0.8, 0.5}));
    ASSERT_TRUE(curve.LineTo2D({1, 4}));
    // The merged curve runs from (0, 0) to (1, 4). Its first handle is kept from the old curve;
    // the second lies back from the end along the line, at (1, 2), which is the middle of the old
    // line from (1, 0) to (1, 4).
    ASSERT_TRUE(curve.MergeSpans(curve.FirstSpan(), curve.LastSpan()));
    EXPECT_EQ(curve.FirstSpan()->GetControlPoint(0), gePoint2(0.2, 0.5));
    EXPECT_EQ(curve.FirstSpan()->GetControlPoint(1), gePoint2(1, 2));
}

TEST(kdContourEdit, MergingALoopRemovesBothSpans)
{
    // Out along a spike and back: the spike goes, the neighbours meet.
    auto spike = Polyline({{0, 0}, {1, 0}, {1, 5}, {1.0005, 0}, {2, 0}, {2, 2}, {0, 0}});
    // The two spans start at (1, 0) and end at (1.0005, 0), close enough to count as a loop, so no
    // merged span is made. Both neighbours are moved to the middle of the gap, x = 1.00025, which
    // keeps the joint exact.
    ASSERT_TRUE(spike->MergeSpans(spike->GetSpan(1), spike->GetSpan(2)));
    EXPECT_TRUE(SameVertices(*spike, {{0, 0}, {1.00025, 0}, {2, 0}, {2, 2}, {0, 0}}));
    auto two = Polyline({{0, 0}, {1, 0}, {0, 0}});
    // These two spans also form a loop, but removing them would leave nothing, so the merge is
    // refused and both stay.
    EXPECT_FALSE(two->MergeSpans(two->FirstSpan(), two->LastSpan()));
    EXPECT_EQ(two->GetSpanCount(), 2);
    // b must follow a; on a closed contour the first follows the last.
    auto square = UnitSquare();
    EXPECT_FALSE(square->MergeSpans(square->GetSpan(2), square->GetSpan(1)));
    // The last side, (0, 1) to (0, 0), and the first, (0, 0) to (1, 0), become one span from (0,
    // 1) to (1, 0). It takes the last place in the list, so the contour now starts at (1, 0),
    // where the former second side begins.
    ASSERT_TRUE(square->MergeSpans(square->LastSpan(), square->FirstSpan()));
    EXPECT_EQ(square->GetSpanCount(), 3);
    EXPECT_EQ(square->FirstSpan()->GetStart(), gePoint3(1, 0, 0));
    EXPECT_EQ(square->LastSpan()->GetEnd(), gePoint3(1, 0, 0));
}

TEST(kdContourEdit, ConvertingSpanKinds)
{
    auto square = UnitSquare();
    // The conversion puts a new span in the list and returns it, so the pointer passed in must not
    // be used afterwards. For a line the control points lie on it at 0.3 and 0.7 of its length,
    // which leaves the shape straight.
    kdSpan* curve = square->ConvertSpanToBezier(square->FirstSpan());
    ASSERT_TRUE(curve);
    EXPECT_EQ(square->FirstSpan(), curve);
    EXPECT_EQ(curve->GetControlPoint(0), gePoint2(0.3, 0));
    EXPECT_EQ(curve->GetControlPoint(1), gePoint2(0.7, 0));
    EXPECT_FALSE(square->ConvertSpanToBezier(curve));
    ASSERT_TRUE(square->ConvertSpanToArc(curve)); // through the curve's midpoint: flat
    EXPECT_EQ(Arc(square->FirstSpan()).GetBulge(), 0.0);
    EXPECT_FALSE(square->ConvertSpanToArc(square->FirstSpan()));
    // A straight line has no curve to follow, so it becomes a half circle, bulge 1. The Bezier
    // above keeps its own midpoint instead, and since that lies on the chord its bulge is 0.
    ASSERT_TRUE(square->ConvertSpanToArc(square->GetSpan(1)));
    EXPECT_EQ(Arc(square->GetSpan(1)).GetBulge(), 1.0);
    ASSERT_TRUE(square->ConvertSpanToLine(square->GetSpan(1)));
    EXPECT_EQ(square->GetSpan(1)->GetType(), kdSpan::TypeLine);
    EXPECT_FALSE(square->ConvertSpanToLine(square->GetSpan(1)));
    // The type differs from a plain line's, so the refusal to make a line of it cannot be put down
    // to it being one already: the span is simply not in this contour.
    kdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0), kdSpan::TypePrunedEdgeLine);
    EXPECT_FALSE(square->ConvertSpanToLine(&stranger));
    EXPECT_FALSE(square->ConvertSpanToBezier(&stranger));

    auto circle = FourArcCircle();
    ASSERT_TRUE(circle->ConvertArcsToBeziers());
    EXPECT_FALSE(circle->HasArcSpans());
    EXPECT_EQ(Types(*circle), (std::vector<int>(4, kdSpan::TypeBezier)));
    // Dropped so that the area is measured on the Beziers and not carried over from the arcs. The
    // radius is 2, hence 4 * pi, and the tolerance leaves room for the approximation.
    circle->InvalidateCaches();
    EXPECT_NEAR(circle->GetSignedArea(), 4.0 * gePi, 0.01);
}

TEST(kdContourEdit, ArcToBezierPassesThroughTheArcsMidpoint)
{
    struct Case {
        gePoint3 start, end;
        double bulge;
        double handle; // |control point - end point| / radius
    };
    // A bulge is the tangent of a quarter of the swept angle, so a quarter circle has tan(pi / 8),
    // about 0.4142. The handle length over the radius is 4/3 of the bulge: about 0.5523 for a
    // quarter and 4/3 for a half circle, with the sign affecting only the side.
    const double quarter = std::tan(gePi / 8);
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, quarter, 0.5522847498},
        {{0, 2, 0}, {2, 0, 0}, -quarter, 0.5522847498},
        {{1, 0, 0}, {-1, 0, 0}, 1.0, 4.0 / 3.0},
        {{0, -3, 0}, {0, 3, 0}, 1.0, 4.0 / 3.0},
    };
    for (const Case& c : cases) {
        const kdArcSpan arc(c.start, c.end, c.bulge);
        const auto curve = ArcToBezier(arc);
        ASSERT_TRUE(curve);
        const gePoint2 mid = arc.GetPointAt(0.5);
        EXPECT_XY_NEAR(curve->GetPointAt(0.5), mid.x, mid.y, 1e-12);
        const double r = std::fabs(arc.GetRadius());
        EXPECT_NEAR((curve->GetControlPoint(0) - gePoint2(c.start.x, c.start.y)).length() / r, c.handle, 1e-9);
        EXPECT_NEAR((curve->GetControlPoint(1) - gePoint2(c.end.x, c.end.y)).length() / r, c.handle, 1e-9);
    }
    // With this bulge the arc rises only 5e-7 above a chord of 10, while its radius would be about
    // 2.5e7. It is handled as a straight line, with the control points placed on the chord.
    const kdArcSpan flat(gePoint3(0, 0, 0), gePoint3(10, 0, 0), 1e-7);
    const auto line = ArcToBezier(flat);
    EXPECT_EQ(line->GetControlPoint(0), gePoint2(3, 0));
    EXPECT_EQ(line->GetControlPoint(1), gePoint2(6, 0));
}

TEST(kdContourEdit, TransformKeepsArcsOnlyUnderShapeKeepingMaps)
{
    struct Case {
        const char* name;
        geMatrix3 matrix;
        int type;
        // The determinant of the map: 2 * 2 for the uniform scale, 2 * 1 for the stretch, and -1
        // for the mirror, whose sign also says that the contour must come out clockwise.
        double areaFactor;
    };
    geMatrix3 mirror;
    // The axis runs through the circle's centre at (3, 4), so the mirrored circle covers the same
    // place and only its direction, and with it the sign of the bulges, changes.
    mirror.mirrorAbout({3, 0}, {3, 1}); // across x = 3
    const Case cases[] = {
        {"uniform", geMatrix3::scaling({2, 2}), kdSpan::TypeArc, 4.0},
        {"rotation", geMatrix3::rotation(30, {1, 1}), kdSpan::TypeArc, 1.0},
        {"stretch", geMatrix3::scaling({2, 1}), kdSpan::TypeBezier, 2.0},
        {"mirror", mirror, kdSpan::TypeArc, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto circle = FourArcCircle();
        const double area = circle->GetSignedArea();
        ASSERT_TRUE(circle->Transform2D(c.matrix));
        EXPECT_EQ(Types(*circle), std::vector<int>(4, c.type));
        EXPECT_NEAR(circle->GetSignedArea(), area * c.areaFactor, 0.05);
        EXPECT_EQ(circle->IsClockwise(), c.areaFactor < 0);
        const gePoint2 centre = c.matrix * gePoint2(3, 4);
        EXPECT_XY_NEAR(circle->GetCentroid(), centre.x, centre.y, 1e-6);
    }
    auto mirrored = FourArcCircle();
    ASSERT_TRUE(mirrored->Transform2D(mirror));
    double diameter = 0;
    gePoint2 centre;
    EXPECT_TRUE(mirrored->IsCircle(diameter, centre));
    EXPECT_XY_NEAR(centre, 3.0, 4.0, 1e-12);
    for (const kdSpan* span : mirrored->GetSpanList())
        EXPECT_LT(Arc(span).GetBulge(), 0.0);

    // The 3D transform refuses curves and leaves them alone.
    auto circle = FourArcCircle();
    const geMatrix4 lift = geMatrix4::translation(gePoint3(0, 0, 5));
    // Even a plain lift is refused when the contour holds arcs, and the start stays at height 0.
    // The square of lines takes the same matrix.
    EXPECT_FALSE(circle->Transform3D(lift));
    EXPECT_EQ(circle->StartPoint(), gePoint3(3, 6, 0));
    auto square = UnitSquare();
    ASSERT_TRUE(square->Transform3D(lift));
    EXPECT_EQ(square->StartPoint(), gePoint3(0, 0, 5));
}

// The test of whether a map keeps circles round compared the reference triangle's squared sides
// with an absolute 1e-9, which rounding alone exceeds once a scale reaches about 20; every arc
// then became a Bezier under an inch-to-mm scale.
TEST(kdContourEdit, LargeUniformScalesKeepArcs)
{
    geMatrix3 mirror;
    mirror.mirrorAbout({3, 0}, {3, 1});
    struct Case {
        const char* name;
        geMatrix3 matrix;
        double scale; // of lengths
        bool mirrors;
    };
    const Case cases[] = {
        {"inch to mm", geMatrix3::scaling({25.4, 25.4}), 25.4, false},
        {"by 1000", geMatrix3::scaling({1000, 1000}), 1000.0, false},
        {"turned and moved far",
         geMatrix3::translation({1e5, -3e5}) * geMatrix3::rotation(37, {1, 2}) * geMatrix3::scaling({25.4, 25.4}), 25.4,
         false},
        {"mirrored", mirror * geMatrix3::scaling({1000, 1000}), 1000.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto original = FourArcCircle();
        auto circle = FourArcCircle();
        ASSERT_TRUE(circle->Transform2D(c.matrix));
        ASSERT_EQ(Types(*circle), std::vector<int>(4, kdSpan::TypeArc));
        const gePoint2 centre = c.matrix * gePoint2(3, 4);
        // Rounding grows with the size of the coordinates, so the allowance scales with the mapped
        // radius plus the centre's distance from the origin. For the inch scale that is 1e-12 *
        // (50.8 + 127), about 1.8e-10; the case moved far away gets a wider one.
        const double precision = 1e-12 * (2.0 * c.scale + centre.length());
        for (int i = 0; i < 4; ++i) {
            const auto& before = Arc(original->GetSpan(i));
            const auto& after = Arc(circle->GetSpan(i));
            const gePoint2 start = c.matrix * gePoint2(before.GetStart().x, before.GetStart().y);
            const gePoint2 end = c.matrix * gePoint2(before.GetEnd().x, before.GetEnd().y);
            EXPECT_XY_NEAR(after.GetStart(), start.x, start.y, precision);
            EXPECT_XY_NEAR(after.GetEnd(), end.x, end.y, precision);
            // Compared exactly: a bulge does not depend on size, so a map that keeps circles round
            // must pass it on unchanged, or with its sign turned for a mirror, and not work it out
            // again from rounded points.
            EXPECT_EQ(after.GetBulge(), c.mirrors ? -before.GetBulge() : before.GetBulge());
            gePoint3 at;
            EXPECT_NEAR(after.GetCentre(at), 2.0 * c.scale, precision);
            EXPECT_XY_NEAR(at, centre.x, centre.y, precision);
        }
        double diameter = 0;
        gePoint2 found;
        EXPECT_TRUE(circle->IsCircle(diameter, found));
        EXPECT_NEAR(diameter, 4.0 * c.scale, precision);
    }

    // A scale that is not the same both ways still makes Beziers, however slight at this size.
    for (const gePoint2 scale : {gePoint2(25.4, 25.5), gePoint2(1000, 1000.001)}) {
        // The second pair of scales differs by only one part in a million, so the test for
        // roundness has to be relative to the scale and still fine enough to see that.
        auto circle = FourArcCircle();
        ASSERT_TRUE(circle->Transform2D(geMatrix3::scaling(scale)));
        EXPECT_EQ(Types(*circle), std::vector<int>(4, kdSpan::TypeBezier)) << scale.y;
    }
}

TEST(kdContourEdit, HeightsMakeEveryJointExactAndKeepClosedContoursClosed)
{
    auto square = Polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.00000005, 0}});
    square->GetSpan(1)->SetStart(gePoint3(1.0002, 0, 0)); // a joint within the tolerance
    ASSERT_TRUE(square->IsClosed());
    // Besides setting the height, this closes the small gaps by moving both sides of a joint to
    // the middle. The closing gap of 5e-8 between end and start becomes a shared point at x =
    // 2.5e-8, and the joint opened by 0.0002 above becomes exact as well.
    square->SetZ(-2.5);
    EXPECT_TRUE(square->IsClosed());
    EXPECT_TRUE(JointsExact(*square));
    EXPECT_EQ(square->StartPoint(), square->EndPoint());
    EXPECT_EQ(square->StartPoint(), gePoint3(0.000000025, 0, -2.5));
    // The order matters for the heights checked below: -2.5 + 1 = -1.5, and doubled that is -3.
    // Scaling first would give -4.
    square->OffsetZ(1.0);
    square->ScaleZ(2.0);
    double lowest = 0, highest = 0;
    ASSERT_TRUE(square->GetZRange(lowest, highest));
    EXPECT_EQ(lowest, -3.0);
    EXPECT_EQ(highest, -3.0);
    auto l = OpenL();
    l->SetZ(1.0);
    EXPECT_FALSE(l->IsClosed());
    EXPECT_EQ(l->EndPoint(), gePoint3(2, 0, 1));
}

TEST(kdContourEdit, ReplaceSpanRunSplicesTheReplacementIn)
{
    auto l = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    auto detour = Polyline({{1, 0}, {1.5, 1}, {2, 0}});
    // Naming the same span twice replaces just that one. The detour starts and ends where the span
    // did, at (1, 0) and (2, 0), which a replacement needs in order to be accepted.
    ASSERT_TRUE(l->ReplaceSpanRun(l->GetSpan(1), l->GetSpan(1), std::move(detour)));
    EXPECT_FALSE(detour); // taken, and deleted once emptied
    EXPECT_TRUE(SameVertices(*l, {{0, 0}, {1, 0}, {1.5, 1}, {2, 0}, {3, 0}}));

    // A run across the closing joint of a closed contour.
    auto square = UnitSquare();
    // The run goes from the last side over the closing joint to the first, that is (0, 1), (0, 0),
    // (1, 0), and a single diagonal takes its place. The contour then starts with the diagonal,
    // and cutting off the corner leaves half of the unit area.
    ASSERT_TRUE(square->ReplaceSpanRun(square->GetSpan(3), square->GetSpan(0), Polyline({{0, 1}, {1, 0}})));
    EXPECT_TRUE(SameVertices(*square, {{0, 1}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_TRUE(square->IsClosed());
    EXPECT_NEAR(square->GetSignedArea(), 0.5, 1e-12);

    // The whole contour, and the refusals.
    auto whole = UnitSquare();
    ASSERT_TRUE(whole->ReplaceSpanRun(whole->GetSpan(0), whole->GetSpan(3), Polyline({{0, 0}, {0.5, -1}, {0, 0}})));
    EXPECT_EQ(whole->GetSpanCount(), 2);
    auto open = Polyline({{0, 0}, {1, 0}, {2, 0}});
    auto far = Polyline({{1, 0.5}, {2, 0}});
    // The replacement ends correctly at (2, 0) but starts half a unit above the run's start at (1,
    // 0). One end that does not meet is enough for a refusal.
    EXPECT_FALSE(open->ReplaceSpanRun(open->GetSpan(1), open->GetSpan(1), std::move(far)));
    EXPECT_TRUE(far);
    // Both ends fit, since span 1 starts at (1, 0) and span 0 ends there. What rules it out is the
    // order: going from the later span to the earlier one means crossing the closing joint, and an
    // open contour has none.
    auto backwards = Polyline({{1, 0}, {1, 0}});
    EXPECT_FALSE(open->ReplaceSpanRun(open->GetSpan(1), open->GetSpan(0), std::move(backwards)));
    EXPECT_TRUE(backwards);
    EXPECT_EQ(open->GetSpanCount(), 2);
}

} // namespace
