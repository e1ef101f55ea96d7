/*
 * Answers the foundation's questions to the application shell by calling the matching hook in one
 * shared record, or giving a default where that hook is empty. The record has no lock, so Install
 * must not overlap other calls. The units flag and working count are atomics apart from it.
 */
#include "foundation/services/AppServices.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/System.h"

namespace {
AppServices::Hooks g_hooks;
std::atomic<bool> g_metric{true};
std::atomic<int> g_workingCount{0};
} // namespace

namespace AppServices {
void Install(Hooks hooks) { g_hooks = std::move(hooks); }
// Refers to the live record, so a caller wanting to restore it later must take a copy before
// Install.
const Hooks& Installed() { return g_hooks; }
} // namespace AppServices

bool IsMetric() { return g_metric.load(std::memory_order_relaxed); }
void SetMetric(bool metric) { g_metric.store(metric, std::memory_order_relaxed); }

void HideSplashScreen()
{
    if (g_hooks.hideSplashScreen)
        g_hooks.hideSplashScreen();
}

std::string GetProductName() { return g_hooks.productName ? g_hooks.productName() : "Calvora"; }

std::string GetUnitsName()
{
    // An installed hook wins over the metric flag.
    if (g_hooks.unitsName)
        return g_hooks.unitsName();
    return IsMetric() ? "mm" : "inch";
}

std::string GetProgramFolder() { return System::ExecutableFolder(); }

mcMaterialBlock* GetJobMaterialBlock() { return g_hooks.jobMaterialBlock ? g_hooks.jobMaterialBlock() : nullptr; }

const mcMaterialBlockInfo* GetJobMaterialBlockInfo()
{
    return g_hooks.jobMaterialBlockInfo ? g_hooks.jobMaterialBlockInfo() : nullptr;
}

void* GetMainWindow() { return g_hooks.mainWindow ? g_hooks.mainWindow() : nullptr; }

utProgressBar::~utProgressBar() = default;

int GetWorkingCount() { return g_workingCount.load(std::memory_order_relaxed); }

utWorkingFlag::utWorkingFlag(bool* flag, void* window) : m_flag(flag), m_window(window)
{
    // The pointer is kept for Cancel, so the flag must outlive this object.
    if (m_flag)
        *m_flag = true;
    if (m_window && g_hooks.enableWindow)
        g_hooks.enableWindow(m_window, false);
    ++g_workingCount;
}

utWorkingFlag::~utWorkingFlag() { Cancel(); }

void utWorkingFlag::Cancel()
{
    // After an explicit Cancel the destructor stops here, so the count goes 0, 1, 0 and not to -1.
    if (!m_active)
        return;
    m_active = false;
    if (m_flag)
        *m_flag = false;
    if (m_window && g_hooks.enableWindow)
        g_hooks.enableWindow(m_window, true);
    --g_workingCount;
}
