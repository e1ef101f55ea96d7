#include "program/ProgramShell.h"

#include <QApplication>
#include <QMdiArea>
#include <cstdio>
#include <memory>
#include <string>

#include "app/qt/QtCommandQueue.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtStandInView.h"
#include "program/ProgramScreenshot.h"

int RunProgram(QApplication& qt, int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::string error;
    const std::optional<ProgramScreenshotSettings> screenshot = ReadScreenshotSettings(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "calvora: %s\n", error.c_str());
        return 2;
    }
    QtMainWindow* frame = nullptr;
    std::unique_ptr<ProgramScreenshot> picture;
    QtCommandQueue queue([](int) {},
                         [&] {
                             if (frame)
                                 frame->RefreshActions();
                             if (picture)
                                 picture->OnIdle();
                         });
    QtMainWindow::Commands commands;
    commands.execute = [](int) {};
    commands.update = [](int, QtActionState& state) { return state.Enable(true), true; };
    QtMainWindow::Panes panes;
    panes.caption = [](int id) { return std::to_string(id); };
    auto window = std::make_unique<QtMainWindow>(commands, panes);
    frame = window.get();
    frame->BuildCommandBars(128, 128, {}, 527);
    frame->AddDocumentWindow(new QtStandInView(QtStandInView::Kind::View2d, 600, 400), QStringLiteral("Job - 2D"));
    frame->AddDocumentWindow(new QtStandInView(QtStandInView::Kind::View3d, 600, 400), QStringLiteral("Job - 3D"));
    frame->ShowPane(QtMainWindow::kDrawingPane, false);
    frame->ShowPane(QtMainWindow::kToolpathPane, false);
    frame->resize(1280, 800);
    frame->show();
    if (screenshot) {
        picture = std::make_unique<ProgramScreenshot>(*screenshot, frame, [&](int c) { queue.Post(c); });
        picture->Start();
    }
    return qt.exec();
}
