// The circle form over the strict fake window: what it loads, creates and replaces, and how it
// leaves the tools when it closes or another form takes its place.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using Form = CCircleForm;
using drawingformtest::DrawingFormTest;

// Adds circle helpers to the drawing form fixture, and resets the one form setting these tests
// change that outlives a form.
class CircleForm : public DrawingFormTest {
protected:
    void TearDown() override
    {
        // The switch is reached without a form object, so its value survives the form. Left at 1
        // by the diameter test, it would make later tests read a typed size as a diameter.
        Form::UseDiameter() = 0;
        DrawingFormTest::TearDown();
    }
    Form* OpenCircle() { return Open<Form>("CCircleForm"); }
    // Takes a radius, as the form does by default, while CreateCircle wants a diameter.
    // AddCircle(4, ...) therefore builds a circle 8 across, which the form shows as "4.0".
    kcCadContour* AddCircle(double radius, gePoint2 centre) { return Add(::CreateCircle(2 * radius, centre)); }
    // The circle's diameter and centre; false for anything else.
    static bool CircleOf(kcCadObject* object, double& diameter, gePoint2& centre)
    {
        // A null object or one with no contour gives false and leaves both outputs as they were,
        // so callers assert on the result before they read them.
        kdContour* contour = object ? object->GetContour() : nullptr;
        return contour && contour->IsCircle(diameter, centre);
    }
};

TEST_F(CircleForm, OpeningClearsASelectionItCannotEditAndLoadsOneCircle)
{
    kcCadContour* square = Add(CreateRectangle(10, 10, {0, 0}, 0));
    Select(square);
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "a square is no circle";
    // The caption tells the two modes apart: 341 when pressing would create a circle, 340 when a
    // selected circle is loaded and would be replaced.
    EXPECT_EQ(Text(Form::CreateButton), LoadStringId(341));
    EXPECT_TRUE(document->IsToolActive(Form::kToolName));
    // With the form gone, the circle below is selected while nothing watches, so its values must
    // be read by the opening itself and not by a selection change.
    shell.drawing.RemoveForm();

    kcCadContour* circle = AddCircle(4, {20, 30});
    Select(circle);
    form = OpenCircle();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(document->GetSelection().GetHead(), circle) << "the circle stays selected";
    EXPECT_EQ(Text(Form::CentreX), "20.0");
    EXPECT_EQ(Text(Form::CentreY), "30.0");
    EXPECT_EQ(Text(Form::Size), "4.0");
    EXPECT_EQ(Text(Form::CreateButton), LoadStringId(340));
}

TEST_F(CircleForm, InDiameterModeTypingTenCreatesARadiusOfFiveAndStoresTheRadius)
{
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    // Setting the check only changes the window; the command that follows is what makes the form
    // read the radio and switch its caption.
    window->SetCheck(Form::DiameterRadio, 1);
    form->OnCommand(Form::DiameterRadio);
    EXPECT_EQ(Text(Form::SizeCaption), "D:");
    Type(*form, Form::CentreX, "7");
    Type(*form, Form::CentreY, "-3");
    Type(*form, Form::Size, "10");
    EXPECT_TRUE(window->IsControlEnabled(Form::CreateButton));
    form->OnCommand(Form::CreateButton);

    ASSERT_EQ(Objects().size(), 1u);
    double diameter = 0;
    gePoint2 centre;
    ASSERT_TRUE(CircleOf(Objects()[0], diameter, centre));
    // Taken as a radius, the typed 10 would give a diameter of 20 here.
    EXPECT_NEAR(diameter, 10, 1e-9);
    EXPECT_NEAR(centre.x, 7, 1e-9);
    EXPECT_NEAR(centre.y, -3, 1e-9);
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "the button does not select";
    // The defaults of 0 differ from the expected values, so these checks pass only if the form
    // really wrote both keys. The size is kept as a radius, 10 / 2 = 5, even in diameter mode.
    EXPECT_EQ(ProfileGetDouble(Form::kSection, "Radius", 0), 5);
    EXPECT_EQ(ProfileGetInt(Form::kSection, "UseDiameter", 0), 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
}

TEST_F(CircleForm, EmptyFieldsOrASizeNotAboveZeroBeepAndCreateNothing)
{
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    struct Case {
        // Only x and the size vary; y is set to "1" throughout, so one bad field at a time causes
        // the refusal.
        const char *x, *size;
    } cases[] = {{"", "5"}, {"1", ""}, {"1", "0"}, {"1", "-2"}};
    for (const Case& c : cases) {
        // Without this the beeps of earlier cases would pile up and the comparison with a single
        // 2000 would fail from the second case on.
        beeps.clear();
        // The texts go straight into the window and Apply is the only call on the form, so Apply
        // has to read and check the fields itself.
        window->SetControlText(Form::CentreX, c.x);
        window->SetControlText(Form::CentreY, "1");
        window->SetControlText(Form::Size, c.size);
        form->Apply(true);
        EXPECT_EQ(beeps, std::vector<int>{2000}) << c.x << " / " << c.size;
    }
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

TEST_F(CircleForm, AToolClickAtRadiusZeroBeepsOnceAndAClickAtARadiusCreatesASelectedCircle)
{
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    Type(*form, Form::Size, "0");
    // A tool click is played as SetCentre followed by Apply(true). Only one beep may come from the
    // pair, so setting the centre must stay silent even while the radius is 0.
    form->SetCentre({5, 5});
    form->Apply(true);
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_TRUE(Objects().empty());

    Type(*form, Form::Size, "2.5");
    form->SetCentre({40, 10});
    // Checked before Apply: SetCentre alone already brings the clicked point into the fields.
    EXPECT_EQ(Text(Form::CentreX), "40.0");
    form->Apply(true);
    ASSERT_EQ(Objects().size(), 1u);
    // Unlike the create button, which leaves the selection empty after making a circle.
    EXPECT_EQ(document->GetSelection().GetHead(), Objects()[0]) << "a click selects what it made";
    double diameter = 0;
    gePoint2 centre;
    ASSERT_TRUE(CircleOf(Objects()[0], diameter, centre));
    EXPECT_NEAR(diameter, 5, 1e-9);
    EXPECT_NEAR(centre.x, 40, 1e-9);
}

TEST_F(CircleForm, ApplyWithUnchangedValuesLeavesTheCircleUnselectedWithNoRecord)
{
    kcCadContour* circle = AddCircle(4, {20, 30});
    const GUID id = circle->GetId();
    Select(circle);
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    // The pointer is compared as well as the GUID, because a replaced circle keeps its GUID and
    // the GUID alone would not reveal a needless replacement.
    EXPECT_EQ(Objects()[0], circle);
    EXPECT_EQ(circle->GetId(), id);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    // With the selection emptied, the form is back in create mode although nothing was changed.
    EXPECT_EQ(Text(Form::CreateButton), LoadStringId(341));
}

TEST_F(CircleForm, ApplyAfterMovingOnlyTheCentreKeepsTheSelectedRadiusExactly)
{
    // The field shows 3 decimals: 2.0004 reads back as 2.0, within the tolerance of the circle's.
    kcCadContour* circle = AddCircle(2.0004, {10, 10});
    // Copied before the press, because the form puts another circle in the place of this one;
    // afterwards the test goes through Objects() and not through the old pointer.
    const GUID id = circle->GetId();
    Select(circle);
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::Size), "2.0");
    // Only x changes. The size field still says 2.0, which is 0.0004 off the real radius and so
    // counts as untouched.
    Type(*form, Form::CentreX, "15");
    form->OnCommand(Form::CreateButton);

    ASSERT_EQ(Objects().size(), 1u);
    kcCadObject* replaced = Objects()[0];
    EXPECT_EQ(replaced->GetId(), id) << "the replaced circle keeps its GUID";
    EXPECT_EQ(document->GetSelection().GetHead(), replaced);
    double diameter = 0;
    gePoint2 centre;
    ASSERT_TRUE(CircleOf(replaced, diameter, centre));
    // 2 x 2.0004 = 4.0008; rebuilding from the field would give 4.0 and shrink the circle a little
    // whenever it is moved.
    EXPECT_NEAR(diameter, 4.0008, 1e-9) << "the selected radius, not the field's";
    EXPECT_NEAR(centre.x, 15, 1e-9);
    EXPECT_NEAR(centre.y, 10, 1e-9);
}

TEST_F(CircleForm, ARoundEllipseBecomesACircleInItsLayerAndOneUndoPutsTheEllipseBack)
{
    kcCadLayer* active = &Layer();
    auto other = std::make_unique<kcCadLayer>("Other");
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; the same is
    // done for the ellipse below.
    kcCadLayer* layer = other.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(other), -1));
    // Equal width and height from the corner (0, 0) make a round ellipse with its centre at (15,
    // 15) and a radius of 15, which is what the form loads.
    auto made = CreateEllipse(30, 30, {0, 0});
    ASSERT_NE(made, nullptr);
    kcCadContour* ellipse = made.get();
    ellipse->SetColour(5);
    ASSERT_TRUE(layer->AddObject(std::move(made), true));
    // The layer of the ellipse must not be the active one, or a circle wrongly put in the active
    // layer would go unnoticed.
    document->GetLayerManager()->SetActiveLayer(active);
    ASSERT_NE(document->GetLayerManager()->GetActiveLayer(), layer);
    const GUID id = ellipse->GetId();
    Select(ellipse);
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::Size), "15.0");
    Type(*form, Form::Size, "20");
    form->OnCommand(Form::CreateButton);

    ASSERT_EQ(layer->GetObjects().GetCount(), 1u) << "in the ellipse's layer, not the active one";
    kcCadObject* circle = layer->GetObjects().GetHead();
    EXPECT_EQ(circle->GetId(), id);
    EXPECT_EQ(circle->GetColour(), 5) << "the attributes go over";
    double diameter = 0;
    gePoint2 centre;
    ASSERT_TRUE(CircleOf(circle, diameter, centre));
    // The size typed is a radius, so 20 gives 40. The centre was not typed and stays at 15.
    EXPECT_NEAR(diameter, 40, 1e-9);
    EXPECT_NEAR(centre.x, 15, 1e-6);

    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_EQ(layer->GetObjects().GetCount(), 1u);
    // The object is fetched again from the layer and known by its GUID, as the pointer from before
    // the replacement may no longer be the object in use.
    kcCadObject* back = layer->GetObjects().GetHead();
    EXPECT_EQ(back->GetId(), id);
    EXPECT_TRUE(IsEllipse(back->GetContour())) << "one undo gives the ellipse back";
    // No record is left, so taking out the ellipse and putting in the circle were recorded
    // together.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

TEST_F(CircleForm, ClosingLeavesTheSelectToolInModeZero)
{
    Form* form = OpenCircle();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(Form::kToolName));
    form->OnCommand(Form::CloseButton);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(SelectMode(), 0);
}

TEST_F(CircleForm, AReplacedFormSwitchesToTheSelectToolOnlyWhileItsOwnToolIsActive)
{
    ASSERT_NE(OpenCircle(), nullptr);
    // The tool changes while the circle form still shows, so when the form is removed its own tool
    // is no longer active and it must leave the tool alone. The second half removes the form with
    // its tool still active.
    ASSERT_TRUE(document->ActivateTool("kcDrawStarTool"));
    shell.drawing.RemoveForm(); // another form shown in its place
    EXPECT_TRUE(document->IsToolActive("kcDrawStarTool")) << "the new form's tool stays";

    ASSERT_NE(OpenCircle(), nullptr);
    shell.drawing.RemoveForm();
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(SelectMode(), 0);
}

TEST_F(CircleForm, WithoutAJobTheFormSwitchesNoToolAndCreatesNothing)
{
    // Neither the form's own tool nor the select tool, so a switch at opening or at closing would
    // show in the check at the end.
    document->ActivateTool("kcPanTool");
    {
        // Built directly with no document, and given its own window below in place of the
        // fixture's.
        CCircleForm form(nullptr);
        testsupport::FakeDialogWindow own(Form::kTemplateId);
        // The window has to be attached before OnInitDialog, which fills in controls such as the
        // units.
        static_cast<utTaskPanelDlg&>(form).Attach(&own);
        ASSERT_TRUE(form.OnInitDialog());
        EXPECT_EQ(own.GetControlText(Form::Units), "mm");
        own.SetControlText(Form::Size, "4");
        form.Apply(true);
        form.SetFromDragBox(geBox2({0, 0}, {6, 8}));
        // Half the diagonal of the box: sqrt(36 + 64) / 2 = 5. The 4 typed before is overwritten.
        EXPECT_EQ(form.GetRadius(), 5);
        EXPECT_EQ(form.GetSelection(), nullptr) << "no selection to watch";
    }
    // Checked after the block, so the destruction of the form is covered too.
    EXPECT_TRUE(document->IsToolActive("kcPanTool"));
    EXPECT_TRUE(Objects().empty());
    // Without a job Apply gives up silently, unlike the refusal of a bad field, which beeps.
    EXPECT_TRUE(beeps.empty());
}

} // namespace
