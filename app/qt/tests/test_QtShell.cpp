// The shell on Qt as the program starts it: without a job it comes up on the start page and its
// first idle pass sets the actions' states through the router; the splash is gone once start-up is
// done; a damaged job file on the command line has its message and leaves the start page; File >
// Exit closes as the window's close button does; every seam goes back at the end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtEventPump.h"
#include "app/qt/QtKorvaneSplitterWnd.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdFileImporters.h"
#include "document/kcdVersionRecord.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "foundation/settings/utProfile.h"
#include "output/forms/OutputForms.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// A running shell whose message boxes land in a recorder, so a test can read them and queue
// answers. The lambda in the constructor keeps this object's address, so a Shell has to stay where
// it was made and must not be copied or moved.
struct Shell {
    Shell()
    {
        // Set in the constructor so that the hook is in place before a test calls Start. The
        // services borrow the recorder by address and do not own it.
        shell.adjustServices = [this](ShellServices& services) { services.messageHandler = &messages; };
    }
    // Runs events in slices until the pump has counted an idle pass or about five seconds are
    // over, and tells whether one was counted. If a pass was counted earlier it returns true at
    // once without running anything, so it waits for the first pass and not for a new one.
    bool SpinToIdle()
    {
        QElapsedTimer clock;
        clock.start();
        // processEvents returns when nothing is pending, so the loop has to ask again. The clock
        // turns a shell that does not become idle into a failed test instead of a hang.
        while (shell.Pump().IdlePasses() == 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        // Asks the count and not the clock, so a pass that came in a last slice running over the
        // limit still counts as success.
        return shell.Pump().IdlePasses() > 0;
    }
    // Declared before the shell on purpose: members are destroyed in reverse order, so the shell
    // ends while the recorder it was lent still exists.
    RecordingMessageHandler messages;
    QtShell shell;
};

TEST(QtShell, StartsOnTheStartPageAndItsFirstIdlePassSetsTheActions)
{
    Shell s;
    // Laid out as main receives it, with a null after the last argument. The count passed to Start
    // leaves the null out, so 1 means the program name and no job.
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    QtMainWindow* window = s.shell.Window();
    ASSERT_TRUE(window);
    EXPECT_EQ(s.shell.App().GetActiveDocument(), nullptr);
    // A child widget is visible in Qt when its parents are too, so this also shows that the main
    // window itself is up.
    EXPECT_TRUE(window->Pane(154)->isVisible());
    // Before the idle pass the actions are as made; after it, as the router says.
    QAction* save = window->Action(57603);
    // Enabled by hand, so that finding it disabled below can come from nothing but the idle pass.
    // This needs the pass to be still ahead; had one been counted already, SpinToIdle would return
    // at once and the action would stay enabled.
    save->setEnabled(true);
    ASSERT_TRUE(s.SpinToIdle());
    EXPECT_FALSE(save->isEnabled()); // no job to save
    EXPECT_EQ(save->isEnabled(), s.shell.App().GetRouter().IsEnabled(57603));
    // Here the test does not care which state it is, just that action and router agree.
    EXPECT_EQ(window->Action(57601)->isEnabled(), s.shell.App().GetRouter().IsEnabled(57601));
    // The streamed text is evaluated when the check fails, which means when there is a box, so
    // front() is not reached on an empty list.
    EXPECT_TRUE(s.messages.Boxes().empty()) << s.messages.Boxes().front().text;
}

// Template ids are looked up in a registry shared by the tests of this program, so this one must
// differ from the other ids registered, such as 9103 further down.
constexpr int kTallTemplate = 9102;

// A form that takes the toolbox's whole height while shown.
struct TallForm : utTaskPanelDlg {
    TallForm() : utTaskPanelDlg(kTallTemplate) { SetFullHeight(true); }
};

// Follows one splitter through a form's life: toolbox above and list below, the list hidden while
// the tall form shows, and the same two widgets in the same places after it is removed.
TEST(QtShell, TheToolpathPaneSplitsTheToolboxFromTheListThatATallFormHides)
{
    // The registration outlives the test, so the lookup keeps a repeated run in one process from
    // registering the same id twice.
    if (!FindDialogTemplate(kTallTemplate))
        RegisterDialogTemplate([] { return utDialogTemplate(kTallTemplate, 120, 200); });
    RegisterOutputForms(); // the toolpath list's template, as the program registers it
    Shell s;
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    KorvaneApp& app = s.shell.App();
    app.NewJob();
    MainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(frame);
    frame->ShowToolpathPane(false);
    // Lets posted show and layout events arrive before the splitter and its children are looked
    // at.
    QCoreApplication::processEvents();
    auto* splitter = qobject_cast<QtKorvaneSplitterWnd*>(s.shell.Window()->Pane(MainFrame::kPaneToolpaths)->widget());
    ASSERT_TRUE(splitter);
    // Compared by address: the frame must hand out the model inside this very widget, not another
    // one with equal values.
    EXPECT_EQ(frame->GetSplitter(IKorvaneAppShell::Toolbox::Toolpaths), &splitter->Model());
    auto* toolbox = dynamic_cast<QtToolbox*>(frame->GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths));
    ASSERT_TRUE(toolbox);
    ASSERT_EQ(splitter->count(), 2);
    QWidget* box = toolbox->Area();
    EXPECT_EQ(splitter->widget(0), box) << "the toolbox on top";
    QWidget* list = splitter->widget(1);
    ASSERT_TRUE(qobject_cast<FormWindow*>(list)) << "the toolpath list below";
    // isHidden asks about the widget's own state and not its parents', so the answer does not
    // depend on whether the pane or the window is on the screen.
    EXPECT_FALSE(list->isHidden());

    // The form is handed over to the toolbox, which owns it from here; the test keeps no pointer
    // to it.
    toolbox->ShowForm(std::make_unique<TallForm>(), kTallTemplate, 0, -1);
    ASSERT_TRUE(toolbox->HasForm());
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(box->isHidden());
    toolbox->RemoveForm();
    EXPECT_FALSE(list->isHidden());
    // The same pointers as before: the list was hidden and shown again, not made anew, and the
    // order did not change.
    EXPECT_EQ(splitter->widget(0), box);
    EXPECT_EQ(splitter->widget(1), list);
    EXPECT_TRUE(s.messages.Boxes().empty()) << s.messages.Boxes().front().text;
}

TEST(QtShell, ADamagedJobFileOnTheCommandLineHasItsMessageAndTheStartPageShows)
{
    const std::filesystem::path bad = testsupport::FreshFolder("shell-bad-job") / "damaged.kjb3d";
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // flushed and the file closed before the shell opens it.
    std::ofstream(bad) << "not a job file";
    Shell s;
    // Kept in a named string because argv holds a bare pointer into it; it has to live as long as
    // Start uses the arguments.
    const std::string path = bad.string();
    const char* argv[] = {"calvora", path.c_str(), nullptr};
    // A job that cannot be read is no failed start: Start still returns true and no step is
    // recorded as failed, and the user is left with the message and the start page.
    EXPECT_TRUE(s.shell.Start(2, argv));
    EXPECT_EQ(s.shell.App().GetFailedStep(), 0);
    // An assertion and not an expectation, because back() below needs at least one box.
    ASSERT_FALSE(s.messages.Boxes().empty());
    // Looks for the file's name alone, so the wording around it can change without breaking the
    // test.
    EXPECT_NE(s.messages.Boxes().back().text.find("damaged.kjb3d"), std::string::npos)
        << s.messages.Boxes().back().text;
    EXPECT_EQ(s.shell.App().GetActiveDocument(), nullptr);
    ASSERT_TRUE(s.shell.Window());
    EXPECT_TRUE(s.shell.Window()->isVisible());
    EXPECT_TRUE(s.shell.Window()->Pane(154)->isVisible()) << "the start page";
}

TEST(QtShell, FileExitClosesTheWindowAsItsCloseButtonDoesAskingToSaveAChangedJob)
{
    Shell s;
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    // The idle pass sets the actions from the router, so the enabled state checked below is the
    // router's and not the one the action was made with.
    ASSERT_TRUE(s.SpinToIdle());
    QtMainWindow* window = s.shell.Window();
    ASSERT_TRUE(window);
    QAction* exit = window->Action(57665);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->isEnabled());
    KorvaneApp& app = s.shell.App();
    app.NewJob();
    KorvaneCadDoc* job = app.GetActiveDocument();
    ASSERT_TRUE(job);
    // The changed flag is what makes closing ask. It is set by hand, as the new job has no edits
    // of its own.
    job->SetModifiedFlag(true);
    // Boxes from before this point are dropped, so the counts below start from zero.
    s.messages.Clear();
    // Cancel in the save question: the program goes on with the job.
    s.messages.QueueAnswer(IDCANCEL);
    // The answer was queued first because the question is asked and answered within the closing
    // itself; an answer queued afterwards would come too late.
    exit->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.GetActiveDocument(), job);
    ASSERT_EQ(s.messages.Boxes().size(), 1u);
    // The flags also carry bits for the icon and the default button. The mask leaves the button
    // set, so the check is about Yes, No and Cancel alone.
    EXPECT_EQ(s.messages.Boxes()[0].flags & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
    // No: the job closes unsaved and so does the window.
    s.messages.QueueAnswer(IDNO);
    exit->trigger();
    QCoreApplication::processEvents();
    // The list was not cleared in between: one box from the cancelled exit and one from this. A
    // cancelled question is therefore asked again the next time.
    EXPECT_EQ(s.messages.Boxes().size(), 2u);
    EXPECT_EQ(app.GetActiveDocument(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

// Counts the splash windows that showed.
struct SplashWatch : QObject {
    // Starts at zero for each watcher and goes up with every show event, so a splash hidden and
    // shown again would count twice.
    int shown = 0;
    // Meant to be installed on the application object, where Qt passes the events of the other
    // objects through it before they are delivered.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast also matches classes derived from QSplashScreen and gives null for other
        // objects, so the main window's show event is not counted.
        if (event->type() == QEvent::Show && qobject_cast<QSplashScreen*>(watched))
            ++shown;
        // False lets the event go on to its receiver. True would swallow it and change the
        // start-up being watched.
        return false;
    }
};

// Whether a splash is on the screen now. One that is hidden but not yet deleted is still among the
// top-level widgets, hence the test for visibility.
bool SplashVisible()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QSplashScreen*>(top) && top->isVisible())
            return true;
    return false;
}

// A first shell writes a job file, then four starts cover with and without a job, and the setting
// on or the fonts missing. In the last two rows the setting is off, yet one splash is expected all
// the same.
TEST(QtShell, TheSplashShowsWhileStartUpRunsAndIsGoneOnceItIsDone)
{
    // Declared first, so it still stands around the setting written in the loop when the shells
    // have ended.
    testsupport::ScopedSettings settings;
    const std::filesystem::path job = testsupport::FreshFolder("shell-splash") / "job.kjb3d";
    {
        // This shell exists to save the job. Its block ends it before the loop starts shells of
        // its own.
        Shell s;
        const char* argv[] = {"calvora", nullptr};
        ASSERT_TRUE(s.shell.Start(1, argv));
        s.shell.App().NewJob();
        KorvaneCadDoc* doc = s.shell.App().GetActiveDocument();
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->SaveJobFile(job.string(), kcdVersionRecord::kProductName, true, true));
    }
    struct Case {
        const char* name;
        bool withJob;
        bool splashSetting;
        bool fontsMissing; // forces the splash whatever the setting says
    } const cases[] = {
        {"no job", false, true, false},
        {"a job", true, true, false},
        {"fonts missing, no job", false, false, true},
        {"fonts missing, a job", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSetInt("Settings", "ShowSplashScreen", c.splashSetting ? 1 : 0);
        kcdFileImporters importers;
        // With the callback left empty the start finds no such percentage to ask for; the two font
        // rows supply one that reports 100.
        if (c.fontsMissing)
            importers.missingPostScriptFontPercent = [] { return 100.0; };
        // Installing returns the importers that were there before, and these go back at the end of
        // the round.
        const kcdFileImporters saved = InstallFileImporters(importers);
        SplashWatch watch;
        // Installed before the shell is made, so a splash shown early in start-up is seen as well.
        QApplication::instance()->installEventFilter(&watch);
        {
            // An inner block, so the shell has ended before the filter is removed and the
            // importers change back.
            Shell s;
            const std::string path = job.string();
            const char* argv[] = {"calvora", path.c_str(), nullptr};
            // The path is in argv in all four cases. The count decides whether the shell sees it:
            // 1 stops after the program name, 2 includes the job.
            EXPECT_TRUE(s.shell.Start(c.withJob ? 2 : 1, argv));
            EXPECT_EQ(s.shell.App().GetActiveDocument() != nullptr, c.withJob);
            QCoreApplication::processEvents();
            EXPECT_EQ(watch.shown, 1) << "the splash showed during start-up";
            EXPECT_FALSE(SplashVisible()) << "and is gone";
            EXPECT_TRUE(s.shell.Window()->isVisible());
            EXPECT_TRUE(s.messages.Boxes().empty()) << s.messages.Boxes().front().text;
        }
        QApplication::instance()->removeEventFilter(&watch);
        // Done in each round, so the next one saves the original importers again and not this
        // round's.
        InstallFileImporters(saved);
    }
}

// Compares the process-wide hooks and the message handler before and after a shell has lived,
// since whatever stayed behind would reach into a destroyed shell.
TEST(QtShell, EverySeamGoesBackAtTheEnd)
{
    // Installing gives back the hooks it replaces. Putting in an empty set and then the old one
    // again therefore reads the current hooks without changing them.
    const utWindowHooks before = InstallWindowHooks({});
    InstallWindowHooks(before);
    // Callables cannot be compared with each other, so just their presence is remembered and
    // compared at the end.
    const bool hadWindow = static_cast<bool>(before.mainWindow);
    {
        Shell s;
        const char* argv[] = {"calvora", nullptr};
        ASSERT_TRUE(s.shell.Start(1, argv));
        EXPECT_NE(GetMainWindow(), nullptr);
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
    const utWindowHooks after = InstallWindowHooks({});
    InstallWindowHooks(after);
    EXPECT_EQ(static_cast<bool>(after.mainWindow), hadWindow);
    // By address: the handler in place must be the test environment's own again, and not the
    // recorder, which is gone by now.
    EXPECT_EQ(&GetMessageHandler(), &testsupport::Messages());
}

} // namespace

namespace {

// Writes the tolerance through the defaults hook and reads it back both from the toolpath settings
// and through the hook, which shows that the two share one value. The screen layout is checked
// afterwards.
TEST(QtShell, ThePreferencesToleranceIsTheToolpathSettingsAndTheMonitorsAreTheScreens)
{
    Shell s;
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    const AppDefaultsServices::Hooks& defaults = AppDefaultsServices::Installed();
    // Calling an empty hook would throw, so both are checked before use.
    ASSERT_TRUE(defaults.setDefaultTolerance && defaults.getDefaultTolerance);
    // The tolerance belongs to the settings and not to this shell, so the old value is kept here
    // and written back after the checks.
    const double before = mcToolpathSettings::GetDefaultTolerance(true, AppDefaultsServices::kTolerance2d);
    EXPECT_TRUE(defaults.setDefaultTolerance(0.05, true, false, AppDefaultsServices::kTolerance2d));
    EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(true, AppDefaultsServices::kTolerance2d), 0.05, 1e-9);
    EXPECT_NEAR(defaults.getDefaultTolerance(true, AppDefaultsServices::kTolerance2d), 0.05, 1e-9);
    mcToolpathSettings::SetDefaultTolerance(before, true, false, AppDefaultsServices::kTolerance2d);
    EXPECT_FALSE(GetMonitorRects().empty());
    // The offscreen platform has one screen: captured, it is the whole union.
    k3dScreenLayout layout;
    ASSERT_TRUE(layout.Capture());
    ASSERT_EQ(layout.GetMonitors().size(), 1u);
    const utPixelRect& screen = layout.GetMonitors()[0];
    const utPixelRect& all = layout.GetUnion();
    // Compared as lists of four numbers, so a failure prints both rectangles side by side.
    EXPECT_EQ(std::vector<int>({screen.left, screen.top, screen.right, screen.bottom}),
              std::vector<int>({all.left, all.top, all.right, all.bottom}));
    // Two empty rectangles would also be equal; this rules that out for the width.
    EXPECT_GT(all.right, all.left);
}

} // namespace

namespace {

constexpr int kDialogTemplate = 9103;

utDialogTemplate DialogTemplate()
{
    // The two buttons are what the tests click to end a dialog, found by their ids IDOK and
    // IDCANCEL.
    utDialogTemplate dialog(kDialogTemplate, 120, 60);
    dialog.Add(utControlKind::Button, IDOK, {10, 40, 40, 14});
    dialog.Add(utControlKind::Button, IDCANCEL, {60, 40, 40, 14});
    return dialog;
}

// Runs a form modally to its OK, shows another modeless and asks for it twice, then tries a
// template that is not registered both ways.
TEST(QtShell, TheDocumentsDialogsRunModallyOrStayOpenModeless)
{
    if (!FindDialogTemplate(kDialogTemplate))
        RegisterDialogTemplate(&DialogTemplate);
    Shell s;
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    KorvaneApp& app = s.shell.App();
    // Declared after the shell, as are the other forms here, so at the end of the test they would
    // be destroyed before it.
    utTaskPanelDlg modal(kDialogTemplate);
    // OK is clicked once the dialog runs.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FormDialog*>(top); dialog && dialog->isVisible())
                if (auto* ok = qobject_cast<QAbstractButton*>(dialog->Window().Control(IDOK)))
                    ok->click();
    });
    // This call blocks in an event loop of its own, which is why the click was queued beforehand:
    // the timer fires inside that loop.
    EXPECT_EQ(app.RunModalDialog(modal), IDOK);

    utTaskPanelDlg modeless(kDialogTemplate);
    EXPECT_FALSE(app.IsModelessWindowShown(modeless));
    app.ShowModelessWindow(modeless);
    EXPECT_TRUE(app.IsModelessWindowShown(modeless));
    app.ShowModelessWindow(modeless); // the same window again
    int shown = 0;
    // Each match adds one. The second request for the same form must find the open window, so the
    // sum stays at 1.
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += qobject_cast<FormDialog*>(top) && top->isVisible();
    EXPECT_EQ(shown, 1);
    // A template nobody registered shows nothing.
    utTaskPanelDlg unknown(9199);
    app.ShowModelessWindow(unknown);
    EXPECT_FALSE(app.IsModelessWindowShown(unknown));
    // With no dialog to run, the call returns at once and the caller sees the same answer as from
    // a cancelled dialog.
    EXPECT_EQ(app.RunModalDialog(unknown), IDCANCEL);
    // Called by hand because the form is declared after the shell and would otherwise be destroyed
    // while its window still showed it.
    s.shell.Finish(); // the modeless window goes before its form
}

TEST(QtShell, TheToolDatabaseCommandRunsTheRegisteredEditorModally)
{
    if (!FindDialogTemplate(kDialogTemplate))
        RegisterDialogTemplate(&DialogTemplate);
    kcFormFactories factories = GetFormFactories();
    // A copy for the end of the test; the other one is moved away when it is installed.
    const kcFormFactories saved = factories;
    int made = 0;
    // The factory refers to a local counter, so it must not stay installed after the test; the
    // saved set replaces it at the end.
    factories["mcToolDatabaseDialog"] = [&made](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        ++made;
        return std::make_unique<utTaskPanelDlg>(kDialogTemplate);
    };
    InstallFormFactories(std::move(factories));
    Shell s;
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(s.shell.Start(1, argv));
    bool shownModally = false;
    // Queued before the command, since Execute does not return until the dialog is closed. Its
    // Cancel click is what lets the test go on.
    QTimer::singleShot(0, [&shownModally] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FormDialog*>(top); dialog && dialog->isVisible()) {
                // Noted while the dialog is open, as there is nothing left to ask once the command
                // has returned.
                shownModally = dialog->isModal() && dialog->Window().TemplateId() == kDialogTemplate;
                qobject_cast<QAbstractButton*>(dialog->Window().Control(IDCANCEL))->click();
            }
    });
    s.shell.App().GetRouter().Execute(33031);
    // One, so the editor was asked for through the factory and not built twice.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(shownModally);
    s.shell.Finish();
    InstallFormFactories(saved);
}

} // namespace
