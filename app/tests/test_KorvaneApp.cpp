// The application object over a recording main window: start-up as named steps, the command line's
// job (a damaged one leaves the start page), files that cannot be read, the job life cycle (the save question, a failed save, the job setup form, the 3D view), the
// repost of a command after the drawing form is gone, the idle pass and the busy edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/KorvaneApp.h"
#include "app/tests/AppTexts.h"
#include "app/tests/ShellFakes.h"
#include "app/uiLayerManagementDialog.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "foundation/services/AppProgress.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

using Toolbox = MainFrame::Toolbox;

// Runs the real application object over a fake window and fake toolboxes. SetUp only installs the
// factories; nothing starts until a test calls Start, so a test can save a job file or replace a
// factory first.
class App : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::UseTexts();
        app = std::make_unique<KorvaneApp>();
        // The application owns the window and the fixture keeps a plain pointer to it. That
        // pointer stays null until start-up calls this factory.
        app->SetWindowFactory([this](KorvaneApp&) {
            auto made = std::make_unique<apptest::FakeFrameWindow>();
            window = made.get();
            return made;
        });
        // Runs when the frame is made. The frame takes ownership of each toolbox, while the array
        // keeps plain pointers indexed by the enum's value, so those values must stay below the
        // array's size of 4.
        app->SetFrameSetup([this](MainFrame& frame) {
            for (auto [which, name] :
                 {std::pair{Toolbox::StartPage, "start"}, std::pair{Toolbox::Drawing, "drawing"},
                  std::pair{Toolbox::Modelling, "modelling"}, std::pair{Toolbox::Toolpaths, "toolpaths"}}) {
                auto toolbox = std::make_unique<apptest::FakeToolbox>(name, &log);
                toolboxes[static_cast<int>(which)] = toolbox.get();
                frame.SetToolbox(which, std::move(toolbox));
            }
            frame.SetGroupBuilder([this](Toolbox which, KorvaneAppToolbox& toolbox) {
                // The cast holds because the toolboxes given to the frame above are fakes. The
                // logged line lets a test tell whether a refused close rebuilt a toolbox.
                log.push_back("build " + static_cast<apptest::FakeToolbox&>(toolbox).name);
                (void)which;
            });
        });
    }
    // The application goes first, because its toolboxes write to the log, which is declared after
    // it and would otherwise be destroyed before it. The form factory and the texts are set
    // outside the fixture, so they are put back for the next test.
    void TearDown() override
    {
        app.reset();
        InstallSheetFormFactory({});
        apptest::UseEnglishTexts();
    }
    bool Start(std::vector<std::string> arguments = {})
    {
        // The program's name takes the first place, as in a real argument list. It is inserted
        // before the pointers are collected, since a later change to the vector could leave them
        // dangling.
        arguments.insert(arguments.begin(), "calvora");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        return app->InitInstance(static_cast<int>(argv.size()), argv.data());
    }
    // Usable only after Start, which fills the array through the frame setup.
    apptest::FakeToolbox& Box(Toolbox which) { return *toolboxes[static_cast<int>(which)]; }
    // A job saved with a material block (or with none), then closed.
    std::string SavedJob(const char* name, bool withBlock = true)
    {
        const std::string path = (testsupport::FreshFolder("jobs") / name).string();
        // Works before Start as well as after it, so a test can prepare a file for the command
        // line.
        app->NewJob();
        if (withBlock)
            app->GetJobMaterialBlock().SetBlock(true, 300, 200, 20, 0, {0, 0}, 0);
        else
            app->GetJobMaterialBlock() = mcMaterialBlock();
        EXPECT_TRUE(app->GetActiveDocument()->SaveJobFile(path, "Calvora", true, true));
        // Without this the close below could ask its save question and stop the helper.
        app->GetActiveDocument()->SetModifiedFlag(false);
        EXPECT_TRUE(app->CloseActiveJob(true));
        // Runs the commands that making and closing the job left in the queue, then the log and
        // boxes are emptied, so the test that follows sees only its own effects.
        app->GetRouter().RunPosted();
        log.clear();
        shell.messages.Clear();
        return path;
    }
    std::vector<std::string> Boxes() const { return apptest::BoxTexts(shell.messages); }

    testsupport::ShellServicesFake shell;
    std::unique_ptr<KorvaneApp> app;
    apptest::FakeFrameWindow* window = nullptr;
    apptest::FakeToolbox* toolboxes[4] = {};
    std::vector<std::string> log;
};

TEST(AppSteps, StartUpIsThirtySevenNamedStepsOfWhichSomeAreSkipped)
{
    // Numbers run from 1 in table order. Six of the 37 steps are marked as skipped, which leaves
    // 31 to run.
    const auto steps = KorvaneApp::StartupSteps();
    ASSERT_EQ(steps.size(), 37u);
    std::vector<int> skipped;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, static_cast<int>(i) + 1);
        EXPECT_FALSE(steps[i].name.empty());
        if (steps[i].skipped)
            skipped.push_back(steps[i].number);
    }
    EXPECT_EQ(skipped, (std::vector<int>{2, 3, 4, 5, 6, 16}));
}

TEST_F(App, StartingWithoutAFileMakesNoJobAndShowsTheStartPage)
{
    ASSERT_TRUE(Start());
    // The expected run is derived from the table, so adding a step needs a change in the step test
    // above but not here.
    std::vector<int> expected;
    for (const KorvaneStartupStep& step : KorvaneApp::StartupSteps())
        if (!step.skipped)
            expected.push_back(step.number);
    EXPECT_EQ(app->GetStepsRun(), expected);
    EXPECT_EQ(app->GetFailedStep(), 0);
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->IsStartPageMode());
    EXPECT_TRUE(window->shown);
    EXPECT_TRUE(window->views.empty());
    EXPECT_EQ(app->GetDefaultMachine()->Name, "Router 4x8");
    // The cast is needed for the comparison: the interface is a base of the application and need
    // not share its address.
    EXPECT_EQ(&GetAppShell(), static_cast<IKorvaneAppShell*>(app.get()));
    EXPECT_EQ(GetJobMaterialBlock(), &app->GetJobMaterialBlock());
    EXPECT_TRUE(Boxes().empty());

    // The toolpath toolbox alone is enabled and disabled through the toolbox hooks.
    window->log.clear();
    EnableToolpathToolbox(false);
    EnableToolpathToolbox(true);
    EXPECT_EQ(window->log, (std::vector<std::string>{"disable 4003", "enable 4003"}));
    EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(App, ADamagedJobFileOnTheCommandLineLeavesTheProgramAtItsStartPage)
{
    const std::string good = SavedJob("good.kjb3d");
    const std::string damaged = (std::filesystem::path(good).parent_path() / "damaged.kjb3d").string();
    std::filesystem::copy_file(good, damaged);
    {
        // The compound file's directory and streams overwritten from the middle on.
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // The junk is sized as the whole minus the half, so an odd length comes out right: of 5
        // bytes 2 stay and 3 are overwritten. The file keeps its length and its beginning, so it
        // fails on its contents and not at first sight. The scope closes it before start-up reads
        // it.
        const auto size = std::filesystem::file_size(damaged);
        file.seekp(static_cast<std::streamoff>(size / 2));
        const std::string junk(size - size / 2, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // A file that fails to open does not fail start-up: it still returns true, records no failed
    // step and runs on to step 37.
    EXPECT_TRUE(Start({damaged}));
    EXPECT_EQ(app->GetFailedStep(), 0);
    EXPECT_EQ(app->GetStepsRun().back(), 37) << "start-up goes on";
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->IsStartPageMode());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(damaged), std::string::npos) << Boxes()[0];
}

TEST_F(App, AFileThatCannotBeReadLeavesTheOpenJobAsItWas)
{
    ASSERT_TRUE(Start());
    const std::filesystem::path folder = testsupport::FreshFolder("unreadable");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before they are opened below.
    std::ofstream(folder / "junk.kjb3d") << "not a job file";
    std::ofstream(folder / "empty.kjb3d");
    std::ofstream(folder / "picture.png") << "not a picture either";
    app->NewJob();
    KorvaneCadDoc* document = app->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    // A modified job makes the order visible: were the open job closed before the new file was
    // read, the save question would appear among the boxes.
    document->SetModifiedFlag(true);
    for (const char* name : {"missing.kjb3d", "junk.kjb3d", "empty.kjb3d", "picture.png", ""}) {
        SCOPED_TRACE(name);
        shell.messages.Clear();
        // The empty name stands for the folder itself, a path that exists but is no file.
        const std::string path = *name ? (folder / name).string() : folder.string();
        // The null result speaks of the file asked for, not of the application, whose open job is
        // still active.
        EXPECT_EQ(app->OpenDocumentFile(path), nullptr);
        EXPECT_EQ(app->GetActiveDocument(), document);
        EXPECT_TRUE(document->IsModified());
        ASSERT_EQ(Boxes().size(), 1u) << "the file's message, and no save question";
        EXPECT_EQ(Boxes()[0].find("Save changes"), std::string::npos) << Boxes()[0];
    }
}

TEST_F(App, AJobFileOnTheCommandLineOpensInJobMode)
{
    const std::string path = SavedJob("job.kjb3d");
    ASSERT_TRUE(Start({path}));
    KorvaneCadDoc* document = app->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_FALSE(app->GetMainFrame()->IsStartPageMode());
    ASSERT_EQ(window->views.size(), 1u);
    // Opening a job makes just the 2D view; the 3D one waits until something asks for it.
    EXPECT_EQ(window->views.begin()->second.kind, MainFrameViewKind::View2d);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{path});
    EXPECT_TRUE(Box(Toolbox::Drawing).shown.empty()) << "the job has its material block: no job setup form";
    const std::vector<int> posted = app->GetRouter().Posted();
    // The command is checked in the queue and not by its effect, because Start does not run posted
    // commands.
    EXPECT_NE(std::find(posted.begin(), posted.end(), KorvaneApp::kCommandShowStartPageOrJob), posted.end());

    // Closing the job brings the start page back and its view goes.
    ASSERT_TRUE(app->CloseActiveJob(true));
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->IsStartPageMode());
    EXPECT_TRUE(window->views.empty());
}

TEST_F(App, AJobFileWithoutAMaterialBlockOpensTheJobSetupForm)
{
    const std::string path = SavedJob("blockless.kjb3d", false);
    int made = 0;
    // Must be installed before Start, because start-up itself opens the file and asks for the
    // form. The form has to receive the application's own material block, not a copy, or its edits
    // would be lost.
    InstallSheetFormFactory([&](mcMaterialBlock* block) {
        EXPECT_EQ(block, &app->GetJobMaterialBlock());
        ++made;
        return std::make_unique<apptest::FakeForm>();
    });
    ASSERT_TRUE(Start({path}));
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(Box(Toolbox::Drawing).shown.size(), 1u);
    // The numbers are those the form was shown with in the toolbox.
    EXPECT_EQ(Box(Toolbox::Drawing).shown[0], (apptest::FakeToolbox::Shown{595, 158, 595}));
    EXPECT_TRUE(Box(Toolbox::Drawing).HasForm());
}

TEST_F(App, CancelInTheSaveQuestionKeepsTheJobOpenAndModified)
{
    ASSERT_TRUE(Start());
    const std::string other = SavedJob("other.kjb3d");
    app->NewJob();
    KorvaneCadDoc* document = app->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);
    // Start-up and the new job may have logged builds already; clearing them leaves only the one
    // caused by the refused close.
    log.clear();
    // The fake takes the queued answer for the next question, so it must be queued before the call
    // that asks.
    shell.messages.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(app->CloseActiveJob(true));
    EXPECT_EQ(app->GetActiveDocument(), document);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(log, std::vector<std::string>{"build drawing"}) << "the drawing toolbox is rebuilt";
    ASSERT_EQ(shell.messages.Boxes().size(), 1u);
    EXPECT_EQ(shell.messages.Boxes()[0].text, "Save changes to Untitled?");
    // The mask leaves only the bits for the button set, so an icon added to the box would not
    // matter.
    EXPECT_EQ(shell.messages.Boxes()[0].flags & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));

    // Opening another job asks the same and keeps this one.
    shell.messages.QueueAnswer(IDCANCEL);
    EXPECT_EQ(app->OpenDocumentFile(other), nullptr);
    EXPECT_EQ(app->GetActiveDocument(), document);
    // The answer queued above was used up by the open, so this question gets the fake's own reply,
    // which counts as a cancel too.
    EXPECT_FALSE(app->SaveAllModified()) << "nor does the program end"; // answered cancel
    EXPECT_EQ(app->GetActiveDocument(), document);

    shell.messages.QueueAnswer(IDNO);
    // Answering No gives up the changes: the call succeeds and the job is gone.
    EXPECT_TRUE(app->SaveAllModified());
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
}

TEST_F(App, AFailedSaveKeepsTheJob)
{
    ASSERT_TRUE(Start());
    app->NewJob();
    KorvaneCadDoc* document = app->GetActiveDocument();
    document->SetModifiedFlag(true);
    log.clear();
    shell.messages.QueueAnswer(IDYES); // the job has no file: Save As, whose dialog is cancelled
    // Answering Yes is not enough to close. The save has to succeed, and a cancelled Save As is
    // treated like a cancelled question: the job stays, and the drawing toolbox is rebuilt.
    EXPECT_FALSE(app->CloseActiveJob(true));
    EXPECT_EQ(app->GetActiveDocument(), document);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(log, std::vector<std::string>{"build drawing"});
}

// A saved layout's layer management form comes back for the open job and goes with it.
TEST_F(App, TheLayoutsLayerManagementFormServesTheOpenJob)
{
    ASSERT_TRUE(Start());
    app->CreateLayerManagementWindow({0, 0, 200, 400}, true);
    EXPECT_EQ(uiLayerManagementDialog::Instance(), nullptr) << "no job, no form";
    app->NewJob();
    app->CreateLayerManagementWindow({0, 0, 200, 400}, false);
    ASSERT_NE(uiLayerManagementDialog::Instance(), nullptr);
    // The form works on the job's own layer manager and not on a copy, which is why it has to go
    // when the job closes.
    EXPECT_EQ(uiLayerManagementDialog::Instance()->GetManager(), &app->GetActiveDocument()->GetLayers());
    ASSERT_TRUE(app->CloseActiveJob(true));
    EXPECT_EQ(uiLayerManagementDialog::Instance(), nullptr);
}

TEST_F(App, TheThreeDViewIsMadeOnlyWhenAskedFor)
{
    ASSERT_TRUE(Start());
    // With false the call only looks for a view, so code that merely wants to refresh one does not
    // bring it into being.
    EXPECT_EQ(app->Get3dView(false), nullptr);
    EXPECT_TRUE(window->views.empty()) << "nothing made";
    EXPECT_FALSE(app->Invalidate3dView());
    app->NewJob();
    k3dIDocumentView* view = app->Get3dView(true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(app->Get3dView(false), view);
    EXPECT_EQ(app->GetActiveDocument()->Get3dView(), view) << "the job reaches it";
    int threeD = 0;
    // The job's other views sit in the same map, so the 3D ones are picked out by kind. One is
    // expected although the view was asked for twice.
    for (const auto& [id, tab] : window->views)
        if (tab.kind == MainFrameViewKind::View3d) {
            ++threeD;
            EXPECT_EQ(tab.title, "3D View");
        }
    EXPECT_EQ(threeD, 1);
    EXPECT_TRUE(app->Is3dViewActive());

    // Makes the window refuse new views. The close that follows removes the existing 3D view, so
    // the next request has to create one and meets the refusal, which is told in a box and by a
    // null result.
    window->failViews = true;
    ASSERT_TRUE(app->CloseActiveJob(true));
    EXPECT_EQ(app->Get3dView(true), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Create3dView - failed to create view"});
}

// A toolbox whose pane never showed is still there for a command that puts a form into it (a
// model's import into the modelling toolbox): the factory makes it the first time it is asked
// for, once, and the frame keeps it for its pane.
TEST_F(App, AToolboxNotYetGivenIsMadeTheFirstTimeACommandAsksForIt)
{
    // Removes the setup that would hand over all four toolboxes, so the factory below is the only
    // source.
    app->SetFrameSetup({});
    std::vector<Toolbox> made;
    app->SetToolboxFactory([&made, this](Toolbox which) {
        made.push_back(which);
        return std::make_unique<apptest::FakeToolbox>("made", &log);
    });
    ASSERT_TRUE(Start());
    app->NewJob();
    // Start-up and the new job may have asked for toolboxes of their own; only requests from here
    // on count.
    made.clear();
    ASSERT_EQ(app->GetMainFrame()->GetToolbox(Toolbox::Modelling), nullptr) << "no pane showed";
    // Asks through the shell interface, and the two checks below then show that the frame and the
    // application return the same object without a second call to the factory.
    KorvaneAppToolbox* modelling = static_cast<IKorvaneAppShell&>(*app).GetToolbox(Toolbox::Modelling);
    ASSERT_NE(modelling, nullptr);
    EXPECT_EQ(app->GetMainFrame()->GetToolbox(Toolbox::Modelling), modelling);
    EXPECT_EQ(app->GetToolbox(Toolbox::Modelling), modelling);
    EXPECT_EQ(made, std::vector<Toolbox>{Toolbox::Modelling});
}

TEST_F(App, UnwrappingTheRotaryDisplayAsksOnlyWhenAskedAndOnlyWhenWrapped)
{
    ASSERT_TRUE(Start());
    app->NewJob();
    // The result tells whether the display is still wrapped, so true means that the caller should
    // not go on.
    EXPECT_FALSE(app->AskToUnwrapRotary(true)) << "no 3D view, nothing wrapped";
    k3dIDocumentView* view = app->Get3dView(true);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(app->AskToUnwrapRotary(true)) << "the display is flat";
    view->SetRotaryDisplay(true);
    // Without the ask flag the call just reports the state and leaves it alone.
    EXPECT_TRUE(app->AskToUnwrapRotary(false));
    EXPECT_TRUE(Boxes().empty()) << "asked without the ask flag";
    shell.messages.QueueAnswer(IDNO);
    EXPECT_TRUE(app->AskToUnwrapRotary(true));
    EXPECT_NE(view->GetRotaryDisplayMode(), 0) << "No keeps it wrapped";
    shell.messages.QueueAnswer(IDYES);
    // Yes makes the display flat first, so the result is false and the caller can carry on.
    EXPECT_FALSE(app->AskToUnwrapRotary(true));
    EXPECT_EQ(view->GetRotaryDisplayMode(), 0);
    // Five calls but two questions: one is asked only when the display is wrapped and the flag is
    // set.
    EXPECT_EQ(Boxes().size(), 2u);
}

// A wheel turn reaches the active view, in its client coordinates, only inside its client area.
TEST_F(App, AWheelTurnGoesToTheActiveViewOnlyInsideItsClientArea)
{
    ASSERT_TRUE(Start());
    // 1 means that the turn was not used, so it is also the answer when there is no view to take
    // it.
    EXPECT_EQ(app->RouteMouseWheel(0, 120, 150, 100), 1) << "no view";
    app->NewJob();
    const int view = window->GetActiveView();
    ASSERT_NE(view, 0);
    log.clear();
    window->log.clear();
    window->views[view].screen = {100, 80, 400, 280};
    // The left and top edges belong to the client area and the right and bottom ones do not: x =
    // 400 and y = 280 fall outside, while the turn at 100,80 further down falls inside.
    for (auto [x, y] : {std::pair{99, 100}, std::pair{400, 100}, std::pair{150, 79}, std::pair{150, 280}})
        EXPECT_EQ(app->RouteMouseWheel(0, 120, x, y), 1) << x << "," << y;
    EXPECT_TRUE(window->log.empty()) << "a turn outside the view reached it";
    EXPECT_EQ(app->RouteMouseWheel(8, -120, 150, 100), 0);
    window->views[view].wheelAnswer = 1;
    EXPECT_EQ(app->RouteMouseWheel(8, -120, 100, 80), 1) << "the view's own answer";
    // Screen coordinates become client ones by taking off the view's corner: 150 - 100 = 50 and
    // 100 - 80 = 20.
    EXPECT_EQ(window->log, (std::vector<std::string>{"wheel " + std::to_string(view) + " 8 -120 at 50,20",
                                                     "wheel " + std::to_string(view) + " 8 -120 at 0,0"}));
}

TEST_F(App, ACommandRepostedAfterItsDrawingFormRunsOnceMoreWithTheFormGone)
{
    ASSERT_TRUE(Start());
    constexpr int kCommand = 33500;
    std::vector<bool> ranWithForm;
    // The pattern for commands that cannot run beside a drawing form: a false result means that
    // the form was removed and the command posted again, so the handler must return at once.
    app->GetCommands().On(kCommand, [&] {
        if (!app->CloseDrawingFormAndRepost(kCommand))
            return;
        ranWithForm.push_back(Box(Toolbox::Drawing).HasForm());
    });
    int destroyed = 0;
    Box(Toolbox::Drawing).ShowForm(std::make_unique<apptest::FakeForm>(&destroyed), 1, 2, 3);
    ASSERT_TRUE(app->GetRouter().Execute(kCommand));
    EXPECT_TRUE(ranWithForm.empty());
    EXPECT_EQ(destroyed, 1);
    // The repeat is queued, not called from within the handler, so the form is gone before the
    // command starts afresh.
    EXPECT_EQ(app->GetRouter().Posted(), std::vector<int>{kCommand});
    app->GetRouter().RunPosted();
    EXPECT_EQ(ranWithForm, std::vector<bool>{false});
    // The second run found no form and posted nothing, so the command cannot go round for ever.
    EXPECT_FALSE(app->GetRouter().HasPosted());
}

TEST_F(App, CloseJobRemovesTheDrawingFormFirstAndIsRefusedWhileBusy)
{
    ASSERT_TRUE(Start());
    app->NewJob();
    app->GetRouter().RunPosted();
    // Compared with the later count, to show that leaving the busy state restores the focus
    // exactly once.
    const int restored = window->focusRestored;
    {
        utWorkingFlag busy;
        EXPECT_FALSE(window->panesEnabled) << "the busy edge reaches the frame";
        // The command counts as handled even when it does nothing, so true here does not mean that
        // the job was closed.
        EXPECT_TRUE(app->GetRouter().Execute(KorvaneApp::kCommandFileClose));
        EXPECT_NE(app->GetActiveDocument(), nullptr);
    }
    EXPECT_TRUE(window->panesEnabled);
    EXPECT_EQ(window->focusRestored, restored + 1);
    Box(Toolbox::Drawing).ShowForm(std::make_unique<apptest::FakeForm>(), 1, 2, 3);
    // Same pattern as in the test before: this run only removes the form and the queued one closes
    // the job.
    app->GetRouter().Execute(KorvaneApp::kCommandFileClose);
    EXPECT_FALSE(Box(Toolbox::Drawing).HasForm());
    EXPECT_NE(app->GetActiveDocument(), nullptr) << "the close waits for its repost";
    app->GetRouter().RunPosted();
    EXPECT_EQ(app->GetActiveDocument(), nullptr);
}

TEST_F(App, TheIdlePassRefreshesStatesAndRaisesTheIdleFlag)
{
    int refreshed = 0;
    app->SetIdleRefresh([&] { ++refreshed; });
    EXPECT_FALSE(app->TakeIdleReached());
    // The idle pass is run through the interface, as a caller that knows only IIdle would do it.
    // No Start is needed, since the refresh hook and the flag work without a window.
    IIdle& idle = *app;
    idle.RunIdle();
    EXPECT_EQ(refreshed, 1);
    // Reading the flag also clears it, so two readers would take it from each other.
    EXPECT_TRUE(app->TakeIdleReached());
    EXPECT_FALSE(app->TakeIdleReached()) << "read and cleared";
}

} // namespace

namespace {

TEST_F(App, RestoringTheLayoutAfterANewJobsSetupLeavesTheStartPageForTheJobsPanesAndStatusBar)
{
    ASSERT_TRUE(Start());
    app->NewJob();
    app->GetRouter().RunPosted();
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    ASSERT_TRUE(app->GetMainFrame()->IsStartPageMode()) << "the new job's setup runs on the start page";
    EXPECT_FALSE(window->statusBarShown);
    // Running the job's posted commands was not enough to leave the start page; this command makes
    // the switch, and the status bar comes with it.
    ASSERT_TRUE(app->GetRouter().Execute(33250)); // the setup's OK posts it
    app->GetRouter().RunPosted();
    EXPECT_FALSE(app->GetMainFrame()->IsStartPageMode());
    EXPECT_TRUE(window->statusBarShown);
    // Again, in job mode, it changes nothing more.
    ASSERT_TRUE(app->GetRouter().Execute(33250));
    EXPECT_FALSE(app->GetMainFrame()->IsStartPageMode());
}

} // namespace
