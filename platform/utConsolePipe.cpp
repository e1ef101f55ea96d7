/*
 * Runs /bin/sh as a child over three pipes: one for its input, one for its output and errors, and
 * one by which Stop wakes the reader. Start makes the pipes, spawns the child and starts the
 * reader thread, which polls and hands each piece to OnOutput, and from there to the window's
 * text. Stop is the common end for the owner, the destructor and the reader. Send and Stop take
 * the object's mutex before they touch the child's input; the reader, once it runs, closes the two
 * ends it polls itself.
 */
#include "platform/utConsolePipe.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kPiece = 255;

bool MakePipe(int& read, int& write)
{
    int fds[2];
    // When pipe2 fails, read and write keep their old values, so Start's clean-up still finds -1
    // there.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read = fds[0];
    write = fds[1];
    return true;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Waits for the child without holding anyone up: at once when it has ended, else on a thread.
void Reap(int pid)
{
    if (pid <= 0)
        return;
    int status = 0;
    // WNOHANG gives 0 only while the child still runs; its pid (now reaped) or an error leaves
    // nothing to wait for.
    if (waitpid(pid, &status, WNOHANG) != 0)
        return;
    // The pid is captured by value, so the thread may outlive the object that asked.
    std::thread([pid] {
        int ended = 0;
        while (waitpid(pid, &ended, 0) < 0 && errno == EINTR) {}
    }).detach();
}

} // namespace

std::string utConsoleOutputText::GetText() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void utConsoleOutputText::Append(const std::string& text, const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    // With the default limit of 30000 the cut starts at 29745 characters: 255 go and 29490 stay
    // before the new text is added.
    if (m_text.size() + kPiece >= m_limit)
        m_text.erase(0, std::min(kPiece, m_text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        // The stored text is tested, not the piece, so a line split between two pieces gets one
        // prefix: "a" then "b\nc" with "P: " gives "P: ab\nP: c".
        if (!prefix.empty() && (m_text.empty() || m_text.back() == '\n'))
            m_text += prefix;
        m_text += text[i];
    }
}

utConsolePipe::utConsolePipe(int options, utConsoleOutputText* window) : m_options(options), m_window(window) {}

utConsolePipe::~utConsolePipe()
{
    Stop();
    if (m_reader.joinable()) {
        // A thread cannot join itself, and a std::thread destroyed while still joinable ends the
        // process.
        if (m_reader.get_id() == std::this_thread::get_id())
            m_reader.detach();
        else
            m_reader.join();
    }
}

bool utConsolePipe::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

int utConsolePipe::Start(const std::string& command)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_running) {
            if (!(m_options & Interactive))
                return 2;
            // Send takes the same mutex, which is not recursive, so it must be released first.
            lock.unlock();
            Send(command + "\n");
            return 0;
        }
    }
    if (command.empty())
        return 1;
    if (m_reader.joinable())
        m_reader.join(); // the reader of an earlier child, which has ended
    int childInput = -1, childOutput = -1;
    auto fail = [&](int code) {
        CloseFd(childInput);
        CloseFd(childOutput);
        CloseFd(m_input);
        CloseFd(m_output);
        CloseFd(m_stopRead);
        CloseFd(m_stopWrite);
        return code;
    };
    if (!MakePipe(childInput, m_input) || !MakePipe(m_output, childOutput) || !MakePipe(m_stopRead, m_stopWrite))
        return fail(2);
    const bool interactive = (m_options & Interactive) != 0;
    std::vector<std::string> argv =
        interactive ? std::vector<std::string>{"/bin/sh"} : std::vector<std::string>{"/bin/sh", "-c", command};
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The copies on 0, 1 and 2 stay open in the shell, while the pipe ends themselves close at
    // exec; a child holding the write end of its own input would never see that input end.
    posix_spawn_file_actions_adddup2(&actions, childInput, 0);
    posix_spawn_file_actions_adddup2(&actions, childOutput, 1);
    posix_spawn_file_actions_adddup2(&actions, childOutput, 2);
    // Its own process group, as the console children had.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(1);
    // A copy of childOutput left open here would keep the reader from ever seeing the end of the
    // output.
    CloseFd(childInput);
    CloseFd(childOutput);
    {
        std::lock_guard lock(m_mutex);
        m_pid = pid;
        m_running = true;
    }
    try {
        // The reader waits for the lock, so that the thread is kept before it can end.
        std::lock_guard lock(m_mutex);
        m_reader = std::thread(&utConsolePipe::ReadOutput, this);
    } catch (...) {
        Stop();
        CloseFd(m_output);
        return 2;
    }
    if (interactive)
        Send(command + "\n");
    return 0;
}

void utConsolePipe::Send(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (m_input < 0)
        return;
    // A child that has gone must not end this process with SIGPIPE: it is held back on this
    // thread for the write, and taken if the write raised it.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = write(m_input, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The zero timeout takes a pending SIGPIPE without waiting when there is none; left
            // pending, it would be delivered as soon as the old mask returns.
            const timespec now{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &now);
            break;
        }
        sent += size_t(n);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void utConsolePipe::Stop()
{
    std::lock_guard lock(m_mutex);
    if (m_stopWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_stopWrite, &wake, 1);
    }
    CloseFd(m_input);
    CloseFd(m_stopWrite);
    // No signal is sent to the child, so one that ignores its closed input runs on until it ends
    // by itself. Clearing the pid makes a second Stop skip the wait.
    Reap(m_pid);
    m_pid = -1;
    m_running = false;
}

void utConsolePipe::OnOutput(const std::string* text)
{
    if (!text || !m_window)
        return;
    std::string prefix;
    if (m_options & PrefixLines) {
        char mark[40];
        // The longest mark is 5 + 16 + 2 = 23 characters with a 64-bit address, within the 40.
        std::snprintf(mark, sizeof mark, "PIPE %lx: ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
        prefix = mark;
    }
    m_window->Append(*text, prefix);
}

void utConsolePipe::ReadOutput()
{
    {
        std::lock_guard started(m_mutex);
    }
    char buffer[kPiece];
    pollfd fds[2] = {{m_output, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Tested before the output, so what is still unread in the pipe when Stop is called is
        // dropped.
        if (fds[1].revents != 0)
            break;
        if (fds[0].revents == 0)
            continue;
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::string piece(buffer, size_t(n));
        OnOutput(&piece);
    }
    // Comes before Stop, so when the output ends by itself IsRunning is still true inside this
    // call.
    OnOutput(nullptr);
    Stop();
    CloseFd(m_output);
    CloseFd(m_stopRead);
    if (!(m_options & KeepObject)) {
        m_reader.detach();
        delete this;
    }
}
