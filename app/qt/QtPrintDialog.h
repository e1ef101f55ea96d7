#pragma once
// The print dialog the libraries ask for, on Qt Print Support: the printers QPrinter lists (CUPS
// queues), without page-range, selection and print-to-file choices.

#include <QPrintDialog>

#include <memory>
#include <optional>

#include "foundation/services/AppOutputHooks.h"

class QPrinter;

// The dialog, not yet run, for the printer.
std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer, QWidget* parent = nullptr);
// The printer as the libraries name it: its queue and the driver ("CUPS" for a queue, "PDF"
// for a file).
utPrinterChoice PrinterChoiceOf(const QPrinter& printer);
// Runs it: the chosen printer, none on Cancel.
std::optional<utPrinterChoice> QtPrintDialog();
