#include "document/umUndoRedoManager.h"

#include <cstdint>
#include <utility>

CALVORA_IMPLEMENT_DYNAMIC(umCompositeUndoRedoState, umUndoRedoState)

// --- The composite of a batch ---------------------------------------------------------------

umCompositeUndoRedoState::umCompositeUndoRedoState(int nameId, std::vector<std::unique_ptr<umUndoRedoState>> states)
    : umUndoRedoState(nameId), m_states(std::move(states))
{
}

umCompositeUndoRedoState::~umCompositeUndoRedoState() = default;

bool umCompositeUndoRedoState::Undo(KorvaneCadDoc* document)
{
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        if (!*it || !(*it)->Undo(document))
            return false;
    return true;
}

bool umCompositeUndoRedoState::Redo(KorvaneCadDoc* document)
{
    for (auto& state : m_states)
        if (!state || !state->Redo(document))
            return false;
    return true;
}

int umCompositeUndoRedoState::SizeInBytes() const
{
    int size = 32;
    for (const auto& state : m_states)
        if (state)
            size += state->SizeInBytes();
    return size;
}

// --- Monitors -------------------------------------------------------------------------------

namespace {
umUndoRedoMonitor* g_firstMonitor = nullptr;
} // namespace

umUndoRedoMonitor::umUndoRedoMonitor() : m_next(g_firstMonitor)
{
    if (m_next)
        m_next->m_prev = this;
    g_firstMonitor = this;
}

umUndoRedoMonitor::~umUndoRedoMonitor()
{
    if (m_prev)
        m_prev->m_next = m_next;
    else
        g_firstMonitor = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
}

bool umUndoRedoMonitor::OnUndo(umUndoRedoManager*, umUndoRedoState*) { return false; }

bool umUndoRedoMonitor::OnRedo(umUndoRedoManager*, umUndoRedoState*) { return false; }

umUndoRedoMonitor* umUndoRedoMonitor::GetFirst() { return g_firstMonitor; }

// --- The manager ----------------------------------------------------------------------------

umUndoRedoManager::~umUndoRedoManager() { Clear(); }

bool umUndoRedoManager::AddState(std::unique_ptr<umUndoRedoState> state)
{
    if (!state)
        return false;
    ClearRedo();
    if (m_batchDepth == 0 && m_budget > 0)
        Trim(state->SizeInBytes());
    if (auto* marker = dynamic_cast<umBatchUndoRedoState*>(state.get())) {
        if (!marker->IsBegin())
            return Fold(std::move(state));
        ++m_batchDepth;
    }
    m_undo.push_front(std::move(state));
    return true;
}

// The total is taken once and lowered as records go, so a push costs one pass over the history.
void umUndoRedoManager::Trim(int incoming)
{
    int64_t total = TotalSize();
    while (total + incoming > m_budget && m_undo.size() > static_cast<size_t>(MinimumCount)) {
        total -= m_undo.back()->SizeInBytes();
        m_undo.pop_back();
    }
}

bool umUndoRedoManager::Fold(std::unique_ptr<umUndoRedoState> endMarker)
{
    const int nameId = endMarker->GetNameId();
    endMarker.reset();
    if (m_batchDepth == 0)
        return false;
    // Taken off the head one by one, so the collected records end up oldest first.
    std::deque<std::unique_ptr<umUndoRedoState>> collected;
    std::unique_ptr<umUndoRedoState> found;
    while (!m_undo.empty()) {
        std::unique_ptr<umUndoRedoState> state = std::move(m_undo.front());
        m_undo.pop_front();
        if (dynamic_cast<umBatchUndoRedoState*>(state.get())) {
            found = std::move(state);
            break;
        }
        collected.push_front(std::move(state));
    }
    if (!found) {
        // The history was cleared inside the batch: what came since cannot be one step.
        m_batchDepth = 0;
        return true;
    }
    if (!static_cast<umBatchUndoRedoState*>(found.get())->IsBegin() || found->GetNameId() != nameId)
        return false;
    found.reset();
    --m_batchDepth;
    if (collected.empty())
        return false;
    std::vector<std::unique_ptr<umUndoRedoState>> states;
    states.reserve(collected.size());
    for (auto& state : collected)
        states.push_back(std::move(state));
    return AddState(std::make_unique<umCompositeUndoRedoState>(nameId, std::move(states)));
}

bool umUndoRedoManager::Undo(KorvaneCadDoc* document) { return Step(document, true); }

bool umUndoRedoManager::Redo(KorvaneCadDoc* document) { return Step(document, false); }

bool umUndoRedoManager::Step(KorvaneCadDoc* document, bool undo)
{
    StateList& from = undo ? m_undo : m_redo;
    StateList& to = undo ? m_redo : m_undo;
    umUndoRedoState* newest = from.empty() ? nullptr : from.front().get();
    for (umUndoRedoMonitor* monitor = umUndoRedoMonitor::GetFirst(); monitor;) {
        umUndoRedoMonitor* next = monitor->GetNext(); // a monitor may go while it is asked
        if (undo ? monitor->OnUndo(this, newest) : monitor->OnRedo(this, newest))
            return true;
        monitor = next;
    }
    if (from.empty())
        return false;
    std::unique_ptr<umUndoRedoState> state = std::move(from.front());
    from.pop_front();
    if (!(undo ? state->Undo(document) : state->Redo(document))) {
        Clear();
        return false;
    }
    // Back to the other list as it is: no trimming, and a redo keeps the rest of the redo list.
    to.push_front(std::move(state));
    return true;
}

std::unique_ptr<umUndoRedoState> umUndoRedoManager::PopLastState()
{
    if (m_batchDepth > 0 || m_undo.empty())
        return nullptr;
    ClearRedo();
    std::unique_ptr<umUndoRedoState> state = std::move(m_undo.front());
    m_undo.pop_front();
    return state;
}

void umUndoRedoManager::MoveLastUndoToRedo()
{
    if (m_undo.empty())
        return;
    m_redo.push_front(std::move(m_undo.front()));
    m_undo.pop_front();
}

void umUndoRedoManager::MoveLastRedoToUndo()
{
    if (m_redo.empty())
        return;
    m_undo.push_front(std::move(m_redo.front()));
    m_redo.pop_front();
}

void umUndoRedoManager::Clear()
{
    ClearRedo();
    // One at a time from the head, so a record that looks at the manager while it goes finds a
    // list without itself.
    while (!m_undo.empty()) {
        std::unique_ptr<umUndoRedoState> state = std::move(m_undo.front());
        m_undo.pop_front();
    }
}

void umUndoRedoManager::ClearRedo()
{
    while (!m_redo.empty()) {
        std::unique_ptr<umUndoRedoState> state = std::move(m_redo.front());
        m_redo.pop_front();
    }
}

void umUndoRedoManager::RemoveStatesOfClass(const RuntimeClass* cls)
{
    if (!cls)
        return;
    for (StateList* list : {&m_undo, &m_redo})
        std::erase_if(*list, [cls](const std::unique_ptr<umUndoRedoState>& state) { return state->IsKindOf(cls); });
}

int umUndoRedoManager::TotalSize() const
{
    int64_t total = 0;
    for (const auto& state : m_undo)
        total += state->SizeInBytes();
    for (const auto& state : m_redo)
        total += state->SizeInBytes();
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

bool umUndoRedoManager::GetLastStateId(GUID& id) const
{
    if (m_undo.empty()) {
        id = GUID::Null();
        return false;
    }
    id = m_undo.front()->GetId();
    return true;
}

std::optional<std::string> umUndoRedoManager::UndoText() const
{
    if (m_undo.empty())
        return std::nullopt;
    return m_undo.front()->GetNameText();
}

std::optional<std::string> umUndoRedoManager::RedoText() const
{
    if (m_redo.empty())
        return std::nullopt;
    return m_redo.front()->GetNameText();
}
