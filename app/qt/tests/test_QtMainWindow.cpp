// The Qt main window under the frame's rules: its panes as the frame makes them, the layout bytes,
// actions that follow the command router, hidden toolbar buttons kept over a restart, the panes'
// contents on first show, and disabling while busy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "app/CommandRouter.h"
#include "app/MainFrame.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/tests/PlantedResources.h"
#include "app/qt/uiKorvaneDockingPaneTheme.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// Drives a real MainFrame over a real QtMainWindow and reads the outcome from the Qt widgets. This
// rig ties them together: the router gets the frame's command map and an application map that
// tests fill with handlers, the frame shows, hides and disables the window's panes, and the window
// reports a pane's first showing into a vector. Tests that need nothing but the bars build a bare
// window over a router instead. Members are built in the order they stand, so the fake services
// and the router exist before the window, and the window before the frame that holds it.
struct Frame {
    Frame()
    {
        router.SetFrameTarget(&frame.Commands());
        router.SetApplicationTarget(&application);
        // Set before OnCreate and show, so panes that first appear during start-up are recorded
        // too. A test that cares about later ones has to clear the vector first.
        window.onPaneFirstShown = [this](int pane) { firstShown.push_back(pane); };
        // The first id picks the menu and the second the toolbar; the empty list names no
        // machines. EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(window.BuildCommandBars(128, 128, {}, 527));
        EXPECT_TRUE(frame.OnCreate());
        window.show();
    }
    testsupport::ShellServicesFake shell;
    CommandRouter router;
    CommandMap application;
    QtMainWindow window{router};
    MainFrame frame{window};
    std::vector<int> firstShown;
};

TEST(QtMainWindow, PanesAreNamedByIdShareTheLeftPlaceAndNoneCloses)
{
    Frame f;
    for (int id : {4000, 4003, 4005, 4008, 873, 154}) {
        // The object name is the pane's id in decimal, and it must lead to the same dock as
        // Pane(id). Qt's saveState and restoreState match docks by object name, so these names
        // have to stay stable and unique.
        QDockWidget* dock = f.window.findChild<QDockWidget*>(QString::number(id));
        ASSERT_TRUE(dock) << id;
        EXPECT_EQ(dock, f.window.Pane(id));
        EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable) << id;
        EXPECT_TRUE(qobject_cast<uiKorvaneDockingPaneTheme*>(dock->style())) << "the panes' theme, " << id;
    }
    f.frame.ShowStartPage(false); // the left panes show, as tabs of one place
    // Qt lists the docks that share a tab group with the given one but leaves out that dock
    // itself, so 4000 is not looked for in the result.
    QList<QDockWidget*> tabs = f.window.tabifiedDockWidgets(f.window.Pane(4000));
    EXPECT_TRUE(tabs.contains(f.window.Pane(4005)));
    EXPECT_TRUE(tabs.contains(f.window.Pane(4008)));
    EXPECT_TRUE(tabs.contains(f.window.Pane(873)));
    EXPECT_EQ(f.window.dockWidgetArea(f.window.Pane(4003)), Qt::RightDockWidgetArea);
    // The start page has no title bar and cannot float; the toolboxes' widths are the frame's rule.
    EXPECT_NE(f.window.Pane(154)->titleBarWidget(), nullptr);
    EXPECT_FALSE(f.window.Pane(154)->features() & QDockWidget::DockWidgetFloatable);
    // Both grow with the dialog font's average character against the 6 pixels they were chosen for.
    const int baseX = f.window.GetDialogBaseUnitX();
    // The unit is worked out from the window's own font, so the widths below hold whatever font
    // the platform supplies.
    EXPECT_EQ(baseX, DialogFontBaseUnits(f.window.font()).x);
    // The product is taken before the integer division. With a unit of 6 the limits are 245 and
    // 280; with 8 they are 1960 / 6 = 326 and 2240 / 6 = 373, the fractions dropped.
    EXPECT_EQ(f.window.Pane(4000)->minimumWidth(), 245 * baseX / 6);
    EXPECT_EQ(f.window.Pane(4000)->maximumWidth(), 280 * baseX / 6);
    EXPECT_EQ(f.window.Pane(4003)->minimumWidth(), 280 * baseX / 6);
}

TEST(QtMainWindow, StartPageModeAndJobModeShowTheirPanes)
{
    Frame f;
    // OnCreate leaves the frame in start page mode, so the first half needs no call of its own.
    // Tests about the job panes have to call ShowStartPage(false) themselves.
    ASSERT_TRUE(f.frame.IsStartPageMode());
    EXPECT_TRUE(f.window.Pane(154)->isVisible());
    for (int id : {4000, 4003, 4005, 4008, 873})
        EXPECT_TRUE(f.window.IsPaneClosed(id)) << id;
    EXPECT_FALSE(f.window.statusBar()->isVisible());
    f.frame.ShowStartPage(false);
    EXPECT_TRUE(f.window.Pane(4000)->isVisible());
    EXPECT_TRUE(f.window.IsPaneClosed(154));
    EXPECT_FALSE(f.window.Pane(4003)->isVisible()); // hidden again unless it floats
    // Not visible and closed are separate states. In job mode 4003 is out of sight yet not closed,
    // while in start page mode it was closed, so a check of isVisible alone would miss the
    // difference.
    EXPECT_FALSE(f.window.IsPaneClosed(4003));
    EXPECT_TRUE(f.window.statusBar()->isVisible());
}

TEST(QtMainWindow, APanesContentComesOnItsFirstShowOnly)
{
    Frame f;
    // Drops what start-up reported, so finding 4000 below proves that the switch to job mode
    // caused it.
    f.firstShown.clear();
    f.frame.ShowStartPage(false);
    EXPECT_NE(std::find(f.firstShown.begin(), f.firstShown.end(), 4000), f.firstShown.end());
    // The count is remembered instead of written as a number, because the same switch may report
    // other panes too. Hiding and showing 4000 must then add nothing; a hook that fired on each
    // show would make it grow.
    const size_t shown = f.firstShown.size();
    f.window.HidePane(4000);
    f.window.ShowPane(4000);
    EXPECT_EQ(f.firstShown.size(), shown);
    // The layers pane, tabbed behind the drawing pane, has not been shown yet.
    EXPECT_EQ(std::find(f.firstShown.begin(), f.firstShown.end(), 4008), f.firstShown.end());
    // Bringing the tab to the front is what counts as its first show; lying behind another tab
    // does not.
    f.window.ActivatePane(4008);
    EXPECT_NE(std::find(f.firstShown.begin(), f.firstShown.end(), 4008), f.firstShown.end());
}

TEST(QtMainWindow, TheLayoutGoesBackFromItsBytesAndOtherBytesAreRefused)
{
    Frame f;
    f.frame.ShowStartPage(false);
    // Saved while 4003 is hidden. Activating it afterwards makes the window differ from the saved
    // bytes, so a restore that did nothing would be noticed.
    const std::vector<uint8_t> layout = f.window.SavePaneLayout();
    ASSERT_FALSE(layout.empty());
    f.window.ActivatePane(4003);
    // The refused inputs, four stray bytes and none at all, come before the good restore, while
    // 4003 is still visible. If either were applied in part, the visibility check after them could
    // show it.
    EXPECT_FALSE(f.window.RestorePaneLayout({1, 2, 3, 4}));
    EXPECT_FALSE(f.window.RestorePaneLayout({}));
    EXPECT_TRUE(f.window.Pane(4003)->isVisible()); // a refused layout changes nothing
    EXPECT_TRUE(f.window.RestorePaneLayout(layout));
    EXPECT_FALSE(f.window.Pane(4003)->isVisible());
}

TEST(QtMainWindow, ActionsFollowTheRouterWhenTheirMenuOpensAndAtIdle)
{
    Frame f;
    int news = 0;
    bool openAllowed = true;
    // A handler given without an update function leaves its command enabled. The next one passes a
    // second function, which decides the state each time it is asked.
    f.application.On(57600, [&] { ++news; });
    f.application.On(
        57601, [] {}, [&](CmdUI& ui) { ui.Enable(openAllowed); });
    // States are pulled, not pushed: the actions take what the router answers at this call.
    // Changing openAllowed later has no effect on them until a refresh or until the menu opens.
    f.window.RefreshCommandStates();
    EXPECT_TRUE(f.window.Action(57600)->isEnabled());
    EXPECT_TRUE(f.window.Action(57601)->isEnabled());
    EXPECT_FALSE(f.window.Action(57602)->isEnabled()); // nobody handles it
    f.window.Action(57600)->trigger();
    EXPECT_EQ(news, 1);

    // The File menu asks again as it opens.
    openAllowed = false;
    QMenu* file = f.window.menuBar()->actions().front()->menu();
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->actions().contains(f.window.Action(57601)));
    // Emitting the signal stands in for opening the menu, so no popup has to appear on the screen.
    emit file->aboutToShow();
    EXPECT_FALSE(f.window.Action(57601)->isEnabled());
    // The toolbar's button follows its command.
    f.window.RefreshCommandStates();
    // The button is a QAction of its own, named "Button" and the command, apart from the one in
    // the menu. That is why it needs its own check here, and why a button can be hidden while its
    // menu item stays.
    QAction* button = f.window.findChild<QAction*>(QStringLiteral("Button57601"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->icon().isNull());
}

TEST(QtMainWindow, HiddenToolbarButtonsStayHiddenAfterARestart)
{
    {
        // Each block destroys its whole Frame, so whatever the next one knows about hidden buttons
        // must have been kept outside it.
        Frame f;
        EXPECT_TRUE(f.window.IsToolbarButtonShown(57601));
        f.frame.SetToolbarButtonHidden(57601, true);
        EXPECT_FALSE(f.window.IsToolbarButtonShown(57601));
        // The menu item stays.
        EXPECT_TRUE(f.window.Action(57601)->isVisible());
    }
    {
        Frame f;
        EXPECT_FALSE(f.window.IsToolbarButtonShown(57601));
        EXPECT_TRUE(f.window.IsToolbarButtonShown(57600));
        // Undoes the hiding, which also keeps it from reaching tests that run later. The third
        // Frame proves that showing a button again is remembered as well.
        f.frame.SetToolbarButtonHidden(57601, false);
    }
    Frame f;
    EXPECT_TRUE(f.window.IsToolbarButtonShown(57601));
}

TEST(QtMainWindow, BusyDisablesTheBarsPanesAndViews)
{
    Frame f;
    f.frame.ShowStartPage(false);
    const int view = f.window.CreateView(MainFrameViewKind::View2d, "Job");
    ASSERT_GT(view, 0);
    f.frame.OnWorkingChanged(true);
    EXPECT_FALSE(f.window.menuBar()->isEnabled());
    EXPECT_FALSE(f.window.Pane(4000)->isEnabled());
    EXPECT_FALSE(f.window.DocumentArea()->isEnabled());
    EXPECT_FALSE(f.window.Toolbar()->isEnabled());
    // The toolpath pane may be enabled alone while the rest stays disabled.
    f.window.EnablePane(4003, true);
    EXPECT_TRUE(f.window.Pane(4003)->isEnabled());
    EXPECT_FALSE(f.window.Pane(4000)->isEnabled());
    f.frame.OnWorkingChanged(false);
    EXPECT_TRUE(f.window.menuBar()->isEnabled());
    EXPECT_TRUE(f.window.Pane(4000)->isEnabled());
    EXPECT_TRUE(f.window.DocumentArea()->isEnabled());
    // The view created before the busy time is still the active one; disabling the document area
    // must not lose it.
    EXPECT_EQ(f.window.GetActiveView(), view);
}

} // namespace

namespace {

TEST(QtMainWindow, TheMachineMenuShowsWithMoreThanOneMachine)
{
    testsupport::ShellServicesFake shell;
    CommandRouter router;
    // Looks by the text with its mnemonic ampersand and answers null when the bar has no such
    // menu, which is the expected result for a single machine.
    auto machineMenu = [](QtMainWindow& window) -> QMenu* {
        for (QAction* top : window.menuBar()->actions())
            if (top->text() == QStringLiteral("&Machine"))
                return top->menu();
        return nullptr;
    };
    QtMainWindow one(router);
    ASSERT_TRUE(one.BuildCommandBars(128, 128, {"Router"}, 527));
    EXPECT_EQ(machineMenu(one), nullptr);
    QtMainWindow two(router);
    ASSERT_TRUE(two.BuildCommandBars(128, 128, {"Big router", "Small router"}, 527));
    QMenu* menu = machineMenu(two);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    // The machine at index 1 carries command 3001, and the menu holds the window's own action for
    // it, not a copy.
    EXPECT_EQ(menu->actions()[1], two.Action(3001));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Small router"));
    // It stands where the menu data puts it: after Toolpaths, before Window.
    const QList<QAction*> bar = two.menuBar()->actions();
    // Guards the indexes 3 and 4 used below and requires at least one more menu after the
    // machines' own.
    ASSERT_GE(bar.size(), 6);
    EXPECT_EQ(bar[3]->text(), QStringLiteral("&Toolpaths"));
    EXPECT_EQ(bar[4]->menu(), menu);
}

TEST(QtMainWindow, ToolbarButtonsShowTheirDrawingsAndTooltipsWithoutMnemonics)
{
    testsupport::ShellServicesFake shell;
    CommandRouter router;
    QtMainWindow window(router);
    ASSERT_TRUE(window.BuildCommandBars(128, 128, {}, 527));
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("Toolbar128"));
    ASSERT_TRUE(bar);
    const struct {
        int command;
        const char* tip;
    } cases[] = {{57635, "Cut"}, {57603, "Save"}, {32902, "Save Toolpaths..."}, {32917, "3D View"}};
    for (const auto& c : cases) {
        auto* button = bar->findChild<QAction*>(QStringLiteral("Button%1").arg(c.command));
        ASSERT_TRUE(button) << c.command;
        // An exact comparison, so a leftover ampersand fails it; the dots of "Save Toolpaths..."
        // belong to the tip and stay.
        EXPECT_EQ(button->toolTip().toStdString(), c.tip) << c.command;
        EXPECT_FALSE(button->icon().isNull()) << c.command;
    }
}

TEST(QtMainWindow, AToolbarButtonWhoseDrawingIsDamagedShowsItsText)
{
    PlantedResources planted;
    // The drawing breaks off inside an attribute, so the file exists but is not well-formed XML.
    planted.Plant("icons", "planted-damaged-b.svg",
                  "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"><path d=");
    // Three cases in one toolbar: a drawing that is damaged, one that was never planted, and
    // "pocket", a usable one that shows the failures do not spread to their neighbour.
    planted.Plant("toolbars", "99991", "32896 planted-damaged-b\n57635 planted-missing-b\n33029 pocket\n");
    testsupport::ShellServicesFake shell;
    CommandRouter router;
    QtMainWindow window(router);
    ASSERT_TRUE(window.BuildCommandBars(128, 99991, {}, 527));
    window.show();
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("Toolbar99991"));
    ASSERT_TRUE(bar);
    for (int command : {32896, 57635}) {
        auto* button = bar->findChild<QAction*>(QStringLiteral("Button%1").arg(command));
        ASSERT_TRUE(button) << command;
        EXPECT_TRUE(button->icon().isNull()) << command;
        auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(button));
        ASSERT_TRUE(widget) << command;
        // Qt's tool button draws the action's text when it has no icon: it is wider than an icon's.
        EXPECT_FALSE(widget->text().isEmpty()) << command;
        EXPECT_GT(widget->sizeHint().width(), widget->fontMetrics().horizontalAdvance(widget->text())) << command;
    }
    EXPECT_EQ(bar->findChild<QAction*>(QStringLiteral("Button32896"))->toolTip().toStdString(), "Profile Toolpath");
    EXPECT_FALSE(bar->findChild<QAction*>(QStringLiteral("Button33029"))->icon().isNull());
}

// A view that takes wheel turns, and one that leaves them (the stand-ins).
class WheelView : public QWidget {
public:
    explicit WheelView(bool takes) : m_takes(takes) {}
    std::vector<std::string> turns;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // Writes a turn as one string, such as "-120 at 30,40 ctrl middle", so a single comparison
        // covers the delta, the point, the key and the button. Fractions of the position are cut
        // off.
        turns.push_back(std::to_string(event->angleDelta().y()) + " at " + std::to_string(int(event->position().x())) +
                        "," + std::to_string(int(event->position().y())) +
                        (event->modifiers() & Qt::ControlModifier ? " ctrl" : "") +
                        (event->buttons() & Qt::MiddleButton ? " middle" : ""));
        // The event's accepted flag is how a Qt widget tells its sender whether it used the turn.
        // In the test below a view that accepts gives 0 and one that ignores gives 1.
        if (m_takes)
            event->accept();
        else
            event->ignore();
    }

private:
    bool m_takes;
};

TEST(QtMainWindow, AWheelTurnHandedToAViewComesWithItsPointKeysAndButtonsAndAnswersWhetherTaken)
{
    Frame f;
    WheelView* made = nullptr;
    bool takes = true;
    // Both variables are captured by reference: each view gets the value takes has when it is
    // created, and made points to the newest view. The first view's pointer is therefore copied
    // before the second is made.
    f.window.viewContent = [&](MainFrameViewKind) { return made = new WheelView(takes); };
    const int view = f.window.CreateView(MainFrameViewKind::View2d, "2D View");
    ASSERT_TRUE(made);
    WheelView* taking = made;
    const std::optional<utPixelRect> rect = f.window.GetViewScreenRect(view);
    ASSERT_TRUE(rect);
    const QPoint origin = taking->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(rect->left, origin.x());
    EXPECT_EQ(rect->bottom - rect->top, taking->height());
    // The point arrives in the view's own pixels, unchanged, and the two flag bits together come
    // out as Ctrl and the middle button.
    EXPECT_EQ(f.window.WheelView(view, 8 | 16, -120, 30, 40), 0);
    EXPECT_EQ(taking->turns, std::vector<std::string>{"-120 at 30,40 ctrl middle"});

    takes = false;
    const int other = f.window.CreateView(MainFrameViewKind::View3d, "3D View");
    EXPECT_EQ(f.window.WheelView(other, 0, 120, 5, 5), 1) << "a view that leaves the turn";
    // The second view did receive the turn, once, and left it. An unknown view also answers 1, so
    // the return value alone does not tell these two cases apart.
    EXPECT_EQ(made->turns.size(), 1u);
    EXPECT_EQ(f.window.WheelView(view + 100, 0, 120, 5, 5), 1) << "no such view";
    EXPECT_FALSE(f.window.GetViewScreenRect(view + 100));
}

} // namespace

namespace {

// The arrangements' fit is a command posted to the 2D view: it runs with that view active, and
// the view that was active before is active again afterwards.
TEST(QtMainWindow, ACommandPostedToAViewRunsWhileThatViewIsActive)
{
    Frame f;
    f.frame.ShowStartPage(false);
    const int plan = f.window.CreateView(MainFrameViewKind::View2d, "Job");
    const int model = f.window.CreateView(MainFrameViewKind::View3d, "Job");
    ASSERT_TRUE(plan > 0 && model > 0);
    // The 3D view is made active first, so both the switch to the plan view and the return from it
    // can be observed.
    f.window.ActivateView(model);
    CommandMap views;
    std::vector<int> heardIn;
    // Records which view is active at the moment the handler runs. Comparing the whole vector
    // afterwards also proves that the command ran exactly once.
    views.On(33047, [&] { heardIn.push_back(f.window.GetActiveView()); });
    f.router.SetViewSource([&views] { return &views; });
    f.window.PostCommandToView(plan, 33047);
    // The command is posted, so the event queue has to run before the results are read.
    QApplication::processEvents();
    EXPECT_EQ(heardIn, std::vector<int>{plan});
    EXPECT_EQ(f.window.GetActiveView(), model);
}

} // namespace
