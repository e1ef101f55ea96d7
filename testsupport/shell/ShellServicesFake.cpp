/*
 * Fills a ShellServices record with answers that need no window and installs it for the life of
 * the object. The constructor builds the record hook by hook, and the destructor puts back the one
 * it replaced. Counting hooks write into the fake's calls through a captured pointer. The message
 * handler, the clock and the Headless objects are handed over by address, so the installed record
 * must not outlive the fake. A few seams keep real answers: the toolpath hooks except the redraw,
 * the default settings and the height map reader.
 */
#include "testsupport/shell/ShellServicesFake.h"

#include <optional>
#include <string>
#include <vector>

#include "app/uiSkinProgress.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfLegacyHeightFile.h"
#include "document/KorvaneAppShell.h"
#include "document/kcClipboard.h"
#include "foundation/services/k3dDisplayList.h"
#include "output/forms/CToolpathListDialog.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"

namespace testsupport {

namespace {

// A main window without a status bar: no progress window is made over it.
class NoStatusBar final : public uiProgressSurface {
public:
    // With no status bar reported the other answers are empty, and the cancel button is neither
    // held nor clicked, so nothing can be cancelled through this surface.
    bool HasStatusBar() const override { return false; }
    utRect PaneRect() const override { return {}; }
    std::string PaneText() const override { return {}; }
    void SetPaneText(const std::string&) override {}
    void RepaintStatusBar() override {}
    int TextWidth(const std::string&) const override { return 0; }
    void ShowBar(const utRect&, const uiPixelImage&) override {}
    void HideBar() override {}
    void ShowCancelButton(const utRect&) override {}
    void HideCancelButton() override {}
    bool IsCancelButtonHeld() const override { return false; }
    bool TakeCancelClick() override { return false; }
    void PumpMessages() override {}
};

} // namespace

// The objects the fake's hooks hand out.
struct ShellServicesFake::Headless {
    NoStatusBar statusBar;
    IKorvaneAppShell appShell;   // no main frame, no toolboxes
    kcMemoryClipboard clipboard; // the shell's own, apart from the process's
};

ShellServicesFake::ShellServicesFake() : m_headless(std::make_unique<Headless>())
{
    // The hooks capture the address of calls, so a test sees the counts as they grow. The class
    // cannot be copied, which keeps that address good.
    Calls* c = &calls;
    ShellServices s;
    s.messageHandler = &messages;
    s.messageHooks = utMessageHooks{[] {}, [] { return std::string("Calvora"); }};
    s.windowHooks = utWindowHooks{[] { return WindowHandle(nullptr); }, [](WindowHandle, bool) {},
                                  [c](int) { ++c->postedCommands; }, [](bool) {}};
    s.toolboxHooks =
        utToolboxHooks{[](bool) {}, [] {}, [] {}, [] {}, [](std::unique_ptr<utToolboxForm>, int, int, int) {}};
    s.progressWindowHooks =
        utProgressWindowHooks{[](const std::string&, bool, bool, int) { return std::unique_ptr<utProgressWindow>(); }};
    s.fileProgressHooks = utFileProgressHooks{[] {}};
    s.monitorList = MonitorListHook([] { return std::vector<utPixelRect>(); });
    s.appHooks =
        utAppHooks{[c] { ++c->modified; }, [] { return true; }, [] {}, [](int) { return false; }, [] {}, [](bool) {}};
    s.shellHooks = utShellHooks{[c](int, int) { ++c->beeps; }};
    s.cursorReadout3d = k3dCursorReadout([c](bool, double, double, double, bool) { ++c->cursorReadouts3d; });
    // The program's manager finds the toolpaths; the shell redraws the 3D view.
    mcToolpathManager::Get();
    // Installing returns the hooks that were there, so an empty set is swapped in to read them and
    // they are put back at once. The copy kept here changes only the redraw. Get stays before the
    // swap, so that any hooks it sets up are in the copy.
    mcToolpathHooks toolpaths = InstallToolpathHooks({});
    InstallToolpathHooks(toolpaths);
    toolpaths.redraw3dView = [c] { ++c->redraws3d; };
    s.toolpathHooks = std::move(toolpaths);
    s.outputHooks = utOutputHooks{[](const utSaveFileDialogRequest&) { return std::optional<std::string>(); },
                                  [] { return std::optional<utPrinterChoice>(); }};
    s.openFileDialog = utOpenFileDialog([](const utOpenFileDialogRequest&) { return std::optional<std::string>(); });
    // The comma counts the call first and then gives the answer, IDCANCEL for whatever dialog is
    // run.
    s.modalDialogs = utModalDialogRunner([c](utModalDialog&) { return ++c->modalDialogs, int(IDCANCEL); });
    s.popupMenu =
        utPopupMenuHook([c](int, const utPixelPoint&, const utPopupMenuState&) { return ++c->popupMenus, 0; });
    s.toolpathManagementHooks = uiToolpathManagementHooks{
        [](mcToolpathManager*, uint32_t, int) { return std::unique_ptr<uiIToolpathManagementWindow>(); }};
    // The preferences' curve tolerances are the toolpath settings', as in the program.
    s.appDefaults = mcToolpathSettings::WithTolerances(AppDefaultsServices::Installed());
    s.timerHost = static_cast<ITimerHost*>(&clock);
    s.appShell = &m_headless->appShell;
    s.clipboard = static_cast<kcIClipboard*>(&m_headless->clipboard);
    s.progressSurface = static_cast<uiProgressSurface*>(&m_headless->statusBar);
    s.heightMapReader = &ReadLegacyHeightRelief;
    // Kept for the destructor. When fakes nest, each holds the record of the one before it, so
    // they must end in the reverse order of their making, as local variables do.
    m_replaced = InstallShellServices(std::move(s));
}

// The body runs while the members still live, so the record that points at them is replaced before
// they are destroyed.
ShellServicesFake::~ShellServicesFake() { InstallShellServices(std::move(m_replaced)); }

} // namespace testsupport
