// InstallShellServices: each set member of the record through its seam's own function, the
// replaced value kept in the answer. Defined here, in the shell's library, because only here are
// all the seams' libraries below.
#include "foundation/services/ShellServices.h"

#include <utility>

#include "app/uiSkinProgress.h"
#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcContourHandleList.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/txtAutoLayoutData.h"
#include "calc/creation/mcToolpathProjector.h"
#include "calc/models/triAt3dReader.h"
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
#include "document/kcdModelImport.h"
#include "foundation/services/k3dDisplayList.h"
#include "geometry/kdOrderOptimiser.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "output/mcConfigPostProcessor.h"
#include "output/mcPostProcessorScanner.h"
#include "output/mcToolpathSaveRoutes.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Printers.h"
#include "platform/ThreadMessageHandler.h"
#include "shapes/shpSelectionHooks.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcTemplateMissingLayers.h"
#include "toolpaths/mcToolpath.h"

namespace {

// Installs the member when set, keeping what it replaced.
template <class T, class Install> void Put(const ShellSeam<T>& seam, ShellSeam<T>& replaced, Install install)
{
    // Only IsSet decides, not the value: a member set to an empty value is installed too and so
    // clears its seam, while an unset one leaves both the seam and replaced alone. The value is
    // copied out of the record, and the installer's answer becomes the replaced member.
    if (seam.IsSet())
        replaced = ShellSeam<T>(install(T(seam.Get())));
}

// The member setters of the program's one display list and one post processor scanner, in the
// seams' form.
std::function<gePoint3(int, int)> InstallPick3dView(std::function<gePoint3(int, int)> hook)
{
    // The old hook is copied out before the setter runs; read afterwards, it would be the new one.
    // Returning it gives this function the shape Put expects: new value in, replaced value out.
    std::function<gePoint3(int, int)> old = k3dDisplayList::Get().GetPickHook();
    k3dDisplayList::Get().SetPickHook(std::move(hook));
    return old;
}

// Same pattern as InstallPick3dView, for the reader held by the one scanner: read, set, return the
// old.
mcPostProcessorScanner::Reader InstallPostProcessorReader(mcPostProcessorScanner::Reader reader)
{
    mcPostProcessorScanner::Reader old = mcPostProcessorScanner::Get().GetReader();
    mcPostProcessorScanner::Get().SetReader(std::move(reader));
    return old;
}

} // namespace

// Works through the seams one by one and returns a record of the same type holding what each set
// member replaced. A caller that wants to undo the installation later has to keep that record,
// because nothing here stores it.
ShellServices InstallShellServices(ShellServices services)
{
    // A const view of the argument, so that Put copies from it and cannot change it.
    const ShellServices& s = services;
    // Members that are not set in services stay as default construction leaves them.
    ShellServices r;
    // Each line names its member twice and the seam's function once. The three must belong
    // together: two seams of the same type could be crossed without the compiler noticing. A new
    // member of ShellServices needs a line here, or setting it has no effect.
    Put(s.messageHandler, r.messageHandler, &InstallMessageHandler);
    Put(s.threadMessageHandler, r.threadMessageHandler, &InstallThreadMessageHandler);
    Put(s.atomicRename, r.atomicRename, &InstallAtomicRename);
    Put(s.messageHooks, r.messageHooks, &InstallMessageHooks);
    Put(s.windowHooks, r.windowHooks, &InstallWindowHooks);
    Put(s.toolboxHooks, r.toolboxHooks, &InstallToolboxHooks);
    Put(s.jobHooks, r.jobHooks, &InstallJobHooks);
    Put(s.progressWindowHooks, r.progressWindowHooks, &InstallProgressWindowHooks);
    Put(s.fileProgressHooks, r.fileProgressHooks, &InstallFileProgressHooks);
    Put(s.monitorList, r.monitorList, &InstallMonitorList);
    Put(s.appHooks, r.appHooks, &InstallAppHooks);
    Put(s.shellHooks, r.shellHooks, &InstallShellHooks);
    Put(s.toolpathHooks, r.toolpathHooks, &InstallToolpathHooks);
    // A static member function, so it can be passed like the free ones.
    Put(s.appDefaults, r.appDefaults, &AppDefaultsServices::Install);
    Put(s.outputHooks, r.outputHooks, &InstallOutputHooks);
    Put(s.openFileDialog, r.openFileDialog, &InstallOpenFileDialog);
    Put(s.modalDialogs, r.modalDialogs, &InstallModalDialogRunner);
    Put(s.popupMenu, r.popupMenu, &InstallPopupMenuHook);
    Put(s.timerHost, r.timerHost, &InstallTimerHost);
    // Goes through the wrapper above, because the display list offers only a getter and a setter
    // for its hook.
    Put(s.pick3dView, r.pick3dView, &InstallPick3dView);
    Put(s.cursorReadout3d, r.cursorReadout3d, &InstallCursorReadout3d);
    Put(s.orderOptimiserFactory, r.orderOptimiserFactory, &InstallOrderOptimiserFactory);
    // The CAD document, the active document and the toolpath document are three separate seams.
    // Setting one here does not set the others, so a caller that changes documents has to fill in
    // each member it means to change.
    Put(s.activeCadDocument, r.activeCadDocument, &InstallActiveCadDocument);
    Put(s.undoLayerManagerLookup, r.undoLayerManagerLookup, &InstallUndoLayerManagerLookup);
    Put(s.textBlockMaker, r.textBlockMaker, &InstallTextBlockMaker);
    Put(s.nodePropertiesOpener, r.nodePropertiesOpener, &InstallNodePropertiesOpener);
    Put(s.bitmapPropertiesOpener, r.bitmapPropertiesOpener, &InstallBitmapPropertiesOpener);
    Put(s.activeDocument, r.activeDocument, &InstallActiveDocument);
    Put(s.componentDistorterQueries, r.componentDistorterQueries, &InstallComponentDistorterQueries);
    Put(s.documentTreeLookup, r.documentTreeLookup, &InstallDocumentTreeLookup);
    Put(s.outlineTracer, r.outlineTracer, &InstallOutlineTracer);
    Put(s.simulationMaterialHooks, r.simulationMaterialHooks, &InstallSimulationMaterialHooks);
    Put(s.heightMapReader, r.heightMapReader, &InstallHeightMapReader);
    Put(s.activeToolpathDocument, r.activeToolpathDocument, &InstallActiveToolpathDocument);
    Put(s.simulationOutputFactory, r.simulationOutputFactory, &InstallSimulationOutputFactory);
    Put(s.editingDialogs, r.editingDialogs, &InstallEditingDialogs);
    Put(s.missingLayersQuestion, r.missingLayersQuestion, &InstallMissingLayersQuestion);
    Put(s.projectedToolpathFactory, r.projectedToolpathFactory, &InstallProjectedToolpathFactory);
    // The second wrapper, around the scanner's reader; in the seam table this seam goes by the
    // setter's name, mcPostProcessorScanner::SetReader.
    Put(s.postProcessorReader, r.postProcessorReader, &InstallPostProcessorReader);
    Put(s.printServiceMaker, r.printServiceMaker, &InstallRawPrintServiceMaker);
    Put(s.toolpathManagementHooks, r.toolpathManagementHooks, &InstallToolpathManagementHooks);
    Put(s.toolpathFormHooks, r.toolpathFormHooks, &InstallToolpathFormHooks);
    Put(s.shapeSelectionHooks, r.shapeSelectionHooks, &InstallShapeSelectionHooks);
    Put(s.appShell, r.appShell, &InstallAppShell);
    Put(s.cadToolFactory, r.cadToolFactory, &InstallCadToolFactory);
    Put(s.guidePropertiesOpener, r.guidePropertiesOpener, &InstallGuidePropertiesOpener);
    Put(s.selectPanelHook, r.selectPanelHook, &InstallSelectPanelHook);
    Put(s.componentTreePaneFactory, r.componentTreePaneFactory, &InstallComponentTreePaneFactory);
    Put(s.sheetFormFactory, r.sheetFormFactory, &InstallSheetFormFactory);
    Put(s.formFactories, r.formFactories, &InstallFormFactories);
    Put(s.fileImporters, r.fileImporters, &InstallFileImporters);
    Put(s.importModelReader, r.importModelReader, &InstallImportModelReader);
    Put(s.clipboard, r.clipboard, &InstallClipboard);
    Put(s.progressSurface, r.progressSurface, &InstallProgressSurface);
    // The argument record ends with this call; what was installed are copies made by Put.
    return r;
}
