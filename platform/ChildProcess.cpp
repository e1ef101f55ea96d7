/*
 * Starts programs in two ways: watched, with their output read from two pipes until both close or
 * something cuts the run short, or detached, by way of a short-lived middle process. The last
 * RunChildProcess overload does the watched work: it prepares descriptors, signals and
 * environment, spawns, reads, kills the group if it must and then reaps the child. A memory limit
 * sends it through SpawnWithMemoryLimit instead of posix_spawnp. Both hand-made forks report a
 * failed start over a close-on-exec pipe, where end of file without a code means that exec went
 * through.
 */
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Closes the descriptors it holds when it goes.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe()
    {
        if (read >= 0)
            close(read);
        if (write >= 0)
            close(write);
    }
    bool Open()
    {
        int fds[2];
        // Close-on-exec keeps these ends out of the started program, which gets only the copies
        // that dup2 makes on 1 and 2 (dup2 clears the flag). For a report pipe it is the signal
        // itself: a successful exec closes the write end.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void CloseWrite()
    {
        if (write >= 0)
            close(write);
        // Back to -1, so that the destructor does not close the number again after it may have
        // been given to another file.
        write = -1;
    }
};

// Ties the init and destroy calls of both spawn objects to a scope, so that every early return of
// RunChildProcess releases them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

std::string Failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// A program's argument vector: its name, then the arguments, then null. The pointers lead into the
// strings held here, so it is neither copied nor moved.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
    {
        m_strings.reserve(arguments.size() + 1);
        m_strings.push_back(program);
        m_strings.insert(m_strings.end(), arguments.begin(), arguments.end());
        // The pointers are taken only once every string is in place: a vector that grows moves its
        // strings, and a short string keeps its characters inside the object itself.
        for (std::string& a : m_strings)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char* const* Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// The program's file as execvp would find it: a name with a '/' as it is, else the first
// executable file of that name along PATH. Empty when there is none.
std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/bin:/usr/bin";
    size_t start = 0;
    // With <= a trailing ':' still yields its empty field, which stands for the current folder:
    // "/bin:" has size 5, so start 5 is tried as "." and start 6 ends the loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        std::error_code error;
        // The file type is tested as well because access with X_OK also accepts a folder that may
        // be entered.
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// posix_spawnp's work for a child that must be limited in memory before it runs (posix_spawn
// cannot set a resource limit, and one set from here after the start comes too late for what the
// child starts at once): forked, set up as the spawn attributes above would, limited, executed.
// The answer is posix_spawnp's: 0, or the error that kept the program from running.
int SpawnWithMemoryLimit(pid_t& pid, const std::string& program, char* const* argv, char* const* envp, int output,
                         int errors, const std::filesystem::path& workingFolder, uint64_t memoryBytes)
{
    // The lookup and the folder's string are made before the fork, since both allocate, and in the
    // child of a threaded caller the heap's lock may be held by a thread that no longer exists.
    const std::string file = FindProgram(program);
    if (file.empty())
        return ENOENT;
    const std::string folder = workingFolder.string();
    Pipe report;
    if (!report.Open())
        return errno;
    const pid_t child = fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        setpgid(0, 0);
        // Exec resets handled signals by itself but leaves ignored ones ignored, so each is set to
        // its default here. The calls for SIGKILL and SIGSTOP fail, which does no harm as those
        // cannot be changed.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            sigaction(signal, &standard, nullptr);
        const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int code = 0;
        if (devnull < 0 || dup2(devnull, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0)
            code = errno;
        if (code == 0 && !folder.empty() && chdir(folder.c_str()) != 0)
            code = errno;
        // Soft and hard limit are the same, so that an unprivileged program cannot raise its own.
        // It is set after the descriptors and the folder, and a failure keeps the program from
        // running unlimited.
        const rlimit memory{rlim_t(memoryBytes), rlim_t(memoryBytes)};
        if (code == 0 && setrlimit(RLIMIT_DATA, &memory) != 0)
            code = errno;
        if (code == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(file.c_str(), argv, envp);
            code = errno;
        }
        // Reached only when a step above or execve failed. An int is far below PIPE_BUF, so it
        // arrives whole or not at all.
        ssize_t written = write(report.write, &code, sizeof code);
        (void)written;
        _exit(127);
    }
    // The parent's own write end has to go first, or the read below would never see end of file
    // after a successful exec.
    report.CloseWrite();
    int code = 0;
    ssize_t n;
    while ((n = read(report.read, &code, sizeof code)) < 0 && errno == EINTR) {}
    if (n == ssize_t(sizeof code)) {
        int status = 0;
        // A child that reported an error is reaped here and pid keeps the caller's value, so the
        // caller has nothing to wait for. On success the caller must reap it.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        return code;
    }
    pid = child;
    return 0;
}

} // namespace

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit)
{
    // Each shorter form fills in one empty argument and calls the next longer one; the work is in
    // the last.
    return RunChildProcess(program, arguments, workingFolder, timeLimit, {});
}

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment)
{
    return RunChildProcess(program, arguments, workingFolder, timeLimit, environment, {});
}

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::function<bool()>& keepGoing)
{
    return RunChildProcess(program, arguments, workingFolder, timeLimit, environment, keepGoing, {});
}

ChildProcessResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingFolder, std::chrono::milliseconds timeLimit,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::function<bool()>& keepGoing, const ChildProcessLimits& limits)
{
    // The status starts as StartFailed, so the early returns below need only fill in error.
    ChildProcessResult result;
    if (program.empty()) {
        result.error = "no program given";
        return result;
    }
    if (!workingFolder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(workingFolder, ec)) {
            result.error = "working folder not found: " + workingFolder.string();
            return result;
        }
    }
    Pipe out;
    Pipe err;
    if (!out.Open() || !err.Open()) {
        result.error = Failure("pipe", errno);
        return result;
    }

    SpawnSetup setup;
    // The actions run in the child in the order added. Standard input comes from /dev/null, so a
    // program that reads it gets end of file instead of waiting on the caller's terminal.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write, 2);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
    // Its own process group, so that a time-out ends what it started too; default signal
    // handling whatever the caller ignores.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    ArgumentVector argv(program, arguments);

    pid_t pid = -1;
    // The caller's variables but those set here, then these.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name ends at the first '=': "A=b=c" is variable A. An inherited entry whose name is
        // set by the caller is left out, since with two entries of one name the program might find
        // the old one.
        const std::string name = text.substr(0, text.find('='));
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::pair<std::string, std::string>& set) { return set.first == name; }))
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // Pointers are gathered after variables has stopped growing, for the same reason as in
    // ArgumentVector.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Either way gives 0 or an error number as its value; errno is not consulted.
    const int spawned = limits.memoryBytes > 0 ? SpawnWithMemoryLimit(pid, program, argv.Get(), envp.data(), out.write,
                                                                      err.write, workingFolder, limits.memoryBytes)
                                               : posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                                              argv.Get(), envp.data());
    if (spawned != 0) {
        result.error = Failure(program.c_str(), spawned);
        return result;
    }
    // While this process held a write end, the pipes would never reach end of file and the loop
    // below would not finish.
    out.CloseWrite();
    err.CloseWrite();

    using Clock = std::chrono::steady_clock;
    const bool limited = timeLimit.count() > 0;
    // A steady clock, so that setting the system's time neither shortens nor stretches the limit.
    const Clock::time_point deadline = Clock::now() + timeLimit;
    bool timedOut = false, cancelled = false, tooMuch = false;
    size_t kept = 0;
    constexpr int kAskEveryMs = 100;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    char buffer[65536];
    while (open > 0 && result.error.empty()) {
        int wait = -1;
        if (limited) {
            // The time left is worked out anew on each turn, so output or interrupted polls do not
            // extend it. Less than one whole millisecond counts as none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            // Capped to fit poll's int; a longer limit just takes several turns.
            wait = static_cast<int>(std::min<long long>(left, 1000000));
        }
        if (keepGoing) {
            if (!keepGoing()) {
                cancelled = true;
                break;
            }
            // The shorter wait wins: with 30 ms left it is 30, with 5000 left or no time limit it
            // is 100, so a silent program cannot delay the next question.
            wait = wait < 0 ? kAskEveryMs : std::min(wait, kAskEveryMs);
        }
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            result.error = Failure("poll", errno);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips a negative descriptor and clears its revents. Testing for any event, not
            // just POLLIN, lets a bare hang-up through to the read that returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // kept never passes outputBytes, so this cannot wrap. With a limit of 100 and 90
                // kept, a read of 15 has room for 10: those are stored, and 15 > 10 ends the run.
                // Filling the limit exactly is allowed.
                const size_t room = limits.outputBytes - kept;
                sinks[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
                kept += std::min(room, static_cast<size_t>(n));
                if (static_cast<size_t>(n) > room) {
                    tooMuch = true;
                    break;
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[i].fd = -1; // closed by every writer
                --open;
            }
        }
        if (tooMuch)
            break;
    }
    // The negative number addresses the whole process group, which the child leads because it was
    // put in a group of its own before exec.
    if (timedOut || cancelled || tooMuch || !result.error.empty())
        kill(-pid, SIGKILL);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // The reasons for stopping come before the wait status, which after the kill would usually say
    // no more than that SIGKILL ended the child. A failed poll has no status of its own: error
    // tells of it.
    if (timedOut) {
        result.status = ChildProcessResult::TimedOut;
        result.error = "time limit reached";
    } else if (cancelled) {
        result.status = ChildProcessResult::Cancelled;
        result.error = "cancelled";
    } else if (tooMuch) {
        result.status = ChildProcessResult::TooMuchOutput;
        result.error = "its output passed " + std::to_string(limits.outputBytes >> 20) + " MB";
    } else if (WIFEXITED(status)) {
        result.status = ChildProcessResult::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = ChildProcessResult::Signalled;
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string PrintableLines(const std::string& text, size_t lines)
{
    constexpr size_t kLineLength = 160; // characters
    std::vector<std::string> found;
    std::string line;
    size_t length = 0;
    // Trims blanks and keeps the line only if something remains. The "\r\n" pair therefore ends a
    // line twice without adding an empty one, and a progress display that redraws with '\r' gives
    // one line per state.
    auto endLine = [&] {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            line.erase(0, first);
            line.erase(line.find_last_not_of(' ') + 1);
            found.push_back(std::move(line));
        }
        line.clear();
        length = 0;
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        if (c == '\n' || c == '\r') {
            endLine();
            ++i;
            continue;
        }
        // One character: a printable ASCII one, a tab (as a blank) or a whole UTF-8 sequence
        // (no overlong forms, no surrogates); anything else is dropped a byte at a time.
        size_t size = 0;
        if (c >= 0x20 && c < 0x7F)
            size = 1;
        else if (c == '\t')
            size = 1;
        else if (c >= 0xC2 && c <= 0xF4) {
            size = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // A sequence cut off by the end of the text is refused before its later bytes are
            // read.
            if (i + size > text.size())
                size = 0;
            for (size_t k = 1; k < size; ++k)
                if ((bytes[i + k] & 0xC0) != 0x80)
                    size = 0;
            if (size == 3 && ((c == 0xE0 && bytes[i + 1] < 0xA0) || (c == 0xED && bytes[i + 1] >= 0xA0)))
                size = 0;
            if (size == 4 && ((c == 0xF0 && bytes[i + 1] < 0x90) || (c == 0xF4 && bytes[i + 1] >= 0x90)))
                size = 0;
            // The C1 control codes are no text either.
            if (size == 2 && c == 0xC2 && bytes[i + 1] < 0xA0)
                size = 0;
        }
        if (size == 0) {
            // Only the lead byte is skipped, so good text after a broken sequence survives: E2 82
            // 41 drops E2, then the stray 82, and keeps "A".
            ++i;
            continue;
        }
        // Characters are counted, not bytes, so a cut never splits a sequence. Blanks count before
        // they are trimmed: 10 of them and then 200 letters leave 150 letters.
        if (length < kLineLength) {
            if (c == '\t')
                line += ' ';
            else
                line.append(text, i, size);
            ++length;
        }
        i += size;
    }
    // The last line may lack a line end.
    endLine();
    // With 5 lines found and 3 wanted this is 2, so the last three are shown in their order.
    const size_t from = found.size() > lines ? found.size() - lines : 0;
    std::string shown;
    for (size_t k = from; k < found.size(); ++k)
        shown += (shown.empty() ? "" : "\n") + found[k];
    return shown;
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (program.empty())
        return fail("no program given");
    if (!workingFolder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(workingFolder, ec))
            return fail("working folder not found: " + workingFolder.string());
    }
    // The program runs as the grandchild: the child that starts it ends at once and is reaped
    // here, so nothing is left to wait for. A pipe closed on exec carries the grandchild's
    // start error back, or nothing when it started.
    Pipe report;
    if (!report.Open())
        return fail(Failure("pipe", errno));
    ArgumentVector argv(program, arguments);
    const std::string folder = workingFolder.string();

    const pid_t child = fork();
    if (child < 0)
        return fail(Failure("fork", errno));
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        close(report.read);
        // A freshly forked child leads no group, so setsid succeeds and cuts it off from the
        // caller's terminal and group. The grandchild is not the session's leader, so opening a
        // terminal later does not make that its controlling one.
        setsid();
        const pid_t grandchild = fork();
        // If the second fork fails nobody writes to the pipe; exit status 1 is then the only sign
        // of it.
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // From here failures travel as errno values, with 0 meaning go on; a folder that cannot be
        // entered keeps the program from starting elsewhere.
        int code = 0;
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            code = errno;
        if (code == 0) {
            execvp(program.c_str(), argv.Get());
            code = errno;
        }
        ssize_t written = write(report.write, &code, sizeof code);
        (void)written;
        // _exit, because exit would flush the stdio buffers copied from the caller a second time
        // and run its exit handlers.
        _exit(127);
    }
    report.CloseWrite();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int code = 0;
    ssize_t n;
    // Blocks until the grandchild either executes the program, giving end of file, or sends its
    // error, so the answer is known before returning.
    while ((n = read(report.read, &code, sizeof code)) < 0 && errno == EINTR) {}
    if (n == ssize_t(sizeof code))
        return fail(Failure(program.c_str(), code));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("could not start " + program);
    return true;
}
