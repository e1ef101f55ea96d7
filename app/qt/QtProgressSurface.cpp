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
    // The static edge: a sunken one-pixel frame around the client area.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawImage(QPoint(1, 1), m_picture);
}

QtProgressSurface::QtProgressSurface(QtMainWindow* window) : m_window(window) {}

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

std::string QtProgressSurface::PaneText() const { return m_window ? m_window->StatusText(0) : std::string(); }

void QtProgressSurface::SetPaneText(const std::string& text)
{
    if (m_window)
        m_window->SetStatusText(0, text);
}

void QtProgressSurface::RepaintStatusBar()
{
    if (QStatusBar* bar = StatusBar())
        bar->repaint();
}

int QtProgressSurface::TextWidth(const std::string& text) const
{
    QStatusBar* bar = StatusBar();
    return bar ? bar->fontMetrics().horizontalAdvance(QString::fromStdString(text)) : 0;
}

void QtProgressSurface::ShowBar(const utRect& rect, const uiPixelImage& picture)
{
    QStatusBar* bar = StatusBar();
    if (!bar)
        return;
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
