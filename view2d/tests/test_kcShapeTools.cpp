// The shape tools driven through the 2D view's events on a recording surface, their forms fakes
// behind the drawing-form links.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/AppProgress.h"
#include "view2d/View2dServices.h"
#include "view2d/kcShapeTools.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

constexpr uint32_t kLeft = kcMouseKeys::LeftButton, kShift = kcMouseKeys::Shift, kCtrl = kcMouseKeys::Control;

class ShapeTools : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
    }
    kcDrawTool* Activate(const char* name)
    {
        document->ActivateTool(name);
        return dynamic_cast<kcDrawTool*>(document->GetActiveTool());
    }
    // Press, moves in steps to the end, release; Shift held when the flags say.
    void Drag(utPixelPoint from, utPixelPoint to, uint32_t keys = 0, int steps = 4)
    {
        shift = (keys & kShift) != 0;
        view.OnLButtonDown(kLeft | keys, from.x, from.y);
        for (int i = 1; i <= steps; ++i)
            view.OnMouseMove(kLeft | keys, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        view.OnLButtonUp(keys, to.x, to.y);
        shift = false;
    }
    kcCadLayer* Layer() { return document->GetLayerManager()->GetActiveLayer(); }
    std::vector<kcCadObject*> Objects()
    {
        std::vector<kcCadObject*> out;
        for (auto it = Layer()->GetObjects().Begin(); it != Layer()->GetObjects().End(); ++it)
            out.push_back(*it);
        return out;
    }
    std::set<kcCadObject*> Selected()
    {
        std::set<kcCadObject*> out;
        for (auto it = document->GetSelection().Begin(); it != document->GetSelection().End(); ++it)
            out.insert(*it);
        return out;
    }
    kcCadObject* Add(std::unique_ptr<kcCadContour> shape)
    {
        kcCadObject* placed = shape.get();
        EXPECT_TRUE(Layer()->AddObject(std::move(shape), true));
        return placed;
    }
    gePoint2 At(utPixelPoint pixel) { return view.ScreenToWorld(pixel); }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    bool shift = false;
    testsupport::ScopedHooks<utAppHooks, &InstallAppHooks> keys{
        utAppHooks{{}, {}, {}, [this](int key) { return key == kKeyShift && shift; }, {}, {}}};
    drawingfakes::Shell shell;
};

TEST_F(ShapeTools, TheFactoryMakesEachShapeToolSnapping)
{
    EXPECT_NE(dynamic_cast<kcDrawRectangleTool*>(Activate("kcDrawRectangleTool")), nullptr);
    EXPECT_NE(dynamic_cast<kcDrawEllipseTool*>(Activate("kcDrawEllipseTool")), nullptr);
    EXPECT_NE(dynamic_cast<kcDrawCircleTool*>(Activate("kcDrawCircleTool")), nullptr);
    EXPECT_NE(dynamic_cast<kcDrawPolygonTool*>(Activate("kcDrawPolygonTool")), nullptr);
    auto* star = dynamic_cast<kcDrawStarTool*>(Activate("kcDrawStarTool"));
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->IsSnapping());
    EXPECT_EQ(star->GetToolCursor(), 478);
}

// A click, or a drag of at most 4 pixels (2 units here) on its larger side, places the circle of
// the form's radius at the (last) point: the form applies, selecting.
TEST_F(ShapeTools, ACircleClickAppliesTheFormAtThePoint)
{
    auto* form = shell.Show<drawingfakes::CircleForm>();
    ASSERT_TRUE(Activate("kcDrawCircleTool"));
    for (int d : {0, 1}) {
        SCOPED_TRACE(d);
        Add(CreateCircle(4, {120, 20}));
        document->GetSelection().Add(Objects().back(), true, false);
        form->applied.clear();
        Drag({61, 41}, {61 + d, 41 + d});
        ASSERT_EQ(form->applied.size(), 1u);
        EXPECT_TRUE(form->applied[0].select);
        EXPECT_NEAR(form->applied[0].centre.x, At({61 + d, 41 + d}).x, 1e-9);
        EXPECT_NEAR(form->applied[0].centre.y, At({61 + d, 41 + d}).y, 1e-9);
        EXPECT_TRUE(Selected().empty()) << "the selection is cleared before the form applies";
    }
    EXPECT_EQ(Objects().size(), 2u) << "the tool itself made nothing";
}

// A drag makes the circle of the box around the press at once, selected, one undo step; the
// form hears of the box only once it is more than 8 pixels wide or high.
TEST_F(ShapeTools, ACircleDragCreatesTheCircleAndFeedsTheFormOnlyPastEightPixels)
{
    auto* form = shell.Show<drawingfakes::CircleForm>();
    ASSERT_TRUE(Activate("kcDrawCircleTool"));
    const size_t steps = document->GetUndoManager().GetUndoCount();
    Drag({61, 41}, {64, 44}, 0, 1);
    EXPECT_TRUE(form->boxes.empty()) << "a 6-pixel box leaves the form alone";
    ASSERT_EQ(Objects().size(), 1u);
    double diameter = 0;
    ASSERT_TRUE(IsEditableCircle(Objects()[0], diameter));
    const gePoint2 press = At({61, 41}), end = At({64, 44});
    EXPECT_NEAR(diameter / 2, std::hypot(end.x - press.x, end.y - press.y), 1e-9) << "the radius reaches the cursor";
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{Objects()[0]});
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), steps + 1);
    Drag({61, 41}, {71, 41}, 0, 2);
    ASSERT_FALSE(form->boxes.empty());
    EXPECT_NEAR(form->boxes.back().width(), 10, 1e-9);
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{Objects()[1]});
}

// Without their form the polygon, star and ellipse tools make nothing; the circle tool still
// makes a dragged circle, though a click makes nothing.
TEST_F(ShapeTools, WithoutTheirFormOnlyTheCircleToolMakesADraggedShape)
{
    for (const char* name : {"kcDrawPolygonTool", "kcDrawStarTool", "kcDrawEllipseTool"}) {
        ASSERT_TRUE(Activate(name)) << name;
        Drag({61, 41}, {90, 60});
        Drag({61, 41}, {61, 41});
        EXPECT_TRUE(Objects().empty()) << name;
    }
    ASSERT_TRUE(Activate("kcDrawCircleTool"));
    Drag({61, 41}, {61, 41});
    EXPECT_TRUE(Objects().empty());
    Drag({61, 41}, {90, 60});
    EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(ShapeTools, APolygonOrStarDragReadsTheFormAndAClickPlacesTheFormsShape)
{
    auto* polygon = shell.Show<drawingfakes::PolygonForm>();
    ASSERT_TRUE(Activate("kcDrawPolygonTool"));
    polygon->sides = 7;
    Drag({61, 41}, {81, 41});
    EXPECT_EQ(polygon->reads, 1);
    ASSERT_FALSE(polygon->radii.empty());
    EXPECT_NEAR(polygon->radii.back(), 10, 1e-9) << "the distance from the press to the cursor";
    kcPolygonShape shape;
    ASSERT_EQ(Objects().size(), 1u);
    ASSERT_TRUE(IsPolygon(Objects()[0], &shape));
    EXPECT_EQ(shape.sides, 7);
    Drag({100, 100}, {100, 100});
    ASSERT_EQ(polygon->placed.size(), 1u);
    EXPECT_NEAR(polygon->placed[0].x, At({100, 100}).x, 1e-9);

    auto* star = shell.Show<drawingfakes::StarForm>();
    ASSERT_TRUE(Activate("kcDrawStarTool"));
    star->percentage = 100;
    Drag({161, 41}, {181, 41});
    EXPECT_EQ(Objects().size(), 1u) << "an inner radius of 100 % makes no star";
    star->percentage = 40;
    Drag({161, 41}, {181, 41});
    kcStarShape made;
    ASSERT_EQ(Objects().size(), 2u);
    ASSERT_TRUE(IsStar(Objects()[1], &made));
    EXPECT_NEAR(made.innerRadius, 0.4 * made.outerRadius, 1e-6);
}

// A rectangle click selects a rectangle the form accepts under the cursor, else clears the
// selection; Shift draws from the centre, unsnapped; Ctrl draws a square.
TEST_F(ShapeTools, RectangleClicksPickAndModifiersShapeTheDrag)
{
    auto* form = shell.Show<drawingfakes::RectangleEllipseForm>();
    ASSERT_TRUE(Activate("kcDrawRectangleTool"));
    kcCadObject* rectangle = Add(CreateRectangle(20, 10, {20, -40}, 0));
    Add(CreateCircle(10, {80, -30}));
    const utPixelPoint onEdge = view.WorldToScreen({30, -40});
    Drag(onEdge, onEdge);
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{rectangle});
    const utPixelPoint onCircle = view.WorldToScreen({80, -25});
    Drag(onCircle, onCircle);
    EXPECT_TRUE(Selected().empty()) << "a circle is no rectangle for the form";
    ASSERT_EQ(Objects().size(), 2u);

    struct Case {
        uint32_t keys;
        utPixelPoint to;
        double width, height;
    } cases[] = {{0, {40, 20}, 20, 10}, {kShift, {40, 20}, 40, 20}, {kCtrl, {40, 20}, 20, 20}};
    const utPixelPoint from = view.WorldToScreen({10.3, 10.3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        form->boxes.clear();
        Drag(from, {from.x + c.to.x, from.y - c.to.y}, c.keys);
        kcCadObject* made = Objects().back();
        const geBox2 box = made->GetContour()->GetBounds();
        EXPECT_NEAR(box.width(), c.width, 1e-9);
        EXPECT_NEAR(box.height(), c.height, 1e-9);
        const gePoint2 press = At(from);
        if (c.keys & kShift) {
            EXPECT_NEAR((box.min.x + box.max.x) / 2, press.x, 1e-9) << "from its centre";
            EXPECT_NEAR((box.min.y + box.max.y) / 2, press.y, 1e-9);
        } else {
            EXPECT_NEAR(box.min.x, press.x, 1e-9);
        }
        ASSERT_FALSE(form->boxes.empty()) << "the form follows the drag";
        EXPECT_NEAR(form->boxes.back().width(), c.width, 1e-9);
    }
}

// With the star tool a Shift+click on a star picks it for editing, on empty space clears the
// selection; neither creates a star.
TEST_F(ShapeTools, AShiftClickWithTheStarToolPicksAStar)
{
    auto* form = shell.Show<drawingfakes::StarForm>();
    ASSERT_TRUE(Activate("kcDrawStarTool"));
    kcCadObject* star = Add(CreateStar({40, -40}, 10, 5, 5));
    const utPixelPoint top = view.WorldToScreen({40, -30});
    Drag(top, {top.x + 2, top.y + 1}, kShift, 1);
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{star});
    const utPixelPoint empty = view.WorldToScreen({100, -80});
    Drag(empty, empty, kShift);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(form->placed.empty());
    EXPECT_FALSE(document->GetActiveTool()->IsCaptured());
}

// Each preview is drawn in XOR and drawn once more before the next: after the drag every XOR
// polyline has come in pairs and not a pixel has changed. Esc during a drag leaves it the same
// way, commits nothing, closes the form and returns to the select tool.
TEST_F(ShapeTools, PreviewsAreErasedAndACancelledDragCommitsNothing)
{
    auto* form = shell.Show<drawingfakes::StarForm>();
    (void)form;
    auto* tool = Activate("kcDrawStarTool");
    ASSERT_TRUE(tool);
    std::vector<uint32_t> before = surface.pixels;
    const auto pairedXor = [this] {
        std::map<std::vector<std::pair<int, int>>, int> drawn;
        for (const auto& call : surface.calls)
            if (call.what == "polyline" && call.flag) {
                std::vector<std::pair<int, int>> key;
                for (const utPixelPoint& p : call.points)
                    key.emplace_back(p.x, p.y);
                ++drawn[key];
            }
        for (const auto& [points, count] : drawn)
            if (count % 2 != 0)
                return false;
        return !drawn.empty();
    };
    surface.Clear();
    view.OnLButtonDown(kLeft, 150, 100);
    for (int i = 1; i <= 5; ++i)
        view.OnMouseMove(kLeft, 150 + 7 * i, 100 + 3 * i);
    EXPECT_TRUE(static_cast<kcDrawEllipseTool*>(tool)->ShowsPreview());
    view.OnKeyDown(kcDrawTool::kKeyEscape, 1, 0);
    EXPECT_TRUE(pairedXor()) << "the preview is taken off the screen";
    EXPECT_EQ(surface.pixels, before);
    EXPECT_FALSE(tool->IsCaptured());
    EXPECT_FALSE(shell.drawing.HasForm()) << "Esc closes the form";
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    view.OnLButtonUp(0, 185, 115);
    EXPECT_TRUE(Objects().empty()) << "the cancelled drag is not committed";

    // A finished drag takes its preview off before the star goes in.
    shell.Show<drawingfakes::StarForm>();
    ASSERT_TRUE(Activate("kcDrawStarTool"));
    surface.Clear();
    Drag({150, 100}, {185, 115}, 0, 6);
    EXPECT_TRUE(pairedXor());
    EXPECT_EQ(Objects().size(), 1u);

    // A repaint in the middle of a drag puts the preview on the new picture, which the next move
    // then takes off again.
    view.OnLButtonDown(kLeft, 150, 100);
    view.OnMouseMove(kLeft, 170, 110);
    surface.Clear();
    view.OnDraw();
    view.OnMouseMove(kLeft, 175, 112);
    view.OnKeyDown(kcDrawTool::kKeyEscape, 1, 0);
    EXPECT_TRUE(pairedXor()) << "no XOR image of the old preview is left on the repainted picture";

    // A right click in a drag of the rectangle tool erases its band and ends the capture too.
    shell.Show<drawingfakes::RectangleEllipseForm>();
    auto* rectangle = Activate("kcDrawRectangleTool");
    surface.Clear();
    before = surface.pixels;
    view.OnLButtonDown(kLeft, 50, 50);
    view.OnMouseMove(kLeft, 80, 70);
    view.OnRButtonUp(kLeft, 80, 70);
    EXPECT_FALSE(rectangle->IsCaptured());
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(surface.pixels, before);
    EXPECT_EQ(surface.CallsOf("xor").size() % 2, 0u);
    EXPECT_EQ(Objects().size(), 1u);
}

} // namespace
