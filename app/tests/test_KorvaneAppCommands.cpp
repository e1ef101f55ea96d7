// The application's commands over a recording main window and fake services: the rows' state
// rules, the toolpath form openers through the form factories, the vector import, the script job,
// machine selection, the dialogs' hooks and the forms' shortcut table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/KorvaneAppCommands.h"
#include "app/tests/AppTexts.h"
#include "app/tests/ShellFakes.h"
#include "cad/kcCadLayer.h"
#include "cad/kcContourShapes.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "document/kcClipboard.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "output/mcMaterialSetup.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"
#include "tools/mcMachineList.h"

namespace {

using Toolbox = MainFrame::Toolbox;

// Unlike the fixture of the application's own tests, this one starts the program in SetUp, so each
// test begins with a running application, no job, an empty command queue and an empty log.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short texts stand in for the program's messages under their numbers, so a test can
        // compare whole boxes. The %s of 376 has to survive for the path to be filled in.
        apptest::UseTexts(
            {{376, "Not read: %s"}, {632, "No toolpaths"}, {863, "Show flat?"}, {966, "Datum form open"}});
        app = std::make_unique<KorvaneApp>();
        app->SetWindowFactory([this](KorvaneApp&) {
            auto made = std::make_unique<apptest::FakeFrameWindow>();
            window = made.get();
            return made;
        });
        app->SetFrameSetup([this](MainFrame& frame) {
            for (auto [which, name] :
                 {std::pair{Toolbox::Drawing, "drawing"}, std::pair{Toolbox::Toolpaths, "toolpaths"}}) {
                auto toolbox = std::make_unique<apptest::FakeToolbox>(name, &log);
                (which == Toolbox::Drawing ? drawing : toolpaths) = toolbox.get();
                // The frame takes ownership here; the fixture's plain pointers stay valid only as
                // long as the application does.
                frame.SetToolbox(which, std::move(toolbox));
            }
        });
        const char* argv[] = {"calvora"};
        ASSERT_TRUE(app->InitInstance(1, argv));
        // Start-up leaves commands in the queue, which would otherwise show up in a test that
        // checks what was posted.
        app->GetRouter().RunPosted();
        log.clear();
    }
    void TearDown() override
    {
        // The application goes before the factories are removed and before the log it writes to,
        // which is declared after it, is destroyed.
        app.reset();
        InstallFormFactories({});
        InstallOpenFileDialog({});
        apptest::UseEnglishTexts();
    }
    void NewJob()
    {
        // Does more than the application's method of the same name: it also runs what the new job
        // posted and empties the log and the boxes.
        app->NewJob();
        app->GetRouter().RunPosted();
        log.clear();
        shell.messages.Clear();
    }
    bool Enabled(int id) { return app->GetRouter().IsEnabled(id); }
    std::vector<std::string> Boxes() const { return apptest::BoxTexts(shell.messages); }

    testsupport::ShellServicesFake shell;
    std::unique_ptr<KorvaneApp> app;
    apptest::FakeFrameWindow* window = nullptr;
    apptest::FakeToolbox* drawing = nullptr;
    apptest::FakeToolbox* toolpaths = nullptr;
    std::vector<std::string> log;
};

TEST_F(Commands, EachRowFollowsItsStateRule)
{
    // new (not busy, job setup closed), close (a job, not busy), import (not busy, job setup
    // closed, a job), tool database (not busy, job setup closed), about (while it has a handler).
    const int ids[] = {57600, 57602, 32849, 33031, 57664};
    // Evaluated anew on each call, in the order of the ids above, so one expected list per
    // situation shows the whole rule.
    const auto states = [&] {
        std::vector<bool> out;
        for (int id : ids)
            out.push_back(Enabled(id));
        return out;
    };
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, true, true})) << "no job";
    NewJob();
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true})) << "a job";
    {
        // The busy state lasts as long as this object, so the scope restores the commands for the
        // next check.
        utWorkingFlag busy;
        EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, true})) << "busy";
    }
    // Only closing the job and the about command stay available. The state is not held by the
    // fixture, so it is taken back right after the check.
    SetJobSetupOpen(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false, true})) << "job setup open";
    SetJobSetupOpen(false);
    // A row without a handler would be a command that can be enabled but does nothing.
    for (const auto& row : KorvaneAppCommands::Rows())
        EXPECT_TRUE(app->GetRouter().HasHandler(row.id)) << row.id;
    // New rows have to be put in at their place by id. The check accepts equal neighbours, so it
    // does not catch an id entered twice.
    EXPECT_TRUE(std::is_sorted(KorvaneAppCommands::Rows().begin(), KorvaneAppCommands::Rows().end(),
                               [](const auto& a, const auto& b) { return a.id < b.id; }));
}

TEST_F(Commands, OpenersMakeTheirFormOrThePositionFormFirst)
{
    int made = 0;
    std::vector<int> followUps; // the position forms made, by the command each resumes
    InstallFormFactories({{"uiDrillForm",
                           [&](const kcFormArguments&) {
                               ++made;
                               return std::make_unique<utTaskPanelDlg>(278);
                           }},
                          {"ToolpathPosForm", [&](const kcFormArguments& arguments) {
                               // The position form is told which command to resume, so the user
                               // gets the form first asked for once the position is confirmed.
                               followUps.push_back(arguments.commandAfterClose);
                               return std::make_unique<utTaskPanelDlg>(594);
                           }}});
    // No job: the beep, nothing made.
    app->GetRouter().Execute(33067);
    // A beep is the whole answer without a job; the factory is not reached.
    EXPECT_EQ(shell.calls.beeps, 1);
    EXPECT_EQ(made, 0);
    NewJob();
    // The new job's flat model lies in its block: raise one cell far above it.
    rlfDrawableRelief* composite = app->GetActiveDocument()->GetModelManager()->GetCompositeRelief();
    ASSERT_NE(composite, nullptr);
    // Guards the starting point: only because the new job's model fits can the raised cell be what
    // sends the opener to the position form.
    EXPECT_TRUE(::ModelFitsMaterial());
    composite->SetHeight(0, 0, 1000.0f);
    // The height was changed directly in the relief, so its bounds must be marked stale for the
    // fit check to see the new peak.
    composite->InvalidateBounds();
    ASSERT_FALSE(::ModelFitsMaterial()) << "the model rises above the block";
    // With the toolpaths pane hidden (the drawing layout) the opener shows it: a form made there
    // unseen would look like a command that did nothing.
    window->HidePane(MainFrame::kPaneToolpaths);
    // The command brings back the hidden toolpaths pane even though it ends up showing the
    // position form and not its own.
    app->GetRouter().Execute(33067);
    EXPECT_FALSE(window->IsPaneHidden(MainFrame::kPaneToolpaths));
    EXPECT_FALSE(window->IsPaneClosed(MainFrame::kPaneToolpaths));
    ASSERT_EQ(toolpaths->shown.size(), 1u);
    {
        // The model leaves the block: the position form, which resumes the command when confirmed.
        EXPECT_EQ(made, 0);
        EXPECT_EQ(toolpaths->shown[0], (apptest::FakeToolbox::Shown{594, 123, 594}));
        EXPECT_EQ(followUps, std::vector<int>{33067});
    }
    // Until a model lies in the block every opener leads there first, registered or not.
    toolpaths->shown.clear();
    // No factory is installed under a form of this command, yet the position form appears, so the
    // fit check comes before the lookup of the form.
    app->GetRouter().Execute(33203);
    ASSERT_EQ(toolpaths->shown.size(), 1u);
    EXPECT_EQ(followUps, (std::vector<int>{33067, 33203}));
    // Busy: nothing at all.
    utWorkingFlag busy;
    // The busy object lives to the end of the test, so nothing that needs an idle program may be
    // added after this point.
    toolpaths->shown.clear();
    app->GetRouter().Execute(33067);
    EXPECT_TRUE(toolpaths->shown.empty());
    EXPECT_EQ(made, 0);
}

TEST_F(Commands, ImportRepostsItselfPastADrawingFormAndGoesByTheFilesOwnExtension)
{
    std::vector<std::string> asked;
    std::string answer;
    InstallOpenFileDialog([&](const utOpenFileDialogRequest& request) -> std::optional<std::string> {
        asked.push_back(request.defaultExtension);
        // An empty answer plays the user cancelling the dialog, which is how an empty optional is
        // understood.
        return answer.empty() ? std::nullopt : std::optional<std::string>(answer);
    });
    NewJob();
    // With a drawing form open, the first run only removes the form and posts the import again;
    // the file dialog must not have been asked by then.
    drawing->ShowForm(std::make_unique<apptest::FakeForm>(), 1, 2, 3);
    app->GetRouter().Execute(KorvaneAppCommands::kCommandImportVectors);
    EXPECT_FALSE(drawing->HasForm());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(app->GetRouter().Posted(), std::vector<int>{KorvaneAppCommands::kCommandImportVectors})
        << "the import again, not the open dialog";
    // The file is not created. The message about the format still comes, so the kind is decided
    // from the name before anything is read.
    answer = (testsupport::FreshFolder("import") / "notes.TXT").string();
    app->GetRouter().RunPosted();
    // One request in all, so the first run did not open a dialog. The extension offered is the
    // default, whatever the user picks in the end.
    EXPECT_EQ(asked, std::vector<std::string>{"dxf"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Format Not Implemented"});

    // Only the extension of the last path part counts, in either case: "/jobs/x.dxf/plan.svg" is
    // SVG, and the dot in "/a.svg/b.txt" does not make it one. PDF files share the EPS kind, kjb
    // and kjb3d share KJB, and a name without a dot has no kind.
    const struct {
        const char* path;
        const char* kind;
    } kinds[] = {{"/jobs/x.dxf/plan.svg", "SVG"},
                 {"/a/B.Dxf", "DXF"},
                 {"/a/b.kjb3d", "KJB"},
                 {"/a/b.KJB", "KJB"},
                 {"/a/b.pdf", "EPS"},
                 {"/a/b.k3m", "K3M"},
                 {"/a.svg/b.txt", ""},
                 {"/a/svg", ""}};
    for (const auto& k : kinds)
        EXPECT_EQ(KorvaneAppCommands::ImportKindOf(k.path), k.kind) << k.path;
}

TEST_F(Commands, AnOlderModelThatCannotBeReadIsToldWithItsPath)
{
    const std::string path = (testsupport::FreshFolder("import") / "broken.k3m").string();
    // The extension selects the reader for older models and the contents then make it fail, so
    // this covers the failure after the kind is known.
    std::ofstream(path) << "not a model";
    InstallOpenFileDialog([&](const utOpenFileDialogRequest&) { return std::optional<std::string>(path); });
    NewJob();
    app->GetRouter().Execute(KorvaneAppCommands::kCommandImportVectors);
    ASSERT_FALSE(Boxes().empty());
    // Looks at the last box, so others may come before it; the path must have replaced the %s of
    // message 376.
    EXPECT_EQ(Boxes().back(), "Not read: " + path);
}

TEST_F(Commands, JobSetupRefusesToOpenWhileADatumFormIsOpen)
{
    NewJob();
    // The toolpath position form counts as one while it exists.
    ChangeJobDatumFormCount(1);
    app->GetRouter().Execute(KorvaneAppCommands::kCommandJobSetup);
    // The count belongs to the program and not to the fixture, so each step up needs its step
    // down, or later tests would find job setup refused.
    ChangeJobDatumFormCount(-1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Datum form open"}); // message 966
    EXPECT_FALSE(drawing->HasForm());
}

TEST_F(Commands, RecalculatingWithoutToolpathsSaysSoAndTheSwapSettingToggles)
{
    EXPECT_FALSE(Enabled(33129)) << "no job";
    NewJob();
    ASSERT_TRUE(Enabled(33129));
    app->GetRouter().Execute(33129);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No toolpaths"});
    // Declared before the setting is read and switched, so that it spans the change made by the
    // command.
    const testsupport::ScopedSettings settings;
    const bool before = GetSwapTo3dWhenCalcToolpath();
    app->GetRouter().Execute(33163);
    EXPECT_NE(GetSwapTo3dWhenCalcToolpath(), before);
    // The check mark shows the new state: a setting that was on before is now off, which gives 0.
    EXPECT_EQ(app->GetRouter().QueryState(33163).GetCheck(), before ? 0 : 1);
}

TEST_F(Commands, ToolpathTemplateNames)
{
    EXPECT_EQ(KorvaneAppCommands::ToolpathTemplateFileName("a:b/c*d"), "a_b_c_d");
    // Each character that is not allowed becomes one underscore, so the length stays the same. The
    // apostrophe and the caret are among them, as the run after "z" shows, while the blank in the
    // next name is kept.
    EXPECT_EQ(KorvaneAppCommands::ToolpathTemplateFileName("\"x\\y'<z>?|^"), "_x_y__z____");
    EXPECT_EQ(KorvaneAppCommands::ToolpathTemplateFileName("Pocket 1"), "Pocket 1");
}

TEST_F(Commands, ScriptJobNeedsTheMarkerAndARefusedCloseStops)
{
    kcMemoryClipboard clipboard;
    // Replaces the clipboard for the whole program by a local object, so the earlier one must be
    // put back before the test returns.
    const kcIClipboard* before = InstallClipboard(&clipboard);
    clipboard.OfferText("print('no marker')");
    EXPECT_FALSE(Enabled(KorvaneAppCommands::kCommandScriptJob));
    // The command is run although it is disabled, to show that the marker is needed in order to
    // act and not just to be offered.
    app->GetRouter().Execute(KorvaneAppCommands::kCommandScriptJob);
    EXPECT_EQ(app->GetActiveDocument(), nullptr) << "no job made";

    clipboard.OfferText("-- KORVANE LUA SCRIPT\nprint(1)");
    EXPECT_TRUE(Enabled(KorvaneAppCommands::kCommandScriptJob));
    NewJob();
    // Kept for comparison: after the refused close the active document must be this very object,
    // not a fresh one.
    KorvaneCadDoc* kept = app->GetActiveDocument();
    kept->SetModifiedFlag(true);
    // A width of 300 serves as a marker: had the script's paste gone into this job, fitting the
    // block to the circle of diameter 20 would have changed it.
    app->GetJobMaterialBlock().SetBlock(true, 300, 200, 20, 0, {0, 0}, 0);
    // A drawing in the kept job, which a paste into it would fit the block to.
    auto circle = std::make_unique<kdContourGroup>(true);
    circle->AddContour(MakeCircleContour({0, 0}, 10));
    ASSERT_NE(kept->AddContourGroup(std::move(circle), false, false, 0, false, nullptr, 0,
                                    kept->GetLayers().GetActiveLayer()->GetId()),
              nullptr);
    // The job is modified, so the command's close asks its question, and a cancel has to end the
    // whole command before a new job is made or anything is pasted.
    shell.messages.QueueAnswer(IDCANCEL);
    app->GetRouter().Execute(KorvaneAppCommands::kCommandScriptJob);
    EXPECT_EQ(app->GetActiveDocument(), kept) << "the close was refused";
    EXPECT_TRUE(app->GetRouter().Posted().empty()) << "no new job";
    EXPECT_DOUBLE_EQ(app->GetJobMaterialBlock().GetWidth(), 300) << "the kept job's block stays";

    // A script that draws nothing: a new job whose block is left as it was.
    kept->SetModifiedFlag(false);
    app->GetRouter().Execute(KorvaneAppCommands::kCommandScriptJob);
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    const std::vector<int>& posted = app->GetRouter().Posted();
    // A new job posts the command for the 3D view, which tells it apart from the kept one.
    EXPECT_NE(std::find(posted.begin(), posted.end(), KorvaneApp::kCommandShow3dView), posted.end()) << "a new job";
    EXPECT_GT(app->GetJobMaterialBlock().GetWidth(), 0);
    // The earlier clipboard was held as a pointer to const, while installing needs a changeable
    // one, hence the cast.
    InstallClipboard(const_cast<kcIClipboard*>(before));
}

// The job setup form a new job opens with, shown in the drawing toolbox once the job is ready.
class SetupFormOpener : public kcAppMonitor {
public:
    // Building the object is enough for it to be told of new jobs, as the test makes no further
    // call to register it.
    SetupFormOpener(apptest::FakeToolbox& drawing) : m_drawing(drawing) {}
    // Runs inside the command that makes the job, so the form is already there when the command
    // goes on to hand over the block. The setup state is set here for the same reason.
    void OnDocumentReady(IKorvaneDocument*) override
    {
        m_drawing.ShowForm(std::make_unique<apptest::FakeForm>(nullptr, formClass), 1, 1, 1);
        // Kept only for comparison; the toolbox owns the form.
        form = m_drawing.GetForm();
        SetJobSetupOpen(setupOpen);
    }
    std::string formClass;
    bool setupOpen = false;
    utToolboxForm* form = nullptr;

private:
    apptest::FakeToolbox& m_drawing;
};

TEST_F(Commands, AShownJobSetupFormTakesTheScriptJobsBlock)
{
    kcMemoryClipboard clipboard;
    const kcIClipboard* before = InstallClipboard(&clipboard);
    clipboard.OfferText("-- KORVANE LUA SCRIPT\nprint(1)");
    std::vector<std::pair<utToolboxForm*, mcMaterialBlock*>> taken;
    // The hook stores the addresses it gets, so the test can tell that the shown form and the
    // application's own block were passed, not copies.
    app->GetAppCommands().GetHooks().jobSetupTakesBlock = [&](utToolboxForm& form, mcMaterialBlock& block) {
        taken.emplace_back(&form, &block);
    };
    SetupFormOpener opener(*drawing);
    struct Case {
        const char* formClass;
        bool setupOpen;
        bool takes;
    };
    // Both conditions must hold: the setup state is open and the form's class is exactly
    // "SheetForm". A longer name that begins the same way does not match, nor does an empty one.
    for (const Case& c : {Case{"SheetForm", true, true}, Case{"SheetFormBase", true, false}, Case{"", true, false},
                          Case{"SheetForm", false, false}}) {
        SCOPED_TRACE(std::string(c.formClass) + (c.setupOpen ? " open" : " closed"));
        taken.clear();
        opener.formClass = c.formClass;
        opener.setupOpen = c.setupOpen;
        app->GetRouter().Execute(KorvaneAppCommands::kCommandScriptJob);
        // The monitor has left the setup state as its case asked, so it is closed again before the
        // next round.
        SetJobSetupOpen(false);
        ASSERT_NE(app->GetActiveDocument(), nullptr);
        ASSERT_NE(opener.form, nullptr);
        if (c.takes) {
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken[0].first, opener.form);
            EXPECT_EQ(taken[0].second, &app->GetJobMaterialBlock());
        } else {
            EXPECT_TRUE(taken.empty());
        }
        // The next round closes this job; unmodified, it goes without a save question.
        app->GetActiveDocument()->SetModifiedFlag(false);
        // Cleared so that the check for a form in the next round proves that the monitor ran
        // again.
        opener.form = nullptr;
    }
    InstallClipboard(const_cast<kcIClipboard*>(before));
}

TEST_F(Commands, AMachineOfTheOtherRotaryKindHasTheShownJobSetupApplyItsValuesAgain)
{
    const testsupport::ScopedSettings settings;
    // This list is shared by the whole program, so its contents are moved aside here and put back
    // at the end.
    mcMachineList& list = mcMachineList::Program();
    const std::vector<std::string> savedNames = list.MachineNames;
    const int savedMode = list.Mode, savedSelected = list.SelectedMachine;
    std::vector<std::unique_ptr<mcMachineData>> saved = std::move(list.Machines);
    // A vector that was moved from has no promised contents; clearing it gives a known start.
    list.Machines.clear();
    list.MachineNames = {"Flat", "Rotary", "Flat too"};
    // Names and machines are parallel lists, and an index must mean the same machine in both.
    for (const std::string& name : list.MachineNames)
        list.Machines.push_back(std::make_unique<mcMachineData>(name, testsupport::FreshFolder("machines")));
    list.Machines[1]->SetBool("SupportsRotary", true);
    list.Mode = mcMachineList::ModeMachines;
    // Sets the starting machine on the list itself and not through the command, before the hook is
    // installed, so it does not count as a change.
    list.SelectMachine(list.Machines[0].get());

    std::vector<utToolboxForm*> reapplied;
    app->GetAppCommands().GetHooks().jobSetupReapplies = [&](utToolboxForm& form) { reapplied.push_back(&form); };
    drawing->ShowForm(std::make_unique<apptest::FakeForm>(nullptr, "SheetForm"), 1, 1, 1);
    SetJobSetupOpen(true);
    // What counts is a change of kind, not of machine: 0 to 1 and 1 to 0 reach the hook, while 1
    // to 1 and 0 to 2 do not, the last because both are flat.
    app->GetAppCommands().SelectMachine(1); // flat to rotary
    ASSERT_EQ(reapplied.size(), 1u);
    EXPECT_EQ(reapplied[0], drawing->GetForm());
    app->GetAppCommands().SelectMachine(1); // the same machine again
    EXPECT_EQ(reapplied.size(), 1u);
    app->GetAppCommands().SelectMachine(0); // back to flat
    EXPECT_EQ(reapplied.size(), 2u);
    app->GetAppCommands().SelectMachine(2); // flat to flat: the same kind
    EXPECT_EQ(reapplied.size(), 2u);
    SetJobSetupOpen(false);
    // From flat to rotary again, but with the setup closed no form is there to apply its values,
    // so the count stays at 2.
    app->GetAppCommands().SelectMachine(1); // setup closed
    EXPECT_EQ(reapplied.size(), 2u);

    // The machines go back before the selected number, which is an index into them.
    list.Machines = std::move(saved);
    list.MachineNames = savedNames;
    list.Mode = savedMode;
    list.SelectedMachine = savedSelected;
}

TEST_F(Commands, ChoosingTheCurrentMachineOnlyWritesItAgain)
{
    const testsupport::ScopedSettings settings;
    mcMachineList& list = mcMachineList::Program();
    const std::vector<std::string> savedNames = list.MachineNames;
    const int savedMode = list.Mode, savedSelected = list.SelectedMachine;
    std::vector<std::unique_ptr<mcMachineData>> saved = std::move(list.Machines);
    list.Machines.clear();
    list.MachineNames = {"Alpha", "Beta"};
    for (const std::string& name : list.MachineNames)
        list.Machines.push_back(std::make_unique<mcMachineData>(name, testsupport::FreshFolder("machines")));
    list.Mode = mcMachineList::ModeMachines;
    list.SelectMachine(list.Machines[1].get());
    // A different name is planted in the profile, so finding "Beta" afterwards proves that it was
    // written even though the selection did not change.
    ProfileSetString("Machines", "SelectedMachine", "Other");

    app->GetAppCommands().SelectMachine(1);
    EXPECT_EQ(list.SelectedMachine, 1);
    EXPECT_EQ(ProfileGetString("Machines", "SelectedMachine", ""), "Beta");
    EXPECT_TRUE(log.empty()) << "no toolbox touched";
    // Only 0 and 1 exist here. A number past the end is told in a box and leaves the selection as
    // it was.
    app->GetAppCommands().SelectMachine(5);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Machine not found!"});
    EXPECT_EQ(list.SelectedMachine, 1);

    list.Machines = std::move(saved);
    list.MachineNames = savedNames;
    list.Mode = savedMode;
    list.SelectedMachine = savedSelected;
}

TEST_F(Commands, TheMachineRangeIsSizedByTheMachinesAtItsBuild)
{
    const int saved = mcMachineList::MachineCount;
    // A map of its own, so the handlers found are those registered here and not the ones the
    // application added at start-up.
    CommandMap map;
    mcMachineList::MachineCount = 0;
    app->GetAppCommands().RegisterMachineRange(map);
    EXPECT_FALSE(map.HasHandler(3000)) << "no machines, no range";
    mcMachineList::MachineCount = 2;
    app->GetAppCommands().RegisterMachineRange(map);
    // The number of machines is read when the range is registered: with 2, ids 3000 and 3001 are
    // handled, and the later 5 does not add 3002.
    mcMachineList::MachineCount = 5; // a list that grows later keeps the range
    EXPECT_TRUE(map.HasHandler(3000));
    EXPECT_TRUE(map.HasHandler(3001));
    EXPECT_FALSE(map.HasHandler(3002));
    // The count is a static of the machine list, so it outlives this test unless it is put back.
    mcMachineList::MachineCount = saved;
}

TEST_F(Commands, DialogsOfOtherPartsAreReachedThroughTheirHooks)
{
    std::vector<std::string> opened;
    // Taken by reference, since the hooks must be set in the application's own set; a copy would
    // leave the commands without them.
    KorvaneAppCommands::Hooks& hooks = app->GetCommandHooks();
    int options = 0, tools = 0, batch = 0;
    hooks.showProgramOptions = [&] { ++options; };
    hooks.showToolDatabase = [&] { ++tools; };
    hooks.showBatchDialog = [&] { ++batch; };
    hooks.openWithShell = [&](const std::string& target) {
        opened.push_back(target);
        return true;
    };
    for (int id : {33251, 33031, 33603, 33600})
        app->GetRouter().Execute(id);
    EXPECT_EQ(options, 1) << "33251 passes the job's waiting row";
    EXPECT_EQ(tools, 1);
    EXPECT_EQ(batch, 1);
    // A single target is expected, the folder of the application's data, although four commands
    // were run.
    EXPECT_EQ(opened, std::vector<std::string>{GetAppDataFolder().string()});
    {
        utWorkingFlag busy;
        app->GetRouter().Execute(33031);
    }
    EXPECT_EQ(tools, 1) << "not while busy";
}

TEST_F(Commands, TheFormsShortcutsPostTheirCommands)
{
    const auto table = KorvaneAppCommands::FormAccelerators();
    EXPECT_EQ(table.size(), 19u);
    utTaskPanelDlg form; // made while the application exists: it has the table
    // Nothing was added to the form by hand, so the whole table must have come with its
    // construction.
    ASSERT_EQ(form.GetAccelerators().size(), table.size());
    const struct {
        uint32_t key;
        bool shift, ctrl;
        int command; // 0: nothing
    } keys[] = {{'Z', false, true, 57643},   {'Y', false, true, 57644},   {'Z', true, true, 0},
                {0x22, true, true, 57651},   {0x22, true, false, 0},      {0x21, false, false, 57652},
                {0x71, false, false, 32918}, {0x72, false, false, 32917}, {0x73, false, false, 33151},
                {0x75, true, false, 33047},  {0x75, true, true, 0},       {0x77, false, false, 33189},
                {0x78, false, false, 32938}, {0x7A, false, false, 32974}, {0x7B, false, false, 32915},
                {'L', false, true, 33259},   {'L', false, false, 0}};
    for (const auto& k : keys) {
        // Empties the queue of the command posted for the key before, so the check below sees only
        // the present one.
        app->GetRouter().RunPosted();
        const bool taken = form.PreTranslateKeyDown(k.key, k.shift, k.ctrl);
        // A key that is not in the table must be reported as not taken, so that it can go on to
        // the control being typed in.
        EXPECT_EQ(taken, k.command != 0) << k.key;
        EXPECT_EQ(app->GetRouter().Posted(), k.command ? std::vector<int>{k.command} : std::vector<int>{}) << k.key;
    }
    utTaskPanelDlg plain;
    // This form already has the table, so adding it again takes it from 19 entries to 38: the call
    // appends without looking for duplicates and should be made once per form.
    const size_t before = plain.GetAccelerators().size();
    KorvaneApp::AddFormAccelerators(plain);
    EXPECT_EQ(plain.GetAccelerators().size(), before + 19);
}

} // namespace

TEST_F(Commands, TheToolpathToolboxsOtherFormsComeThroughTheirFactories)
{
    std::vector<std::string> made;
    utTaskPanelDlg* preview = nullptr;
    int previewMode = -1;
    const auto factory = [&](const char* name) {
        // The name is captured by copy, because it is a parameter of the outer function and would
        // be gone by the time the factory is called; the rest refers to the test's own variables.
        return [&, name](const kcFormArguments& arguments) {
            made.push_back(name);
            auto form = std::make_unique<utTaskPanelDlg>(1);
            if (std::string(name) == "CSimulationForm") {
                // The toolbox owns the form, so this pointer holds only while the form is shown
                // there.
                preview = form.get();
                previewMode = arguments.mode;
            }
            return form;
        };
    };
    // No job: the summary and the save form beep and make nothing.
    InstallFormFactories({{"ToolpathSummaryForm", factory("ToolpathSummaryForm")}});
    app->GetRouter().Execute(32957);
    app->GetRouter().Execute(32902);
    // Two commands, two beeps: each one checks for a job by itself.
    EXPECT_EQ(shell.calls.beeps, 2);
    EXPECT_TRUE(made.empty());
    NewJob();
    // Registered: shown under its group, caption and icon; not registered: nothing shown.
    app->GetRouter().Execute(32957);
    app->GetRouter().Execute(32902);
    app->GetRouter().Execute(33063);
    // Three commands were run with one factory installed. The other two leave neither a form nor
    // an empty place in the toolbox.
    EXPECT_EQ(made, std::vector<std::string>{"ToolpathSummaryForm"});
    EXPECT_EQ(toolpaths->shown, (std::vector<apptest::FakeToolbox::Shown>{{231, 182, 231}}));
    InstallFormFactories({{"ToolpathSaveForm", factory("ToolpathSaveForm")},
                          {"uiTabForm", factory("uiTabForm")},
                          {"CSimulationForm", factory("CSimulationForm")}});
    int listRefreshes = 0;
    // Set after the job is made, so refreshes caused by making it are not counted.
    app->GetMainFrame()->refreshToolpathList = [&] { ++listRefreshes; };
    toolpaths->shown.clear();
    app->GetRouter().Execute(32902);
    EXPECT_EQ(listRefreshes, 1) << "the save form fits the toolbox's splitter and refreshes the list";
    app->GetRouter().Execute(33063);
    EXPECT_EQ(toolpaths->shown, (std::vector<apptest::FakeToolbox::Shown>{{207, 142, 207}, {275, 347, 275}}));
    // The preview replaces the toolbox's operations unless they stay visible with it.
    for (const bool operationsVisible : {false, true}) {
        SCOPED_TRACE(operationsVisible);
        SetToolpathOpsVisibleWithPreview(operationsVisible);
        toolpaths->shown.clear();
        app->GetRouter().Execute(32913);
        ASSERT_EQ(toolpaths->shown, (std::vector<apptest::FakeToolbox::Shown>{{185, 137, 185}}));
        ASSERT_EQ(toolpaths->GetForm(), preview);
        // The setting reaches the form in two ways that must agree: kept visible means that the
        // toolbox is not cleared and the mode is 0, replaced means that it is cleared and the mode
        // is 1.
        EXPECT_EQ(preview->GetClearToolbox(), !operationsVisible);
        EXPECT_EQ(previewMode, operationsVisible ? 0 : 1);
    }
    // The setting is not part of the fixture, so it is left at a known value for the tests that
    // follow.
    SetToolpathOpsVisibleWithPreview(false);
    // Busy: nothing.
    utWorkingFlag busy;
    toolpaths->shown.clear();
    for (int id : {32957, 32902, 32913})
        app->GetRouter().Execute(id);
    EXPECT_TRUE(toolpaths->shown.empty());
}

TEST_F(Commands, ThePanelQualityAndCompositeCommands)
{
    EXPECT_FALSE(Enabled(33649)) << "no job";
    NewJob();
    MainFrame* frame = app->GetMainFrame();
    ASSERT_TRUE(Enabled(33649));
    const bool before = frame->IsToolpathToolboxVisible();
    // Toggled twice in this test, so both directions are seen and the panel ends as it began.
    app->GetRouter().Execute(33649);
    EXPECT_NE(frame->IsToolpathToolboxVisible(), before);
    EXPECT_EQ(app->GetRouter().QueryState(33649).GetCheck(), frame->IsToolpathToolboxVisible() ? 1 : 0);
    app->GetRouter().Execute(33649);
    EXPECT_EQ(frame->IsToolpathToolboxVisible(), before);

    // Quality: written to the profile, and only the chosen command is checked.
    for (int quality : {1, 0, 2}) {
        SCOPED_TRACE(quality);
        // The three ids follow one another, so the quality is the distance from 32999: 1 is chosen
        // by 33000 and 2 by 33001.
        app->GetRouter().Execute(32999 + quality);
        // The default of -1 is no quality, so a value that was not written cannot pass for one.
        EXPECT_EQ(ProfileGetInt("Shading", "SimulationQuality", -1), quality);
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(app->GetRouter().QueryState(32999 + other).GetCheck(), other == quality ? 1 : 0);
    }

    KorvaneCadDoc* job = app->GetActiveDocument();
    // Cleared first, so that the flag found afterwards can only come from the command.
    job->SetModifiedFlag(false);
    app->GetRouter().Execute(33331);
    EXPECT_TRUE(job->IsModified());
    EXPECT_FALSE(IsWorking()) << "the busy scope ends with the rebuild";
}

TEST_F(Commands, NoToTheRotaryQuestionOpensNothing)
{
    int made = 0;
    std::vector<int> followUps; // the position forms made, by the command each resumes
    InstallFormFactories({{"uiDrillForm",
                           [&](const kcFormArguments&) {
                               ++made;
                               return std::make_unique<utTaskPanelDlg>(278);
                           }},
                          {"ToolpathPosForm", [&](const kcFormArguments& arguments) {
                               followUps.push_back(arguments.commandAfterClose);
                               return std::make_unique<utTaskPanelDlg>(594);
                           }}});
    NewJob();
    // The job wrapped round a cylinder along X, and its 3D view showing it wrapped.
    KorvaneCadDoc* job = app->GetActiveDocument();
    // The axis and the diameter belong to the job and the wrapped display to its view; both parts
    // are set up so that the check below finds the wrap active.
    job->GetParameters().SetInt("WrapAxis", 1);
    job->GetParameters().SetDouble("WrapDiameter", 50.0);
    k3dIDocumentView* view = app->Get3dView(true);
    ASSERT_NE(view, nullptr);
    view->SetRotaryDisplay(true);
    // Without an active wrap no question would be asked, and the checks for "nothing opened" would
    // test something else.
    ASSERT_TRUE(app->IsRotaryWrapActive());
    // Only the first command's form has a factory here, yet both ask, so the question comes before
    // the lookup of the form.
    for (int id : {33067, 32904}) {
        SCOPED_TRACE(id);
        shell.messages.QueueAnswer(IDNO);
        app->GetRouter().Execute(id);
        // Exactly one question in each round, with no further message after the No.
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Show flat?"});
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(toolpaths->shown.empty());
        EXPECT_NE(view->GetRotaryDisplayMode(), 0) << "No keeps the view wrapped";
        shell.messages.Clear();
    }
    // Yes shows the job flat and opens the form.
    shell.messages.QueueAnswer(IDYES);
    app->GetRouter().Execute(33067);
    EXPECT_EQ(view->GetRotaryDisplayMode(), 0);
    // The new job's model lies in its block, so after the Yes the command goes straight to its own
    // form and not to the position form.
    EXPECT_EQ(made, 1);
}
