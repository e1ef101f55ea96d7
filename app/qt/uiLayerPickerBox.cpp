/*
 * Draws the panel's text as a push button and passes requests to open the list back to the panel.
 * The box keeps no text or colour of its own: each paint asks the panel, so the panel must outlive
 * the box. The mouse and key handlers both lead to OpenLayerDropdown. Register ties the control's
 * class name to a factory, through which a form window gets its box.
 */
#include "app/qt/uiLayerPickerBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>

#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "app/uiLayerSelection.h"
#include "foundation/services/utDialogTemplate.h"

uiLayerPickerBox::uiLayerPickerBox(uiLayerSelection& panel, QWidget* parent) : QAbstractButton(parent), m_panel(panel)
{
    setFocusPolicy(Qt::StrongFocus);
}

QString uiLayerPickerBox::FittedText(const QString& text, const QFontMetrics& metrics, int width)
{
    QString fitted = text;
    while (!fitted.isEmpty() && metrics.horizontalAdvance(fitted) > width)
        fitted.chop(1);
    return fitted;
}

void uiLayerPickerBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // Disabled wins over the panel's red; the arrow and the focus rectangle reuse the colour
    // chosen here.
    const QColor textColour = !isEnabled()                ? palette().color(QPalette::Disabled, QPalette::ButtonText)
                              : m_panel.BoxTextInColour() ? QColorOfRef(uiLayerSelection::kRed)
                                                          : QColor(0, 0, 0);
    const int pushed = isDown() ? 1 : 0;
    const QRect textRect = rect().adjusted(4 + pushed, pushed, -30, 0);
    painter.setPen(textColour);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     FittedText(QString::fromStdString(m_panel.BoxText()), fontMetrics(), width() - 30));

    // The arrow: centred in a strip as wide as a scroll bar's thumb plus 2 at the right edge.
    const int strip = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
    // With a scroll bar extent of 16 the strip is 18, so a 120 by 22 box that isn't down has the
    // arrow's centre at (111, 11) and its tip at (111, 13).
    const int x = width() - strip / 2 + pushed;
    const int y = height() / 2 + pushed;
    painter.setPen(Qt::NoPen);
    painter.setBrush(textColour);
    const QPoint arrow[3] = {{x - 4, y - 2}, {x + 4, y - 2}, {x, y + 2}};
    painter.drawPolygon(arrow, 3);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        focus.backgroundColor = textColour;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void uiLayerPickerBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // The base class doesn't see a left press, so the list opens on the press itself and no click
    // follows on release.
    event->accept();
    m_panel.OpenLayerDropdown();
}

void uiLayerPickerBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        event->accept();
        m_panel.OpenLayerDropdown();
        return;
    default: QAbstractButton::keyPressEvent(event);
    }
}

void uiLayerPickerBox::Register()
{
    FormWindow::RegisterCustomControl("uiLayerPickerBox", [](const utDialogControl&, QWidget* parent) -> QWidget* {
        auto* window = qobject_cast<FormWindow*>(parent);
        // The box needs a uiLayerSelection to refer to; under another kind of parent or form the
        // factory returns null.
        auto* panel = window ? dynamic_cast<uiLayerSelection*>(window->Form()) : nullptr;
        return panel ? new uiLayerPickerBox(*panel, parent) : nullptr;
    });
}
