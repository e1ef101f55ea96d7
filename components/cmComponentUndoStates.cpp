#include "components/cmComponentUndoStates.h"

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix3.h"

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

} // namespace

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
    m_preview = TakeFromLayers(m_previewId);
    // The record now owns the preview, so the selection must not keep it.
    if (IKorvaneCadDocument* document = GetActiveCadDocument(); document && m_preview && m_preview->IsSelected())
        document->RemoveFromSelection(m_preview.get());
    m_node = manager->RemoveNode(m_id);
    Refresh(manager);
    return true;
}

bool umComponentCreate::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_node)
        return false;
    m_node->SetParent(nullptr);
    manager->InsertNodeAfter(std::move(m_node), m_afterId);
    if (m_preview)
        PutOnLayer(m_preview);
    m_preview.reset();
    Refresh(manager);
    return true;
}

// -- Deletion.

umComponentDelete::umComponentDelete(int nameId, const std::vector<cmObjectNode*>& nodes) : umUndoRedoState(nameId)
{
    for (const cmObjectNode* node : nodes)
        if (node)
            m_entries.push_back({node->GetId(), GUID::Null(), nullptr});
    TakeOut();
}

umComponentDelete::~umComponentDelete() = default;

size_t umComponentDelete::GetHeldCount() const
{
    size_t held = 0;
    for (const Entry& entry : m_entries)
        held += entry.node ? 1 : 0;
    return held;
}

void umComponentDelete::TakeOut()
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return;
    // Every neighbour is noted before any node leaves, so that putting them back in this order
    // rebuilds runs of neighbours.
    for (Entry& entry : m_entries)
        manager->GetPrevSiblingId(entry.id, entry.afterId);
    for (Entry& entry : m_entries)
        entry.node = manager->RemoveNode(entry.id);
}

bool umComponentDelete::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return false;
    for (Entry& entry : m_entries) {
        if (!entry.node)
            continue;
        cmObjectNode* node = entry.node.get();
        node->SetParent(nullptr);
        manager->InsertNodeAfter(std::move(entry.node), entry.afterId);
        Relink(node);
    }
    Refresh(manager);
    return true;
}

bool umComponentDelete::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return false;
    TakeOut();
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
    m_left = rect.left;
    m_bottom = rect.bottom;
    if (rect.left < 0 || rect.left > rect.right || rect.right >= m_width || rect.bottom < 0 || rect.bottom > rect.top ||
        rect.top >= m_height)
        return;
    const int columns = rect.right - rect.left + 1, rows = rect.top - rect.bottom + 1;
    auto saved = std::make_unique<cmMeshModel>(columns, rows, columns, rows);
    if (saved->IsEmpty())
        return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float z = grid->Get(rect.left + c, rect.bottom + r);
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
