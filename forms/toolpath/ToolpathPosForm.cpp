/*
 * Turns edits of thickness, Z origin and model placement into immediate changes of the job's block
 * and the model's Z base, then settles them on OK or Cancel. The thickness and origin handlers
 * write the block through SetBlock and then, like the gap handlers, go to ApplyModelPosition,
 * which derives a Z base from a gap edit and refreshes the display. Model changes from outside
 * come in through OnCompositeUpdated and end in OnModelChanged. Three flags keep these paths from
 * feeding each other: m_updating, m_inModelChange and g_placing, the last shared by the instances.
 * OnInitDialog must run first, as OnOK compares with its snapshot in m_saved and OnCancel restores
 * from it.
 */
#include "forms/toolpath/ToolpathPosForm.h"

#include <cmath>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utControlText.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"
#include "tools/mcMaterialBlock.h"

namespace {

constexpr unsigned kSafeGapMessage = 159, kThicknessMessage = 160, kHomeRaisedMessage = 149;
// Whether the summary shows every value: read once a run, written with the position defaults.
constexpr const char* kSummarySection = mcToolpathSettings::kDetailedSummarySection;
constexpr const char* kSummaryKey = mcToolpathSettings::kDetailedSummaryKey;
// One placement at a time across every instance.
bool g_placing = false;

// Null when no document is active, so callers test the result before using it.
KorvaneModelManager* Models()
{
    cmJobDocument* document = GetActiveDocument();
    return document ? document->GetModelManager() : nullptr;
}

// The callbacks look the model manager up on each call instead of holding a pointer, so they
// follow a change of the active document. Without a model the range reports false, the base reads
// 0 and the move does nothing.
ToolpathPosForm::ModelAccess DocumentModel()
{
    ToolpathPosForm::ModelAccess access;
    access.zRange = [](double& low, double& high) {
        KorvaneModelManager* models = Models();
        float lo = 0, hi = 0;
        // An inverted range, low above high, counts as no model.
        if (!models || !models->GetCompositeZRange(lo, hi, false) || lo > hi)
            return false;
        low = lo;
        high = hi;
        // The slab described by the composite's surface Z and thickness is taken into the range as
        // well, so the gaps and the fit are not judged on the relief surface alone.
        if (const rlfDrawableRelief* composite = models->GetCompositeRelief())
            WidenToBaseSlab(low, high, composite->GetSurfaceZ(), composite->GetThickness());
        return true;
    };
    access.zBase = [] { return Models() ? Models()->GetModelZBase() : 0.0; };
    access.setZBase = [](double z) {
        if (KorvaneModelManager* models = Models())
            models->SetModelZBase(z);
    };
    return access;
}

// A job without a block is treated as having Z zero at the surface.
int BlockZOrigin()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return block ? block->GetZOrigin() : mcMaterialBlock::ZSurface;
}

// The datum panel as this form uses it: the datum pictures, no units, no scaling of the contents.
uiJobDatumForm::Options DatumOptions()
{
    uiJobDatumForm::Options options;
    options.showDatumImages = true;
    return options;
}

// A change of the material makes the simulation relief stale: it goes. True when there was one.
bool DeleteSimulationModel()
{
    cmJobDocument* document = GetActiveDocument();
    if (!document || !document->HasSimulationModel())
        return false;
    document->DeleteSimulationModel();
    return true;
}

} // namespace

bool& ToolpathPosForm::ShowDetailedSummary()
{
    static bool show = ProfileGetBool(kSummarySection, kSummaryKey, false);
    return show;
}

int& ToolpathPosForm::GapInputMode()
{
    // Starts at 0 in each run, as it is not written to the profile.
    static int mode = 0;
    return mode;
}

void ToolpathPosForm::ReadPositionDefaults() { mcToolpathPosData::ReadProgramDefaults(); }

void ToolpathPosForm::SavePositionDefaults()
{
    mcToolpathPosData::GetDefaultInstance()->WriteSettings("Material");
    ProfileSetBool(kSummarySection, kSummaryKey, ShowDetailedSummary());
}

ToolpathPosForm::ToolpathPosForm(bool flag, ModelAccess model)
    : uiJobDatumForm(kTemplateId, GetJobMaterialBlock(), DatumOptions()), m_model(std::move(model))
{
    DeclareFormClass("ToolpathPosForm");
    if (KorvaneModelManager* models = Models())
        AttachTree(models);
    // Each callback is filled in by itself, so a caller may supply just one of them and keep the
    // document's versions of the others.
    const ModelAccess fallback = DocumentModel();
    if (!m_model.zRange)
        m_model.zRange = fallback.zRange;
    if (!m_model.zBase)
        m_model.zBase = fallback.zBase;
    if (!m_model.setZBase)
        m_model.setZBase = fallback.setZBase;
    if (flag)
        SetAutoDelete(true);
    // Gives the getters real values before there is a window. OnInitDialog reads all three again,
    // because the job may have changed since construction.
    m_zOrigin = BlockZOrigin();
    m_thickness = ::GetMaterialThickness();
    mcToolpathPosData::GetDefault(m_pos);

    MapCommand(SurfaceRadio, [this] { OnOriginRadio(mcMaterialBlock::ZSurface); });
    MapCommand(BottomRadio, [this] { OnOriginRadio(mcMaterialBlock::ZBottom); });
    MapCommand(ThicknessEdit, utNotify::EditChange, [this] { OnThicknessEdit(false); });
    MapCommand(ThicknessEdit, utNotify::KillFocus, [this] { OnThicknessEdit(true); });
    // The id is captured by value because the handlers run long after the loop variable is gone.
    for (int id : {int(GapAboveEdit), int(GapBelowEdit)}) {
        MapCommand(id, utNotify::EditChange, [this, id] { OnGapEdit(id); });
        MapCommand(id, utNotify::KillFocus, [this, id] { OnGapKillFocus(id); });
    }
    MapCommand(GapAboveRadio, [this] {
        GapInputMode() = 0;
        UpdateGapEdits();
    });
    MapCommand(GapBelowRadio, [this] {
        GapInputMode() = 1;
        UpdateGapEdits();
    });
    MapCommand(Slider, utNotify::Scroll, [this] { OnSliderScroll(false); });
    // The flag flips at once in memory and reaches the profile when SavePositionDefaults runs.
    MapCommand(DetailedSummaryCheck, [] { ShowDetailedSummary() = !ShowDetailedSummary(); });
}

ToolpathPosForm::~ToolpathPosForm() = default;

void ToolpathPosForm::SetBlock(double thickness, int zOrigin)
{
    mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block)
        return;
    uiJobDatumState& state = MutableState();
    for (mcMaterialBlock* b : {block, &state.edited, &state.applied}) {
        // The job's own block is written in any case. The panel's copies are written only once
        // they hold a real box, so an unset copy stays recognisably unset.
        if (b == block || !b->GetBox().isUnset()) {
            b->SetZOrigin(zOrigin);
            b->SetThickness(thickness);
        }
    }
    if (cmJobDocument* document = GetActiveDocument())
        document->Invalidate2dView(true);
}

void ToolpathPosForm::ShowModelZ(const mcModelPosition& position)
{
    // A middle origin is passed on as not at the surface, the same as the bottom.
    m_modelZ.SetModelPosition(m_thickness, m_zOrigin == mcMaterialBlock::ZSurface, position.modelTop,
                              position.modelBottom);
}

double ToolpathPosForm::EditValue(int id, bool* trailingBlanks, bool* valid) const
{
    utControlText edit(Window(), id);
    return ReadEditValue(edit, trailingBlanks, valid);
}

void ToolpathPosForm::WriteValue(int id, double value)
{
    utControlText edit(Window(), id);
    WriteEditValue(edit, value, IsMetric(), -1);
}

mcModelPosition ToolpathPosForm::GetModelPosition() const
{
    double low = 0, high = 0;
    // Without a model the range collapses to 0..0, which gives a model of no height instead of
    // stale numbers.
    if (!m_model.zRange(low, high))
        low = high = 0;
    return ::GetModelPosition(m_thickness, m_zOrigin, low, high, m_model.zBase());
}

bool ToolpathPosForm::OnInitDialog()
{
    m_zOrigin = BlockZOrigin();
    m_thickness = ::GetMaterialThickness();
    mcToolpathPosData::GetDefault(m_pos);
    if (!uiJobDatumForm::OnInitDialog())
        return false;
    SetImageState(208, m_zOrigin == mcMaterialBlock::ZSurface ? 1 : 0, false);
    SetImageState(209, m_zOrigin == mcMaterialBlock::ZSurface ? 0 : 1, false);
    for (int id : kUnitTexts)
        Window().SetControlText(id, GetUnitsName());
    // Taken before OnModelChanged below, which may shift a model that sticks out. Cancel therefore
    // returns to the Z base from before that correction, not after it.
    m_saved = {
        true,           m_zOrigin, m_thickness, m_pos.GetSafeZ(), m_pos.GetHomeX(), m_pos.GetHomeY(), m_pos.GetHomeZ(),
        m_model.zBase()};
    OnModelChanged();
    return true;
}

void ToolpathPosForm::DoDataExchange(utDataExchange& dx)
{
    uiJobDatumForm::DoDataExchange(dx);
    if (!dx.IsSaving()) {
        Window().SetCheck(SurfaceRadio, m_zOrigin == mcMaterialBlock::ZSurface ? 1 : 0);
        Window().SetCheck(BottomRadio, m_zOrigin == mcMaterialBlock::ZSurface ? 0 : 1);
        Window().SetCheck(GapAboveRadio, GapInputMode() == 0 ? 1 : 0);
        Window().SetCheck(GapBelowRadio, GapInputMode() == 1 ? 1 : 0);
        WriteValue(ThicknessEdit, m_thickness);
        WriteValue(SafeZEdit, m_pos.GetSafeZGap());
        WriteValue(StartZEdit, m_pos.GetStartZGap());
        WriteValue(HomeXEdit, m_pos.GetHomeX());
        WriteValue(HomeYEdit, m_pos.GetHomeY());
        WriteValue(HomeZEdit, m_pos.GetHomeZ());
        Window().SetCheck(DetailedSummaryCheck, ShowDetailedSummary() ? 1 : 0);
        return;
    }
    // The origin radios are deliberately not read back: a middle origin shows as bottom, and
    // reading it here would turn it into a bottom origin.
    m_thickness = EditValue(ThicknessEdit);
    m_pos.SetUnits(IsMetric());
    // The sign of a typed gap is dropped, so -5 is stored as 5. The same holds for the start gap.
    m_pos.SetSafeZGap(std::fabs(EditValue(SafeZEdit)));
    m_pos.SetStartZGap(std::fabs(EditValue(StartZEdit)));
    // Home A has no edit on this form and is passed through unchanged.
    m_pos.SetHome(static_cast<float>(EditValue(HomeXEdit)), static_cast<float>(EditValue(HomeYEdit)),
                  static_cast<float>(EditValue(HomeZEdit)), m_pos.GetHomeA());
}

void ToolpathPosForm::ShowModelPosition(const mcModelPosition& position, bool both)
{
    // Writing an edit can raise its change notification; the flag makes the edit handlers ignore
    // it instead of taking the form's own output for typing.
    m_updating = true;
    // With both false only the gap that is not being typed is written. In mode 0 that is the gap
    // below, so the text under the user's cursor in the gap above is left alone.
    if (both || GapInputMode() == 1)
        WriteValue(GapAboveEdit, position.GapAbove());
    if (both || GapInputMode() == 0)
        WriteValue(GapBelowEdit, position.GapBelow());
    {
        utControlText height(Window(), ModelHeightText);
        WriteEditValueWithUnits(height, position.ModelHeight(), IsMetric(), -1, true);
        utControlText base(Window(), FitZBaseText);
        WriteEditValueWithUnits(base, position.zBase, IsMetric(), -1, true);
    }
    m_updating = false;
    // The fit texts and the no-fit texts replace each other, and OK stays disabled until the model
    // fits the thickness.
    const bool fits = ModelFitsThickness(position);
    for (int id : {int(FitText), int(FitZBaseText)})
        Window().ShowControl(id, fits);
    for (int id : {int(NoFitText), int(NoFitHelp)})
        Window().ShowControl(id, !fits);
    Window().EnableControl(OkButton, fits);
}

void ToolpathPosForm::UpdateSlider(const mcModelPosition& position)
{
    const mcSliderPosition slider = ModelSliderPosition(position);
    // OnSliderScroll hands the raw position to ModelAtSlider, so this 0 to 100 scale has to agree
    // with both slider conversions.
    Window().SetRange(Slider, 0, 100);
    Window().SetPos(Slider, slider.position);
    Window().EnableControl(Slider, slider.enabled);
}

void ToolpathPosForm::UpdateGapEdits()
{
    const bool above = GapInputMode() == 0;
    Window().SetReadOnly(GapAboveEdit, !above);
    Window().EnableControl(GapAboveEdit, above);
    Window().SetReadOnly(GapBelowEdit, above);
    Window().EnableControl(GapBelowEdit, !above);
}

// Without apply this is a preview: picture, texts and slider show the new place while the model
// keeps its Z base. With apply the model moves and both gap edits are rewritten.
void ToolpathPosForm::ApplyModelPosition(bool fromGapAbove, bool apply, bool updateSlider)
{
    if (g_placing)
        return;
    // Moving the model can bring OnCompositeUpdated back in here, and the flag stops that. It is
    // cleared by hand at the end, so an early return added in between would block placement in
    // every instance.
    g_placing = true;
    utWorkingFlag busy;
    const mcModelPosition position = GetModelPosition();
    const double gap =
        PlacementGapAbove(position, fromGapAbove, EditValue(GapAboveEdit), EditValue(GapBelowEdit), apply);
    const mcModelPosition moved = MoveModelToGapAbove(position, gap);
    if (apply)
        m_model.setZBase(moved.zBase);
    ShowModelZ(moved);
    if (updateSlider)
        UpdateSlider(moved);
    ShowModelPosition(moved, apply);
    g_placing = false;
}

void ToolpathPosForm::OnCompositeUpdated()
{
    // Skips updates caused by the form's own moves, and those arriving before the window exists or
    // after the form has closed.
    if (g_placing || m_inModelChange || !HasWindow() || m_closed)
        return;
    OnModelChanged();
}

void ToolpathPosForm::OnModelChanged()
{
    if (m_updating || m_inModelChange)
        return;
    m_inModelChange = true;
    mcModelPosition position = GetModelPosition();
    double shift = 0;
    // Brings one end of the model back to the material. With materialTop 0 and modelTop 3 the
    // shift is -3; with materialBottom -20 and modelBottom -22 it is 2. When the top sticks out
    // the bottom is not looked at, so a model taller than the material still sticks out afterwards
    // and the fit display has to report it.
    if (position.modelTop > position.materialTop)
        shift = position.materialTop - position.modelTop;
    else if (position.modelBottom < position.materialBottom)
        shift = position.materialBottom - position.modelBottom;
    if (shift != 0) {
        m_model.setZBase(position.zBase + shift);
        // Read again from the model, so the display shows the base it really has after the move.
        position = GetModelPosition();
    }
    ShowModelZ(position);
    ShowModelPosition(position, true);
    UpdateSlider(position);
    UpdateGapEdits();
    m_inModelChange = false;
}

void ToolpathPosForm::OnGapEdit(int id)
{
    if (m_updating || g_placing)
        return;
    bool trailing = false, valid = false;
    const double value = EditValue(id, &trailing, &valid);
    // A negative gap would put the model outside the material, so it is ignored while typing.
    if (value < 0)
        return;
    // A trailing blank is the user's commit key: "5" only previews a gap of 5, while "5 " is
    // trimmed and moves the model.
    if (trailing) {
        utControlText edit(Window(), id);
        TrimEditText(edit, true);
    }
    ApplyModelPosition(id == GapAboveEdit, trailing, true);
}

void ToolpathPosForm::OnGapKillFocus(int id)
{
    if (m_updating || g_placing)
        return;
    const mcModelPosition position = GetModelPosition();
    const double current = id == GapAboveEdit ? position.GapAbove() : position.GapBelow();
    // The tolerance keeps rounding in the displayed text from moving the model. A text of 2.5
    // against a real gap of 2.5004 leaves it alone; 2.6 moves it.
    if (std::fabs(EditValue(id) - current) > 0.001) {
        utControlText edit(Window(), id);
        TrimEditText(edit, true);
        ApplyModelPosition(id == GapAboveEdit, true, true);
    }
}

void ToolpathPosForm::ApplyMaterial()
{
    // The block is written before the notices go out, so listeners find the new thickness in the
    // job.
    SetBlock(m_thickness, m_zOrigin);
    DeleteSimulationModel();
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
}

void ToolpathPosForm::OnThicknessEdit(bool killFocus)
{
    if (m_updating)
        return;
    bool trailing = false;
    const double value = EditValue(ThicknessEdit, &trailing);
    // Zero or less never reaches the block, so a half-typed value leaves the last good thickness
    // in place.
    if (value <= 0)
        return;
    // Typing has already written the thickness into the job, so losing the focus acts only when
    // text and job still differ by more than 0.001.
    if (killFocus && std::fabs(value - ::GetMaterialThickness()) <= 0.001)
        return;
    m_thickness = value;
    ApplyMaterial();
    if (trailing) {
        utControlText edit(Window(), ThicknessEdit);
        TrimEditText(edit, true);
    }
    // The gap of the current input mode is the one held; the other follows from the new thickness.
    ApplyModelPosition(GapInputMode() == 0, trailing || killFocus, true);
}

void ToolpathPosForm::OnOriginRadio(int zOrigin)
{
    // Brings the typed thickness into m_thickness before SetBlock writes it.
    UpdateData(true);
    m_zOrigin = zOrigin;
    SetBlock(m_thickness, m_zOrigin);
    DeleteSimulationModel();
    SetImageState(208, zOrigin == mcMaterialBlock::ZSurface ? 1 : 0, false);
    SetImageState(209, zOrigin == mcMaterialBlock::ZSurface ? 0 : 1, true);
    // Keeping the gap under another origin needs another Z base, so the move is applied at once.
    // With thickness 20 and a gap above of 2, the model's top lies at -2 with zero at the surface
    // and at 18 with zero at the bottom.
    ApplyModelPosition(GapInputMode() == 0, true, true);
}

void ToolpathPosForm::OnSliderScroll(bool released)
{
    if (released) {
        ApplyModelPosition(GapInputMode() == 0, true, false);
        return;
    }
    // Dragging only displays the new place, but it also writes both gap edits. OnOK places the
    // model from those edits, which is how a dragged position reaches the model.
    const mcModelPosition moved = ModelAtSlider(GetModelPosition(), Window().GetPos(Slider));
    ShowModelZ(moved);
    ShowModelPosition(moved, true);
}

void ToolpathPosForm::OnOK()
{
    if (GetWorkingCount() > 0 || m_closed)
        return;
    UpdateData(true);
    // Settles whatever was only previewed so far, before the comparisons with the snapshot read
    // the Z base.
    ApplyModelPosition(GapInputMode() == 0, true, false);
    const bool positionChanged = std::fabs(m_pos.GetSafeZ() - m_saved.safeZ) > 1e-9 ||
                                 m_pos.GetHomeX() != m_saved.homeX || m_pos.GetHomeY() != m_saved.homeY ||
                                 m_pos.GetHomeZ() != m_saved.homeZ;
    // The origin's code, not the radio shown: a middle origin stays what it was.
    const bool originChanged = m_zOrigin != m_saved.zOrigin;
    const bool thicknessChanged = std::fabs(m_thickness - m_saved.thickness) > 1e-9;
    // With zero at the bottom a new thickness moves the material's top in Z; with zero at the
    // surface the top stays at 0, so thickness alone does not count here.
    const bool blockChanged = originChanged || (m_zOrigin == mcMaterialBlock::ZBottom && thicknessChanged);
    const bool zBaseChanged = std::fabs(m_model.zBase() - m_saved.zBase) > 1e-9;
    const bool anythingChanged = blockChanged || positionChanged || zBaseChanged;
    // This check and the next return before the defaults are stored, leaving the form open for
    // correction.
    if (m_thickness <= 0) {
        ShowMessageId(kThicknessMessage);
        return;
    }
    if (m_pos.GetSafeZGap() <= 0) {
        ShowMessageId(kSafeGapMessage);
        return;
    }
    // Height of the material's top above Z zero: for a thickness of 20 it is 20 from the bottom,
    // 10 from the middle and 0 from the surface.
    const double depth = m_zOrigin == mcMaterialBlock::ZBottom   ? m_thickness
                         : m_zOrigin == mcMaterialBlock::ZMiddle ? m_thickness / 2
                                                                 : 0.0;
    const double z = m_pos.GetSafeZGap() + depth;
    // Home may not lie below the safe height. With a safe gap of 5 over a depth of 20, z is 25,
    // and a home of 10 is raised to 25.001. The user is told, and OK carries on.
    if (m_pos.GetHomeZ() < z) {
        ShowMessageId(kHomeRaisedMessage);
        m_pos.SetHome(m_pos.GetHomeX(), m_pos.GetHomeY(), static_cast<float>(z + 0.001), m_pos.GetHomeA());
    }
    *mcToolpathPosData::GetDefaultInstance() = m_pos;
    // Writes the default instance, so it must follow the assignment above.
    SavePositionDefaults();
    SetBlock(m_thickness, m_zOrigin);
    const bool simulationDeleted = (thicknessChanged || originChanged) && DeleteSimulationModel();
    // The datum the panel moved is kept: the block takes its place for good, and a moved datum
    // drops the tiling made on the old one. The depths are checked below, once.
    Unregister();
    const bool datumMoved = CommitToJob(false);
    m_closed = true;
    // Closing the form deletes it in the toolbox: nothing of it is touched afterwards.
    const int followUp = m_followUp;
    CloseToolpathForm();
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    if (followUp)
        PostMainWindowCommand(followUp);
    cmJobDocument* document = GetActiveDocument();
    if (simulationDeleted && document)
        document->SimulateToolpath();
    // Thickness is asked for separately because anythingChanged leaves it out when zero is at the
    // surface.
    if (anythingChanged || thicknessChanged)
        SetActiveDocumentModified();
    // The toolpaths were made for the old material: their depths are checked against the new one,
    // the rotary wrap follows its thickness and origin, and their boxes are measured again.
    mcToolpathManager& toolpaths = mcToolpathManager::Get();
    toolpaths.CheckDepthsAgainstMaterial(anythingChanged || datumMoved);
    UpdateRotaryWrapping(GetJobMaterialBlock());
    toolpaths.InvalidateAllBounds();
    if (datumMoved)
        toolpaths.ResetDicedPanelManager();
    if (document)
        document->Invalidate3dView();
}

void ToolpathPosForm::OnCancel()
{
    if (GetWorkingCount() > 0 || m_closed)
        return;
    // The snapshot is valid only after OnInitDialog. Gaps and home need no undoing, as they live
    // in m_pos until OnOK copies them to the defaults.
    if (m_saved.valid && (m_zOrigin != m_saved.zOrigin || std::fabs(m_thickness - m_saved.thickness) > 1e-9 ||
                          std::fabs(m_model.zBase() - m_saved.zBase) > 1e-9)) {
        m_thickness = m_saved.thickness;
        m_zOrigin = m_saved.zOrigin;
        SetBlock(m_thickness, m_zOrigin);
        m_model.setZBase(m_saved.zBase);
    }
    // The datum changes go back too: the block as it was and the objects by one inverse.
    const uiJobDatumState& state = State();
    if (!(state.applied == state.opening) || !state.accumulated.isIdentity(1e-5))
        RevertJob();
    else
        Unregister();
    m_closed = true;
    CloseToolpathForm();
}
