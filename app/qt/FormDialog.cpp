// The modal loop of the plain dialogs: a QDialog around the FormWindow of the dialog's form.
#include "app/qt/FormDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <map>

#include "app/qt/FormWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/MessageBox.h"

namespace {

std::map<int, ModalFormMaker>& Makers()
{
    static std::map<int, ModalFormMaker> makers;
    return makers;
}

} // namespace

FormDialog::FormDialog(utTaskPanelDlg& form, int templateId, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(GetProductName()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window = new FormWindow(form, templateId, this);
    m_window->setMinimumSize(m_window->TemplateSize());
    layout->addWidget(m_window);
    m_window->onEndDialog = [this](int answer) { done(answer); };
    for (int id : {IDOK, IDCANCEL}) {
        auto* button = qobject_cast<QAbstractButton*>(m_window->Control(id));
        if (!button)
            continue;
        // After the form's own handler of the click, which the window connected first.
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            utTaskPanelDlg* shown = m_window->Form();
            if (id == IDOK && shown && !shown->UpdateData(true))
                return;
            done(id);
        });
    }
}

FormDialog::~FormDialog()
{
    // The form outlives its window; let it go before the window goes with the dialog.
    m_window->ReleaseForm();
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc end nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormDialog::reject()
{
    // Reached by Esc (ignored above) and by closing the window (closeEvent answers Cancel).
}

void FormDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(IDCANCEL);
}

void RegisterModalForm(int templateId, ModalFormMaker maker) { Makers()[templateId] = std::move(maker); }

int RunQtModalDialog(utModalDialog& dialog)
{
    utTaskPanelDlg* form = dynamic_cast<utTaskPanelDlg*>(&dialog);
    std::unique_ptr<utTaskPanelDlg> made;
    auto found = Makers().find(dialog.GetTemplateId());
    if (found != Makers().end() && found->second) {
        made = found->second(dialog);
        form = made.get();
    }
    if (!form)
        return IDCANCEL;
    FormDialog window(*form, dialog.GetTemplateId(), QApplication::activeWindow());
    if (!window.Window().InitDialog())
        return IDCANCEL;
    const int answer = window.exec();
    return answer == IDOK ? IDOK : answer == 0 ? IDCANCEL : answer;
}
