// The job document: its making and closing, a new job, the save question and the modified flag.
#include "document/KorvaneCadDoc.h"

#include <algorithm>

#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "document/kcdDrawDocEventCB.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcSimulationController.h"
#include "platform/MessageBox.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Builds and tears down the open job, and decides when it may be closed. The constructor creates
// the tools, guides, grid, model manager and material drawables, and only then fills the seams
// through which other code finds the document. OnNewDocument afterwards gives the empty document
// its title, material, layers and working relief. Records passing through AddUndoState set the
// modified flag, which SaveModified and CanCloseFrame consult. The destructor releases what refers
// to the layers and the component tree before those go, and empties the seams last.
constexpr int32_t kFlatMaterialColour = 0xA0C8A0;   // red 160, green 200, blue 160
constexpr int32_t kRotaryMaterialColour = 0xC8C8C8; // grey 200

// An object of a class registered by name that serves as the interface I, or none (the object
// is deleted) when the class is not there or is something else.
template <class I> I* MakeByClassName(const char* name, std::unique_ptr<SerialObject>& owner)
{
    // The owner is emptied first, so after a failed lookup or cast it holds nothing and agrees
    // with the null result.
    owner.reset();
    const RuntimeClass* cls = RuntimeClass::FromName(name);
    std::unique_ptr<SerialObject> object(cls ? cls->CreateObject() : nullptr);
    I* as = dynamic_cast<I*>(object.get());
    if (as)
        owner = std::move(object);
    // Moving the unique_ptr does not move the object, so this pointer stays valid for as long as
    // the owner keeps it.
    return as;
}

} // namespace

// The null test appears twice because the base class is initialised before m_manager and cannot
// read it.
KorvaneCadDoc::KorvaneCadDoc(mcToolpathManager* manager)
    : mcToolpathMonitor(manager ? manager : &mcToolpathManager::Get()),
      m_manager(manager ? manager : &mcToolpathManager::Get())
{
    ResetRotaryWrapping();
    m_undo.SetMemoryBudget(kUndoBudget);

    // The tools receive this document while it is still being built: the model manager, guides and
    // grid are null here, so making a tool must not depend on them.
    for (const kcCadToolEntry& entry : GetCadToolTable())
        m_tools.Add(MakeCadTool(entry, this));
    m_tools.ForgetActive();
    if (kcCadTool* select = m_tools.Find("kcSelectTool"))
        select->SetSnapping(true);

    m_undoText = LoadStringId(TextUndo);
    m_redoText = LoadStringId(TextRedo);
    m_undoNamedText = LoadStringId(TextUndoNamed);
    m_redoNamedText = LoadStringId(TextRedoNamed);

    IKorvaneAppShell& shell = GetAppShell();
    if (shell.HasMainFrame())
        CloseToolpathForm();

    m_guides = MakeByClassName<kcIGuideLines>("kcGuideLineManager", m_guideObject);
    m_grid = MakeByClassName<kcISnapGrid>("kcSnapGrid", m_gridObject);
    shell.RefreshSelectionStatus();

    m_modelManager = std::make_unique<KorvaneModelManager>();

    // The job's material block: the shell's, else a fresh stand-in (FillDocumentSeams serves it).
    const mcMaterialBlock* block = GetJobMaterialBlock();
    m_servesBlock = !block || block == &StandInBlock();
    if (m_servesBlock) {
        StandInBlock() = mcMaterialBlock();
        block = &StandInBlock();
    }
    m_flatMaterial = std::make_unique<mcDrawableMaterialBlock>(block);
    m_flatMaterial->SetColour(kFlatMaterialColour);
    // The display list is given a plain pointer while the document keeps ownership, so the
    // destructor has to remove the drawable before freeing it.
    k3dDisplayList::Get().Add(m_flatMaterial.get(), false, false);
    m_flatMaterial->SetVisible(false, false);
    m_rotaryMaterial = std::make_unique<mcDrawableWrappedMaterialBlock>(block, 2);
    m_rotaryMaterial->SetColour(kRotaryMaterialColour);
    k3dDisplayList::Get().Add(m_rotaryMaterial.get(), false, false);
    m_rotaryMaterial->SetVisible(false, false);

    // Stays off for the document's whole life; the destructor turns it on again.
    shell.SetAcceptDroppedFiles(false);

    // Made active last, so that a member that fails to build leaves no active document behind.
    FillDocumentSeams();
}

KorvaneCadDoc::~KorvaneCadDoc()
{
    // Set before anyone is notified, so that IsClosing and IsDestroying already answer true to
    // whatever the teardown calls.
    m_closing = true;
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosing, this);

    KorvaneProgramPanels& panels = GetProgramPanels();
    panels.layerManagement.reset();
    panels.toolpathManagement.reset();

    // The callbacks are not owned and may outlive the document; clearing their flag keeps them
    // from counting as registered with a job that is gone.
    for (kcdDrawDocEventCB* callback : m_callbacks)
        callback->m_registered = false;
    m_callbacks.clear();

    m_selection.Clear();
    // The interface pointer refers into the object owned by m_guideObject, so it is cleared before
    // that object is destroyed. The grid below follows the same order.
    m_guides = nullptr;
    m_guideObject.reset();
    m_grid = nullptr;
    m_gridObject.reset();

    // Records hold nodes and objects that were in the tree and the layers; they go while both
    // are still there.
    m_undo.Clear();
    // The simulation's pictures hang on this job's simulation relief, which goes with the model.
    mcSimulationController::FreeSimulationImages();
    if (m_modelManager)
        m_modelManager->ClearModel();
    m_layers.DeleteAllLayers();
    // Detaches only this job's own tree, and does so before the model manager is destroyed, so the
    // tree look-up is not left pointing at freed memory.
    if (cmModelTreeMonitor::GetTree() == m_modelManager.get())
        DetachTree();
    m_modelManager.reset();
    k3dDisplayList::Get().Remove(m_flatMaterial.get(), false);
    k3dDisplayList::Get().Remove(m_rotaryMaterial.get(), false);
    m_flatMaterial.reset();
    m_rotaryMaterial.reset();

    panels.toolpathTiling.reset();

    // The data part of the application's job-closed clean-up; the shell empties its toolboxes.
    m_manager->RemoveAll();
    GetAppShell().OnJobDestroyed();

    // Sent without the document, since its layers, model and history are already gone.
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosed);
    GetAppShell().SetAcceptDroppedFiles(true);
    ClearDocumentSeams();
}

// -- Lifecycle

bool KorvaneCadDoc::OnNewDocument()
{
    m_modified = false;
    m_path.clear();
    m_title = LoadStringId(TextNewJobTitle);
    // The saved level, 0 when none is stored, holds unless a prepared description replaces it
    // below.
    int level =
        ProfileGetInt(KorvaneNewJobDescription::kResolutionSection, KorvaneNewJobDescription::kResolutionKey, 0);

    IKorvaneAppShell& shell = GetAppShell();
    mcMaterialBlock* block = GetJobMaterialBlock();
    if (std::optional<KorvaneNewJobDescription> prepared = shell.TakeNewJobDescription()) {
        // Without a block the prepared one is dropped, but its name and resolution still apply.
        if (block)
            *block = prepared->block;
        if (!prepared->name.empty())
            m_title = prepared->name;
        level = prepared->resolution;
        mcToolpathPosData::ReadProgramDefaults();
    } else if (block) {
        block->ReadParameters("NewFileMaterialBlock");
        // Without a form or a toolbox nothing is shown and the job is still made, with the block
        // as read from the settings.
        if (std::unique_ptr<utToolboxForm> form = MakeSheetForm(block)) {
            shell.PrepareStartPageToolbox();
            if (KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::StartPage))
                toolbox->ShowForm(std::move(form), kSheetFormTemplateId, TextJobSetupCaption, kSheetFormTemplateId);
        }
    }

    auto layer = std::make_unique<kcCadLayer>(LoadStringId(TextFirstLayer));
    m_layers.AddLayer(std::move(layer), -1);
    m_layers.GetToolpathPreviewLayer(true);

    // The composite is updated only once the working relief exists. Failing to make the relief
    // does not fail the new job; the answer is still true.
    if (m_modelManager &&
        m_modelManager->CreateWorkingModel(KorvaneModelManager::GetModelResolutionCellCount(level), false, false))
        m_modelManager->UpdateCompositeModel(false, false);
    return true;
}

bool KorvaneCadDoc::SaveModified()
{
    if (!m_modified)
        return true;
    switch (ShowMessageId(TextSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // The save's own answer is passed on, so a failed save keeps the job open.
    case IDYES: return GetAppShell().SaveDocument(this);
    case IDNO: return true;
    // Covers Cancel and also a message box that could not be shown, which returns 0.
    default: return false;
    }
}

bool KorvaneCadDoc::CanCloseFrame()
{
    if (SaveModified()) {
        // Cleared before the command is posted: when File Close is handled later, SaveModified
        // returns true at once instead of asking the user a second time.
        m_modified = false;
        PostMainWindowCommand(kCommandFileClose);
    }
    return false;
}

void KorvaneCadDoc::Serialize() { ShowMessage(" KorvaneCadDoc::Serialize called!"); }

// -- Views

void KorvaneCadDoc::AddView(kcICadView* view)
{
    // Ignoring null and repeated views keeps each view listed once, with the first one added at
    // the front as the 2D view.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    // The select tool is the tool of a job that wants no other: an opened job gets its 2D view
    // with none active, and clicks in it would reach no tool.
    if (view == GetCadView() && !m_tools.GetActive())
        m_tools.SetActive(m_tools.Find("kcSelectTool"), view);
}

// An unknown view changes nothing. If the front view goes, the next in the list becomes the 2D
// view.
void KorvaneCadDoc::RemoveView(kcICadView* view) { std::erase(m_views, view); }

void KorvaneCadDoc::InvalidateCadView(bool erase)
{
    if (kcICadView* view = GetCadView())
        view->Invalidate(erase);
}

void KorvaneCadDoc::Invalidate3dView() { k3dDisplayList::Get().RedrawAll(); }

// -- Tools

bool KorvaneCadDoc::IsSelectToolActive(bool& selectionMode)
{
    // Starts at 0, so the caller gets false when another tool is active; a mode byte of 2, for
    // example, gives true.
    uint8_t mode = 0;
    const bool active = IsSelectToolActive(&mode);
    selectionMode = mode != 0;
    return active;
}

bool KorvaneCadDoc::IsSelectToolActive(uint8_t* mode)
{
    kcCadTool* tool = GetActiveTool();
    if (!tool || tool->GetName() != "kcSelectTool")
        return false;
    // The byte is written only here, so callers must set it beforehand. The answer is true even if
    // the cast fails and the byte is left alone.
    if (mode)
        if (auto* select = dynamic_cast<kcSelectTool*>(tool))
            *mode = select->GetSelectionMode();
    return true;
}

bool KorvaneCadDoc::IsHandleEditToolActive() const
{
    const kcCadTool* tool = GetActiveTool();
    return tool && tool->GetName() == "kcHandleEditTool";
}

void KorvaneCadDoc::ActivateSelectTool()
{
    m_tools.SetActive(m_tools.Find("kcSelectTool"), GetCadView());
    InvalidateCadView(true);
}

// -- Undo

bool KorvaneCadDoc::AddUndoState(std::unique_ptr<umUndoRedoState> state)
{
    if (!state)
        return false;
    // Set before the history answers, so the job counts as modified even when AddState returns
    // false.
    m_modified = true;
    return m_undo.AddState(std::move(state));
}

bool KorvaneCadDoc::OnUndo(umUndoRedoManager*, umUndoRedoState*)
{
    // The step may remove or replace selected objects, so the selection is emptied before it runs.
    ClearSelection();
    return false;
}

bool KorvaneCadDoc::OnRedo(umUndoRedoManager*, umUndoRedoState*)
{
    ClearSelection();
    return false;
}

// -- Tolerances and the material

double KorvaneCadDoc::GetUnitsTolerance() const { return GetJobBaseTolerance(); }

double KorvaneCadDoc::GetJoinTolerance() const { return JoinTolerance(IsMetric()); }

bool KorvaneCadDoc::HasDefinedMaterial() const
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // All three conditions must hold: a block with a set box still gives false while its size is
    // marked as taken from an imported drawing.
    return block && !block->GetBox().isUnset() && !m_importedExtents;
}

void KorvaneCadDoc::FreeSimulationImages() { mcSimulationController::FreeSimulationImages(); }
