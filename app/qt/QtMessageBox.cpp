// The message boxes: box styles to Qt's buttons and icons, the pressed button back to an answer.
#include "app/qt/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextDocument>

#include "foundation/services/AppMessageHooks.h"

namespace {

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each box style, in the platform's order (the default button counts in it).
std::vector<ButtonAnswer> ButtonsOf(unsigned flags)
{
    using B = QMessageBox;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case MB_YESNO: return {{B::Yes, IDYES}, {B::No, IDNO}};
    case MB_RETRYCANCEL: return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default: return {{B::Ok, IDOK}};
    }
}

// A box without Cancel, or with more than OK alone, is ended by its buttons only: Esc and the
// window's close button do nothing, as the platform's boxes behave.
class ProgramMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool escapable = true;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!escapable && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!escapable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(WindowHandle parent, const std::string& text, const std::string& caption,
                                            unsigned flags)
{
    QWidget* owner = parent ? reinterpret_cast<QWidget*>(parent) : QApplication::activeWindow();
    auto box = std::make_unique<ProgramMessageBox>(owner);
    box->setWindowTitle(QString::fromStdString(caption.empty() ? GetProductName() : caption));
    const QString message = QString::fromStdString(text);
    box->setTextFormat(Qt::mightBeRichText(message) ? Qt::RichText : Qt::PlainText);
    box->setText(message);
    switch (flags & 0xF0u) {
    case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    const std::vector<ButtonAnswer> buttons = ButtonsOf(flags);
    QMessageBox::StandardButtons set;
    for (const ButtonAnswer& b : buttons)
        set |= b.button;
    box->setStandardButtons(set);
    const std::size_t byDefault = (flags & MB_DEFMASK) >> 8;
    box->setDefaultButton(buttons[byDefault < buttons.size() ? byDefault : 0].button);
    // Esc answers Cancel where the box has one, and OK on a box of OK alone; elsewhere it does nothing.
    if (set & QMessageBox::Cancel)
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box->setEscapeButton(QMessageBox::Ok);
    else
        box->escapable = false;
    return box;
}

int MessageBoxAnswer(const QMessageBox& box, const QAbstractButton* clicked)
{
    if (!clicked)
        return IDCANCEL;
    switch (box.standardButton(const_cast<QAbstractButton*>(clicked))) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

int QtMessageBoxHandler::Show(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags)
{
    HideSplashScreen(); // the splash stays on top and would hide the box
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, caption, flags);
    box->exec();
    return MessageBoxAnswer(*box, box->clickedButton());
}

int QtMessageBoxHandler::ShowWithCheck(WindowHandle parent, const std::string& text, const std::string& caption,
                                       unsigned flags, const std::string& checkText, bool& checked)
{
    HideSplashScreen();
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, caption, flags);
    auto* check = new QCheckBox(QString::fromStdString(checkText)); // the box owns it
    check->setChecked(checked);
    box->setCheckBox(check);
    box->exec();
    checked = check->isChecked();
    return MessageBoxAnswer(*box, box->clickedButton());
}

QtMessageBoxHandler& GetQtMessageBoxHandler()
{
    static QtMessageBoxHandler handler;
    return handler;
}
