#pragma once
// The forms that show the two modal layer dialogs: the new-layer dialog (template 420) and the
// delete dialog (template 421). Each reads its dialog's entries into the controls at set-up and
// writes them back on OK; the dialogs themselves hold the rules (document/uiLayerNewDialog.h,
// document/uiLayerDeleteDialog.h).

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
class uiLayerNewDialog;
class uiLayerDeleteDialog;

class uiLayerNewForm : public utTaskPanelDlg {
public:
    enum Control : int { kOk = 1, kVisible = 1000, kMakeActive = 1001, kColour = 1402, kName = 1408 };
    explicit uiLayerNewForm(uiLayerNewDialog& dialog);
    static utDialogTemplate Template();
    void DoDataExchange(utDataExchange& dx) override;

private:
    uiLayerNewDialog& m_dialog;
};

class uiLayerDeleteForm : public utTaskPanelDlg {
public:
    enum Control : int {
        kOk = 1,
        kCancel = 2,
        kMove = 1001,
        kDelete = 1002,
        kTargetCaption = 1407,
        kTargets = 1410,
        kLayerName = 1411,
    };
    explicit uiLayerDeleteForm(uiLayerDeleteDialog& dialog);
    static utDialogTemplate Template();
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

private:
    void EnableTargets();
    uiLayerDeleteDialog& m_dialog;
};

// Registers templates 420 and 421; calling it again does nothing.
void RegisterLayerDialogTemplates();
