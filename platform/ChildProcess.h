#pragma once
// Runs another program and waits for it: the program and its arguments are handed over as they
// are (no shell sees them, so quotes, spaces, ';' and '$' reach the program untouched), in a
// working folder, with standard input empty and standard output and error captured separately.
// A program named without a '/' is looked up along PATH. At the time limit the program and
// everything it started in its process group are killed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ChildProcessResult {
    enum Status {
        Exited = 0,      // ran to its end; exitCode holds its status
        Signalled = 1,   // ended by a signal it did not catch; signal holds it
        TimedOut = 2,    // killed at the time limit
        StartFailed = 3, // never ran (missing program, bad folder, no resources); error says why
        Cancelled = 4,   // killed when the caller's keep-going test said no
    };
    Status status = StartFailed;
    int exitCode = -1;
    int signal = 0;
    std::string output; // standard output
    std::string errors; // standard error
    std::string error;  // why it did not start, or failed while being watched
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

// Starts a program and leaves it running on its own (no shell; standard input, output and error
// on /dev/null; its own session, so that it outlives the caller and is never a zombie of it).
// False with *error set (when given) when it could not be started, a missing program included.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder, std::string* error = nullptr);
