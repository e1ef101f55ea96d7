/*
 * Gives each undo record its GUID and serial number at construction, and supplies the base
 * behaviour that derived records override. The name text is looked up only when asked for.
 */
#include "foundation/services/umUndoRedoState.h"

#include "foundation/text/utStringTable.h"

CALVORA_IMPLEMENT_DYNAMIC(umUndoRedoState, SerialObject)
CALVORA_IMPLEMENT_DYNAMIC(umBatchUndoRedoState, umUndoRedoState)

umUndoSerialNumbers& umUndoSerialNumbers::Get()
{
    static umUndoSerialNumbers numbers;
    return numbers;
}

// A record that is made and then discarded still uses up a number, so the history may show gaps.
umUndoRedoState::umUndoRedoState(int nameId)
    : m_nameId(nameId), m_id(GUID::Create()), m_serial(umUndoSerialNumbers::Get().Take())
{
}

umUndoRedoState::~umUndoRedoState() = default;

void umUndoRedoState::Serialize(Archive&) {}

bool umUndoRedoState::Undo(KorvaneCadDoc*) { return false; }

bool umUndoRedoState::Redo(KorvaneCadDoc*) { return false; }

int umUndoRedoState::SizeInBytes() const { return 32; }

const std::string& umUndoRedoState::GetNameText() const
{
    // A separate flag, since an empty text is a valid result that must not be looked up again.
    if (!m_nameLoaded) {
        m_nameText = m_nameId >= 0 ? LoadStringId(static_cast<unsigned>(m_nameId)) : std::string();
        m_nameLoaded = true;
    }
    return m_nameText;
}
