// The copy forms' places as plain functions, and the block copy form on a job with a 2D view:
// the array's offsets, the enable rule, the clipboard's refusals, grouping, undo and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectGroup.h"
#include "document/kcClipboard.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/BlockCopyForm.h"
#include "forms/drawing/CopyPlacements.h"
#include "forms/drawing/tests/CopyFormFixture.h"
#include "foundation/services/AppProgress.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using copyformtest::CopyFormTest;
using copyformtest::ScriptedProgressWindow;
using Form = BlockCopyForm;

// Three rows of two columns, with steps of 30 across and 40 up. Even rows run left to right and
// odd rows right to left, so row 1 starts at (30, 40), directly above the end of row 0, and each
// offset is one step from the one before. The source's own place, (0, 0), is the first entry.
TEST(CopyPlacements, BlockOffsetsRunInSerpentineOrder)
{
    const std::vector<gePoint2> offsets = BlockCopyOffsets(3, 2, 30, 40);
    const std::vector<gePoint2> expected{{0, 0}, {30, 0}, {30, 40}, {0, 40}, {0, 80}, {30, 80}};
    ASSERT_EQ(offsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(offsets[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(offsets[i].y, expected[i].y) << i;
    }
    // An array without rows yields an empty list, not even the source's place.
    EXPECT_TRUE(BlockCopyOffsets(0, 5, 1, 1).empty());
}

TEST(CopyPlacements, BlockValidity)
{
    // A spacing counts only where there is more than one row or column in its direction. As a
    // centre distance, 0 then puts items on top of each other; as a gap, 0 is valid because the
    // object's own size still separates them. 100000 x 100000 is 10^10 places, more than a 32-bit
    // int holds.
    struct Case {
        int rows, columns;
        bool gaps;
        double x, y;
        bool valid;
    } cases[] = {
        {1, 1, true, 10, 10, false},        // no copy
        {1, 2, false, 0, 10, false},        // two columns stacked
        {2, 1, false, 0, 10, true},         // one column: X spacing unused
        {1, 2, true, 0, 0, true},           // gaps of 0 still place side by side
        {2, 2, false, 10, 0, false},        // rows stacked
        {100000, 100000, true, 1, 1, true}, // counted without overflow
        {1, 2, true, NAN, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBlockCopyValid(c.rows, c.columns, c.gaps, c.x, c.y), c.valid)
            << c.rows << "x" << c.columns << " gaps " << c.gaps << " " << c.x << "," << c.y;
}

TEST(CopyPlacements, CircularStepIsClockwiseAndSharedByItems)
{
    // With the last argument true, the angle is the whole sweep divided by the number of items:
    // 360 / 12 = 30, negative for clockwise. 180 over 4 items gives 45, not 60, so the division is
    // by items and not by the intervals between them.
    EXPECT_DOUBLE_EQ(CircularCopyStep(360, 12, true), -30);
    EXPECT_DOUBLE_EQ(CircularCopyStep(180, 4, true), -45);
    // With false, the angle is already the step, so the 4 items do not divide it.
    EXPECT_DOUBLE_EQ(CircularCopyStep(90, 4, false), -90);
    // A single item has nothing to step to, and an angle as small as 0.0005 counts as none; both
    // give 0.
    EXPECT_DOUBLE_EQ(CircularCopyStep(360, 1, true), 0);
    EXPECT_DOUBLE_EQ(CircularCopyStep(0.0005, 4, false), 0);
    // Without rotation the copy keeps its orientation: a pure translation of the box centre.
    const geMatrix3 moved = CircularCopyTransform(1, -90, {0, 0}, {10, 0}, false);
    const gePoint2 centre = moved * gePoint2{10, 0};
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, -10, 1e-9);
    // The centre goes from (10, 0) to (0, -10), a shift of (-10, -10), so (11, 0) must land on (1,
    // -10). Had the object turned as well, this point would be at (0, -11) and the x difference
    // would be 0.
    const gePoint2 other = moved * gePoint2{11, 0};
    EXPECT_NEAR(other.x - centre.x, 1, 1e-9);
    EXPECT_NEAR(other.y - centre.y, 0, 1e-9);
}

TEST(CopyPlacements, PositionsAlongAVector)
{
    // Even spacing adjusts the distance so that a whole number of intervals fills the length: 100
    // / 35 is about 2.86, which becomes 3 intervals of 33.3, while 100 / 40 = 2.5 becomes 2 of 50.
    // An open vector then gets a copy at its end; a closed one does not, since its end is its
    // start. A count below 1 still gives the one at the start, but a distance of 0 or less gives
    // none.
    struct Case {
        double length;
        bool closed, useDistance;
        double distance;
        bool even;
        int count;
        std::vector<double> expected;
    } cases[] = {
        {100, false, true, 30, false, 0, {0, 30, 60, 90}},
        {100, false, true, 30, true, 0, {0, 100.0 / 3, 200.0 / 3, 100}},
        {100, false, true, 40, true, 0, {0, 50, 100}},
        {100, false, true, 35, true, 0, {0, 100.0 / 3, 200.0 / 3, 100}},
        {100, true, false, 0, false, 4, {0, 25, 50, 75}},
        {100, true, true, 25, true, 0, {0, 25, 50, 75}},
        {100, false, false, 0, false, 1, {0}},
        {100, false, false, 0, false, -3, {0}},
        {100, false, true, 0, true, 0, {}},
        {100, false, true, -5, true, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got =
            CopyPositionsAlong(c.length, c.closed, c.useDistance, c.distance, c.even, c.count);
        // Sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.length << " d " << c.distance << " n " << c.count;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
    }
}

TEST(CopyPlacements, CountsAlongAVectorNeedNoMemory)
{
    const kcCopiesAlong copies = CountCopiesAlong(10000, false, true, 1e-9, false, 0);
    // 10000 / 1e-9 is 10^13 intervals, plus the copy at the start. The count needs 64 bits, and a
    // list of that many positions could not reasonably be built just to learn its size.
    EXPECT_EQ(copies.count, int64_t{10000000000000} + 1);
    EXPECT_DOUBLE_EQ(copies.step, 1e-9);
    // 1 / 1e-300 is far beyond the range of int64_t, so the result is 0 rather than an overflowed
    // conversion.
    EXPECT_EQ(CountCopiesAlong(1, false, true, 1e-300, false, 0).count, 0) << "beyond any count asked for";
}

TEST(CopyPlacements, ManyCopiesAskFirst)
{
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler scope{&boxes};
    // The limit itself passes without a question; one more asks.
    EXPECT_TRUE(ConfirmCopyCount(kCopiesWithoutAsking));
    EXPECT_TRUE(boxes.Boxes().empty());
    boxes.QueueAnswer(IDNO);
    // The cast comes before the multiplication because 100000 * 100000 would overflow an int. The
    // text must show the full count, 9999999999.
    EXPECT_FALSE(ConfirmCopyCount(int64_t{100000} * 100000 - 1));
    boxes.QueueAnswer(IDYES);
    EXPECT_TRUE(ConfirmCopyCount(kCopiesWithoutAsking + 1));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_NE(boxes.Boxes()[0].text.find("9999999999"), std::string::npos);
}

// Drives the form as a user would: fields are typed with their change notifications, Copy is
// pressed through OnCommand, and results are read back from the active layer, the selection and
// the undo history.
class BlockCopyTest : public CopyFormTest {
protected:
    // A 20 x 30 rectangle at the origin, selected, and the form over it.
    Form* OpenOnRectangle()
    {
        source = Add(CreateRectangle(20, 30, {0, 0}, 0));
        Select(source);
        return Open<Form>("BlockCopyForm");
    }
    // Both radios are set so that exactly one is checked before the chosen one's command is sent.
    // Spacings go through std::to_string, which keeps six decimals, so a smaller value would reach
    // the form as 0.
    void SetArray(Form& form, int rows, int columns, bool gaps, double x, double y)
    {
        Type(form, Form::Rows, std::to_string(rows));
        Type(form, Form::Columns, std::to_string(columns));
        window->SetCheck(Form::GapsRadio, gaps ? 1 : 0);
        window->SetCheck(Form::CentresRadio, gaps ? 0 : 1);
        form.OnCommand(gaps ? Form::GapsRadio : Form::CentresRadio);
        Type(form, Form::XSpacing, std::to_string(x));
        Type(form, Form::YSpacing, std::to_string(y));
    }
    // The lower-left corners of the layer's objects, sorted.
    std::vector<std::pair<double, double>> Corners()
    {
        std::vector<std::pair<double, double>> out;
        for (kcCadObject* object : Objects()) {
            const geBox2 box = object->GetExtents();
            // Rounding to thousandths lets the pairs be compared exactly, and sorting makes the
            // result independent of the order in which copies are placed.
            out.emplace_back(std::round(box.min.x * 1000) / 1000, std::round(box.min.y * 1000) / 1000);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }

    // Owned by the layer, not by the test; set anew by each OpenOnRectangle.
    kcCadObject* source = nullptr;
};

TEST_F(BlockCopyTest, GapsAndCentreDistancesPlaceTheArray)
{
    // The same 10 x 10 spacing for 3 rows and 2 columns. As gaps it is added to the 20 x 30
    // rectangle, giving steps of 30 and 40; as centre distances it is the step itself, so the
    // copies overlap.
    struct Case {
        bool gaps;
        std::vector<std::pair<double, double>> corners;
    } cases[] = {
        {true, {{0, 0}, {0, 40}, {0, 80}, {30, 0}, {30, 40}, {30, 80}}},
        {false, {{0, 0}, {0, 10}, {0, 20}, {10, 0}, {10, 10}, {10, 20}}},
    };
    for (const Case& c : cases) {
        Form* form = OpenOnRectangle();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Text(Form::SelectionWidth), "20.0");
        EXPECT_EQ(Text(Form::SelectionHeight), "30.0");
        SetArray(*form, 3, 2, c.gaps, 10, 10);
        ASSERT_TRUE(window->IsControlEnabled(Form::CopyButton));
        const size_t before = UndoCount();
        form->OnCommand(Form::CopyButton);
        EXPECT_EQ(Corners(), c.corners) << "gaps " << c.gaps;
        // The source stays selected with its five copies. The width shown becomes 30 + 20 = 50
        // with gaps and 10 + 20 = 30 with centre distances.
        EXPECT_EQ(document->GetSelection().GetCount(), 6);
        EXPECT_EQ(Text(Form::SelectionWidth), c.gaps ? "50.0" : "30.0") << "the new selection's size";
        EXPECT_EQ(UndoCount(), before + 1);
        ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
        EXPECT_EQ(Objects().size(), 1u) << "one undo removes every copy";
        ClearJob();
    }
}

TEST_F(BlockCopyTest, ZeroCentreDistanceWithSeveralColumnsDisablesCopy)
{
    Form* form = OpenOnRectangle();
    SetArray(*form, 1, 2, false, 0, 10);
    EXPECT_FALSE(window->IsControlEnabled(Form::CopyButton));
    // The command is sent although the button is disabled: the form itself has to refuse it.
    form->OnCommand(Form::CopyButton);
    EXPECT_EQ(Objects().size(), 1u);
    // With one column the X distance of 0 no longer matters, and two rows 10 apart are valid.
    Type(*form, Form::Columns, "1");
    Type(*form, Form::Rows, "2");
    EXPECT_TRUE(window->IsControlEnabled(Form::CopyButton));
}

TEST_F(BlockCopyTest, CountsNeverBelowOne)
{
    Form* form = OpenOnRectangle();
    Type(*form, Form::Rows, "-4");
    // Reading the controls raises -4 to 1 and writes the corrected value back to the field.
    form->UpdateData(true);
    EXPECT_EQ(form->GetRows(), 1);
    EXPECT_EQ(Text(Form::Rows), "1");
    form->OnCommand(Form::ColumnsSpin, utNotify::SpinDown);
    form->OnCommand(Form::ColumnsSpin, utNotify::SpinDown);
    EXPECT_EQ(form->GetColumns(), 1);
    form->OnCommand(Form::ColumnsSpin, utNotify::SpinUp);
    EXPECT_EQ(form->GetColumns(), 2);
    EXPECT_EQ(Text(Form::Columns), "2");
}

TEST_F(BlockCopyTest, ManyCopiesAskAndNoChangesNothing)
{
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler scope{&boxes};
    Form* form = OpenOnRectangle();
    SetArray(*form, 200, 100, true, 1, 1);
    const size_t before = UndoCount();
    boxes.QueueAnswer(IDNO);
    form->OnCommand(Form::CopyButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // 200 x 100 places less the source's own: the question counts only new copies.
    EXPECT_NE(boxes.Boxes()[0].text.find("19999"), std::string::npos);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(BlockCopyTest, FailingFormulaRefusesWithABeep)
{
    Form* form = OpenOnRectangle();
    SetArray(*form, 1, 2, true, 10, 10);
    Type(*form, Form::XSpacing, "10/(2-2)");
    const size_t before = UndoCount();
    form->OnCommand(Form::CopyButton);
    // The count covers the whole test, so typing the division by zero makes no sound; only
    // pressing Copy does.
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(BlockCopyTest, ClipboardAfterwardsHoldsTheSourceAsItWas)
{
    Form* form = OpenOnRectangle();
    SetArray(*form, 1, 3, true, 10, 10);
    form->OnCommand(Form::CopyButton);
    ASSERT_EQ(Objects().size(), 3u);
    // Cleared so that the extents below are those of the pasted objects alone. A width from 0 to
    // 20 shows one rectangle at the source's place, not the array, which reaches 80.
    document->ClearSelection();
    ASSERT_TRUE(document->DoEditPaste(true, true));
    const geBox2 pasted = document->GetSelection().GetExtents();
    EXPECT_NEAR(pasted.min.x, 0, 1e-9);
    EXPECT_NEAR(pasted.max.x, 20, 1e-9);
}

// A refused clipboard once left the old clipboard contents to be pasted into the array.
TEST_F(BlockCopyTest, RefusedClipboardPastesNothing)
{
    kcCadObject* other = Add(CreateRectangle(5, 5, {100, 50}, 0));
    Select(other);
    ASSERT_TRUE(document->CopySelection());
    Form* form = OpenOnRectangle();
    SetArray(*form, 2, 2, true, 10, 10);
    GetMemoryClipboard().refusals = 1; // the copy's one try; the pastes after it would open
    form->OnCommand(Form::CopyButton);
    // The other rectangle and the source; a 2 x 2 array would have added three more.
    EXPECT_EQ(Objects().size(), 2u);
    // The early exit must also close the undo batch and release the busy state.
    EXPECT_EQ(document->GetUndoManager().GetBatchDepth(), 0);
    EXPECT_FALSE(form->IsBusy());
}

TEST_F(BlockCopyTest, GroupCopiesMakesOneGroup)
{
    Form* form = OpenOnRectangle();
    SetArray(*form, 2, 2, true, 10, 10);
    // No command follows the check, so the form has to pick up its state when Copy is pressed.
    window->SetCheck(Form::GroupCheck, 1);
    const size_t before = UndoCount();
    form->OnCommand(Form::CopyButton);
    // The source joins its three copies in the group, which is 20 + 10 + 20 = 50 wide. Copying and
    // grouping share one undo step.
    ASSERT_EQ(Objects().size(), 1u);
    auto* group = dynamic_cast<kcCadObjectGroup*>(Objects().front());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetExtents().width(), 50);
    EXPECT_EQ(UndoCount(), before + 1);
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects().front()->GetExtents().width(), 20) << "the source back alone, ungrouped";
}

TEST_F(BlockCopyTest, CancelAfterTwentyKeepsThoseSelectedInOneStep)
{
    Form* form = OpenOnRectangle();
    // Both start at the values the test rejects, so it fails if the progress callback does not
    // run.
    int busyInLoop = -1;
    bool copyEnabledInLoop = true;
    testsupport::ScopedProgressWindowHooks progress{
        {[&](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            return std::make_unique<ScriptedProgressWindow>(20, [&] {
                busyInLoop = GetWorkingCount();
                copyEnabledInLoop = window->IsControlEnabled(Form::CopyButton);
            });
        }}};
    SetArray(*form, 10, 10, true, 1, 1);
    const size_t before = UndoCount();
    form->OnCommand(Form::CopyButton);
    // 20 of the 99 copies, plus the source.
    EXPECT_EQ(Objects().size(), 21u);
    EXPECT_EQ(document->GetSelection().GetCount(), 21);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_GT(busyInLoop, 0);
    EXPECT_FALSE(copyEnabledInLoop);
    // Cancelling must restore the working count and the button just as a finished copy would.
    EXPECT_EQ(GetWorkingCount(), 0);
    EXPECT_TRUE(window->IsControlEnabled(Form::CopyButton));
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_EQ(Objects().size(), 1u);
}

} // namespace
