// Editing, recalculation and copying through the manager: the form entries by their exact name,
// which form a toolpath's tag opens and with which toolbox ids, the older tag, Shift and Ctrl, the
// messages of unknown and imported toolpaths, recalculating a whole job (groups once, names,
// sheets, cancel), and copies of single toolpaths, groups and imported toolpaths with their
// outline.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "toolpaths/tests/MillToolpath.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

std::unique_ptr<mcToolpath> Make(const std::string& name, const std::string& form, const GUID& group = GUID::Null())
{
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(3, {0, 0, -2}, {20, 0, -2});
    m.Point(10, {0, 0, 20});
    auto t = testmoves::MillToolpath(name, m, form);
    t->SetGroupId(group);
    return t;
}

// A toolpath kind that can be written but not read back: its class is known to no program.
class UnreadableToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(UnreadableToolpath)
public:
    UnreadableToolpath() = default;
};
CALVORA_IMPLEMENT_SERIAL(UnreadableToolpath, mcToolpath, 1)

// The entry of a form for one test; the one registered before comes back after it.
class ScopedEntry {
public:
    ScopedEntry(std::string name, mcEditingDialogEntry entry) : m_name(std::move(name))
    {
        if (const mcEditingDialogEntry* old = FindEditingDialog(m_name))
            m_saved = *old;
        RegisterEditingDialog(m_name, std::move(entry));
    }
    ~ScopedEntry()
    {
        if (m_saved)
            RegisterEditingDialog(m_name, *m_saved);
        else
            UnregisterEditingDialog(m_name);
    }
    ScopedEntry(const ScopedEntry&) = delete;
    ScopedEntry& operator=(const ScopedEntry&) = delete;

private:
    std::string m_name;
    std::optional<mcEditingDialogEntry> m_saved;
};

class FakeForm : public mcToolpathEditForm {
public:
    FakeForm(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    bool LoadFromToolpath(mcToolpath* toolpath) override
    {
        m_log.push_back(m_name + " loads " + toolpath->GetName());
        return true;
    }
    int GetTemplateId() const override { return 901; }
    int GetCaptionId() const override { return 902; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A progress window whose Cancel is clicked once the test says so.
class CancellingWindow : public utProgressWindow {
public:
    explicit CancellingWindow(bool& cancel) : m_cancel(cancel) {}
    bool SetPercentProgress(int) override { return !m_cancel; }
    bool StepProgress() override { return !m_cancel; }
    bool IsCancelled() override { return m_cancel; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}

private:
    bool& m_cancel;
};

class Editing : public ::testing::Test {
protected:
    Editing()
    {
        block.SetBlock(true, 600, 400, 20, 0, {0, 0}, 0);
        job.Activate();
        toolbox.removeAll = [this] { log.push_back("remove all"); };
        toolbox.buildToolpathToolbox = [this] { log.push_back("build"); };
        toolbox.showForm = [this](std::unique_ptr<utToolboxForm> form, int t, int c, int i) {
            log.push_back("show " + std::to_string(t) + " " + std::to_string(c) + " " + std::to_string(i));
            shown = std::move(form);
        };
        app.isKeyDown = [this](int key) { return (key == kKeyShift && shift) || (key == kKeyControl && ctrl); };
        app.setActiveDocumentModified = [this] { ++modified; };
        app.setRotaryDisplay = [this](bool rotary) { log.push_back(rotary ? "rotary" : "flat"); };
        toolboxScope.emplace(toolbox);
        appScope.emplace(app);
    }
    ~Editing() override { ResetRotaryWrapping(); }

    // A form entry that logs its loads, and a recalculation that logs its toolpaths.
    mcEditingDialogEntry Entry(const std::string& name, bool succeeds = true)
    {
        mcEditingDialogEntry entry;
        entry.makeForm = [this, name] { return std::make_unique<FakeForm>(name, log); };
        entry.recalculate = [this, name, succeeds](mcToolpath& t, const mcToolpathPosData&, utProgressBar* progress) {
            log.push_back(name + " recalculates " + t.GetName() + (progress ? "" : " without progress"));
            return succeeds;
        };
        return entry;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : messages.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    std::vector<std::string> log;
    std::unique_ptr<utToolboxForm> shown;
    bool shift = false, ctrl = false;
    int modified = 0;
    utToolboxHooks toolbox;
    utAppHooks app;
    std::optional<testsupport::ScopedToolboxHooks> toolboxScope;
    std::optional<testsupport::ScopedAppHooks> appScope;
    mcToolpathManager manager;
    toolpathtest::ToolpathJobFake job{&manager};
    ScopedEntry profile{"uiProfileMachineForm", Entry("profile")};
    ScopedEntry pocket{"uiPocketMachineForm", Entry("pocket")};
    ScopedEntry drill{"uiDrillForm", Entry("drill")};
    ScopedEntry imported{"uiImportedToolpathForm", Entry("imported")};
};

TEST_F(Editing, TheTagOpensItsFormWithTheToolboxIdsOfItsRow)
{
    manager.Add(Make("P", "uiProfileMachineForm"));
    manager.Add(Make("D", "uiDrillForm"));
    manager.EditToolpath(0);
    // Profile forms give their own template and caption; the icon is the row's.
    EXPECT_EQ(log, (std::vector<std::string>{"remove all", "build", "profile loads P", "show 901 902 276"}));
    EXPECT_TRUE(dynamic_cast<FakeForm*>(shown.get()));
    log.clear();
    manager.EditToolpath(1);
    EXPECT_EQ(log, (std::vector<std::string>{"remove all", "build", "drill loads D", "show 278 355 278"}));
    log.clear();
    manager.EditToolpath(2); // outside the list
    manager.EditToolpath(-1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(Editing, ShiftAndCtrlTogetherOpenAnyToolpathInTheImportedForm)
{
    manager.Add(Make("P", "uiProfileMachineForm"));
    shift = true;
    manager.EditToolpath(0); // Shift alone changes nothing
    EXPECT_EQ(log.back(), "show 901 902 276");
    log.clear();
    ctrl = true;
    manager.EditToolpath(0);
    EXPECT_EQ(log, (std::vector<std::string>{"remove all", "build", "imported loads P", "show 345 379 345"}));
}

TEST_F(Editing, UnknownMissingAndUnregisteredTags)
{
    manager.Add(Make("U", "uiSomethingElse"));
    manager.Add(Make("N", ""));
    manager.Add(Make("F", "uiFlutingForm")); // a known row whose form registered nothing
    manager.EditToolpath(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Unknown toolpath type (Error:134)"}));
    manager.EditToolpath(1);
    manager.EditToolpath(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(messages.Boxes().size(), 1u);
    EXPECT_FALSE(manager.GetToolpath(1)->HasParameter("EditingDialog", utParameter::String));
    messages.Clear();

    EXPECT_FALSE(manager.Recalculate(manager.GetToolpath(0), nullptr));
    EXPECT_FALSE(manager.Recalculate(manager.GetToolpath(1), nullptr));
    EXPECT_EQ(manager.GetToolpath(1)->GetString("EditingDialog", "", false), "?");
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Unknown toolpath type (Error:1035)", "Unknown toolpath type (Error:1035)"}));
    messages.Clear();
    EXPECT_FALSE(manager.Recalculate(manager.GetToolpath(2), nullptr)); // silently: no reader
    EXPECT_FALSE(manager.Recalculate(nullptr, nullptr));
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(Editing, AnImportedToolpathCannotBeRecalculated)
{
    manager.Add(Make("I", "uiImportedToolpathForm"));
    EXPECT_FALSE(manager.Recalculate(manager.GetToolpath(0), nullptr));
    EXPECT_EQ(Texts(), (std::vector<std::string>{LoadStringId(670)}));
    EXPECT_TRUE(log.empty()); // its own entry is never asked
}

TEST_F(Editing, AnOlderTagFollowsOperationTypeAndStaysRewritten)
{
    struct Case {
        std::optional<int> operationType;
        const char* form;
        const char* shown;
    };
    for (const Case& c :
         {Case{0, "uiProfileMachineForm", "profile"}, Case{1, "uiPocketMachineForm", "pocket"},
          Case{7, "uiPocketMachineForm", "pocket"}, Case{std::nullopt, "uiPocketMachineForm", "pocket"}}) {
        SCOPED_TRACE(c.form);
        manager.RemoveAll();
        log.clear();
        manager.Add(Make("Old", "Machine2dDialog"));
        manager.Add(Make("Older", "Machine2dDialog"));
        for (int i = 0; i < 2; ++i)
            if (c.operationType)
                manager.GetToolpath(i)->SetInt("OperationType", *c.operationType);
        manager.EditToolpath(0);
        EXPECT_EQ(log.at(2), std::string(c.shown) + " loads Old");
        EXPECT_EQ(manager.GetToolpath(0)->GetString("EditingDialog", "", false), c.form);
        EXPECT_TRUE(manager.Recalculate(manager.GetToolpath(1), nullptr));
        EXPECT_EQ(log.back(), std::string(c.shown) + " recalculates Older without progress");
        EXPECT_EQ(manager.GetToolpath(1)->GetString("EditingDialog", "", false), c.form);
    }
}

TEST_F(Editing, EditingIsRefusedWhileBusyWithoutAJobAndWhileTheUserKeepsTheRotaryDisplay)
{
    manager.Add(Make("P", "uiProfileMachineForm"));
    {
        utWorkingFlag busy;
        manager.EditToolpath(0);
    }
    {
        testsupport::ScopedActiveCadDocument noCad(nullptr);
        mcIToolpathDocument* old = InstallActiveToolpathDocument(nullptr);
        manager.EditToolpath(0);
        InstallActiveToolpathDocument(old);
    }
    EXPECT_TRUE(log.empty());

    SetRotaryWrapping(1, &block, 50.0);
    messages.QueueAnswer(IDNO);
    manager.EditToolpath(0);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(863));
    messages.QueueAnswer(IDYES);
    manager.EditToolpath(0);
    EXPECT_EQ(log, (std::vector<std::string>{"flat", "remove all", "build", "profile loads P", "show 901 902 276"}));
}

TEST_F(Editing, RecalculatingTheJobTakesEachGroupOnceAndListsTheNames)
{
    const GUID group = GUID::Create();
    manager.Add(Make("A", "uiProfileMachineForm"));
    manager.Add(Make("Carve", "uiDrillForm", group));
    manager.Add(Make("Flat", "uiDrillForm", group));
    manager.Add(Make("B", "uiPocketMachineForm"));
    manager.Add(Make("C", "uiSomethingElse"));
    std::string succeeded = "before\n", failed;
    bool cancelled = true;
    EXPECT_FALSE(manager.RecalculateAll(succeeded, failed, cancelled));
    EXPECT_EQ(succeeded, "before\nA\nCarve\nB\n");
    EXPECT_EQ(failed, "C\n");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(
        log, (std::vector<std::string>{"profile recalculates A", "drill recalculates Carve", "pocket recalculates B"}));
    EXPECT_EQ(GetWorkingCount(), 0);
}

TEST_F(Editing, RecalculatingTheJobVisitsEachToolpathsSheetAndComesBack)
{
    job.GetLayerManager()->SetupSheets(3, geBox2({0, 0}, {600, 400}), false);
    ASSERT_EQ(job.GetLayerManager()->GetSheetCount(), 3);
    SetSelectSheetsWhenEditToolpaths(true);
    manager.Add(Make("A", "uiProfileMachineForm"));
    manager.Add(Make("B", "uiPocketMachineForm"));
    manager.GetToolpath(0)->SetActiveSheet(2);
    manager.GetToolpath(1)->SetActiveSheet(1);
    std::vector<int> sheets;
    ScopedEntry seeing{"uiProfileMachineForm", [&] {
                           mcEditingDialogEntry entry;
                           entry.recalculate = [&](mcToolpath&, const mcToolpathPosData&, utProgressBar*) {
                               sheets.push_back(job.GetLayerManager()->GetActiveSheet());
                               return true;
                           };
                           return entry;
                       }()};
    ScopedEntry seeingPocket{"uiPocketMachineForm", *FindEditingDialog("uiProfileMachineForm")};
    std::string succeeded, failed;
    bool cancelled = false;
    EXPECT_TRUE(manager.RecalculateAll(succeeded, failed, cancelled));
    EXPECT_EQ(sheets, (std::vector<int>{2, 1}));
    EXPECT_EQ(job.GetLayerManager()->GetActiveSheet(), 0);
}

TEST_F(Editing, AfterACancelEveryRemainingToolpathFails)
{
    bool cancel = false;
    utProgressWindowHooks windows;
    windows.create = [&](const std::string&, bool, bool, int) {
        return std::unique_ptr<utProgressWindow>(std::make_unique<CancellingWindow>(cancel));
    };
    testsupport::ScopedProgressWindowHooks windowScope(windows);
    ScopedEntry cancelling{"uiProfileMachineForm", [&] {
                               mcEditingDialogEntry entry;
                               entry.recalculate = [&](mcToolpath& t, const mcToolpathPosData&, utProgressBar*) {
                                   log.push_back(t.GetName());
                                   cancel = true; // the user clicks Cancel during the first
                                   return true;
                               };
                               return entry;
                           }()};
    for (const char* name : {"A", "B", "C"})
        manager.Add(Make(name, "uiProfileMachineForm"));
    std::string succeeded, failed;
    bool cancelled = false;
    EXPECT_FALSE(manager.RecalculateAll(succeeded, failed, cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(succeeded, "A\n");
    EXPECT_EQ(failed, "B\nC\n");
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST_F(Editing, CopyingAGroupMemberCopiesTheGroupAfterItsLastMemberUnderOneNewGroup)
{
    const GUID group = GUID::Create();
    manager.Add(Make("X", ""));
    manager.Add(Make("G1", "", group));
    manager.Add(Make("Y", ""));
    manager.Add(Make("G2", "", group));
    manager.Add(Make("Z", ""));
    manager.GetToolpath(1)->SetActiveSheet(1);
    manager.Remove(manager.GetToolpath(0)->GetId()); // frees slot 1
    modified = 0;
    mcToolpath* first = manager.CopyToolpath(manager.GetToolpath(0)->GetId(), false, true);
    ASSERT_TRUE(first);
    std::vector<std::string> names;
    for (int i = 0; i < manager.GetCount(); ++i)
        names.push_back(manager.GetToolpath(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"G1", "Y", "G2", "G1 [1]", "G2 [1]", "Z"}));
    mcToolpath* second = manager.GetToolpath(4);
    EXPECT_EQ(manager.GetCurrentToolpath(), first);
    EXPECT_EQ(manager.GetToolpath(3), first);
    EXPECT_TRUE(first->HasGroupId());
    EXPECT_NE(first->GetGroupId(), group);
    EXPECT_EQ(second->GetGroupId(), first->GetGroupId());
    EXPECT_NE(first->GetId(), manager.GetToolpath(0)->GetId());
    EXPECT_FALSE(first->HasActiveSheet());
    EXPECT_TRUE(manager.GetToolpath(0)->HasActiveSheet());
    EXPECT_EQ(first->GetSlotNumber(), 1); // the lowest free ones
    EXPECT_EQ(second->GetSlotNumber(), 6);
    EXPECT_EQ(first->GetMovesLength(), manager.GetToolpath(0)->GetMovesLength());
    EXPECT_GE(modified, 1);

    ASSERT_TRUE(manager.CopyToolpath(manager.GetToolpath(1)->GetId(), true, false)); // at the end, same name
    EXPECT_EQ(manager.GetToolpath(manager.GetCount() - 1)->GetName(), "Y");
    EXPECT_FALSE(manager.GetToolpath(manager.GetCount() - 1)->HasGroupId());
    EXPECT_EQ(manager.GetCurrent(), manager.GetCount() - 1);
    EXPECT_EQ(manager.CopyToolpath(GUID::Create(), false, true), nullptr);
}

TEST_F(Editing, AFailedCopyStillTellsOfTheCopiesMadeBeforeIt)
{
    class ListWatch : public mcToolpathMonitor {
    public:
        using mcToolpathMonitor::mcToolpathMonitor;
        void OnToolpathsChanged() override { ++changes; }
        int changes = 0;
    } watch(&manager);
    const GUID group = GUID::Create();
    manager.Add(Make("G1", "", group));
    auto unreadable = std::make_unique<UnreadableToolpath>();
    unreadable->SetName("G2");
    unreadable->SetGroupId(group);
    manager.Add(std::move(unreadable));
    modified = 0;
    watch.changes = 0;
    EXPECT_EQ(manager.CopyAt(0), nullptr);
    ASSERT_EQ(manager.GetCount(), 3);
    EXPECT_EQ(manager.GetToolpath(2)->GetName(), "G1 [1]");
    // Before, the job stayed unmodified and the list views never heard of the copy.
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(watch.changes, 1);
    EXPECT_TRUE(manager.ValidateSlotNumbers());
}

TEST_F(Editing, CopyingAnImportedToolpathDuplicatesItsOutlineUndoably)
{
    kcCadLayer* layer = job.GetLayerManager()->GetActiveLayer();
    auto outline = std::make_unique<kcCadToolpathOutline>();
    kcCadToolpathOutline* original = outline.get();
    layer->AddObject(std::move(outline), true);
    auto imported = Make("Imported", "uiImportedToolpathForm");
    imported->SetString("ImportedToolpath", "job.k3d");
    auto sources = std::make_unique<keEntityGroup>();
    sources->AddGuid(original->GetId());
    imported->SetEntityGroup(std::move(sources));
    original->AddToolpathId(imported->GetId());
    manager.Add(std::move(imported));
    layer->SetVisible(false);

    mcToolpath* copy = manager.CopyAt(0);
    ASSERT_TRUE(copy);
    ASSERT_EQ(layer->GetObjects().GetCount(), 2u);
    auto* duplicate = dynamic_cast<kcCadToolpathOutline*>(*std::next(layer->GetObjects().begin()));
    ASSERT_TRUE(duplicate);
    EXPECT_NE(duplicate, original);
    EXPECT_TRUE(layer->IsVisible());
    ASSERT_EQ(duplicate->GetToolpathIdCount(), 1u);
    EXPECT_EQ(duplicate->GetToolpathId(0), copy->GetId());
    ASSERT_TRUE(copy->GetEntityGroup());
    ASSERT_EQ(copy->GetEntityGroup()->GetCount(), 1u);
    EXPECT_EQ(copy->GetEntityGroup()->GetGuid(0), duplicate->GetId());
    ASSERT_EQ(job.GetSelection().GetCount(), 1u);
    EXPECT_EQ(*job.GetSelection().begin(), duplicate);

    ASSERT_EQ(job.GetUndoStates().size(), 1u);
    umUndoRedoState& undo = *job.GetUndoStates()[0];
    EXPECT_EQ(undo.GetNameId(), 378);
    job.GetSelection().Clear();
    EXPECT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(layer->GetObjects().GetCount(), 1u);
    EXPECT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(layer->GetObjects().GetCount(), 2u);
}

TEST_F(Editing, EmptyingTheListTakesTheToolboxFormAwayOnceTheMainWindowExists)
{
    toolbox.removeForm = [this] { log.push_back("remove form"); };
    toolboxScope.emplace(toolbox);
    manager.Add(Make("P", "uiProfileMachineForm"));
    manager.RemoveAll();
    EXPECT_TRUE(log.empty()); // no main window: no toolbox either
    int window = 0;
    utWindowHooks windows;
    windows.mainWindow = [&] { return reinterpret_cast<WindowHandle>(&window); };
    testsupport::ScopedWindowHooks windowScope(windows);
    modified = 0;
    manager.RemoveAll();
    EXPECT_EQ(log, (std::vector<std::string>{"remove form"}));
    EXPECT_EQ(modified, 0);
}

TEST(EditingDialogs, AFormWithoutAnEntryAnswersNoneAndEntriesDispatchByExactName)
{
    auto t = Make("A", "uiDrillForm");
    EXPECT_EQ(FindEditingDialog(t.get()), nullptr);
    int made = 0;
    mcEditingDialogEntry drill;
    drill.recalculate = [&](mcToolpath&, const mcToolpathPosData&, utProgressBar*) { return ++made, true; };
    ASSERT_TRUE(RegisterEditingDialog("uiDrillForm", drill));
    const mcEditingDialogEntry* entry = FindEditingDialog(t.get());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->recalculate(*t, t->GetPosData(), nullptr));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(FindEditingDialog("uidrillform"), nullptr);
    EXPECT_TRUE(UnregisterEditingDialog("uiDrillForm"));
    EXPECT_EQ(FindEditingDialog(t.get()), nullptr);
    EXPECT_FALSE(RegisterEditingDialog("", {}));
}

} // namespace
