#include "output/forms/CSimulationForm.h"

#include <memory>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/utByteMap.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "foundation/text/utMessages.h"
#include "output/forms/mcPanelRules.h"
#include "output/mcMaterialSetup.h"
#include "output/mcSimulationPostProcessor.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"

namespace {

constexpr unsigned kNoVisibleToolpath = 823, kPieceNotRemoved = 932;
constexpr int kBeepHertz = 3000, kBeepMilliseconds = 500;
constexpr int kStepRefreshMilliseconds = 100;
bool g_open = false;

// The one walk of step mode: the simulation output made for the current toolpath and the cursor
// that walks it, with the play loop's flags.
struct StepState {
    std::unique_ptr<mcSimulationPostProcessor> output;
    std::unique_ptr<mcToolpathOutputState> cursor;
    mcToolpath* toolpath = nullptr;
    bool playing = false;
    bool pauseRequested = false;
};
StepState g_step;

// The material's top in the relief: 0 with Z zero at the surface, else the thickness.
float MaterialTop() { return IsZeroAtSurface() ? 0.0f : static_cast<float>(GetMaterialThickness()); }

// The level the waste removals keep pieces above: 0.001 x thickness over the material's bottom.
float WasteLevel() { return MaterialTop() - 0.999f * static_cast<float>(GetMaterialThickness()); }

KorvaneModelManager* Models()
{
    cmJobDocument* document = GetActiveDocument();
    return document ? document->GetModelManager() : nullptr;
}

void Invalidate3dView()
{
    if (cmJobDocument* document = GetActiveDocument())
        document->Invalidate3dView();
}

// The main 3D view as the display list knows it (the view that draws the list), or none.
k3dIGraphicsView* MainGraphicsView() { return dynamic_cast<k3dIGraphicsView*>(k3dDisplayList::Get().GetView()); }

} // namespace

CSimulationForm::CSimulationForm(mcToolpathManager* manager, bool flag)
    : mcToolpathMonitor(manager ? manager : &mcToolpathManager::Get())
{
    DeclareFormClass("CSimulationForm");
    if (flag)
        SetAutoDelete(true);
    LoadSettings();
    m_lastFillMode = GetSettings().fillMode;
    MapCommand(MaterialCombo, utNotify::SelChange, [this] { OnMaterial(); });
    for (int id : {int(FillMode0), int(FillMode1), int(FillMode2)})
        MapCommand(id, [this] { OnFillMode(); });
    MapCommand(AllToolpathsColour, [this] {
        UpdateData(true);
        const Settings& s = GetSettings();
        mcToolpathManager* toolpaths = GetManager();
        for (int i = 0; toolpaths && i < toolpaths->GetCount(); ++i) {
            const GUID id = toolpaths->GetToolpath(i)->GetId();
            toolpaths->SetToolpathSimulationColour(id, s.toolpathColour);
            toolpaths->SetToolpathUseSimulationColour(id, !s.NoColour());
        }
        ApplyToolpathColours(Toolpaths());
        Invalidate3dView();
        SetActiveDocumentModified();
    });
    MapCommand(Animate, [this] {
        UpdateData(true);
        UpdateControls();
    });
    MapCommand(DrawTool, [] { GetSimulationSettings().drawTool = !GetSimulationSettings().drawTool; });
    MapCommand(Speed, utNotify::Scroll, [this] { OnSpeed(); });
    MapCommand(SimulateCurrent, [this] { Simulate(0); });
    MapCommand(SimulateAll, [this] { Simulate(1); });
    MapCommand(SimulateVisible, [this] { Simulate(2); });
    MapCommand(Reset, [this] { OnReset(); });
    MapCommand(Undo, [this] { OnUndo(); });
    MapCommand(Close, [this] { OnClose(); });
    MapCommand(RemoveWaste, [this] { OnRemoveWaste(); });
    MapCommand(SavePicture, [] { PostMainWindowCommand(kSavePictureCommand); });
    MapCommand(Play, [this] { OnPlay(); });
    MapCommand(Pause, [this] {
        g_step.pauseRequested = true;
        UpdateStepButtons(false);
    });
    MapCommand(OneMove, [this] { OnStep(false); });
    MapCommand(NextRapid, [this] { OnStep(true); });
    MapCommand(Stop, [this] { OnStop(); });
}

CSimulationForm::~CSimulationForm()
{
    SetView(nullptr);
    SaveSettings();
    if (KorvaneModelManager* models = Models()) {
        if (rlfDrawableRelief* composite = models->GetCompositeRelief())
            composite->SetVisible(true, true);
        if (rlfDrawableRelief* relief = models->GetSimulationRelief())
            relief->SetVisible(false, true);
    }
    g_open = false;
    EndStepping();
}

bool CSimulationForm::IsStepping() { return g_step.cursor != nullptr; }

bool CSimulationForm::IsPlaying() { return g_step.playing; }

rlfDrawableRelief* CSimulationForm::GetSimulationRelief()
{
    KorvaneModelManager* models = Models();
    return models ? models->GetSimulationRelief() : nullptr;
}

bool CSimulationForm::IsOpen() { return g_open; }

mcSimulationController::SlotLookup CSimulationForm::Toolpaths() const
{
    return GetManager() ? LookupIn(*GetManager()) : SlotLookup();
}

bool CSimulationForm::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    // Double-clicks in the main 3D view take the waste pieces out.
    if (!m_view) {
        SetView(MainGraphicsView());
        m_viewIsMain = m_view != nullptr;
    }
    Window().ResetContent(MaterialCombo);
    FillMaterialCombo(Window(), MaterialCombo, true, {});
    // Animation and tool drawing are the user's, whatever a job stored.
    mcSimulationController::LoadRunSettings();
    UpdateData(false);
    Window().SetRange(Speed, 0, 9);
    Window().SetPos(Speed, SimulationSliderPosition(GetSimulationSettings().repeatCount));
    UpdateStepButtons(false);
    m_initialised = true;
    OnToolpathsChanged();
    cmJobDocument* document = GetActiveDocument();
    if (document && !document->HasSimulationModel())
        document->SimulateToolpath();
    if (rlfDrawableRelief* relief = GetSimulationRelief(); relief && !GetTexture())
        CreateSimulationTexture(relief, Toolpaths());
    if (document && !document->Has3dView())
        document->Show3dView();
    ShowSimulationRelief();
    g_open = true;
    return true;
}

void CSimulationForm::DoDataExchange(utDataExchange& dx)
{
    Settings& s = GetSettings();
    mcSimulationSettings& run = GetSimulationSettings();
    dx.Radio({FillMode0, FillMode1, FillMode2}, s.fillMode);
    dx.ComboIndex(MaterialCombo, s.materialIndex);
    dx.Colour(MaterialColour, s.materialColour);
    dx.Colour(InlayColour, s.inlayColour);
    dx.Colour(ToolpathColour, s.toolpathColour);
    dx.Check(Animate, run.animate);
    dx.Check(DrawTool, run.drawTool);
    if (s.fillMode < 0)
        s.fillMode = 0;
}

bool CSimulationForm::UpdateControls()
{
    const Settings& s = GetSettings();
    utIDialogWindow& w = Window();
    w.EnableControl(InlayColour, s.fillMode == 1);
    w.EnableControl(ToolpathColour, s.fillMode == 2);
    w.EnableControl(AllToolpathsColour, s.fillMode == 2);
    w.EnableControl(MaterialColourLabel, s.materialIndex == 0);
    w.EnableControl(MaterialColour, s.materialIndex == 0);
    const bool animate = GetSimulationSettings().animate;
    for (int id : {int(DrawTool), int(SpeedLabel), int(Speed)})
        w.EnableControl(id, animate);
    SetImageState(188, s.fillMode == 0 ? 1 : 0, false);
    SetImageState(189, s.fillMode != 0 ? 1 : 0, false);
    SetImageState(190, animate ? 1 : 0, false);
    SetImageState(194, animate ? 0 : 1, false);
    SetImageState(191, s.materialIndex != 0 ? 1 : 0, false);
    SetImageState(195, s.materialIndex == 0 ? 1 : 0, false);
    SetImageState(192, 0, false);
    SetImageState(193, 0, true);
    w.EnableControl(Undo, HasSavedState());
    return true;
}

void CSimulationForm::UpdateStepButtons(bool busy)
{
    mcToolpathManager* toolpaths = GetManager();
    const bool current = toolpaths && toolpaths->GetCurrentToolpath();
    const mcStepButtonStates s = StepButtonStates(busy, IsStepping(), g_step.playing, m_finished, current);
    utIDialogWindow& w = Window();
    w.EnableControl(Play, s.play);
    w.EnableControl(Pause, s.pause);
    w.EnableControl(OneMove, s.oneMove);
    w.EnableControl(NextRapid, s.nextRapid);
    w.EnableControl(Stop, s.stop);
    for (int id :
         {int(SimulateCurrent), int(SimulateAll), int(SimulateVisible), int(Reset), int(RemoveWaste), int(SavePicture)})
        w.EnableControl(id, s.commands);
}

void CSimulationForm::EnableControls(bool enable)
{
    UpdateStepButtons(!enable);
    const Settings& s = GetSettings();
    utIDialogWindow& w = Window();
    for (int id :
         {int(MaterialCombo), int(FillMode0), int(FillMode1), int(FillMode2), int(Animate), int(SimulateCurrent),
          int(SimulateAll), int(SimulateVisible), int(Reset), int(RemoveWaste), int(SavePicture), int(Close)})
        w.EnableControl(id, enable);
    w.EnableControl(MaterialColourLabel, enable && s.materialIndex == 0);
    w.EnableControl(MaterialColour, enable && s.materialIndex == 0);
    w.EnableControl(InlayColour, enable && s.fillMode == 1);
    w.EnableControl(ToolpathColour, enable && s.fillMode == 2);
    w.EnableControl(AllToolpathsColour, enable && s.fillMode == 2);
    w.EnableControl(Undo, enable && HasSavedState());
}

void CSimulationForm::OnMaterial()
{
    UpdateData(true);
    Settings& s = GetSettings();
    const int chosen = ChooseSimulationMaterial(GetMaterialPaths(), s.materialIndex);
    if (chosen != s.materialIndex) {
        s.materialIndex = chosen;
        Window().SetCurSel(MaterialCombo, chosen);
    }
    UpdateControls();
    // In fill mode 2 the cut cells keep their toolpaths' colours.
    RepaintBaseTexture(s.fillMode != 2, Toolpaths());
    Invalidate3dView();
    SetActiveDocumentModified();
}

void CSimulationForm::OnColourNotify(int id, int code)
{
    UpdateData(true);
    UpdateControls();
    Settings& s = GetSettings();
    mcToolpathManager* toolpaths = GetManager();
    mcToolpath* current = toolpaths ? toolpaths->GetCurrentToolpath() : nullptr;
    if (id == MaterialColour && code == kColourChosen) {
        RepaintBaseTexture(true, Toolpaths());
    } else if (id == ToolpathColour && current) {
        if (code == kNoColourChosen)
            s.toolpathColour = kNoColour;
        toolpaths->SetToolpathSimulationColour(current->GetId(), s.toolpathColour);
        toolpaths->SetToolpathUseSimulationColour(current->GetId(), !s.NoColour());
        if (s.fillMode == 2)
            PaintToolpathCells(current->GetSlotNumber(), s.toolpathColour, !s.NoColour());
    }
    Invalidate3dView();
    SetActiveDocumentModified();
}

void CSimulationForm::OnFillMode()
{
    UpdateData(true);
    UpdateControls();
    Settings& s = GetSettings();
    if (s.fillMode == m_lastFillMode)
        return;
    m_lastFillMode = s.fillMode;
    if (s.fillMode == 0) {
        RepaintBaseTexture(false, Toolpaths());
        // The current toolpath shows the material from now on.
        s.toolpathColour = kNoColour;
        Window().SetColour(ToolpathColour, kNoColour);
        mcToolpathManager* toolpaths = GetManager();
        if (mcToolpath* current = toolpaths ? toolpaths->GetCurrentToolpath() : nullptr) {
            toolpaths->SetToolpathSimulationColour(current->GetId(), kNoColour);
            toolpaths->SetToolpathUseSimulationColour(current->GetId(), false);
        }
    } else if (s.fillMode == 1) {
        RepaintBaseTexture(true, Toolpaths());
    } else {
        ApplyToolpathColours(Toolpaths());
    }
    Invalidate3dView();
    SetActiveDocumentModified();
}

void CSimulationForm::OnSpeed() { GetSimulationSettings().repeatCount = SimulationRepeatCount(Window().GetPos(Speed)); }

bool CSimulationForm::SimulateToolpathAt(int index)
{
    if (!View()) {
        Beep(kBeepHertz, kBeepMilliseconds);
        return false;
    }
    KorvaneModelManager* models = Models();
    rlfDrawableRelief* relief = GetSimulationRelief();
    if (models && relief)
        models->SnapshotSimulation();
    UpdateStepButtons(true);
    mcToolpathManager* toolpaths = GetManager();
    const bool simulated = toolpaths && toolpaths->SimulateToolpath(index, relief, View(), 0);
    UpdateStepButtons(false);
    MarkAndPaint(toolpaths ? toolpaths->GetToolpath(index) : nullptr);
    return simulated;
}

void CSimulationForm::MarkAndPaint(mcToolpath* toolpath)
{
    // The cells that changed since the before-grid belong to the toolpath now.
    KorvaneModelManager* models = Models();
    rlfDrawableRelief* relief = GetSimulationRelief();
    if (toolpath && models && relief && models->GetSimulationSnapshot() &&
        MarkToolpathCells(models->GetSimulationSnapshot(), relief, toolpath->GetSlotNumber()) &&
        GetSettings().fillMode == 2 &&
        PaintToolpathCells(toolpath->GetSlotNumber(), toolpath->GetSimulationColour(),
                           toolpath->GetUseSimulationColour()))
        Invalidate3dView();
}

void CSimulationForm::ShowSimulationRelief()
{
    KorvaneModelManager* models = Models();
    if (!models)
        return;
    if (rlfDrawableRelief* relief = models->GetSimulationRelief())
        relief->SetVisible(true, true);
    if (rlfDrawableRelief* composite = models->GetCompositeRelief())
        composite->SetVisible(false, true);
}

bool CSimulationForm::StartStepping()
{
    EndStepping();
    if (!View()) {
        Beep(kBeepHertz, kBeepMilliseconds);
        return false;
    }
    rlfDrawableRelief* relief = GetSimulationRelief();
    mcToolpathManager* toolpaths = GetManager();
    if (!relief || !toolpaths)
        return false;
    toolpaths->HideAll();
    mcToolpath* current = toolpaths->GetCurrentToolpath();
    if (!current)
        return false;
    auto output = std::make_unique<mcSimulationPostProcessor>(*current, relief, View(), nullptr, 0, false);
    auto cursor = std::make_unique<mcToolpathOutputState>(current, output.get(), nullptr);
    if (output->Failed() || cursor->m_failed)
        return false;
    g_step.output = std::move(output);
    g_step.cursor = std::move(cursor);
    g_step.toolpath = current;
    g_step.pauseRequested = false;
    if (KorvaneModelManager* models = Models())
        models->SnapshotSimulation();
    return true;
}

void CSimulationForm::EndStepping()
{
    // The cursor points into the output: it goes first. The output is not ended.
    g_step.cursor.reset();
    g_step.output.reset();
    g_step.toolpath = nullptr;
    g_step.pauseRequested = false;
}

bool CSimulationForm::StepStateUsable()
{
    mcToolpathManager* toolpaths = GetManager();
    if (g_step.cursor && toolpaths && g_step.toolpath == toolpaths->GetCurrentToolpath())
        return true;
    EndStepping();
    return false;
}

bool CSimulationForm::ResumeOrStartStepping()
{
    if (StepStateUsable())
        return true;
    if (!StartStepping())
        return false;
    // The run can be undone as a whole.
    SaveState(GetSimulationRelief());
    UpdateControls();
    return true;
}

void CSimulationForm::OnPlay()
{
    if (g_step.playing)
        return;
    if (!ResumeOrStartStepping())
        return;
    g_step.pauseRequested = false;
    g_step.playing = true;
    UpdateStepButtons(false);
    g_step.cursor->m_mode = mcToolpathOutputState::OneMove;
    EnableToolpathToolbox(true);
    mcToolpath* toolpath = g_step.toolpath;
    while (g_step.cursor && g_step.cursor->m_status != mcToolpathOutputState::Finished) {
        const bool walked =
            toolpath->Simulate(GetSimulationRelief(), View(), g_step.output.get(), g_step.cursor.get(), 0);
        // Pause, stop and a change of the current toolpath come in as messages.
        const bool goOn = PumpWaitingMessages();
        if (!walked || !goOn) {
            // A cancel, a refused move or the end of the application: the walk ends here.
            g_step.playing = false;
            EndStepping();
            UpdateStepButtons(false);
            return;
        }
        if (g_step.pauseRequested) {
            g_step.playing = false;
            UpdateStepButtons(false);
            return;
        }
        mcToolpathManager* toolpaths = GetManager();
        if (!g_step.cursor || !toolpaths || toolpaths->GetCurrentToolpath() != toolpath) {
            g_step.playing = false;
            EndStepping();
            UpdateStepButtons(false);
            return;
        }
    }
    g_step.playing = false;
    MarkAndPaint(toolpath);
    if (g_step.output)
        g_step.output->End();
    EndStepping();
    UpdateStepButtons(false);
}

void CSimulationForm::OnStep(bool toNextRapid)
{
    if (g_step.playing || m_stepRunning)
        return;
    if (!ResumeOrStartStepping())
        return;
    m_stepRunning = true;
    if (toNextRapid)
        UpdateStepButtons(true);
    EnableToolpathToolbox(true);
    g_step.output->SetRefreshInterval(kStepRefreshMilliseconds);
    g_step.cursor->m_mode = toNextRapid ? mcToolpathOutputState::UpToNextRapid : mcToolpathOutputState::OneMove;
    // The tool is drawn once where the walk stops, not along it.
    mcSimulationSettings& run = GetSimulationSettings();
    const bool drawTool = run.drawTool;
    run.drawTool = false;
    mcToolpath* toolpath = g_step.toolpath;
    if (toolpath->Simulate(GetSimulationRelief(), View(), g_step.output.get(), g_step.cursor.get(), 0)) {
        g_step.output->Flush();
        if (drawTool) {
            const mcMovePoint4& at = g_step.cursor->m_last;
            g_step.output->DrawTool({at.x, at.y, at.z});
        }
        if (g_step.cursor->m_status == mcToolpathOutputState::Finished) {
            MarkAndPaint(toolpath);
            g_step.output->End();
            EndStepping();
            m_finished = true;
        }
    } else {
        EndStepping();
    }
    run.drawTool = drawTool;
    m_stepRunning = false;
    UpdateStepButtons(false);
    EnableToolpathToolbox(true);
}

void CSimulationForm::OnStop()
{
    if (g_step.playing)
        return;
    if (g_step.cursor) {
        MarkAndPaint(g_step.toolpath);
        g_step.output->End();
    }
    EndStepping();
    UpdateStepButtons(false);
}

void CSimulationForm::OnRemoveWaste()
{
    rlfDrawableRelief* relief = GetSimulationRelief();
    if (!relief)
        return;
    // The waste's cells become cells without height: no material.
    relief->KeepEnclosedRegions(WasteLevel(), utFloatGrid::NoValue);
    k3dDisplayList::Get().Redraw(relief);
    Invalidate3dView();
}

k3dIGraphicsView* CSimulationForm::View() const
{
    return m_viewIsMain && MainGraphicsView() != m_view ? nullptr : m_view;
}

void CSimulationForm::SetView(k3dIGraphicsView* view)
{
    // A main view that has gone since took its lists with it: nothing to remove from.
    if (k3dIGraphicsView* old = View())
        old->RemoveEventCallback(kViewLButtonDblClk, &OnViewDoubleClick, this);
    m_view = view;
    m_viewIsMain = false;
    if (m_view)
        m_view->AddEventCallback(kViewLButtonDblClk, &OnViewDoubleClick, this);
}

bool CSimulationForm::OnViewDoubleClick(k3dIGraphicsView*, unsigned flags, int x, int y, const k3dViewEventDetail&,
                                        void* user)
{
    // MK_CONTROL: the region is taken without its neighbours' joins.
    static_cast<CSimulationForm*>(user)->OnViewClick(x, y, (flags & 0x8) != 0);
    return true;
}

void CSimulationForm::OnViewClick(int x, int y, bool control)
{
    rlfDrawableRelief* relief = GetSimulationRelief();
    if (!relief || !View())
        return;
    const gePoint3 point = k3dDisplayList::Get().Pick(*View(), x, y);
    if (point.isUnset())
        return;
    SaveState(relief);
    if (relief->RemoveRegionAt(WasteLevel(), utFloatGrid::NoValue, {point.x, point.y}, control)) {
        k3dDisplayList::Get().Redraw(relief);
        Invalidate3dView();
        UpdateControls();
    } else {
        ShowMessageId(kPieceNotRemoved);
    }
}

void CSimulationForm::Simulate(int which)
{
    if (!View()) {
        Beep(kBeepHertz, kBeepMilliseconds);
        return;
    }
    rlfDrawableRelief* relief = GetSimulationRelief();
    mcToolpathManager* toolpaths = GetManager();
    if (!relief || !toolpaths)
        return;
    // The visible ones are taken before every toolpath is hidden.
    std::vector<GUID> visible;
    for (int i = 0; i < toolpaths->GetCount(); ++i)
        if (toolpaths->GetToolpath(i)->IsVisible())
            visible.push_back(toolpaths->GetToolpath(i)->GetId());
    if (which == 2 && visible.empty()) {
        ShowMessageId(kNoVisibleToolpath);
        return;
    }
    toolpaths->HideAll();
    EnableControls(false);
    SaveState(relief);
    if (which == 0) {
        SimulateToolpathAt(toolpaths->GetCurrent());
    } else if (which == 1) {
        for (int i = 0; i < toolpaths->GetCount(); ++i)
            if (!SimulateToolpathAt(i))
                break;
    } else {
        for (const GUID& id : visible) {
            int index = -1;
            for (int i = 0; i < toolpaths->GetCount(); ++i)
                if (toolpaths->GetToolpath(i)->GetId() == id)
                    index = i;
            if (index < 0 || !SimulateToolpathAt(index))
                break;
        }
    }
    EnableControls(true);
}

void CSimulationForm::ResetMaterial()
{
    m_finished = false;
    rlfDrawableRelief* relief = GetSimulationRelief();
    if (!relief)
        return;
    const double thickness = GetMaterialThickness();
    const float top = MaterialTop();
    if (utByteMap* slots = GetSlotMap())
        slots->Clear();
    if (GetTexture())
        RepaintBaseTexture(GetSettings().fillMode != 2, Toolpaths());
    else if (GetSettings().fillMode == 2)
        CreateSimulationTexture(relief, Toolpaths());
    relief->SetMaterial(top, static_cast<float>(thickness), false);
    relief->Reset(top);
    if (m_tiling)
        m_tiling->MaskGridToCurrentPanel(relief);
    relief->SetTextureImage(GetTexture());
    Invalidate3dView();
}

void CSimulationForm::OnReset()
{
    DiscardSavedState(false);
    Window().EnableControl(Undo, false);
    ResetMaterial();
    if (!g_step.playing)
        UpdateStepButtons(false);
}

void CSimulationForm::OnUndo()
{
    if (!HasSavedState())
        return;
    RestoreState(GetSimulationRelief());
    Window().EnableControl(Undo, false);
    k3dDisplayList::Get().RedrawAll();
    Invalidate3dView();
}

void CSimulationForm::OnClose()
{
    // While a step state exists close is a stop (which play refuses).
    if (g_step.cursor) {
        OnStop();
        return;
    }
    if (GetWorkingCount() > 0)
        return;
    CloseToolpathForm();
}

void CSimulationForm::OnToolpathsChanged()
{
    if (!m_initialised)
        return;
    m_finished = false;
    mcToolpathManager* toolpaths = GetManager();
    if (mcToolpath* current = toolpaths ? toolpaths->GetCurrentToolpath() : nullptr) {
        GetSettings().toolpathColour = current->GetUseSimulationColour() ? current->GetSimulationColour() : kNoColour;
        UpdateData(false);
    }
    UpdateControls();
    if (!g_step.playing)
        UpdateStepButtons(false);
}

void CSimulationForm::OnDocumentClosed()
{
    DiscardSavedState(false);
    if (HasWindow())
        Window().EnableControl(Undo, false);
}
