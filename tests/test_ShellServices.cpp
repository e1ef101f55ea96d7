// The one face of the program's services: after the start-up a program does (its registrations,
// the shell's services and an open job) every seam that must be filled is, and the installer
// answers what it replaced so that everything goes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcClipboard.h"
#include "foundation/services/ShellServices.h"
#include "foundation/services/utModalDialog.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "program/ProgramClasses.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

using F = ShellSeamFiller;

// The seams of the fillers given whose probe answers filled (or, with filled false, empty).
std::vector<std::string> Seams(std::initializer_list<F> fillers, bool filled)
{
    std::vector<std::string> names;
    for (const ShellSeamProbe& row : ShellSeamTable())
        for (F filler : fillers)
            if (row.filledBy == filler && row.isFilled() == filled)
                names.push_back(row.seam);
    return names;
}

const std::vector<std::string> kNone;

TEST(ShellServices, EverySeamIsFilledAfterTheStartUp)
{
    // Before: the program's registrations have run; of the shell's and the open job's seams only
    // the sandbox's message handler is there (it records every test's boxes).
    RegisterProgramClasses();
    const std::vector<std::string> sandbox{"InstallMessageHandler"};
    EXPECT_EQ(Seams({F::Shell, F::Document}, true), sandbox);
    EXPECT_EQ(Seams({F::Registration, F::Own}, false), kNone);
    {
        testsupport::ShellServicesFake shell;
        KorvaneCadDoc job;
        EXPECT_EQ(Seams({F::Shell, F::Document, F::Registration, F::Own}, false), kNone);

        // The headless answers.
        EXPECT_EQ(ShowMessage("A question", MB_YESNO | MB_DEFBUTTON2), IDNO);
        ASSERT_EQ(shell.messages.Boxes().size(), 1u);
        EXPECT_EQ(shell.messages.Boxes()[0].text, "A question");
        struct Dialog : utModalDialog {
            int GetTemplateId() const override { return 1; }
        } dialog;
        EXPECT_EQ(RunModalDialog(dialog), IDCANCEL);
        EXPECT_EQ(TrackPopupMenu(619, {0, 0}), 0);
        EXPECT_EQ(shell.calls.modalDialogs, 1);
        EXPECT_EQ(shell.calls.popupMenus, 1);
        EXPECT_NE(&GetClipboard(), &GetMemoryClipboard());
    }
    // After: everything the shell and the job filled is put back.
    EXPECT_EQ(Seams({F::Shell, F::Document}, true), sandbox);
    EXPECT_EQ(&GetMessageHandler(), &testsupport::Messages());
    EXPECT_EQ(Seams({F::Registration, F::Own}, false), kNone);
}

TEST(ShellServices, InstallingAnswersWhatWasReplacedAndLeavesUnsetSeamsAlone)
{
    IKorvaneAppShell shell;
    kcMemoryClipboard clipboard;
    testsupport::FakeClock clock(5000, false);
    std::vector<int> menus;
    ShellServices services;
    services.appShell = &shell;
    services.clipboard = static_cast<kcIClipboard*>(&clipboard);
    services.timerHost = static_cast<ITimerHost*>(&clock);
    services.popupMenu = utPopupMenuHook([&](int menu, const utPixelPoint&, const utPopupMenuState& state) {
        menus.push_back(menu);
        return state.checked.empty() ? 0 : state.checked.front();
    });
    const std::string title = GetProductName();

    ShellServices replaced = InstallShellServices(services);
    EXPECT_EQ(&GetAppShell(), &shell);
    EXPECT_EQ(&GetClipboard(), &clipboard);
    EXPECT_EQ(GetTickCountMs(), 5000);
    EXPECT_EQ(TrackPopupMenu(7, {1, 2}, {{33303}, {}, {}}), 33303);
    EXPECT_EQ(menus, std::vector<int>{7});
    // What was there before: none installed (the windowless shell, the in-memory clipboard).
    ASSERT_TRUE(replaced.appShell.IsSet());
    EXPECT_EQ(replaced.appShell.Get(), nullptr);
    ASSERT_TRUE(replaced.clipboard.IsSet());
    EXPECT_EQ(replaced.clipboard.Get(), nullptr);
    ASSERT_TRUE(replaced.timerHost.IsSet());
    EXPECT_EQ(replaced.timerHost.Get(), nullptr);
    ASSERT_TRUE(replaced.popupMenu.IsSet());
    EXPECT_FALSE(replaced.popupMenu.Get());
    // Unset members were neither installed nor answered.
    EXPECT_FALSE(replaced.messageHooks.IsSet());
    EXPECT_FALSE(replaced.jobHooks.IsSet());
    EXPECT_EQ(GetProductName(), title);

    const ShellServices mine = InstallShellServices(std::move(replaced));
    EXPECT_NE(&GetAppShell(), &shell);
    EXPECT_EQ(&GetClipboard(), &GetMemoryClipboard());
    EXPECT_NE(&GetTimerHost(), &clock);
    EXPECT_EQ(TrackPopupMenu(7, {1, 2}, {{33303}, {}, {}}), 0);
    ASSERT_TRUE(mine.appShell.IsSet());
    EXPECT_EQ(mine.appShell.Get(), &shell);
}

} // namespace
