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
#include "output/mcPP_Variable.h"
#include "program/ProgramScreenshot.h"

int RunProgram(QApplication& qt, int argc, char** argv)
{
    std::vector<const char*> args(argv, argv + argc);
    bool checkServices = false, checkLocale = false;
    if (args.size() > 1 && std::strcmp(args[1], "--check-services") == 0) {
        checkServices = true;
        args.erase(args.begin() + 1);
    } else if (args.size() > 1 && std::strcmp(args[1], "--check-locale") == 0) {
        checkLocale = true;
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
    if (checkLocale) {
        // A machine file's number as the post processors write it, after start-up.
        mcPP_MasterNumericVariable x("X_POSITION", "[X|A||1.3]");
        x.SetValue(1.5);
        std::string word;
        x.Write(word, false, 0);
        std::printf("gcode: %s\n", word.c_str());
        shell.Finish();
        return 0;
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
