// The main of the widget tests: the shared sandbox, then one QApplication on the offscreen
// platform (no display needed), made inside the sandbox so that Qt's own settings and caches stay
// there. QApplication sets the locale from the environment; numbers are written in the C locale
// everywhere in the program, so LC_NUMERIC goes back to "C" at once, as the program's main does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/TestEnvironment.h"
#include "testsupport/TestThreadBudget.h"
#include "testsupport/qt/QtTestSupport.h"

#ifdef CALVORA_REGISTER_CLASSES
void CALVORA_REGISTER_CLASSES();
#endif

namespace {

int g_argc = 1;
char g_name[] = "calvora-qt-tests";
char* g_argv[] = {g_name, nullptr};

// The offscreen platform says of each window that it cannot raise it or grab the keyboard; those
// notes say nothing of the program and bury what a failing test prints.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The widget tests that need a real display (label xvfb) run under a virtual X server with
        // the X platform asked for by name; every other run is offscreen.
        const char* xvfb = std::getenv("CALVORA_TEST_XVFB");
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!(xvfb && std::string(xvfb) == "1" && platform && std::string(platform) == "xcb"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt's runtime folder too lies in the sandbox (it must be the user's alone).
        const std::filesystem::path runtime = testsupport::SandboxFolder() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        qInstallMessageHandler(&QuietOffscreenNotes);
        m_application = std::make_unique<QApplication>(g_argc, g_argv);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

} // namespace

int main(int argc, char** argv)
{
    testsupport::ApplyTestThreadBudget();
#ifdef CALVORA_REGISTER_CLASSES
    CALVORA_REGISTER_CLASSES();
#endif
    testsupport::SetTestProgramPath(argv[0]);
    ::testing::InitGoogleMock(&argc, argv);
    // The sandbox first: the application is made inside it.
    ::testing::AddGlobalTestEnvironment(testsupport::MakeSandboxEnvironment());
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
    return RUN_ALL_TESTS();
}
