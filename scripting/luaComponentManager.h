#pragma once
// The job's component tree as scripts see it (ComponentManager), and the undo record of its
// ReplaceComponentRelief. The manager keeps nothing between calls: every method looks the open job
// up again and answers its empty result (the nil GUID, nil, false, or nothing done) without a job
// or without its model manager.

#include <memory>

#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class MemoryStream;
class cmObjectNode;

class luaModelManager {};

// A component that took another component's relief (its master). Undo gives it back its own
// master (read back from the saved copy when the replace took it out of the tree); redo takes the
// other again and, when the old master is then unused, takes it out into a new saved copy. Each
// rebuilds the component's preview, redraws the 2D view and rebuilds the composite relief. False,
// with nothing changed, when the component or a master is not where the step left it.
class lmmUndoReplaceMasterModel : public umUndoRedoState {
public:
    static constexpr int TextName = 1004;

    // saved: the previous master, taken out of the tree, or none while it is still there.
    lmmUndoReplaceMasterModel(const GUID& componentId, const GUID& previousMasterId, const GUID& newMasterId,
                              std::unique_ptr<cmObjectNode> saved);
    ~lmmUndoReplaceMasterModel() override;

    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // The record's own and the saved master's bytes.
    int SizeInBytes() const override;
    bool HoldsSavedMaster() const { return !m_saved.empty(); }

private:
    GUID m_componentId;
    GUID m_previousMasterId;
    GUID m_newMasterId;
    std::vector<uint8_t> m_saved; // int32 1, then the master node with its class; empty: none
};
