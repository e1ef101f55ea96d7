#pragma once
// The emboss (uiEmbossComponentForm, template 895) and smooth (uiSmoothModelDialog, template 557)
// forms of the modelling toolbox. Both rework the heights of the component being edited: a
// calculation prepares three successively smoothed versions of a source grid (ReliefSmoothing),
// and a slider blends between the source and the third smoothing, a third of its travel a step,
// writing the result into the edit relief, which the composite shows at once.
//
// The job's command activates the component and hands the form the folded record of the
// activation; when the form goes, it pushes that record between a batch begin and end marker of
// its own name around the end of the edit, so that the activation, every change and the
// deactivation are one undo step. The smooth form's Cancel undoes that step at once; the emboss
// form's Cancel puts its heights back and leaves the step.
//
// Emboss: level 0 is the edit relief's normal-Z map (the Z of the unit surface normal), and a
// cell's result is strength x (the blend of the levels) x the relief's height range.
// Smooth: level 0 is a copy of the edit relief.

#include <memory>

#include "forms/common/uiDrawingPanelDialog.h"
#include "forms/modelling/ReliefSmoothing.h"

class KorvaneCadDoc;
class KorvaneModelManager;
class cmMeshModel;
class umUndoRedoState;
class utProgressBar;
struct utDialogTemplate;

// What the two forms share: the levels, the calculation, the busy guard and the closing step.
class uiComponentSmoothingForm : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        Calculate = 1771,
        HeadingBefore = 1773,
        RangeHeading1 = 1275,
        RangeHeading2 = 1276,
    };
    // Texts: the progress window's, and the message when the grids cannot be had.
    static constexpr unsigned TextProgress = 660, TextNoMemory = 101;

    uiComponentSmoothingForm(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord, int undoName);
    ~uiComponentSmoothingForm() override;

    // The base's, UpdateControls, then the calculation posted to the form itself.
    bool OnInitDialog() override;

    bool IsCalculated() const { return m_calculated; }
    const ReliefSmoothing::Levels& GetLevels() const { return m_levels; }

protected:
    // The window the calculation reports to; a test gives one that cancels.
    virtual std::unique_ptr<utProgressBar> MakeProgress();
    // The three passes with the progress window; false on cancel or when the levels are missing.
    bool RunPasses(ReliefSmoothing::Spread spread);
    KorvaneModelManager* Models() const;
    cmMeshModel* EditRelief() const;
    // The composite rebuilt and the 2D view invalidated.
    void RefreshJob();
    // The form closed through its toolbox (which deletes it), then the select tool.
    void Close();
    // Set by the smooth form's Cancel: the destructor undoes the closing step.
    void SetUndoOnClose() { m_undoOnClose = true; }

    KorvaneCadDoc* m_document;
    ReliefSmoothing::Levels m_levels;
    bool m_calculated = false;
    bool m_busy = false;

private:
    std::unique_ptr<umUndoRedoState> m_startRecord;
    int m_undoName;
    bool m_undoOnClose = false;
};

class uiEmbossComponentForm : public uiComponentSmoothingForm {
public:
    enum EmbossControl : int {
        RangeCaption = 1598,
        HighestCaption = 1599,
        LowestCaption = 1600,
        Range = 1601,
        Highest = 1602,
        Lowest = 1603,
        HeadingAfter = 1619,
        StrengthSlider = 1622,
        Strength = 1623,
        StrengthCaption = 1624,
        SmoothingSlider = 2384,
        SmoothingLabel = 2385,
    };
    static constexpr int kCalculatedCaptions[8] = {1626, 1627, 1628, 1629, 1630, 1631, 1641, 1624};
    static constexpr int kTemplateId = 895;
    static constexpr int kUndoName = 902;
    static utDialogTemplate Template();

    uiEmbossComponentForm(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord);

    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;
    // Enter in the strength edit: read as its change is, without the trim; true when used.
    bool OnEnter(int controlId);

    void OnCalculate();
    // The result written into the edit relief (when calculated and not busy).
    void Apply();

    double GetStrength() const { return m_strength; }
    double GetSmoothing() const { return m_smoothing; }
    // The slider's strength for a position and the position of a strength.
    static double StrengthFromPosition(int position);
    static int PositionFromStrength(double strength);

private:
    void OnStrengthEdit(bool trim);
    void OnStrengthSlider(bool apply);
    void OnSmoothingSlider(bool apply);
    void UpdateRangeLabels();

    double m_strength = 0.1;
    double m_smoothing = 0;
    bool m_typing = false;
    std::unique_ptr<cmMeshModel> m_startCopy;
};

class uiSmoothModelDialog : public uiComponentSmoothingForm {
public:
    enum SmoothControl : int {
        PreserveTransparency = 1000,
        HeadingAfter = 1770,
        BlendSlider = 1772,
        BlendCaption = 1800,
    };
    static constexpr int kTemplateId = 557;
    static constexpr int kUndoName = 645;
    static constexpr unsigned TextOperation = 645;
    static constexpr const char* kSection = "uiSmoothModelDialog";
    static utDialogTemplate Template();

    uiSmoothModelDialog(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord);

    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;

    void OnCalculate();
    // The blend written into the edit relief (when calculated and not busy).
    void Apply();

    double GetBlend() const { return m_blend; }
    bool GetPreserveTransparency() const { return m_preserveTransparency; }

private:
    void OnPreserveTransparency();

    double m_blend = 1.0;
    bool m_preserveTransparency = true;
};
