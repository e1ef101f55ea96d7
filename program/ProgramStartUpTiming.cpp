/*
 * Measures start-up and progress-bar costs in wall-clock time, in this process or in a child one.
 * The in-process runs share one offscreen application, made on first use and kept, so its
 * construction falls outside their clocks. Start-up runs spin the event loop until an idle
 * condition holds, while progress runs build a fresh main window with an installed progress
 * surface and divide the total by the number of updates. Clocks are read before teardown, so
 * destruction is not counted.
 */
#include "program/ProgramStartUpTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/CommandRouter.h"
#include "app/qt/QtEventPump.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtProgressSurface.h"
#include "app/qt/QtShell.h"
#include "app/uiSkinProgress.h"
#include "program/ProgramClasses.h"
#include "program/ProgramWindows.h"

namespace {

void EnsureApplication()
{
    // Made once and never destroyed: at the process's end Qt's own statics go before a static
    // object of ours would, and the application's destructor then crashed on the gone devices.
    static QApplication* app = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "calvora-start-up-timing";
        std::filesystem::create_directories(folder);
        // Qt picks its platform plugin while QApplication is constructed, so this has to be set
        // first. The final 1 overwrites values inherited from the caller's environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("CALVORA_PROFILE", (folder / "profile.ini").c_str(), 1);
        setenv("CALVORA_DATA_DIR", (folder / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (folder / "user").c_str(), 1);
        // QApplication keeps references to argc and argv, so they must live as long as it does,
        // hence static.
        static int argc = 1;
        static char name[] = "calvora";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        // On Unix the QApplication constructor adopts the user's locale, so resetting the number
        // format before it would be undone.
        std::setlocale(LC_NUMERIC, "C");
        RegisterProgramClasses();
        RegisterProgramWindows();
        return made;
    }();
    (void)app;
}

// Runs the loop until the condition holds (at most 10 s).
template <class Condition> void SpinUntil(Condition condition)
{
    // Passes do not block when no event waits, so the condition is rechecked at once. On timeout
    // this just returns, and a caller then reports about 10000 ms.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

double TimeShellStartUpToFirstIdleMs()
{
    EnsureApplication();
    QElapsedTimer clock;
    clock.start();
    auto shell = std::make_unique<QtShell>();
    const char* argv[] = {"calvora", nullptr};
    if (!shell->Start(1, argv))
        return -1;
    SpinUntil([&] { return shell->Pump().IdlePasses() > 0; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    shell.reset();
    return ms;
}

double TimeBareMainWindowToFirstIdleMs()
{
    EnsureApplication();
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<QMainWindow>();
    window->show();
    bool idle = false;
    // The timer fires only from the event loop, so the flag turns true once the loop has run.
    QTimer::singleShot(0, [&] { idle = true; });
    SpinUntil([&] { return idle; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    window.reset();
    return ms;
}

double TimeProgramToFirstIdleMs(bool bareWindow)
{
    EnsureApplication();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../calvora");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "calvora-start-up-timing";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CALVORA_QUIT_AFTER_MS"), QStringLiteral("0"));
    // The child gets its own profile file but shares the data and user folders with the in-process
    // runs.
    environment.insert(QStringLiteral("CALVORA_PROFILE"), QString::fromStdString((folder / "process.ini").string()));
    environment.insert(QStringLiteral("CALVORA_DATA_DIR"), QString::fromStdString((folder / "data").string()));
    environment.insert(QStringLiteral("CALVORA_USER_FILES"), QString::fromStdString((folder / "user").string()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, bareWindow ? QStringList{QStringLiteral("--bare-window")} : QStringList{});
    // The wait also returns false when the program could not be started; a crash or a nonzero exit
    // code counts as failure too.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

namespace {

// A main window with its status bar shown, and the progress surface over it.
struct ProgressBench {
    ProgressBench() : window(router), surface(&window)
    {
        window.show();
        QCoreApplication::processEvents();
        InstallProgressSurface(&surface);
    }
    // Uninstalls the surface before the members go. They are destroyed in reverse order: surface,
    // window, then router, which the window was built with.
    ~ProgressBench() { InstallProgressSurface(nullptr); }
    CommandRouter router;
    QtMainWindow window;
    QtProgressSurface surface;
};

} // namespace

double TimeSetPercentProgressUs(int count)
{
    EnsureApplication();
    ProgressBench bench;
    // Opened after the bench so that the surface is already installed, and closed before it by
    // reverse destruction.
    std::unique_ptr<uiSkinProgress> progress = uiSkinProgress::OpenPercentage("Calculating", 100, 1, true);
    if (!progress)
        return -1;
    QElapsedTimer clock;
    clock.start();
    // A long operation's updates: many per percent, the bar moving 100 times in all.
    for (int i = 0; i < count; ++i)
        progress->SetPercentProgress(int(int64_t(i) * 100 / count));
    // Nanoseconds to microseconds, then the mean: 5,000,000 ns over 1000 updates gives 5. The
    // count must be above zero.
    return double(clock.nsecsElapsed()) / 1e3 / count;
}

double TimeProcessEventsUs(int count)
{
    EnsureApplication();
    ProgressBench bench;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return double(clock.nsecsElapsed()) / 1e3 / count;
}

namespace {

// A widget of the progress bar's size on the same status bar, painting one plain rectangle.
class PlainBar : public QWidget {
public:
    using QWidget::QWidget;
    int fill = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Integer arithmetic: at a width of 200 and a fill of 37, the left 74 pixels are dark.
        painter.fillRect(0, 0, width() * fill / 100, height(), Qt::darkBlue);
    }
};

} // namespace

double TimePlainRepaintUs(int count)
{
    EnsureApplication();
    ProgressBench bench;
    auto* bar = new PlainBar(bench.window.statusBar());
    bar->setGeometry(2, 2, 200, bench.window.statusBar()->height() - 4);
    bar->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    // The same pumps as the progress updates, and a repaint wherever the bar would move.
    int last = -1;
    for (int i = 0; i < count; ++i) {
        // With a count of 1000, i from 0 to 9 gives 0 and 999 gives 99, so 100 is not reached. The
        // 64-bit product keeps large counts from overflowing.
        const int percent = int(int64_t(i) * 100 / count);
        if (percent != last) {
            // Since last starts at -1, the first pass repaints too. The update only schedules a
            // paint, which the pump below carries out.
            bar->fill = last = percent;
            bar->update();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const double us = double(clock.nsecsElapsed()) / 1e3 / count;
    delete bar;
    return us;
}
