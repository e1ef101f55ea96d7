// The model manager's operations that add, group, ungroup and delete components and keep each
// top-level component's 2D object in step with it.

#include <algorithm>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmClipartData.h"
#include "components/cmComponentTexts.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

// Undo names of the steps.
constexpr int UndoCreate = 619;
constexpr int UndoGroup = 605;
constexpr int UndoUnGroup = 606;
constexpr int UndoDeleteObjects = 309;
constexpr int UndoDelete = 616;

// The data of a relief reaching one column or row further is kept up to 2 cells wide, so that
// the component's edge falls to nothing inside its own grid.
constexpr int WideningCells = 2;

// Null when there is no document, layer manager or active layer. It also has a side effect: a
// hidden active layer is shown, so that an object placed on it can be seen. Call it only when
// something is about to be placed.
kcCadLayer* VisibleActiveLayer(IKorvaneCadDocument* document)
{
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    kcCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    if (layer && !layer->IsVisible())
        layers->ShowLayer(layer);
    return layer;
}

// The object taken off the layer that holds it, handed to the caller; none when no layer does.
std::unique_ptr<kcCadObject> TakeOffLayer(kcCadObject* object, IKorvaneCadDocument* document)
{
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (!object || !layers)
        return nullptr;
    // The layer named by the object's own layer id is tried first. If that layer is gone or does
    // not hold the object, the search falls back to the object's id across the layer manager.
    kcCadLayer* layer = layers->FindLayerById(object->GetLayerId());
    if (layer)
        if (std::unique_ptr<kcCadObject> removed = layer->RemoveObject(object))
            return removed;
    return layers->RemoveObjectById(object->GetId());
}

// The document must not be null here; the callers check it, directly or through a layer found from
// it.
void ClearSelection(IKorvaneCadDocument* document)
{
    const kcCadObjectList* selected = document->GetSelectionObjects();
    if (!selected)
        return;
    // Taken as a copy, because each RemoveFromSelection changes the list that the loop would
    // otherwise be walking.
    std::vector<kcCadObject*> members(selected->begin(), selected->end());
    for (kcCadObject* object : members)
        document->RemoveFromSelection(object);
}

// Returns a snapshot, so callers can change the selection or take objects off layers while they
// loop over it. A null document or a missing selection gives an empty vector.
std::vector<kcCadObject*> SelectedObjects(IKorvaneCadDocument* document)
{
    const kcCadObjectList* selected = document ? document->GetSelectionObjects() : nullptr;
    if (!selected)
        return {};
    return {selected->begin(), selected->end()};
}

void Invalidate2d()
{
    if (cmJobDocument* job = GetActiveDocument())
        job->Invalidate2dView(false);
}

// Hands the state over to the document, which must not be null. The callers in these operations
// ignore the result, so a refused record does not undo the change already made.
bool Push(IKorvaneCadDocument* document, std::unique_ptr<umUndoRedoState> state)
{
    return document->AddUndoState(std::move(state));
}

} // namespace

// The relief stays with the caller: its cells are copied into the new master. The check may still
// repair cells of the caller's relief in place.
cmInstanceNode* KorvaneModelManager::AddComponentFromRelief(cmMeshModel* relief, cmCombineMode mode, bool atTail,
                                                            const std::string& name, bool restoreWorkingRelief,
                                                            const cmObjectNode* after, bool makePreview, bool withUndo)
{
    return AddReliefComponent(relief, false, mode, atTail, name, restoreWorkingRelief, after, makePreview, withUndo);
}

// This overload consumes the relief. Its cells are taken over rather than copied where possible,
// and what is left of it is destroyed on return, also when null is returned.
cmInstanceNode* KorvaneModelManager::AddComponentFromRelief(std::unique_ptr<cmMeshModel> relief, cmCombineMode mode,
                                                            bool atTail, const std::string& name,
                                                            bool restoreWorkingRelief, const cmObjectNode* after,
                                                            bool makePreview, bool withUndo)
{
    return AddReliefComponent(relief.get(), true, mode, atTail, name, restoreWorkingRelief, after, makePreview,
                              withUndo);
}

// For a relief whose cells were all just written. The caller must guarantee that each cell holds
// data and needs no repair, since CheckValid is skipped on that promise. The data then spans the
// whole grid, so nothing is widened and the section is the whole relief.
cmInstanceNode* KorvaneModelManager::AddComponentFromWrittenRelief(std::unique_ptr<cmMeshModel> relief,
                                                                   cmCombineMode mode, bool atTail,
                                                                   const std::string& name, bool makePreview,
                                                                   bool withUndo)
{
    return AddReliefComponent(relief.get(), true, mode, atTail, name, false, nullptr, makePreview, withUndo, true);
}

// Cuts the part of the relief that holds data, makes it a master, and puts an instance of that
// master into the tree. Bounds and composite are refreshed before the preview is made, and the
// undo record comes last. Null is returned for an empty relief, for data less than two cells wide
// or high, or when the master or node is refused.
cmInstanceNode* KorvaneModelManager::AddReliefComponent(cmMeshModel* relief, bool reliefGoesAway, cmCombineMode mode,
                                                        bool atTail, const std::string& name, bool restoreWorkingRelief,
                                                        const cmObjectNode* after, bool makePreview, bool withUndo,
                                                        bool written)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument() || !relief)
        return nullptr;
    // One pass repairs the cells and finds where the data lies; a written relief has nothing to
    // repair and data in every cell.
    cmCellRect data{0, relief->GetRows() - 1, relief->GetColumns() - 1, 0};
    // For a written relief this value stands, because the next line then skips CheckValid.
    // Otherwise CheckValid sets both the flag and the rectangle.
    bool found = written && !relief->IsEmpty();
    const bool valid = written || relief->CheckValid(data, found);
    if (!found)
        return nullptr;
    int first = data.left, firstRow = data.bottom, last = data.right, lastRow = data.top;
    // The bounds are inclusive, so equal ones mean a single column or row, which has no area to
    // make a surface from.
    if (first >= last || firstRow >= lastRow)
        return nullptr;
    const int columns = relief->GetColumns(), rows = relief->GetRows();
    // Each side is widened by the full 2 cells or not at all. In a grid of 100 columns, data in
    // columns 10 to 50 becomes 8 to 52, while data starting at column 1 keeps its start.
    if (first >= WideningCells)
        first -= WideningCells;
    // The far side moves only if it then still stops short of the last column: of 100 columns, 96
    // becomes 98, but 97 stays where it is. Rows follow the same rule below.
    if (last < columns - 3)
        last += WideningCells;
    if (firstRow >= WideningCells)
        firstRow -= WideningCells;
    if (lastRow < rows - 3)
        lastRow += WideningCells;
    const bool whole = first == 0 && firstRow == 0 && last == columns - 1 && lastRow == rows - 1;
    // Heights taken whole were checked above: only a repair there left their range unknown. A
    // section holds every cell with height of a relief found valid, so the relief's range, cached
    // by the check, is the section's too; a bound of zero is left to the check, whose sign of
    // zero depends on the order it meets the cells in. The range is read before a relief going
    // away hands its cells over.
    float lowest = 0.0f, highest = 0.0f;
    const bool knownRange = valid && !written && !(reliefGoesAway && whole) && relief->GetMinMaxZ(lowest, highest) &&
                            lowest != 0.0f && highest != 0.0f;
    // After TakeSection the relief may no longer have its cells, so nothing below reads from it.
    std::unique_ptr<cmMeshModel> copy = reliefGoesAway ? relief->TakeSection(first, firstRow, last, lastRow)
                                                       : relief->CreateSectionCopy(first, firstRow, last, lastRow);
    if (!copy)
        return nullptr;
    // Three cases, to save a second pass over the cells: a known range is simply noted; a whole
    // relief taken over and found valid needs nothing more; anything else, such as a relief that
    // was repaired, is checked again.
    if (knownRange)
        copy->NoteWrittenRange(lowest, highest);
    else if (!(reliefGoesAway && whole && valid))
        copy->CheckValid();

    // The master keeps the default mode: the instance alone carries the component's mode (a
    // Subtract master would hand its instance negated heights, which it subtracts again).
    auto master = std::make_unique<cmModelNode>(std::move(copy), cmModelNode().GetCombineMode(), name);
    if (master->IsInvalid())
        return nullptr;
    // The id is read now because the master is moved away on the next line, and the instance
    // refers to its master by id.
    const GUID masterId = master->GetId();
    if (!AddMasterModel(std::move(master)))
        return nullptr;
    auto instance = std::make_unique<cmInstanceNode>(masterId, nullptr, this);
    instance->SetCombineMode(mode);
    PurgeUnusedMasters();
    cmInstanceNode* node = instance.get();
    // With a node to follow, its position decides and atTail is ignored. Otherwise the instance
    // goes to one end of the top level.
    if (after)
        InsertNodeAfter(std::move(instance), after->GetId());
    else if (!AddNode(std::move(instance), atTail, GUID::Null())) {
        PurgeUnusedMasters();
        return nullptr;
    }

    // A hidden root would hide the new component with it, so adding one shows the whole tree
    // again.
    if (!GetRoot().IsVisible())
        GetRoot().SetVisible(true);
    UpdateBounds();
    UpdateCompositeModel(false, true);

    if (makePreview) {
        auto preview = std::make_unique<kcCadModelPreview>(node);
        // The link runs both ways: the preview was built on the node, and the node keeps the
        // preview's id. The id must be read before the preview is moved into the layer.
        node->SetPreviewId(preview->GetId());
        kcCadLayer* layer = VisibleActiveLayer(document);
        // This relies on AddObject emptying the pointer only when it accepts the object. After a
        // refusal the preview is still held here and is destroyed at the end of the block. The
        // component itself stays in the tree without a 2D object.
        if (!layer || !layer->AddObject(std::move(preview), true))
            preview->ClearComponentId(); // not placed: deleting it must not delete the component
        Invalidate2d();
    }
    if (withUndo)
        Push(document, std::make_unique<umComponentCreate>(UndoCreate, node, restoreWorkingRelief));
    return node;
}

// The working model is passed as a plain pointer, so it is copied and stays usable. An empty name
// is replaced by the standard text. A preview and an undo record are always asked for.
cmInstanceNode* KorvaneModelManager::CreateComponentFromWorkingModel(cmCombineMode mode, bool atTail,
                                                                     const std::string& name, bool restoreWorkingRelief)
{
    rlfDrawableRelief* working = GetWorkingModel();
    if (!working)
        return nullptr;
    const std::string chosen = name.empty() ? cmComponentText(TextWorkingModelName) : name;
    return AddComponentFromRelief(working, mode, atTail, chosen, restoreWorkingRelief, nullptr, true, true);
}

// Moves the clipart's masters and top node out of the data into this model, so the data is used up
// even when the call fails later. No undo record is pushed here; a caller that needs one has to
// add it.
cmObjectNode* KorvaneModelManager::AddComponentFromClipart(cmClipartData* data, const std::string& name,
                                                           cmCombineMode mode, bool atTail, const std::string& name2,
                                                           const cmObjectNode* after, bool makePreview)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!data || !document || !GetActiveDocument())
        return nullptr;
    // Index 0 is taken each time because the list shrinks with each master removed; the loop ends
    // when none are left.
    while (!data->GetMasterModels().empty()) {
        int uses = 0;
        std::unique_ptr<cmModelNode> master = data->TakeMasterModel(0, &uses);
        if (!master)
            return nullptr;
        const GUID id = master->GetId();
        // A master whose id is already known is not added twice: the taken copy is dropped at the
        // end of this pass and the existing one serves instead. Its uses are still counted below,
        // so a master that comes with 3 uses gains 3 either way.
        if (!GetMaster(id) && !AddMasterModel(std::move(master)))
            return nullptr;
        for (int use = 0; use < uses; ++use)
            AddMasterUse(id);
    }
    cmObjectNode* top = data->GetTopNode();
    std::unique_ptr<cmObjectNode> node = top ? data->TakeNode(top->GetId()) : nullptr;
    // Without a node the masters added above may have nothing using them, so they are purged
    // before giving up.
    if (!node) {
        PurgeUnusedMasters();
        return nullptr;
    }
    // The second name wins over the first; if both are empty, the node keeps the name it came
    // with.
    if (!name2.empty())
        node->SetName(name2);
    else if (!name.empty())
        node->SetName(name);
    node->SetCombineMode(mode);
    cmObjectNode* added = node.get();
    if (after)
        InsertNodeAfter(std::move(node), after->GetId());
    else if (!AddNode(std::move(node), atTail, GUID::Null()))
        return nullptr;
    // Done once the masters and the node are in place. The result is ignored, so a grid that
    // cannot be rebuilt does not stop the component from being added.
    RebuildDistortedInstances(added);
    if (!GetRoot().IsVisible())
        GetRoot().SetVisible(true);
    UpdateBounds();
    UpdateCompositeModel(false, true);
    if (makePreview) {
        // Stricter than AddReliefComponent, which keeps a component without a 2D object: here the
        // node is taken out of the tree again and destroyed.
        if (!CreatePreviewObject(added, document, GUID::Null())) {
            RemoveNode(added->GetId()).reset();
            return nullptr;
        }
        Invalidate2d();
    }
    return added;
}

// The instance is returned outside the tree and without a master; the caller owns it and must add
// it. As a side effect the edit base relief, if there is one, is reset to hold no values.
std::unique_ptr<cmInstanceNode> KorvaneModelManager::NewEmptyInstance(const std::string& name)
{
    if (!GetActiveDocument())
        return nullptr;
    auto instance = std::make_unique<cmInstanceNode>();
    instance->SetName(name.empty() ? MakeUniqueComponentName() : name);
    if (cmMeshModel* base = GetEditBaseRelief())
        base->Reset(utFloatGrid::NoValue);
    return instance;
}

// Returns the first free numbered name, so gaps are reused: with 1 and 3 taken it gives number 2.
// After 100 taken names the result is empty, which callers must accept.
std::string KorvaneModelManager::MakeUniqueComponentName() const
{
    for (int n = 1; n <= 100; ++n) {
        std::string name = cmNumberedComponentName(n);
        if (!FindTopComponentByName(name))
            return name;
    }
    return {};
}

// Searches the top level only, so a name used inside a group does not count as taken. With
// duplicates the first in tree order is returned; an empty name never matches.
cmObjectNode* KorvaneModelManager::FindTopComponentByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    const cmGroupNode& root = GetRoot();
    // GetAt counts from 1 while the loop counts from 0, hence the +1 here and in the other loops
    // over a group.
    for (size_t i = 0; i < root.GetCount(); ++i)
        if (cmObjectNode* node = root.GetAt(i + 1); node && node->GetName() == name)
            return node;
    return nullptr;
}

// Places the 2D object for a node on the active layer, showing that layer if it was hidden. A null
// previewId lets the object keep its own id; any other id is given to both object and node, so
// that references to that id lead to the new object. Returns null if nothing was placed.
kcCadObject* KorvaneModelManager::CreatePreviewObject(cmObjectNode* node, IKorvaneCadDocument* document,
                                                      const GUID& previewId)
{
    kcCadLayer* layer = node ? VisibleActiveLayer(document) : nullptr;
    if (!layer)
        return nullptr;
    // A distorted instance is shown by an envelope distorter instead of a plain preview, so this
    // test has to come first.
    if (auto* distorted = dynamic_cast<cmDistortedInstanceNode*>(node)) {
        auto distorter = std::make_unique<kcComponentEnvelopeDistorter>(distorted);
        if (!distorter->GetDistortable())
            return nullptr;
        // Kept as a plain pointer because ownership passes to the layer on the next line, while
        // the object is still needed for its id and as the result.
        kcComponentEnvelopeDistorter* placed = distorter.get();
        if (!layer->AddObject(std::move(distorter), true))
            return nullptr;
        if (!previewId.IsNull()) {
            placed->SetId(previewId);
            node->SetPreviewId(previewId);
        }
        return placed;
    }
    auto preview = std::make_unique<kcCadModelPreview>(node);
    if (!previewId.IsNull())
        preview->SetId(previewId);
    node->SetPreviewId(preview->GetId());
    kcCadModelPreview* placed = preview.get();
    if (layer->AddObject(std::move(preview), true))
        return placed;
    preview->ClearComponentId(); // refused: deleting it must not delete the component
    return nullptr;
}

// Rebuilds the list by walking the top level, so ids that are not top-level components, and
// duplicates, drop out. With A, B, C in the tree, the list C, A, A becomes A, C and the result is
// false, since 2 ids are left of 3. True means that nothing was dropped.
bool KorvaneModelManager::SortIdsInTreeOrder(std::vector<GUID>& ids) const
{
    std::vector<GUID> sorted;
    const cmGroupNode& root = GetRoot();
    for (size_t i = 0; i < root.GetCount(); ++i) {
        const GUID& id = root.GetAt(i + 1)->GetId();
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            sorted.push_back(id);
    }
    const bool all = sorted.size() == ids.size();
    ids = std::move(sorted);
    return all;
}

// Moves the named top-level components into a new group. It makes no preview, pushes no undo
// record and leaves the composite alone, so the caller must see to those. Ids not found at the top
// level are ignored, and an empty list still gives a group with the standard name.
cmGroupNode* KorvaneModelManager::GroupComponentsWithIds(const std::vector<GUID>& ids, const GUID* after,
                                                         bool keepPosition, unsigned suffixId)
{
    if (!GetActiveDocument())
        return nullptr;
    std::vector<GUID> members = ids;
    SortIdsInTreeOrder(members);

    std::string name = cmComponentText(TextGroupName);
    cmObjectNode* first = members.empty() ? nullptr : FindNodeById(members.front());
    if (first && !first->GetName().empty()) {
        name = first->GetName();
        const std::string suffix = cmComponentText(suffixId);
        // The suffix is added only if the name does not contain it yet, so that grouping a group
        // again does not pile up suffixes.
        if (name.find(suffix) == std::string::npos)
            name += suffix;
    }
    auto group = std::make_unique<cmGroupNode>(name);
    // The group takes its mode from the first member in tree order, except that Subtract becomes
    // Add. The members' own modes are not touched here.
    if (first)
        group->SetCombineMode(first->GetCombineMode() == cmCombineMode::Subtract ? cmCombineMode::Add
                                                                                 : first->GetCombineMode());
    // The position must be settled before the members leave the tree, because afterwards the first
    // one has no siblings. Its previous sibling cannot be a member itself, since the members are
    // in tree order, so it is still there when the group is inserted. A caller's own position must
    // likewise name a node that is not being grouped.
    GUID position = GUID::Null();
    if (after)
        position = *after;
    else if (keepPosition && first && !GetPrevSiblingId(first->GetId(), position))
        position = GUID::Null();

    for (const GUID& id : members) {
        std::unique_ptr<cmObjectNode> node = RemoveNode(id);
        if (!node)
            continue;
        node->SetParent(nullptr);
        group->AddChild(std::move(node), true);
    }
    cmGroupNode* made = group.get();
    if (after || keepPosition) {
        // A null position means that the first member headed the tree, so the group goes to the
        // head as well.
        if (position.IsNull())
            AddNode(std::move(group), false, GUID::Null());
        else
            InsertNodeAfter(std::move(group), position);
    } else {
        AddNode(std::move(group), true, GUID::Null());
    }
    UpdateBounds();
    return made;
}

// Needs at least two selected objects. Objects that are not component previews do not block
// grouping, but a preview that has lost its component does.
bool KorvaneModelManager::CanGroupSelection() const
{
    std::vector<kcCadObject*> selected = SelectedObjects(GetActiveCadDocument());
    if (selected.size() < 2)
        return false;
    for (kcCadObject* object : selected) {
        kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
        if (kcIsComponentPreview(object) && (!preview || !preview->HasComponent() || !preview->GetComponent()))
            return false;
    }
    return true;
}

// Groups the components behind the selected previews and replaces those previews by a single one
// for the group. The previews are collected before the selection is cleared, since it is the only
// source for them.
cmGroupNode* KorvaneModelManager::GroupSelectedComponents(unsigned suffixId, bool keepPosition)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument() || !CanGroupSelection())
        return nullptr;
    std::vector<kcComponentPreview*> previews;
    for (kcCadObject* object : SelectedObjects(document))
        if (kcIsComponentPreview(object))
            previews.push_back(kcGetComponentPreview(object));

    // The order of the children has to be read before grouping changes it; the undo record keeps
    // it.
    std::vector<GUID> oldChildIds;
    GetChildIds(oldChildIds, GUID::Null());
    ClearSelection(document);
    std::vector<GUID> ids;
    // The list owns its objects. The member previews go into the undo record with it and keep
    // their links to their components.
    auto taken = std::make_unique<kcCadObjectList>(true);
    for (kcComponentPreview* preview : previews) {
        ids.push_back(preview->GetComponentId());
        kcCadObject* object = preview->GetCadObject();
        if (std::unique_ptr<kcCadObject> removed = TakeOffLayer(object, document))
            taken->AddTail(std::move(removed));
    }
    cmGroupNode* group = GroupComponentsWithIds(ids, nullptr, keepPosition, suffixId);
    if (!group)
        return nullptr;
    UpdateCompositeModel(true, true);
    auto preview = std::make_unique<kcCadModelPreview>(group);
    kcCadModelPreview* placed = preview.get();
    group->SetPreviewId(preview->GetId());
    // The record is given only the ids of the new preview and group, so it can be pushed before
    // the preview is placed. The ids are read while the preview is still held here.
    Push(document, std::make_unique<umComponentGroupState>(UndoGroup, preview->GetId(), group->GetId(),
                                                           std::move(taken), std::move(oldChildIds)));
    kcCadLayer* layer = VisibleActiveLayer(document);
    if (!layer || !layer->AddObject(std::move(preview), true))
        preview->ClearComponentId(); // not placed: deleting it must not delete the group
    Invalidate2d();
    // An empty pointer means that the layer has taken the preview, so it can now be selected.
    if (!preview)
        document->AddToSelection(placed);
    return group;
}

// Objects that are not component previews are passed over, but each preview in the selection must
// show a group.
bool KorvaneModelManager::CanUngroupSelection() const
{
    std::vector<kcCadObject*> selected = SelectedObjects(GetActiveCadDocument());
    if (selected.empty())
        return false;
    for (kcCadObject* object : selected) {
        if (!kcIsComponentPreview(object))
            continue;
        kcComponentPreview* preview = kcGetComponentPreview(object);
        if (!preview || !dynamic_cast<cmGroupNode*>(preview->GetComponent()))
            return false;
    }
    return true;
}

// Replaces one group by its children at the same place in the tree, each with its own 2D object.
// Bounds and composite are not refreshed here; UnGroupSelectedComponents does that once after the
// last group.
bool KorvaneModelManager::UnGroupComponent(const GUID& previewId)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    kcCadObject* object = layers ? layers->FindObjectById(previewId) : nullptr;
    kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
    auto* shown = preview ? dynamic_cast<cmGroupNode*>(preview->GetComponent()) : nullptr;
    kcCadLayer* layer = shown ? VisibleActiveLayer(document) : nullptr;
    if (!layer)
        return false;

    ClearSelection(document);
    GUID after = GUID::Null();
    // Read before the group is removed, as it is the anchor for putting the children in its place.
    GetPrevSiblingId(shown->GetId(), after);
    std::unique_ptr<cmGroupNode> group(static_cast<cmGroupNode*>(RemoveNode(shown->GetId()).release()));
    // Off its layer and unlinked, so that the object no longer deletes the group.
    std::unique_ptr<kcCadObject> groupPreview = TakeOffLayer(object, document);
    preview->ClearComponentId();

    std::vector<GUID> newPreviews;
    bool ok = true;
    std::vector<std::unique_ptr<cmObjectNode>> children = group->TakeAllChildren();
    // The ids are collected in tree order first, because the loop below moves the pointers out of
    // the vector.
    std::vector<GUID> childIds;
    for (const auto& child : children)
        childIds.push_back(child->GetId());
    // Each child is inserted right after the same anchor, so going backwards keeps the order: for
    // children A, B, C behind P, C goes in first, then B, then A, giving P, A, B, C.
    for (auto it = children.rbegin(); it != children.rend() && ok; ++it) {
        std::unique_ptr<cmObjectNode> child = std::move(*it);
        cmObjectNode* node = child.get();
        child->SetParent(nullptr);
        InsertNodeAfter(std::move(child), after);
        // The group's placement is carried over into the child, so that the child does not jump
        // when the group is gone. Heights are scaled separately: a child scale of 1.5 in a group
        // scaled by 2 becomes 3.
        node->Transform(group->GetLocalToWorld(), true);
        node->SetZScale(node->GetZScale() * group->GetZScale());
        // A hidden child gets no 2D object, except for a distorted instance, which gets its
        // distorter even when hidden.
        if (!node->IsVisible() && !dynamic_cast<cmDistortedInstanceNode*>(node))
            continue;
        if (dynamic_cast<cmDistortedInstanceNode*>(node)) {
            kcCadObject* distorter = CreatePreviewObject(node, document, GUID::Null());
            ok = distorter != nullptr;
            if (ok)
                newPreviews.push_back(distorter->GetId());
            continue;
        }
        auto childPreview = std::make_unique<kcCadModelPreview>(node);
        const GUID childPreviewId = childPreview->GetId();
        // A preview that cannot produce an image is not placed. The id was copied beforehand
        // because the preview is moved away here, and the node receives it only once the layer has
        // accepted the object.
        if (!childPreview->GetImage() || !layer->AddObject(std::move(childPreview), true)) {
            childPreview->ClearComponentId();
            ok = false;
            break;
        }
        node->SetPreviewId(childPreviewId);
        newPreviews.push_back(childPreviewId);
    }
    // Children not reached stay with the group, which keeps them out of the tree.
    for (auto& child : children)
        if (child)
            group->AddChild(std::move(child), true);
    if (!ok)
        return false;
    // The record takes ownership of the now empty group and its preview, along with the anchor and
    // the children's ids.
    Push(document,
         std::make_unique<umComponentUnGroupState>(UndoUnGroup, std::move(groupPreview), std::move(newPreviews),
                                                   std::move(group), after, std::move(childIds)));
    Invalidate2d();
    return true;
}

// All selected objects are checked before anything changes, so one that does not show a group
// leaves the selection and the tree as they were. Ids are collected because UnGroupComponent looks
// its object up by id and clears the selection.
bool KorvaneModelManager::UnGroupSelectedComponents()
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    std::vector<kcCadObject*> selected = SelectedObjects(document);
    if (!document || selected.empty())
        return false;
    std::vector<GUID> previews;
    for (kcCadObject* object : selected) {
        kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
        if (!preview || !dynamic_cast<cmGroupNode*>(preview->GetComponent()))
            return false;
        previews.push_back(object->GetId());
    }
    ClearSelection(document);
    for (const GUID& id : previews)
        if (!UnGroupComponent(id))
            return false;
    UpdateBounds();
    UpdateCompositeModel(true, true);
    return true;
}

// Moves a group's children back to the top level without touching previews or pushing a record.
// The id must name a group, because the node is already out of the tree when its type is checked.
bool KorvaneModelManager::UnGroupForUndo(const GUID& groupId)
{
    if (!GetActiveDocument())
        return false;
    std::unique_ptr<cmObjectNode> node = RemoveNode(groupId);
    auto* group = dynamic_cast<cmGroupNode*>(node.get());
    if (!group)
        return false;
    // Children are appended at the tail, so going forwards keeps their order, but they do not
    // return to the group's position.
    for (std::unique_ptr<cmObjectNode>& child : group->TakeAllChildren()) {
        cmObjectNode* moved = child.get();
        child->SetParent(nullptr);
        AddNode(std::move(child), true, GUID::Null());
        moved->Transform(group->GetLocalToWorld(), true);
    }
    return true;
}

// Takes the objects off their layers and leaves their components in the tree. False can mean that
// only some could be removed: one found on no layer is skipped and the rest are still processed.
bool KorvaneModelManager::DeletePreviewObjects(kcCadObjectList& objects, bool withUndo)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || objects.IsEmpty())
        return false;
    bool all = true;
    auto taken = std::make_unique<kcCadObjectList>(true);
    std::vector<kcCadObject*> items(objects.begin(), objects.end());
    for (kcCadObject* object : items) {
        if (object->IsSelected())
            document->RemoveFromSelection(object);
        // Unlinked first: deleting a preview would otherwise delete its component.
        if (kcComponentPreview* preview = kcGetComponentPreview(object))
            preview->ClearComponentId();
        std::unique_ptr<kcCadObject> removed = TakeOffLayer(object, document);
        if (!removed) {
            all = false;
            continue;
        }
        taken->AddTail(std::move(removed));
    }
    if (withUndo)
        Push(document, std::make_unique<umVectorDeleteState>(UndoDeleteObjects, taken.get()));
    Invalidate2d();
    return all;
}

// Deletes top-level components together with their 2D objects. The ids are taken by value because
// sorting rewrites the list: unknown ids, duplicates and components inside groups drop out, and
// the nodes are recorded in tree order.
bool KorvaneModelManager::DeleteComponentsWithIds(std::vector<GUID> ids, bool withUndo)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument())
        return false;
    SortIdsInTreeOrder(ids);
    std::vector<cmObjectNode*> nodes;
    // This list does not own its objects; they still belong to their layers until
    // DeletePreviewObjects takes them off.
    kcCadObjectList previews(false);
    for (const GUID& id : ids) {
        cmObjectNode* node = FindNodeById(id);
        if (!node)
            continue;
        nodes.push_back(node);
        if (kcCadObject* preview = FindComponentPreview(node, document))
            previews.AddTail(preview);
    }
    if (nodes.empty())
        return false;
    if (withUndo) {
        // The two batch states, opened with true and closed with false, bracket the records for
        // the components and the previews so that they belong to one step. Each opening needs its
        // closing one.
        Push(document, std::make_unique<umBatchUndoRedoState>(UndoDelete, true));
        Push(document, std::make_unique<umComponentDelete>(UndoDelete, nodes));
    }
    if (!previews.IsEmpty())
        DeletePreviewObjects(previews, withUndo);
    if (withUndo) {
        Push(document, std::make_unique<umBatchUndoRedoState>(UndoDelete, false));
    } else {
        // No record keeps the nodes, so they go with their previews.
        for (const GUID& id : ids)
            RemoveNode(id).reset();
    }
    UpdateCompositeModel(true, true);
    return true;
}

bool KorvaneModelManager::DeleteComponentWithId(const GUID& id, bool withUndo)
{
    return DeleteComponentsWithIds({id}, withUndo);
}

// Extends the selection to a continuous run at the top level. The run spans everything selected,
// not just the last two picks: with B and F already selected, picking D selects B to F. A node
// inside a group is ignored.
void KorvaneModelManager::SelectComponentRange(const GUID& id)
{
    cmObjectNode* picked = FindNodeById(id);
    if (!picked || picked->GetParent() != &GetRoot())
        return;
    if (!picked->IsSelected())
        picked->SetSelected(true);
    const cmGroupNode& root = GetRoot();
    // Starting at the count, one past the last index, lets std::min take the first selected index
    // found.
    size_t first = root.GetCount(), last = 0;
    int count = 0;
    for (size_t i = 0; i < root.GetCount(); ++i) {
        if (root.GetAt(i + 1)->IsSelected()) {
            first = std::min(first, i);
            last = i;
            ++count;
        }
    }
    if (count < 2)
        return;
    for (size_t i = first; i <= last; ++i)
        if (cmObjectNode* node = root.GetAt(i + 1); !node->IsSelected())
            node->SetSelected(true);
}

// Walks down through nested groups and stops at the first grid that fails, leaving later ones as
// they were. Nodes of other kinds count as success.
bool KorvaneModelManager::RebuildDistortedInstances(cmObjectNode* node)
{
    if (auto* distorted = dynamic_cast<cmDistortedInstanceNode*>(node))
        return distorted->RebuildGrid();
    if (auto* group = dynamic_cast<cmGroupNode*>(node)) {
        for (size_t i = 0; i < group->GetCount(); ++i)
            if (!RebuildDistortedInstances(group->GetAt(i + 1)))
                return false;
    }
    return true;
}

// Finds the 2D object of a top-level component, first in the selection and then by the id stored
// in the node. The active component and members of groups give null.
kcCadObject* KorvaneModelManager::FindComponentPreview(const cmObjectNode* node, IKorvaneCadDocument* document)
{
    if (!node || !document || node->GetId() == cmActiveComponentId() || node->IsInsideGroup())
        return nullptr;
    // The preview GUID only caches the link: the tree's node is refreshed through it.
    auto* linked = const_cast<cmObjectNode*>(node);
    // The match is made on the component's id, not on the stored preview id, so a selected preview
    // is found even when the node's link is out of date, and the link is then corrected.
    for (kcCadObject* object : SelectedObjects(document)) {
        kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
        if (preview && preview->GetComponentId() == node->GetId()) {
            linked->SetPreviewId(object->GetId());
            return object;
        }
    }
    kcCadLayerManager* layers = document->GetLayerManager();
    if (!layers || node->GetPreviewId().IsNull())
        return nullptr;
    kcCadObject* object = layers->FindObjectById(node->GetPreviewId());
    if (kcIsComponentPreview(object))
        return object;
    // The stored id is dropped only if it leads to an object of another kind. If no object is
    // found the id is kept.
    if (object)
        linked->SetPreviewId(GUID::Null());
    return nullptr;
}
