#include "document/KorvaneAppShell.h"

#include <utility>

#include "foundation/services/utTaskPanelDlg.h"

namespace {

IKorvaneAppShell& WindowlessShell()
{
    static IKorvaneAppShell shell;
    return shell;
}

IKorvaneAppShell* g_shell = nullptr;
SheetFormFactory g_sheetFormFactory;
ComponentTreePaneFactory g_componentTreePaneFactory;
kcFormFactories g_formFactories;
bool g_jobSetupOpen = false;
int g_jobDatumForms = 0;

} // namespace

IKorvaneAppShell& GetAppShell() { return g_shell ? *g_shell : WindowlessShell(); }

IKorvaneAppShell* InstallAppShell(IKorvaneAppShell* shell) { return std::exchange(g_shell, shell); }

KorvaneProgramPanels& GetProgramPanels()
{
    static KorvaneProgramPanels panels;
    return panels;
}

SheetFormFactory InstallSheetFormFactory(SheetFormFactory factory)
{
    return std::exchange(g_sheetFormFactory, std::move(factory));
}

std::unique_ptr<utToolboxForm> MakeSheetForm(mcMaterialBlock* block)
{
    return g_sheetFormFactory ? g_sheetFormFactory(block) : nullptr;
}

ComponentTreePaneFactory InstallComponentTreePaneFactory(ComponentTreePaneFactory factory)
{
    return std::exchange(g_componentTreePaneFactory, std::move(factory));
}

std::unique_ptr<utTaskPanelDlg> MakeComponentTreePane()
{
    return g_componentTreePaneFactory ? g_componentTreePaneFactory() : nullptr;
}

bool IsJobSetupOpen() { return g_jobSetupOpen; }
void SetJobSetupOpen(bool open) { g_jobSetupOpen = open; }
int GetJobDatumFormCount() { return g_jobDatumForms; }
void ChangeJobDatumFormCount(int delta) { g_jobDatumForms += delta; }

kcFormFactories InstallFormFactories(kcFormFactories factories)
{
    return std::exchange(g_formFactories, std::move(factories));
}

const kcFormFactories& GetFormFactories() { return g_formFactories; }

std::unique_ptr<utTaskPanelDlg> MakeForm(std::string_view className, const kcFormArguments& arguments)
{
    const auto it = g_formFactories.find(className);
    return it != g_formFactories.end() && it->second ? it->second(arguments) : nullptr;
}
