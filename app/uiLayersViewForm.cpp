/*
 * Keeps a docked pane in step with one job's layer manager and turns clicks in it into changes to
 * that job's layers. The form and the list it holds are separate monitors that follow the same
 * manager. A manager that arrives before the dialog is initialised is parked, and OnInitDialog
 * takes it up. Notifications from the manager recompute the visibility state and the sheets, while
 * the commands for sheet, visibility and order change the layers and then redraw the CAD view.
 */
#include "app/uiLayersViewForm.h"

#include <memory>
#include <string>

#include "app/KorvaneApp.h"
#include "app/uiLayerSelection.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiLayersViewForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiLayersViewForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 120, 190);
    t.Add(Kind::Static, kCaption, {4, 4, 80, 8}, Text(1), Style::Bold);
    uiVisbilityIconForm::AddVisibilityControls(t, 4, 14);
    t.Add(Kind::Button, kUpButton, {84, 12, 14, 14}, 0, Style::Bitmap).imageId = 218;
    t.Add(Kind::Button, kDownButton, {100, 12, 14, 14}, 0, Style::Bitmap).imageId = 217;
    t.Add(Kind::ListControl, uiLayerListCtrl::kControlId, {4, 28, 112, 116}).className = "uiLayerListCtrl";
    t.Add(Kind::Button, kNewLayerButton, {4, 148, 112, 14}, Text(2), Style::TaskPanelButton);
    t.Add(Kind::Static, 1831, {4, 168, 40, 8}, Text(3));
    t.Add(Kind::ComboBox, kSheetCombo, {48, 166, 40, 80}, 0, Style::DropDownList);
    t.Add(Kind::Static, 2171, {92, 168, 24, 8});
    return t;
}

void uiLayersViewForm::Register() { RegisterDialogTemplate(&uiLayersViewForm::Template); }

uiLayersViewForm::uiLayersViewForm() : uiVisbilityIconForm(kVisible, false), kcCadLayerMonitor(nullptr)
{
    DeclareFormClass("uiLayersViewForm");
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(kUpButton, [this] { MoveActive(true); });
    MapCommand(kDownButton, [this] { MoveActive(false); });
    MapCommand(kNewLayerButton, [this] { NewLayer(); });
    MapCommand(kNewLayerCommand, [this] { NewLayer(); });
    MapCommand(kSheetCombo, utNotify::SelChange, [this] {
        kcCadLayerManager* manager = GetManager();
        KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
        // The box lists the sheets 0, 1, ... in order, so the selected index is the sheet number
        // itself; a negative index means that nothing is selected.
        const int sheet = Window().GetCurSel(kSheetCombo);
        if (!manager || !job || sheet < 0)
            return;
        job->ClearSelection();
        manager->SetActiveSheet(sheet);
        SetActiveDocumentModified();
        job->InvalidateCadView(true);
    });
    m_list.SetEmptyDoubleClickCommands(kShowDrawingToolbox, kShowDrawingToolbox);
}

uiLayersViewForm::~uiLayersViewForm() { m_list.Detach(); }

bool uiLayersViewForm::OnInitDialog()
{
    const bool result = uiVisbilityIconForm::OnInitDialog();
    m_layout.Record(Window(), LayoutTable());
    // Set before the parked manager is attached: AttachTo tests this flag and would otherwise park
    // the manager again.
    m_initialised = true;
    if (kcCadLayerManager* pending = m_pending) {
        m_pending = nullptr;
        AttachTo(pending);
    }
    return result;
}

const std::vector<utEdgeLayout::Entry>& uiLayersViewForm::LayoutTable()
{
    using E = utEdgeLayout;
    static const std::vector<E::Entry> table = {
        {uiLayerListCtrl::kControlId, E::kStretch},
        {kNewLayerButton, E::kLeftBottom},
        {kSheetCombo, E::kLeftBottom},
        {2171, E::kLeftBottom},
        {1831, E::kLeftBottom},
    };
    return table;
}

void uiLayersViewForm::OnSize(int width, int height)
{
    uiVisbilityIconForm::OnSize(width, height);
    if (HasWindow())
        m_layout.Apply(Window(), width, height);
}

bool uiLayersViewForm::AttachTo(kcCadLayerManager* manager)
{
    // The list is a monitor of its own: it follows the same manager.
    m_list.AttachTo(manager);
    // Until the dialog is initialised only the list attaches, and the form keeps the manager for
    // OnInitDialog. A null manager replaces one parked earlier and gives false.
    if (!m_initialised || !HasWindow()) {
        m_pending = manager;
        return manager != nullptr;
    }
    // A change to another manager, or to null, first drops the old attachment; the same manager
    // given again skips this.
    if (GetManager() && GetManager() != manager)
        kcCadLayerMonitor::Detach();
    const bool attached = kcCadLayerMonitor::AttachTo(manager);
    RefreshVisibility();
    FillSheets();
    return attached;
}

bool uiLayersViewForm::Detach()
{
    // The parked manager is forgotten too, or OnInitDialog would later attach the form to a
    // manager it had already been told to leave.
    m_pending = nullptr;
    m_list.Detach();
    return kcCadLayerMonitor::Detach();
}

void uiLayersViewForm::LayerChanged(kcCadLayer*) { RefreshVisibility(); }

void uiLayersViewForm::LayerListChanged()
{
    RefreshVisibility();
    FillSheets();
}

void uiLayersViewForm::RefreshVisibility()
{
    kcCadLayerManager* manager = GetManager();
    if (!manager)
        return;
    const int32_t count = manager->CountNonSystemLayers();
    const int32_t visible = manager->CountVisibleLayers();
    // Zero is tested first, so a manager with no non-system layers (0 of 0) shows as hidden, not
    // visible. Of 5 layers, 5 visible give kVisible and 3 give kMixed.
    SetVisibilityState(visible == 0 ? kHidden : visible == count ? kVisible : kMixed);
}

void uiLayersViewForm::FillSheets()
{
    if (kcCadLayerManager* manager = GetManager(); manager && HasWindow())
        FillSheetList(Window(), kSheetCombo, *manager);
}

void uiLayersViewForm::ApplyVisibility(int state)
{
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    kcCadLayerManager* manager = GetManager();
    if (!job || !manager)
        return;
    if (state == kHidden)
        manager->HideAllLayers();
    else
        manager->ShowAllLayers();
    job->InvalidateCadView(true);
    SetActiveDocumentModified();
}

int uiLayersViewForm::StateAfterMixed() const
{
    kcCadLayerManager* manager = GetManager();
    if (!manager)
        return kHidden;
    const int32_t count = manager->CountNonSystemLayers();
    const int32_t visible = manager->CountVisibleLayers();
    // A single layer needs its own case: 1 / 2 is 0 and no count is below 0, so the rule below
    // would give kVisible even with that layer hidden.
    if (count == 1)
        return visible == count ? kVisible : kHidden;
    // At least half the layers visible: all become visible.
    return visible < count / 2 ? kHidden : kVisible;
}

void uiLayersViewForm::MoveActive(bool up)
{
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive()) {
        MoveActiveLayer(*job, up);
        job->InvalidateCadView(true);
    }
}

void uiLayersViewForm::NewLayer()
{
    if (HasWindow())
        Window().SetFocus(uiLayerListCtrl::kControlId);
    m_list.NewLayer(nullptr);
}

void uiLayersViewForm::OnFormDoubleClick(int x, int y)
{
    if (IsWorking())
        return;
    // The visibility images react to clicks of their own, so a double-click on one of them must
    // not open the toolbox as well.
    if (const utTaskPanelDlgImage* image = ImageAt(x, y))
        if (image->id == kVisibleImage || image->id == kHiddenImage || image->id == kMixedImage)
            return;
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    if (!job || job->IsSculpting())
        return;
    PostMainWindowCommand(int(kShowDrawingToolbox));
}
