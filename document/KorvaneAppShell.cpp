#include "document/KorvaneAppShell.h"

#include <utility>

namespace {

IKorvaneAppShell& WindowlessShell()
{
    static IKorvaneAppShell shell;
    return shell;
}

IKorvaneAppShell* g_shell = nullptr;
SheetFormFactory g_sheetFormFactory;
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

bool IsJobSetupOpen() { return g_jobSetupOpen; }
void SetJobSetupOpen(bool open) { g_jobSetupOpen = open; }
int GetJobDatumFormCount() { return g_jobDatumForms; }
void ChangeJobDatumFormCount(int delta) { g_jobDatumForms += delta; }
