/*
 * Drives a session of laying a one-line text along a vector and keeps the wrap live while the user
 * changes settings. Control changes are read into the fields through DoDataExchange; once a wrap
 * has succeeded they go on to Apply, which either restores the text from the kept copy and wraps
 * it again in place, or undoes the last wrap and makes a new step. The copy, the remembered undo
 * id and the wrapped flag together describe the session, and a selection change the form did not
 * cause ends it. Fields changed in code must reach the controls before UpdateControls runs,
 * because that reads the controls back.
 */
#include "forms/drawing/uiWrapTextDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "text/txtBlock.h"

namespace {

constexpr unsigned kMessageStyle = 128;
// In these three tables the index is the radio button's place in its group and the value is the
// code kept in the field, the profile and the text. The justification order is not numeric: the
// centre button, index 1, stands for code 2 and the right one, index 2, for code 1.
constexpr int kAlignCodes[] = {0, 2, 4};
constexpr int kJustificationCodes[] = {0, 2, 1};
constexpr int kOrientationCodes[] = {1, 0};

// An unknown code gives index 0, so the result can always index the table. Looking a value up and
// back therefore also repairs it: an alignment of 3 becomes 0, an orientation of 7 becomes 1.
template <size_t N> int IndexOf(const int (&codes)[N], int code)
{
    for (size_t i = 0; i < N; ++i)
        if (codes[i] == code)
            return static_cast<int>(i);
    return 0;
}

// The offset is a length in the job's unit, so each unit has its own key and a value saved in
// millimetres is not read back as inches.
const char* OffsetKey() { return IsMetric() ? "OffsetDistanceMM" : "OffsetDistanceInch"; }

// A spacing value as the form takes it: a stored value that is missing, not finite or outside
// 0.5..3 gives 1 (no change of the text's spacing).
double SaneSpacing(double value) { return std::isfinite(value) && value >= 0.5 && value <= 3.0 ? value : 1.0; }

} // namespace

// One value shared by all instances for as long as the program runs, unlike the other settings,
// which are members. The reference is also how it is assigned, by the settings walk, the radio
// buttons and CheckLength.
bool& uiWrapTextDialog::KeepSize()
{
    static bool keep = true;
    return keep;
}

// Two straight pieces meeting at position 25, which is exactly 1.0: positions 0 to 25 cover 0.5 to
// 1, positions 25 to 100 cover 1 to 3. Position 10 gives 0.7 and position 55 gives 1.8.
double uiWrapTextDialog::SpacingOfPosition(int position)
{
    const int p = std::clamp(position, 0, 100);
    return p <= 25 ? 0.5 + 0.5 * p / 25.0 : 1.0 + 2.0 * (p - 25) / 75.0;
}

// Inverse of SpacingOfPosition, with the fraction cut off: 1.3 gives 36.25 and so position 36. As
// the next exchange takes the spacing from the slider, a stored value between two positions then
// becomes that of the lower one, here about 1.293.
int uiWrapTextDialog::PositionOfSpacing(double spacing)
{
    if (spacing <= 1.0)
        return std::max(0, static_cast<int>((spacing - 0.5) * 50.0));
    return std::min(100, static_cast<int>(25.0 + (spacing - 1.0) * 37.5));
}

double uiWrapTextDialog::SpacingScale(double spacing)
{
    if (spacing < 1.0)
        return 1.0 - (spacing + 1.0) * 0.1;
    if (spacing > 1.0)
        return 1.0 + (spacing - 1.0) * 0.1;
    return 1.0;
}

uiWrapTextDialog::uiWrapTextDialog(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiWrapTextDialog");
    ReadSettings();
    StartDrawingForm(*this, document, 0, this);

    MapCommand(ApplyButton, [this] { Apply(); });
    MapCommand(CloseButton, [this] { Close(); });
    // The element type is spelled out because the list mixes Control enumerators with plain ints
    // such as AlignFirst + 1, from which no common type can be deduced.
    for (int id : std::initializer_list<int>{KeepSizeRadio, StretchRadio, AlignFirst, AlignFirst + 1, AlignFirst + 2,
                                             ReverseCheck, JustifyLeftRadio, JustifyCentreRadio, JustifyRightRadio,
                                             OrientationAlongRadio, OrientationUprightRadio})
        MapCommand(id, [this] { OnSettingClicked(); });
    MapCommand(OffsetField, utNotify::EditChange, [this] { OnOffsetChanged(); });
    for (int id : {FillSlider, SpacingSlider}) {
        // The thumb dragged: the labels follow, the text waits for the release.
        MapCommand(id, utNotify::Scroll, [this] { OnSlider(false); });
        MapCommand(id, utNotify::SliderReleased, [this] { OnSlider(true); });
        MapCommand(id, utNotify::SliderStep, [this] { OnSlider(true); });
    }
}

uiWrapTextDialog::~uiWrapTextDialog()
{
    // The timer callbacks capture this, so neither timer may outlive the form; FlushSettings stops
    // the other one and writes what is still pending.
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    FlushSettings();
    Detach();
}

// The dialog's remembered settings, in the order they are written. The offset of older versions
// had one key for both units: it is read when the unit's key is missing, and no longer written.
template <class Self, class Walk> void uiWrapTextDialog::WalkSettings(Self& self, Walk& walk)
{
    walk.Bool("ReverseCurve", self.m_reverse);
    walk.Bool("KeepSize", self.KeepSize());
    walk.Int("CurveAlign", self.m_align, 0);
    walk.Int("FillPercent", self.m_fill);
    walk.Int("Justification", self.m_justification, 2);
    walk.Int("Orientation", self.m_orientation, 1);
    walk.Double("SpacingValue", self.m_spacing, 1.0);
    // Must come before the unit's own key: both load into the same field, so the later row wins
    // when its key exists.
    walk.Double("OffsetDistance", self.m_offset, {.def = 0.0, .use = utKeyUse::ReadOnly});
    walk.Double(OffsetKey(), self.m_offset);
}

void uiWrapTextDialog::ReadSettings()
{
    FlushSettings(); // a re-apply's settings not yet written are newer than the profile's
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // The profile can hold anything, so each value is brought into its valid set here; the rest of
    // the form indexes tables and sets sliders without further checks.
    m_align = kAlignCodes[IndexOf(kAlignCodes, m_align)];
    m_fill = std::clamp(m_fill, 10, 100);
    m_justification = kJustificationCodes[IndexOf(kJustificationCodes, m_justification)];
    m_orientation = kOrientationCodes[IndexOf(kOrientationCodes, m_orientation)];
    m_spacing = SaneSpacing(m_spacing);
    if (!std::isfinite(m_offset))
        m_offset = 0.0;
}

void uiWrapTextDialog::WriteSettings() const
{
    utProfileBatch batch; // one write of the profile
    utSettingsSave walk(kSection);
    // Self is deduced as const here, which lets the one list of rows serve both loading and
    // saving.
    WalkSettings(*this, walk);
}

bool uiWrapTextDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    m_undoing = false;
    utIDialogWindow& window = Window();
    window.SetControlText(OffsetUnits, LoadStringId(IsMetric() ? kMillimetresText : kInchesText));
    // The ranges are set before UpdateData(false) below places the thumbs within them.
    window.SetRange(FillSlider, 10, 100);
    window.SetRange(SpacingSlider, 0, 100);
    ReadSettings();
    kcCadContour* vector = nullptr;
    txtBlock* text = nullptr;
    // Parameters stored on the text override the profile's values, so this follows ReadSettings.
    if (GetValidSelection(vector, text))
        ReadTextParameters(*text, *vector);
    // The fields go out to the controls first; UpdateControls starts by reading the controls and
    // would otherwise replace the values just loaded.
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiWrapTextDialog::Close()
{
    // The pending settings are written while the form still exists, as closing ends it.
    FlushSettings();
    Detach();
    CloseDrawingForm(*this, m_document); // the form is gone after this
}

void uiWrapTextDialog::DoDataExchange(utDataExchange& dx)
{
    // While an undo or a wrap is running, selection and document news may ask for an exchange;
    // skipping it keeps half-changed state from passing between controls and fields.
    if (m_undoing || m_applying)
        return;
    utIDialogWindow& window = Window();
    int keep = KeepSize() ? 0 : 1;
    int align = IndexOf(kAlignCodes, m_align);
    int justification = IndexOf(kJustificationCodes, m_justification);
    int orientation = IndexOf(kOrientationCodes, m_orientation);
    dx.Radio({KeepSizeRadio, StretchRadio}, keep);
    dx.Radio({AlignFirst, AlignFirst + 1, AlignFirst + 2}, align);
    dx.Radio({JustifyLeftRadio, JustifyCentreRadio, JustifyRightRadio}, justification);
    dx.Radio({OrientationAlongRadio, OrientationUprightRadio}, orientation);
    dx.Check(ReverseCheck, m_reverse);
    if (dx.IsSaving()) {
        // A negative index means no button of the group is set; the setting then stays as it was,
        // and the code tables are not indexed with it.
        if (keep >= 0)
            KeepSize() = keep == 0;
        if (align >= 0)
            m_align = kAlignCodes[align];
        if (justification >= 0)
            m_justification = kJustificationCodes[justification];
        if (orientation >= 0)
            m_orientation = kOrientationCodes[orientation];
        m_fill = std::clamp(window.GetPos(FillSlider), 10, 100);
        m_spacing = SpacingOfPosition(window.GetPos(SpacingSlider));
        double offset = m_offset;
        // Text that does not read as a value leaves the last good offset in force.
        if (ReadFormulaField(window, OffsetField, offset))
            m_offset = offset;
    } else {
        window.SetPos(FillSlider, m_fill);
        SetSpacingSlider();
        WriteField(window, OffsetField, m_offset);
    }
}

void uiWrapTextDialog::SetSpacingSlider() { Window().SetPos(SpacingSlider, PositionOfSpacing(m_spacing)); }

bool uiWrapTextDialog::UpdateControls()
{
    // Reads the controls first, so the enabling and the percentage below reflect what the user has
    // just changed.
    UpdateData(true);
    kcCadContour* vector = nullptr;
    txtBlock* text = nullptr;
    const bool enable = GetValidSelection(vector, text);
    utIDialogWindow& window = Window();
    for (int id : std::initializer_list<int>{ApplyButton,
                                             KeepSizeRadio,
                                             StretchRadio,
                                             FillSlider,
                                             SpacingSlider,
                                             AlignFirst,
                                             AlignFirst + 1,
                                             AlignFirst + 2,
                                             OffsetField,
                                             OffsetUnits,
                                             ReverseCheck,
                                             JustifyLeftRadio,
                                             JustifyCentreRadio,
                                             JustifyRightRadio,
                                             1473,
                                             1475,
                                             1476,
                                             1008,
                                             1483,
                                             1484,
                                             1485,
                                             1465,
                                             1467,
                                             1478})
        window.EnableControl(id, enable);
    // The fill percentage only matters when the text is stretched, so its label is greyed while
    // the size is kept.
    window.EnableControl(FillLabel, enable && !KeepSize());
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%", m_fill);
    window.SetControlText(FillLabel, percent);
    return true;
}

// The order of selection does not matter. With two vectors selected the result is false although
// vector has been set, so callers must go by the return value and not by the pointers.
bool uiWrapTextDialog::GetValidSelection(kcCadContour*& vector, txtBlock*& text) const
{
    vector = nullptr;
    text = nullptr;
    if (!m_document || m_document->GetSelection().GetCount() != 2)
        return false;
    for (kcCadObject* object : kcCadObjectList(m_document->GetSelection())) {
        if (auto* contour = dynamic_cast<kcCadContour*>(object); contour && !vector)
            vector = contour;
        else if (auto* block = dynamic_cast<txtBlock*>(object); block && !text)
            text = block;
    }
    return vector && text && text->GetLineCount() == 1;
}

void uiWrapTextDialog::OnSettingClicked()
{
    // The controls are refreshed even before a first wrap; only after a successful one does a
    // click also change the text.
    UpdateControls();
    if (m_wrapped)
        Apply();
}

void uiWrapTextDialog::OnOffsetChanged()
{
    ITimerHost& host = GetTimerHost();
    // Each keystroke restarts the wait, so the text is wrapped again once, a second after typing
    // stops, and not for every digit.
    if (m_timer)
        host.KillTimer(m_timer);
    m_timer = host.StartTimer(kRetypeDelayMs, false, [this] {
        // The timer has fired, so its id is dropped before Apply; the session may also have ended
        // during the wait, hence the check of m_wrapped.
        m_timer = 0;
        if (m_wrapped)
            Apply();
    });
}

void uiWrapTextDialog::OnSlider(bool settled)
{
    UpdateControls();
    if (settled && m_wrapped)
        Apply();
}

void uiWrapTextDialog::Apply()
{
    UpdateData(true);
    // Stays false on every early exit and failed wrap below, which stops the live re-apply until
    // the user applies again successfully.
    m_wrapped = false;
    if (!m_document)
        return;
    GUID last = GUID::Null();
    // True only while nothing has been added to the undo history since this form's own wrap. An
    // undo or a restore at any other time would take away or hide someone else's edit.
    const bool previousIsNewest = !m_undoId.IsNull() && m_document->GetLastUndoStateId(last) && last == m_undoId;
    kcCadContour* vector = nullptr;
    txtBlock* text = nullptr;
    // The ids must match because the copy belongs to one particular text. If the restore is
    // refused, control falls through to the undo below.
    if (previousIsNewest && m_unwrapped && GetValidSelection(vector, text) && text->GetId() == m_unwrapped->GetId() &&
        ReApplyInPlace(*vector, *text))
        return;
    // Taking the old step back first means the new wrap starts from the unwrapped text and the
    // history still holds one step for the session.
    if (previousIsNewest)
        UndoPreviousWrap();
    m_unwrapped.reset();
    m_outlinesUnscaled = false; // the text's own outlines, not yet the copy's
    // Fetched again, since the undo may have replaced the text object the earlier pointer referred
    // to.
    if (!GetValidSelection(vector, text))
        return;
    // Runs before m_applying is set: it switches the fit through the controls, and DoDataExchange
    // ignores them while that flag is on.
    CheckLength(*text, *vector);
    // The copy a re-apply restores the text from, through the archive as the undo step keeps it.
    std::unique_ptr<kcCadObject> copy = text->Clone();
    // Ownership moves from copy to m_unwrapped only when the clone really is a text. It is given
    // the original's id, which is what a later re-apply compares with the selected text.
    if (auto* block = dynamic_cast<txtBlock*>(copy.get())) {
        block->SetId(text->GetId());
        copy.release();
        m_unwrapped.reset(block);
    }
    // Compared with the newest id after the change to tell whether a step was made at all.
    GUID newestBefore = GUID::Null();
    m_document->GetLastUndoStateId(newestBefore);
    bool wrapped = false;
    m_applying = true; // the text leaves its layer and comes back: no news of that is taken
    ChangeInPlace(
        m_document, text,
        [&](kcCadObject&) {
            wrapped = WrapText(*text, *vector);
            m_settingsPending = true; // with any of a re-apply before
            FlushSettings();
        },
        kUndoName);
    m_applying = false;
    m_wrapped = wrapped;
    m_document->InvalidateCadView(true);
    // Only a step this Apply made is one a re-apply may replace.
    if (!m_document->GetLastUndoStateId(m_undoId) || m_undoId == newestBefore) {
        m_undoId = GUID::Null();
        m_unwrapped.reset();
    }
}

void uiWrapTextDialog::UndoPreviousWrap()
{
    // The previous wrap is still the newest step: it goes, and this one takes its place.
    const double spacing = m_spacing;
    kcCadContour* vector = nullptr;
    txtBlock* text = nullptr;
    const bool valid = GetValidSelection(vector, text);
    // Ids are noted before the undo, because the objects may not survive it; they are the way to
    // find the vector and the text again.
    const GUID vectorId = valid ? vector->GetId() : GUID::Null();
    const GUID textId = valid ? text->GetId() : GUID::Null();
    // Stays on until the selection has been rebuilt, so that Changed, if called meanwhile, does
    // not read the old text's parameters over the settings about to be applied.
    m_undoing = true;
    m_document->OnEditUndo();
    // The undone text is a new object: the selection takes it again.
    if (valid && !GetValidSelection(vector, text)) {
        kcCadLayerManager& layers = *m_document->GetLayerManager();
        kcCadObject* oldVector = layers.FindObjectById(vectorId);
        kcCadObject* oldText = layers.FindObjectById(textId);
        if (oldVector && oldText) {
            m_document->ClearSelection();
            m_document->GetSelection().Add(oldVector, true, false);
            m_document->GetSelection().Add(oldText, true, false);
        }
    }
    m_undoing = false;
    m_undoId = GUID::Null();
    // Changed resets the spacing to 1 even during the undo, so the user's value is put back, and
    // then the slider, which the next exchange reads.
    m_spacing = spacing;
    SetSpacingSlider();
}

// Leaves m_undoId and the copy alone, so the next change of a setting can take this path again. It
// returns true even when the wrap itself fails: the text has then been restored, m_wrapped is
// false, and Apply must not go on to undo the step.
bool uiWrapTextDialog::ReApplyInPlace(kcCadContour& vector, txtBlock& text)
{
    // The first wrap's step still holds the text as it was and names it by GUID: it stays the one
    // step, whatever the text becomes now.
    if (!text.RestoreFrom(*m_unwrapped, m_outlinesUnscaled))
        return false;
    CheckLength(text, vector);
    m_wrapped = WrapText(text, vector);
    // Only a fit and a spacing change scale the characters' outlines: otherwise they are still
    // the copy's, and the next restore keeps them with the polygons they have measured.
    m_outlinesUnscaled = KeepSize() && m_spacing == 1.0;
    DeferSettings();
    m_document->GetUndoManager().ClearRedo(); // an edit ends the redo history
    m_document->SetModifiedFlag(true);
    kcSelectionList& selection = m_document->GetSelection();
    selection.InvalidateExtents();
    selection.NotifyObjectsEdited(); // the selected text changed where it stands
    m_document->InvalidateCadView(true);
    return true;
}

// A text exactly as long as the vector still fits; only a longer one brings the message and the
// switch to stretching at 100 percent.
void uiWrapTextDialog::CheckLength(const txtBlock& text, const kcCadContour& vector)
{
    if (!KeepSize() || !(text.GetMaxLineWidth() > vector.GetLength()))
        return;
    ShowMessageId(kTooLongMessage, kMessageStyle);
    KeepSize() = false;
    // The radio buttons have to be switched as well as the value, because UpdateControls reads
    // them and would turn keep size on again.
    Window().SetCheck(StretchRadio, 1);
    Window().SetCheck(KeepSizeRadio, 0);
    UpdateControls();
    Window().SetPos(FillSlider, 100);
    // Takes the slider's new position into m_fill, so the wrap that follows uses 100 percent.
    UpdateData(true);
}

// Justification, orientation and spacing are set before the wrap, so that it lays out the text
// with them. The fill goes in as a fraction, 80 percent as 0.8, and a spacing of exactly 1 skips
// the scaling.
bool uiWrapTextDialog::WrapText(txtBlock& text, kcCadContour& vector)
{
    text.SetJustification(m_justification);
    text.SetFollowCurve(m_orientation == 1);
    if (m_spacing != 1.0)
        text.ScaleSpacing(m_spacing, m_spacing, 1.0, SpacingScale(m_spacing), true);
    if (!text.WrapOnCurve(vector, !KeepSize(), m_fill / 100.0, m_reverse, m_align, m_offset))
        return false;
    // Stored only after a successful wrap, so the parameters describe a wrap the text really has.
    StoreTextParameters(text);
    return true;
}

// Restarts the delay on each call, so a run of quick changes ends in one write of the profile.
void uiWrapTextDialog::DeferSettings()
{
    m_settingsPending = true;
    ITimerHost& host = GetTimerHost();
    if (m_settingsTimer)
        host.KillTimer(m_settingsTimer);
    m_settingsTimer = host.StartTimer(kSettingsDelayMs, false, [this] {
        m_settingsTimer = 0;
        FlushSettings();
    });
}

// Can be called at any time: it cancels a waiting timer and does nothing more when no settings are
// pending. ReadSettings, Changed, Close and the destructor rely on this.
void uiWrapTextDialog::FlushSettings()
{
    if (m_settingsTimer) {
        GetTimerHost().KillTimer(m_settingsTimer);
        m_settingsTimer = 0;
    }
    if (!m_settingsPending)
        return;
    m_settingsPending = false;
    WriteSettings();
}

// Codes are stored, not button indices, under the same names ReadTextParameters looks up; the two
// lists must change together.
void uiWrapTextDialog::StoreTextParameters(txtBlock& text) const
{
    text.SetBoolParameter("_txtblkKeepSize", KeepSize());
    text.SetBoolParameter("_txtblkReverseCurve", m_reverse);
    text.SetIntParameter("_txtblkCurveAlign", m_align);
    text.SetIntParameter("_txtblkFillPercent", m_fill);
    text.SetIntParameter("_txtblkJustification", m_justification);
    text.SetIntParameter("_txtblkOrientation", m_orientation);
    text.SetDoubleParameter("_txtblkOffsetDistance", m_offset);
    text.SetDoubleParameter("_txtblkSpacingValue", m_spacing);
}

void uiWrapTextDialog::ReadTextParameters(txtBlock& text, const kcCadContour& vector)
{
    // Settings from a wrap onto another vector say nothing about this pair, so the current ones
    // stay.
    if (text.GetSourceId() != vector.GetId())
        return;
    // Each current value serves as the default, and what comes from the text passes the same
    // limits as values from the profile.
    m_fill = std::clamp(text.GetIntParameter("_txtblkFillPercent", m_fill, true), 10, 100);
    KeepSize() = text.GetBoolParameter("_txtblkKeepSize", KeepSize(), true);
    m_reverse = text.GetBoolParameter("_txtblkReverseCurve", m_reverse, true);
    m_align = kAlignCodes[IndexOf(kAlignCodes, text.GetIntParameter("_txtblkCurveAlign", m_align, true))];
    m_justification = kJustificationCodes[IndexOf(kJustificationCodes,
                                                  text.GetIntParameter("_txtblkJustification", m_justification, true))];
    m_orientation =
        kOrientationCodes[IndexOf(kOrientationCodes, text.GetIntParameter("_txtblkOrientation", m_orientation, true))];
    m_spacing = SaneSpacing(text.GetDoubleParameter("_txtblkSpacingValue", m_spacing, true));
    const double offset = text.GetDoubleParameter("_txtblkOffsetDistance", m_offset, true);
    if (std::isfinite(offset))
        m_offset = offset;
}

void uiWrapTextDialog::Changed()
{
    // News during the form's own change must not end the session that change belongs to.
    if (m_applying)
        return;
    FlushSettings();
    // Another selection ends the session: without the copy and the step's id, the next Apply
    // neither restores nor undoes the earlier wrap but makes a new step.
    m_unwrapped.reset();
    m_undoId = GUID::Null();
    m_spacing = 1.0;
    m_wrapped = false;
    if (m_undoing)
        return;
    kcCadContour* vector = nullptr;
    txtBlock* text = nullptr;
    if (GetValidSelection(vector, text)) {
        ReadTextParameters(*text, *vector);
        UpdateData(false);
    }
    // The slider must show the new spacing before UpdateControls, which would otherwise read the
    // old position back into m_spacing.
    SetSpacingSlider();
    UpdateControls();
}
