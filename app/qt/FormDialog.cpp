// The modal loop of the plain dialogs: a QDialog around the FormWindow of the dialog's form.
#include "app/qt/FormDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/qt/FormWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/MessageBox.h"

namespace {

std::map<int, ModalFormMaker>& Makers()
{
    static std::map<int, ModalFormMaker> makers;
    return makers;
}

std::map<int, ModalFormFace>& Faces()
{
    static std::map<int, ModalFormFace> faces;
    return faces;
}

} // namespace

FormDialog::FormDialog(utTaskPanelDlg& form, int templateId, QWidget* parent) : QDialog(parent)
{
    if (const auto found = Faces().find(templateId); found != Faces().end())
        m_face = found->second;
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
        connect(button, &QAbstractButton::clicked, this, [this, id] { EndBy(id); });
    }
    if (m_face.placeWith)
        m_face.placeWith(form, &m_place);
    if (m_face.builtWith && m_window->IsBuilt())
        m_face.builtWith(form, *m_window);
}

FormDialog::~FormDialog()
{
    // The form outlives its window; let it go before the window goes with the dialog.
    if (utTaskPanelDlg* form = m_window->Form(); form && m_face.placeWith)
        m_face.placeWith(*form, nullptr);
    m_window->ReleaseForm();
}

void FormDialog::EndBy(int id)
{
    utTaskPanelDlg* shown = m_window->Form();
    if (id == IDOK && shown && !shown->UpdateData(true))
        return;
    if (shown && m_face.endAnswer) {
        // The form's handler ran first: it refuses by not answering.
        const int answer = m_face.endAnswer(*shown);
        if (answer == 0)
            return;
        done(answer);
        return;
    }
    done(id);
}

void FormDialog::showEvent(QShowEvent* event)
{
    // The splash stays on top of every window and takes their clicks: a dialog ends it.
    HideSplashScreen();
    if (utTaskPanelDlg* shown = m_window->Form(); shown && m_face.title) {
        const std::string title = m_face.title(*shown);
        if (!title.empty())
            setWindowTitle(QString::fromStdString(title));
    }
    if (utTaskPanelDlg* shown = m_window->Form(); shown && m_face.fixedSize) {
        const auto [width, height] = m_face.fixedSize(*shown);
        if (width > 0 && height > 0) {
            m_window->setFixedSize(width, height);
            setFixedSize(sizeHint());
        }
    }
    QDialog::showEvent(event);
}

utPixelRect FormDialog::Place::GetRect() const
{
    const QRect frame = m_dialog.frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

bool FormDialog::Place::IsVisible() const { return m_dialog.isVisible(); }

bool FormDialog::Place::IsMaximised() const { return m_dialog.isMaximized(); }

void FormDialog::Place::MoveTo(const utPixelRect& rect)
{
    // The rectangle is the frame's; the frame's margins are the window system's.
    const QRect frame = m_dialog.frameGeometry(), inner = m_dialog.geometry();
    const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    m_dialog.move(rect.left, rect.top);
    m_dialog.resize(std::max(1, rect.right - rect.left - dw), std::max(1, rect.bottom - rect.top - dh));
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter ends nothing. Esc is the form's Cancel or Close button, and without one the window's
    // close button (as the platform's dialogs take it for Cancel).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormDialog::reject()
{
    // Esc, and whoever rejects the dialog: the form's Cancel or Close button as if clicked (its
    // handler ends the dialog or keeps it open), and without one the window's close button.
    if (!m_window->HandleEscape() && !IsWorking())
        close();
}

void FormDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A form that answers for itself hears the close as its Cancel.
    if (utTaskPanelDlg* shown = m_window->Form(); shown && m_face.endAnswer)
        shown->OnCommand(IDCANCEL);
    done(IDCANCEL);
}

void RegisterModalForm(int templateId, ModalFormMaker maker) { Makers()[templateId] = std::move(maker); }

void RegisterModalFormFace(int templateId, ModalFormFace face) { Faces()[templateId] = std::move(face); }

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
