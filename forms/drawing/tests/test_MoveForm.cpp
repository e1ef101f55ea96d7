// The move form over the strict fake window: absolute and relative moves, the anchor, the fields
// following the selection, and one undo step a move.
#include <gtest/gtest.h>

#include "cad/kcCadObject.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/SelectionTransforms.h"
#include "forms/drawing/tests/TransformFormFixture.h"

namespace {

using Form = MoveForm;
using transformformtest::ExpectBox;
using transformformtest::TransformFormTest;

// Each test opens the form through the fixture, writes to the fake window's controls and calls
// OnCommand by hand, then reads the result back from the fields, the selection's box and the undo
// count. The three objects of ThreeSelected span (0, 0) to (50, 10), and the expected numbers of
// the form tests start from that box.
class MoveFormTest : public TransformFormTest {
protected:
    Form* OpenMove() { return Open<Form>("MoveForm"); }
    // Puts the radio buttons in their final state before the command goes out, so the form never
    // sees both modes checked at once. An id that is neither mode radio is checked and clears
    // nothing.
    void Click(Form& form, int id)
    {
        window->SetCheck(id, 1);
        for (int other : {Form::AbsoluteRadio, Form::RelativeRadio})
            if (other != id && (id == Form::AbsoluteRadio || id == Form::RelativeRadio))
                window->SetCheck(other, 0);
        form.OnCommand(id);
    }
};

TEST_F(MoveFormTest, AbsoluteCentreMovesTheBoxCentreAndTheCurrentCentreIsNoStep)
{
    ThreeSelected();
    Form* form = OpenMove();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(SelectMode(), 1) << "the select tool in handle mode";
    EXPECT_EQ(Text(Form::FieldX), "25.0");
    EXPECT_EQ(Text(Form::FieldY), "5.0");
    const size_t before = Steps();
    // The fields still hold the box's own centre, so the offset is (0, 0) and no undo record may
    // appear.
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Steps(), before) << "the current centre typed back is no move";

    Type(*form, Form::FieldX, "0");
    Type(*form, Form::FieldY, "0");
    form->OnCommand(Form::ApplyButton);
    // The target (0, 0) less the centre (25, 5) is an offset of (-25, -5), which takes 0..50 to
    // -25..25 and 0..10 to -5..5.
    ExpectBox(SelectionBox(), -25, -5, 25, 5);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);
    EXPECT_EQ(Text(Form::FieldX), "0.0");

    Undo();
    // The stored extents are dropped and the objects selected again, so that the box is measured
    // from the restored objects and not left over from the move.
    document->GetSelection().InvalidateExtents();
    for (kcCadObject* object : Objects())
        document->GetSelection().Add(object, true, false);
    ExpectBox(SelectionBox(), 0, 0, 50, 10);
}

TEST_F(MoveFormTest, TheTopLeftAnchorPutsThatCornerOnTheTypedPoint)
{
    ThreeSelected();
    Form* form = OpenMove();
    ASSERT_NE(form, nullptr);
    // Click clears only the two mode radios, so the centre anchor is unchecked by hand before the
    // top left one is checked.
    window->SetCheck(kAnchorRadios[4], 0);
    window->SetCheck(kAnchorRadios[0], 1);
    form->OnCommand(kAnchorRadios[0]);
    EXPECT_EQ(Text(Form::FieldX), "0.0");
    EXPECT_EQ(Text(Form::FieldY), "10.0");
    Type(*form, Form::FieldX, "100");
    form->OnCommand(Form::ApplyButton);
    // Y was not typed and still reads 10, so the offset is (100 - 0, 10 - 10) and the box shifts
    // along X alone.
    ExpectBox(SelectionBox(), 100, 0, 150, 10);
    EXPECT_EQ(Form::Anchor(), 0) << "the anchor is the run's choice";
}

TEST_F(MoveFormTest, RelativeMovesByTheDistanceEachPressAndShowsZeroAgain)
{
    ThreeSelected();
    Form* form = OpenMove();
    ASSERT_NE(form, nullptr);
    Click(*form, Form::RelativeRadio);
    EXPECT_FALSE(Form::Absolute());
    EXPECT_EQ(Text(Form::FieldX), "0.0");
    EXPECT_EQ(Text(Form::FieldY), "0.0");
    // A distance is the same from whichever corner it is measured, so the anchor radios are
    // disabled in relative mode.
    for (int id : kAnchorRadios)
        EXPECT_FALSE(window->IsControlEnabled(id));
    EXPECT_TRUE(window->IsControlEnabled(Form::FieldX));

    const size_t before = Steps();
    for (int press = 1; press <= 2; ++press) {
        Type(*form, Form::FieldX, "10");
        Type(*form, Form::FieldY, "0");
        form->OnCommand(Form::ApplyButton);
        // The distances add up: 10..60 after the first press, 20..70 after the second. The fields
        // go back to zero each time, which is why the loop types 10 again.
        ExpectBox(SelectionBox(), 10.0 * press, 0, 50 + 10.0 * press, 10);
        EXPECT_EQ(Text(Form::FieldX), "0.0") << "press " << press;
    }
    EXPECT_EQ(Steps(), before + 2) << "one step a press";

    // The mode survives the form.
    shell.drawing.RemoveForm();
    // The pointer is taken anew, as the earlier one belongs to the form just removed.
    form = OpenMove();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->GetCheck(Form::RelativeRadio), 1);
    Click(*form, Form::AbsoluteRadio);
    EXPECT_TRUE(window->IsControlEnabled(kAnchorRadios[4]));
    // Two presses left the box at 20..70, so the absolute centre is 45.
    EXPECT_EQ(Text(Form::FieldX), "45.0");
}

TEST_F(MoveFormTest, NothingSelectedDisablesAllButClose)
{
    Form* form = OpenMove();
    ASSERT_NE(form, nullptr);
    // The enumerators are converted to int because a braced list in a range for needs one element
    // type, and the anchor ids are plain ints.
    for (int id : {int{Form::FieldX}, int{Form::FieldY}, int{Form::ApplyButton}, int{Form::AbsoluteRadio},
                   int{Form::RelativeRadio}, kAnchorRadios[0], kAnchorRadios[4]})
        EXPECT_FALSE(window->IsControlEnabled(id)) << id;
    EXPECT_TRUE(window->IsControlEnabled(Form::CloseButton));
    EXPECT_EQ(Text(Form::FieldX), "");
}

TEST_F(MoveFormTest, TheFieldsFollowADragOfTheSelection)
{
    ThreeSelected();
    OpenMove();
    // The selection is transformed directly, without the form, so the fields can change only by
    // following it: 25 + 5 and 5 + 7.
    document->GetSelection().TransformAll(geMatrix3::translation({5, 7}));
    EXPECT_EQ(Text(Form::FieldX), "30.0");
    EXPECT_EQ(Text(Form::FieldY), "12.0");
    // A change of the selection too.
    document->GetSelection().RemoveTail();
    EXPECT_EQ(Text(Form::FieldX), "20.0");
}

TEST_F(MoveFormTest, AFormulaIsEvaluatedAndAFailingOneMovesNothing)
{
    ThreeSelected();
    Form* form = OpenMove();
    ASSERT_NE(form, nullptr);
    const size_t before = Steps();
    // 2*20 gives 40, and 40 less the centre's 25 moves the box by 15.
    Type(*form, Form::FieldX, "2*20");
    form->OnCommand(Form::ApplyButton);
    ExpectBox(SelectionBox(), 15, 0, 65, 10);

    // The first is a broken formula; the other two are words that number parsers commonly accept,
    // and they would ruin every coordinate they were added to. Each costs one beep and leaves the
    // undo count alone.
    for (const char* bad : {"2*+", "nan", "inf"}) {
        Type(*form, Form::FieldX, bad);
        form->OnCommand(Form::ApplyButton);
        ExpectBox(SelectionBox(), 15, 0, 65, 10);
    }
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(beeps.size(), 3u);
}

TEST(SelectionTransforms, AnchorPointsOfTheBox)
{
    geBox2 box;
    box.extend(gePoint2{1, 2});
    box.extend(gePoint2{5, 10});
    // Anchors 0 to 3 are top left, top right, bottom left and bottom right with Y upwards; 4 is
    // the centre, ((1 + 5) / 2, (2 + 10) / 2) = (3, 6). A number outside that range gives the
    // origin.
    const struct {
        int anchor;
        gePoint2 point;
    } cases[] = {{0, {1, 10}}, {1, {5, 10}}, {2, {1, 2}}, {3, {5, 2}}, {4, {3, 6}}, {5, {0, 0}}, {-1, {0, 0}}};
    for (const auto& c : cases) {
        const gePoint2 p = BoxAnchorPoint(box, c.anchor);
        EXPECT_DOUBLE_EQ(p.x, c.point.x) << c.anchor;
        EXPECT_DOUBLE_EQ(p.y, c.point.y) << c.anchor;
    }
    // An empty box gives an unset point, which a caller can tell from a real anchor at the origin.
    EXPECT_TRUE(BoxAnchorPoint(geBox2(), 4).isUnset());
    // Offsets of 0.00005 and 0.00009 count as no move in either mode, so rounding in a field
    // cannot create an undo step.
    EXPECT_FALSE(MoveOffset(true, {3.00005, 6}, {3, 6}).has_value());
    EXPECT_FALSE(MoveOffset(false, {0, 0.00009}, {3, 6}).has_value());
    ASSERT_TRUE(MoveOffset(true, {0, 0}, {3, 6}).has_value());
    EXPECT_DOUBLE_EQ(MoveOffset(true, {0, 0}, {3, 6})->y, -6);
    // In relative mode the typed values are the offset and the anchor (3, 6) plays no part; in
    // absolute mode the anchor is subtracted, hence -6 above.
    EXPECT_DOUBLE_EQ(MoveOffset(false, {10, 0}, {3, 6})->x, 10);
}

} // namespace
