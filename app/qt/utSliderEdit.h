#pragma once
// A number field with a drop-down button inside its frame: typing sets the value, the button
// opens utSliderPopup, a small slider under the field whose thumb sets the value while dragged.
// The field tells its form through the notification hook: 2225 (a position, or 9999 after
// typing) and 2226 (the pop-up's final position), each with the field's control id. The rules
// are utSliderEditModel's.

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/utSliderEditModel.h"

class utSliderPopup;

class utSliderEdit : public QLineEdit {
public:
    explicit utSliderEdit(int controlId, QWidget* parent = nullptr, bool buttonLeft = false);

    void SetRange(double minimum, double step, double maximum) { m_model.SetRange(minimum, step, maximum); }
    // A number in range becomes the value and shows as "%0.1f"; others change nothing.
    bool SetValue(double value);
    double GetValue() const { return m_model.GetValue(); }
    const utSliderEditModel& Model() const { return m_model; }

    // The form's ear: message (2225, 2226), first parameter, the field's id.
    std::function<void(int message, int position, int controlId)> notify;
    // The simple beep for a typed text that is refused (the application's beep unless replaced).
    std::function<void()> beep;

    // The button strip in widget coordinates: as wide as 8/10 of the client height.
    QRect ButtonRect() const;
    // 0 normal, 1 pushed, 2 inactive.
    int ButtonState() const { return isEnabled() ? m_state : 2; }
    utSliderPopup* Popup() const { return m_popup; }

    // From the pop-up.
    void OnPopupPosition(int position);
    void OnPopupClosed(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnTextEdited(const QString& text);
    void OpenPopup(const QPoint& globalPointer);
    void UpdateMargins();
    void Notify(int message, int position);

    utSliderEditModel m_model;
    int m_controlId;
    bool m_buttonLeft;
    bool m_tracking = false;
    bool m_dragged = false;
    int m_state = 0;
    QPointer<utSliderPopup> m_popup;
};

// The pop-up slider: 124 x 20 pixels, painted into an image that is then shown.
class utSliderPopup : public QWidget {
public:
    // Shown at once at (x, y) as the owner asks; deletes itself when closed.
    utSliderPopup(int x, int y, int position, int first, int last, utSliderEdit* owner, bool dragged);

    const utSliderPopupModel& Model() const { return m_model; }
    // The picture of the pop-up: button face, the track, the thumb and a raised edge.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    utSliderPopupModel m_model;
    QPointer<utSliderEdit> m_owner;
    bool m_finished = false;
};
