#include "cad/kcLayerUndoStates.h"

#include <utility>

#include "cad/IKorvaneCadDocument.h"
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

kcCadLayerManager* umUndoLayerManager(KorvaneCadDoc* document)
{
    if (g_layerManagerLookup)
        return g_layerManagerLookup(document);
    IKorvaneCadDocument* active = GetActiveCadDocument();
    return active ? active->GetLayerManager() : nullptr;
}

// --- A created layer ------------------------------------------------------------------------

umLayerCreateState::umLayerCreateState(int nameId, kcCadLayer* layer)
    : umUndoRedoState(nameId), m_layer(layer), m_manager(layer ? layer->GetManager() : nullptr)
{
}

umLayerCreateState::~umLayerCreateState() = default;

bool umLayerCreateState::Undo(KorvaneCadDoc*)
{
    if (!m_layer || !m_manager || m_kept)
        return false;
    m_position = m_manager->GetLayerIndex(m_layer->GetId());
    m_kept = m_manager->RemoveLayer(m_layer);
    return m_kept != nullptr;
}

bool umLayerCreateState::Redo(KorvaneCadDoc*) { return m_kept && m_manager->AddLayer(std::move(m_kept), m_position); }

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

bool umLayerDeleteState::Undo(KorvaneCadDoc*)
{
    return m_kept && m_manager && m_manager->AddLayer(std::move(m_kept), m_position);
}

bool umLayerDeleteState::Redo(KorvaneCadDoc*)
{
    if (m_kept || !m_manager)
        return false;
    m_kept = m_manager->RemoveLayer(m_layer);
    return m_kept != nullptr;
}
