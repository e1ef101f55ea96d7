#pragma once
// The printers set up on this machine, by name, with their drivers' names (the make and model
// that the print server reports): what printer output looks a machine's printer up in.

#include <map>
#include <string>

class utPrinterList {
public:
    // Lists the local printers. When memory for the list runs out, the out-of-memory report is
    // shown and the list keeps what it had by then.
    utPrinterList();
    // A list of the given printers (name to driver name).
    explicit utPrinterList(std::map<std::string, std::string> printers) : m_printers(std::move(printers)) {}
    virtual ~utPrinterList();

    // True when some printer's driver name equals the given one exactly; printerName then holds
    // that printer's name (the first by name when several share the driver). Untouched otherwise.
    bool FindPrinterByDriver(const std::string& driverName, std::string& printerName) const;

    const std::map<std::string, std::string>& GetPrinters() const { return m_printers; }

private:
    std::map<std::string, std::string> m_printers;
};
