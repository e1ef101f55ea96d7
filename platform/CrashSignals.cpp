/*
 * Turns a fatal signal into a text report, using plain descriptors and fixed buffers. Install arms
 * one handler for the signals in kSignals and keeps their former actions for Uninstall, while
 * SetReportPath and SetTitle fill the buffers the handler later reads. On a signal, OnFatalSignal
 * opens the path, passes the descriptor to WriteReport, notes the outcome on stderr and raises the
 * signal again under its default action. WriteReportFile reaches the same WriteReport from
 * ordinary code and returns the outcome instead of printing it.
 */
#include "platform/CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMaxFrames = 64;
// Big enough for backtrace's unwinder after a stack overflow.
constexpr size_t kAltStackSize = 64 * 1024;

// Everything the handler reads lives in fixed buffers set up beforehand.
char g_reportPath[PATH_MAX];
char g_title[256] = "Application";
// Stays set until the next successful Install clears it. It skips only the report: the handler
// still ends the process.
std::atomic<bool> g_suppress{false};
// Claimed with an exchange by the first signal to reach the handler, so a different fatal signal
// on another thread writes no second report over the first.
std::atomic<bool> g_inHandler{false};
std::atomic<bool> g_installed{false};
// Slot i holds the action kSignals[i] had before Install, so the two arrays must keep the same
// order.
struct sigaction g_previous[kSignalCount];
alignas(16) char g_altStack[kAltStackSize];

// A line assembled without allocation for write(2).
class Line {
public:
    Line& Text(const char* s)
    {
        // Text that no longer fits in the buffer is dropped without notice; the same limit holds
        // in Unsigned.
        while (*s && m_len < sizeof m_buf)
            m_buf[m_len++] = *s++;
        return *this;
    }
    // Digits are produced lowest first and copied out backwards, which is why the padding zeros
    // are added last. Unsigned(255, 16, 4) collects f, f, 0, 0 and appends "00ff".
    Line& Unsigned(uintmax_t v, unsigned base = 10, int minDigits = 1)
    {
        char digits[32];
        int n = 0;
        // The test comes after the first digit so that zero still prints as "0".
        do {
            const unsigned d = static_cast<unsigned>(v % base);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= base;
        } while (v && n < 32);
        while (n < minDigits && n < 32)
            digits[n++] = '0';
        while (n > 0 && m_len < sizeof m_buf)
            m_buf[m_len++] = digits[--n];
        return *this;
    }
    Line& Signed(intmax_t v)
    {
        if (v < 0) {
            Text("-");
            // Negating v directly would overflow for the smallest intmax_t. Adding 1 first keeps
            // it in range: -5 becomes -4, then 4, then 5 as an unsigned value.
            return Unsigned(static_cast<uintmax_t>(-(v + 1)) + 1);
        }
        return Unsigned(static_cast<uintmax_t>(v));
    }
    bool WriteTo(int fd) const
    {
        size_t done = 0;
        while (done < m_len) {
            // A write may take only part of the bytes or be interrupted by a signal, so the loop
            // goes on from done until the whole line is out.
            const ssize_t n = ::write(fd, m_buf + done, m_len - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    char m_buf[1024];
    size_t m_len = 0;
};

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// SIGABRT is left out because si_addr has no meaning for it.
bool HasAddress(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // The exchange stands first, so the flag is claimed even if the report is then skipped.
    // Whatever the outcome here, control goes on to raise the signal.
    if (!g_inHandler.exchange(true) && !g_suppress.load() && g_reportPath[0]) {
        CrashInfo crash;
        crash.signal = sig;
        crash.address = info && HasAddress(sig) ? info->si_addr : nullptr;
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Line note;
        note.Text(g_title).Text(": ");
        if (fd < 0) {
            // Building the note makes no system call, so errno is still the one open left.
            note.Text("Failed to create dump file '").Text(g_reportPath).Text("' (error ").Signed(errno).Text(")\n");
        } else {
            const bool written = CrashSignals::WriteReport(fd, crash);
            const int writeErrno = errno;
            if (::close(fd) == 0 && written)
                note.Text("Saved dump file to '").Text(g_reportPath).Text("'\n");
            else
                note.Text("Failed to save dump file to '")
                    .Text(g_reportPath)
                    .Text("' (error ")
                    .Signed(writeErrno)
                    .Text(")\n");
        }
        note.WriteTo(STDERR_FILENO);
    }
    // SA_RESETHAND has put the default action back; the signal is blocked until we return,
    // so raising it here ends the process just after the handler.
    std::signal(sig, SIG_DFL);
    errno = savedErrno;
    ::raise(sig);
}

} // namespace

namespace CrashSignals {

// Does nothing when already installed. A failure leaves g_installed false, so a later call starts
// afresh.
bool Install()
{
    if (g_installed.load())
        return true;
    // The first backtrace loads the unwinder, which allocates; never let that happen in the handler.
    void* frames[2];
    ::backtrace(frames, 2);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes the siginfo_t that carries the address. SA_ONSTACK moves the handler to
    // g_altStack, without which a stack overflow would leave it no room to run.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // With all of these blocked, a fault inside the handler cannot start a nested run on the same
    // alternate stack; the kernel ends the process instead.
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            // Installation is all or nothing: if the third signal is refused, the first two get
            // their former actions back.
            for (size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_inHandler = false;
    g_suppress = false;
    g_installed = true;
    return true;
}

// The exchange makes a repeated call harmless, since old actions are not restored twice. An action
// set by other code since Install is overwritten, and the alternate stack stays registered.
void Uninstall()
{
    if (!g_installed.exchange(false))
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool IsInstalled() { return g_installed.load(); }

bool SetReportPath(std::string_view path)
{
    // The comparison leaves room for the terminator, so the longest accepted path has PATH_MAX - 1
    // bytes.
    if (path.size() >= sizeof g_reportPath) {
        g_reportPath[0] = '\0';
        return false;
    }
    // The first byte goes in last, so a signal meanwhile sees an empty path, never half of one.
    g_reportPath[0] = '\0';
    // The fences keep the compiler from moving the copy outside the span in which the first byte
    // is zero. For "/tmp/r", bytes 1 to 5 and the terminator at 6 are written before the "/" goes
    // in.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!path.empty()) {
        std::memcpy(g_reportPath + 1, path.data() + 1, path.size() - 1);
        g_reportPath[path.size()] = '\0';
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_reportPath[0] = path[0];
    }
    return true;
}

void SetTitle(std::string_view title)
{
    const size_t n = std::min(title.size(), sizeof g_title - 1);
    std::memcpy(g_title, title.data(), n);
    g_title[n] = '\0';
}

void SuppressNextReport() { g_suppress = true; }

ReportFileResult WriteReportFile(const std::string& path, const CrashInfo& info)
{
    ReportFileResult result;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.outcome = ReportFileResult::CreateFailed;
        result.error = errno;
        return result;
    }
    bool written = WriteReport(fd, info);
    // Taken before close, which may overwrite errno.
    int error = errno;
    // A failed close counts as a failed write, but an earlier write error keeps its own number.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        result.outcome = ReportFileResult::WriteFailed;
        result.error = error;
    }
    return result;
}

bool WriteReport(int fd, const CrashInfo& info)
{
    Line heading;
    heading.Text(g_title).Text(" fatal error\n");
    if (info.signal) {
        heading.Text("Signal: ").Signed(info.signal).Text(" (").Text(SignalName(info.signal)).Text(")\n");
        // The address is padded to the full pointer width, so with 8-byte pointers a null address
        // shows as sixteen zeros.
        if (HasAddress(info.signal))
            heading.Text("Address: 0x")
                .Unsigned(reinterpret_cast<uintptr_t>(info.address), 16, 2 * sizeof(void*))
                .Text("\n");
    }
    if (info.what)
        heading.Text("Exception: ").Text(info.what).Text("\n");
    heading.Text("Process: ").Signed(::getpid()).Text("\nBacktrace:\n");
    // The heading must be out before the frames, because backtrace_symbols_fd writes straight to
    // the descriptor.
    if (!heading.WriteTo(fd))
        return false;
    void* frames[kMaxFrames];
    // The list starts with this function and its callers, so in a signal report the handler's own
    // frames come before those of the crash. At most kMaxFrames are kept.
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    Line end;
    // A report without this last line was cut short.
    end.Text("End of report\n");
    return end.WriteTo(fd);
}

} // namespace CrashSignals
