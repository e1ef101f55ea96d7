#pragma once
// uiScaleModelDialog: the form that scales the heights of the whole model by one factor
// (template 558). While the factor is chosen the composite is shown scaled through the model
// manager's Z multiplier; OK makes it real: the edit relief is multiplied by the factor and every
// top-level component's Z scale and Z offset with it, as one undo step (652). Every way the form
// ends (OK, Cancel, the toolbox replacing it) puts the multiplier back to 1, so the composite
// never stays shown at heights the job does not have.
//
// uiModelHeightDialog (template 559), opened modally from the form, takes the wanted total height
// instead and applies the matching factor at once.
//
// The slider's mapping and the height dialog's rule are free functions, tested by table.

#include <cstdint>

#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
class KorvaneModelManager;
struct utDialogTemplate;

// Slider position 0..100 to the scale: 0.1 to 1.0 over 0..50, 1 to 5 above.
double ScaleFromSliderPosition(int position);
// The scale back to a slider position, 0 below 0.1 and 100 above 5.
int SliderPositionFromScale(double scale);
// Whether a typed height v may be set over the current height.
bool CanSetModelHeight(double typed, double height);
// A height range is flat at zero: no extent and no height.
bool IsFlatAtZero(double lowest, double highest);

class uiScaleModelDialog : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        CaptionRange = 1598,
        CaptionHighest = 1599,
        CaptionLowest = 1600,
        Range = 1601,
        Highest = 1602,
        Lowest = 1603,
        Heading = 1619,
        ScalePercent = 1620,
        Slider = 1621,
        HeightButton = 1639,
        CaptionScale = 1641,
    };
    static constexpr int kCaptions[6] = {1626, 1627, 1628, 1629, 1630, 1631};
    static constexpr int kUndoName = 652;
    static constexpr int kUndoComponents = 610;
    static constexpr uint32_t kZValues = 16;
    static constexpr int kTemplateId = 558;
    static utDialogTemplate Template();

    explicit uiScaleModelDialog(KorvaneCadDoc* document);
    ~uiScaleModelDialog() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;

    // Reads the model's ranges and starts again at scale 1.
    bool Initialise();
    double GetScale() const { return m_scale; }
    // The scale with its slider and edit, previewed.
    void SetScale(double scale);
    void Preview();
    // The change made real as one undo step; nothing at scale 1.
    void Apply();
    // OK: apply, then as Cancel. Cancel: the display back to the job's heights, the form closed.
    void OnOk();
    void OnCancelButton();
    // The composite's unscaled height range.
    double GetModelHeight() const { return m_highest - m_lowest; }
    bool HasRange() const { return m_compositeHasRange; }

private:
    void OnEditChanged();
    void OnSliderMoved(bool preview);
    void OpenHeightDialog();
    void ResetZMultiplier();
    void WriteHeights();
    KorvaneModelManager* Models() const;

    KorvaneCadDoc* m_document;
    double m_scale = 1.0;
    bool m_compositeHasRange = false;
    bool m_componentsHaveRange = false;
    float m_lowest = 0, m_highest = 0;
    uint8_t m_busy = 0;
};

class uiModelHeightDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Heading1 = 1634,
        Current = 1635,
        Heading2 = 1636,
        Set = 1637,
        NewHeight = 1638,
        Units = 1061,
        Close = 8,
    };
    static constexpr int kTemplateId = 559;
    static utDialogTemplate Template();

    uiModelHeightDialog(uiScaleModelDialog* form, double height);

    bool OnInitDialog() override;
    void ShowCurrentHeight();
    void OnSet();
    double GetHeight() const { return m_height; }

private:
    double Typed() const;

    uiScaleModelDialog* m_form;
    double m_height;
};
