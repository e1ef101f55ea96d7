// The job document's component commands: which component goes under edit and in which undo
// batch, the forms that finish the editing, baking, splitting and trimming components by vectors
// or by other components, and the clicks on the composite model in the 3D view.
//
// A command that activates a component inside a batch takes the batch's composite off the
// history and holds it: the record is pushed again inside the final step, handed to the form
// that finishes the editing, or undone and deleted when nothing came of the command, so that a
// failed attempt leaves no trace in the history.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "components/BitmapHeightGrid.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "document/kcFormNames.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"

using Toolbox = IKorvaneAppShell::Toolbox;

namespace {

bool g_workingPreviewOn = true;

constexpr float kNoValue = utFloatGrid::NoValue;
// The property group of a component's combine mode in its undo record.
constexpr uint32_t kCombineModeProperty = 4;
// The composite's drawable transparency while the transparent model is on.
constexpr float kTransparentComposite = 0.4f;
// The rotary wrap counts from a diameter above this.
constexpr double kWrapDiameterMinimum = 0.00001;

bool IsBusy() { return GetWorkingCount() > 0; }

// The test of a component that can be put under edit: a hidden one cannot.
bool CanEditComponent(const cmObjectNode* node) { return node && node->IsVisible(); }

std::vector<cmObjectNode*> SelectedTopLevel(KorvaneModelManager& models)
{
    std::vector<cmObjectNode*> nodes;
    models.GetSelectedNodes(nodes, false);
    return nodes;
}

// The combine mode of a context-menu item, and back.
struct ModeItem {
    int command;
    cmCombineMode mode;
};
constexpr ModeItem kModeItems[] = {
    {KorvaneCadDoc::CommandModeAdd, cmCombineMode::Add},
    {KorvaneCadDoc::CommandModeSubtract, cmCombineMode::Subtract},
    {KorvaneCadDoc::CommandModeHighest, cmCombineMode::MergeHeighest},
    {KorvaneCadDoc::CommandModeLowest, cmCombineMode::MergeLowest},
    {KorvaneCadDoc::CommandModeMultiply, cmCombineMode::Multiply},
};

// The file name without folder and extension; folders written either way count.
std::string BareFileName(const std::string& path)
{
    std::string name = path;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

// -- Held activation records.

namespace {

// One attempt of a command that activates a component: the batch around the activation, the
// composite it folded into, and the job's modified flag from before, for an attempt that comes
// to nothing.
class HeldActivation {
public:
    HeldActivation(KorvaneCadDoc& document, int nameId) : m_document(document), m_nameId(nameId)
    {
        m_wasModified = document.IsModified();
    }
    ~HeldActivation() { Drop(); }
    HeldActivation(const HeldActivation&) = delete;
    HeldActivation& operator=(const HeldActivation&) = delete;

    // The selection's activation inside its batch; the batch's composite is then held.
    bool Activate(bool keepSelection)
    {
        return Run([&] { return m_document.ActivateSelectedComponent(keepSelection); });
    }
    // The same for any activation.
    template <class Activation> bool Run(Activation activate)
    {
        umUndoRedoManager& history = m_document.GetUndoManager();
        const size_t before = history.GetUndoCount();
        m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_nameId, true));
        const bool activated = activate();
        // An empty batch folds into nothing: then the newest record is not this attempt's.
        if (m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_nameId, false)) &&
            history.GetUndoCount() == before + 1)
            m_held = history.PopLastState();
        return activated;
    }
    // Pushes the held record inside an open batch of the final step.
    void PushBack()
    {
        if (m_held)
            m_document.AddUndoState(std::move(m_held));
    }
    // Hands the record over, for a form to own.
    std::unique_ptr<umUndoRedoState>& Record() { return m_held; }
    // Nothing came of the command: the held record undone and deleted, the modified flag back.
    void Drop()
    {
        if (m_held) {
            m_held->Undo(&m_document);
            m_held.reset();
        }
        if (!m_kept)
            m_document.SetModifiedFlag(m_wasModified);
    }
    // The command's step stands: the modified flag stays as the step left it.
    void Keep() { m_kept = true; }

private:
    KorvaneCadDoc& m_document;
    int m_nameId;
    bool m_wasModified = false;
    bool m_kept = false;
    std::unique_ptr<umUndoRedoState> m_held;
};

} // namespace

// -- Activation and previews.

bool KorvaneCadDoc::ActivateSelectedComponent(bool keepSelection)
{
    KorvaneModelManager* models = m_modelManager.get();
    if (!models || cmActiveComponentNode::GetLiveCount() > 0)
        return false;
    cmGroupNode& root = models->GetRoot();
    if (root.GetCount() == 1) {
        cmObjectNode* only = root.GetHead();
        if (!CanEditComponent(only)) {
            ShowMessageId(TextOnlyComponentHidden, MB_ICONINFORMATION);
            return false;
        }
        return models->ActivateComponent(only->GetId(), keepSelection);
    }
    const std::vector<cmObjectNode*> selected = SelectedTopLevel(*models);
    if (selected.empty())
        return false;
    std::vector<GUID> ids;
    for (const cmObjectNode* node : selected) {
        if (!CanEditComponent(node)) {
            ShowMessageId(TextSelectedComponentHidden, MB_ICONINFORMATION);
            return false;
        }
        ids.push_back(node->GetId());
    }
    if (ids.size() == 1)
        return models->ActivateComponent(ids.front(), keepSelection);

    const size_t before = m_undo.GetUndoCount();
    const GUID merged = models->GroupComponentList(ids, true);
    if (!merged.IsNull() && models->ActivateComponent(merged, keepSelection))
        return true;
    // The merge is a step of its own: it goes when its activation fails.
    if (m_undo.GetUndoCount() > before)
        OnEditUndo();
    return false;
}

// -- The modelling forms.

namespace {

// The form of the class in the modelling toolbox with the held record, which it takes over.
// False when no form is made or there is no modelling toolbox; the record is then still held.
bool ShowModellingForm(KorvaneCadDoc& document, std::string_view className, HeldActivation& held, int group,
                       int caption, int icon)
{
    KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(Toolbox::Modelling);
    if (!toolbox)
        return false;
    kcFormArguments arguments;
    arguments.document = &document;
    arguments.heldRecord = &held.Record();
    std::unique_ptr<utTaskPanelDlg> form = MakeForm(className, arguments);
    if (!form)
        return false;
    if (form->GetClearToolbox())
        toolbox->RemoveAll();
    toolbox->ShowForm(std::move(form), group, caption, icon);
    held.Keep();
    return true;
}

} // namespace

void KorvaneCadDoc::OnNewComponent()
{
    if (IsBusy())
        return;
    IKorvaneAppShell& shell = GetAppShell();
    shell.ShowModellingToolbox(false);
    if (m_modelManager && SelectedTopLevel(*m_modelManager).empty() && m_modelManager->GetRoot().GetCount() != 1) {
        kcFormArguments arguments;
        arguments.document = this;
        std::unique_ptr<utTaskPanelDlg> dialog = MakeForm(kcForms::uiComponentNewDialog.className, arguments);
        if (!dialog || shell.RunModalDialog(*dialog) != IDOK)
            return;
    }
    HeldActivation held(*this, UndoSculpt);
    if (!held.Activate(true))
        return;
    shell.Show3dView();
    double diameter = 0.0;
    bool zOnSurface = false, axisIsX = false, userMayChange = false;
    if (m_3dView && GetWrapSettings(&diameter, &zOnSurface, &axisIsX, &userMayChange) &&
        diameter > kWrapDiameterMinimum) {
        m_3dView->SetRotaryDisplay(false);
        m_3dView->OnViewTop();
    }
    if (!ShowModellingForm(*this, kcForms::uiSculptingForm.className, held, kcForms::uiSculptingForm.templateId,
                           SculptCaption, SculptGroup))
        m_modelManager->FinishComponentEditing(false);
}

void KorvaneCadDoc::OnSmoothComponent()
{
    if (IsBusy() || !m_modelManager)
        return;
    GetAppShell().ShowModellingToolbox(false);
    HeldActivation held(*this, UndoSculpt);
    if (!held.Activate(false)) {
        held.Drop();
        const rlfDrawableRelief* composite = m_modelManager->GetCompositeRelief();
        const bool noModel = !composite || composite->IsTransparent() || m_modelManager->IsEmpty();
        ShowMessageId(noModel ? TextNoModelToSmooth : TextNothingToSmooth, MB_ICONINFORMATION);
        return;
    }
    if (!ShowModellingForm(*this, kcForms::uiSmoothModelDialog.className, held, kcForms::uiSmoothModelDialog.templateId,
                           SmoothCaption, SmoothGroup))
        m_modelManager->FinishComponentEditing(false);
}

void KorvaneCadDoc::OnEmbossComponent()
{
    if (IsBusy() || !m_modelManager)
        return;
    GetAppShell().ShowModellingToolbox(false);
    std::vector<cmObjectNode*> listed = SelectedTopLevel(*m_modelManager);
    if (listed.empty() && m_modelManager->GetRoot().GetCount() == 1)
        listed.push_back(m_modelManager->GetRoot().GetHead());
    for (cmObjectNode* node : listed) {
        if (node->HasParameter("Imported3dModel", utParameter::String))
            continue;
        // Once the user has ticked the box under the question and gone on, it is not asked again.
        if (ShowMessageUnlessHidden(std::to_string(TextEmbossNotImported), LoadStringId(TextEmbossNotImported),
                                    MB_OKCANCEL | MB_ICONQUESTION, IDOK) == IDCANCEL)
            return;
        break;
    }
    SetModifiedFlag(true);
    HeldActivation held(*this, UndoEmboss);
    held.Keep();
    if (!held.Activate(false) ||
        !ShowModellingForm(*this, kcForms::uiEmbossComponentForm.className, held,
                           kcForms::uiEmbossComponentForm.templateId, EmbossCaption, EmbossGroup)) {
        m_modelManager->FinishComponentEditing(false);
        held.Drop();
        ShowMessageId(TextNothingToEmboss, MB_ICONINFORMATION);
    }
}

// -- Baking and splitting.

void KorvaneCadDoc::CreateBakedComponent()
{
    if (!m_modelManager)
        return;
    const bool ctrl = IsKeyDown(kKeyControl);
    std::vector<GUID> ids;
    for (const cmObjectNode* node : SelectedTopLevel(*m_modelManager))
        ids.push_back(node->GetId());
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBakeComponents, true));
    cmObjectNode* made = m_modelManager->CreateBakedCopyOfComponents(ids, true, true, !ctrl);
    if (ctrl && made) {
        ClearSelection();
        GetAppShell().RefreshSelectionStatus();
    }
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBakeComponents, false));
    if (made)
        made->SetSelected(true);
}

void KorvaneCadDoc::OnSplitComponent()
{
    if (!m_modelManager)
        return;
    cmCompositeUpdateLock lock(m_modelManager.get(), true, true);
    kcCadObject* other = nullptr;
    int previews = 0;
    if (m_selection.GetCount() == 2) {
        for (kcCadObject* object : m_selection) {
            if (dynamic_cast<kcCadModelPreview*>(object))
                ++previews;
            else
                other = object;
        }
    }
    kdContourGroup contours(true);
    if (previews == 1 && other)
        other->AppendContours(contours, 10 * GetUnitsTolerance(), nullptr);
    if (contours.IsEmpty()) {
        ShowMessageId(TextSplitNeedsOneOfEach, MB_ICONINFORMATION);
        return;
    }
    HeldActivation held(*this, UndoSplit);
    if (!held.Activate(false))
        return;
    const size_t before = m_undo.GetUndoCount();
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoSplit, true));
    held.PushBack();
    const bool split = m_modelManager->SplitActiveComponent();
    const bool folded = AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoSplit, false));
    if (split) {
        held.Keep();
        return;
    }
    m_modelManager->FinishComponentEditing(false);
    // The step holds the activation and whatever the split left: all of it goes.
    if (folded && m_undo.GetUndoCount() > before)
        OnEditUndo();
}

// -- Deleting inside and outside vectors.

bool KorvaneCadDoc::DeleteModelInsideOutsideVectors(bool outside, bool warn)
{
    if (IsBusy() || !m_modelManager)
        return false;
    KorvaneModelManager& models = *m_modelManager;
    std::vector<kcCadObject*> previews;
    for (kcCadObject* object : m_selection)
        if (kcIsComponentPreview(object))
            previews.push_back(object);
    const std::vector<cmObjectNode*> components = SelectedTopLevel(models);
    if (m_selection.GetCount() < 2 || previews.empty() || components.empty()) {
        ShowMessageId(TextDeleteNeedsObjects, MB_ICONINFORMATION);
        return false;
    }
    std::unique_ptr<kdContourGroup> contours = ContoursFromSelection(nullptr, false);
    if (contours) {
        for (std::unique_ptr<kdContour>& contour : contours->RemoveAll())
            if (!contour->IsClosed() || std::abs(contour->GetSignedArea()) >= 1e-9)
                contours->AddContour(std::move(contour));
    }
    const bool withVectors = contours && !contours->IsEmpty();
    if (!withVectors && components.size() < 2) {
        ShowMessageId(TextDeleteNeedsObjects, MB_ICONINFORMATION);
        return false;
    }

    const int nameId = outside ? UndoDeleteOutside : UndoDeleteInside;
    cmCompositeUpdateLock lock(m_modelManager.get(), true, true);
    HeldActivation held(*this, nameId);
    bool activated = false;
    if (withVectors && components.size() >= 2) {
        activated = held.Activate(false);
    } else {
        // The first selected preview's component alone goes under edit; the others are the mask.
        // The clearing below tells the edit whether it changed anything, so the activation
        // takes no digest of the heights to find that out.
        const GUID first = kcGetComponentPreview(previews.front())->GetComponentId();
        activated = held.Run(
            [&] { return cmActiveComponentNode::GetLiveCount() == 0 && models.ActivateComponent(first, false, true); });
    }
    if (!activated)
        return false;

    cmActiveComponentNode* active = models.GetActiveComponentNode();
    cmMeshModel* grid = models.GetActiveComponentModel();
    utMonoBitmap mask;
    if (!active || !grid || !InitMonoBitmap(mask, grid->GetColumns(), grid->GetRows())) {
        models.FinishComponentEditing(false);
        return false;
    }
    rlfDrawableRelief* working = nullptr;
    if (withVectors) {
        if (!RasteriseContourGroup(&mask, KorvaneModelManager::SampleCentredBox(*grid), contours.get())) {
            models.FinishComponentEditing(false);
            return false;
        }
    } else {
        working = models.GetWorkingModel();
        if (!working || !working->SameSize(*grid)) {
            models.FinishComponentEditing(false);
            return false;
        }
        working->Reset(kNoValue);
        std::vector<std::pair<cmObjectNode*, cmCombineMode>> multiplied;
        std::vector<cmObjectNode*> others;
        for (cmObjectNode* node : SelectedTopLevel(models))
            if (node->GetId() != cmActiveComponentId())
                others.push_back(node);
        for (cmObjectNode* node : others) {
            node->SetIncluded(true);
            // Over a cleared relief a multiplying component would leave nothing.
            if (node->GetCombineMode() == cmCombineMode::Multiply) {
                multiplied.emplace_back(node, cmCombineMode::Multiply);
                node->SetCombineMode(cmCombineMode::Add);
            }
        }
        models.RenderWorkingModel();
        for (auto& [node, mode] : multiplied)
            node->SetCombineMode(mode);
        for (cmObjectNode* node : others)
            node->SetIncluded(false);
    }

    if (working) {
        // The other components' heights join the mask, so that one clearing serves both kinds.
        const int columns = working->GetColumns();
        for (int row = 0; row < working->GetRows(); ++row) {
            const float* masked = working->GetData() + int64_t(row) * columns;
            for (int column = 0; column < columns; ++column)
                if (masked[column] != kNoValue)
                    mask.Set(column, row);
        }
    }
    bool changed = false;
    bool anyMaskBit = false;
    // The cells are cleared in place; the cached range is forgotten once after, the check the
    // clearing did kept for the component made of the grid. The mask was made of the grid's
    // size, so the clearing does not refuse it.
    KorvaneModelManager::ClearMaskedHeights(grid, &mask, outside, changed, anyMaskBit);
    grid->ForgetRange();
    if (working) {
        working->Reset(kNoValue);
        working->OnModified(false);
    }
    // Every cell with data lay inside: nothing was cleared, yet the vector described the edit.
    if (!changed && outside && anyMaskBit) {
        changed = true;
        active->SetModified(true);
    }

    if (!changed) {
        if (warn) {
            const rlfDrawableRelief* composite = models.GetCompositeRelief();
            if (composite && !composite->IsTransparent() && !models.IsEmpty())
                ShowMessageId(TextNothingToDelete, MB_ICONINFORMATION);
        }
        // The edit ends before its activation is undone, so that the undo meets the tree as the
        // activation left it.
        models.FinishComponentEditing(false);
        held.Drop();
        models.UpdateCompositeModel(true, true);
        return false;
    }
    // The clearing is known to have changed the component, which spares the edit's end a
    // digest of the whole grid to find that out.
    active->SetModified(true);
    grid->OnModified(false);
    AddUndoState(std::make_unique<umBatchUndoRedoState>(nameId, true));
    held.PushBack();
    models.FinishComponentEditing(true);
    models.UpdateCompositeModel(true, true);
    AddUndoState(std::make_unique<umBatchUndoRedoState>(nameId, false));
    held.Keep();
    SetModifiedFlag(true);
    InvalidateCadView(true);
    return true;
}

// -- The selected bitmap as a component.

bool KorvaneCadDoc::CreateComponentFromSelectedBitmap()
{
    if (IsBusy() || !m_modelManager)
        return false;
    kcCadBitmap* bitmap = nullptr;
    if (m_selection.GetCount() == 1) {
        kcCadObject* only = *m_selection.begin();
        if (!kcIsComponentPreview(only))
            bitmap = dynamic_cast<kcCadBitmap*>(only);
    }
    if (!bitmap) {
        ShowMessageId(TextNotOneBitmap, MB_ICONINFORMATION);
        return false;
    }
    std::unique_ptr<cmMeshModel> grid = CreateHeightGrid(*bitmap, 0.02);
    if (!grid)
        return false;
    return m_modelManager->AddComponentFromRelief(grid.get(), cmCombineMode::Add, true, BareFileName(bitmap->GetName()),
                                                  false, nullptr, true, true) != nullptr;
}

// -- The composite, its flags and the 3D view.

bool KorvaneCadDoc::ShowComposite3dView(bool rebuild, bool placement)
{
    if (rebuild && m_modelManager) {
        if (!m_modelManager->CreateCompositeModel(false))
            return false;
        m_modelManager->UpdateCompositeModel(true, true);
        InvalidateCadView(true);
    } else if (placement && m_modelManager) {
        m_modelManager->RepositionReliefs();
        m_modelManager->UpdateCompositeModel(true, true);
    }
    if (m_3dView)
        m_3dView->OnZoomAll();
    return true;
}

bool KorvaneCadDoc::GetCompositeHeightAt(double x, double y, double& height)
{
    height = kNoValue;
    const rlfDrawableRelief* composite = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    if (!composite)
        return false;
    const float z = composite->GetInterpolated(x, y);
    if (z == kNoValue)
        return false;
    height = z;
    return true;
}

bool KorvaneCadDoc::IsWorkingPreviewOn() const { return g_workingPreviewOn; }

void KorvaneCadDoc::SetWorkingPreviewOn(bool on) { g_workingPreviewOn = on; }

void KorvaneCadDoc::OnToggleReliefIn2DView()
{
    g_workingPreviewOn = !g_workingPreviewOn;
    if (m_modelManager)
        m_modelManager->UpdateCompositeModel(false, false);
    InvalidateCadView(true);
}

void KorvaneCadDoc::OnToggleTransparentModel()
{
    rlfDrawableRelief* composite = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    if (!composite)
        return;
    composite->SetTransparency(composite->GetTransparency() > 0.0f ? 0.0f : kTransparentComposite);
    Invalidate3dView();
}

namespace {

// The top-level component under the 3D view's pixel, where the composite has a height; none
// elsewhere.
cmObjectNode* ComponentUnderPixel(KorvaneCadDoc& document, const utPixelPoint& point)
{
    const gePoint3 hit = k3dDisplayList::Get().Pick(point.x, point.y);
    double height = 0.0;
    if (hit.isUnset() || !document.GetCompositeHeightAt(hit.x, hit.y, height))
        return nullptr;
    return document.GetModelManager()->FindTopNodeAt({hit.x, hit.y});
}

} // namespace

void KorvaneCadDoc::Set3dView(k3dIDocumentView* view)
{
    if (m_3dView && m_3dView != view)
        m_3dView->SetClickHandlers(nullptr, nullptr);
    m_3dView = view;
    if (view)
        view->SetClickHandlers([this](unsigned flags, const utPixelPoint& p) { return OnView3dLButtonDown(flags, p); },
                               [this](unsigned flags, const utPixelPoint& p) { return OnView3dRButtonDown(flags, p); });
}

bool KorvaneCadDoc::OnView3dLButtonDown(unsigned flags, const utPixelPoint& point)
{
    // The sculpting and preview forms take the 3D view's clicks themselves.
    if (IsSculpting() || IsToolpathPreviewFormOpen())
        return false;
    if (GetActive() != this || !m_modelManager)
        return true;
    cmObjectNode* node = ComponentUnderPixel(*this, point);
    kcCadObject* preview = node ? FindComponentPreview(node) : nullptr;
    if (!preview) {
        ClearSelection();
        InvalidateCadView(true);
        return true;
    }
    if (node->IsSelected()) {
        RemoveFromSelection(preview);
    } else {
        if (!(flags & ClickShift))
            ClearSelection();
        AddToSelection(preview);
    }
    InvalidateCadView(true);
    return true;
}

bool KorvaneCadDoc::OnView3dRButtonDown(unsigned flags, const utPixelPoint& point)
{
    (void)flags;
    if (IsSculpting())
        return false;
    if (GetActive() != this || !m_modelManager)
        return true;
    cmObjectNode* node = ComponentUnderPixel(*this, point);
    if (!node || !FindComponentPreview(node))
        return true;
    utPopupMenuState state;
    for (const ModeItem& item : kModeItems)
        if (item.mode == node->GetCombineMode())
            state.checked.push_back(item.command);
    const int chosen = TrackPopupMenu(MenuComponent3d, {point.x + 2, point.y + 2}, state);
    for (const ModeItem& item : kModeItems) {
        if (chosen != item.command)
            continue;
        AddUndoState(std::make_unique<umComponentPropertyChange>(UndoComponentMode, std::vector<cmObjectNode*>{node},
                                                                 kCombineModeProperty));
        node->SetCombineMode(item.mode);
        m_modelManager->UpdateCompositeModel(true, true);
        return true;
    }
    if (chosen == CommandHideComponent) {
        node->SetVisible(false);
        m_modelManager->UpdateCompositeModel(true, true);
    } else if (chosen == CommandShowAllComponents) {
        cmGroupNode& root = m_modelManager->GetRoot();
        cmGroupNode::Position position = root.GetHeadPosition();
        while (cmObjectNode* child = root.GetNext(position))
            child->SetVisible(true);
        m_modelManager->UpdateCompositeModel(true, true);
    } else if (chosen == CommandComponentProperties) {
        PostMainWindowCommand(CommandComponentProperties);
    }
    return true;
}
