// The curve fit form: the revocable fit in the orders calculate, OK, a selection change and close
// can come in, the corner angle's field, the sides of the band, and the node markers.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/drawing/tests/VectorEditFixture.h"
#include "forms/drawing/uiCurveFitForm.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using Form = uiCurveFitForm;

class CurveFitForm : public drawingformtest::VectorEditTest {
protected:
    void SetUp() override
    {
        VectorEditTest::SetUp();
        Form::ResetProgramValues();
    }
    void TearDown() override
    {
        VectorEditTest::TearDown();
        Form::ResetProgramValues();
    }
    // A circle of radius 20 about (50, 50) as a closed polyline of 72 straight spans.
    kcCadContour* PolygonCircle()
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        for (int i = 0; i <= 72; ++i) {
            const double a = (i % 72) * M_PI / 36;
            polyline->AddLineTo({50 + 20 * std::cos(a), 50 + 20 * std::sin(a)});
        }
        return Add(std::move(polyline));
    }
    Form* OpenForm()
    {
        Form* form = Open<Form>("uiCurveFitForm");
        EXPECT_NE(form, nullptr);
        return form;
    }
    // The fitted vectors: every vector but the source.
    size_t FittedCount(const kcCadObject* source)
    {
        size_t count = 0;
        for (kcCadObject* object : Objects())
            count += object != source ? 1 : 0;
        return count;
    }
};

// Calculate, change the tolerance, calculate again: the first fit is taken back, one fit and one
// undo step remain; the fitted vectors are the selection, and OK becomes available.
TEST_F(CurveFitForm, CalculatingAgainReplacesTheFit)
{
    kcCadContour* circle = PolygonCircle();
    SelectAll({circle});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(window->IsControlEnabled(Form::OkButton));
    Type(*form, Form::Tolerance, "0.1");
    form->OnCommand(Form::CalculateButton);
    ASSERT_EQ(FittedCount(circle), 1u);
    EXPECT_LT(Objects().back()->GetContour()->GetSpanCount(), 72);
    EXPECT_TRUE(Objects().back()->IsSelected());
    EXPECT_FALSE(circle->IsSelected());
    EXPECT_FALSE(form->GetResultId().IsNull());
    EXPECT_TRUE(window->IsControlEnabled(Form::OkButton));

    Type(*form, Form::Tolerance, "0.2");
    form->OnCommand(Form::CalculateButton);
    EXPECT_EQ(FittedCount(circle), 1u);
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestUndoName(), Form::kUndoName);
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "Tolerance", 0), 0.2);
    document->OnEditUndo();
    EXPECT_EQ(Objects().size(), 1u) << "one undo leaves the source alone";
    EXPECT_TRUE(circle->IsSelected());
}

// What is left after the form goes, by the order of the steps.
TEST_F(CurveFitForm, CloseTakesBackOnlyAnUnacceptedFit)
{
    enum Step { Calculate, SelectOther, Ok, Close };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        size_t fitted;
    };
    const Case cases[] = {
        {"calculate, close", {Calculate, Close}, 0},
        {"calculate, select, close", {Calculate, SelectOther, Close}, 1},
        {"calculate, OK", {Calculate, Ok}, 1},
        {"close alone", {Close}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document->ClearSelection();
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        document->GetUndoManager().Clear();
        kcCadContour* circle = PolygonCircle();
        SelectAll({circle});
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        for (Step step : c.steps)
            switch (step) {
            case Calculate: form->OnCommand(Form::CalculateButton); break;
            case SelectOther: SelectAll({circle}); break;
            case Ok: form->OnCommand(Form::OkButton); break;
            case Close: form->OnCommand(Form::CloseButton); break;
            }
        EXPECT_FALSE(shell.drawing.HasForm());
        EXPECT_EQ(FittedCount(circle), c.fitted);
        EXPECT_EQ(UndoCount(), c.fitted);
    }
}

// Preserve corners off disables the angle with its labels; the band's sides.
TEST_F(CurveFitForm, CornerAngleFieldAndSides)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    for (int id : {Form::CornerAngle, Form::CornerAngleLabel, Form::CornerAngleUnits})
        EXPECT_TRUE(window->IsControlEnabled(id));
    window->SetCheck(Form::PreserveCheck, 0);
    form->OnCommand(Form::PreserveCheck);
    EXPECT_FALSE(Form::ProgramValues().preserveCorners);
    for (int id : {Form::CornerAngle, Form::CornerAngleLabel, Form::CornerAngleUnits})
        EXPECT_FALSE(window->IsControlEnabled(id));

    struct Side {
        int side;
        double left, right;
    };
    for (const Side& s : {Side{0, 0.2, 0.2}, Side{1, 0.2, 0}, Side{2, 0, 0.2}, Side{7, 0, 0}}) {
        double left = -1, right = -1;
        Form::SideTolerances(s.side, 0.2, left, right);
        EXPECT_EQ(left, s.left) << s.side;
        EXPECT_EQ(right, s.right) << s.side;
    }
}

// A wide band rounds the sharp tip of a thin triangle unless corners are preserved: with the angle
// passed the tip is a node of the fit, without it (0 passed) it is not.
TEST_F(CurveFitForm, PreservedCornersStaySharp)
{
    kcCadContour* triangle = Polyline(
        {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}, {15, 1.25}, {10, 2.5}, {5, 3.75}, {0, 5}, {0, 2.5}, {0, 0}});
    const auto cornersKept = [this, triangle] {
        const kdContour* fitted = Objects().back()->GetContour();
        EXPECT_NE(Objects().back(), triangle);
        int kept = 0;
        for (gePoint2 corner : {gePoint2{20, 0}}) {
            bool found = false;
            for (const kdSpan* span : fitted->GetSpanList())
                found |= std::hypot(span->GetEnd().x - corner.x, span->GetEnd().y - corner.y) < 1e-6;
            kept += found ? 1 : 0;
        }
        return kept;
    };
    SelectAll({triangle});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Type(*form, Form::Tolerance, "1");
    form->OnCommand(Form::CalculateButton);
    ASSERT_EQ(FittedCount(triangle), 1u);
    EXPECT_EQ(cornersKept(), 1);

    window->SetCheck(Form::PreserveCheck, 0);
    form->OnCommand(Form::PreserveCheck);
    form->OnCommand(Form::CalculateButton);
    ASSERT_EQ(FittedCount(triangle), 1u) << "the first fit taken back";
    EXPECT_EQ(cornersKept(), 0);
}

// Markers: one a span of a closed vector, and one more at the end of an open one.
TEST_F(CurveFitForm, NodeMarkers)
{
    kcCadContour* open = Polyline({{0, 0}, {10, 0}, {10, 10}});
    kcCadContour* closed = Rectangle(20, 0, 10, 10);
    SelectAll({open, closed});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    testsupport::RecordingGraphicsView recording;
    form->OnDraw(document.get(), &recording, false);
    const auto markers = recording.CallsOf("marker");
    ASSERT_EQ(markers.size(), 3u + static_cast<size_t>(closed->GetContour()->GetSpanCount()));
    EXPECT_EQ(markers[2].points[0], (gePoint2{10, 10})) << "the open end";
    for (const auto& marker : markers) {
        EXPECT_EQ(marker.fillColour, Form::kMarkerFill);
        EXPECT_EQ(marker.size, 2);
    }
    EXPECT_GT(FilledSquares(Form::kMarkerFill), 0u);
    form->OnCommand(Form::CloseButton);
    EXPECT_EQ(FilledSquares(Form::kMarkerFill), 0u);
}

// A tolerance of 0 does nothing; one that is no number keeps the last.
TEST_F(CurveFitForm, BadTolerances)
{
    kcCadContour* circle = PolygonCircle();
    SelectAll({circle});
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Type(*form, Form::Tolerance, "0");
    form->OnCommand(Form::CalculateButton);
    EXPECT_EQ(FittedCount(circle), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
    for (const char* text : {"abc", "1/0"}) {
        Type(*form, Form::Tolerance, text);
        form->UpdateData(true);
        EXPECT_EQ(Form::ProgramValues().tolerance, 0) << text;
    }
    document->ClearSelection();
    Type(*form, Form::Tolerance, "0.1");
    form->Calculate();
    EXPECT_TRUE(Showed(102));
}

} // namespace
