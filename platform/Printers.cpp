/*
 * Talks to the CUPS server for two tasks: listing the queues set up locally and sending one
 * document of bytes. A print job lives in CupsRawPrintService, whose steps build on each other:
 * the name kept by OpenPrinter lets StartDoc create a job, and the job's number lets StartPage,
 * Write and EndPage carry the bytes. CUPS_HTTP_DEFAULT stands for a connection kept per thread, so
 * one thread has to make the calls of a job.
 */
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
        // An instance is a saved set of options under a queue's name, not a printer of its own.
        if (dest.instance)
            continue;
        const char* type = cupsGetOption("printer-type", dest.num_options, dest.options);
        // The type is a bit mask written as a decimal number; a queue without one gets 0 and
        // counts as local.
        const unsigned long bits = type ? std::strtoul(type, nullptr, 10) : 0;
        if (bits & (CUPS_PRINTER_REMOTE | CUPS_PRINTER_DISCOVERED))
            continue;
        const char* model = cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
        printers.push_back({dest.name, model ? model : ""});
    }
    return printers;
}

namespace {

class CupsRawPrintService : public RawPrintService {
public:
    ~CupsRawPrintService() override
    {
        // A job created but not finished would leave the server waiting for its document.
        if (m_job > 0 && !m_finished)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer.c_str(), m_job, 0);
    }

    bool OpenPrinter(const std::string& printerName) override
    {
        // The server is asked, so a printer it does not know, or no server, fails here.
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
        if (!dest)
            return false;
        cupsFreeDests(1, dest);
        m_printer = printerName;
        return true;
    }
    bool StartDoc(const std::string& documentName, const std::string& dataType) override
    {
        if (m_printer.empty())
            return false;
        m_title = documentName;
        // Anything but "RAW" goes to the server as it stands, as the document's format.
        m_format = dataType == "RAW" ? CUPS_FORMAT_RAW : dataType;
        m_job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer.c_str(), m_title.c_str(), 0, nullptr);
        return m_job > 0;
    }
    bool StartPage() override
    {
        if (m_job <= 0)
            return false;
        // The final 1 marks this as the job's last document, so one job carries one document.
        return cupsStartDocument(CUPS_HTTP_DEFAULT, m_printer.c_str(), m_job, m_title.c_str(), m_format.c_str(), 1) ==
               HTTP_STATUS_CONTINUE;
    }
    bool Write(const char* data, size_t count) override
    {
        return m_job > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, count) == HTTP_STATUS_CONTINUE;
    }
    bool EndPage() override
    {
        if (m_job <= 0)
            return false;
        m_finished = true; // finished or failed, the job is the server's now
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, m_printer.c_str()) == IPP_STATUS_OK;
    }
    // Sends nothing, since EndPage has already dealt with the job's only document.
    bool EndDoc() override { return m_finished; }
    bool ClosePrinter() override { return !m_printer.empty(); }

private:
    std::string m_printer;
    std::string m_title;
    std::string m_format;
    int m_job = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<RawPrintService> MakeRawPrintService() { return std::make_unique<CupsRawPrintService>(); }

void SetPrintServer(const std::string& server) { cupsSetServer(server.empty() ? nullptr : server.c_str()); }
