#include "program/ProgramViews.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "app/CommandRouter.h"
#include "app/KorvaneApp.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/qt/CadViewPrinting.h"

namespace {

// The 2D view of the tab the main window shows, when that tab holds one.
CadSurfaceView* Active2dView(QtShell& shell)
{
    QtMainWindow* window = shell.Window();
    QMdiArea* area = window ? window->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* tab = area ? area->activeSubWindow() : nullptr;
    return tab ? tab->findChild<CadSurfaceView*>() : nullptr;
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
    shell.App().GetRouter().SetViewSource(
        [&shell]() -> ICommandTarget* { return Active2dView(shell) ? &commands : nullptr; });
}
