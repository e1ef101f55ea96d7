#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include "program/ProgramClasses.h"
#include "program/ProgramMain.h"
#include "program/ProgramShell.h"
#include "program/ProgramWindows.h"

int RunCalvora(int argc, char** argv, const ProgramDriver& drive)
{
    QApplication qt(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The freedesktop icon folders, which Qt's offscreen platform does not search by itself (the
    // dialogs Qt makes, such as the file dialogs, take their icons from the theme; the commands'
    // icons are the program's own drawings in resources/icons).
    QStringList iconFolders = QIcon::themeSearchPaths();
    for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                  .split(u':', Qt::SkipEmptyParts))
        if (!iconFolders.contains(dir + QStringLiteral("/icons")))
            iconFolders.append(dir + QStringLiteral("/icons"));
    QIcon::setThemeSearchPaths(iconFolders);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Qt has set the user's locale; profiles, job files and machine files write numbers with a point.
    std::setlocale(LC_NUMERIC, "C");
    // The floor the start-up is measured against (bench_shell): the same program showing an empty
    // main window, ending at its first idle pass.
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) {
        QMainWindow window;
        window.show();
        QTimer::singleShot(0, &qt, &QCoreApplication::quit);
        return qt.exec();
    }
    RegisterProgramClasses();
    RegisterProgramWindows();
    return RunProgram(qt, argc, argv, drive);
}
