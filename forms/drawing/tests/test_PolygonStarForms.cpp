// The polygon and star forms over the strict fake window: the limits of the count and the
// percentage, what each form takes as its own, and what Apply rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/PolygonStarForms.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using drawingformtest::DrawingFormTest;
using F = uiRegularShapeForm;

// Both forms derive their control ids from one base, which is why F serves for either. The tests
// write to the controls, send the command and then measure the resulting object with IsStar or
// IsPolygon, so the geometry is checked apart from what the fields say.
class ShapeForms : public DrawingFormTest {
protected:
    StarForm* OpenStar() { return Open<StarForm>("StarForm"); }
    PolygonForm* OpenPolygon() { return Open<PolygonForm>("PolygonForm"); }
    // Sends one notification for each step, so a limit is met on the way as it would be by
    // repeated presses.
    void Spin(utTaskPanelDlg& form, int id, bool up, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            form.OnCommand(id, up ? utNotify::SpinUp : utNotify::SpinDown);
    }
};

TEST_F(ShapeForms, AStarPercentageOfZeroOnCreateBecomesOneAndTheFieldShowsIt)
{
    StarForm* form = OpenStar();
    ASSERT_NE(form, nullptr);
    window->SetControlText(F::Radius, "10");
    window->SetControlText(F::InnerPercent, "0");
    form->OnCommand(F::CreateButton);
    EXPECT_EQ(Text(F::InnerPercent), "1.0");
    EXPECT_EQ(form->GetPercent(), 1.0);
    ASSERT_EQ(Objects().size(), 1u);
    kcStarShape star;
    ASSERT_TRUE(IsStar(Objects()[0], &star));
    // One percent of the outer radius 10 is 0.1: the star is built from the corrected percentage
    // and not from the typed 0.
    EXPECT_NEAR(star.innerRadius, 0.1, 1e-9);
    EXPECT_EQ(star.points, 5);
    EXPECT_EQ(ProfileGetDouble("uiStarForm", "InnerRadiusPercentD", 0), 1.0);

    // The upper end is 99 and not 100, because at 100 the two radii would be equal and no star
    // could be made.
    window->SetControlText(F::InnerPercent, "150");
    form->ReadControls();
    EXPECT_EQ(Text(F::InnerPercent), "99.0");
    EXPECT_EQ(StarForm::CreateStar({0, 0}, 5, 5, 5), nullptr) << "inner equal to outer: no star";
}

TEST_F(ShapeForms, TheCountStaysWithinThreeToTenThousandWhateverIsTypedOrSpun)
{
    PolygonForm* form = OpenPolygon();
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* typed;
        int count;
        const char* shown;
    } cases[] = {{"2000000000", 10000, "10000"}, {"1", 3, "3"}, {"-7", 3, "3"}, {"12", 12, "12"}};
    // Values outside the range are pulled to the nearer end, and the polygon form writes the
    // corrected count back into its field.
    for (const Case& c : cases) {
        Type(*form, F::Count, c.typed);
        EXPECT_EQ(form->GetSides(), c.count) << c.typed;
        EXPECT_EQ(Text(F::Count), c.shown) << c.typed;
    }
    Spin(*form, F::CountSpin, true);
    EXPECT_EQ(form->GetSides(), 13) << "up adds one";
    // Twenty steps down from 13 would reach -7; the count stops at 3 on the way.
    Spin(*form, F::CountSpin, false, 20);
    EXPECT_EQ(form->GetSides(), 3) << "no count below 3";
    Type(*form, F::Count, "10000");
    Spin(*form, F::CountSpin, true);
    EXPECT_EQ(form->GetSides(), 10000) << "none beyond the limit";
    EXPECT_EQ(Text(F::Count), "10000");

    StarForm* star = OpenStar();
    ASSERT_NE(star, nullptr);
    Type(*star, F::Count, "2");
    EXPECT_EQ(star->GetPoints(), 3);
    EXPECT_EQ(Text(F::Count), "2") << "the star leaves a small count's text as typed";
    Spin(*star, F::InnerSpin, true);
    EXPECT_EQ(Text(F::InnerPercent), "51.0");
    // The text is set without a command, so the spin has to start from what the field holds. Any
    // rewrite would show "99.0", so the bare "99" afterwards proves that the field was left alone.
    window->SetControlText(F::InnerPercent, "99");
    Spin(*star, F::InnerSpin, true);
    EXPECT_EQ(Text(F::InnerPercent), "99") << "beyond 99 the spin does nothing";
}

TEST_F(ShapeForms, AHexagonIsThePolygonFormsToEditAndNotTheStarForms)
{
    kcCadContour* hexagon = Add(CreatePolygon({50, 50}, 10, 6));
    Select(hexagon);
    StarForm* star = OpenStar();
    ASSERT_NE(star, nullptr);
    // The star form drops a selection it cannot edit, and its button shows string 341 in place of
    // the 340 used when a shape has been taken over.
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "a star needs two radii";
    EXPECT_EQ(Text(F::CreateButton), LoadStringId(341));

    // Selected again, because opening the star form emptied the selection.
    Select(hexagon);
    PolygonForm* polygon = OpenPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(document->GetSelection().GetHead(), hexagon);
    EXPECT_EQ(Text(F::CreateButton), LoadStringId(340));
    EXPECT_EQ(Text(F::Count), "6");
    EXPECT_EQ(Text(F::Radius), "10.0");
}

TEST_F(ShapeForms, ApplyRebuildsOnlyWhatChangedAndKeepsTheGuid)
{
    kcCadContour* made = Add(CreateStar({20, 30}, 10, 4, 5));
    // The id is copied now because Apply replaces the object, and made must not be used after
    // that.
    const GUID id = made->GetId();
    Select(made);
    StarForm* form = OpenStar();
    ASSERT_NE(form, nullptr);
    // The inner radius 4 over the outer 10 gives 40 percent.
    EXPECT_EQ(Text(F::InnerPercent), "40.0");

    form->OnCommand(F::CreateButton);
    // The same pointer and an undo count of 0 show together that nothing was rebuilt.
    EXPECT_EQ(document->GetSelection().GetHead(), made) << "unchanged: the selection stays";
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);

    // The radius field shows 10.0 of a radius the recogniser measured; only the count changes.
    window->SetControlText(F::Count, "7");
    form->OnCommand(F::CreateButton);
    ASSERT_EQ(Objects().size(), 1u);
    kcStarShape star;
    ASSERT_TRUE(IsStar(Objects()[0], &star));
    EXPECT_EQ(star.points, 7);
    EXPECT_NEAR(star.outerRadius, 10, 1e-9);
    EXPECT_NEAR(star.innerRadius, 4, 1e-9);
    EXPECT_NEAR(star.centre.x, 20, 1e-6);
    EXPECT_NEAR(star.centre.y, 30, 1e-6);
    // The object is new but keeps the id, so whatever refers to the star by id still finds it.
    EXPECT_EQ(Objects()[0]->GetId(), id);
    EXPECT_EQ(document->GetSelection().GetHead(), Objects()[0]);

    // Taking out the old star and adding the new one must form a single step, or one undo would
    // leave no star or two.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_EQ(Objects().size(), 1u);
    ASSERT_TRUE(IsStar(Objects()[0], &star));
    EXPECT_EQ(star.points, 5) << "one undo gives the old star back";
}

TEST_F(ShapeForms, AClickPlacesTheFormsShapeSelectedAndADragFillsTheFields)
{
    PolygonForm* form = OpenPolygon();
    ASSERT_NE(form, nullptr);
    // A radius of 0 rejects the whole call, so the centre is not taken either and X stays at 0.0.
    form->SetCentreAndRadius(5, 6, 0);
    EXPECT_EQ(Text(F::CentreX), "0.0") << "a radius not above 0 is ignored";
    form->SetCentreAndRadius(5, 6, 7.5);
    EXPECT_EQ(Text(F::CentreX), "5.0");
    EXPECT_EQ(Text(F::Radius), "7.5");
    form->CreateAtPoint({40, 40}, true);
    ASSERT_EQ(Objects().size(), 1u);
    kcPolygonShape shape;
    ASSERT_TRUE(IsPolygon(Objects()[0], &shape));
    // The radius comes from the drag's 7.5 and the five sides from the form's starting count, so
    // the click supplies neither.
    EXPECT_NEAR(shape.radius, 7.5, 1e-9);
    EXPECT_EQ(shape.sides, 5);
    EXPECT_EQ(document->GetSelection().GetHead(), Objects()[0]);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
}

} // namespace
