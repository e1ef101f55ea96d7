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

// Back on the layer it came from, else on the active layer; false when there is neither.
bool PutOnLayer(kcCadObject* object)
{
    kcCadLayerManager* layers = Layers();
    if (!layers || !object)
        return false;
    kcCadLayer* layer = layers->FindLayerById(object->GetLayerId());
    if (!layer)
        layer = layers->GetActiveLayer();
    return layer && layer->AddObject(object, false);
}

std::unique_ptr<kcCadObject> TakeFromLayers(const GUID& id)
{
    kcCadLayerManager* layers = Layers();
    return std::unique_ptr<kcCadObject>(layers && !id.IsNull() ? layers->RemoveObjectById(id) : nullptr);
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

} // namespace

// -- Creation.

umComponentCreate::umComponentCreate(int nameId, cmObjectNode* node, bool restoreWorkingRelief)
    : umUndoRedoState(nameId), m_id(node ? node->GetId() : GUID::Null()),
      m_previewId(node ? node->GetPreviewId() : GUID::Null()), m_afterId(GUID::Null()),
      m_restoreWorkingRelief(restoreWorkingRelief)
{
}

umComponentCreate::~umComponentCreate() = default;

void umComponentCreate::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    cmObjectNode* node = manager ? manager->FindNodeById(m_id) : nullptr;
    if (!node)
        return;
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
}

void umComponentCreate::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_node)
        return;
    m_node->SetParent(nullptr);
    manager->InsertNodeAfter(std::move(m_node), m_afterId);
    if (m_preview && PutOnLayer(m_preview.get()))
        m_preview.release();
    m_preview.reset();
    Refresh(manager);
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

void umComponentDelete::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return;
    for (Entry& entry : m_entries) {
        if (!entry.node)
            continue;
        cmObjectNode* node = entry.node.get();
        node->SetParent(nullptr);
        manager->InsertNodeAfter(std::move(entry.node), entry.afterId);
        Relink(node);
    }
    Refresh(manager);
}

void umComponentDelete::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager)
        return;
    TakeOut();
    Refresh(manager);
}

// -- Grouping.

umComponentGroupState::umComponentGroupState(int nameId, const GUID& previewId, const GUID& groupId,
                                             std::unique_ptr<kcCadObjectList> previews, std::vector<GUID> oldChildIds)
    : umUndoRedoState(nameId), m_previewId(previewId), m_groupId(groupId), m_previews(std::move(previews)),
      m_oldChildIds(std::move(oldChildIds))
{
    if (m_previews)
        m_previews->SetOwnsObjects(true);
}

umComponentGroupState::~umComponentGroupState() = default;

void umComponentGroupState::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !manager->UnGroupForUndo(m_groupId))
        return;
    m_groupPreview = TakeFromLayers(m_previewId);
    if (kcComponentPreview* preview = kcGetComponentPreview(m_groupPreview.get()))
        preview->ClearComponentId();
    if (m_previews) {
        while (!m_previews->IsEmpty()) {
            kcCadObject* object = m_previews->RemoveHead();
            if (!PutOnLayer(object))
                delete object;
        }
    }
    manager->ReorderChildren(m_oldChildIds, GUID::Null());
    Refresh(manager);
}

// -- Ungrouping.

umComponentUnGroupState::umComponentUnGroupState(int nameId, std::unique_ptr<kcCadObject> groupPreview,
                                                 std::vector<GUID> newPreviewIds, std::unique_ptr<cmGroupNode> group,
                                                 const GUID& afterId, std::vector<GUID> childIds)
    : umUndoRedoState(nameId), m_groupPreview(std::move(groupPreview)), m_newPreviewIds(std::move(newPreviewIds)),
      m_group(std::move(group)), m_afterId(afterId), m_childIds(std::move(childIds))
{
}

umComponentUnGroupState::~umComponentUnGroupState() = default;

void umComponentUnGroupState::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_group)
        return;
    for (const GUID& id : m_newPreviewIds) {
        std::unique_ptr<kcCadObject> object = TakeFromLayers(id);
        // Unlinked, so that dropping the object leaves the child alone.
        if (kcComponentPreview* preview = kcGetComponentPreview(object.get()))
            preview->ClearComponentId();
    }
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
    manager->InsertNodeAfter(std::move(m_group), m_afterId);
    if (kcComponentPreview* preview = kcGetComponentPreview(m_groupPreview.get()))
        preview->SetComponentId(group->GetId());
    if (PutOnLayer(m_groupPreview.get()))
        m_groupPreview.release();
    Refresh(manager);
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

void umEnvelopeDistortComponent::Undo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || m_node)
        return;
    manager->GetPrevSiblingId(m_nodeId, m_afterId);
    m_distorter = TakeFromLayers(m_distorterId);
    m_node = manager->RemoveNode(m_nodeId);
    Refresh(manager);
}

void umEnvelopeDistortComponent::Redo(KorvaneCadDoc*)
{
    KorvaneModelManager* manager = Manager();
    if (!manager || !m_node)
        return;
    m_node->SetParent(nullptr);
    manager->InsertNodeAfter(std::move(m_node), m_afterId);
    if (m_distorter && PutOnLayer(m_distorter.get())) {
        kcCadObject* restored = m_distorter.release();
        restored->OnRestored();
    }
    m_distorter.reset();
    Refresh(manager);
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

size_t umActiveComponentModelModify::GetSize() const
{
    return 52 + (m_saved ? static_cast<size_t>(m_saved->GetMemorySize()) : 0);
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

void umActiveComponentModelModify::Undo(KorvaneCadDoc*) { SwapHeights(); }

void umActiveComponentModelModify::Redo(KorvaneCadDoc*) { SwapHeights(); }
