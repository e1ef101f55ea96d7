/*
 * Lets the user pick one factor for the model's heights by slider, by percentage or through a
 * modal height dialog. Each input ends in m_scale, which the preview hands to the model manager as
 * a Z multiplier while the job's own heights stay as they are. Apply then writes the factor into
 * the edit relief and the component nodes, puts the multiplier back to 1 and rebuilds the
 * composite. m_busy keeps the form's own writes to its controls from coming back as user input.
 * The height dialog turns a wanted height into a factor and drives the same calls on the form.
 */
#include "forms/modelling/uiScaleModelDialog.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/KorvaneApp.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utEditValue.h"
#include "platform/MessageBox.h"

namespace {

using Dlg = uiScaleModelDialog;

// Bounds both the extent and the height of the top in IsFlatAtZero.
constexpr double kFlat = 0.00001;
// The typed height must differ from the current one by more than this.
constexpr double kHeightChange = 0.001;

void WriteWithUnits(utIDialogWindow& window, int id, double value)
{
    utControlText text(window, id);
    WriteEditValueWithUnits(text, value, IsMetric(), -1, true);
}

} // namespace

// Two straight lines meet at position 50, so that the unscaled model sits in the middle: 25 gives
// 0.55, 50 gives 1.0 and 75 gives 3.0. The position is not clamped here; the slider's range of 0
// to 100 does that.
double ScaleFromSliderPosition(int position)
{
    if (position <= 50)
        return 0.1 + 0.9 * position / 50.0;
    return 1.0 + 4.0 * (position - 50) / 50.0;
}

// The result is cut to a whole position, so the way back is not exact: 2.5 gives 50 + 18 = 68, and
// position 68 reads as 2.44. Callers therefore keep the scale itself in m_scale.
int SliderPositionFromScale(double scale)
{
    // Written as a negated test so that a scale that is not a number also lands at 0 instead of
    // reaching the casts below.
    if (!(scale >= 0.1))
        return 0;
    if (scale <= 1.0)
        return static_cast<int>((scale - 0.1) / 0.9 * 50.0);
    if (scale <= 5.0)
        return 50 + static_cast<int>(12.5 * (scale - 1.0));
    return 100;
}

// With a height of 10, a typed 10.0005 is refused and 10.01 accepted. A typed value that is not a
// number fails the first comparison.
bool CanSetModelHeight(double typed, double height)
{
    return typed > 0 && height > 0 && std::fabs(typed - height) > kHeightChange;
}

// A plate lying level at 5 has no extent but is not flat at zero, because scaling still moves it;
// only a range such as 0 to 0 leaves nothing to scale.
bool IsFlatAtZero(double lowest, double highest)
{
    return std::fabs(highest - lowest) < kFlat && std::fabs(highest) < kFlat;
}

// -- The scale form.

uiScaleModelDialog::uiScaleModelDialog(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiScaleModelDialog");
    SetClearToolbox(true);
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(Slider, utNotify::Scroll, [this] { OnSliderMoved(false); });
    MapCommand(Slider, utNotify::SliderStep, [this] { OnSliderMoved(true); });
    // Plain scrolling only updates the numbers; the composite is rebuilt once here, when the
    // slider is let go.
    MapCommand(Slider, utNotify::SliderReleased, [this] {
        m_scale = ScaleFromSliderPosition(Window().GetPos(Slider));
        UpdateControls();
        Preview();
    });
    MapCommand(ScalePercent, utNotify::EditChange, [this] { OnEditChanged(); });
    MapCommand(HeightButton, [this] { OpenHeightDialog(); });
    MapCommand(Ok, [this] { OnOk(); });
    MapCommand(Cancel, [this] { OnCancelButton(); });
}

uiScaleModelDialog::~uiScaleModelDialog()
{
    // However the form goes (the toolbox may replace it), the display shows the job's heights.
    ResetZMultiplier();
}

KorvaneModelManager* uiScaleModelDialog::Models() const { return m_document ? m_document->GetModelManager() : nullptr; }

// Does nothing once the multiplier is 1, so the close path and the destructor may both call it and
// only the first pays for a rebuild.
void uiScaleModelDialog::ResetZMultiplier()
{
    KorvaneModelManager* models = Models();
    if (!models || models->GetZMultiplier() == 1.0f)
        return;
    models->SetZMultiplier(1.0f);
    models->UpdateCompositeModel(false, false);
    m_document->InvalidateCadView(true);
}

bool uiScaleModelDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // The range must be set before Initialise places the slider at 50.
    Window().SetRange(Slider, 0, 100);
    return Initialise();
}

// Also run by the height dialog after Apply, to read the new heights and start from factor 1
// again. Without that, a later OK would multiply the heights a second time.
bool uiScaleModelDialog::Initialise()
{
    m_scale = 1.0;
    if (HasWindow()) {
        WriteFieldOneDecimal(Window(), ScalePercent, 100.0);
        Window().SetPos(Slider, SliderPositionFromScale(1.0));
    }
    // Cleared first, so that without an active component, or with a transparent composite, the
    // controls end up disabled.
    m_compositeHasRange = m_componentsHaveRange = false;
    KorvaneModelManager* models = Models();
    if (models && models->GetActiveComponentModel()) {
        float low = 0, high = 0;
        // The range read here only decides whether Apply touches the component nodes; the heights
        // on show come from the composite below.
        m_componentsHaveRange = !models->GetRoot().IsEmpty() && models->GetCompositeZRange(low, high, false);
        if (m_componentsHaveRange && IsFlatAtZero(low, high))
            m_componentsHaveRange = false;
        rlfDrawableRelief* composite = models->GetCompositeRelief();
        if (composite && !composite->IsTransparent() && composite->GetMinMaxZ(m_lowest, m_highest))
            m_compositeHasRange = !IsFlatAtZero(m_lowest, m_highest);
    }
    UpdateControls();
    return true;
}

// The stored range stays unscaled and the factor is applied on the way out: 2 to 12 at 1.5 shows
// lowest 3, highest 18 and range 15.
void uiScaleModelDialog::WriteHeights()
{
    utIDialogWindow& window = Window();
    if (!m_compositeHasRange) {
        for (int id : {Range, Highest, Lowest})
            window.SetControlText(id, " ");
        return;
    }
    WriteWithUnits(window, Range, (double(m_highest) - m_lowest) * m_scale);
    WriteWithUnits(window, Highest, m_highest * m_scale);
    WriteWithUnits(window, Lowest, m_lowest * m_scale);
}

bool uiScaleModelDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    WriteHeights();
    utIDialogWindow& window = Window();
    // Cancel is missing from this list on purpose of use: a form with nothing to scale can still
    // be closed.
    for (int id : {CaptionRange, CaptionHighest, CaptionLowest, Range, Highest, Lowest, Heading, ScalePercent, Slider,
                   HeightButton, CaptionScale, Ok})
        window.EnableControl(id, m_compositeHasRange);
    for (int id : kCaptions)
        window.EnableControl(id, m_compositeHasRange);
    return true;
}

// A factor beyond the slider's reach is kept as it is: 7 puts the slider at 100 but the edit shows
// 700 and m_scale stays 7.
void uiScaleModelDialog::SetScale(double scale)
{
    m_scale = scale;
    if (HasWindow()) {
        utWorkingFlag busy(&m_busy);
        Window().SetPos(Slider, SliderPositionFromScale(scale));
        WriteFieldOneDecimal(Window(), ScalePercent, scale * 100.0);
    }
    Preview();
    UpdateControls();
}

void uiScaleModelDialog::Preview()
{
    KorvaneModelManager* models = Models();
    if (!models)
        return;
    models->SetZMultiplier(static_cast<float>(m_scale));
    // Held over the rebuild so that an edit or slider notice arriving meanwhile is dropped.
    utWorkingFlag busy(&m_busy);
    models->UpdateCompositeModel(false, false);
    m_document->InvalidateCadView(true);
}

void uiScaleModelDialog::OnEditChanged()
{
    if (m_busy)
        return;
    const utControlText text(Window(), ScalePercent);
    bool valid = false;
    const double value = ReadEditValue(text, nullptr, &valid);
    Window().SetPos(Slider, SliderPositionFromScale(value / 100.0));
    if (valid) {
        {
            // Trimming rewrites the edit, and the change notice from that must not start this
            // method again.
            utWorkingFlag busy(&m_busy);
            utControlText edit(Window(), ScalePercent);
            TrimEditText(edit, true);
        }
        // Typed scales outside 0 to 10000 % move the slider but keep the scale.
        if (value > 0 && value < 10000) {
            m_scale = value / 100.0;
            Preview();
        }
    }
    UpdateControls();
}

void uiScaleModelDialog::OnSliderMoved(bool preview)
{
    if (m_busy)
        return;
    utWorkingFlag busy(&m_busy);
    m_scale = ScaleFromSliderPosition(Window().GetPos(Slider));
    WriteFieldOneDecimal(Window(), ScalePercent, m_scale * 100.0);
    UpdateControls();
    if (preview)
        Preview();
}

void uiScaleModelDialog::Apply()
{
    KorvaneModelManager* models = Models();
    cmMeshModel* edit = models ? models->GetActiveComponentModel() : nullptr;
    // Leaves before the undo batch is opened, so a factor of 1 adds nothing to the history.
    if (!edit || m_scale == 1.0)
        return;
    const float scale = static_cast<float>(m_scale);
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    if (!edit->IsTransparent())
        edit->Multiply(scale);
    if (m_componentsHaveRange) {
        std::vector<GUID> ids;
        models->GetChildIds(ids, GUID::Null());
        std::vector<cmObjectNode*> nodes;
        for (const GUID& id : ids)
            if (cmObjectNode* node = models->FindNodeById(id))
                nodes.push_back(node);
        // Made before the loop below, while the nodes still hold their old scale and offset.
        m_document->AddUndoState(std::make_unique<umComponentPropertyChange>(kUndoComponents, nodes, kZValues));
        for (cmObjectNode* node : nodes) {
            // Scale and offset take the same factor, 2 and 3 becoming 3 and 4.5 at 1.5, so that
            // parts keep their proportions in height and do not only grow in place.
            node->SetZScale(node->GetZScale() * scale);
            node->SetZOffset(node->GetZOffset() * scale);
        }
    }
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    // The heights are real now: shown unscaled, the composite holds them once.
    models->SetZMultiplier(1.0f);
    models->UpdateCompositeModel(false, false);
    m_document->InvalidateCadView(true);
    if (k3dIDocumentView* view = m_document->Get3dView())
        view->OnZoomAll();
}

void uiScaleModelDialog::OnOk()
{
    if (m_scale != 1.0)
        Apply();
    OnCancelButton();
}

void uiScaleModelDialog::OnCancelButton()
{
    ResetZMultiplier();
    // Copied out first, so that nothing has to be read from the form once closing has begun.
    KorvaneCadDoc* document = m_document;
    CloseDrawingForm(*this, document);
}

// Hands over the unscaled height, because the dialog multiplies by the form's scale itself when it
// shows the value.
void uiScaleModelDialog::OpenHeightDialog()
{
    uiModelHeightDialog dialog(this, GetModelHeight());
    GetAppShell().RunModalDialog(dialog);
}

// -- The model height dialog.

uiModelHeightDialog::uiModelHeightDialog(uiScaleModelDialog* form, double height)
    : utTaskPanelDlg(kTemplateId), m_form(form), m_height(height)
{
    DeclareFormClass("uiModelHeightDialog");
    MapCommand(Set, [this] { OnSet(); });
    MapCommand(NewHeight, utNotify::EditChange,
               [this] { Window().EnableControl(Set, CanSetModelHeight(Typed(), m_height)); });
    MapCommand(Close, [this] { Window().EndDialog(IDCANCEL); });
}

bool uiModelHeightDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    Window().SetControlText(Units, GetUnitsName());
    Window().EnableControl(Set, false);
    ShowCurrentHeight();
    return true;
}

double uiModelHeightDialog::Typed() const
{
    const utControlText text(Window(), NewHeight);
    return ReadEditValue(text);
}

// Shows the height as previewed: 10 at a form scale of 1.5 reads 15. After OnSet the form is back
// at scale 1 and m_height is the typed value, so the same product still holds.
void uiModelHeightDialog::ShowCurrentHeight()
{
    const double f = m_form ? m_form->GetScale() : 1.0;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, IsMetric() ? "%4.3f %s" : "%4.4f %s", f * m_height, GetUnitsName().c_str());
    Window().SetControlText(Current, buffer);
    WriteField(Window(), NewHeight, f * m_height);
}

void uiModelHeightDialog::OnSet()
{
    const double typed = Typed();
    if (!(typed > 0) || !(m_height > 0))
        return;
    // Taken against the unscaled height, since SetScale replaces a previewed factor instead of
    // adding to it: 20 typed over 10 gives 2, whatever the preview was.
    const double factor = typed / m_height;
    if (m_form) {
        // The order matters: Apply commits the scale that SetScale stored, and Initialise then
        // reads the result and clears the factor.
        m_form->SetScale(factor);
        m_form->Apply();
        m_form->Initialise();
        m_height = typed;
    } else {
        m_height *= factor;
    }
    ShowCurrentHeight();
    Window().EnableControl(Set, false);
}
