#pragma once
// The modal loop of the plain dialogs (utModalDialog, RunModalDialog): a QDialog hosting the
// FormWindow of a form made for the dialog. Each dialog's user interface registers, by template
// id, the maker of the form that shows the dialog's choices and writes them back; the loop makes
// the form, shows it modally and answers the button; a dialog that is a form itself is shown
// directly when no maker is registered for its template. A click on control IDOK or IDCANCEL ends the
// dialog with that answer after the form's own handler ran (OK first saves the controls and stays
// open while a number edit holds no number); closing the window answers IDCANCEL. Enter does not
// end it; Esc and reject() are a click on its Cancel (or Close) button, or without one close it.
//
// A form class may register its face for its template (RegisterModalFormFace): its caption, asked
// when the window shows; its end answer, asked after its own OK handler ran, where 0 refuses OK and
// keeps the dialog open; and the window it may place. Closing the window of such a form runs its
// Cancel first, as the Cancel button does.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "document/kwmState.h"
#include "foundation/services/utModalDialog.h"

class FormWindow;
class utTaskPanelDlg;

// What the dialog asks the form of a template beyond its controls; each part may be left empty.
struct ModalFormFace {
    // The caption (the product's name without one).
    std::function<std::string(const utTaskPanelDlg& form)> title;
    // The form's answer after its own OK or Cancel handler ran: 0 while it stays open.
    std::function<int(const utTaskPanelDlg& form)> endAnswer;
    // The dialog's window as the form may place it (kwmIWindow), handed over once the window was
    // built, and none again before the window goes.
    std::function<void(utTaskPanelDlg& form, kwmIWindow* window)> placeWith;
    // A fixed client size in pixels the form asks for once initialised (width and height above 0);
    // otherwise the window keeps the template's size and may grow.
    std::function<std::pair<int, int>(const utTaskPanelDlg& form)> fixedSize;
    // Handed the form's window once it was built (before the form is initialised): where a
    // resizing dialog anchors its controls.
    std::function<void(utTaskPanelDlg& form, FormWindow& window)> builtWith;
};
// Registers the face of the forms of that template id (a later one replaces it).
void RegisterModalFormFace(int templateId, ModalFormFace face);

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
    void showEvent(QShowEvent* event) override;

private:
    // The dialog's frame on the screen, as the form's placement sees it.
    class Place : public kwmIWindow {
    public:
        explicit Place(QDialog& dialog) : m_dialog(dialog) {}
        utPixelRect GetRect() const override;
        bool IsVisible() const override;
        bool IsMaximised() const override;
        void MoveTo(const utPixelRect& rect) override;

    private:
        QDialog& m_dialog;
    };

    // Ends the dialog with the answer of the button id unless the form's face refuses it.
    void EndBy(int id);

    FormWindow* m_window;
    ModalFormFace m_face;
    Place m_place{*this};
};

// The form that shows a dialog: it reads the dialog's choices and writes them back.
using ModalFormMaker = std::function<std::unique_ptr<utTaskPanelDlg>(utModalDialog& dialog)>;
// Registers the maker of the dialogs of that template id (a later one replaces it).
void RegisterModalForm(int templateId, ModalFormMaker maker);
// The runner of the program: IDCANCEL at once for a dialog whose template has no form maker.
int RunQtModalDialog(utModalDialog& dialog);
