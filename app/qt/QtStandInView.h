#pragma once
// QtStandInView: the 2D and 3D views' places in the document area until the views themselves
// exist: a widget that paints which view it stands for, over the job's material block when one
// is given.

#include <QWidget>

class QtStandInView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { View2d, View3d };
    // The material block's width and height in job units (0: none).
    QtStandInView(Kind kind, double width, double height, QWidget* parent = nullptr);
    Kind GetKind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    double m_width;
    double m_height;
};
