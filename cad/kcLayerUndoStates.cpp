/*
 * Carries out undo and redo of layer changes by looking the layer up by GUID at each step, so a
 * record still works after its layer was deleted and read back as a new object. Creation and
 * deletion mirror each other over two helpers: RemoveAndSave fills the record's copy and
 * ReadAndPutBack uses it up, which is why undo and redo have to alternate. Order and visibility
 * records save no copy and act on the layer they find. Every step reports failure by returning
 * false.
 */
#include "cad/kcLayerUndoStates.h"

#include <exception>
#include <utility>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/umSavedCopy.h"
#include "platform/Archive.h"

CALVORA_IMPLEMENT_DYNAMIC(umLayerUndoRedoState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umLayerCreateState, umLayerUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umLayerDeleteState, umLayerUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umLayerOrderChange, umLayerUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umLayerVisibilityState, umLayerUndoRedoState)

namespace {

// One lookup shared by all documents and records; access to it is not locked.
umLayerManagerLookup g_layerManagerLookup;

// A null layer gives the null GUID, so the constructors below accept null.
GUID IdOf(const kcCadLayer* layer) { return layer ? layer->GetId() : GUID::Null(); }

} // namespace

// Hands back the previous lookup, so that a caller can install its own for a while and then
// restore the former one.
umLayerManagerLookup InstallUndoLayerManagerLookup(umLayerManagerLookup lookup)
{
    return std::exchange(g_layerManagerLookup, std::move(lookup));
}

kcCadLayerManager* umUndoLayerManager(KorvaneCadDoc* document)
{
    // An installed lookup has the last word here: if it answers null, the active document is not
    // tried.
    if (g_layerManagerLookup)
        return g_layerManagerLookup(document);
    // On this path the document argument plays no part.
    IKorvaneCadDocument* active = GetActiveCadDocument();
    return active ? active->GetLayerManager() : nullptr;
}

// --- The family's base ----------------------------------------------------------------------

umLayerUndoRedoState::umLayerUndoRedoState(int nameId, const GUID& layerId, kcCadLayerManager* manager)
    : umUndoRedoState(nameId), m_layerId(layerId), m_manager(manager)
{
}

umLayerUndoRedoState::~umLayerUndoRedoState() = default;

// The size changes over a record's life: a creation record holds no copy until its undo saves one,
// and gives it up again on redo.
int umLayerUndoRedoState::SizeInBytes() const
{
    return 32 + umsaved::LengthOf(m_deleted) + umsaved::LengthOf(m_created);
}

umSavedLayer umLayerUndoRedoState::SaveLayer(const kcCadLayer& layer, int32_t position)
{
    // The objects are the vector records' to keep; a layer that still holds some is no copy.
    if (layer.GetObjectCount() != 0)
        return nullptr;
    // The position is written after the layer, and ReadLayer has to read in the same order.
    return umsaved::Write(layer, [position](Archive& ar) { ar << position; });
}

std::unique_ptr<kcCadLayer> umLayerUndoRedoState::ReadLayer(umSavedLayer copy, int32_t& position)
{
    if (!copy)
        return nullptr;
    int32_t at = 0;
    std::unique_ptr<kcCadLayer> layer = umsaved::Read<kcCadLayer>(*copy, [&at](Archive& ar) { ar >> at; });
    if (!layer)
        return nullptr;
    // Assigned only once the layer was read, so the caller's value is untouched on failure.
    position = at;
    return layer;
}

// The manager kept at construction is a plain pointer used only when the document leads to none;
// it has to outlive the record in that case. Order changes keep none and then fail.
kcCadLayerManager* umLayerUndoRedoState::Layers(KorvaneCadDoc* document) const
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    return layers ? layers : m_manager;
}

bool umLayerUndoRedoState::RemoveAndSave(KorvaneCadDoc* document, umSavedLayer& into)
{
    kcCadLayerManager* layers = Layers(document);
    kcCadLayer* layer = layers ? layers->FindLayerById(m_layerId) : nullptr;
    if (!layer || layer->GetObjectCount() != 0)
        return false;
    // Saved before it is unlinked, so that a copy that cannot be written leaves the layer in place.
    umSavedLayer copy = SaveLayer(*layer, layers->GetLayerIndex(m_layerId));
    if (!copy)
        return false;
    // Ownership comes back from the manager here, and the layer is destroyed when this method
    // returns; from then on only the copy holds it.
    std::unique_ptr<kcCadLayer> removed = layers->RemoveLayer(layer);
    if (!removed)
        return false;
    // Stored last, so a failed removal leaves the record's copy as it was.
    into = std::move(copy);
    return true;
}

bool umLayerUndoRedoState::ReadAndPutBack(KorvaneCadDoc* document, umSavedLayer& from)
{
    int32_t position = 0;
    // The copy is spent at this point, before the manager is checked, so a step that fails below
    // cannot be repeated from this record.
    std::unique_ptr<kcCadLayer> layer = ReadLayer(std::move(from), position);
    kcCadLayerManager* layers = Layers(document);
    // A layer with the same GUID already in the list is refused, since look-ups by GUID could no
    // longer tell the two apart.
    if (!layer || !layers || layers->FindLayerById(layer->GetId()))
        return false;
    return layers->AddLayer(std::move(layer), position);
}

// --- A created layer ------------------------------------------------------------------------

umLayerCreateState::umLayerCreateState(int nameId, const kcCadLayer* layer)
    : umLayerUndoRedoState(nameId, IdOf(layer), layer ? layer->GetManager() : nullptr)
{
}

bool umLayerCreateState::Undo(KorvaneCadDoc* document) { return RemoveAndSave(document, m_created); }

bool umLayerCreateState::Redo(KorvaneCadDoc* document) { return ReadAndPutBack(document, m_created); }

// --- A deleted layer ------------------------------------------------------------------------

umLayerDeleteState::umLayerDeleteState(int nameId, const kcCadLayer* layer, kcCadLayerManager* manager)
    : umLayerUndoRedoState(nameId, IdOf(layer), manager)
{
    // Saved right away because undo is the first step to need the copy. If the layer still holds
    // objects, no copy is made and Undo returns false.
    if (layer && manager)
        m_deleted = SaveLayer(*layer, manager->GetLayerIndex(layer->GetId()));
}

bool umLayerDeleteState::Undo(KorvaneCadDoc* document) { return ReadAndPutBack(document, m_deleted); }

bool umLayerDeleteState::Redo(KorvaneCadDoc* document) { return RemoveAndSave(document, m_deleted); }

// --- A layer moved in the list --------------------------------------------------------------

umLayerOrderChange::umLayerOrderChange(int nameId, const GUID& layerId, bool movedUp)
    : umLayerUndoRedoState(nameId, layerId, nullptr), m_movedUp(movedUp)
{
}

// Moves by one step relative to where the layer stands now, not to a stored position, so undo
// restores the old order only if the list is as the change left it.
bool umLayerOrderChange::Move(KorvaneCadDoc* document, bool up) const
{
    kcCadLayerManager* layers = Layers(document);
    kcCadLayer* layer = layers ? layers->FindLayerById(m_layerId) : nullptr;
    if (!layer)
        return false;
    return up ? layers->MoveLayerUp(layer) : layers->MoveLayerDown(layer);
}

bool umLayerOrderChange::Undo(KorvaneCadDoc* document) { return Move(document, !m_movedUp); }

bool umLayerOrderChange::Redo(KorvaneCadDoc* document) { return Move(document, m_movedUp); }

// --- A layer shown or hidden ----------------------------------------------------------------

umLayerVisibilityState::umLayerVisibilityState(int nameId, const kcCadLayer* layer)
    : umLayerUndoRedoState(nameId, IdOf(layer), layer ? layer->GetManager() : nullptr),
      m_wasVisible(layer && layer->IsVisible())
{
}

bool umLayerVisibilityState::SetVisible(KorvaneCadDoc* document, bool visible) const
{
    // Looked up anew each time, since the layer may have been deleted and put back as another
    // object since the last step.
    kcCadLayerManager* layers = Layers(document);
    kcCadLayer* layer = layers ? layers->FindLayerById(m_layerId) : nullptr;
    if (!layer)
        return false;
    layer->SetVisible(visible);
    // Sent after the flag is set, so that listeners find the new state.
    layer->NotifyLayerChanged();
    return true;
}

// Sets a stored value instead of toggling: for a layer that was visible, undo always shows it and
// redo always hides it, even if a step is repeated.
bool umLayerVisibilityState::Undo(KorvaneCadDoc* document) { return SetVisible(document, m_wasVisible); }

bool umLayerVisibilityState::Redo(KorvaneCadDoc* document) { return SetVisible(document, !m_wasVisible); }
