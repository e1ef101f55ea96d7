// The missing-layers dialog on the strict fake window, run as loading toolpath templates asks it:
// the preselected choice, OK storing what is checked, Cancel answering the stored choice and
// writing nothing, the names listed once each in order, and the headless answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcTemplateMissingLayers.h"

namespace {

using D = uiTemplateMissingLayersDialog;

// A main frame whose modal loop shows the dialog on a strict window and lets the test play it.
class ModalShell : public IKorvaneAppShell {
public:
    bool HasMainFrame() const override { return frame; }
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        testsupport::FakeDialogWindow window(D::Template());
        dialog.Attach(&window);
        EXPECT_TRUE(dialog.OnInitDialog());
        const int answer = play(window, dialog);
        dialog.Attach(nullptr);
        return answer;
    }
    bool frame = true;
    std::function<int(testsupport::FakeDialogWindow&, utTaskPanelDlg&)> play;
};

class MissingLayersDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        saved = InstallAppShell(&shell);
    }
    void TearDown() override { InstallAppShell(saved); }

    testsupport::ScopedSettings settings;
    ModalShell shell;
    IKorvaneAppShell* saved = nullptr;
};

TEST_F(MissingLayersDialog, OkStoresTheCheckedChoiceAndCancelAnswersTheStoredOne)
{
    std::vector<int> preselected;
    std::vector<std::string> listed;
    struct Case {
        int answer; // the button that closes the dialog
        int check;  // the radio button checked before it
        int choice; // what loading is told
        int stored; // "DefaultOption" afterwards (-1 absent)
    };
    // No default stored: the first button; Cancel answers that and stores nothing; OK stores the
    // checked one, which the next dialog preselects; Cancel then answers it, not the one shown.
    for (const Case& c : {Case{IDCANCEL, D::KeepAll, 0, -1}, Case{IDOK, D::LeaveOut, 1, 1},
                          Case{IDCANCEL, D::KeepAll, 1, 1}, Case{IDOK, D::KeepAll, 2, 2}}) {
        SCOPED_TRACE(c.answer == IDOK ? "OK" : "Cancel");
        shell.play = [&](testsupport::FakeDialogWindow& window, utTaskPanelDlg& dialog) {
            for (int id : {D::CreateLayers, D::LeaveOut, D::KeepAll})
                if (window.GetCheck(id))
                    preselected.push_back(id);
            listed.clear();
            for (int i = 0; i < window.GetCount(D::LayerList); ++i)
                listed.push_back(window.GetItemText(D::LayerList, i));
            for (int id : {D::CreateLayers, D::LeaveOut, D::KeepAll})
                window.SetCheck(id, id == c.check);
            if (c.answer == IDOK)
                (void)dialog.OnCommand(D::Ok);
            return c.answer;
        };
        EXPECT_EQ(AskMissingLayers({"Letters", "Gone", "Border"}), c.choice);
        EXPECT_EQ(ProfileGetInt(kMissingLayersSection, kMissingLayersDefaultKey, -1), c.stored);
        EXPECT_EQ(listed, (std::vector<std::string>{"Letters", "Gone", "Border"}));
    }
    EXPECT_EQ(preselected, (std::vector<int>{D::CreateLayers, D::CreateLayers, D::LeaveOut, D::LeaveOut}));
}

TEST_F(MissingLayersDialog, WithoutAMainFrameLoadingKeepsItsHeadlessAnswer)
{
    shell.frame = false;
    shell.play = [](testsupport::FakeDialogWindow&, utTaskPanelDlg&) {
        ADD_FAILURE() << "no window without a main frame";
        return int(IDOK);
    };
    EXPECT_EQ(AskMissingLayers({"Gone"}), mcMissingLayers::KeepAll);
    ProfileSetInt(kMissingLayersSection, kMissingLayersDefaultKey, mcMissingLayers::LeaveOutTemplates);
    EXPECT_EQ(AskMissingLayers({"Gone"}), mcMissingLayers::LeaveOutTemplates);
}

} // namespace
