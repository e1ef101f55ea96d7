/*
 * Checks the callbacks through which foundation code reaches the application, and the chain of
 * monitors told about document and job events. The callbacks are program-wide, so tests install
 * them through scope objects that put the earlier ones back when they end. Each group is tried
 * without hooks, where calls must be harmless, and then with hooks that record what arrives.
 * Monitors link themselves into the chain when constructed and leave it when destroyed.
 */
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneDocument.h"
#include "foundation/services/kcAppMonitor.h"

#include <gtest/gtest.h>

#include "testsupport/AppScopes.h"

#include <memory>
#include <string>
#include <vector>

TEST(AppHooks, DefaultsBeforeTheApplicationInstallsHooks)
{
    // The scopes start from empty hooks, so the results below do not depend on what was installed
    // before this test.
    testsupport::ScopedMessageHooks messages;
    testsupport::ScopedWindowHooks windows;
    testsupport::ScopedJobHooks job;
    testsupport::ScopedUnits units(false);
    EXPECT_EQ(GetProductName(), "Calvora");
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(GetUnitsName(), "inch");
    SetMetric(true);
    EXPECT_EQ(GetUnitsName(), "mm");
    EXPECT_EQ(GetJobMaterialBlock(), nullptr);
    EXPECT_EQ(GetJobMaterialBlockInfo(), nullptr);
    testsupport::ScopedProgressWindowHooks progress;
    // Without a hook there is no progress window, so callers must be ready for null.
    EXPECT_EQ(CreateProgressWindow("Calculating", true, true, 2000), nullptr);
    const std::string folder = GetProgramFolder();
    // Stops the test here if the folder is empty, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

TEST(AppHooks, InstallingHooksGivesBackTheOnesInstalledBefore)
{
    testsupport::ScopedMessageHooks outer({nullptr, [] { return std::string("Outer"); }});
    {
        testsupport::ScopedMessageHooks inner({nullptr, [] { return std::string("Inner"); }});
        EXPECT_EQ(GetProductName(), "Inner");
    }
    // The inner scope has ended and restored the outer hooks, not the empty defaults.
    EXPECT_EQ(GetProductName(), "Outer");
}

TEST(AppHooks, WorkingFlagRaisesCountSetsFlagAndDisablesWindowUntilCancelled)
{
    std::vector<std::pair<WindowHandle, bool>> calls;
    testsupport::ScopedWindowHooks hooks(
        {nullptr, [&](WindowHandle w, bool enable) { calls.emplace_back(w, enable); }, nullptr});

    int stands = 0; // any address stands for a window here
    const WindowHandle window = reinterpret_cast<WindowHandle>(&stands);
    uint8_t busy = 0;
    // The count is program-wide, so the test compares against its starting value and does not
    // assume zero.
    const int before = GetWorkingCount();
    {
        utWorkingFlag outer(&busy, window);
        EXPECT_EQ(busy, 1);
        EXPECT_EQ(GetWorkingCount(), before + 1);
        {
            // Built without a flag or window, it only raises the count; busy and the window stay
            // with the outer one.
            utWorkingFlag inner;
            EXPECT_EQ(GetWorkingCount(), before + 2);
        }
        EXPECT_EQ(GetWorkingCount(), before + 1);
        // Cancel undoes everything at once: the flag is cleared, the count drops and the window is
        // enabled again.
        outer.Cancel();
        EXPECT_EQ(busy, 0);
        EXPECT_EQ(GetWorkingCount(), before);
    } // the destructor after Cancel must not undo a second time
    EXPECT_EQ(GetWorkingCount(), before);
    // Exactly two calls show that neither the inner flag nor the destructor after Cancel touched
    // the window. The size is asserted because the next lines index into the list.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(window, false));
    EXPECT_EQ(calls[1], std::make_pair(window, true));
}

TEST(AppHooks, TheToolboxHookIsReachedOnlyOnceInstalled)
{
    std::vector<bool> calls;
    {
        testsupport::ScopedToolboxHooks none;
        EnableToolpathToolbox(true); // nothing installed: nothing happens
        utToolboxHooks installed;
        installed.enableToolpathToolbox = [&](bool enable) { calls.push_back(enable); };
        testsupport::ScopedToolboxHooks hooks(installed);
        EnableToolpathToolbox(true);
        EnableToolpathToolbox(false);
    }
    EnableToolpathToolbox(true); // the scope put the empty hooks back
    // Only the two calls made while the hook was installed are recorded, not the ones before and
    // after.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(AppHooks, KeysToolboxAndFormHooksAreNeutralUntilInstalled)
{
    // Counts the living forms through a reference, so the test can still see a form's destruction
    // after giving up ownership.
    struct CountedForm : utToolboxForm {
        explicit CountedForm(int& alive) : m_alive(alive) { ++m_alive; }
        ~CountedForm() override { --m_alive; }
        int& m_alive;
    };
    // Declared before shown, and so destroyed after it: a form still held there can safely lower
    // the count from its destructor.
    int alive = 0;
    {
        testsupport::ScopedToolboxHooks none;
        testsupport::ScopedAppHooks noApp;
        EXPECT_FALSE(IsKeyDown(kKeyShift));
        CloseToolpathForm();
        SetRotaryDisplay(false);
        RemoveAllFromToolpathToolbox();
        RemoveToolpathToolboxForm();
        BuildToolpathToolbox();
        ShowToolpathForm(std::make_unique<CountedForm>(alive), 1, 2, 3);
        EXPECT_EQ(alive, 0); // nobody to show it: the form is gone
    }
    std::vector<std::string> calls;
    std::unique_ptr<utToolboxForm> shown;
    utToolboxHooks toolbox;
    toolbox.removeAll = [&] { calls.push_back("removeAll"); };
    toolbox.removeForm = [&] { calls.push_back("removeForm"); };
    toolbox.buildToolpathToolbox = [&] { calls.push_back("build"); };
    toolbox.showForm = [&](std::unique_ptr<utToolboxForm> form, int t, int c, int i) {
        calls.push_back("show " + std::to_string(t) + " " + std::to_string(c) + " " + std::to_string(i));
        // Taking ownership is what keeps the form alive. A hook that left the pointer in its
        // parameter would destroy the form on return.
        shown = std::move(form);
    };
    utAppHooks app;
    // Says yes to the control key alone, so the two checks below also prove that the key code is
    // passed on.
    app.isKeyDown = [](int key) { return key == kKeyControl; };
    app.closeToolpathForm = [&] { calls.push_back("close"); };
    app.setRotaryDisplay = [&](bool rotary) { calls.push_back(rotary ? "rotary" : "flat"); };
    testsupport::ScopedToolboxHooks toolboxScope(toolbox);
    testsupport::ScopedAppHooks appScope(app);
    EXPECT_TRUE(IsKeyDown(kKeyControl));
    EXPECT_FALSE(IsKeyDown(kKeyShift));
    RemoveAllFromToolpathToolbox();
    BuildToolpathToolbox();
    ShowToolpathForm(std::make_unique<CountedForm>(alive), 276, 348, 276);
    RemoveToolpathToolboxForm();
    CloseToolpathForm();
    SetRotaryDisplay(false);
    EXPECT_EQ(alive, 1); // the toolbox keeps the form it shows
    EXPECT_EQ(calls,
              (std::vector<std::string>{"removeAll", "build", "show 276 348 276", "removeForm", "close", "flat"}));
    shown.reset();
    EXPECT_EQ(alive, 0);
}

TEST(AppHooks, TheBeepReachesTheApplicationOnlyOnceInstalled)
{
    testsupport::ScopedShellHooks none;
    Beep(3000, 500); // nothing to reach, nothing happens
    std::vector<int> beeps;
    utShellHooks hooks;
    // Assigns instead of appending, so the list holds the last beep only.
    hooks.beep = [&](int hertz, int ms) { beeps = {hertz, ms}; };
    testsupport::ScopedShellHooks app(hooks);
    Beep(3000, 500);
    EXPECT_EQ(beeps, (std::vector<int>{3000, 500}));
}

namespace {
// Logs id * 10 + the event, with the document and path it was given.
struct CountingMonitor : kcAppMonitor {
    std::vector<int>* log;
    int id;
    kcAppMonitor* removes = nullptr; // a monitor it destroys when told
    IKorvaneDocument* document = nullptr;
    std::string path;
    CountingMonitor(std::vector<int>* l, int i) : log(l), id(i) {}
    // Records the event before destroying the other monitor, so the log shows who was told first.
    // The pointer is cleared after the delete, since a later event would otherwise delete the same
    // monitor again.
    void Told(int event, IKorvaneDocument* d = nullptr, const std::string& p = {})
    {
        log->push_back(id * 10 + event);
        document = d;
        path = p;
        if (removes) {
            delete removes;
            removes = nullptr;
        }
    }
    // The digit given to Told is the event's value in Notification; the test that loops over 0 to
    // 7 relies on this match.
    void OnDocumentReady(IKorvaneDocument* d) override { Told(0, d); }
    void OnDocumentOpened(IKorvaneDocument* d, const std::string& p) override { Told(1, d, p); }
    void OnBeforeSave(IKorvaneDocument* d, const std::string& p) override { Told(2, d, p); }
    void OnAfterSave(IKorvaneDocument* d, const std::string& p) override { Told(3, d, p); }
    void OnDocumentClosing(IKorvaneDocument* d) override { Told(4, d); }
    void OnDocumentClosed() override { Told(5); }
    void OnJobSetupChanged() override { Told(6); }
    void OnJobSetupChangedLate() override { Told(7); }
};
} // namespace

TEST(kcAppMonitor, EveryLinkedMonitorIsToldNewestFirstAndUnlinksAtItsEnd)
{
    std::vector<int> log;
    const int before = kcAppMonitor::GetMonitorCount();
    {
        CountingMonitor first(&log, 1);
        // On the heap because the third monitor deletes it below. A local one would be destroyed a
        // second time at the end of the block.
        auto* second = new CountingMonitor(&log, 2);
        CountingMonitor third(&log, 3);
        EXPECT_EQ(kcAppMonitor::GetMonitorCount(), before + 3);
        kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosed);
        // Newest first: 35 is monitor 3 with event 5, followed by monitors 2 and 1.
        EXPECT_EQ(log, (std::vector<int>{35, 25, 15}));
        // The third destroys the second while the chain is told: the second is not told.
        log.clear();
        third.removes = second;
        kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
        // A walk that had picked its next monitor before telling the third would go on to a
        // destroyed object here.
        EXPECT_EQ(log, (std::vector<int>{37, 17}));
        EXPECT_EQ(kcAppMonitor::GetMonitorCount(), before + 2);
        // Unlinking one that is not in the chain changes nothing; none is refused.
        CountingMonitor outside(&log, 4);
        // The monitor linked itself when constructed, so the first call removes it and the second
        // finds nothing to do. Both return true, and its destructor can unlink it once more
        // without harm.
        EXPECT_TRUE(kcAppMonitor::Unlink(&outside));
        EXPECT_TRUE(kcAppMonitor::Unlink(&outside));
        EXPECT_FALSE(kcAppMonitor::Unlink(nullptr));
        EXPECT_EQ(kcAppMonitor::GetMonitorCount(), before + 2);
    }
    // Leaving the block destroyed the remaining monitors, and each took itself out of the chain.
    // The notification below therefore reaches none of them.
    EXPECT_EQ(kcAppMonitor::GetMonitorCount(), before);
    log.clear();
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentReady);
    EXPECT_TRUE(log.empty());
}

TEST(kcAppMonitor, EachEventReachesItsOwnOperationWithItsArguments)
{
    std::vector<int> log;
    CountingMonitor monitor(&log, 1);
    struct Document : IKorvaneDocument {
    } document;
    for (int event = 0; event <= 7; ++event)
        kcAppMonitor::NotifyAll(static_cast<kcAppMonitor::Notification>(event), &document, "job.kjb3d");
    // One entry for each event in order, so no event lands in another's operation.
    EXPECT_EQ(log, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    kcAppMonitor::NotifyAll(kcAppMonitor::AfterSave, &document, "saved.kjb3d");
    EXPECT_EQ(monitor.document, &document);
    EXPECT_EQ(monitor.path, "saved.kjb3d");
    // Closed carries neither.
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosed, &document, "x");
    // The save above left a document and a path in the monitor, so the empty values can only come
    // from this event.
    EXPECT_EQ(monitor.document, nullptr);
    EXPECT_EQ(monitor.path, "");
    log.clear();
    // Values just outside the range 0 to 7 must reach no monitor.
    kcAppMonitor::NotifyAll(static_cast<kcAppMonitor::Notification>(8), &document);
    kcAppMonitor::NotifyAll(static_cast<kcAppMonitor::Notification>(-1), &document);
    EXPECT_TRUE(log.empty());
}
