#pragma once
// The owner-drawn bitmap radio button of the split bars (the clipart browser's icon sizes). It
// holds its own check state (SetCheckMessage is BM_SETCHECK: 1 checks, anything else clears), is
// hot while the mouse is over it and pressed while the left button is down, and paints its 15 x 15
// bitmap in the top-left corner over the background colour, framed in the border colour
// (GetSplitBarColours). Two quick clicks are two clicks: Qt hands the second press of a double
// click to the press handler.

#include <QAbstractButton>
#include <QImage>

#include <cstdint>

class uiSplitBarRadioButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit uiSplitBarRadioButton(QWidget* parent = nullptr);

    // The bitmap resource painted; a monochrome bitmap's light pixels take the background colour.
    void SetBitmap(int bitmapId);
    int GetBitmap() const { return m_bitmapId; }
    // BM_GETCHECK and BM_SETCHECK; SetCheckMessage repaints and answers 1.
    int GetCheckMessage() const { return m_checked ? 1 : 0; }
    int SetCheckMessage(int value);
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }

    // The colour of one of the toolkit's roles (15, 31, 32, 33) from the palette.
    QColor RoleColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_pressed = false;
    bool m_hot = false;
    bool m_checked = false;
    int m_bitmapId = 0;
};
