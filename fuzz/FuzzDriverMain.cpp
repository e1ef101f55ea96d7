// A stand-alone driver for the fuzz targets where libFuzzer is not there: the sanitized GCC build
// links it into every target, so that CI runs the targets without compiling the whole program a
// third time with clang. It takes libFuzzer's command line as scripts/fuzz.sh gives it:
//   fuzz_<name> <corpus folder or file> ... [-max_total_time=S] [-timeout=S] [-artifact_prefix=P]
// Every input of the corpus runs first; then, until the time is up, copies of them changed by
// small random edits (byte and bit changes, inserts, erasures, copied runs, boundary integers). It is
// blind, not coverage-guided: the clang build (scripts/fuzz.sh without --sanitized) is for long
// runs. An input that crashes, trips a check or runs over the timeout is written to the artifact
// prefix before the process ends.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present only in sanitized builds; the sanitizers call it before they end the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

using Clock = std::chrono::steady_clock;

// The input under test, kept where the crash paths can write it out.
std::vector<uint8_t> current;
std::string artifactPrefix;
std::atomic<long long> runStartedMs{-1};
std::atomic<bool> written{false};

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Appends text to a fixed buffer, as far as it goes.
size_t Put(char* buffer, size_t at, size_t size, const char* text)
{
    while (*text && at + 1 < size)
        buffer[at++] = *text++;
    buffer[at] = '\0';
    return at;
}

size_t PutNumber(char* buffer, size_t at, size_t size, uint64_t value)
{
    char digits[21];
    size_t n = 0;
    do
        digits[n++] = char('0' + value % 10);
    while ((value /= 10) != 0);
    char text[21];
    for (size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return Put(buffer, at, size, text);
}

// Writes the input under test out, once. It may run in a signal handler after a stack overflow,
// so its name is made without the heap; only the file itself is opened through the C library.
void WriteCurrent(const char* kind)
{
    if (written.exchange(true))
        return;
    uint64_t hash = 14695981039346656037ull; // FNV-1a, for a name that differs by input
    for (uint8_t byte : current)
        hash = (hash ^ byte) * 1099511628211ull;
    char path[4096];
    size_t at = Put(path, 0, sizeof path, artifactPrefix.c_str());
    at = Put(path, at, sizeof path, kind);
    at = Put(path, at, sizeof path, "-");
    PutNumber(path, at, sizeof path, hash);
    std::FILE* file = std::fopen(path, "wb");
    bool saved = file && std::fwrite(current.data(), 1, current.size(), file) == current.size();
    if (file)
        saved = std::fclose(file) == 0 && saved;
    std::fprintf(stderr, "fuzz driver: %s input of %zu bytes %s %s\n", kind, current.size(),
                 saved ? "written to" : "could not be written to", path);
    std::fflush(stderr);
}

void OnDeath() { WriteCurrent("crash"); }

// The handlers that were there before ours (the sanitizer's, where it has one), by signal.
constexpr int kCaught[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS};
struct sigaction previous[NSIG];

// Saves the input first, then hands the signal on to the handler that was there before, so that a
// sanitizer still prints its report with the stack of the fault; without one, the default action.
// It runs on a stack of its own, so that a stack overflow can still be caught.
extern "C" void OnSignal(int signal, siginfo_t* info, void* context)
{
    WriteCurrent("crash");
    const struct sigaction& before = previous[signal];
    if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
    } else if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
               before.sa_handler) {
        before.sa_handler(signal);
    }
    // Nothing ended the process: the default action does.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void InstallSignalHandlers()
{
    // Room for the sanitizer's report too, which runs on this stack when it is chained to.
    static std::vector<char> alternate(size_t(1) << 20);
    stack_t stack{};
    stack.ss_sp = alternate.data();
    stack.ss_size = alternate.size();
    sigaltstack(&stack, nullptr);
    for (int signal : kCaught) {
        struct sigaction action {};
        action.sa_sigaction = &OnSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previous[signal]);
    }
}

bool Flag(const char* argument, const char* name, std::string& value)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0)
        return false;
    value = argument + length;
    return true;
}

void ReadInputs(const std::filesystem::path& path, std::vector<std::vector<uint8_t>>& inputs)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file(error))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end()); // the same order on every run
        for (const auto& file : files)
            ReadInputs(file, inputs);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (in)
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const std::vector<uint8_t>& input)
{
    current = input;
    runStartedMs = NowMs();
    // A copy of its own, so that a read past the end is the sanitizer's to see.
    std::vector<uint8_t> exact(current);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    runStartedMs = -1;
}

// One small random edit, of the kinds that break readers: lengths and counts set to their
// boundaries, bytes changed, runs inserted, erased or copied elsewhere.
void Mutate(std::vector<uint8_t>& data, std::mt19937_64& random, size_t maxSize)
{
    auto pick = [&random](size_t bound) { return bound == 0 ? size_t(0) : size_t(random() % bound); };
    switch (random() % 8) {
    case 0: // change a byte
        if (!data.empty())
            data[pick(data.size())] = uint8_t(random());
        break;
    case 1: // flip a bit
        if (!data.empty())
            data[pick(data.size())] ^= uint8_t(1u << pick(8));
        break;
    case 2: // insert a few bytes
        if (data.size() < maxSize) {
            const size_t count = 1 + pick(std::min<size_t>(8, maxSize - data.size()));
            const uint8_t value = uint8_t(random());
            data.insert(data.begin() + std::ptrdiff_t(pick(data.size() + 1)), count, value);
        }
        break;
    case 3: // erase a run
        if (!data.empty()) {
            const size_t at = pick(data.size());
            const size_t count = 1 + pick(std::min<size_t>(data.size() - at, 64));
            data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
        }
        break;
    case 4: { // a 32-bit boundary value over four bytes
        static const uint32_t values[] = {0u,      1u,          0x7fu,       0x80u,       0xffu,       0x7fffu,
                                          0xffffu, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffffeu, 0x10000u};
        if (data.size() >= 4) {
            const uint32_t value = values[pick(std::size(values))];
            std::memcpy(data.data() + pick(data.size() - 3), &value, 4);
        }
        break;
    }
    case 5: { // a double that readers must refuse or survive
        static const double values[] = {0.0, -1.0, 1e308, -1e308, 1e-308, __builtin_nan(""), __builtin_inf()};
        if (data.size() >= 8) {
            const double value = values[pick(std::size(values))];
            std::memcpy(data.data() + pick(data.size() - 7), &value, 8);
        }
        break;
    }
    case 6: // copy a run over another place
        if (data.size() >= 2) {
            const size_t from = pick(data.size());
            const size_t to = pick(data.size());
            const size_t count = 1 + pick(std::min(data.size() - std::max(from, to), size_t(32)));
            std::memmove(data.data() + to, data.data() + from, count);
        }
        break;
    default: // cut the tail
        if (!data.empty())
            data.resize(pick(data.size()));
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    double timeout = 10;
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (Flag(argv[i], "-max_total_time=", value))
            seconds = std::atof(value.c_str());
        else if (Flag(argv[i], "-timeout=", value))
            timeout = std::atof(value.c_str());
        else if (Flag(argv[i], "-artifact_prefix=", value))
            artifactPrefix = value;
        else if (argv[i][0] == '-')
            continue; // libFuzzer's other flags mean nothing here
        else
            ReadInputs(argv[i], inputs);
    }
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&OnDeath);
    InstallSignalHandlers();

    // A watchdog: a run over the timeout is a hang, written out like a crash.
    std::thread([timeout] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long long started = runStartedMs;
            if (started >= 0 && double(NowMs() - started) > timeout * 1000.0) {
                WriteCurrent("timeout");
                std::_Exit(70);
            }
        }
    }).detach();

    const Clock::time_point start = Clock::now();
    for (const auto& input : inputs)
        Run(input);
    size_t runs = inputs.size();
    if (inputs.empty())
        inputs.emplace_back();
    size_t largest = 0;
    for (const auto& input : inputs)
        largest = std::max(largest, input.size());
    const size_t maxSize = std::max<size_t>(4096, 2 * largest);
    std::mt19937_64 random(0x5eed);
    std::vector<uint8_t> candidate;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        candidate = inputs[size_t(random() % inputs.size())];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
            Mutate(candidate, random, maxSize);
        Run(candidate);
        ++runs;
    }
    std::fprintf(stderr, "fuzz driver: %zu runs over %zu inputs, no failure\n", runs, inputs.size());
    return 0;
}
