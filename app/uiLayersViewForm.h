#pragma once
// The docked layers view (template 965, the main frame's layers pane): the layer list (1190), the
// visibility control of its base for all layers at once, buttons that move the active layer up
// (1024) and down (1025), a new-layer button (2014) and the sheets (1400). It is made without a
// manager and waits in the layer monitors' pending list, so each job's manager attaches it (and
// its list) when the job opens; both detach when it closes.

#include <utility>
#include <vector>

#include "app/uiLayerListCtrl.h"
#include "app/uiVisbilityIconForm.h"
#include "cad/kcCadLayerMonitor.h"

struct utDialogTemplate;

class uiLayersViewForm : public uiVisbilityIconForm, public kcCadLayerMonitor, public uiLayerListHolder {
public:
    static constexpr int kTemplateId = 965;
    static constexpr int kUpButton = 1024;
    static constexpr int kDownButton = 1025;
    static constexpr int kNewLayerButton = 2014;
    static constexpr int kNewLayerCommand = 2170;
    static constexpr int kCaption = 1415;
    static constexpr int kSheetCombo = 1400;
    static constexpr unsigned kShowDrawingToolbox = 33644;
    static constexpr int kMinWidth = 180;
    static constexpr int kMinHeight = 380;

    uiLayersViewForm();
    ~uiLayersViewForm() override;

    static utDialogTemplate Template();
    static void Register();

    bool OnInitDialog() override;
    // The list grows with the pane; the controls below it follow the bottom edge.
    void OnSize(int width, int height) override;
    std::pair<int, int> MinimumSize() const override { return {kMinWidth, kMinHeight}; }
    static const std::vector<utEdgeLayout::Entry>& LayoutTable();

    bool AttachTo(kcCadLayerManager* manager) override;
    bool Detach() override;
    void LayerChanged(kcCadLayer* layer) override;
    void LayerListChanged() override;

    void ApplyVisibility(int state) override;
    int StateAfterMixed() const override;

    uiLayerListCtrl& List() { return m_list; }
    uiLayerListCtrl& HeldLayerList() override { return m_list; }
    // A double-click on the form itself (not on its controls) at a client point.
    void OnFormDoubleClick(int x, int y);

private:
    void RefreshVisibility();
    void FillSheets();
    void MoveActive(bool up);
    void NewLayer();

    uiLayerListCtrl m_list;
    kcCadLayerManager* m_pending = nullptr;
    bool m_initialised = false;
    utEdgeLayout m_layout;
};
