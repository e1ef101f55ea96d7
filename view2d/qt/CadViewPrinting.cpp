/*
 * Has the view make an off-window picture of itself, converts that to a QImage and paints it as a
 * single page. PrintCadView and the preview dialog both go through PrintCadViewPage, the first
 * with a painter it opens on the printer, the second with one opened for each repaint the dialog
 * asks for. The picture is made afresh on each call, so nothing is kept between pages or repaints.
 */
#include "view2d/qt/CadViewPrinting.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/text/utMessages.h"
#include "view2d/kcCadView.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

constexpr unsigned kTextPreviewCannotStart = 61705;

// The program's picture as a QImage (its rows count from the bottom).
QImage ToQImage(const KorvaneImage& picture)
{
    // A zero size or a failed allocation gives a null image, which is returned as it is; the
    // caller has to test isNull before painting.
    QImage image(picture.GetWidth(), picture.GetHeight(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(picture.GetHeight() - 1 - y));
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const utPaletteEntry p = picture.GetPixelColor(x, y);
            line[x] = qRgb(p.red, p.green, p.blue);
        }
    }
    return image;
}

} // namespace

bool PrintCadViewPage(kcCadView& view, QPainter& painter, const QPagedPaintDevice& device, bool preview,
                      bool drawOutline)
{
    // The page in device pixels; the picture at half of them for a printer, whole for a preview.
    const int pageWidth = device.width(), pageHeight = device.height();
    const int factor = preview ? 1 : 2;
    const std::unique_ptr<KorvaneImage> picture =
        view.CreatePrintImage(pageWidth / factor, pageHeight / factor, drawOutline, false);
    if (!picture) {
        ShowMessage("OnPrint: Failed to create preview bitmap");
        return false;
    }
    const QImage image = ToQImage(*picture);
    if (image.isNull()) {
        ShowMessage(preview ? "OnPrint: Failed to create preview image (1)"
                            : "OnPrint: Failed to create preview image (2)");
        return false;
    }
    if (preview) {
        painter.drawImage(QPoint(0, 0), image);
        return true;
    }
    const int bw = image.width(), bh = image.height();
    // Halving drops an odd pixel: a page 4961 wide asks for a picture of 2480, stretched to 4960,
    // and the one spare pixel halves to a left margin of 0.
    const int left = factor * bw < pageWidth ? (pageWidth - factor * bw) / 2 : 0;
    const int top = factor * bh < pageHeight ? (pageHeight - factor * bh) / 2 : 0;
    painter.drawImage(QRect(left, top, factor * bw, factor * bh), image);
    return true;
}

bool PrintCadView(kcCadView& view, QPrinter& printer, bool drawOutline)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool printed = PrintCadViewPage(view, painter, printer, false, drawOutline);
    painter.end();
    return printed;
}

bool ShowCadViewPrintPreview(CadSurfaceView& surface, QWidget* parent)
{
    QPrinter printer(QPrinter::ScreenResolution);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, parent ? parent : &surface);
    if (!dialog) {
        ShowMessageId(kTextPreviewCannotStart);
        return false;
    }
    // The handler holds the surface by reference and runs while exec is active, so the surface
    // must outlive the dialog. Its painter ends with each call, which completes the page.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, [&surface](QPrinter* target) {
        QPainter painter(target);
        PrintCadViewPage(surface.View(), painter, *target, true, false);
    });
    dialog->exec();
    return true;
}
