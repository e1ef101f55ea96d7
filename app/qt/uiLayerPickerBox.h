#pragma once
// The current-layer box of the current-layer panel: a button that shows the panel's text (in red
// when the panel says so), cut from its end until it fits the width less 30 pixels, a down arrow
// in a strip at the right edge and a focus rectangle 3 pixels inside. A press, Enter, Space or
// the Down arrow asks the panel to open the layer drop-down.

#include <QAbstractButton>

#include <string>

class uiLayerSelection;

class uiLayerPickerBox : public QAbstractButton {
    Q_OBJECT
public:
    uiLayerPickerBox(uiLayerSelection& panel, QWidget* parent = nullptr);

    // The text as the box shows it in a width: shortened one character at a time from its end.
    static QString FittedText(const QString& text, const QFontMetrics& metrics, int width);
    // Makes the box for template controls of the class "uiLayerPickerBox" in the panel's window.
    static void Register();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override { return {120, 22}; }

private:
    uiLayerSelection& m_panel;
};
