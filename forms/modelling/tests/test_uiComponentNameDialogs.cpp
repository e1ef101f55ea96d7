// The two name dialogs on the strict fake window: trimmed names, blank names refused, and Cancel
// making nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/cmComponentTexts.h"
#include "document/KorvaneAppShell.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using modellingtest::ModellingJob;

// Records the message boxes shown.
class Boxes : public MessageHandler {
public:
    // The caption and the parent window are dropped, while text and flags are kept for the tests
    // to compare. Returning IDOK answers the box at once, as if the user had pressed OK, so a form
    // that shows one runs on without waiting.
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned flags) override
    {
        shown.push_back({text, flags});
        return IDOK;
    }
    struct Box {
        std::string text;
        unsigned flags;
    };
    std::vector<Box> shown;
};

// Drives the rename dialog through its whole life on one window: the proposal is shown, three
// blank names are refused in turn, then a padded name is accepted. The refused attempts must leave
// no trace, because the last part goes on with the same dialog.
TEST(ComponentNameDialog, StoresTheTrimmedNameAndRefusesABlankOne)
{
    testsupport::FakeDialogWindow window{uiComponentNameDialog::kTemplateId};
    uiComponentNameDialog dialog("Leaf 1");
    dialog.Attach(&window);
    EXPECT_FALSE(dialog.OnInitDialog()); // it set the focus itself
    EXPECT_EQ(window.GetControlText(uiComponentNameDialog::Name), "Leaf 1");
    EXPECT_EQ(window.focus, uiComponentNameDialog::Name);
    EXPECT_TRUE(window.IsControlEnabled(uiComponentNameDialog::Ok));
    // Each blank is refused in two ways. The edit notification must grey OK, and an OK command
    // sent all the same must still be turned down, so the dialog checks the name itself and
    // doesn't rely on the button's state. The answer 0 means it has not ended with IDOK, and
    // GetName still gives the proposal.
    for (const char* blank : {"", "   ", " \t "}) {
        window.SetControlText(uiComponentNameDialog::Name, blank);
        dialog.OnCommand(uiComponentNameDialog::Name, utNotify::EditChange);
        EXPECT_FALSE(window.IsControlEnabled(uiComponentNameDialog::Ok)) << '"' << blank << '"';
        dialog.OnCommand(uiComponentNameDialog::Ok);
        EXPECT_EQ(dialog.GetEndAnswer(), 0);
        EXPECT_EQ(dialog.GetName(), "Leaf 1");
    }
    // OK must come back to life after having been greyed by the loop above. The padding is taken
    // off only in the stored name: "  Leaf  " ends as "Leaf".
    window.SetControlText(uiComponentNameDialog::Name, "  Leaf  ");
    dialog.OnCommand(uiComponentNameDialog::Name, utNotify::EditChange);
    EXPECT_TRUE(window.IsControlEnabled(uiComponentNameDialog::Ok));
    dialog.OnCommand(uiComponentNameDialog::Ok);
    EXPECT_EQ(dialog.GetEndAnswer(), IDOK);
    EXPECT_EQ(dialog.GetName(), "Leaf");
}

TEST(ComponentNameDialog, EmptyProposalShowsTheWorkingModelName)
{
    testsupport::FakeDialogWindow window{uiComponentNameDialog::kTemplateId};
    uiComponentNameDialog dialog("");
    dialog.Attach(&window);
    dialog.OnInitDialog();
    EXPECT_EQ(window.GetControlText(uiComponentNameDialog::Name), cmComponentText(556));
    // Without this check the comparison above would also pass if the text table gave an empty
    // string, since an empty field would equal it.
    EXPECT_FALSE(cmComponentText(556).empty());
    EXPECT_EQ(window.focus, uiComponentNameDialog::Name);
}

class ComponentNewDialog : public ModellingJob {
protected:
    // Makes the dialog by its class name through the form factory, so the name's registration is
    // tested along with the dialog. Gives null when the factory makes nothing or another type;
    // callers must assert on it before use.
    std::unique_ptr<uiComponentNewDialog> Open()
    {
        kcFormArguments arguments;
        arguments.document = document.get();
        std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiComponentNewDialog", arguments);
        // For a moment two unique_ptrs hold the same object, so the release below must follow
        // directly. When the cast fails, this one is null and the first still owns the form and
        // deletes it.
        std::unique_ptr<uiComponentNewDialog> dialog(dynamic_cast<uiComponentNewDialog*>(made.get()));
        if (!dialog)
            return nullptr;
        (void)made.release();
        dialog->Attach(&window);
        dialog->OnInitDialog();
        return dialog;
    }
    // Belongs to the fixture, so it outlives the dialog that each test holds in a local variable
    // and that keeps a pointer to it.
    testsupport::FakeDialogWindow window{uiComponentNewDialog::kTemplateId};
    Boxes boxes;
    // Must stay below boxes: members are destroyed in reverse order, so the handler is taken away
    // while the recorder it points to still exists.
    testsupport::ScopedMessageHandler handler{&boxes};
};

TEST_F(ComponentNewDialog, ProposesTheLowestFreeNumberAndMakesTheTrimmedNamedComponentSelectedLast)
{
    for (const char* name : {"Component 1", "Component 2", "Component 3"})
        AddComponent(name);
    // Clears the selection first, so that the selected state checked at the end can only come from
    // the dialog.
    models->DeselectAll();
    auto dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window.GetControlText(uiComponentNewDialog::Name), "Component 4");
    EXPECT_EQ(window.GetCheck(uiComponentNewDialog::ModeAdd), 1);
    // Counted after the dialog has opened, so the later comparison covers OK alone: making the
    // component this way must leave the number of undo steps as it was.
    const size_t steps = History().GetUndoCount();
    window.SetControlText(uiComponentNewDialog::Name, "  Leaf  ");
    // The test sets both mode buttons itself, so that just one reads as checked when OK looks at
    // them.
    window.SetCheck(uiComponentNewDialog::ModeAdd, 0);
    window.SetCheck(uiComponentNewDialog::ModeMergeLowest, 1);
    dialog->OnCommand(uiComponentNewDialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    const cmGroupNode& root = models->GetRoot();
    ASSERT_EQ(root.GetCount(), 4u);
    // Three components were there before, so the tail is the fourth, and the name check proves
    // that it is the new one.
    const cmObjectNode* made = root.GetAt(root.GetTailPosition());
    EXPECT_EQ(made->GetName(), "Leaf");
    EXPECT_EQ(made->GetCombineMode(), cmCombineMode::MergeLowest);
    EXPECT_TRUE(made->IsSelected());
    EXPECT_EQ(History().GetUndoCount(), steps);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentNewDialog, BlankNameShowsTheMessageAndStaysOpen)
{
    auto dialog = Open();
    ASSERT_NE(dialog, nullptr);
    window.SetControlText(uiComponentNewDialog::Name, "   ");
    dialog->OnCommand(uiComponentNewDialog::Ok);
    // The answer is still 0 after OK, so the dialog was not accepted. The count of one box shows
    // that the refusal is told once.
    EXPECT_EQ(dialog->GetEndAnswer(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, LoadStringId(uiComponentNewDialog::kTextNameEmpty));
    EXPECT_EQ(boxes.shown[0].flags, 128u);
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
}

TEST_F(ComponentNewDialog, CancelMakesNothing)
{
    auto dialog = Open();
    ASSERT_NE(dialog, nullptr);
    window.SetControlText(uiComponentNewDialog::Name, "Leaf");
    dialog->OnCommand(uiComponentNewDialog::Cancel);
    // Cancel leaves the same 0 as a dialog that has not ended, so the empty root below is what
    // shows that the typed "Leaf" was thrown away.
    EXPECT_EQ(dialog->GetEndAnswer(), 0);
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
}

} // namespace
