#include "app/qt/uiStaticImage.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <utility>

namespace {

uiHyperlinkImage::Opener& CurrentOpener()
{
    static uiHyperlinkImage::Opener opener = [](const QString& link) {
        return QDesktopServices::openUrl(QUrl::fromUserInput(link));
    };
    return opener;
}

} // namespace

uiStaticImage::uiStaticImage(QWidget* parent) : QWidget(parent) {}

QString uiStaticImage::ResourcePath(int resourceId, const QString& type)
{
    return QStringLiteral(":/%1/%2.%3").arg(type).arg(resourceId).arg(type.toLower());
}

bool uiStaticImage::LoadImage(int resourceId, const QString& type)
{
    return LoadImageFrom(ResourcePath(resourceId, type));
}

bool uiStaticImage::LoadImageFrom(const QString& path)
{
    m_image = QImage(path);
    update();
    return !m_image.isNull();
}

void uiStaticImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

uiHyperlinkImage::uiHyperlinkImage(QWidget* parent) : uiStaticImage(parent) { setCursor(Qt::PointingHandCursor); }

uiHyperlinkImage::Opener uiHyperlinkImage::SetOpener(Opener opener)
{
    return std::exchange(CurrentOpener(), std::move(opener));
}

void uiHyperlinkImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_link.isEmpty())
        CurrentOpener()(m_link);
    uiStaticImage::mouseReleaseEvent(event);
}
