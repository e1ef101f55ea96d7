/*
 * Exercises the handles with which a vector's nodes, control points and span middles are edited.
 * The plain list is tested first for moving, aligning, finding and box selection, then the list
 * built from a contour, whose previews go to a shadow copy until the edit is applied to the
 * object. Later tests send keys and menu choices to a handle or a span inside a fake drawing and
 * check the geometry, the layer's objects and the undo records by name number. Handles and span
 * positions describe the contour as it was when they were made, so a test rebuilds them before
 * working on changed spans.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcContourHandleList.h"
#include "cad/tests/ContourObjectFixtures.h"
#include "cad/tests/OneLayerDrawing.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/utPopupMenu.h"
#include "geometry/kdSpan.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"
#include "testsupport/RecordingGraphicsView.h"

using contourtest::Polyline;

namespace {

using Kind = kcContourHandle::Kind;

// A vector that refuses every span conversion and, optionally, offers only the reduced menus
// (as an envelope distorter does).
class StubbornVector : public kcCadContour {
public:
    // With reduced false the object claims that its spans can be converted and then refuses each
    // conversion; with true it also denies editing, cutting and converting up front. The two
    // settings test different paths.
    StubbornVector(std::unique_ptr<kdContour> contour, bool reduced)
        : kcCadContour(std::move(contour)), m_reduced(reduced)
    {
    }
    // An empty position tells the caller that no span was converted; the contour stays as it was.
    Position ConvertSpanToBezier(Position) override { return Position(); }
    bool CanEditSpans() const override { return !m_reduced; }
    bool CanCutNodes() const override { return !m_reduced; }
    bool CanConvertSpans() const override { return !m_reduced; }

private:
    bool m_reduced;
};

// The fake document with one layer, active for the scope; records are counted by name.
class Drawing : public cadtest::OneLayerDrawing {
public:
    // The plain pointer is taken before the move because the layer owns the object afterwards. The
    // object is also selected, since commands on the outline look at the selection.
    template <class T> T* Add(std::unique_ptr<T> object)
    {
        T* added = object.get();
        layer->AddObject(std::move(object), true);
        AddToSelection(added);
        return added;
    }
    // A bare contour picks this overload over the template; it wraps the contour in an object and
    // then goes through the template above.
    kcCadContour* Add(std::unique_ptr<kdContour> contour)
    {
        return Add(std::make_unique<kcCadContour>(std::move(contour)));
    }
    // Batches are left out so that a group carrying the same name as its contents is not counted
    // as one more edit.
    int Records(int name) const
    {
        int count = 0;
        for (const auto& state : undo)
            count += state->GetNameId() == name && !dynamic_cast<const umBatchUndoRedoState*>(state.get());
        return count;
    }
};

// The list works on the object's present contour through plain pointers, so the object must
// outlive the list.
std::unique_ptr<kcContourHandleList> Handles(kcCadContour* object)
{
    return std::make_unique<kcContourHandleList>(object, object->GetContour());
}

// Skips middles and control points, so a control point lying on a node is not returned in its
// place. Gives null when no node is there, and the tests use the result unchecked: ask only for
// positions that exist.
kcContourHandle* NodeAt(const kcContourHandleList& list, const gePoint2& at)
{
    for (size_t i = 0; i < list.GetCount(); ++i) {
        kcContourHandle* handle = list.ContourHandleAt(static_cast<int>(i));
        if (handle->IsNode() && (handle->position - at).length() < 1e-9)
            return handle;
    }
    return nullptr;
}

// An open line (0,0) (10,0) then a Bezier to (20,0) whose control points lie on the x axis.
std::unique_ptr<kdContour> LineThenBezier(const gePoint2& c1, const gePoint2& c2)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {10, 0});
    contour->BezierTo2D({20, 0}, c1, c2);
    return contour;
}

// Takes the start of each span and then the last end, so n spans give n + 1 points, and a closed
// vector lists its first point twice.
std::vector<gePoint2> Nodes(const kdContour& contour)
{
    std::vector<gePoint2> points;
    for (const kdSpan* span : contour.GetSpanList())
        points.push_back({span->GetStart().x, span->GetStart().y});
    points.push_back({contour.EndPoint().x, contour.EndPoint().y});
    return points;
}

} // namespace

// -- Plain handles.

TEST(EditHandles, MovesAlignAndRestoreAgainstTheSavedPositions)
{
    kcHandleList list;
    // Gives handles at (0, 0), (1, 10) and (2, 20). The pointers below are taken after the last
    // one is added, so growth of the list cannot move them.
    for (int i = 0; i < 3; ++i)
        list.AddHandle(kcHandle(gePoint2{double(i), double(10 * i)}, i));
    kcHandle* a = list.HandleAt(0);
    kcHandle* b = list.HandleAt(1);

    a->SetSelected(true, &list, false);
    list.AlignSelected(true, 7.0); // one selected handle: nothing
    EXPECT_EQ(a->position, (gePoint2{0, 0}));

    a->MoveBy(2, 3, false, &list);
    a->MoveBy(2, 3, false, &list);
    EXPECT_EQ(a->position, (gePoint2{2, 3})) << "moves are from the saved position, not cumulative";

    b->SetSelected(true, &list, false);
    // Aligning also works from the saved positions: a stood at (2, 3) after its move, yet its x
    // returns to 0 while y becomes 5. The third handle is not selected and stays put.
    list.AlignSelected(false, 5.0);
    EXPECT_EQ(a->position, (gePoint2{0, 5}));
    EXPECT_EQ(b->position, (gePoint2{1, 5}));
    EXPECT_EQ(list.HandleAt(2)->position, (gePoint2{2, 20}));

    // Puts a further move on top of the alignment, so the restore has to go back to the saved
    // positions and not just undo the last step.
    list.MoveSelectedBy(1, 1);
    list.RestorePositions();
    EXPECT_EQ(a->position, (gePoint2{0, 0}));
    EXPECT_EQ(b->position, (gePoint2{1, 10}));
    EXPECT_FALSE(a->HasMoved());
}

TEST(EditHandles, FindNearestAcceptsAHandleAtTheToleranceAtAnyZoom)
{
    // The tolerance grows with the zoomed-out view. Trying 0.5 and 5000 rules out a fixed slack in
    // the comparison, which would suit one size and fail at the other.
    for (double tolerance : {0.5, 5000.0}) {
        kcHandleList list;
        list.AddHandle(kcHandle(gePoint2{tolerance, 0}, 0));
        EXPECT_EQ(list.FindNearest({0, 0}, tolerance), list.HandleAt(0)) << tolerance;
        // Moves the cursor away by a millionth of the tolerance, 0.005 units for 5000. That is
        // already out of reach, so any slack for rounding has to be relative and smaller than
        // this.
        EXPECT_EQ(list.FindNearest({-1e-6 * tolerance, 0}, tolerance), nullptr) << tolerance;
    }
    EXPECT_EQ(kcHandleList().FindNearest({0, 0}, 1.0), nullptr);
}

TEST(EditHandles, SelectInBoxReplacesOrTogglesAndReportsChange)
{
    kcHandleList list;
    list.AddHandle(kcHandle(gePoint2{0, 0}, 0));
    list.AddHandle(kcHandle(gePoint2{5, 5}, 1));
    list.AddHandle(kcHandle(gePoint2{20, 20}, 2));
    const geBox2 box({0, 0}, {5, 5}); // both borders hold a handle

    // This handle lies outside the box. Replacing must clear it, whereas the toggle further down
    // must leave it selected.
    list.HandleAt(2)->selected = true;
    EXPECT_TRUE(list.SelectInBox(box, false));
    EXPECT_TRUE(list.HandleAt(0)->selected && list.HandleAt(1)->selected);
    EXPECT_FALSE(list.HandleAt(2)->selected);
    // The return value tells whether a selection changed, not whether the box holds handles: the
    // same box a second time finds both already selected.
    EXPECT_FALSE(list.SelectInBox(box, false)) << "nothing inside changed";

    list.HandleAt(2)->selected = true;
    // The smaller box holds only handle 0, which is selected from the first call, so toggling
    // switches it off.
    EXPECT_TRUE(list.SelectInBox(geBox2({-1, -1}, {1, 1}), true));
    EXPECT_FALSE(list.HandleAt(0)->selected) << "toggle deselects a selected handle inside";
    EXPECT_TRUE(list.HandleAt(1)->selected && list.HandleAt(2)->selected) << "toggle keeps the others";
}

// -- The handles of a vector.

TEST(ContourHandles, BuildGivesNodesControlPointsAndSpanMiddles)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {10, 0});
    contour->ArcTo2D({20, 0}, 1.0);
    contour->BezierTo2D({30, 0}, {23, 5}, {27, 5});
    kcCadContour object(std::move(contour));
    auto list = Handles(&object);

    // The order follows the path: a node, then the middle of the span or the two control points of
    // a Bezier, then the next node. Here that is 4 nodes, 2 middles and 2 control points. Other
    // tests pick handles by these indices.
    const std::vector<Kind> kinds = {Kind::FirstNode,          Kind::StraightMiddle, Kind::InnerNode,
                                     Kind::ArcMiddle,          Kind::InnerNode,      Kind::FirstControlPoint,
                                     Kind::SecondControlPoint, Kind::LastNode};
    ASSERT_EQ(list->GetCount(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(list->ContourHandleAt(int(i))->kind, kinds[i]) << i;
    EXPECT_EQ(list->ContourHandleAt(1)->position, (gePoint2{5, 0}));
    // Bulge 1 is a half circle. Its chord is 10, so the radius is 5, and a counter-clockwise arc
    // going right passes below the chord, through (15, -5).
    EXPECT_NEAR(list->ContourHandleAt(3)->position.y, -5.0, 1e-9) << "the arc's middle";
    EXPECT_TRUE(list->ContourHandleAt(1)->IsInsertPoint() && list->ContourHandleAt(3)->IsInsertPoint());
}

TEST(ContourHandles, NodesDrawSmoothBlueCornerBlackAndTheStartGreen)
{
    // A smooth joint at (10,0) (tangents along x) and a corner at (20,0).
    auto contour = std::make_unique<kdContour>(0.001);
    // At (10, 0) the control points (7, 0) and (13, 0) put both tangents along x. At (20, 0) the
    // path arrives from (17, 0) but leaves towards (20, 5), which makes the corner.
    contour->AddBezier2D({0, 0}, {10, 0}, {3, 0}, {7, 0});
    contour->BezierTo2D({20, 0}, {13, 0}, {17, 0});
    contour->BezierTo2D({30, 0}, {20, 5}, {27, 5});
    kcCadContour object(std::move(contour));
    auto list = Handles(&object);
    EXPECT_TRUE(NodeAt(*list, {10, 0})->smooth);
    EXPECT_FALSE(NodeAt(*list, {20, 0})->smooth);

    testsupport::RecordingGraphicsView view;
    list->DrawAll(&view, false);
    auto fillAt = [&](const gePoint2& at) {
        // The starting value stands for no filled marker found. It cannot be 0, because black is
        // the colour expected at a corner.
        uint32_t fill = 0xFFFFFFFF;
        for (const auto& call : view.CallsOf("marker"))
            if (call.filled && (call.points.at(0) - at).length() < 1e-9)
                fill = call.fillColour; // the last drawn wins
        return fill;
    };
    EXPECT_EQ(fillAt({10, 0}), 0x00DC0000u);
    EXPECT_EQ(fillAt({20, 0}), 0x00000000u);
    // The first node may be drawn as an ordinary node too; since the last fill counts, this also
    // checks that the start marker ends up on top.
    EXPECT_EQ(fillAt({0, 0}), 0x0000DC00u) << "the start marker";
}

TEST(ContourHandles, ArcMiddleBendsTheArcOnlyWhenMovedAlone)
{
    for (bool alone : {true, false}) {
        auto contour = std::make_unique<kdContour>(0.001);
        // The line in front gives the arc a start node that is not the first node of the vector.
        // The handles are then node, middle, node, arc middle, node, so the arc's middle has index
        // 3.
        contour->AddLine2D({-10, 0}, {0, 0});
        contour->ArcTo2D({20, 0}, 0.2);
        kcCadContour object(std::move(contour));
        auto list = Handles(&object);
        kcContourHandle* middle = list->ContourHandleAt(3);
        ASSERT_EQ(middle->kind, Kind::ArcMiddle);
        middle->SetSelected(true, list.get(), true);
        if (!alone)
            list->ContourHandleAt(2)->SetSelected(true, list.get(), true); // the arc's start
        list->MoveSelectedBy(0, -10);
        ASSERT_TRUE(object.ApplyHandleEdit(list.get()));
        const kdSpan* arc = object.GetContour()->LastSpan();
        // Moved alone, the middle shapes the arc. The result is the half circle on the chord from
        // (0, 0) to (20, 0): radius 10, with its middle at (10, -10).
        if (alone) {
            EXPECT_NEAR(arc->GetControlPoint(0).x, 10.0, 1e-9);
            EXPECT_NEAR(arc->GetControlPoint(0).y, -10.0, 1e-9) << "the arc passes the point";
            EXPECT_NEAR(middle->position.y, -10.0, 1e-9);
        } else {
            // When a node of the arc moves too, the nodes decide and the middle no longer shapes
            // the arc. Its handle has to be put back on the new arc, or it would float beside the
            // curve.
            EXPECT_EQ(arc->GetStart().y, -10.0) << "the moved node took the arc's start";
            const gePoint2 mid = arc->GetControlPoint(0);
            EXPECT_NEAR((middle->position - mid).length(), 0.0, 1e-9) << "the handle went back on the arc";
        }
    }
}

TEST(ContourHandles, TheDragPreviewAfterACancelledDragStartsFromTheVector)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {10, 0});
    contour->LineTo2D({20, 0});
    kcCadContour object(std::move(contour));
    auto list = Handles(&object);
    EXPECT_FALSE(list->IsPristine());
    // A drag of the middle node, previewed (written into the shadow), then cancelled.
    kcContourHandle* middle = list->ContourHandleAt(2);
    // Index 2 is the joint at (10, 0): the handles are node, middle, node, middle, node.
    middle->SetSelected(true, list.get(), true);
    list->MoveSelectedBy(0, 5);
    // With true the positions go into the shadow copy and the object's own contour keeps its
    // shape, as the last check of this test confirms.
    list->ApplyHandles(true);
    ASSERT_EQ(list->GetShadow()->FirstSpan()->GetEnd().y, 5.0);
    list->RestorePositions();
    // The next drag moves the last node: the middle one is where the vector has it.
    list->DeselectAll();
    // Only the last node takes part in this drag, so the preview has no selected handle that would
    // carry the middle node back to y = 0. That value must come from the vector.
    list->ContourHandleAt(4)->SetSelected(true, list.get(), true);
    list->MoveSelectedBy(0, 3);
    list->ApplyHandles(true);
    const kdContour* shadow = list->GetShadow();
    EXPECT_EQ(shadow->FirstSpan()->GetEnd().y, 0.0) << "the cancelled position was drawn on";
    EXPECT_EQ(shadow->LastSpan()->GetEnd().y, 3.0);
    EXPECT_EQ(object.GetContour()->LastSpan()->GetEnd().y, 0.0) << "the vector waits for the release";
}

// -- Several-node edits.

TEST(ContourHandles, DeleteSelectedNodesMergesByTheThreeRules)
{
    struct Case {
        const char* name;
        bool bezierSecond; // span 1 a Bezier
        std::vector<int> selected;
        std::vector<gePoint2> nodes;
    };
    // In the second case node 1 survives although it is selected: straightening the Bezier uses up
    // its turn, and only node 2 disappears when the new line takes in the span up to x = 30.
    const std::vector<Case> cases = {
        // Lines: node 1 merges spans 0 and 1, node 2 then merges the result with span 2.
        {"lines, nodes 1 and 2", false, {1, 2}, {{0, 0}, {30, 0}, {40, 0}, {50, 0}}},
        // The Bezier between two selected nodes straightens first, then takes span 2 in.
        {"bezier, nodes 1 and 2", true, {1, 2}, {{0, 0}, {10, 0}, {30, 0}, {40, 0}, {50, 0}}},
        // Three selected in a row: the first two merge and the third joins them.
        {"lines, nodes 1 to 3", false, {1, 2, 3}, {{0, 0}, {40, 0}, {50, 0}}},
    };
    for (const Case& c : cases) {
        // Five spans of length 10 along the x axis, so node n is found at x = 10 * n. A Bezier
        // must be in place before the handles are built.
        auto contour = Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}});
        if (c.bezierSecond)
            contour->ConvertSpanToBezier(contour->GetSpan(1));
        kcCadContour object(std::move(contour));
        auto list = Handles(&object);
        for (int node : c.selected)
            NodeAt(*list, {10.0 * node, 0})->selected = true;
        ASSERT_TRUE(list->DeleteSelectedNodes()) << c.name;
        EXPECT_EQ(Nodes(*object.GetContour()), c.nodes) << c.name;
        for (const kdSpan* span : object.GetContour()->GetSpanList()) {
            // The span starting at x = 10 is the one that was a Bezier, so this checks that it
            // became a line and did not just swallow its neighbour.
            if (span->GetStart().x == 10.0 && c.bezierSecond) {
                EXPECT_TRUE(span->IsStraight()) << c.name;
            }
        }
    }
}

TEST(ContourHandles, DeleteSelectedNodesNeverLeavesAZeroLengthVector)
{
    kcCadContour object(cadcontour::Square250());
    auto list = Handles(&object);
    // Selects middles as well as nodes. Removing each node of a closed vector in turn would
    // finally join a point to itself, so the edit has to stop earlier and leave real spans.
    for (size_t i = 0; i < list->GetCount(); ++i)
        list->HandleAt(int(i))->selected = true;
    list->DeleteSelectedNodes();
    const kdContour* contour = object.GetContour();
    ASSERT_FALSE(contour->IsEmpty());
    for (const kdSpan* span : contour->GetSpanList())
        EXPECT_GT(span->GetChordLength(), 1.0) << "a merge of a point to itself";
}

TEST(ContourHandles, SmoothSelectedNodesAlignsTheControlPoints)
{
    kcCadContour object(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    auto list = Handles(&object);
    NodeAt(*list, {10, 0})->selected = true;
    // Selected along with the inner node to show that a node without a span on both sides is
    // passed over and does not stop the others.
    NodeAt(*list, {0, 0})->selected = true; // the first node of an open vector has no span before it
    ASSERT_TRUE(list->SmoothSelectedNodes());
    const kdSpan* first = object.GetContour()->FirstSpan();
    const kdSpan* second = object.GetContour()->LastSpan();
    // A straight span cannot change its direction at a node, so both neighbours have to become
    // Beziers before their tangents can be aligned.
    ASSERT_TRUE(first->GetType() == kdSpan::TypeBezier && second->GetType() == kdSpan::TypeBezier);
    // Two unit tangents add up to length 2, squared 4, only when they point the same way. The
    // right angle this vector starts with would give 2.
    const gePoint2 sum = first->GetEndTangent(true) + second->GetStartTangent(true);
    EXPECT_NEAR(sum.lengthSquared(), 4.0, 1e-9) << "the node is smooth";
    EXPECT_TRUE(list->IsPristine()) << "the shadow copy went with the spans";
}

// -- Keys over a node.

TEST(ContourNodeKeys, SmoothBetweenTwoLinesConvertsBothAndMakesTheNodeSmooth)
{
    Drawing drawing;
    kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    auto list = Handles(object);
    ASSERT_TRUE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'S', 0));
    // One record for each of the two lines turned into a Bezier; the smoothing itself then adds a
    // single record under its own name.
    EXPECT_EQ(drawing.Records(296), 2);
    EXPECT_EQ(drawing.Records(290), 1);
    // The old list was made for two lines and has no control points. Whether a node is smooth is
    // checked on handles built from the new spans.
    auto rebuilt = Handles(object);
    EXPECT_TRUE(NodeAt(*rebuilt, {10, 0})->smooth);
}

TEST(ContourNodeKeys, SmoothWithCtrlTurnsOnlyTheBezierAlongTheLine)
{
    Drawing drawing;
    // The line arrives along +x; the Bezier leaves upwards.
    kcCadContour* object = drawing.Add(LineThenBezier({10, 5}, {20, 5}));
    auto list = Handles(object);
    ASSERT_TRUE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'S', kHandleControl));
    // With the control key no span is converted: the line keeps its direction and the Bezier alone
    // gives way.
    EXPECT_EQ(drawing.Records(296), 0);
    const kdSpan* line = object->GetContour()->FirstSpan();
    const kdSpan* bezier = object->GetContour()->LastSpan();
    EXPECT_TRUE(line->IsStraight());
    EXPECT_EQ(bezier->GetControlPoint(0).y, 0.0);
    // The control point was 5 above the node at (10, 0). It keeps that distance but turns into the
    // line's direction, +x, and so lands on (15, 0). The far control point is not touched.
    EXPECT_NEAR(bezier->GetControlPoint(0).x, 15.0, 1e-9) << "kept its distance, along the line";
    EXPECT_EQ(bezier->GetControlPoint(1), (gePoint2{20, 5}));
}

TEST(ContourNodeKeys, SmoothEndsWhenTheObjectRefusesTheConversion)
{
    // Converting again on every pass recursed without end when the object kept its lines.
    Drawing drawing;
    // With false the object says that its spans can be converted, so the key does try. The refused
    // conversion has to end the attempt and report failure.
    auto* object = drawing.Add(std::make_unique<StubbornVector>(Polyline({{0, 0}, {10, 0}, {10, 10}}), false));
    auto list = Handles(object);
    EXPECT_FALSE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'S', 0));
    EXPECT_TRUE(object->GetContour()->FirstSpan()->IsStraight());
}

TEST(ContourNodeKeys, SmoothChangesNothingForAVanishingDirection)
{
    Drawing drawing;
    kcCadContour* object = drawing.Add(LineThenBezier({12, 3}, {20, 5}));
    auto list = Handles(object);
    kcContourHandle* control = list->ContourHandleAt(3);
    ASSERT_EQ(control->kind, Kind::FirstControlPoint);
    // Both positions are set so that the handle really coincides with its node and has no pending
    // move. The direction from node to control point then has zero length and cannot be scaled to
    // a unit vector.
    control->position = control->savedPosition = {10, 0}; // dragged onto its node
    EXPECT_FALSE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'S', kHandleControl));
    // The contour still holds the control point from before the handle was dragged, which proves
    // that the refused key wrote nothing back.
    EXPECT_EQ(object->GetContour()->LastSpan()->GetControlPoint(0), (gePoint2{12, 3}));
}

TEST(ContourNodeKeys, CutOpensAClosedVectorAndSplitsAnOpenOne)
{
    {
        Drawing drawing;
        kcCadContour* object = drawing.Add(cadcontour::Square250());
        auto list = Handles(object);
        ASSERT_TRUE(NodeAt(*list, {250, 250})->OnKey(list.get(), nullptr, 'C', 0));
        // Cutting a closed vector only opens it: the node becomes both start and end, and the
        // layer still has one object.
        EXPECT_FALSE(object->IsClosed());
        EXPECT_EQ(object->GetStartPoint(), (gePoint3{250, 250, 0}));
        EXPECT_EQ(drawing.layer->GetObjectCount(), 1u);
        EXPECT_EQ(drawing.Records(292), 1);
    }
    {
        Drawing drawing;
        kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
        auto list = Handles(object);
        ASSERT_TRUE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'C', 0));
        // Cutting an open vector needs a second object. Of three spans the first stays in this
        // one, and the other two go to the new piece.
        EXPECT_EQ(object->GetSpanCount(), 1);
        ASSERT_EQ(drawing.layer->GetObjectCount(), 2u) << "the second piece on the same layer";
        EXPECT_EQ(drawing.Records(293), 1);
    }
}

TEST(ContourNodeKeys, StartPointOnAnOpenVectorOnlyAtItsLastNodeAndTabsStay)
{
    Drawing drawing;
    kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    object->AddTab({25, 0});
    auto list = Handles(object);
    // An open vector can start only at one of its ends, so an inner node is refused and the start
    // stays at (0, 0).
    EXPECT_FALSE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'P', 0));
    EXPECT_EQ(object->GetStartPoint(), (gePoint3{0, 0, 0}));
    ASSERT_TRUE(NodeAt(*list, {30, 0})->OnKey(list.get(), nullptr, 'P', 0));
    EXPECT_EQ(object->GetStartPoint(), (gePoint3{30, 0, 0})) << "reversed";
    std::vector<gePoint2> tabs;
    // Reversing changes a tab's distance from the start, here from 25 to 5, so the tab has to be
    // carried over by its place on the vector.
    object->GetTabPoints(tabs);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_NEAR((tabs[0] - gePoint2{25, 0}).length(), 0.0, 1e-9);
    EXPECT_EQ(drawing.Records(358), 1);
}

TEST(ContourNodeKeys, DeleteMergesTheSpansAndInsertSplitsAMiddle)
{
    Drawing drawing;
    kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    auto list = Handles(object);
    ASSERT_TRUE(NodeAt(*list, {10, 0})->OnKey(list.get(), nullptr, 'D', 0));
    EXPECT_EQ(object->GetSpanCount(), 2);
    // The old handles still describe three spans. In the new list index 1 is the middle of the
    // merged span from (0, 0) to (20, 0), which is (10, 0).
    list = Handles(object);
    kcContourHandle* middle = list->ContourHandleAt(1);
    ASSERT_EQ(middle->kind, Kind::StraightMiddle);
    ASSERT_TRUE(middle->OnKey(list.get(), nullptr, 'I', 0));
    // Inserting at that middle puts back the very node that was deleted, so the two edits cancel
    // out.
    EXPECT_EQ(Nodes(*object->GetContour()), (std::vector<gePoint2>{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ(drawing.Records(291), 1);
    EXPECT_EQ(drawing.Records(294), 1);
}

// -- Keys and menus on the outline.

namespace {

kcCadContourHitInfo HitOn(kcCadContour* object, int span, double parameter)
{
    kdContour* contour = object->GetContour();
    kcCadContourHitInfo hit(kCursorHitInfo::Span, object, {}, {});
    hit.contourObject = object;
    // The hit refers to a place in the contour's span list, so it is good only until the spans
    // change; make a new one after each edit.
    hit.span = contour->FindSpanPosition(contour->GetSpan(span));
    hit.parameter = parameter;
    return hit;
}

} // namespace

TEST(ContourSpanKeys, DeleteTheOnlySpanDeletesTheObjectElseSplitsOffTheRest)
{
    {
        Drawing drawing;
        kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}}));
        auto list = Handles(object);
        const kcCadContourHitInfo hit = HitOn(object, 0, 0.5);
        ASSERT_TRUE(list->OnSpanKey(&hit, nullptr, 'D', 0));
        // With its only span gone nothing is left to keep, so the object leaves both the layer and
        // the selection. A selection still naming it would point at an object no longer in the
        // drawing.
        EXPECT_EQ(drawing.layer->GetObjectCount(), 0u);
        EXPECT_EQ(drawing.selection.GetCount(), 0u);
    }
    {
        Drawing drawing;
        kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
        auto list = Handles(object);
        const kcCadContourHitInfo hit = HitOn(object, 1, 0.5);
        ASSERT_TRUE(list->OnSpanKey(&hit, nullptr, 'D', 0));
        // Removing the middle one of three spans leaves two separate pieces: the first stays in
        // this object and the last becomes a new one. The records show a split, under the same
        // name as a cut, and one deletion.
        EXPECT_EQ(object->GetSpanCount(), 1);
        EXPECT_EQ(drawing.layer->GetObjectCount(), 2u);
        EXPECT_EQ(drawing.Records(293), 1);
        EXPECT_EQ(drawing.Records(295), 1);
    }
}

TEST(ContourSpanKeys, ReducedObjectsGetTheReducedMenusAndRefuseCutsAndDeletes)
{
    Drawing drawing;
    auto* object = drawing.Add(std::make_unique<StubbornVector>(cadcontour::Square250(), true));
    auto list = Handles(object);
    const kcCadContourHitInfo hit = HitOn(object, 1, 0.5);
    for (int key : {'C', 'D', 'P'})
        EXPECT_FALSE(list->OnSpanKey(&hit, nullptr, key, 0)) << char(key);
    kcContourHandle* node = NodeAt(*list, {250, 0});
    EXPECT_FALSE(node->OnKey(list.get(), nullptr, 'C', 0));
    EXPECT_EQ(object->GetSpanCount(), 4);
    // A refused key must not leave a record behind, or the user would get an undo step that does
    // nothing.
    EXPECT_TRUE(drawing.undo.empty());

    std::vector<int> shown;
    std::vector<std::vector<int>> greyed;
    // Stands in for the popup menu: it notes the menu's number and greyed commands and returns 0,
    // meaning nothing was chosen, so both calls below report false.
    testsupport::ScopedHooks<utPopupMenuHook, &InstallPopupMenuHook> menus{
        [&](int menu, const utPixelPoint& at, const utPopupMenuState& state) {
            shown.push_back(menu);
            greyed.push_back(state.greyed);
            // The menu opens 2 pixels right of and below the cursor: (10, 20) becomes (12, 22).
            EXPECT_EQ(at.x, 12);
            EXPECT_EQ(at.y, 22);
            return 0;
        }};
    EXPECT_FALSE(list->ShowSpanMenu(&hit, nullptr, 0, {10, 20}, {}));
    EXPECT_FALSE(node->ShowContextMenu(list.get(), nullptr, 0, {10, 20}, {}));
    // The reduced object gets these two menus, first for the span and then for the node. An
    // ordinary vector gets 142 for a span, as the next test shows.
    EXPECT_EQ(shown, (std::vector<int>{635, 636}));
    EXPECT_NE(std::find(greyed[0].begin(), greyed[0].end(), 32811), greyed[0].end()) << "a straight span";
}

TEST(ContourSpanKeys, MenuCommandsRunTheirEdits)
{
    Drawing drawing;
    kcCadContour* object = drawing.Add(Polyline({{0, 0}, {10, 0}, {20, 0}}));
    auto list = Handles(object);
    // The hook captures this variable by reference, so assigning to it later changes what the next
    // menu returns.
    int answer = 32813; // to Bezier
    testsupport::ScopedHooks<utPopupMenuHook, &InstallPopupMenuHook> menus{
        [&](int menu, const utPixelPoint&, const utPopupMenuState& state) {
            EXPECT_EQ(menu, 142);
            // One open vector of two spans is selected: the close commands are offered.
            EXPECT_EQ(std::find(state.greyed.begin(), state.greyed.end(), 33095), state.greyed.end());
            return answer;
        }};
    const kcCadContourHitInfo hit = HitOn(object, 0, 0.5);
    ASSERT_TRUE(list->ShowSpanMenu(&hit, nullptr, 0, {}, {}));
    EXPECT_EQ(object->GetContour()->FirstSpan()->GetType(), kdSpan::TypeBezier);
    EXPECT_EQ(drawing.Records(296), 1);

    // The hook returns the command although the menu greys it, so the refusal has to come from the
    // code that runs the command and not from the menu.
    answer = 32811; // greyed on a straight span: refused
    list = Handles(object);
    // Span 1 is still a line, as only span 0 was converted, so the command has nothing to do here
    // and must add no record.
    const kcCadContourHitInfo onLine = HitOn(object, 1, 0.5);
    EXPECT_FALSE(list->ShowSpanMenu(&onLine, nullptr, 0, {}, {}));
    EXPECT_EQ(drawing.Records(297), 0);
}
