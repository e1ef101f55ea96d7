#include "program/ProgramViews.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "app/CommandRouter.h"
#include "app/KorvaneApp.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "document/KorvaneCadDoc.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/qt/CadViewPrinting.h"
#include "view3d/gl/k3dFrameExport.h"
#include "view3d/qt/k3dGlWidget.h"

namespace {

// The 2D view of the tab the main window shows, when that tab holds one.
CadSurfaceView* Active2dView(QtShell& shell)
{
    QtMainWindow* window = shell.Window();
    QMdiArea* area = window ? window->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* tab = area ? area->activeSubWindow() : nullptr;
    return tab ? tab->findChild<CadSurfaceView*>() : nullptr;
}

// The 3D view's window of the tab the main window shows, when that tab holds one.
QWidget* Active3dWindow(QtShell& shell)
{
    QtMainWindow* window = shell.Window();
    QMdiArea* area = window ? window->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* tab = area ? area->activeSubWindow() : nullptr;
    if (!tab)
        return nullptr;
    if (auto* gl = tab->findChild<k3dGlWidget*>())
        return gl;
    return tab->findChild<k3dSoftwareViewWidget*>();
}

// The 3D view's commands: those of its logic, the save-image command and the print commands the
// paint posts after capturing the frame.
void On3dViewCommand(QtShell& shell, int id)
{
    QWidget* window = Active3dWindow(shell);
    k3dGraphicsView* view = ViewOf3dWidget(window);
    if (!view)
        return;
    if (id == kCmdSaveImage)
        RunSaveImageCommand(*view);
    else if (id == kCmdPrintNow || id == kCmdPrintPreviewNow) {
        if (auto* gl = qobject_cast<k3dGlWidget*>(window))
            gl->PrintCaptured();
    } else
        view->OnCommand(id);
}

} // namespace

void SetUpProgramViews(QtShell& shell)
{
    shell.make2dView = [](KorvaneApp& app) -> QWidget* {
        auto* view = new CadSurfaceView;
        view->View().SetMachine(app.GetDefaultMachine());
        view->View().SetDocument(app.GetActiveDocument());
        return view;
    };
    shell.make3dView = [](KorvaneApp& app) -> QWidget* {
        QWidget* window = Make3dViewWidget();
        k3dGraphicsView* view = ViewOf3dWidget(window);
        if (KorvaneCadDoc* job = app.GetActiveDocument(); job && view) {
            job->Set3dView(view);
            // The job forgets the view with its window.
            QObject::connect(window, &QObject::destroyed, [&app, view] {
                if (KorvaneCadDoc* open = app.GetActiveDocument(); open && open->Get3dView() == view)
                    open->Set3dView(nullptr);
            });
        }
        return window;
    };
    TabletStartup(&QtTabletDevice);
    shell.aboutRenderer = [] {
        const std::optional<std::string>& note = k3dGlWidget::LastRendererNote();
        if (!note)
            return AboutRenderer::None;
        return note->empty() ? AboutRenderer::System : AboutRenderer::Software;
    };
    static CommandMap commands3d;
    for (const int id :
         {kCmdZoomAll,         kCmdShowSurfaces, kCmdShadedBackground, kCmdHeadlight, kCmdShowRapids, kCmdShowPlunges,
          kCmdShowRetracts,    kCmdDrawOrigin,   kCmdViewIso,          kCmdViewTop,   kCmdViewSide,   kCmdViewFront,
          kCmdZoomAllToo,      kCmdSaveImage,    kCmdRotaryFlat,       kCmdRotaryY,   kCmdRotaryX,    kCmdPrintNow,
          kCmdPrintPreviewNow, kCmdFilePrint,    kCmdFilePrintPreview})
        commands3d.On(
            id, [&shell, id] { On3dViewCommand(shell, id); },
            [&shell, id](CmdUI& ui) {
                bool enabled = true, checked = false;
                if (k3dGraphicsView* view = ViewOf3dWidget(Active3dWindow(shell));
                    view && view->GetCommandState(id, enabled, checked)) {
                    ui.Enable(enabled);
                    ui.SetCheck(checked ? 1 : 0);
                }
            });
    // One map for whichever 2D view is active; the router passes over it while none is.
    static CommandMap commands;
    for (const int id : kcCadView::GetCommandIds())
        commands.On(id, [&shell, id] {
            if (CadSurfaceView* view = Active2dView(shell))
                view->View().OnCommand(id);
        });
    // The print preview of the active 2D view.
    constexpr int kCommandPrintPreview = 57609;
    commands.On(kCommandPrintPreview, [&shell] {
        if (CadSurfaceView* view = Active2dView(shell))
            ShowCadViewPrintPreview(*view);
    });
    shell.App().GetRouter().SetViewSource([&shell]() -> ICommandTarget* {
        if (Active2dView(shell))
            return &commands;
        return Active3dWindow(shell) ? &commands3d : nullptr;
    });
}
