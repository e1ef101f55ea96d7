#include "program/ProgramShell.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "program/ProgramScreenshot.h"

int RunProgram(QApplication& qt, int argc, char** argv)
{
    std::vector<const char*> args(argv, argv + argc);
    bool checkServices = false;
    if (args.size() > 1 && std::strcmp(args[1], "--check-services") == 0) {
        checkServices = true;
        args.erase(args.begin() + 1);
    }
    std::string error;
    const std::optional<ProgramScreenshotSettings> screenshot = ReadScreenshotSettings(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "calvora: %s\n", error.c_str());
        return 2;
    }

    QtShell shell;
    if (!shell.Start(int(args.size()), args.data())) {
        shell.Finish();
        return 1;
    }
    if (checkServices) {
        const std::vector<std::string> empty = QtShell::UnfilledShellSeams();
        for (const std::string& seam : empty)
            std::printf("%s\n", seam.c_str());
        shell.Finish();
        return empty.empty() ? 0 : 1;
    }
    std::unique_ptr<ProgramScreenshot> picture;
    if (screenshot && shell.Window()) {
        picture = std::make_unique<ProgramScreenshot>(*screenshot, shell.Window(),
                                                      [&shell](int command) { shell.App().GetRouter().Post(command); });
        shell.onIdle = [&picture] { picture->OnIdle(); };
        picture->Start();
    }
    const int code = qt.exec();
    const int exitCode = shell.Finish();
    return code != 0 ? code : exitCode;
}
