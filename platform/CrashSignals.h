#pragma once
// Last words of a dying process. Once installed, a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) runs a handler on its own stack that writes a report (heading, signal,
// faulting address, backtrace) to the report path, says on stderr where it went, and then lets
// the signal end the process as it would have without the handler (core dump included).
// The handler shows no box and asks nothing: in a signal handler only async-signal-safe calls
// are sound. It does nothing when no path is set, and a second fatal signal while it runs ends
// the process at once.

#include <string>
#include <string_view>

struct CrashInfo {
    int signal = 0;                // 0 when the report is not for a signal
    const void* address = nullptr; // the faulting address, when the signal has one
    const char* what = nullptr;    // the text of an unhandled exception, or null
};

namespace CrashSignals {

// Installs the handlers (again after Uninstall); the alternate stack serves the calling thread.
// False when the system refused a handler.
bool Install();
// Restores the handlers that were there before Install.
void Uninstall();
bool IsInstalled();

// The file a fatal signal writes to, copied into a fixed buffer; empty for none. False (and
// no report) for a path longer than the buffer.
bool SetReportPath(std::string_view path);
// The name in the report's heading and on stderr; cut to fit a fixed buffer.
void SetTitle(std::string_view title);
// The next fatal signal writes no report: the caller has dealt with this crash already.
void SuppressNextReport();

// Writes the report of info, with a backtrace of the caller, to an open descriptor. Uses only
// async-signal-safe calls (and backtrace, preloaded by Install). False when a write failed;
// errno then tells why.
bool WriteReport(int fd, const CrashInfo& info);

// How writing a report file went: Saved, or the system's error number of the step that failed.
struct ReportFileResult {
    enum Outcome { Saved, CreateFailed, WriteFailed } outcome = Saved;
    int error = 0;
};
// Writes the report of info to a new file at path (replacing one there), for crashes met outside
// a signal handler.
ReportFileResult WriteReportFile(const std::string& path, const CrashInfo& info);

} // namespace CrashSignals
