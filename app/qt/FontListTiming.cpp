/*
 * Times opening the font preview list against a floor: listing the families and measuring one line
 * height for each, with no widget. Both timings start only after an application object exists, so
 * its start-up is not counted.
 */
#include "app/FontListTiming.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <chrono>
#include <memory>

#include "app/qt/uiFontPreviewCombo.h"

namespace {

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    // Lets the timing run without a display, unless the environment already names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(argc, argv);
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double TimeFontListFillAndOpenMs(int& families)
{
    EnsureApplication();
    const auto start = std::chrono::steady_clock::now();
    uiFontPreviewCombo combo;
    combo.SetFontHeight(25, false);
    combo.Fill();
    combo.showPopup();
    // Read before hidePopup, so closing the list is not timed.
    const double ms = MsSince(start);
    combo.hidePopup();
    families = combo.count();
    return ms;
}

double TimeFontFamiliesFloorMs(int& families)
{
    EnsureApplication();
    const auto start = std::chrono::steady_clock::now();
    const QStringList names = QFontDatabase::families();
    int total = 0;
    for (const QString& family : names)
        total += QFontMetrics(QFont(family)).height();
    const double ms = MsSince(start);
    families = total > 0 ? static_cast<int>(names.size()) : 0;
    return ms;
}
