#pragma once
// Undo records and the undo list a command fills. Every subsystem that changes the job derives
// its records from umUndoRedoState; the job document keeps them and calls Undo and Redo with
// itself. A record owns whatever it took out of the job (layers, objects) until its undo puts it
// back; the list owns its records.

#include <cstddef>
#include <memory>
#include <vector>

class KorvaneCadDoc;

class umUndoRedoState {
public:
    // nameId: the string id of the text the Edit menu shows for the step ("Undo <name>").
    explicit umUndoRedoState(int nameId) : m_nameId(nameId) {}
    virtual ~umUndoRedoState() = default;
    umUndoRedoState(const umUndoRedoState&) = delete;
    umUndoRedoState& operator=(const umUndoRedoState&) = delete;

    // The document may be none where a record needs nothing of it.
    virtual void Undo(KorvaneCadDoc* document) { (void)document; }
    virtual void Redo(KorvaneCadDoc* document) { (void)document; }
    // Memory the record holds, for the undo manager's budget.
    virtual size_t GetSize() const { return 32; }

    int GetNameId() const { return m_nameId; }

private:
    int m_nameId;
};

// The records of one command, in the order they were made. Undo runs them newest first, Redo
// oldest first, so each record sees the job as it left it.
class umUndoList {
public:
    // Nothing for none.
    void Add(std::unique_ptr<umUndoRedoState> state)
    {
        if (state)
            m_states.push_back(std::move(state));
    }
    void Undo(KorvaneCadDoc* document)
    {
        for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
            (*it)->Undo(document);
    }
    void Redo(KorvaneCadDoc* document)
    {
        for (auto& state : m_states)
            state->Redo(document);
    }
    size_t GetCount() const { return m_states.size(); }
    bool IsEmpty() const { return m_states.empty(); }
    umUndoRedoState* GetAt(size_t index) const { return index < m_states.size() ? m_states[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<umUndoRedoState>> m_states;
};
