#pragma once
// The widget of a themed group box (utXPGroupBox): it measures the caption in the box's font and
// paints the box's layout aliased, rounded corners of 5, then the owner form's images inside it.
// It is the box's window while both exist. The generic form window paints its group boxes the
// same way once a form attaches a box to one (PaintXPGroupBox).

#include <QFont>
#include <QWidget>

#include "app/utXPGroupBox.h"

class QPainter;

// The box's font: its description over the base font (face, size, weight, marks).
QFont XPGroupBoxFont(const utXPGroupBox& box, const QFont& base);
// Paints the box over an area of that size (the caption in XPGroupBoxFont(box, base)); the form's
// images inside it are the caller's.
void PaintXPGroupBox(QPainter& painter, const utXPGroupBox& box, const QSize& size, const QFont& base);

class QtXPGroupBox : public QWidget, public utIXPGroupBoxWindow {
    Q_OBJECT
public:
    explicit QtXPGroupBox(utXPGroupBox& box, QWidget* parent = nullptr);
    ~QtXPGroupBox() override;

    // The box, or none once it went.
    utXPGroupBox* Box() const { return m_box; }

    // -- utIXPGroupBoxWindow
    std::string GetWindowText() const override { return windowTitle().toStdString(); }
    void Redraw() override;
    void SetBox(utXPGroupBox* box) override { m_box = box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    utXPGroupBox* m_box;
};
