/*
 * Sets up the framed base of the drawing forms; the header box is styled only after the base
 * initialisation succeeds, because it attaches to a control of the dialog.
 */
#include "forms/common/uiDrawingPanelDialog.h"

uiDrawingPanelDialog::uiDrawingPanelDialog() : utTaskPanelDlg(0)
{
    DeclareFormClass("uiDrawingPanelDialog");
    SetFramed(true);
}

uiDrawingPanelDialog::~uiDrawingPanelDialog() = default;

bool uiDrawingPanelDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    StyleAsHeader(m_headerBox, kHeaderBoxId);
    return true;
}

void uiDrawingPanelDialog::StyleAsHeader(utXPGroupBox& box, int controlId)
{
    box.AttachToDialogControl(*this, controlId);
    box.ApplyStandardLook();
}
