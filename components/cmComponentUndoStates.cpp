#include "components/cmComponentUndoStates.h"

#include <algorithm>
#include <climits>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"

namespace {

KorvaneModelManager* Manager()
{
    cmJobDocument* job = GetActiveDocument();
    return job ? job->GetModelManager() : nullptr;
}

kcCadLayerManager* Layers()
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    return document ? document->GetLayerManager() : nullptr;
}

// Back on the layer it came from, else on the active layer; false, keeping the object, when
// there is neither.
bool PutOnLayer(std::unique_ptr<kcCadObject>& object)
{
    kcCadLayerManager* layers = Layers();
    if (!layers || !object)
        return false;
    kcCadLayer* layer = layers->FindLayerById(object->GetLayerId());
    if (!layer)
        layer = layers->GetActiveLayer();
    return layer && layer->AddObject(std::move(object), false);
}

std::unique_ptr<kcCadObject> TakeFromLayers(const GUID& id)
{
    kcCadLayerManager* layers = Layers();
    return layers && !id.IsNull() ? layers->RemoveObjectById(id) : nullptr;
}

// The component's 2D object points at it again.
void Relink(cmObjectNode* node)
{
    kcCadLayerManager* layers = Layers();
    kcCadObject* object =
        layers && !node->GetPreviewId().IsNull() ? layers->FindObjectById(node->GetPreviewId()) : nullptr;
    if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
        preview->SetComponentId(node->GetId());
}

void Refresh(KorvaneModelManager* manager)
{
    manager->UpdateBounds();
    manager->UpdateCompositeModel(true, true);
    if (cmJobDocument* job = GetActiveDocument())
        job->Invalidate2dView(false);
}

// Off the drawing and unlinked, without its picture; an empty hold when it is not a component
// preview.
umHeldPreview Hold(std::unique_ptr<kcCadObject> object)
{
    umHeldPreview held;
    kcComponentPreview* preview = kcIsComponentPreview(object.get()) ? kcGetComponentPreview(object.get()) : nullptr;
    if (!preview)
        return held;
    held.componentId = preview->GetComponentId();
    preview->ClearComponentId();
    preview->ReleasePicture();
    held.object = std::move(object);
    return held;
}

// Back on its layer, linked to its component and showing it as it stands now.
bool PutBack(umHeldPreview& held)
{
    kcComponentPreview* preview = kcGetComponentPreview(held.object.get());
    kcCadObject* object = held.object.get();
    if (!preview || !PutOnLayer(held.object))
        return false;
    preview->SetComponentId(held.componentId);
    preview->UpdatePicture();
    object->OnRestored();
    if (cmObjectNode* node = preview->GetComponent())
        node->SetPreviewId(object->GetId());
    return true;
}

// Every node of the subtree, the node first.
template <class F> void ForEachNode(cmObjectNode* node, F&& visit)
{
    visit(node);
    if (auto* group = dynamic_cast<cmGroupNode*>(node))
        for (size_t i = 1; i <= group->GetCount(); ++i)
            ForEachNode(group->GetAt(i), visit);
}

// The uses the instances of a subtree take of their masters, given back or taken again.
void ReleaseMasters(cmModelTree* tree, cmObjectNode* node)
{
    ForEachNode(node, [tree](cmObjectNode* inside) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(inside); instance && !instance->GetMasterId().IsNull())
            tree->ReleaseMasterModel(instance->GetMasterId(), false);
    });
}

void RetakeMasters(cmModelTree* tree, cmObjectNode* node)
{
    ForEachNode(node, [tree](cmObjectNode* inside) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(inside); instance && !instance->GetMasterId().IsNull())
            tree->AddMasterUse(instance->GetMasterId());
    });
}

// The component directly below the root that holds the node; none outside the tree.
cmObjectNode* TopLevelOf(KorvaneModelManager* manager, cmObjectNode* node)
{
    while (node && node->GetParent() && node->GetParent() != &manager->GetRoot())
        node = node->GetParent();
    return node && node->GetParent() == &manager->GetRoot() ? node : nullptr;
}

// The preview of a top-level component that has one: it must be in the drawing and show a
// component. Null in found for a component without a preview GUID; false when the preview is
// missing.
bool FindPreviewOf(const cmObjectNode* node, kcComponentPreview*& found)
{
    found = nullptr;
    if (node->GetPreviewId().IsNull())
        return true;
    kcCadLayerManager* layers = Layers();
    kcCadObject* object = layers ? layers->FindObjectById(node->GetPreviewId()) : nullptr;
    if (!kcIsComponentPreview(object))
        return false;
    found = kcGetComponentPreview(object);
    return found != nullptr;
}

} // namespace

// -- Moving components out of the tree and back.

umComponentMover::umComponentMover(KorvaneModelManager* manager, std::vector<GUID> ids) : m_ids(std::move(ids))
{
    if (manager)
        manager->SortIdsInTreeOrder(m_ids);
}

umComponentMover::umComponentMover(KorvaneModelManager* manager, const std::vector<cmObjectNode*>& nodes)
{
    for (const cmObjectNode* node : nodes)
        if (node)
            m_ids.push_back(node->GetId());
    if (manager)
        manager->SortIdsInTreeOrder(m_ids);
}

umComponentMover::umComponentMover(const cmObjectNode* node)
{
    if (node)
        m_ids.push_back(node->GetId());
}

// The held nodes' uses were given back when they left, so their instances must not give them
// back again to whatever tree holds those masters now.
umComponentMover::~umComponentMover()
{
    for (auto& node : m_nodes)
        ForEachNode(node.get(), [](cmObjectNode* inside) {
            if (auto* instance = dynamic_cast<cmInstanceNode*>(inside))
                instance->SetMasterId(GUID::Null());
        });
    m_nodes.clear();
    m_masters.clear();
}

int umComponentMover::SizeInBytes() const
{
    int64_t size = 28 * int64_t(m_ids.size() + m_removedIds.size() + m_predecessorIds.size());
    for (const auto& node : m_nodes)
        size += node->GetMemorySize();
    for (const auto& master : m_masters)
        size += master->GetMemorySize();
    return static_cast<int>(std::min<int64_t>(size, INT32_MAX));
}

bool umComponentMover::RemoveComponents(KorvaneModelManager* manager)
{
    if (m_ids.empty() || !manager || !m_nodes.empty())
        return false;
    for (const GUID& id : m_ids) {
        if (!manager->FindNodeById(id))
            continue;
        // Noted as each goes, so that a run of neighbours comes back in order from the last.
        GUID before = GUID::Null();
        if (!manager->GetPrevSiblingId(id, before))
            before = GUID::Null();
        std::unique_ptr<cmObjectNode> node = manager->RemoveNode(id);
        if (!node)
            continue;
        ReleaseMasters(manager, node.get());
        node->SetParent(nullptr);
        m_removedIds.push_back(id);
        m_predecessorIds.push_back(before);
        m_nodes.push_back(std::move(node));
    }
    manager->TakeUnusedMasters(m_masters);
    return true;
}

bool umComponentMover::RestoreComponents(KorvaneModelManager* manager)
{
    if (m_ids.empty() || !manager || (m_nodes.empty() && m_masters.empty()))
        return false;
    for (auto& master : m_masters)
        manager->AddMasterModel(std::move(master), 0);
    m_masters.clear();
    for (size_t i = m_nodes.size(); i-- > 0;) {
        std::unique_ptr<cmObjectNode> node = std::move(m_nodes[i]);
        cmObjectNode* raw = node.get();
        raw->SetSelected(false);
        manager->InsertNodeAfter(std::move(node), m_predecessorIds[i]);
        RetakeMasters(manager, raw);
    }
    m_nodes.clear();
    manager->UpdateBounds();
    m_removedIds.clear();
    m_predecessorIds.clear();
    return true;
}

// -- Creation.

umComponentCreate::umComponentCreate(int nameId, cmObjectNode* node, bool restoreWorkingRelief)
    : umUndoRedoState(nameId), m_id(node ? node->GetId() : GUID::Null()),
      m_previewId(node ? node->GetPreviewId() : GUID::Null()), m_afterId(GUID::Null()),
      m_restoreWorkingRelief(restoreWorkingRelief)
{
}

umComponentCreate::~umComponentCreate() = default;

bool umComponentCreate::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    cmObjectNode* node = manager ? manager->FindNodeById(m_id) : nullptr;
    if (!node)
        return false;
    if (m_restoreWorkingRelief) {
        if (rlfDrawableRelief* working = manager->GetWorkingModel()) {
            working->Reset(utFloatGrid::NoValue);
            manager->ExcludeAll();
            node->SetIncluded(true);
            manager->RenderWorkingModel();
            node->SetIncluded(false);
            working->OnModified(false);
        }
    }
    manager->GetPrevSiblingId(m_id, m_afterId);
    std::unique_ptr<kcCadObject> preview = TakeFromLayers(m_previewId);
    // The record now owns the preview, so the selection must not keep it.
    if (IKorvaneCadDocument* document = GetActiveCadDocument(); document && preview && preview->IsSelected())
        document->RemoveFromSelection(preview.get());
    // Held unlinked: dropping the record later must not take out a component that came back
    // under the same GUID (an edit's undo restores the component it replaced).
    m_preview = Hold(std::move(preview));
    m_node = manager->RemoveNode(m_id);
    Refresh(manager);
    return true;
}

int umComponentCreate::SizeInBytes() const
{
    return 72 + (m_node ? static_cast<int>(std::min<int64_t>(m_node->GetMemorySize(), INT32_MAX - 72)) : 0);
}

bool umComponentCreate::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_node)
        return false;
    m_node->SetParent(nullptr);
    manager->InsertNodeAfter(std::move(m_node), m_afterId);
    if (m_preview.object)
        PutBack(m_preview);
    m_preview = {};
    Refresh(manager);
    return true;
}

// -- Deletion, import and paste.

umComponentDelete::umComponentDelete(int nameId, const std::vector<cmObjectNode*>& nodes)
    : umUndoRedoState(nameId), m_mover(Manager(), nodes)
{
    // The first delete leaves the tree as a redo of it does: the tree's boxes are stored with
    // the job and fit the view and the composite to it.
    KorvaneModelManager* manager = Manager();
    if (m_mover.RemoveComponents(manager))
        manager->UpdateBounds();
}

umComponentDelete::~umComponentDelete() = default;

int umComponentDelete::SizeInBytes() const { return 32 + m_mover.SizeInBytes(); }

bool umComponentDelete::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    const std::vector<GUID> removed = m_mover.GetRemovedIds();
    if (!m_mover.RestoreComponents(manager))
        return false;
    for (const GUID& id : removed)
        if (cmObjectNode* node = manager->FindNodeById(id))
            Relink(node);
    Refresh(manager);
    return true;
}

bool umComponentDelete::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!m_mover.RemoveComponents(manager))
        return false;
    Refresh(manager);
    return true;
}

umComponentImport::umComponentImport(int nameId, cmObjectNode* node, const kcCadObject* preview)
    : umUndoRedoState(nameId), m_mover(node), m_nodeId(node ? node->GetId() : GUID::Null()),
      m_previewId(preview ? preview->GetId() : GUID::Null())
{
}

umComponentImport::~umComponentImport() = default;

int umComponentImport::SizeInBytes() const { return 32 + m_mover.SizeInBytes(); }

bool umComponentImport::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!m_mover.RemoveComponents(manager))
        return false;
    Refresh(manager);
    // Its component has left, so deleting the preview leaves the tree alone.
    if (std::unique_ptr<kcCadObject> preview = TakeFromLayers(m_previewId)) {
        if (IKorvaneCadDocument* document = GetActiveCadDocument(); document && preview->IsSelected())
            document->RemoveFromSelection(preview.get());
    }
    return true;
}

bool umComponentImport::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!m_mover.RestoreComponents(manager))
        return false;
    if (cmObjectNode* node = manager->FindNodeById(m_nodeId)) {
        if (!manager->CreatePreviewObject(node, GetActiveCadDocument(), m_previewId))
            return false;
    }
    Refresh(manager);
    return true;
}

umComponentPaste::umComponentPaste(int nameId, std::vector<GUID> objectIds, std::vector<GUID> componentIds)
    : umVectorCreateState(nameId, std::move(objectIds)), m_mover(Manager(), std::move(componentIds))
{
}

umComponentPaste::~umComponentPaste() = default;

int umComponentPaste::SizeInBytes() const { return 32 + m_mover.SizeInBytes(); }

bool umComponentPaste::Undo(KorvaneCadDoc* document)
{
    KorvaneModelManager* manager = Manager();
    if (!GetObjectIds().empty() && !FindObjects(document))
        return false;
    if (!m_mover.RemoveComponents(manager))
        return false;
    // The previews' components have left, so taking the previews deletes no component.
    if (!GetObjectIds().empty() && !umVectorCreateState::Undo(document))
        return false;
    Refresh(manager);
    return true;
}

bool umComponentPaste::Redo(KorvaneCadDoc* document)
{
    KorvaneModelManager* manager = Manager();
    if (!GetObjectIds().empty() && !GetAfterCopy())
        return false;
    if (!m_mover.RestoreComponents(manager))
        return false;
    const bool placed = GetObjectIds().empty() || umVectorCreateState::Redo(document);
    Refresh(manager);
    return placed;
}

// -- Order, properties and materials.

umComponentOrderChange::umComponentOrderChange(int nameId, const GUID& parentId, std::vector<GUID> before,
                                               std::vector<GUID> after)
    : umUndoRedoState(nameId), m_parentId(parentId), m_before(std::move(before)), m_after(std::move(after))
{
}

int umComponentOrderChange::SizeInBytes() const { return 32 + 48 * static_cast<int>(m_before.size()); }

bool umComponentOrderChange::Reorder(const std::vector<GUID>& order)
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return false;
    // The preview that shows the group must be there before anything moves.
    kcComponentPreview* preview = nullptr;
    if (!m_parentId.IsNull()) {
        if (cmObjectNode* top = TopLevelOf(manager, manager->FindNodeById(m_parentId)))
            if (!FindPreviewOf(top, preview))
                return false;
    }
    if (!manager->ReorderChildren(order, m_parentId))
        return false;
    if (preview)
        preview->UpdatePicture();
    Refresh(manager);
    return true;
}

bool umComponentOrderChange::Undo(KorvaneCadDoc*) { return Reorder(m_before); }

bool umComponentOrderChange::Redo(KorvaneCadDoc*) { return Reorder(m_after); }

umComponentPropertyChange::umComponentPropertyChange(int nameId, const std::vector<cmObjectNode*>& nodes, uint32_t mask)
    : umUndoRedoState(nameId), m_mask(mask)
{
    for (const cmObjectNode* node : nodes) {
        if (!node)
            continue;
        m_ids.push_back(node->GetId());
        auto kept = std::make_unique<cmObjectNodeProperties>();
        kept->CopyProperties(node, mask);
        m_kept.push_back(std::move(kept));
    }
}

umComponentPropertyChange::~umComponentPropertyChange() = default;

int umComponentPropertyChange::SizeInBytes() const { return 32 + 448 * static_cast<int>(m_ids.size()); }

bool umComponentPropertyChange::Swap()
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return false;
    // Every node and every preview to refresh is looked up before any property moves.
    std::vector<cmObjectNode*> nodes;
    std::vector<cmObjectNode*> tops;
    for (const GUID& id : m_ids) {
        cmObjectNode* node = manager->FindNodeById(id);
        cmObjectNode* top = TopLevelOf(manager, node);
        if (!node || !top)
            return false;
        nodes.push_back(node);
        if (std::find(tops.begin(), tops.end(), top) == tops.end())
            tops.push_back(top);
    }
    std::vector<kcComponentPreview*> previews;
    for (cmObjectNode* top : tops) {
        kcComponentPreview* preview = nullptr;
        if (!FindPreviewOf(top, preview))
            return false;
        if (preview)
            previews.push_back(preview);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        cmObjectNodeProperties current;
        current.CopyProperties(nodes[i], m_mask);
        nodes[i]->CopyProperties(m_kept[i].get(), m_mask);
        m_kept[i]->CopyProperties(&current, m_mask);
        if (GetNameId() == NameChanged)
            manager->Notify(cmModelTree::NotifyChanged, nodes[i]);
        else if (GetNameId() == NameRenamed)
            manager->Notify(cmModelTree::NotifyNameChanged, nodes[i]);
    }
    for (kcComponentPreview* preview : previews)
        preview->UpdatePicture();
    Refresh(manager);
    return true;
}

umComponentMaterialChange::umComponentMaterialChange(int nameId, const std::vector<cmObjectNode*>& nodes)
    : umUndoRedoState(nameId)
{
    for (const cmObjectNode* node : nodes) {
        if (!node)
            continue;
        m_ids.push_back(node->GetId());
        std::string name;
        node->GetTextureName(name);
        m_names.push_back(std::move(name));
    }
}

int umComponentMaterialChange::SizeInBytes() const
{
    int size = 32 + 16 * static_cast<int>(m_ids.size());
    for (const std::string& name : m_names)
        for (unsigned char c : name)
            size += (c & 0xC0) != 0x80 ? 1 : 0; // characters, not bytes
    return size;
}

bool umComponentMaterialChange::Swap()
{
    KorvaneModelManager* manager = Manager();
    cmJobDocument* job = GetActiveDocument();
    if (!manager || !job)
        return m_ids.empty();
    std::vector<cmObjectNode*> nodes;
    for (const GUID& id : m_ids) {
        cmObjectNode* node = manager->FindNodeById(id);
        if (!node)
            return false;
        nodes.push_back(node);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::string current;
        nodes[i]->GetTextureName(current);
        const int index = m_names[i].empty() ? -1 : job->FindSimulationMaterial(m_names[i]);
        if (index >= 0) {
            nodes[i]->SetTextureImage(job->GetSimulationMaterialPicture(index), job->GetSimulationMaterialName(index));
            nodes[i]->SetColourMode(2);
        }
        m_names[i] = std::move(current);
    }
    Refresh(manager);
    return true;
}

// -- Grouping and ungrouping.

void umGroupSwap::HoldMemberPreviews(std::unique_ptr<kcCadObjectList> previews)
{
    if (!previews)
        return;
    previews->SetOwnsObjects(true); // the record takes what the list holds
    while (!previews->IsEmpty()) {
        std::unique_ptr<kcCadObject> object = previews->TakeHead();
        m_memberPreviewIds.push_back(object->GetId());
        umHeldPreview held = Hold(std::move(object));
        if (held.object)
            m_memberPreviews.push_back(std::move(held));
    }
}

void umGroupSwap::HoldGroup(std::unique_ptr<cmGroupNode> group, std::unique_ptr<kcCadObject> preview,
                            const GUID& afterId, std::vector<GUID> childIds, std::vector<GUID> memberPreviewIds)
{
    m_group = std::move(group);
    m_groupPreview = Hold(std::move(preview));
    // The caller unlinked the group's preview already.
    m_groupPreview.componentId = m_groupId;
    m_afterId = afterId;
    m_childIds = std::move(childIds);
    m_memberPreviewIds = std::move(memberPreviewIds);
}

bool umGroupSwap::Dissolve()
{
    KorvaneModelManager* manager = Manager();
    std::vector<GUID> childIds;
    if (!manager || m_group || !dynamic_cast<cmGroupNode*>(manager->FindNodeById(m_groupId)) ||
        !manager->GetPrevSiblingId(m_groupId, m_afterId) || !manager->GetChildIds(childIds, m_groupId))
        return false;
    m_childIds = std::move(childIds);
    m_group.reset(static_cast<cmGroupNode*>(manager->RemoveNode(m_groupId).release()));
    std::vector<std::unique_ptr<cmObjectNode>> children = m_group->TakeAllChildren();
    // From the last, so that each goes in right after the group's predecessor.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        cmObjectNode* node = it->get();
        node->SetParent(nullptr);
        manager->InsertNodeAfter(std::move(*it), m_afterId);
        node->Transform(m_group->GetLocalToWorld(), true);
        node->SetZScale(node->GetZScale() * m_group->GetZScale());
    }
    m_groupPreview = Hold(TakeFromLayers(m_groupPreviewId));
    for (umHeldPreview& held : m_memberPreviews)
        PutBack(held);
    m_memberPreviews.clear();
    return true;
}

bool umGroupSwap::Gather()
{
    KorvaneModelManager* manager = Manager();
    kcCadLayerManager* layers = Layers();
    if (!manager || !m_group || !layers)
        return false;
    for (const GUID& id : m_memberPreviewIds)
        if (!kcIsComponentPreview(layers->FindObjectById(id)))
            return false;
    for (const GUID& id : m_memberPreviewIds)
        m_memberPreviews.push_back(Hold(TakeFromLayers(id)));

    const geMatrix3 back = m_group->GetLocalToWorld().inverse();
    const float zScale = m_group->GetZScale();
    for (const GUID& id : m_childIds) {
        std::unique_ptr<cmObjectNode> child = manager->RemoveNode(id);
        if (!child)
            continue;
        child->SetParent(nullptr);
        child->Transform(back, false);
        if (zScale != 0.0f)
            child->SetZScale(child->GetZScale() / zScale);
        m_group->AddChild(std::move(child), true);
    }
    cmGroupNode* group = m_group.get();
    group->SetParent(nullptr);
    group->SetPreviewId(m_groupPreviewId);
    manager->InsertNodeAfter(std::move(m_group), m_afterId);
    PutBack(m_groupPreview);
    return true;
}

int umGroupSwap::SizeInBytes() const
{
    const size_t ids = m_memberPreviewIds.size() + (m_groupPreviewId.IsNull() ? 0 : 1);
    int64_t size = 32 + 16 * int64_t(ids);
    if (m_group)
        size += m_group->GetMemorySize();
    return static_cast<int>(std::min<int64_t>(size, INT32_MAX));
}

umComponentGroupState::umComponentGroupState(int nameId, const GUID& previewId, const GUID& groupId,
                                             std::unique_ptr<kcCadObjectList> previews, std::vector<GUID> oldChildIds)
    : umUndoRedoState(nameId), m_swap(groupId, previewId), m_oldChildIds(std::move(oldChildIds))
{
    m_swap.HoldMemberPreviews(std::move(previews));
}

umComponentGroupState::~umComponentGroupState() = default;

bool umComponentGroupState::Undo(KorvaneCadDoc*)
{
    if (!m_swap.Dissolve())
        return false;
    KorvaneModelManager* manager = Manager();
    manager->ReorderChildren(m_oldChildIds, GUID::Null());
    Refresh(manager);
    return true;
}

bool umComponentGroupState::Redo(KorvaneCadDoc*)
{
    if (!m_swap.Gather())
        return false;
    Refresh(Manager());
    return true;
}

umComponentUnGroupState::umComponentUnGroupState(int nameId, std::unique_ptr<kcCadObject> groupPreview,
                                                 std::vector<GUID> newPreviewIds, std::unique_ptr<cmGroupNode> group,
                                                 const GUID& afterId, std::vector<GUID> childIds)
    : umUndoRedoState(nameId),
      m_swap(group ? group->GetId() : GUID::Null(), groupPreview ? groupPreview->GetId() : GUID::Null())
{
    m_swap.HoldGroup(std::move(group), std::move(groupPreview), afterId, std::move(childIds), std::move(newPreviewIds));
}

umComponentUnGroupState::~umComponentUnGroupState() = default;

bool umComponentUnGroupState::Undo(KorvaneCadDoc*)
{
    if (!m_swap.Gather())
        return false;
    Refresh(Manager());
    return true;
}

bool umComponentUnGroupState::Redo(KorvaneCadDoc*)
{
    if (!m_swap.Dissolve())
        return false;
    Refresh(Manager());
    return true;
}

// -- Distortion.

umEnvelopeDistortComponent::umEnvelopeDistortComponent(int nameId, cmObjectNode* node, kcCadObject* distorter,
                                                       const GUID& sourceId)
    : umUndoRedoState(nameId), m_nodeId(node ? node->GetId() : GUID::Null()),
      m_distorterId(distorter ? distorter->GetId() : GUID::Null()), m_sourceId(sourceId), m_afterId(GUID::Null())
{
}

// The node goes first, so that the distorter finds no component to delete with itself.
umEnvelopeDistortComponent::~umEnvelopeDistortComponent()
{
    m_node.reset();
    m_distorter.reset();
}

bool umEnvelopeDistortComponent::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || m_node)
        return false;
    manager->GetPrevSiblingId(m_nodeId, m_afterId);
    m_distorter = TakeFromLayers(m_distorterId);
    m_node = manager->RemoveNode(m_nodeId);
    Refresh(manager);
    return true;
}

bool umEnvelopeDistortComponent::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_node)
        return false;
    m_node->SetParent(nullptr);
    manager->InsertNodeAfter(std::move(m_node), m_afterId);
    kcCadObject* restored = m_distorter.get();
    if (m_distorter && PutOnLayer(m_distorter))
        restored->OnRestored();
    m_distorter.reset();
    Refresh(manager);
    return true;
}

// -- Heights of the component under edit.

umActiveComponentModelModify::umActiveComponentModelModify(int nameId, const cmMeshModel* grid, const cmCellRect& rect)
    : umUndoRedoState(nameId)
{
    if (!grid || grid->IsEmpty())
        return;
    m_width = grid->GetColumns();
    m_height = grid->GetRows();
    // Clipped, so that a rectangle a cell too wide still records the cells it covers.
    const int left = std::max(rect.left, 0), right = std::min(rect.right, m_width - 1);
    const int bottom = std::max(rect.bottom, 0), top = std::min(rect.top, m_height - 1);
    m_left = left;
    m_bottom = bottom;
    if (left > right || bottom > top)
        return;
    const int columns = right - left + 1, rows = top - bottom + 1;
    auto saved = std::make_unique<cmMeshModel>(columns, rows, columns, rows);
    if (saved->IsEmpty())
        return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float z = grid->Get(left + c, bottom + r);
            if (z != utFloatGrid::NoValue)
                saved->SetHeight(c, r, z);
        }
    }
    m_saved = std::move(saved);
}

umActiveComponentModelModify::~umActiveComponentModelModify() = default;

int umActiveComponentModelModify::SizeInBytes() const
{
    return 52 + (m_saved ? static_cast<int>(m_saved->GetMemorySize()) : 0);
}

bool umActiveComponentModelModify::SwapHeights()
{
    KorvaneModelManager* manager = Manager();
    cmMeshModel* relief = manager && m_saved ? manager->GetActiveComponentModel() : nullptr;
    if (!relief || relief->IsEmpty() || relief->GetColumns() != m_width || relief->GetRows() != m_height)
        return false;
    relief->InvalidateMinMax();
    m_saved->InvalidateMinMax();
    for (int r = 0; r < m_saved->GetRows(); ++r) {
        for (int c = 0; c < m_saved->GetColumns(); ++c) {
            const float kept = m_saved->Get(c, r);
            m_saved->SetHeight(c, r, relief->Get(m_left + c, m_bottom + r));
            relief->SetHeight(m_left + c, m_bottom + r, kept);
        }
    }
    relief->OnModified(false);
    Refresh(manager);
    return true;
}

bool umActiveComponentModelModify::Undo(KorvaneCadDoc*) { return SwapHeights(); }

bool umActiveComponentModelModify::Redo(KorvaneCadDoc*) { return SwapHeights(); }

// -- The envelope of a distorted component.

umModelEnvelopeEditState::umModelEnvelopeEditState(int nameId, const kcComponentEnvelopeDistorter* distorter)
    : umUndoRedoState(nameId), m_objectId(distorter ? distorter->GetId() : GUID::Null())
{
    kcEnvelopeDistorter::Corners corners{0, 1, 2, 3};
    if (const kdContour* envelope = distorter ? distorter->GetEnvelope(&corners) : nullptr) {
        m_envelope = envelope->Clone();
        m_corners = corners;
    }
}

umModelEnvelopeEditState::~umModelEnvelopeEditState() = default;

bool umModelEnvelopeEditState::Swap()
{
    kcCadLayerManager* layers = Layers();
    auto* distorter =
        layers ? dynamic_cast<kcComponentEnvelopeDistorter*>(layers->FindObjectById(m_objectId)) : nullptr;
    if (!distorter || !m_envelope)
        return false;
    kcEnvelopeDistorter::Corners corners{0, 1, 2, 3};
    const kdContour* current = distorter->GetEnvelope(&corners);
    if (!current)
        return false;
    std::unique_ptr<kdContour> kept = current->Clone();
    if (!distorter->SetEnvelopeFromContour(m_envelope.get(), m_corners))
        return false;
    m_envelope = std::move(kept);
    m_corners = corners;
    if (KorvaneModelManager* manager = Manager())
        Refresh(manager);
    return true;
}
