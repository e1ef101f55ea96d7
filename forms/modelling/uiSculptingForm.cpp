/*
 * Runs a sculpting session on the composite relief. The constructor makes the brushes, lets the
 * composite show the edited component alone and clones it as the reference; the view's callbacks
 * then pass pointer, wheel and key events to the form. A move is picked on the relief and goes to
 * MoveAt, which strokes the composite, swaps the brush circle in the shown picture and redraws
 * only what changed. Strokes stay in the composite until OnOK copies them into the edit relief.
 * The destructor saves the brushes, ends component editing inside one undo batch and, after
 * Cancel, undoes that batch.
 */
#include "forms/modelling/uiSculptingForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/umUndoRedoManager.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/ModellingFormSupport.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/imaging/utGradient.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "shapes/sculptTool.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dReliefRegion.h"

using namespace Sculpting;

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiSculptingForm::kTemplateId, n); }
constexpr unsigned kQuestionStyle = 132;
constexpr unsigned kFlagLeft = 1, kFlagShift = 4, kFlagControl = 8;
// The brushes as they are made: radius, strength, blend mode, blend factor, step factor, cursor
// and settings name.
struct BrushValues {
    int radius;
    float strength;
    float blendFactor;
    double stepFactor;
    int cursor;
    const char* name;
};
// The rows must stand in the order of the Brush values: the constructor, the destructor and
// ChooseBrush index this table by brush. The name is the key for both loading and saving a brush's
// settings.
constexpr BrushValues kBrushValues[kBrushCount] = {
    {45, 0.5f, 0.3f, 0.4, 673, "SmoothingTool"}, {45, 0.5f, 0.3f, 0.3, 674, "SmudgeTool"},
    {22, 1.0f, 0.5f, 0.1, 675, "DepositTool"},   {22, 1.0f, 0.5f, 0.1, 676, "SubtractTool"},
    {45, 0.5f, 0.3f, 0.3, 677, "EraserTool"},
};
// Shared by all the brushes, which is why the table has no column for it.
constexpr int kBlendMode = 2;
constexpr int kNoBrushCursor = 678;

// The user pointer is the form itself, given as this when the callbacks are added. The callbacks
// must be gone before the form is.
uiSculptingForm* FormOf(void* user) { return static_cast<uiSculptingForm*>(user); }

// Whether the pen's eraser end made the event (the view's tablet path tells).
bool EraserEnd(const k3dViewEventDetail& detail) { return detail.eraser != 0; }

bool MoveCallback(k3dIGraphicsView* view, unsigned flags, int x, int y, const k3dViewEventDetail& detail, void* user)
{
    return FormOf(user)->OnMouseMove(view, flags, x, y, detail.pressure, EraserEnd(detail));
}
bool DownCallback(k3dIGraphicsView* view, unsigned flags, int x, int y, const k3dViewEventDetail& detail, void* user)
{
    return FormOf(user)->OnButtonDown(view, flags, x, y, detail.pressure, EraserEnd(detail));
}
bool UpCallback(k3dIGraphicsView* view, unsigned flags, int x, int y, const k3dViewEventDetail& detail, void* user)
{
    return FormOf(user)->OnButtonUp(view, flags, x, y, EraserEnd(detail));
}
bool WheelCallback(k3dIGraphicsView* view, unsigned flags, int x, int y, const k3dViewEventDetail& detail, void* user)
{
    return FormOf(user)->OnWheel(view, flags, detail.wheelDelta, x, y);
}
// Shift counts when either the event's flags or the keyboard's present state report it.
bool KeyCallback(k3dIGraphicsView* view, unsigned key, unsigned, unsigned flags, void* user)
{
    return FormOf(user)->OnKey(view, key, (flags & kFlagShift) != 0 || IsKeyDown(kKeyShift));
}

std::string Number(int value) { return std::to_string(value); }

} // namespace

uiSculptingForm::uiSculptingForm(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord)
    : m_document(document), m_startRecord(std::move(startRecord)), m_pictures(std::make_unique<k3dReliefPictures>())
{
    DeclareFormClass("uiSculptingForm");
    SetAutoDelete(true);
    SetClearToolbox(true);
    ResetCursorState();
    for (int i = 0; i < kBrushCount; ++i) {
        const BrushValues& v = kBrushValues[i];
        std::unique_ptr<sculptTool> tool;
        switch (Brush(i)) {
        case Smoothing:
            tool = std::make_unique<sculptSmoothingTool>(v.radius, v.strength, kBlendMode, v.blendFactor, v.stepFactor,
                                                         v.cursor);
            break;
        case Smudge:
            tool = std::make_unique<sculptSmudgeTool>(v.radius, v.strength, kBlendMode, v.blendFactor, v.stepFactor,
                                                      v.cursor);
            break;
        case Deposit:
        case Subtract:
            tool = std::make_unique<sculptDepositTool>(v.radius, v.strength, kBlendMode, v.blendFactor, v.stepFactor,
                                                       v.cursor, i == Deposit);
            break;
        default:
            tool = std::make_unique<sculptEraserTool>(v.radius, v.strength, kBlendMode, v.blendFactor, v.stepFactor,
                                                      v.cursor);
            break;
        }
        // Comes after the brush is made, so the table's values are in place before the stored
        // settings are read.
        tool->LoadSettings(kSection, v.name);
        m_brushes[size_t(i)] = std::move(tool);
    }
    // The session works on the composite, so one is built first if the manager has none yet.
    KorvaneModelManager* models = Models();
    if (models && !models->GetCompositeRelief())
        models->UpdateCompositeModel(false, false);
    rlfDrawableRelief* composite = Composite();
    cmMeshModel* edit = models ? models->GetEditBaseRelief() : nullptr;
    if (composite && edit && !composite->IsEmpty()) {
        // The composite shows the active component alone.
        const float x = composite->GetOriginX(), y = composite->GetOriginY(), z = composite->GetZBase();
        // The Z base is taken out while the heights are combined and put back afterwards. OnOK
        // does the same on the way back, so both directions treat the heights alike.
        if (std::fabs(z) > 1e-8)
            composite->SetOrigin(x, y, 0.0f);
        // Emptied first, so that adding the edit relief leaves that relief's heights alone. If the
        // sizes differ nothing is added and the composite stays empty.
        composite->Reset(cmMeshModel::NoValue);
        if (composite->SameSize(*edit))
            composite->CombineReliefs(edit, cmCombineMode::Add);
        composite->SetOrigin(x, y, z);
        composite->InvalidateBounds();
        // The circle is painted into the shown picture and taken away from the clean one.
        m_pictures->Bind(composite, models);
        // Cloned after the combine, because the reference has to match what the user sees at the
        // start. The brushes receive it with each stroke and Restore copies it back.
        m_reference = composite->Clone(true);
        // With no height anywhere, protecting the empty cells would leave the brushes nothing to
        // work on. OnInitDialog then also starts with Deposit instead of Smoothing.
        if (composite->IsTransparent())
            m_protectEmpty = false;
        if (m_document)
            m_document->Invalidate3dView();
    }
    BuildColourTable();
    if (cmActiveComponentNode* active = models ? models->GetActiveComponentNode() : nullptr)
        active->SetOperationName(LoadStringId(544));
    // Kept for the life of the form, but compared with the current main view before the callbacks
    // or the cursor are taken off it.
    m_view = k3dGraphicsView::GetMainView();

    for (int i = 0; i < kBrushCount; ++i) {
        MapCommand(kBrushButtons[i], [this, i] { ChooseBrush(Brush(i)); });
        MapCommand(kBrushLabels[i], [this, i] { ChooseBrush(Brush(i)); });
    }
    MapCommand(NoBrushButton, [this] { ChooseBrush(None); });
    MapCommand(NoBrushLabel, [this] { ChooseBrush(None); });
    const std::pair<int, void (uiSculptingForm::*)()> sliders[3] = {
        {RadiusSlider, &uiSculptingForm::OnRadiusSlider},
        {StrengthSlider, &uiSculptingForm::OnStrengthSlider},
        {BlendSlider, &uiSculptingForm::OnBlendSlider}};
    // Nine entries in all: each of the three sliders reacts to scrolling, stepping and letting go.
    // The handler is captured by an initialiser because a structured binding cannot be captured
    // directly before C++20.
    for (const auto& [id, handler] : sliders)
        for (utNotify code : {utNotify::Scroll, utNotify::SliderStep, utNotify::SliderReleased})
            MapCommand(id, code, [this, handler = handler] { (this->*handler)(); });
    MapCommand(ProtectEmpty, [this] { m_protectEmpty = Window().GetCheck(ProtectEmpty) == 1; });
    const int modes[3] = {ModeBoth, ModeRaise, ModeLower};
    // The place in the array is the edit mode given to the tool: 0 both, 1 raise, 2 lower.
    // UpdateControls reads it back with the same numbers.
    for (int mode = 0; mode < 3; ++mode)
        MapCommand(modes[mode], [this, mode] {
            if (m_brush == Smoothing || m_brush == Smudge) {
                GetTool(m_brush)->SetEditMode(mode);
                UpdateControls();
            }
        });
    MapCommand(TakeReference, [this] { OnTakeReference(); });
    MapCommand(Restore, [this] { OnRestore(); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

// Makes the present surface the one that Restore returns to and that the brushes get as reference.
// With Alt held the copied heights change sign, so 3 becomes -3.
void uiSculptingForm::OnTakeReference()
{
    rlfDrawableRelief* composite = Composite();
    if (!composite || !m_reference || !m_reference->SameSize(*composite))
        return;
    m_reference->CombineReliefs(composite, cmCombineMode::Replace);
    if (IsKeyDown(kKeyAlt))
        m_reference->Multiply(-1.0f);
    // Makes OnCancel ask even if no stroke follows, since the first reference is gone.
    m_referenceReplaced = true;
}

void uiSculptingForm::OnRestore()
{
    rlfDrawableRelief* composite = Composite();
    if (!composite || !m_reference || !m_reference->SameSize(*composite))
        return;
    // Asks only when strokes would be lost; holding Shift skips the question.
    if (m_modified && !IsKeyDown(kKeyShift) && ShowMessageId(TextDiscard, kQuestionStyle) != IDYES)
        return;
    // Only the stroke flag is cleared. A replaced reference still makes Cancel ask.
    m_modified = false;
    composite->CombineReliefs(m_reference.get(), cmCombineMode::Replace);
    // The circle was painted over the old surface, so it is taken out of the picture and the last
    // point is forgotten; the next stroke starts afresh.
    EraseCursor();
    if (m_document)
        m_document->Invalidate3dView();
}

// Runs for every way the form ends. Strokes that OnOK did not copy into the edit relief are not
// carried over here.
uiSculptingForm::~uiSculptingForm()
{
    // The remembered pointer is used only while it is still the main view, as the view may have
    // been replaced during the session.
    if (m_view && k3dGraphicsView::GetMainView() == m_view)
        m_view->SetViewCursor(0);
    // Taken off before the brushes and the reference go, because each callback leads back into
    // this object.
    RemoveViewCallbacks();
    m_brush = None;
    for (int i = 0; i < kBrushCount; ++i)
        m_brushes[size_t(i)]->SaveSettings(kSection, kBrushValues[i].name);
    m_reference.reset();
    KorvaneModelManager* models = Models();
    if (!m_document || !models)
        return;
    // Opens the batch that gathers the start record and whatever the end of editing adds. The
    // state with false below closes it, and the two must stay paired.
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    if (m_startRecord)
        m_document->AddUndoState(std::move(m_startRecord));
    models->SetPreviewOverlay(nullptr, -1, false);
    models->ClearWorkingModel();
    models->FinishComponentEditing(true);
    // The result decides whether there is a step to take back; without that test Undo could hit an
    // older step of the job.
    const bool ended = m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    if (m_undoOnClose && ended) {
        // Through the history itself: the job's Undo does nothing while this form is still shown.
        cmCompositeUpdateLock lock(models, false, false);
        m_document->GetUndoManager().Undo(m_document);
    }
}

KorvaneModelManager* uiSculptingForm::Models() const { return m_document ? m_document->GetModelManager() : nullptr; }

// Asked from the manager at every use instead of being kept, so callers must be ready for null.
rlfDrawableRelief* uiSculptingForm::Composite() const
{
    KorvaneModelManager* models = Models();
    return models ? models->GetCompositeRelief() : nullptr;
}

void uiSculptingForm::BuildColourTable()
{
    utGradient gradient;
    MakeDefaultGradient(gradient);
    // Read, never written; a damaged file leaves the built-in gradient as it is.
    ReadGradientFile(GetBitmapTexturesFolder() / "SculptingGradient.cip", gradient);
    m_colours = ColourTable(gradient);
}

// Describes the picture the circle is painted into. Without a picture the result is a default
// Texture.
Texture uiSculptingForm::ShownTexture() const
{
    rlfDrawableRelief* composite = Composite();
    k3dTextureImage* texture = composite ? composite->GetTextureImage() : nullptr;
    if (!texture || !texture->HasPicture())
        return {};
    return {texture->GetBits(), texture->GetWidth(), texture->GetHeight(), texture->GetPixelsPerCell(),
            texture->GetRowStride()};
}

// The clean picture is used only when its size equals that of the shown one, because erasing
// copies between equal places in the two. Otherwise the result is a default Texture.
Texture uiSculptingForm::CleanTexture() const
{
    k3dTextureImage* clean = m_pictures->Clean();
    const rlfDrawableRelief* composite = Composite();
    const k3dTextureImage* shown = composite ? composite->GetTextureImage() : nullptr;
    if (!clean || !clean->HasPicture() || !shown || !clean->SameSize(*shown))
        return {};
    return {clean->GetBits(), clean->GetWidth(), clean->GetHeight(), clean->GetPixelsPerCell(), clean->GetRowStride()};
}

bool uiSculptingForm::OnInitDialog()
{
    uiDrawingPanelDialog::OnInitDialog();
    // The ranges come before UpdateControls, which places the sliders in them.
    for (int id : {int(RadiusSlider), int(StrengthSlider), int(BlendSlider)})
        Window().SetRange(id, 0, 100);
    UpdateControls();
    AddViewCallbacks();
    ChooseBrush(m_protectEmpty ? Smoothing : Deposit);
    // Set last: pointer and wheel events are turned away until the brush is chosen and the
    // controls are filled.
    m_active = true;
    return true;
}

void uiSculptingForm::AddViewCallbacks()
{
    if (!m_view)
        return;
    m_view->AddMouseMoveCallback(&MoveCallback, this);
    m_view->AddButtonDownCallback(&DownCallback, this);
    m_view->AddButtonUpCallback(&UpCallback, this);
    m_view->AddMouseWheelCallback(&WheelCallback, this);
    m_view->AddKeyDownCallback(&KeyCallback, this);
}

// Each removal must name the same function and user pointer as the matching line in
// AddViewCallbacks.
void uiSculptingForm::RemoveViewCallbacks()
{
    if (!m_view || k3dGraphicsView::GetMainView() != m_view)
        return;
    m_view->RemoveMouseMoveCallback(&MoveCallback, this);
    m_view->RemoveButtonDownCallback(&DownCallback, this);
    m_view->RemoveButtonUpCallback(&UpCallback, this);
    m_view->RemoveMouseWheelCallback(&WheelCallback, this);
    m_view->RemoveKeyDownCallback(&KeyCallback, this);
    // Makes a second call return at once.
    m_view = nullptr;
}

// None has no slot in the array and must not be used as an index.
sculptTool* uiSculptingForm::GetTool(Brush brush) const
{
    return brush == None ? nullptr : m_brushes[size_t(brush)].get();
}

// Leaves m_brush alone, so turning the pen back over returns to the brush that was chosen before.
void uiSculptingForm::UseEraser(bool eraser)
{
    const bool switched = eraser != m_useEraser;
    m_useEraser = eraser;
    // The sliders and buttons show the eraser while its end is in use.
    if (switched && HasWindow())
        UpdateControls();
}

sculptTool* uiSculptingForm::ShownBrush() const { return m_useEraser ? GetTool(Eraser) : GetTool(m_brush); }

// The old brush is deactivated before the new one is activated. Choosing None instead removes the
// circle, since no brush is left to move it.
void uiSculptingForm::ChooseBrush(Brush brush)
{
    if (brush != m_brush) {
        if (sculptTool* current = GetTool(m_brush))
            current->Deactivate();
        m_brush = brush;
        if (sculptTool* chosen = GetTool(m_brush))
            chosen->Activate();
        else
            EraseCursor();
        if (m_view)
            m_view->SetViewCursor(brush == None ? kNoBrushCursor : kBrushValues[brush].cursor);
    }
    // Also done when the brush is unchanged, so that a click on the button already chosen gets its
    // check mark set again.
    if (HasWindow())
        UpdateControls();
}

bool uiSculptingForm::UpdateControls()
{
    utIDialogWindow& w = Window();
    sculptTool* shown = ShownBrush();
    const Brush shownBrush = m_useEraser ? Eraser : m_brush;
    if (shown) {
        w.SetPos(RadiusSlider, PositionFromRadius(shown->GetRadius()));
        // Shows the cells across the brush and not its radius: 45 reads 91, the centre cell being
        // counted once.
        w.SetControlText(RadiusLabel, Number(2 * shown->GetRadius() + 1));
        const int strength = PositionFromStrength(shown->GetStrength());
        w.SetPos(StrengthSlider, strength);
        w.SetControlText(StrengthLabel, Number(strength));
        const int blend = PositionFromBlend(shown->GetBlendFactor());
        w.SetPos(BlendSlider, blend);
        w.SetControlText(BlendLabel, Number(blend));
    }
    w.SetCheck(ProtectEmpty, m_protectEmpty ? 1 : 0);
    // Six rows: the five brushes and, at 5, the entry for no brush. The number in brackets is the
    // row plus one, and the chosen row has its name in bold.
    for (int i = 0; i < 6; ++i) {
        const bool chosen = i < 5 ? shownBrush == Brush(i) : shownBrush == None;
        w.SetCheck(i < 5 ? kBrushButtons[i] : int(NoBrushButton), chosen ? 1 : 0);
        char text[128];
        const std::string name = LoadStringId(kBrushNames[i]);
        std::snprintf(text, sizeof text, chosen ? "[%d] <b>%s</b>" : "[%d] %s", i + 1, name.c_str());
        w.SetControlText(i < 5 ? kBrushLabels[i] : int(NoBrushLabel), text);
    }
    for (int id : {int(RadiusHeading), int(RadiusSlider), int(RadiusLabel), int(StrengthHeading), int(StrengthSlider),
                   int(StrengthLabel), int(BlendHeading), int(BlendSlider), int(BlendLabel)})
        w.EnableControl(id, shown != nullptr);
    // Edit modes exist here for Smoothing and Smudge only. For the others the group is disabled
    // and shows mode 0.
    const bool modes = shownBrush == Smoothing || shownBrush == Smudge;
    for (int id : {int(ModeHeading), int(ModeBoth), int(ModeRaise), int(ModeLower)})
        w.EnableControl(id, modes);
    const int mode = modes && shown ? shown->GetEditMode() : 0;
    w.SetCheck(ModeBoth, mode == 0 ? 1 : 0);
    w.SetCheck(ModeRaise, mode == 1 ? 1 : 0);
    w.SetCheck(ModeLower, mode == 2 ? 1 : 0);
    return true;
}

// The radius goes to all the brushes at once, so it stays the same when the brush changes.
// Strength and blend belong to the shown brush alone.
void uiSculptingForm::OnRadiusSlider()
{
    const int radius = RadiusFromPosition(Window().GetPos(RadiusSlider));
    for (const std::unique_ptr<sculptTool>& tool : m_brushes)
        tool->SetRadius(radius);
    Window().SetControlText(RadiusLabel, Number(2 * radius + 1));
}

void uiSculptingForm::OnStrengthSlider()
{
    // Position 0 counts as 1, so the lowest strength that can be set is the one for position 1.
    // The blend slider follows the same rule.
    const int position = std::clamp(Window().GetPos(StrengthSlider), 1, 100);
    if (sculptTool* tool = ShownBrush())
        tool->SetStrength(float(StrengthFromPosition(position)));
    Window().SetControlText(StrengthLabel, Number(position));
}

void uiSculptingForm::OnBlendSlider()
{
    const int position = std::clamp(Window().GetPos(BlendSlider), 1, 100);
    if (sculptTool* tool = ShownBrush())
        tool->SetBlendFactor(float(BlendFromPosition(position)));
    Window().SetControlText(BlendLabel, Number(position));
}

// Returns whether the key was used. Brush and protect keys are finished inside the switch; the
// keys for radius and strength fall out of it and work through the sliders.
bool uiSculptingForm::OnKey(k3dIGraphicsView* view, unsigned key, bool shift)
{
    const KeyResult result = KeyActionOf(key, shift);
    switch (result.action) {
    case KeyAction::NotHandled: return false;
    case KeyAction::NextBrush: ChooseBrush(NextBrush(m_brush)); return true;
    case KeyAction::PreviousBrush: ChooseBrush(PreviousBrush(m_brush)); return true;
    case KeyAction::ChooseBrush: ChooseBrush(result.brush); return true;
    case KeyAction::ToggleProtect:
        m_protectEmpty = !m_protectEmpty;
        UpdateControls();
        return true;
    default: break;
    }
    const bool radius = result.action == KeyAction::RadiusDown || result.action == KeyAction::RadiusUp;
    const int slider = radius ? int(RadiusSlider) : int(StrengthSlider);
    const int position = SliderAfterKey(result.action, Window().GetPos(slider));
    // A negative position means that the action gives no slider position, and the key is passed
    // on.
    if (position < 0)
        return false;
    Window().SetPos(slider, position);
    // The slider's handler is called directly so that the brush takes the new value now, before
    // the circle is painted again below.
    if (radius)
        OnRadiusSlider();
    else
        OnStrengthSlider();
    // Repaints the circle at the last pointer place. It must be forced, since the pointer has not
    // moved and the two pixel test would drop it; flags of 0 mean that nothing is sculpted.
    if (view)
        OnMouseMove(view, 0, m_lastX, m_lastY, 0.0, m_useEraser, true);
    return true;
}

// Forgets the circle and the running stroke together. The cleared point flag and the unset region
// are what tell the other methods that no circle is on show; radius and strength are only starting
// values until MoveAt writes them.
void uiSculptingForm::ResetCursorState()
{
    m_hasLastPoint = false;
    m_lastRegion.reset();
    m_lastRadius = 5;
    m_lastStrength = 1.0f;
    m_stroking = false;
}

// Puts the clean picture back under the last circle, redraws that region and resets the state. The
// reset also ends a stroke, so a pointer that leaves the relief and returns starts a new one
// instead of drawing a line across the gap.
void uiSculptingForm::EraseCursor()
{
    rlfDrawableRelief* composite = Composite();
    if (m_hasLastPoint && composite) {
        Texture shown = ShownTexture();
        const CellGrid grid{composite->GetOriginX(), composite->GetOriginY(), composite->GetCellSizeX(),
                            composite->GetCellSizeY()};
        EraseCircle(shown, CleanTexture(), grid, m_lastBox, m_lastPoint, m_lastRadius);
        if (m_view && !m_lastRegion.isUnset()) {
            geBox3 region = m_lastRegion;
            // Widened by two pixel sizes so that the circle's rim is covered too.
            region.inflate(2 * composite->GetPixelSize());
            Redraw(region, m_view, 2);
        }
    }
    ResetCursorState();
}

// Only the point is passed on. The cell is worked out again by the callers, and the flag for an
// approximate hit is dropped.
bool uiSculptingForm::Pick(k3dIGraphicsView* view, int x, int y, gePoint3& point) const
{
    rlfDrawableRelief* composite = Composite();
    if (!composite || !view)
        return false;
    int column = 0, row = 0;
    bool approximate = false;
    return composite->Pick(view, x, y, point, column, row, &approximate);
}

void uiSculptingForm::Redraw(const geBox3& region, k3dIGraphicsView* view, int grow)
{
    rlfDrawableRelief* composite = Composite();
    if (!composite || !view || region.isUnset())
        return;
    // Only the brush's rectangle of the cached frame is rendered again and presented.
    utPixelRect rect;
    if (DrawReliefRegion(*composite, region, *view, rect))
        PresentGrownRect(*view, rect, grow);
}

bool uiSculptingForm::FrameCached(k3dIGraphicsView* view) const
{
    // Drawing into the cached frame needs one: after a change of the view the next paint comes
    // first.
    return !m_view || view != m_view || m_view->IsFrameShown();
}

bool uiSculptingForm::OnMouseMove(k3dIGraphicsView* view, unsigned flags, int x, int y, double pressure, bool eraser,
                                  bool forced)
{
    // Turns away a move that arrives while another event of this form is still being handled,
    // which would otherwise change the last circle's state halfway.
    uiFlagScope busy(m_busy);
    if (!busy.Entered())
        return false;
    UseEraser(eraser);
    sculptTool* tool = ShownBrush();
    if (!m_active || !tool || !FrameCached(view))
        return false;
    // With Alt held the event is left to the view: the circle goes and false is returned.
    if (IsKeyDown(kKeyAlt)) {
        EraseCursor();
        return false;
    }
    if (m_view && m_view->HasCapture())
        return false;
    // Small moves are skipped to save redraws. From 100, 100 a move to 101, 101 is dropped, while
    // 102, 100 goes through because one direction is enough.
    if (m_hasLastPoint && !forced && std::abs(x - m_lastX) < 2 && std::abs(y - m_lastY) < 2)
        return false;
    gePoint3 point;
    if (!Pick(view, x, y, point)) {
        if (m_hasLastPoint)
            EraseCursor();
        return false;
    }
    rlfDrawableRelief* composite = Composite();
    int column = 0, row = 0;
    double fx = 0, fy = 0;
    composite->GetCellAndFraction(point.x, point.y, column, row, fx, fy);
    return MoveAt(point, column, row, flags, pressure, eraser, x, y, view);
}

namespace {

// The relief's bounds after a stroke that wrote the cells under the dirty box only.
void KeepBoundsAcrossStroke(rlfDrawableRelief& relief, const geBox3& known, const geBox3& dirty)
{
    // Without known bounds before the stroke there is nothing to widen, so the relief works its
    // range out anew when next asked.
    if (known.isUnset() || dirty.isUnset())
        return;
    const double cx = relief.GetCellSizeX(), cy = relief.GetCellSizeY();
    // Limited before the cast, because turning a double outside the range of int into an int is
    // undefined.
    const auto index = [](double v) { return int(std::clamp(std::floor(v), -1e9, 1e9)); };
    // One cell is added on each side of the box. With origin 0 and cells of 0.5, x from 2 to 3
    // gives columns 3 to 7.
    cmCellRect rect{
        index((dirty.min.x - relief.GetOriginX()) / cx) - 1, index((dirty.max.y - relief.GetOriginY()) / cy) + 1,
        index((dirty.max.x - relief.GetOriginX()) / cx) + 1, index((dirty.min.y - relief.GetOriginY()) / cy) - 1};
    if (!relief.ClipCellRect(rect))
        return;
    float lo = 0, hi = 0;
    if (!relief.GetMinMaxZ(lo, hi, rect))
        return;
    // The scanned heights are without the Z base, while the bounds include it, so it is added
    // here.
    relief.KeepBoundsAfterLocalEdit(known, double(lo) + relief.GetZBase(), double(hi) + relief.GetZBase());
}

} // namespace

// Does one step of the brush: takes the old circle out, strokes if the button is down, paints the
// new circle, redraws both places and remembers this point for the next call. Returns false, with
// nothing painted, when there is no brush or relief or the brush lies wholly outside.
bool uiSculptingForm::MoveAt(const gePoint3& point, int column, int row, unsigned flags, double pressure, bool eraser,
                             int pixelX, int pixelY, k3dIGraphicsView* view)
{
    UseEraser(eraser);
    sculptTool* tool = ShownBrush();
    rlfDrawableRelief* composite = Composite();
    if (!tool || !composite || composite->IsEmpty())
        return false;
    // A bad pressure value becomes 0 so that it cannot spread into the heights through the
    // strength.
    if (!std::isfinite(pressure) || pressure < 0)
        pressure = 0;
    const int radius = tool->GetRadius();
    cmCellRect rect{column - radius, row + radius, column + radius, row - radius};
    if (!composite->ClipCellRect(rect))
        return false;
    // The order differs from that of the cell rectangle: bottom comes second here and top last.
    const CellBox box{rect.left, rect.bottom, rect.right, rect.top};
    const CellGrid grid{composite->GetOriginX(), composite->GetOriginY(), composite->GetCellSizeX(),
                        composite->GetCellSizeY()};
    Texture shown = ShownTexture();
    // Must come before the new circle is painted, since the two may overlap and erasing later
    // would cut into the new one.
    if (m_hasLastPoint)
        EraseCircle(shown, CleanTexture(), grid, m_lastBox, m_lastPoint, m_lastRadius);
    // Tool strength times pen pressure: 0.5 at a pressure of 0.6 gives 0.3.
    const float strength = float(tool->GetStrength() * pressure);
    const bool down = (flags & kFlagLeft) != 0;
    // The brush's region: its cells across, the heights under them (with the Z base) up and down,
    // so that the rectangle it projects to holds the relief there from any side.
    float lo = -0.0001f, hi = 0.0001f;
    composite->GetMinMaxZ(lo, hi, rect);
    const double zBase = composite->GetZBase();
    geBox3 region({grid.originX + rect.left * grid.cellX, grid.originY + rect.bottom * grid.cellY,
                   std::min(double(lo) + zBase, point.z)},
                  {grid.originX + rect.right * grid.cellX, grid.originY + rect.top * grid.cellY,
                   std::max(double(hi) + zBase, point.z)});
    gePoint2 strokeFrom(point.x, point.y);
    if (down) {
        // The first point of a stroke has no predecessor and strokes from itself to itself. Later
        // ones run from the last point and its strength, so quick moves leave no gaps.
        const bool continuing = m_stroking && m_hasLastPoint;
        const gePoint2 from = continuing ? gePoint2(m_lastPoint.x, m_lastPoint.y) : gePoint2(point.x, point.y);
        strokeFrom = from;
        const float fromStrength = continuing ? m_lastStrength : strength;
        geBox3 dirty;
        // Has to be read before Stroke changes the relief. The qualified name calls the base
        // class's version and not an override.
        const geBox3 known = composite->k3dDrawable::GetBounds();
        if (tool->Stroke(from, fromStrength, gePoint2(point.x, point.y), strength, (flags & kFlagShift) != 0,
                         (flags & kFlagControl) != 0, m_protectEmpty, composite, m_reference.get(), dirty)) {
            m_stroking = true;
            m_modified = true;
            // The stroke makes the relief forget its range; the bounds known before it, widened
            // to the heights now under the stroke, spare the next pick a pass over every cell.
            KeepBoundsAcrossStroke(*composite, known, dirty);
            // The stroke may have changed more than the cells under the circle, so its box joins
            // the region that is redrawn and remembered.
            region.extend(dirty);
        } else {
            // A refused stroke breaks the line: the next step starts at its own point.
            m_stroking = false;
        }
    } else {
        m_stroking = false;
    }
    const double pixel = composite->GetPixelSize();
    geBox3 redraw = region;
    redraw.inflate(2 * pixel);
    // The last circle's region joins the redraw when it meets this one, else it is drawn alone
    // at once: a jump across the relief never renders everything between.
    bool joined = false;
    if (!m_lastRegion.isUnset()) {
        geBox3 last = m_lastRegion;
        last.inflate(2 * pixel);
        joined = last.overlaps(redraw, true, 0.0);
        if (joined)
            redraw.extend(last);
        else
            Redraw(last, view, 2);
    }
    const int index = ColourIndex(pressure, down);
    // The box is clipped to the relief while point and radius are not, so at an edge only the part
    // of the circle that lies on the relief is painted.
    PaintCircle(shown, grid, box, point, radius, m_colours[size_t(index)]);
    redraw.inflate(pixel);
    // What changed lies within the brush's reach of the stroke (its cells and their normals) and
    // of the two circles: only the pixels that may see those are rendered again.
    const double cell = std::max(grid.cellX, grid.cellY);
    // The reach is the radius plus three cells: 45 at a cell size of 0.5 gives 24. The second
    // entry has equal ends, a plain disc around the last circle, and is used only when the two
    // regions were joined.
    const k3dReliefCapsule brush[2] = {
        {strokeFrom, {point.x, point.y}, (radius + 3) * cell, redraw.min.z, redraw.max.z},
        {{m_lastPoint.x, m_lastPoint.y},
         {m_lastPoint.x, m_lastPoint.y},
         (m_lastRadius + 3) * cell,
         redraw.min.z,
         redraw.max.z}};
    utPixelRect drawn;
    // If the narrower drawing is not possible, the whole region is redrawn instead.
    if (view && DrawReliefCapsules(*composite, brush, joined ? 2 : 1, *view, drawn))
        PresentGrownRect(*view, drawn, 1);
    else
        Redraw(redraw, view, 1);
    // Stored last, because everything above still needs the previous circle. The region is kept
    // without its widening, which each user adds for itself.
    m_hasLastPoint = true;
    m_lastPoint = point;
    m_lastStrength = strength;
    m_lastBox = box;
    m_lastRegion = region;
    m_lastX = pixelX;
    m_lastY = pixelY;
    m_lastRadius = radius;
    return true;
}

bool uiSculptingForm::BeginOrEndStroke(k3dIGraphicsView* view, int x, int y, bool eraser, bool begin)
{
    uiFlagScope busy(m_busy);
    if (!busy.Entered())
        return false;
    UseEraser(eraser);
    sculptTool* tool = ShownBrush();
    if (!m_active || !tool || !FrameCached(view) || IsKeyDown(kKeyAlt))
        return false;
    gePoint3 point;
    // A miss is not an error: the brush is still told, with a null relief and reference, so that a
    // stroke let go beside the relief is ended properly.
    const bool picked = Pick(view, x, y, point);
    const gePoint2 at = picked ? gePoint2(point.x, point.y) : gePoint2();
    rlfDrawableRelief* composite = picked ? Composite() : nullptr;
    const cmMeshModel* reference = picked ? m_reference.get() : nullptr;
    if (begin) {
        tool->BeginStroke(at, composite, reference);
    } else {
        tool->EndStroke(at, composite, reference);
        m_stroking = false;
    }
    return true;
}

bool uiSculptingForm::OnButtonDown(k3dIGraphicsView* view, unsigned flags, int x, int y, double pressure, bool eraser)
{
    if (!BeginOrEndStroke(view, x, y, eraser, true))
        return false;
    // The busy flag was released when BeginOrEndStroke returned, so this call gets in. It is
    // forced and has the left button set, so that a press without any movement already leaves a
    // mark.
    OnMouseMove(view, flags | kFlagLeft, x, y, pressure, eraser, true);
    return true;
}

bool uiSculptingForm::OnButtonUp(k3dIGraphicsView* view, unsigned, int x, int y, bool eraser)
{
    if (!BeginOrEndStroke(view, x, y, eraser, false))
        return false;
    // The circle is removed on release and the last point with it; the next move paints it again.
    if (m_hasLastPoint)
        EraseCursor();
    return true;
}

// With Shift the wheel changes the strength, otherwise the radius; Control is passed on to the
// step calculation. While another event is being handled the wheel is reported as used but does
// nothing.
bool uiSculptingForm::OnWheel(k3dIGraphicsView* view, unsigned flags, int delta, int x, int y)
{
    uiFlagScope busy(m_busy);
    if (!busy.Entered())
        return true;
    if (!m_active || !ShownBrush() || IsKeyDown(kKeyAlt))
        return false;
    const bool ctrl = (flags & kFlagControl) != 0;
    if (flags & kFlagShift) {
        Window().SetPos(StrengthSlider, SliderAfterWheel(Window().GetPos(StrengthSlider), delta, ctrl));
        OnStrengthSlider();
        return true;
    }
    Window().SetPos(RadiusSlider, SliderAfterWheel(Window().GetPos(RadiusSlider), delta, ctrl));
    OnRadiusSlider();
    // The circle in its new size under the pointer, when the pointer is over the view.
    if (view && x >= 0 && x < view->GetWidth() && y >= 0 && y < view->GetHeight()) {
        // Erased with the old radius, which is stored with the last point, before MoveAt paints
        // the new size.
        EraseCursor();
        gePoint3 point;
        if (Pick(view, x, y, point)) {
            int column = 0, row = 0;
            double fx = 0, fy = 0;
            Composite()->GetCellAndFraction(point.x, point.y, column, row, fx, fy);
            // Called directly because OnMouseMove would find the busy flag set and return. Flags
            // of 0 only paint the circle.
            MoveAt(point, column, row, 0, 1.0, m_useEraser, x, y, view);
        }
    }
    return true;
}

void uiSculptingForm::OnOK()
{
    KorvaneModelManager* models = Models();
    rlfDrawableRelief* composite = Composite();
    cmMeshModel* edit = models ? models->GetEditBaseRelief() : nullptr;
    if (models && composite && edit) {
        // Cells are copied one to one below, which needs equal sizes.
        if (!composite->SameSize(*edit)) {
            // The strokes would be lost without a word: say so and stay.
            ShowMessageId(Text(16), 128);
            return;
        }
        // Declared before the heights are touched and held to the end of this block, so it is
        // released before Close.
        cmCompositeUpdateLock lock(models, false, false);
        const float x = composite->GetOriginX(), y = composite->GetOriginY(), z = composite->GetZBase();
        if (std::fabs(z) > 1e-8)
            composite->SetOrigin(x, y, 0.0f);
        // The only place where the strokes reach the edit relief; up to here they exist in the
        // composite alone.
        edit->CombineReliefs(composite, cmCombineMode::Replace);
        composite->SetOrigin(x, y, z);
        if (m_document)
            m_document->SetModifiedFlag(true);
    }
    Close();
}

void uiSculptingForm::OnCancel()
{
    // Asks when strokes or a replaced reference would be lost. Any answer but yes leaves the form
    // open and unchanged.
    if ((m_modified || m_referenceReplaced) && !IsKeyDown(kKeyShift) &&
        ShowMessageId(TextDiscard, kQuestionStyle) != IDYES)
        return;
    // Only noted here; the destructor first closes its undo batch as it does after OK and then
    // takes it back.
    m_undoOnClose = true;
    Close();
}

void uiSculptingForm::Close()
{
    // Set before the closing call, after which the member can no longer be written.
    m_closed = true;
    // Removing the form deletes it: nothing of it is touched after.
    CloseModellingForm(*this, m_document);
}

const k3dTextureImage* uiSculptingForm::GetCleanPicture() const { return m_pictures->Clean(); }
