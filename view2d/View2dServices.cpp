/*
 * Turns tool table entries into live 2D view tools and connects the view to the rest of the
 * program at start-up. RegisterView2dServices loads the snap settings, installs MakeView2dTool as
 * the tool factory and adds the nudge distance hook. From then on a request for a tool reaches
 * MakeView2dTool, which picks the class by the entry's class name and gives the result the shared
 * snap manager. The select tool is built through a local subclass that carries its own guide
 * dragger.
 */
#include "view2d/View2dServices.h"

#include <string>
#include <string_view>
#include <utility>

#include "document/KorvaneCadDoc.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "view2d/kcArcTool.h"
#include "view2d/kcDimensioningTool.h"
#include "view2d/kcDrawPolylineTool.h"
#include "view2d/kcFilletTool.h"
#include "view2d/kcGuideDragger.h"
#include "view2d/kcHandleEditTool.h"
#include "view2d/kcInspectTool.h"
#include "view2d/kcMeasureTool.h"
#include "view2d/kcPanZoomTools.h"
#include "view2d/kcSelectorTools.h"
#include "view2d/kcShapeTools.h"
#include "view2d/kcSnapManager.h"
#include "view2d/kcSweepSelectorTool.h"
#include "view2d/kcTextTools.h"
#include "view2d/kcToolpathTabTool.h"
#include "view2d/kcTrimTool.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// The dragger comes first among the bases, so that it outlives the tool that points at it.
struct GuideDraggerHolder {
    // Held in a base because a plain member of the select tool would be destroyed before
    // kcViewSelectTool's destructor runs, leaving that base with a dangling pointer.
    kcGuideDragger guideDragger;
};

// The select tool as the program makes it: guides dragged with the XOR line and offset text.
class kcView2dSelectTool : private GuideDraggerHolder, public kcViewSelectTool {
public:
    kcView2dSelectTool(std::string name, KorvaneCadDoc* document, bool clickOnly, bool transformAllowed)
        : kcViewSelectTool(std::move(name), document, clickOnly, transformAllowed)
    {
        // The pointer leads into this same object, so it holds only while the tool stays where it
        // was built; a copy would still refer to the first tool's dragger.
        SetGuideDragger(&guideDragger);
    }
};

} // namespace

std::unique_ptr<kcCadTool> MakeView2dTool(const kcCadToolEntry& entry, KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadTool> tool;
    // The string_view makes == compare characters rather than addresses, and the match is exact,
    // including case. A name that matches no branch still gives a tool: the last else builds a
    // plain kcCadTool that is handed the class name, so the result is not null. Here mode and flag
    // become booleans by a test against zero: mode 2 with flag 0 gives clickOnly true and
    // transformAllowed false.
    if (std::string_view(entry.className) == "kcSelectTool")
        tool = std::make_unique<kcView2dSelectTool>(entry.name, document, entry.mode != 0, entry.flag != 0);
    else if (std::string_view(entry.className) == "kcHandleEditTool")
        tool = std::make_unique<kcHandleEditTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcPanTool")
        tool = std::make_unique<kcPanTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcZoomTool")
        tool = std::make_unique<kcZoomTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcSweepSelectorTool")
        tool = std::make_unique<kcSweepSelectorTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcToolpathTabTool")
        tool = std::make_unique<kcToolpathTabTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcBitmapSelectTool")
        tool = std::make_unique<kcBitmapSelectTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcContourSelectorTool")
        tool = std::make_unique<kcContourSelectorTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcNestTool")
        tool = std::make_unique<kcNestTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcDrawRectangleTool")
        tool = std::make_unique<kcDrawRectangleTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcDrawEllipseTool")
        tool = std::make_unique<kcDrawEllipseTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcDrawCircleTool")
        tool = std::make_unique<kcDrawCircleTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcDrawPolygonTool")
        tool = std::make_unique<kcDrawPolygonTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcDrawStarTool")
        tool = std::make_unique<kcDrawStarTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcArcTool")
        tool = std::make_unique<kcArcTool>(entry.name, document, entry.cursor);
    else if (std::string_view(entry.className) == "kcFilletTool")
        tool = std::make_unique<kcFilletTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcTrimTool")
        tool = std::make_unique<kcTrimTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcDrawPolylineTool")
        tool = std::make_unique<kcDrawPolylineTool>(entry.name, document, entry.cursor, entry.cursor2, entry.smooth);
    else if (std::string_view(entry.className) == "kcDimensioningTool")
        tool = std::make_unique<kcDimensioningTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcInspectTool")
        tool = std::make_unique<kcInspectTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcMeasureTool")
        tool = std::make_unique<kcMeasureTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcTxtEntryTool")
        tool = std::make_unique<kcTxtEntryTool>(entry.name, document);
    else if (std::string_view(entry.className) == "kcTxtKernTool")
        tool = std::make_unique<kcTxtKernTool>(entry.name, document);
    else
        tool = std::make_unique<kcCadTool>(entry.name, entry.className, document);
    // Set once after the chain, so a new branch gets snapping without code of its own, as does the
    // fallback tool. It happens after construction, so a tool's constructor can't count on this
    // call having been made.
    tool->SetSnapService(&kcSnapManager::Get());
    return tool;
}

void RegisterView2dServices()
{
    // Loaded before the factory is installed, so that tools made through it are given a snap
    // manager that has already read its settings.
    kcSnapManager::Get().LoadSettings();
    InstallCadToolFactory(&MakeView2dTool);
    // Start from the hooks already installed and change just one. Installing a fresh Hooks object
    // instead would discard those set by other parts of the program.
    AppDefaultsServices::Hooks hooks = AppDefaultsServices::Installed();
    // Passes the distance and its unit flag on unchanged: 0.5 with millimetres true arrives as 0.5
    // and true, with no conversion here.
    hooks.setNudgeDistance = [](double distance, bool millimetres) { SetViewNudgeDistance(distance, millimetres); };
    // The edit above touched a local copy, so it takes effect only with this call. The copy is
    // moved from and must not be read afterwards.
    AppDefaultsServices::Install(std::move(hooks));
}
