// The rotate form over the strict fake window: the centre from the box or the select tool's
// handle, the loop between the form's fields and the handle, objects that cannot rotate, and one
// undo step a rotation.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadBitmap.h"
#include "document/kcCadTool.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SelectionTransforms.h"
#include "forms/drawing/tests/TransformFormFixture.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"

namespace {

using Form = RotateForm;
using transformformtest::ExpectBox;
using transformformtest::TransformFormTest;

// Counts what the handle tells its monitors.
class CountingMonitor : public kcRotationHandleMonitor {
public:
    // The two calls are counted apart so that a test can tell a centre that was set in one go from
    // one that moved during a drag.
    void CentreSet(const gePoint2&) override { ++set; }
    void CentreMoved(const gePoint2&) override { ++moved; }
    int set = 0;
    int moved = 0;
};

class RotateFormTest : public TransformFormTest {
protected:
    Form* OpenRotate() { return Open<Form>("RotateForm"); }
    // Null when the active tool is not the select tool, so tests check the result before they use
    // it. The handle belongs to the tool and must not be deleted.
    kcCentreOfRotationHandle* Handle()
    {
        auto* select = dynamic_cast<kcSelectTool*>(document->GetActiveTool());
        return select ? &select->GetRotationHandle() : nullptr;
    }
    // Plays a click on one of the six centre radios: the group is set first, then the command is
    // sent. The braces around OtherPointRadio turn it into an int, since the list of a range for
    // needs one element type.
    void ClickRadio(Form& form, int id)
    {
        for (int radio : {1090, 1091, 1092, 1093, 1094, int{Form::OtherPointRadio}})
            window->SetCheck(radio, radio == id ? 1 : 0);
        form.OnCommand(id);
    }
    RecordingMessageHandler messages;
    // Declared after messages because it takes its address: members are built in this order and
    // destroyed in reverse, so the scope ends while the handler still exists.
    testsupport::ScopedMessageHandler messageScope{&messages};
};

TEST_F(RotateFormTest, TheCentreShownIsTheBoxCentreOrZeroWithoutASelection)
{
    Form* form = OpenRotate();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::CentreX), "0.0");
    EXPECT_EQ(Text(Form::CentreY), "0.0");
    EXPECT_EQ(Text(Form::Angle), "0.0");
    // The first form has to go before the next one is opened; the pointer to it is not used again
    // until it is assigned anew.
    shell.drawing.RemoveForm();

    ThreeSelected();
    // A centre left in the handle could be shown in place of the box centre. After the reset the
    // fields must come from the box, (0, 0) to (50, 10), whose centre is (25, 5).
    if (kcCentreOfRotationHandle* handle = Handle())
        handle->Reset();
    form = OpenRotate();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::CentreX), "25.0");
    EXPECT_EQ(Text(Form::CentreY), "5.0");
}

TEST_F(RotateFormTest, TheTopLeftRadioMovesTheHandleAndNinetyTurnsAboutIt)
{
    ThreeSelected();
    Form* form = OpenRotate();
    ASSERT_NE(form, nullptr);
    // Radio 1090 is the top left corner of the box, here (0, 10). One click has to reach both the
    // handle and the two fields, and the fields are locked because the point now follows from the
    // box.
    ClickRadio(*form, 1090);
    ASSERT_NE(Handle(), nullptr);
    EXPECT_DOUBLE_EQ(Handle()->GetCentre().x, 0);
    EXPECT_DOUBLE_EQ(Handle()->GetCentre().y, 10);
    EXPECT_EQ(Text(Form::CentreX), "0.0");
    EXPECT_EQ(Text(Form::CentreY), "10.0");
    EXPECT_FALSE(window->IsControlEnabled(Form::CentreX)) << "an anchor, not another point";

    const size_t before = Steps();
    // A turn by 90 degrees about (0, 10) takes (x, y) to (10 - y, 10 + x). The box 0 to 50 by 0 to
    // 10 therefore becomes 0 to 10 by 10 to 60.
    Type(*form, Form::Angle, "90");
    form->OnCommand(Form::ApplyButton);
    // Counter-clockwise about (0, 10): the row stands upright above the corner.
    ExpectBox(SelectionBox(), 0, 10, 10, 60);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);

    // Apply with an angle of 0 must return before it opens an undo step; otherwise the user would
    // have to undo something that changed nothing.
    Type(*form, Form::Angle, "0");
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Steps(), before + 1) << "an angle of 0 is no step";
}

TEST_F(RotateFormTest, DraggingTheHandleSwitchesToTheOtherPointWithoutAnEcho)
{
    ThreeSelected();
    Form* form = OpenRotate();
    ASSERT_NE(form, nullptr);
    // Starts from an anchor radio, so that the later check on OtherPointRadio can only be the work
    // of the drag.
    ClickRadio(*form, 1094);
    ASSERT_NE(Handle(), nullptr);
    CountingMonitor counter;
    // The counter lives on the stack of this test while the handle keeps a pointer to it. It has
    // to be removed again before the test returns.
    ASSERT_TRUE(Handle()->AddMonitor(&counter));

    Handle()->BeginDrag();
    Handle()->DragTo({40, 20}, nullptr);
    // Two steps, and EndDrag at the same point adds no third CentreMoved. The fields show the last
    // point, not the first.
    Handle()->DragTo({50, 10}, nullptr);
    Handle()->EndDrag({50, 10}, nullptr);
    EXPECT_EQ(window->GetCheck(Form::OtherPointRadio), 1);
    EXPECT_TRUE(window->IsControlEnabled(Form::CentreX));
    EXPECT_EQ(Text(Form::CentreX), "50.0");
    EXPECT_EQ(Text(Form::CentreY), "10.0");
    EXPECT_EQ(counter.moved, 2) << "one notification a drag step";
    const int setByDrag = counter.set;

    // Half a turn about the dragged point (50, 10) takes (x, y) to (100 - x, 20 - y), so the row
    // from (0, 0) to (50, 10) lands on (50, 10) to (100, 20).
    Type(*form, Form::Angle, "180");
    form->OnCommand(Form::ApplyButton);
    ExpectBox(SelectionBox(), 50, 10, 100, 20);

    // A typed X with Enter moves the handle at once, with one notification and no echo back.
    counter.set = 0;
    // Kept to show that a typed centre arrives as CentreSet and adds nothing to the drag count.
    const int movedBefore = counter.moved;
    Type(*form, Form::CentreX, "30");
    EXPECT_DOUBLE_EQ(Handle()->GetCentre().x, 50) << "no Enter yet";
    // The line break in the text plays the Enter key. It also betrays an echo: if the form wrote
    // the handle's news back, the field would read 30.0 without the break.
    Type(*form, Form::CentreX, "30\n");
    EXPECT_DOUBLE_EQ(Handle()->GetCentre().x, 30);
    EXPECT_EQ(counter.set, 1) << "the form's move is heard once";
    EXPECT_EQ(counter.moved, movedBefore);
    EXPECT_EQ(Text(Form::CentreX), "30\n") << "the handle's news does not come back into the field";
    (void)setByDrag;

    // Without Enter the field moves the handle when it loses the focus.
    window->SetControlText(Form::CentreY, "-5");
    form->OnCommand(Form::CentreY, utNotify::KillFocus);
    EXPECT_DOUBLE_EQ(Handle()->GetCentre().y, -5);
    Handle()->RemoveMonitor(&counter);
}

TEST_F(RotateFormTest, ARotationDraggedWithTheSelectToolShowsItsAngle)
{
    ThreeSelected();
    Form* form = OpenRotate();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(Handle(), nullptr);
    // The handle may not have been given a centre yet. (25, 5) is the centre of the three selected
    // objects.
    if (!Handle()->HasCentre())
        Handle()->SetCentre({25, 5});
    // Sends the news of a rotation straight to the monitors, without a mouse drag. The form is one
    // of them and puts the angle into its field.
    Handle()->NotifyRotation(45);
    EXPECT_EQ(Text(Form::Angle), "45.0");
}

TEST_F(RotateFormTest, ABitmapIsLeftOutWithMessage425AndTheVectorRotatesAlone)
{
    kcCadObject* vector = AddRectangle(0, 0, 20, 10);
    // The picture covers (20, 0) to (24, 4), right beside the rectangle, so the box of both would
    // have its centre at (12, 5) and not at (10, 5).
    auto bitmap = std::make_unique<kcCadBitmap>(std::make_unique<KorvaneImage>(4, 4, 24), gePoint2{20, 0}, 4, 4, "");
    kcCadObject* picture = Add(std::move(bitmap));
    SelectAll({vector, picture});
    Form* form = OpenRotate();
    ASSERT_NE(form, nullptr);
    // Only the rectangle is left to turn, about its own centre (10, 5): (x, y) goes to (15 - y, x
    // - 5), which gives 5 to 15 in X and -5 to 15 in Y.
    Type(*form, Form::Angle, "90");
    form->OnCommand(Form::ApplyButton);
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().front().text, LoadStringId(Form::kCannotRotateText));
    // The bitmap is taken out of the selection, not just skipped, and its own box at the end shows
    // that it did not move.
    ASSERT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_EQ(document->GetSelection().GetHead(), vector);
    // About the centre of what is left, where the select tool put its handle.
    ExpectBox(SelectionBox(), 5, -5, 15, 15);
    ExpectBox(picture->GetExtents(), 20, 0, 24, 4);
}

} // namespace
