#pragma once
// A colour swatch button: its client area filled with its colour (set by the owner before it
// paints) in a one-pixel frame, dark grey RGB(50, 50, 50) at top and left, black at bottom and right.

#include <QAbstractButton>

#include <cstdint>

class utColourButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit utColourButton(QWidget* parent = nullptr);
    std::uint32_t colour; // red in the low byte; RGB(50, 100, 150) at first

protected:
    void paintEvent(QPaintEvent* event) override;
};
