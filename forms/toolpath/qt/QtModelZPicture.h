#pragma once
// QtModelZPicture: the toolpath position form's owner-drawn picture of the model inside the
// material (the template's "uiModelZPositionControl" control). The form keeps the picture's
// logic; the widget hands it its client area on every resize and has it paint over a QPainter.

#include <QWidget>

class uiModelZPositionControl;

class QtModelZPicture : public QWidget {
public:
    explicit QtModelZPicture(QWidget* parent);
    // Makes the widget for the position form's picture control in every form window.
    static void Register();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture of the form whose window holds the widget; none outside a position form.
    uiModelZPositionControl* Picture() const;
};
