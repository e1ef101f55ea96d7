/*
 * Carries the program from its arguments to its exit code. RunProgram takes its own options off
 * the argument list, reads the screenshot settings, sets up the shell's painters, services and
 * views, and only then starts the shell. From there it either does one job and ends (the service
 * check or the sample machine file) or runs the event loop, where each idle pass installs the
 * toolpath painter if it is still missing and then lets the screenshot act. Once Start has been
 * called, every way out goes through the shell's Finish.
 */
#include "program/ProgramShell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfLegacyHeightFile.h"
#include "forms/modelling/uiInfoPanelPainters.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiToolpathInfoTaskPanelPaintManager.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/ShellServices.h"
#include "output/mcConfigPostProcessor.h"
#include "output/mcSampleToolpath.h"
#include "program/ProgramScreenshot.h"
#include "program/ProgramToolboxPainters.h"
#include "program/ProgramViews.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

// A rounded rectangle at two depths through the program's own RS-274 post processor, as saving
// toolpaths writes a machine file.
bool WriteSampleMachineFile(const std::string& path)
{
    const std::string post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
    // Both early returns come before the units are changed, so they have nothing to restore.
    if (post.empty())
        return false;
    mcConfigPostProcessor pp(post);
    if (pp.LoadFailed())
        return false;
    // The sample is a millimetre job's, whatever the units of the next new job are.
    const bool wasMetric = IsMetric();
    // The units are program-wide state; no return may be added between here and the call that puts
    // them back.
    SetMetric(true);
    auto toolpath = mcMakeRoundedRectangleToolpath("Rectangle", 80.25, 50.5, 8, {-3, -6});
    mcToolpathInfo info;
    bool written = info.SetFromToolpath(toolpath.get());
    if (written) {
        info.SetFileName(path);
        utParameterList published;
        const bool begun = pp.Begin(&info, toolpath.get(), &published);
        const bool walked = begun && toolpath->Output(&pp, true, nullptr);
        // End is called even when Begin or the walk failed, and the file counts as written only
        // when all three succeeded.
        const bool ended = pp.End();
        written = begun && walked && ended;
    }
    SetMetric(wasMetric);
    return written;
}

// The toolpaths toolbox is made when its pane first shows; the painter of the current toolpath's
// information goes on it then, measured with the program's font on the main screen.
void InstallToolpathInfo(QtShell& shell, std::unique_ptr<uiToolpathInfoTaskPanelPaintManager>& painter)
{
    // Called on every idle pass: it does its work once, and until the toolbox exists it returns
    // and tries again on the next pass.
    if (painter)
        return;
    MainFrame* frame = shell.App().GetMainFrame();
    auto* toolbox = frame ? dynamic_cast<KorvaneToolbox*>(frame->GetToolbox(MainFrame::Toolbox::Toolpaths)) : nullptr;
    if (!toolbox)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QFontMetrics metrics(QApplication::font());
    painter =
        InstallToolpathInfoPainter(*toolbox, &mcToolpathManager::Get(), screen ? screen->logicalDotsPerInch() : 96,
                                   ToolpathPosForm::ShowDetailedSummary(), [metrics](const std::string& text) {
                                       // The metrics are copied into the callback, so it does not
                                       // refer to this function's local.
                                       return metrics.horizontalAdvance(QString::fromStdString(text));
                                   });
}

} // namespace

int RunProgram(QApplication& qt, int argc, char** argv, const ProgramDriver& drive)
{
    // A copy of the pointers, so that options can be taken out without changing the caller's argv.
    std::vector<const char*> args(argv, argv + argc);
    bool checkServices = false;
    std::string machineFile;
    if (args.size() > 1 && std::strcmp(args[1], "--check-services") == 0) {
        checkServices = true;
        args.erase(args.begin() + 1);
    } else if (args.size() > 2 && std::strcmp(args[1], "--write-machine-file") == 0) {
        // The option and its path both go: {"calvora", "--write-machine-file", "out.nc", "x"}
        // becomes {"calvora", "x"}. Without a path the option stays in the list and is passed to
        // the shell.
        machineFile = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    std::string error;
    const std::optional<ProgramScreenshotSettings> screenshot = ReadScreenshotSettings(&error);
    // The settings are empty both when none are set and when one is refused; only the error text
    // tells the two apart.
    if (!error.empty()) {
        std::fprintf(stderr, "calvora: %s\n", error.c_str());
        return 2;
    }

    // Before the shell: the toolboxes they paint go first.
    std::unique_ptr<uiToolpathInfoTaskPanelPaintManager> toolpathInfo;
    std::unique_ptr<uiToolboxInfoPainters> painters;
    QtShell shell;
    SetUpToolboxPainters(shell, painters);
    shell.adjustServices = [](ShellServices& services) { services.heightMapReader = &ReadLegacyHeightRelief; };
    SetUpProgramViews(shell);
    if (!shell.Start(int(args.size()), args.data())) {
        shell.Finish();
        return 1;
    }
    if (checkServices) {
        // Each unfilled seam is printed on a line of its own, and a single one is enough for exit
        // code 1.
        const std::vector<std::string> empty = QtShell::UnfilledShellSeams();
        for (const std::string& seam : empty)
            std::printf("%s\n", seam.c_str());
        shell.Finish();
        return empty.empty() ? 0 : 1;
    }
    if (!machineFile.empty()) {
        const bool written = WriteSampleMachineFile(machineFile);
        shell.Finish();
        return written ? 0 : 1;
    }
    std::unique_ptr<ProgramScreenshot> picture;
    // The picture is captured by reference because it is made only below, and it stays null
    // without settings. The painter is installed first, so it is in place before a picture is
    // taken in the same pass.
    shell.onIdle = [&shell, &toolpathInfo, &picture] {
        InstallToolpathInfo(shell, toolpathInfo);
        if (picture)
            picture->OnIdle();
    };
    if (screenshot && shell.Window()) {
        picture = std::make_unique<ProgramScreenshot>(*screenshot, shell.Window(),
                                                      [&shell](int command) { shell.App().GetRouter().Post(command); });
        picture->Start();
    }
    // The zero timer fires only once exec runs the loop; drive is captured by reference, which
    // holds because exec returns before this function does.
    if (drive)
        QTimer::singleShot(0, &qt, [&shell, &drive] { drive(shell); });
    const int code = qt.exec();
    const int exitCode = shell.Finish();
    // The loop's code wins when it is not 0: a screenshot that could not be written gives 1
    // whatever Finish returns, while 0 from the loop lets Finish's code through.
    return code != 0 ? code : exitCode;
}
