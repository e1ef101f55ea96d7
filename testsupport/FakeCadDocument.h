#pragma once
// A job's drawing for the tests of the drawing code: a real layer manager, a plain selection that
// only refers to its members (adding and removing keep the objects' Selected bits and are counted
// as the selection's notifications), and the undo records pushed, in order.

#include <memory>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"

namespace testsupport {

class FakeCadDocument : public IKorvaneCadDocument {
public:
    kcCadLayerManager* GetLayerManager() override { return &layers; }
    const kcCadObjectList* GetSelectionObjects() override { return &selection; }
    bool AddToSelection(kcCadObject* object) override
    {
        object->SetSelected(true);
        ++notifications;
        return selection.AddTail(object);
    }
    bool RemoveFromSelection(kcCadObject* object) override
    {
        object->SetSelected(false);
        ++notifications;
        auto at = selection.Find(object);
        if (at == selection.End())
            return false;
        selection.RemoveAt(at);
        return true;
    }
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override
    {
        if (!state)
            return false;
        undo.push_back(std::move(state));
        return true;
    }

    kcCadLayerManager layers;
    kcCadObjectList selection{false};
    int notifications = 0;
    std::vector<std::unique_ptr<umUndoRedoState>> undo;
};

} // namespace testsupport
