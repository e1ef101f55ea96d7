#pragma once
// The modal loop of the plain dialogs (utModalDialog, RunModalDialog): a QDialog hosting the
// FormWindow of a form made for the dialog. Each dialog's user interface registers, by template
// id, the maker of the form that shows the dialog's choices and writes them back; the loop makes
// the form, shows it modally and answers the button; a dialog that is a form itself is shown
// directly when no maker is registered for its template. A click on control IDOK or IDCANCEL ends the
// dialog with that answer after the form's own handler ran (OK first saves the controls and stays
// open while a number edit holds no number); closing the window answers IDCANCEL. Enter and Esc
// do not end it.

#include <QDialog>

#include <functional>
#include <memory>

#include "foundation/services/utModalDialog.h"

class FormWindow;
class utTaskPanelDlg;

class FormDialog : public QDialog {
    Q_OBJECT
public:
    // The form is not owned; it must outlive the dialog.
    FormDialog(utTaskPanelDlg& form, int templateId, QWidget* parent = nullptr);
    ~FormDialog() override;
    FormWindow& Window() { return *m_window; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    FormWindow* m_window;
};

// The form that shows a dialog: it reads the dialog's choices and writes them back.
using ModalFormMaker = std::function<std::unique_ptr<utTaskPanelDlg>(utModalDialog& dialog)>;
// Registers the maker of the dialogs of that template id (a later one replaces it).
void RegisterModalForm(int templateId, ModalFormMaker maker);
// The runner of the program: IDCANCEL at once for a dialog whose template has no form maker.
int RunQtModalDialog(utModalDialog& dialog);
