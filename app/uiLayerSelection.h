#pragma once
// The current-layer panel of the drawing toolbox (template 413): the active layer's name in the
// current-layer box (2014), whose drop-down lists every layer, a list of the layers that follows
// the active one (1399) and the sheets (1400). The toolbox group that holds it makes it with
// CreateLayerSelectionPanel for the open job's layer manager (none without a job); it stays
// attached to that manager until the group is rebuilt.
//
// uiLayerComboDropdownDialog is the drop-down of the box (template 968): a layer list (1190), a
// new-layer button (2014) and a close button (2163), run modally below the box.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/uiLayerListCtrl.h"
#include "cad/kcCadLayerMonitor.h"
#include "foundation/services/utModalDialog.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiLayerComboDropdownDialog : public utModalDialog {
public:
    static constexpr int kTemplateId = 968;
    static constexpr int kNewLayerButton = 2014;
    // The close button is the dialog's OK control, so that a click ends the run.
    static constexpr int kCloseButton = 1;
    static constexpr int kHeight = 200;

    // The list attaches to the manager as soon as its window is set.
    uiLayerComboDropdownDialog(kcCadLayerManager* manager, const utRect& rect) : m_list(manager), m_rect(rect) {}
    int GetTemplateId() const override { return kTemplateId; }
    int DoModal() { return RunModalDialog(*this); }

    uiLayerListCtrl& List() { return m_list; }
    // Where the drop-down goes, in the coordinates of the box it was opened for.
    const utRect& GetRect() const { return m_rect; }
    // The new-layer button: a layer at the end, its name open for editing.
    bool OnNewLayer() { return m_list.NewLayer(nullptr); }

    // Below the box, as wide as the toolbox's tabs.
    static utRect PlaceBelow(const utRect& box, int tabWidth)
    {
        return {box.left, box.bottom, box.left + tabWidth, box.bottom + kHeight};
    }

private:
    uiLayerListCtrl m_list;
    utRect m_rect;
};

// The form that shows the drop-down (template 968): the list over the dialog's list, the new-layer
// button and the close button, which ends the run with OK (it is the dialog's OK control).
class uiLayerComboDropdownForm : public utTaskPanelDlg, public uiLayerListHolder {
public:
    explicit uiLayerComboDropdownForm(uiLayerComboDropdownDialog& dialog);
    static utDialogTemplate Template();
    uiLayerListCtrl& HeldLayerList() override { return m_dialog.List(); }

private:
    uiLayerComboDropdownDialog& m_dialog;
};

class uiLayerSelection : public utTaskPanelDlg, public kcCadLayerMonitor {
public:
    static constexpr int kTemplateId = 413;
    static constexpr int kLayerCaption = 1398;
    static constexpr int kSheetCaption = 1831;
    static constexpr int kLayerCombo = 1399;
    static constexpr int kSheetCombo = 1400;
    static constexpr int kLayerBox = 2014;
    static constexpr std::uint32_t kRed = 0x0000FFu; // 0x00BBGGRR
    // The toolbox's tab width when nothing set another.
    static constexpr int kDefaultToolboxTabWidth = 245;

    // An entry of 1399: its layer's images (0 visible, 1 hidden; overlay 1 when locked).
    struct Entry {
        const kcCadLayer* layer = nullptr;
        int image = 0;
        bool locked = false;
    };

    explicit uiLayerSelection(kcCadLayerManager* manager);
    ~uiLayerSelection() override;

    static utDialogTemplate Template();
    static void Register();

    bool OnInitDialog() override;
    bool OnCommand(int id, utNotify code = utNotify::Clicked) override;

    void Refresh();
    void LayerChanged(kcCadLayer* layer) override;
    void LayerListChanged() override;
    void ActiveLayerChanged(kcCadLayer* active, kcCadLayer* previous) override;

    // The current-layer box: the text it shows, and whether it draws it in its colour (kRed).
    const std::string& BoxText() const { return m_boxText; }
    bool BoxTextInColour() const { return m_boxInColour; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // Opens the drop-down below the box (the box calls it on a click, Enter, Space or Down).
    void OpenLayerDropdown();
    // The tab width the drop-down takes (the toolbox's).
    void SetToolboxTabWidth(int width) { m_tabWidth = width; }

private:
    void ShowActive(kcCadLayer* active);
    void FillSheets();

    std::string m_boxText;
    bool m_boxInColour = true;
    std::vector<Entry> m_entries;
    int m_tabWidth = kDefaultToolboxTabWidth;
};

// Fills a sheet combo box with the sheets 0, 1, ... (up to 1000) and selects the active one.
void FillSheetList(utIDialogWindow& window, int comboId, const kcCadLayerManager& manager);

// The control of the drawing toolbox's current-layer group (867), for the open job's layer
// manager (none without a job). The caller owns it and shows it as the group's form.
std::unique_ptr<utTaskPanelDlg> CreateLayerSelectionPanel(kcCadLayerManager* manager);
