#include "view2d/View2dServices.h"

#include <string_view>

#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdSnapPoint.h"
#include "view2d/kcPanZoomTools.h"
#include "view2d/kcViewSelectTool.h"

bool kcView2dSnapService::ShowsCursorText() const
{
    return ProfileGetBool("kcSnapManager", "kcSM_DispCursorText", true);
}

bool kcView2dSnapService::SnapsLengths() const { return ProfileGetBool("kcSnapManager", "kcSM_SnapLengths", true); }

int kcView2dSnapService::SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                                      kcICadView* view)
{
    (void)view;
    if (!document || tolerance <= 0)
        return 0;
    int best = 0;
    double bestDistance2 = tolerance * tolerance;
    kcSelectionList& selection = document->GetSelection();
    for (auto it = selection.Begin(); it != selection.End(); ++it) {
        kcCadObject* object = *it;
        if (!object->HasStateFlag(kcCadObject::Shown) || !object->HasStateFlag(kcCadObject::SnapTarget))
            continue;
        kdSnapPoint snap;
        if (!object->GetSnapPoint(point, tolerance, 1, 1, 0, 1, snap) || snap.x == DBL_MAX)
            continue;
        const int code = snap.kind == kdSnapPoint::EndPoint   ? 6
                         : snap.kind == kdSnapPoint::MidPoint ? 7
                         : snap.kind == kdSnapPoint::Centroid ? 9
                                                              : 0;
        const double dx = snap.x - point.x, dy = snap.y - point.y;
        if (code && dx * dx + dy * dy < bestDistance2) {
            bestDistance2 = dx * dx + dy * dy;
            best = code;
            out = {snap.x, snap.y};
        }
    }
    return best;
}

kcView2dSnapService& GetView2dSnapService()
{
    static kcView2dSnapService service;
    return service;
}

std::unique_ptr<kcCadTool> MakeView2dTool(const kcCadToolEntry& entry, KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadTool> tool;
    if (std::string_view(entry.className) == "kcSelectTool")
        tool = std::make_unique<kcViewSelectTool>(entry.name, document, entry.mode != 0, entry.flag != 0);
    else if (std::string_view(entry.className) == "kcPanTool")
        tool = std::make_unique<kcPanTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcZoomTool")
        tool = std::make_unique<kcZoomTool>(entry.name, document, entry.cursor);
    else
        tool = std::make_unique<kcCadTool>(entry.name, entry.className, document);
    tool->SetSnapService(&GetView2dSnapService());
    return tool;
}

void RegisterView2dServices()
{
    InstallCadToolFactory(&MakeView2dTool);
    AppDefaultsServices::Hooks hooks = AppDefaultsServices::Installed();
    hooks.setNudgeDistance = [](double distance, bool millimetres) { SetViewNudgeDistance(distance, millimetres); };
    AppDefaultsServices::Install(std::move(hooks));
}
