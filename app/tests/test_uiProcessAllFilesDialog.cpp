// The batch dialog over the real application and real job files on disk, with the fake clock: its
// three steps per file, each waiting for an idle pass, the log, the abort and the single instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/KorvaneApp.h"
#include "app/tests/AppTexts.h"
#include "app/tests/ShellFakes.h"
#include "app/uiProcessAllFilesDialog.h"
#include "document/KorvaneCadDoc.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

using Dialog = uiProcessAllFilesDialog;

// The shell and clock fakes stand before the application, so they are built before it and still
// exist when TearDown takes it down.
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Text 913 is pinned here because one test compares the message box of an empty folder
        // with it word for word.
        apptest::UseTexts({{913, "No folder"}});
        app = std::make_unique<KorvaneApp>();
        folder = testsupport::FreshFolder("batch");
    }
    void TearDown() override
    {
        // A dialog shown through the command is built from *app and outlives the test body, so it
        // must go before the application does.
        DestroyProcessAllFilesDialog();
        app.reset();
        apptest::UseEnglishTexts();
    }
    // A job written by our writer, closed again.
    std::string Job(const char* name)
    {
        const std::string path = (folder / name).string();
        app->NewJob();
        app->GetJobMaterialBlock().SetBlock(true, 300, 200, 20, 0, {0, 0}, 0);
        EXPECT_TRUE(app->GetActiveDocument()->SaveJobFile(path, "Calvora", true, true));
        app->GetActiveDocument()->SetModifiedFlag(false);
        EXPECT_TRUE(app->CloseActiveJob(true));
        // Work that closing the job posted runs now, so that none of it is left over for the batch
        // under test.
        app->GetRouter().RunPosted();
        return path;
    }
    std::string Damaged(const char* name)
    {
        // The name has a job's extension, so the batch takes the file up and meets the failure
        // only when it opens it.
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << "not a job file at all";
        return path;
    }
    // Idle passes and clock ticks until the batch ends (at most `steps` of each).
    void RunBatch(Dialog& dialog, int steps = 100)
    {
        // A step needs an idle pass first and a tick after it, hence this order. The bound keeps a
        // batch that does not end from hanging the test; the checks after the call then fail
        // instead.
        for (int i = 0; i < steps && dialog.IsRunning(); ++i) {
            app->RunIdle();
            clock.Advance(1000);
        }
    }

    testsupport::ShellServicesFake shell;
    testsupport::FakeClock clock;
    std::unique_ptr<KorvaneApp> app;
    std::filesystem::path folder;
};

TEST_F(Batch, AFileThatCannotBeOpenedIsLoggedAndSkippedAndEachStepWaitsForAnIdlePass)
{
    const std::string a = Job("a.kjb3d"), b = Damaged("b.kjb3d"), c = Job("c.kjb3d");
    std::ofstream(folder / "notes.txt") << "not a job";
    Dialog dialog(*app);
    dialog.SetFolder(folder.string());
    dialog.Start();
    ASSERT_TRUE(dialog.IsRunning());
    EXPECT_EQ(app->GetBatchFlag(), 1);

    // No idle pass since the start: the ticks do nothing.
    app->SetIdleReached(0);
    clock.Advance(5000);
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    EXPECT_EQ(dialog.GetLog(), "");
    // Idle: the first job opens; the next step waits for the next idle pass.
    app->RunIdle();
    clock.Advance(1000);
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    EXPECT_EQ(app->GetActiveDocument()->GetPathName(), a);
    // This tick comes without a new idle pass, so the batch stays where it is: only the waiting
    // timer runs.
    clock.Advance(1000);
    EXPECT_EQ(dialog.RunningTimers(), std::vector<int>{Dialog::kTimerWait});

    RunBatch(dialog);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    // The failed file has its prefix and path in the log but is left out of the total: three files
    // taken up, two processed.
    EXPECT_EQ(dialog.GetLog(),
              a + "\r\n" + Dialog::kFailedToOpen + b + "\r\n" + c + "\r\n" + "   ***** Processed 2 Files *****\r\n");
    EXPECT_EQ(dialog.GetProcessedCount(), 2);
    EXPECT_EQ(app->GetBatchFlag(), 0);
    EXPECT_TRUE(dialog.RunningTimers().empty());
}

TEST_F(Batch, ADamagedLastFileStillEndsTheBatch)
{
    // Nothing follows z, so here the end of the batch has to come from the failure itself, not
    // from closing a last job.
    const std::string a = Job("a.kjb3d"), z = Damaged("z.kjb3d");
    Dialog dialog(*app);
    dialog.SetFolder(folder.string());
    dialog.Start();
    RunBatch(dialog);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(app->GetBatchFlag(), 0) << "every later job's notes would stay hidden";
    EXPECT_TRUE(dialog.RunningTimers().empty());
    EXPECT_EQ(dialog.GetLog(),
              a + "\r\n" + Dialog::kFailedToOpen + z + "\r\n" + "   ***** Processed 1 Files *****\r\n");
    // Cancel now closes the dialog, as it does when idle.
    bool closed = false;
    dialog.onClose = [&] { closed = true; };
    dialog.Cancel();
    EXPECT_TRUE(closed);
}

TEST_F(Batch, CancelDuringABatchLetsTheCurrentFileCloseFirst)
{
    Job("a.kjb3d");
    Job("b.kjb3d");
    Job("c.kjb3d");
    Dialog dialog(*app);
    bool closed = false;
    dialog.onClose = [&] { closed = true; };
    dialog.SetFolder(folder.string());
    dialog.Start();
    app->RunIdle();
    // One idle pass and one tick open a.kjb3d; the other two files have not been started.
    clock.Advance(1000);
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    dialog.Cancel();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dialog.IsAbortRequested());
    EXPECT_NE(app->GetActiveDocument(), nullptr) << "the current file is not dropped at once";
    RunBatch(dialog);
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    const std::string& log = dialog.GetLog();
    // The total comes straight after the abort text and counts a.kjb3d, which was still closed in
    // the normal way; b and c were not taken up.
    EXPECT_NE(log.find(std::string(Dialog::kAborted) + "   ***** Processed 1 Files *****\r\n"), std::string::npos)
        << log;
    EXPECT_FALSE(dialog.IsAbortRequested());
    EXPECT_EQ(app->GetBatchFlag(), 0);
    // It can be started again, and Cancel while idle closes it.
    dialog.Cancel();
    EXPECT_TRUE(closed);
}

TEST_F(Batch, AnEmptyFolderIsRefusedAndAFolderWithoutJobsStartsNothing)
{
    testsupport::FakeDialogWindow window(Dialog::Template());
    Dialog dialog(*app);
    dialog.Attach(&window);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.OnCommand(Dialog::kOk));
    EXPECT_EQ(apptest::BoxTexts(shell.messages), std::vector<std::string>{"No folder"});
    EXPECT_FALSE(dialog.IsRunning());

    window.SetControlText(Dialog::kFolder, folder.string());
    EXPECT_TRUE(dialog.OnCommand(Dialog::kOk));
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(app->GetBatchFlag(), 0);
    // Still the one box from the empty folder: a folder without jobs is passed over without a
    // message.
    EXPECT_EQ(shell.messages.Boxes().size(), 1u);
}

TEST_F(Batch, TheCommandMakesOneDialogAndAFreshOneAfterCancelClosedIt)
{
    Dialog& first = ShowProcessAllFilesDialog(*app);
    EXPECT_EQ(&ShowProcessAllFilesDialog(*app), &first);
    EXPECT_EQ(GetProcessAllFilesDialog(), &first);
    first.SetFolder("/a/folder/kept");
    // Cancel on an idle dialog also takes down the shared instance, so `first` is not used from
    // here on.
    first.Cancel();
    EXPECT_EQ(GetProcessAllFilesDialog(), nullptr);
    Dialog& second = ShowProcessAllFilesDialog(*app);
    ASSERT_EQ(GetProcessAllFilesDialog(), &second);
    // The folder tells the two dialogs apart; their addresses could not, since a new object may
    // get the old one's place.
    EXPECT_EQ(second.GetFolder(), "") << "a fresh dialog";
    second.SetFolder(folder.string());
    second.Start();
    EXPECT_FALSE(second.IsRunning()) << "no job files there";
}

} // namespace
