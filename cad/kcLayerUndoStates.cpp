#include "cad/kcLayerUndoStates.h"

#include <utility>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"

namespace {
umLayerManagerLookup g_layerManagerLookup;
} // namespace

umLayerManagerLookup InstallUndoLayerManagerLookup(umLayerManagerLookup lookup)
{
    return std::exchange(g_layerManagerLookup, std::move(lookup));
}

// --- A created layer ------------------------------------------------------------------------

umLayerCreateState::umLayerCreateState(int nameId, kcCadLayer* layer)
    : umUndoRedoState(nameId), m_layer(layer), m_manager(layer ? layer->GetManager() : nullptr)
{
}

umLayerCreateState::~umLayerCreateState() = default;

void umLayerCreateState::Undo(KorvaneCadDoc*)
{
    if (!m_layer || !m_manager || m_kept)
        return;
    m_position = m_manager->GetLayerIndex(m_layer->GetId());
    m_kept = m_manager->RemoveLayer(m_layer);
}

void umLayerCreateState::Redo(KorvaneCadDoc*)
{
    if (m_kept)
        m_manager->AddLayer(std::move(m_kept), m_position);
}

// --- A deleted layer ------------------------------------------------------------------------

umLayerDeleteState::umLayerDeleteState(int nameId, kcCadLayer* layer, kcCadLayerManager* manager)
    : umUndoRedoState(nameId), m_layer(layer), m_manager(manager),
      m_position(manager && layer ? manager->GetLayerIndex(layer->GetId()) : -1)
{
}

umLayerDeleteState::~umLayerDeleteState() = default;

void umLayerDeleteState::TakeLayer(std::unique_ptr<kcCadLayer>&& layer)
{
    if (layer && layer.get() == m_layer)
        m_kept = std::move(layer);
}

void umLayerDeleteState::Undo(KorvaneCadDoc*)
{
    if (m_kept)
        m_manager->AddLayer(std::move(m_kept), m_position);
}

void umLayerDeleteState::Redo(KorvaneCadDoc*)
{
    if (!m_kept && m_manager)
        m_kept = m_manager->RemoveLayer(m_layer);
}

// --- Objects moved between layers -----------------------------------------------------------

umVectorLayerMoveState::umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, kcCadLayer* from,
                                               kcCadLayer* to)
    : umUndoRedoState(nameId), m_from(from), m_to(to)
{
    for (const kcCadObject* object : objects)
        m_ids.push_back(object->GetId());
}

void umVectorLayerMoveState::Move(const std::vector<GUID>& ids, kcCadLayer* from, kcCadLayer* to)
{
    if (!from || !to)
        return;
    for (const GUID& id : ids) {
        auto at = from->FindObjectPosition(id);
        if (at != from->GetObjects().End())
            to->AddObject(from->RemoveAt(at), false);
    }
}

void umVectorLayerMoveState::Undo(KorvaneCadDoc*) { Move(m_ids, m_to, m_from); }

void umVectorLayerMoveState::Redo(KorvaneCadDoc*) { Move(m_ids, m_from, m_to); }

// --- Objects taken out of the drawing -------------------------------------------------------

umVectorDeleteState::umVectorDeleteState(int nameId, std::unique_ptr<kcCadObjectList> objects,
                                         kcCadLayerManager* manager)
    : umUndoRedoState(nameId), m_objects(std::move(objects)), m_manager(manager)
{
    if (!m_objects)
        return;
    m_objects->SetOwnsObjects(true);
    for (const kcCadObject* object : *m_objects)
        m_ids.push_back(object->GetId());
}

umVectorDeleteState::~umVectorDeleteState() = default;

kcCadLayerManager* umVectorDeleteState::ManagerFor(KorvaneCadDoc* document) const
{
    if (m_manager)
        return m_manager;
    return g_layerManagerLookup ? g_layerManagerLookup(document) : nullptr;
}

void umVectorDeleteState::Undo(KorvaneCadDoc* document)
{
    kcCadLayerManager* manager = ManagerFor(document);
    if (!manager || !m_objects)
        return;
    std::vector<kcCadObject*> restored(m_objects->begin(), m_objects->end());
    for (kcCadObject* object : restored)
        object->SetSelected(false);
    // To the layers they came from, on the sheets they were on.
    manager->AddObjects(m_objects.get(), true, true);
    if (m_objects->IsEmpty())
        m_objects.reset();
    for (kcCadObject* object : restored)
        object->OnRestored();
}

void umVectorDeleteState::Redo(KorvaneCadDoc* document)
{
    kcCadLayerManager* manager = ManagerFor(document);
    if (!manager || m_objects)
        return;
    m_objects = manager->TakeObjectsById(m_ids);
}
