#pragma once
// The Qt application of the widget benchmarks, on the offscreen platform unless one is asked for.
#include <QApplication>

#include <cstdlib>

namespace benchqt {

inline void OffscreenApplication()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char program[] = "bench_shell";
    static char* argv[] = {program, nullptr};
    // Never destroyed: Qt's statics go first at exit.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    (void)app;
}

} // namespace benchqt
