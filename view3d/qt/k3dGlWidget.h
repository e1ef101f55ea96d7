#pragma once
// The main 3D view's windows: the GL widget (a compatibility-profile QOpenGLWidget over the view's
// logic and renderer) and the software stand-in (the surfaces' software render on a plain widget,
// where no GL context can be had or under the offscreen platform). Both hand their size, mouse,
// wheel, key and pen events to the same logic and print and save the frames it captures.

#include <QOpenGLWidget>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "view3d/gl/k3dGlMainView.h"
#include "view3d/k3dTablet.h"

class QSurfaceFormat;

// The context the GL widget asks for: compatibility profile, 24-bit depth, 8-bit alpha.
QSurfaceFormat k3dGlSurfaceFormat();

// Events of a window translated for the view's logic; the window keeps no navigation of its own.
class k3dViewInput {
public:
    explicit k3dViewInput(k3dGraphicsView& view) : m_view(view) {}
    // True when the event was the view's and goes no further.
    bool Event(QEvent* event);

private:
    void Mouse(QEvent* event);
    void Wheel(QEvent* event);
    bool Key(QEvent* event);
    void Tablet(QEvent* event);

    k3dGraphicsView& m_view;
};

class k3dGlWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit k3dGlWidget(QWidget* parent = nullptr);
    ~k3dGlWidget() override;
    k3dGlMainView& View() { return *m_view; }
    // The note the About box shows of the context ("(Software OpenGL)" for a software rasteriser).
    const std::string& RendererNote() const { return m_rendererNote; }
    // Prints or previews the frame the last paint captured (the print commands).
    void PrintCaptured();
    // The note of the context the last GL widget was given; none before one was.
    static const std::optional<std::string>& LastRendererNote();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<k3dGlMainView> m_view;
    k3dViewInput m_input;
    std::string m_rendererNote;
};

// The stand-in: the same logic, the surfaces rendered in software and shown as a picture.
class k3dSoftwareViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit k3dSoftwareViewWidget(QWidget* parent = nullptr);
    ~k3dSoftwareViewWidget() override;
    k3dGraphicsView& View() { return *m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<k3dGraphicsView> m_view;
    k3dViewInput m_input;
};

// Whether a pen event comes from the pen's eraser end.
class QTabletEvent;
bool IsEraserEnd(const QTabletEvent& event);

// What the window system knows of a pen: present when it lists a stylus; Qt gives its pressures
// as 0 to 1.
k3dTabletDevice QtTabletDevice();

// The main 3D view's window: the GL widget where a compatibility context can be made on this
// platform, else the stand-in ("Failed to load OpenGL library!" shown once where a display has no
// context; never a GL widget under the offscreen platform).
QWidget* Make3dViewWidget(QWidget* parent = nullptr);
// The logic of a window Make3dViewWidget made; none for another widget.
k3dGraphicsView* ViewOf3dWidget(QWidget* widget);

// The frame fitted into the page keeping its aspect, centred, drawn once. False when the fitted
// picture is under a pixel.
class QPainter;
class QPrinter;
bool PrintFrameOnPage(const KorvaneImage& frame, QPainter& painter, const QRect& page);
// One captured frame on its way to the page: the first page painted gets it, and it is released,
// so that a preview painted again shows it no more.
class k3dFramePrintJob {
public:
    explicit k3dFramePrintJob(std::unique_ptr<KorvaneImage> frame);
    ~k3dFramePrintJob();
    // True when the frame was drawn (and released).
    bool PaintPage(QPainter& painter, const QRect& page);
    bool HasFrame() const { return m_frame != nullptr; }

private:
    std::unique_ptr<KorvaneImage> m_frame;
};
// Print (mode 2: the print dialog first) or preview (mode 1) of one captured frame.
void PrintFrame(std::unique_ptr<KorvaneImage> frame, int mode, QWidget* parent);
// The preview dialog of a print job on the printer, modal; false, with message 61705, when the
// printer cannot be used.
bool PreviewFrame(k3dFramePrintJob& job, QPrinter& printer, QWidget* parent);
