/*
 * Smooths or embosses the component under edit, through two forms that share one base. Each form's
 * constructor fills the first smoothing level from the edit relief. The base posts Calculate once
 * the window is set up, and that runs the slow smoothing passes over the levels. Moving a slider
 * afterwards only mixes the finished levels into the edit relief and rebuilds the composite, so
 * the passes are not repeated. A busy flag keeps handlers from re-entering each other, and has to
 * be clear before Apply is called. Closing deletes the form, and the base destructor then files
 * the undo records.
 */
#include "forms/modelling/uiComponentSmoothingForms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/ModellingFormSupport.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr unsigned kInformationStyle = 128;

// Drops the fraction rather than rounding, so 0.505 gives "50%". The clamp keeps the number within
// 0 to 100, which also bounds the text to four characters.
std::string Percent(double fraction)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", int(std::clamp(std::trunc(fraction * 100), 0.0, 100.0)));
    return text;
}

} // namespace

// -- The shared part.

uiComponentSmoothingForm::uiComponentSmoothingForm(KorvaneCadDoc* document,
                                                   std::unique_ptr<umUndoRedoState> startRecord, int undoName)
    : m_document(document), m_startRecord(std::move(startRecord)), m_undoName(undoName)
{
    DeclareFormClass("uiComponentSmoothingForm");
    SetAutoDelete(true);
    SetClearToolbox(true);
    // The select tool is activated only when there is both a document and a model manager, the
    // same condition under which the destructor does its work.
    if (m_document && Models())
        m_document->ActivateSelectTool();
}

// Finishes the edit as one undo group. The derived form's members are already destroyed here, so
// only the base's own members may be used.
uiComponentSmoothingForm::~uiComponentSmoothingForm()
{
    KorvaneModelManager* models = Models();
    if (!m_document || !models)
        return;
    // This record and the one with false at the end bracket the group. The start record goes in
    // first, so it precedes whatever finishing the edit adds.
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoName, true));
    if (m_startRecord)
        m_document->AddUndoState(std::move(m_startRecord));
    models->SetPreviewOverlay(nullptr, -1, false);
    models->FinishComponentEditing(true);
    const bool ended = m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoName, false));
    // The undo has to wait until the closing record is in, so that it takes back the whole group.
    // It is skipped when that record was not accepted.
    if (m_undoOnClose && ended)
        m_document->OnEditUndo();
}

bool uiComponentSmoothingForm::OnInitDialog()
{
    uiDrawingPanelDialog::OnInitDialog();
    UpdateControls();
    // Posted rather than called, so the calculation runs as a command of its own after this
    // function has returned.
    Window().PostCommand(Calculate);
    return true;
}

KorvaneModelManager* uiComponentSmoothingForm::Models() const
{
    return m_document ? m_document->GetModelManager() : nullptr;
}

// Looked up afresh on each call and null without a document or model manager, so callers test the
// result before using it.
cmMeshModel* uiComponentSmoothingForm::EditRelief() const
{
    KorvaneModelManager* models = Models();
    return models ? models->GetEditBaseRelief() : nullptr;
}

std::unique_ptr<utProgressBar> uiComponentSmoothingForm::MakeProgress()
{
    return std::make_unique<uiProgressBar>(LoadStringId(TextProgress), true);
}

// The passes write into m_levels and leave the edit relief to the caller. The result decides
// whether the form counts as calculated.
bool uiComponentSmoothingForm::RunPasses(ReliefSmoothing::Spread spread)
{
    std::unique_ptr<utProgressBar> progress = MakeProgress();
    return ReliefSmoothing::SmoothThreeTimes(m_levels, spread, progress.get());
}

// The composite is rebuilt before the view is invalidated, so the repaint finds the new surface.
void uiComponentSmoothingForm::RefreshJob()
{
    if (KorvaneModelManager* models = Models())
        models->UpdateCompositeModel(false, false);
    if (m_document)
        m_document->InvalidateCadView(false);
}

void uiComponentSmoothingForm::Close()
{
    // Removing the form deletes it: nothing of it is touched after.
    CloseModellingForm(*this, m_document);
}

// -- Emboss.

uiEmbossComponentForm::uiEmbossComponentForm(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord)
    : uiComponentSmoothingForm(document, std::move(startRecord), kUndoName)
{
    DeclareFormClass("uiEmbossComponentForm");
    if (cmMeshModel* edit = EditRelief()) {
        bool made = false;
        if (!edit->IsEmpty()) {
            // The copy has two uses: Cancel writes it back, and its lowest and highest heights
            // give the range for the labels and the emboss. The levels are built from its slope
            // map, not from the heights themselves.
            m_startCopy = edit->Clone(true);
            if (m_startCopy) {
                m_levels[0] = m_startCopy->CreateSlopeMap(nullptr);
                made = ReliefSmoothing::PrepareLevels(m_levels);
            }
        }
        // Without a copy OnCalculate returns at once, so m_calculated is not set and the sliders
        // and OK stay disabled.
        if (!made) {
            m_startCopy.reset();
            m_levels = {};
            ShowMessageId(TextNoMemory, kInformationStyle);
        }
    }
    MapCommand(Calculate, [this] { OnCalculate(); });
    MapCommand(Strength, utNotify::EditChange, [this] { OnStrengthEdit(true); });
    // Plain scrolling only updates the value and the labels. The relief is recomputed on a step or
    // on release, which spares a composite rebuild for each movement of a drag.
    MapCommand(StrengthSlider, utNotify::Scroll, [this] { OnStrengthSlider(false); });
    MapCommand(StrengthSlider, utNotify::SliderStep, [this] { OnStrengthSlider(true); });
    MapCommand(StrengthSlider, utNotify::SliderReleased, [this] { OnStrengthSlider(true); });
    MapCommand(SmoothingSlider, utNotify::Scroll, [this] { OnSmoothingSlider(false); });
    MapCommand(SmoothingSlider, utNotify::SliderStep, [this] { OnSmoothingSlider(true); });
    MapCommand(SmoothingSlider, utNotify::SliderReleased, [this] { OnSmoothingSlider(true); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

// Maps 0..100 linearly onto 0.01..0.5, so position 50 gives 0.255. Positions outside the range
// take the nearer end.
double uiEmbossComponentForm::StrengthFromPosition(int position)
{
    if (position < 0)
        return 0.01;
    if (position > 100)
        return 0.5;
    return position / 100.0 * 0.49 + 0.01;
}

// The inverse, truncated to a whole position: 0.2 gives 38.77 and so 38, which maps back to about
// 0.196. A typed strength therefore must not be read back from the slider. Values that are not
// finite give 0.
int uiEmbossComponentForm::PositionFromStrength(double strength)
{
    if (!std::isfinite(strength) || strength < 0.01)
        return 0;
    if (strength > 0.5)
        return 100;
    return int(std::trunc((strength - 0.01) * 100 / 0.49));
}

void uiEmbossComponentForm::DoDataExchange(utDataExchange& dx)
{
    int strength = PositionFromStrength(m_strength);
    int smoothing = int(std::clamp(std::trunc(m_smoothing * 100), 0.0, 100.0));
    if (dx.IsSaving()) {
        // The sliders are read by their own handlers: the strength keeps what was typed.
        return;
    }
    dx.Slider(StrengthSlider, strength);
    dx.Slider(SmoothingSlider, smoothing);
}

bool uiEmbossComponentForm::UpdateControls()
{
    utIDialogWindow& w = Window();
    UpdateRangeLabels();
    w.ShowControl(HeadingAfter, m_calculated);
    w.ShowControl(HeadingBefore, !m_calculated);
    for (int id : kCalculatedCaptions)
        w.EnableControl(id, m_calculated);
    for (int id : {int(StrengthSlider), int(Strength), int(SmoothingSlider), int(SmoothingLabel), int(RangeHeading1),
                   int(RangeHeading2), int(HeadingAfter), int(Ok)})
        w.EnableControl(id, m_calculated);
    // Not while the strength is being typed: what the user types is not written over.
    if (!m_busy && !m_typing) {
        // The flag makes OnStrengthEdit ignore any change notice raised by this write; otherwise
        // the rounded text would be taken as typed input.
        uiFlagScope busy(m_busy);
        WriteFieldOneDecimal(w, Strength, m_strength * 100);
    }
    w.SetControlText(SmoothingLabel, Percent(m_smoothing));
    return true;
}

// The figures come from the start copy, so they describe the component before embossing and stay
// put as the sliders move. Heights from -1.5 to 4 show a range of 5.5. Without a copy or any
// heights the labels are blank.
void uiEmbossComponentForm::UpdateRangeLabels()
{
    utIDialogWindow& w = Window();
    float lowest = 0, highest = 0;
    const bool has = m_startCopy && m_startCopy->GetMinMaxZ(lowest, highest);
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    const auto label = [&](double v) { return std::string(FormatLength(v)) + " " + units; };
    w.SetControlText(Range, has ? label(highest - lowest) : std::string());
    w.SetControlText(Highest, has ? label(highest) : std::string());
    w.SetControlText(Lowest, has ? label(lowest) : std::string());
}

void uiEmbossComponentForm::OnCalculate()
{
    if (!m_startCopy || m_busy)
        return;
    {
        uiFlagScope busy(m_busy);
        m_calculated = RunPasses(ReliefSmoothing::Spread::KeepEmpty);
    }
    if (m_calculated) {
        UpdateControls();
        // Called after the busy scope has closed, since Apply does nothing while the flag is set.
        Apply();
    } else {
        UpdateControls();
    }
}

void uiEmbossComponentForm::Apply()
{
    if (!m_calculated || m_busy)
        return;
    {
        // The scope ends before UpdateControls below, which would otherwise skip writing the
        // strength field.
        uiFlagScope busy(m_busy);
        cmMeshModel* edit = EditRelief();
        float lowest = 0, highest = 0;
        if (!edit || !m_startCopy || !m_startCopy->GetMinMaxZ(lowest, highest))
            return;
        if (!ReliefSmoothing::EmbossThirds(m_levels, m_smoothing, m_strength, double(highest) - lowest, *edit))
            return;
        RefreshJob();
    }
    UpdateControls();
}

// Takes the text as a percentage: 25 sets the strength to 0.25 and the slider to 48. A value
// outside 1 to 50, such as 60, moves the slider to its end but leaves the strength and the relief
// as they were.
void uiEmbossComponentForm::OnStrengthEdit(bool trim)
{
    if (m_busy)
        return;
    // Held until the function returns, so that neither UpdateControls here nor the one inside
    // Apply rewrites the text under the user's cursor.
    uiFlagScope typing(m_typing);
    utControlText edit(Window(), Strength);
    bool valid = false;
    const double v = ReadEditValue(edit, nullptr, &valid);
    if (valid && std::isfinite(v)) {
        {
            // Covers the slider move and the trimming, whose notices would re-enter the handlers.
            // It closes before Apply, which refuses to run while busy.
            uiFlagScope busy(m_busy);
            Window().SetPos(StrengthSlider, PositionFromStrength(v / 100));
            if (trim)
                TrimEditText(edit, true);
        }
        const double s = v / 100;
        if (s >= 0.01 && s <= 0.5) {
            m_strength = s;
            Apply();
        }
    }
    UpdateControls();
}

bool uiEmbossComponentForm::OnEnter(int controlId)
{
    if (controlId != Strength)
        return false;
    OnStrengthEdit(false);
    return true;
}

void uiEmbossComponentForm::OnStrengthSlider(bool apply)
{
    if (m_busy)
        return;
    m_strength = StrengthFromPosition(Window().GetPos(StrengthSlider));
    UpdateControls();
    if (apply)
        Apply();
}

void uiEmbossComponentForm::OnSmoothingSlider(bool apply)
{
    if (m_busy)
        return;
    m_smoothing = std::clamp(Window().GetPos(SmoothingSlider) / 100.0, 0.0, 1.0);
    UpdateControls();
    if (apply)
        Apply();
}

void uiEmbossComponentForm::OnOK() { Close(); }

// Writes the start copy back over the relief, provided the sizes still match. The refresh must
// precede Close, which deletes the form.
void uiEmbossComponentForm::OnCancel()
{
    cmMeshModel* edit = EditRelief();
    if (edit && m_startCopy && edit->SameSize(*m_startCopy)) {
        edit->CombineReliefs(m_startCopy.get(), cmCombineMode::Replace);
        RefreshJob();
    }
    Close();
}

// -- Smooth.

namespace {

// The smoothing dialog's remembered settings, written when it is accepted. The blend is written for
// other programs and not read back: each smoothing starts from none.
template <class Walk> void WalkSmoothModelSettings(Walk& walk, double& blend, bool& preserveTransparency)
{
    walk.Double("SmoothingBlendFactor", blend, {.use = utKeyUse::WriteOnly});
    walk.Bool("PreserveTransparency", preserveTransparency, true);
}

} // namespace

uiSmoothModelDialog::uiSmoothModelDialog(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord)
    : uiComponentSmoothingForm(document, std::move(startRecord), kUndoName)
{
    DeclareFormClass("uiSmoothModelDialog");
    utSettingsLoad walk(kSection);
    WalkSmoothModelSettings(walk, m_blend, m_preserveTransparency);
    if (cmMeshModel* edit = EditRelief()) {
        // Level 0 is a plain copy of the relief, so it serves both as the unsmoothed end of the
        // blend and as the backup that Cancel and a recalculation restore.
        if (!edit->IsEmpty())
            m_levels[0] = edit->Clone(true);
        if (!ReliefSmoothing::PrepareLevels(m_levels)) {
            m_levels = {};
            ShowMessageId(TextNoMemory, kInformationStyle);
        } else if (cmActiveComponentNode* active = Models() ? Models()->GetActiveComponentNode() : nullptr) {
            active->SetOperationName(LoadStringId(kUndoName));
        }
    }
    MapCommand(Calculate, [this] { OnCalculate(); });
    MapCommand(PreserveTransparency, [this] { OnPreserveTransparency(); });
    MapCommand(BlendSlider, utNotify::SliderStep, [this] { Apply(); });
    MapCommand(BlendSlider, utNotify::SliderReleased, [this] { Apply(); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

// When loading, the position comes from m_blend; when saving, the slider overwrites it and m_blend
// follows. Rounding keeps a value such as 0.29 on position 29 although its product with 100 falls
// just short.
void uiSmoothModelDialog::DoDataExchange(utDataExchange& dx)
{
    int position = int(std::lround(std::clamp(m_blend, 0.0, 1.0) * 100));
    dx.Slider(BlendSlider, position);
    if (dx.IsSaving())
        m_blend = std::clamp(position / 100.0, 0.0, 1.0);
    dx.Check(PreserveTransparency, m_preserveTransparency);
}

bool uiSmoothModelDialog::UpdateControls()
{
    utIDialogWindow& w = Window();
    for (int id : {int(HeadingAfter), int(RangeHeading1), int(RangeHeading2), int(BlendSlider), int(BlendCaption)})
        w.EnableControl(id, m_calculated);
    w.ShowControl(HeadingAfter, m_calculated);
    w.ShowControl(HeadingBefore, !m_calculated);
    // OK needs a visible amount of smoothing: slider position 1 gives exactly 0.01 and leaves it
    // disabled, position 2 enables it.
    w.EnableControl(Ok, m_calculated && m_blend > 0.01);
    return true;
}

void uiSmoothModelDialog::OnCalculate()
{
    if (!m_levels[0] || m_busy)
        return;
    cmMeshModel* edit = EditRelief();
    bool completed = false;
    {
        uiFlagScope busy(m_busy);
        // Reads the transparency check box before it selects the spread for the passes.
        UpdateData(true);
        if (edit && edit->SameSize(*m_levels[0]))
            edit->CombineReliefs(m_levels[0].get(), cmCombineMode::Replace);
        completed =
            RunPasses(m_preserveTransparency ? ReliefSmoothing::Spread::KeepEmpty : ReliefSmoothing::Spread::IntoEmpty);
        if (edit && edit->SameSize(*m_levels[0]))
            edit->CombineReliefs(m_levels[0].get(), cmCombineMode::Replace);
        m_blend = 0;
        // A cancelled calculation leaves levels without values: the slider would blank the
        // component with them, so the form stays uncalculated until it runs whole.
        m_calculated = completed;
        RefreshJob();
        // The slider has to follow m_blend to zero. If it stayed at 60, the next UpdateData(true)
        // would bring back a blend of 0.6.
        Window().SetPos(BlendSlider, 0);
    }
    UpdateControls();
}

void uiSmoothModelDialog::Apply()
{
    if (!m_calculated || m_busy)
        return;
    {
        uiFlagScope busy(m_busy);
        UpdateData(true);
        cmMeshModel* edit = EditRelief();
        if (!edit || !ReliefSmoothing::BlendThirds(m_levels, m_blend, *edit))
            return;
        RefreshJob();
    }
    UpdateControls();
}

// The levels depend on this setting, so the old ones are no use after a change. The relief returns
// to level 0 and the form to uncalculated, which stops Apply from blending the old levels until
// the posted calculation has finished.
void uiSmoothModelDialog::OnPreserveTransparency()
{
    if (!m_levels[0] || m_busy)
        return;
    UpdateData(true);
    if (m_calculated) {
        if (cmMeshModel* edit = EditRelief(); edit && edit->SameSize(*m_levels[0]))
            edit->CombineReliefs(m_levels[0].get(), cmCombineMode::Replace);
        m_calculated = false;
        RefreshJob();
        UpdateControls();
    }
    Window().PostCommand(Calculate);
}

// No blending happens here: the relief keeps what the last Apply wrote. The settings are saved
// first because Close deletes the form.
void uiSmoothModelDialog::OnOK()
{
    UpdateData(true);
    utSettingsSave walk(kSection);
    WalkSmoothModelSettings(walk, m_blend, m_preserveTransparency);
    if (m_document && Models())
        Close();
}

void uiSmoothModelDialog::OnCancel()
{
    if (m_document && Models()) {
        if (cmMeshModel* edit = EditRelief()) {
            if (m_levels[0] && edit->SameSize(*m_levels[0])) {
                edit->CombineReliefs(m_levels[0].get(), cmCombineMode::Replace);
                RefreshJob();
            }
            // Besides restoring the heights, Cancel has the destructor undo the group it files, so
            // the edit's other changes are taken back too.
            SetUndoOnClose();
        }
    }
    Close();
}
