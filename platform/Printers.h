#pragma once
// The printers of the local print server (CUPS). No server, or none set up, is an empty list;
// asking never starts a server or waits for one.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct PrinterInfo {
    std::string name;   // the queue name that output is sent to
    std::string driver; // the printer's make and model, as its driver names it
};

// The printers set up on this machine, in the server's order; printers only found on the
// network, and the instances of a printer, are left out.
std::vector<PrinterInfo> ListLocalPrinters();

// The steps of one raw print job, in the order a caller makes them: open the printer, start the
// document, start its page, write the bytes in blocks, end the page, end the document, close the
// printer. Each answers false when the step failed. A service given up before EndDoc cancels the
// job it started.
class RawPrintService {
public:
    virtual ~RawPrintService() = default;
    virtual bool OpenPrinter(const std::string& printerName) = 0;
    // dataType "RAW": the bytes reach the printer untouched.
    virtual bool StartDoc(const std::string& documentName, const std::string& dataType) = 0;
    virtual bool StartPage() = 0;
    virtual bool Write(const char* data, size_t count) = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual bool ClosePrinter() = 0;
};

// The print server's raw job (CUPS).
std::unique_ptr<RawPrintService> MakeRawPrintService();
// Points this process at another print server ("host:port" or a socket path); empty brings back
// the default (CUPS_SERVER, else the system's).
void SetPrintServer(const std::string& server);
