// The measure form over the strict fake window with the real measure tool on a 2D view: the
// angle and distance of two points, the span read-outs, and the modes emptying the values.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadContour.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "forms/drawing/uiMeasureForm.h"
#include "foundation/text/utStringTable.h"

namespace {

using Form = uiMeasureForm;
using drawingformtest::ViewedFormTest;

class MeasureForm : public ViewedFormTest {
protected:
    void SetUp() override
    {
        ViewedFormTest::SetUp();
        // A closed square 0..10 and an open half circle (70, 20)-(90, 20) round (80, 20).
        auto square = std::make_unique<kcCadPolyline>();
        for (gePoint2 p : {gePoint2{0, 0}, gePoint2{10, 0}, gePoint2{10, 10}, gePoint2{0, 10}, gePoint2{0, 0}})
            square->AddLineTo(p);
        Add(std::move(square));
        auto arc = std::make_unique<kcCadPolyline>();
        arc->AddLineTo({70, 20});
        arc->AddArcTo({90, 20}, 1.0);
        Add(std::move(arc));
    }
    void Mode(Form& form, int radio)
    {
        for (int id : {Form::TwoPointsRadio, Form::ObjectRadio, Form::SectionRadio})
            window->SetCheck(id, id == radio);
        form.OnCommand(radio);
    }
};

// Straight left reads 180.0, straight below -90.0, followed by the angle's unit word.
TEST_F(MeasureForm, TheAngleOfTwoPoints)
{
    Form* form = Open<Form>("uiMeasureForm");
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetTool(), nullptr);
    const std::string degrees = " " + LoadStringId(Form::kAngleUnitText);
    struct Case {
        gePoint2 second;
        std::string angle;
    } cases[] = {{{20, 40}, "180.0" + degrees}, {{40, 20}, "-90.0" + degrees}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Click({40, 40});
        Move(c.second);
        EXPECT_EQ(Text(Form::Angle), c.angle);
        EXPECT_EQ(Text(Form::Distance), "20.0 " + LoadStringId(125));
        EXPECT_EQ(Text(Form::FirstX), "40.0");
        Click(c.second);
    }
}

// An arc shows its centre and radius, the square's line afterwards hides them and shows the
// square's area; the open arc shows text 434 for its area; a new mode empties every value.
TEST_F(MeasureForm, SpanReadOutsAndModes)
{
    Form* form = Open<Form>("uiMeasureForm");
    ASSERT_NE(form, nullptr);
    Mode(*form, Form::ObjectRadio);
    Click({80, 10.5});
    EXPECT_EQ(form->GetPicture(), Form::ArcPicture);
    EXPECT_EQ(Text(Form::SpanKind), LoadStringId(Form::kArcText));
    EXPECT_EQ(Text(Form::ArcCentreX), "80.0");
    EXPECT_EQ(Text(Form::ArcRadius), "10.0 mm");
    EXPECT_TRUE(window->IsControlVisible(Form::ArcRadius));
    EXPECT_EQ(Text(Form::ContourArea), LoadStringId(Form::kOpenContourText));
    Click({5, 0.2});
    EXPECT_EQ(form->GetPicture(), Form::StraightPicture);
    EXPECT_FALSE(window->IsControlVisible(Form::ArcRadius));
    EXPECT_FALSE(window->IsControlVisible(Form::ArcCentreX));
    EXPECT_EQ(Text(Form::ContourArea), "100.0 " + LoadStringId(Form::kAreaMmText));
    EXPECT_EQ(Text(Form::ContourSpans), "4");
    EXPECT_EQ(Text(Form::SpanLength), "10.0 mm");

    for (int radio : {Form::TwoPointsRadio, Form::SectionRadio, Form::ObjectRadio}) {
        SCOPED_TRACE(radio);
        Click({40, 40});
        Move({20, 40});
        Mode(*form, radio);
        for (int id : {Form::FirstX, Form::SecondX, Form::Distance, Form::Angle, Form::SpanKind, Form::ContourArea,
                       Form::SpanLength, Form::ArcRadius})
            EXPECT_EQ(Text(id), "") << id;
        EXPECT_EQ(form->GetPicture(), 0);
        EXPECT_EQ(window->IsControlEnabled(Form::SectionNote), radio == Form::SectionRadio);
    }
}

// Esc in the view ends measuring: the form closes and the select tool comes back.
TEST_F(MeasureForm, EscapeClosesTheForm)
{
    ASSERT_NE(Open<Form>("uiMeasureForm"), nullptr);
    view.OnKeyDown(kcMeasureTool::kKeyEscape, 1, 0);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(kcMeasureToolMonitor::GetMonitorCount(), 0u);
}

} // namespace
