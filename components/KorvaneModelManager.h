#pragma once
// KorvaneModelManager: the job's component tree together with the reliefs it shows. The
// composite relief holds the combined heights of every visible component over the material
// block; beside it the base texture takes the colours the render writes, the display texture
// shows them with the selection tint, and the colour-owner map records which top-level component
// set each cell. The four exist together, all of the composite's columns x rows.
//
// Updates render the whole tree into the composite. A cmCompositeUpdateLock defers them: while a
// lock is held an update only notes that one is wanted, and the outermost lock's release renders
// once. Everything here runs on the user-interface thread and does nothing without an active
// document (cmJobDocument.h).
//
// Beside the composite (KorvaneModelManagerReliefs.cpp) lie the grids that modelling and
// simulation work on: the working relief over the material block at the job's model resolution,
// made together with the edit base (its layout, the heights of the component under edit) and the
// edit snapshot (the edit base's heights when made, for undo); a preview overlay that a modelling
// form lends while it previews, combined over the edit base by its mode; the bitmap that shows the
// edit base in the 2D view; the simulation relief that toolpath simulation cuts into, with a
// snapshot of it. Every cell without data holds 9999999.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/cmCombineMode.h"
#include "components/cmModelTree.h"
#include "foundation/services/kcAppMonitor.h"

class KorvaneImage;
class cmActiveComponentNode;
class cmClipartData;
class cmDistortedInstanceNode;
class kcCadObject;
class k3dColourSetterMap;
class kcCadObject;
class kcCadObjectList;
class IKorvaneCadDocument;
class kcCadBitmap;
class kdContour;
struct utMonoBitmap;
class k3dTextureImage;
class rlfDrawableRelief;

class KorvaneModelManager : public cmModelTree {
    CALVORA_DECLARE_SERIAL(KorvaneModelManager)
public:
    // The colour where no material picture is set: red 200, green 200, blue 20.
    static constexpr uint32_t DefaultMaterialColour = 0x14C8C8;
    // The tint of selected components' cells, blended half way: red 200, green 0, blue 0.
    static constexpr uint32_t SelectionTint = 0x0000C8;
    // The colour a selected component's cell shows: each channel half way from colour's to
    // SelectionTint's, halves rounded up (top byte 0).
    static uint32_t TintColour(uint32_t colour);
    static constexpr float HighlightOn = 0.4f;

    KorvaneModelManager();
    // Takes the reliefs out of the display list and deletes them, then the tree.
    ~KorvaneModelManager() override;

    // The tree's handler, then the selection colours unless a lock is held.
    void OnNodeSelectionChanged(const GUID& id, bool selected) override;
    // The tree's handler, then the bounds and a full update.
    void OnNodeVisibilityChanged(const GUID& id, bool visible) override;
    // The edit base, made when first asked for as a blank clone of the working relief, which is
    // made first when missing (none without a job).
    cmMeshModel* GetEditBaseRelief() override;
    cmMeshModel* GetPreviewOverlay() override { return m_previewOverlay; }
    int32_t GetPreviewOverlayMode() const override { return m_previewOverlayMode; }

    // -- The archive forms (KorvaneModelManagerArchive.cpp).

    // The tree's record, then version 5: the composite and working reliefs as objects, the model
    // Z base, the texture file name and the default colour. Versions 1 to 5 are read (version 2
    // kept master entries here); a newer one throws "KorvaneModelManager::Serialize - wrong
    // version". After loading, the edit base and its snapshot follow the working relief, and
    // top-level components without a height range compute it over the working relief's grid.
    void Serialize(Archive& ar) override;
    // The copy form of the components of the component previews among objects, with the master
    // models their instances use. A master missing from the tree writes an empty record.
    void WriteComponentDataToArchive(Archive& ar, const std::vector<kcCadObject*>& objects);
    // Pastes a copy form into the tree: the components under new ids, each after the component
    // it was copied from when that is still here; the pasted previews among pasted take the new
    // ids. Masters already in the tree are shared unless keepDuplicateMasters, which adds them
    // again under new ids. Metric data in an inch job (and inch data in a metric job) is scaled
    // into the job's units when previews came with it. Throws
    // "KorvaneModelManager::ReadComponentDataFromArchive - wrong version" and "... - invalid
    // master model count"; whatever was read before an error stays with the caller's lists.
    void ReadComponentDataFromArchive(Archive& ar, const std::vector<kcCadObject*>& pasted, bool keepDuplicateMasters,
                                      std::vector<cmObjectNode*>& addedNodes, std::vector<cmObjectNode*>& addedMasters);

    // -- The composite relief.

    // (Re)creates the composite over the material block (the working relief's columns and rows
    // when there is one, else the default simulation grid), its two textures and the owner map,
    // and puts it in the display list. False, with the program's message and nothing left, when
    // it cannot be made.
    bool CreateCompositeModel(bool open3dView);
    // Every composite cell without height, the textures set up again.
    void ClearCompositeModel();
    // The material picture (or the default colour) tiled over both textures; owner map cleared
    // unless resetOwners is false (a map just made holds no owner).
    void SetupTextures(bool resetOwners = true);
    // Renders every component into the composite, with the selection tint and the Z multiplier.
    // While a lock is held: only marks the update pending (true). False while an update runs,
    // without an active document, or when the composite cannot be made.
    bool UpdateCompositeModel(bool open3dView, bool showProgress);
    // The same after the top-level components of those GUIDs joined the tree (a paste): only the
    // rows their bounds reach render again, and the owner cells elsewhere take the components'
    // new places; the cells come out as a full update's. A full update where the composite is
    // not known to show the tree as it was before (KorvaneModelManagerRegion.cpp).
    bool UpdateCompositeModelForAdded(const std::vector<GUID>& added, bool open3dView, bool showProgress);
    // Marks the cells of selected top-level components and blends the display texture toward the
    // tint there; no height changes. False without the owner map or an active document.
    bool UpdateSelectionColours(bool redraw);

    // The composite shows the material block as it stands now (its box from the job's block
    // info) while it holds no height, so that an empty job's 3D view shows its block in the
    // material's colours; the 3D view draws it again. Runs with every composite update and after
    // every change of the job setup.
    void ShowMaterialPlate();

    void SetTextureFileName(const std::string& name);
    const std::string& GetTextureFileName() const { return m_textureFileName; }
    void SetDefaultColour(uint32_t colour);
    uint32_t GetDefaultColour() const { return m_defaultColour; }
    // A value outside (0, 1000] becomes 1; used at the next update, where 1 and 1000 leave the
    // rendered heights as they are.
    bool SetZMultiplier(float multiplier);
    float GetZMultiplier() const { return m_zMultiplier; }
    void SetReliefHighlight(bool on);
    bool GetReliefHighlight() const { return m_reliefHighlight; }
    void SetSelectionHighlight(bool on) { m_selectionHighlight = on; }
    bool GetSelectionHighlight() const { return m_selectionHighlight; }
    // The tree's height range over the composite's cells; both 9999999 first, false without a
    // composite.
    bool GetCompositeZRange(float& minimum, float& maximum, bool includedOnly);
    // The root's shaded picture of the job, textured by the material, for the job file's preview.
    std::unique_ptr<KorvaneImage> RenderPreviewImage(int size, int margin, bool useCompositeBounds);
    // At document close: every node and master model goes.
    void ClearModel();

    // -- The working and simulation reliefs (KorvaneModelManagerReliefs.cpp). Without an active
    // document they answer false or none.

    // Cell budgets of the model resolution levels 0 to 4: 1,000,000 doubling up to 16,000,000
    // (levels beyond the ends take the end's budget).
    static int GetModelResolutionCellCount(int level);
    // The level a relief of that many cells reads back as: 0 below 1,500,000, 1 below 3,000,000,
    // 2 below 6,000,000, 3 below 12,000,000, else 4.
    static int GetModelResolutionLevel(int cellCount);
    // The level of the working relief's cells, 0 without one.
    int GetWorkingResolutionLevel() const;
    // Remakes the working relief at the count limited to 50,000 .. 16,000,000 cells.
    void SetWorkingResolution(int cellCount);
    // Remakes the working relief, the edit base and its snapshot over the material block at the
    // budget (0: the simulation quality's), then the composite at that layout (rendered again
    // when update is set and the old one held data) and the working preview. False, with the
    // program's message and nothing left, when the relief cannot be made.
    bool CreateWorkingModel(int cellCount, bool update, bool open3dView);
    // The working relief, made when missing.
    rlfDrawableRelief* GetWorkingModel();
    // Every working cell without data, then a full update.
    void ClearWorkingModel();
    // Renders the components marked included into the working relief, over what it holds.
    bool RenderWorkingModel();
    // After the material block changed size: the working relief is made again at its level and,
    // with resample, takes the old heights stretched over the new block, scaled by the mean of the
    // two size ratios.
    bool RebuildWorkingModel(bool resample);
    // After the material block moved: every relief to the block's corner, the preview made again.
    bool RepositionReliefs();
    // The form's overlay (not owned; none clears it) and its mode (-1 for none); the composite is
    // updated when the relief differs from the one held or when forced.
    void SetPreviewOverlay(cmMeshModel* relief, int32_t mode, bool force);
    // With an overlay, an edit base and a working relief: the working relief holding the edit base
    // with the overlay combined in. Otherwise the edit base.
    cmMeshModel* GetWorkingCombined();
    // The bitmap "Working Model Preview" of the combined grid, heights in shades of yellow over the
    // block, fade 120; false when there is no grid or it cannot be painted.
    bool CreateWorkingPreview();
    // The preview, made when missing and painted again when an update left it behind the grid;
    // none when it cannot be made.
    kcCadBitmap* GetWorkingPreview();
    // Paints the combined grid into the preview when the sizes still match (fade kept).
    void RefreshWorkingPreview();
    // Stores z; a composite whose Z base differs by more than 1e-7 moves there and is updated.
    void SetModelZBase(double z);
    // A new simulation relief of columns x rows over width x height at (x, y, zBase), filled at
    // the block's top surface and shown in the 3D view unless the composite is. False, with the
    // program's message, when it cannot be made.
    bool CreateSimulation(int columns, int rows, double width, double height, double x, double y, double zBase);
    // Copies the simulation relief's heights into its snapshot (made when missing or of another
    // size); false without a simulation relief.
    bool SnapshotSimulation();
    void DeleteSimulation();

    // -- Grid algorithms of the component operations (KorvaneModelManagerGrids.cpp). They need no
    // job.

    // A relief whose every cell is raised to the slope of the angle (in degrees, within (0, 65])
    // falling from the heights around it, cells beyond the relief's range left without data. None
    // for a missing, empty or flat relief, an angle outside the range, or a cancel.
    static std::unique_ptr<cmMeshModel> CreateDraftedModel(const cmMeshModel* relief, double angle);
    // Sets the bits of the mask (the relief's columns x rows) whose cell centres lie left of the
    // open contour, by the nearest point of its polyline. False for a missing argument, an empty
    // or closed contour, or a mask of another size.
    static bool RasteriseContourToMask(utMonoBitmap* mask, const cmMeshModel* relief, const kdContour* contour,
                                       utProgressBar* progress);

    // -- Creating, grouping and deleting components (KorvaneModelManagerComponents.cpp). They
    // need the active job document and its drawing (IKorvaneCadDocument.h) and answer none or
    // false without them; nothing is reported to the user here.

    // Text ids of the default names: a numbered component ("%d" takes the number), a component
    // of the working relief, a new group; and the suffixes of groups made by the group command
    // and for activating several components.
    static constexpr unsigned TextNumberedName = 780;
    static constexpr unsigned TextWorkingModelName = 556;
    static constexpr unsigned TextGroupName = 558;
    static constexpr unsigned TextGroupSuffix = 786;
    static constexpr unsigned TextActivationSuffix = 800;

    // A master of the relief's data, widened by 2 cells where the relief leaves room, and an
    // instance of it put after `after` or at the root's tail or head. None for a relief whose
    // data spans at most one column or row.
    cmInstanceNode* AddComponentFromRelief(cmMeshModel* relief, cmCombineMode mode, bool atTail,
                                           const std::string& name, bool restoreWorkingRelief,
                                           const cmObjectNode* after, bool makePreview, bool withUndo);
    // The same component from a relief that is going away: where the widened data is the whole
    // grid, the grid's heights become the master's without a copy (cmMeshModel::TakeSection).
    cmInstanceNode* AddComponentFromRelief(std::unique_ptr<cmMeshModel> relief, cmCombineMode mode, bool atTail,
                                           const std::string& name, bool restoreWorkingRelief,
                                           const cmObjectNode* after, bool makePreview, bool withUndo);
    // The same from a relief whose maker wrote every cell with a height and noted the range
    // (cmMeshModel::NoteWrittenRange): its data is the whole grid, found without a pass.
    cmInstanceNode* AddComponentFromWrittenRelief(std::unique_ptr<cmMeshModel> relief, cmCombineMode mode, bool atTail,
                                                  const std::string& name, bool makePreview, bool withUndo);
    // The working relief (made when missing) as a component named name or text 556, with
    // preview and undo.
    cmInstanceNode* CreateComponentFromWorkingModel(cmCombineMode mode, bool atTail, const std::string& name,
                                                    bool restoreWorkingRelief);
    // The package's top node, named name2, else name, else its own, put after `after` or at the
    // root's tail or head; its masters join the tree's (one of a GUID the tree has is dropped)
    // with the uses the package counts. None when the package has no node or the preview fails.
    cmObjectNode* AddComponentFromClipart(cmClipartData* data, const std::string& name, cmCombineMode mode, bool atTail,
                                          const std::string& name2, const cmObjectNode* after, bool makePreview);
    // An instance without master, not in the tree; the edit base is emptied for it.
    std::unique_ptr<cmInstanceNode> NewEmptyInstance(const std::string& name);
    // Text 780 with the first of 1 to 100 that no top-level component bears; empty when all are.
    std::string MakeUniqueComponentName() const;
    // The first top-level component of exactly that name; none for an empty name.
    cmObjectNode* FindTopComponentByName(const std::string& name) const;
    // The 2D object of the node on the active layer (made visible), linked both ways; a nil
    // previewId gives a fresh object GUID. None without an active layer or when a distorted
    // instance's distorter cannot be made.
    kcCadObject* CreatePreviewObject(cmObjectNode* node, IKorvaneCadDocument* document, const GUID& previewId);
    // Moves the top-level components of ids, in tree order, into a new group named after the
    // first (plus text suffixId unless the name holds it already) or text 558. The group goes
    // after `after`, in the place of the first component (keepPosition) or at the tail. The
    // composite is left to the caller.
    cmGroupNode* GroupComponentsWithIds(const std::vector<GUID>& ids, const GUID* after, bool keepPosition,
                                        unsigned suffixId);
    cmGroupNode* GroupSelectedComponents(unsigned suffixId, bool keepPosition);
    bool CanGroupSelection() const;
    // Puts the group's children in its place, each carrying the group's placement and Z scale,
    // with previews of their own; false for an object that shows no group.
    bool UnGroupComponent(const GUID& previewId);
    bool UnGroupSelectedComponents();
    bool CanUngroupSelection() const;
    // The group's children to the root's tail with its placement (Z scale left); false when the
    // id names no group.
    bool UnGroupForUndo(const GUID& groupId);
    // Takes the objects out of the drawing without touching their components: into an undo
    // record, or deleted. True when every object was found on a layer.
    bool DeletePreviewObjects(kcCadObjectList& objects, bool withUndo);
    // The top-level components of ids and their previews go. With undo the undo record keeps the
    // nodes; without it they are deleted.
    bool DeleteComponentsWithIds(std::vector<GUID> ids, bool withUndo);
    bool DeleteComponentWithId(const GUID& id, bool withUndo);
    // Keeps the ids of top-level components, in tree order; true when none was dropped.
    bool SortIdsInTreeOrder(std::vector<GUID>& ids) const;
    // Selects the component, then every top-level component between the first and last selected.
    void SelectComponentRange(const GUID& id);
    // Distorted instances rebuild their grids (a group asks its children); false at the first
    // that fails.
    static bool RebuildDistortedInstances(cmObjectNode* node);
    // The node's 2D preview. None for no node, the active component node and a node inside a
    // group. The selected preview that stands for the node comes first, and the node's preview
    // GUID is refreshed from it; else the component preview its preview GUID names. A GUID that
    // names an object that is no component preview is stale and cleared; one that names nothing
    // is kept, since a preview may be made again under it.
    static kcCadObject* FindComponentPreview(const cmObjectNode* node, IKorvaneCadDocument* document);
    // The box over which mask bit (c, r) stands for the relief's sample at CellToWorld(c, r).
    static geBox2 SampleCentredBox(const cmMeshModel& relief);

    // -- Baked copies and editable components (KorvaneModelManagerBaking.cpp).

    static constexpr unsigned TextComponentHidden = 793;
    static constexpr unsigned TextBakeGridFailed = 101;
    static constexpr unsigned TextAskToBake = 840;

    // The listed components rendered into one new component after the last of them (in the
    // working relief when it covers them, else in a grid of their extent at its cell size);
    // with replaceSources the sources go.
    cmObjectNode* CreateBakedCopyOfComponents(const std::vector<GUID>& ids, bool report, bool withUndo,
                                              bool replaceSources);
    cmObjectNode* CreateBakedCopyOfComponent(const GUID& id, bool report, bool withUndo, bool replaceSources);
    static constexpr unsigned TextAskToBakeForDistortion = 840;
    // A distorted instance of the component (groups baked when the user agrees, distorted
    // instances baked without asking) put after it, with its envelope distorter on the layer of
    // layerId (else the active layer), bent between the two contours when contour1 is given.
    // Nil ids are fresh ones. With deleteSource the source goes (with undo).
    bool DistortComponent(const GUID& id, const GUID& layerId, const GUID& newNodeId, const GUID& distorterId,
                          bool withUndo, bool select, const kdContour* contour1, const kdContour* contour2,
                          bool deleteSource);
    // The top-level component as an instance that can be edited, baked first (when the user
    // agrees) when it is a group, a distorted instance or, with bakeTiltAndFade, tilted or faded.
    cmInstanceNode* GetEditableComponent(const GUID& id, bool bakeTiltAndFade);
    // The GUID of one editable component made of the listed ones (grouped and baked when
    // several); nil on failure.
    GUID GroupComponentList(const std::vector<GUID>& ids, bool report);
    // Source heights with data copied into target where the mask bit (MSB first) is set (inside)
    // or clear; leftOut tells whether any were passed over. False for sizes that differ.
    static bool CopyMaskedHeights(cmMeshModel* target, const cmMeshModel* source, const utMonoBitmap* mask, bool inside,
                                  bool& leftOut);
    // The heights of grid whose mask bit (MSB first) is clear (outside) or set (not outside) taken
    // away, the cached range left to the caller. changed: whether any of them had a height (a NaN
    // counts); marked: whether the mask sets a bit of any cell. False, nothing changed, for a mask
    // of another size.
    static bool ClearMaskedHeights(cmMeshModel* grid, const utMonoBitmap* mask, bool outside, bool& changed,
                                   bool& marked);

    // -- The component under edit (KorvaneModelManagerActive.cpp). While a component is edited an
    // active node stands in its place in the tree and a stand-in object in its preview's place in
    // the drawing; the edit base holds its heights. They need the active job document and its
    // drawing and answer false or none without them.

    // Texts of the messages: a selection that describes no split, a split that leaves one part
    // empty, a component without heights over the block. Undo names of a split and of an edit.
    static constexpr unsigned TextSplitNeedsVectors = 782;
    static constexpr unsigned TextSplitOneSided = 783;
    static constexpr unsigned TextNothingToEdit = 837;
    static constexpr int UndoSplitComponent = 784;
    static constexpr int UndoEditComponent = 785;

    // The node of the fixed id, while one lives.
    cmActiveComponentNode* GetActiveComponentNode() const;
    // The id of the component under edit; nil and false when none is.
    bool GetActiveComponentId(GUID& id) const;
    // The heights of the component under edit: the edit base.
    cmMeshModel* GetActiveComponentModel();
    // Makes the top-level component the one under edit (baked first, when the user agrees, if it
    // cannot be edited as it is); one already under edit is finished with its changes kept. True
    // at once for the component already under edit; text 837 when it has no heights to edit.
    // With callerJudgesChange the edit takes no digest of its heights: it counts as changed only
    // when the caller marks it so (cmActiveComponentNode::SetModified).
    bool ActivateComponent(const GUID& id, bool bakeTiltAndFade, bool callerJudgesChange = false);
    // Ends the edit: without commit or change the component goes back as it was; otherwise a
    // component made of the edit base replaces it under its id, with undo. With reactivate
    // (which only acts on kept changes) the new component is under edit again.
    bool DeactivateComponent(bool reactivate, bool commit);
    // What the modelling forms call when they close: the monitors hear of it and the edit ends.
    // True when nothing was under edit.
    bool FinishComponentEditing(bool commit);
    // An undo step of the cells where the edit base now differs from the edit snapshot; false
    // when none differs or the sizes disagree. The form then calls SyncEditSnapshot.
    bool RecordActiveEdit(int nameId);
    bool SyncEditSnapshot();
    // The component's own preview, in the stand-in's place, and the stand-in gone. True.
    bool RestoreComponentPreview(cmObjectNode* component, cmActiveComponentNode* active);
    // Deletes the stand-in of the active node (none: every stand-in in the drawing). True.
    bool RemoveActivePreview(cmActiveComponentNode* active);
    // Splits the component under edit by the selected vectors: one open vector (cells on its
    // left form " - A"), or closed ones (cells inside form " - A"); the rest forms " - B". Texts
    // 782 and 783 when the selection does not split it.
    bool SplitActiveComponent();

    rlfDrawableRelief* GetCompositeRelief() const { return m_compositeRelief.get(); }
    k3dTextureImage* GetDisplayTexture() const { return m_displayTexture.get(); }
    // The base picture, made when first asked for after a composite was made (see MakeBaseTexture).
    k3dTextureImage* GetBaseTexture() { return MakeBaseTexture(); }
    k3dTextureImage* GetMaterialTexture() const { return m_materialTexture.get(); }
    k3dColourSetterMap* GetColourOwnerMap() const { return m_colourOwnerMap.get(); }
    rlfDrawableRelief* GetWorkingRelief() const { return m_workingRelief.get(); }
    // The edit base's state before the edit in progress: a blank grid of the base's frame until
    // an edit syncs it, made when first asked for (most jobs are loaded and never edited); none
    // without a base.
    cmMeshModel* GetEditSnapshot();
    rlfDrawableRelief* GetSimulationRelief() const { return m_simulationRelief.get(); }
    cmMeshModel* GetSimulationSnapshot() const { return m_simulationSnapshot.get(); }
    double GetModelZBase() const { return m_modelZBase; }
    bool IsLockHeld() const { return m_lockHeld; }
    bool IsUpdatePending() const { return m_updatePending; }

private:
    friend class cmCompositeUpdateLock;

    // Both AddComponentFromRelief: the master's grid taken from the relief when it goes away.
    // Written: the relief's cells all hold heights and its range is noted.
    cmInstanceNode* AddReliefComponent(cmMeshModel* relief, bool reliefGoesAway, cmCombineMode mode, bool atTail,
                                       const std::string& name, bool restoreWorkingRelief, const cmObjectNode* after,
                                       bool makePreview, bool withUndo, bool written = false);
    void DeleteComposite();
    void DeleteWorkingModel();
    // The edit base and its snapshot, both blank, of the working relief's size: each is made
    // when first asked for.
    void CreateEditGrids();
    // The edit base, made as a blank clone of the working relief when missing; none without one.
    cmMeshModel* MakeEditBase();
    // The base picture, made from the display picture when it stands in for it; none without a
    // composite or when memory runs out.
    k3dTextureImage* MakeBaseTexture();
    // The picture a render paints the material and the components into: the base picture, or the
    // display picture standing in for it.
    k3dTextureImage* RenderTexture() const { return m_baseInDisplay ? m_displayTexture.get() : m_baseTexture.get(); }
    // The grid the working preview shows; blank for a base not made yet, when it is the working
    // relief, whose frame the base would have.
    cmMeshModel* GetPreviewGrid(bool& blank);
    // That grid painted into the image of its size (fresh: just made, every pixel 0).
    bool PaintWorkingPreview(cmMeshModel* grid, bool blank, KorvaneImage* image, bool fresh);
    void FillCompositeTextures(uint32_t colour);
    // Cells of the composite: the rows from firstRow up to endRow, in them the columns from
    // firstColumn up to endColumn.
    struct CellBlock {
        int firstRow, endRow, firstColumn, endColumn;
        // Above 0: the cells hold what the components before this top-level place make of them,
        // so the render continues from there; 0: they are cleared and rendered whole.
        size_t fromChild = 0;
    };
    // changed: cells to render again besides those the added components reach (the preview
    // overlay's, for an update of the overlay alone).
    bool UpdateComposite(const std::vector<GUID>* added, bool open3dView, bool showProgress,
                         const std::vector<CellBlock>* changed = nullptr);
    // Blocks of cells, apart from each other, that the added components' bounds reach (and the
    // changed ones) and, for each top-level place of the last render, its place now and the cells
    // its component can own (keptCells holds fewer when that cannot be told); false when only a
    // full update will do.
    bool PlanAddedCells(const std::vector<GUID>& added, std::vector<CellBlock>& blocks,
                        std::vector<uint16_t>& renumbering, std::vector<CellBlock>& keptCells,
                        const std::vector<CellBlock>* changed = nullptr) const;
    // The composite cells the preview overlay can change, as bands of rows that hold height with
    // the columns they span, a cell spare each side; none without an overlay or where the active
    // component does not show it. False when that cannot be told (the active component placed
    // below the root, or the root or the component moved): only a full update will do then.
    bool OverlayCells(std::vector<CellBlock>& cells) const;
    // Renders the blocks and gives the owners elsewhere their new places; with recolour, also
    // marks the owners of selected components and tints the display picture as
    // UpdateSelectionColours would, visiting outside the blocks only the cells whose mark changes.
    void RenderAddedCells(const std::vector<CellBlock>& blocks, const std::vector<uint16_t>& renumbering,
                          const std::vector<CellBlock>& keptCells, bool multiplied, bool recolour);
    // Its steps: the blocks rendered afresh or on from their fold, the owners renumbered; then
    // every owner cell's next value, outside the blocks only in the cells that can change.
    void RenderBlocks(const std::vector<CellBlock>& blocks, const std::vector<uint16_t>& renumbering, bool multiplied);
    void MoveOwners(const std::vector<CellBlock>& blocks, const std::vector<uint16_t>& renumbering,
                    const std::vector<CellBlock>& keptCells, bool recolour);
    // Which top-level places are marked selected, and whether any mark is shown at all.
    struct SelectionMarks {
        bool highlight = false;
        std::vector<uint8_t> selected; // by top-level place
        // An owner cell with its mark as the selection gives it.
        uint16_t Mark(uint16_t cell) const;
        // The same mark for every owner cell.
        bool operator==(const SelectionMarks& other) const
        {
            return highlight == other.highlight && (!highlight || selected == other.selected);
        }
    };
    SelectionMarks GetSelectionMarks();
    // UpdateSelectionColours; ownersUnmarked tells that no owner cell has a mark (the map was
    // reset and rendered into just now), so that without a highlight the marks need no pass.
    bool RecolourSelection(bool redraw, bool ownersUnmarked);
    // The selected cells of one row tinted with TintColour's rule, cell c being the three bytes from
    // 3c of base and of display (which holds base's bytes already). The rule halves each byte's sum
    // with the tint's byte, rounding up, as a byte average does: sixteen cells all selected take three
    // averages of sixteen bytes, the tint's bytes repeating every three.
    static void TintSelectedCells(const uint16_t* owners, int width, const uint8_t* base, uint8_t* display,
                                  uint32_t tint);
    // What the composite was last rendered from, or that it may have changed since.
    void NoteRendered();
    void ForgetRendered() { m_rendered.valid = m_rendered.coloured = m_rendered.marked = false; }
    // An update multiplies the rendered heights by the Z multiplier.
    bool MultipliesHeights() const { return m_zMultiplier != 1.0f && m_zMultiplier > 0.0f && m_zMultiplier < 1000.0f; }

    // Follows the job setup's changes of the material block.
    class SetupMonitor : public kcAppMonitor {
    public:
        explicit SetupMonitor(KorvaneModelManager& manager) : m_manager(manager) {}
        void OnJobSetupChanged() override { m_manager.ShowMaterialPlate(); }

    private:
        KorvaneModelManager& m_manager;
    } m_setupMonitor{*this};

    std::unique_ptr<rlfDrawableRelief> m_compositeRelief;
    std::unique_ptr<rlfDrawableRelief> m_workingRelief;
    std::unique_ptr<cmMeshModel> m_editBaseRelief;
    std::unique_ptr<cmMeshModel> m_editSnapshot;
    std::unique_ptr<rlfDrawableRelief> m_simulationRelief;
    std::unique_ptr<cmMeshModel> m_simulationSnapshot;
    std::unique_ptr<kcCadBitmap> m_workingPreview;
    // A composite update changed the combined grid since the preview was painted: it is painted
    // again when next asked for (drawn), not by every update, shown or not.
    bool m_workingPreviewStale = false;
    cmMeshModel* m_previewOverlay = nullptr;
    int32_t m_previewOverlayMode = -1;
    float m_zMultiplier = 1.0f;
    bool m_reliefHighlight = true;
    std::unique_ptr<k3dTextureImage> m_materialTexture;
    std::unique_ptr<k3dTextureImage> m_displayTexture;
    std::unique_ptr<k3dTextureImage> m_baseTexture;
    // The base picture is not made yet: the display picture holds what it would. Nothing tints
    // the display picture or writes it apart from the base until the base is made, a copy of it.
    bool m_baseInDisplay = false;
    std::unique_ptr<k3dColourSetterMap> m_colourOwnerMap;
    double m_modelZBase = 0.0;
    bool m_lockHeld = false;
    bool m_updatePending = false;
    // A component's selection changed while the lock was held: its release tints once.
    bool m_selectionPending = false;
    uint8_t m_updating = 0; // the busy scope of the update holds it at 1
    // Components added while a lock was held, for its release.
    std::vector<GUID> m_pendingAdded;
    struct RenderedFrom {
        bool valid = false;
        std::vector<GUID> order; // the top-level components
        float zMultiplier = 1.0f;
        uint32_t defaultColour = 0;
        // The display picture is the base tinted by the owners' marks (the last selection pass).
        bool coloured = false;
        // A render since the last whole one (or that one) put no height where a NaN came out: a
        // cell may then not hold what its components made of it.
        bool repairedNaN = false;
        // The cells the preview overlay reached at the render, when they are known.
        bool overlayKnown = false;
        std::vector<CellBlock> overlayCells;
        // Every owner cell has the mark these give it (the last pass that marked them all).
        bool marked = false;
        SelectionMarks marks;
    } m_rendered;
    // While an update of the overlay alone runs: the overlay's cells, told once.
    const std::vector<CellBlock>* m_overlayCellsNow = nullptr;
    std::string m_textureFileName;
    uint32_t m_defaultColour = DefaultMaterialColour;
    bool m_selectionHighlight = true;
    // While a whole update runs: the display texture is then copied from the base texture
    // after the render, so setting the textures up need not tile it when that copy covers it.
    bool m_displayFromBase = false;
    // The base texture's pixels are the cells' and the display texture is a copy of it of the
    // same layout, so a row of cells is one copy of bytes; whole when it covers every pixel.
    bool DisplayCopiesBase(bool whole) const;
};

// A scope that defers composite updates: the outermost lock of a manager holds it, nested ones
// do nothing. Its release (early, or at destruction) renders once when an update was asked for
// meanwhile, with the arguments given here, and otherwise tints the selection once when it
// changed meanwhile.
class cmCompositeUpdateLock {
public:
    cmCompositeUpdateLock(KorvaneModelManager* manager, bool open3dView, bool showProgress);
    ~cmCompositeUpdateLock();
    cmCompositeUpdateLock(const cmCompositeUpdateLock&) = delete;
    cmCompositeUpdateLock& operator=(const cmCompositeUpdateLock&) = delete;

    // True when this released the outermost lock, whether or not it rendered.
    bool Release();

private:
    KorvaneModelManager* m_manager;
    bool m_released = false;
    bool m_nested = true;
    bool m_open3dView;
    bool m_showProgress;
};
