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
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/cmJobDocument.h"
#include "components/cmModelTree.h"
#include "document/kcCadTool.h"
#include "document/umUndoRedoManager.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpathManager.h"

class KorvaneImage;
class KorvaneModelManager;
class SerialObject;
class kcCadBitmap;
class k3dIDocumentView;
class kcICadView;
class kcIGuideLines;
class kcISnapGrid;
class kcdDrawDocEventCB;
class mcDrawableMaterialBlock;
class mcDrawableWrappedMaterialBlock;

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

    // Clipboard, deletion and bitmap objects.
    bool IsSculptingShown();
    bool PasteOwnFormat(const std::vector<uint8_t>& block, bool ownLayers, bool showLayer);
};
