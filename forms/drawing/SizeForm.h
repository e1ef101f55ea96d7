#pragma once
// SizeForm: scales the selected objects to a typed width and height, or by typed percentages,
// about an anchor point of their box, with or without keeping the proportions, as one undo step
// (305). The anchor and the keep-proportions choice belong to the program run, shared by every
// size form and never saved.

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class SizeForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        ApplyButton = 1,
        CloseButton = 2,
        KeepProportions = 1000,
        UnitsWidth = 1069,
        UnitsHeight = 1070,
        CaptionWidth = 1076,
        CaptionHeight = 1077,
        AnchorCaption = 1095,
        Width = 1096,
        Height = 1097,
        WidthPercent = 1098,
        HeightPercent = 1099,
        WidthPercentLabel = 2103,
        HeightPercentLabel = 2104,
    };
    static constexpr int kTemplateId = 229;
    static constexpr int kUndoName = 305;
    static utDialogTemplate Template();

    explicit SizeForm(KorvaneCadDoc* document);
    ~SizeForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // Scales the selection to the fields; a field that gives no number beeps and scales nothing.
    void Scale();

    // The program-run choices: the anchor (4, the centre) and keep proportions (true).
    static int& Anchor();
    static bool& KeepsProportions();
    static void ResetChoices();

    double GetStartWidth() const { return m_startWidth; }
    double GetStartHeight() const { return m_startHeight; }

protected:
    void Changed() override;
    void Transformed() override;

private:
    void RefreshSize();
    // Whether the fields differ from the start size by the units' tolerance.
    bool IsSizeChanged() const;
    void EnableApplyIfChanged();
    void OnSizeTyped(bool width);
    void OnPercentTyped(bool width);
    void UpdateProportionally();
    void WritePercent(int id, double value);
    // Runs write with the field handlers quiet.
    template <class Write> void WriteFields(Write&& write)
    {
        const bool was = m_writingFields;
        m_writingFields = true;
        write();
        m_writingFields = was;
    }

    KorvaneCadDoc* m_document;
    double m_startWidth = 0.0;
    double m_startHeight = 0.0;
    bool m_widthEditedLast = true;
    bool m_writingFields = false;
};
