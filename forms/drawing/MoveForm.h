#pragma once
// MoveForm: moves the selected objects so that an anchor point of their box lands on a typed
// position (absolute), or by a typed distance (relative), as one undo step (320). The select tool
// stays in handle mode while the form is open, and the fields follow a drag of the selection.
//
// The mode and the anchor are choices of the program run, shared by every move form and never
// saved.

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class MoveForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        ApplyButton = 1,
        CloseButton = 2,
        UnitsX = 1069,
        UnitsY = 1070,
        CaptionX = 1076,
        CaptionY = 1077,
        AnchorCaption = 1095,
        FieldX = 1096,
        FieldY = 1097,
        AbsoluteRadio = 1567,
        RelativeRadio = 1568,
        ModeCaption = 1569,
    };
    static constexpr int kTemplateId = 230;
    static constexpr int kUndoName = 320;
    static utDialogTemplate Template();

    explicit MoveForm(KorvaneCadDoc* document);
    ~MoveForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // The move of the typed values; a field that gives no number beeps and moves nothing.
    void Move();

    // The program-run choices: absolute (true) and the anchor (4, the centre).
    static bool& Absolute();
    static int& Anchor();
    static void ResetChoices();

protected:
    void Changed() override;
    void Transformed() override;

private:
    // The fields from the selection's box: the anchor point (absolute) or 0 and 0 (relative).
    void RefreshPosition();

    KorvaneCadDoc* m_document;
};
