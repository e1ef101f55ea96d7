#pragma once
// uiBitmapPropertiesDialog: the modal dialog (template 542) in which the user sets how strongly a
// bitmap of the drawing is faded, with a slider in percent (fade = percent x 230 / 100). Each move
// is applied to the bitmap at once and shown in the 2D view, and stays whichever way the dialog
// closes; a change marks the job modified, so that closing the job asks to save it. Opening it
// clears the selection. The bitmap's properties operation opens it (RegisterBitmapPropertiesOpener).

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
class KorvaneCadDoc;
class kcCadBitmap;

class uiBitmapPropertiesDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        OkButton = 1,
        FadeSlider = 1720,
        Percent = 1722,
        Heading = 1723,
    };
    static constexpr int kTemplateId = 542;
    static utDialogTemplate Template();

    uiBitmapPropertiesDialog(kcCadBitmap* bitmap, KorvaneCadDoc* document);

    // False (and nothing done) without a bitmap or a job.
    bool OnInitDialog() override;

private:
    void OnSlider();

    kcCadBitmap* m_bitmap;
    KorvaneCadDoc* m_document;
};

// Fills the bitmaps' properties hook with this dialog over the active job, run by the shell's
// modal loop.
void RegisterBitmapPropertiesOpener();
