#pragma once
// CSimulationForm: the simulation panel of the toolpaths toolbox. It simulates the current, all or
// the visible toolpaths into the document's simulation relief, steps through the current toolpath
// (play, pause, one move, to the next rapid after a cut, stop), resets the material, undoes the last
// run once, removes the waste around pieces cut free (all of it, or the piece clicked in the 3D
// view), and sets the look of the simulation (material image or colour, fill mode, inlay and
// toolpath colours, animation, tool drawing, speed). The settings and images are the process-wide
// state of mcSimulationController; the form is its current controller while it exists.
//
// Play runs inside its command: between moves it dispatches the waiting window messages, through
// which pause, stop and a change of the current toolpath reach the form.

#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "output/mcSimulationController.h"
#include "toolpaths/mcToolpathManager.h"

class k3dIGraphicsView;
struct k3dViewEventDetail;
struct utDialogTemplate;
class mcToolpath;
class mcDicedPanelManager;
class rlfDrawableRelief;

class CSimulationForm : public utTaskPanelDlg,
                        public mcToolpathMonitor,
                        public mcSimulationController,
                        public kcAppMonitor {
public:
    enum Control : int {
        MaterialCombo = 1019,
        MaterialColourLabel = 1865,
        MaterialColour = 1018,
        FillMode0 = 1861,
        FillMode1 = 1862,
        FillMode2 = 1863,
        InlayColour = 1015,
        ToolpathColour = 1860,
        AllToolpathsColour = 1864,
        Animate = 1021,
        DrawTool = 1030,
        SpeedLabel = 2184,
        Speed = 2183,
        SimulateCurrent = 1027,
        SimulateAll = 1029,
        SimulateVisible = 1032,
        Reset = 1025,
        Undo = 1028,
        RemoveWaste = 1031,
        SavePicture = 1026,
        Play = 1975,
        Pause = 1976,
        OneMove = 1977,
        NextRapid = 1978,
        Stop = 1979,
        Close = 2,
    };
    // The picker's notification of a chosen colour, and of its no-colour choice.
    static constexpr int kColourChosen = 10028, kNoColourChosen = 10030;
    // The 3D view's picture export, posted to the main window.
    static constexpr int kSavePictureCommand = 33122;
    // The dialog template the toolbox shows the form with (CSimulationFormTemplate.cpp).
    static constexpr int kTemplateId = 185;
    static utDialogTemplate Template();

    explicit CSimulationForm(mcToolpathManager* manager = nullptr, bool flag = false);
    ~CSimulationForm() override;
    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    // The 3D view the runs draw into (none: the runs beep and do nothing), and the tiling whose
    // current tile masks a reset material.
    // The 3D view the form simulates into; its left double-clicks remove pieces of the waste.
    void SetView(k3dIGraphicsView* view);
    void SetTiling(const mcDicedPanelManager* tiling) { m_tiling = tiling; }

    // The document's simulation relief, or none.
    static rlfDrawableRelief* GetSimulationRelief();
    // True from OnInitDialog to the destructor.
    static bool IsOpen();
    // Shows the simulation relief in the 3D view in place of the composite relief.
    static void ShowSimulationRelief();

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    // The picker notifications (kColourChosen, kNoColourChosen) of the colour controls.
    void OnColourNotify(int id, int code);

    // Fills the relief with the material's top (0 at a surface origin, else the thickness), masks it
    // to the current tile and repaints the uncut material.
    void ResetMaterial();
    bool SimulateToolpathAt(int index);
    // A click in the 3D view at a window pixel: the piece of material under it goes (with control,
    // the loose-piece rule decides about a piece touching the border).
    void OnViewClick(int x, int y, bool control);
    static bool OnViewDoubleClick(k3dIGraphicsView* view, unsigned flags, int x, int y,
                                  const k3dViewEventDetail& detail, void* user);

    // The step state: its walk exists, the play loop runs, the last step run reached the end.
    static bool IsStepping();
    static bool IsPlaying();
    bool IsFinished() const { return m_finished; }

    void OnCurrentChanged(mcToolpath*) override { OnToolpathsChanged(); }
    void OnToolpathsChanged() override;
    void OnDocumentClosed() override;

private:
    bool StartStepping();
    static void EndStepping();
    bool StepStateUsable();
    // The usable step state, else a new one with the simulation state saved for undo.
    bool ResumeOrStartStepping();
    void OnPlay();
    void OnStep(bool toNextRapid);
    void OnStop();
    void MarkAndPaint(mcToolpath* toolpath);
    void OnRemoveWaste();
    void EnableControls(bool enable);
    void UpdateStepButtons(bool busy);
    void OnMaterial();
    void OnFillMode();
    void OnSpeed();
    void Simulate(int which);
    void OnUndo();
    void OnReset();
    void OnClose();
    SlotLookup Toolpaths() const;

    // The view, or none when the main view it was taken from has gone.
    k3dIGraphicsView* View() const;
    k3dIGraphicsView* m_view = nullptr;
    bool m_viewIsMain = false; // taken from the display list, which forgets a view that goes
    const mcDicedPanelManager* m_tiling = nullptr;
    bool m_initialised = false;
    bool m_finished = false;
    bool m_stepRunning = false;
    int m_lastFillMode = 0;
};
