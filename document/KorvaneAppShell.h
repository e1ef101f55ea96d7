#pragma once
// What the job document asks of the application shell above it: the toolboxes that show forms,
// the recent-file list, the drop-files switch of the main window, the panes that follow the
// selection, the new-job description the start page prepares and the save question's Save. The
// application installs its shell (InstallAppShell); until it does, a shell that has no main frame
// and no toolboxes answers, so a document works without windows. Posted commands, the busy count,
// message boxes and the file progress use the foundation's hooks (AppMainWindow.h,
// AppProgress.h, utMessages.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/AppMainWindow.h"
#include "platform/Guid.h"
#include "tools/mcMaterialBlock.h"

class KorvaneCadDoc;
class utTaskPanelDlg;
class kcGeometryFilter;
class umUndoRedoState;
class kwmIWindow;
class triModel;
struct ioFileImporterType;
struct utPixelRect;
struct KorvaneAppToolboxGroup;

// A toolbox of the main frame: it shows at most one form at a time, which it then owns.
class KorvaneAppToolbox {
public:
    virtual ~KorvaneAppToolbox() = default;
    // In place of a shown form, under the group id, with the caption text and the icon.
    virtual void ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId) = 0;
    // Removes the shown form; refused while the application is busy.
    virtual void RemoveForm() = 0;
    // Removes the form and deletes every command group of the toolbox.
    virtual void RemoveAll() = 0;
    virtual bool HasForm() const = 0;
    // Whether the shown form is of the class of that name or derived from it ("uiSweepFormBase"
    // answers for every sweep form); false without a form.
    virtual bool ShowsFormOf(std::string_view className) const = 0;
    // The shown form, still owned by the toolbox; none without one.
    virtual utToolboxForm* GetForm() const { return nullptr; }
    // Whether it holds no command group; a toolbox that cannot say counts as holding some.
    virtual bool IsEmpty() const { return false; }
    // Adds icons to the command group of that id (made when missing; its id is also its caption's
    // string id): the toolbar resource's commands that are in commandIds, in that list's order,
    // with every 0 as a gap (an empty list: all of the toolbar's). bitmapId -1 takes the icons from
    // the toolbar's own bitmap, another id from that bitmap, 0 gives none. False when the icons or
    // the group cannot be made (a group made by the call is then deleted again).
    virtual bool AddGroup(int toolbarId, int groupId, const std::vector<unsigned>& commandIds = {}, int iconSize = 16,
                          bool expandable = false, int bitmapId = -1)
    {
        (void)toolbarId, (void)groupId, (void)commandIds, (void)iconSize, (void)expandable, (void)bitmapId;
        return false;
    }
    // The command group of that id, or none.
    virtual KorvaneAppToolboxGroup* FindGroup(int groupId)
    {
        (void)groupId;
        return nullptr;
    }
};

// The class names of the forms the Undo and Redo items look for in the modelling toolbox.
inline constexpr std::string_view kShapeFormClass = "uiShapeForm";
inline constexpr std::string_view kTwoRailSweepFormClass = "ui2RailSweepForm";
inline constexpr std::string_view kSweepFormBaseClass = "uiSweepFormBase";
inline constexpr std::string_view kSculptingFormClass = "uiSculptingForm";
// The toolpath preview form, shown in the toolpaths toolbox.
inline constexpr std::string_view kSimulationFormClass = "CSimulationForm";

// How the shape and sweep forms take an Undo or Redo while they edit a relief: the step is theirs
// instead of the history's. The forms implement it beside their form base.
class kcIModellingFormUndo {
public:
    virtual ~kcIModellingFormUndo() = default;
    // The model manager's component under edit has height data.
    virtual bool IsEditing() const = 0;
    // Drops what the form has not applied: the shape form its working shape (the composite
    // rebuilt, the 2D view redrawn when the working model preview is on, its controls
    // refreshed), the older two-rail form its working grid, the other sweep forms their own.
    virtual void ResetForUndo() = 0;
};

// What the start page prepares for a new job: its material block, its name and model resolution.
struct KorvaneNewJobDescription {
    mcMaterialBlock block;
    std::string name;
    int resolution = 0;

    // The model resolution a new job starts with when none is prepared, as the job setup form
    // remembers it.
    static constexpr const char* kResolutionSection = "uiSheetForm";
    static constexpr const char* kResolutionKey = "Resolution";
};

class IKorvaneAppShell {
public:
    enum class Toolbox { StartPage, Drawing, Modelling, Toolpaths, Editing };

    virtual ~IKorvaneAppShell() = default;
    // The main frame exists and has been set up.
    virtual bool HasMainFrame() const { return false; }
    // A toolbox of the main frame; none without one. Editing is the drawing toolbox unless the
    // current toolbox is neither the start page nor the toolpaths toolbox.
    virtual KorvaneAppToolbox* GetToolbox(Toolbox which)
    {
        (void)which;
        return nullptr;
    }
    // The start-page toolbox emptied and made ready for a form.
    virtual void PrepareStartPageToolbox() {}
    // The main window's start-page layout (true) or the job layout with its toolboxes (false).
    virtual void ShowStartPage(bool startPage) { (void)startPage; }
    virtual void AddToRecentFiles(const std::string& path) { (void)path; }
    // The main window accepts dropped files (while no job is open) or leaves them to the views.
    virtual void SetAcceptDroppedFiles(bool accept) { (void)accept; }
    // The panes that show the selection, and the status-bar pane that counts it.
    virtual void RefreshSelectionPanes() {}
    virtual void RefreshSelectionStatus() {}
    // The cursor's job point in the status bar, with the model's height there when withZ is set.
    virtual void ShowCursorPosition(double x, double y, double z, bool withZ)
    {
        (void)x, (void)y, (void)z, (void)withZ;
    }
    // The description the start page prepared, handed over once; none when there is none.
    virtual std::optional<KorvaneNewJobDescription> TakeNewJobDescription() { return std::nullopt; }
    // The Save command of the job file; false when it failed or was cancelled.
    virtual bool SaveDocument(KorvaneCadDoc* document)
    {
        (void)document;
        return false;
    }
    // The window part of the job's closing: the toolboxes emptied, the start page shown.
    virtual void OnJobDestroyed() {}

    // -- The main frame's panes as the commands switch them; nothing without a main frame.

    // The drawing toolbox's pane (hiding the toolpath pane unless it floats; keep: its command
    // groups are not built again).
    virtual void ShowDrawingToolbox(bool hideToolpathPane, bool keep) { (void)hideToolpathPane, (void)keep; }
    virtual void ShowModellingToolbox(bool hideToolpathPane) { (void)hideToolpathPane; }
    // The pane of the editing toolbox (GetToolbox(Toolbox::Editing)).
    virtual void ShowEditingToolbox() {}
    virtual bool IsModellingToolboxVisible() const { return false; }
    // The modelling pane sized to its content.
    virtual void FitModellingToolbox() {}
    // The panes of the modelling (design) layout, and of the drawing layout.
    virtual void ShowDesignPanes() {}
    virtual void ShowDrawingPanes() {}
    // True when the drawing toolbox shows no form; otherwise the form is removed, the command
    // posted to the main window again and false answered (the caller stops, to run again).
    virtual bool CloseDrawingFormAndRepost(int command)
    {
        (void)command;
        return true;
    }
    // Activates the 3D view, making it when missing.
    virtual void Show3dView() {}

    // -- The importer list (document/kcdImporterList.h) as the import command reaches it.

    // The first importable model kind after `after` (from the head when none) that claims the
    // file's extension, case ignored; none for an empty name or an extension no kind claims.
    virtual const ioFileImporterType* FindImporter(const std::string& path, const ioFileImporterType* after = nullptr);
    // The import dialog's filter text and the patterns of the list's first entry.
    virtual void GetImporterFilters(std::string& filter, std::string& firstPatterns);

    // -- Dialogs and program-wide windows made by the commands.

    // Runs a modal dialog to its end and answers its result (IDOK 1 for OK); IDCANCEL without
    // a main frame.
    virtual int RunModalDialog(utTaskPanelDlg& dialog)
    {
        (void)dialog;
        return 2;
    }
    // Shows a modeless window (owned by its caller), and whether it is shown.
    virtual void ShowModelessWindow(utTaskPanelDlg& window) { (void)window; }
    virtual bool IsModelessWindowShown(const utTaskPanelDlg& window) const
    {
        (void)window;
        return false;
    }

    // -- Window layouts and the job's toolboxes.

    // The windows whose places a job's layout keeps.
    enum class LayoutWindow { Main, LayerManagement, ToolpathManagement, View2dFrame, View3dFrame };
    // The window, or none while it does not exist.
    virtual kwmIWindow* GetLayoutWindow(LayoutWindow which)
    {
        (void)which;
        return nullptr;
    }
    // Makes the layer management window at the rectangle, shown when visible.
    virtual void CreateLayerManagementWindow(const utPixelRect& rect, bool visible) { (void)rect, (void)visible; }
    // The main frame cascades its child windows (command 57650).
    virtual void CascadeWindows() {}
    // The docking panes' layout stored (while the setting WindowPreserveTabLayout is on) and
    // restored.
    virtual void SavePaneLayout() {}
    virtual void LoadPaneLayout() {}
    // The command groups of the drawing and the modelling toolbox built again.
    virtual void BuildDrawingToolbox() {}
    virtual void BuildModellingToolbox() {}
    // Closes the open job (with close, its frame too); false when the user kept it.
    virtual bool CloseActiveJob(bool close)
    {
        (void)close;
        return false;
    }
};

// The Alt key for IsKeyDown, beside Shift and Ctrl.
inline constexpr int kKeyAlt = 0x12;

// A command that needs a job, chosen while none is open, answers with this tone.
inline constexpr int kNoJobBeepHertz = 3000;
inline constexpr int kNoJobBeepMilliseconds = 250;

// The installed shell, or the windowless one.
IKorvaneAppShell& GetAppShell();
// Installs a shell (none brings back the windowless one) and answers the one it replaced.
IKorvaneAppShell* InstallAppShell(IKorvaneAppShell* shell);

// The program-wide panels that outlive a form but not the job: the layer and toolpath management
// panels and the toolpath tiling form. The document deletes them and clears the pointers when the
// job closes.
struct KorvaneProgramPanels {
    std::unique_ptr<utToolboxForm> layerManagement;
    std::unique_ptr<utToolboxForm> toolpathManagement;
    std::unique_ptr<utToolboxForm> toolpathTiling;
    // The depth-camera wizard lives until the program ends: the job's close leaves it.
    std::unique_ptr<utToolboxForm> depthCameraWizard;
};
KorvaneProgramPanels& GetProgramPanels();

// The main window's command ids the document posts.
inline constexpr int kCommandFileClose = 57602;

// -- The job setup forms.

// The job setup form's dialog template, also its icon.
inline constexpr int kSheetFormTemplateId = 595;
// Makes the job setup form on a material block; none when it cannot be made. The forms library
// installs it; until then no form is made.
using SheetFormFactory = std::function<std::unique_ptr<utToolboxForm>(mcMaterialBlock* block)>;
SheetFormFactory InstallSheetFormFactory(SheetFormFactory factory);
std::unique_ptr<utToolboxForm> MakeSheetForm(mcMaterialBlock* block);
// Makes the component tree pane of the modelling pane; none until the program installs its maker.
using ComponentTreePaneFactory = std::function<std::unique_ptr<utTaskPanelDlg>()>;
ComponentTreePaneFactory InstallComponentTreePaneFactory(ComponentTreePaneFactory factory);
std::unique_ptr<utTaskPanelDlg> MakeComponentTreePane();
// Raised for as long as a job setup form exists.
bool IsJobSetupOpen();
void SetJobSetupOpen(bool open);
// The count of open job-datum forms (each raises it while it exists).
int GetJobDatumFormCount();
void ChangeJobDatumFormCount(int delta);

// -- The forms and dialogs the document's commands open.

// What a form is made with; each form reads the members that concern it.
struct kcFormArguments {
    KorvaneCadDoc* document = nullptr;
    // RectangleEllipseForm: 1 rectangle, 0 ellipse; uiTextAutoLayoutForm: 1 automatic layout,
    // 0 plain; uiShapeForm: 1 with Ctrl held; the sweep forms and uiExtrudeForm: 0.
    int mode = 0;
    // uiExtrudeForm: the component of the first selected component preview, nil for none.
    GUID componentId = GUID::Null();
    // uiSlicingDialog: the composite's highest less its lowest height, and the material's top
    // less its bottom.
    double heightRange = 0.0;
    double materialThickness = 0.0;
    // uiVectorBoundaryForm: the toolbox that shows it is not the drawing toolbox.
    bool otherToolbox = false;
    // The program-wide windows: their dialog template and background colour.
    int templateId = 0;
    uint32_t backgroundColour = 0;
    // ui3dModelOrientateDialog: the model file's path and the model read from it (the form keeps it).
    std::string path;
    std::shared_ptr<triModel> model;
    // uiSculptingForm, uiSmoothModelDialog, uiEmbossComponentForm: the composite record of the
    // component's activation, which the form takes over (moves out) and finishes the edit with.
    // The record may be empty: the activation then changed nothing the history keeps.
    std::unique_ptr<umUndoRedoState>* heldRecord = nullptr;
    // uiGeometrySelectorDialog: the filter it edits in place (not owned).
    kcGeometryFilter* geometryFilter = nullptr;
    // ToolpathPosForm: the command posted after its OK, 0 for none.
    int commandAfterClose = 0;
};

// Makes a form of one class; none when it cannot be made. A made form carries its clear-toolbox
// flag (utTaskPanelDlg::GetClearToolbox).
using kcFormFactory = std::function<std::unique_ptr<utTaskPanelDlg>(const kcFormArguments& arguments)>;
// The factories by the forms' class names (case counts).
using kcFormFactories = std::map<std::string, kcFormFactory, std::less<>>;
// Installs the factories (the form libraries add theirs to the ones installed) and answers the
// ones replaced; until then no form is made and the commands that open forms do nothing.
kcFormFactories InstallFormFactories(kcFormFactories factories);
const kcFormFactories& GetFormFactories();
// The form of that class, or none when no factory makes it.
std::unique_ptr<utTaskPanelDlg> MakeForm(std::string_view className, const kcFormArguments& arguments);
