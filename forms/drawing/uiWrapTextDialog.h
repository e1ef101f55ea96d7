#pragma once
// uiWrapTextDialog: lays a one-line text along a vector (the document's command 33134). With
// exactly one vector and one text of one line selected, Apply sets the text's justification,
// orientation and spacing and wraps it with the chosen fit, alignment, direction and offset, as
// one undo step (494). After a successful wrap every change of a setting re-applies at once,
// replacing the previous wrap while it is still the job's newest undo step, so the user sees the
// effect live; after any other edit an Apply wraps the text as it stands, on top. The settings used are stored on the text ("_txtblk..."), and are read back
// when the same text is selected with the same vector.
//
// The live re-apply works on the text where it stands: the form keeps a copy of the text as it
// was before its first wrap (the state the first wrap's undo step gives back), and while that
// step is still the job's newest, a re-apply restores the text from the copy and wraps it again,
// the one undo step left as it is. The settings of a re-apply reach the profile a second after
// the last one (a write of the profile waits for the disk), and at once when the session ends.
//
// Settings, section "WrapTextDialog": "ReverseCurve", "KeepSize", "CurveAlign", "FillPercent",
// "Justification", "Orientation", "SpacingValue" and the offset, which is a length: one key per
// unit ("OffsetDistanceMM", "OffsetDistanceInch"), the bare "OffsetDistance" of older versions
// read when the unit's key is missing.

#include <memory>
#include <string>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
class kcCadContour;
class txtBlock;
struct utDialogTemplate;

class uiWrapTextDialog : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        ApplyButton = 1,
        CloseButton = 2,
        KeepSizeRadio = 2202,
        StretchRadio = 1002,
        FillSlider = 1477,
        FillLabel = 1474,
        SpacingSlider = 1481,
        AlignFirst = 1470, // 1470, 1471, 1472: alignment codes 0, 2, 4
        OffsetField = 1468,
        OffsetUnits = 1469,
        ReverseCheck = 1000,
        JustifyLeftRadio = 1479,
        JustifyCentreRadio = 1022,
        JustifyRightRadio = 1023,
        OrientationAlongRadio = 1480,
        OrientationUprightRadio = 1482,
        Picture = 1466,
    };
    static constexpr int kTemplateId = 426;
    static constexpr int kUndoName = 494;
    static constexpr unsigned kTooLongMessage = 493;
    static constexpr int kRetypeDelayMs = 1000;
    static constexpr int kSettingsDelayMs = 1000;
    static constexpr const char* kSection = "WrapTextDialog";
    static utDialogTemplate Template();

    explicit uiWrapTextDialog(KorvaneCadDoc* document);
    ~uiWrapTextDialog() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void Apply();
    void Close();

    // The spacing slider: a position (0..100) to a spacing factor (0.5..3) and back.
    static double SpacingOfPosition(int position);
    static int PositionOfSpacing(double spacing);
    // The factor the spacing of a text scales with for a spacing value (1 for exactly 1).
    static double SpacingScale(double spacing);

    // The selected vector and text when the selection is exactly one of each and the text has one
    // line; false else.
    bool GetValidSelection(kcCadContour*& vector, txtBlock*& text) const;

    bool IsWrapped() const { return m_wrapped; }
    static bool& KeepSize();
    bool GetReverse() const { return m_reverse; }
    int GetCurveAlign() const { return m_align; }
    int GetFillPercent() const { return m_fill; }
    int GetJustification() const { return m_justification; }
    int GetOrientation() const { return m_orientation; }
    double GetSpacing() const { return m_spacing; }
    double GetOffset() const { return m_offset; }

protected:
    void Changed() override;

private:
    void ReadSettings();
    void WriteSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    // The settings of a live re-apply: written when the timer fires or the session ends.
    void DeferSettings();
    void FlushSettings();
    // Step 4 of Apply: a text longer than the vector with keep size on switches to stretch.
    void CheckLength(const txtBlock& text, const kcCadContour& vector);
    // Justification, orientation, spacing and the wrap with the form's values; true when wrapped
    // (the parameters then stored on the text).
    bool WrapText(txtBlock& text, kcCadContour& vector);
    // The re-apply over the form's own newest step: the text restored from the copy and wrapped
    // again in place. False, nothing changed, when the text cannot be restored.
    bool ReApplyInPlace(kcCadContour& vector, txtBlock& text);
    // The first wrap's step undone and the selection taken again (when the text cannot be
    // restored in place).
    void UndoPreviousWrap();
    // The parameters stored on the text, when it was last wrapped onto this vector.
    void ReadTextParameters(txtBlock& text, const kcCadContour& vector);
    void StoreTextParameters(txtBlock& text) const;
    void OnSettingClicked();
    void OnOffsetChanged();
    void OnSlider(bool settled);
    void SetSpacingSlider();

    KorvaneCadDoc* m_document;
    bool m_reverse = false;
    int m_align = 0;
    double m_offset = 0.0;
    int m_fill = 100;
    int m_justification = 2;
    int m_orientation = 1;
    double m_spacing = 1.0;
    GUID m_undoId = GUID::Null();
    bool m_wrapped = false;
    bool m_undoing = false;
    bool m_applying = false; // the text is being changed in place by Apply
    int m_timer = 0;
    // The text as it was before the first wrap of this session (same GUID), while that wrap's
    // step is remembered.
    std::unique_ptr<txtBlock> m_unwrapped;
    // The text's character outlines are still those restored from the copy (no fit or spacing
    // change since).
    bool m_outlinesUnscaled = false;
    bool m_settingsPending = false;
    int m_settingsTimer = 0;
};
