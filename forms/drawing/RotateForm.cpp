/*
 * Rotates the selected objects by a typed angle about a centre that comes from the selection's
 * box, the typed fields or the select tool's rotation handle. The radios, the centre fields and
 * the handle show the same point, and a change to one is passed on to the others. m_echo marks the
 * form's own writes and handle moves, so that their notifications are not taken for user input.
 * The centre mode and the depth counter are shared by all rotate forms. Rotate() settles the
 * centre last, preferring the handle's position to the one held by the form.
 */
#include "forms/drawing/RotateForm.h"

#include <cctype>
#include <cmath>
#include <string>

#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utMessages.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// The depth of the selection-changed handler of every rotate form.
int g_changing = 0;

// The message box flags of the cannot-rotate note (information).
constexpr unsigned kInformationBox = 128;
// Rotations smaller than this (degrees) are none.
constexpr double kNegligibleAngle = 0.0001;
// The selection's kind of transform the filter tests.
constexpr uint32_t kRotationMask = 2;

// The position in this array is the centre mode: the box anchors come first and the free point
// last, so the order must agree with kOtherPoint and with the anchors BoxAnchorPoint expects.
constexpr int kCentreRadios[] = {1090, 1091, 1092, 1093, 1094, RotateForm::OtherPointRadio};
constexpr int kEnabledWithSelection[] = {RotateForm::CentreCaption,
                                         1090,
                                         1091,
                                         1092,
                                         1093,
                                         1094,
                                         RotateForm::OtherPointRadio,
                                         RotateForm::AngleCaption,
                                         RotateForm::Angle,
                                         RotateForm::CentreX,
                                         RotateForm::CentreY};

bool EndsInBlank(const std::string& text)
{
    // The cast matters: isspace is undefined for a negative char.
    return !text.empty() && std::isspace(static_cast<unsigned char>(text.back()));
}

bool IsBlank(const std::string& text)
{
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void WriteMillimetres(utIDialogWindow& window, int id, double value)
{
    utControlText text(window, id);
    WriteEditValue(text, value, true, -1);
}

} // namespace

// Static, so the mode outlives a form: the next one opens with the last choice, and the first one
// with the free point.
int& RotateForm::CentreMode()
{
    static int mode = kOtherPoint;
    return mode;
}

RotateForm::RotateForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("RotateForm");
    StartDrawingForm(*this, document, 1, this);
    MapCommand(ApplyButton, [this] { Rotate(); });
    for (int id : kCentreRadios)
        MapCommand(id, [this] { ChooseCentre(); });
    for (int id : {CentreX, CentreY}) {
        MapCommand(id, utNotify::EditChange, [this, id] { OnCentreTyped(id, false); });
        MapCommand(id, utNotify::KillFocus, [this, id] { OnCentreTyped(id, true); });
    }
    MapCommand(CloseButton, [this] {
        // Uses the form's members, so it comes before the form is closed.
        SetShowsCentre(false);
        CloseDrawingForm(*this, m_document);
    });
}

RotateForm::~RotateForm() { kcSelectionMonitor::Detach(); }

void RotateForm::SetShowsCentre(bool shown)
{
    // Does nothing when there is no document or another kind of tool is active.
    if (auto* select = m_document ? dynamic_cast<kcViewSelectTool*>(m_document->GetActiveTool()) : nullptr)
        select->SetCentreShownByForm(shown);
}

bool RotateForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    UpdateData(false);
    UpdateControls();
    // Written under m_echo, so setting the starting angle does not pass for typing.
    m_echo.WriteFields([this] { WriteField(Window(), Angle, 0.0); });
    ShowInitialCentre();
    if (m_document)
        m_document->AddRotationHandleMonitor(this);
    return true;
}

void RotateForm::DoDataExchange(utDataExchange& dx)
{
    // While the form fills its own fields, an exchange could pair a new X with an old Y, so it is
    // skipped.
    if (m_echo.IsWritingFields())
        return;
    utIDialogWindow& window = Window();
    int mode = CentreMode();
    dx.Radio(
        {kCentreRadios[0], kCentreRadios[1], kCentreRadios[2], kCentreRadios[3], kCentreRadios[4], kCentreRadios[5]},
        mode);
    if (!dx.IsSaving()) {
        // Loading takes over the handle's position but leaves the centre fields alone; ShowCentre
        // writes those.
        if (m_document && !m_document->GetSelectToolAnchor().isUnset())
            m_centre = m_document->GetSelectToolAnchor();
        return;
    }
    if (mode >= 0)
        CentreMode() = mode;
    // During these events the mode is still stored, but the fields are not read back and the
    // handle is not moved.
    if (m_handlingSelectionChange || m_handlingTransform)
        return;
    const bool other = CentreMode() == kOtherPoint;
    window.EnableControl(CentreX, other);
    window.EnableControl(CentreY, other);
    if (!other)
        return;
    // Read into a local, so m_centre keeps its value unless both fields are readable.
    gePoint2 typed;
    if (!ReadTransformField(window, CentreX, typed.x) || !ReadTransformField(window, CentreY, typed.y))
        return;
    m_centre = typed;
    if (m_document) {
        m_echo.MoveHandle(m_document, m_centre);
        m_document->InvalidateCadView(true);
    }
}

bool RotateForm::UpdateControls()
{
    // Without a selection list the controls stay enabled; an empty list disables them.
    const bool enabled = !kcSelectionMonitor::GetSelection() || !kcSelectionMonitor::GetSelection()->IsEmpty();
    for (int id : kEnabledWithSelection)
        Window().EnableControl(id, enabled);
    return true;
}

// Filters the selection before measuring it, so the box covers what is left. The free point falls
// back to the box centre when no centre is known: (20, 10) for a box from (0, 0) to (40, 20). An
// empty selection gives false.
bool RotateForm::CentreFromMode(gePoint2& centre)
{
    if (!m_document)
        return false;
    if (m_document->FilterSelection(kRotationMask) > 0) {
        ShowMessageId(kCannotRotateText, kInformationBox);
        m_document->InvalidateCadView(true);
    }
    kcSelectionList& selection = m_document->GetSelection();
    const geBox2 box = selection.IsEmpty() ? geBox2() : selection.GetExtents();
    if (box.isUnset())
        return false;
    const int mode = CentreMode();
    if (mode >= 0 && mode < kOtherPoint)
        centre = BoxAnchorPoint(box, mode);
    else if (mode == kOtherPoint)
        centre = m_centre.isUnset() ? BoxAnchorPoint(box, static_cast<int>(kcBoxAnchor::Centre)) : m_centre;
    else
        centre = {0.0, 0.0};
    return !centre.isUnset();
}

void RotateForm::ShowCentre(const gePoint2& point, bool jobPrecision)
{
    m_echo.WriteFields([&] {
        if (jobPrecision) {
            WriteField(Window(), CentreX, point.x);
            WriteField(Window(), CentreY, point.y);
        } else {
            WriteMillimetres(Window(), CentreX, point.x);
            WriteMillimetres(Window(), CentreY, point.y);
        }
    });
}

// Changes the controls but not CentreMode(). The callers store the mode themselves, or, in
// Changed(), let the closing UpdateData(true) read it from the radios.
void RotateForm::SwitchToOtherPoint()
{
    for (int id : kCentreRadios)
        Window().SetCheck(id, id == OtherPointRadio ? 1 : 0);
    Window().EnableControl(CentreX, true);
    Window().EnableControl(CentreY, true);
}

void RotateForm::ChooseCentre()
{
    // Moving the handle below can come back as CentreMoved, which would switch the radios to the
    // free point; this flag prevents that.
    m_choosingCentre = true;
    // Drops the old centre. In free-point mode the exchange reads it again from the fields, and if
    // they are unreadable CentreFromMode uses the box centre.
    m_centre = gePoint2();
    UpdateData(true);
    gePoint2 found;
    if (CentreFromMode(found)) {
        m_centre = found;
        if (!m_echo.IsWritingFields()) {
            m_echo.MoveHandle(m_document, found);
            m_document->InvalidateCadView(true);
        }
        ShowCentre(found, true);
    }
    m_choosingCentre = false;
}

void RotateForm::ShowInitialCentre()
{
    if (m_echo.IsWritingFields() || !kcSelectionMonitor::GetSelection() || !m_document)
        return;
    kcSelectionList& selection = m_document->GetSelection();
    if (selection.IsEmpty()) {
        ShowCentre({0.0, 0.0}, false);
        return;
    }
    const gePoint2 boxCentre = BoxAnchorPoint(selection.GetExtents(), static_cast<int>(kcBoxAnchor::Centre));
    const gePoint2 handle = m_document->GetSelectToolAnchor();
    if (handle.isUnset()) {
        ShowCentre(boxCentre, false);
    } else {
        // An existing handle may lie anywhere, so the form adopts its position as a free point
        // rather than as a box anchor.
        ShowCentre(handle, false);
        SwitchToOtherPoint();
        CentreMode() = kOtherPoint;
        m_echo.MoveHandle(m_document, handle);
    }
    SetShowsCentre(true);
    m_document->InvalidateCadView(true);
}

void RotateForm::OnCentreTyped(int id, bool focusLost)
{
    if (m_echo.IsWritingFields())
        return;
    if (!focusLost) {
        // Half-typed numbers must not move the handle, so a keystroke counts only when it leaves a
        // blank after some text: "12.5" waits, "12.5 " is taken. Losing the focus takes the text
        // as it stands.
        const std::string text = Window().GetControlText(id);
        if (!EndsInBlank(text) || IsBlank(text))
            return;
    }
    UpdateData(true);
    if (m_document)
        m_echo.WriteFields([this] { m_document->InvalidateCadView(true); });
}

void RotateForm::Rotate()
{
    UpdateData(true);
    if (!m_document)
        return;
    if (m_document->FilterSelection(kRotationMask) > 0) {
        ShowMessageId(kCannotRotateText, kInformationBox);
        m_document->InvalidateCadView(true);
    }
    // Tested again because the filter may have emptied the selection.
    if (m_document->GetSelection().IsEmpty())
        return;
    // In free-point mode the exchange above has already moved the handle to the typed centre, so
    // reading the handle here keeps that point.
    if (!m_document->GetSelectToolAnchor().isUnset())
        m_centre = m_document->GetSelectToolAnchor();
    double angle = 0.0;
    if (!ReadTransformField(Window(), Angle, angle)) {
        BeepRefused();
        return;
    }
    // Leaves before any transform is made, so a near-zero angle adds no undo step.
    if (std::fabs(angle) < kNegligibleAngle)
        return;
    if (m_centre.isUnset()) {
        gePoint2 found;
        if (!CentreFromMode(found))
            return;
        m_centre = found;
    }
    TransformSelection(m_document, geMatrix3::rotation(angle, m_centre), kUndoName);
}

void RotateForm::Changed()
{
    // Activating the tool or moving its centre below may report another change; the shared counter
    // stops that from starting over, in any rotate form.
    if (g_changing > 0)
        return;
    // The old centre belonged to the previous selection.
    m_centre = gePoint2();
    if (!m_document)
        return;
    m_handlingSelectionChange = true;
    {
        kcReentryScope scope(g_changing);
        kcSelectionList& selection = m_document->GetSelection();
        if (m_document->IsSelectToolActive(nullptr)) {
            if (!selection.IsEmpty())
                m_document->ActivateSelectTool(1, 0);
            if (auto* select = dynamic_cast<kcViewSelectTool*>(m_document->GetActiveTool())) {
                select->SetCentreShownByForm(true);
                select->SyncRotationCentre(&selection, true, true, 4.0, false);
                m_document->InvalidateCadView(true);
            }
            const gePoint2 handle = m_document->GetSelectToolAnchor();
            if (!handle.isUnset()) {
                if (CentreMode() != kOtherPoint)
                    SwitchToOtherPoint();
                ShowCentre(handle, true);
            }
        }
        UpdateControls();
        // Stores the mode shown by the radios; m_handlingSelectionChange is still set, so the
        // fields are not read.
        UpdateData(true);
    }
    m_handlingSelectionChange = false;
}

void RotateForm::Transformed()
{
    m_handlingTransform = true;
    UpdateControls();
    m_handlingTransform = false;
}

// Shows the reported point without changing the mode, unlike CentreMoved.
void RotateForm::CentreSet(const gePoint2& point)
{
    if (!m_echo.Accepts(point))
        return;
    ShowCentre(point, true);
}

void RotateForm::CentreMoved(const gePoint2& point)
{
    if (!m_echo.Accepts(point))
        return;
    // A moved handle no longer matches a box anchor, so the mode becomes the free point, unless
    // the move came from ChooseCentre. m_centre is not updated here; Rotate() asks the handle
    // again.
    if (CentreMode() != kOtherPoint && !m_choosingCentre) {
        SwitchToOtherPoint();
        CentreMode() = kOtherPoint;
    }
    ShowCentre(point, true);
}

// Shows the reported angle in the field; nothing is rotated here.
void RotateForm::Rotated(double degrees)
{
    if (m_echo.IsWritingFields())
        return;
    m_echo.WriteFields([&] { WriteField(Window(), Angle, degrees); });
}
