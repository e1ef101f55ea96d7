#pragma once
// KorvaneCadDoc: the open job. It owns what of the job is not program-wide: the layers with every
// 2D object, the component tree with its reliefs, the material block's 3D drawables, the guide
// lines and snap grid, one of each drawing tool, the selection and the undo history. It draws the
// drawing into the 2D view, keeps the 2D previews of components and toolpaths in step with the
// component tree and the toolpath list, and turns every undo record pushed through it into a
// modified job.
//
// One exists at a time: while it lives it is the active document of the drawing, the component
// model and the toolpath code (their look-ups answer it), and none once it is destroyed. The
// material block, the toolpath manager, the 3D display list and the main frame are the program's;
// the document only uses them. Its views are handed to it by the views themselves (AddView,
// Set3dView).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/cmJobDocument.h"
#include "components/cmModelTree.h"
#include "document/kcCadTool.h"
#include "document/kcdVersionRecord.h"
#include "document/umUndoRedoManager.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpathManager.h"

class Archive;
class KorvaneImage;
class cmMeshModel;
class kcCadToolpathOutline;
class KorvaneModelManager;
class kcCadContour;
class kcCadLayer;
class cmModelNode;
class kcCadObjectList;
class kdContourGroup;
class kdContourGroupList;
class keEntityGroup;
class utProgressBar;
class SerialObject;
class kcCadBitmap;
class k3dIDocumentView;
class kcICadView;
class kcICommandState;
class kcIGuideLine;
class kcIGuideLines;
class kcISnapGrid;
class kcRotationHandleMonitor;
struct kcFormArguments;
class triModel;
class utTaskPanelDlg;
struct ioFileImporterType;
struct kcdFormOpener;
class kcdDrawDocEventCB;
class keEntityGroup;
class mcDrawableMaterialBlock;
class mcDrawableWrappedMaterialBlock;
class mcMaterialBlock;
class utProgressBar;
class utSSFile;
class txtAutoLayoutData;
// Components from depth-camera frames.
class cmInstanceNode;
struct KinectDepthData;
struct KinectImageData;

// A menu item's state as the command table shows it.
struct kcCommandState {
    bool enabled = false;
    std::string text;
};

class KorvaneCadDoc : public utParameterObject,
                      public mcToolpathMonitor,
                      public umUndoRedoMonitor,
                      public cmModelTreeMonitor,
                      public mcIToolpathDocument,
                      public cmJobDocument {
public:
    // The history's budget of a job.
    static constexpr int kUndoBudget = 30000000;
    // Text ids: the Undo and Redo items plain and with the step's name, the first layer of a new
    // job, a new job's title, the sheet markers, the save question, the shape and sweep forms'
    // Undo items, the job setup form's caption.
    static constexpr unsigned TextUndo = 314, TextRedo = 315, TextUndoNamed = 316, TextRedoNamed = 317;
    static constexpr unsigned TextFirstLayer = 318, TextNewJobTitle = 635;
    static constexpr unsigned TextSheetLabel = 681, TextFirstSheetLabel = 682;
    static constexpr unsigned TextSaveChanges = 152;
    static constexpr unsigned TextUndoShape = 668, TextUndoSweep = 565;
    static constexpr unsigned TextJobSetupCaption = 158;

    // The job of the toolpath manager (the program's one when none is given), made active.
    explicit KorvaneCadDoc(mcToolpathManager* manager = nullptr);
    ~KorvaneCadDoc() override;
    KorvaneCadDoc(const KorvaneCadDoc&) = delete;
    KorvaneCadDoc& operator=(const KorvaneCadDoc&) = delete;

    // The open job document, or none.
    static KorvaneCadDoc* GetActive();

    // -- Lifecycle.

    // A new job: its title, its material block (from the start page's description, else from the
    // saved settings with the job setup form shown), its first layer and the toolpath preview
    // layer, and its working relief at the model resolution level's cell budget.
    bool OnNewDocument();
    // Offers to save a modified job (Yes, No, Cancel); false when the user cancels or the save
    // fails, true at once for an unmodified job.
    bool SaveModified();
    // Always false: a job's frame is never closed directly. When SaveModified agrees the job is
    // marked unmodified and File Close is posted to the main window.
    bool CanCloseFrame();
    // The class library's archive entry is not used for files: it only says so.
    void Serialize();

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    void SetPathName(const std::string& path) { m_path = path; }
    bool IsClosing() const { return m_closing; }

    // -- Views.

    // The first view added is the 2D drawing view.
    void AddView(kcICadView* view);
    void RemoveView(kcICadView* view);
    kcICadView* GetCadView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void InvalidateCadView(bool erase);
    // The view also takes the document's click handlers (KorvaneCadDocComponents.cpp).
    void Set3dView(k3dIDocumentView* view);
    k3dIDocumentView* Get3dView() const { return m_3dView; }

    // -- The drawing.

    void DrawDocument(IKorvaneGraphicsView* window) override;
    bool AddEventCallback(kcdDrawDocEventCB* callback);
    bool RemoveEventCallback(kcdDrawDocEventCB* callback);

    kcCadLayerManager* GetLayerManager() override { return &m_layers; }
    kcCadLayerManager& GetLayers() { return m_layers; }
    kcSelectionList& GetSelection() { return m_selection; }
    kcIGuideLines* GetGuideLineManager() const { return m_guides; }
    kcISnapGrid* GetSnapGrid() const { return m_grid; }
    mcDrawableMaterialBlock* GetFlatMaterialDrawable() const { return m_flatMaterial.get(); }
    mcDrawableWrappedMaterialBlock* GetRotaryMaterialDrawable() const { return m_rotaryMaterial.get(); }

    // -- Tools.

    kcCadToolList& GetTools() { return m_tools; }
    kcCadTool* GetActiveTool() const { return m_tools.GetActive(); }
    bool IsSelectToolActive(bool& selectionMode) override;
    // The select tool's mode byte, given only when the select tool is active.
    bool IsSelectToolActive(uint8_t* mode);
    bool IsHandleEditToolActive() const;

    // -- Undo.

    // False for none (the modified flag stays); else the job is modified and the record goes to
    // the history, whose answer this is.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override;
    umUndoRedoManager& GetUndoManager() { return m_undo; }
    // The Undo and Redo items.
    kcCommandState GetUndoCommandState();
    kcCommandState GetRedoCommandState();
    // A step is about to be undone or redone: the selection is emptied; never taken over.
    bool OnUndo(umUndoRedoManager* manager, umUndoRedoState* state) override;
    bool OnRedo(umUndoRedoManager* manager, umUndoRedoState* state) override;

    // -- Selection and previews.

    const kcCadObjectList* GetSelectionObjects() override { return &m_selection; }
    bool AddToSelection(kcCadObject* object) override;
    bool RemoveFromSelection(kcCadObject* object) override;
    void ClearSelection() override;
    bool SelectGroup(keEntityGroup* group) override;
    // Adds a component's preview to the selection and makes the select tool active.
    void SelectComponentPreview(kcCadObject* preview);
    void ActivateSelectTool() override;
    kcCadToolpathPreview* FindToolpathPreview(const GUID& toolpathId) override;
    // An empty group changes nothing (false); else the toolpath's previews are replaced by one
    // made of the contours on the toolpath preview layer, and the view is invalidated.
    bool SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                            double toolDiameter, bool metric, bool startMarker) override;
    void DeleteToolpathPreviews(const GUID& toolpathId, bool refresh) override;
    // Whether any preview of the toolpath went.
    bool DeleteToolpathPreviewsOf(const GUID& toolpathId, bool refresh);

    // -- Components.

    KorvaneModelManager* GetModelManager() override { return m_modelManager.get(); }
    bool IsDestroying() const override { return m_closing; }
    void Invalidate2dView(bool erase) override { InvalidateCadView(erase); }
    void Invalidate3dView() override;
    bool Has3dView() const override { return m_3dView != nullptr; }
    // The simulation's images, freed before the relief they lie over goes.
    void FreeSimulationImages() override;
    // The material block has a box and was not taken from an imported drawing.
    bool HasDefinedMaterial() const;
    void SetImportedExtents(bool imported) { m_importedExtents = imported; }
    // The node's 2D preview (KorvaneModelManager::FindComponentPreview).
    kcCadObject* FindComponentPreview(const cmObjectNode* node);
    void OnNodeChanged(cmObjectNode* node) override;
    void OnNodeSelected(cmObjectNode* node) override;
    void OnNodeDeselected(cmObjectNode* node) override;
    void OnNodeShown(cmObjectNode* node) override;
    void OnNodeHidden(cmObjectNode* node) override;

    // -- Toolpaths.

    void OnToolpathRemoved(mcToolpath* toolpath) override;
    std::unique_ptr<kdContourGroup> ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                      bool countOverlap, int* openCount, int* overlapCount) override;
    bool TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d) override;
    bool SelectionHasTabs() override;
    kcCadLayer* FindGroupLayer(keEntityGroup* group, bool any) override;
    bool GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange) override;
    bool IsWrapped() override;
    utParameterList* GetJobParameters() override { return &GetParameters(); }
    std::string GetJobPath() const override { return m_path; }
    mcToolpathMonitor* GetToolpathMonitor() override { return this; }
    bool WriteToolpaths(utSSFile& file, bool has3dData) override;
    bool ReadToolpaths(utSSFile& file) override;
    const std::string& GetLastError() const { return m_lastError; }

    // -- Tolerances of the job's units: 0.001 mm or 0.00004 inch, and joining at 0.01 mm.

    double GetUnitsTolerance() const;
    double GetJoinTolerance() const;

    // -- Odds and ends other parts keep here.

    bool GetOutlineImageFlag() const { return m_outlineImage; }
    const utPixelRect& GetNoteDialogRect() const { return m_noteRect; }
    void SetNoteDialogRect(const utPixelRect& rect) { m_noteRect = rect; }

    // -- Commands: tool switching, the forms and dialogs they open, the layouts, Undo and Redo
    // (KorvaneCadDocCommands.cpp; kcdCommandTable binds them to their ids).

    // Makes the named tool (case ignored) active unless it is, telling the old and the new one
    // with the 2D view; an unknown or empty name changes nothing. Whether the named tool is active.
    bool ActivateTool(std::string_view name);
    bool IsToolActive(std::string_view name) const;
    // The select tool active; its mode and flag set (and the 2D view redrawn) when its mode differs.
    void ActivateSelectTool(uint8_t mode, uint8_t flag);
    // The modelling toolbox shows the sculpting form.
    bool IsSculpting() const;
    // The toolpath preview form is shown in the toolpaths toolbox.
    bool IsToolpathPreviewFormOpen() const;
    // With the select tool active: its rotation anchor moved to the point.
    void SetSelectToolAnchor(double x, double y);
    // The centre of the select tool's rotation handle; unset (DBL_MAX) with another tool active.
    gePoint2 GetSelectToolAnchor() const;
    // With the select tool active: the monitor follows its rotation handle. False otherwise.
    bool AddRotationHandleMonitor(kcRotationHandleMonitor* monitor);
    void Show3dView() override;

    // The commands. The form openers without steps of their own share one opener by id.
    template <int Id> void OnOpenForm() { OpenFormById(Id); }
    void OnDrawSmoothPolyline();
    void OnTextForm();
    void OnAutoLayoutTextForm();
    void OnSelectTool();
    void OnEditNodes();
    void OnSizeForm();
    void OnTextEditTool();
    void OnPlateProduction();
    void OnSelectToolMode();
    void OnSnappingDialog();
    void OnShapeForm();
    void OnTwoRailSweepForm();
    void OnSwitchToolbox();
    void OnScaleModelForm();
    void OnTriangulateModelForm();
    void OnSlicingForm();
    // Commands accepted that do nothing.
    void OnIgnoredCommand() {}
    void OnComponentParamsForm();
    void OnToolpathTiling();
    void OnExtrudeForm();
    void OnAddDraftForm();
    void OnDepthCameraWizard();
    void OnModellingLayout();
    void OnDrawingLayout();
    void OnCircularCopyForm();
    // Undo and Redo: an open shape or sweep form editing a relief takes the step; else the
    // history's newest step, the selection kept where it can be, the composite rebuilt once.
    void OnEditUndo();
    void OnEditRedo();

    // The state handlers of the commands beyond their rules.
    void OnUpdateAlwaysEnabled(kcICommandState& state);
    void OnUpdateGuideLines(kcICommandState& state);
    void OnUpdateTransparentModel(kcICommandState& state);
    void OnUpdateMaterialIn3d(kcICommandState& state);
    void OnUpdateWorkingPreview(kcICommandState& state);
    void OnUpdateEditUndo(kcICommandState& state);
    void OnUpdateEditRedo(kcICommandState& state);

    // -- Services for the simulation, the rotary display, the views and the window layout.

    // The simulation's grid over the material block: its 3D box grown sideways by the border,
    // and the counts (see ::GetSimulationGrid), at the simulation quality of section "Shading".
    void GetSimulationGrid(geBox3& box, int& columns, int& rows, bool border, int cellCount);
    // "Shading"/"SimulationQuality", 0 to 2.
    int GetSimulationQuality() const override;
    // A new simulation relief over the grid with its border; false without a model manager, and
    // with the message "KorvaneCadDoc::SimulateToolpath error" when it cannot be made.
    bool SimulateToolpath() override;

    // "WrapAxis" set to 0 when the job has it.
    void ClearWrapAxis();
    bool IsWrappedCylinderAlongX();
    // False unless wrapped; then the job's wrap parameters, or what the wrapped drawable gives
    // when the job has no "WrapAxis" of 1 or 2.
    bool GetWrapSettings(double* diameter, bool* zOnSurface, bool* axisIsX, bool* userMayChange);
    // The flat or the wrapped material drawable shown as the rotary setting asks, the wrapped
    // one rebuilt for the axis, the moves' wrapping set; every toolpath's bounds forgotten.
    void UpdateWrappedMaterialDisplay();
    // The visibility of the material drawable that matches the rotary setting; showing it hides
    // the other. Nothing (false) without both drawables.
    bool IsMaterialBlockShown3d() const;
    void SetMaterialBlockShown3d(bool shown, bool redraw);
    // Command 33202: the matching drawable's visibility flipped, the other hidden.
    void OnToggleMaterialBlock3d();
    // The program setting "3dViewDrawOrigin"; a change with redraw redraws the 3D view.
    bool IsOriginShown3d() const;
    void SetOriginShown3d(bool shown, bool redraw);

    // The 2D view zoomed to the material box taken out to the origin, with the margin as a
    // fraction of the box; nothing without a view or a material size.
    void ZoomToMaterial(double margin);
    // Command 32958: to the selection's extents with a 5 % margin, else to the material.
    void OnZoomToSelection();
    // Every object of every layer transformed, with composite updates deferred; no undo record.
    void TransformAllObjects(const geMatrix3& matrix);
    // The sheets take the material block's XY box.
    void UpdateSheetsFromMaterial();

    // Some selected contour, or a contour inside a selected group, carries toolpath tabs.
    bool SelectionHasToolpathTabs();
    // The tabs of each contour's source vectors placed onto it (searched within 1.9 x the
    // offset, or 0.1 x the thickness for an offset below 1e-6), its tab runs rebuilt for the kind
    // (3D tabs ramped) and its source list emptied. False for no group, an empty one, a length
    // or thickness not above 0, and when a contour has neither sources nor a GUID (the others
    // are still handled).
    bool TransferToolpathTabs(kdContourGroup* contours, double offset, double tabLength, double tabThickness,
                              bool tabs3d);
    // While busy, while the job setup form is open, or with nothing selected.
    bool HasNoSelectionOrBusy();

    // The job's window states recorded into the program's list, and applied from it, as the
    // settings WindowPreserveDialogLayout and WindowPreserveViewLayout ask.
    void SaveWindowLayout();
    void RestoreWindowLayout();
    // Set when the job is made; the job setup form clears it when it has set up a new job, so
    // that a job still in set-up does not store its pane layout.
    bool GetSavePaneLayout() const { return m_savePaneLayout; }
    void SetSavePaneLayout(bool save) { m_savePaneLayout = save; }

    // The "Notes" parameter, empty when missing.
    std::string GetNotes();
    // The title becomes the path's file name without folder and extension; nothing without a path.
    void SetTitleFromPath();

    bool GetLastUndoStateId(GUID& id) const { return m_undo.GetLastStateId(id); }
    void MoveLastUndoToRedo() { m_undo.MoveLastUndoToRedo(); }
    void MoveLastRedoToUndo() { m_undo.MoveLastRedoToUndo(); }
    // Every record of the class (or derived from it) deleted from the undo and the redo list.
    void RemoveUndoRecordsOfClass(const RuntimeClass* cls) { m_undo.RemoveStatesOfClass(cls); }
    // The fade of the model manager's working preview; 120 without one.
    int GetWorkingPreviewFade();
    // When the drawing toolbox shows a form, the drawing and the modelling toolboxes emptied and
    // their command groups built again.
    void ResetEditingToolboxes();
    // The forms of the drawing, modelling and toolpaths toolboxes removed, then the job closed
    // (with its frame); the close's answer.
    bool CloseFormsAndJob();

    // -- Contour conversions and Boolean operations (KorvaneCadDocBooleans.cpp).

    // Messages: out of memory while converting, no vectors, fewer than two objects for a Boolean,
    // an empty Boolean result, text to be converted first (a Yes/No question). Undo names: new
    // vectors, weld, subtract, intersect, exclusive-or.
    static constexpr unsigned TextConversionOutOfMemory = 101, TextNoVectors = 102, TextBooleanTooFew = 109;
    static constexpr unsigned TextBooleanEmpty = 110, TextConvertTextFirst = 383;
    static constexpr int UndoNewVectors = 293, UndoWeld = 310, UndoSubtract = 311, UndoIntersect = 312;
    static constexpr int UndoExclusiveOr = 313;
    // The operations of BooleanOnSelection, in the order of their commands 32861 to 32864.
    enum BooleanOperation : int { BooleanWeld = 0, BooleanSubtract = 1, BooleanIntersect = 2, BooleanExclusiveOr = 3 };

    // The contours of the objects, in order, into a new owning group at the joining tolerance;
    // visibleOnly passes over objects on hidden or locked layers, skipNonGeometry over
    // dimensions, bitmaps and component previews. allClosed (when given) is cleared when an open
    // contour came. None for no list, an empty one or an empty result (message 102 with warn).
    std::unique_ptr<kdContourGroup> ContoursFromObjects(const kcCadObjectList* objects, bool* allClosed, bool warn,
                                                        bool visibleOnly, bool skipNonGeometry);
    // ContoursFromObjects of the selection, visible layers only; none for an empty selection.
    std::unique_ptr<kdContourGroup> ContoursFromSelection(bool* allClosed, bool warn);
    // The objects as shapes: for text blocks alone one group per letter; otherwise their
    // contours (visible layers, geometry only) one group each when any two overlap within the
    // tolerance, else nested into outer boundaries with their holes. None when nothing results
    // or the nesting fails or is cancelled.
    std::unique_ptr<kdContourGroupList> ContourGroupsFromObjects(const kcCadObjectList* objects, double tolerance,
                                                                 utProgressBar* progress);
    // The group's contours as new vectors (or, with asGroup or asOutline, one group or toolpath
    // outline holding them) on the layer of layerId, else the active layer, made visible. A
    // negative sheet is the active one; one not below the sheet count is 0. With withUndo one
    // creation record (undoName, 0 meaning 293) goes through AddUndoState. The collector (when
    // given) takes the new top-level objects. The first object made, or none for a missing or
    // empty group or without a layer.
    kcCadObject* AddContourGroup(std::unique_ptr<kdContourGroup> group, bool asGroup, bool withUndo, int undoName,
                                 bool asOutline, kcCadObjectList* collector, int32_t sheet, const GUID& layerId);
    // Weld, subtract (Shift keeps the last selected vector), intersect or exclusive-or of the
    // selection as one undo step, the inputs' arcs and curves restored in the result. False when
    // nothing changed.
    bool BooleanOnSelection(int operation);
    // The selected objects united one at a time at the tolerance; false when nothing changed.
    bool WeldSelection(kcICadView* view, double tolerance);
    // The layer of the group's first object found; with firstOnly cleared, only when it holds
    // every object of the group that is still there.
    kcCadLayer* GetEntityGroupLayer(keEntityGroup* group, bool firstOnly);
    template <int Operation> void OnBooleanCommand() { BooleanOnSelection(Operation); }

    // -- Model commands: the volume, a boundary around components, components of the simulation
    // and over the material block, the cross section and the notes (KorvaneCadDocModel.cpp).

    // Messages: no component selected for a boundary, the cross section without a model. Names:
    // the boundary's progress window, the component of the simulation, the base component and its
    // layer. Undo names: the boundary, the cross section, the base component.
    static constexpr unsigned TextNoModelForSection = 128, TextNoComponentForBoundary = 805;
    static constexpr unsigned TextBoundaryProgress = 803, TextSimulationComponent = 709;
    static constexpr unsigned TextBaseComponent = 953;
    static constexpr int UndoComponentBoundary = 804, UndoCrossSection = 910, UndoBaseComponent = 952;
    // The cell budget of the base component's grid.
    static constexpr int BaseComponentCells = 50000;
    // The no-model warning when the string table has no text 128.
    static constexpr const char* kNoModelForSectionText =
        "<h2><font color='maroon'>Warning: There is no 3d model</font></h2><br><hr><br><br>You can only create a "
        "cross section if you have a 3d model";

    // "The approximate volume of the composite model is %4.4f %s" in cubic mm or cubic inches;
    // empty without a composite relief (0 for one without data).
    std::string GetModelVolumeText();
    // Outlines the selected top-level components' heights as one vector, or one group of vectors,
    // on the active layer in one step (804). False, message 805, when none is selected; false when
    // the components hold no heights.
    bool CreateComponentBoundary();
    // A component of the simulated material (text 709), one step. Ctrl: the simulation less the
    // composite; Shift alone: the composite on the simulation's grid; neither: the simulation
    // itself, which is left as it was whatever the add gives. False while busy, without a
    // simulation, or when no component results.
    bool CreateComponentFromSimulation();
    // A flat component of 0 over the material block (about 50,000 cells) on the layer of text
    // 953, made just after the system layers when missing, as one step (952). False while busy,
    // for an empty block, or when the component or its layer cannot be had (the job as it was).
    bool CreateBaseComponent();
    // The composite's profile along the line as a vector on the active layer (910): a point every
    // mean cell size, offset to the left by the height there (holes and outside at 0). Nothing
    // for points within 1e-6; the warning of text 128 without heights. Whether a vector was made.
    bool CreateCrossSection(const gePoint2& start, const gePoint2& end);
    // The notes dialog over the "Notes" parameter: on OK a changed text is stored (the job
    // modified) and the dialog's rectangle kept either way; Cancel keeps nothing.
    void EditJobNotes();
    // The commands 33385, 33355, 33247, 33643 and 33255.
    void OnModelVolume();
    void OnCreateComponentBoundary() { CreateComponentBoundary(); }
    void OnComponentFromSimulation() { CreateComponentFromSimulation(); }
    void OnCreateBaseComponent() { CreateBaseComponent(); }
    void OnJobNotes() { EditJobNotes(); }

    // -- Grouping, text conversion, closing, joining and extending (KorvaneCadDocGrouping.cpp).

    // Messages: no text selected, bitmaps, component previews or toolpath previews left out of a
    // group, only the components grouped. Undo names: group, ungroup, ungroup all levels, text to
    // curves, join, close, split text, extend, the components' group.
    static constexpr unsigned TextNoTextSelected = 374, TextBitmapsNotGrouped = 426, TextPreviewsNotGrouped = 540;
    static constexpr unsigned TextToolpathPreviewsNotGrouped = 568, TextOnlyComponentsGrouped = 859;
    static constexpr int UndoGroup = 306, UndoUngroup = 307, UndoUngroupAll = 308, UndoTextToCurves = 361;
    static constexpr int UndoJoin = 371, UndoClose = 372, UndoSplitText = 484, UndoExtend = 923;
    static constexpr int UndoGroupComponents = 786;

    // Each is one undo step and answers whether the drawing changed; a selection it cannot use
    // leaves the drawing and the history as they were. The view is the 2D view, invalidated
    // afterwards.
    bool GroupSelection(kcICadView* view);
    // allLevels dissolves nested groups too; intoActiveLayer puts the children on the active
    // layer, else on each group's own layer.
    bool UngroupSelection(kcICadView* view, bool allLevels, bool intoActiveLayer);
    // The selected text blocks replaced by vectors of their outlines, which become the selection.
    bool ConvertTextToCurves(kcICadView* view);
    // The same for text blocks and envelope-distorted objects (refitted into curves).
    bool ConvertSelectionToCurves();
    // Every selected text block of more than one line replaced by one block per line.
    bool SplitTextBlocks(kcICadView* view);
    // The single selected open vector replaced by its closed copy: mode 0 a line, 1 a curve
    // tangent to both ends, 2 both ends moved to their midpoint.
    bool CloseSelectedVector(int mode);
    // Two selected open vectors joined at their nearest ends (modes as for closing); one selected
    // vector is closed instead.
    bool JoinSelectedVectors(int mode);
    // Both vectors extended along their chosen ends' tangents (as far as the tolerance) to where
    // those lines cross, and replaced; false for the same or a missing vector, one that is not an
    // open vector contour, or lines that do not cross.
    bool ExtendVectorToVector(kcCadObject* a, bool aAtStart, kcCadObject* b, bool bAtStart, double tolerance);
    // Both ends of one open vector extended to where their tangent lines cross.
    bool ExtendVectorEndsToMeet(kcCadObject* vector, double tolerance);
    // The chosen end of an open vector extended to the point.
    bool ExtendVectorToPoint(kcCadObject* vector, bool atStart, const gePoint2& point);
    void OnTextToCurves();
    void OnGroup();
    // Shift dissolves nested groups; Ctrl keeps the children on their groups' layers.
    void OnUngroup();
    template <int Mode> void OnJoin() { JoinCommand(Mode); }
    template <int Mode> void OnClose() { CloseCommand(Mode); }

    // -- Job file.

    // Text ids of the job file: the error reports of a save and a load, a newer file's lines, the
    // Save As filter, opening a file that is none, a missing file, the component named after an
    // older file's working relief, a failed move of the written file, saving while a component is
    // edited (plain and with its name), the 2D save's question, 3D clipart, a picture and an older
    // file that is imported rather than opened.
    static constexpr unsigned TextSaveError = 150, TextLoadError = 151;
    static constexpr unsigned TextNewerProgram = 277, TextNewerFile = 278;
    static constexpr unsigned TextJobFileFilter = 636, TextCannotOpen = 662, TextFileMissing = 765;
    static constexpr unsigned TextOldWorkingRelief = 794, TextMoveFailed = 855;
    static constexpr unsigned TextEditingComponent = 857, TextEditingNamedComponent = 961;
    static constexpr unsigned TextSave2dJob = 963;
    static constexpr unsigned TextClipartNotJob = 976, TextPictureNotJob = 977, TextImportNotOpen = 978;
    // The message of a job file without the document's own data.
    static constexpr const char* kWizardFileMessage = "This program does not support loading data from Chamfrel "
                                                      "Wizard files";

    // Writes the whole job into a new compound file at path, which replaces the file there only
    // when every part was written: a failed save leaves the file on disk as it was. The version
    // record names the originating product; without model objects the components stay out.
    // Refused (nothing written, false) while a component is being edited. Unless quiet the
    // application monitors hear of the save and the document takes the path and is unmodified.
    bool SaveJobFile(const std::string& path, const std::string& originatingProduct, bool withModelObjects, bool quiet);
    // Reads a job file into this (new) document; false after the report of the numbered error. A
    // failed load leaves a document to be discarded. The file is only read.
    bool LoadJobFile(const std::string& path);
    // Opens a file by its kind: a job file, or an outside drawing imported into this new job.
    bool OnOpenDocument(const std::string& path);
    // What opening can tell before anything is read: false, with the message opening shows, for a
    // missing file and for one of a kind that is not opened (one that cannot be read is of none).
    static bool CheckOpenable(const std::string& path);
    // The Save command: the job's own ".kjb3d" file, else Save As.
    bool SaveJob();
    // The Save As command: a ".kjb" name saves the 2D copy (after the question) and leaves the
    // document as it was; any other name saves the job under it.
    bool OnFileSaveAs();
    // The two as commands of the table (57603, 57604).
    void OnFileSaveCommand() { SaveJob(); }
    void OnFileSaveAsCommand() { OnFileSaveAs(); }
    const std::string& GetPathName() const { return m_path; }

    // The streams the document writes itself. Each throws the archive's errors and the class's
    // " - wrong version" text on a version it does not know.
    // "Version": writes this program's record for the originating product, or reads record.
    void SerializeVersionInfo(Archive& ar, kcdVersionRecord& record, const std::string& originatingProduct);
    // "DocumentData": the parameters, guide lines and snap grid; version gets the version read.
    void DoSerialize(Archive& ar, int32_t& version);
    // "2dDataV2": writes the document's layers, or reads into layers.
    void SerializeCadData(Archive& ar, kcCadLayerManager& layers);

    // The storages of the job file, each into or from the current storage of file; each reports
    // its own failure (ReportJobFileError) and answers false.
    bool WriteVersionData(utSSFile& file, const std::string& path, const std::string& originatingProduct);
    // A missing storage is no error: the record stays empty.
    bool ReadVersionData(utSSFile& file, const std::string& path, kcdVersionRecord& record);
    // The previews: none without a 2D view (false); their failures are told but stop no save.
    bool WritePreviews(utSSFile& file, const std::string& path);
    bool WriteVectorData(utSSFile& file, const std::string& path, utProgressBar* progress);
    // Without layers only the material block is read.
    bool ReadVectorData(utSSFile& file, bool report, const std::string& path, kcdVersionRecord& record,
                        kcCadLayerManager* layers, mcMaterialBlock* block);
    bool WriteModelObjects(utSSFile& file, const std::string& path, const GUID& componentId, utProgressBar* progress);
    // A failed read leaves the document without a model manager.
    bool ReadModelObjects(utSSFile& file, const std::string& path, kcdVersionRecord& record, GUID& componentId);
    bool WriteToolpaths(utSSFile& file, const std::string& path, utProgressBar* progress);
    // The job's shading colours and fill mode are taken, the user's animation choices kept.
    bool ReadToolpaths(utSSFile& file, const std::string& path, kcdVersionRecord& record);
    // What a load does once the storages are read (record is the file's version record): the
    // toolpaths' simulation, the model's working relief and composite, the posted commands, empty
    // undo lists, unmodified. False when an old working relief cannot become a component.
    bool FinishJobLoad(const kcdVersionRecord& record);
    // The message of a numbered job-file error: the text of textId, the path and the code, and
    // for a record of a newer program the lines that name it.
    static std::string FormatJobFileError(const kcdVersionRecord* record, unsigned textId, const std::string& path,
                                          int code);
    static void ReportJobFileError(const kcdVersionRecord* record, unsigned textId, const std::string& path, int code);
    // Why the last stream of a job file that failed was refused ("ToolpathData: ..."), for a
    // diagnosis beyond the numbered error.
    static const std::string& GetLastStreamError();

    // What a 2D job keeps: contours, bitmaps, text blocks, dimensions, groups of contours alone,
    // and previews of toolpaths that the 2D toolpath filter keeps.
    bool Keep2dObject(const kcCadObject& object) const;

    // Outside drawings imported through the installed readers (kcdFileImporters.h); see the
    // vector imports below. SketchUp files cannot be read, nor DWG files while no drawing
    // importer is installed: their message, false.
    static constexpr const char* kDwgMessage = "DWG files cannot be read by this program. Save the drawing as a "
                                               "DXF file and open that.";
    static constexpr const char* kSketchUpMessage = "SketchUp files cannot be read by this program.";
    bool ImportSketchUpFile(const std::string& path, geBox2& extents);

    // -- Imports of models, pictures, clipart, other jobs and older files.

    // Reads an image stream of the file's current storage (int32 format code, int32 byte count,
    // the encoded bytes) into a new image. False for an empty name, an image already given, a
    // missing stream, a byte count beyond what the stream holds, or bytes that do not decode.
    bool ReadImageStream(utSSFile& file, const std::string& streamName, std::unique_ptr<KorvaneImage>& image);
    // Moves the preview (and its component) so that its centre lies on the job point under the
    // window pixel; false without a 2D view, point or preview; true, unchanged, off the drawing.
    bool PlacePreviewAtScreenPoint(const utPixelPoint* screenPoint, kcCadObject* preview);
    // The one selected bitmap (not a component preview) as a new component named after its file.
    bool CreateComponentFromSelectedBitmap();
    // Whether the picture file, as its header states it, fits the memory allowed for pictures
    // (KorvaneImage::FitsMemoryBudget); when it does not, message 847 with its pixel count.
    // True for a file whose header gives no size: its reader refuses it.
    static bool PictureFitsMemory(const std::string& path);
    // Each reader works on the job itself and answers whether the file was read.
    bool ImportImageAsComponent(const std::string& path, bool clearBackground);
    bool ImportHeightMapFile(const std::string& path, const std::string& componentName);
    bool ImportModelFileStub(const std::string& path, double width, double height, const std::string& name, int mode,
                             bool flag);
    bool AddComponentFromJob(const std::string& path, const std::string& componentName, const utPixelPoint* screenPoint,
                             bool select);
    bool ImportClipartFile(const std::string& path, const std::string& name, const utPixelPoint* dropPoint,
                           bool select);
    bool ReadK3x_file(const std::string& path, const utPixelPoint* screenPoint, bool select);
    bool ImportK3dFile(const std::string& path, bool select, const gePoint2* jobPoint);
    bool ImportPhotoFile(const std::string& path, bool select, const gePoint2* jobPoint);

    // -- Older machining model files (.k3d) and photo-carving files (.fln), whose toolpaths come in
    // as imported toolpaths: output and simulated like any other, never recalculated
    // (KorvaneCadDocK3d.cpp, KorvaneCadDocPhoto.cpp). These imports make no undo record; what was
    // added to the job before a failure stays.

    // Names of the Z origins (on the surface, elsewhere), a file zeroed elsewhere than the job,
    // thicknesses that differ, a photo file without a toolpath, a model file that gave nothing,
    // the import dialog's filter.
    static constexpr unsigned TextZOriginSurface = 281, TextZOriginOther = 282, TextZOriginDiffers = 283;
    static constexpr unsigned TextThicknessDiffers = 284, TextNoPhotoToolpath = 289, TextModelFileNotRead = 376;
    static constexpr unsigned TextPhotoOrModelFilter = 851;
    static constexpr const char* kMaskSizeMessage = "Image and mask relief are different sizes!";
    // The "ImportedToolpath" values of the two kinds (the "?" is literal) and their form.
    static constexpr const char* kImportedK3dToolpath = "K3?_Toolpath";
    static constexpr const char* kImportedPhotoToolpath = "FLN_Toolpath";
    static constexpr const char* kImportedToolpathForm = "uiImportedToolpathForm";

    // The toolpaths go to the toolpath manager (the list is emptied), the boundary becomes a
    // toolpath outline on the active layer showing a greyscale picture of the relief (its
    // background cut away), everything scaled when the file's units differ from the job's. The
    // outline, or none.
    kcCadToolpathOutline* ImportToolpaths(const std::string& path, std::unique_ptr<cmMeshModel> relief, bool fileInMM,
                                          std::unique_ptr<kdContourGroup> boundary,
                                          std::vector<std::unique_ptr<mcToolpath>>& toolpaths);
    // The file name (at most its first 12 characters), " - " and the first character of the
    // stored name; then " - 0" to " - 98" until no toolpath has the name (without case); the
    // base after 99 tries. "Error" when either is empty.
    std::string UniqueImportedToolpathName(const std::string& path, const std::string& name) const;
    // A 24-bit picture of the relief's cells: grey by height over the relief's range (a flat
    // relief grey 0), pure green (the transparent colour) without data. None for an empty relief.
    static std::unique_ptr<KorvaneImage> GreyscaleImageOfRelief(cmMeshModel& relief);
    // The picture greyed under the mask (luminance x 245 + 5), pure green (transparent) where the
    // mask has no data. The mask must have the picture's size: else its message and false.
    static bool ApplyReliefMask(KorvaneImage& image, const cmMeshModel& mask);
    // The toolpath's cuts as vectors of a toolpath outline on the active layer, showing the
    // picture (when given) at the corner with the size; none when the moves give no vectors.
    kcCadObject* CreateToolpathOutline(mcToolpath& toolpath, std::unique_ptr<KorvaneImage> image,
                                       const gePoint2& corner, double width, double height);
    // One object of the current storage's stream into an empty out pointer; false for an empty
    // name, a set pointer, a missing stream or a read failure.
    bool ReadObjectStream(std::unique_ptr<SerialObject>& object, const std::string& streamName, utSSFile& file);
    // Command 33374: a ".fln" or ".k3d" file chosen and imported by its own extension.
    void OnImportPhotoOrModelFile();
    // The file's Z origin and thickness agree with the job's: else the message (283 or 284), false.
    bool CheckImportedMaterial(const mcMaterialBlock& fileBlock);
    // Makes the toolpath an imported one of the kind: a new GUID, the group (unless nil), the
    // unique name, "EditingDialog", "ImportedToolpath" and "StartDepth" 0 when it has none; scaled
    // by the factor unless 1, shown and added to the toolpath manager. The listed toolpath, or none.
    mcToolpath* AddImportedToolpath(const std::string& path, std::unique_ptr<mcToolpath> toolpath, const char* kind,
                                    double scale, const GUID& groupId);
    // The toolpath's source vectors become the outline alone, and the outline lists the toolpath.
    static void BindToolpathToOutline(mcToolpath& toolpath, kcCadToolpathOutline& outline);
    // Moves the outline so that the centre of its box lies on the point (nothing for none or unset).
    static void PlaceImportedOutline(kcCadObject* outline, const gePoint2* jobPoint);
    // The file name's own extension (with its dot) is the one given, compared without case: a
    // folder's name never chooses a reader.
    static bool HasOwnExtension(const std::string& path, std::string_view extension);

    // -- Importing models, greyscale bitmaps, bitmap objects and clipart (KorvaneCadDocImport.cpp).

    // Messages: no importer for the file (with its path), a model, image, clipart or height map
    // not read, an older model or a chosen greyscale image not read. The bitmap object filter,
    // the STL progress text, the undo name of an imported clipart.
    static constexpr unsigned TextNoImporter = 662, TextModelNotRead = 564, TextOlderModelNotRead = 376;
    static constexpr unsigned TextBitmapFilter = 414, TextReadingStl = 984;
    static constexpr int UndoImportComponent = 618;
    // Commands 33211 (a model file as a component), 33218 (a greyscale bitmap as a component, the
    // selected bitmap converted, or with Shift and Ctrl the depth-camera wizard), 33125 (a bitmap
    // file as a bitmap object), and 33088, 33089, 33106 and 33632 (accepted; nothing).
    void OnImportComponent();
    void OnImportGreyscaleBitmap();
    void OnImportBitmap();
    void OnImportModel();
    // The import of a chosen model file by its importer kind, as 33211 does after its dialog: the
    // readers of the program's own kinds work on the job themselves; a triangle model with
    // triangles opens the orientation form in the modelling toolbox. Every failure is told to the
    // user; true when something was imported or the orientation form opened.
    bool ImportModelFile(const std::string& path);
    // The file read through the outside model reader as the importer's format number, then as each
    // later reader kind claiming the same extension while the reads fail. None when the reader
    // cannot be loaded ("Failed to load At3d.dll!"), raises an error (told too), reads nothing
    // or gives no layer with both vertices and faces.
    std::unique_ptr<triModel> ReadModelWithAt3d(const std::string& path, const ioFileImporterType* importer);
    // The depth-camera wizard, made once and kept for the program's life; none when no factory
    // makes it.
    utTaskPanelDlg* DepthCameraWizard();

    // -- Component commands: editing, baking, splitting and trimming components, and clicks on the
    // composite in the 3D view (KorvaneCadDocComponents.cpp).

    // Messages: nothing deleted, too few objects or no component to delete with, not exactly one
    // bitmap, nothing to smooth (no model, or a component that cannot be smoothed), the one
    // component or a selected one cannot be edited, the split needs one component and one
    // vector, no component to emboss, the question before embossing a component that was not
    // imported from a 3D model (its do-not-show-again choice under its id in section
    // "DoNotShowAgain"). Undo names of the commands' steps.
    static constexpr unsigned TextNothingToDelete = 570, TextDeleteNeedsObjects = 631, TextNotOneBitmap = 633;
    static constexpr unsigned TextNothingToSmooth = 646, TextNoModelToSmooth = 647;
    static constexpr unsigned TextOnlyComponentHidden = 792, TextSelectedComponentHidden = 793;
    static constexpr unsigned TextSplitNeedsOneOfEach = 868, TextNothingToEmboss = 650;
    static constexpr unsigned TextEmbossNotImported = 1016;
    static constexpr int UndoSculpt = 627, UndoDeleteInside = 629, UndoDeleteOutside = 630, UndoBakeComponents = 771;
    static constexpr int UndoSplit = 784, UndoEmboss = 902, UndoComponentMode = 607;
    // Where the modelling forms of these commands show: group, caption and icon.
    static constexpr int SculptGroup = 508, SculptCaption = 544, SmoothGroup = 557, SmoothCaption = 645;
    static constexpr int EmbossGroup = 895, EmbossCaption = 902;
    // The context menu of a component in the 3D view and its items: the combine modes, hide,
    // show all, properties.
    static constexpr int MenuComponent3d = 619;
    static constexpr int CommandModeAdd = 33300, CommandModeSubtract = 33301, CommandModeHighest = 33302;
    static constexpr int CommandModeLowest = 33303, CommandModeMultiply = 33349, CommandHideComponent = 33311;
    static constexpr int CommandShowAllComponents = 33379, CommandComponentProperties = 33340;
    // The 3D view's mouse-key flag of a click with Shift held.
    static constexpr unsigned ClickShift = 0x0004;

    // Makes the selected component (or the job's one component) the one under edit; several
    // selected ones are merged into one first, the merge undone when its activation fails. False
    // while another is under edit, for none, and (messages 792, 793) for hidden ones.
    bool ActivateSelectedComponent(bool keepSelection);
    // Clears the cells of the active component inside (or outside) the selected closed vectors,
    // or, without vectors, where the other selected components have height; one undo step.
    // False, the job and its history as they were, when nothing was deleted (message 570 with
    // warn) or the selection cannot be used (message 631).
    bool DeleteModelInsideOutsideVectors(bool outside, bool warn);
    // With rebuild: the composite made again at the working grid and rendered (false when it
    // cannot be made); else with placement the composite's place updated and rendered. The 3D
    // view then zooms to fit.
    bool ShowComposite3dView(bool rebuild, bool placement);
    // The composite's interpolated height at (x, y); 9999999 and false without a model manager, a
    // composite, or a height there.
    bool GetCompositeHeightAt(double x, double y, double& height);
    // The commands: sculpt (33182), smooth (33227), bake (33332), split (33341), delete inside and
    // outside (33196, 33197), the transparent composite (33188), the working model preview (33219)
    // and emboss (33689).
    void OnNewComponent();
    void OnSmoothComponent();
    void CreateBakedComponent();
    void OnSplitComponent();
    void OnDeleteModelInside() { DeleteModelInsideOutsideVectors(false, true); }
    void OnDeleteModelOutside() { DeleteModelInsideOutsideVectors(true, true); }
    void OnToggleTransparentModel();
    void OnToggleReliefIn2DView();
    void OnEmbossComponent();
    // The process-wide working model preview flag, on at start.
    bool IsWorkingPreviewOn() const override;
    static void SetWorkingPreviewOn(bool on);
    // The 3D view's clicks at a client pixel with the mouse-key flags: whether the view may go on
    // with its own handling of the click.
    bool OnView3dLButtonDown(unsigned flags, const utPixelPoint& point);
    bool OnView3dRButtonDown(unsigned flags, const utPixelPoint& point);

    // -- Components from depth-camera frames (KorvaneCadDocDepthFrames.cpp).

    // Message: the height grid of a frame could not be made ("%s" takes the number of pixels).
    static constexpr unsigned TextFrameGridNotMade = 847;
    // The frame as a new component with this name, its 2D preview and one undo record, or none.
    // The grid has the frame's pixels as cells, resolution pixels per inch (a millimetre job
    // divides it by 25.4), mirrored left to right with the top row on top. Raw values of 1085 and
    // more (2047 among them) have no reading; the others become distances in the job's units,
    // inverted so that the nearest point stands highest and the farthest lies at 0; the four
    // corners take the middle height (0.5 without any reading) so that the component keeps the
    // frame's size. It merges by keeping the higher height. None, nothing shown, for no frame, a
    // frame whose sample count is not width x height, an empty name or a resolution that is not a
    // positive number; message 847 and none when the grid cannot be made; none when the model
    // manager refuses it (its data spans one column or row).
    cmInstanceNode* CreateComponentFromDepthFrame(const KinectDepthData* frame, float resolution,
                                                  const std::string& name);
    // The same for a colour picture: darker pixels give larger values, spread over 0 to
    // reliefDepth (job units) unless every pixel has one value, then inverted, so that the
    // brightest pixel stands highest; it adds to what lies below. Also none, nothing shown, for a
    // relief depth that is not a number or too large to spread the values over.
    cmInstanceNode* CreateComponentFromColourImage(const KinectImageData* frame, float resolution,
                                                   const std::string& name, float reliefDepth);

    // -- SVG, SketchUp, greyscale picture and height-map imports (KorvaneCadDocSvg.cpp,
    // KorvaneCadDocImages.cpp; the SketchUp import in KorvaneCadDocFile.cpp).
    //
    // The readers above: ImportImageAsComponent makes a component of the picture's grey levels
    // (its highest grey 2% of the mean side above its lowest; with clearBackground the border
    // region of the corners' shared grey left without height), telling the user why it fails.
    // ImportHeightMapFile makes one of the relief the 3D view's reader gives (rlfHeightMapReader.h),
    // heights of 0 without data while Ctrl is held; false without a model manager, a reader or a
    // relief with heights. ImportModelFileStub stands for an importer code with no reader behind
    // it: it shows "Format Not Implemented" and answers false, so its caller adds no message.

    // The SVG drawing's layer groups as layers of the job, in one undo step (500) that records
    // their creation only with withUndo; a label naming a layer of the job creates none. No
    // geometry is read: the box (when given) is left unset, and a drawing that has some tells the
    // user only its layers were taken. "Failed to import data" and false for a file that cannot be
    // read, is not XML or has no root element "svg".
    bool ImportSvgFile(const std::string& path, geBox2* extents, bool withUndo);
    // The SketchUp import with the name (none: the model's own); SketchUp files cannot be read here.
    bool ImportSketchUpFile(const std::string& path, const std::string* name, geBox2& extents);

    // -- Vector imports and selection checks (KorvaneCadDocVectorImport.cpp).

    // Messages: the PostScript reader's error (with its text), no vectors in the file, objects
    // left without tabs (with their count), the question to convert text first, and the
    // questions on degenerate and duplicate vectors (815 duplicates; 816 and 817 zero-area with
    // an object of mixed open and closed vectors, without and with duplicates; 818 and 819
    // zero-area otherwise). Layer names: an interactive import's, and one per page. The drawing
    // importer's question whether to read a damaged drawing again, recovering what it can. The
    // undo name of an import.
    static constexpr unsigned TextReaderError = 162, TextNoVectorsInFile = 163, TextTabsFailed = 346;
    static constexpr unsigned TextConvertTextForTabs = 362, TextImportLayer = 469, TextPageLayer = 531;
    static constexpr unsigned TextDrawingImporter = 714;
    static constexpr unsigned TextDuplicateVectors = 815, TextZeroAreaMixed = 816, TextZeroAreaMixedDuplicates = 817;
    static constexpr unsigned TextZeroArea = 818, TextZeroAreaDuplicates = 819;
    static constexpr int UndoImport = 500;
    static constexpr const char* kImportFailedMessage = "Failed to import data";
    // The tabs form's settings: with a spacing above 0 the count follows the vector's length,
    // at least count and at most maximum (when above 0); else exactly count.
    struct TabSettings {
        double spacing = 0.0;
        int count = 0;
        int maximum = 0;
        bool startAtStart = false;
    };

    // A PostScript, EPS, AI or PDF file's vectors. With a layer name the import is interactive:
    // one undo step (500), onto a new layer named text 469 + " - " + the name, or one layer per
    // page for files of 2 to 199 pages. Without one the vectors go straight into the active layer
    // (or per page). The bounds take the vectors' extents and the group their GUIDs, when given.
    // Message 162 or 163 and false when the file gives no vectors.
    bool ImportPostScriptFile(const std::string& path, const std::string* layerName, geBox2* bounds,
                              keEntityGroup* group);
    // A DXF file's layers: those named like a layer of the job go into it, the others join the
    // job. With undo one step (500) that selects what came in. DWG files: their message, false.
    bool ImportDxfDwgFile(const std::string& path, geBox2* bounds, bool withUndo);
    // The contours of the group's objects joined at the joining tolerance, with closed contours
    // of no area and duplicates (within 0.05 mm) dropped when asked; allClosed is cleared when
    // an open contour came. With warn the user is told of nothing to work on (102) and asked
    // whether to go on when anything was dropped. None when nothing is left or the user cancels.
    std::unique_ptr<kdContourGroup> ContoursFromGroup(keEntityGroup* group, bool* allClosed, bool warn,
                                                      bool dropZeroArea, bool dropDuplicates);
    // The question on dropped vectors (OK and Cancel); true to go on, and at once when both
    // counts are 0.
    bool WarnOpenVectors(int zeroAreaCount, int duplicateCount, int contourCount);
    // Tabs on every selected vector (text blocks converted first when the user agrees); 346 with
    // the count of objects that got none. Whether any vector received tabs.
    bool AddTabsToSelection(const TabSettings& settings);

    // -- Merging jobs and components from jobs (KorvaneCadDocMerge.cpp).

    // Undo name of a component taken from a job.
    static constexpr int UndoComponentFromJob = 618;
    // The vectors of another job file into this job's layers (by name; missing layers made), as
    // one undo step (500), scaled to this job's units and centred on the material when they lie
    // off it. The other job's document data is read apart and discarded: this job's parameters,
    // guide lines and snap grid stay. The objects go in through the paste logic, never through
    // the system clipboard. extents (when given) takes their box; without keepSelection the
    // selection is emptied. False, nothing changed, when the file gives no vectors.
    bool ImportJobVectors(const std::string& path, geBox2* extents, bool keepSelection);
    // The other job's composite relief (in this job's units, cropped to its data and widened by
    // 2 cells) as a new master model node of combine mode Add, or none: after the numbered error
    // of a damaged file, and quietly for a job whose composite holds no data.
    std::unique_ptr<cmModelNode> ReadJobAsComponent(const std::string& path, const std::string& componentName);

    // -- Clipboard, deletion and bitmap objects (KorvaneCadDocClipboard.cpp).

    // Messages: the clipboard refused a copy, it could not be opened to paste, an image file did
    // not load. Undo names: a paste, a cut, a deletion of the selection, a deletion with
    // components, a bitmap added, a paste with components.
    static constexpr unsigned TextClipboardRefused = 321, TextClipboardBusy = 323, TextImageNotLoaded = 415;
    static constexpr int UndoPaste = 322, UndoCut = 324, UndoDeleteSelection = 326, UndoDelete = 345;
    static constexpr int UndoAddBitmap = 416, UndoPasteComponents = 620;
    // The block's version, the name the program's format is registered under, the name of a
    // bitmap pasted from the clipboard and the start of script text.
    static constexpr int32_t ClipboardVersion = 2;
    static constexpr const char* ClipboardFormatName = "Calvora Drawing Objects";
    static constexpr const char* ClipboardBitmapName = "FromClipboard";
    static constexpr const char* ScriptMarker = "-- KORVANE LUA SCRIPT";

    // The id of the program's clipboard format, registered on first use.
    static uint16_t GetClipboardFormat();
    // The clipboard holds text that starts with the script marker.
    static bool IsScriptOnClipboard();
    // Paste has something to take: the program's format, a bitmap, or script text.
    static bool IsClipboardPasteAvailable();
    // The objects (and the components of the previews among them) in the program's format on the
    // clipboard. False, nothing changed, for none, an empty list or no view; false when writing
    // fails; message 321 and false when the clipboard refuses the block.
    bool CopyToClipboard(const kcCadObjectList* objects);
    // The selection without toolpath outlines; false when nothing is left or without a view.
    bool CopySelection();
    bool CopyObject(kcCadObject* object);
    // The selection deleted with one undo record (326); box takes its extents, unset when
    // nothing went. A component preview leaves its component in the job.
    void DeleteSelection(geBox2* box);
    // The delete command's body: one step (345) that takes the selected previews' components
    // (withComponents) and the selected objects.
    void DeleteSelectionWithComponents(bool withComponents);
    // The paste: a bitmap on the clipboard, else the program's format, pasted whole with one
    // undo record or not at all (false). ownLayers: objects back onto the layers they came
    // from; showLayer: a hidden active layer is shown once the data has been read.
    bool DoEditPaste(bool ownLayers, bool showLayer);
    // The whole image as a bitmap object on the bitmap layer (made visible), sized by its
    // resolution, scaled down to fit the material block and centred on it; without a material
    // size at its natural size with its lower-left corner at the origin. With undo (416).
    kcCadBitmap* AddBitmapObject(std::unique_ptr<KorvaneImage> image, const std::string& name);
    // An image file as a bitmap object named by the path, moved to centre when set, then alone
    // in the selection when select; message 415 and false when it does not load.
    bool AddBitmapFromFile(const std::string& path, bool select, const gePoint2& centre);
    // The command bodies of Copy, Cut, Paste and Delete.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditDelete();

    // -- Alignment, centring, spacing and mirroring (KorvaneCadDocAlign.cpp).

    // Undo name of the moves.
    static constexpr unsigned TextAlign = 319;
    // The reference of AlignSelection: the material box, the first or the last selected object.
    enum AlignReference : int { AlignToMaterial = 0, AlignToFirst = 1, AlignToLast = 2 };
    // The XY extent of the material block; false, the box left unset, when the block has no size.
    bool GetMaterialExtents(geBox2& box) const;
    // The union of the extents of every object on the layers that are not system layers.
    void GetVectorExtents(geBox2& box);
    // Moves the selection so that the centre of its extents lies on the material's centre in the
    // chosen axes, as one undoable step. Nothing for an empty selection or without a material size.
    void CentreSelectionOnMaterial(bool x, bool y);
    // Types 0 to 2 centre on the material (both axes, X, Y); 3 to 17 move the selected objects
    // against the reference, each by its own offset, or all by one offset with Shift held, in one
    // undoable step. Nothing while busy, with fewer than two objects for the object references,
    // or for another type. The reference object stays in the selection at its place.
    void AlignSelection(int type, int reference);
    // Spaces the objects of the GUIDs over the range, left to right (direction 12) or top down
    // (any other), with equal gaps, also before the first and after the last with endGaps. Each
    // object's move is appended to the matrices and, when given, its GUID to moved, in step; no
    // undo record is made. False, nothing moved, for no GUIDs, an unset range, or one object
    // without end gaps (no gap to share); unknown GUIDs and objects without extents are passed
    // over, so only moved pairs each matrix with its object.
    bool SpaceObjectsEvenly(const std::vector<GUID>& ids, int direction, const geBox2& range, bool endGaps,
                            std::vector<geMatrix3>& matrices, std::vector<GUID>* moved = nullptr);
    // Mirrors the objects about the edges of their union box (types 0 to 3, with a gap of the units
    // tolerance when asked), its or the material's centre (4, 5) or the line through a and b (6);
    // the matrix goes to out when given. No undo record is made. False for no GUIDs, an unknown
    // GUID, objects without extents, another type, or a and b within the units tolerance (6).
    bool MirrorObjects(const std::vector<GUID>& ids, int type, const gePoint2& a, const gePoint2& b, bool gap,
                       bool jobCentre, geMatrix3* out);
    // The commands: 32938 without the busy test, 32948, 33101 and 33102 refusing while busy, the
    // alignments against the last selected object.
    void OnCentreOnMaterial();
    void OnCentreOnMaterialBoth();
    void OnCentreOnMaterialX();
    void OnCentreOnMaterialY();
    template <int Type> void OnAlignSelection() { AlignSelection(Type, AlignToLast); }

    // -- Selection, layers, guide lines and dimensions (KorvaneCadDocSelection.cpp).

    // Undo names of the layer merge, the layer deletion and the dimensions; messages for no open
    // or empty vectors, the last ordinary layer and no duplicates.
    static constexpr unsigned TextMergeLayers = 940, TextDeleteLayer = 458, TextAddDimension = 924;
    static constexpr unsigned TextNoOpenVectors = 223, TextLastLayer = 456, TextNoDuplicates = 4004;
    // The style and placement of a dimension as the dimensioning tool passes them.
    struct DimensionStyle {
        const txtAutoLayoutData* settings = nullptr;
        int precision = 2;
        double gap = 0.0;
        double arrowWidth = 0.0;
        double arrowLength = 0.0;
    };

    // Selects every candidate (visible, unlocked layers, the active sheet; no bitmaps, toolpath
    // previews or active component previews) in place of the selection; text blocks, groups and
    // toolpath outlines only when asked.
    void SelectAll(bool textBlocks, bool groups, bool toolpathOutlines);
    // Adds the objects of the layer on the active sheet (no bitmaps or toolpath outlines) to the
    // selection, in place of it unless Shift is held; hidden or locked layers add nothing.
    // Nothing while busy or for none.
    void SelectLayerObjects(kcCadLayer* layer);
    // Drops the selected objects that refuse the transform kind; how many went.
    int FilterSelection(uint32_t transformKind);
    // Moves the objects of the visible layers into the active layer, as one undoable step.
    void MergeVisibleLayers();
    // Deletes the layer as one undoable step, asking first whether its objects move to another
    // layer or go with it. False (message 456) for the last ordinary layer unless it is the bitmap
    // layer, and when the question is cancelled.
    bool DeleteLayer(kcCadLayer* layer);
    // Files the object into the layer of that name (made when missing; the active layer for an
    // empty name), shown, as one undoable step. False, the object destroyed, for none or when no
    // layer results.
    bool AddObjectToNamedLayer(std::unique_ptr<kcCadObject> object, std::string_view layerName);
    // Dimensions filed into the named layer; false (nothing made) when the builder refuses.
    bool AddLinearDimension(int32_t kind, const gePoint2& first, const gePoint2& second, const DimensionStyle& style,
                            std::string_view layerName);
    // Of the arc at spanIndex of the vector of that GUID, which must be a kcCadContour.
    bool AddArcDimension(const GUID& vectorId, int spanIndex, const DimensionStyle& style, std::string_view layerName);
    bool AddAngleDimension(const gePoint2& vertex, const gePoint2& first, const gePoint2& second,
                           const DimensionStyle& style, std::string_view layerName);
    // Guide lines through the point at 0 or 90 degrees, the view redrawn; none without a guide
    // manager. No undo is kept for guides.
    kcIGuideLine* AddHorizontalGuide(kcICadView* view, const gePoint2& point);
    kcIGuideLine* AddVerticalGuide(kcICadView* view, const gePoint2& point);
    bool AddGuide(std::unique_ptr<kcIGuideLine> guide, kcICadView* view, bool redraw);
    // The guide nearest to the point within the view's pick tolerance (the 2D view's when none is
    // given); none while guides are hidden.
    kcIGuideLine* FindGuideAt(kcICadView* view, const gePoint2& point);
    bool RemoveGuide(kcICadView* view, kcIGuideLine* guide, bool redraw);
    // The guide FindGuideAt finds there removed and the view redrawn; false when there is none.
    bool DeleteGuideAt(kcICadView* view, const gePoint2& point);
    // The commands.
    void OnSelectAll();
    void OnSelectOpenVectors();
    void OnSelectDuplicates();
    void OnClearSelection();
    void SelectActiveLayerObjects();
    void OnShowGuideLines();
    void OnDeleteGuideLines();
    void OnSelectByGeometry();
    void OnActivateSelectionLayer();

    // The program-wide toolpath manager, or the one the job was made with.
    mcToolpathManager& GetToolpathManager() const { return *m_manager; }

private:
    void ShowPreviewState(cmObjectNode* node, bool shown);

    // -- The seams the open job fills (KorvaneCadDocSeams.cpp).
    // Makes this the active document of the drawing, the components, the toolpaths and the
    // shapes, with their look-ups into it, and serves a stand-in material block as the job's while
    // no shell holds one.
    void FillDocumentSeams();
    // Takes out what FillDocumentSeams filled, while this is still the active document.
    void ClearDocumentSeams();
    // The job's material block while no shell holds one (the application object does in the
    // program): one for the program, a fresh block for each job that serves it.
    static mcMaterialBlock& StandInBlock();
    bool m_servesBlock = false;

    kcCadLayerManager m_layers;
    std::unique_ptr<KorvaneModelManager> m_modelManager;
    std::unique_ptr<mcDrawableMaterialBlock> m_flatMaterial;
    std::unique_ptr<mcDrawableWrappedMaterialBlock> m_rotaryMaterial;
    std::unique_ptr<SerialObject> m_guideObject;
    kcIGuideLines* m_guides = nullptr;
    std::unique_ptr<SerialObject> m_gridObject;
    kcISnapGrid* m_grid = nullptr;
    kcCadToolList m_tools;
    kcSelectionList m_selection;
    umUndoRedoManager m_undo;
    std::string m_undoText, m_redoText, m_undoNamedText, m_redoNamedText;
    bool m_outlineImage = true;
    bool m_closing = false;
    utPixelRect m_noteRect{-1, -1, -1, -1};
    bool m_importedExtents = false;
    std::vector<kcdDrawDocEventCB*> m_callbacks; // oldest registration first

    std::vector<kcICadView*> m_views;
    k3dIDocumentView* m_3dView = nullptr;
    mcToolpathManager* m_manager;
    bool m_modified = false;
    std::string m_title;
    std::string m_path;
    std::string m_lastError;

    // -- Commands.
    bool OpenFormById(int id);
    bool OpenForm(const kcdFormOpener& opener, kcFormArguments& arguments, bool paneShown);
    void OpenModelGridForm(const kcdFormOpener& opener, bool workingRelief, unsigned message);
    void StepHistory(bool undo);
    bool m_savePaneLayout = true;

    // -- Conversions, Booleans and grouping.
    // A Boolean's result in place of the selection, as one step of the name.
    bool ReplaceSelectionByResult(std::unique_ptr<kdContourGroup> result, const kdContourGroup& reference,
                                  double tolerance, int undoName, const geBox2& oldExtents);
    // The sources replaced by vectors of their outlines (envelopes' refitted) that become the
    // selection, as one step; false for none.
    bool ReplaceByOutlines(const std::vector<kcCadObject*>& sources);
    // The selection deleted with one record of the deletion's name; box takes its extents.
    void EraseSelection(geBox2* box);
    // What deleting and erasing the selection share: one delete record of the name, then each
    // object out of the selection (the monitors told of each, or once at the end) and deleted,
    // a component preview leaving its component in the job. Answers the objects' extents.
    geBox2 DestroySelectedObjects(int undoName, bool notifyEach);
    // The selected objects' state, for undo to select them again (nothing for an empty selection).
    void PushSelectionRecord(int undoName);
    // Puts a made vector in place of the selected ones as one step (close, join).
    bool ReplaceSelectionByVector(std::unique_ptr<kcCadContour> made, const GUID& layerId, int undoName);
    // Each vector replaced by its extended copy on the vector's own layer, one step.
    bool ReplaceByExtended(std::vector<std::pair<kcCadObject*, std::unique_ptr<kcCadContour>>> pairs);
    void JoinCommand(int mode);
    void CloseCommand(int mode);

    // Clipboard, deletion and bitmap objects.
    bool PasteOwnFormat(const std::vector<uint8_t>& block, bool ownLayers, bool showLayer);

    // -- Alignment and selection.
    bool IsBusyForCommands() const;
    // Moves one object as one record of an open batch (or alone).
    void TransformObjectWithUndo(kcCadObject* object, const geMatrix3& matrix, unsigned nameId);
    geBox2 UnionOfExtents(const std::vector<kcCadObject*>& objects) const;
    std::vector<kcCadObject*> FindObjects(const std::vector<GUID>& ids) const;
    bool IsSelectionCandidate(kcCadObject* object, const kcCadLayer& layer) const;
    void RefreshSelection();
    kcIGuideLine* AddGuideThrough(kcICadView* view, const gePoint2& point, double angle);

    // -- Vector imports and merging.
    // The PostScript reader's contours onto their layers (one, or one per page); with a layer
    // name as one undo step. False when a page finds no layer at all.
    bool PlaceImportedContours(std::unique_ptr<kdContourGroup> contours, int pageCount, const std::string* layerName,
                               keEntityGroup* group);
    // The drawing importer's layers taken into the job (merged by name).
    bool TakeImportedLayers(kcCadLayerManager& imported, geBox2* bounds, bool withUndo);
    // The paste's second half, for objects read from the clipboard's block or taken from
    // another job (the list must own them; nodes are the components that came with them, already
    // in the tree; dataMetric the units they are in): new GUIDs, into the layers, one undo record,
    // selected. False, nothing pasted, for an empty list or when the layers refuse them.
    bool PasteObjects(std::unique_ptr<kcCadObjectList> objects, const std::vector<cmObjectNode*>& nodes,
                      bool dataMetric, bool ownLayers, bool showLayer);
    // PasteObjects with the list's objects already listed, in its order.
    bool PasteListed(std::unique_ptr<kcCadObjectList> objects, const std::vector<kcCadObject*>& listed,
                     const std::vector<cmObjectNode*>& nodes, bool dataMetric, bool ownLayers, bool showLayer);
};
