#pragma once
// Undo records and the undo list a command fills. Every subsystem that changes the job derives
// its records from umUndoRedoState; the job document's undo manager keeps them and calls Undo
// and Redo with the document. Records are never written to files or the clipboard: Serialize
// does nothing, and the runtime class only lets the manager and monitors match records by class.
//
// Each record has an identity of its own (a new GUID) and a serial number from one process-wide
// counter, so that the order in which records were made can be told apart from the order in
// which they sit in the history.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/Guid.h"

class KorvaneCadDoc;

class umUndoRedoState : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(umUndoRedoState)

public:
    // nameId: the string id of the text the Edit menu shows for the step ("Undo <name>").
    explicit umUndoRedoState(int nameId);
    ~umUndoRedoState() override;
    umUndoRedoState(const umUndoRedoState&) = delete;
    umUndoRedoState& operator=(const umUndoRedoState&) = delete;

    // Never written: a record lives only as long as the open job.
    void Serialize(Archive& ar) override;
    // One step back or forward; true on success. The base does nothing and answers false. The
    // document may be none where a record needs nothing of it.
    virtual bool Undo(KorvaneCadDoc* document);
    virtual bool Redo(KorvaneCadDoc* document);
    // The nominal size the undo manager's byte budget counts: a fixed part plus what the record
    // keeps (its GUID lists and saved copies), not a measure of the heap. 32 for the base.
    virtual int SizeInBytes() const;

    int GetNameId() const { return m_nameId; }
    // The text of the name id, loaded from the string table the first time it is asked for and
    // kept; an empty text when the table has none.
    const std::string& GetNameText() const;
    const GUID& GetId() const { return m_id; }
    int GetSerialNumber() const { return m_serial; }

private:
    int m_nameId;
    GUID m_id;
    int m_serial;
    mutable std::string m_nameText;
    mutable bool m_nameLoaded = false;
};

// The serial numbers of undo records: one counter for the whole program, starting at 0 and
// rising by one with every record made. Used on the user-interface thread only.
class umUndoSerialNumbers {
public:
    static umUndoSerialNumbers& Get();
    // The next number, counted.
    int Take() { return m_next++; }
    // The number the next record will get.
    int Peek() const { return m_next; }
    // Back to 0, so that a test sees the numbers of a fresh program.
    void Reset() { m_next = 0; }

private:
    int m_next = 0;
};

// Brackets the records of one compound command: a begin marker, the records of the steps and an
// end marker with the same name id fold into one step in the undo manager. Undo and Redo answer
// false (a marker is never undone itself); its size is the base's.
class umBatchUndoRedoState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umBatchUndoRedoState)

public:
    umBatchUndoRedoState(int nameId, bool begin) : umUndoRedoState(nameId), m_begin(begin) {}
    bool IsBegin() const { return m_begin; }

private:
    bool m_begin;
};

// The records of one command, in the order they were made, handed back by code that cannot
// reach the undo manager (the layer manager). Undo runs them newest first, Redo oldest first, so
// each record sees the job as it left it; both stop at the first record that fails and answer
// false, leaving the records before it done.
class umUndoList {
public:
    // Nothing for none.
    void Add(std::unique_ptr<umUndoRedoState> state)
    {
        if (state)
            m_states.push_back(std::move(state));
    }
    bool Undo(KorvaneCadDoc* document)
    {
        for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
            if (!(*it)->Undo(document))
                return false;
        return true;
    }
    bool Redo(KorvaneCadDoc* document)
    {
        for (auto& state : m_states)
            if (!state->Redo(document))
                return false;
        return true;
    }
    size_t GetCount() const { return m_states.size(); }
    bool IsEmpty() const { return m_states.empty(); }
    umUndoRedoState* GetAt(size_t index) const { return index < m_states.size() ? m_states[index].get() : nullptr; }
    // Hands the records to the caller, oldest first, leaving the list empty.
    std::vector<std::unique_ptr<umUndoRedoState>> Release() { return std::exchange(m_states, {}); }

private:
    std::vector<std::unique_ptr<umUndoRedoState>> m_states;
};
