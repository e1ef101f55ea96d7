/*
 * Places an imported 3D model through a task panel and turns it into relief components. The
 * constructor builds the form's scene, maps the controls to handlers and takes over the main view;
 * OnInitDialog fills the controls and then lets mouse events in. Handlers move the model's
 * vertices mostly through ChangeMatrix or SetOrientation, which keep m_placement in step, and then
 * refresh the depth texts, sizes, floor plane or view from the model's new bounds. Guard flags
 * keep the form's own writes to its edits from being taken for typing. OnOK renders the result and
 * records it for undo.
 */
#include "forms/modelling/ui3dModelOrientateDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "cad/kcCadObject.h"
#include "calc/models/triModel.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/ModelPlacement.h"
#include "forms/modelling/ModelRelief.h"
#include "forms/modelling/ModellingFormSupport.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "view3d/CBallController.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dPlane.h"

namespace {

// Message styles: a question with Yes and No, and the information icon.
constexpr unsigned kQuestionStyle = 132;
constexpr unsigned kInformationStyle = 128;
// The material drawing's red and the floor plane's blue-grey (RGB words, red in the low byte).
constexpr int32_t kMaterialColour = 160;
// 13145750 is 200 * 65536 + 150 * 256 + 150, which gives red 150, green 150 and blue 200.
constexpr uint32_t kFloorColour = 13145750;
constexpr float kFloorOpacity = 0.5f;

// Whether a relief has heights over more than one column and row: what a component is made of.
bool HoldsComponent(cmMeshModel* relief)
{
    // A null relief counts as holding nothing, so OnOK can pass on whatever the render returned.
    if (!relief || relief->IsEmpty())
        return false;
    cmCellRect data;
    bool found = false;
    relief->CheckValid(data, found);
    // The comparisons are strict: a rectangle whose left equals its right, or bottom its top, is
    // refused.
    return found && data.left < data.right && data.bottom < data.top;
}

// A space or tab typed after a number is the user's sign to apply it at once; OnTopHeightChanged
// tests for it here.
bool EndsInBlank(const std::string& text) { return !text.empty() && (text.back() == ' ' || text.back() == '\t'); }

// The user pointer is the form's own this, as handed over in OnInitDialog. The registration must
// keep passing that exact type, because the cast back from void* checks nothing.
ui3dModelOrientateDialog* FormOf(void* user) { return static_cast<ui3dModelOrientateDialog*>(user); }

// The three callbacks pass the form's answer back to the view: true when the form used the event,
// false when it left it alone.
bool ButtonDownCallback(k3dIGraphicsView* view, unsigned, int x, int y, const k3dViewEventDetail&, void* user)
{
    return FormOf(user)->OnViewButtonDown(view, x, y);
}
bool MouseMoveCallback(k3dIGraphicsView* view, unsigned, int x, int y, const k3dViewEventDetail&, void* user)
{
    return FormOf(user)->OnViewMouseMove(view, x, y);
}
bool ButtonUpCallback(k3dIGraphicsView* view, unsigned, int x, int y, const k3dViewEventDetail&, void* user)
{
    return FormOf(user)->OnViewButtonUp(view, x, y);
}

} // namespace

// Order matters here: the model must exist before RebuildFloorPlane asks for its bounds, and the
// scene must be filled before AttachView zooms to it.
ui3dModelOrientateDialog::ui3dModelOrientateDialog(KorvaneCadDoc* document, std::string path,
                                                   std::shared_ptr<triModel> model)
    : m_document(document), m_path(std::move(path)), m_model(std::move(model))
{
    DeclareFormClass("ui3dModelOrientateDialog");
    SetAutoDelete(true);
    // A null model becomes an empty one, so the rest of the form can use m_model without testing
    // it.
    if (!m_model)
        m_model = std::make_shared<triModel>();
    m_formMetric = IsMetric();
    // Works on a copy because the origins are changed just below; the job's own block keeps its
    // origin. Without a job block the copy stays at its defaults.
    if (const mcMaterialBlock* block = GetJobMaterialBlock())
        m_materialCopy = *block;
    m_materialCopy.SetXYOrigin(4, {0, 0});
    m_materialCopy.SetZOrigin(mcMaterialBlock::ZMiddle);
    // The drawing points at m_materialCopy, so that member must stay declared before
    // m_materialDrawing in order to be destroyed after it.
    m_materialDrawing = std::make_unique<mcDrawableMaterialBlock>(&m_materialCopy);
    m_materialDrawing->SetColour(kMaterialColour);
    // The scene gets plain pointers while the form keeps ownership, so whatever is added must be
    // removed before it is freed.
    m_scene.Add(m_materialDrawing.get(), false, false);
    m_scene.Add(m_model.get(), false, false);
    RebuildFloorPlane();

    // Handlers receive the index 0 to 5 and not the control id, because the ids do not run in
    // order: Orient2 is 1006 and Orient3 is 1004.
    for (int i = 0; i < 6; ++i)
        MapCommand(kOrientationRadios[i], [this, i] { OnOrientationRadio(i); });
    const std::pair<int, double> turns[5] = {
        {TurnMinus180, -180}, {TurnMinus90, -90}, {Turn0, 0}, {Turn90, 90}, {Turn180, 180}};
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // directly.
    for (const auto& [id, angle] : turns)
        MapCommand(id, [this, angle = angle] { OnTurnButton(angle); });
    // The five mouse modes share one handler. UpdateData has to run first, since it sets
    // m_mouseMode from the radios and m_rotateView is worked out from that.
    for (int id : kMouseModes)
        MapCommand(id, [this] {
            UpdateData(true);
            m_rotateView = m_mouseMode == 0;
        });
    for (int id : kSizeEdits)
        MapCommand(id, utNotify::EditChange, [this, id] { OnSizeChanged(id); });
    MapCommand(KeepProportions, [this] { UpdateData(true); });
    MapCommand(ApplySize, [this] { ApplySizes(); });
    MapCommand(UnitFactor, [this] { OnUnitFactor(); });
    MapCommand(Millimetres, [this] { OnUnits(true); });
    MapCommand(Inches, [this] { OnUnits(false); });
    MapCommand(TopHeightEdit, utNotify::EditChange, [this] { OnTopHeightChanged(); });
    MapCommand(TopHeightEdit, utNotify::KillFocus, [this] { OnEnter(TopHeightEdit); });
    MapCommand(DepthSlider, utNotify::Scroll, [this] { OnDepthSlider(); });
    MapCommand(DepthSlider, utNotify::SliderStep, [this] { OnDepthSlider(); });
    MapCommand(DepthSlider, utNotify::SliderReleased, [this] { OnDepthSlider(); });
    // The slider is read back from the model afterwards and not set to a fixed position, so it
    // shows where the model really is even if the shift was refused.
    MapCommand(CentreZ, [this] {
        SetDepthFraction(0.5);
        SliderFromModel();
    });
    MapCommand(BottomOnZero, [this] {
        SetDepthFraction(0);
        SliderFromModel();
    });
    MapCommand(CutBelowZero, [this] { UpdateData(true); });
    MapCommand(TwoSides, [this] { OnTwoSides(); });
    MapCommand(CentreModel, [this] { OnCentreModel(); });
    MapCommand(Perspective, [this] { OnPerspectiveBox(); });
    MapCommand(PerspectiveSlider, utNotify::Scroll, [this] { OnPerspectiveSlider(); });
    MapCommand(PerspectiveSlider, utNotify::SliderStep, [this] { OnPerspectiveSlider(); });
    MapCommand(PerspectiveSlider, utNotify::SliderReleased, [this] { OnPerspectiveSlider(); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
    AttachView();
}

// The view is detached first, so that it is showing the job's list again before the form's objects
// leave the scene and are destroyed.
ui3dModelOrientateDialog::~ui3dModelOrientateDialog()
{
    m_trackball.reset();
    DetachView();
    m_scene.Remove(m_floor.get(), false);
    m_scene.Remove(m_model.get(), false);
    m_scene.Remove(m_materialDrawing.get(), false);
}

// Leaves m_view null when there is no main view; the form then works without a picture, and later
// uses of m_view test it first.
void ui3dModelOrientateDialog::AttachView()
{
    m_view = k3dGraphicsView::GetMainView();
    if (!m_view)
        return;
    m_scene.SetView(m_view);
    m_view->SetDisplayList(&m_scene);
    m_view->SetPresetView(kCmdViewIso);
    m_view->OnZoomAll();
}

void ui3dModelOrientateDialog::DetachView()
{
    // The stored pointer is compared with the current main view before it is used, so a view that
    // was replaced while the form was open is not touched.
    if (!m_view || k3dGraphicsView::GetMainView() != m_view)
        return;
    // Removal names the same function and user pointer pairs that OnInitDialog registered; a
    // callback added there needs its counterpart here, or the view would call into a deleted form.
    m_view->RemoveButtonDownCallback(&ButtonDownCallback, this);
    m_view->RemoveMouseMoveCallback(&MouseMoveCallback, this);
    m_view->RemoveButtonUpCallback(&ButtonUpCallback, this);
    m_scene.SetView(nullptr);
    m_view->SetDisplayList(&k3dDisplayList::Get());
    m_view->SetPresetView(kCmdViewIso);
    m_view->OnZoomAll();
    m_view = nullptr;
}

bool ui3dModelOrientateDialog::OnInitDialog()
{
    uiDrawingPanelDialog::OnInitDialog();
    // The ranges are set before SliderFromModel, which places the depth slider within 0 to 100.
    Window().SetRange(DepthSlider, 0, 100);
    Window().SetRange(PerspectiveSlider, 0, 100);
    UnitTexts();
    SliderFromModel();
    m_keepProportions = true;
    UpdateData(false);
    // Mouse events are let in after the controls are filled, since the handlers read and write
    // them.
    if (m_view) {
        m_view->AddButtonDownCallback(&ButtonDownCallback, this);
        m_view->AddMouseMoveCallback(&MouseMoveCallback, this);
        m_view->AddButtonUpCallback(&ButtonUpCallback, this);
    }
    // Cleared before UpdateControls, which enables the apply button from this flag.
    m_sizesEdited = false;
    UpdateControls();
    return true;
}

// Reads the model's present vertices, with every move so far included, so a value kept across a
// transform is out of date.
geBox3 ui3dModelOrientateDialog::Bounds() const { return m_model->GetBounds(); }

void ui3dModelOrientateDialog::DoDataExchange(utDataExchange& dx)
{
    // When the controls are filled, the sizes come from the model's bounds unless typed sizes are
    // still waiting to be applied; then the members are left alone.
    if (!dx.IsSaving() && !m_sizesEdited) {
        const geBox3 b = Bounds();
        m_width = b.sizeX();
        m_height = b.sizeY();
        m_depth = b.sizeZ();
    }
    // The radio's value goes into a local and is dropped on purpose. m_orientation must hold what
    // was last applied: were it set here, SetOrientation would find nothing changed and return
    // without turning the model.
    int orientation = m_orientation;
    dx.Radio({Orient0, Orient1, Orient2, Orient3, Orient4, Orient5}, orientation);
    // m_rotateView takes precedence over m_mouseMode; when it is off, index 0 is never shown
    // because the mode is raised to at least 1. A negative result from the radios leaves the
    // member as it was.
    int mode = m_rotateView ? 0 : std::max(m_mouseMode, 1);
    dx.Radio({RotateView, RotateFree, RotateX, RotateY, RotateZ}, mode);
    if (mode >= 0)
        m_mouseMode = mode;
    int metric = m_formMetric ? 0 : 1;
    dx.Radio({Millimetres, Inches}, metric);
    if (metric >= 0)
        m_formMetric = metric == 0;
    dx.Check(KeepProportions, m_keepProportions);
    dx.Check(CutBelowZero, m_cutBelowZero);
    dx.Check(TwoSides, m_twoSides);
    dx.Check(Perspective, m_perspective);
    if (dx.IsSaving()) {
        for (int i = 0; i < 3; ++i) {
            double& size = i == 0 ? m_width : i == 1 ? m_height : m_depth;
            size = ReadField(Window(), kSizeEdits[i]);
        }
    } else {
        // Writing the edits raises their change notifications; the guard makes OnSizeChanged
        // ignore them, which would otherwise mark the sizes as edited.
        uiFlagScope guard(m_sizeGuard);
        WriteField(Window(), Width, m_width);
        WriteField(Window(), Height, m_height);
        WriteField(Window(), Depth, m_depth);
    }
}

// While the perspective is on, the orientation, turn, mouse-turn and size controls are disabled,
// because taking a distortion back restores the vertices kept at the tick and would lose such
// changes. RotateView is not in the list and stays usable.
bool ui3dModelOrientateDialog::UpdateControls()
{
    utIDialogWindow& w = Window();
    const bool off = !m_perspective;
    for (int id : kOrientationRadios)
        w.EnableControl(id, off);
    for (int id :
         {int(TurnLabel),   int(TurnMinus180), int(TurnMinus90),     int(Turn0),      int(Turn90),      int(Turn180),
          int(RotateFree),  int(RotateX),      int(RotateY),         int(RotateZ),    int(Width),       int(Height),
          int(Depth),       int(SizeSpare),    int(KeepProportions), int(WidthUnits), int(HeightUnits), int(DepthUnits),
          int(Millimetres), int(Inches),       int(UnitFactor)})
        w.EnableControl(id, off);
    for (int id : {int(PerspectiveSlider), int(PerspectiveValue), int(PerspectiveHeading1), int(PerspectiveHeading2)})
        w.EnableControl(id, m_perspective);
    // The same two conditions that ApplySizes tests before it scales anything.
    w.EnableControl(ApplySize, off && m_sizesEdited);
    // With two sides MakeRelief cuts below zero whatever this box says, so the box has no say
    // then.
    w.EnableControl(CutBelowZero, !m_twoSides);
    return true;
}

void ui3dModelOrientateDialog::UnitTexts()
{
    const std::string text = m_formMetric ? LoadStringId(kMillimetresText) : std::string("\"");
    for (int id : {int(WidthUnits), int(HeightUnits), int(DepthUnits)})
        Window().SetControlText(id, text);
}

// -- Placement.

void ui3dModelOrientateDialog::ChangeMatrix(const geMatrix4& step)
{
    // The inverse must be taken while m_placement still matches the vertices. With M a lift of 5
    // and a step of -2, a vertex at Z 6 goes back to 1, M becomes a lift of 3 and the vertex ends
    // at 4. The net effect is the step alone, even for vertices the centre button moved outside M,
    // because the old M and its inverse cancel. M must stay invertible.
    m_model->Transform(m_placement.inverse(), false);
    m_placement = step * m_placement;
    m_model->Transform(m_placement, true);
}

bool ui3dModelOrientateDialog::SetOrientation(int orientation, double turnAngle)
{
    if (orientation == m_orientation && turnAngle == m_turnAngle)
        return false;
    // M is built anew from the orientation, so sizes, depth shifts and trackball turns held in it
    // are dropped. The old matrix is undone first, as its inverse is lost once M is overwritten.
    m_model->Transform(m_placement.inverse(), false);
    m_placement = geMatrix4::identity();
    m_turnAngle = 0;
    // The unit button's cycle starts over, since the scaling it had made went with the old matrix.
    m_unitFactorState = 0;
    m_placement = ModelPlacement::OrientationMatrix(orientation);
    // Multiplying from the left makes the turn act after the orientation, on the model as it
    // already stands.
    if (turnAngle != 0) {
        m_placement = ModelPlacement::TurnMatrix(turnAngle) * m_placement;
        m_turnAngle = turnAngle;
    }
    m_orientation = orientation;
    m_model->Transform(m_placement, true);
    // The slider, floor plane and zoom all derive from the bounds, so they follow the final
    // transform.
    SliderFromModel();
    RebuildFloorPlane();
    FitView();
    Redraw();
    return true;
}

void ui3dModelOrientateDialog::RotateViewMode()
{
    m_rotateView = true;
    m_mouseMode = 0;
    // Pending sizes are dropped before UpdateData, which then refills the edits from the model's
    // bounds.
    m_sizesEdited = false;
    if (HasWindow())
        UpdateData(false);
    UpdateControls();
}

void ui3dModelOrientateDialog::OnOrientationRadio(int orientation)
{
    if (m_perspective)
        return;
    SetOrientation(orientation, 0);
    RotateViewMode();
}

void ui3dModelOrientateDialog::OnTurnButton(double angle)
{
    if (m_perspective)
        return;
    // Back to the orientation alone first, so that the turn replaces any before it.
    SetOrientation(m_orientation, 0);
    RotateViewMode();
    // Pressing 90 on a model already turned by 90 and then dragged passes through angle 0 above,
    // so this call sees a change and rebuilds M; the drag is gone and the turn is 90, not 180.
    if (angle != 0) {
        SetOrientation(m_orientation, angle);
        UpdateData(false);
    }
}

void ui3dModelOrientateDialog::OnSizeChanged(int controlId)
{
    // Ignores the changes the form makes itself while it fills, trims or rescales the edits.
    if (m_sizeGuard)
        return;
    m_sizesEdited = true;
    utControlText edit(Window(), controlId);
    bool blanks = false;
    bool valid = false;
    const double value = ReadEditValue(edit, &blanks, &valid);
    // Reads the box straight from the window, so the member is current without a full UpdateData.
    m_keepProportions = Window().GetCheck(KeepProportions) == 1;
    if (valid && std::isfinite(value) && value > 0) {
        // The two other edits follow the typed one. The typed edit is not rewritten, so the user's
        // text is not replaced in the middle of typing.
        if (m_keepProportions) {
            const int axis = controlId == Width ? 0 : controlId == Height ? 1 : 2;
            double sizes[3] = {ReadField(Window(), Width), ReadField(Window(), Height), ReadField(Window(), Depth)};
            sizes[axis] = value;
            if (ModelPlacement::ProportionalSizes(Bounds(), ModelPlacement::SizeAxis(axis), sizes)) {
                uiFlagScope guard(m_sizeGuard);
                for (int other = 0; other < 3; ++other)
                    if (other != axis)
                        WriteField(Window(), kSizeEdits[other], sizes[other]);
            }
        }
        // Blanks in the text apply the sizes without Enter. Trimming them changes the edit again,
        // hence the guard, whose inner scope ends before ApplySizes runs.
        if (blanks) {
            {
                uiFlagScope guard(m_sizeGuard);
                TrimEditText(edit, true);
            }
            ApplySizes();
        }
    }
    UpdateControls();
}

// Also called when the top-height edit loses focus, so leaving the field works like Enter there.
bool ui3dModelOrientateDialog::OnEnter(int controlId)
{
    if (controlId == Width || controlId == Height || controlId == Depth) {
        ApplySizes();
        return true;
    }
    if (controlId == TopHeightEdit) {
        // The height is applied only if something was typed since the last time, so passing
        // through the field does not move the model. The guard covers the rewrite of this same
        // edit by SetTopHeight.
        if (m_zEditPending && !m_zEditGuard) {
            uiFlagScope guard(m_zEditGuard);
            m_zEditPending = false;
            const double t = ReadField(Window(), TopHeightEdit);
            if (std::isfinite(t))
                SetTopHeight(t);
        }
        return true;
    }
    return false;
}

void ui3dModelOrientateDialog::ApplySizes()
{
    if (m_sizesEdited && !m_perspective) {
        UpdateData(true);
        // A size of zero or less is not applied, except along an axis the model has no extent on
        // (a plate's depth), which keeps its zero whatever is typed: the scaling leaves it alone.
        const geBox3 b = Bounds();
        const double sizes[3] = {m_width, m_height, m_depth};
        const double extents[3] = {b.sizeX(), b.sizeY(), b.sizeZ()};
        bool usable = !b.isUnset();
        // For a plate of 100 x 50 x 0, sizes 200 x 100 x 0 pass, while 0 x 50 x 0 is refused
        // because the width has an extent.
        for (int i = 0; i < 3; ++i)
            usable = usable && std::isfinite(sizes[i]) && (sizes[i] > 0 || (extents[i] <= 0 && sizes[i] >= 0));
        if (usable) {
            ChangeMatrix(ModelPlacement::SizeScaling(Bounds(), m_width, m_height, m_depth));
            RebuildFloorPlane();
            Redraw();
            TopHeightTexts();
            // Scaling also changes how high the model sits, so the slider's fraction is applied
            // again to the new bounds: a slider at 50 asks for 0.5.
            SetDepthFraction(1.0 - Window().GetPos(DepthSlider) / 100.0);
        }
    }
    // Reached for refused sizes too: with the flag cleared, UpdateData replaces the typed values
    // by the model's real ones.
    m_sizesEdited = false;
    UpdateData(false);
    UpdateControls();
}

void ui3dModelOrientateDialog::OnUnitFactor()
{
    UpdateData(true);
    // The state goes in as a value and comes back through the last argument, so successive presses
    // step through a cycle of factors.
    const double factor = ModelPlacement::UnitButtonFactor(m_unitFactorState, m_formMetric, m_unitFactorState);
    {
        uiFlagScope guard(m_sizeGuard);
        WriteField(Window(), Width, m_width * factor);
        WriteField(Window(), Height, m_height * factor);
        WriteField(Window(), Depth, m_depth * factor);
    }
    // Set by hand because the guard above kept OnSizeChanged from doing it; without it ApplySizes
    // would skip the scaling and put the old sizes back.
    m_sizesEdited = true;
    ApplySizes();
    FitView();
}

// Changes what the numbers mean, not the numbers: the model keeps its vertices, and MakeRelief
// converts if the form's unit differs from the job's.
void ui3dModelOrientateDialog::OnUnits(bool metric)
{
    m_formMetric = metric;
    UnitTexts();
    UpdateControls();
}

void ui3dModelOrientateDialog::SetDepthFraction(double fraction)
{
    double shift = 0;
    // Without a usable shift the model, the texts and the picture stay as they are.
    if (!ModelPlacement::DepthShift(Bounds(), fraction, shift))
        return;
    ChangeMatrix(geMatrix4::translation({0, 0, -shift}));
    Redraw();
    TopHeightTexts();
}

void ui3dModelOrientateDialog::SetTopHeight(double height)
{
    const geBox3 b = Bounds();
    if (b.isUnset() || !std::isfinite(height))
        return;
    // Moves the model by the difference between the wanted and the present top: with the top at 12
    // and 2 asked for, the shift is -10.
    ChangeMatrix(geMatrix4::translation({0, 0, -(b.max.z - height)}));
    Redraw();
    TopHeightTexts();
    SliderFromModel();
}

void ui3dModelOrientateDialog::OnTopHeightChanged()
{
    if (m_zEditGuard)
        return;
    // A trailing blank applies the height at once. Otherwise it is marked as pending until Enter
    // or the loss of focus, so half-typed numbers do not move the model.
    if (EndsInBlank(Window().GetControlText(TopHeightEdit))) {
        uiFlagScope guard(m_zEditGuard);
        m_zEditPending = false;
        const double t = ReadField(Window(), TopHeightEdit);
        if (std::isfinite(t))
            SetTopHeight(t);
    } else {
        m_zEditPending = true;
    }
}

// The slider runs against the fraction: position 0 gives 1, 25 gives 0.75 and 100 gives 0.
void ui3dModelOrientateDialog::OnDepthSlider() { SetDepthFraction(1.0 - Window().GetPos(DepthSlider) / 100.0); }

void ui3dModelOrientateDialog::SliderFromModel()
{
    // Placement steps can run before the window exists; there is then no slider to set.
    if (!HasWindow())
        return;
    Window().SetPos(DepthSlider, ModelPlacement::DepthSliderPosition(Bounds()));
    TopHeightTexts();
}

void ui3dModelOrientateDialog::TopHeightTexts()
{
    if (!HasWindow())
        return;
    const double t = ModelPlacement::TopHeight(Bounds());
    char text[64];
    // Three decimals for a metric job and four for an inch one, by the job's unit and not the
    // form's.
    std::snprintf(text, sizeof text, IsMetric() ? "%4.3f" : "%4.4f", t);
    Window().SetControlText(TopHeightText, text);
    // Keeps this write from being taken for a typed height, which would move the model again.
    uiFlagScope guard(m_zEditGuard);
    WriteField(Window(), TopHeightEdit, t);
}

void ui3dModelOrientateDialog::OnCentreModel()
{
    const geBox3 b = Bounds();
    if (b.isUnset())
        return;
    const gePoint3 c = b.centre();
    // A box from 10 to 30 in X has its centre at 20 and is moved by -20. The move is not recorded
    // in m_placement, so SetOrientation does not discard it.
    m_model->Transform(geMatrix4::translation({-c.x, -c.y, -c.z}), true);
    RebuildFloorPlane();
    FitView();
    Redraw();
    UpdateData(false);
    UpdateControls();
    SetDepthFraction(0.5);
    SliderFromModel();
}

void ui3dModelOrientateDialog::OnTwoSides()
{
    // The box must be read first, because UpdateControls enables the cut option from m_twoSides.
    UpdateData(true);
    UpdateControls();
}

// -- Perspective.

void ui3dModelOrientateDialog::OnPerspectiveBox()
{
    const bool ticked = Window().GetCheck(Perspective) == 1;
    // Compares the box with the current state, so a repeated notification neither takes a second
    // snapshot nor undoes twice.
    if (ticked && !m_perspective) {
        m_perspective = true;
        m_perspectiveBox.reset();
        m_focal = 0;
        // The vertices are kept before any distortion; a later snapshot would make the distorted
        // shape the one to return to.
        m_undistorted = ModelPlacement::SnapshotVertices(*m_model);
        Window().SetPos(PerspectiveSlider, 0);
        // The mouse goes back to turning the view, so a drag cannot turn the distorted model.
        m_rotateView = true;
        m_mouseMode = 0;
        UpdateData(false);
        UpdateControls();
        if (m_view)
            m_view->OnViewTop();
        ApplyPerspective(0);
    } else if (!ticked && m_perspective) {
        // Has to come before m_perspective is cleared, since ApplyPerspective returns at once
        // without it, and before m_undistorted is emptied.
        ApplyPerspective(0, true);
        m_perspective = false;
        m_perspectiveBox.reset();
        m_focal = 0;
        m_undistorted.clear();
        Window().SetPos(PerspectiveSlider, 0);
        UpdateData(false);
        UpdateControls();
        Redraw();
    }
}

void ui3dModelOrientateDialog::OnPerspectiveSlider()
{
    if (!m_perspective)
        return;
    const int position = Window().GetPos(PerspectiveSlider);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", std::clamp(position, 0, 100));
    Window().SetControlText(PerspectiveValue, text);
    ApplyPerspective(ModelPlacement::PerspectiveAmount(position));
}

void ui3dModelOrientateDialog::ApplyPerspective(double amount, bool undoOnly)
{
    if (!m_perspective)
        return;
    // An amount that is not a finite number counts as no perspective.
    amount = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    // The last distortion taken back from the vertices kept when the perspective was ticked:
    // working it back through the eye's divisions loses the lowest vertices once they reach it.
    if (!m_perspectiveBox.isUnset())
        ModelPlacement::RestoreVertices(*m_model, m_undistorted);
    m_perspectiveBox.reset();
    if (undoOnly) {
        m_focal = 0;
        Redraw();
        return;
    }
    const geBox3 s = Bounds();
    m_focal = ModelPlacement::FocalDistance(s, amount);
    // If nothing was distorted, the box stays unset and the focal distance is 0, so the next call
    // has nothing to restore.
    if (ModelPlacement::DistortPerspective(*m_model, s, m_focal))
        m_perspectiveBox = Bounds();
    else
        m_focal = 0;
    Redraw();
    UpdateData(false);
}

// -- The scene.

void ui3dModelOrientateDialog::RebuildFloorPlane()
{
    geBox3 b = Bounds();
    // The scene holds a plain pointer to the plane, so it is taken out before the plane is freed.
    if (m_floor)
        m_scene.Remove(m_floor.get(), false);
    m_floor.reset();
    if (b.isUnset())
        return;
    const double diagonal = std::sqrt(b.sizeX() * b.sizeX() + b.sizeY() * b.sizeY() + b.sizeZ() * b.sizeZ());
    if (!std::isfinite(diagonal))
        return;
    // The margin grows with the model: for 30 x 40 x 0 the diagonal is 50 and the box is inflated
    // by 2.5.
    b.inflate(0.05 * diagonal);
    // X and Y come from the model but Z is fixed at zero, so the plane marks the zero level
    // however high or deep the model sits.
    const geBox3 box({b.min.x, b.min.y, 0}, {b.max.x, b.max.y, 0.0001});
    m_floor = std::make_unique<k3dPlane>(box, 2, true, kFloorColour, kFloorOpacity);
    m_floor->SetVisible(true);
    m_scene.Add(m_floor.get(), false, false);
}

void ui3dModelOrientateDialog::Redraw() { m_scene.Redraw(); }

void ui3dModelOrientateDialog::FitView()
{
    if (m_view)
        m_view->OnZoomAll();
}

// -- The trackball.

bool ui3dModelOrientateDialog::OnViewButtonDown(k3dIGraphicsView* view, int x, int y)
{
    // Stops a mouse event that arrives while another is still being handled.
    uiFlagScope guard(m_mouseGuard);
    if (!guard.Entered())
        return false;
    // Returning false leaves the drag to the view, which turns the camera; with no trackball, the
    // move and release handlers decline too.
    if (m_rotateView) {
        m_trackball.reset();
        m_drag = geMatrix4::identity();
        return false;
    }
    m_dragging = true;
    m_trackball = std::make_unique<CBallController>(0.8f);
    // Modes 2, 3 and 4 become axes 0, 1 and 2; mode 1 turns freely.
    if (m_mouseMode >= 2) {
        m_trackball->SetConstraintMode(CBallController::ObjectAxes);
        m_trackball->SetConstraintAxis(m_mouseMode - 2);
    }
    m_trackball->Resize({0, 0, view ? view->GetWidth() : 0, view ? view->GetHeight() : 0});
    m_trackball->BeginDrag({x, y});
    m_drag = geMatrix4::identity();
    return true;
}

bool ui3dModelOrientateDialog::OnViewMouseMove(k3dIGraphicsView*, int x, int y)
{
    uiFlagScope guard(m_mouseGuard);
    if (!guard.Entered() || !m_trackball)
        return false;
    // The controller gets the view's current model-view matrix before the drag is worked out,
    // converted from double to float.
    if (m_view) {
        double frame[16];
        m_view->GetModelView().getColumnMajor(frame);
        float f[16];
        for (int i = 0; i < 16; ++i)
            f[i] = float(frame[i]);
        m_trackball->SetFrameMatrix(f);
    }
    m_trackball->Drag({x, y});
    // m_drag holds the whole turn since the button went down, so the previous one is undone before
    // the new one is applied. After 10 degrees and then 15 the model stands at 15, not 25.
    // m_placement takes the same two steps to keep matching the vertices.
    const geMatrix4 undo = m_drag.inverse();
    m_model->Transform(undo, false);
    m_placement = undo * m_placement;
    float rotation[16];
    m_trackball->GetMatrix(rotation);
    m_drag = geMatrix4(rotation, true).inverse();
    m_model->Transform(m_drag, true);
    m_placement = m_drag * m_placement;
    Redraw();
    return true;
}

bool ui3dModelOrientateDialog::OnViewButtonUp(k3dIGraphicsView*, int, int)
{
    uiFlagScope guard(m_mouseGuard);
    if (!guard.Entered() || !m_trackball)
        return false;
    m_trackball.reset();
    m_dragging = false;
    // Forgets the record of the drag, not the turn itself, which stays in m_placement.
    m_drag = geMatrix4::identity();
    // The floor is left alone during the drag and fitted to the turned bounds here; the sizes
    // shown below change for the same reason.
    RebuildFloorPlane();
    Redraw();
    if (HasWindow()) {
        UpdateData(false);
        UpdateControls();
    }
    return true;
}

// -- The reliefs.

std::unique_ptr<cmMeshModel> ui3dModelOrientateDialog::MakeRelief(int cellBudget, bool centre, utProgressBar* progress)
{
    ModelRelief::FlatOptions options;
    options.cellBudget = cellBudget;
    // Two sides force the cut, so that the top and the turned-over bottom are each rendered from
    // zero up.
    options.cutBelowZero = m_cutBelowZero || m_twoSides;
    const bool jobMetric = IsMetric();
    // Converts when the form's unit differs from the job's, towards the job's: an inch model in a
    // metric job goes to millimetres.
    options.convertUnits = m_formMetric != jobMetric;
    options.toMillimetres = jobMetric;
    options.centre = centre;
    if (centre && m_document)
        m_document->GetMaterialExtents(options.material);
    return ModelRelief::MakeFlat(*m_model, options, progress);
}

std::unique_ptr<cmMeshModel> ui3dModelOrientateDialog::MakeWrappedRelief(KorvaneCadDoc* document, bool centre,
                                                                         utProgressBar* progress)
{
    // Returns null when the job is not wrapped or has no composite relief, and OnOK then renders
    // flat instead.
    if (!document || !document->IsWrappedCylinderAlongX() || !document->GetModelManager())
        return nullptr;
    const rlfDrawableRelief* composite = document->GetModelManager()->GetCompositeRelief();
    if (!composite)
        return nullptr;
    ModelRelief::WrappedOptions options;
    options.alongX = document->GetParameters().GetBool("luaWrappedCylinderAlongXAxis", true, false);
    const mcMaterialBlock* block = GetJobMaterialBlock();
    options.radius = block ? block->Thickness() : 0.0;
    // Cell size, columns and rows are taken from the composite relief, so the wrapped relief is
    // worked out on the job's own grid.
    options.cellSize = composite->GetPixelSize();
    options.compositeColumns = composite->GetColumns();
    options.compositeRows = composite->GetRows();
    options.metricJob = IsMetric();
    options.centre = centre;
    document->GetMaterialExtents(options.material);
    return ModelRelief::MakeWrapped(*m_model, options, progress);
}

bool ui3dModelOrientateDialog::AddComponent(std::unique_ptr<cmMeshModel> relief, const std::string& name, bool select)
{
    // Relies on OnOK having checked the document and its model manager.
    KorvaneModelManager* models = m_document->GetModelManager();
    cmInstanceNode* node =
        models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false, nullptr, true, false);
    // On failure nothing is recorded for undo and the document is not marked as modified.
    if (!node)
        return false;
    node->SetParameterText("Imported3dModel", m_path);
    if (!select)
        m_document->ClearSelection();
    m_document->AddUndoState(std::make_unique<umComponentCreate>(int(kUndoName), node, false));
    m_document->SetModifiedFlag(true);
    return true;
}

void ui3dModelOrientateDialog::OnOK()
{
    UpdateData(true);
    if (!m_document || !m_document->GetModelManager())
        return;
    // Answering No goes on with the model at its present size and leaves the typed sizes out.
    if (m_sizesEdited && ShowMessageId(TextSizesNotApplied, kQuestionStyle) == IDYES)
        ApplySizes();
    bool two = false;
    bool wrapped = false;
    std::unique_ptr<cmMeshModel> relief;
    if (m_document->IsWrappedCylinderAlongX()) {
        if (ShowMessageId(TextImportWrapped, kQuestionStyle) == IDYES) {
            const mcMaterialBlock* block = GetJobMaterialBlock();
            // A wrapped import needs the block's Z origin at the bottom; otherwise the user is
            // told and the form stays open with nothing changed.
            if (!block || block->GetZOrigin() != mcMaterialBlock::ZBottom) {
                ShowMessageId(TextWrappedZOrigin, kInformationStyle);
                return;
            }
            relief = MakeWrappedRelief(m_document, true, nullptr);
            wrapped = true;
        }
    } else {
        two = m_twoSides;
    }
    // Nothing is pushed until a relief is certain: a model that renders nothing leaves the job
    // and the form as they were, and says so.
    if (!relief) {
        relief = MakeRelief(kFlatCellBudget, true, nullptr);
        wrapped = false;
    }
    if (!HoldsComponent(relief.get())) {
        ShowMessage(mcFormatText(LoadStringId(TextNoRelief), {m_path}), kInformationStyle);
        return;
    }
    const bool named = m_twoSides && !wrapped;
    // Opens the batch that the matching state with false closes after the loop. A return added in
    // between would leave it open and break the single undo step.
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(int(kUndoName), true));
    bool first = true;
    // The first pass adds the relief made above. With two sides the model is then turned over on
    // top of its current placement and rendered again, and the second pass stops at the break. A
    // null second relief ends the loop with one component.
    while (relief) {
        std::string name = m_model->GetName();
        if (named)
            name += LoadStringId(first ? TextTopSuffix : TextBottomSuffix);
        AddComponent(std::move(relief), name, !named);
        if (!two)
            break;
        two = false;
        first = false;
        ChangeMatrix(ModelPlacement::OrientationMatrix(1));
        relief = MakeRelief(kFlatCellBudget, true, nullptr);
    }
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(int(kUndoName), false));
    Close();
}

// No undo state is added before OnOK, so cancelling has nothing in the job to take back.
void ui3dModelOrientateDialog::OnCancel() { Close(); }

void ui3dModelOrientateDialog::Close()
{
    // Set while the form still exists, since the call below may end its life.
    m_closed = true;
    // Removing the form deletes it: nothing of it is touched after.
    CloseModellingForm(*this, m_document);
}
