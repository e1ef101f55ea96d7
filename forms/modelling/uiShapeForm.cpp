/*
 * Turns dialog input, selection changes and undo records into builds of one relief preview.
 * DoDataExchange reads the controls into m_settings; Rebuild then calls BuildShape, which fills
 * the cache's model, lays it over the component and records the step from m_previous to
 * m_settings. ApplyShapeToComponent writes the shown model into the component, on closing and
 * before a new selection is read. Three flags keep these paths apart: m_scrollGuard stops controls
 * from answering each other, m_busy stops nested builds and m_undoing stops replayed records from
 * being recorded again. Flat shapes are filled from m_mask, so it has to follow the selected
 * vectors.
 */
#include "forms/modelling/uiShapeForm.h"

#include <cmath>
#include <string>

#include "app/CommonControls.h"
#include "cad/kcCadObject.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/umDocumentUndoStates.h"
#include "forms/modelling/uiShapeFormRules.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "shapes/shpShapeCache.h"
#include "tools/mcMaterialBlock.h"

namespace {

constexpr const char* kSection = "uiShapeForm";
constexpr unsigned kMillimetres = 125, kInches = 126;
// Tilt points closer than this make no line.
constexpr double kTiltPointTolerance = 0.00001;

constexpr unsigned Text(int n) { return utTemplateTextId(uiShapeForm::kTemplateId, n); }

// Gives 0 when there is no block or its box is unset, so the slider and label code needs no check
// of its own. A block from z = -18 to z = 0 gives 18.
double MaterialThickness()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return 0.0;
    return block->GetBox().max.z - block->GetBox().min.z;
}

std::string Length(double value) { return FormatLength(value); }

} // namespace

uiShapeForm::uiShapeForm(KorvaneCadDoc* document, bool accumulate)
    : uiComponentCreationForm(document, kUndoName), m_accumulate(accumulate)
{
    // Kept in the job's units: 0.05 for a metric job, the same length converted to inches
    // otherwise.
    DeclareFormClass("uiShapeForm");
    SetClearToolbox(true);
    m_settings.SetTolerance(IsMetric() ? 0.05 : 0.05 * kInchesPerMillimetre);
    m_previous = m_settings;
    for (int i = 0; i < 3; ++i)
        MapCommand(kProfiles[i], [this, i] { OnChoice(kProfiles, 3, i); });
    for (int i = 0; i < 3; ++i)
        MapCommand(kLimits[i], [this, i] { OnChoice(kLimits, 4, i); });
    // Limit3 has no entry in kLimitImages and does not go through OnChoice: its own radio state is
    // read by the exchange. Without a shape on show only the enabled states change.
    MapCommand(Limit3, [this] {
        UpdateData(true);
        HasShape() ? Rebuild() : (void)UpdateControls();
    });
    MapCommand(CombineAdd, [this] { Rebuild(); });
    MapCommand(CombineHighest, [this] { Rebuild(); });
    MapCommand(Calculate, [this] { Rebuild(); });
    // The stored tilt type is flipped here and built directly. Rebuild would first read all the
    // controls, the tilt check box included, over the flipped value.
    MapCommand(Tilt, [this] {
        m_settings.SetTiltType(m_settings.GetTiltType() == 0 ? 1 : 0);
        UpdateControls();
        BuildShape(false);
        SaveSettings();
    });
    MapCommand(Close, [this] {
        KorvaneModelManager* models = GetModelManager();
        {
            // The lock has a block of its own so that it ends before the form is removed below.
            cmCompositeUpdateLock lock(models, false, false);
            if (HasShape()) {
                ApplyShapeToComponent();
                SaveSettings();
            }
        }
        // Removing the form deletes it: nothing of it is touched after.
        if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
            toolbox && toolbox->GetForm() == this)
            toolbox->RemoveForm();
    });
    // The tilt line is picked with the measure tool; its results come to OnMeasureResult.
    MapCommand(PickTilt, [this] {
        // If the measure tool cannot be activated the command ends here and the current tilt line
        // stays as it was.
        KorvaneCadDoc* job = GetDocument();
        if (!job || !job->ActivateTool("kcMeasureTool"))
            return;
        if (auto* tool = dynamic_cast<kcMeasureTool*>(job->GetActiveTool()))
            tool->SetMode(kcMeasureTool::ModeDistance, job->GetCadView());
    });
    for (int id : {Angle, BaseHeight, LimitHeight, TiltAngle})
        MapCommand(id, utNotify::EditChange, [this, id] { OnEditChanged(id); });
    // The window reports every move (the numbers follow), then a step or the release of the
    // mouse (the shape is rebuilt).
    for (int id : {AngleSlider, BaseSlider, LimitSlider}) {
        MapCommand(id, utNotify::Scroll, [this, id] { OnSliderMessage(id, kScrollThumbTrack); });
        MapCommand(id, utNotify::SliderStep, [this, id] { OnSliderMessage(id, shapeform::kScrollLineDown); });
        MapCommand(id, utNotify::SliderReleased, [this, id] { OnSliderMessage(id, kNiceSliderReleasedCapture); });
    }
    MapCommand(TiltAngle, utNotify::SliderReleased, [this] { Rebuild(); });
    // Without a document, or after a failed start, the form does not listen to the selection.
    if (StartFailed() || !document)
        return;
    document->ActivateSelectTool(1, 0);
    kcSelectionMonitor::Attach(&document->GetSelection());
}

uiShapeForm::~uiShapeForm()
{
    // Detached first, so that nothing done during the teardown comes back as a selection change.
    // The overlay goes next because it shows the model of m_cache, which is destroyed with the
    // form.
    kcSelectionMonitor::Detach();
    // A preview that shows when the form closes otherwise than by its close button is not the
    // component's.
    if (KorvaneModelManager* models = GetModelManager())
        models->SetPreviewOverlay(nullptr, -1, false);
    Apply();
    // The form's records refer to it: none outlives it.
    if (KorvaneCadDoc* document = GetDocument()) {
        document->RemoveUndoRecordsOfClass(CALVORA_CLASS(umShapeCreationEditState));
        document->RemoveUndoRecordsOfClass(CALVORA_CLASS(umShapeCreationState));
    }
}

double uiShapeForm::GetHalfMaterialThickness() { return MaterialThickness() / 2.0; }

bool uiShapeForm::OnInitDialog()
{
    uiComponentCreationForm::OnInitDialog();
    if (!m_accumulate)
        HideCombineGroup();
    // The order matters: the saved profile supplies the defaults, then OnSelectionChanged lets
    // parameters stored on a selected object replace them, and only then are the controls filled.
    m_settings.LoadFromProfile(kSection);
    OnSelectionChanged(true);
    UpdateData(false);
    UpdateUnitLabels();
    for (int i = 0; i < 3; ++i) {
        SetImageCommand(kProfileImages[i], kProfiles[i]);
        SetImageCommand(kProfileChosenImages[i], kProfiles[i]);
        SetImageCommand(kLimitImages[i], kLimits[i]);
    }
    Window().SetRange(AngleSlider, 0, shapeform::kSliderMaximum);
    Window().SetRange(BaseSlider, 0, shapeform::kSliderMaximum);
    Window().SetRange(LimitSlider, 0, shapeform::kSliderMaximum);
    // The tilt runs from flat to 80 degrees in fifths of a degree.
    Window().SetValueRange(TiltAngle, 0.0, 0.2, 80.0);
    // The exchange above placed the sliders before their ranges were set, so their positions are
    // worked out again from the edit texts.
    for (int id : {AngleSlider, BaseSlider, LimitSlider})
        FollowSlider(id == AngleSlider ? Angle : id == BaseSlider ? BaseHeight : LimitHeight);
    UpdateControls();
    return true;
}

void uiShapeForm::HideCombineGroup()
{
    const utRect box = Window().GetControlRect(CombineBox);
    for (int id : {int(CombineBox), int(CombineHeading), int(CombineAdd), int(CombineHighest)})
        Window().ShowControl(id, false);
    // Negative for a box taller than 3: with top 300 and bottom 360 it is -57, which moves the
    // controls up by the height of the group less a gap of 3. GetHeightChange reports the same
    // number.
    const int dy = box.top - box.bottom + 3;
    MoveControls(0, dy);
    m_heightChange = dy;
    // The hidden box is also parked 5 beyond the right edge of the client area, and the group
    // boxes are scanned again afterwards because their places have changed.
    MoveChildWindow(Window(), CombineBox, Window().GetClientRect().Width() + 5, 0);
    RescanGroupBoxes();
}

void uiShapeForm::UpdateUnitLabels()
{
    const std::string units = LoadStringId(IsMetric() ? kMillimetres : kInches);
    Window().SetControlText(BaseUnits, units);
    Window().SetControlText(LimitUnits, units);
    // For a block 18 thick the limit slider ends at 18 and the base slider runs from -9 to 9, the
    // same ranges FollowSlider and OnSliderMessage convert with.
    const double t = MaterialThickness();
    Window().SetControlText(LimitEnd, Length(t));
    // 0.0 added: an unset block shows 0, not -0.
    Window().SetControlText(BaseMinus, Length(-t / 2 + 0.0));
    Window().SetControlText(BasePlus, Length(t / 2));
}

void uiShapeForm::DoDataExchange(utDataExchange& dx)
{
    uiComponentCreationForm::DoDataExchange(dx);
    int profile = m_settings.GetProfile();
    int limiting = m_settings.GetHeightLimiting();
    // The position in each list is the stored value, so the order must stay: profile 2 is flat and
    // limiting 0 means no limit, and both numbers are tested elsewhere in the form.
    dx.Radio({Rounded, Angular, Flat}, profile);
    dx.Radio({LimitNone, Limit1, Limit2, Limit3}, limiting);
    if (dx.IsSaving()) {
        // A negative index is not stored, so the setting in force survives an exchange that finds
        // no radio chosen.
        if (profile >= 0)
            m_settings.SetProfile(profile);
        if (limiting >= 0)
            m_settings.SetHeightLimiting(limiting);
        double angle = m_settings.GetAngle();
        dx.Text(Angle, angle);
        // An angle outside -90 to 90 is refused and the stored one written back: typing 120 over a
        // stored 45 shows 45 again.
        if (std::isfinite(angle) && angle >= -90 && angle <= 90)
            m_settings.SetAngle(angle);
        else
            Window().SetControlText(Angle, FormatDouble(m_settings.GetAngle(), 0, 1, 1));
        double base = m_settings.GetBaseHeight();
        dx.Text(BaseHeight, base);
        // A value that is not finite falls back to the stored height, so no NaN or infinity
        // reaches the shape calculation from here. The limit height below is treated alike.
        m_settings.SetBaseHeight(float(shapeform::FiniteOr(base, m_settings.GetBaseHeight())));
        m_settings.Recompute();
        m_settings.SetTiltType(Window().GetCheck(Tilt) == 1 ? 1 : 0);
        double tilt = m_settings.GetTiltAngle();
        dx.Text(TiltAngle, tilt);
        // Outside -80 to 80 the stored tilt angle stays in force.
        if (std::isfinite(tilt) && tilt >= -80 && tilt <= 80)
            m_settings.SetTiltAngle(tilt);
        double limit = m_settings.GetLimitHeight();
        dx.Text(LimitHeight, limit);
        m_settings.SetLimitHeight(float(shapeform::FiniteOr(limit, m_settings.GetLimitHeight())));
        m_settings.Recompute();
        // Only modes 0 and 2 can be chosen here. With neither button checked the stored mode is
        // kept.
        if (Window().GetCheck(CombineAdd) == 1)
            m_settings.SetCombineMode(0);
        else if (Window().GetCheck(CombineHighest) == 1)
            m_settings.SetCombineMode(2);
        return;
    }
    Window().SetCheck(Tilt, m_settings.GetTiltType() != 0 ? 1 : 0);
    Window().SetControlText(TiltAngle, FormatDouble(m_settings.GetTiltAngle(), 0, 1, 1));
    // Writing the edit texts raises change notifications; without the guard OnEditChanged would
    // take them for typing and could rebuild the shape halfway through the exchange. The sliders
    // are therefore moved explicitly after it.
    m_scrollGuard = true;
    Window().SetControlText(Angle, FormatDouble(m_settings.GetAngle(), 0, 1, 1));
    Window().SetControlText(BaseHeight, Length(m_settings.GetBaseHeight()));
    Window().SetControlText(LimitHeight, Length(m_settings.GetLimitHeight()));
    m_scrollGuard = false;
    for (int id : {Angle, BaseHeight, LimitHeight})
        FollowSlider(id);
    // Any mode other than 2 shows as Add, so a stored mode 1 checks CombineAdd and becomes 0 at
    // the next save.
    Window().SetCheck(CombineAdd, m_settings.GetCombineMode() != 2 ? 1 : 0);
    Window().SetCheck(CombineHighest, m_settings.GetCombineMode() == 2 ? 1 : 0);
}

// Moves the slider that belongs to an edit to the number in its text. Text that does not start
// with a number reads as 0, by the rule of strtod. Ids without a slider, such as TiltAngle, are
// ignored.
void uiShapeForm::FollowSlider(int id)
{
    const double value = std::strtod(Window().GetControlText(id).c_str(), nullptr);
    switch (id) {
    case Angle:
        // Some angles have no slider position; the slider then stays where it is.
        if (std::optional<int> p = shapeform::SliderFromAngle(value))
            Window().SetPos(AngleSlider, *p);
        break;
    case BaseHeight:
        Window().SetPos(BaseSlider, shapeform::SliderFromBaseHeight(value, GetHalfMaterialThickness()));
        break;
    case LimitHeight: Window().SetPos(LimitSlider, shapeform::SliderFromLimit(value, MaterialThickness())); break;
    default: break;
    }
}

// Carries a slider position into its edit and into m_settings. The numbers follow every message,
// but only codes accepted by SliderMessageRebuilds start a build, so dragging does not recalculate
// the shape at each move.
void uiShapeForm::OnSliderMessage(int id, int code)
{
    if (m_scrollGuard || !HasWindow())
        return;
    // Keeps the text written below from coming back through OnEditChanged, which would move the
    // slider under the mouse to the rounded number.
    m_scrollGuard = true;
    const int p = Window().GetPos(id);
    switch (id) {
    case AngleSlider: {
        Window().SetControlText(Angle, FormatDouble(shapeform::AngleFromSlider(p), 0, 1, 1));
        m_settings.SetAngle(shapeform::AngleFromSlider(p));
        break;
    }
    case BaseSlider: {
        const double base = shapeform::BaseHeightFromSlider(p, GetHalfMaterialThickness());
        Window().SetControlText(BaseHeight, Length(base));
        m_settings.SetBaseHeight(float(base));
        break;
    }
    case LimitSlider: {
        const double limit = shapeform::LimitFromSlider(p, MaterialThickness());
        Window().SetControlText(LimitHeight, Length(limit));
        m_settings.SetLimitHeight(float(limit));
        break;
    }
    default: m_scrollGuard = false; return;
    }
    m_settings.Recompute();
    m_scrollGuard = false;
    // Rebuild reads the edits again, so the built shape uses the number as formatted in the text,
    // not the finer slider value stored above.
    if (shapeform::SliderMessageRebuilds(code))
        Rebuild();
}

// The slider follows each keystroke, but a build needs both a shape on show and text that
// CommittedText accepts as finished. The finished text is written back under the guard, since it
// would otherwise call this method again.
void uiShapeForm::OnEditChanged(int id)
{
    if (m_scrollGuard)
        return;
    if (id != TiltAngle) {
        m_scrollGuard = true;
        FollowSlider(id);
        m_scrollGuard = false;
    }
    if (!HasShape())
        return;
    const std::optional<std::string> committed = shapeform::CommittedText(Window().GetControlText(id));
    if (!committed)
        return;
    m_scrollGuard = true;
    Window().SetControlText(id, *committed);
    m_scrollGuard = false;
    Rebuild();
}

void uiShapeForm::OnDoubleClick(int x, int y)
{
    // The base mark is tested first, so a click near both marks sets the base height and leaves
    // the angle alone.
    if (shapeform::NearMark(Window().GetControlRect(BaseZeroMark), x, y))
        Window().SetControlText(BaseHeight, "0");
    else if (shapeform::NearMark(Window().GetControlRect(kAngleMarks[2]), x, y) ||
             shapeform::NearMark(Window().GetControlRect(kAngleMarks[3]), x, y))
        Window().SetControlText(Angle, "0");
    else
        return;
    Rebuild();
}

void uiShapeForm::OnChoice(const int* group, int count, int clicked)
{
    // The image controls are tied to the same commands as the radios, so the checks are set here
    // for either kind of click. This has to come before UpdateData(true), which reads the choice
    // from them.
    for (int i = 0; i < count; ++i)
        Window().SetCheck(group[i], i == clicked ? 1 : 0);
    UpdateData(true);
    if (HasShape())
        Rebuild();
    else
        UpdateControls();
}

// The common way from the controls to a new preview. The settings are saved even when BuildShape
// returns early or the calculation fails.
void uiShapeForm::Rebuild()
{
    if (HasWindow())
        UpdateData(true);
    BuildShape(false);
    SaveSettings();
}

bool uiShapeForm::UpdateControls()
{
    if (!HasWindow())
        return true;
    const int profile = m_settings.GetProfile();
    // Each profile has two images with opposite states: the chosen one is on for the current
    // profile and the plain one for the two others.
    for (int i = 0; i < 3; ++i) {
        SetImageState(kProfileChosenImages[i], profile == i ? 1 : 0);
        SetImageState(kProfileImages[i], profile == i ? 0 : 1);
    }
    // A flat profile has neither slope nor limit, so the angle and limit controls are off for it;
    // base height and tilt stay usable.
    const bool shaped = profile != 2;
    for (int id : {int(AngleLabel), int(Angle), int(AngleSlider), int(LimitHeading), int(LimitNone), int(Limit1),
                   int(Limit2), int(Limit3)})
        Window().EnableControl(id, shaped);
    for (int id : kAngleMarks)
        Window().EnableControl(id, shaped);
    const bool tilt = m_settings.GetTiltType() != 0;
    Window().EnableControl(PickTilt, tilt);
    // The tilt angle needs a line to tilt about: with the tilt on but no line picked, only the
    // pick button is enabled.
    const bool line = m_settings.HasTiltVector();
    Window().EnableControl(TiltAngle, tilt && line);
    Window().EnableControl(TiltAngleLabel, tilt && line);
    const bool limited = shaped && m_settings.GetHeightLimiting() != 0;
    for (int id :
         {int(LimitLabel), int(LimitHeight), int(LimitUnits), int(LimitSliderLabel), int(LimitSlider), int(LimitEnd)})
        Window().EnableControl(id, limited);
    Window().EnableControl(Calculate, m_hasClosed);
    Window().EnableControl(Reset, PreviewShown());
    return true;
}

void uiShapeForm::OnBeforeCreate()
{
    if (m_cache)
        m_cache->Reset();
    // The preview must be gone before the selection is cleared. Otherwise the selection change
    // would find it on show and OnSelectionChanged would write it into the component.
    SetPreview(false);
    if (KorvaneCadDoc* document = GetDocument())
        document->ClearSelection();
}

void uiShapeForm::OnAfterReset()
{
    if (m_cache)
        m_cache->Reset();
    SetPreview(false);
}

// A transparent overlay model counts as no preview. Undo handling, the Reset button and the
// writing of the shape on a selection change all depend on this answer.
bool uiShapeForm::PreviewShown() const
{
    KorvaneModelManager* models = GetModelManager();
    const cmMeshModel* preview = models ? models->GetPreviewOverlay() : nullptr;
    return preview && !preview->IsTransparent();
}

void uiShapeForm::SetPreview(bool on)
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    // Asking for a preview without a cache model clears the overlay instead, so an old one cannot
    // stay behind.
    if (on && m_cache && m_cache->GetModel())
        models->SetPreviewOverlay(m_cache->GetModel(), m_settings.GetCombineMode(), true);
    else
        models->SetPreviewOverlay(nullptr, -1, false);
}

bool uiShapeForm::HasShape() const
{
    if (!GetModelManager() || !PreviewShown())
        return false;
    // A flat shape without tilt comes from the mask and counts even when the cache is marked as
    // not computed; any other shape needs a computed cache.
    const bool flat = m_settings.GetProfile() == 2 && m_mask && m_settings.GetTiltType() == 0;
    return flat || (m_cache && m_cache->IsComputed());
}

void uiShapeForm::MakeCache()
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    m_cache = std::make_unique<shpShapeCache>(models->GetEditBaseRelief());
    // A cache without a model is dropped at once, so BuildShape only has to test m_cache and will
    // try again at its next call.
    if (!m_cache->GetModel())
        m_cache.reset();
}

// Draws the selected vectors into a bitmap with one pixel per relief cell. With nothing selected
// it returns before touching the old mask, which is why OnSelectionChanged and Transformed clear
// the mask first.
bool uiShapeForm::RebuildMask()
{
    KorvaneModelManager* models = GetModelManager();
    cmMeshModel* relief = models ? models->GetEditBaseRelief() : nullptr;
    if (!relief)
        return false;
    keEntityGroup group(GetDocument(), true, true);
    if (group.GetCount() == 0)
        return false;
    relief->GetBounds(m_maskBox);
    // Pixels and cells must match one to one: a 400 by 300 mask is dropped once the relief has 800
    // by 600 cells, and a new one is made below. A mask of the right size is only cleared.
    if (m_mask && (m_mask->width != relief->GetColumns() || m_mask->height != relief->GetRows()))
        m_mask.reset();
    if (m_mask)
        m_mask->Clear();
    if (!m_mask) {
        m_mask = std::make_unique<utMonoBitmap>();
        if (!InitMonoBitmap(*m_mask, relief->GetColumns(), relief->GetRows())) {
            m_mask.reset();
            return false;
        }
    }
    // The cached heights belong to the earlier vectors, so they are marked stale even if no
    // contours come back below.
    if (m_cache)
        m_cache->SetComputed(false);
    std::unique_ptr<kdContourGroup> contours = GetDocument()->ContoursFromGroup(&group, nullptr, false, false, false);
    if (!contours)
        return false;
    RasteriseContourGroup(m_mask.get(), m_maskBox, contours.get());
    return true;
}

void uiShapeForm::BuildShape(bool apply, bool recordUndo)
{
    // A nested call returns before Done exists, so it cannot end the busy state of the build
    // already running.
    if (m_busy)
        return;
    utWorkingFlag working;
    m_busy = true;
    // Every way out enables the close button again and ends the busy state.
    struct Done {
        uiShapeForm& form;
        ~Done()
        {
            form.m_busy = false;
            if (form.HasWindow())
                form.Window().EnableControl(Close, true);
        }
    } done{*this};
    // Closing deletes the form, which must not happen while this method still uses it.
    if (HasWindow())
        Window().EnableControl(Close, false);
    UpdateControls();
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    cmMeshModel* edit = models->GetEditBaseRelief();
    if (!edit)
        return;
    if (!m_cache)
        MakeCache();
    if (!m_cache)
        return;
    // Read before the reset and the calculation change the model. StepRecord relies on it to tell
    // the first shape, whose undo leaves nothing, from a change to an existing one.
    const bool emptyBefore = !m_cache->GetModel() || m_cache->GetModel()->IsTransparent();
    // Outside accumulate mode the component is emptied for previews too, so the new shape replaces
    // earlier heights instead of adding to them.
    if (!m_accumulate) {
        edit->Reset(utFloatGrid::NoValue);
        m_cache->SetComputed(false);
    }
    cmMeshModel* shape = m_cache->GetModel();
    // The shortcut needs the tilt off in the new settings and in those the cache last used. If the
    // fill fails, the full calculation in the next branch takes over.
    const bool flat = m_settings.GetProfile() == 2 && m_mask && m_settings.GetTiltType() == 0 &&
                      m_cache->GetParameters().GetTiltType() == 0;
    if (flat && shapeform::FillFlatShape(*shape, *m_mask, m_settings.GetBaseHeight())) {
        m_cache->SetParameters(m_settings);
        m_cache->SetComputed(true);
    } else if (!m_cache->Update(m_settings, true)) {
        // A failed calculation leaves no shape to show.
        shape->Reset(utFloatGrid::NoValue);
        // m_previous is left alone here, so the next undo record still starts from the settings of
        // the last build that succeeded.
        SetPreview(false);
        return;
    }
    shape->CheckValid();
    if (apply) {
        edit->CombineReliefs(shape, cmCombineMode(m_settings.GetCombineMode()));
        models->SetPreviewOverlay(nullptr, -1, false);
        if (cmActiveComponentNode* active = models->GetActiveComponentNode())
            active->SetModified(true);
        GetDocument()->SetModifiedFlag(true);
    } else {
        SetPreview(true);
        if (recordUndo && !m_undoing) {
            KorvaneCadDoc* document = GetDocument();
            // The move that caused this build is undone with it, as one step.
            std::unique_ptr<umUndoRedoState> inner;
            if (m_transforming) {
                // Transformed set the flag, so the newest record should be the move itself. Any
                // other kind goes straight back on the list, which leaves inner empty and the
                // build recorded on its own.
                inner = document->GetUndoManager().PopLastState();
                if (inner && !dynamic_cast<umVectorTransformState*>(inner.get()))
                    document->AddUndoState(std::move(inner));
            }
            document->AddUndoState(std::make_unique<umShapeCreationEditState>(
                852, m_previous, m_settings, true, emptyBefore, keEntityGroup(document, true, true), std::move(inner)));
        }
    }
    GetDocument()->Invalidate2dView(false);
    UpdateControls();
    // Has to stay after the undo record is made: moved above it, the record's before and after
    // settings would be equal and undo would change nothing.
    m_previous = m_settings;
    // Kept for RecordShapeApply, which may run when the selection is already another one.
    m_shapeVectors = std::make_unique<keEntityGroup>(GetDocument(), true, true);
}

void uiShapeForm::ApplyShapeToComponent()
{
    KorvaneModelManager* models = GetModelManager();
    cmMeshModel* edit = models ? models->GetEditBaseRelief() : nullptr;
    if (!edit || !m_cache || !m_cache->GetModel())
        return;
    cmMeshModel* shape = m_cache->GetModel();
    shape->CheckValid();
    models->SyncEditSnapshot();
    // The combine mode comes from m_previous, the settings the shown shape was built with.
    // m_settings may already hold a newer choice, since OnSelectionChanged reads the controls just
    // before this call.
    edit->CombineReliefs(shape, cmCombineMode(m_previous.GetCombineMode()));
    models->SetPreviewOverlay(nullptr, -1, false);
    if (cmActiveComponentNode* active = models->GetActiveComponentNode())
        active->SetModified(true);
    GetDocument()->SetModifiedFlag(true);
    RecordShapeApply(true);
}

// Wraps the record of the changed cells in one that also holds the settings and vectors, so a
// single undo step restores both. Nothing is recorded when the write changed no cells.
void uiShapeForm::RecordShapeApply(bool emptyBefore)
{
    KorvaneCadDoc* document = GetDocument();
    KorvaneModelManager* models = GetModelManager();
    // Only a record the edit itself pushed is taken back: otherwise the newest record is a step of
    // the user's, which stays as it is.
    if (!models->RecordActiveEdit(853))
        return;
    models->SyncEditSnapshot();
    std::unique_ptr<umUndoRedoState> cells = document->GetUndoManager().PopLastState();
    // Some other kind of record is returned to the list untouched, and the shape then gets no
    // record of its own.
    if (!dynamic_cast<umActiveComponentModelModify*>(cells.get())) {
        if (cells)
            document->AddUndoState(std::move(cells));
        return;
    }
    const keEntityGroup selection(document, true, true);
    document->AddUndoState(
        std::make_unique<umShapeCreationState>(853, m_previous, m_settings, true, emptyBefore, std::move(cells),
                                               m_shapeVectors ? *m_shapeVectors : selection, selection));
}

void uiShapeForm::DiscardPreview()
{
    if (m_cache)
        m_cache->SetComputed(false);
    // Without a mask HasShape is false for a flat profile, and a later flat build goes through the
    // cache's calculation until RebuildMask runs again.
    m_mask.reset();
    // The shared model is emptied as well as hidden, so the next build finds it transparent and is
    // recorded as a first shape.
    if (m_cache && m_cache->GetModel())
        m_cache->GetModel()->Reset(utFloatGrid::NoValue);
    if (KorvaneModelManager* models = GetModelManager()) {
        models->SetPreviewOverlay(nullptr, -1, false);
        models->UpdateCompositeModel(false, false);
    }
    UpdateControls();
}

void uiShapeForm::OnMeasureResult(const gePoint2& first, const gePoint2& second, bool dragging)
{
    const bool apart = !first.isUnset() && !second.isUnset() &&
                       std::hypot(second.x - first.x, second.y - first.y) > kTiltPointTolerance;
    // The point that must exist depends on the phase: the second while dragging, the first once
    // measuring has ended. If it is unset, the line is cleared.
    if (dragging ? second.isUnset() : first.isUnset()) {
        m_settings.SetTiltAnchor(gePoint2{});
        m_settings.SetTiltDirection(gePoint2{});
        return;
    }
    // Two points (nearly) on each other give no line: ignored.
    if (!apart)
        return;
    // The line is stored as two points: the direction is the second point itself, not the
    // difference from the first.
    m_settings.SetTiltAnchor(first);
    m_settings.SetTiltDirection(second);
    UpdateControls();
    // While dragging only the line and the enabled states follow; the costly build waits for the
    // final point.
    if (dragging)
        return;
    if (KorvaneCadDoc* document = GetDocument())
        document->ActivateSelectTool(1, 0);
    BuildShape(false);
    SaveSettings();
}

void uiShapeForm::OnMeasureChanged(kcMeasureTool* tool)
{
    // Only a tilt line is picked here (the pick button needs the tilt on); a distance measured for
    // another reason is none of the form's.
    if (!tool || tool->GetMode() != kcMeasureTool::ModeDistance || m_settings.GetTiltType() == 0)
        return;
    OnMeasureResult(tool->GetFirstPoint(), tool->GetSecondPoint(), tool->GetState() == kcMeasureTool::StateFirstPoint);
}

bool uiShapeForm::OnUndo(umUndoRedoManager*, umUndoRedoState* record) { return StepRecord(record, true); }

bool uiShapeForm::OnRedo(umUndoRedoManager*, umUndoRedoState* record) { return StepRecord(record, false); }

// Replays one of the form's two record kinds and moves it to the other list itself. Records of
// other classes give false and are left alone.
bool uiShapeForm::StepRecord(umUndoRedoState* record, bool undo)
{
    KorvaneCadDoc* document = GetDocument();
    KorvaneModelManager* models = GetModelManager();
    if (!document || !models)
        return false;
    if (auto* made = dynamic_cast<umShapeCreationState*>(record)) {
        // The component's cells as they were before the shape was written, or with it again.
        m_undoing = true;
        // Reached before the settings are put back, and under m_undoing, so that changes raised by
        // the replay are not taken for the user's by OnSelectionChanged or Transformed.
        if (umUndoRedoState* cells = made->GetInner()) {
            undo ? cells->Undo(document) : cells->Redo(document);
            models->SyncEditSnapshot();
        }
        m_settings = undo ? made->GetBefore() : made->GetAfter();
        if (HasWindow())
            UpdateData(false);
        models->UpdateCompositeModel(false, false);
        undo ? document->MoveLastUndoToRedo() : document->MoveLastRedoToUndo();
        UpdateControls();
        m_undoing = false;
        return true;
    }
    auto* edit = dynamic_cast<umShapeCreationEditState*>(record);
    if (!edit)
        return false;
    m_undoing = true;
    if (umUndoRedoState* inner = edit->GetInner()) {
        // The vectors move back (or again): the shape follows them.
        undo ? inner->Undo(document) : inner->Redo(document);
        // Both the cache and the mask were made from the vectors at their other place, so they are
        // renewed before the build below.
        if (m_cache)
            m_cache->Reset();
        RebuildMask();
    }
    m_settings = undo ? edit->GetBefore() : edit->GetAfter();
    if (HasWindow())
        UpdateData(false);
    // Undoing the first shape leaves none; otherwise (a move among them) the settings' shape
    // shows again.
    if (undo && edit->GetFlag2() && !edit->GetInner())
        DiscardPreview();
    else
        BuildShape(false, false);
    if (undo)
        document->MoveLastUndoToRedo();
    else
        document->MoveLastRedoToUndo();
    m_undoing = false;
    return true;
}

// Finishes the shape of the old selection, then starts over for the new one: cache and mask are
// emptied, the tilt is dropped and the settings are read from the objects. No new shape is built
// here; that waits for a command of the user.
void uiShapeForm::OnSelectionChanged(bool updateControls)
{
    KorvaneModelManager* models = GetModelManager();
    if (!models || !GetDocument() || m_undoing)
        return;
    cmCompositeUpdateLock lock(models, false, false);
    if (m_cache) {
        const bool shown = PreviewShown();
        // The shape shown is the one the user saw: it goes into the component as it stands,
        // before the new selection is read.
        if (shown) {
            // Takes over edits not yet read, so they are saved with the settings. The shape itself
            // is written as last built.
            if (HasWindow())
                UpdateData(true);
            ApplyShapeToComponent();
            SaveSettings();
        }
        m_cache->Reset();
        if (m_cache->GetModel())
            m_cache->GetModel()->Reset(utFloatGrid::NoValue);
        if (m_mask)
            m_mask->Clear();
        if (shown)
            models->UpdateCompositeModel(false, false);
    } else {
        MakeCache();
    }
    // The tilt line belonged to the earlier vectors. It is cleared before the read below, so that
    // a tilt stored on the new selection can still come back.
    m_settings.SetTiltAnchor(gePoint2{});
    m_settings.SetTiltDirection(gePoint2{});
    m_settings.SetTiltType(0);
    bool closed = false;
    ReadSelectionSettings(closed);
    m_hasClosed = closed;
    // Makes the new selection's settings the starting point of the next undo record.
    m_previous = m_settings;
    if (HasWindow()) {
        UpdateData(false);
        if (updateControls)
            UpdateControls();
    }
    RebuildMask();
}

// Follows a move of the selected vectors with a new preview, but only when one is on show. During
// an undo StepRecord does this work itself.
void uiShapeForm::Transformed()
{
    if (m_undoing || !PreviewShown())
        return;
    // Only BuildShape reads this flag, to join the move's record to its own, so it must be set
    // before that call and cleared after it.
    m_transforming = true;
    KorvaneModelManager* models = GetModelManager();
    cmCompositeUpdateLock lock(models, false, false);
    if (m_cache) {
        m_cache->Reset();
        if (m_mask)
            m_mask->Clear();
    } else {
        MakeCache();
    }
    RebuildMask();
    BuildShape(false);
    m_transforming = false;
}

// Finds two things in one pass: whether any selected object has a closed contour, and the first
// object carrying shape parameters. They are independent: with an open line and then a circle
// carrying parameters, both come from the circle. The result is false when no object carries
// parameters, and m_settings then stays as it was.
bool uiShapeForm::ReadSelectionSettings(bool& hasClosed)
{
    hasClosed = false;
    KorvaneCadDoc* document = GetDocument();
    const double tolerance = GetJobBaseTolerance(IsMetric());
    kcCadObject* carrier = nullptr;
    for (kcCadObject* object : document->GetSelection()) {
        // Contours are no longer collected once a closed one is found, but the loop goes on
        // looking for a carrier.
        if (!hasClosed) {
            kdContourGroup contours;
            object->AppendContours(contours, tolerance, nullptr);
            for (auto at = contours.HeadPosition(); !hasClosed && at != contours.NoPosition(); ++at)
                hasClosed = (*at)->IsClosed();
        }
        if (!carrier && shpShapeParameters::HasShapeParameters(object))
            carrier = object;
    }
    if (!carrier)
        return false;
    m_settings.ReadFromParameters(carrier);
    return true;
}

// Stores the settings twice: in the profile, as defaults for the next time the form opens, and on
// each selected object, where ReadSelectionSettings finds them when it is selected again.
void uiShapeForm::SaveSettings()
{
    m_settings.SaveToProfile(kSection);
    if (KorvaneCadDoc* document = GetDocument())
        for (kcCadObject* object : document->GetSelection())
            m_settings.WriteToParameters(object);
}
