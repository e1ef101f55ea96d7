// The polyline form over the strict fake window with the real polyline tool: the fields it
// enables, the points it types, and the cursor read-outs.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadContour.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiPolylineForm.h"
#include "geometry/kdContour.h"
#include "view2d/kcDrawPolylineTool.h"

namespace {

using Form = uiPolylineForm;
using drawingformtest::DrawingFormTest;

class PolylineForm : public DrawingFormTest {
protected:
    Form* OpenForm()
    {
        Form* form = Open<Form>("uiPolylineForm");
        EXPECT_NE(form, nullptr);
        EXPECT_NE(form->GetTool(), nullptr) << "the form makes the polyline tool active";
        return form;
    }
    void Focus(Form& form, int id) { form.OnCommand(id, utNotify::SetFocus); }
    // The point typed absolutely and added.
    void AddAbsolute(Form& form, const char* x, const char* y)
    {
        Focus(form, Form::AbsoluteX);
        Type(form, Form::AbsoluteX, x);
        Type(form, Form::AbsoluteY, y);
        form.OnCommand(Form::AddButton);
    }
    bool Enabled(int id) const { return window->IsControlEnabled(id); }
    gePoint2 Last(Form& form) { return form.GetTool()->GetLastPoint(); }
};

// With no point only the absolute fields work; the first typed point starts the polyline.
TEST_F(PolylineForm, WithoutAPointOnlyTheAbsoluteFieldsWork)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    for (int id : {Form::AbsoluteX, Form::AbsoluteY})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : {Form::Angle, Form::Length, Form::OffsetX, Form::OffsetY, Form::AddButton, Form::FinishButton,
                   Form::RemoveButton})
        EXPECT_FALSE(Enabled(id)) << id;
    AddAbsolute(*form, "5", "5");
    EXPECT_EQ(Last(*form).x, 5.0);
    for (int id : {Form::Angle, Form::Length, Form::OffsetX, Form::OffsetY, Form::RemoveButton})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(Form::AddButton)) << "the last point typed again";
    EXPECT_FALSE(Enabled(Form::FinishButton)) << "one point is no vector";
}

// Angle 90 and length 10 from (5, 5) adds (5, 15); -90 adds (5, -5). A length that is no number
// goes back to the last good value and adds nothing.
TEST_F(PolylineForm, AngleAndLengthStepFromTheLastPoint)
{
    struct Case {
        const char* angle;
        gePoint2 expected;
    } cases[] = {{"90", {5, 15}}, {"-90", {5, -5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        AddAbsolute(*form, "5", "5");
        Focus(*form, Form::Angle);
        Type(*form, Form::Angle, c.angle);
        Type(*form, Form::Length, "10");
        EXPECT_TRUE(Enabled(Form::AddButton));
        form->OnCommand(Form::AddButton);
        EXPECT_NEAR(Last(*form).x, c.expected.x, 1e-9);
        EXPECT_NEAR(Last(*form).y, c.expected.y, 1e-9);
        EXPECT_TRUE(Enabled(Form::FinishButton));

        for (const char* bad : {"nan", "inf", "1/0", "2*("}) {
            SCOPED_TRACE(bad);
            Type(*form, Form::Length, bad);
            form->OnCommand(Form::AddButton);
            EXPECT_NEAR(Last(*form).y, c.expected.y, 1e-9) << "nothing added";
            EXPECT_EQ(Text(Form::Length), "10.0") << "the last good value back";
        }
        shell.drawing.RemoveForm();
        EXPECT_EQ(Objects().size(), 1u) << "closing the form keeps the polyline";
        EXPECT_EQ(document->GetActiveTool()->GetName(), "kcSelectTool");
        Layer().GetObjects().DeleteAll();
    }
}

// The cursor on the last point reads "0.0" four times; away from it, its offset, distance and angle.
TEST_F(PolylineForm, CursorReadOutsFromTheLastPoint)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->SetCursorPoint({1, 2});
    EXPECT_EQ(Text(Form::CursorX), "1.0");
    EXPECT_EQ(Text(Form::CursorAngle), "") << "no last point";
    AddAbsolute(*form, "5", "5");
    form->SetCursorPoint({5.00004, 5.00004}); // 45 degrees, but on the point
    for (int id : {Form::CursorAngle, Form::CursorDistance, Form::CursorOffsetX, Form::CursorOffsetY})
        EXPECT_EQ(Text(id), "0.0") << id;
    form->SetCursorPoint({2, 1});
    EXPECT_EQ(Text(Form::CursorOffsetX), "-3.0");
    EXPECT_EQ(Text(Form::CursorOffsetY), "-4.0");
    EXPECT_EQ(Text(Form::CursorDistance), "5.0");
    EXPECT_EQ(Text(Form::CursorAngle), "-126.9");
    form->OnCommand(Form::RemoveButton);
    EXPECT_EQ(form->GetTool()->GetPolyline(), nullptr);
    EXPECT_FALSE(Enabled(Form::RemoveButton));
}

} // namespace
