#include "testsupport/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/System.h"

namespace testsupport {
namespace {

std::filesystem::path MakeSandbox()
{
    std::filesystem::path made = System::MakeTemporaryFolder("calvora-test-");
    if (made.empty())
        std::abort();
    return made;
}

class SandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const auto& root = SandboxFolder();
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "userfiles");
        setenv("CALVORA_PROFILE", (root / "profile.ini").c_str(), 1);
        setenv("CALVORA_DATA_DIR", (root / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (root / "userfiles").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "xdgdata").c_str(), 1);
        // No print server answers there: the printers a test sees do not depend on the machine.
        setenv("CUPS_SERVER", (root / "no-print-server.sock").c_str(), 1);
        // Mesa's software rasteriser draws on the caller's thread: no driver threads for the
        // leak checker to stop while they end (its tracer crashed on them under load).
        setenv("LP_NUM_THREADS", "0", 1);
        InstallMessageHandler(&Messages());
    }
    void TearDown() override
    {
        InstallMessageHandler(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(SandboxFolder(), ec);
    }
};

} // namespace

::testing::Environment* MakeSandboxEnvironment() { return new SandboxEnvironment; }

// The sandbox goes when the environment ends; in a program that uses these helpers without the
// environment (a benchmark) it goes when the program ends. A forked child that ends leaves its
// parent's sandbox alone.
namespace {
struct Sandbox {
    std::filesystem::path path = MakeSandbox();
    int owner = System::ProcessId();
    ~Sandbox()
    {
        std::error_code ec;
        if (owner == System::ProcessId())
            std::filesystem::remove_all(path, ec);
    }
};
} // namespace

const std::filesystem::path& SandboxFolder()
{
    static const Sandbox root;
    return root.path;
}

RecordingMessageHandler& Messages()
{
    static RecordingMessageHandler handler;
    return handler;
}

std::filesystem::path FreshFolder(const char* name)
{
    static std::atomic<int> counter{0};
    auto dir = SandboxFolder() / (std::string(name) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace testsupport
