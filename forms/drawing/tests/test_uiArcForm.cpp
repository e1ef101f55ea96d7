// The arc form over the strict fake window: the radius and height it shows and takes, what it
// refuses, the edit in place and its undo, and the mode buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiArcForm.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "view2d/kcArcTool.h"

namespace {

using drawingformtest::DrawingFormTest;
using Form = uiArcForm;

// The tests drive the form through the same commands a user's window sends and read back both the
// field texts and the form's own values. Text fields are rounded, so exact claims are made on
// GetBulge and the span, not on the text.
class ArcForm : public DrawingFormTest {
protected:
    Form* OpenArc() { return Open<Form>("uiArcForm"); }
    // The field typed with the focus in it, then left.
    void TypeInFocus(Form& form, int id, const char* text)
    {
        // The order matters: an EditChange counts as typing only after SetFocus on that field, and
        // KillFocus comes last so the form can settle and rewrite the text.
        form.OnCommand(id, utNotify::SetFocus);
        window->SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
        form.OnCommand(id, utNotify::KillFocus);
    }
    kcCadContour* AddArc(gePoint3 start, gePoint3 end, double bulge)
    {
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        EXPECT_TRUE(contour->AddArc(start, end, bulge));
        return Add(std::make_unique<kcCadContour>(std::move(contour)));
    }
    // Null unless the first span is an arc, so use it only on contours built from one arc.
    static kdArcSpan* ArcOf(kcCadObject* object) { return dynamic_cast<kdArcSpan*>(object->GetContour()->FirstSpan()); }
};

TEST_F(ArcForm, AHalfCircleShowsNegativeRadiusAndHeightAndATooSmallRadiusBecomesTheHalfChord)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(Form::kToolName));
    // Bulge 1 is a half circle. With chord c and bulge b the radius is c(1 + b²)/(4|b|) = 10·2/4 =
    // 5 and the height is |b|·c/2 = 5; both fields show the sign opposite to the bulge's.
    form->SetArc({0, 0, 0}, {10, 0, 0}, 1);
    EXPECT_EQ(Text(Form::Radius), "-5.0");
    EXPECT_EQ(Text(Form::Height), "-5.0");
    EXPECT_EQ(Text(Form::EndX), "10.0");

    // No circle of radius 2 passes through two points 10 apart, so the radius is raised to half
    // the chord, 5. The positive sign turns the bulge from 1 to -1.
    TypeInFocus(*form, Form::Radius, "2");
    EXPECT_EQ(Text(Form::Radius), "5.0");
    EXPECT_DOUBLE_EQ(form->GetBulge(), -1) << "a clockwise half circle";
    EXPECT_EQ(Text(Form::Height), "5.0");

    // The height is limited to 5 either way, so -12 becomes -5, and its minus sign brings the
    // positive bulge back.
    TypeInFocus(*form, Form::Height, "-12");
    EXPECT_EQ(Text(Form::Height), "-5.0") << "no height beyond the half chord";
    EXPECT_DOUBLE_EQ(form->GetBulge(), 1);
}

TEST_F(ArcForm, TheSameRadiusRetypedChangesNothing)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    // Here the radius is 10·1.09/1.2 = 9.0833..., which has no finite decimal form. Working the
    // bulge out again from the shown text would shift it slightly, hence the exact comparison
    // below.
    form->SetArc({0, 0, 0}, {10, 0, 0}, 0.3);
    const std::string shown = Text(Form::Radius);
    TypeInFocus(*form, Form::Radius, shown.c_str());
    EXPECT_EQ(form->GetBulge(), 0.3) << "the rounded field must not move the bulge";
    TypeInFocus(*form, Form::Height, Text(Form::Height).c_str());
    EXPECT_EQ(form->GetBulge(), 0.3);
}

TEST_F(ArcForm, PointsAndBulgesThatMakeNoArcAreRefused)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    // A good arc first: every refusal below has to leave these values standing.
    form->SetArc({0, 0, 0}, {10, 0, 0}, 0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        gePoint3 start, end;
        double bulge;
    } cases[] = {
        {{0, 0, 0}, {nan, nan, 0}, nan},    // the centre-start-end mode's end on the centre
        {{0, 0, 0}, {5, 5, 0}, nan},        //
        {{0, 0, 0}, {5, 5, 0}, 1.5},        // beyond a half circle
        {{0, 0, 0}, {0.0005, 0, 0}, 0.5},   // within the tolerance
        {{0, 0, 0}, gePoint3(), 0.5},       // unset
        {{0, 0, 0}, {INFINITY, 0, 0}, 0.5}, //
    };
    for (const Case& c : cases) {
        form->SetArc(c.start, c.end, c.bulge);
        EXPECT_EQ(form->GetBulge(), 0.5);
        // The rows whose bulge is 0.5 would pass the bulge check even if they were taken; the end
        // point is what shows their refusal.
        EXPECT_EQ(form->GetEnd().x, 10);
    }
    // Creation is given its points directly here, so it needs its own check and cannot lean on the
    // one in SetArc.
    form->CreateArc({0, 0, 0}, {5, 5, 0}, nan, true);
    EXPECT_TRUE(Objects().empty()) << "no arc of NaN";

    // Typed ends on top of each other make no arc: a beep and nothing.
    form->OnCommand(Form::EndX, utNotify::SetFocus);
    window->SetControlText(Form::EndX, "0");
    form->OnCommand(Form::EndX, utNotify::EditChange);
    // Unlike SetArc, typing accepts an end that lies on the start, since a half-typed coordinate
    // may pass through such a state. The refusal waits for the create button.
    EXPECT_EQ(form->GetEnd().x, 0);
    form->OnCommand(Form::CreateButton);
    // Exactly one beep in the whole test, so the refusals by SetArc and CreateArc above were
    // silent.
    EXPECT_EQ(beeps, std::vector<int>{2000});
    EXPECT_TRUE(Objects().empty());
}

TEST_F(ArcForm, ACoordinateTypedWithoutTheFocusIsNotTaken)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    form->SetArc({0, 0, 0}, {10, 0, 0}, 1);
    window->SetControlText(Form::StartX, "4");
    form->OnCommand(Form::StartX, utNotify::EditChange); // the form's own rewrite, say
    EXPECT_EQ(form->GetStart().x, 0);
    TypeInFocus(*form, Form::StartX, "4");
    EXPECT_EQ(form->GetStart().x, 4);
    // The chord shrinks from 10 to 6, so at bulge 1 the radius goes from 5 to 3.
    EXPECT_EQ(Text(Form::Radius), "-3.0") << "the bulge stays, the radius follows the chord";
}

TEST_F(ArcForm, CreateMakesASelectedArcAndApplyEditsItInPlaceWithOneUndo)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    form->SetArc({0, 0, 0}, {10, 0, 0}, 1);
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    kcCadObject* arc = Objects()[0];
    EXPECT_EQ(document->GetSelection().GetHead(), arc);
    // The caption changes once the new arc is selected: the same button now edits that arc instead
    // of making another.
    EXPECT_EQ(Text(Form::CreateButton), LoadStringId(340));
    EXPECT_EQ(ProfileGetDouble(Form::kSection, "Bulge", 0), 1);
    // Kept by value, because after the undo the arc is looked up afresh and recognised by its id,
    // not by this pointer.
    const GUID id = arc->GetId();

    TypeInFocus(*form, Form::EndY, "4");
    TypeInFocus(*form, Form::Height, "1");
    // The chord now runs from (0, 0) to (10, 4), about 10.77 long, so height 1 gives a bulge of
    // about -1/5.39 = -0.19.
    const double bulge = form->GetBulge();
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0], arc) << "edited in place";
    EXPECT_EQ(arc->GetId(), id);
    EXPECT_EQ(document->GetSelection().GetHead(), arc);
    EXPECT_EQ(ArcOf(arc)->GetEnd().y, 4);
    EXPECT_DOUBLE_EQ(ArcOf(arc)->GetBulge(), bulge);
    EXPECT_LT(bulge, 0);

    // One step takes back the new end and the new bulge together, yet leaves the arc itself, whose
    // creation is not part of that step.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_EQ(Objects().size(), 1u);
    kcCadObject* back = Objects()[0];
    EXPECT_EQ(back->GetId(), id);
    EXPECT_EQ(ArcOf(back)->GetStart().x, 0);
    EXPECT_EQ(ArcOf(back)->GetEnd().x, 10);
    EXPECT_EQ(ArcOf(back)->GetEnd().y, 0);
    EXPECT_DOUBLE_EQ(ArcOf(back)->GetBulge(), 1);
}

TEST_F(ArcForm, OpeningLoadsASelectedArc)
{
    kcCadContour* arc = AddArc({1, 2, 0}, {7, 2, 0}, -0.5);
    // The selection must be made before the form opens, as the arc is loaded while opening.
    Select(arc);
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetBulge(), -0.5);
    EXPECT_EQ(Text(Form::StartX), "1.0");
    EXPECT_EQ(document->GetSelection().GetHead(), arc);
}

TEST_F(ArcForm, TheModeButtonWithAnotherToolActiveOnlyChangesTheStoredMode)
{
    Form* form = OpenArc();
    ASSERT_NE(form, nullptr);
    auto* tool = dynamic_cast<kcArcTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(dynamic_cast<kcArcToolThreePointMode*>(tool->GetMode()), nullptr);
    window->SetCheck(Form::CentreStartEnd, 1);
    form->OnCommand(Form::CentreStartEnd);
    EXPECT_NE(dynamic_cast<kcArcToolCentreStartEndMode*>(tool->GetMode()), nullptr);

    document->ActivateSelectTool(0, 0);
    form->OnCommand(Form::ThreePoint);
    EXPECT_EQ(form->GetCreationMode(), 0);
    // The tool object outlives its turn as the active tool, so its mode can still be read here.
    // The button reaches only the form's stored mode.
    EXPECT_NE(dynamic_cast<kcArcToolCentreStartEndMode*>(tool->GetMode()), nullptr) << "the tool keeps its mode";
}

TEST_F(ArcForm, TheToolsModeCallsNoFormOnceTheFormIsGone)
{
    ASSERT_NE(OpenArc(), nullptr);
    document->ActivateSelectTool(0, 0); // another tool, so the form leaves the arc tool be
    shell.drawing.RemoveForm();
    ASSERT_TRUE(document->ActivateTool(Form::kToolName));
    auto* tool = dynamic_cast<kcArcTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->GetMode(), nullptr);
    // Three points not on one line, enough to define an arc, so an empty job is down to the absent
    // form and not to the clicks.
    for (gePoint2 point : {gePoint2{0, 0}, gePoint2{10, 0}, gePoint2{5, 3}})
        tool->GetMode()->Click(nullptr, point);
    EXPECT_TRUE(Objects().empty()) << "no form, no arc";
}

} // namespace
