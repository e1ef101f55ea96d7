#pragma once
// What the job document asks of the application shell above it: the toolboxes that show forms,
// the recent-file list, the drop-files switch of the main window, the panes that follow the
// selection, the new-job description the start page prepares and the save question's Save. The
// application installs its shell (InstallAppShell); until it does, a shell that has no main frame
// and no toolboxes answers, so a document works without windows. Posted commands, the busy count,
// message boxes and the file progress use the foundation's hooks (AppMainWindow.h,
// AppProgress.h, utMessages.h).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/services/AppMainWindow.h"
#include "tools/mcMaterialBlock.h"

class KorvaneCadDoc;
class kwmIWindow;
struct utPixelRect;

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
};

// The class names of the forms the Undo and Redo items look for in the modelling toolbox.
inline constexpr std::string_view kShapeFormClass = "uiShapeForm";
inline constexpr std::string_view kTwoRailSweepFormClass = "ui2RailSweepForm";
inline constexpr std::string_view kSweepFormBaseClass = "uiSweepFormBase";
inline constexpr std::string_view kSculptingFormClass = "uiSculptingForm";

// What the start page prepares for a new job: its material block, its name and model resolution.
struct KorvaneNewJobDescription {
    mcMaterialBlock block;
    std::string name;
    int resolution = 0;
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
    virtual void AddToRecentFiles(const std::string& path) { (void)path; }
    // The main window accepts dropped files (while no job is open) or leaves them to the views.
    virtual void SetAcceptDroppedFiles(bool accept) { (void)accept; }
    // The panes that show the selection, and the status-bar pane that counts it.
    virtual void RefreshSelectionPanes() {}
    virtual void RefreshSelectionStatus() {}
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
    virtual void ShowDrawingToolbox(bool show, bool activate) { (void)show, (void)activate; }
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
// Raised for as long as a job setup form exists.
bool IsJobSetupOpen();
void SetJobSetupOpen(bool open);
// The count of open job-datum forms (each raises it while it exists).
int GetJobDatumFormCount();
void ChangeJobDatumFormCount(int delta);
