/*
 * Takes the local printers once, at construction, into a map ordered by name, which later lookups
 * by driver walk without asking the system again.
 */
#include "foundation/services/utPrinterList.h"

#include <new>

#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "platform/Printers.h"

utPrinterList::utPrinterList()
{
    try {
        // emplace keeps the first entry when two printers share a name.
        for (PrinterInfo& printer : ListLocalPrinters())
            m_printers.emplace(std::move(printer.name), std::move(printer.driver));
    } catch (const std::bad_alloc&) {
        ShowMessage("Out of memory.", MB_ICONERROR);
    }
}

utPrinterList::~utPrinterList() = default;

bool utPrinterList::FindPrinterByDriver(const std::string& driverName, std::string& printerName) const
{
    for (const auto& [name, driver] : m_printers) {
        if (driver == driverName) {
            printerName = name;
            return true;
        }
    }
    return false;
}
