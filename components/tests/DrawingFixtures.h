#pragma once
// The drawing side of a job for the component tests: one layer, a selection and the undo
// records pushed, kept in order so that a test can undo and redo them.

#include <memory>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"

namespace drawingtest {

class Drawing : public IKorvaneCadDocument {
public:
    Drawing() { layers.CreateDefaultLayer(); }
    kcCadLayerManager* GetLayerManager() override { return &layers; }
    const kcCadObjectList* GetSelectionObjects() override { return &selection; }
    bool AddToSelection(kcCadObject* object) override
    {
        object->SetSelected(true);
        return selection.Add(object, true, false);
    }
    bool RemoveFromSelection(kcCadObject* object) override
    {
        object->SetSelected(false);
        return selection.Remove(object, false);
    }
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override
    {
        undo.push_back(std::move(state));
        return true;
    }
    void UndoAll()
    {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            (*it)->Undo(nullptr);
    }
    void RedoAll()
    {
        for (auto& state : undo)
            state->Redo(nullptr);
    }
    std::vector<int> UndoNames() const
    {
        std::vector<int> names;
        for (const auto& state : undo)
            names.push_back(state->GetNameId());
        return names;
    }

    kcCadLayerManager layers;
    kcSelectionList selection;
    std::vector<std::unique_ptr<umUndoRedoState>> undo;
};

} // namespace drawingtest
