// The align form over the strict fake window: distributing between the first and the last or
// across the last, the order of selection, the alignment buttons with and without Shift, and one
// undo step a press.
#include <gtest/gtest.h>

#include "cad/kcCadObject.h"
#include "forms/drawing/tests/TransformFormFixture.h"
#include "forms/drawing/uiAlignmentForm.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"

namespace {

using Form = uiAlignmentForm;
using transformformtest::ExpectBox;
using transformformtest::TransformFormTest;

// Adds to the transform fixture a Shift key that a test can hold down or release by setting a
// bool.
class AlignFormTest : public TransformFormTest {
protected:
    Form* OpenAlign() { return Open<Form>("uiAlignmentForm"); }
    // Sets the box before the command, as a click in a real window would, so that the form finds
    // the new state.
    void Check(Form& form, int id, bool on)
    {
        window->SetCheck(id, on ? 1 : 0);
        form.OnCommand(id);
    }
    bool shift = false;
    // The hook captures this and reads shift at each query, so a test can change the key after the
    // form is open. Keys other than Shift count as up.
    testsupport::ScopedAppHooks keyState{KeyHooks()};
    utAppHooks KeyHooks()
    {
        utAppHooks keys;
        keys.isKeyDown = [this](int key) { return key == kKeyShift && shift; };
        return keys;
    }
};

// Between a, which ends at 10, and c, which starts at 100, there are 90 units. Less the 10 of b,
// two gaps of 40 remain, and b moves from 40 to 50. The outer two stay where they are.
TEST_F(AlignFormTest, DistributingBetweenTheFirstAndTheLastCentresTheMiddleInOneStep)
{
    kcCadObject* a = AddRectangle(0, 0, 10, 10);
    kcCadObject* b = AddRectangle(40, 0, 10, 10);
    kcCadObject* c = AddRectangle(100, 0, 10, 10);
    SelectAll({a, b, c});
    Form* form = OpenAlign();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->GetCheck(Form::GapsAtEnds), 1);
    EXPECT_EQ(window->GetCheck(Form::LastIsReference), 0);
    const size_t before = Steps();
    form->OnCommand(Form::DistributeHorizontally);
    ExpectBox(b->GetExtents(), 50, 0, 60, 10);
    ExpectBox(a->GetExtents(), 0, 0, 10, 10);
    ExpectBox(c->GetExtents(), 100, 0, 110, 10);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);
    EXPECT_EQ(document->GetSelection().GetCount(), 3) << "the selection as it was";
    EXPECT_EQ(document->GetSelection().GetHead(), a);
    // One undo brings b back to 40, which confirms that the move was a single step.
    Undo();
    ExpectBox(b->GetExtents(), 40, 0, 50, 10);
}

TEST_F(AlignFormTest, AcrossTheLastWithEqualGapsAtBothEndsInTheOrderOfSelection)
{
    kcCadObject* a = AddRectangle(0, 0, 10, 10);
    kcCadObject* b = AddRectangle(40, 0, 20, 10);
    // The last object selected is the area to fill. Its width of 100 less 20 for b and 10 for a
    // leaves 70 for three gaps of 23.33: b starts at 23.33 and a at 66.67, and Y does not change.
    kcCadObject* panel = AddRectangle(0, 50, 100, 20);
    // Picked right to left: b goes first.
    SelectAll({b, a, panel});
    Form* form = OpenAlign();
    ASSERT_NE(form, nullptr);
    Check(*form, Form::LastIsReference, true);
    form->OnCommand(Form::DistributeHorizontally);
    const double gap = 70.0 / 3;
    ExpectBox(b->GetExtents(), gap, 0, gap + 20, 10);
    ExpectBox(a->GetExtents(), 2 * gap + 20, 0, 2 * gap + 30, 10);
    ExpectBox(panel->GetExtents(), 0, 50, 100, 70);
    EXPECT_EQ(document->GetSelection().GetTail(), panel);
}

// Without gaps at the ends, n objects share n - 1 gaps. A single object in the middle has none, so
// there is no place to work out and the command must not record a step.
TEST_F(AlignFormTest, OneObjectWithoutEndGapsIsLeftAloneWithoutAStep)
{
    kcCadObject* a = AddRectangle(0, 0, 10, 10);
    kcCadObject* b = AddRectangle(70, 0, 10, 10);
    kcCadObject* c = AddRectangle(100, 0, 10, 10);
    SelectAll({a, b, c});
    Form* form = OpenAlign();
    ASSERT_NE(form, nullptr);
    Check(*form, Form::GapsAtEnds, false);
    const size_t before = Steps();
    form->OnCommand(Form::DistributeHorizontally);
    ExpectBox(b->GetExtents(), 70, 0, 80, 10);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(document->GetSelection().GetCount(), 3);

    // Vertically with two in the middle and no end gaps: they touch the first and the last.
    kcCadObject* d = AddRectangle(0, 0, 5, 5);
    kcCadObject* e = AddRectangle(0, 40, 5, 5);
    kcCadObject* top = AddRectangle(0, 100, 5, 5);
    // The order of selection decides, not the position: top comes first and a last, so d goes next
    // to top although it lies at the bottom. The ends are the lower edge of top at 100 and the
    // upper edge of a at 10.
    SelectAll({top, d, e, a});
    form->OnCommand(Form::DistributeVertically);
    EXPECT_NEAR(d->GetExtents().max.y, 100, 1e-9);
    EXPECT_NEAR(e->GetExtents().min.y, 10, 1e-9);
}

TEST_F(AlignFormTest, AlignLeftWithShiftMovesTheOthersAsOneGroup)
{
    kcCadObject* a = AddRectangle(20, 0, 10, 10);
    kcCadObject* b = AddRectangle(40, 20, 10, 10);
    kcCadObject* reference = AddRectangle(0, 50, 10, 10);
    // The reference is selected last and gives the left edge, X = 0.
    SelectAll({a, b, reference});
    Form* form = OpenAlign();
    ASSERT_NE(form, nullptr);
    shift = true;
    const size_t before = Steps();
    // With Shift the box around a and b, whose left edge is 20, moves by -20 as a whole, so b goes
    // from 40 to 20. Without Shift, further down, b moves by itself and its own left edge goes to
    // 0.
    form->OnCommand(Form::LeftEdges);
    ExpectBox(a->GetExtents(), 0, 0, 10, 10);
    // Moved with a, keeping its place beside it.
    ExpectBox(b->GetExtents(), 20, 20, 30, 30);
    EXPECT_EQ(Steps(), before + 1);
    shift = false;
    form->OnCommand(Form::LeftEdges);
    ExpectBox(b->GetExtents(), 0, 20, 10, 30);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);

    // Centring on the material (200 x 100) in X only.
    SelectAll({a});
    // The middle of 200 is 100, so an object 10 wide runs from 95 to 105. Y stays at 0 to 10.
    form->OnCommand(Form::CentreMaterialX);
    ExpectBox(a->GetExtents(), 95, 0, 105, 10);
}

TEST_F(AlignFormTest, TheAlignmentToolsBoxTogglesThePreference)
{
    // The preference is set before the form opens, because the box takes its state from it then.
    SetShowAlignmentTools(false);
    Form* form = OpenAlign();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->GetCheck(Form::ShowAlignmentTools), 0);
    // The box is not checked by hand before the command, so the form has to flip the preference
    // itself and not copy the state of the control.
    form->OnCommand(Form::ShowAlignmentTools);
    EXPECT_TRUE(GetShowAlignmentTools());
}

} // namespace
