// The tool database editor's dialog over the strict fake window: what its buttons enable, what OK
// writes and hands back, and the forms' tool picker running it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kwmState.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/mcToolDatabaseDialog.h"
#include "forms/toolpath/mcToolEditPane.h"
#include "forms/toolpath/mcToolEditPaneRules.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMachineList.h"
#include "tools/mcStarterTools.h"
#include "tools/mcToolKinds.h"

namespace {

using Dialog = mcToolDatabaseDialog;

// The lengths follow from the diameter, and later checks rely on the ratios: 6 mm gives a stepdown
// of 1.5 and a stepover of 3, which the pane shows as 50.0 %. Group markers pass 0 and so get zero
// lengths.
mcToolData DialogToolData(double diameter, const std::string& name, bool metric = true)
{
    mcToolData data;
    // Only the unit flag changes here. The numbers are taken as they are, so 0.25 with metric
    // false means a quarter inch and is not converted.
    data.m_inMM = metric;
    data.m_diameter = diameter;
    data.m_stepdown = diameter / 4;
    data.m_stepover = diameter / 2;
    data.m_feedRate = 30.0;
    data.m_plungeRate = 8.0;
    data.SetName(name);
    return data;
}

// Binary mode keeps line endings as they are on disk, so two snapshots compare byte for byte. A
// file that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts with its own window, message recorder and database file of seven entries. The
// tests address them by index: 0 Cutters, 1 end6, 2 Small, 3 ball3, 4 the end of Small, 5 the end
// of Cutters, 6 vbit. Adding or moving an entry in SetUp shifts the numbers used throughout.
class ToolDatabaseDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        // Short texts stand in for the program's strings so that boxes and titles can be compared
        // exactly. Text 269 takes two pairs of length and unit, and with text 230 in front it
        // gives "invalid: stepdown 5.000 mm beyond 3.000 mm".
        SetStringTable({{260, "wrong kind"},
                        {799, "delete group?"},
                        {127201, "Tool Database"},
                        {127212, "read only"},
                        {230, "invalid: "},
                        {125, "mm"},
                        {259, "edit tool"},
                        {269, "stepdown %s %s beyond %s %s"}});
        folder = testsupport::FreshFolder("tooldb_dialog");
        std::filesystem::create_directories(folder);
        path = folder / "tools.tool_db";
        // Cutters (expanded) { end6, Small (collapsed) { ball3 } } vbit
        mcToolDatabase db;
        mcToolList& list = db.GetTools();
        // The tool list is flat. A group is a begin marker, its content and an end marker, so
        // nesting comes only from the order in which entries are pushed. The expanded flag set
        // here belongs to the begin marker.
        auto group = [](const std::string& name, bool expanded) {
            auto marker = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, DialogToolData(0.0, name));
            marker->SetName(name);
            marker->SetExpanded(expanded);
            return marker;
        };
        auto end = [] { return std::make_unique<mcToolGroupMarker>(ToolGroupEnd, DialogToolData(0.0, "end")); };
        list.push_back(group("Cutters", true));
        list.push_back(std::make_unique<mcEndMillTool>(DialogToolData(6.0, "end6")));
        list.push_back(group("Small", false));
        list.push_back(std::make_unique<mcBallNoseTool>(DialogToolData(3.0, "ball3")));
        // The first end marker closes Small and the second closes Cutters, the innermost group
        // first. That leaves vbit, pushed after both, at the top level.
        list.push_back(end());
        list.push_back(end());
        list.push_back(std::make_unique<mcVBitTool>(90.0, DialogToolData(6.0, "vbit")));
        // A failed assertion in SetUp keeps the test body from running, so no test works on a
        // database that was not written.
        ASSERT_TRUE(db.SaveFile(path));
    }
    void TearDown() override
    {
        // The string table is shared by the whole test program, so it is emptied here to keep
        // these texts out of other tests.
        SetStringTable({});
        std::filesystem::remove_all(folder);
    }
    // Brings a dialog up in the order it needs: construct, attach the window, then initialise. The
    // window belongs to the fixture, so a second call in the same test shows its dialog on the
    // same controls and the earlier dialog should get no more commands.
    std::unique_ptr<Dialog> Open(const mcToolDatabaseEditorParams& params, const std::filesystem::path& file,
                                 bool canEdit = true)
    {
        auto dialog = std::make_unique<Dialog>(params, file, canEdit);
        dialog->Attach(&window);
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns the dialog.
        EXPECT_TRUE(dialog->OnInitDialog());
        return dialog;
    }
    // Gives an empty string both when nothing is selected (a negative index) and when the current
    // entry has no name. Tests that must tell these apart check the index itself.
    std::string CurrentName(const Dialog& dialog) const
    {
        const auto& tools = dialog.State().GetTools();
        return dialog.GetCurrentIndex() < 0 ? std::string()
                                            : tools[size_t(dialog.GetCurrentIndex())]->GetName().value_or("");
    }

    testsupport::ScopedSettings settings;
    RecordingMessageHandler messages;
    // Holds the address of the recorder, so the recorder has to be declared before it: members are
    // built in order of declaration and destroyed in reverse.
    testsupport::ScopedMessageHandler handler{&messages};
    std::filesystem::path folder;
    std::filesystem::path path;
    testsupport::FakeDialogWindow window{Dialog::kTemplateId};
};

using Pane = mcToolEditPane;

// The same ten kind numbers that the last test expects from the tool database command's own
// editor. With them every entry in the fixture's file can be chosen, so tests of the pane are not
// stopped by the kind check.
mcToolDatabaseEditorParams EveryKind()
{
    mcToolDatabaseEditorParams params;
    params.allowedKinds = {0, 1, 2, 3, 4, 5, 6, 8, 9, 11};
    return params;
}

// Picks the kind in the selector as the user does.
void ChooseKind(Dialog& dialog, testsupport::FakeDialogWindow& window, int kind)
{
    // Looks the kind up by its item data, not by position or text. If the selector does not offer
    // the kind, the selection stays as it was and the notification below is still sent.
    for (int i = 0; i < window.GetCount(Pane::Kind); ++i)
        if (window.GetItemData(Pane::Kind, i) == kind)
            window.SetCurSel(Pane::Kind, i);
    // Sent even when the kind was already selected. The engraving checks depend on this to run the
    // step for a chosen kind again with a new angle in the field.
    dialog.OnCommand(Pane::Kind, utNotify::SelChange);
}

// Sets the text and then announces it, as an edit by the user would. Tests call SetControlText
// alone where the dialog must find the new text without having been told of it.
void Type(Dialog& dialog, testsupport::FakeDialogWindow& window, int id, const std::string& text)
{
    window.SetControlText(id, text);
    dialog.OnCommand(id, utNotify::EditChange);
}

TEST_F(ToolDatabaseDialog, WithoutAFileItOpensEmptyAndTheEntryButtonsWaitForASelection)
{
    const std::filesystem::path missing = folder / "none.tool_db";
    auto dialog = Open({}, missing);
    EXPECT_EQ(window.GetCount(Dialog::ToolList), 0);
    // With no entry there is nothing to copy, delete, export or hand back, so OK is disabled as
    // well. The same four are checked again once a group exists.
    for (int id : {Dialog::Copy, Dialog::Delete, Dialog::Export, Dialog::Ok})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    EXPECT_TRUE(messages.Boxes().empty()) << "a missing database is no error";
    // Nothing to show: no name row either, nor while a new tool has no kind yet.
    EXPECT_FALSE(window.IsControlVisible(Dialog::Name));
    dialog->OnCommand(Dialog::NewTool);
    EXPECT_FALSE(window.IsControlVisible(Dialog::Name));
    EXPECT_TRUE(window.IsControlVisible(Pane::Kind));

    // In an empty list the new group lands at index 0 and becomes the current entry, which is what
    // turns the four buttons on.
    dialog->OnCommand(Dialog::NewGroup);
    ASSERT_EQ(dialog->GetCurrentIndex(), 0);
    EXPECT_TRUE(window.IsControlVisible(Dialog::Name)) << "a group's name";
    for (int id : {Dialog::Copy, Dialog::Delete, Dialog::Export, Dialog::Ok})
        EXPECT_TRUE(window.IsControlEnabled(id)) << id;
    // The parameters name no allowed kinds, and then OK accepts even a group. With a list of
    // allowed kinds the same press is refused, as KindsNotAllowedCannotBeChosenAndOkStaysOpenOnOne
    // shows.
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    EXPECT_TRUE(std::filesystem::exists(missing)) << "OK writes the new database";
}

TEST_F(ToolDatabaseDialog, AReadOnlyMachinePicksWithoutWritingAndHidesTheEditButtons)
{
    const std::string before = FileBytes(path);
    mcToolDatabaseEditorParams params;
    // Only the V-bit may be picked, so the first selection has to pass over entries 0 to 5 and
    // land on entry 6.
    params.allowedKinds = {VBit};
    auto dialog = Open(params, path, false);
    EXPECT_EQ(CurrentName(*dialog), "vbit") << "the first allowed entry";
    EXPECT_EQ(window.GetItemText(Dialog::ToolList, window.GetCurSel(Dialog::ToolList)), "vbit");
    for (int id : {Dialog::NewTool, Dialog::Copy, Dialog::Delete, Dialog::UpDown})
        EXPECT_FALSE(window.IsControlVisible(id)) << id;
    // The command is sent although its control is hidden: with editing off, neither the arrow nor
    // the OK after it may change the file, which the byte comparison checks.
    dialog->OnCommand(Dialog::UpDown, utNotify::SpinUp);
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    EXPECT_EQ(FileBytes(path), before);
    // Taken after OK has ended the dialog, as a caller does. The clone is available although
    // nothing was written.
    const std::unique_ptr<mcTool> picked = dialog->CloneSelectedTool();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->GetName(), std::optional<std::string>("vbit"));
}

TEST_F(ToolDatabaseDialog, KindsNotAllowedCannotBeChosenAndOkStaysOpenOnOne)
{
    mcToolDatabaseEditorParams params;
    params.allowedKinds = {EndMill};
    auto dialog = Open(params, path);
    EXPECT_EQ(CurrentName(*dialog), "end6");
    // SelectEntry reports a refusal by its result and leaves the selection alone. The three
    // refusals are a kind that is not allowed, an end marker and an index past the end of the
    // list.
    EXPECT_FALSE(dialog->SelectEntry(6)) << "the V-bit is dimmed";
    EXPECT_FALSE(dialog->SelectEntry(4)) << "an end marker has no item";
    EXPECT_FALSE(dialog->SelectEntry(99));
    EXPECT_EQ(CurrentName(*dialog), "end6");
    EXPECT_TRUE(dialog->SelectEntry(2)) << "groups may be selected";
    dialog->OnCommand(Dialog::Ok);
    // An end answer of 0 means that the dialog has not ended. IDOK or IDCANCEL appears only once
    // OK or Cancel has been accepted.
    EXPECT_EQ(dialog->GetEndAnswer(), 0) << "a group is no tool to hand back";
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "wrong kind");

    // No allowed entry at all: the first entry shows and OK refuses it with the caller's text.
    messages.Clear();
    // No drill exists in the file, so there is no allowed entry to start on and the selection
    // falls back to entry 0, the Cutters group. The caller's own text then takes the place of
    // string 260 in the refusal.
    params.allowedKinds = {Drill};
    params.wrongKindText = "no drill here";
    auto none = Open(params, path);
    EXPECT_EQ(none->GetCurrentIndex(), 0);
    none->OnCommand(Dialog::Ok);
    EXPECT_EQ(none->GetEndAnswer(), 0);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "no drill here");
}

TEST_F(ToolDatabaseDialog, DeletingAGroupAsksAndCancelKeepsIt)
{
    auto dialog = Open({}, path);
    ASSERT_TRUE(dialog->SelectEntry(2));
    // The answer has to be queued before the command, because the question is asked and answered
    // inside OnCommand.
    messages.QueueAnswer(IDCANCEL);
    dialog->OnCommand(Dialog::Delete);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "delete group?");
    EXPECT_EQ(dialog->State().GetTools().size(), 7u);

    messages.QueueAnswer(IDOK);
    dialog->OnCommand(Dialog::Delete);
    // Deleting Small removes its begin marker, ball3 and its end marker, three of seven entries.
    // Cutters, end6, the end of Cutters and vbit are left.
    EXPECT_EQ(dialog->State().GetTools().size(), 4u) << "the group goes with its content";
    // Index 2 now holds the end marker of Cutters, which has no row to select, so the selection
    // goes to the group that the marker closes.
    EXPECT_EQ(CurrentName(*dialog), "Cutters") << "the end marker in its place shows its group";
    // Four entries but three rows, since an end marker gets no row. Entry indexes and row
    // positions therefore differ after the first group that ends.
    EXPECT_EQ(window.GetCount(Dialog::ToolList), 3);

    // A tool goes without a question; copy and the arrows follow the moved entry.
    messages.Clear();
    ASSERT_TRUE(dialog->SelectEntry(1));
    // The copy goes in right behind the original, at 2, and becomes current. One step up puts it
    // at 1, and deleting it there brings the count from five back to four.
    dialog->OnCommand(Dialog::Copy);
    EXPECT_EQ(dialog->GetCurrentIndex(), 2);
    dialog->OnCommand(Dialog::UpDown, utNotify::SpinUp);
    EXPECT_EQ(dialog->GetCurrentIndex(), 1);
    dialog->OnCommand(Dialog::Delete);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_EQ(dialog->State().GetTools().size(), 4u);
}

TEST_F(ToolDatabaseDialog, DropsFollowTheTreeRulesAndLabelsRename)
{
    auto dialog = Open({}, path);
    // The arguments are the entry moved, the entry under the pointer and whether the pointer is on
    // its lower half. A refused drop returns false and leaves the list as it was.
    EXPECT_FALSE(dialog->DropOnEntry(0, 3, false)) << "a group onto its own tool";
    EXPECT_FALSE(dialog->DropOnEntry(2, 2, true)) << "onto itself";
    EXPECT_EQ(dialog->State().GetTools().size(), 7u);
    // The V-bit leaves index 6 and arrives at index 3, directly behind the begin marker of Small
    // and before ball3. It is thus the first entry inside the group, even though the group is
    // collapsed.
    ASSERT_TRUE(dialog->DropOnEntry(6, 2, true)) << "the V-bit onto the lower half of collapsed Small";
    EXPECT_EQ(dialog->State().GetTools()[3]->GetName(), std::optional<std::string>("vbit"));
    EXPECT_EQ(CurrentName(*dialog), "vbit");

    EXPECT_FALSE(dialog->RenameEntry(3, "")) << "an empty label is refused";
    ASSERT_TRUE(dialog->RenameEntry(3, "sixty"));
    // Entry 3 is the current one, so renaming it through its tree label must also refresh the name
    // field. Otherwise a later Apply would write the old name back.
    EXPECT_EQ(window.GetControlText(Dialog::Name), "sixty");
    dialog->SetGroupExpanded(2, true);
    EXPECT_TRUE(dialog->Rows()[2].expanded);
}

TEST_F(ToolDatabaseDialog, ImportWrapsLooseToolsRefusesUnbalancedFilesAndExportWritesAGroup)
{
    // One database serves for both files. It is saved with a single loose tool, then a begin
    // marker without an end is put in front and it is saved again. SaveFile accepts the unbalanced
    // list, so the check has to come from the import.
    mcToolDatabase files;
    const std::filesystem::path loose = folder / "loose.tool", broken = folder / "broken.tool";
    files.GetTools().push_back(std::make_unique<mcEndMillTool>(DialogToolData(8.0, "eight")));
    ASSERT_TRUE(files.SaveFile(loose));
    // A group begun and never ended, as a damaged or foreign file may hold.
    auto half = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, DialogToolData(0.0, "Half"));
    half->SetName("Half");
    files.GetTools().insert(files.GetTools().begin(), std::move(half));
    ASSERT_TRUE(files.SaveFile(broken));

    // The hook below reads this variable by reference, so each import takes whichever path was
    // assigned just before it.
    std::string chosen;
    utOpenFileDialogRequest asked;
    const utOpenFileDialog savedOpen = InstallOpenFileDialog([&](const utOpenFileDialogRequest& request) {
        asked = request;
        return std::optional<std::string>(chosen);
    });
    auto dialog = Open({}, path);
    ASSERT_TRUE(dialog->SelectEntry(6)); // vbit
    chosen = loose.string();
    dialog->OnCommand(Dialog::Import);
    EXPECT_EQ(asked.defaultExtension, "tool");
    EXPECT_EQ(asked.filter, "Tool Definition Files (*.tool;*.tool_db)|*.tool;*.tool_db;||");
    // A reference to the dialog's own list, not a copy, so the checks after the second import and
    // after the export see its current content.
    const mcToolList& tools = dialog->State().GetTools();
    // Seven entries plus a begin marker, the tool and an end marker. The new group starts at 7,
    // right after the selected vbit at 6, and becomes the current entry.
    ASSERT_EQ(tools.size(), 10u);
    EXPECT_EQ(tools[7]->GetToolType(), ToolGroupBegin) << "loose tools get a group after the selection";
    EXPECT_EQ(tools[8]->GetName(), std::optional<std::string>("eight"));
    EXPECT_EQ(tools[9]->GetToolType(), ToolGroupEnd);
    EXPECT_EQ(dialog->GetCurrentIndex(), 7);

    messages.Clear();
    chosen = broken.string();
    dialog->OnCommand(Dialog::Import);
    EXPECT_EQ(tools.size(), 10u) << "nothing of an unbalanced file goes in";
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_NE(messages.Boxes().back().text.find("broken.tool"), std::string::npos);
    InstallOpenFileDialog(savedOpen);

    const std::filesystem::path exported = folder / "small.tool";
    // The first hook answers the save dialog with a fixed path and the second is left empty. The
    // earlier hooks are returned here and put back right after the export.
    const utOutputHooks savedOutput = InstallOutputHooks(
        {[&](const utSaveFileDialogRequest&) { return std::optional<std::string>(exported.string()); }, {}});
    ASSERT_TRUE(dialog->SelectEntry(2)); // Small { ball3 }
    dialog->OnCommand(Dialog::Export);
    InstallOutputHooks(savedOutput);
    mcToolDatabase written;
    ASSERT_TRUE(written.LoadFile(exported));
    // Exporting a group writes its markers too: begin, ball3, end. Index 1 of the file is
    // therefore entry 3 of the open database, which the import did not move because it added
    // entries behind vbit.
    ASSERT_EQ(written.GetTools().size(), 3u);
    EXPECT_EQ(written.GetTools()[1]->GetName(), std::optional<std::string>("ball3"));
    EXPECT_TRUE(written.GetTools()[1]->GetId() == tools[3]->GetId()) << "the file holds the same tools";
}

TEST_F(ToolDatabaseDialog, ApplyRenamesAndCancelWritesNothing)
{
    const std::string before = FileBytes(path);
    auto dialog = Open({}, path);
    ASSERT_TRUE(dialog->SelectEntry(1));
    EXPECT_EQ(window.GetControlText(Dialog::Name), "end6");
    // Set without a notification. Apply reads the name from the field itself, so it does not
    // depend on having followed the typing.
    window.SetControlText(Dialog::Name, "six");
    dialog->OnCommand(Dialog::Apply);
    EXPECT_EQ(CurrentName(*dialog), "six");
    window.SetControlText(Dialog::Name, "");
    dialog->OnCommand(Dialog::Apply);
    const std::string generated = CurrentName(*dialog);
    EXPECT_FALSE(generated.empty()) << "an empty name is the kind's own";
    // The expected name comes from an unnamed end mill of the same diameter, so the test does not
    // fix the wording of size texts.
    EXPECT_EQ(generated, mcEndMillTool(DialogToolData(6.0, "")).GetSizeText());
    // An automatic name follows the size; a typed one stays.
    Type(*dialog, window, Pane::Diameter, "8");
    EXPECT_EQ(window.GetControlText(Dialog::Name), mcEndMillTool(DialogToolData(8.0, "")).GetSizeText());
    // The field no longer holds the automatic name, so the next change of diameter must leave it
    // alone. Replacing it would lose what the user typed.
    window.SetControlText(Dialog::Name, "mine");
    Type(*dialog, window, Pane::Diameter, "9");
    EXPECT_EQ(window.GetControlText(Dialog::Name), "mine");
    // The names applied above changed only the list in memory. Cancel leaves the file as it was,
    // byte for byte.
    dialog->OnCommand(Dialog::Cancel);
    EXPECT_EQ(dialog->GetEndAnswer(), IDCANCEL);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(ToolDatabaseDialog, ARefusedDatabaseSaysSoInTheTitleAndIsNeverSavedOver)
{
    const std::filesystem::path cut = folder / "cut.tool_db";
    std::filesystem::copy_file(path, cut);
    // Half of a valid file begins correctly and then breaks off, so the reader fails part of the
    // way through. The empty list checked below shows that entries read before the break are
    // dropped as well.
    std::filesystem::resize_file(cut, std::filesystem::file_size(path) / 2);
    const std::string before = FileBytes(cut);
    auto dialog = Open({}, cut);
    EXPECT_EQ(dialog->GetTitle(), "Tool Database - read only");
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_NE(messages.Boxes().back().text.find("cut.tool_db"), std::string::npos) << "the reader's message";
    EXPECT_TRUE(dialog->State().GetTools().empty()) << "nothing of a damaged file is shown";
    EXPECT_EQ(window.GetCount(Dialog::ToolList), 0);
    dialog->OnCommand(Dialog::NewGroup); // something to pick, whatever was read
    ASSERT_GE(dialog->GetCurrentIndex(), 0);
    // OK still ends the dialog with IDOK, so the entry can be picked, but the save is left out.
    // Writing here would replace a file whose content could not be read with a list holding only
    // the new group.
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    EXPECT_EQ(FileBytes(cut), before);

    auto whole = Open({}, path);
    EXPECT_EQ(whole->GetTitle(), "Tool Database");
}

TEST_F(ToolDatabaseDialog, SingleToolModeNeverReadsTheFileAndHandsBackAClone)
{
    // Not a database at all: single-tool mode must not even look at it.
    const std::filesystem::path junk = folder / "junk.tool_db";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the dialog opens.
    std::ofstream(junk, std::ios::binary) << "junk";
    const mcEndMillTool tool(DialogToolData(0.25, "quarter", false));
    mcToolDatabaseEditorParams params;
    params.toolToEdit = &tool;
    auto dialog = Open(params, junk);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_TRUE(dialog->State().GetTools().empty());
    for (int id : {Dialog::Tree, Dialog::ToolList, Dialog::NewGroup, Dialog::Apply, Dialog::Import})
        EXPECT_FALSE(window.IsControlVisible(id)) << id;
    EXPECT_EQ(window.GetControlText(Dialog::Name), "quarter");
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    const std::unique_ptr<mcTool> clone = dialog->CloneSelectedTool();
    ASSERT_TRUE(clone);
    // The clone keeps the unit as well as the number. A diameter of 0.25 marked as metric would be
    // a quite different tool.
    EXPECT_FALSE(clone->IsMetric());
    EXPECT_DOUBLE_EQ(clone->GetData().m_diameter, 0.25);
    EXPECT_EQ(FileBytes(junk), "junk");
}

TEST_F(ToolDatabaseDialog, ThePaneShowsEachKindsRowsAndValuesAndStepsThem)
{
    auto dialog = Open(EveryKind(), path);
    // Ten kinds are allowed but nine are offered here, so the allowed list and the selector are
    // not the same set.
    EXPECT_EQ(window.GetCount(Pane::Kind), 9) << "every tool kind with a name, groups none";
    EXPECT_EQ(window.GetCount(Pane::RateUnits), 6);
    ASSERT_TRUE(dialog->SelectEntry(6)); // vbit, 90 degrees
    EXPECT_EQ(window.GetItemData(Dialog::ToolList, window.GetCurSel(Dialog::ToolList)), 6) << "the list follows";
    EXPECT_EQ(window.GetControlText(Pane::Angle), "90");
    EXPECT_EQ(window.GetControlText(Pane::Diameter), "6");
    EXPECT_EQ(window.GetControlText(Pane::StepoverPercent), "50.0");
    for (int id : {Pane::Angle, Pane::Clear, Pane::Stepover, Pane::Stepdown, Pane::Kind})
        EXPECT_TRUE(window.IsControlVisible(id)) << id;
    for (int id : {Pane::Second, Pane::Profile})
        EXPECT_FALSE(window.IsControlVisible(id)) << id;
    dialog->OnCommand(Pane::AngleSpin, utNotify::SpinUp);
    EXPECT_EQ(window.GetControlText(Pane::Angle), "100");
    // The same press takes the clearance below from 98 to 100, so 99.0 here is the stepover's
    // limit and not a step of one. The length follows the limited value: 99 % of 6 mm is 5.94.
    window.SetControlText(Pane::StepoverPercent, "98");
    dialog->OnCommand(Pane::StepoverSpin, utNotify::SpinUp);
    EXPECT_EQ(window.GetControlText(Pane::StepoverPercent), "99.0") << "the stepover's stops at 99";
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "5.94");
    window.SetControlText(Pane::ClearPercent, "98");
    dialog->OnCommand(Pane::ClearSpin, utNotify::SpinUp);
    EXPECT_EQ(window.GetControlText(Pane::ClearPercent), "100.0") << "the clearance's does not";

    // The rate units: mm/sec to mm/min converts the rates shown (the setting is on by default).
    window.SetControlText(Pane::Feed, "2.00");
    window.SetCurSel(Pane::RateUnits, RateMMPerMin);
    dialog->OnCommand(Pane::RateUnits, utNotify::SelChange);
    EXPECT_EQ(window.GetControlText(Pane::Feed), "120.00");

    // An end mill has no point angle and no separate clearance stepover, so the rows shown for the
    // V-bit have to disappear again when the kind changes.
    ASSERT_TRUE(dialog->SelectEntry(1)); // end6
    for (int id : {Pane::Angle, Pane::Clear, Pane::Second})
        EXPECT_FALSE(window.IsControlVisible(id)) << id;
    ASSERT_TRUE(dialog->SelectEntry(0)); // a group: its name and notes only
    EXPECT_FALSE(window.IsControlVisible(Pane::Kind));
    EXPECT_TRUE(window.IsControlVisible(Pane::Notes));
}

// Typed percentages set their lengths as the arrows do, typed lengths their percentages; the
// pane's own writing of a field, zero, no number or no diameter change nothing.
TEST_F(ToolDatabaseDialog, TypedPercentagesAndLengthsKeepEachOtherInStep)
{
    auto dialog = Open(EveryKind(), path);
    ASSERT_TRUE(dialog->SelectEntry(6)); // vbit, 6 mm, stepover 3 (50 %)
    // 25 % of the 6 mm diameter is 1.5, and 40 % for the clearance below is 2.4. The two pairs of
    // fields are worked out separately.
    Type(*dialog, window, Pane::StepoverPercent, "25");
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "1.5");
    EXPECT_TRUE(dialog->Pane().m_modified);
    Type(*dialog, window, Pane::ClearPercent, "40");
    EXPECT_EQ(window.GetControlText(Pane::Clear), "2.4");
    // Zero, a negative number, text and an empty field turn up while a user is still typing. The
    // length stays at its last good value of 1.5 and does not drop to zero.
    for (const char* ignored : {"0", "-5", "x", ""}) {
        Type(*dialog, window, Pane::StepoverPercent, ignored);
        EXPECT_EQ(window.GetControlText(Pane::Stepover), "1.5") << ignored;
    }

    Type(*dialog, window, Pane::Stepover, "2");
    EXPECT_EQ(window.GetControlText(Pane::StepoverPercent), "33.3");
    // The percentage shown again (as the field's own notification of that write) keeps the length.
    dialog->OnCommand(Pane::StepoverPercent, utNotify::EditChange);
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "2");
    Type(*dialog, window, Pane::Clear, "3");
    EXPECT_EQ(window.GetControlText(Pane::ClearPercent), "50.0");

    // A new diameter keeps both percentages: 33.3 % and 50 % of 9.
    Type(*dialog, window, Pane::Diameter, "9");
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "3");
    EXPECT_EQ(window.GetControlText(Pane::Clear), "4.5");
    Type(*dialog, window, Pane::Diameter, "6");
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "2");

    // Without a diameter there is nothing to take a percentage of.
    window.SetControlText(Pane::Diameter, "0");
    Type(*dialog, window, Pane::StepoverPercent, "10");
    EXPECT_EQ(window.GetControlText(Pane::Stepover), "2");
    Type(*dialog, window, Pane::Stepover, "1");
    EXPECT_EQ(window.GetControlText(Pane::StepoverPercent), "10");

    // The applied tool holds the lengths typed last.
    window.SetControlText(Pane::Diameter, "6");
    dialog->OnCommand(Dialog::Apply);
    const mcTool& applied = *dialog->State().GetTools()[6];
    EXPECT_DOUBLE_EQ(applied.GetData().m_stepover, 1.0);
    EXPECT_DOUBLE_EQ(applied.GetData().m_clearStepover, 3.0);
}

// The title names the machine whose database is shown (modes 1 and 2) and its material (mode 2);
// the list shows each entry's kind icon.
TEST_F(ToolDatabaseDialog, TheTitleNamesTheMachineAndMaterialAndTheListShowsKindIcons)
{
    // The machine list belongs to the whole program, so its mode, selections and names are saved
    // here and put back once the titles have been checked.
    mcMachineList& machines = mcMachineList::Program();
    const int savedMode = machines.Mode, savedMachine = machines.SelectedMachine,
              savedMaterial = machines.SelectedMaterial;
    const std::vector<std::string> savedMachines = machines.MachineNames, savedMaterials = machines.MaterialNames;
    machines.MachineNames = {"Bench", "Router"};
    machines.MaterialNames = {"Oak", "Pine"};
    // The two selections differ on purpose: index 1 of the machines is Router and index 0 of the
    // materials is Oak. Using one index for both lists would give another title.
    machines.SelectedMachine = 1;
    machines.SelectedMaterial = 0;
    auto dialog = Open({}, path);
    const std::pair<int, std::string> titles[] = {{mcMachineList::ModeSingle, "Tool Database"},
                                                  {mcMachineList::ModeMachines, "Tool Database - Router"},
                                                  {mcMachineList::ModeMaterials, "Tool Database - Router - Oak"}};
    // The dialog stays open while the mode changes, so the title has to be worked out from the
    // machine list at each call and not kept from the opening.
    for (const auto& [mode, title] : titles) {
        machines.Mode = mode;
        EXPECT_EQ(dialog->GetTitle(), title) << mode;
    }
    machines.Mode = savedMode;
    machines.SelectedMachine = savedMachine;
    machines.SelectedMaterial = savedMaterial;
    machines.MachineNames = savedMachines;
    machines.MaterialNames = savedMaterials;

    // Pairs of entry index and expected icon. Entry 0 is a group and has icon 0, and the others
    // are end6, ball3 and vbit.
    const std::pair<std::intptr_t, int> icons[] = {{0, 0}, {1, 141}, {3, 140}, {6, 143}};
    const auto& rows = window.At(Dialog::ToolList).rows;
    for (const auto& [entry, icon] : icons) {
        // Rows are found by the entry index kept in their data. End markers have no row, so entry
        // 6 is only the fifth row of the list.
        const auto row = std::find_if(rows.begin(), rows.end(), [entry](const auto& r) { return r.data == entry; });
        ASSERT_NE(row, rows.end()) << entry;
        EXPECT_EQ(row->image, icon) << entry;
    }
    EXPECT_EQ(Dialog::KindIcon(DiamondDrag), 352);
    EXPECT_EQ(Dialog::KindIcon(FormTool), 148);
    // Group markers, the drill bank template and a number that is no kind at all share the result
    // 0, so a caller can pass any kind without checking it first.
    for (int none : {int(ToolGroupBegin), int(DrillBankTemplate), -1})
        EXPECT_EQ(Dialog::KindIcon(none), 0) << none;
}

TEST_F(ToolDatabaseDialog, ApplyBuildsTheToolFromThePaneAndRefusesATooDeepStepdown)
{
    const testsupport::ScopedAppHooks keys;
    auto dialog = Open(EveryKind(), path);
    ASSERT_TRUE(dialog->SelectEntry(6)); // vbit 6 mm, 90 degrees: full width at 3 mm
    // A 90 degree V-bit of 6 mm is 3 mm in radius and cuts its full width at 3 / tan(45) = 3 mm
    // deep. A stepdown of 5 exceeds that, so Apply refuses it and the entry keeps its 1.5.
    Type(*dialog, window, Pane::Stepdown, "5");
    messages.Clear();
    dialog->OnCommand(Dialog::Apply);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "invalid: stepdown 5.000 mm beyond 3.000 mm");
    EXPECT_FLOAT_EQ(dialog->State().GetTools()[6]->GetStepdown(true), 1.5f) << "nothing stored";

    // At 8 mm the full width is reached at 4 mm, so a stepdown of 2 is accepted. The stored tool
    // has the new size but keeps its name, because "vbit" was given and not generated.
    Type(*dialog, window, Pane::Stepdown, "2");
    Type(*dialog, window, Pane::Diameter, "8");
    dialog->OnCommand(Dialog::Apply);
    const mcTool& applied = *dialog->State().GetTools()[6];
    EXPECT_EQ(applied.GetToolType(), VBit);
    EXPECT_DOUBLE_EQ(applied.GetData().m_diameter, 8.0);
    EXPECT_FLOAT_EQ(applied.GetStepdown(true), 2.0f);
    EXPECT_EQ(applied.GetName(), std::optional<std::string>("vbit"));
    EXPECT_EQ(dialog->GetCurrentIndex(), 6);

    // Shift and Ctrl held: the applied tool is locked, and shown so next time.
    utAppHooks held;
    // Only these two keys count as held. Apply looks at the keys when it runs, so the same command
    // that stored an ordinary tool above now stores a locked one.
    held.isKeyDown = [](int key) { return key == kKeyShift || key == kKeyControl; };
    const testsupport::ScopedAppHooks locking(held);
    Type(*dialog, window, Pane::Diameter, "10");
    dialog->OnCommand(Dialog::Apply);
    EXPECT_TRUE(dialog->State().GetTools()[6]->IsLocked());
    // Selecting another entry and coming back makes the pane load the tool again. That is where
    // the lock shows, with the diameter field and Delete disabled.
    ASSERT_TRUE(dialog->SelectEntry(1));
    ASSERT_TRUE(dialog->SelectEntry(6));
    EXPECT_FALSE(window.IsControlEnabled(Pane::Diameter));
    EXPECT_FALSE(window.IsControlEnabled(Dialog::Delete));
}

TEST_F(ToolDatabaseDialog, TheListAsksAboutUnappliedEditsBeforeAnotherRowTakesThePane)
{
    auto dialog = Open(EveryKind(), path);
    // Picks the row by its text and then announces it. The new row is already selected in the
    // window when the dialog asks, so a Cancel has to bring the selection back to the old entry.
    const auto pickRow = [&](const std::string& name) {
        for (int i = 0; i < window.GetCount(Dialog::ToolList); ++i)
            if (window.GetItemText(Dialog::ToolList, i) == name)
                window.SetCurSel(Dialog::ToolList, i);
        dialog->OnCommand(Dialog::ToolList, utNotify::SelChange);
    };
    pickRow("end6");
    ASSERT_EQ(CurrentName(*dialog), "end6");
    struct Case {
        int answer;
        const char* shownAfter;
        double end6Diameter;
    };
    // Cancel keeps the row and the edit; No drops the edit; Yes applies it first.
    for (const Case& c : {Case{IDCANCEL, "end6", 6.0}, Case{IDNO, "vbit", 6.0}, Case{IDYES, "vbit", 7.0}}) {
        SCOPED_TRACE(c.answer);
        pickRow("end6");
        Type(*dialog, window, Pane::Diameter, "7");
        // Clears what picking and typing may have recorded, so the count below covers only the
        // question raised by leaving the edited row.
        messages.Clear();
        messages.QueueAnswer(c.answer);
        pickRow("vbit");
        EXPECT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(CurrentName(*dialog), c.shownAfter);
        EXPECT_DOUBLE_EQ(dialog->State().GetTools()[1]->GetData().m_diameter, c.end6Diameter);
        if (c.answer == IDCANCEL) {
            EXPECT_EQ(window.GetControlText(Pane::Diameter), "7") << "the edit stays";
        }
    }
}

TEST_F(ToolDatabaseDialog, ANewToolTakesItsKindsDefaultsAndDrillsGetTheirFixedRates)
{
    testsupport::ScopedAppHooks keys;
    auto dialog = Open(EveryKind(), path);
    // The current entry decides where a new tool goes: with vbit at 6 selected, the drill is
    // inserted at 7.
    ASSERT_TRUE(dialog->SelectEntry(6));
    dialog->OnCommand(Dialog::NewTool);
    EXPECT_TRUE(window.IsControlVisible(Pane::Kind));
    EXPECT_FALSE(window.IsControlVisible(Pane::Diameter)) << "only the kind until one is chosen";
    ChooseKind(*dialog, window, Drill);
    EXPECT_EQ(window.GetControlText(Pane::Angle), "119") << "the drill's default point angle";
    EXPECT_EQ(window.GetControlText(Pane::Diameter), "12") << "the pane's starting data";
    window.SetControlText(Dialog::Name, "drill12");
    Type(*dialog, window, Pane::Plunge, "7");
    Type(*dialog, window, Pane::Feed, "99");
    Type(*dialog, window, Pane::Stepover, "5");
    dialog->OnCommand(Dialog::Apply);
    const mcToolList& tools = dialog->State().GetTools();
    ASSERT_EQ(tools.size(), 8u);
    const mcTool& drill = *tools[7];
    EXPECT_EQ(drill.GetToolType(), Drill) << "inserted after the current entry";
    // The feed comes from the plunge rate alone (as a drill makes it of the plunge), never the
    // typed one, and the stepover is a tenth of the diameter.
    mcToolData plunging = InitialPaneToolData(true);
    plunging.m_plungeRate = 7.0;
    EXPECT_DOUBLE_EQ(drill.GetData().m_feedRate, mcDrillTool(plunging, 119.0).GetData().m_feedRate);
    // A tenth of the 12 mm diameter. The 5 typed into the stepover field is ignored in the same
    // way as the feed of 99.
    EXPECT_DOUBLE_EQ(drill.GetData().m_stepover, 1.2);

    // An engraving angle above 89.99 is halved when the kind is chosen again.
    dialog->OnCommand(Dialog::NewTool);
    ChooseKind(*dialog, window, Engraving);
    EXPECT_EQ(window.GetControlText(Pane::Angle), "15");
    // Above 89.99 the angle is halved when the kind is chosen, so 120 becomes 60. The text is set
    // without a notification because the choice of kind is what reads it.
    window.SetControlText(Pane::Angle, "120");
    ChooseKind(*dialog, window, Engraving);
    EXPECT_EQ(window.GetControlText(Pane::Angle), "60");
    // Half of 200 is 100, still above 89.99. The field then shows 45, not the 50 that a second
    // halving would give.
    window.SetControlText(Pane::Angle, "200");
    ChooseKind(*dialog, window, Engraving);
    EXPECT_EQ(window.GetControlText(Pane::Angle), "45");
}

TEST_F(ToolDatabaseDialog, ANewToolWithNothingSelectedGoesToTheTopLevelAndOkKeepsIt)
{
    testsupport::ScopedAppHooks keys;
    const std::filesystem::path file = folder / "new.tool_db";
    // Both routes must end with the same file. With Apply the tool is already in the list when OK
    // comes. Without it OK has to build the tool from the pane first.
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply, then OK" : "OK alone");
        // The second pass has to start without a database again, or it would open the tool saved
        // by the first pass and have a selection.
        std::filesystem::remove(file);
        auto dialog = Open(EveryKind(), file);
        ASSERT_EQ(dialog->GetCurrentIndex(), -1);
        dialog->OnCommand(Dialog::NewTool);
        ChooseKind(*dialog, window, EndMill);
        window.SetControlText(Dialog::Name, "mine");
        Type(*dialog, window, Pane::Diameter, "8");
        if (apply) {
            EXPECT_TRUE(window.IsControlEnabled(Dialog::Apply));
            dialog->OnCommand(Dialog::Apply);
            ASSERT_EQ(dialog->GetCurrentIndex(), 0) << "the new tool is the selection";
        }
        EXPECT_TRUE(window.IsControlEnabled(Dialog::Ok)) << "a new tool can be kept";
        dialog->OnCommand(Dialog::Ok);
        EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
        mcToolDatabase saved;
        ASSERT_TRUE(saved.LoadFile(file));
        // Exactly one tool on either route: OK after Apply must not insert the pane's tool a
        // second time.
        ASSERT_EQ(saved.GetTools().size(), 1u);
        const mcTool& tool = *saved.GetTools()[0];
        EXPECT_EQ(tool.GetToolType(), EndMill);
        EXPECT_EQ(tool.GetName(), std::optional<std::string>("mine"));
        EXPECT_DOUBLE_EQ(tool.GetData().m_diameter, 8.0);
        EXPECT_EQ(tool.GetData().m_groupPath, "") << "at the top level";
        const std::unique_ptr<mcTool> picked = dialog->CloneSelectedTool();
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->GetName(), std::optional<std::string>("mine"));
    }
    // The text after the check is only evaluated when the check fails, that is when there is at
    // least one box, so front() is not reached on an empty list.
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
}

TEST_F(ToolDatabaseDialog, AFreshProfileOpensTheStarterToolsAndKeepsWhatTheUserAdds)
{
    testsupport::ScopedAppHooks keys;
    // Neither of the two inner folders exists yet, so the set-up call has to create them before it
    // can write the file.
    const std::filesystem::path file = folder / "fresh" / "ToolDatabase" / "tools.tool_db";
    ASSERT_TRUE(CopyShippedToolDatabase(file)) << "first-run set-up";
    const size_t starters = MakeStarterTools().size();
    std::vector<std::string> names;
    {
        // This dialog lives only inside the block. It is gone before the file is opened again, so
        // the second dialog can show only what was saved.
        auto dialog = Open(EveryKind(), file);
        ASSERT_EQ(dialog->State().GetTools().size(), starters);
        for (int i = 0; i < window.GetCount(Dialog::ToolList); ++i)
            names.push_back(window.GetItemText(Dialog::ToolList, i));
        EXPECT_NE(std::find(names.begin(), names.end(), "End Mill (6 mm)"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "V-Bit (90 deg 1/2 in)"), names.end());
        EXPECT_GE(dialog->GetCurrentIndex(), 0) << "an entry is selected";
        dialog->OnCommand(Dialog::NewTool);
        ChooseKind(*dialog, window, BallNose);
        window.SetControlText(Dialog::Name, "mine");
        // OK without Apply, so the new tool is added on the way out. The reopened list must then
        // hold one entry more than the starter tools.
        dialog->OnCommand(Dialog::Ok);
        EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    }
    auto reopened = Open(EveryKind(), file);
    const mcToolList& tools = reopened->State().GetTools();
    ASSERT_EQ(tools.size(), starters + 1);
    EXPECT_NE(std::find_if(tools.begin(), tools.end(),
                           [](const auto& tool) { return tool->GetName() == std::optional<std::string>("mine"); }),
              tools.end());
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
}

TEST_F(ToolDatabaseDialog, AFolderThatCannotBeWrittenGivesTheSaveMessageAndLosesNothing)
{
    testsupport::ScopedAppHooks keys;
    const std::filesystem::path tools = folder / "locked";
    const std::filesystem::path file = tools / "tools.tool_db";
    std::filesystem::create_directories(tools);
    std::filesystem::copy_file(path, file);
    const std::string before = FileBytes(file);
    struct Case {
        const char* name;
        bool permissions; // else the folder is replaced by a file while the dialog is open
    } const cases[] = {{"a read-only folder", true}, {"a folder gone", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        auto dialog = Open(EveryKind(), file);
        dialog->OnCommand(Dialog::NewTool);
        ChooseKind(*dialog, window, EndMill);
        window.SetControlText(Dialog::Name, "mine");
        const std::filesystem::path moved = folder / "moved";
        if (c.permissions) {
            // The owner keeps the right to read and enter the folder, so the database can still be
            // read and only writing into the folder fails.
            std::filesystem::permissions(tools,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            // Permissions do not stop the superuser.
            if (std::ofstream(tools / "probe")) {
                std::filesystem::remove(tools / "probe");
                // Where the probe could be written the failure cannot be produced, so the case is
                // left out. The rights are restored first, because the next case renames this
                // folder.
                std::filesystem::permissions(tools, std::filesystem::perms::owner_all);
                continue;
            }
        } else {
            // The folder is moved aside and an ordinary file takes its name, so the database path
            // leads through something that is not a folder. The original stays whole under the
            // other name.
            std::filesystem::rename(tools, moved);
            std::ofstream(tools) << "in the folder's place";
        }
        dialog->OnCommand(Dialog::Ok);
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].text, "Failed to save tool database to file\n" + file.string());
        EXPECT_EQ(dialog->GetEndAnswer(), 0) << "the dialog stays open with the new tool";
        if (c.permissions) {
            // The folder is put back as it was before the bytes are compared, since in the second
            // case the file has no valid path until then. Removing the test folder at the end also
            // needs these rights.
            std::filesystem::permissions(tools, std::filesystem::perms::owner_all);
        } else {
            std::filesystem::remove(tools);
            std::filesystem::rename(moved, tools);
        }
        EXPECT_EQ(FileBytes(file), before) << "the old file stays whole";
        // Once the folder can be written, OK keeps everything.
        dialog->OnCommand(Dialog::Ok);
        EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
        mcToolDatabase saved;
        ASSERT_TRUE(saved.LoadFile(file));
        EXPECT_EQ(saved.GetTools().size(), 8u);
        // Puts the seven-entry database back so that the next case starts from the same content
        // and the same byte snapshot.
        std::filesystem::copy_file(path, file, std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(ToolDatabaseDialog, SingleToolOkTakesThePanesEditsOrStaysOpenOnBadOnes)
{
    testsupport::ScopedAppHooks keys;
    const mcEndMillTool tool(DialogToolData(6.0, "six"));
    mcToolDatabaseEditorParams params = EveryKind();
    params.toolToEdit = &tool;
    // The kind selector remains visible but disabled, so the caller can be sure to get back a tool
    // of the kind it handed in.
    params.kindChangeable = false;
    auto dialog = Open(params, path);
    EXPECT_FALSE(window.IsControlEnabled(Pane::Kind));
    EXPECT_FALSE(window.IsControlVisible(Dialog::Apply));
    EXPECT_EQ(dialog->GetTitle(), "edit tool");
    // The compact layout: the pane at the left margin, the window narrower and shorter by as much
    // as it moved, OK and Cancel still inside it.
    const utRect client = window.GetClientRect();
    // A second window that no dialog has touched still has the template's positions, against which
    // the moved controls are measured.
    testsupport::FakeDialogWindow wide{Dialog::kTemplateId};
    const int headingLeft = wide.GetControlRect(Dialog::PaneHeading).left;
    const int headingTop = wide.GetControlRect(Dialog::PaneHeading).top;
    EXPECT_EQ(window.GetControlRect(Dialog::PaneHeading).left, 5);
    EXPECT_EQ(window.GetControlRect(Dialog::PaneHeading).top, headingTop - 5);
    // The heading moves from its template position to 5 at the left and goes up by 5. The window
    // loses the same amounts: the old left edge less 5 in width, and 5 in height.
    EXPECT_EQ(dialog->CompactSize(), std::make_pair(client.Width() - (headingLeft - 5), client.Height() - 5));
    EXPECT_LE(window.GetControlRect(Dialog::Cancel).right, dialog->CompactSize().first);
    EXPECT_EQ(window.GetControlRect(Dialog::Tree).left, wide.GetControlRect(Dialog::Tree).left) << "hidden, left";
    // A diameter below zero gives one message and leaves the dialog open. The same dialog then
    // accepts 5, so a refusal leaves it fit for another try.
    Type(*dialog, window, Pane::Diameter, "-1");
    messages.Clear();
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), 0) << "a bad diameter keeps the dialog open";
    EXPECT_EQ(messages.Boxes().size(), 1u);
    Type(*dialog, window, Pane::Diameter, "5");
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(dialog->GetEndAnswer(), IDOK);
    const std::unique_ptr<mcTool> clone = dialog->CloneSelectedTool();
    ASSERT_TRUE(clone);
    EXPECT_DOUBLE_EQ(clone->GetData().m_diameter, 5.0);
    EXPECT_EQ(clone->GetToolType(), EndMill);
}

TEST_F(ToolDatabaseDialog, AFormToolTakesItsProfileFromTheOneSelectedVectorOrStartsANewTool)
{
    // Progress display is switched off for the whole program while contours are handled, and
    // switched on again in the last line of the test.
    kdProgress::SetSuppressed(true);
    testsupport::ScopedUnits units{true};
    // Declared before the document, which is given its address, so the manager is still there when
    // the document is destroyed.
    mcToolpathManager manager;
    auto document = std::make_unique<KorvaneCadDoc>(&manager);
    // Leaves exactly one object selected, which a form tool's profile needs. The raw pointer is
    // taken before the move, because afterwards the layer owns the contour and the local pointer
    // is empty.
    const auto select = [&document](std::unique_ptr<kdContour> contour) {
        document->GetSelection().Clear();
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* added = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        document->GetSelection().Add(added, true, false);
    };
    auto dialog = Open(EveryKind(), path);
    ASSERT_TRUE(dialog->SelectEntry(6));
    // From the upper-right corner down to the lower-left one: taken reversed.
    select(contourtest::PolylineThrough({{13, 9, 0}, {13, 7, 0}, {12, 5, 0}, {10, 5, 0}}, false, 0.001));
    dialog->OnCommand(Dialog::NewTool);
    messages.Clear();
    ChooseKind(*dialog, window, FormTool);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_FALSE(dialog->Pane().ProfileButton().GetPoints().empty());
    EXPECT_TRUE(window.IsControlVisible(Pane::Profile));
    EXPECT_EQ(window.GetControlText(Pane::Diameter), "6") << "twice the profile's width";
    // The profile makes the diameter: typing cannot change it.
    Type(*dialog, window, Pane::Diameter, "20");
    EXPECT_EQ(window.GetControlText(Pane::Diameter), "6");
    // The text differs from the profile's diameter and the dialog has not been told. Apply must
    // still store 6, so the value comes from the profile and not from the field.
    window.SetControlText(Pane::Diameter, "20"); // unannounced
    window.SetControlText(Dialog::Name, "form");
    dialog->OnCommand(Dialog::Apply);
    ASSERT_EQ(dialog->State().GetTools().size(), 8u);
    const mcTool& applied = *dialog->State().GetTools()[7];
    EXPECT_EQ(applied.GetToolType(), FormTool);
    EXPECT_DOUBLE_EQ(applied.GetData().m_diameter, 6.0);
    EXPECT_TRUE(applied.GetProfile());

    // A closed vector is no profile: text 331, and the pane starts a new tool.
    select(contourtest::PolylineThrough({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, true, 0.001));
    dialog->OnCommand(Dialog::NewTool);
    messages.Clear();
    ChooseKind(*dialog, window, FormTool);
    EXPECT_EQ(messages.Boxes().size(), 1u);
    // A kind of -1 means that none is chosen, the same state as right after New Tool. The rows are
    // hidden and no profile is held, so a refused vector leaves nothing half set.
    EXPECT_EQ(dialog->Pane().GetCurrentKind(), -1);
    EXPECT_TRUE(dialog->Pane().ProfileButton().GetPoints().empty());
    EXPECT_FALSE(window.IsControlVisible(Pane::Diameter));
    // The dialog goes before the document whose selection it read, and both go while progress is
    // still suppressed.
    dialog.reset();
    document.reset();
    kdProgress::SetSuppressed(false);
}

TEST_F(ToolDatabaseDialog, ResizingStretchesTheTreeAndCarriesThePaneAndTheButtons)
{
    auto dialog = Open({}, path);
    const utRect client = window.GetClientRect();
    const auto rect = [this](int id) { return window.GetControlRect(id); };
    const utRect tree = rect(Dialog::Tree), list = rect(Dialog::ToolList), copy = rect(Dialog::Copy),
                 ok = rect(Dialog::Ok), diameter = rect(Pane::Diameter);
    // The fake window and the dialog are told separately: Resize changes the client area, and
    // OnSize makes the dialog move its controls.
    window.Resize(client.Width() + 100, client.Height() + 40);
    dialog->OnSize(client.Width() + 100, client.Height() + 40);
    EXPECT_EQ(rect(Dialog::Tree).Width(), tree.Width() + 100);
    EXPECT_EQ(rect(Dialog::Tree).Height(), tree.Height() + 40);
    EXPECT_EQ(rect(Dialog::ToolList).left, list.left + 100);
    EXPECT_EQ(rect(Dialog::ToolList).Height(), list.Height() + 40);
    EXPECT_EQ(rect(Dialog::Copy).top, copy.top + 40) << "the tree-side buttons follow the bottom";
    EXPECT_EQ(rect(Dialog::Copy).left, copy.left);
    EXPECT_EQ(rect(Dialog::Ok).left, ok.left + 100) << "OK follows the bottom-right corner";
    EXPECT_EQ(rect(Dialog::Ok).top, ok.top + 40);
    EXPECT_EQ(rect(Pane::Diameter).left, diameter.left + 100) << "the pane follows the right edge";
    EXPECT_EQ(rect(Pane::Diameter).top, diameter.top);
    // Smaller than the template keeps the template's layout.
    window.Resize(10, 10);
    dialog->OnSize(10, 10);
    EXPECT_EQ(rect(Dialog::Tree).Width(), tree.Width());
    EXPECT_EQ(rect(Dialog::Ok).left, ok.left);
}

// The dialog's window as the placement sees it: a rectangle that MoveTo replaces.
class FakePlace : public kwmIWindow {
public:
    utPixelRect GetRect() const override { return rect; }
    bool IsVisible() const override { return true; }
    bool IsMaximised() const override { return false; }
    void MoveTo(const utPixelRect& to) override
    {
        rect = to;
        // The count tells a window that was left alone from one that was moved to the place where
        // it already was.
        ++moves;
    }
    utPixelRect rect;
    int moves = 0;
};

bool SameRect(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ToolDatabaseDialog, PlacementIsHeldPerModeStoredWhenAskedAndPulledOntoTheScreen)
{
    // Held placements and the stored window states outlive a dialog, so both are cleared at the
    // start, before each case and at the end. Otherwise one case or test would open at a place
    // left by another.
    mcToolDatabaseDialog::ForgetHeldPlacements();
    GetWindowStateList().Reset();
    testsupport::ScopedMonitorList screens([] { return std::vector<utPixelRect>{{0, 0, 1000, 800}}; });
    const mcEndMillTool tool(DialogToolData(6.0, "single"));
    mcToolDatabaseEditorParams single;
    single.toolToEdit = &tool;
    struct Case {
        const char* what;
        bool singleTool;
        bool preserve;
        utPixelRect closedAt;
        utPixelRect opensAt; // the rectangle the window then has (it starts at 10, 10, 310, 210)
    };
    // Each window starts 300 by 200. In single-tool mode only the corner is taken, so 100, 50
    // gives 400, 250. A rectangle from 100 to 140 is 40 wide and is ignored although it is 400
    // high. One of 400 by 300 at 900, 700 leaves the 1000 by 800 screen, so it moves back to 600,
    // 500 with its size kept.
    const Case cases[] = {
        {"database mode moves and sizes", false, false, {100, 50, 600, 450}, {100, 50, 600, 450}},
        {"single-tool mode only moves", true, false, {100, 50, 600, 450}, {100, 50, 400, 250}},
        {"smaller than 50 x 50 is not applied", false, false, {100, 50, 140, 450}, {10, 10, 310, 210}},
        {"pulled inside the screen", false, false, {900, 700, 1300, 1000}, {600, 500, 1000, 800}},
        {"stored in the layouts", false, true, {200, 100, 700, 500}, {200, 100, 700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mcToolDatabaseDialog::ForgetHeldPlacements();
        GetWindowStateList().Reset();
        SetWindowPreserveDialogLayout(c.preserve);
        FakePlace place;
        auto closing = std::make_unique<Dialog>(c.singleTool ? single : mcToolDatabaseEditorParams{}, path, true);
        closing->Attach(&window);
        closing->SetPlacementWindow(&place);
        ASSERT_TRUE(closing->OnInitDialog());
        EXPECT_EQ(place.moves, 0) << "nothing held yet";
        // Set after initialising, as if the user had moved the window while it was open. Cancel
        // has to remember the place just as OK does.
        place.rect = c.closedAt;
        closing->OnCommand(Dialog::Cancel);
        const kwmState* stored = GetWindowStateList().Find(closing->LayoutName());
        EXPECT_EQ(stored != nullptr, c.preserve);
        if (c.preserve) {
            // Only the stored layout is there to bring it back.
            mcToolDatabaseDialog::ForgetHeldPlacements();
            EXPECT_TRUE(SameRect(stored->rect, c.closedAt));
        }

        FakePlace reopened;
        reopened.rect = {10, 10, 310, 210};
        auto opening = std::make_unique<Dialog>(c.singleTool ? single : mcToolDatabaseEditorParams{}, path, true);
        opening->Attach(&window);
        opening->SetPlacementWindow(&reopened);
        ASSERT_TRUE(opening->OnInitDialog());
        EXPECT_TRUE(SameRect(reopened.rect, c.opensAt)) << reopened.rect.left << "," << reopened.rect.top << ","
                                                        << reopened.rect.right << "," << reopened.rect.bottom;
    }
    // The other mode's rectangle is its own.
    mcToolDatabaseDialog::ForgetHeldPlacements();
    SetWindowPreserveDialogLayout(false);
    FakePlace place;
    place.rect = {100, 50, 600, 450};
    // The placement window is set only after initialising, which is enough here because the
    // rectangle is read when the dialog closes.
    auto database = Open({}, path);
    database->SetPlacementWindow(&place);
    database->OnCommand(Dialog::Ok);
    FakePlace other;
    other.rect = {10, 10, 310, 210};
    auto singleDialog = std::make_unique<Dialog>(single, path, true);
    singleDialog->Attach(&window);
    singleDialog->SetPlacementWindow(&other);
    ASSERT_TRUE(singleDialog->OnInitDialog());
    // The rectangle held for the database mode must not be used for a single tool, so a first
    // opening in this mode moves nothing.
    EXPECT_EQ(other.moves, 0);
    mcToolDatabaseDialog::ForgetHeldPlacements();
    GetWindowStateList().Reset();
}

TEST_F(ToolDatabaseDialog, TheFormsPickerRunsTheEditorAndTakesItsClone)
{
    // Takes the place of the application while it exists and puts the earlier shell back in its
    // destructor. Dialogs started through the shell therefore end up in the method below and no
    // real window appears.
    class Shell : public IKorvaneAppShell {
    public:
        Shell() : m_saved(InstallAppShell(this)) {}
        ~Shell() override { InstallAppShell(m_saved); }
        // Notes what was about to be shown and returns the prepared answer at once. A form that is
        // not the tool editor counts as cancelled, so the picker cannot pass this test by way of
        // another dialog.
        int RunModalDialog(utTaskPanelDlg& form) override
        {
            auto* editor = dynamic_cast<Dialog*>(&form);
            if (!editor)
                return IDCANCEL;
            shown = editor->GetTemplateId();
            singleTool = editor->State().IsSingleTool();
            return answer;
        }
        int answer = IDOK;
        int shown = 0;
        bool singleTool = false;

    private:
        IKorvaneAppShell* m_saved;
    } shell;
    const mcEndMillTool current(DialogToolData(4.0, "current"));
    // The shell answers IDOK without sending the editor any command, so what comes back is an
    // unedited clone: the same name, but an object of its own that the caller owns.
    std::unique_ptr<mcTool> edited = GetToolPicker().PickTool({EndMill}, &current, true);
    EXPECT_EQ(shell.shown, Dialog::kTemplateId);
    EXPECT_TRUE(shell.singleTool);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->GetName(), std::optional<std::string>("current"));
    EXPECT_FALSE(edited.get() == &current);

    // The tool database command's editor: the program's database, every kind a toolpath cuts with.
    const std::unique_ptr<utTaskPanelDlg> command = MakeForm("mcToolDatabaseDialog", {});
    auto* editor = dynamic_cast<Dialog*>(command.get());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->State().IsSingleTool());
    EXPECT_EQ(editor->State().AllowedKinds(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 11}));

    // After Cancel the picker returns an empty pointer and not a clone, which is how a caller
    // knows to keep its present tool.
    shell.answer = IDCANCEL;
    EXPECT_FALSE(GetToolPicker().PickTool({EndMill}, &current, true)) << "Cancel leaves the caller's tool";
    EXPECT_FALSE(GetToolPicker().PickTool({EndMill}, nullptr, true)) << "nothing to edit";
}

} // namespace
