/*
 * Runs a number field and its slider pop-up as two widgets that call each other. A click on the
 * button, or a drag off it, reaches OpenPopup, which turns the field's text into a starting
 * position. From then on the pop-up takes the mouse and keys, calling OnPopupPosition as the thumb
 * moves and OnPopupClosed at the end; the field updates itself and informs the form. m_tracking
 * lasts from a press on the button to its release, while m_dragged marks a pop-up opened by
 * pulling off the button.
 */
#include "app/qt/utSliderEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

utSliderEdit::utSliderEdit(int controlId, QWidget* parent, bool buttonLeft)
    : QLineEdit(parent), m_controlId(controlId), m_buttonLeft(buttonLeft)
{
    beep = [] { QApplication::beep(); };
    // textEdited fires for the user's typing but not for setText, so the texts written by SetValue
    // and OpenPopup don't come back here as typed input.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { OnTextEdited(text); });
    UpdateMargins();
}

bool utSliderEdit::SetValue(double value)
{
    if (!m_model.SetValue(value))
        return false;
    setText(QString::fromStdString(utSliderEditModel::FormatValue(value)));
    return true;
}

QRect utSliderEdit::ButtonRect() const
{
    const int client = height();
    // Multiplying first keeps the integer division useful: height 21 gives 168 / 10 = 16.
    // UpdateMargins repeats this formula, so change both together or the text runs under the
    // button.
    const int strip = client * 8 / 10;
    return m_buttonLeft ? QRect(0, 0, strip, client) : QRect(width() - strip, 0, strip, client);
}

void utSliderEdit::UpdateMargins()
{
    // The text keeps clear of the button.
    const int strip = height() * 8 / 10;
    if (m_buttonLeft)
        setTextMargins(strip, 0, 0, 0);
    else
        setTextMargins(0, 0, strip, 0);
}

void utSliderEdit::Notify(int message, int position)
{
    // Calling an empty std::function throws, so a field without a hook stays silent.
    if (notify)
        notify(message, position, m_controlId);
}

void utSliderEdit::OnTextEdited(const QString& text)
{
    // The typed text is left as it stands, accepted or refused; reformatting here would disturb
    // the cursor in the middle of typing.
    if (m_model.OnTextChanged(text.toStdString()))
        Notify(utSliderEditModel::kValueChanged, utSliderEditModel::kTypedPosition);
    else if (beep)
        beep();
}

void utSliderEdit::OpenPopup(const QPoint& globalPointer)
{
    const utSliderEditModel::Opening opening = m_model.Open(text().toStdString());
    if (opening.textChanged)
        setText(QString::fromStdString(utSliderEditModel::FormatValue(m_model.GetValue())));
    m_state = 1;
    update();
    const QRect button = ButtonRect();
    // QRect::bottom() is the last row inside the button, so one more gives the first row below:
    // height 21 has bottom 20 and the pop-up starts at 21.
    const QPoint bottomLeft = mapToGlobal(QPoint(button.left(), button.bottom() + 1));
    const int x = utSliderEditModel::PopupAnchorX(m_dragged, globalPointer.x(), bottomLeft.x(), button.width(),
                                                  opening.thumbOffset);
    if (m_popup)
        m_popup->close();
    m_popup = new utSliderPopup(x, bottomLeft.y(), opening.position, utSliderEditModel::kFirstPosition,
                                utSliderEditModel::kLastPosition, this, m_dragged);
}

void utSliderEdit::OnPopupPosition(int position)
{
    // The form hears the position before the value is stored, so GetValue inside this notification
    // still returns the previous one. With minimum 2 and step 0.5, position 10 then sets 7.
    Notify(utSliderEditModel::kValueChanged, position);
    SetValue(m_model.GetMinimum() + m_model.GetStep() * position);
}

void utSliderEdit::OnPopupClosed(int position)
{
    // The drag and button state are reset before the form is told, so its handler already finds
    // the button raised.
    m_dragged = false;
    m_state = 0;
    update();
    Notify(utSliderEditModel::kClosed, position);
}

void utSliderEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = ButtonRect().adjusted(1, 1, -1, -1);
    // initFrom copies the whole field's state, focus and hover included; it is cleared so that
    // ButtonState alone decides the button's look. The arrow copies this state below.
    button.state = QStyle::State_None;
    if (ButtonState() != 2)
        button.state |= QStyle::State_Enabled;
    button.state |= ButtonState() == 1 ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow = button;
    arrow.rect = button.rect.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void utSliderEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateMargins();
}

void utSliderEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !ButtonRect().contains(event->position().toPoint())) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // Taking focus selects the whole text through focusInEvent. The press is not passed to
    // QLineEdit, which would place the cursor and drop that selection.
    setFocus(Qt::MouseFocusReason);
    if (m_dragged && m_popup) { // the dragged pop-up still open: open again at once
        OpenPopup(event->globalPosition().toPoint());
        return;
    }
    m_tracking = true;
    m_state = 1;
    update();
}

void utSliderEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    const bool inside = ButtonRect().contains(event->position().toPoint());
    if (inside) {
        m_state = 1;
        update();
    } else if (m_state == 1 && !m_dragged) {
        // Set before the call because OpenPopup reads it to place the pop-up; it also keeps
        // further moves outside from opening another.
        m_dragged = true;
        OpenPopup(event->globalPosition().toPoint());
    }
}

void utSliderEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    m_tracking = false;
    if (m_dragged) { // the pop-up took over the drag: its own release closes it
        m_state = 0;
        update();
        return;
    }
    m_state = 0;
    update();
    if (ButtonRect().contains(event->position().toPoint()))
        OpenPopup(event->globalPosition().toPoint());
}

void utSliderEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
}

void utSliderEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// -- The pop-up

utSliderPopup::utSliderPopup(int x, int y, int position, int first, int last, utSliderEdit* owner, bool dragged)
    : QWidget(owner, Qt::Popup), m_model(position, first, last), m_owner(owner)
{
    // The pop-up deletes itself, so the field holds it in a QPointer, which turns null by itself,
    // and must not delete it after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(utSliderPopupModel::kWidth, utSliderPopupModel::kHeight);
    move(m_model.WindowLeft(x, dragged), y);
    setFocusPolicy(Qt::StrongFocus);
    show();
    setFocus(Qt::PopupFocusReason);
}

QImage utSliderPopup::Render() const
{
    // A new QImage has undefined pixels, so the fill has to cover it before anything is drawn.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    QPainter painter(&image);
    painter.setPen(QColor(102, 102, 102));
    painter.drawLine(12, 6, 112, 6);
    painter.setPen(Qt::black);
    painter.drawLine(12, 7, 112, 7);
    const int t = m_model.GetThumbOffset();
    painter.setPen(QColor(102, 102, 102));
    // The grey outline is the thumb moved one pixel right and down, drawn first so the black
    // triangle leaves only its rim. The thumb's tip is at t + 12: offset 0 points at the track's
    // left end, 12, and offset 100 at its right end, 112.
    const QPoint shade[] = {{t + 8, 15}, {t + 18, 15}, {t + 13, 9}};
    painter.drawPolyline(shade, 3);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const QPoint thumb[] = {{t + 7, 14}, {t + 17, 14}, {t + 12, 8}};
    painter.drawPolygon(thumb, 3);
    // The raised edge: light top and left, dark bottom and right.
    const int w = width() - 1, h = height() - 1;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(0, h, w, h);
    painter.drawLine(w, 0, w, h);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(1, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 1, w - 1, h - 1);
    return image;
}

void utSliderPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void utSliderPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // OnDrag moves the model's thumb and returns the resulting position, so the repaint and the
    // owner both work from the same state.
    const int position = m_model.OnDrag(event->position().toPoint().x());
    update();
    if (m_owner)
        m_owner->OnPopupPosition(position);
}

void utSliderPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        close();
}

void utSliderPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right:
    case Qt::Key_Up: {
        const bool up = event->key() == Qt::Key_Right || event->key() == Qt::Key_Up;
        const int position = m_model.OnArrow(up);
        update();
        if (m_owner)
            m_owner->OnPopupPosition(position);
        return;
    }
    // Escape ends like Enter: each step has already reached the field, and nothing restores the
    // earlier value.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space: close(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void utSliderPopup::closeEvent(QCloseEvent* event)
{
    Finish();
    QWidget::closeEvent(event);
}

void utSliderPopup::Finish()
{
    // Every way the pop-up goes (release, a closing key, a click elsewhere) ends with 2226 once.
    if (m_finished)
        return;
    // Set before the owner is called, so a handler that closes the pop-up again in response cannot
    // cause a second report.
    m_finished = true;
    if (m_owner)
        m_owner->OnPopupClosed(m_model.GetPosition());
}
