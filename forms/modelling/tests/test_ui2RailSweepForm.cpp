// The two-rail sweep of the selection on the strict fake window over a real job: what the status
// says of the selection, where the sections stand, the pictures of the options, and what becomes
// of a waiting shape.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/cmInstanceNode.h"
#include "forms/modelling/tests/SweepJob.h"
#include "forms/modelling/ui2RailSweepForm.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = ui2RailSweepForm;

// A shell whose modal dialogs answer as the test says, the name dialog with a typed name.
class DialogShell : public IKorvaneAppShell {
public:
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        // The count lets a test tell a dialog that was cancelled from one that was never opened.
        ++shown;
        (void)dialog;
        return answer;
    }
    int answer = IDCANCEL;
    int shown = 0;
};

// Puts the test's own shell in place of the installed one for the length of a test, and provides
// the steps to open the form and to get a swept shape waiting in it.
class TwoRailSelectionForm : public sweeptest::SweepJob {
protected:
    void SetUp() override
    {
        SweepJob::SetUp();
        saved = InstallAppShell(&shell);
    }
    // The form goes first, while the shell, the window and the document it was opened on still
    // exist; the base class ends the job last.
    void TearDown() override
    {
        form.reset();
        InstallAppShell(saved);
        SweepJob::TearDown();
    }
    void Open()
    {
        form = std::make_unique<Form>(document.get());
        // The window is attached before the dialog is initialised, so its controls are there when
        // the form fills them in.
        form->Attach(&window);
        form->OnInitDialog();
    }
    // Two straight rails and a section, swept.
    void Sweep()
    {
        // Needs an open form. Pending mode 0 means that a shape is waiting, and -1 that there is
        // none. A failed ASSERT here leaves only this helper, and the calling test carries on.
        Select({AddRail(5), AddRail(15), AddSection()});
        form->OnCommand(Form::Calculate);
        ASSERT_EQ(form->GetPendingMode(), 0);
        ASSERT_FALSE(form->GetGrid()->IsTransparent());
    }
    float Highest(const cmMeshModel& grid) const
    {
        // Empty cells are skipped, so a grid without any height gives -1e30 and fails every check
        // for a minimum height.
        float highest = -1e30f;
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetColumns(); ++c)
                if (const float h = grid.GetHeight(c, r); h != utFloatGrid::NoValue)
                    highest = std::max(highest, h);
        return highest;
    }

    DialogShell shell;
    IKorvaneAppShell* saved = nullptr;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
    std::unique_ptr<Form> form;
};

TEST_F(TwoRailSelectionForm, StatusSaysWhichPartIsWrong)
{
    Open();
    // The closed square stands where the first rail belongs, so the status must fault the rails
    // while still accepting the section.
    Select({AddSquare(2, 2, 18, 18), AddRail(10), AddSection()});
    const std::string expected = LoadStringId(Form::TextAnalysisFailed) + "\n" + LoadStringId(Form::TextRailsInvalid) +
                                 "\n" + LoadStringId(Form::TextSectionsValid) + "\n";
    EXPECT_EQ(window.GetControlText(Form::Status), expected);
    form->OnCommand(Form::Calculate);
    EXPECT_EQ(form->GetPendingMode(), -1) << "an invalid selection builds nothing";
    EXPECT_TRUE(boxes.Boxes().empty()) << "and says nothing";
}

TEST_F(TwoRailSelectionForm, SectionsStandEvenlyFromStartToEnd)
{
    EXPECT_EQ(Form::SectionPlaces(1), (std::vector<double>{0, 1}));
    // One section and two sections both use the two ends. From three on, section i stands at i /
    // (n - 1), so four stand at 0, 1/3, 2/3 and 1.
    EXPECT_EQ(Form::SectionPlaces(2), (std::vector<double>{0, 1}));
    EXPECT_EQ(Form::SectionPlaces(3), (std::vector<double>{0, 0.5, 1}));
    // The last place is compared exactly, so rounding must not leave it just short of the rail's
    // end.
    EXPECT_EQ(Form::SectionPlaces(4).back(), 1.0);
}

TEST_F(TwoRailSelectionForm, OnePictureOfTheOptionsShows)
{
    EXPECT_EQ(Form::OptionImage(true, true, true), 546);
    EXPECT_EQ(Form::OptionImage(false, false, false), 555);
    EXPECT_EQ(Form::OptionImage(false, true, false), 554);
    Open();
    window.SetCheck(Form::ScaleWithWidth, 0);
    window.SetCheck(Form::StartCap, 1);
    // Setting a check only changes the fake control; the form learns of it through this command
    // and then chooses the picture. With only the start cap set that is 554, the picture for the
    // middle option alone.
    form->OnCommand(Form::StartCap);
    EXPECT_EQ(form->SetImageState(554, 1), 1) << "shown";
    EXPECT_EQ(form->SetImageState(546, 0), 0);
}

TEST_F(TwoRailSelectionForm, ASelectionChangeAsksWhetherToKeepTheShape)
{
    Open();
    Sweep();
    // The answer has to be queued beforehand, because the question is asked while the selection is
    // being cleared.
    boxes.QueueAnswer(IDYES);
    document->ClearSelection();
    ASSERT_EQ(Texts(), std::vector<std::string>{LoadStringId(Form::TextKeepShape)});
    EXPECT_NEAR(Highest(*models->GetEditBaseRelief()), 1.0, 0.1) << "kept in the edit relief";
    EXPECT_EQ(form->GetPendingMode(), -1);
    // No: dropped.
    models->GetEditBaseRelief()->Reset(utFloatGrid::NoValue);
    // The relief was emptied just before, so any height found after the answer No must come from
    // this second sweep and not from the one that was kept.
    Sweep();
    boxes.QueueAnswer(IDNO);
    document->ClearSelection();
    EXPECT_TRUE(models->GetEditBaseRelief()->IsTransparent());
    EXPECT_FALSE(form->IsEditing());
}

TEST_F(TwoRailSelectionForm, AComponentOfTheShape)
{
    Open();
    // The waiting shape is used twice: cancelling must leave it in place, because the second
    // attempt makes its component from the same shape without another sweep.
    Sweep();
    // Cancel in the name dialog makes nothing and the shape keeps waiting.
    const size_t before = models->GetRoot().GetCount();
    EXPECT_FALSE(form->MakeComponentOfShape());
    EXPECT_EQ(shell.shown, 1);
    EXPECT_EQ(models->GetRoot().GetCount(), before);
    EXPECT_EQ(form->GetPendingMode(), 0);
    // With Shift: no dialog, the proposed name.
    shift = true;
    EXPECT_TRUE(form->MakeComponentOfShape());
    // The count is still 1 from the cancelled attempt, so no second dialog was opened.
    EXPECT_EQ(shell.shown, 1);
    ASSERT_EQ(models->GetRoot().GetCount(), before + 1);
    bool named = false;
    cmGroupNode::Position position = models->GetRoot().GetHeadPosition();
    // GetNext moves the position on by itself, and a null node ends the loop.
    while (cmObjectNode* node = models->GetRoot().GetNext(position))
        named = named || node->GetName() == LoadStringId(Form::TextComponentName);
    EXPECT_TRUE(named);
    EXPECT_EQ(form->GetPendingMode(), -1);
}

TEST_F(TwoRailSelectionForm, ExactHeightTakesNoNegativeHeight)
{
    Open();
    window.SetCheck(Form::ExactHeight, 1);
    // The height is typed before the sweep, so it is already in the control when the shape is
    // calculated.
    window.SetControlText(Form::Height, "-3");
    Sweep();
    EXPECT_GT(Highest(*form->GetGrid()), 0.5) << "not turned upside down";
    window.SetControlText(Form::Height, "3 ");
    // The waiting shape takes the new height from the edit notification alone, without another
    // Calculate, and the trailing space must not spoil the number.
    form->OnCommand(Form::Height, utNotify::EditChange);
    EXPECT_NEAR(Highest(*form->GetGrid()), 3.0, 0.1);
}

} // namespace
