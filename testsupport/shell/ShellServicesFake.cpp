#include "testsupport/shell/ShellServicesFake.h"

#include <optional>
#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/kcClipboard.h"
#include "output/forms/CToolpathListDialog.h"
#include "toolpaths/mcToolpathManager.h"

namespace testsupport {

// The objects the fake's hooks hand out.
struct ShellServicesFake::Headless {
    IKorvaneAppShell appShell;   // no main frame, no toolboxes
    kcMemoryClipboard clipboard; // the shell's own, apart from the process's
};

ShellServicesFake::ShellServicesFake() : m_headless(std::make_unique<Headless>())
{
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
    s.shellHooks = utShellHooks{[c](int, int) { ++c->beeps; }, [](double, bool, double, double) {}};
    // The program's manager finds the toolpaths; the shell redraws the 3D view.
    mcToolpathManager::Get();
    mcToolpathHooks toolpaths = InstallToolpathHooks({});
    InstallToolpathHooks(toolpaths);
    toolpaths.redraw3dView = [c] { ++c->redraws3d; };
    s.toolpathHooks = std::move(toolpaths);
    s.outputHooks = utOutputHooks{[](const utSaveFileDialogRequest&) { return std::optional<std::string>(); },
                                  [] { return std::optional<utPrinterChoice>(); }};
    s.openFileDialog = utOpenFileDialog([](const utOpenFileDialogRequest&) { return std::optional<std::string>(); });
    s.modalDialogs = utModalDialogRunner([c](utModalDialog&) { return ++c->modalDialogs, int(IDCANCEL); });
    s.popupMenu =
        utPopupMenuHook([c](int, const utPixelPoint&, const utPopupMenuState&) { return ++c->popupMenus, 0; });
    s.toolpathManagementHooks = uiToolpathManagementHooks{
        [](mcToolpathManager*, uint32_t, int) { return std::unique_ptr<uiIToolpathManagementWindow>(); }};
    s.appShell = &m_headless->appShell;
    s.clipboard = static_cast<kcIClipboard*>(&m_headless->clipboard);
    m_replaced = InstallShellServices(std::move(s));
}

ShellServicesFake::~ShellServicesFake() { InstallShellServices(std::move(m_replaced)); }

} // namespace testsupport
