/*
 * Fills hook tables of the lower libraries so that their calls reach the main view. The lambdas
 * look that view up at each call instead of holding a pointer to it. ServeMainViewSeams can run
 * alone, while RegisterView3dServices runs it and adds the toolpath redraw.
 */
#include "view3d/View3dServices.h"

#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/mcIToolpath.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "view3d/k3dGraphicsView.h"

void ServeMainViewSeams()
{
    // Installing an empty set hands back the current one, so its other hooks survive when the
    // changed set goes back in.
    utAppHooks app = InstallAppHooks({});
    app.setRotaryDisplay = [](bool rotary) {
        if (k3dGraphicsView* view = k3dGraphicsView::GetMainView())
            view->SetRotaryDisplay(rotary);
    };
    InstallAppHooks(std::move(app));

    AppDefaultsServices::Hooks defaults = AppDefaultsServices::Installed();
    defaults.set3dViewBackgroundColour = &k3dGraphicsView::SetWorkingBackgroundColour;
    AppDefaultsServices::Install(std::move(defaults));

    k3dDisplayList::Get().SetPickHook([](int x, int y) {
        k3dGraphicsView* view = k3dGraphicsView::GetMainView();
        gePoint3 point;
        return view && view->GetDisplayList() && view->GetDisplayList()->Pick(view, x, y, &point) ? point : gePoint3();
    });
}

void RegisterView3dServices()
{
    ServeMainViewSeams();
    mcToolpathHooks toolpaths = InstallToolpathHooks({});
    toolpaths.redraw3dView = [] {
        if (k3dGraphicsView* view = k3dGraphicsView::GetMainView())
            view->Invalidate();
    };
    InstallToolpathHooks(std::move(toolpaths));
}
