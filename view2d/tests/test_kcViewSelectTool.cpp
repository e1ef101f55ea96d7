// The select tool of the 2D view: click and box selection, the handles and their hit order, the
// three kinds of transform with their undo records, copying, and guides; the view is the 2D view
// on a recording surface.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "document/umUndoRedoManager.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapManager.h"
#include "view2d/kcViewSelectTool.h"

namespace {

using Tool = kcViewSelectTool;

// A 300 x 200 view at 2 pixels a job unit (the pick tolerance is 2 units) of three squares:
// A (10, 10)-(30, 30), B (50, 10)-(70, 30) and C (90, 50)-(110, 70).
class SelectTool : public ::testing::Test {
protected:
    // The order counts: the view gets its surface and document before it is sized, the mapping is
    // set after the size, and the select tool is active before it is fetched. A failed ASSERT here
    // makes the test framework skip the test body, so the tests use the pointers without checking
    // them.
    void SetUp() override
    {
        // At 2 pixels a unit the 150 x 100 block comes to 300 x 200 pixels, the size of the
        // surface and of the view.
        ASSERT_TRUE(block.SetBlock(true, 150, 100, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
        document->ActivateSelectTool();
        // The tool belongs to the document, so this pointer is good for as long as that document
        // lives. The cast also tells whether the installed factory made the tool.
        tool = dynamic_cast<Tool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr) << "the document's select tool is the 2D view's";
        a = AddSquare(10, 10, 20);
        b = AddSquare(50, 10, 20);
        c = AddSquare(90, 50, 20);
        // The moves here are the tool's own; what the snap manager adds is tested with it.
        kcSnapSettings& snapping = kcSnapManager::Get().GetSettings();
        // With these left on, a drag could be pulled to nearby geometry and end somewhere other
        // than at the distances the tests work out.
        snapping.snapGeometry = snapping.snapConstraints = snapping.snapJobCentreAndCorners = false;
    }
    // Get() hands out one shared manager, so without the reset the snap settings changed in SetUp
    // would carry over into whatever test runs next.
    void TearDown() override { kcSnapManager::Get().Reset(); }

    // The layer takes over the object and the returned pointer only observes it. With no layer
    // given the square goes to the active layer. It spans (x, y) to (x + size, y + size).
    kcCadContour* AddSquare(double x, double y, double size, kcCadLayer* layer = nullptr)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, y});
        // The corners run counter-clockwise from the lower left, and the last point repeats the
        // first, so that JoinEnds finds two ends that meet and closes the contour.
        for (gePoint2 p : {gePoint2{x + size, y}, gePoint2{x + size, y + size}, gePoint2{x, y + size}, gePoint2{x, y}})
            contour->LineTo2D(p);
        contour->JoinEnds();
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // Taken before the move below, which leaves `object` empty.
        kcCadContour* raw = object.get();
        if (!layer)
            layer = document->GetLayerManager()->GetActiveLayer();
        // This has to be an EXPECT: the framework's fatal ASSERT needs a function that returns
        // void.
        EXPECT_TRUE(layer->AddObject(std::move(object), false));
        return raw;
    }

    utPixelPoint Pixel(const gePoint2& p) { return view.WorldToScreen(p); }
    // The point goes to a pixel and back, so the tool gets the position that pixel stands for, as
    // with a real mouse, rather than the exact point of the test. The left button is added to
    // whatever modifier flags the caller passes.
    void Press(const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = Pixel(p);
        tool->LButtonDown(&view, flags | kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }
    // Unlike Press, this passes the flags on as they are: a caller that gives its own must include
    // kMouseLeft, or the move arrives as one with the button up.
    void Move(const gePoint2& p, uint32_t flags = kMouseLeft)
    {
        const utPixelPoint px = Pixel(p);
        tool->MouseMove(&view, flags, px.x, px.y, view.ScreenToWorld(px));
    }
    // The flags leave out kMouseLeft because the button is already up when this event arrives.
    // Modifiers such as Shift have to be passed again here.
    void Release(const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = Pixel(p);
        tool->LButtonUp(&view, flags, px.x, px.y, view.ScreenToWorld(px));
    }
    // No move is sent between press and release, which is what lets the tests tell a click on a
    // handle from a drag of it.
    void Click(const gePoint2& p, uint32_t flags = 0)
    {
        Press(p, flags);
        Release(p, flags);
    }
    // One move straight to the end point, then a release at the same point. Tests that need
    // several moves, or a release elsewhere, call the three steps themselves.
    void Drag(const gePoint2& from, const gePoint2& to, uint32_t flags = 0)
    {
        Press(from, flags);
        Move(to, flags | kMouseLeft);
        Release(to, flags);
    }
    // A set, so comparisons do not depend on the order in which objects were selected.
    std::set<kcCadObject*> Selected()
    {
        std::set<kcCadObject*> out;
        kcSelectionList& selection = document->GetSelection();
        for (auto it = selection.Begin(); it != selection.End(); ++it)
            out.insert(*it);
        return out;
    }
    // Selects the objects and shows the handles.
    void SelectWithHandles(std::initializer_list<kcCadObject*> objects)
    {
        // Starting from an empty selection lets a test call this again between drags to get the
        // same state back. The objects are added directly, without clicks that could toggle the
        // handles.
        document->GetSelection().Clear();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
        // The second argument is stickiness. It is off here, so this mode is not the kind that
        // survives an empty click.
        tool->SetTransformMode(true, false);
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // State 0 is the latest record. With no records the result is 0, so a missing record shows up
    // as a wrong name instead of a read past the end.
    int LastUndoName()
    {
        umUndoRedoManager& undo = document->GetUndoManager();
        return undo.GetUndoCount() ? undo.GetUndoState(0)->GetNameId() : 0;
    }
    // Asks for the hit without pressing anything. The point is used exactly, with no rounding to a
    // pixel, and the two points the tool reports back are dropped. At the fixture's scale the
    // tolerance is 2 units.
    int HitAt(const gePoint2& p)
    {
        gePoint2 handle, grabbed;
        return tool->HitTestHandles(&view, p, view.GetPickTolerance(), document->GetLayerManager(),
                                    &document->GetSelection(), handle, grabbed);
    }

    // The order of these members is also their lifetime. They are destroyed from the bottom up, so
    // the view goes before the document and surface it points to, the document before the toolpath
    // manager it was built on, and the job hooks before the block they hand out.
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    // Installed before SetUp runs, since the document's select tool is created through this
    // factory and the cast in SetUp expects the type that MakeView2dTool yields.
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
    Tool* tool = nullptr;
    kcCadContour* a = nullptr;
    kcCadContour* b = nullptr;
    kcCadContour* c = nullptr;
};

TEST_F(SelectTool, ABandNoLargerThanThePickToleranceIsAClick)
{
    // Across A's left side: a band of 2 units (the tolerance) is a click at the release, which
    // picks A; one of 2.5 is a box, inside which nothing lies.
    Drag({9, 18}, {11, 18.5});
    // The release at (11, 18.5) is 1 unit from A's side at x = 10, well within the tolerance of 2,
    // so the click finds A.
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
    // Half a unit more, one pixel, turns the same gesture into a box. It runs left to right, so A
    // would have to lie wholly inside, and the box also replaces the selection that the click
    // made.
    Drag({8.5, 18}, {11, 18.5});
    EXPECT_TRUE(Selected().empty());
}

// The cases run one after another without clearing in between, so each also shows that a box
// without Shift replaces the previous selection, down to the last one, which has to leave it
// empty.
TEST_F(SelectTool, RightToLeftTakesWhatTheBandTouchesLeftToRightWhatLiesInside)
{
    const struct {
        gePoint2 from, to;
        std::set<kcCadObject*> selected;
    } cases[] = {
        {{5, 5}, {60, 35}, {a}},        // left to right: B sticks out
        {{60, 35}, {5, 5}, {a, b}},     // right to left: B is touched
        {{5, 5}, {115, 75}, {a, b, c}}, // everything inside
        {{85, 45}, {40, 0}, {b}},       // right to left over B's corner only
        {{35, 35}, {45, 40}, {}},       // empty space
    };
    for (const auto& c : cases) {
        // In the second case the band covers x from 5 to 60 while B spans 50 to 70: the band cuts
        // B, which is enough from right to left. The first case has the same rectangle and drops
        // B. The loop's `c` hides the square of that name, which the table above still uses.
        Drag(c.from, c.to);
        EXPECT_EQ(Selected(), c.selected) << c.from.x << " to " << c.to.x;
    }
}

TEST_F(SelectTool, TheViewsEventsReachTheToolWhichHoldsTheCaptureForTheDrag)
{
    // The band is pulled from right to left, so B is taken although it reaches out to x = 70.
    const utPixelPoint from = Pixel({60, 35}), to = Pixel({5, 5});
    view.OnLButtonDown(kMouseLeft, from.x, from.y);
    EXPECT_TRUE(view.HasCapture()) << "the press captures the mouse";
    view.OnMouseMove(kMouseLeft, to.x, to.y);
    // Cleared after the move, so that a band found below must come from the repaint and not from
    // the drawing done while the mouse moved.
    surface.Clear();
    view.OnDraw();
    bool bandDrawn = false;
    // The band is a closed outline of five points: the first is at the mouse and the third, the
    // opposite corner, at the press. The flag marks XOR drawing. Other polylines, such as those of
    // the squares, are passed over.
    for (const auto& call : surface.CallsOf("polyline"))
        bandDrawn = bandDrawn || (call.flag && call.points.size() == 5 && call.points[0].x == to.x &&
                                  call.points[0].y == to.y && call.points[2].x == from.x && call.points[2].y == from.y);
    EXPECT_TRUE(bandDrawn) << "a repaint draws the band again after the objects";
    view.OnLButtonUp(0, to.x, to.y);
    EXPECT_FALSE(view.HasCapture()) << "the release lets it go";
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{a, b}));
}

// One running scenario: each step starts from the selection the step before it left, so steps
// cannot be reordered or removed on their own.
TEST_F(SelectTool, ShiftTogglesClicksAndBoxesAndAnEmptyClickClearsWithoutIt)
{
    Click({10, 20});
    Click({50, 20}, kMouseShift);
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{a, b})) << "Shift adds";
    Click({10, 20}, kMouseShift);
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{b}) << "Shift removes a selected object";
    // B is selected at this point and A and C are not. The box holds all three, so B drops out and
    // the other two come in.
    Drag({5, 5}, {115, 75}, kMouseShift);
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{a, c})) << "a box with Shift toggles each object inside";
    Click({40, 40}, kMouseShift);
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{a, c})) << "an empty click with Shift keeps the selection";
    Click({40, 40});
    EXPECT_TRUE(Selected().empty()) << "an empty click clears it";

    Click({10, 20});
    // From here on even a click without Shift into empty space has to leave A selected, the
    // opposite of the step above.
    tool->SetClearOnEmptyClick(false);
    Click({40, 40});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a}) << "a tool that keeps it on empty clicks";
}

TEST_F(SelectTool, AClickOnTheSelectedObjectTogglesTheHandles)
{
    // (10, 16) lies on A's side away from its ends and middle.
    Click({10, 16});
    // At y = 16 the click is 6 units from the corner and 4 from the middle of the side, both
    // beyond the tolerance of 2, so it counts as a hit on the object itself. The first such click
    // selects and shows no handles yet.
    EXPECT_FALSE(tool->IsTransformMode());
    Click({10, 16});
    EXPECT_TRUE(tool->IsTransformMode()) << "a second click shows the handles";
    Click({10, 16});
    EXPECT_FALSE(tool->IsTransformMode()) << "a third hides them";
    // A is still selected here. The second argument makes the mode sticky, so the empty click
    // takes the selection but leaves the mode.
    tool->SetTransformMode(true, true);
    Click({40, 40});
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(tool->IsTransformMode()) << "sticky transform mode survives an empty click";
}

// Handles sit outside the frame by a distance in pixels, not job units. At this scale a corner
// handle is 8 pixels, or 4 units, out at (6, 6), and the rotate handle 17 pixels, or 8.5 units,
// out at (1.5, 1.5).
TEST_F(SelectTool, HandlesAreHitInTheirOrderAndAnImageHasNoRotateOrSideHandles)
{
    SelectWithHandles({a});
    // Offsets are built from this so that they follow the view's scale: one pixel is half a unit
    // here.
    const double px = view.PixelsToWorld(1); // A spans (10, 10)-(30, 30)
    const struct {
        gePoint2 at;
        int kind;
    } cases[] = {
        {{10 - 8 * px, 10 - 8 * px}, Tool::HitCornerBottomLeft},
        {{30 + 8 * px, 30 + 8 * px}, Tool::HitCornerTopRight},
        {{30 + 8 * px, 10 - 8 * px}, Tool::HitCornerBottomRight},
        {{10 - 8 * px, 30 + 8 * px}, Tool::HitCornerTopLeft},
        {{20, 20}, Tool::HitCentre},
        {{20, 10 - 8 * px}, Tool::HitSideBottom},
        {{20, 30 + 8 * px}, Tool::HitSideTop},
        {{30 + 8 * px, 20}, Tool::HitSideRight},
        {{10 - 8 * px, 20}, Tool::HitSideLeft},
        {{10 - 17 * px, 10 - 17 * px}, Tool::HitRotateBottomLeft},
        {{30 + 17 * px, 30 + 17 * px}, Tool::HitRotateTopRight},
        {{10, 10}, Tool::HitEndPoint},
        {{20, 30}, Tool::HitMidPoint},
        {{10, 16}, Tool::HitObject},
        {{40, 40}, Tool::HitNone},
    };
    // A's own corner (10, 10) is 4 units away from the corner handle on both axes, beyond the
    // tolerance, so it is reported as an end point. In the same way (20, 30) is the middle of the
    // top side and not the side handle at (20, 34).
    for (const auto& c : cases)
        EXPECT_EQ(HitAt(c.at), c.kind) << c.at.x << ", " << c.at.y;

    // An image in the selection: the corners and the centre stay, the sides and rotation go.
    auto image = std::make_unique<KorvaneImage>(4, 4, 24);
    auto bitmap = std::make_unique<kcCadBitmap>(std::move(image), gePoint2{10, 30}, 20, 20, "picture");
    kcCadBitmap* picture = bitmap.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(bitmap), false));
    // The handles are shown again after the picture joins, since what they allow depends on the
    // whole selection. A alone would still have all of them.
    SelectWithHandles({a, picture});
    EXPECT_EQ(HitAt({10 - 8 * px, 10 - 8 * px}), Tool::HitCornerBottomLeft);
    EXPECT_EQ(HitAt({20, 20}), Tool::HitCentre);
    // The check says what must not be hit and leaves open what is found there instead.
    EXPECT_NE(HitAt({20, 10 - 8 * px}), Tool::HitSideBottom);
    EXPECT_NE(HitAt({10 - 17 * px, 10 - 17 * px}), Tool::HitRotateBottomLeft);
    EXPECT_FALSE(tool->IsHandleModeEnabled(Tool::CanRotate));
    EXPECT_FALSE(tool->IsHandleModeEnabled(Tool::CanScaleSides));
    EXPECT_TRUE(tool->IsHandleModeEnabled(Tool::CanScaleCorners | Tool::CanMove));
}

// The factor is the distance of the mouse from the fixed point divided by the size of the box, 20.
// Dragging the top-right corner to (40, 60) gives distances 30 and 50 from (10, 10); the smaller
// serves both axes, so 30 / 20 = 1.5.
TEST_F(SelectTool, ScaleHandlesMirrorPastTheFixedCornerAndKeepTheOtherFactorOfASide)
{
    const geBox2 box({10, 10}, {30, 30});
    struct Case {
        int kind;
        gePoint2 anchor, to;
        double sx, sy;
    } cases[] = {
        {Tool::HitCornerTopRight, {30, 30}, {40, 40}, 1.5, 1.5},         // grown about (10, 10)
        {Tool::HitCornerTopRight, {30, 30}, {40, 60}, 1.5, 1.5},         // proportional: the smaller offset wins
        {Tool::HitCornerTopRight, {30, 30}, {-10, -15}, -1, -1},         // past the fixed corner: mirrored
        {Tool::HitCornerTopRight, {30, 30}, {10, 25}, 0.00005, 0.00005}, // onto the fixed x: 0.001 of offset
        {Tool::HitSideRight, {30, 20}, {40, 27}, 1.5, 1},                // a side scales one axis
        {Tool::HitSideTop, {20, 30}, {3, 20}, 1, 0.5},
    };
    for (const Case& c : cases) {
        // For the mouse at (-10, -15) the distances are -20 and -25. The one smaller in size gives
        // -20 / 20 = -1. At (10, 25) the x distance is 0, which would flatten the object, so 0.001
        // stands in for it: 0.001 / 20 = 0.00005.
        const geMatrix3 m = tool->ComputeDragTransform(&view, c.kind, c.to, c.anchor, box, false, false);
        EXPECT_NEAR(m[0].x, c.sx, 1e-12) << c.kind << " to " << c.to.x << ", " << c.to.y;
        EXPECT_NEAR(m[1].y, c.sy, 1e-12) << c.kind << " to " << c.to.x << ", " << c.to.y;
        // Computing the transform also sets the name under which the release will record it, so
        // the name has to match the handle just passed.
        EXPECT_EQ(tool->GetUndoNameId(), Tool::kUndoScale);
        // The fixed point is the one opposite the handle. The matrix has to map it onto itself,
        // otherwise the object would drift while it is scaled.
        const gePoint2 fixed = Tool::GetFixedPoint(c.kind, box);
        const gePoint2 stays = m * fixed;
        EXPECT_NEAR(stays.x, fixed.x, 1e-9);
        EXPECT_NEAR(stays.y, fixed.y, 1e-9);
    }
}

TEST_F(SelectTool, ShiftRotatesInStepsOf15AndAnglesStayBelow360)
{
    // Exactly half a step goes down: 22.5 lies midway between 15 and 30 and gives 15.
    EXPECT_EQ(Tool::SnapAngleTo15(22.5), 15);
    EXPECT_EQ(Tool::SnapAngleTo15(22.6), 30);
    EXPECT_EQ(Tool::SnapAngleTo15(7.4), 0);
    const geBox2 box({10, 10}, {30, 30});
    SelectWithHandles({a});
    // No centre may be left over from showing the handles, because the angles below are measured
    // about the middle of the box, (20, 20).
    tool->GetRotationHandle().Reset();
    // The anchor due east of the centre (20, 20); the point at an angle about it.
    auto rotated = [&](double degrees, bool shift) {
        const double r = degrees * M_PI / 180;
        const gePoint2 to{20 + 10 * std::cos(r), 20 + 10 * std::sin(r)};
        const geMatrix3 m = tool->ComputeDragTransform(&view, Tool::HitRotateTopRight, to, {30, 20}, box, shift, false);
        EXPECT_EQ(tool->GetUndoNameId(), Tool::kUndoRotate);
        const gePoint2 east = m * gePoint2{30, 20};
        // atan2 gives values from -180 to 180, so negative angles are moved up by 360. The small
        // margin keeps rounding noise just below zero from being read as almost 360.
        double angle = std::atan2(east.y - 20, east.x - 20) * 180 / M_PI;
        return angle < -1e-9 ? angle + 360 : angle;
    };
    // These stay a little off the halfway angle: the point passes through sine and cosine, and
    // rounding could put 22.5 on either side.
    EXPECT_NEAR(rotated(22.4, true), 15, 1e-9);
    EXPECT_NEAR(rotated(22.6, true), 30, 1e-9);
    EXPECT_NEAR(rotated(40, false), 40, 1e-9);
    EXPECT_NEAR(rotated(-1, false), 359, 1e-9) << "a small clockwise turn";
}

// The three drags build on one another: A is moved, then the moved A is scaled, then the scaled
// one rotated. For that reason the press points are given relative to A's top-right corner.
TEST_F(SelectTool, EveryDragThatMovedIsOneUndoRecordOfItsKind)
{
    SelectWithHandles({a});
    const double px = view.PixelsToWorld(1);
    // Where each press lies on A's frame as it is then (max: its top-right corner).
    const struct {
        gePoint2 fromMax, to;
        int name;
    } cases[] = {
        {{-20, -14}, {10.5, 16}, Tool::kUndoMove},        // one pixel along A's left side
        {{8 * px, 8 * px}, {40, 40}, Tool::kUndoScale},   // the top-right corner handle
        {{17 * px, 17 * px}, {0, 60}, Tool::kUndoRotate}, // the top-right rotate handle
    };
    for (const auto& c : cases) {
        const geBox2 before = a->GetExtents();
        // In the first case this is (30 - 20, 30 - 14) = (10, 16). After that move the corner is
        // at (30.5, 30), so the second press is at (34.5, 34).
        const gePoint2 from{before.max.x + c.fromMax.x, before.max.y + c.fromMax.y};
        const size_t count = UndoCount();
        // Guards the rest of the case: a press that hits nothing would start a selection band, and
        // the failures below would be misleading.
        EXPECT_NE(HitAt(from), Tool::HitNone) << c.name;
        Press(from);
        Move(c.to);
        Release(c.to);
        EXPECT_EQ(UndoCount(), count + 1) << c.name;
        EXPECT_EQ(LastUndoName(), c.name);
        EXPECT_NE(a->GetExtents().max, before.max) << c.name << ": the object changed at the release";
        // The frame has changed with A, so the handles are set up anew before the next press.
        SelectWithHandles({a});
    }
    const geBox2 before = a->GetExtents();
    const size_t count = UndoCount();
    const gePoint2 corner = {a->GetExtents().max.x + 8 * px, a->GetExtents().max.y + 8 * px};
    // The press is on the corner handle, so a transform could begin. Without a move there is
    // nothing to apply at the release.
    Press(corner);
    Release(corner);
    EXPECT_EQ(UndoCount(), count) << "a drag that never moved records nothing";
    EXPECT_EQ(a->GetExtents().min, before.min);

    document->OnEditUndo();
    EXPECT_EQ(UndoCount(), count - 1);
}

// While dragging, the tool shows an outline over a saved image of the window. The objects get the
// transform at the release, which is what keeps a drag to one undo record.
TEST_F(SelectTool, TheObjectsMoveOnlyAtTheRelease)
{
    SelectWithHandles({a});
    Press({10, 16});
    Move({15, 16});
    Move({20, 16});
    EXPECT_EQ(a->GetExtents().min, gePoint2(10, 10)) << "a drag changes nothing before the release";
    EXPECT_FALSE(surface.CallsOf("read").empty()) << "the window was kept at the first move";
    // Counts below then cover the third move alone, after the window has been saved.
    surface.Clear();
    Move({25, 16});
    EXPECT_EQ(surface.CallsOf("write").size(), 1u) << "later moves put the window back";
    EXPECT_FALSE(surface.CallsOf("polyline").empty()) << "and draw the outline";
    for (const auto& call : surface.CallsOf("polyline"))
        EXPECT_TRUE(call.flag) << "in XOR";
    // The release is 15 units right of the press at x = 10, so A's left side goes from 10 to 25.
    Release({25, 16});
    EXPECT_EQ(a->GetExtents().min, gePoint2(25, 10));
}

// At 2 pixels a unit, two pixels are 1 unit and three are 1.5. The limit is therefore tested from
// both sides, with Ctrl down from press to release in both drags.
TEST_F(SelectTool, CtrlCopiesOnlyWhenTheReleaseIsMoreThanTwoPixelsAway)
{
    const double px = view.PixelsToWorld(1);
    // Two pixels: the objects themselves move, with Ctrl or not.
    SelectWithHandles({a});
    // With only 1 unit of movement the drag is a plain move: A ends at x = 11 and the layer keeps
    // its three squares.
    Press({10, 16}, kMouseControl);
    Move({10 + 2 * px, 16}, kMouseControl | kMouseLeft);
    Release({10 + 2 * px, 16}, kMouseControl);
    EXPECT_EQ(a->GetExtents().min, gePoint2(11, 10));
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetObjects().GetCount(), 3u);

    // Three pixels: a pasted copy moves, the original stays, the clipboard keeps the copy.
    SelectWithHandles({a});
    const size_t count = UndoCount();
    // A's left side is now at x = 11, so the press moves along with it.
    Press({11, 16}, kMouseControl);
    Move({11 + 3 * px, 16}, kMouseControl | kMouseLeft);
    Release({11 + 3 * px, 16}, kMouseControl);
    EXPECT_EQ(a->GetExtents().min, gePoint2(11, 10)) << "the original stays";
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetObjects().GetCount(), 4u);
    // The copy replaces the original in the selection. It starts from A at x = 11 and moves by
    // 1.5, which gives 12.5.
    ASSERT_EQ(document->GetSelection().GetCount(), 1u);
    kcCadObject* copy = document->GetSelection().GetHead();
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->GetExtents().min, gePoint2(12.5, 10));
    EXPECT_TRUE(KorvaneCadDoc::IsClipboardPasteAvailable());
    // Pasting and moving have to share a record, so that a single undo takes the copy away again.
    EXPECT_EQ(UndoCount(), count + 1) << "one step";
    EXPECT_EQ(LastUndoName(), Tool::kUndoMove);
}

// Each object here lies wholly inside the band of (5, 5) to (40, 50), the three small squares at x
// from 12 to 33 and y from 40 to 45. Position cannot be what leaves them out, so A alone in the
// result shows the filters at work.
TEST_F(SelectTool, BoxSelectionSkipsOtherSheetsToolpathPreviewsHiddenAndLockedLayers)
{
    kcCadLayerManager* layers = document->GetLayerManager();
    kcCadLayer* hidden = layers->CreateLayer("Hidden", -1, 0, false, true, false, nullptr);
    kcCadLayer* locked = layers->CreateLayer("Locked", -1, 0, false, true, false, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(locked, nullptr);
    kcCadContour* onHidden = AddSquare(12, 40, 5, hidden);
    kcCadContour* onLocked = AddSquare(20, 40, 5, locked);
    kcCadContour* otherSheet = AddSquare(28, 40, 5);
    otherSheet->SetSheetIndex(1);
    // The squares are already on their layers when these are hidden and locked.
    layers->HideLayer(hidden);
    layers->LockLayer(locked);
    // A toolpath's preview inside the band, shown while its toolpath is found.
    auto toolpath = std::make_unique<mcToolpath>("Profile", nullptr, mcToolpathPosData(), nullptr);
    // Read before the manager takes the toolpath over in the next line.
    const GUID id = toolpath->GetId();
    ASSERT_TRUE(manager.Add(std::move(toolpath)));
    mcToolpathHooks hooks;
    // The preview finds its toolpath through this hook. Without it the preview would not be shown,
    // and the test would pass without proving that previews are skipped.
    hooks.findToolpath = [&](const GUID& wanted) -> mcIToolpath* { return manager.FindToolpath(wanted); };
    testsupport::ScopedToolpathHooks find{hooks};
    auto path = std::make_unique<kdContour>();
    path->MoveTo2D({12, 45});
    path->LineTo2D({30, 45});
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(path));
    ASSERT_TRUE(layers->GetActiveLayer()->AddObject(
        std::make_unique<kcCadToolpathPreview>(id, std::move(group), 0, 0.0, true, false), false));
    Drag({5, 5}, {40, 50});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
    (void)onHidden, (void)onLocked;
}

// The guide at x = 35 stands in the gap between A, which ends at 30, and B, which starts at 50, so
// the presses meet the guide and no object.
TEST_F(SelectTool, GuidesAreDraggedUnlessLockedWhereThePressStartsABand)
{
    auto* guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
    ASSERT_NE(guides, nullptr);
    ASSERT_NE(document->AddVerticalGuide(&view, {35, 0}), nullptr);
    EXPECT_EQ(HitAt({35.5, 50}), Tool::HitVerticalGuide);
    Drag({35, 50}, {40, 50});
    ASSERT_EQ(guides->GetGuides().size(), 1u);
    kcGuideLine* moved = guides->GetGuides()[0]; // a move puts a new guide with the same id
    EXPECT_EQ(moved->GetPosition().x, 40) << "an unlocked guide follows the mouse";

    moved->SetLocked(true);
    // The press is right on the locked guide at x = 40. The band goes left to x = 5, over A, and
    // does not reach B at 50.
    Drag({40, 35}, {5, 5});
    EXPECT_EQ(guides->GetGuides()[0]->GetPosition().x, 40) << "a locked guide stays";
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a}) << "the press started a band instead";

    // Begins the drag without a press, as when the mouse comes from the ruler. With false as the
    // last argument the result is a guide of angle 0 whose y follows the mouse. The usual release
    // ends it.
    tool->StartGuideDrag(&view, Pixel({0, 60}), {0, 60}, false);
    Move({0, 70});
    Release({0, 70});
    ASSERT_EQ(guides->GetGuides().size(), 2u) << "a guide pulled from the ruler";
    EXPECT_EQ(guides->GetGuides()[1]->GetAngle(), 0);
    EXPECT_EQ(guides->GetGuides()[1]->GetPosition().y, 70);
}

TEST_F(SelectTool, TheCentreMarkerClickedWithoutMovingResetsTheCentreOfRotation)
{
    SelectWithHandles({a});
    // Moved well away from A's middle first, so that a reset can be told from a centre that was
    // never changed.
    tool->SetRotationCentre(0, 0, &document->GetSelection());
    EXPECT_EQ(a->GetRotationAnchor().GetPoint(), gePoint2(0, 0)) << "a single object keeps its own centre";
    // The middle of A's frame, (20, 20), is where the centre handle lies. The reset puts the
    // centre of rotation there and shows its marker, and as no geometry changes, no undo record is
    // made.
    Click({20, 20});
    EXPECT_EQ(tool->GetRotationHandle().GetCentre(), gePoint2(20, 20));
    EXPECT_TRUE(tool->GetRotationHandle().IsVisible());
    EXPECT_EQ(a->GetRotationAnchor().GetPoint(), gePoint2(20, 20));
    EXPECT_EQ(UndoCount(), 0u);
}

// The drilling form as editing opens it: it notes the toolpath it is loaded with.
struct FakeDrillForm : mcToolpathEditForm {
    // The form keeps a pointer to the caller's list, so the list has to outlive each form made
    // with it.
    explicit FakeDrillForm(std::vector<mcToolpath*>* loaded) : loaded(loaded) {}
    bool LoadFromToolpath(mcToolpath* toolpath) override
    {
        loaded->push_back(toolpath);
        return true;
    }
    int GetTemplateId() const override { return 278; }
    int GetCaptionId() const override { return 355; }
    std::vector<mcToolpath*>* loaded;
};

TEST_F(SelectTool, DoubleClickingAToolpathPreviewOpensItsToolpathsForm)
{
    std::vector<mcToolpath*> loaded;
    // The registry of dialogs is shared, so an entry already there is copied before it is replaced
    // and put back at the end. An empty optional means there was none.
    const std::optional<mcEditingDialogEntry> saved =
        FindEditingDialog("uiDrillForm") ? std::optional(*FindEditingDialog("uiDrillForm")) : std::nullopt;
    // The creating function refers to the local `loaded`, so this entry must be gone from the
    // registry before the test returns.
    RegisterEditingDialog("uiDrillForm", {[&] { return std::make_unique<FakeDrillForm>(&loaded); }, {}});

    auto toolpath = std::make_unique<mcToolpath>("Drill", nullptr, mcToolpathPosData(), nullptr);
    // The toolpath names its form in this string, and the name has to match the one registered
    // above.
    toolpath->SetString("EditingDialog", "uiDrillForm");
    mcToolpath* drill = toolpath.get();
    ASSERT_TRUE(manager.Add(std::move(toolpath)));
    // A preview shows (and is hit) while its toolpath is found and visible.
    mcToolpathHooks hooks;
    hooks.findToolpath = [&](const GUID& id) -> mcIToolpath* { return manager.FindToolpath(id); };
    testsupport::ScopedToolpathHooks find{hooks};
    auto path = std::make_unique<kdContour>();
    path->MoveTo2D({0, 40});
    path->LineTo2D({100, 40});
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(path));
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(
        std::make_unique<kcCadToolpathPreview>(drill->GetId(), std::move(group), 0, 0.0, true, false), false));

    const utPixelPoint px = Pixel({50, 40});
    tool->LButtonDblClk(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    EXPECT_EQ(loaded, std::vector<mcToolpath*>{drill});
    // The pixel is still the one on the preview, but the job point is taken 20 pixels away, which
    // is 10 units and far outside the tolerance. That nothing opens shows that the job point
    // decides the hit.
    tool->LButtonDblClk(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld({px.x, px.y + 20}));
    EXPECT_EQ(loaded.size(), 1u) << "beside the preview nothing opens";

    if (saved)
        RegisterEditingDialog("uiDrillForm", *saved);
    else
        UnregisterEditingDialog("uiDrillForm");
}

// With two objects selected the centre belongs to the selection as a whole, whereas a single
// selected object carries its own.
TEST_F(SelectTool, TheCentreOfRotationIsDraggedWithoutAnUndoRecordAndRotatesTheNextDrag)
{
    SelectWithHandles({a, b});
    tool->SetRotationCentre(40, 60, &document->GetSelection());
    tool->GetRotationHandle().SetVisible(true);
    ASSERT_EQ(HitAt({40.5, 60}), Tool::HitRotationCentre);
    Press({40.5, 60});
    Move({45, 65});
    // The release lies beyond the last move, and the centre has to end exactly here. The half unit
    // by which the press missed the marker is not carried along.
    Release({50, 70});
    EXPECT_EQ(tool->GetRotationHandle().GetCentre(), gePoint2(50, 70));
    EXPECT_EQ(document->GetSelection().GetRotationAnchor().GetPoint(), gePoint2(50, 70))
        << "the selection of two keeps the centre";
    EXPECT_EQ(UndoCount(), 0u);

    // A rotate drag now turns about (50, 70): a quarter turn from the top-right handle.
    const double px = view.PixelsToWorld(1);
    // The frame of A and B together ends at (70, 30), so with 8.5 units added the rotate handle is
    // at (78.5, 38.5).
    const gePoint2 handle{70 + 17 * px, 30 + 17 * px};
    // A quarter turn counter-clockwise about (50, 70) maps (x, y) to (50 - (y - 70), 70 + (x -
    // 50)), which takes the handle to (81.5, 98.5), still inside the view.
    const gePoint2 quarter{50 - (handle.y - 70), 70 + (handle.x - 50)};
    Press(handle);
    Move(quarter);
    Release(quarter);
    EXPECT_EQ(LastUndoName(), Tool::kUndoRotate);
    // A lands on (90, 30)-(110, 50). Its new left side comes from its old top at y = 30, and its
    // new bottom from its old left side at x = 10.
    const geBox2 turned = a->GetExtents(); // A (10, 10)-(30, 30) a quarter turn about (50, 70)
    EXPECT_NEAR(turned.min.x, 50 - (30 - 70), 1.0);
    EXPECT_NEAR(turned.min.y, 70 + (10 - 50), 1.0);
}

TEST_F(SelectTool, ActivatingTheToolSetsTheViewsHighlight)
{
    view.SetHighlight(0x123456, false);
    // The select tool is already active from SetUp. Going through another tool first makes the
    // second call a real activation, which must overwrite the colour and the off state set above.
    ASSERT_TRUE(document->ActivateTool("kcPanTool"));
    ASSERT_TRUE(document->ActivateTool("kcSelectTool"));
    EXPECT_EQ(view.GetHighlightColour(), 0x00FF00FFu) << "magenta";
    EXPECT_TRUE(view.IsHighlightOn());
}

// The same list is changed step by step: the line alone, the line and the bent vector, the bent
// vector alone, then the bent vector with the closed square A.
TEST_F(SelectTool, OnlyTwoOrOneOpenVectorsCount)
{
    // Without JoinEnds the contour stays open. The first point is the start and must exist; each
    // further one adds a span, so `line` has one span and `bent` has two.
    auto open = [&](std::initializer_list<gePoint2> points) {
        auto contour = std::make_unique<kdContour>();
        auto it = points.begin();
        contour->MoveTo2D(*it);
        for (++it; it != points.end(); ++it)
            contour->LineTo2D(*it);
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* raw = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        return raw;
    };
    kcCadContour* line = open({{0, 0}, {5, 0}});
    kcCadContour* bent = open({{0, 0}, {5, 0}, {5, 5}});
    kcCadObjectList list(false);
    list.AddTail(line);
    EXPECT_FALSE(Tool::IsOneOpenVector(list)) << "a single straight span";
    list.AddTail(bent);
    EXPECT_TRUE(Tool::IsTwoOpenVectors(list));
    // Takes the straight line away. What remains is one open vector of two spans, which does
    // count.
    list.RemoveHead();
    EXPECT_TRUE(Tool::IsOneOpenVector(list));
    list.AddTail(a);
    EXPECT_FALSE(Tool::IsTwoOpenVectors(list)) << "A is closed";
}

// The arrows move the selection by pixels of the view, Shift and Ctrl scaling the step, and by the
// fixed nudge distance with both; each nudge is one undo record.
TEST_F(SelectTool, ArrowKeysNudgeTheSelectionOneUndoRecordEach)
{
    // The nudge distance is shared by the whole program, so the old value is kept and put back at
    // the end of the test.
    const double kept = GetViewNudgeDistance(true);
    SetViewNudgeDistance(0.1, true);
    struct Case {
        bool shift, ctrl;
        double scale, dx;
    } cases[] = {
        {false, false, 10, -0.4}, {true, false, 10, -2}, {false, true, 10, -0.08},
        {true, true, 10, -0.1},   {true, true, 2, -0.1}, {false, false, 2, -2},
    };
    // The plain step equals the pick tolerance, 4 pixels: 0.4 units at scale 10 and 2 at scale 2.
    // Shift makes it five times as long, 2, and Ctrl a fifth, 0.08. With both, the step is 0.1 at
    // either scale.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " ctrl " << c.ctrl << " scale " << c.scale);
        utAppHooks hooks;
        // The tool asks this hook for Shift and Ctrl; the key events below carry no modifier
        // flags. The hook is in place for one case at a time.
        hooks.isKeyDown = [&](int key) { return (key == kKeyShift && c.shift) || (key == kKeyControl && c.ctrl); };
        testsupport::ScopedAppHooks keys{hooks};
        view.SetMapping({0, 0}, c.scale);
        document->GetSelection().Clear();
        document->GetSelection().Add(a, true, false);
        // Measured anew for each case, since A stays where the previous nudge put it.
        const double before = a->GetExtents().min.x, y = a->GetExtents().min.y;
        const size_t undo = UndoCount();
        surface.Clear();
        tool->KeyDown(&view, kKeyLeft, 1, 0, 0, 0, {});
        EXPECT_NEAR(a->GetExtents().min.x - before, c.dx, 1e-9);
        EXPECT_DOUBLE_EQ(a->GetExtents().min.y, y);
        EXPECT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(LastUndoName(), 302);
        EXPECT_FALSE(surface.CallsOf("invalidate").empty()) << "the moved part is drawn again";
    }
    // Up and down move in y, up being positive.
    const double y = a->GetExtents().min.y;
    tool->KeyDown(&view, kKeyUp, 1, 0, 0, 0, {});
    // The last case left the view at scale 2, so the plain step upwards is 2 units.
    EXPECT_NEAR(a->GetExtents().min.y - y, view.GetPickTolerance(), 1e-9);
    SetViewNudgeDistance(kept, true);
}

TEST_F(SelectTool, ArrowKeysMoveNothingInAToolThatDoesNotTransformOrWithNothingSelected)
{
    // Built by hand and never made the document's active tool; the key goes straight to it. Its
    // two false arguments are what set it apart from the tool of the fixture.
    Tool fixed("kcFixedTool", document.get(), false, false);
    document->GetSelection().Add(a, true, false);
    const geBox2 before = a->GetExtents();
    fixed.KeyDown(&view, kKeyRight, 1, 0, 0, 0, {});
    EXPECT_EQ(a->GetExtents().min.x, before.min.x);
    document->GetSelection().Clear();
    // The second half turns the case round: a tool that can transform, but with nothing to move.
    // No undo record may come from either.
    tool->KeyDown(&view, kKeyRight, 1, 0, 0, 0, {});
    EXPECT_EQ(a->GetExtents().min.x, before.min.x);
    EXPECT_EQ(UndoCount(), 0u);
}

// An empty click leaves a sticky mode on, so Escape is the stronger of the two: it ends the mode
// and its stickiness together.
TEST_F(SelectTool, EscapeClearsTheSelectionAndEvenAStickyTransformMode)
{
    SelectWithHandles({a, b});
    tool->SetTransformMode(true, true);
    surface.Clear();
    tool->KeyDown(&view, 27, 1, 0, 0, 0, {});
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(tool->IsTransformMode());
    EXPECT_FALSE(tool->IsTransformModeSticky());
    EXPECT_FALSE(surface.CallsOf("invalidate all").empty());
    // With nothing selected Escape still leaves the mode.
    tool->SetTransformMode(true, true);
    tool->KeyDown(&view, 27, 1, 0, 0, 0, {});
    EXPECT_FALSE(tool->IsTransformMode());
}

// The selection is made without showing handles, so the keys must work outside transform mode as
// well.
TEST_F(SelectTool, NineAndZeroRotateTheSelectionAboutItsCentre)
{
    document->GetSelection().Add(a, true, false);
    tool->KeyDown(&view, 57, 1, 0, 0, 0, {});
    EXPECT_EQ(LastUndoName(), 304);
    const geBox2 box = a->GetExtents();
    // Turned by 45 degrees, the square of side 20 reaches half its diagonal from the centre, 10
    // times the root of 2 or about 14.14. Its left end is therefore near 5.86 and its top near
    // 34.14.
    const double half = 10 * std::sqrt(2.0);
    EXPECT_NEAR(box.min.x, 20 - half, 1e-9);
    EXPECT_NEAR(box.max.y, 20 + half, 1e-9);
    tool->KeyDown(&view, 48, 1, 0, 0, 0, {});
    EXPECT_NEAR(a->GetExtents().min.x, 10, 1e-9) << "-45 undoes +45";
    // Turning back is a transform of its own with its own record, and does not take the first one
    // away.
    EXPECT_EQ(UndoCount(), 2u);
}

TEST_F(SelectTool, LetterKeysMirrorGroupAndDeleteTheSelection)
{
    std::vector<std::string> mirrored;
    kcSelectToolHooks hooks;
    // Stands in for the mirroring and notes what was asked for: the mode, then " job" and " copy"
    // when those flags are set. A itself is not changed, so the steps that follow start from the
    // original squares.
    hooks.mirrorSelection = [&](KorvaneCadDoc* doc, kcICadView* v, int mode, bool aboutJob, bool copy) {
        EXPECT_EQ(doc, document.get());
        EXPECT_EQ(v, &view);
        mirrored.push_back(std::to_string(mode) + (aboutJob ? " job" : "") + (copy ? " copy" : ""));
    };
    tool->SetHooks(hooks);
    bool shift = false, ctrl = false;
    utAppHooks keys;
    // Refers to the two local flags, so changing them between key presses is enough to press or
    // let go of the modifiers.
    keys.isKeyDown = [&](int key) { return (key == kKeyShift && shift) || (key == kKeyControl && ctrl); };
    testsupport::ScopedAppHooks keyState{keys};
    document->GetSelection().Add(a, true, false);
    tool->KeyDown(&view, 'H', 1, 0, 0, 0, {});
    shift = true;
    tool->KeyDown(&view, 'V', 1, 0, 0, 0, {});
    ctrl = true;
    tool->KeyDown(&view, 'H', 1, 0, 0, 0, {});
    // H asks for mode 4 and V for mode 5. Shift adds mirroring about the job, and Ctrl together
    // with it a copy.
    EXPECT_EQ(mirrored, (std::vector<std::string>{"4", "5 job", "4 job copy"}));
    shift = ctrl = false;

    // A is still selected from before, so G finds two objects. The group then takes their place in
    // the selection, and the delete key removes both squares with it.
    document->GetSelection().Add(b, true, false);
    tool->KeyDown(&view, 'G', 1, 0, 0, 0, {});
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_NE(dynamic_cast<kcCadObjectGroup*>(*Selected().begin()), nullptr) << "A and B are one group";
    tool->KeyDown(&view, 46, 1, 0, 0, 0, {});
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetObjects().GetCount(), 1u) << "only C is left";
}

} // namespace

TEST_F(SelectTool, AClickOnAPanelOfTheOpenDicerSelectsNothingAndOutsideSelectsAsUsual)
{
    std::vector<gePoint2> asked;
    // The hook is asked with the job point of a click, and true means a panel takes it. It is
    // uninstalled again when `dicer` goes out of scope.
    testsupport::ScopedHooks<kcSelectPanelHook, &InstallSelectPanelHook> dicer([&](const gePoint2& point) {
        asked.push_back(point);
        return point.x > 30; // a panel over B's side of the job
    });
    Click({50, 20});
    EXPECT_TRUE(Selected().empty()) << "the panel took the click";
    // A click is a press and a release, yet the hook is asked once.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0].x, 50, 1);
    // A press taken by the panel must not start a band, so the mouse is not captured.
    EXPECT_FALSE(view.HasCapture());
    Click({10, 20});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
}

namespace {

// The squares of the select tool's job saved to a job file and opened again in a new job, whose
// 2D view then comes as the program's does.
class ReopenedJob : public SelectTool {
protected:
    // The base SetUp builds and checks the job first. Afterwards the document and the three
    // squares are replaced by what the file gives back, so a test here works on loaded objects and
    // not on the ones that were drawn.
    void SetUp() override
    {
        SelectTool::SetUp();
        const std::string path = (testsupport::FreshFolder("reopened-select") / "squares.kjb3d").string();
        ASSERT_TRUE(document->SaveJobFile(path, "Calvora", true, true));
        // The view holds a plain pointer to the document, so it has to let go before the document
        // is destroyed.
        view.SetDocument(nullptr);
        document.reset();
        // The manager outlives the first document, so it is emptied for the next job to start
        // without toolpaths.
        manager.RemoveAll();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        ASSERT_TRUE(document->OnOpenDocument(path));
        view.SetDocument(document.get());
        std::vector<kcCadObject*> objects;
        // The old pointers went with the old document. The objects are gathered layer by layer in
        // stored order, and the assignments below count on that being the order in which the
        // squares were added.
        for (kcCadLayer* layer : document->GetLayerManager()->GetLayers())
            for (auto it = layer->GetObjects().Begin(); it != layer->GetObjects().End(); ++it)
                objects.push_back(*it);
        ASSERT_EQ(objects.size(), 3u);
        a = dynamic_cast<kcCadContour*>(objects[0]);
        b = dynamic_cast<kcCadContour*>(objects[1]);
        c = dynamic_cast<kcCadContour*>(objects[2]);
        ASSERT_TRUE(a && b && c);
    }
    // Through the view's own mouse events, as the window sends them.
    void ViewDrag(const gePoint2& from, const gePoint2& to)
    {
        const utPixelPoint p = Pixel(from), q = Pixel(to);
        view.OnLButtonDown(kMouseLeft, p.x, p.y);
        view.OnMouseMove(kMouseLeft, q.x, q.y);
        view.OnLButtonUp(0, q.x, q.y);
    }
};

TEST_F(ReopenedJob, ItsVectorsAreClickedAndBandedAsDrawnOnesAre)
{
    ASSERT_TRUE(dynamic_cast<Tool*>(document->GetActiveTool())) << "the select tool is the opened job's tool";
    const struct {
        gePoint2 from, to;
        std::set<kcCadObject*> selected;
    } cases[] = {
        {{10, 20}, {10, 20}, {a}},      // a click on A's left side
        {{70, 20}, {70, 20}, {b}},      // on B's right side
        {{5, 5}, {60, 35}, {a}},        // left to right: B sticks out
        {{85, 45}, {40, 0}, {b}},       // right to left over B's corner
        {{5, 5}, {115, 75}, {a, b, c}}, // everything inside
    };
    // The first two cases have a band of no size, within the tolerance, and count as clicks. The
    // rest are boxes, and each result replaces the one before.
    for (const auto& c : cases) {
        ViewDrag(c.from, c.to);
        EXPECT_EQ(Selected(), c.selected) << c.from.x << ", " << c.from.y << " to " << c.to.x << ", " << c.to.y;
    }
}

} // namespace
