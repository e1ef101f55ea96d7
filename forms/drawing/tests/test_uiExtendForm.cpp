// The extend form as the inspect tool's receiver on a 2D view: ends chosen and extended as one
// step, the meeting point's refusals, undo dropping the choice, cancelling, and the close posted
// when another tool is picked.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadContour.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "forms/drawing/uiExtendForm.h"
#include "geometry/kdContour.h"

namespace {

using Form = uiExtendForm;
using drawingformtest::ViewedFormTest;

class ExtendForm : public ViewedFormTest {
protected:
    kcCadContour* Polyline(std::initializer_list<gePoint2> points)
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        for (const gePoint2& point : points)
            polyline->AddLineTo(point);
        return Add(std::move(polyline));
    }
    Form* OpenForm()
    {
        Form* form = Open<Form>("uiExtendForm");
        EXPECT_NE(form, nullptr);
        auto* tool = dynamic_cast<kcInspectTool*>(document->GetActiveTool());
        EXPECT_TRUE(tool && tool->GetReceiver() == form) << "the form receives the inspect tool's events";
        return form;
    }
    // The end points of the job's vectors after the step (the objects were replaced).
    const kdContour* ContourAt(size_t index) { return Objects().at(index)->GetContour(); }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

// A horizontal and a vertical line that cross when both are extended: a click on each extends
// both to (50, 20), one step 923.
TEST_F(ExtendForm, TwoLinesExtendToTheirCrossing)
{
    Polyline({{10, 20}, {30, 20}});
    Polyline({{50, 40}, {50, 60}});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    surface.Clear();
    for (gePoint2 p : {gePoint2{29, 20}, gePoint2{28, 20}, gePoint2{29, 30}, gePoint2{29, 20}})
        viewmouse::Move(view, p);
    EXPECT_TRUE(surface.CallsOf("invalidate").empty() && surface.CallsOf("invalidate all").empty())
        << "the hover previews in XOR only";
    for (const auto& line : surface.CallsOf("polyline"))
        EXPECT_TRUE(line.flag);
    Click({29, 20});
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_FALSE(form->GetFirst().atStart);
    Click({50, 41});
    EXPECT_EQ(form->GetState(), 0);
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 923);
    ASSERT_EQ(Objects().size(), 2u);
    bool reached[2] = {false, false};
    for (size_t i = 0; i < 2; ++i) {
        const kdContour* contour = ContourAt(i);
        for (const gePoint3& p : {contour->StartPoint(), contour->EndPoint()})
            reached[i] |= std::fabs(p.x - 50) < 1e-6 && std::fabs(p.y - 20) < 1e-6;
    }
    EXPECT_TRUE(reached[0] && reached[1]) << "both end on the crossing";
}

// Two ends of one open vector whose directions cross close the gap; the same end twice has no
// meeting point.
TEST_F(ExtendForm, TheEndsOfOneVectorMeet)
{
    // A cup whose arms lean out: the ends' directions cross above it at (50, 60).
    kcCadContour* u = Polyline({{40, 40}, {30, 20}, {70, 20}, {60, 40}});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    kcInspectHit hit;
    hit.object = u->GetId();
    hit.span = u->GetContour()->FirstSpan();
    const Form::EndRecord start = form->FillFromHit(hit);
    ASSERT_FALSE(start.IsEmpty());
    EXPECT_TRUE(start.atStart);
    EXPECT_TRUE(Form::MeetingPoint(start, start).isUnset()) << "the same end twice";
    hit.span = u->GetContour()->LastSpan();
    const Form::EndRecord end = form->FillFromHit(hit);
    const gePoint2 meeting = Form::MeetingPoint(start, end);
    EXPECT_NEAR(meeting.x, 50, 1e-9);
    EXPECT_NEAR(meeting.y, 60, 1e-9);
    hit.span = *std::next(u->GetContour()->GetSpanList().begin());
    EXPECT_TRUE(form->FillFromHit(hit).IsEmpty()) << "a middle span has no end";

    Click({39, 38});
    Click({61, 38});
    ASSERT_EQ(UndoCount(), 1u);
    const kdContour* closed = ContourAt(0);
    EXPECT_NEAR(closed->StartPoint().y, 60, 1e-6);
    EXPECT_NEAR(closed->EndPoint().y, 60, 1e-6);
}

// An extension aimed at an arc stops on the arc itself: a ray that meets only the rest of the
// arc's circle extends nothing.
TEST_F(ExtendForm, AnArcIsMetOnlyWithinItsSweep)
{
    kcCadContour* line = Polyline({{10, 20}, {30, 20}});
    // The upper half of the circle round (80, 20) of radius 10, clockwise from (70, 20).
    auto upper = std::make_unique<kcCadPolyline>();
    upper->AddLineTo({70, 20});
    upper->AddArcTo({90, 20}, -1.0);
    kcCadContour* arc = Add(std::move(upper));
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    kcInspectHit hit;
    hit.object = line->GetId();
    hit.span = line->GetContour()->LastSpan();
    hit.parameter = 0.9; // the line's right end
    const Form::EndRecord record = form->FillFromHit(hit);
    ASSERT_FALSE(record.IsEmpty());
    hit.object = arc->GetId();
    hit.span = arc->GetContour()->FirstSpan();
    // The ray y = 20 meets the full circle at (70, 20) and (90, 20): both on the arc's ends.
    const gePoint2 onArc = form->MeetingWithSpan(record, hit, {88, 22});
    EXPECT_NEAR(onArc.x, 90, 1e-6) << "the crossing nearest the cursor";

    // A ray through the circle's lower half, which is no part of the arc.
    Form::EndRecord low = record;
    low.end = {30, 15};
    low.farPoint = {300, 15};
    EXPECT_TRUE(form->MeetingWithSpan(low, hit, {80, 12}).isUnset());
}

// Undo while an end is chosen drops it and its preview first; right click or Esc with no end
// closes the form, with one only drops it.
TEST_F(ExtendForm, UndoAndCancelDropTheChoice)
{
    Polyline({{10, 20}, {30, 20}});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    const std::vector<uint32_t> before = surface.pixels;
    Click({29, 20});
    ASSERT_EQ(form->GetState(), 1);
    surface.Clear();
    document->GetUndoManager().Undo(document.get());
    EXPECT_EQ(form->GetState(), 0);
    EXPECT_TRUE(form->GetFirst().IsEmpty());
    ASSERT_FALSE(surface.CallsOf("polyline").empty()) << "the preview erased";
    EXPECT_TRUE(surface.CallsOf("polyline").back().flag);

    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        Click({29, 20});
        ASSERT_EQ(form->GetState(), 1);
        const auto cancel = [&] {
            if (escape)
                view.OnKeyDown(Form::kKeyEscape, 1, 0);
            else
                view.OnRButtonDown(0, 10, 10);
        };
        cancel();
        EXPECT_EQ(form->GetState(), 0);
        EXPECT_TRUE(window->posted.empty()) << "an end chosen: only dropped";
    }
    view.OnKeyDown(Form::kKeyEscape, 1, 0);
    ASSERT_EQ(window->posted.size(), 1u);
    form->OnCommand(window->posted[0]);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
}

// Picking another tool closes the form after the switch, keeping that tool.
TEST_F(ExtendForm, AnotherToolClosesTheFormAndStays)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(document->ActivateTool("kcMeasureTool"));
    EXPECT_TRUE(shell.drawing.HasForm()) << "not inside the switch";
    ASSERT_EQ(window->posted.size(), 1u);
    form->OnCommand(window->posted[0]);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcMeasureTool"));
}

} // namespace
