#include "program/ProgramToolboxPainters.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "forms/modelling/uiInfoPanelPainters.h"

namespace {

uiToolboxInfoPainters::Screen ScreenNow()
{
    uiToolboxInfoPainters::Screen screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screen.horizontalDpi = qRound(primary->logicalDotsPerInchX());
        screen.verticalDpi = qRound(primary->logicalDotsPerInchY());
    }
    // The panels paint in the application's font; a line of text is as high as the font's.
    screen.textHeight = QFontMetrics(QApplication::font()).height();
    return screen;
}

} // namespace

void SetUpToolboxPainters(QtShell& shell, std::unique_ptr<uiToolboxInfoPainters>& painters)
{
    shell.App().SetFrameSetup([&painters](MainFrame& frame) {
        if (!painters)
            painters = std::make_unique<uiToolboxInfoPainters>(ScreenNow());
        // The painter first, then the groups the frame's builder puts in.
        MainFrame::GroupBuilder groups = frame.GetGroupBuilder();
        frame.SetGroupBuilder([&painters, groups](MainFrame::Toolbox which, KorvaneAppToolbox& toolbox) {
            if (auto* shown = dynamic_cast<QtToolbox*>(&toolbox))
                painters->Give(
                    which, *shown,
                    [shown] {
                        if (QScrollArea* area = shown->Area(); area && area->widget())
                            area->widget()->update();
                    },
                    // The panel is as high as its groups.
                    [shown] {
                        QScrollArea* area = shown->Area();
                        return area && area->widget() ? area->widget()->sizeHint().height() : 0;
                    });
            if (groups)
                groups(which, toolbox);
        });
    });
}
