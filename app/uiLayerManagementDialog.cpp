/*
 * Runs the floating form that lists the job's non-system layers and edits the selected one. List
 * rows carry the layer pointer as item data, and LayerAt and RowOf translate between rows and
 * layers. The constructor ties controls to handlers, which change a layer or the manager and mark
 * the document modified. Changes reported by the manager come in through the monitor overrides,
 * which do nothing without a window and otherwise refresh the list, details and buttons. Both
 * paths share m_filling: while it is set, selection and check box reports are taken as the form's
 * own doing and ignored.
 */
#include "app/uiLayerManagementDialog.h"

#include <memory>
#include <string>
#include <string_view>

#include "app/KorvaneApp.h"
#include "app/uiLayerListCtrl.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/uiLayerNewDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/TextTrim.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiLayerManagementDialog::kTemplateId, n); }

// Does not own the form: the constructor sets it and the destructor clears it, while the owner is
// normally GetProgramPanels().layerManagement.
uiLayerManagementDialog* g_instance = nullptr;

// The system's button face, the form's background.
constexpr std::uint32_t kButtonFace = 0xF0F0F0u;

void Redraw()
{
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
        job->InvalidateCadView(true);
}

} // namespace

utDialogTemplate uiLayerManagementDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 120, 254);
    t.Add(Kind::CheckBox, kAllVisible, {4, 4, 80, 10}, Text(1), Style::ThreeState);
    t.Add(Kind::Static, 1415, {4, 18, 112, 8}, Text(2), Style::Bold);
    t.Add(Kind::ListControl, kList, {4, 28, 112, 100}).className = "uiLayerManagementList";
    t.Add(Kind::Static, 1416, {4, 132, 78, 8}, Text(3), Style::Bold);
    // Below the list, so that they follow its bottom edge, and above the name row.
    t.Add(Kind::Button, kUp, {84, 130, 14, 14}, 0, Style::Bitmap).imageId = 218;
    t.Add(Kind::Button, kDown, {100, 130, 14, 14}, 0, Style::Bitmap).imageId = 217;
    t.Add(Kind::Static, 1407, {4, 148, 24, 8}, Text(4));
    t.Add(Kind::Edit, kName, {30, 146, 60, 12});
    t.Add(Kind::Button, kApplyName, {92, 146, 24, 12}, Text(5));
    t.Add(Kind::CheckBox, kVisible, {16, 162, 60, 10}, Text(6));
    t.Add(Kind::CheckBox, kLocked, {16, 174, 60, 10}, Text(7));
    t.Add(Kind::Static, 1419, {4, 188, 24, 8}, Text(8));
    t.Add(Kind::ColourPicker, kColour, {30, 186, 40, 12});
    t.Add(Kind::Static, 1421, {72, 188, 44, 8});
    t.Add(Kind::Static, 1420, {4, 202, 112, 1});
    t.Add(Kind::Button, kNew, {16, 208, 100, 14}, Text(9), Style::TaskPanelButton);
    t.Add(Kind::Button, kDelete, {16, 224, 100, 14}, Text(10), Style::TaskPanelButton);
    t.Add(Kind::Button, kClose, {4, 240, 112, 12}, Text(11), Style::TaskPanelButton);
    // The images drawn beside the visibility and lock boxes and the new and delete buttons.
    t.Add(Kind::Static, 419, {4, 162, 10, 10}, 0, Style::Bitmap);
    t.Add(Kind::Static, 418, {4, 174, 10, 10}, 0, Style::Bitmap);
    t.Add(Kind::Static, 415, {4, 210, 10, 10}, 0, Style::Bitmap);
    t.Add(Kind::Static, 417, {4, 226, 10, 10}, 0, Style::Bitmap);
    return t;
}

void uiLayerManagementDialog::Register() { RegisterDialogTemplate(&uiLayerManagementDialog::Template); }

uiLayerManagementDialog* uiLayerManagementDialog::Instance() { return g_instance; }

uiLayerManagementDialog::uiLayerManagementDialog(kcCadLayerManager* manager, std::uint32_t background)
    : utTaskPanelDlg(kTemplateId), kcCadLayerMonitor(manager)
{
    DeclareFormClass("uiLayerManagementDialog");
    SetBackgroundColour(background);
    // A second form takes the first one's place (one its owner holds elsewhere is only forgotten).
    if (g_instance && GetProgramPanels().layerManagement.get() == g_instance)
        GetProgramPanels().layerManagement.reset();
    // Must follow the reset above: the old form's destructor clears g_instance if it still points
    // there, which would not match once this form had taken the place.
    g_instance = this;
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(kList, utNotify::SelChange, [this] { OnSelect(); });
    // The box is not read here: the layer's own state is flipped, so the result depends on the
    // layer and not on what the control shows. OnLocked does read its box.
    MapCommand(kVisible, [this] {
        if (kcCadLayer* layer = LayerAt(Window().GetCurSel(kList)))
            ToggleVisibility(layer);
    });
    MapCommand(kLocked, [this] { OnLocked(); });
    MapCommand(kColour, [this] { OnColourChosen(Window().GetColour(kColour)); });
    MapCommand(kAllVisible, [this] { OnAllVisible(); });
    MapCommand(kName, utNotify::EditChange, [this] { OnNameEdited(); });
    MapCommand(kName, utNotify::KillFocus, [this] { OnNameLeft(); });
    MapCommand(kApplyName, [this] { ApplyName(); });
    MapCommand(kUp, [this] { Move(true); });
    MapCommand(kDown, [this] { Move(false); });
    MapCommand(kNew, [this] { NewLayer(); });
    MapCommand(kDelete, [this] { DeleteSelected(); });
    MapCommand(kClose, [this] { Hide(); });
}

uiLayerManagementDialog::~uiLayerManagementDialog()
{
    // A later form may already have taken the place while this one was held elsewhere; its pointer
    // must survive this destructor.
    if (g_instance == this)
        g_instance = nullptr;
    kcCadLayerMonitor::Detach();
}

bool uiLayerManagementDialog::OnInitDialog()
{
    // The list is filled first because the move buttons are worked out from its row count and
    // selection. The layout is recorded before it is applied to the present client size, and the
    // four images are tied to their controls once those have been placed.
    const bool result = utTaskPanelDlg::OnInitDialog();
    FillList();
    RefreshAllVisible();
    RefreshMoveButtons();
    m_layout.Record(Window(), LayoutTable());
    const utRect client = Window().GetClientRect();
    m_layout.Apply(Window(), client.Width(), client.Height());
    AnchorImage(419, kVisible, kAnchorLeft);
    AnchorImage(418, kLocked, kAnchorLeft);
    AnchorImage(415, kNew, kAnchorLeft);
    AnchorImage(417, kDelete, kAnchorLeft);
    return result;
}

const std::vector<utEdgeLayout::Entry>& uiLayerManagementDialog::LayoutTable()
{
    using E = utEdgeLayout;
    // Built once and shared. The box for all layers, the caption 1415 and the four images have no
    // entry: the images follow their controls through the anchors set in OnInitDialog.
    static const std::vector<E::Entry> table = {
        {kList, E::kStretch},          {1416, E::kLeftBottom},    {kUp, E::kLeftBottom},
        {kDown, E::kLeftBottom},       {1407, E::kLeftBottom},    {kVisible, E::kLeftBottom},
        {kLocked, E::kLeftBottom},     {kColour, E::kLeftBottom}, {1421, E::kLeftBottom},
        {kName, E::kStretchWidth},     {1419, E::kStretchWidth},  {kNew, E::kStretchWidth},
        {kDelete, E::kStretchWidth},   {1420, E::kStretchWidth},  {kClose, E::kStretchWidth},
        {kApplyName, E::kRightBottom},
    };
    return table;
}

void uiLayerManagementDialog::OnSize(int width, int height)
{
    utTaskPanelDlg::OnSize(width, height);
    if (!HasWindow())
        return;
    m_layout.Apply(Window(), width, height);
    RepositionAnchoredImages();
}

// Gives null for a negative row or one past the end, so handlers can pass GetCurSel straight in
// and test just the result.
kcCadLayer* uiLayerManagementDialog::LayerAt(int row) const
{
    if (!HasWindow() || row < 0 || row >= Window().GetCount(kList))
        return nullptr;
    auto* layer = reinterpret_cast<kcCadLayer*>(Window().GetItemData(kList, row));
    // Only a layer still in the job.
    kcCadLayerManager* manager = GetManager();
    return layer && manager && manager->GetLayerIndex(layer->GetId()) >= 0 ? layer : nullptr;
}

// Compares pointers without reaching into the layer. The answer is -1 for null and for a layer
// that has no row, such as a system layer; LayerAt takes that -1 and gives null.
int uiLayerManagementDialog::RowOf(const kcCadLayer* layer) const
{
    if (!HasWindow() || !layer)
        return -1;
    for (int row = 0; row < Window().GetCount(kList); ++row)
        if (Window().GetItemData(kList, row) == reinterpret_cast<std::intptr_t>(layer))
            return row;
    return -1;
}

int uiLayerManagementDialog::RowImage(int row) const
{
    const kcCadLayer* layer = LayerAt(row);
    if (!layer)
        return 0;
    // Visibility picks 1 or 2 and a lock adds 2: visible and locked is 1 + 2 = 3, hidden and
    // locked is 2 + 2 = 4. The 0 above is left for a row without a layer.
    return (layer->IsVisible() ? 1 : 2) + (layer->IsLocked() ? 2 : 0);
}

bool uiLayerManagementDialog::RowChecked(int row) const
{
    const kcCadLayer* layer = LayerAt(row);
    return layer && layer->IsVisible();
}

// Rebuilds the rows from the manager. Without a manager or an active job the list is left empty
// and the details are not touched, so a caller that needs them right refreshes them itself. Needs
// a window; the callers see to that.
void uiLayerManagementDialog::FillList()
{
    m_filling = true;
    Window().ResetContent(kList);
    kcCadLayerManager* manager = GetManager();
    if (manager && KorvaneCadDoc::GetActive()) {
        for (kcCadLayer* layer : manager->GetLayers()) {
            // Skipping system layers means that a row number is not the layer's index in the
            // manager; go through the item data instead.
            if (layer->IsSystemLayer())
                continue;
            const int row = Window().InsertString(kList, -1, layer->GetName());
            Window().SetItemData(kList, row, reinterpret_cast<std::intptr_t>(layer));
        }
        // Stays grey until OnNameEdited finds a usable name in the box.
        Window().EnableControl(kApplyName, false);
        // Called directly, as a monitor call would be, to select the active layer's row and
        // refresh details and move buttons. It puts m_filling back to the value it found, so the
        // flag is still set on return.
        ActiveLayerChanged(manager->PeekActiveLayer(), nullptr);
    }
    m_filling = false;
}

void uiLayerManagementDialog::RefreshRow(int row)
{
    const kcCadLayer* layer = LayerAt(row);
    if (!layer)
        return;
    // Saved and restored rather than cleared, so that a call made during a fill does not end the
    // fill's protection early.
    const bool filling = m_filling;
    m_filling = true;
    Window().SetItemText(kList, row, 0, layer->GetName());
    m_filling = filling;
}

void uiLayerManagementDialog::RefreshDetails()
{
    const kcCadLayer* layer = LayerAt(Window().GetCurSel(kList));
    // New is greyed along with the others, so a layer can be added from here only while a row is
    // selected.
    for (int id : {int(kVisible), int(kLocked), int(kColour), int(kDelete), int(kNew)})
        Window().EnableControl(id, layer != nullptr);
    if (!layer) {
        // The name is the one value cleared; the boxes and the colour keep their last state,
        // greyed.
        Window().SetControlText(kName, "");
        return;
    }
    Window().SetControlText(kName, layer->GetName());
    Window().SetCheck(kVisible, layer->IsVisible() ? 1 : 0);
    Window().SetCheck(kLocked, layer->IsLocked() ? 1 : 0);
    Window().SetColour(kColour, std::uint32_t(layer->GetColour()));
}

void uiLayerManagementDialog::RefreshMoveButtons()
{
    const int rows = Window().GetCount(kList);
    const int selected = Window().GetCurSel(kList);
    // With three rows, row 0 can go down, row 1 both ways and row 2 up. No selection greys both
    // buttons, and so does a single row.
    Window().EnableControl(kUp, rows > 1 && selected > 0);
    Window().EnableControl(kDown, rows > 1 && selected >= 0 && selected < rows - 1);
}

void uiLayerManagementDialog::RefreshAllVisible()
{
    kcCadLayerManager* manager = GetManager();
    if (!manager)
        return;
    const int32_t count = manager->CountNonSystemLayers();
    const int32_t visible = manager->CountVisibleLayers();
    // 0 is none visible, 1 all, 2 some: 2 visible of 3 gives 2. Zero is tested first, so that 0 of
    // 0 reads as unticked and not as all visible.
    Window().SetCheck(kAllVisible, visible == 0 ? 0 : visible == count ? 1 : 2);
}

void uiLayerManagementDialog::LayerChanged(kcCadLayer* layer)
{
    if (!HasWindow())
        return;
    RefreshRow(RowOf(layer));
    // Reloads the details of the selected row, which need not be the layer that changed.
    RefreshDetails();
    RefreshAllVisible();
}

void uiLayerManagementDialog::ActiveLayerChanged(kcCadLayer* active, kcCadLayer*)
{
    if (!HasWindow())
        return;
    // No active layer, or one without a row, gives -1, and the selection is then cleared.
    const int row = RowOf(active);
    if (row != Window().GetCurSel(kList)) {
        const bool filling = m_filling;
        m_filling = true; // the selection that follows is not the user's
        Window().SetCurSel(kList, row);
        m_filling = filling;
    }
    RefreshDetails();
    RefreshMoveButtons();
}

void uiLayerManagementDialog::LayerListChanged()
{
    if (!HasWindow())
        return;
    // The fill comes first, since the three refreshes read the new rows and selection. They are
    // called even though the fill may have refreshed some of it, because a fill without a job or
    // manager does not.
    FillList();
    RefreshDetails();
    RefreshAllVisible();
    RefreshMoveButtons();
}

// Call it after the setter, so that whoever is notified reads the new value. The layer must not be
// null.
void uiLayerManagementDialog::Changed(kcCadLayer* layer)
{
    layer->NotifyLayerChanged();
    Redraw();
    SetActiveDocumentModified();
}

void uiLayerManagementDialog::ToggleVisibility(kcCadLayer* layer)
{
    layer->SetVisible(!layer->IsVisible());
    layer->NotifyLayerChanged();
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    // IsVisible now gives the new state, so this branch runs when the layer has just been hidden.
    if (!layer->IsVisible() && job) {
        // What cannot be seen is not selected.
        bool dropped = false;
        // Remove stands to the left of || on purpose: the other way round, the first success would
        // short-circuit the rest and leave later objects selected. The walk goes over the layer's
        // objects, not over the selection being shortened.
        for (kcCadObject* object : layer->GetObjects())
            if (object->IsSelected())
                dropped = job->GetSelection().Remove(object, false) || dropped;
        // One status refresh after the loop, and none when nothing was deselected.
        if (dropped)
            GetAppShell().RefreshSelectionStatus();
    }
    RefreshRow(RowOf(layer));
    Redraw();
    SetActiveDocumentModified();
}

void uiLayerManagementDialog::OnSelect()
{
    if (m_filling)
        return;
    kcCadLayerManager* manager = GetManager();
    kcCadLayer* layer = LayerAt(Window().GetCurSel(kList));
    if (!manager || !layer)
        return;
    // Should the manager report this back through ActiveLayerChanged, the row is already the
    // selected one and the selection is not set again.
    manager->SetActiveLayer(layer);
    RefreshDetails();
    SetActiveDocumentModified();
}

void uiLayerManagementDialog::OnRowCheckChanged(int row)
{
    if (m_filling)
        return;
    if (kcCadLayer* layer = LayerAt(row))
        ToggleVisibility(layer);
}

void uiLayerManagementDialog::OnRowDoubleClick(int row)
{
    // The test for a negative row matters: off the rows, -1 would equal the -1 of an empty
    // selection. The row has to be the selected one because the command works on the active layer,
    // not on a row.
    if (row >= 0 && row == Window().GetCurSel(kList))
        if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
            job->SelectActiveLayerObjects();
}

void uiLayerManagementDialog::OnLocked()
{
    if (kcCadLayer* layer = LayerAt(Window().GetCurSel(kList))) {
        layer->SetLocked(Window().GetCheck(kLocked) == 1);
        Changed(layer);
    }
}

void uiLayerManagementDialog::OnColourChosen(std::uint32_t colour)
{
    if (kcCadLayer* layer = LayerAt(Window().GetCurSel(kList))) {
        layer->SetColour(std::int32_t(colour));
        Changed(layer);
    }
}

// Both counts are taken before the loop, so every layer gets the same new state. With 4 layers the
// limit is 4 / 2 = 2: 1 visible shows all, 2 visible hides all. A single layer needs its own rule
// because 1 / 2 is 0 and no count is below 0, so a lone hidden layer could never be shown.
void uiLayerManagementDialog::OnAllVisible()
{
    kcCadLayerManager* manager = GetManager();
    if (!manager)
        return;
    const int32_t count = manager->CountNonSystemLayers();
    const int32_t visible = manager->CountVisibleLayers();
    // One layer toggles; more are all hidden while at least half of them show.
    const bool show = count == 1 ? visible == 0 : visible < count / 2;
    for (kcCadLayer* layer : manager->GetLayers()) {
        if (layer->IsSystemLayer())
            continue;
        layer->SetVisible(show);
        layer->NotifyLayerChanged();
    }
    Redraw();
    SetActiveDocumentModified();
}

void uiLayerManagementDialog::OnNameEdited()
{
    kcCadLayerManager* manager = GetManager();
    // Kept in a local because the trimmed name is a view into it.
    const std::string typed = Window().GetControlText(kName);
    const std::string_view name = TrimWhiteSpace(typed);
    // The selected layer's own name is found too, so an unchanged name also leaves the button
    // grey.
    Window().EnableControl(kApplyName, manager && !name.empty() && !manager->FindLayerByName(name));
}

// Leaving the box applies a usable name without the button. If the button is then pressed as well,
// ApplyName finds the layer already so named and changes nothing.
void uiLayerManagementDialog::OnNameLeft()
{
    kcCadLayerManager* manager = GetManager();
    const std::string typed = Window().GetControlText(kName);
    const std::string_view name = TrimWhiteSpace(typed);
    if (!manager || name.empty() || manager->FindLayerByName(name)) {
        Window().EnableControl(kApplyName, false);
        return;
    }
    ApplyName();
}

void uiLayerManagementDialog::ApplyName()
{
    kcCadLayerManager* manager = GetManager();
    kcCadLayer* layer = LayerAt(Window().GetCurSel(kList));
    if (!manager || !layer)
        return;
    const std::string typed = Window().GetControlText(kName);
    const std::string_view name = TrimWhiteSpace(typed);
    // The layer's own name is let through, since the lookup would find the layer itself; an empty
    // name or one already in use puts the old name back in the box.
    if (name.empty() || (name != TrimWhiteSpace(layer->GetName()) && manager->FindLayerByName(name))) {
        Window().SetControlText(kName, layer->GetName());
        return;
    }
    // " Walls " typed for the layer "Walls" is equal after trimming, so nothing is renamed and the
    // document is not marked modified by it.
    if (name != TrimWhiteSpace(layer->GetName())) {
        layer->SetName(std::string(name));
        Changed(layer);
    }
}

void uiLayerManagementDialog::Move(bool up)
{
    // Moves the job's active layer, which the list selection mirrors; the view is redrawn only
    // when a move took place.
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive(); job && MoveActiveLayer(*job, up))
        job->InvalidateCadView(true);
}

void uiLayerManagementDialog::NewLayer()
{
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    kcCadLayerManager* manager = GetManager();
    if (!job || !manager)
        return;
    // Taken before the dialog runs, because another layer may be active afterwards. Unless the
    // dialog was told to make the new layer active, this one is made active again, provided the
    // manager still has it.
    kcCadLayer* remembered = manager->PeekActiveLayer();
    uiLayerNewDialog dialog(job, true);
    dialog.DoModal();
    if (!dialog.GetMakeActive() && remembered && manager->GetLayerIndex(remembered->GetId()) >= 0)
        manager->SetActiveLayer(remembered);
    SetActiveDocumentModified();
}

void uiLayerManagementDialog::DeleteSelected()
{
    // The document asks where the objects go, records the step and redraws.
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
        if (kcCadLayer* layer = LayerAt(Window().GetCurSel(kList)))
            job->DeleteLayer(layer);
}

void uiLayerManagementDialog::Hide()
{
    // Calling an empty std::function throws, so a form without a handler simply stays as it is.
    if (hide)
        hide();
}

void ShowLayerManagementDialog(kcCadLayerManager* manager, bool show, const utPixelRect* rect)
{
    (void)rect; // the shell places the window it makes
    if (!manager)
        return;
    // The constructor sets the instance, so the lookup below finds the new form. A form that
    // already exists keeps its own manager, and the one passed in is not attached.
    if (!uiLayerManagementDialog::Instance())
        GetProgramPanels().layerManagement = std::make_unique<uiLayerManagementDialog>(manager, kButtonFace);
    uiLayerManagementDialog* form = uiLayerManagementDialog::Instance();
    IKorvaneAppShell& shell = GetAppShell();
    // The present state is compared first, so asking twice for the same state does nothing the
    // second time.
    if (show && !shell.IsModelessWindowShown(*form))
        shell.ShowModelessWindow(*form);
    else if (!show && shell.IsModelessWindowShown(*form))
        form->OnCancel();
}
