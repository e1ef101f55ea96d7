#pragma once
// The resizing dialogs' anchors: each registered control keeps its two corners at fixed offsets
// from points of the window given as fractions of its width and height (0, 0 the top left,
// 1, 1 the bottom right). The control's place and the window's size when it is added are the
// base: a corner anchored at (0.5, 1) moves by half the window's growth across and all of it
// down. The helper is a child of the window and goes with it.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class QtResizeAnchors : public QObject {
    Q_OBJECT
public:
    struct Anchor {
        double x = 0;
        double y = 0;
    };

    explicit QtResizeAnchors(QWidget& window);

    // Anchors a child widget (none: nothing) by its top-left and bottom-right corners, from where
    // it stands now.
    void Add(QWidget* control, Anchor topLeft, Anchor bottomRight);
    // Every anchored control placed for the window's present size.
    void Arrange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect base;
        Anchor topLeft, bottomRight;
    };
    QWidget& m_window;
    QSize m_base;
    std::vector<Entry> m_entries;
};
