#include "app/qt/QtShell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QGuiApplication>
#include <QResource>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QUrl>

#include "app/CAboutDlg.h"
#include "app/KorvaneApp.h"
#include "app/KorvaneToolbox.h"
#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtClipartBrowser.h"
#include "app/qt/QtEventPump.h"
#include "app/qt/QtKorvaneSplitterWnd.h"
#include "app/qt/QtLayerListView.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtMenuData.h"
#include "app/qt/QtOptionsGrid.h"
#include "app/qt/QtProgressSurface.h"
#include "app/qt/QtShellServices.h"
#include "app/qt/QtSmallDialogs.h"
#include "app/qt/QtSplashScreen.h"
#include "app/qt/QtStandInView.h"
#include "app/qt/QtTaskPanel.h"
#include "app/qt/QtTimerHost.h"
#include "app/uiProcessAllFilesDialog.h"
#include "app/uiSkinProgress.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/CToolpathListDialog.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"
#include "tools/mcMachineList.h"

namespace {

constexpr int kMainMenu = 128;
constexpr int kMainToolbar = 128;
constexpr int kMachineMenuText = 527;
constexpr const char* kProductName = "Calvora";

// The toolbox a pane shows, by pane id.
std::optional<IKorvaneAppShell::Toolbox> ToolboxOfPane(int pane)
{
    switch (pane) {
    case MainFrame::kPaneStartPage: return IKorvaneAppShell::Toolbox::StartPage;
    case MainFrame::kPaneDrawing: return IKorvaneAppShell::Toolbox::Drawing;
    case MainFrame::kPaneModelling: return IKorvaneAppShell::Toolbox::Modelling;
    case MainFrame::kPaneToolpaths: return IKorvaneAppShell::Toolbox::Toolpaths;
    default: return std::nullopt;
    }
}

// A toolbox as the frame keeps it: the command toolboxes with the compact margins, the drawing and
// modelling ones answering double clicks on their background.
std::unique_ptr<KorvaneAppToolbox> MakeToolbox(IKorvaneAppShell::Toolbox which)
{
    auto toolbox = std::make_unique<QtToolbox>();
    const bool command = which != IKorvaneAppShell::Toolbox::StartPage;
    toolbox->SetCompactMargins(command);
    if (which == IKorvaneAppShell::Toolbox::Drawing || which == IKorvaneAppShell::Toolbox::Modelling)
        toolbox->GetPanel().SetDoubleClickCommands(MainFrame::kCommandDrawingGroups,
                                                   MainFrame::kCommandModellingGroups);
    return toolbox;
}

// A pane's caption: the splitters' texts where the frame names them, names of our own elsewhere.
std::string PaneCaption(int pane)
{
    std::string text;
    switch (pane) {
    case MainFrame::kPaneStartPage: return "Start";
    case MainFrame::kPaneDrawing: return "Drawing";
    case MainFrame::kPaneModelling: return LookupString(553, text) ? text : "Modeling";
    case MainFrame::kPaneToolpaths: return LookupString(4003, text) ? text : "Toolpaths";
    case MainFrame::kPaneLayers: return "Layers";
    case MainFrame::kPaneClipart: return "Clipart";
    default: return std::to_string(pane);
    }
}

// The monitors' rectangles in desktop pixels.
std::vector<utPixelRect> MonitorRects()
{
    std::vector<utPixelRect> rects;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->geometry();
        rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return rects;
}

} // namespace

QtShell::QtShell()
    : m_timers(std::make_unique<QtTimerHost>()), m_app(std::make_unique<KorvaneApp>()),
      m_pump(std::make_unique<QtEventPump>([this] { m_app->GetRouter().RunPosted(); },
                                           [this] {
                                               m_app->RunIdle();
                                               if (onIdle)
                                                   onIdle();
                                           })),
      m_splash(std::make_unique<QtSplashScreen>())
{
    InstallTimerHost(m_timers.get());
    FillCommandHooks();
    m_app->GetRouter().SetWakeHook([this] { m_pump->Wake(); });
    // Every idle pass asks the router for the state of every action.
    m_app->SetIdleRefresh([this] {
        if (m_window)
            m_window->RefreshCommandStates();
    });
    // The document's dialogs: modal in a dialog over the main window, modeless in one kept open.
    m_app->runModalDialog = [this](utTaskPanelDlg& form) {
        FormDialog dialog(form, form.GetTemplateId(), m_window);
        if (!dialog.Window().IsBuilt() || !dialog.Window().InitDialog())
            return int(IDCANCEL);
        const int answer = dialog.exec();
        return answer == 0 ? int(IDCANCEL) : answer;
    };
    m_app->showModelessWindow = [this](utTaskPanelDlg& form) {
        QPointer<QWidget>& shown = m_modeless[&form];
        if (!shown) {
            auto* dialog = new FormDialog(form, form.GetTemplateId(), m_window);
            if (!dialog->Window().IsBuilt() || !dialog->Window().InitDialog()) {
                delete dialog;
                m_modeless.erase(&form);
                return;
            }
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            shown = dialog;
        }
        shown->show();
        shown->raise();
    };
    m_app->isModelessWindowShown = [this](const utTaskPanelDlg& form) {
        auto found = m_modeless.find(&form);
        return found != m_modeless.end() && found->second && found->second->isVisible();
    };
    m_app->SetToolboxFactory(&MakeToolbox);
    m_app->SetWindowFactory([this](KorvaneApp& app) -> std::unique_ptr<IMainFrameWindow> {
        auto window = std::make_unique<QtMainWindow>(app.GetRouter());
        window->paneCaption = &PaneCaption;
        window->onPaneFirstShown = [&app](int pane) {
            MainFrame* frame = app.GetMainFrame();
            if (!frame)
                return;
            // A toolbox is made when its pane first shows (unless a command made it before, to
            // put a form into it), then the frame fills it.
            if (const std::optional<IKorvaneAppShell::Toolbox> which = ToolboxOfPane(pane))
                app.GetToolbox(*which);
            frame->OnPaneFirstShown(pane);
        };
        window->paneContent = [this, &app](int pane) -> QWidget* {
            if (pane == MainFrame::kPaneLayers)
                return MakeLayersViewWindow();
            if (pane == MainFrame::kPaneClipart)
                return MakeClipartLibraryPane();
            const std::optional<IKorvaneAppShell::Toolbox> which = ToolboxOfPane(pane);
            MainFrame* frame = app.GetMainFrame();
            if (!which || !frame)
                return nullptr;
            auto* toolbox = dynamic_cast<QtToolbox*>(app.GetToolbox(*which));
            if (!toolbox)
                return nullptr;
            if (pane == MainFrame::kPaneToolpaths)
                if (QWidget* joined = MakeToolpathSplitter(*frame, *toolbox))
                    return joined;
            if (pane == MainFrame::kPaneModelling)
                if (QWidget* joined = MakeModellingSplitter(*toolbox))
                    return joined;
            return toolbox->Area();
        };
        window->viewContent = [this, &app](MainFrameViewKind kind) -> QWidget* {
            if (kind == MainFrameViewKind::View2d && make2dView)
                if (QWidget* view = make2dView(app))
                    return view;
            if (kind != MainFrameViewKind::View2d && make3dView)
                if (QWidget* view = make3dView(app))
                    return view;
            const mcMaterialBlock& block = app.GetJobMaterialBlock();
            return new QtStandInView(kind == MainFrameViewKind::View2d ? QtStandInView::Kind::View2d
                                                                       : QtStandInView::Kind::View3d,
                                     block.GetWidth(), block.GetHeight());
        };
        window->jobTitle = [&app]() -> std::optional<std::string> {
            if (const KorvaneCadDoc* job = app.GetActiveDocument())
                return job->GetTitle();
            return std::nullopt;
        };
        window->canClose = [&app] {
            MainFrame* frame = app.GetMainFrame();
            return !frame || frame->OnClose([&app] { return app.SaveAllModified(); });
        };
        if (!window->BuildCommandBars(kMainMenu, kMainToolbar, mcMachineList::Program().MachineNames, kMachineMenuText))
            return nullptr;
        m_window = window.get();
        m_surface = std::make_unique<QtProgressSurface>(m_window);
        InstallProgressSurface(m_surface.get());
        return window;
    });
}

QWidget* QtShell::MakeToolpathSplitter(MainFrame& frame, QtToolbox& toolbox)
{
    // The toolpath list below the toolbox, in the toolbox's background colour.
    if (!m_toolpathList)
        m_toolpathList = std::make_unique<CToolpathListDialog>(&mcToolpathManager::Get());
    m_toolpathList->SetBackgroundColour(toolbox.GetPaintManager().FormBackgroundColour());
    auto* list = new FormWindow(*m_toolpathList, CToolpathListDialog::kTemplateId);
    if (!list->IsBuilt()) {
        list->ReleaseForm();
        delete list;
        return nullptr;
    }
    list->resize(list->TemplateSize());
    list->InitDialog();
    auto* splitter = new QtKorvaneSplitterWnd;
    // The list is the pane a full-height form takes the place of; swapped, the toolbox is on top.
    splitter->Model().SetSwapped(true);
    if (!splitter->Setup(list, toolbox.Area(), QString::fromStdString(PaneCaption(MainFrame::kPaneToolpaths)),
                         MainFrame::kCommandUpdateToolpathSplitter)) {
        delete list;
        delete splitter;
        return nullptr;
    }
    frame.SetSplitter(IKorvaneAppShell::Toolbox::Toolpaths, &splitter->Model());
    KorvaneApp* app = m_app.get();
    QObject::connect(splitter, &QObject::destroyed, [app] {
        if (MainFrame* now = app->GetMainFrame())
            now->SetSplitter(IKorvaneAppShell::Toolbox::Toolpaths, nullptr);
    });
    return splitter;
}

QWidget* QtShell::MakeModellingSplitter(QtToolbox& toolbox)
{
    // The component tree pane below the modelling toolbox, in the toolbox's background colour.
    if (!m_componentTree)
        m_componentTree = MakeComponentTreePane();
    if (!m_componentTree)
        return nullptr;
    m_componentTree->SetBackgroundColour(toolbox.GetPaintManager().FormBackgroundColour());
    const int templateId = 629;
    auto* tree = new FormWindow(*m_componentTree, templateId);
    if (!tree->IsBuilt()) {
        tree->ReleaseForm();
        delete tree;
        return nullptr;
    }
    tree->resize(tree->TemplateSize());
    tree->InitDialog();
    if (auto* monitor = dynamic_cast<cmModelTreeMonitor*>(m_componentTree.get()))
        if (KorvaneCadDoc* job = m_app->GetActiveDocument(); job && !monitor->GetTree())
            monitor->AttachTree(job->GetModelManager());
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(toolbox.Area());
    splitter->addWidget(tree);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    return splitter;
}

void QtShell::FillCommandHooks()
{
    // The resource library over the program's own resources, the shell's opening of documents,
    // folders and pages, and the About box.
    m_app->GetStartupHooks().registerResources = [](const std::filesystem::path& file) {
        return QResource::registerResource(QString::fromStdString(file.string()));
    };
    m_app->GetStartupHooks().createSplashWindow = [this](int bitmapId) { return m_splash->Show(bitmapId); };
    RegisterLayerWindows();
    QtOptionsGrid::Register();
    RegisterSmallDialogs();
    KorvaneAppCommands::Hooks& hooks = m_app->GetCommandHooks();
    hooks.openWithShell = [](const std::string& target) {
        const QUrl url = target.find("://") != std::string::npos ? QUrl(QString::fromStdString(target))
                                                                 : QUrl::fromLocalFile(QString::fromStdString(target));
        return QDesktopServices::openUrl(url);
    };
    hooks.showAbout = [this] {
        CAboutDlg::Register();
        // The stand-in 3D view renders through no OpenGL, and the box then names none.
        CAboutDlg about(aboutRenderer ? aboutRenderer() : AboutRenderer::None);
        FormDialog dialog(about, CAboutDlg::kTemplateId, m_window);
        if (dialog.Window().IsBuilt() && dialog.Window().InitDialog())
            dialog.exec();
    };
    // Command 33031: the tool database editor the forms registered, over the whole database, run
    // modally; it writes the database itself.
    hooks.showToolDatabase = [this] {
        const std::unique_ptr<utTaskPanelDlg> editor = MakeForm(kcForms::mcToolDatabaseDialog.className, {});
        if (editor)
            (void)m_app->RunModalDialog(*editor);
    };
    // The batch dialog: one, modeless; Cancel while idle closes its window and, once the click
    // has been handled, deletes it.
    hooks.showBatchDialog = [this] {
        uiProcessAllFilesDialog::Register();
        uiProcessAllFilesDialog& dialog = ShowProcessAllFilesDialog(*m_app);
        dialog.onClose = [this, form = &dialog] {
            CloseModelessWindow(*form);
            QTimer::singleShot(0, [] { DestroyProcessAllFilesDialog(); });
        };
    };
}

void QtShell::CloseModelessWindow(const utTaskPanelDlg& form)
{
    const auto found = m_modeless.find(&form);
    if (found == m_modeless.end())
        return;
    if (found->second)
        found->second->close();
    m_modeless.erase(found);
}

QtShell::~QtShell()
{
    if (uiProcessAllFilesDialog* batch = GetProcessAllFilesDialog()) {
        CloseModelessWindow(*batch);
        DestroyProcessAllFilesDialog();
    }
    Finish();
    if (m_installed)
        InstallShellServices(std::move(m_replaced));
    InstallProgressSurface(nullptr);
    InstallTimerHost(nullptr);
}

ShellServices QtShell::MakeServices()
{
    // The Qt side first (boxes, key state, clipboard, dialogs, context menus), then the
    // application's own over it (window, job, toolbox and application hooks, the document's shell),
    // then the frame's below.
    ShellServices s = MakeQtShellServices(&LoadMenuItems);
    m_app->FillShellServices(s);

    // The program's name in captions; a message box or the main window ready closes the splash.
    s.messageHooks = utMessageHooks{[this] { m_splash->Hide(m_window); }, [] { return std::string(kProductName); }};

    // The pump and the end of the loop.
    utAppHooks app = s.appHooks.IsSet() ? s.appHooks.Get() : utAppHooks{};
    app.pumpMessages = [this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !m_quitAsked;
    };
    app.postQuit = [this] {
        m_quitAsked = true;
        QCoreApplication::quit();
    };
    s.appHooks = app;

    s.progressWindowHooks = SkinProgressWindowHooks();
    s.fileProgressHooks = SkinFileProgressHooks();
    s.monitorList = MonitorListHook(&MonitorRects);

    utShellHooks shell = s.shellHooks.IsSet() ? s.shellHooks.Get() : utShellHooks{};
    // Qt has no tone of a pitch: the system's beep stands for every one.
    shell.beep = [](int, int) { QApplication::beep(); };
    s.shellHooks = shell;

    // The curve tolerances of the preferences are the toolpath settings'.
    s.appDefaults = mcToolpathSettings::WithTolerances(AppDefaultsServices::Installed());
    return s;
}

bool QtShell::Start(int argc, const char* const* argv)
{
    if (m_started)
        return false;
    m_started = true;
    ShellServices services = MakeServices();
    if (adjustServices)
        adjustServices(services);
    m_replaced = InstallShellServices(std::move(services));
    m_installed = true;
    const bool started = m_app->InitInstance(argc, argv);
    if (MainFrame* frame = m_app->GetMainFrame(); frame && m_window) {
        QtMainWindow* window = m_window.data();
        frame->customiseCommandBars = [frame, window] {
            window->CustomiseToolbar(
                [frame](int command, bool hidden) { frame->SetToolbarButtonHidden(command, hidden); });
        };
    }
    m_pump->ArmIdle();
    return started;
}

int QtShell::Finish()
{
    if (!m_started || m_finished)
        return 0;
    m_finished = true;
    // The modeless windows go while their forms are still there.
    for (auto& [form, window] : m_modeless)
        delete window.data();
    m_modeless.clear();
    return m_app->ExitInstance();
}

std::vector<std::string> QtShell::UnfilledShellSeams()
{
    std::vector<std::string> names;
    for (const ShellSeamProbe& row : ShellSeamTable())
        if (row.filledBy != ShellSeamFiller::Document && !row.isFilled())
            names.push_back(row.seam);
    return names;
}
