// The component-creation form base on the strict fake window over a real job: which component it
// works on, what one step of the history holds, and that nothing it was given is lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "foundation/services/umUndoRedoState.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiComponentCreationForm;
using modellingtest::ModellingJob;

// A form of the base alone, logging its hooks.
class HookForm : public Form {
public:
    // 621 is the string id the form works under. It comes back below as the operation name of the
    // active component and as the name of the step on the history.
    explicit HookForm(KorvaneCadDoc* document) : Form(document, 621) {}
    // Applied here and not left to the base's destructor, where the overrides of this class would
    // no longer be called. The log is still alive at this point, as members go after the body has
    // run.
    ~HookForm() override { Apply(); }
    void OnBeforeApply() override { log.push_back("before apply"); }
    void OnAfterApply() override { log.push_back("after apply"); }
    void OnBeforeCreate() override { log.push_back("before create"); }
    void OnAfterReset() override { log.push_back("after reset"); }
    std::vector<std::string> log;
};

class ComponentCreationForm : public ModellingJob {
protected:
    std::unique_ptr<HookForm> Open()
    {
        auto form = std::make_unique<HookForm>(document.get());
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    std::vector<std::string> TopNames() const
    {
        std::vector<std::string> names;
        const cmGroupNode& root = models->GetRoot();
        // Positions in a group start at 1, so the loop index is moved up by one. Position 0 is not
        // a component.
        for (size_t i = 0; i < root.GetCount(); ++i)
            names.push_back(root.GetAt(i + 1)->GetName());
        return names;
    }

    // Heights in the edit base over a few cells, as a subclass writes them.
    void Paint(float h = 3.0f)
    {
        // Fetched anew on each call and only usable while a component is being edited. The pointer
        // should not be kept across a change of the active component.
        cmMeshModel* base = models->GetEditBaseRelief();
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                base->SetHeight(c, r, h);
    }

    testsupport::FakeDialogWindow window{509};
};

TEST_F(ComponentCreationForm, NothingSelectedMakesTheLowestFreeNumberedComponentLastSelectedAndActive)
{
    // The order matters: the last one added is number 2, so a name made from the last component
    // would be "Component 3", which is taken. The first free number is 4.
    for (const char* name : {"Component 1", "Component 3", "Component 2"})
        AddComponent(name);
    // With nothing selected the form makes a component of its own instead of editing one that is
    // there.
    models->DeselectAll();
    auto form = Open();
    ASSERT_NE(Active(), nullptr);
    EXPECT_FALSE(form->StartFailed());
    EXPECT_EQ(Active()->GetName(), "Component 4");
    EXPECT_EQ(window.GetControlText(Form::Name), "Component 4");
    EXPECT_EQ(Active()->GetCombineMode(), cmCombineMode::Add);
    EXPECT_EQ(window.GetCheck(Form::ModeAdd), 1);
    const cmGroupNode& root = models->GetRoot();
    EXPECT_EQ(root.GetAt(root.GetTailPosition()), Active());
    EXPECT_EQ(Active()->GetOperationName(), LoadStringId(621));
    // Made by the base's own operation: no override of the form is in force while it is built.
    EXPECT_TRUE(form->log.empty());
    Paint();
    form->Apply();
    ASSERT_EQ(models->GetRoot().GetCount(), 4u);
    const cmObjectNode* made = root.GetAt(root.GetTailPosition());
    EXPECT_EQ(made->GetName(), "Component 4");
}

TEST_F(ComponentCreationForm, AllHundredNumbersTakenLeaveTheNameToTheManager)
{
    // Names are all that counts here: empty components are quick to add.
    for (int n = 1; n <= 100; ++n)
        ASSERT_TRUE(models->AddNode(models->NewEmptyInstance("Component " + std::to_string(n)), true, GUID::Null()));
    models->DeselectAll();
    auto form = Open();
    ASSERT_NE(Active(), nullptr);
    // The numbers tried end at 100, so the form does not go on to "Component 101" but leaves the
    // name empty.
    EXPECT_EQ(form->GetComponentName(), "");
    EXPECT_EQ(Active()->GetName(), "");
}

TEST_F(ComponentCreationForm, SelectedComponentIsEditedAndApplyLeavesAtMostOneStepNamedAfterTheForm)
{
    AddComponent("Other");
    cmObjectNode* leaf = AddComponent("Leaf", 2.0f, 10, cmCombineMode::Subtract);
    models->DeselectAll();
    leaf->SetSelected(true);
    // Counted after the components are in place, so that only the form's own steps are compared.
    const size_t before = History().GetUndoCount();
    auto form = Open();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(window.GetControlText(Form::Name), "Leaf");
    EXPECT_EQ(window.GetCheck(Form::ModeSubtract), 1);
    EXPECT_EQ(window.GetCheck(Form::ModeAdd), 0);
    EXPECT_EQ(Active()->GetOperationName(), LoadStringId(621));
    form->Apply();
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Other", "Leaf"}));
    // Nothing changed: the history folds the empty batch away.
    EXPECT_EQ(History().GetUndoCount(), before);
    // Zero means each batch that was opened has been closed. One left open would swallow the steps
    // of whatever comes next.
    EXPECT_EQ(History().GetBatchDepth(), 0);
    // There is no "before create", because the form took up a component that was already selected.
    EXPECT_EQ(form->log, (std::vector<std::string>{"before apply", "after apply"}));

    // Changed heights: one step, named after the form.
    models->DeselectAll();
    // The component is looked up by its position, the second, and not through the earlier pointer,
    // as the edit may have put another node in its place.
    models->GetRoot().GetAt(2)->SetSelected(true);
    // The old form has to go first. In a plain assignment the new one would be opened before the
    // old one's destructor ran, and the Apply in it would end the new edit.
    form.reset();
    form = Open();
    ASSERT_NE(Active(), nullptr);
    // The component was made with a height of 2, so 7 is a real change and the batch is not folded
    // away this time.
    Paint(7.0f);
    form->Apply();
    ASSERT_EQ(History().GetUndoCount(), before + 1);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), 621);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Other", "Leaf"}));
}

TEST_F(ComponentCreationForm, ApplyRenamesToTheTrimmedNameAndABlankOneKeepsTheOld)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"  Leaf  ", "Leaf"}, Case{"   ", "Stem"}, Case{"", "Stem"}}) {
        SCOPED_TRACE(c.typed);
        // Each case starts from an empty job, so a name left over from the one before cannot be
        // mistaken for the result.
        while (models->GetRoot().GetCount() > 0)
            models->DeleteComponentWithId(models->GetRoot().GetHead()->GetId(), false);
        AddComponent("Stem")->SetSelected(true);
        auto form = Open();
        window.SetControlText(Form::Name, c.typed);
        // The typed name is handed over when the field is left, before Apply uses it.
        form->OnCommand(Form::Name, utNotify::KillFocus);
        form->Apply();
        EXPECT_EQ(TopNames(), std::vector<std::string>{c.kept});
        form.reset();
    }
}

TEST_F(ComponentCreationForm, NewComponentAppliesTheFirstAsOneStepAndRebuildsOncePerPress)
{
    auto form = Open();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetName(), "Component 1");
    // Cleared so that the list compared at the end holds only what the presses and the last Apply
    // cause.
    form->log.clear();
    // Each holds heights, so that it stays a component when applied.
    Paint();
    for (const char* expected : {"Component 2", "Component 3"}) {
        const size_t steps = History().GetUndoCount();
        counter->rebuilds = 0;
        form->OnCommand(Form::NewComponentButton);
        // A press both applies the old component and makes a new one, yet the composite is rebuilt
        // once for the two. Rebuilding for each would give 2.
        EXPECT_EQ(counter->rebuilds, 1);
        ASSERT_NE(Active(), nullptr);
        EXPECT_EQ(Active()->GetName(), expected);
        EXPECT_EQ(window.GetControlText(Form::Name), expected);
        // The step of the component applied; the new one's activation pushes none of its own.
        EXPECT_EQ(History().GetUndoCount(), steps + 1);
        Paint();
    }
    form->Apply();
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Component 1", "Component 2", "Component 3"}));
    // Each of the two presses logs three entries, the new component coming after the old one is
    // applied, and the final Apply logs two: eight in all.
    EXPECT_EQ(form->log, (std::vector<std::string>{"before apply", "after apply", "before create", "before apply",
                                                   "after apply", "before create", "before apply", "after apply"}));
}

TEST_F(ComponentCreationForm, ModeImageActsAsItsRadio)
{
    auto form = Open();
    const utTaskPanelDlgImage* image = form->FindImage(Form::ImageMergeHighest);
    ASSERT_NE(image, nullptr);
    // Two pixels inside the corner, so that the press and the release both hit the image.
    const int x = image->rect.left + 2, y = image->rect.top + 2;
    form->OnLButtonDown(x, y);
    form->OnLButtonUp(x, y);
    // The click on the image is posted to the window rather than handled at once, so nothing
    // changes until the posted messages are delivered.
    window.DeliverPosted(*form);
    EXPECT_EQ(Active()->GetCombineMode(), cmCombineMode::MergeHeighest);
    EXPECT_EQ(window.GetCheck(Form::ModeMergeHighest), 1);
    EXPECT_EQ(window.GetCheck(Form::ModeAdd), 0);
    form->UpdateData(true);
    // The index counts from 0 in the order add, subtract, merge highest, so 2 agrees with the
    // radio button set above.
    EXPECT_EQ(form->GetCombineModeIndex(), 2);
    EXPECT_EQ(form->ToolTipAt(x, y), LoadStringId(832));
}

TEST_F(ComponentCreationForm, ResetLeavesNoHeightsAndTheCompositeWithoutTheComponent)
{
    auto form = Open();
    cmMeshModel* base = models->GetEditBaseRelief();
    for (int c = 0; c < 5; ++c)
        base->SetHeight(c, 2, 4.0f);
    models->UpdateCompositeModel(false, false);
    // Without this check the test could pass over a composite that had been empty from the start.
    ASSERT_FALSE(CompositeEmpty());
    form->OnCommand(Form::Reset);
    // Goes over the whole grid and not only the five cells written, so that a reset leaving values
    // elsewhere would be found.
    for (int r = 0; r < base->GetRows(); ++r)
        for (int c = 0; c < base->GetColumns(); ++c)
            ASSERT_TRUE(IsNoDataValue(base->GetHeight(c, r))) << c << ", " << r;
    EXPECT_TRUE(CompositeEmpty());
    EXPECT_EQ(form->log.back(), "after reset");
}

TEST_F(ComponentCreationForm, RefusedActivationHoldsNothingAndPushesNothing)
{
    cmObjectNode* hidden = AddComponent("Hidden");
    AddComponent("Shown");
    models->DeselectAll();
    // A component that is hidden but still selected is what the form would take up, and its
    // activation is refused.
    hidden->SetVisible(false);
    hidden->SetSelected(true);
    const size_t before = History().GetUndoCount();
    auto form = Open();
    EXPECT_TRUE(form->StartFailed());
    EXPECT_FALSE(form->HoldsUndoRecord());
    EXPECT_EQ(Active(), nullptr);
    // The destructor applies once more. After a failed start this too must not push a step or
    // leave a batch open.
    form.reset();
    EXPECT_EQ(History().GetUndoCount(), before);
    EXPECT_EQ(History().GetBatchDepth(), 0);
}

// The merge of several selected components is held with the form; when the edit ends elsewhere
// the merge must still go onto the history, so that it can be undone.
TEST_F(ComponentCreationForm, HeldMergeGoesOntoTheHistoryWhenApplyFindsNoActiveComponent)
{
    AddComponent("A")->SetSelected(true);
    AddComponent("B", 2.0f, 5)->SetSelected(true);
    const size_t before = History().GetUndoCount();
    auto form = Open();
    ASSERT_NE(Active(), nullptr);
    // Opening the form over two selected components merges them, and the record of that merge is
    // not on the history yet: the form holds it.
    ASSERT_TRUE(form->HoldsUndoRecord());
    // Ends the edit behind the form's back, so that the Apply below finds no active component but
    // still has the merge to hand over.
    models->FinishComponentEditing(false);
    form->Apply();
    EXPECT_FALSE(form->HoldsUndoRecord());
    EXPECT_EQ(History().GetUndoCount(), before + 1);
    // Undoing can only bring the two back because the merge is on the history: just one component
    // is left.
    ASSERT_EQ(TopNames().size(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), 621);
}

TEST_F(ComponentCreationForm, EnableControlsLeavesTheBoxesAndTheCloseButtonAlone)
{
    auto form = Open();
    // Disabled by hand beforehand, so the check below proves only that the form did not switch it
    // on. The second half sets the opposite state and checks that it is kept as well.
    window.EnableControl(Form::Close, false);
    form->EnableControls(false);
    for (int id : {Form::Heading, Form::ModeAdd, Form::ModeSubtract, Form::ModeMergeHighest, Form::ModeMergeLowest,
                   Form::NameLabel, Form::Name, Form::Reset, Form::Calculate, Form::NewComponentButton})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    EXPECT_TRUE(window.IsControlEnabled(Form::ComponentBox));
    EXPECT_TRUE(window.IsControlEnabled(Form::ButtonBox));
    EXPECT_FALSE(window.IsControlEnabled(Form::Close));
    window.EnableControl(Form::Close, true);
    form->EnableControls(true);
    EXPECT_TRUE(window.IsControlEnabled(Form::Name));
    EXPECT_TRUE(window.IsControlEnabled(Form::Close));
}

TEST_F(ComponentCreationForm, MoveControlsMovesTheBlockAndItsImagesKeepingSizes)
{
    auto form = Open();
    // These are copies taken before the move. The image's rectangle in particular belongs to the
    // form and changes in place.
    const utRect name = window.GetControlRect(Form::Name);
    const utRect close = window.GetControlRect(Form::Close);
    const utRect image = form->FindImage(Form::ImageAdd)->rect;
    const size_t repaints = window.invalidated.size();
    form->MoveControls(3, -20);
    utRect moved = name;
    moved.Offset(3, -20);
    EXPECT_EQ(window.GetControlRect(Form::Name), moved);
    moved = close;
    moved.Offset(3, -20);
    EXPECT_EQ(window.GetControlRect(Form::Close), moved);
    moved = image;
    moved.Offset(3, -20);
    EXPECT_EQ(form->FindImage(Form::ImageAdd)->rect, moved);
    // The move asks for no repaint of its own, so a caller that moves the block has to see to the
    // drawing.
    EXPECT_EQ(window.invalidated.size(), repaints);
}

TEST(ComponentCreationFormWithoutJob, DoesNothingAndNamesFromTheUnformattedText)
{
    HookForm form(nullptr);
    EXPECT_FALSE(form.StartFailed());
    // Without a document there are no names to compare with, so the number is not filled in and
    // the pattern comes back as it is.
    EXPECT_EQ(form.GetDefaultComponentName(), "Component %d");
    // Neither call may reach for the missing document, and the hooks must stay silent too. The
    // destructor's Apply at the end of the test runs under the same condition.
    form.NewComponent();
    form.ResetComponent();
    EXPECT_TRUE(form.log.empty());
}

} // namespace
