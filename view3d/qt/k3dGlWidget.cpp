/*
 * Puts a 3D view into a Qt window, either as an OpenGL widget or as a plain widget painted in
 * software, and prints captured frames. Both widgets own their view, feed it their events through
 * a k3dViewInput and get requests for repaints and cursors back through the hooks that Attach
 * sets. Make3dViewWidget picks the kind by testing whether a compatibility context can be made,
 * and ViewOf3dWidget finds the view again from either kind. Frames taken for printing go through
 * PrintFrame to a k3dFramePrintJob, which paints them centred on the page.
 */
#include "view3d/qt/k3dGlWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointingDevice>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabletEvent>
#include <QWheelEvent>

#include "app/qt/QtKeyState.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/text/utMessages.h"

namespace {

// The class library's "the command failed".
constexpr unsigned kTextCommandFailed = 61705;

// Several bits can be set at once, such as kMkLButton with kMkShift for a drag with Shift held.
unsigned FlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    flags |= buttons & Qt::LeftButton ? unsigned(kMkLButton) : 0u;
    flags |= buttons & Qt::RightButton ? unsigned(kMkRButton) : 0u;
    flags |= buttons & Qt::MiddleButton ? unsigned(kMkMButton) : 0u;
    flags |= modifiers & Qt::ShiftModifier ? unsigned(kMkShift) : 0u;
    flags |= modifiers & Qt::ControlModifier ? unsigned(kMkControl) : 0u;
    return flags;
}

// The pointer of a cursor id: the brushes' cursors (673 to 677) a cross, the rest the arrow.
Qt::CursorShape CursorShapeOf(int cursor) { return cursor >= 673 && cursor <= 677 ? Qt::CrossCursor : Qt::ArrowCursor; }

// The strip of view buttons: zoom all, iso, top, side and front, drawn translucent.
k3dViewStrip MakeViewStrip()
{
    k3dViewStrip strip;
    strip.width = k3dGraphicsView::kStripWidth;
    strip.height = k3dGraphicsView::kStripHeight;
    strip.rightMargin = k3dGraphicsView::kStripRightMargin;
    strip.topOffset = k3dGraphicsView::kStripTopOffset;
    QImage image(strip.width, strip.height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        const char* labels[] = {"All", "Iso", "Top", "Side", "Front"};
        // Whole-number division, so a width that is not a multiple of 5 leaves up to 4 columns
        // transparent at the right.
        const int button = strip.width / 5;
        for (int i = 0; i < 5; ++i) {
            // With buttons 30 wide the first box runs from 0.5 to 29.5, so its one-pixel outline
            // fills columns 0 and 29 exactly instead of smearing over two columns each.
            const QRectF box(i * button + 0.5, 0.5, button - 1.0, strip.height - 1.0);
            painter.setPen(QColor(60, 60, 90, 220));
            painter.setBrush(QColor(255, 255, 255, 150));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(QColor(20, 20, 40));
            painter.drawText(box, Qt::AlignCenter, labels[i]);
        }
    }
    // GL's rows count from the bottom.
    image = image.mirrored(false, true);
    // RGBA8888 rows take 4 bytes a pixel and so have no padding between them. The bytes are copied
    // because the picture ends with this function.
    strip.rgba.assign(image.constBits(), image.constBits() + size_t(image.sizeInBytes()));
    return strip;
}

// A 24-bit frame (rows bottom first) as a picture the painter draws.
QImage FrameToImage(const KorvaneImage& frame)
{
    QImage image(frame.GetWidth(), frame.GetHeight(), QImage::Format_RGB888);
    for (int y = 0; y < frame.GetHeight(); ++y) {
        uchar* line = image.scanLine(frame.GetHeight() - 1 - y);
        for (int x = 0; x < frame.GetWidth(); ++x) {
            const utPaletteEntry c = frame.GetPixelColor(x, y);
            line[x * 3] = c.red, line[x * 3 + 1] = c.green, line[x * 3 + 2] = c.blue;
        }
    }
    return image;
}

// The view's pixel image (rows bottom first) as the window shows it.
QImage PixelImageToImage(const k3dImageBuffer& pixels)
{
    // This QImage only borrows the buffer's bytes; the mirroring then builds the picture that is
    // returned. RGBX makes Qt ignore the fourth byte, so the pixels are drawn opaque.
    const QImage image(pixels.GetData(), pixels.GetWidth(), pixels.GetHeight(), pixels.GetStride(),
                       QImage::Format_RGBX8888);
    return image.mirrored(false, true);
}

void Attach(k3dGraphicsView& view, QWidget* widget)
{
    // The hooks keep a bare pointer to the widget, so the view must not call them once the widget
    // is gone. Both widgets meet this by owning their view.
    view.SetRedrawHook([widget] { widget->update(); });
    // The cached frame shown again in part: the stand-in paints only that rectangle; a GL widget
    // composes its whole frame anyway, from the cached picture, which costs no render.
    view.SetPresentHook([widget](const utPixelRect& rect) {
        // QRect takes its second point as the last pixel inside, so a rect from 10 to 20 repaints
        // 11 columns.
        if (qobject_cast<QOpenGLWidget*>(widget))
            widget->update();
        else
            widget->update(QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom)));
    });
    view.SetCursorHook([widget](int cursor) { widget->setCursor(CursorShapeOf(cursor)); });
    widget->setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held or the pen touches; with it the
    // view also hears of hovering.
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_TabletTracking);
}

} // namespace

QSurfaceFormat k3dGlSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// True ends the event here; false lets the widget's event() go on to its Qt base class. Mouse and
// wheel events end here whether or not the view has a use for them, a key press only if the view
// took it.
bool k3dViewInput::Event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: Mouse(event); return true;
    case QEvent::Wheel: Wheel(event); return true;
    case QEvent::KeyPress: return Key(event);
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        // Passed on unaccepted, so that the widget's base lets Qt make the pen's mouse events.
        Tablet(event);
        return false;
    default: return false;
    }
}

void k3dViewInput::Mouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // On a release Qt no longer counts the released button in buttons(), so a left release arrives
    // without kMkLButton. Which button changed is read from button() below.
    const unsigned flags = FlagsOf(mouse->buttons(), mouse->modifiers());
    // Any one of these signs marks the event as the pen's; only OnMouseMove is told of it.
    const bool fromPen = mouse->source() == Qt::MouseEventSynthesizedBySystem ||
                         mouse->source() == Qt::MouseEventSynthesizedByQt ||
                         mouse->pointingDevice()->type() == QInputDevice::DeviceType::Stylus;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            m_view.OnLButtonDown(flags, at.x(), at.y());
        else if (mouse->button() == Qt::RightButton)
            m_view.OnRButtonDown(flags, at.x(), at.y());
        else if (mouse->button() == Qt::MiddleButton)
            m_view.OnMButtonDown(flags, at.x(), at.y());
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            m_view.OnLButtonUp(flags, at.x(), at.y());
        else if (mouse->button() == Qt::RightButton)
            m_view.OnRButtonUp(flags, at.x(), at.y());
        else if (mouse->button() == Qt::MiddleButton)
            m_view.OnMButtonUp(flags, at.x(), at.y());
        break;
    // Qt sends this in place of the second press, so a double click brings the view no second
    // OnLButtonDown or OnRButtonDown.
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            m_view.OnLButtonDblClk(flags, at.x(), at.y());
        else if (mouse->button() == Qt::RightButton)
            m_view.OnRButtonDblClk(flags, at.x(), at.y());
        break;
    case QEvent::MouseMove: m_view.OnMouseMove(flags, at.x(), at.y(), fromPen); break;
    default: break;
    }
}

void k3dViewInput::Wheel(QEvent* event)
{
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint at = wheel->position().toPoint();
    // angleDelta counts eighths of a degree, so one notch of a usual wheel gives 120 or -120.
    if (m_view.OnMouseWheel(FlagsOf(wheel->buttons(), wheel->modifiers()), wheel->angleDelta().y(), at.x(), at.y()))
        wheel->accept();
}

bool k3dViewInput::Key(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    // A key without a code gives 0 and never reaches the view; the false result leaves it to the
    // base class.
    const int code = VirtualKeyOfQtKey(key->key());
    // The count is held at 1 or more before it becomes unsigned, and no mouse buttons are reported
    // with a key.
    return code != 0 &&
           m_view.OnKeyDown(unsigned(code), unsigned(std::max(1, key->count())), FlagsOf({}, key->modifiers()));
}

void k3dViewInput::Tablet(QEvent* event)
{
    auto* tablet = static_cast<QTabletEvent*>(event);
    const QPoint at = tablet->position().toPoint();
    switch (event->type()) {
    case QEvent::TabletEnterProximity: m_view.OnTabletProximity(true, true); break;
    case QEvent::TabletLeaveProximity: m_view.OnTabletProximity(false, true); break;
    default:
        // Qt normalises the pressure; the logic takes it as raw over a range of 0 to 0.
        m_view.OnTabletPacket(FlagsOf(tablet->buttons(), tablet->modifiers()), at.x(), at.y(), tablet->pressure(),
                              IsEraserEnd(*tablet));
        break;
    }
    // Left unaccepted, so that Qt makes the pen's mouse events (its clicks); the logic ignores
    // their moves while the pen presses.
    tablet->ignore();
}

// -- The GL widget.

k3dGlWidget::k3dGlWidget(QWidget* parent)
    : QOpenGLWidget(parent), m_view(std::make_unique<k3dGlMainView>()), m_input(*m_view)
{
    // Has to come before the widget is first shown, since Qt makes the context from this format
    // then.
    setFormat(k3dGlSurfaceFormat());
    m_view->GetStrip() = MakeViewStrip();
    Attach(*m_view, this);
}

k3dGlWidget::~k3dGlWidget()
{
    // Whatever GL objects the view frees need their context current, so the view is destroyed
    // here, before the base class takes the context away. m_input still refers to the view and
    // must not be used after this.
    makeCurrent();
    m_view.reset();
    doneCurrent();
}

namespace {
// Shared by the whole program, unlike m_rendererNote: the note of the widget whose context was set
// up last, and nothing before the first.
std::optional<std::string> g_lastRendererNote;
}

// Qt calls this with the context current, ahead of the first resizeGL and paintGL, and again
// should the widget get a new context.
void k3dGlWidget::initializeGL()
{
    m_view->InitialiseContext();
    m_rendererNote = k3dGlRenderer::RendererNote(k3dGlRenderer::CurrentRenderer());
    g_lastRendererNote = m_rendererNote;
}

const std::optional<std::string>& k3dGlWidget::LastRendererNote() { return g_lastRendererNote; }

void k3dGlWidget::resizeGL(int width, int height) { m_view->OnSize(width, height); }

void k3dGlWidget::paintGL()
{
    // The widget draws into its own framebuffer object; the renderer's viewport covers it.
    m_view->PaintFrame();
}

// The view's input comes first; what Event turns down, paint and resize events among it, goes on
// to Qt's own handling.
bool k3dGlWidget::event(QEvent* event) { return m_input.Event(event) || QOpenGLWidget::event(event); }

void k3dGlWidget::PrintCaptured()
{
    // Set by TakePrintImage through its parameter, so that call has to be finished before
    // PrintFrame is given the mode.
    int mode = 0;
    std::unique_ptr<KorvaneImage> frame = m_view->TakePrintImage(mode);
    PrintFrame(std::move(frame), mode, this);
    // The end of printing: the next paint renders the view again.
    m_view->Invalidate(false);
}

// -- The stand-in.

k3dSoftwareViewWidget::k3dSoftwareViewWidget(QWidget* parent)
    : QWidget(parent), m_view(std::make_unique<k3dGraphicsView>()), m_input(*m_view)
{
    Attach(*m_view, this);
}

k3dSoftwareViewWidget::~k3dSoftwareViewWidget() = default;

void k3dSoftwareViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->OnSize(width(), height());
}

void k3dSoftwareViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // EndPaint closes what BeginPaint opens in every paint, including one where the plan says to
    // draw nothing.
    const k3dPaintPlan plan = m_view->BeginPaint();
    const uint32_t clear = m_view->GetClearColour();
    // The colour is laid out as 0x00BBGGRR: 0x00FF8040 gives red 64, green 128 and blue 255.
    // Filling the whole widget first means this colour shows wherever no frame is drawn.
    painter.fillRect(rect(), QColor(int(clear & 0xFF), int((clear >> 8) & 0xFF), int((clear >> 16) & 0xFF)));
    if (plan.draw) {
        // The surfaces and the faces of the other drawables (models, planes, cylinders) in software.
        if (!plan.restoreFrame && m_view->PaintScene())
            m_view->MarkFrameShown();
        // Serves a frame just rendered as well as a kept one: with restoreFrame set PaintScene is
        // not run, and the stored pixel image is drawn again.
        if (m_view->IsFrameShown())
            if (const k3dImageBuffer* pixels = m_view->GetPixelImage(); pixels && !pixels->IsEmpty())
                painter.drawImage(0, 0, PixelImageToImage(*pixels));
    }
    m_view->EndPaint();
}

bool k3dSoftwareViewWidget::event(QEvent* event) { return m_input.Event(event) || QWidget::event(event); }

// -- The factory.

namespace {

// Whether this platform gives a compatibility-profile context (asked once).
bool CanMakeGlContext()
{
    static const bool can = [] {
        if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal")
            return false;
        QOpenGLContext context;
        context.setFormat(k3dGlSurfaceFormat());
        // A driver may give another profile than the one asked for, so a context that was created
        // is still turned down if it is a core one.
        if (!context.create() || context.format().profile() == QSurfaceFormat::CoreProfile)
            return false;
        // Lets the context be made current without a window, which is the last thing tested.
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        return surface.isValid() && context.makeCurrent(&surface);
    }();
    return can;
}

} // namespace

bool IsEraserEnd(const QTabletEvent& event) { return event.pointerType() == QPointingDevice::PointerType::Eraser; }

k3dTabletDevice QtTabletDevice()
{
    k3dTabletDevice device;
    for (const QInputDevice* input : QInputDevice::devices())
        if (input->type() == QInputDevice::DeviceType::Stylus)
            device.present = true;
    // TabletStartup reads the range only from a device that is present. Over 0 to 1
    // NormalisePressure gives Qt's pressure back as it is: 0.4 stays 0.4.
    device.pressureMinimum = 0.0;
    device.pressureMaximum = 1.0;
    return device;
}

QWidget* Make3dViewWidget(QWidget* parent)
{
    // Tested ahead of CanMakeGlContext, which would refuse this platform too but would then bring
    // up the message.
    if (QGuiApplication::platformName() == "offscreen")
        return new k3dSoftwareViewWidget(parent);
    if (!CanMakeGlContext()) {
        static bool shown = false;
        if (!std::exchange(shown, true))
            ShowMessage("Failed to load OpenGL library!", 128);
        return new k3dSoftwareViewWidget(parent);
    }
    return new k3dGlWidget(parent);
}

// Null for any other widget and for a null pointer, since qobject_cast gives null for both. The
// view remains the widget's and goes with it.
k3dGraphicsView* ViewOf3dWidget(QWidget* widget)
{
    if (auto* gl = qobject_cast<k3dGlWidget*>(widget))
        return &gl->View();
    if (auto* standIn = qobject_cast<k3dSoftwareViewWidget*>(widget))
        return &standIn->View();
    return nullptr;
}

// -- Printing.

bool PrintFrameOnPage(const KorvaneImage& frame, QPainter& painter, const QRect& page)
{
    if (!frame.IsValid() || page.width() <= 0 || page.height() <= 0)
        return false;
    // The smaller ratio keeps the whole frame on the page in its proportions: 800 by 600 on a page
    // of 2000 by 3000 takes min(2.5, 5) = 2.5, a picture of 2000 by 1500 with 750 free above and
    // below.
    const double scale = std::min(double(page.width()) / frame.GetWidth(), double(page.height()) / frame.GetHeight());
    const int width = int(frame.GetWidth() * scale), height = int(frame.GetHeight() * scale);
    // A long thin frame can shrink to nothing: 5000 by 1 on a page 100 wide has a scale of 0.02
    // and so a height of 0.
    if (width < 1 || height < 1)
        return false;
    const QRect target(page.left() + (page.width() - width) / 2, page.top() + (page.height() - height) / 2, width,
                       height);
    painter.drawImage(target, FrameToImage(frame));
    return true;
}

k3dFramePrintJob::k3dFramePrintJob(std::unique_ptr<KorvaneImage> frame) : m_frame(std::move(frame)) {}
k3dFramePrintJob::~k3dFramePrintJob() = default;

bool k3dFramePrintJob::PaintPage(QPainter& painter, const QRect& page)
{
    // The frame is given up by the first call, drawn or not, so a later call returns false.
    if (!m_frame)
        return false;
    const bool drawn = PrintFrameOnPage(*m_frame, painter, page);
    m_frame.reset();
    return drawn;
}

// Takes the frame over and returns once the dialog is closed. Mode 2 prints after the print dialog
// is accepted and drops the frame if it is cancelled; any other mode opens the preview.
void PrintFrame(std::unique_ptr<KorvaneImage> frame, int mode, QWidget* parent)
{
    if (!frame || !frame->IsValid())
        return;
    k3dFramePrintJob job(std::move(frame));
    QPrinter printer;
    if (mode == 2) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() == QDialog::Accepted) {
            // Ends with this block, which finishes the document while the printer still exists.
            QPainter painter(&printer);
            job.PaintPage(painter, painter.viewport());
        }
        return;
    }
    PreviewFrame(job, printer, parent);
}

bool PreviewFrame(k3dFramePrintJob& job, QPrinter& printer, QWidget* parent)
{
    // A printer that cannot be used (one named but gone) gives no preview to open.
    if (!printer.isValid()) {
        ShowMessageId(kTextCommandFailed);
        return false;
    }
    QPrintPreviewDialog preview(&printer, parent);
    // The job is captured by reference, so it has to outlive the preview; exec returning before
    // this function does sees to that.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&job](QPrinter* target) {
        QPainter painter(target);
        job.PaintPage(painter, painter.viewport());
    });
    preview.exec();
    return true;
}
