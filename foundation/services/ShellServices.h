#pragma once
// ShellServices: the one face of the services the program fills in at start-up. A lower library
// leaves a seam where a higher one, the open job or the application knows what it cannot (a
// message box, the main window, the open job, the forms); every seam has one form,
//
//     Hooks InstallSomething(Hooks hooks);
//
// which installs the hooks and answers the ones it replaced (an empty value brings back the
// library's own behaviour). The record below names every seam, one member each, in the order of
// the libraries, with the function that fills it and who fills it:
//   shell         the application shell, once at start-up (program/); in tests, in one line,
//                 testsupport/shell/ShellServicesFake.h;
//   document      the open job while it is the active one (document/KorvaneCadDocSeams.cpp);
//   registration  a registration function at start-up (Register...Classes of the library or of
//                 one above it: the views, the forms, the importers); until it runs the library's
//                 answer serves;
//   own           the library's own serves; another may be installed (tests do).
//
// InstallShellServices installs each member that is set and answers, member by member, what it
// replaced (unset where it installed nothing), so that installing its answer puts every seam back
// as it was. ShellSeamTable lists every seam with a probe that says whether it is filled now; the
// layer check (scripts/check_layers.sh) fails on an Install...( declaration that the table lacks.
//
// Layers. The record is here, in the foundation, so that a newcomer finds the whole face in one
// header; but many payloads are declared in the libraries above (the drawing, the components, the
// toolpaths, the document, the toolpath forms). This header names those by forward declaration
// only: a member holds its value through ShellSeam<T>, which keeps it on the heap and so needs T
// complete only where a value goes in or comes out. InstallShellServices and ShellSeamTable call
// every library's Install function, so they are defined in the lowest library that sees them all:
// the shell's own, app/ (calvora_app), which stands on the document and the toolpath forms. A
// library below the shell includes this header for the record alone.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/services/mcIToolpath.h"
#include "foundation/services/utModalDialog.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/settings/AppDefaultsServices.h"

class MessageHandler;
class RawPrintService;
class kdOrderOptimiser;
class IKorvaneCadDocument;
class KorvaneCadDoc;
class kcCadBitmap;
class kcCadLayerManager;
class kcCadObject;
struct txtAutoLayoutData;
struct kcNodePropertiesValues; // cad/kcContourHandleList.h
class cmJobDocument;
class cmModelTree;
class cmOutlineTracer;
class cmMeshModel;
class rlfDrawableRelief;
class k3dIGraphicsView;
class mcIToolpathDocument;
class mcToolpath;
class mcToolpathOutput;
class mcConfigPostProcessor;
class mcMaterialBlock;
class utTaskPanelDlg;
class IKorvaneAppShell;
class kcCadTool;
class kcICadView;
class kcIGuideLine;
class kcIClipboard;
class uiProgressSurface;            // app/uiSkinProgress.h
struct kcComponentDistorterQueries; // components/ComponentPreviews.h
struct cmSimulationMaterialHooks;   // components/cmJobDocument.h
struct mcEditingDialogEntry;        // toolpaths/mcEditingDialogs.h
struct mcProjectedToolpathData;     // calc/creation/mcToolpathProjector.h
struct uiToolpathManagementHooks;   // output/forms/CToolpathListDialog.h
struct uiToolpathFormHooks;         // output/forms/uiToolpathFormHooks.h
struct shpSelectionHooks;           // shapes/shpSelectionHooks.h
struct kcCadToolEntry;              // document/kcCadTool.h
struct gePoint2;                    // foundation/ge/gePoint.h
struct kcFormArguments;             // document/KorvaneAppShell.h
struct kcdFileImporters;            // document/kcdFileImporters.h
struct triAt3dLibrary;              // calc/models/triAt3dReader.h

// One seam's value in ShellServices: unset leaves the seam as it is; a set value is installed (an
// empty one brings back the library's own). Values are kept shared and never changed.
template <class T> class ShellSeam {
public:
    ShellSeam() = default;
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, ShellSeam> && std::is_constructible_v<T, U&&>) ShellSeam(U&& value)
        : m_value(std::make_shared<const T>(std::forward<U>(value)))
    {
    }

    bool IsSet() const { return m_value != nullptr; }
    // The value; only when set.
    const T& Get() const { return *m_value; }

private:
    std::shared_ptr<const T> m_value;
};

struct ShellServices {
    // -- platform
    ShellSeam<MessageHandler*> messageHandler;       // InstallMessageHandler: shell, the message boxes
    ShellSeam<MessageHandler*> threadMessageHandler; // InstallThreadMessageHandler: own, the calling
                                                     // thread's (a worker queues its boxes)
    ShellSeam<std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>>
        atomicRename; // InstallAtomicRename: own, the system's (tests plant a failure)

    // -- foundation
    ShellSeam<utMessageHooks> messageHooks; // InstallMessageHooks: shell, the splash window and the title
    ShellSeam<utWindowHooks> windowHooks;   // InstallWindowHooks: shell, the main window and the busy edges
    ShellSeam<utToolboxHooks> toolboxHooks; // InstallToolboxHooks: shell, the toolpath toolbox
    // InstallJobHooks: shell, the units' name and the job's material block (the application
    // object's); the open job serves a block of its own while no shell does.
    ShellSeam<utJobHooks> jobHooks;
    ShellSeam<utProgressWindowHooks> progressWindowHooks; // InstallProgressWindowHooks: shell
    ShellSeam<utFileProgressHooks> fileProgressHooks;     // InstallFileProgressHooks: shell
    ShellSeam<MonitorListHook> monitorList;               // InstallMonitorList: shell, the monitors
    // InstallAppHooks: shell, job modified, the message pump, key states, the toolpath form, the
    // 3D view's rotary display.
    ShellSeam<utAppHooks> appHooks;
    ShellSeam<utShellHooks> shellHooks; // InstallShellHooks: shell, beep and the model-in-material picture
    // InstallToolpathHooks: registration (the program's toolpath manager finds toolpaths, the 3D
    // view's redraw: RegisterView3dServices).
    ShellSeam<mcToolpathHooks> toolpathHooks;
    // AppDefaultsServices::Install: registration, the toolpath settings' tolerances, the views' nudging
    // and background.
    ShellSeam<AppDefaultsServices::Hooks> appDefaults;
    ShellSeam<utOutputHooks> outputHooks;        // InstallOutputHooks: shell, save-file and print dialogs
    ShellSeam<utOpenFileDialog> openFileDialog;  // InstallOpenFileDialog: shell
    ShellSeam<utModalDialogRunner> modalDialogs; // InstallModalDialogRunner: shell, the plain modal dialogs
    ShellSeam<utPopupMenuHook> popupMenu;        // InstallPopupMenuHook: shell, the context menus
    ShellSeam<ITimerHost*> timerHost;            // InstallTimerHost: shell, the clock and timers
    ShellSeam<std::function<gePoint3(int x, int y)>> pick3dView; // k3dDisplayList::SetPickHook: registration
    // InstallCursorReadout3d: shell, the main frame's 3D cursor read-out (k3dCursorReadout).
    ShellSeam<std::function<void(bool show, double x, double y, double z, bool planeOnly)>> cursorReadout3d;

    // -- geometry
    // InstallOrderOptimiserFactory: registration (RegisterToolpathClasses).
    ShellSeam<std::unique_ptr<kdOrderOptimiser> (*)()> orderOptimiserFactory;

    // -- cad
    ShellSeam<IKorvaneCadDocument*> activeCadDocument; // InstallActiveCadDocument: document
    // InstallUndoLayerManagerLookup: document.
    ShellSeam<std::function<kcCadLayerManager*(KorvaneCadDoc*)>> undoLayerManagerLookup;
    // InstallTextBlockMaker: registration (RegisterTextClasses).
    ShellSeam<std::function<std::unique_ptr<kcCadObject>(const txtAutoLayoutData&, const std::string&)>> textBlockMaker;
    // InstallNodePropertiesOpener: registration, the node properties dialog (RegisterDrawingForms).
    ShellSeam<std::function<bool(kcNodePropertiesValues&)>> nodePropertiesOpener;
    // InstallBitmapPropertiesOpener: registration, the bitmap properties dialog (RegisterDrawingForms).
    ShellSeam<std::function<void(kcCadBitmap&)>> bitmapPropertiesOpener;

    // -- components
    ShellSeam<cmJobDocument*> activeDocument; // InstallActiveDocument: document
    // InstallComponentDistorterQueries: registration (RegisterComponentClasses).
    ShellSeam<kcComponentDistorterQueries> componentDistorterQueries;
    // InstallDocumentTreeLookup: document.
    ShellSeam<std::function<cmModelTree*(IKorvaneCadDocument*)>> documentTreeLookup;
    ShellSeam<cmOutlineTracer*> outlineTracer; // InstallOutlineTracer: registration (RegisterImportServices)
    // InstallSimulationMaterialHooks: registration (RegisterOutputClasses).
    ShellSeam<cmSimulationMaterialHooks> simulationMaterialHooks;
    // InstallHeightMapReader: shell, the reader of the older height files (the program's).
    ShellSeam<std::function<std::unique_ptr<rlfDrawableRelief>(const std::string& path)>> heightMapReader;

    // -- toolpaths
    ShellSeam<mcIToolpathDocument*> activeToolpathDocument; // InstallActiveToolpathDocument: document
    // InstallSimulationOutputFactory: registration (RegisterOutputClasses).
    ShellSeam<std::function<std::unique_ptr<mcToolpathOutput>(mcToolpath&, cmMeshModel*, k3dIGraphicsView*)>>
        simulationOutputFactory;
    // InstallEditingDialogs: registration, the "EditingDialog" rows (RegisterCalcClasses; the forms).
    ShellSeam<std::map<std::string, mcEditingDialogEntry, std::less<>>> editingDialogs;
    // InstallMissingLayersQuestion: registration, the missing-layers dialog (RegisterToolpathForms).
    ShellSeam<std::function<int(const std::vector<std::string>& missingLayers)>> missingLayersQuestion;

    // -- calc
    // InstallProjectedToolpathFactory: registration (RegisterCalcClasses).
    ShellSeam<std::function<std::unique_ptr<mcToolpath>(mcProjectedToolpathData&)>> projectedToolpathFactory;

    // -- output
    // mcPostProcessorScanner::SetReader of the program's scanner: own, the post processor file.
    ShellSeam<std::function<std::unique_ptr<mcConfigPostProcessor>(const std::string& path)>> postProcessorReader;
    // InstallRawPrintServiceMaker: own, the print server's raw jobs.
    ShellSeam<std::function<std::unique_ptr<RawPrintService>()>> printServiceMaker;
    // InstallToolpathManagementHooks: shell, the toolpath management window.
    ShellSeam<uiToolpathManagementHooks> toolpathManagementHooks;
    // InstallToolpathFormHooks: registration, the save form's rotary question and the panels'
    // toolpath lists (RegisterToolpathForms).
    ShellSeam<uiToolpathFormHooks> toolpathFormHooks;

    // -- shapes
    ShellSeam<shpSelectionHooks> shapeSelectionHooks; // InstallShapeSelectionHooks: document

    // -- document
    ShellSeam<IKorvaneAppShell*> appShell; // InstallAppShell: shell, toolboxes, panes, layouts
    // InstallCadToolFactory: registration, the 2D view's drawing tools (stand-ins until then).
    ShellSeam<std::function<std::unique_ptr<kcCadTool>(const kcCadToolEntry&, KorvaneCadDoc*)>> cadToolFactory;
    // InstallGuidePropertiesOpener: registration, the guide properties dialog (RegisterDrawingForms).
    ShellSeam<std::function<void(kcIGuideLine*, kcICadView*)>> guidePropertiesOpener;
    // InstallSelectPanelHook: own (clicks select as usual), the open toolpath dicer's panels.
    ShellSeam<std::function<bool(const gePoint2&)>> selectPanelHook;
    // InstallComponentTreePaneFactory: registration, the component tree pane (RegisterModellingForms).
    ShellSeam<std::function<std::unique_ptr<utTaskPanelDlg>()>> componentTreePaneFactory;
    // InstallSheetFormFactory: registration, the job setup form.
    ShellSeam<std::function<std::unique_ptr<utToolboxForm>(mcMaterialBlock*)>> sheetFormFactory;
    // InstallFormFactories: registration, the forms the document's commands open, by class name.
    ShellSeam<std::map<std::string, std::function<std::unique_ptr<utTaskPanelDlg>(const kcFormArguments&)>, std::less<>>>
        formFactories;
    ShellSeam<kcdFileImporters> fileImporters;   // InstallFileImporters: registration, the import subsystem
    ShellSeam<triAt3dLibrary> importModelReader; // InstallImportModelReader: own, the outside model reader
    ShellSeam<kcIClipboard*> clipboard;          // InstallClipboard: shell (the in-memory one until then)

    // -- app
    // InstallProgressSurface: shell, the status bar the progress windows cover.
    ShellSeam<uiProgressSurface*> progressSurface;
};

// Installs every set member through its seam's function and answers what each replaced. Defined
// in app/ (see above).
ShellServices InstallShellServices(ShellServices services);

// Who fills a seam (see the opening comment).
enum class ShellSeamFiller { Shell, Document, Registration, Own };

// One row of the table of seams.
struct ShellSeamProbe {
    const char* seam;         // the function that fills it, as declared
    const char* library;      // the folder that declares it
    ShellSeamFiller filledBy; // who fills it
    bool (*isFilled)();       // whether it is filled now (every member of a record of hooks)
};

// Every seam of ShellServices, in its order. Defined in app/ (see above).
const std::vector<ShellSeamProbe>& ShellSeamTable();
