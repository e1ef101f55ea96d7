#pragma once
// The in-place edit of the lists and trees: it takes every key while it edits, Enter, Esc and Tab
// included, so that a dialog or view around it neither closes nor moves the focus. Enter and Esc
// reach keyPressEvent (and so the owner through returnPressed and escapePressed); Tab stays here.

#include <QLineEdit>

class QAbstractItemDelegate;

class uiAllKeysDialogEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit uiAllKeysDialogEdit(QWidget* parent = nullptr);

signals:
    void escapePressed();
    void tabPressed(bool backwards);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

// The in-place editor of a list's delegate: frameless, Enter commits and closes it, Esc closes it
// reverting.
uiAllKeysDialogEdit* MakeDelegateEditor(QAbstractItemDelegate& delegate, QWidget* parent);
