#pragma once
// The slider that jumps to the click: a press puts the thumb under the mouse (NiceSliderPosition),
// a drag follows it, and the parent hears each change as a thumb-track message, one thumb-position
// message after a drag that moved, and then the released-capture notice (-16). Without a drag the
// mouse gets QSlider's own handling.

#include <QSlider>

class utNiceSlider : public QSlider {
    Q_OBJECT
public:
    explicit utNiceSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // The channel the thumb runs in, in the slider's coordinates (the style's groove).
    virtual QRect ChannelRect() const;

signals:
    // A scroll message to the parent: SB_THUMBTRACK (5) or SB_THUMBPOSITION (4) with the position.
    void scrollMessage(int code, int position);
    // NM_RELEASEDCAPTURE (-16) once the mouse lets the slider go.
    void notifyMessage(int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool SetPositionFromPoint(const QPoint& point);
    // A changed position is reported as thumb-track and marks the drag as having moved.
    void TrackTo(const QPoint& point);

    bool m_dragging = false;
    bool m_moved = false;
};
