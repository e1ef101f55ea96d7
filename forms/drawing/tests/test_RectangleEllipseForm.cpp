// The rectangle and ellipse form over the strict fake window: the anchor, the corner types, and
// what Apply rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using drawingformtest::DrawingFormTest;
using Form = RectangleEllipseForm;

// Shared base for the tests: a test opens the form in one of its two modes, fills the controls of
// the fake window and sends commands as a click would. What comes out is read from the document,
// from the control texts and from the profile.
class RectangleForm : public DrawingFormTest {
protected:
    Form* OpenRectangle() { return Open<Form>("RectangleEllipseForm", 1, Form::kRectangleTemplateId); }
    Form* OpenEllipse() { return Open<Form>("RectangleEllipseForm", 0, Form::kEllipseTemplateId); }
    // Sets the three corner buttons as a group, because the test plays the part of the window here
    // and clears the two buttons that are not chosen. The states come before OnCommand so that the
    // form finds the new choice when the command arrives.
    void Check(Form& form, int id)
    {
        for (int other : {Form::Square, Form::Rounded, Form::Inverted})
            window->SetCheck(other, other == id);
        form.OnCommand(id);
    }
};

TEST_F(RectangleForm, TheCentreAnchorPlacesTheRectangleAroundItsPosition)
{
    Form* form = OpenRectangle();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsEllipseMode());
    // The numbers below rest on this default. No anchor button is pressed, so a 20 x 10 shape at
    // (0, 0) reaches 10 to either side and 5 up and down.
    EXPECT_EQ(window->GetCheck(Form::AnchorCentre), 1);
    window->SetControlText(Form::AnchorX, "0");
    window->SetControlText(Form::AnchorY, "0");
    window->SetControlText(Form::Width, "20");
    window->SetControlText(Form::Height, "10");
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    const geBox2 box = Objects()[0]->GetExtents();
    EXPECT_NEAR(box.min.x, -10, 1e-9);
    EXPECT_NEAR(box.min.y, -5, 1e-9);
    EXPECT_NEAR(box.max.x, 10, 1e-9);
    EXPECT_NEAR(box.max.y, 5, 1e-9);
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "Create does not select";
    // Creating also stores the size under the rectangle's own profile section. The fallback of 0
    // differs from 20, so a width that was not written fails the test.
    EXPECT_EQ(ProfileGetDouble("CreateRectangle", "Width", 0), 20);
}

// The corner type travels in the sign of the radius: typed as 2 with Inverted checked, it becomes
// -2, is built into the contour, is recognised there again and comes back to the form as corner
// type 2.
TEST_F(RectangleForm, AnInvertedCornerIsBuiltReadBackAndLoadedWithItsButton)
{
    Form* form = OpenRectangle();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(window->IsControlEnabled(Form::CornerRadius)) << "square corners need no radius";
    // The text goes into the control while it is still disabled. It starts to count once Inverted
    // is chosen, and the sign is then added by the form, not by the user.
    window->SetControlText(Form::CornerRadius, "2");
    Check(*form, Form::Inverted);
    EXPECT_TRUE(window->IsControlEnabled(Form::CornerRadius));
    EXPECT_EQ(form->GetSignedCornerRadius(), -2);
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    kdContour* contour = Objects()[0]->GetContour();
    ASSERT_NE(contour, nullptr);
    // Four sides and four corner spans.
    EXPECT_EQ(contour->GetSpanCount(), 8);
    double radius = 0;
    // IsRectangle answers whether the contour is a rectangle and hands the signed radius back
    // through its second argument, so the same call tells inverted corners from rounded ones.
    ASSERT_TRUE(IsRectangle(contour, radius));
    EXPECT_NEAR(radius, -2, 1e-9);

    // Going back to Square first matters: Inverted would otherwise still be checked from the
    // creation above, and the test could not tell that the selection had set it.
    Check(*form, Form::Square);
    Select(Objects()[0]);
    EXPECT_EQ(window->GetCheck(Form::Inverted), 1) << "the selection loads its corner type";
    EXPECT_EQ(form->GetCornerType(), 2);
    EXPECT_EQ(Text(Form::CreateButton), LoadStringId(340));
}

TEST_F(RectangleForm, TheAnchorButtonsShowThatPointOfTheSelectedShapeAndApplyThenChangesNothing)
{
    // 20 wide and 10 high with its lower left corner at (5, 5), so the shape covers (5, 5) to (25,
    // 15). Its centre X is 15 and its top right corner is (25, 15), the values the anchor fields
    // show below.
    kcCadContour* rectangle = Add(CreateRectangle(20, 10, {5, 5}, 0));
    Select(rectangle);
    Form* form = OpenRectangle();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::AnchorX), "15.0");
    window->SetCheck(Form::AnchorCentre, 0);
    window->SetCheck(Form::AnchorTopLeft + 1, 1);
    form->OnCommand(Form::AnchorTopLeft + 1);
    EXPECT_EQ(Text(Form::AnchorX), "25.0");
    EXPECT_EQ(Text(Form::AnchorY), "15.0");
    // The same command creates a shape when none is selected and applies the fields when one is.
    // With the fields equal to the shape it has to leave the very same object in place and record
    // no undo step.
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0], rectangle) << "nothing changed: nothing rebuilt";
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);

    Select(rectangle);
    // The id is copied before Apply, because a rebuild may replace the object behind the pointer.
    // From here on the test reads Objects()[0] and no longer touches the old pointer.
    const GUID id = rectangle->GetId();
    window->SetControlText(Form::Height, "30");
    form->OnCommand(Form::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    // The anchor is still the top right corner (25, 15), so a height of 30 grows downwards: 15 -
    // 30 = -15 for the lower edge, while X stays at 5 to 25.
    const geBox2 box = Objects()[0]->GetExtents();
    EXPECT_EQ(Objects()[0]->GetId(), id);
    EXPECT_NEAR(box.max.x, 25, 1e-9) << "the top right corner stays where it was";
    EXPECT_NEAR(box.max.y, 15, 1e-9);
    EXPECT_NEAR(box.min.y, -15, 1e-9);
    EXPECT_NEAR(box.min.x, 5, 1e-9) << "the width kept";
}

TEST_F(RectangleForm, TheEllipseFormTakesEllipsesAndPlacesOneWhereTheToolClicks)
{
    kcCadContour* rectangle = Add(CreateRectangle(20, 10, {5, 5}, 0));
    Select(rectangle);
    Form* form = OpenEllipse();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsEllipseMode());
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "a rectangle is no ellipse";
    EXPECT_EQ(form->GetSignedCornerRadius(), 0);
    // The way in without the button: the anchor point is handed over in code and CreateFromMembers
    // builds from the form's own values. The rectangle stays in the document, so the ellipse is
    // the second object.
    form->SetAnchorPoint({50, 40});
    form->CreateFromMembers();
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_TRUE(IsEllipse(Objects()[1]->GetContour()));
    const geBox2 box = Objects()[1]->GetExtents();
    EXPECT_NEAR((box.min.x + box.max.x) / 2, 50, 1e-6);
    EXPECT_NEAR(box.width(), 10, 1e-6) << "the default size";
    // The ellipse mode stores its position in a section of its own, apart from the rectangle's.
    EXPECT_EQ(ProfileGetDouble("CreateEllipse", "AnchorXPos", 0), 50);
}

} // namespace
