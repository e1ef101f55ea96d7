#pragma once
// Printing the 2D view on Qt Print Support: the page is a picture of what the window shows,
// made at half the printer's resolution, centred and stretched onto the page; a print preview
// draws it at its own size at the top left. The print preview of the view (command 57609) is
// QPrintPreviewDialog.

class CadSurfaceView;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;
class kcCadView;

// Paints one page of the view onto the painter's page of the device: false (the view's message
// "OnPrint: Failed to create preview bitmap" shown) when the picture cannot be made.
bool PrintCadViewPage(kcCadView& view, QPainter& painter, const QPagedPaintDevice& device, bool preview,
                      bool drawOutline);
// The whole print job onto the printer (one page).
bool PrintCadView(kcCadView& view, QPrinter& printer, bool drawOutline);
// The print preview dialog of the view, modal; false when it cannot start (message 61705).
bool ShowCadViewPrintPreview(CadSurfaceView& surface, QWidget* parent = nullptr);
