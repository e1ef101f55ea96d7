/*
 * Checks contour objects from the outside: cursor and box hits, drawing, node edits, span
 * conversion, cloning and the stored record. Most tests wrap a small contour with Object, call one
 * operation and compare what it returns or leaves behind. Drawing is judged from the calls a
 * RecordingGraphicsView has logged, so the order of the calls and the pen left at the end can be
 * asserted too. The archive tests assemble records field by field with Record and TabReference,
 * then compare them with a store or feed them to a load, so a changed field order shows even when
 * store and load still agree.
 */
#include "cad/kcCadContour.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcContourHandleList.h"
#include "cad/tests/ContourObjectFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/params/utParameterList.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using cadcontour::Object;
using cadcontour::ScopedSwitches;
using contourtest::Polyline;
using testsupport::Bytes;
using testsupport::RecordingGraphicsView;

namespace {

// Gives null both when the query holds no result and when the result is of another kind. The query
// keeps ownership, so the pointer must not outlive it.
kcCadContourHitInfo* Hit(kcHitTestQuery& query) { return dynamic_cast<kcCadContourHitInfo*>(query.result.get()); }

// Turns a position into a span number by walking the contour's list from its head. A position is
// an iterator and says nothing about its place by itself; -1 means it was not met before the end.
int SpanIndexOf(kcCadContour& object, kcCadContour::Position position)
{
    int index = 0;
    const kdContour* contour = object.GetContour();
    for (auto it = contour->HeadPosition(); it != contour->NoPosition(); ++it, ++index)
        if (it == position)
            return index;
    return -1;
}

// One Bezier span from (0, 0) to (10, 0) rising to (5, 7.5) halfway.
std::unique_ptr<kdContour> Arch()
{
    // With control points (0, 10) and (10, 10) the halfway height is (0 + 3 * 10 + 3 * 10 + 0) / 8
    // = 7.5, which the hit test over the curve's top relies on.
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddBezier2D({0, 0}, {10, 0}, {0, 10}, {10, 10});
    return contour;
}

} // namespace

// -- Hit tests.

TEST(CadContourHitTest, NodesAndSpansAnswerInSpanOrderNotTheClosest)
{
    // One cursor against one contour. When kind is 0 the span, parameter and point are
    // placeholders, because the loop stops before comparing them.
    struct Case {
        const char* name;
        std::unique_ptr<kdContour> contour;
        gePoint2 cursor;
        double tolerance;
        int32_t what;
        int32_t kind; // 0: no hit
        int span;
        double parameter;
        gePoint2 point;
    };
    const int32_t both = kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans;
    // The distances decide these cases. In the U the cursor at y 0.55 is 0.55 from the first span
    // and 0.45 from the third, both under 0.6, and the first still wins. On the one-unit line both
    // ends are 0.5 away, and the span's end, parameter 1, is answered before its start. A distance
    // of exactly 0.5 against a tolerance of 0.5 is a miss.
    Case cases[] = {
        // The start of a closed contour is the first span's, though the last span ends there too.
        {"closed start", cadcontour::Square250(), {0.1, 0.1}, 0.5, both, kCursorHitInfo::Node, 0, 0.0, {0, 0}},
        {"one span, both ends near",
         Polyline({{0, 0}, {1, 0}}),
         {0.5, 0},
         0.6,
         both,
         kCursorHitInfo::Node,
         0,
         1.0,
         {1, 0}},
        {"last end", Polyline({{0, 0}, {10, 0}, {10, 10}}), {10, 9.9}, 0.5, both, kCursorHitInfo::Node, 1, 1.0, {10, 10}},
        // Two spans of a U lie within the tolerance; the first is answered, the third is closer.
        {"first of two spans",
         Polyline({{0, 0}, {10, 0}, {10, 1}, {0, 1}}),
         {5, 0.55},
         0.6,
         both,
         kCursorHitInfo::Span,
         0,
         0.5,
         {5, 0}},
        {"node without the node bit",
         Polyline({{0, 0}, {10, 0}}),
         {0, 0.1},
         0.5,
         kcHitTestQuery::TestSpans,
         kCursorHitInfo::Span,
         0,
         0.0,
         {0, 0}},
        {"span without the span bit", Polyline({{0, 0}, {10, 0}}), {5, 0.1}, 0.5, kcHitTestQuery::TestNodes, 0, 0, 0, {}},
        // Outside the contour's bounds, yet within the tolerance.
        {"corner from outside", cadcontour::Square250(), {-0.3, -0.3}, 0.5, both, kCursorHitInfo::Node, 0, 0.0, {0, 0}},
        {"over a curve's top", Arch(), {5, 7.9}, 0.5, both, kCursorHitInfo::Span, 0, 0.5, {5, 7.5}},
        {"tolerance is strict", Polyline({{0, 0}, {10, 0}}), {5, 0.5}, 0.5, both, 0, 0, 0, {}},
    };
    // The cases are taken by non-const reference because each contour is moved into its object.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Object(std::move(c.contour));
        kcHitTestQuery query(nullptr, c.cursor, c.tolerance, c.what);
        const bool found = object->HitTest(query);
        EXPECT_EQ(found, c.kind != 0);
        kcCadContourHitInfo* hit = Hit(query);
        // A result must be present exactly when HitTest returns true, so a caller may rely on
        // either one.
        EXPECT_EQ(hit != nullptr, found);
        if (!hit || c.kind == 0)
            continue;
        EXPECT_EQ(hit->kind, c.kind);
        EXPECT_EQ(hit->object, object.get());
        EXPECT_EQ(hit->contourObject, object.get());
        EXPECT_EQ(SpanIndexOf(*object, hit->span), c.span);
        EXPECT_NEAR(hit->parameter, c.parameter, 1e-9);
        EXPECT_NEAR(hit->hitPoint.x, c.point.x, 1e-9);
        EXPECT_NEAR(hit->hitPoint.y, c.point.y, 1e-9);
        // The squared distance runs from the cursor to the reported point, not to some nearer
        // place on the outline.
        EXPECT_NEAR(hit->distanceSquared, (c.point - c.cursor).lengthSquared(), 1e-9);
    }
}

// One query serves both halves: the object without a contour answers false, and the same query
// then takes a real hit. Clearing the object drops both object pointers but leaves the span
// position set, so HasSpan alone does not show that the object is still known.
TEST(CadContourHitTest, NoContourNoHitAndClearObjectForgetsBoth)
{
    kcCadContour empty;
    kcHitTestQuery query(nullptr, {0, 0}, 1.0, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
    EXPECT_FALSE(empty.HitTest(query));

    auto object = Object(Polyline({{0, 0}, {1, 0}}));
    ASSERT_TRUE(object->HitTest(query));
    Hit(query)->ClearObject();
    EXPECT_EQ(Hit(query)->object, nullptr);
    EXPECT_EQ(Hit(query)->contourObject, nullptr);
    EXPECT_TRUE(Hit(query)->HasSpan());
}

// -- Box selection.

TEST(CadContourBox, CrossingFindsPointsInsideAndSegmentsThroughTheBox)
{
    // The recording view is passed because IsInBox takes one; nothing it logs is looked at here.
    RecordingGraphicsView view;
    auto l = Object(contourtest::OpenL()); // (0,2) down to (0,0), along to (2,0)
    struct Case {
        const char* name;
        geBox2 box;
        bool crossing;
        bool inside;
    };
    // The L lies on x = 0 and y = 0. The box from (0.5, -1) to (1.5, 1) holds none of its corners
    // but is crossed by the leg on y = 0. The box from (0.5, 0.5) to (1.5, 1.5) lies within the
    // extents (0, 0) to (2, 2) yet touches neither leg, so a test of the extents alone would
    // answer wrongly.
    const Case cases[] = {
        {"a corner inside", {{-1, -1}, {0.5, 0.5}}, true, true},
        {"a segment through, no point inside", {{0.5, -1}, {1.5, 1}}, true, true},
        {"in the extents but off the outline", {{0.5, 0.5}, {1.5, 1.5}}, true, false},
        {"apart", {{3, 3}, {4, 4}}, true, false},
        {"without crossing the whole must lie inside", {{0.5, -1}, {1.5, 1}}, false, false},
        {"without crossing, all of it", {{-1, -1}, {3, 3}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l->IsInBox(c.box, c.crossing, &view), c.inside);
    }
}

// -- Drawing.

TEST(CadContourDraw, TabsAndStartMarkerOnlyWithTheirSwitchesAndTheSelection)
{
    RecordingGraphicsView view;
    auto object = Object(cadcontour::Square250());
    // Halfway along the first side of the square, away from the corners, so that the tab's marker
    // cannot be mistaken for the start marker at (0, 0).
    ASSERT_NE(object->AddTab({125, 0}), nullptr);
    struct Case {
        bool tabs, startPoints, selected;
        size_t tabMarkers, startMarkers;
    };
    // Selection alone shows nothing and neither does a switch alone; a marker needs its own switch
    // and the selection together.
    const Case cases[] = {
        {false, false, true, 0, 0}, {true, false, false, 0, 0}, {true, false, true, 1, 0},
        {false, true, false, 0, 0}, {false, true, true, 0, 1},  {true, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabs << c.startPoints << c.selected);
        // Built inside the loop so that each case draws with its own pair of switches.
        ScopedSwitches switches(c.tabs, c.startPoints);
        object->SetSelected(c.selected);
        view.Clear();
        object->Draw(&view, nullptr, nullptr);
        size_t tabMarkers = 0, startMarkers = 0;
        for (const auto& marker : view.CallsOf("marker")) {
            // Tab and start markers arrive as the same kind of call and are told apart by fill
            // colour and size. A marker matching neither is not counted here, but makes the
            // comparison with the total number of markers fail.
            if (marker.fillColour == 0x0000F0F0 && marker.size == 4 && marker.filled && !marker.xorMode) {
                ++tabMarkers;
                EXPECT_NEAR(marker.points[0].x, 125, 1e-9);
                EXPECT_NEAR(marker.points[0].y, 0, 1e-9);
            } else if (marker.fillColour == 0x0000DC00 && marker.size == 3 && marker.colour == 0) {
                ++startMarkers;
                EXPECT_EQ(marker.points[0], gePoint2(0, 0));
            }
        }
        EXPECT_EQ(tabMarkers, c.tabMarkers);
        EXPECT_EQ(startMarkers, c.startMarkers);
        EXPECT_EQ(view.CallsOf("marker").size(), c.tabMarkers + c.startMarkers);
        // The outline comes first; a tab adds its T.
        const auto polylines = view.CallsOf("polyline");
        ASSERT_EQ(polylines.size(), 1 + c.tabMarkers);
        // Four corners, with the first repeated to close the outline.
        EXPECT_EQ(polylines[0].points.size(), 5u);
        if (c.tabMarkers) {
            // The T is sized in pixels, so its world size follows the view's scale. The stem runs
            // from -t to t across the side at x = 125, and the bar from 125 - t to 125 + t lies at
            // its upper end.
            const double t = view.PixelsToWorld(2);
            const std::vector<gePoint2> tee = {{125, -t}, {125, t}, {125 - t, t}, {125 + t, t}};
            EXPECT_EQ(polylines[1].points, tee);
            EXPECT_EQ(polylines[1].colour, 0u);
        }
    }
}

// Covers the two ways a pen is chosen. Drawn on its own, the object sets a pen from its own colour
// before anything else; drawn for a group, it uses the pen already in the view and must put it
// back after the tabs, or the group's next child would be drawn in the wrong pen.
TEST(CadContourDraw, PenIsTheObjectsAloneAndAGroupsPenIsRestoredAfterTabs)
{
    RecordingGraphicsView view;
    ScopedSwitches switches(true, false);
    auto object = Object(cadcontour::Square250());
    object->AddTab({125, 0});
    // With ColourByLayer off, the colour set on the object is the one that reaches the pen.
    object->SetFlag(kcCadObject::ColourByLayer, false);
    object->SetColour(0x123456);
    object->Draw(&view, nullptr, nullptr);
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls.front().what, "pen");
    EXPECT_EQ(view.calls.front().colour, 0x123456u);

    // Drawn by a selected group: its pen stays for the next child.
    kcCadContour group;
    // An empty contour object is enough to act as the group, since it is passed only as the parent
    // of the draw. The child itself is not selected.
    group.SetSelected(true);
    view.Clear();
    // This call is logged after the clear, so it is calls[0] and the child's first call is
    // calls[1].
    view.SetPen(0x00ABCDEF, true, false);
    object->Draw(&view, nullptr, &group);
    EXPECT_EQ(view.CallsOf("marker").size(), 1u); // the group's selection shows the tabs
    EXPECT_EQ(view.penColour, 0x00ABCDEFu);
    EXPECT_TRUE(view.penDotted);
    EXPECT_EQ(view.calls[1].what, "polyline"); // no pen of its own
}

// The transform moves the outline but not the tabs: the first corner goes from (0, 0) to (10, 20),
// while the marker stays at x = 125 instead of 135. A single polyline also shows that no T is
// drawn for the tab.
TEST(CadContourDraw, TransformedImageKeepsTabsInPlaceAsXorMarkers)
{
    RecordingGraphicsView view;
    ScopedSwitches switches(true, false);
    auto object = Object(cadcontour::Square250());
    object->AddTab({125, 0});
    object->SetSelected(true);
    object->DrawTransformed(&view, geMatrix3::translation({10, 20}), 0x00FF00, true);
    const auto polylines = view.CallsOf("polyline");
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_TRUE(polylines[0].xorMode);
    EXPECT_EQ(polylines[0].colour, 0x00FF00u);
    // The outline takes the colour passed in and is drawn in XOR mode, whereas the tab marker
    // below keeps a colour of its own.
    EXPECT_EQ(polylines[0].points.front(), gePoint2(10, 20));
    const auto markers = view.CallsOf("marker");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0].xorMode);
    EXPECT_FALSE(markers[0].filled);
    EXPECT_EQ(markers[0].colour, 0x00787814u);
    EXPECT_NEAR(markers[0].points[0].x, 125, 1e-9);
}

// -- Node editing, span conversion, revision.

TEST(CadContourNodes, HandleEditMovesTheNodeInContourAndShadow)
{
    // Follows a handle drag through its two stages. DrawHandles shows the moved node while the
    // contour stays as it was, and ApplyHandleEdit then writes it to the contour and counts one
    // revision.
    RecordingGraphicsView view;
    auto object = Object(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    std::unique_ptr<kcHandleList> handles = object->CreateHandleList();
    auto* list = dynamic_cast<kcContourHandleList*>(handles.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 5u); // two span starts, their middles and the open end
    // The handles run start, middle, start, middle, end, so number 2 is the node at (10, 0) that
    // both spans share.
    list->HandleAt(2)->position = {12, 1};

    object->DrawHandles(&view, list, 0x0000FF);
    const auto drawn = view.CallsOf("polyline");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0].xorMode);
    EXPECT_EQ(drawn[0].colour, 0x0000FFu);
    EXPECT_EQ(drawn[0].points[1], gePoint2(12, 1));
    EXPECT_EQ(object->GetContour()->GetSpan(0)->GetEnd().x, 10); // drawing moved the shadow only

    const int32_t revision = object->GetRevision();
    // One edit must move the end of span 0 and the start of span 1 together, or the contour would
    // come apart at the node. The extents follow, from 10 to 12.
    ASSERT_TRUE(object->ApplyHandleEdit(list));
    EXPECT_EQ(object->GetRevision(), revision + 1);
    const kdContour* contour = object->GetContour();
    EXPECT_EQ(contour->GetSpan(0)->GetEnd().x, 12);
    EXPECT_EQ(contour->GetSpan(1)->GetStart().y, 1);
    EXPECT_EQ(object->GetExtents().max.x, 12);

    // A plain kcHandleList is not a contour's list and is turned down.
    kcHandleList other;
    EXPECT_FALSE(object->ApplyHandleEdit(&other));
    object->SetStateFlag(kcCadObject::NodesLocked, true);
    EXPECT_FALSE(object->CanEditNodes());
    EXPECT_EQ(kcCadContour().CreateHandleList(), nullptr);
}

// Spans are converted in place, so one position stays usable through arc, Bezier and line. Only
// the change to a Bezier raises the revision; code that watches the revision does not notice the
// other two conversions.
TEST(CadContourNodes, SpanConversionFindsThePositionAndCountsRevisionsForBezierOnly)
{
    auto object = Object(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    auto other = Object(Polyline({{0, 0}, {5, 5}}));
    const int32_t revision = object->GetRevision();

    // A position of another contour changes nothing.
    EXPECT_FALSE(object->ConvertSpanToLine(other->GetContour()->HeadPosition()));
    // A default position belongs to no contour and is refused like a foreign one. The Bezier form
    // reports refusal by returning such a position instead of false.
    EXPECT_FALSE(object->ConvertSpanToArc(kcCadContour::Position()));
    EXPECT_EQ(object->ConvertSpanToBezier(other->GetContour()->HeadPosition()), kcCadContour::Position());
    EXPECT_EQ(object->GetRevision(), revision);

    // An iterator to the second span, kept across the conversions below to show that they leave it
    // valid.
    const auto second = std::next(object->GetContour()->HeadPosition());
    ASSERT_TRUE(object->ConvertSpanToArc(second));
    EXPECT_TRUE((*second)->IsArc());
    EXPECT_EQ(object->GetRevision(), revision);
    EXPECT_EQ(object->ConvertSpanToBezier(second), second);
    EXPECT_EQ((*second)->GetType(), kdSpan::TypeBezier);
    EXPECT_EQ(object->GetRevision(), revision + 1);
    ASSERT_TRUE(object->ConvertSpanToLine(second));
    EXPECT_EQ(object->GetRevision(), revision + 1);

    // A transform and a node change each count one revision, which makes three with the Bezier.
    // Reversing and deleting the tabs count none.
    object->Transform(geMatrix3::translation({1, 0}));
    EXPECT_EQ(object->GetRevision(), revision + 2);
    EXPECT_EQ(object->GetStartPoint().x, 1);
    object->OnNodesChanged();
    EXPECT_EQ(object->GetRevision(), revision + 3);
    object->Reverse();
    object->DeleteAllTabs();
    EXPECT_EQ(object->GetRevision(), revision + 3);
}

// An object may exist without a contour, and its queries must answer instead of dereferencing
// null. It counts as empty and closed but not as a point; its points and extents come back unset,
// its length 0 and its clone null.
TEST(CadContourObject, QueriesWithoutAContourAnswerNeutrally)
{
    kcCadContour none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.IsClosed());
    EXPECT_FALSE(none.IsPoint());
    EXPECT_EQ(none.GetSpanCount(), 0);
    EXPECT_TRUE(none.GetStartPoint().isUnset());
    EXPECT_EQ(none.GetLength(), 0.0);
    EXPECT_TRUE(none.GetExtents().isUnset());
    EXPECT_EQ(none.Clone(), nullptr);
    std::vector<gePoint2> points;
    EXPECT_EQ(none.Polygonize(points, 0.1), 0);
    gePoint2 start;
    // Starts at 7 so that the -1 seen afterwards must have been written by the call.
    int index = 7;
    double parameter = 1;
    none.GetStartCarriage(start, index, parameter);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(start.isUnset());

    // A contour with a start point and no spans is a point, and polygonizing it gives 0 as for a
    // missing contour.
    auto point = std::make_unique<kdContour>(0.001);
    point->MoveTo2D({1, 1});
    auto lone = Object(std::move(point));
    EXPECT_TRUE(lone->IsPoint());
    EXPECT_EQ(lone->Polygonize(points, 0.1), 0);
}

TEST(CadContourObject, CloneCopiesContourTabsAndParametersUnderANewId)
{
    // The object gets a tab, a parameter, a colour and the selection so that each can be looked
    // for in the copy. All but the selection carry over, and the contour is a separate one, so
    // editing the copy leaves the source alone.
    auto object = Object(cadcontour::Square250());
    object->AddTab({0, 100});
    object->SetStringParameter("_hidden", "h");
    object->SetColour(77);
    object->SetSelected(true);
    std::unique_ptr<kcCadObject> copy = object->Clone();
    auto* contour = dynamic_cast<kcCadContour*>(copy.get());
    ASSERT_NE(contour, nullptr);
    EXPECT_NE(contour->GetId(), object->GetId());
    EXPECT_NE(contour->GetContour(), object->GetContour());
    EXPECT_EQ(contour->GetSpanCount(), 4);
    EXPECT_EQ(contour->GetColour(), 77);
    EXPECT_FALSE(contour->IsSelected());
    EXPECT_EQ(contour->GetStringParameter("_hidden", "", false), "h");
    std::vector<gePoint2> tabs;
    contour->GetTabPoints(tabs);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_NEAR(tabs[0].y, 100, 1e-9);

    // The clone must keep the derived class even though Clone returns the base type; a polyline
    // copied as a plain contour would be stored as the wrong class.
    kcCadPolyline polyline;
    polyline.AddLineTo({0, 0});
    polyline.AddLineTo({1, 0});
    EXPECT_NE(dynamic_cast<kcCadPolyline*>(polyline.Clone().get()), nullptr);
}

// -- Archive forms.

namespace {

// The record of an object of the base class with the fields a new contour object has.
std::vector<uint8_t> BaseRecord(const kcCadObject& object)
{
    // Only the id is taken over, so the bytes match an object whose other base fields still have
    // their initial values. A test that sets a colour or a parameter first cannot use this.
    kcCadObject base;
    base.SetId(object.GetId());
    return testsupport::StoredRecord(base);
}

// A contour as an object reference at the head of an archive.
std::vector<uint8_t> ContourReference(const kdContour& contour)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar.WriteObject(&contour);
    return stream.Bytes();
}

// Lays out the base part, the version and the contour, and stops there. The caller appends the tab
// count and tabs, which version 2 has and versions 0 and 1 lack. The contour is passed separately
// from the object so that any version can be paired with it.
Bytes Record(const kcCadObject& object, int32_t version, const kdContour& contour)
{
    Bytes bytes;
    bytes.data = BaseRecord(object);
    bytes.i32(version);
    const std::vector<uint8_t> reference = ContourReference(contour);
    return bytes.raw(reference.data(), reference.size());
}

// Writes a tab as an object in the archive: its class, then its fields, with the tab's own version
// after the parameter. That version is separate from the contour's.
Bytes TabReference(int32_t spanIndex, double parameter, int32_t version)
{
    Bytes bytes;
    bytes.newClass("kcToolpathTab");
    bytes.i32(1).i32(spanIndex).f64(parameter).i32(version);
    return bytes;
}

} // namespace

TEST(CadContourArchive, FormFieldByFieldWithItsTabs)
{
    // Both directions use the same hand-made bytes: the store must produce them and the load must
    // accept them. A tab at (250, 125) lies 125 along the 250 long second side, hence span 1 and
    // parameter 0.5.
    auto object = Object(cadcontour::Square250());
    object->AddTab({250, 125}); // span 1, halfway
    Bytes expected = Record(*object, 2, *object->GetContour());
    expected.i32(1).append(TabReference(1, 0.5, 1));
    EXPECT_EQ(testsupport::StoredRecord(*object), expected.data);

    kcCadContour read;
    testsupport::LoadRecord(read, expected.data);
    ASSERT_NE(read.GetContour(), nullptr);
    EXPECT_EQ(read.GetSpanCount(), 4);
    ASSERT_EQ(read.GetTabs().size(), 1u);
    EXPECT_EQ(read.GetTabs()[0]->GetSpanIndex(), 1);
    EXPECT_EQ(read.GetTabs()[0]->GetParameter(), 0.5);
    EXPECT_EQ(read.GetId(), object->GetId());
}

// Records of versions 0 and 1 end after the contour, so a reader that looked for a tab count there
// would run past the end. For version 2 the tabs read are added to those the object already holds.
TEST(CadContourArchive, OlderVersionsHoldNoTabsAndTabsReadAreAppended)
{
    auto source = Object(Polyline({{0, 0}, {4, 0}}));
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        kcCadContour read;
        testsupport::LoadRecord(read, Record(*source, version, *source->GetContour()).data);
        EXPECT_EQ(read.GetSpanCount(), 1);
        EXPECT_TRUE(read.GetTabs().empty());
    }
    kcCadContour read;
    read.AddTab({1, 0}); // no contour: refused
    auto holder = Object(Polyline({{0, 0}, {4, 0}}));
    // This tab is in place before the load. It stays first, and the one read from the record
    // becomes number 1, which makes two.
    holder->AddTab({1, 0});
    Bytes bytes = Record(*source, 2, *source->GetContour());
    bytes.i32(1).append(TabReference(0, 0.75, 0)); // a tab of version 0 is read
    testsupport::LoadRecord(*holder, bytes.data);
    ASSERT_EQ(holder->GetTabs().size(), 2u);
    EXPECT_EQ(holder->GetTabs()[1]->GetParameter(), 0.75);
}

// The exact text matters because it tells which class refused. A bad tab version inside a good
// contour record is reported by the tab, not by the contour.
TEST(CadContourArchive, WrongVersionsAreRefusedWithTheirTexts)
{
    auto source = Object(Polyline({{0, 0}, {4, 0}}));
    // The same object takes each refused record in turn, so a failed load must leave it fit for
    // another.
    kcCadContour contour;
    EXPECT_EQ(testsupport::LoadRecordThrows(contour, Record(*source, 3, *source->GetContour()).data),
              "kcCadContour::Serialize - wrong version");
    EXPECT_EQ(testsupport::LoadRecordThrows(contour, Record(*source, -1, *source->GetContour()).data),
              "kcCadContour::Serialize - wrong version");
    Bytes badTab = Record(*source, 2, *source->GetContour());
    badTab.i32(1).append(TabReference(0, 0.5, 2));
    EXPECT_EQ(testsupport::LoadRecordThrows(contour, badTab.data), "kcToolpathTab::Serialize - wrong version");

    // A polyline's own version follows the contour's part, here after a tab count of 0. Unlike the
    // contour, which still reads version 0, the polyline refuses it.
    for (int32_t version : {0, 2}) {
        SCOPED_TRACE(version);
        kcCadPolyline polyline;
        Bytes bytes = Record(*source, 2, *source->GetContour());
        bytes.i32(0).i32(version);
        EXPECT_EQ(testsupport::LoadRecordThrows(polyline, bytes.data), "kcCadPolyline::Serialize - wrong version");
    }
}

// Writes the polyline through a class reference so that the archive itself must recreate the right
// type. The first AddLineTo only sets the start, which leaves a line and an arc, two spans.
TEST(CadContourArchive, PolylineRoundTripsAsItsClassAndCutRecordsFailCleanly)
{
    kcCadPolyline polyline;
    polyline.AddLineTo({0, 0});
    polyline.AddLineTo({3, 0});
    polyline.AddArcTo({3, 3}, 0.5);
    polyline.AddTab({1, 0});
    MemoryArchiveStream stream;
    {
        // The inner scope ends the archive before the bytes are taken from the stream.
        Archive out(stream, Archive::Store);
        out.WriteObject(&polyline);
    }
    const std::vector<uint8_t> bytes = stream.Bytes();
    {
        MemoryArchiveStream in(bytes);
        Archive ar(in, Archive::Load);
        // ReadObject hands over a raw pointer that the caller owns.
        std::unique_ptr<SerialObject> read(ar.ReadObject());
        auto* back = dynamic_cast<kcCadPolyline*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetSpanCount(), 2);
        EXPECT_EQ(back->GetTabs().size(), 1u);
        EXPECT_EQ(back->GetEndPoint().y, 3);
    }
    // Tries each proper prefix, from no bytes up to all but the last, so a cut inside any field
    // must throw. The unique_ptr frees the object should a read succeed after all.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        MemoryArchiveStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        Archive ar(in, Archive::Load);
        EXPECT_ANY_THROW(std::unique_ptr<SerialObject>(ar.ReadObject())) << "cut at " << cut;
    }
}
