#pragma once
// The undo and redo history of one open job. Records are pushed with AddState and owned by the
// manager from then on; each lives in exactly one of the two lists, and moving it between them
// never copies it. A byte budget bounds what the history holds: a push drops the oldest records
// while the total would exceed it, but never while the undo list holds 5 or fewer, and never
// inside an open batch. A batch (a begin marker, records, an end marker of the same name id) is
// folded into one umCompositeUndoRedoState that undoes and redoes as one step.
//
// Failure: a record whose Undo or Redo fails makes the history unusable, so both lists are
// deleted with it and the step answers false; the job stays as the failing record left it.
//
// Used on the user-interface thread only.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
class umUndoRedoManager;

// A closed batch: its records, oldest first, owned. Undo runs them newest first, Redo oldest
// first; each stops at the first record that fails and answers false, leaving the records before
// it done. An empty composite succeeds.
class umCompositeUndoRedoState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umCompositeUndoRedoState)

public:
    umCompositeUndoRedoState(int nameId, std::vector<std::unique_ptr<umUndoRedoState>> states);
    ~umCompositeUndoRedoState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // 32 and the sizes of the records held.
    int SizeInBytes() const override;

    const std::vector<std::unique_ptr<umUndoRedoState>>& GetStates() const { return m_states; }

private:
    std::vector<std::unique_ptr<umUndoRedoState>> m_states;
};

// Asked before every undo and redo step, newest monitor first. Answering true means the monitor
// took the step over (a form undoing its own edits): the manager then changes nothing itself, and
// the monitor moves records with MoveLastUndoToRedo or MoveLastRedoToUndo as far as it wants.
// A monitor joins the one program-wide chain when made and leaves it when destroyed.
class umUndoRedoMonitor {
public:
    umUndoRedoMonitor();
    virtual ~umUndoRedoMonitor();
    umUndoRedoMonitor(const umUndoRedoMonitor&) = delete;
    umUndoRedoMonitor& operator=(const umUndoRedoMonitor&) = delete;

    // record: the newest record of the list the step takes from, none when it is empty. Both
    // answer false unless overridden.
    virtual bool OnUndo(umUndoRedoManager* manager, umUndoRedoState* record);
    virtual bool OnRedo(umUndoRedoManager* manager, umUndoRedoState* record);

    // The chain, newest first.
    static umUndoRedoMonitor* GetFirst();
    umUndoRedoMonitor* GetNext() const { return m_next; }

private:
    umUndoRedoMonitor* m_next = nullptr;
    umUndoRedoMonitor* m_prev = nullptr;
};

class umUndoRedoManager {
public:
    static constexpr int DefaultBudget = 5000000;
    // The history keeps at least this many records, over budget or not.
    static constexpr int MinimumCount = 5;

    umUndoRedoManager() = default;
    // Deletes every record.
    ~umUndoRedoManager();
    umUndoRedoManager(const umUndoRedoManager&) = delete;
    umUndoRedoManager& operator=(const umUndoRedoManager&) = delete;

    // Pushes a record, which the manager owns from now on (a batch marker too, even one deleted
    // at once). Ends the redo history. An end marker closes the open batch: answers what folding
    // it gives (false for a batch that held nothing, and for an end marker with no batch open).
    // False for none.
    bool AddState(std::unique_ptr<umUndoRedoState> state);
    // One step back or forward, the document handed to the record. False when the list is empty
    // and no monitor took the step, and when the record failed (the history is then deleted).
    bool Undo(KorvaneCadDoc* document);
    bool Redo(KorvaneCadDoc* document);
    // The newest undo record, handed to the caller (the redo history ends); none inside an open
    // batch or when the list is empty, both lists left as they are.
    std::unique_ptr<umUndoRedoState> PopLastState();
    // The head record moved from one list to the head of the other without running it; nothing
    // when the source list is empty.
    void MoveLastUndoToRedo();
    void MoveLastRedoToUndo();
    // Deletes the redo list, then the undo list. The batch depth stays.
    void Clear();
    void ClearRedo();
    // Deletes from both lists every record of the class or of one derived from it (a form purging
    // its own edit records); the records inside folded batches stay.
    void RemoveStatesOfClass(const RuntimeClass* cls);

    // The sum of SizeInBytes over both lists.
    int TotalSize() const;
    // 0 or less: no limit.
    void SetMemoryBudget(int bytes) { m_budget = bytes; }
    int GetMemoryBudget() const { return m_budget; }
    // The newest undo record's GUID and true; a nil GUID and false when the list is empty.
    bool GetLastStateId(GUID& id) const;
    // The name text of the newest record of the list (empty when the string table has no text
    // for its id); none when the list is empty.
    std::optional<std::string> UndoText() const;
    std::optional<std::string> RedoText() const;

    // Open batches; 0 outside batches.
    int GetBatchDepth() const { return m_batchDepth; }
    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    // Records by position from the head (0 is the newest); none beyond the list.
    umUndoRedoState* GetUndoState(size_t index) const { return index < m_undo.size() ? m_undo[index].get() : nullptr; }
    umUndoRedoState* GetRedoState(size_t index) const { return index < m_redo.size() ? m_redo[index].get() : nullptr; }

private:
    using StateList = std::deque<std::unique_ptr<umUndoRedoState>>; // head at the front

    void Trim(int incoming);
    bool Step(KorvaneCadDoc* document, bool undo);
    bool Fold(std::unique_ptr<umUndoRedoState> endMarker);

    StateList m_undo;
    StateList m_redo;
    int m_batchDepth = 0;
    int m_budget = DefaultBudget;
};
