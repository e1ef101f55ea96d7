/*
 * Keeps dialog keys inside a line edit. event() first claims a key that a shortcut might take,
 * then sends Tab straight to keyPressEvent, past the base class's focus handling. keyPressEvent
 * turns Esc and Tab into signals and leaves the rest to QLineEdit, whose returnPressed serves
 * Enter. MakeDelegateEditor ties the Enter and Esc signals to an item delegate.
 */
#include "app/qt/uiAllKeysDialogEdit.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>

namespace {

bool IsDialogKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
           key == Qt::Key_Backtab;
}

} // namespace

uiAllKeysDialogEdit::uiAllKeysDialogEdit(QWidget* parent) : QLineEdit(parent) {}

bool uiAllKeysDialogEdit::event(QEvent* event)
{
    // A shortcut of a window around (a dialog's default button, its Esc) must not take the key.
    if (event->type() == QEvent::ShortcutOverride && IsDialogKey(static_cast<QKeyEvent*>(event)->key())) {
        // Accepting the override makes Qt deliver the key to this widget as an ordinary KeyPress
        // instead of firing the shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void uiAllKeysDialogEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit escapePressed();
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift+Tab usually arrives as Key_Backtab; a Key_Tab with Shift held counts as backwards
        // too.
        emit tabPressed(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    default: QLineEdit::keyPressEvent(event); break;
    }
    // Enter is taken too: QLineEdit emits returnPressed and would let the key travel on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

bool uiAllKeysDialogEdit::focusNextPrevChild(bool next)
{
    (void)next;
    return false;
}

uiAllKeysDialogEdit* MakeDelegateEditor(QAbstractItemDelegate& delegate, QWidget* parent)
{
    auto* edit = new uiAllKeysDialogEdit(parent);
    edit->setFrame(false);
    QAbstractItemDelegate* self = &delegate;
    QObject::connect(edit, &QLineEdit::returnPressed, self, [self, edit] {
        // The commit comes before the close, because a view may dispose of the editor once it
        // closes.
        emit self->commitData(edit);
        emit self->closeEditor(edit, QAbstractItemDelegate::NoHint);
    });
    QObject::connect(edit, &uiAllKeysDialogEdit::escapePressed, self,
                     [self, edit] { emit self->closeEditor(edit, QAbstractItemDelegate::RevertModelCache); });
    return edit;
}
