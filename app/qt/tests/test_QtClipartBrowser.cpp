// The clipart library pane offscreen: the tabs and their pages, the switched-off browser, the
// icon-size buttons, the store's search through the URL service, and the split bar's picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtClipartBrowser.h"
#include "app/qt/QtClipartThumbnailView.h"
#include "app/qt/QtExplorerTree.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/uiSplitBarRadioButton.h"
#include "foundation/services/ShellServices.h"
#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Checks the clipart library pane through its real widgets, on a home folder and profile the
// fixture makes fresh for each test. A test first writes the profile values it depends on, then
// builds the tabs or the browser, because the widgets take their starting state from them. The
// tree selects its folder only once events have run, so tests that need the selection wait for it
// before looking at the tree, the view's callbacks or a picture. Button clicks act at once, and
// their effect is read back from the callbacks, the button checks and the profile.
constexpr const char* kSection = "uiLocalClipartBrowser";

class ClipartPaneTest : public ::testing::Test {
protected:
    // The home's name is shown in the tree: the same in every run.
    ClipartPaneTest() : m_home(testsupport::FreshFolder("clipart-home") / "Operator"), m_env("HOME", m_home.c_str())
    {
        // HOME is already changed here, since the member initialisers run before the constructor's
        // body.
        testsupport::UseFreshProfile();
        // Creates the home itself too. Desktop is the folder expected when no path is saved, and
        // parts/signs is the one tests save as the selected path.
        fs::create_directories(m_home / "Desktop");
        fs::create_directories(m_home / "parts/signs");
    }

    // Must stay declared before m_env, whose initialiser reads this path; members are initialised
    // in the order of their declaration.
    fs::path m_home;
    testsupport::ScopedEnv m_env;
};

TEST_F(ClipartPaneTest, TabsHoldTheLocalBrowserAndTheStorePage)
{
    QtClipartLibraryTabs tabs;
    ASSERT_TRUE(tabs.Build());
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), "Clipart");
    EXPECT_EQ(tabs.tabText(1), "Devari Did 3E");
    ASSERT_NE(tabs.LocalBrowser(), nullptr);
    EXPECT_EQ(tabs.widget(0), tabs.LocalBrowser());
    EXPECT_EQ(tabs.StorePage()->TemplateId(), 909);
    EXPECT_EQ(tabs.widget(1), tabs.StorePage());
    EXPECT_EQ(tabs.DisabledPage(), nullptr);
    // The default passed is false, so true can only come from a value that Build stored.
    EXPECT_TRUE(ProfileGetBool(kSection, "Enabled", false)); // written when missing
}

TEST_F(ClipartPaneTest, SwitchedOffTheFirstTabIsTheDisabledPageWithoutATree)
{
    // Has to be stored before Build, which decides there between the browser and the disabled
    // page.
    ProfileSetBool(kSection, "Enabled", false);
    QtClipartLibraryTabs tabs;
    ASSERT_TRUE(tabs.Build());
    EXPECT_EQ(tabs.LocalBrowser(), nullptr);
    ASSERT_NE(tabs.DisabledPage(), nullptr);
    EXPECT_EQ(tabs.DisabledPage()->TemplateId(), 1013);
    EXPECT_EQ(tabs.widget(0), tabs.DisabledPage());
    // findChildren searches the whole widget tree, so a tree built but left hidden would be found
    // as well.
    EXPECT_TRUE(tabs.findChildren<QtExplorerTree*>().isEmpty());
}

TEST_F(ClipartPaneTest, TheSelectedFolderGoesToThePluggedViewAndIsSaved)
{
    ProfileSetString(kSection, "SelectedPath", (m_home / "parts/signs").string());
    QtClipartLibraryTabs tabs;
    ASSERT_TRUE(tabs.Build());
    std::vector<std::string> calls;
    auto* view = new QWidget;
    // Both callbacks write to one list, so the order between setting the size and showing the
    // folder is checked too.
    tabs.LocalBrowser()->SetFolderView(view, {[&](const std::string& folder) { calls.push_back("show " + folder); },
                                              [&](int size) { calls.push_back("size " + std::to_string(size)); }});
    EXPECT_EQ(tabs.LocalBrowser()->FolderView(), view);
    EXPECT_EQ(tabs.LocalBrowser()->widget(1), view);
    // The wait ends with the first call, yet the comparison below wants two: the size and the
    // folder have to arrive together, size first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }));
    const std::string signs = (m_home / "parts/signs").string();
    EXPECT_EQ(calls, (std::vector<std::string>{"size 64", "show " + signs}));

    // A larger icon size shows the folder again and is saved; the checks follow.
    calls.clear();
    QtClipartSplitBar* bar = tabs.LocalBrowser()->Bar();
    ASSERT_NE(bar, nullptr);
    // click() runs its handlers before it returns, so the calls can be compared without waiting.
    // Button 2 stands for size 100 and button 1 for 64, the size in use until then.
    bar->Button(2)->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"size 100", "show " + signs}));
    EXPECT_EQ(ProfileGetInt(kSection, "IconSize", 0), 100);
    EXPECT_EQ(bar->Button(2)->GetCheckMessage(), 1);
    EXPECT_EQ(bar->Button(1)->GetCheckMessage(), 0);
}

TEST_F(ClipartPaneTest, ThePanesViewListsTheSavedFoldersClipart)
{
    const fs::path signs = m_home / "parts/signs";
    // Of the three files notes.txt is no clipart, which is why the view is expected to reach two
    // items and not three.
    for (const char* name : {"Acorn.3dclip", "notes.txt", "Plaque.kjb3d"})
        std::ofstream(signs / name) << "x";
    ProfileSetString(kSection, "SelectedPath", signs.string());
    // The factory hands over a bare pointer without a parent, so the test owns the pane and
    // deletes it.
    std::unique_ptr<QtClipartLibraryTabs> tabs(MakeClipartLibraryPane());
    ASSERT_NE(tabs, nullptr);
    auto* view = qobject_cast<QtClipartThumbnailView*>(tabs->LocalBrowser()->FolderView());
    ASSERT_NE(view, nullptr) << "the thumbnail view sits below the tree";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Items().size() == 2; }));
    EXPECT_EQ(view->Items()[0]->GetFileName(), "Acorn.3dclip");
    EXPECT_EQ(view->Items()[1]->GetFileName(), "Plaque.kjb3d");
    EXPECT_EQ(view->GetIconSize(), 64);
}

TEST_F(ClipartPaneTest, AnIconSizeButtonBeforeAnyFolderIsSelectedSavesNothing)
{
    // The tree's workers are held back by a saved place that never comes.
    ProfileSetString(kSection, "SelectedPath", (m_home / "gone/away").string());
    // Built without the tabs around it, as only the browser's own model, bar and saved values
    // matter here.
    QtLocalClipartBrowser browser;
    ASSERT_TRUE(browser.Create(true));
    browser.Bar()->Button(0)->click();
    // Asks whether the value exists, not what it is: storing even the unchanged 64 would fail.
    EXPECT_FALSE(ProfileHasInt(kSection, "IconSize"));
    EXPECT_EQ(browser.Model().GetIconSize(), 64);
    EXPECT_EQ(browser.Bar()->Button(1)->GetCheckMessage(), 1);
    EXPECT_EQ(browser.Bar()->Button(0)->GetCheckMessage(), 0);
}

TEST_F(ClipartPaneTest, SearchingAsksTheUrlServiceForTheStoresAddress)
{
    std::vector<std::string> opened;
    // Takes the place of the service that opens addresses, so the test records them and no web
    // browser starts.
    QtClipartLibraryTabs tabs(nullptr, [&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    ASSERT_TRUE(tabs.Build());
    auto* words = qobject_cast<QLineEdit*>(tabs.StorePage()->Control(uiVa3vClipartBrowser::kSearchWords));
    auto* search = qobject_cast<QAbstractButton*>(tabs.StorePage()->Control(uiVa3vClipartBrowser::kSearch));
    ASSERT_NE(words, nullptr);
    ASSERT_NE(search, nullptr);
    // The space and the ampersand need escaping: they become %20 and %26, and a bare & would end
    // the q value after "a b".
    words->setText("a b&c");
    search->click();
    // Return in the field has to search just as the button does, hence two addresses below.
    QTest::keyClick(words, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2u);
    const std::string tail = "?s=Korvanesearch&q=a%20b%26c";
    for (const std::string& address : opened)
        EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
}

TEST_F(ClipartPaneTest, TheSplitBarWithItsButtonsAndGripMatchesItsPicture)
{
    // Stored explicitly, so that the checked button in the picture does not hang on the default
    // size.
    ProfileSetInt(kSection, "IconSize", 64);
    QtLocalClipartBrowser browser;
    ASSERT_TRUE(browser.Create(true));
    browser.resize(240, 300);
    browser.show();
    // Lets the layout settle before sizes are read and the bar is grabbed.
    QApplication::processEvents();
    QtClipartSplitBar* bar = browser.Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->height(), 23);
    ASSERT_EQ(bar->width(), 240);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*bar), "clipart_split_bar"));
    // The rows follow the saved split.
    const QList<int> rows = browser.sizes();
    // 300 less the bar's 23 leaves 277, whose integer half is 138; 137 to 139 pass.
    EXPECT_NEAR(rows[0], (300 - 23) / 2, 1); // the toolkit hands out the odd pixel
}

} // namespace

namespace {

TEST_F(ClipartPaneTest, ThePaneOnAHomeOfFoldersMatchesItsPicture)
{
    ProfileSetString(kSection, "SelectedPath", (m_home / "parts/signs").string());
    // Made before Build so that the tree can list it from the start.
    fs::create_directories(m_home / "Desktop/Job parts");
    QtClipartLibraryTabs tabs;
    ASSERT_TRUE(tabs.Build());
    tabs.resize(240, 420);
    tabs.show();
    QtExplorerTree* tree = tabs.LocalBrowser()->Tree();
    // The selection alone is not enough: while the tree's workers still run, rows may be added and
    // the picture would differ from run to run.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto selected = tree->GetSelectedFolder();
        return selected && selected->GetPath() == (m_home / "parts/signs").string() && tree->Ctrl().IsIdle();
    }));
    QApplication::processEvents();
    // Up to 40 differing pixels are accepted.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(tabs), "clipart_pane", 40));
}

} // namespace

namespace {

TEST_F(ClipartPaneTest, TheStorePageMatchesItsPicture)
{
    QtClipartLibraryTabs tabs;
    ASSERT_TRUE(tabs.Build());
    tabs.resize(260, 460);
    // Chosen before the tabs are shown, so the local browser's page stays hidden, as checked
    // below.
    tabs.setCurrentIndex(1);
    tabs.show();
    QApplication::processEvents();
    EXPECT_FALSE(tabs.LocalBrowser()->isVisible());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(tabs), "clipart_store_page", 40));
}

} // namespace

namespace {

TEST_F(ClipartPaneTest, TheMainFramesClipartDockHoldsThePane)
{
    QtShell shell;
    RecordingMessageHandler messages;
    // Has to be set before Start so that the shell runs with the recording handler from the
    // beginning; the last check relies on it.
    shell.adjustServices = [&](ShellServices& services) { services.messageHandler = &messages; };
    const char* argv[] = {"calvora", nullptr};
    ASSERT_TRUE(shell.Start(1, argv));
    shell.App().NewJob();
    QDockWidget* dock = shell.Window()->Pane(MainFrame::kPaneClipart);
    ASSERT_NE(dock, nullptr);
    dock->show();
    dock->raise();
    // The dock exists before its content does, so the cast gives null until events have put the
    // pane into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QtClipartLibraryTabs*>(dock->widget()) != nullptr; }));
    auto* tabs = qobject_cast<QtClipartLibraryTabs*>(dock->widget());
    ASSERT_NE(tabs->LocalBrowser(), nullptr);
    // No path was saved in this test's fresh profile, so the tree falls back to the desktop
    // folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->LocalBrowser()->Tree()->GetSelectedFolder().has_value(); }));
    EXPECT_TRUE(tabs->LocalBrowser()->Tree()->GetSelectedFolder()->IsDesktop());
    // Saves the whole window for looking at when the variable names a file; nothing is compared
    // with it.
    if (const char* picture = std::getenv("CALVORA_CLIPART_SHELL_PICTURE"))
        testsupport::GrabWidget(*shell.Window()).save(picture);
    EXPECT_TRUE(messages.Boxes().empty());
}

} // namespace
