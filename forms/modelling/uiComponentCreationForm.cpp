/*
 * Runs the block of controls with which a modelling form opens, names, combines and finishes one
 * component. The constructor either starts editing the selected components or creates an empty
 * one; from then on the model manager's active component node is what the controls act on. Apply
 * writes the name, ends the editing and gathers its records into one undo batch, and creating
 * another component applies the current one first. Changes made while opening a selection wait in
 * m_heldRecord until Apply or the destructor hands them to the history.
 */
#include "forms/modelling/uiComponentCreationForm.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/KorvaneApp.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentTexts.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utStringTable.h"

namespace {

// Every control of the block, in the template's order.
constexpr int kBlockControls[] = {uiComponentCreationForm::ComponentBox,
                                  uiComponentCreationForm::Heading,
                                  uiComponentCreationForm::NameLabel,
                                  uiComponentCreationForm::Name,
                                  uiComponentCreationForm::ModeAdd,
                                  uiComponentCreationForm::ModeSubtract,
                                  uiComponentCreationForm::ModeMergeHighest,
                                  uiComponentCreationForm::ModeMergeLowest,
                                  uiComponentCreationForm::ButtonBox,
                                  uiComponentCreationForm::Reset,
                                  uiComponentCreationForm::Calculate,
                                  uiComponentCreationForm::NewComponentButton,
                                  uiComponentCreationForm::Close};

// The block's captions lie in the block of the shape form's template, which shows it first.
constexpr unsigned Text(int n) { return utTemplateTextId(509, 90 + n); }

std::vector<cmObjectNode*> SelectedTopLevel(const KorvaneModelManager& models)
{
    std::vector<cmObjectNode*> nodes;
    models.GetSelectedNodes(nodes, false);
    return nodes;
}

} // namespace

void MoveChildWindow(utIDialogWindow& dialog, int child, int dx, int dy)
{
    // A control the dialog does not have is passed over, so callers can run through a full list of
    // ids.
    if (!dialog.HasControl(child))
        return;
    utRect rect = dialog.GetControlRect(child);
    rect.Offset(dx, dy);
    dialog.MoveControl(child, rect);
}

uiComponentCreationForm::uiComponentCreationForm(KorvaneCadDoc* document, int undoNameId)
    : m_document(document), m_undoNameId(undoNameId)
{
    DeclareFormClass("uiComponentCreationForm");
    // The commands are mapped before the early return below, so they exist without a job too;
    // their handlers look for the model manager themselves and do nothing without one.
    MapCommand(NewComponentButton, [this] { NewComponent(); });
    MapCommand(Reset, [this] { ResetComponent(); });
    for (int i = 0; i < 4; ++i)
        MapCommand(kModeRadios[i], [this, i] { SetCombineMode(i); });
    // Leaving the field only stores the text; the component itself is renamed in Apply.
    MapCommand(Name, utNotify::KillFocus, [this] { m_componentName = Window().GetControlText(Name); });
    KorvaneModelManager* models = StartingManager();
    if (!models)
        return;
    KorvaneApp::AddFormAccelerators(*this);
    m_componentName = GetDefaultComponentName();
    m_combineMode = 0;
    // The Impl methods are called directly because a derived form is not yet built at this point:
    // a virtual call made during this constructor ends in this class, not in the derived override.
    if (!SelectedTopLevel(*models).empty())
        BeginEditImpl();
    else
        CreateComponentImpl();
    if (cmActiveComponentNode* active = models->GetActiveComponentNode())
        active->SetOperationName(LoadStringId(unsigned(m_undoNameId)));
}

uiComponentCreationForm::~uiComponentCreationForm()
{
    // A record still held carries changes already made (a merge of the selected components): it
    // goes onto the history, so that they can still be undone.
    if (m_heldRecord && m_document)
        m_document->AddUndoState(std::move(m_heldRecord));
}

KorvaneModelManager* uiComponentCreationForm::GetModelManager() const
{
    return m_document ? m_document->GetModelManager() : nullptr;
}

KorvaneModelManager* uiComponentCreationForm::StartingManager()
{
    KorvaneModelManager* models = GetModelManager();
    // A job without a model manager cannot be edited; without a job there is nothing to start.
    if (m_document && !models)
        m_startFailed = true;
    return models;
}

std::string uiComponentCreationForm::GetDefaultComponentName() const
{
    if (KorvaneModelManager* models = GetModelManager())
        return models->MakeUniqueComponentName();
    return cmComponentText(KorvaneModelManager::TextNumberedName);
}

bool uiComponentCreationForm::OnInitDialog()
{
    const bool result = utTaskPanelDlg::OnInitDialog();
    for (int i = 0; i < 4; ++i)
        SetImageCommand(kModeImages[i], kModeRadios[i]);
    return result;
}

std::string uiComponentCreationForm::GetImageToolTip(int id)
{
    // A mode's picture and its radio share one tip; any other id gets an empty text.
    for (int i = 0; i < 4; ++i)
        if (id == kModeImages[i] || id == kModeRadios[i])
            return LoadStringId(kModeToolTips[i]);
    return {};
}

void uiComponentCreationForm::DoDataExchange(utDataExchange& dx)
{
    // The exchange works on a copy, so a negative result, with no mode chosen, leaves the last
    // valid mode standing. SetCombineMode changes the active node but not m_combineMode, so a mode
    // clicked in the form reaches the member here, when the fields are read.
    int mode = m_combineMode;
    dx.Radio({ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest}, mode);
    if (mode >= 0)
        m_combineMode = mode;
    dx.Text(Name, m_componentName);
}

bool uiComponentCreationForm::PushBatch(bool begin)
{
    // True opens a batch and false closes it, so calls must come in pairs. The document is used
    // unchecked: callers first make sure of a model manager, which implies a document.
    return m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoNameId, begin));
}

void uiComponentCreationForm::BeginEditImpl()
{
    KorvaneModelManager* models = StartingManager();
    if (!models)
        return;
    // Opening the selection may already change the job, so it is wrapped in a batch. With 3
    // records before, a batch that holds something makes 4; that one is popped and held, and the
    // history is back at 3. Apply can then put it in the same undo step as the edit itself.
    umUndoRedoManager& history = m_document->GetUndoManager();
    const size_t before = history.GetUndoCount();
    PushBatch(true);
    const bool activated = m_document->ActivateSelectedComponent(false);
    // An empty batch folds into nothing: the newest record is then not this edit's.
    if (PushBatch(false) && history.GetUndoCount() == before + 1)
        m_heldRecord = history.PopLastState();
    cmActiveComponentNode* active = models->GetActiveComponentNode();
    if (activated && active) {
        // The form takes over the name and mode of the component it opened, so that Apply does not
        // overwrite them with defaults.
        m_componentName = active->GetName();
        m_combineMode = int(active->GetComponentCombineMode());
        return;
    }
    m_startFailed = true;
    // If the selection was activated but no active node came of it, the record is kept, and the
    // destructor returns it to the history.
    if (!activated)
        m_heldRecord.reset();
}

void uiComponentCreationForm::CreateComponentImpl()
{
    // Finishes a component still being edited before the next one is made. Apply also reads the
    // fields, so the new component starts with the combine mode last chosen.
    if (cmActiveComponentNode::GetLiveCount() > 0)
        Apply();
    KorvaneModelManager* models = GetModelManager();
    if (!m_document || !models)
        return;
    OnBeforeCreate();
    m_componentName = GetDefaultComponentName();
    std::unique_ptr<cmInstanceNode> made = models->NewEmptyInstance(m_componentName);
    if (!made)
        return;
    // The radio index is cast straight to cmCombineMode here and below, so the order of the radios
    // and the enum's values must agree. The clamp keeps the cast within the four modes.
    made->SetCombineMode(cmCombineMode(std::clamp(m_combineMode, 0, 3)));
    // Activation works on the selection, so the new node has to be the only one selected.
    models->DeselectAll();
    // The pointer is taken before ownership moves into AddNode, and it is used only once AddNode
    // has succeeded.
    cmInstanceNode* node = made.get();
    if (!models->AddNode(std::move(made), true, GUID::Null()))
        return;
    node->SetSelected(true);
    m_document->ActivateSelectedComponent(false);
    // Only now is there an active node for this call to work on; it also sets the radios to the
    // new component's mode.
    SetCombineMode(m_combineMode);
}

void uiComponentCreationForm::Apply()
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    OnBeforeApply();
    // Without a window, as during construction, the members already hold the values to apply.
    if (HasWindow())
        UpdateData(true);
    cmActiveComponentNode* active = models->GetActiveComponentNode();
    if (!active) {
        // The held record's changes stand: they stay undoable.
        if (m_heldRecord)
            m_document->AddUndoState(std::move(m_heldRecord));
        return;
    }
    // A blank name would leave the component nameless: it keeps its old one.
    const std::string name(TrimWhiteSpace(m_componentName));
    // The name is compared and set without its outer white space, so adding blanks alone does not
    // count as a rename.
    if (!name.empty() && active->GetName() != name) {
        active->SetName(name);
        // An unchanged edit gives the component itself back.
        if (cmObjectNode* inner = active->GetInner())
            inner->SetName(name);
    }
    // The composite is brought up to date while the component is still active, before the editing
    // is finished below.
    if (active->IsModified())
        models->UpdateCompositeModel(false, false);
    // The held record goes in first, followed by what finishing the edit records, which is the
    // order in which the changes were made. The batch lets a single undo take back both the
    // opening of the selection and the edit.
    PushBatch(true);
    if (m_heldRecord)
        m_document->AddUndoState(std::move(m_heldRecord));
    models->FinishComponentEditing(true);
    PushBatch(false);
    OnAfterApply();
    // The working model and the preview overlay belong to the edit that has just ended, so they
    // are cleared only after OnAfterApply has run.
    models->ClearWorkingModel();
    models->SetPreviewOverlay(nullptr, -1, false);
}

void uiComponentCreationForm::SetCombineMode(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    KorvaneModelManager* models = GetModelManager();
    cmActiveComponentNode* active = models ? models->GetActiveComponentNode() : nullptr;
    if (!active)
        return;
    // Choosing the mode already set skips the rebuild of the composite, but the radios are still
    // brought into line below.
    if (active->GetCombineMode() != cmCombineMode(mode)) {
        active->SetCombineMode(cmCombineMode(mode));
        models->UpdateCompositeModel(false, false);
    }
    if (HasWindow())
        for (int i = 0; i < 4; ++i)
            Window().SetCheck(kModeRadios[i], i == mode ? 1 : 0);
}

void uiComponentCreationForm::ResetComponent()
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    cmMeshModel* relief = models->GetEditBaseRelief();
    if (!relief)
        return;
    // The cells are set to NoValue, the mark for no height, rather than to 0, which would be a
    // height like any other. The composite is rebuilt before the views are told to redraw, so they
    // show the emptied component.
    relief->Reset(utFloatGrid::NoValue);
    models->UpdateCompositeModel(false, false);
    m_document->Invalidate3dView();
    m_document->Invalidate2dView(true);
    OnAfterReset();
}

void uiComponentCreationForm::NewComponent()
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    {
        // Applying the old component and adding the new one each touch the composite, so the lock
        // spans both. The inner braces end it before the fields are filled from the new component.
        cmCompositeUpdateLock lock(models, false, false);
        CreateComponent();
    }
    if (HasWindow())
        UpdateData(false);
}

void uiComponentCreationForm::EnableControls(bool enable)
{
    if (!HasWindow())
        return;
    // Close is left out on purpose of this list and so stays usable while the rest of the block is
    // disabled.
    for (Control id : {Heading, ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest, NameLabel, Name, Reset,
                       Calculate, NewComponentButton})
        Window().EnableControl(id, enable);
}

void uiComponentCreationForm::MoveControls(int dx, int dy)
{
    if (!HasWindow())
        return;
    for (int id : kBlockControls)
        MoveChildWindow(Window(), id, dx, dy);
    // The mode pictures are not in kBlockControls. Each needs two moves, its control and the image
    // kept for it, or the two would drift apart. The offsets are relative, so repeated calls add
    // up.
    for (int id : kModeImages) {
        MoveChildWindow(Window(), id, dx, dy);
        MoveImage(id, dx, dy);
    }
}
