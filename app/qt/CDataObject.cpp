/*
 * Wraps one file path as drag data and dresses the drag with a thumbnail when there is one.
 */
#include "app/qt/CDataObject.h"

#include <QBitmap>
#include <QPixmap>
#include <QUrl>

CDataObject::CDataObject(const std::string& path) { setUrls({QUrl::fromLocalFile(QString::fromStdString(path))}); }

std::unique_ptr<QDrag> MakeClipartDrag(QObject* source, const std::string& path, const QImage& picture)
{
    auto drag = std::make_unique<QDrag>(source);
    // The drag takes ownership of the data object.
    drag->setMimeData(new CDataObject(path));
    if (!picture.isNull()) {
        // RGB32 forces alpha to 255, as in qRgb, so key pixels match exactly; (21, 20, 20) stays
        // opaque.
        QPixmap pixmap = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
        pixmap.setMask(QBitmap::fromImage(pixmap.toImage()
                                              .createMaskFromColor(qRgb(20, 20, 20), Qt::MaskInColor)
                                              .convertToFormat(QImage::Format_Mono)));
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    return drag;
}
