#pragma once
// Runs another program and waits for it: the program and its arguments are handed over as they
// are (no shell sees them, so quotes, spaces, ';' and '$' reach the program untouched), in a
// working folder, with standard input empty and standard output and error captured separately, up
// to a limit of bytes (past it the program is killed) and, when asked, under a memory limit.
// A program named without a '/' is looked up along PATH. At the time limit the program and
// everything it started in its process group are killed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ChildProcessResult {
    enum Status {
        Exited = 0,        // ran to its end; exitCode holds its status
        Signalled = 1,     // ended by a signal it did not catch; signal holds it
        TimedOut = 2,      // killed at the time limit
        StartFailed = 3,   // never ran (missing program, bad folder, no resources); error says why
        Cancelled = 4,     // killed when the caller's keep-going test said no
        TooMuchOutput = 5, // killed when its output passed the caller's limit; error says so
    };
    Status status = StartFailed;
    int exitCode = -1;
    int signal = 0;
    std::string output; // standard output (at most the limit, together with errors)
    std::string errors; // standard error
    std::string error;  // why it did not start, or failed while being watched
};

// What a child may take: the bytes of its output and errors kept together (past them it is killed),
// and the memory it may hold (its data segment and private writable mappings, RLIMIT_DATA; 0
// none), a limit that what it starts inherits.
inline constexpr size_t kChildOutputLimit = size_t(64) << 20;
struct ChildProcessLimits {
    size_t outputBytes = kChildOutputLimit;
    uint64_t memoryBytes = 0;
};

// A time limit of zero or less means no limit. An empty working folder keeps the caller's.
ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit);
// The same with variables (name, value) set in the program's environment, over the caller's.
ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment);

// The same, asking keepGoing (when given) at least every tenth of a second while the program runs:
// when it answers false the program and its process group are killed. It runs on the caller's
// thread, so it may step a progress window and read its Cancel button.
ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::function<bool()>& keepGoing);

// The same within the limits given (the forms above keep the default ones: 64 MB of output, no
// memory limit).
ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::function<bool()>& keepGoing, const ChildProcessLimits& limits);

// What a child said, fit to show: its last few lines that hold printable text, each cut to a line's
// length; bytes that are not printable (control codes, broken UTF-8) are left out.
std::string PrintableLines(const std::string& text, size_t lines = 3);

// Starts a program and leaves it running on its own (no shell; standard input, output and error
// on /dev/null; its own session, so that it outlives the caller and is never a zombie of it).
// False with *error set (when given) when it could not be started, a missing program included.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder, std::string* error = nullptr);
