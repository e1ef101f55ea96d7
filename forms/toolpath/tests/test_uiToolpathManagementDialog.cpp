// The toolpath management window on the strict fake window of its template: the all-visible box,
// the move buttons, Apply of the name and notes, the anchoring and the management hooks' window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

using Dialog = uiToolpathManagementDialog;

// Declaration order matters: dialog comes last, so it is destroyed before the window and the
// manager whose addresses it was given. The units scope comes first and outlives them.
struct Management : ::testing::Test {
    // Starts over with count toolpaths named from Profile 0 upward, the first visible of them
    // shown: Fill(4, 1) leaves just Profile 0 visible. A failed ASSERT_TRUE ends Fill but not the
    // test that called it.
    void Fill(int count, int visible)
    {
        manager.RemoveAll();
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(manager.Add(
                std::make_unique<mcToolpath>("Profile " + std::to_string(i), nullptr, mcToolpathPosData(), nullptr)));
        for (int i = 0; i < count; ++i)
            manager.SetVisibleAt(i, i < visible, false);
    }
    void Open()
    {
        dialog = std::make_unique<Dialog>(&manager, 0xF0F0F0);
        dialog->Attach(&window);
        dialog->OnInitDialog();
    }
    // Takes the window away before the members are destroyed. A test that has already reset the
    // dialog skips this.
    ~Management() override
    {
        if (dialog)
            dialog->Attach(static_cast<utIDialogWindow*>(nullptr));
    }
    testsupport::ScopedUnits units{true};
    mcToolpathManager manager;
    testsupport::FakeDialogWindow window{Dialog::Template()};
    std::unique_ptr<Dialog> dialog;
};

TEST_F(Management, TheAllVisibleBoxShowsAllWhileFewerThanHalfShow)
{
    // The check column is the box before the click: 0 with none visible, 1 with all, 2 with some.
    // One of 4 is under half, so the click shows all 4; 2 of 4 is not, so the click hides them.
    struct Case {
        int count, visible, check, visibleAfter;
    } cases[] = {{4, 1, 2, 4}, {4, 2, 2, 0}, {4, 0, 0, 4}, {4, 4, 1, 0}, {1, 0, 0, 1}, {1, 1, 1, 0}};
    Open();
    for (const Case& c : cases) {
        Fill(c.count, c.visible);
        // The dialog was opened on an empty manager and is kept for all cases, so the box is
        // brought in line with the refilled list before it is read.
        dialog->UpdateVisibilityBox();
        EXPECT_EQ(window.GetCheck(Dialog::kAllVisible), c.check) << c.visible << " of " << c.count;
        dialog->OnCommand(Dialog::kAllVisible);
        EXPECT_EQ(manager.CountVisible(), c.visibleAfter) << c.visible << " of " << c.count;
        EXPECT_EQ(window.GetCheck(Dialog::kAllVisible), c.visibleAfter ? 1 : 0);
    }
}

TEST_F(Management, MoveButtonsFollowTheCurrentToolpathAndTheListIsTheManagers)
{
    Fill(3, 3);
    manager.SetCurrent(0, false);
    Open();
    EXPECT_EQ(Dialog::Instance(), dialog.get());
    EXPECT_EQ(dialog->ToolpathList().RowCount(), 3);
    EXPECT_EQ(dialog->ToolpathList().GetBackgroundColour(), 0xFFFFFFu);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kUp));
    EXPECT_TRUE(window.IsControlEnabled(Dialog::kDown));
    EXPECT_EQ(window.GetControlText(Dialog::kName), "Profile 0");
    // Profile 0 goes from index 0 to 1 and stays current, so Up comes on: there is now a toolpath
    // above it.
    dialog->OnCommand(Dialog::kDown);
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "Profile 0");
    EXPECT_EQ(dialog->ToolpathList().Rows()[1].name, "Profile 0");
    EXPECT_TRUE(window.IsControlEnabled(Dialog::kUp));
    // No call to the dialog follows: the buttons and the name must follow the manager's change by
    // themselves. Index 2 is the last of 3, so Down goes off.
    manager.SetCurrent(2, false);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kDown));
    EXPECT_EQ(window.GetControlText(Dialog::kName), "Profile 2");
    dialog.reset();
    EXPECT_EQ(Dialog::Instance(), nullptr);
}

TEST_F(Management, ApplyRenamesUnlessTheNameIsTakenAndStoresTheNotesUnlessItIsEmpty)
{
    // The name and notes columns are what toolpath 0 holds after Apply. PROFILE 1 differs from the
    // other toolpath's name in case alone, so it is refused while the notes are stored. Blanks
    // count as an empty name, which holds back the notes too. Outside loses its surrounding
    // blanks.
    struct Case {
        const char* typed;
        bool applyEnabled;
        const char* name;
        const char* notes;
    } cases[] = {
        {"PROFILE 1", false, "Profile 0", "new notes"},
        {"  ", false, "Profile 0", "old notes"},
        {" Outside ", true, "Outside", "new notes"},
    };
    for (const Case& c : cases) {
        Fill(2, 2);
        manager.SetCurrent(0, false);
        manager.SetToolpathNotes(manager.GetToolpath(0)->GetId(), "old notes");
        Open();
        EXPECT_FALSE(window.IsControlEnabled(Dialog::kApply));
        window.SetControlText(Dialog::kName, c.typed);
        // The dialog learns of the typed text through this notification, which the test sends
        // itself.
        dialog->OnCommand(Dialog::kName, utNotify::EditChange);
        EXPECT_EQ(window.IsControlEnabled(Dialog::kApply), c.applyEnabled) << c.typed;
        window.SetControlText(Dialog::kNotes, "new notes");
        dialog->OnCommand(Dialog::kNotes, utNotify::EditChange);
        // Edited notes turn Apply on even when the name typed before them is refused.
        EXPECT_TRUE(window.IsControlEnabled(Dialog::kApply));
        dialog->OnCommand(Dialog::kApply);
        EXPECT_EQ(manager.GetToolpath(0)->GetName(), c.name) << c.typed;
        // The field shows the stored name after Apply, so a refused text is replaced by the old
        // name.
        EXPECT_EQ(window.GetControlText(Dialog::kName), c.name) << c.typed;
        EXPECT_EQ(manager.GetToolpath(0)->GetNotes(), c.notes) << c.typed;
        EXPECT_EQ(manager.GetToolpath(1)->GetName(), "Profile 1");
        // The same window serves the next case, so this dialog lets go of it before it is
        // destroyed.
        dialog->Attach(static_cast<utIDialogWindow*>(nullptr));
        dialog.reset();
    }
}

TEST_F(Management, WithoutACurrentToolpathTheDetailsAreEmptyAndOff)
{
    Open();
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kName));
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kApply));
    EXPECT_EQ(window.GetControlText(Dialog::kName), "");
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kUp));
    EXPECT_FALSE(window.IsControlEnabled(Dialog::kDown));
    // Apply must do no harm when there is no current toolpath to write to.
    dialog->OnCommand(Dialog::kApply);
    EXPECT_EQ(window.GetCheck(Dialog::kAllVisible), 0);
}

TEST_F(Management, ResizingKeepsTheAnchorsAndStopsAtTheMinimum)
{
    Open();
    const utRect client = window.GetClientRect();
    const utRect list = window.GetControlRect(Dialog::kList);
    const utRect apply = window.GetControlRect(Dialog::kApply);
    const utRect heading = window.GetControlRect(Dialog::kHeading);
    window.Resize(client.Width() + 40, client.Height() + 30);
    // The dialog is told the new size only after the window has it, since the anchoring works from
    // the resized window.
    dialog->OnSize(client.Width() + 40, client.Height() + 30);
    // The list is anchored on all four sides, so it grows by 40 and 30 with its top left corner
    // fixed. Apply keeps its size and moves by the same amounts; the heading stays put.
    utRect grown = list;
    grown.right += 40;
    grown.bottom += 30;
    EXPECT_EQ(window.GetControlRect(Dialog::kList), grown);
    utRect moved = apply;
    moved.Offset(40, 30);
    EXPECT_EQ(window.GetControlRect(Dialog::kApply), moved);
    EXPECT_EQ(window.GetControlRect(Dialog::kHeading), heading);
    EXPECT_EQ(dialog->MinimumSize(), std::make_pair(180, 380));
}

TEST(ManagementHooks, TheRegisteredMakeBuildsTheDialogOnlyForItsTemplate)
{
    RegisterToolpathForms();
    ASSERT_TRUE(GetToolpathManagementHooks().make);
    mcToolpathManager manager;
    // A missing manager and a template other than 423 each give no window.
    EXPECT_EQ(MakeToolpathManagementWindow(nullptr, 0, 423), nullptr);
    EXPECT_EQ(MakeToolpathManagementWindow(&manager, 0, 422), nullptr);
    std::unique_ptr<uiIToolpathManagementWindow> window = MakeToolpathManagementWindow(&manager, 0, 423);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(uiToolpathManagementDialog::Instance(), nullptr);
    EXPECT_FALSE(window->IsShown());
    window.reset();
    EXPECT_EQ(uiToolpathManagementDialog::Instance(), nullptr);
}

} // namespace
