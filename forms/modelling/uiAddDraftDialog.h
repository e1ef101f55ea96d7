#pragma once
// uiAddDraftDialog: the form that adds draft to the model (template 967). From the composite it
// makes a relief whose walls slope outward by the draft angle and adds it as a new component that
// merges by the highest, so that the composite gains the sloped walls. Applying again with another
// angle first undoes the previous result, while its record is still the job's newest; when the
// new draft gives nothing (cancelled, failed) that record is redone, so the previous result is
// never lost without a replacement.
//
// The angle's limits and the slider's rounding are free functions, tested by table.

#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
struct utDialogTemplate;

// The angle limited to 0..45 degrees; a value that is not finite counts as 0.
double ClampDraftAngle(double angle);
// The slider's whole degrees for an angle: rounded half up, limited to 0..45.
int DraftSliderPosition(double angle);

class uiAddDraftDialog : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Edit = 1005,
        Apply = 1139,
        Slider = 1642,
        Heading = 2162,
        Close = 2163,
    };
    static constexpr unsigned kTextNoModel = 930;
    static constexpr unsigned kTextName = 931;
    static constexpr unsigned kInformationStyle = 128;
    static constexpr double kDefaultAngle = 10.0;
    static constexpr const char* kSection = "uiAddDraftDialog";
    static constexpr const char* kKeyAngle = "DraftAngle";
    static constexpr int kTemplateId = 967;
    static utDialogTemplate Template();

    explicit uiAddDraftDialog(KorvaneCadDoc* document);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void OnApply();
    double GetAngle() const { return m_angle; }
    const GUID& GetLastDraftId() const { return m_lastDraftId; }

private:
    void OnSliderMoved();
    void OnEditKillFocus();
    void WriteAngle();

    KorvaneCadDoc* m_document;
    double m_angle = kDefaultAngle;
    GUID m_lastDraftId = GUID::Null();
};
