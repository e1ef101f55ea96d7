// The polyline tools driven through the 2D view's events: closing on the start, repeated and
// taken-back points, the keys, the rubber line's read-out, and the smooth mode's Bezier spans.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "view2d/View2dServices.h"
#include "view2d/kcDrawPolylineTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/tests/DrawingFormFakes.h"
#include "view2d/tests/ToolEventJob.h"

namespace {

struct PolylineForm : utToolboxForm, kcIPolylineFormLink {
    void SetCursorPoint(const gePoint2& point) override { cursor = point; }
    gePoint2 cursor;
};

class PolylineTool : public ToolEventJob {
protected:
    void SetUp() override
    {
        ToolEventJob::SetUp();
        // Only the tool's own close snap: nothing of the job pulls the test's points.
        kcSnapManager::Get().GetSettings().snapGeometry = false;
        kcSnapManager::Get().GetSettings().snapConstraints = false;
        kcSnapManager::Get().GetSettings().snapVertHoriz = false;
        kcSnapManager::Get().GetSettings().snapAngular = false;
        kcSnapManager::Get().GetSettings().snapLengths = false;
        kcSnapManager::Get().GetSettings().snapJobCentreAndCorners = false;
        Use("kcDrawPolylineTool");
    }
    void Use(const char* name)
    {
        ASSERT_TRUE(document->ActivateTool(name));
        tool = dynamic_cast<kcDrawPolylineTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
    }
    utPixelPoint Pixel(gePoint2 point) { return view.WorldToScreen(point); }
    size_t Objects() { return document->GetLayerManager()->GetActiveLayer()->GetObjectCount(); }
    const kdContour* Last()
    {
        kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
        return layer->GetObjectCount() ? layer->GetObjects().GetTail()->GetContour() : nullptr;
    }
    const kdContour* Building()
    {
        return tool->GetPolyline() ? const_cast<kcCadPolyline*>(tool->GetPolyline())->GetContour() : nullptr;
    }

    drawingfakes::Shell shell;
    kcDrawPolylineTool* tool = nullptr;
};

// A click within the pick tolerance (4 pixels) of the start closes the vector exactly there and
// commits it in one step; the tool stays, ready for the next, with nothing selected.
TEST_F(PolylineTool, AClickNearTheStartClosesAndCommits)
{
    Click({10, 10});
    Click({40, 10});
    Click({40, 30});
    EXPECT_EQ(Objects(), 0u);
    Click({11.2, 10.8}); // 2.8 and 1.6 pixels from the start
    ASSERT_EQ(Objects(), 1u);
    const kdContour* contour = Last();
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->GetSpanCount(), 3);
    EXPECT_TRUE(contour->IsClosed());
    EXPECT_EQ(contour->EndPoint().x, 10.0);
    EXPECT_EQ(contour->EndPoint().y, 10.0);
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 360);
    EXPECT_EQ(tool->GetPolyline(), nullptr);
    EXPECT_EQ(document->GetActiveTool(), tool);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    Click({60, 10});
    EXPECT_NE(tool->GetPolyline(), nullptr) << "the next click starts a new vector";
}

// Press and release at one place add one point; Esc after one point drops it, commits nothing and
// gives the view back to the select tool.
TEST_F(PolylineTool, OnePointIsNeverAVector)
{
    Click({10, 10});
    Click({10, 10});
    ASSERT_NE(Building(), nullptr);
    EXPECT_TRUE(Building()->IsPoint()) << "two clicks at one place are one point";
    view.OnKeyDown(kcDrawPolylineTool::kKeyEscape, 1, 0);
    EXPECT_EQ(Objects(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
}

// Tab closes a vector of two spans into a triangle; with one span it does nothing. Space commits
// an open vector and keeps the tool.
TEST_F(PolylineTool, TabClosesFromTwoSpansAndSpaceCommitsOpen)
{
    Click({10, 10});
    Click({40, 10});
    view.OnKeyDown(kcDrawPolylineTool::kKeyTab, 1, 0);
    EXPECT_EQ(Objects(), 0u) << "Tab with one span";
    ASSERT_NE(Building(), nullptr);
    EXPECT_EQ(Building()->GetSpanCount(), 1);
    Click({40, 30});
    view.OnKeyDown(kcDrawPolylineTool::kKeyTab, 1, 0);
    ASSERT_EQ(Objects(), 1u);
    EXPECT_EQ(Last()->GetSpanCount(), 3);
    EXPECT_TRUE(Last()->IsClosed());

    Click({60, 10});
    Click({80, 10});
    view.OnKeyDown(kcDrawPolylineTool::kKeySpace, 1, 0);
    ASSERT_EQ(Objects(), 2u);
    EXPECT_FALSE(Last()->IsClosed());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 2u);
    EXPECT_EQ(document->GetActiveTool(), tool);
}

// Taking back the only span leaves its start, and the next click continues from it; a longer
// polyline loses its last span only.
TEST_F(PolylineTool, RemoveLastPointKeepsTheStart)
{
    Click({10, 10});
    Click({40, 10});
    tool->RemoveLastPoint(&view);
    ASSERT_NE(Building(), nullptr);
    EXPECT_TRUE(Building()->IsPoint());
    EXPECT_EQ(tool->GetLastPoint().x, 10.0);
    Click({10, 40});
    ASSERT_EQ(Building()->GetSpanCount(), 1);
    EXPECT_EQ(Building()->StartPoint().y, 10.0);
    EXPECT_EQ(Building()->EndPoint().y, 40.0);
    Click({40, 40});
    tool->RemoveLastPoint(&view);
    EXPECT_EQ(Building()->GetSpanCount(), 1);
    EXPECT_EQ(tool->GetLastPoint().y, 40.0);
    tool->RemoveLastPoint(&view);
    tool->RemoveLastPoint(&view);
    EXPECT_EQ(Building(), nullptr) << "removing the lone point drops the polyline";
}

// The rubber line pointing down-left (-135 degrees) reads 45.0 with the folded angles, its text's
// top-right corner 5 pixels left of and below the cursor; moves are XOR only and a move that
// keeps the pixel draws nothing.
TEST_F(PolylineTool, RubberLineReadOutAndMovesRepaintNothing)
{
    shell.Show<PolylineForm>();
    auto* form = static_cast<PolylineForm*>(shell.drawing.GetForm());
    Click({50, 50});
    surface.Clear();
    Move({40, 40});
    Move({30, 30});
    const utPixelPoint cursor = Pixel({30, 30});
    EXPECT_TRUE(surface.CallsOf("invalidate").empty());
    EXPECT_TRUE(surface.CallsOf("invalidate all").empty());
    const auto texts = surface.CallsOf("text");
    ASSERT_GE(texts.size(), 2u);
    const auto& length = texts[texts.size() - 2];
    const auto& angle = texts.back();
    EXPECT_EQ(angle.text, "A:45.0");
    const int32_t widest = int32_t(std::max(length.text.size(), angle.text.size())) * 7;
    EXPECT_EQ(length.points[0].x + widest, cursor.x - 5) << "the right edge";
    EXPECT_EQ(length.points[0].y, cursor.y + 5) << "the top edge";
    for (const auto& line : surface.CallsOf("polyline"))
        EXPECT_TRUE(line.flag) << "every line drawn in XOR";
    EXPECT_EQ(form->cursor.x, 30.0) << "the form follows the cursor";

    kcSnapManager::Get().GetSettings().display0_90Angles = false;
    Move({20, 20});
    EXPECT_EQ(surface.CallsOf("text").back().text, "A:-135.0");
    surface.Clear();
    Move({20, 20});
    EXPECT_TRUE(surface.calls.empty()) << "the same pixel again";
}

// Smooth mode: two points give one Bezier with its controls at a third and two thirds of the
// chord; a third point makes the joint tangent-continuous.
TEST_F(PolylineTool, SmoothModeMakesTangentBeziers)
{
    Use("kcDrawSmoothPolylineTool");
    ASSERT_TRUE(tool->IsSmooth());
    Click({10, 10});
    Click({40, 10});
    ASSERT_EQ(Building()->GetSpanCount(), 1);
    const auto* first = dynamic_cast<const kdBezierSpan*>(Building()->FirstSpan());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->GetControlPoint(0).x, 10 + 30 * 0.333, 1e-9);
    EXPECT_NEAR(first->GetControlPoint(1).x, 10 + 30 * 0.666, 1e-9);
    Click({40, 40});
    ASSERT_EQ(Building()->GetSpanCount(), 2);
    const auto* a = dynamic_cast<const kdBezierSpan*>(Building()->FirstSpan());
    const auto* b = dynamic_cast<const kdBezierSpan*>(Building()->LastSpan());
    ASSERT_TRUE(a && b);
    const gePoint2 joint{40, 10};
    const gePoint2 in = joint - a->GetControlPoint(1), out = b->GetControlPoint(0) - joint;
    EXPECT_NEAR(in.x * out.y - in.y * out.x, 0.0, 1e-9) << "control points in line through the joint";
    EXPECT_GT(in.x * out.x + in.y * out.y, 0.0) << "and on either side of it";
}

} // namespace
