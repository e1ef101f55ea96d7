/*
 * Moves the document's selection by typed values and keeps the dialog's fields in step with the
 * selection's box. The radio buttons are exchanged with two choices held in function statics, and
 * RefreshPosition and Move read those statics after taking the buttons in. A selection change, a
 * drag or a finished move leads back to RefreshPosition, which rewrites both fields. The window
 * must be given the stored choices before the first refresh, because a refresh starts by reading
 * them back.
 */
#include "forms/drawing/MoveForm.h"

#include <optional>

#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/SelectionTransforms.h"

namespace {

// The depth of the selection-changed handler of every move form.
int g_changing = 0;

// The Apply button is not listed because RefreshPosition sets it, together with the two fields, by
// whether the selection has a box.
constexpr int kEnabledWithSelection[] = {MoveForm::ModeCaption, MoveForm::AbsoluteRadio, MoveForm::RelativeRadio,
                                         MoveForm::CaptionX,    MoveForm::CaptionY,      MoveForm::UnitsX,
                                         MoveForm::UnitsY,      MoveForm::FieldX,        MoveForm::FieldY};

} // namespace

bool& MoveForm::Absolute()
{
    static bool absolute = true;
    return absolute;
}

// Holds an index into kAnchorRadios, not a control id.
int& MoveForm::Anchor()
{
    static int anchor = static_cast<int>(kcBoxAnchor::Centre);
    return anchor;
}

void MoveForm::ResetChoices()
{
    Absolute() = true;
    Anchor() = static_cast<int>(kcBoxAnchor::Centre);
}

MoveForm::MoveForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("MoveForm");
    StartDrawingForm(*this, document, 1, this);
    MapCommand(ApplyButton, [this] { Move(); });
    for (int id : kAnchorRadios)
        MapCommand(id, [this] { RefreshPosition(); });
    for (int id : {AbsoluteRadio, RelativeRadio})
        MapCommand(id, [this] {
            // The new mode must be stored first: both calls below decide by Absolute().
            UpdateData(true);
            UpdateControls();
            RefreshPosition();
        });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

MoveForm::~MoveForm()
{
    if (m_document)
        m_document->ActivateSelectTool(0, 0);
    Detach();
}

bool MoveForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    WriteUnitLabels(Window(), {UnitsX, UnitsY});
    // Has to come before RefreshPosition, which reads the window back: with no radio set yet, it
    // would store the mode as relative.
    UpdateData(false);
    UpdateControls();
    RefreshPosition();
    return true;
}

void MoveForm::DoDataExchange(utDataExchange& dx)
{
    int anchor = Anchor();
    dx.Radio({kAnchorRadios[0], kAnchorRadios[1], kAnchorRadios[2], kAnchorRadios[3], kAnchorRadios[4]}, anchor);
    if (dx.IsSaving()) {
        // A negative index, with no anchor picked, leaves the stored anchor alone.
        if (anchor >= 0)
            Anchor() = anchor;
        Absolute() = Window().GetCheck(AbsoluteRadio) != 0;
    } else {
        Window().SetCheck(AbsoluteRadio, Absolute() ? 1 : 0);
        Window().SetCheck(RelativeRadio, Absolute() ? 0 : 1);
    }
}

bool MoveForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    // A missing selection list counts as enabled; only a list that exists and is empty disables
    // the controls.
    const bool enabled = !GetSelection() || !GetSelection()->IsEmpty();
    window.EnableControl(AnchorCaption, enabled && Absolute());
    for (int id : kAnchorRadios)
        window.EnableControl(id, enabled && Absolute());
    for (int id : kEnabledWithSelection)
        window.EnableControl(id, enabled);
    return true;
}

void MoveForm::RefreshPosition()
{
    UpdateData(true);
    utIDialogWindow& window = Window();
    const geBox2 box = m_document ? m_document->GetSelection().GetExtents() : geBox2();
    const bool shown = !box.isUnset();
    window.EnableControl(FieldX, shown);
    window.EnableControl(FieldY, shown);
    window.EnableControl(ApplyButton, shown);
    if (!shown) {
        window.SetControlText(FieldX, "");
        window.SetControlText(FieldY, "");
        return;
    }
    const gePoint2 point = Absolute() ? BoxAnchorPoint(box, Anchor()) : gePoint2{0.0, 0.0};
    WriteField(window, FieldX, point.x);
    WriteField(window, FieldY, point.y);
}

void MoveForm::Move()
{
    UpdateData(true);
    if (!m_document || m_document->GetSelection().IsEmpty())
        return;
    const geBox2 box = m_document->GetSelection().GetExtents();
    // A selection can hold objects and still have no box, and then there is no anchor to measure
    // from.
    if (box.isUnset())
        return;
    gePoint2 typed;
    if (!ReadTransformField(Window(), FieldX, typed.x) || !ReadTransformField(Window(), FieldY, typed.y)) {
        BeepRefused();
        return;
    }
    // With the anchor at (10, 20) and (15, 20) typed, the absolute move is (5, 0); in relative
    // mode the typed pair is itself the distance.
    const std::optional<gePoint2> offset = MoveOffset(Absolute(), typed, BoxAnchorPoint(box, Anchor()));
    if (!offset)
        return;
    TransformSelection(m_document, geMatrix3::translation(*offset), kUndoName);
    // Shows the anchor's new position in absolute mode and puts the fields back to 0 in relative
    // mode.
    RefreshPosition();
}

void MoveForm::Changed()
{
    // Restoring the handle mode may report another selection change, which this count keeps from
    // starting the handler again.
    if (g_changing > 0 || !m_document)
        return;
    kcReentryScope scope(g_changing);
    RestoreHandleMode(m_document);
    UpdateControls();
    RefreshPosition();
}

void MoveForm::Transformed()
{
    UpdateControls();
    RefreshPosition();
}
