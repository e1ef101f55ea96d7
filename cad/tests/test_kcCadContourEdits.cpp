#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/tests/ContourObjectFixtures.h"
#include "geometry/kdSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "testsupport/AppScopes.h"

using cadcontour::AlongSquare250;
using cadcontour::Object;
using contourtest::Polyline;

namespace {

// Gathers the tabs as points so that they can be compared after edits that replace the tab objects
// themselves.
std::vector<gePoint2> TabPoints(const kcCadContour& object)
{
    std::vector<gePoint2> points;
    object.GetTabPoints(points);
    return points;
}

// A half circle of radius 1 from (0, 0) to (2, 0): one arc span.
std::unique_ptr<kdContour> HalfCircle()
{
    // A lone arc can be closed by a bridge, while a lone line cannot, so the closing cases need
    // both.
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddArc2D({0, 0}, {2, 0}, 1.0);
    return contour;
}

} // namespace

// -- Tabs.

TEST(CadContourTabs, CreatedEvenlyOnClosedAndOpenContours)
{
    // The field first is the distance from the contour's start to the first tab; the others follow
    // at equal steps.
    struct Case {
        const char* name;
        bool closed;
        double spacing;
        int count, maximum;
        bool startAtStart;
        int tabs;
        double first; // along the contour
    };
    // Both contours are 1000 long. A spacing of 100 gives 10 tabs, the first at 0 or half a step
    // in, at 50. A spacing of 400 gives 2.5, rounded to 3, and count then raises this to 5. A
    // maximum of 4 cuts 10 to 4, so the step becomes 250 and the first tab lies at 125. A spacing
    // of 2500 gives 0.4, which rounds to none.
    const Case cases[] = {
        {"closed, from the start", true, 100, 2, 0, true, 10, 0},
        {"closed, half a step in", true, 100, 2, 0, false, 10, 50},
        {"open ignores startAtStart", false, 100, 2, 0, true, 10, 50},
        {"halves round up", true, 400, 0, 0, true, 3, 0},    // 2.5
        {"at least count", true, 400, 5, 0, true, 5, 0},     // 2.5 -> 3 -> 5
        {"at most maximum", true, 100, 2, 4, false, 4, 125}, // 10 -> 4
        {"no spacing: count", true, 0, 3, 0, true, 3, 0},
        {"no spacing, count 0", true, 0, 0, 0, true, 0, 0},
        {"spacing beyond twice the length", true, 2500, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Object(c.closed ? cadcontour::Square250() : Polyline({{0, 0}, {1000, 0}}));
        // Must be gone afterwards, even in the cases that end with no tabs: the call returns true
        // there and still clears the old ones.
        object->AddTab({10, 0}); // replaced
        ASSERT_TRUE(object->CreateTabsEvenly(c.spacing, c.count, c.maximum, c.startAtStart));
        const std::vector<gePoint2> points = TabPoints(*object);
        ASSERT_EQ(points.size(), static_cast<size_t>(c.tabs));
        // The step comes from the final number of tabs, not from the spacing asked for, so the
        // tabs stay even after rounding and limits. With no tabs the division is skipped.
        const double step = c.tabs ? 1000.0 / c.tabs : 0;
        for (int i = 0; i < c.tabs; ++i) {
            const double along = c.first + i * step;
            const gePoint2 expected = c.closed ? AlongSquare250(along) : gePoint2(along, 0);
            EXPECT_NEAR(points[i].x, expected.x, 1e-6) << "tab " << i;
            EXPECT_NEAR(points[i].y, expected.y, 1e-6) << "tab " << i;
        }
    }
}

// Tabs need a length to lie on. The call returns false for a missing contour, one without spans
// and a lone point, and in the second case the old tab is removed as well, so false does not mean
// that nothing changed.
TEST(CadContourTabs, EmptyOrZeroLengthContoursRefuseAndLoseTheirTabs)
{
    kcCadContour none;
    EXPECT_FALSE(none.CreateTabsEvenly(10, 1, 0, false));
    EXPECT_EQ(none.AddTab({0, 0}), nullptr);

    auto emptied = Object(Polyline({{0, 0}, {4, 0}}));
    ASSERT_NE(emptied->AddTab({1, 0}), nullptr);
    // Takes away the only span and leaves a contour object with nothing to place tabs on.
    ASSERT_TRUE(emptied->RemoveLastSpan());
    EXPECT_FALSE(emptied->CreateTabsEvenly(10, 1, 0, false));
    EXPECT_TRUE(emptied->GetTabs().empty());

    auto point = std::make_unique<kdContour>(0.001);
    point->MoveTo2D({1, 1});
    auto lone = Object(std::move(point));
    EXPECT_EQ(lone->AddTab({1, 1}), nullptr); // a point has no position to hold a tab
    EXPECT_FALSE(lone->CreateTabsEvenly(10, 1, 0, false));
}

TEST(CadContourTabs, FindDeleteAndRestoreByPoint)
{
    // Tabs are looked up by distance and removed by pointer. Two of them share one point to show
    // that the earlier wins.
    auto object = Object(cadcontour::Square250());
    kcToolpathTab* a = object->AddTab({100, -3}); // on (100, 0)
    kcToolpathTab* b = object->AddTab({100, 0});  // the same point: a wins the tie
    kcToolpathTab* c = object->AddTab({250, 100});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(object->FindTab({101, 0}, 2), a);
    // The tab at (250, 100) is exactly 1 away and still counts, unlike the contour hit test, where
    // the tolerance is strict.
    EXPECT_EQ(object->FindTab({250, 101}, 1), c); // at exactly the distance
    EXPECT_EQ(object->FindTab({250, 103}, 2), nullptr);
    // A search distance of 0 finds nothing, even with a tab exactly on the point. The unset point
    // on the next line finds nothing either.
    EXPECT_EQ(object->FindTab({100, 0}, 0), nullptr);
    EXPECT_EQ(object->FindTab(gePoint2(), 5), nullptr);

    EXPECT_TRUE(object->DeleteTab(a));
    // A pointer no longer among the tabs gives false. The next search then finds b, which a had
    // hidden.
    EXPECT_FALSE(object->DeleteTab(a));
    EXPECT_EQ(object->FindTab({101, 0}, 2), b);

    // Node edits that rebuild spans keep the tabs by point.
    const std::vector<gePoint2> points = TabPoints(*object);
    // The points are read out before the tabs go, since they are all that is left to rebuild them
    // from. Order is kept, as the final comparison is of whole vectors.
    object->DeleteAllTabs();
    std::vector<kcToolpathTab*> added;
    object->AddTabsAtPoints(points, &added);
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(TabPoints(*object), points);
}

// Tabs sit on the vector, but are cut into a toolpath that may run beside it. A tab goes in only
// if the path passes close enough, and the limit depends on whether an offset is given.
TEST(CadContourTabs, AppliedToAToolpathContourWithinTheSearchDistance)
{
    struct Case {
        const char* name;
        double offset, height;
        double pathY; // the toolpath runs parallel to the vector at this distance
        bool inserted;
    };
    // With an offset of 3 the limit is 1.9 * 3 = 5.7, so a path at 5.5 gets the tab and one at 5.8
    // does not. Without an offset it is a tenth of the height, 0.2 for a height of 2, which lies
    // between 0.15 and 0.25.
    const Case cases[] = {
        {"offset path within 1.9 x the offset", 3, 2, 5.5, true},
        {"offset path beyond it", 3, 2, 5.8, false},
        {"no offset: a tenth of the height", 0, 2, 0.15, true},
        {"no offset: beyond a tenth of the height", 0, 2, 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Object(Polyline({{0, 0}, {100, 0}}));
        ASSERT_NE(object->AddTab({50, 0}), nullptr);
        auto path = Polyline({{0, c.pathY}, {100, c.pathY}});
        // True even when the path is too far away, so the return value does not tell whether a tab
        // went in. The spans are counted for that.
        ASSERT_TRUE(object->ApplyTabs(path.get(), c.offset, 4, c.height));
        int tabLines = 0;
        for (const kdSpan* span : path->GetSpanList())
            tabLines += span->GetType() == kdSpan::TypeTabLine;
        EXPECT_EQ(tabLines > 0, c.inserted);
    }

    auto object = Object(Polyline({{0, 0}, {100, 0}}));
    auto path = Polyline({{0, 0}, {100, 0}});
    EXPECT_TRUE(object->ApplyTabs(path.get(), 0, 4, 2)); // no tabs: nothing to do
    object->AddTab({50, 0});
    // A missing path, or a zero in the third or fourth argument, is refused, though only once the
    // object has a tab.
    EXPECT_FALSE(object->ApplyTabs(nullptr, 0, 4, 2));
    EXPECT_FALSE(object->ApplyTabs(path.get(), 0, 0, 2));
    EXPECT_FALSE(object->ApplyTabs(path.get(), 0, 4, 0));
    ASSERT_TRUE(object->ApplyTabsAndUpdate(path.get(), 0, 4, 2, false));
    // Starts from 0, the height of the flat path, and takes the highest span end.
    double highest = 0;
    for (const kdSpan* span : path->GetSpanList())
        highest = std::max({highest, span->GetStart().z, span->GetEnd().z});
    EXPECT_NEAR(highest, 2, 1e-9); // the tab run is raised by its height
}

// -- Closing and joining.

TEST(CadContourEdits, CreateClosedByMode)
{
    // A span count of 0 stands for a refusal. For mode 2, which adds no bridge, bridgeType is
    // simply the type of the contour's own last span.
    struct Case {
        const char* name;
        std::unique_ptr<kdContour> contour;
        int mode;
        int spans; // 0: refused
        int bridgeType;
    };
    // Mode 0 adds a line, mode 1 a Bezier, and mode 2 moves both ends to their midpoint. The L has
    // two spans, so mode 0 gives three and mode 2 keeps two. A single line is refused in all three
    // modes, a single arc only in mode 2, and a closed contour or an unknown mode is refused too.
    Case cases[] = {
        {"one line, mode 0", Polyline({{0, 0}, {5, 0}}), 0, 0, 0},
        {"one line, mode 1", Polyline({{0, 0}, {5, 0}}), 1, 0, 0},
        {"one line, mode 2", Polyline({{0, 0}, {5, 0}}), 2, 0, 0},
        {"one arc, mode 2", HalfCircle(), 2, 0, 0},
        {"one arc, mode 0: a line", HalfCircle(), 0, 2, kdSpan::TypeLine},
        {"one arc, mode 1: a Bezier", HalfCircle(), 1, 2, kdSpan::TypeBezier},
        {"L, mode 0", contourtest::OpenL(), 0, 3, kdSpan::TypeLine},
        {"L, mode 2: ends meet halfway", contourtest::OpenL(), 2, 2, kdSpan::TypeLine},
        {"L, another mode", contourtest::OpenL(), 3, 0, 0},
        {"closed already", cadcontour::Square250(), 0, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Object(std::move(c.contour));
        // Read before the call, because the edit must work on a copy whether it succeeds or
        // refuses.
        const int before = object->GetSpanCount();
        std::unique_ptr<kcCadContour> closed = object->CreateClosed(c.mode);
        EXPECT_EQ(object->GetSpanCount(), before); // the source stays as it was
        if (c.spans == 0) {
            EXPECT_EQ(closed, nullptr);
            continue;
        }
        ASSERT_NE(closed, nullptr);
        EXPECT_TRUE(closed->GetContour()->IsClosed());
        EXPECT_EQ(closed->GetSpanCount(), c.spans);
        EXPECT_EQ(closed->GetContour()->LastSpan()->GetType(), c.bridgeType);
        EXPECT_NE(closed->GetId(), object->GetId());
    }
    auto l = Object(contourtest::OpenL());
    auto met = l->CreateClosed(2);
    // The ends (0, 2) and (2, 0) meet at (1, 1).
    EXPECT_EQ(gePoint2(met->GetStartPoint().x, met->GetStartPoint().y), gePoint2(1, 1));
    EXPECT_EQ(kcCadContour().CreateClosed(0), nullptr);
}

// The result always starts on this contour and finishes on the other. The flags choose which ends
// face each other, and a contour is turned round where needed to keep one direction.
TEST(CadContourEdits, JoinWithRunsFromThisEndToTheOthersStart)
{
    auto a = Object(Polyline({{0, 0}, {10, 0}}));
    auto b = Object(Polyline({{20, 0}, {30, 0}}));
    struct Case {
        bool reverseThis, otherAtStart;
        int mode;
        gePoint2 start, end;
        int spans;
        double length;
    };
    // The lengths show the route taken. End to start is 10 + 10 + 10 = 30. Joining to the far end
    // of b makes the bridge 20 long, from 10 to 30, so the total is 40. In mode 2 both ends move
    // to 15, which gives two spans of 15 and no bridge.
    const Case cases[] = {
        {false, true, 0, {0, 0}, {30, 0}, 3, 30},  // 10 -> 20 bridged by a line
        {false, false, 0, {0, 0}, {20, 0}, 3, 40}, // to b's end, 30, then back
        {true, true, 0, {10, 0}, {30, 0}, 3, 40},  // from a's start, 0, to b's start
        {false, true, 2, {0, 0}, {30, 0}, 2, 30},  // both ends moved to 15
        {false, true, 4, {0, 0}, {0, 0}, 0, 0},    // no such mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverseThis << c.otherAtStart << c.mode);
        std::unique_ptr<kcCadContour> joined = a->JoinWith(b.get(), c.reverseThis, c.otherAtStart, c.mode);
        if (c.spans == 0) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->GetSpanCount(), c.spans);
        EXPECT_NEAR(joined->GetStartPoint().x, c.start.x, 1e-9);
        EXPECT_NEAR(joined->GetEndPoint().x, c.end.x, 1e-9);
        EXPECT_NEAR(joined->GetLength(), c.length, 1e-6);
    }
    EXPECT_EQ(a->GetSpanCount(), 1);
    auto square = Object(cadcontour::Square250());
    // A closed contour has no free end, so it is refused on either side, as is a missing one.
    EXPECT_EQ(a->JoinWith(square.get(), false, true, 0), nullptr);
    EXPECT_EQ(square->JoinWith(a.get(), false, true, 0), nullptr);
    EXPECT_EQ(a->JoinWith(nullptr, false, true, 0), nullptr);

    // A Bezier bridge leaves along both tangents.
    auto curve = a->JoinWith(b.get(), false, true, 1);
    // Span 0 comes from a and span 2 from b, which leaves the bridge at 1.
    const kdSpan* bridge = curve->GetContour()->GetSpan(1);
    ASSERT_EQ(bridge->GetType(), kdSpan::TypeBezier);
    // The gap is 10, so the control points lie 3.333 in from each end, at 13.333 and 16.667.
    EXPECT_NEAR(bridge->GetControlPoint(0).x, 10 + 0.3333 * 10, 1e-9);
    EXPECT_NEAR(bridge->GetControlPoint(1).x, 20 - 0.3333 * 10, 1e-9);
}

// -- Splitting.

TEST(CadContourEdits, SplitAtSpanPutsThePieceOnTheObjectsLayer)
{
    // Splitting needs an owner for the new piece: the manager is used to find the object's layer,
    // and that layer keeps the piece. The returned pointer is therefore only borrowed.
    kcCadLayerManager manager;
    auto layerOwned = std::make_unique<kcCadLayer>("Cut");
    // The raw pointers are taken before ownership moves to the manager and the layer, and stay
    // usable while those hold the objects.
    auto* layer = layerOwned.get();
    ASSERT_TRUE(manager.AddLayer(std::move(layerOwned), -1));
    auto objectOwned = std::make_unique<kcCadContour>(Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    auto* object = objectOwned.get();
    object->SetColour(9);
    ASSERT_TRUE(layer->AddObject(std::move(objectOwned), true));
    const size_t onLayer = layer->GetObjectCount();
    const int32_t revision = object->GetRevision();

    kdSpan* second = object->GetContour()->GetSpan(1);
    // Cuts in front of span 1. The object keeps the span from 0 to 1, and the piece takes the two
    // from 1 to 3 along with the colour and the layer.
    kcCadContour* piece = object->SplitAtSpan(second, false, &manager);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(layer->GetObjectCount(), onLayer + 1);
    EXPECT_EQ(piece->GetLayerId(), layer->GetId());
    EXPECT_EQ(piece->GetColour(), 9);
    EXPECT_EQ(piece->GetSpanCount(), 2);
    EXPECT_EQ(piece->GetStartPoint().x, 1);
    EXPECT_EQ(object->GetSpanCount(), 1);
    // One split counts two revisions. The extents shrink with the contour, from 3 to 1.
    EXPECT_EQ(object->GetRevision(), revision + 2);
    EXPECT_EQ(object->GetExtents().max.x, 1);

    // At the first span only deleteSpan does anything.
    EXPECT_EQ(piece->SplitAtSpan(piece->GetContour()->FirstSpan(), false, &manager), nullptr);
    EXPECT_EQ(piece->GetSpanCount(), 2);
    EXPECT_EQ(piece->SplitAtSpan(piece->GetContour()->FirstSpan(), true, &manager), nullptr);
    EXPECT_EQ(piece->GetSpanCount(), 1);
    EXPECT_EQ(piece->GetStartPoint().x, 2);

    // A closed contour is turned to start at the span, then cut open there.
    auto squareOwned = std::make_unique<kcCadContour>(cadcontour::Square250());
    auto* square = squareOwned.get();
    layer->AddObject(std::move(squareOwned), true);
    // Span 2 is the side from (250, 250) to (0, 250). Once it is deleted the contour begins at
    // that side's far end, (0, 250), with three spans left. Opening a closed contour yields no
    // second piece, so null is no sign of failure here.
    EXPECT_EQ(square->SplitAtSpan(square->GetContour()->GetSpan(2), true, &manager), nullptr);
    EXPECT_EQ(square->GetSpanCount(), 3);
    EXPECT_EQ(square->GetStartPoint().x, 0);
    EXPECT_EQ(square->GetStartPoint().y, 250);
    EXPECT_FALSE(square->IsClosed());

    // Without a layer to put it on, nothing is split.
    kcCadContour loose(Polyline({{0, 0}, {1, 0}, {2, 0}}));
    // The refusal comes before any change, so the contour keeps both spans.
    EXPECT_EQ(loose.SplitAtSpan(loose.GetContour()->GetSpan(1), false, nullptr), nullptr);
    EXPECT_EQ(loose.GetSpanCount(), 2);
}

// -- Extending.

TEST(CadContourEdits, ExtendToAPointContinuesAStraightEndSpan)
{
    // The contour has a straight span at either end, so one shape serves both directions.
    struct Case {
        const char* name;
        bool atStart;
        gePoint2 point;
        int spans;
        gePoint2 end; // the extended end
    };
    // A point in line with the end span lengthens that span and the count stays 2; one off the
    // line adds a span and makes 3. A point 0.0001 from the end counts as being there already: the
    // call succeeds and the end stays at (10, 0).
    const Case cases[] = {
        {"end, in line", false, {20, 0}, 2, {20, 0}},      {"end, off the line", false, {20, 5}, 3, {20, 5}},
        {"start, in line", true, {0, 20}, 2, {0, 20}},     {"start, off the line", true, {5, 20}, 3, {5, 20}},
        {"near the end", false, {10, 0.0001}, 2, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = Polyline({{0, 10}, {0, 0}, {10, 0}});
        ASSERT_TRUE(ExtendContourToPoint(contour.get(), c.atStart, c.point));
        EXPECT_EQ(contour->GetSpanCount(), c.spans);
        const gePoint3& end = c.atStart ? contour->StartPoint() : contour->EndPoint();
        EXPECT_NEAR(end.x, c.end.x, 1e-9);
        EXPECT_NEAR(end.y, c.end.y, 1e-9);
        EXPECT_TRUE(contour->GetSpan(c.atStart ? 1 : 0)->GetType() == kdSpan::TypeLine);
    }
    auto contour = Polyline({{0, 0}, {10, 0}});
    // An unset point is refused, and so is a contour with nothing to extend from.
    EXPECT_FALSE(ExtendContourToPoint(contour.get(), false, gePoint2()));
    kdContour empty(0.001);
    EXPECT_FALSE(ExtendContourToPoint(&empty, false, {1, 1}));

    // The object forms work on copies.
    auto object = Object(Polyline({{0, 0}, {10, 0}}));
    // Extends one copy at both ends. Both points are in line, so the single span grows from 10 to
    // 5 + 10 + 5 = 20.
    auto both = CreateExtendedToPoints(object.get(), {-5, 0}, {15, 0});
    ASSERT_NE(both, nullptr);
    EXPECT_NEAR(both->GetLength(), 20, 1e-9);
    EXPECT_EQ(both->GetSpanCount(), 1);
    EXPECT_NEAR(object->GetLength(), 10, 1e-9);
    EXPECT_EQ(CreateExtendedToPoint(object.get(), true, gePoint2()), nullptr);
}

// An extension is a straight piece that leaves an end along its direction. Crossing two of them
// tells where two contours would meet if both were lengthened.
TEST(CadContourEdits, EndExtensionsAndWhereTheyMeet)
{
    auto a = Object(Polyline({{0, 0}, {10, 0}}));
    auto b = Object(Polyline({{20, 10}, {20, 5}}));
    gePoint2 from, to;
    // The end at (10, 0) heads along +x, so a length of 15 reaches (25, 0). At the start the
    // direction is reversed and a length of 3 reaches (-3, 0).
    ASSERT_TRUE(GetEndExtension(a.get(), false, 15, &from, &to));
    EXPECT_EQ(from, gePoint2(10, 0));
    EXPECT_EQ(to, gePoint2(25, 0));
    ASSERT_TRUE(GetEndExtension(a.get(), true, 3, &from, &to));
    EXPECT_EQ(to, gePoint2(-3, 0));
    EXPECT_FALSE(GetEndExtension(a.get(), true, 0, &from, &to));
    EXPECT_FALSE(GetEndExtension(a.get(), true, 1e-6, &from, &to)); // stays near the end
    EXPECT_FALSE(GetEndExtension(nullptr, true, 1, &from, &to));

    // The extension of a covers x from 10 to 25, and that of b runs down from (20, 5) to (20,
    // -10), so they cross at (20, 0). With a length of 4 they stop at (14, 0) and (20, 1) and do
    // not meet, which comes back as an unset point.
    const gePoint2 meet = IntersectEndExtensions(a.get(), false, b.get(), false, 15);
    EXPECT_NEAR(meet.x, 20, 1e-9);
    EXPECT_NEAR(meet.y, 0, 1e-9);
    EXPECT_TRUE(IntersectEndExtensions(a.get(), false, b.get(), false, 4).isUnset());
}

// -- Polylines.

TEST(CadPolyline, GrowsFromAStartPointAtTheJobsTolerance)
{
    // The tolerance is chosen when the first point creates the contour, so the units must be set
    // before the polyline grows.
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        testsupport::ScopedUnits units(metric);
        kcCadPolyline polyline;
        ASSERT_TRUE(polyline.AddBezierTo({1, 1})); // the first point only starts it
        EXPECT_TRUE(polyline.IsPoint());
        EXPECT_EQ(polyline.GetContour()->GetTolerance(), metric ? 0.001 : 0.00004);
        EXPECT_EQ(polyline.GetContour()->GetId(), -1);

        ASSERT_TRUE(polyline.AddLineTo({4, 1}));
        EXPECT_EQ(polyline.GetSpanCount(), 1); // the point gave way
        // The control points lie 0.333 and 0.666 of the way along the chord from (4, 1) to (4, 4),
        // at y 1.999 and 2.998, so the new Bezier is straight until it is edited.
        ASSERT_TRUE(polyline.AddBezierTo({4, 4}));
        const kdSpan* bezier = polyline.GetContour()->LastSpan();
        ASSERT_EQ(bezier->GetType(), kdSpan::TypeBezier);
        EXPECT_NEAR(bezier->GetControlPoint(0).y, 1 + 0.333 * 3, 1e-12);
        EXPECT_NEAR(bezier->GetControlPoint(1).y, 1 + 0.666 * 3, 1e-12);
        ASSERT_TRUE(polyline.AddArcTo({2, 4}, 1.0));
        EXPECT_TRUE(polyline.GetContour()->LastSpan()->IsArc());
        // Line, Bezier and arc: the call that only set the start adds no span.
        EXPECT_EQ(polyline.GetSpanCount(), 3);
        EXPECT_EQ(polyline.GetEndPoint().x, 2);
        EXPECT_EQ(polyline.GetEndPoint().z, 0);
    }
}
