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
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/cmJobDocument.h"
#include "components/cmModelTree.h"
#include "document/kcCadTool.h"
#include "document/umUndoRedoManager.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpathManager.h"

class KorvaneModelManager;
class SerialObject;
class k3dIDocumentView;
class kcICadView;
class kcICommandState;
class kcIGuideLine;
class kcIGuideLines;
class kcISnapGrid;
class kcRotationHandleMonitor;
struct kcFormArguments;
struct kcdFormOpener;
class kcdDrawDocEventCB;
class keEntityGroup;
class mcDrawableMaterialBlock;
class mcDrawableWrappedMaterialBlock;
class txtAutoLayoutData;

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
    void Set3dView(k3dIDocumentView* view) { m_3dView = view; }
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
    // The node's 2D preview: among the selected previews, else by its preview id in the layers.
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
    // object's move is appended to the matrices; no undo record is made. False for no GUIDs or
    // an unset range; unknown GUIDs are passed over.
    bool SpaceObjectsEvenly(const std::vector<GUID>& ids, int direction, const geBox2& range, bool endGaps,
                            std::vector<geMatrix3>& matrices);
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
    // The layer of the group's first object; unless firstOnly, only when it holds them all.
    kcCadLayer* GetEntityGroupLayer(keEntityGroup* group, bool firstOnly);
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
    kcIGuideLine* FindGuideNear(kcICadView* view, const gePoint2& point);
    bool RemoveGuide(kcICadView* view, kcIGuideLine* guide, bool redraw);
    bool RemoveGuideNear(kcICadView* view, const gePoint2& point);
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
    void RestoreActiveDocuments();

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

    // -- Alignment and selection.
    bool IsBusyForCommands() const;
    // Moves one object as one record of an open batch (or alone).
    void TransformObjectWithUndo(kcCadObject* object, const geMatrix3& matrix, unsigned nameId);
    geBox2 UnionOfExtents(const std::vector<kcCadObject*>& objects) const;
    std::vector<kcCadObject*> FindObjects(const std::vector<GUID>& ids) const;
    bool IsSelectionCandidate(kcCadObject* object, const kcCadLayer& layer) const;
    void RefreshSelection();
    kcIGuideLine* AddGuideThrough(kcICadView* view, const gePoint2& point, double angle);
};
