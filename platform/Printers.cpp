#include "platform/Printers.h"

#include <cstdlib>
#include <cups/cups.h>

namespace {

// Frees the server's list however the listing ends.
struct Destinations {
    int count = 0;
    cups_dest_t* dests = nullptr;
    ~Destinations() { cupsFreeDests(count, dests); }
};

} // namespace

std::vector<PrinterInfo> ListLocalPrinters()
{
    Destinations list;
    list.count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list.dests);
    std::vector<PrinterInfo> printers;
    for (int i = 0; i < list.count; ++i) {
        const cups_dest_t& dest = list.dests[i];
        if (dest.instance)
            continue;
        const char* type = cupsGetOption("printer-type", dest.num_options, dest.options);
        const unsigned long bits = type ? std::strtoul(type, nullptr, 10) : 0;
        if (bits & (CUPS_PRINTER_REMOTE | CUPS_PRINTER_DISCOVERED))
            continue;
        const char* model = cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
        printers.push_back({dest.name, model ? model : ""});
    }
    return printers;
}
