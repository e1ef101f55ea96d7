/*
 * Runs the panel that shows the active layer and the active sheet, and the form of the layer
 * drop-down opened from it. Refresh copies the manager's non-system layers into m_entries and a
 * hidden combo, index for index, then has ShowActive set the box and FillSheets the sheet list.
 * Monitor calls lead back to Refresh or, when just the active layer changes, to ShowActive. User
 * input arrives in OnCommand, which switches the sheet or opens the drop-down as a modal dialog.
 */
#include "app/uiLayerSelection.h"

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiLayerSelection::kTemplateId, n); }
constexpr unsigned DropDownText(int n) { return utTemplateTextId(uiLayerComboDropdownDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiLayerSelection::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 120, 44);
    t.Add(Kind::Static, kLayerCaption, {4, 4, 112, 8}, Text(1), Style::Bold);
    t.Add(Kind::Custom, kLayerBox, {4, 14, 112, 12}).className = "uiLayerPickerBox";
    // Lies at the same place as the box above but hidden: the box is what the user sees and
    // clicks, while the combo holds the entries.
    t.Add(Kind::ComboBox, kLayerCombo, {4, 14, 112, 80}, 0, Style::DropDownList | Style::Hidden);
    t.Add(Kind::Static, kSheetCaption, {4, 30, 40, 8}, Text(2), Style::Bold);
    t.Add(Kind::ComboBox, kSheetCombo, {48, 29, 68, 80}, 0, Style::DropDownList);
    return t;
}

// Registers the drop-down's template as well, so this one call covers both forms.
void uiLayerSelection::Register()
{
    RegisterDialogTemplate(&uiLayerSelection::Template);
    RegisterDialogTemplate(&uiLayerComboDropdownForm::Template);
}

// Keeps a reference to the dialog, which therefore has to outlive the form.
uiLayerComboDropdownForm::uiLayerComboDropdownForm(uiLayerComboDropdownDialog& dialog)
    : utTaskPanelDlg(uiLayerComboDropdownDialog::kTemplateId), m_dialog(dialog)
{
    MapCommand(uiLayerComboDropdownDialog::kNewLayerButton, [this] {
        // The focus moves from the button to the list before the new layer is requested.
        Window().SetFocus(uiLayerListCtrl::kControlId);
        m_dialog.OnNewLayer();
    });
}

utDialogTemplate uiLayerComboDropdownForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // 245 x 200 pixels at 2 pixels a unit.
    utDialogTemplate t(uiLayerComboDropdownDialog::kTemplateId, 122, 100);
    t.Add(Kind::ListControl, uiLayerListCtrl::kControlId, {2, 2, 118, 64}).className = "uiLayerListCtrl";
    t.Add(Kind::Button, uiLayerComboDropdownDialog::kNewLayerButton, {2, 68, 118, 13}, DropDownText(1),
          Style::TaskPanelButton);
    t.Add(Kind::Button, uiLayerComboDropdownDialog::kCloseButton, {36, 84, 50, 13}, DropDownText(2));
    return t;
}

uiLayerSelection::uiLayerSelection(kcCadLayerManager* manager) : utTaskPanelDlg(kTemplateId), kcCadLayerMonitor(manager)
{
}

uiLayerSelection::~uiLayerSelection() = default;

bool uiLayerSelection::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    // Without a manager the box stays empty, unlike the single space that ShowActive writes when a
    // manager has no active layer.
    m_boxText.clear();
    Window().SetControlText(kLayerBox, m_boxText);
    if (GetManager())
        Refresh();
    return true;
}

void uiLayerSelection::ShowActive(kcCadLayer* active)
{
    // A single space keeps the box's height and shows that no layer is active.
    m_boxText = active ? active->GetName() : std::string(" ");
    // Set for a hidden active layer and also when there is none. Text and flag are updated even
    // without a window.
    m_boxInColour = !active || !active->IsVisible();
    if (HasWindow()) {
        Window().SetControlText(kLayerBox, m_boxText);
        // Hiding or showing a layer changes the flag but not the text, so the box is repainted
        // explicitly.
        Window().InvalidateRect(Window().GetControlRect(kLayerBox), false);
    }
    // The position in m_entries doubles as the combo index. No active layer, or one that is not
    // listed, gives -1, which clears the combo's selection.
    const int entry = [&] {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (active && m_entries[i].layer == active)
                return int(i);
        return -1;
    }();
    if (HasWindow() && Window().GetCurSel(kLayerCombo) != entry)
        Window().SetCurSel(kLayerCombo, entry);
}

void uiLayerSelection::Refresh()
{
    kcCadLayerManager* manager = GetManager();
    if (!manager) {
        m_entries.clear();
        if (HasWindow())
            Window().ResetContent(kLayerCombo);
        return;
    }
    std::vector<const kcCadLayer*> layers;
    for (const kcCadLayer* layer : manager->GetLayers())
        if (!layer->IsSystemLayer())
            layers.push_back(layer);
    // Entries are rewritten in place: only the surplus at the top goes.
    while (Window().GetCount(kLayerCombo) > int(layers.size()))
        Window().DeleteString(kLayerCombo, 0);
    // With 5 old strings and 3 layers, two strings were deleted above and the remaining three are
    // overwritten below, so it does not matter which ones went.
    m_entries.clear();
    for (size_t i = 0; i < layers.size(); ++i) {
        const kcCadLayer* layer = layers[i];
        // The second value is 0 for a visible layer and 1 for a hidden one.
        m_entries.push_back({layer, layer->IsVisible() ? 0 : 1, layer->IsLocked()});
        if (int(i) >= Window().GetCount(kLayerCombo))
            Window().InsertString(kLayerCombo, -1, layer->GetName());
        else
            Window().SetItemText(kLayerCombo, int(i), 0, layer->GetName());
        // Written for reused strings too, since the layer behind a position may have changed.
        Window().SetItemData(kLayerCombo, int(i), reinterpret_cast<std::intptr_t>(layer));
    }
    // Has to come after the loop: it searches the entries just built.
    ShowActive(manager->PeekActiveLayer());
    FillSheets();
}

// Sheets are added from 0 in order, so a combo index is also the sheet number; OnCommand relies on
// that. The limit is inclusive: the list ends at sheet 1000, which makes at most 1001 entries.
void FillSheetList(utIDialogWindow& window, int comboId, const kcCadLayerManager& manager)
{
    window.ResetContent(comboId);
    // More sheets than that are no list to choose from.
    for (int32_t sheet = 0; sheet < manager.GetSheetCount() && sheet <= 1000; ++sheet)
        window.AddString(comboId, std::to_string(sheet));
    window.SetCurSel(comboId, manager.GetActiveSheet());
}

void uiLayerSelection::FillSheets()
{
    if (kcCadLayerManager* manager = GetManager())
        FillSheetList(Window(), kSheetCombo, *manager);
    else
        Window().ResetContent(kSheetCombo);
}

// Name, visibility and lock are all copied into the entries, so a change to a single layer
// rebuilds them.
void uiLayerSelection::LayerChanged(kcCadLayer*) { Refresh(); }
void uiLayerSelection::LayerListChanged() { Refresh(); }
void uiLayerSelection::ActiveLayerChanged(kcCadLayer* active, kcCadLayer*) { ShowActive(active); }

bool uiLayerSelection::OnCommand(int id, utNotify code)
{
    if (id == kSheetCombo && code == utNotify::SelChange) {
        kcCadLayerManager* manager = GetManager();
        KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
        const int sheet = Window().GetCurSel(kSheetCombo);
        // Still answers true: the command is this panel's even when there is nothing to switch,
        // and it does not go on to the base class.
        if (!manager || !job || sheet < 0)
            return true;
        // The selection is dropped while the old sheet is still active, then the sheet changes and
        // the view is redrawn.
        job->ClearSelection();
        manager->SetActiveSheet(sheet);
        SetActiveDocumentModified();
        job->InvalidateCadView(true);
        return true;
    }
    if (id == kLayerBox && code == utNotify::Clicked) {
        OpenLayerDropdown();
        return true;
    }
    return utTaskPanelDlg::OnCommand(id, code);
}

void uiLayerSelection::OpenLayerDropdown()
{
    if (!GetManager() || !HasWindow())
        return;
    // A local object is enough: DoModal returns once the drop-down has closed. It is placed from
    // the box's current rectangle, so the box needs a window.
    uiLayerComboDropdownDialog dropdown(
        GetManager(), uiLayerComboDropdownDialog::PlaceBelow(Window().GetControlRect(kLayerBox), m_tabWidth));
    dropdown.DoModal();
}

// The caller owns the panel and sees it only as a utTaskPanelDlg.
std::unique_ptr<utTaskPanelDlg> CreateLayerSelectionPanel(kcCadLayerManager* manager)
{
    return std::make_unique<uiLayerSelection>(manager);
}
