#include "app/qt/utMemDC.h"

#include <QPagedPaintDevice>

bool utMemDC::IsPrinter(const QPaintDevice* device)
{
    return device && (device->devType() == QInternal::Printer || dynamic_cast<const QPagedPaintDevice*>(device));
}

utMemDC::utMemDC(QPainter& target, const QRect& rect) : m_target(target), m_rect(rect)
{
    if (IsPrinter(target.device())) {
        target.fillRect(rect, target.background());
        return;
    }
    const QPaintDevice* device = target.device();
    const auto* source = device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
    // Drawing starts from what the target shows; a target that cannot be read starts from its
    // background.
    if (source)
        m_image = source->copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else {
        m_image = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(target.background().color());
    }
    m_memory.emplace(&m_image);
    m_memory->setFont(target.font());
    m_memory->setBrush(target.brush());
    m_memory->setPen(target.pen());
    m_memory->setBackground(target.background());
    m_memory->setBackgroundMode(target.backgroundMode());
    m_memory->setRenderHints(target.renderHints());
    m_memory->translate(-rect.topLeft());
}

utMemDC::~utMemDC()
{
    if (!m_memory)
        return;
    m_memory->end();
    m_memory.reset();
    m_target.save();
    m_target.resetTransform();
    m_target.setCompositionMode(QPainter::CompositionMode_Source);
    m_target.drawImage(m_rect.topLeft(), m_image);
    m_target.restore();
}
