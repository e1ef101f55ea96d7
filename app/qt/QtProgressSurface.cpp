#include "app/qt/QtProgressSurface.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

#include "app/qt/QtMainWindow.h"

namespace {

QRect ToQRect(const utRect& r) { return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())); }

} // namespace

QtProgressBarWidget::QtProgressBarWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressBar"));
    setCursor(Qt::WaitCursor);
    // It paints every pixel of itself, so the message part under it is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtProgressBarWidget::SetPicture(const uiPixelImage& picture)
{
    QImage image = m_picture.width() == picture.width && m_picture.height() == picture.height
                       ? std::move(m_picture)
                       : QImage(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.data() + size_t(y) * size_t(picture.width), picture.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    m_picture = std::move(image);
    update();
}

void QtProgressBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.width() + 2 < width() || m_picture.height() + 2 < height())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    // The static edge: a sunken one-pixel frame around the client area, as four filled lines (a
    // stroked rectangle goes through the path stroker, ten times the cost of the whole picture).
    const QColor edge = palette().color(QPalette::Dark);
    const int w = width(), h = height();
    painter.fillRect(0, 0, w, 1, edge);
    painter.fillRect(0, h - 1, w, 1, edge);
    painter.fillRect(0, 1, 1, h - 2, edge);
    painter.fillRect(w - 1, 1, 1, h - 2, edge);
    painter.drawImage(QPoint(1, 1), m_picture);
}

QtProgressSurface::QtProgressSurface(QtMainWindow* window) : m_window(window)
{
    m_pendingTimer.setSingleShot(true);
    QObject::connect(&m_pendingTimer, &QTimer::timeout, [this] { ShowPending(); });
}

QtProgressSurface::~QtProgressSurface()
{
    delete m_bar.data();
    delete m_cancel.data();
}

QStatusBar* QtProgressSurface::StatusBar() const { return m_window ? m_window->statusBar() : nullptr; }

bool QtProgressSurface::HasStatusBar() const { return StatusBar() != nullptr; }

utRect QtProgressSurface::PaneRect() const
{
    QStatusBar* bar = StatusBar();
    QWidget* pane = m_window ? m_window->StatusPart(0) : nullptr;
    if (!bar || !pane)
        return {};
    const QRect r(pane->mapTo(bar, QPoint(0, 0)), pane->size());
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::string QtProgressSurface::PaneText() const
{
    if (m_textPending)
        return m_pendingText;
    return m_window ? m_window->StatusText(0) : std::string();
}

bool QtProgressSurface::TooSoon() const
{
    return m_bar && m_bar->isVisible() && std::chrono::steady_clock::now() - m_shownAt < kLeastRepaintInterval;
}

void QtProgressSurface::ArmPending()
{
    if (m_pendingTimer.isActive())
        return;
    const auto left = kLeastRepaintInterval - (std::chrono::steady_clock::now() - m_shownAt);
    m_pendingTimer.start(std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(left)));
}

void QtProgressSurface::ShowPending()
{
    m_pendingTimer.stop();
    if (std::exchange(m_textPending, false))
        WriteText(m_pendingText);
    if (std::exchange(m_barPending, false))
        PlaceBar(m_pendingRect, m_pendingPicture);
}

void QtProgressSurface::SetPaneText(const std::string& text)
{
    if (!m_window)
        return;
    if (TooSoon()) {
        m_pendingText = text;
        m_textPending = true;
        ArmPending();
        return;
    }
    m_textPending = false;
    WriteText(text);
}

void QtProgressSurface::WriteText(const std::string& text)
{
    if (!m_window)
        return;
    // The message part is told the text's width, so as not to lay the text out to know what room
    // to repaint.
    m_window->SetStatusMessage(QString::fromStdString(text), TextWidth(text));
}

void QtProgressSurface::RepaintStatusBar()
{
    ShowPending();
    if (QStatusBar* bar = StatusBar())
        bar->repaint();
}

int QtProgressSurface::TextWidth(const std::string& text) const
{
    QStatusBar* bar = StatusBar();
    if (!bar)
        return 0;
    const QString line = QString::fromStdString(text);
    const QFontMetrics metrics = bar->fontMetrics();
    // A line of Latin letters is measured as the sum of its characters' advances, as the status
    // bar's text extent has always been measured (without kerning pairs); the font keeps those
    // advances, where shaping the line anew would cost more than painting the bar. Other
    // scripts are shaped, and the widths kept, since the same few texts come again and again.
    if (std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x0300; })) {
        int width = 0;
        for (QChar c : line)
            width += metrics.horizontalAdvance(c);
        return width;
    }
    const QFont& font = bar->font();
    if (font != m_measuredFont) {
        m_widths.clear();
        m_measuredFont = font;
    }
    auto found = m_widths.find(text);
    if (found != m_widths.end())
        return found->second;
    if (m_widths.size() >= 512)
        m_widths.clear();
    const int width = metrics.horizontalAdvance(line);
    m_widths.emplace(text, width);
    return width;
}

void QtProgressSurface::ShowBar(const utRect& rect, const uiPixelImage& picture)
{
    if (!StatusBar())
        return;
    if (TooSoon()) {
        m_pendingRect = rect;
        m_pendingPicture = picture;
        m_barPending = true;
        ArmPending();
        return;
    }
    m_barPending = false;
    // A text waiting goes with the bar.
    if (std::exchange(m_textPending, false))
        WriteText(m_pendingText);
    PlaceBar(rect, picture);
}

void QtProgressSurface::PlaceBar(const utRect& rect, const uiPixelImage& picture)
{
    QStatusBar* bar = StatusBar();
    if (!bar)
        return;
    m_shownAt = std::chrono::steady_clock::now();
    if (!m_bar)
        m_bar = new QtProgressBarWidget(bar);
    const QRect place = ToQRect(rect);
    if (m_bar->geometry() != place)
        m_bar->setGeometry(place);
    m_bar->SetPicture(picture);
    if (m_bar->isHidden()) {
        m_bar->show();
        m_bar->raise(); // over the message part
    }
}

void QtProgressSurface::HideBar()
{
    m_barPending = false;
    ShowPending();
    if (m_bar)
        m_bar->hide();
}

void QtProgressSurface::ShowCancelButton(const utRect& rect)
{
    QStatusBar* bar = StatusBar();
    if (!bar)
        return;
    if (!m_cancel) {
        m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
        m_cancel->setObjectName(QStringLiteral("ProgressCancel"));
        m_cancel->setFocusPolicy(Qt::NoFocus);
        QObject::connect(m_cancel, &QPushButton::clicked, [this] { m_clicked = true; });
    }
    m_cancel->setGeometry(ToQRect(rect));
    if (m_cancel->isHidden()) {
        m_cancel->show();
        m_cancel->raise();
    }
}

void QtProgressSurface::HideCancelButton()
{
    if (m_cancel)
        m_cancel->hide();
    m_clicked = false;
}

bool QtProgressSurface::IsCancelButtonHeld() const
{
    if (!m_cancel || !m_cancel->isVisible() || !(QApplication::mouseButtons() & Qt::LeftButton))
        return false;
    return m_cancel->rect().contains(m_cancel->mapFromGlobal(QCursor::pos()));
}

bool QtProgressSurface::TakeCancelClick() { return std::exchange(m_clicked, false); }

void QtProgressSurface::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
