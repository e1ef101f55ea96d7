// The table of seams: every seam of ShellServices with who fills it and a probe of whether it is
// filled now. A record of hooks is filled when every member is. Where a seam has no read of its
// own, the probe installs an empty value and puts the one it found back at once. The layer check
// reads this file: every Install...( declared in a library's header is named here.
#include "foundation/services/ShellServices.h"

#include "app/uiSkinProgress.h"
#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcContourHandleList.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/txtAutoLayoutData.h"
#include "calc/creation/mcToolpathProjector.h"
#include "components/ComponentPreviews.h"
#include "components/cmJobDocument.h"
#include "components/cmOutlineTracer.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "components/rlfHeightMapReader.h"
#include "document/KorvaneAppShell.h"
#include "document/kcCadTool.h"
#include "document/kcClipboard.h"
#include "document/kcDrawingAids.h"
#include "document/kcdFileImporters.h"
#include "foundation/services/k3dDisplayList.h"
#include "geometry/kdOrderOptimiser.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "platform/MessageBox.h"
#include "shapes/shpSelectionHooks.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcTemplateMissingLayers.h"
#include "toolpaths/mcToolpath.h"

namespace {

// The installed value, put back at once.
template <class T> T Peek(T (*install)(T))
{
    // T is deduced from the installer, which must take and return the same type. T{} stands for
    // "nothing installed": null for a pointer, no target for a std::function. Until the next line
    // runs the seam really is empty, so nothing may use it between the two calls.
    T current = install(T{});
    // The answer, the empty value just put in, is dropped. A copy goes back rather than a moved
    // value, because the caller still has to judge current.
    install(current);
    return current;
}

// Folds the members with &&, so one empty member makes the whole false. The cast admits types
// whose conversion to bool is explicit, such as std::function. With a single argument it is a
// plain test of that value.
template <class... F> bool All(const F&... members) { return (static_cast<bool>(members) && ...); }

// The library's own serves until another is installed: never empty.
bool ServedByItsLibrary() { return true; }

// A null test would not do here, since a handler serves even when nobody has installed one. The
// probe therefore finds out which handler is the library's own and compares it with the one that
// was in place.
bool MessageHandlerFilled()
{
    // Null brings the library's own handler back into service until the next line restores the
    // first one.
    MessageHandler* installed = InstallMessageHandler(nullptr);
    MessageHandler* own = InstallMessageHandler(installed); // none was installed: the stderr handler
    // With handler A installed over the own handler D the two calls answer A and D, so the seam is
    // filled; with nothing installed they answer D and D, so it is not.
    return installed != own;
}

bool MessageHooksFilled()
{
    // Peek has put the record back before it returns, so the test below looks at a copy while the
    // hooks are in service again.
    const utMessageHooks h = Peek(&InstallMessageHooks);
    // This list is kept in step with the record by hand, here and in the probes like it: a member
    // added to the record but not named here would go untested.
    return All(h.hideSplashScreen, h.productName);
}

bool WindowHooksFilled()
{
    const utWindowHooks h = Peek(&InstallWindowHooks);
    // A partly set record counts as unfilled: mainWindow, enableWindow and postCommand without
    // workingChanged give false.
    return All(h.mainWindow, h.enableWindow, h.postCommand, h.workingChanged);
}

bool ToolboxHooksFilled()
{
    const utToolboxHooks h = Peek(&InstallToolboxHooks);
    return All(h.enableToolpathToolbox, h.removeAll, h.removeForm, h.buildToolpathToolbox, h.showForm);
}

// Reads through the two getters, so the record is never swapped out. When the first tests false
// the second is not asked.
bool JobHooksFilled() { return GetJobMaterialBlock() && GetJobMaterialBlockInfo(); }

// Peek's answer is a temporary that lives to the end of the full expression, long enough for All
// to test its member by reference.
bool ProgressWindowHooksFilled() { return All(Peek(&InstallProgressWindowHooks).create); }

bool FileProgressHooksFilled() { return All(Peek(&InstallFileProgressHooks).step); }

// The seam holds a single value instead of a record, so the value itself is tested.
bool MonitorListFilled() { return All(Peek(&InstallMonitorList)); }

bool AppHooksFilled()
{
    const utAppHooks h = Peek(&InstallAppHooks);
    return All(h.setActiveDocumentModified, h.pumpMessages, h.postQuit, h.isKeyDown, h.closeToolpathForm,
               h.setRotaryDisplay);
}

bool ShellHooksFilled()
{
    const utShellHooks h = Peek(&InstallShellHooks);
    return All(h.beep);
}

bool ToolpathHooksFilled()
{
    const mcToolpathHooks h = Peek(&InstallToolpathHooks);
    return All(h.findToolpath, h.redraw3dView);
}

bool AppDefaultsFilled()
{
    // Installed() reads the record directly, so these hooks stay in place throughout the probe.
    const AppDefaultsServices::Hooks& h = AppDefaultsServices::Installed();
    return All(h.getDefaultTolerance, h.setDefaultTolerance, h.resetDefaultTolerances, h.setNudgeDistance,
               h.set3dViewBackgroundColour);
}

bool OutputHooksFilled()
{
    const utOutputHooks h = Peek(&InstallOutputHooks);
    return All(h.saveFileDialog, h.printDialog);
}

bool OpenFileDialogFilled() { return All(Peek(&InstallOpenFileDialog)); }
// The library answers for itself, and no runner is taken out to find out.
bool ModalDialogsFilled() { return HasModalDialogRunner(); }
bool PopupMenuFilled() { return All(Peek(&InstallPopupMenuHook)); }
// Compared with null, which is also what Peek puts in for the moment of the swap.
bool TimerHostFilled() { return Peek(&InstallTimerHost) != nullptr; }
// The hook belongs to the one display list and is set through a member function, which Peek cannot
// take, so its getter is read instead.
bool Pick3dViewFilled() { return All(k3dDisplayList::Get().GetPickHook()); }
bool CursorReadout3dFilled() { return All(Peek(&InstallCursorReadout3d)); }
bool OrderOptimiserFilled() { return Peek(&InstallOrderOptimiserFactory) != nullptr; }
// Follows the document installed at the moment of the call, so the answer can change from one call
// to the next.
bool ActiveCadDocumentFilled() { return GetActiveCadDocument() != nullptr; }
bool UndoLayerManagerLookupFilled() { return All(Peek(&InstallUndoLayerManagerLookup)); }
bool TextBlockMakerFilled() { return HasTextBlockMaker(); }
bool NodePropertiesOpenerFilled() { return All(Peek(&InstallNodePropertiesOpener)); }
bool BitmapPropertiesOpenerFilled() { return All(Peek(&InstallBitmapPropertiesOpener)); }
bool ActiveDocumentFilled() { return GetActiveDocument() != nullptr; }

bool ComponentDistorterQueriesFilled()
{
    const kcComponentDistorterQueries q = Peek(&InstallComponentDistorterQueries);
    // Both queries are needed; either one alone leaves the seam unfilled.
    return q.isComponentDistorter && q.distortedPreview;
}

bool DocumentTreeLookupFilled() { return All(Peek(&InstallDocumentTreeLookup)); }

bool SimulationMaterialHooksFilled()
{
    const cmSimulationMaterialHooks h = Peek(&InstallSimulationMaterialHooks);
    return All(h.find, h.picture, h.name, h.current);
}

bool HeightMapReaderFilled() { return All(Peek(&InstallHeightMapReader)); }
bool ActiveToolpathDocumentFilled() { return GetActiveToolpathDocument() != nullptr; }
bool SimulationOutputFactoryFilled() { return All(GetSimulationOutputFactory()); }
// Filled as soon as the set is not empty; its contents are not looked at one by one.
bool EditingDialogsFilled() { return !Peek(&InstallEditingDialogs).empty(); }
bool MissingLayersQuestionFilled() { return All(Peek(&InstallMissingLayersQuestion)); }
bool ProjectedToolpathFactoryFilled() { return All(Peek(&InstallProjectedToolpathFactory)); }
bool ToolpathManagementHooksFilled() { return All(GetToolpathManagementHooks().make); }

bool ToolpathFormHooksFilled()
{
    // Bound by reference to what the getter gives, without a swap.
    const uiToolpathFormHooks& h = GetToolpathFormHooks();
    return All(h.runRotaryDialog, h.makeToolpathList, h.makeSummaryList, h.refreshTimes);
}

bool ShapeSelectionHooksFilled()
{
    const shpSelectionHooks h = Peek(&InstallShapeSelectionHooks);
    return All(h.hasDocument, h.activeComponent, h.isMetric, h.selection);
}

bool AppShellFilled() { return Peek(&InstallAppShell) != nullptr; }
bool CadToolFactoryFilled() { return All(Peek(&InstallCadToolFactory)); }
bool GuidePropertiesOpenerFilled() { return All(Peek(&InstallGuidePropertiesOpener)); }
bool ComponentTreePaneFactoryFilled() { return All(Peek(&InstallComponentTreePaneFactory)); }
bool SheetFormFactoryFilled() { return All(Peek(&InstallSheetFormFactory)); }
// As with the editing dialogs, one entry is enough: this does not tell whether a particular form
// has its factory.
bool FormFactoriesFilled() { return !GetFormFactories().empty(); }

bool FileImportersFilled()
{
    // Both importers must be there, so a record with only postScript set counts as unfilled.
    const kcdFileImporters& i = GetFileImporters();
    return All(i.postScript, i.dxf);
}

bool ProgressSurfaceFilled() { return GetProgressSurface() != nullptr; }

// GetClipboard returns a reference, so there is no null to test for. The addresses are compared
// instead: the seam is unfilled while the clipboard in use is the memory clipboard itself, and
// filled when it is any other object.
bool ClipboardFilled() { return &GetClipboard() != &GetMemoryClipboard(); }

using F = ShellSeamFiller;

} // namespace

// Gives out probes, not results: the rows hold function pointers, so reading the table runs
// nothing, and a caller learns the state at the moment it calls a row's probe. A new seam needs a
// row with its install function's name, its library, its filler and a probe.
const std::vector<ShellSeamProbe>& ShellSeamTable()
{
    // Built on the first call, once even if several threads arrive together. The rows stand in the
    // order of the Put calls in InstallShellServices, which makes the two lists easy to compare.
    // Rows marked F::Own take ServedByItsLibrary, because such a seam has no unfilled state to
    // find.
    static const std::vector<ShellSeamProbe> table = {
        {"InstallMessageHandler", "platform", F::Shell, &MessageHandlerFilled},
        {"InstallThreadMessageHandler", "platform", F::Own, &ServedByItsLibrary},
        {"InstallAtomicRename", "platform", F::Own, &ServedByItsLibrary},
        {"InstallMessageHooks", "foundation", F::Shell, &MessageHooksFilled},
        {"InstallWindowHooks", "foundation", F::Shell, &WindowHooksFilled},
        {"InstallToolboxHooks", "foundation", F::Shell, &ToolboxHooksFilled},
        {"InstallJobHooks", "foundation", F::Shell, &JobHooksFilled},
        {"InstallProgressWindowHooks", "foundation", F::Shell, &ProgressWindowHooksFilled},
        {"InstallFileProgressHooks", "foundation", F::Shell, &FileProgressHooksFilled},
        {"InstallMonitorList", "foundation", F::Shell, &MonitorListFilled},
        {"InstallAppHooks", "foundation", F::Shell, &AppHooksFilled},
        {"InstallShellHooks", "foundation", F::Shell, &ShellHooksFilled},
        {"InstallToolpathHooks", "foundation", F::Registration, &ToolpathHooksFilled},
        {"AppDefaultsServices::Install", "foundation", F::Shell, &AppDefaultsFilled},
        {"InstallOutputHooks", "foundation", F::Shell, &OutputHooksFilled},
        {"InstallOpenFileDialog", "foundation", F::Shell, &OpenFileDialogFilled},
        {"InstallModalDialogRunner", "foundation", F::Shell, &ModalDialogsFilled},
        {"InstallPopupMenuHook", "foundation", F::Shell, &PopupMenuFilled},
        {"InstallTimerHost", "foundation", F::Shell, &TimerHostFilled},
        {"k3dDisplayList::SetPickHook", "foundation", F::Registration, &Pick3dViewFilled},
        {"InstallCursorReadout3d", "foundation", F::Shell, &CursorReadout3dFilled},
        {"InstallOrderOptimiserFactory", "geometry", F::Registration, &OrderOptimiserFilled},
        {"InstallActiveCadDocument", "cad", F::Document, &ActiveCadDocumentFilled},
        {"InstallUndoLayerManagerLookup", "cad", F::Document, &UndoLayerManagerLookupFilled},
        {"InstallTextBlockMaker", "cad", F::Registration, &TextBlockMakerFilled},
        {"InstallNodePropertiesOpener", "cad", F::Registration, &NodePropertiesOpenerFilled},
        {"InstallBitmapPropertiesOpener", "cad", F::Registration, &BitmapPropertiesOpenerFilled},
        {"InstallActiveDocument", "components", F::Document, &ActiveDocumentFilled},
        {"InstallComponentDistorterQueries", "components", F::Registration, &ComponentDistorterQueriesFilled},
        {"InstallDocumentTreeLookup", "components", F::Document, &DocumentTreeLookupFilled},
        {"InstallOutlineTracer", "components", F::Registration, &HasInstalledOutlineTracer},
        {"InstallSimulationMaterialHooks", "components", F::Registration, &SimulationMaterialHooksFilled},
        {"InstallHeightMapReader", "components", F::Shell, &HeightMapReaderFilled},
        {"InstallActiveToolpathDocument", "toolpaths", F::Document, &ActiveToolpathDocumentFilled},
        {"InstallSimulationOutputFactory", "toolpaths", F::Registration, &SimulationOutputFactoryFilled},
        {"InstallEditingDialogs", "toolpaths", F::Registration, &EditingDialogsFilled},
        {"InstallMissingLayersQuestion", "toolpaths", F::Registration, &MissingLayersQuestionFilled},
        {"InstallProjectedToolpathFactory", "calc", F::Registration, &ProjectedToolpathFactoryFilled},
        {"mcPostProcessorScanner::SetReader", "output", F::Own, &ServedByItsLibrary},
        {"InstallRawPrintServiceMaker", "output", F::Own, &ServedByItsLibrary},
        {"InstallToolpathManagementHooks", "output/forms", F::Registration, &ToolpathManagementHooksFilled},
        {"InstallToolpathFormHooks", "output/forms", F::Registration, &ToolpathFormHooksFilled},
        {"InstallShapeSelectionHooks", "shapes", F::Document, &ShapeSelectionHooksFilled},
        {"InstallAppShell", "document", F::Shell, &AppShellFilled},
        {"InstallCadToolFactory", "document", F::Registration, &CadToolFactoryFilled},
        {"InstallGuidePropertiesOpener", "document", F::Registration, &GuidePropertiesOpenerFilled},
        {"InstallSelectPanelHook", "document", F::Own, &ServedByItsLibrary},
        {"InstallComponentTreePaneFactory", "document", F::Registration, &ComponentTreePaneFactoryFilled},
        {"InstallSheetFormFactory", "document", F::Registration, &SheetFormFactoryFilled},
        {"InstallFormFactories", "document", F::Registration, &FormFactoriesFilled},
        {"InstallFileImporters", "document", F::Registration, &FileImportersFilled},
        {"InstallImportModelReader", "document", F::Own, &ServedByItsLibrary},
        {"InstallClipboard", "document", F::Shell, &ClipboardFilled},
        {"InstallProgressSurface", "app", F::Shell, &ProgressSurfaceFilled},
    };
    // The reference stays good after the call, as the table is static and const.
    return table;
}
