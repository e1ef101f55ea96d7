#pragma once
// QtShell: the application shell on Qt, as the program runs it and as the tests and benchmarks
// start it. It makes the clock and timers, the event pump, the main window (through the
// application object's window factory) and the progress surface, fills every seam the shell
// fills (the Qt services, the application's own and the frame's), then runs the application
// object's start-up; its end runs the shut-down and puts every seam back as it was.
//
// Needs a QApplication. One at a time.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "app/KorvaneIdentity.h"
#include "app/qt/QtMainWindow.h"
#include "foundation/services/ShellServices.h"

class KorvaneApp;
class MainFrame;
class QtToolbox;
class utTaskPanelDlg;
class QtEventPump;
class QtProgressSurface;
class QtSplashScreen;
class QtTimerHost;

class QtShell {
public:
    QtShell();
    ~QtShell();
    QtShell(const QtShell&) = delete;
    QtShell& operator=(const QtShell&) = delete;

    // Fills the services and runs start-up with the program's arguments (argv[0] first); false
    // when start-up failed.
    bool Start(int argc, const char* const* argv);
    // Shut-down (once); the program's exit code.
    int Finish();

    KorvaneApp& App() { return *m_app; }
    // None before start-up made it.
    QtMainWindow* Window() const { return m_window; }
    QtEventPump& Pump() { return *m_pump; }
    // Extra work of every idle pass, after the application's (the program's screenshot).
    std::function<void()> onIdle;
    // The content of a job's 2D view tab, which the program makes (the shell knows no view);
    // none, or an empty answer, leaves a stand-in there.
    std::function<QWidget*(KorvaneApp& app)> make2dView;
    // The content of a job's 3D view tab, likewise.
    std::function<QWidget*(KorvaneApp& app)> make3dView;
    // The OpenGL the 3D view draws through, which the About box names (none until one is set).
    std::function<AboutRenderer()> aboutRenderer;
    // Changes to the services before Start installs them (tests put a recording message handler
    // in place of the modal boxes).
    std::function<void(ShellServices&)> adjustServices;

    // The seams not filled now: the table's rows of the shell, the registrations and the libraries'
    // own whose probe answers empty (the open job's rows are the job's to fill).
    static std::vector<std::string> UnfilledShellSeams();

private:
    ShellServices MakeServices();
    void FillCommandHooks();
    // Closes the window shown for a modeless form, if any, and forgets it.
    void CloseModelessWindow(const utTaskPanelDlg& form);
    // The toolpath pane's content: the toolbox above the toolpath list, in the program's splitter,
    // which the frame gives the toolbox; none when the list's window cannot be made.
    QWidget* MakeToolpathSplitter(MainFrame& frame, QtToolbox& toolbox);
    QWidget* MakeModellingSplitter(QtToolbox& toolbox);

    std::unique_ptr<QtTimerHost> m_timers;
    // The toolpath list of the toolpath pane; it outlives the main window, which shows it.
    std::unique_ptr<utTaskPanelDlg> m_toolpathList;
    std::unique_ptr<utTaskPanelDlg> m_componentTree;
    std::unique_ptr<KorvaneApp> m_app;
    std::unique_ptr<QtEventPump> m_pump;
    std::unique_ptr<QtProgressSurface> m_surface;
    QPointer<QtMainWindow> m_window; // the application object owns it
    // The splash window while start-up runs (none shown once the main window is ready).
    std::unique_ptr<QtSplashScreen> m_splash;
    // The document's modeless windows by their forms (the dialog lets its form go when it closes).
    std::map<const utTaskPanelDlg*, QPointer<QWidget>> m_modeless;
    ShellServices m_replaced;
    bool m_installed = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_quitAsked = false;
};
