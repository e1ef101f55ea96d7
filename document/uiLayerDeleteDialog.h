#pragma once
// uiLayerDeleteDialog: the modal question that deleting a layer with objects asks: move the
// objects to another layer, or delete them with the layer. The window belongs to the
// application, whose modal loop shows it and sets the answer (RunModalDialog); without a loop
// the dialog answers cancel at once, so nothing is deleted by a program without windows.

#include <vector>

#include "foundation/services/utModalDialog.h"

class kcCadLayer;
class kcCadLayerManager;

class uiLayerDeleteDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 421;
    int GetTemplateId() const override { return TemplateId; }

    enum Choice : int { MoveObjects = 0, DeleteObjects = 1 };

    // The layer to delete and the layers to offer as the objects' new home.
    uiLayerDeleteDialog(kcCadLayer* layer, kcCadLayerManager* layers) : m_layer(layer), m_layers(layers) {}
    int DoModal() { return RunModalDialog(*this); }

    kcCadLayer* GetLayer() const { return m_layer; }
    kcCadLayerManager* GetLayers() const { return m_layers; }
    int GetChoice() const { return m_choice; }
    // The layer chosen for the objects when moving them; none when none was chosen.
    kcCadLayer* GetTargetLayer() const { return m_target; }
    // The layers the objects may go to: every non-system layer but the one to delete, in the
    // manager's order; empty without a layer or a manager.
    std::vector<kcCadLayer*> GetTargetLayers() const;
    // The entry of GetTargetLayers chosen at first: the layer listed just before the deleted one,
    // the first entry when the deleted layer comes first; -1 when there is none.
    int GetPreselectedTarget() const;
    void SetChoice(int choice, kcCadLayer* target = nullptr)
    {
        m_choice = choice;
        m_target = target;
    }

private:
    kcCadLayer* m_layer;
    kcCadLayerManager* m_layers;
    int m_choice = DeleteObjects;
    kcCadLayer* m_target = nullptr;
};
