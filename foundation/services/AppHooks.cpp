// The application hooks of the foundation (AppMessageHooks.h, AppMainWindow.h, AppProgress.h,
// AppJobUnits.h, AppOutputHooks.h) and their neutral defaults.
#include <atomic>
#include <utility>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"

namespace {
// Hook members start empty, and calling an empty std::function throws std::bad_function_call, so
// each wrapper below tests its member before the call. These sets have no lock, so install them
// while no other thread calls through them.
utMessageHooks g_messageHooks;
utWindowHooks g_windowHooks;
utToolboxHooks g_toolboxHooks;
utOutputHooks g_outputHooks;
utJobHooks g_jobHooks;
utProgressWindowHooks g_progressWindowHooks;
utFileProgressHooks g_fileProgressHooks;
utAppHooks g_appHooks;
utShellHooks g_shellHooks;
// Metric is the starting state, so the units name is "mm" and the tolerance 0.001 until
// SetMetric(false).
std::atomic<bool> g_metric{true};
std::atomic<int> g_workingCount{0};
} // namespace

// The whole set is replaced, not merged: a member left empty in the new set drops the hook
// installed before it. Keeping the returned set lets a caller put the old hooks back later.
utMessageHooks InstallMessageHooks(utMessageHooks hooks) { return std::exchange(g_messageHooks, std::move(hooks)); }

void HideSplashScreen()
{
    if (g_messageHooks.hideSplashScreen)
        g_messageHooks.hideSplashScreen();
}

std::string GetProductName() { return g_messageHooks.productName ? g_messageHooks.productName() : "Calvora"; }

utWindowHooks InstallWindowHooks(utWindowHooks hooks) { return std::exchange(g_windowHooks, std::move(hooks)); }

WindowHandle GetMainWindow() { return g_windowHooks.mainWindow ? g_windowHooks.mainWindow() : nullptr; }

void EnableAppWindow(WindowHandle window, bool enable)
{
    if (window && g_windowHooks.enableWindow)
        g_windowHooks.enableWindow(window, enable);
}

bool PostMainWindowCommand(int command)
{
    if (!GetMainWindow())
        return false;
    if (g_windowHooks.postCommand)
        g_windowHooks.postCommand(command);
    // True says that a main window exists; with an empty postCommand hook nothing has been queued.
    return true;
}

utToolboxHooks InstallToolboxHooks(utToolboxHooks hooks) { return std::exchange(g_toolboxHooks, std::move(hooks)); }

void EnableToolpathToolbox(bool enable)
{
    if (g_toolboxHooks.enableToolpathToolbox)
        g_toolboxHooks.enableToolpathToolbox(enable);
}

void RemoveAllFromToolpathToolbox()
{
    if (g_toolboxHooks.removeAll)
        g_toolboxHooks.removeAll();
}

void RemoveToolpathToolboxForm()
{
    if (g_toolboxHooks.removeForm)
        g_toolboxHooks.removeForm();
}

void BuildToolpathToolbox()
{
    if (g_toolboxHooks.buildToolpathToolbox)
        g_toolboxHooks.buildToolpathToolbox();
}

void ShowToolpathForm(std::unique_ptr<utToolboxForm> form, int templateId, int captionId, int iconId)
{
    if (g_toolboxHooks.showForm)
        g_toolboxHooks.showForm(std::move(form), templateId, captionId, iconId);
}

utShellHooks InstallShellHooks(utShellHooks hooks) { return std::exchange(g_shellHooks, std::move(hooks)); }

utJobHooks InstallJobHooks(utJobHooks hooks) { return std::exchange(g_jobHooks, std::move(hooks)); }

// Relaxed order is enough because the flag stands alone: no other data is published through it.
bool IsMetric() { return g_metric.load(std::memory_order_relaxed); }
void SetMetric(bool metric) { g_metric.store(metric, std::memory_order_relaxed); }
// Reads the flag on each call, so a tolerance kept across a SetMetric still belongs to the old
// units.
double GetJobBaseTolerance() { return GetJobBaseTolerance(IsMetric()); }

std::string GetUnitsName()
{
    // An installed hook wins over the flag, whatever IsMetric answers.
    if (g_jobHooks.unitsName)
        return g_jobHooks.unitsName();
    return IsMetric() ? "mm" : "inch";
}

mcMaterialBlock* GetJobMaterialBlock() { return g_jobHooks.jobMaterialBlock ? g_jobHooks.jobMaterialBlock() : nullptr; }

const mcMaterialBlockInfo* GetJobMaterialBlockInfo()
{
    return g_jobHooks.jobMaterialBlockInfo ? g_jobHooks.jobMaterialBlockInfo() : nullptr;
}

utProgressBar::~utProgressBar() = default;

utProgressWindowHooks InstallProgressWindowHooks(utProgressWindowHooks hooks)
{
    return std::exchange(g_progressWindowHooks, std::move(hooks));
}

std::unique_ptr<utProgressWindow> CreateProgressWindow(const std::string& title, bool createSwitch, bool pingPong,
                                                       int animationTime)
{
    if (!g_progressWindowHooks.create)
        return nullptr;
    return g_progressWindowHooks.create(title, createSwitch, pingPong, animationTime);
}

utFileProgressHooks InstallFileProgressHooks(utFileProgressHooks hooks)
{
    return std::exchange(g_fileProgressHooks, std::move(hooks));
}

void StepFileProgress()
{
    if (g_fileProgressHooks.step)
        g_fileProgressHooks.step();
}

utAppHooks InstallAppHooks(utAppHooks hooks) { return std::exchange(g_appHooks, std::move(hooks)); }

void SetActiveDocumentModified()
{
    if (g_appHooks.setActiveDocumentModified)
        g_appHooks.setActiveDocumentModified();
}

void Beep(int hertz, int milliseconds)
{
    if (g_shellHooks.beep)
        g_shellHooks.beep(hertz, milliseconds);
}

bool PumpWaitingMessages()
{
    // An empty hook and a pump that answers true both end here. Only a false from an installed
    // pump goes on to postQuit, and the caller should then leave its waiting loop.
    if (!g_appHooks.pumpMessages || g_appHooks.pumpMessages())
        return true;
    if (g_appHooks.postQuit)
        g_appHooks.postQuit();
    return false;
}

bool IsKeyDown(int key) { return g_appHooks.isKeyDown && g_appHooks.isKeyDown(key); }

void CloseToolpathForm()
{
    if (g_appHooks.closeToolpathForm)
        g_appHooks.closeToolpathForm();
}

void SetRotaryDisplay(bool rotary)
{
    if (g_appHooks.setRotaryDisplay)
        g_appHooks.setRotaryDisplay(rotary);
}

int GetWorkingCount() { return g_workingCount.load(std::memory_order_relaxed); }

bool IsWorking() { return GetWorkingCount() > 0; }

// The load and the store are separate steps, so changes must come from one thread at a time. For
// two nested operations the count runs 0, 1, 2, 1, 0, and workingChanged is called only at the
// first step, with true, and at the last, with false.
int ChangeWorkingCount(bool raise)
{
    const int before = g_workingCount.load(std::memory_order_relaxed);
    if (!raise && before <= 0) {
        // An unmatched lowering: the count stays at rest and the panes as they are.
        g_workingCount.store(0, std::memory_order_relaxed);
        // Comes after the store, so code that runs while the message shows already reads a count
        // of 0.
        ShowMessage(kWorkingCountNegative);
        return 0;
    }
    const int after = before + (raise ? 1 : -1);
    // Stored before the hook is called, so a hook that asks IsWorking gets the new state.
    g_workingCount.store(after, std::memory_order_relaxed);
    // Testing both ends catches the rise from 0 and the fall to 0; an inner operation going from 1
    // to 2 and back leaves the panes disabled for the outer one.
    if ((before == 0 || after == 0) && g_windowHooks.workingChanged)
        g_windowHooks.workingChanged(after > 0);
    return after;
}

// Flag and window are both optional: a null flag is skipped here and a null window inside
// EnableAppWindow. The count is raised in either case, so a scope without arguments still marks
// the application busy.
utWorkingFlag::utWorkingFlag(uint8_t* flag, WindowHandle window) : m_flag(flag), m_window(window)
{
    if (m_flag)
        *m_flag = 1;
    EnableAppWindow(m_window, false);
    ChangeWorkingCount(true);
}

utWorkingFlag::~utWorkingFlag() { Cancel(); }

void utWorkingFlag::Cancel()
{
    // Lets the destructor follow an explicit Cancel; without this test the count would be lowered
    // twice for one raise.
    if (!m_active)
        return;
    // Cleared before the rest, so a Cancel that comes in again from the message or a hook returns
    // at once.
    m_active = false;
    if (m_flag) {
        if (*m_flag == 1)
            *m_flag = 0;
        else if (*m_flag != 0)
            ShowMessage(kWorkingFlagDamaged, MB_OK);
        // From here on the scope no longer refers to the caller's byte.
        m_flag = nullptr;
    }
    // The window is enabled before the count is lowered, because lowering it to 0 calls
    // workingChanged(false), which gives the focus back, and a disabled window cannot take the
    // keyboard focus.
    EnableAppWindow(m_window, true);
    ChangeWorkingCount(false);
}

utOutputHooks InstallOutputHooks(utOutputHooks hooks) { return std::exchange(g_outputHooks, std::move(hooks)); }

std::optional<std::string> ShowSaveFileDialog(const utSaveFileDialogRequest& request)
{
    // A missing hook looks the same as Cancel, so callers have one empty case to handle.
    return g_outputHooks.saveFileDialog ? g_outputHooks.saveFileDialog(request) : std::nullopt;
}

std::optional<utPrinterChoice> ShowPrintDialog()
{
    return g_outputHooks.printDialog ? g_outputHooks.printDialog() : std::nullopt;
}
