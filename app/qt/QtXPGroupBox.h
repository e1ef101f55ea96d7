#pragma once
// The widget of a themed group box (utXPGroupBox): it measures the caption in the box's font and
// paints the box's layout aliased, rounded corners of 5, then the owner form's images inside it.
// It is the box's window while it exists.

#include <QWidget>

#include "app/utXPGroupBox.h"

class QtXPGroupBox : public QWidget, public utIXPGroupBoxWindow {
    Q_OBJECT
public:
    // The box must outlive the widget (a form member does).
    explicit QtXPGroupBox(utXPGroupBox& box, QWidget* parent = nullptr);
    ~QtXPGroupBox() override;

    utXPGroupBox& Box() const { return m_box; }
    // The font the box's description gives over the widget's own.
    QFont BoxFont() const;

    // -- utIXPGroupBoxWindow
    std::string GetWindowText() const override { return windowTitle().toStdString(); }
    void Redraw() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    utXPGroupBox& m_box;
};
