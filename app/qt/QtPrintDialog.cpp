/*
 * Runs Qt's print dialog on a temporary printer and reduces the accepted choice to a name and a
 * driver.
 */
#include "app/qt/QtPrintDialog.h"

#include <QPrinter>

std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer, QWidget* parent)
{
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    // Starts from the dialog's current options, so those not named below keep their setting.
    QAbstractPrintDialog::PrintDialogOptions options = dialog->options();
    options.setFlag(QAbstractPrintDialog::PrintPageRange, false);
    options.setFlag(QAbstractPrintDialog::PrintSelection, false);
    options.setFlag(QAbstractPrintDialog::PrintToFile, false);
    options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setOptions(options);
    return dialog;
}

utPrinterChoice PrinterChoiceOf(const QPrinter& printer)
{
    // For PDF output the name is the file's path, not a queue.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return {printer.outputFileName().toStdString(), "PDF"};
    return {printer.printerName().toStdString(), "CUPS"};
}

std::optional<utPrinterChoice> QtPrintDialog()
{
    // Declared before the dialog, which points to it and must be destroyed first.
    QPrinter printer;
    std::unique_ptr<QPrintDialog> dialog = MakePrintDialog(printer);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return PrinterChoiceOf(printer);
}
