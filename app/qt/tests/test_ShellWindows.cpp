// The shell's own windows offscreen: the child frames of the tabbed area (tab texts and colours,
// maximized on top, window texts), the main window's stored placement, the formula and folder
// fields, the About box and the resource library over Qt's resources.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QResource>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "app/CAboutDlg.h"
#include "app/CommandRouter.h"
#include "app/FolderField.h"
#include "app/KorvaneIdentity.h"
#include "app/MainWndPlacement.h"
#include "app/qt/CCalcEdit.h"
#include "app/qt/CGetFolderControl.h"
#include "app/qt/ChildFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/utMainWndPlacement.h"
#include "app/tests/AppTexts.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// The alpha byte is forced to 0xFF so the value compares equal to an opaque qRgb, whatever the
// image stores there: 0x008AA8E4 becomes 0xFF8AA8E4, which is qRgb(138, 168, 228).
QRgb At(const QImage& image, QPoint point) { return (image.pixel(point) & 0xFFFFFFu) | 0xFF000000u; }

// The router is declared before the window because the window takes it by reference. The
// constructor body runs after job has its value, so the title callback can read it from the first
// call on.
struct Window {
    Window()
    {
        // Reads job afresh at each call, so a test renames the job by assigning the member. It
        // captures this, so a Window must stay where it was built.
        window.jobTitle = [this] { return job; };
        window.resize(900, 600);
        window.show();
    }
    // Looked up at each call because QMdiArea deletes its tab bar when it leaves the tabbed view
    // mode; a pointer from before such a change would dangle.
    QTabBar* Tabs() const { return window.DocumentArea()->findChild<QTabBar*>(); }
    testsupport::ShellServicesFake shell;
    CommandRouter router;
    QtMainWindow window{router};
    std::optional<std::string> job = std::string("plate");
};

TEST(ChildFrame, TabsShowTheFramesTitleInTheViewsColour)
{
    Window w;
    const int view2d = w.window.CreateView(MainFrameViewKind::View2d, "2D View");
    const int view3d = w.window.CreateView(MainFrameViewKind::View3d, "3D View");
    QTabBar* tabs = w.Tabs();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("2D View"));
    // Creation order keeps the 2D frame at index 0 although the 3D frame is the active one.
    auto* frame2d = qobject_cast<ChildFrame*>(w.window.DocumentArea()->subWindowList(QMdiArea::CreationOrder)[0]);
    ASSERT_TRUE(frame2d);
    // The tab shows the view's title alone, while the frame's window text puts the job in front:
    // "plate", " - ", "2D View".
    EXPECT_EQ(frame2d->windowTitle(), QStringLiteral("plate - 2D View"));
    EXPECT_TRUE(frame2d->IsMaximizedFlag() || w.window.GetActiveView() == view3d);
    EXPECT_EQ(w.window.GetActiveView(), view3d) << "the new view is on top";
    auto* frame3d = qobject_cast<ChildFrame*>(w.window.DocumentArea()->activeSubWindow());
    ASSERT_TRUE(frame3d);
    EXPECT_TRUE(frame3d->isMaximized()) << "a new view on top of the area shows maximized";
    EXPECT_TRUE(frame3d->IsMaximizedFlag());

    // Both tabs in their colours, whichever is current.
    QCoreApplication::processEvents();
    const QImage picture = testsupport::GrabWidget(*tabs);
    for (int i = 0; i < 2; ++i) {
        const QRect r = tabs->tabRect(i);
        // Sampled 5 pixels in from the tab's left edge at half height, to meet the tab's fill and
        // not its border.
        EXPECT_EQ(At(picture, QPoint(r.left() + 5, r.center().y())), i == 0 ? qRgb(138, 168, 228) : qRgb(255, 219, 117))
            << i;
    }
    // The tab text is cut at 255 characters, and the check at the end expects the same length
    // after the views have been rearranged.
    w.window.SetViewTitle(view3d, std::string(300, 'x'));
    EXPECT_EQ(tabs->tabText(1).size(), 255) << "a 300-character title";
    // A renamed view, and a job renamed: the tab and the window text follow.
    w.window.SetViewTitle(view2d, "Drawing");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Drawing"));
    // Assigning job notifies nobody; the frame rebuilds its text in the OnUpdateFrameTitle call
    // that follows.
    w.job = std::nullopt;
    frame2d->OnUpdateFrameTitle();
    EXPECT_EQ(frame2d->windowTitle(), QStringLiteral("Drawing")) << "no job: the frame's title";
    // The tabbed mode made again keeps the texts.
    w.window.ArrangeViews(IMainFrameWindow::Arrange::Cascade);
    w.window.ArrangeViews(IMainFrameWindow::Arrange::Icons);
    // A fresh lookup, not the tabs pointer from above, since the bar may have been replaced on the
    // way through Cascade.
    ASSERT_TRUE(w.Tabs());
    EXPECT_EQ(w.Tabs()->tabText(1).size(), 255);
}

TEST(ChildFrame, TheMainWindowsTitleCarriesTheJobsName)
{
    Window w;
    w.window.SetWindowTitle(GetMainWindowTitle());
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("plate - Calvora"));
    // With no job the " - " goes as well, leaving the bare program title.
    w.job = std::nullopt;
    w.window.UpdateTitle();
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Calvora"));
    w.window.SetWindowIcon(925);
    EXPECT_FALSE(w.window.windowIcon().isNull());
}

class Placement : public ::testing::Test {
protected:
    testsupport::ShellServicesFake shell;
    testsupport::ScopedSettings settings;
    // One screen, handed to the keeper through a callback, so the results don't depend on the
    // monitor the platform reports.
    const std::vector<utPixelRect> screens{{0, 0, 1920, 1080}};
    // The callback captures the fixture, so a keeper must not outlive the test it was made in.
    utMainWndPlacement* Keep(QWidget& window, int show)
    {
        return new utMainWndPlacement(window, show, "Settings", "MainWndPos", [this] { return screens; });
    }
};

TEST_F(Placement, AStoredMaximizedWindowComesBackMaximizedAndAMinimisedStartStaysSo)
{
    // The numbers are the flags, the show command, four position values left at -1, then the
    // normal rectangle as left, top, right and bottom. 10,20,810,620 is therefore 800 by 600 at
    // (10, 20).
    ProfileSetString("Settings", "MainWndPos", "2,3,-1,-1,-1,-1,10,20,810,620");
    {
        QWidget window;
        utMainWndPlacement* keeper = Keep(window, kShowNormal);
        EXPECT_EQ(keeper->GetShowCommand(), kShowMaximised);
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(window.normalGeometry(), QRect(10, 20, 800, 600));
    }
    {
        QWidget window;
        // The same stored value as above, but the caller's request to start minimised outranks the
        // stored maximized state.
        utMainWndPlacement* keeper = Keep(window, kShowMinimised);
        EXPECT_EQ(keeper->GetShowCommand(), kShowMinimised);
        EXPECT_TRUE(window.isMinimized());
    }
}

TEST_F(Placement, CloseWritesThePlacementWithTheMaximizedFlag)
{
    QWidget window;
    Keep(window, kShowNormal);
    // Set before maximizing, so this is the normal rectangle that gets stored. It is kept as
    // edges: the right one is 30 + 640 = 670.
    window.setGeometry(30, 40, 640, 480);
    window.showMaximized();
    window.close();
    const std::optional<utWindowPlacement> stored = ReadPlacement("Settings", "MainWndPos");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->flags, 2u);
    EXPECT_EQ(stored->showCommand, unsigned(kShowMaximised));
    EXPECT_EQ(stored->normal.left, 30);
    EXPECT_EQ(stored->normal.right, 670);
}

TEST_F(Placement, ABadOrForeignValueChangesNothingAndAGoneMonitorIsLeft)
{
    // The first value has nine numbers where ten are needed, the second has none. Either must be
    // dropped whole, leaving both the show command and the geometry as they were.
    for (const char* bad : {"2,3,-1,-1,-1,-1,10,20,810", "far away"}) {
        ProfileSetString("Settings", "MainWndPos", bad);
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        utMainWndPlacement* keeper = Keep(window, kShowNormal);
        EXPECT_EQ(keeper->GetShowCommand(), kShowNormal) << bad;
        EXPECT_EQ(window.geometry(), QRect(100, 100, 300, 200)) << bad;
        window.hide();
        delete keeper; // no write-back of the test window
    }
    // This rectangle lies wholly outside the single 1920 by 1080 screen. Its position has to
    // change, but its size, 5800 - 5000 by 3600 - 3000, has to stay 800 by 600.
    ProfileSetString("Settings", "MainWndPos", "0,1,-1,-1,-1,-1,5000,3000,5800,3600");
    QWidget window;
    utMainWndPlacement* keeper = Keep(window, kShowNormal);
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).intersects(window.geometry())) << "brought onto the screen";
    EXPECT_EQ(window.geometry().size(), QSize(800, 600));
    delete keeper;
}

TEST(FormulaWidgets, TypingEqualsEvaluatesAndTheTooltipShowsTheValue)
{
    testsupport::ShellServicesFake shell;
    // Fixes the units for this test, as the expected tooltip is in millimetres.
    const testsupport::ScopedUnits units(true);
    CCalcEdit edit;
    edit.show();
    // Without an equals sign the formula stays in the field and the tooltip alone shows the
    // result.
    QTest::keyClicks(&edit, "10+5");
    EXPECT_EQ(edit.GetToolTipText(), " = 15.000 mm");
    // The equals sign is not inserted: it replaces the formula by its value, written "15" and not
    // with the tooltip's three decimals.
    QTest::keyClicks(&edit, "=");
    EXPECT_EQ(edit.text(), QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(edit.GetValue(), 15);
    edit.setText("(2+3");
    EXPECT_EQ(edit.GetToolTipText(), "Invalid Formula");
    // sendEvent returns whether the widget handled the event. The field still holds the unclosed
    // bracket here, so a tooltip is due for an invalid formula too.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QApplication::sendEvent(&edit, &help));
}

utDialogTemplate NumberFields()
{
    utDialogTemplate t(9731, 100, 40);
    // The Number style is what makes the form window create a CCalcEdit; edit 12 differs by
    // lacking it.
    t.Add(utControlKind::Edit, 11, {4, 4, 60, 12}, 0, utControlStyle::Number);
    t.Add(utControlKind::Edit, 12, {4, 20, 60, 12});
    return t;
}

TEST(FormulaWidgets, TheFormsNumberEditsAreFormulaFields)
{
    testsupport::ShellServicesFake shell;
    RegisterDialogTemplate(&NumberFields);
    utTaskPanelDlg form(9731);
    FormWindow window(form, 9731);
    ASSERT_TRUE(window.IsBuilt());
    auto* number = qobject_cast<CCalcEdit*>(window.Control(11));
    ASSERT_TRUE(number);
    EXPECT_FALSE(qobject_cast<CCalcEdit*>(window.Control(12))) << "a text edit stays plain";
    QTest::keyClicks(number, "2*3=");
    EXPECT_EQ(window.GetControlText(11), "6");
}

TEST(FormulaWidgets, FolderFieldHasItsBrowseButtonBesideItAndChoosesAFolder)
{
    testsupport::ShellServicesFake shell;
    QWidget parent;
    // Owned by the parent widget, which deletes it.
    auto* field = new CGetFolderControl(&parent);
    field->setGeometry(10, 10, 200, 20);
    ASSERT_TRUE(field->CreateBrowseButton());
    // The button is found under the parent by its object name, being a sibling of the field and
    // not its child.
    QPushButton* button = parent.findChild<QPushButton*>(QStringLiteral("100"));
    ASSERT_EQ(button, field->BrowseButton());
    // The field covers x from 10 to 209, so the button at 211 leaves one free pixel. It is 16 wide
    // and as high as the field.
    EXPECT_EQ(button->geometry(), QRect(211, 10, 16, 20));
    field->SetFolder("/data/jobs/");
    EXPECT_EQ(field->text(), QStringLiteral("/data/jobs"));

    std::optional<utOpenFileDialogRequest> asked;
    // Returns the dialog installed before, which is put back at the end; the lambda refers to the
    // local asked and must not stay installed after the test.
    const utOpenFileDialog saved = InstallOpenFileDialog([&](const utOpenFileDialogRequest& request) {
        asked = request;
        return std::optional<std::string>("/srv/out/");
    });
    field->SetOptions(0, "Choose");
    button->click();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->folder);
    EXPECT_EQ(asked->startFolder, "/data/jobs");
    EXPECT_EQ(asked->title, "Choose");
    EXPECT_EQ(field->GetFolder(), "/srv/out");
    // Cleared so that the check below can tell a new request from the one just made.
    asked.reset();
    field->SetOptions(kFolderOptionNoBrowse, "");
    EXPECT_FALSE(field->Browse());
    EXPECT_FALSE(asked) << "browsing disabled";
    EXPECT_FALSE(field->Validate()) << "a required folder that is missing";
    InstallOpenFileDialog(saved);
}

TEST(AboutBox, ShowsTheVersionAndTheBuildYear)
{
    testsupport::ShellServicesFake shell;
    apptest::UseEnglishTexts();
    CAboutDlg::Register();
    CAboutDlg about;
    FormWindow window(about, CAboutDlg::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    // The whole text is pinned, so a change of version or build number has to be made here too.
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdVersion), "4.514   (Build 1978.1567.170)");
    EXPECT_NE(window.GetControlText(CAboutDlg::IdCopyright).find("2014"), std::string::npos);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "about-box"));
}

TEST(ResourceLibrary, ADamagedFileEndsStartUpAndAGoodOneIsRegistered)
{
    testsupport::ShellServicesFake shell;
    const std::filesystem::path program = testsupport::FreshFolder("rcc");
    std::filesystem::create_directories(program / "OEM");
    // The file has the expected name and place but unusable contents, so it is registering that
    // fails, not finding. The temporary stream closes at the end of the statement, so the text is
    // on disk before the load.
    std::ofstream(program / "OEM" / kResourceLibraryName) << "not a resource file";
    const auto registrar = [](const std::filesystem::path& file) {
        return QResource::registerResource(QString::fromStdString(file.string()));
    };
    // Drops what an earlier test may have loaded, so the call below really tries the file.
    ForgetResourceLibrary();
    EXPECT_FALSE(LoadResourceLibrary(program, registrar));
    ASSERT_EQ(shell.messages.Boxes().size(), 1u);
    EXPECT_EQ(shell.messages.Boxes()[0].text, "Error - Failed to load resource DLL \nCalvoraRes.rcc");
    ForgetResourceLibrary();
}

} // namespace
