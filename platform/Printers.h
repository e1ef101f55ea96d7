#pragma once
// The printers of the local print server (CUPS). No server, or none set up, is an empty list;
// asking never starts a server or waits for one.

#include <string>
#include <vector>

struct PrinterInfo {
    std::string name;   // the queue name that output is sent to
    std::string driver; // the printer's make and model, as its driver names it
};

// The printers set up on this machine, in the server's order; printers only found on the
// network, and the instances of a printer, are left out.
std::vector<PrinterInfo> ListLocalPrinters();
