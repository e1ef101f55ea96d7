// The folder tree on a temporary home of nested folders: a saved place reached by expansions,
// listings made anew, changes on disk followed, results without a parent dropped, the busy cursor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/qt/QtExplorerTree.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A home of nested folders: a/b/c, a/d, x/y and a Desktop with one folder.
class ExplorerTreeTest : public ::testing::Test {
protected:
    ExplorerTreeTest() : m_home(testsupport::FreshFolder("explorer-home")), m_env("HOME", m_home.c_str())
    {
        for (const char* folder : {"a/b/c", "a/d", "x/y", "Desktop/onDesktop"})
            fs::create_directories(m_home / folder);
    }

    utShellPath Place(const char* relative) const { return utShellPath(*relative ? m_home / relative : m_home); }

    // The node of a place, once the tree shows it.
    uiExplorerTreeNode* Node(QtExplorerTree& tree, const char* relative) const
    {
        return tree.Ctrl().FindItem(Place(relative));
    }

    // The workers are done and every result is shown.
    static bool Settled(QtExplorerTree& tree)
    {
        QApplication::processEvents();
        return tree.Ctrl().IsIdle();
    }

    fs::path m_home;
    testsupport::ScopedEnv m_env;
};

TEST_F(ExplorerTreeTest, SavedPlaceThreeLevelsDeepEndsSelectedWithOneSelectionChange)
{
    QtExplorerTree tree;
    int changes = 0;
    tree.onSelectionChanged = [&] { ++changes; };
    tree.Populate(Place("a/b/c"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto selected = tree.GetSelectedFolder();
        return selected && selected->IsEqual(Place("a/b/c"));
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/d") && Settled(tree); })); // late results too
    EXPECT_EQ(changes, 1);
    // The walk opened every ancestor below the home; the Desktop's own folder is there too.
    for (const char* ancestor : {"", "a", "a/b"}) {
        uiExplorerTreeNode* node = Node(tree, ancestor);
        ASSERT_NE(node, nullptr) << ancestor;
        EXPECT_TRUE(tree.ItemOf(node)->isExpanded()) << ancestor;
    }
    EXPECT_NE(Node(tree, "Desktop/onDesktop"), nullptr);
    EXPECT_EQ(tree.ItemOf(Node(tree, "a/b/c")), tree.currentItem());
    // Every shown folder is watched once.
    EXPECT_TRUE(tree.WatchedFolders().contains(QString::fromStdString((m_home / "a/b").string())));
}

// The tree holds the keyboard focus while empty and gets it again while the saved folder is
// still on its way (the walk held at the listing of a): nothing becomes current, not the Desktop
// a view makes current when it gets the focus without a current item, until the saved folder is
// selected, with one selection change. Without a saved folder the Desktop is selected as before.
TEST_F(ExplorerTreeTest, FocusBeforeTheSavedFolderCameMakesNothingCurrent)
{
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved a/b/c" : "none saved");
        std::mutex lock;
        std::condition_variable opened;
        bool gateOpen = false;
        std::atomic<bool> waiting{false};
        const utShellPath a = Place("a");
        QtExplorerTree tree(nullptr, [&](const utShellPath& folder) {
            if (folder.IsEqual(a)) {
                waiting = true;
                std::unique_lock guard(lock);
                opened.wait(guard, [&] { return gateOpen; });
            }
            return uiExplorerTreeWorkers::ListSubfolders(folder);
        });
        // Shown, the tree takes the focus while it is still empty.
        tree.resize(200, 200);
        tree.show();
        tree.activateWindow();
        tree.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.hasFocus(); }));
        QStringList currents;
        QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&](QTreeWidgetItem* current) {
            currents << (current ? current->text(0) : QStringLiteral("(none)"));
        });
        int changes = 0;
        tree.onSelectionChanged = [&] { ++changes; };
        tree.Populate(saved ? std::optional<utShellPath>(Place("a/b/c")) : std::nullopt);
        if (saved) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return waiting && Node(tree, "a") && Node(tree, "x"); }));
            ASSERT_EQ(tree.currentItem(), nullptr);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return tree.currentItem() != nullptr; }));
        }
        // And takes it again (the user tabs away and back) with folders shown.
        tree.clearFocus();
        tree.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.hasFocus(); }));
        EXPECT_EQ(tree.currentItem() == nullptr, saved);
        {
            std::lock_guard guard(lock);
            gateOpen = true;
        }
        opened.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(tree) && (!saved || Node(tree, "a/b/c")); }));
        EXPECT_EQ(currents, QStringList{saved ? "c" : "Desktop"});
        EXPECT_EQ(changes, 1);
        ASSERT_TRUE(tree.GetSelectedFolder().has_value());
        EXPECT_TRUE(tree.GetSelectedFolder()->IsEqual(saved ? Place("a/b/c") : utShellPath(utFolderDesktop)));
    }
}

TEST_F(ExplorerTreeTest, WithoutSavedPlaceTheDesktopIsSelected)
{
    QtExplorerTree tree;
    tree.Populate(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value(); }));
    EXPECT_TRUE(tree.GetSelectedFolder()->IsDesktop());
    EXPECT_EQ(tree.currentItem()->text(0), "Desktop");
}

TEST_F(ExplorerTreeTest, CollapseAndExpandListTheFolderAnew)
{
    std::mutex lock;
    std::map<std::string, int> listings;
    QtExplorerTree tree(nullptr, [&](const utShellPath& folder) {
        {
            std::lock_guard guard(lock);
            ++listings[folder.GetPath()];
        }
        return uiExplorerTreeWorkers::ListSubfolders(folder);
    });
    tree.Populate(Place("a/b/c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/d") && Settled(tree); }));
    const std::string a = (m_home / "a").string();
    EXPECT_EQ(listings[a], 1);

    QTreeWidgetItem* item = tree.ItemOf(Node(tree, "a"));
    item->setExpanded(false);
    EXPECT_EQ(Node(tree, "a/d"), nullptr);
    EXPECT_EQ(item->childCount(), 0);
    ASSERT_TRUE(tree.GetSelectedFolder().has_value()); // the caret moved up out of the closed folder
    EXPECT_EQ(tree.GetSelectedFolder()->GetPath(), a);
    item->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/b") && Node(tree, "a/d") && Settled(tree); }));
    std::lock_guard guard(lock);
    EXPECT_EQ(listings[a], 2);
}

// Each folder goes straight to its place among the others, by name whatever the case, whichever
// order the workers hand them in; each is found by its place, and a rename moves it.
TEST_F(ExplorerTreeTest, ListedFoldersTakeTheirSortedPlaceAndAreFoundByTheirPlace)
{
    const char* names[] = {"Zeta", "alpha", "Gamma", "beta", "delta"};
    for (const char* name : names)
        fs::create_directories(m_home / "x" / name);
    QtExplorerTree tree;
    tree.Populate(Place("x/y"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value() && Node(tree, "x/Zeta") && Settled(tree); }));
    const auto shown = [&] {
        QStringList texts;
        QTreeWidgetItem* x = tree.ItemOf(Node(tree, "x"));
        for (int i = 0; i < x->childCount(); ++i)
            texts << x->child(i)->text(0);
        return texts.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(shown(), "alpha,beta,delta,Gamma,y,Zeta");
    for (const std::string name : {"alpha", "beta", "delta", "Gamma", "y", "Zeta"}) {
        const uiExplorerTreeNode* node = Node(tree, ("x/" + name).c_str());
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->text, name);
    }

    fs::rename(m_home / "x/alpha", m_home / "x/omega");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "x/omega") && shown() == "beta,delta,Gamma,omega,y,Zeta"; }));
    EXPECT_EQ(Node(tree, "x/alpha"), nullptr);
}

// The saved folder comes first and forty siblings that sort above it after: it stays in sight.
TEST_F(ExplorerTreeTest, TheRestoredSelectionStaysInSightAsItsSiblingsArrive)
{
    for (int i = 0; i < 40; ++i)
        fs::create_directories(m_home / "x" / ("a" + std::to_string(100 + i)));
    fs::create_directories(m_home / "x/zz");
    QtExplorerTree tree(nullptr, [&](const utShellPath& folder) {
        std::vector<utShellPath> folders = uiExplorerTreeWorkers::ListSubfolders(folder);
        std::stable_partition(folders.begin(), folders.end(),
                              [](const utShellPath& place) { return place.GetDisplayName() == "zz"; });
        return folders;
    });
    // Shown as in the pane, where it does not hold the focus.
    tree.setFocusPolicy(Qt::NoFocus);
    tree.resize(200, 150);
    tree.show();
    tree.Populate(Place("x/zz"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "x/a139") && Settled(tree); }));
    QApplication::processEvents();
    QTreeWidgetItem* selected = tree.currentItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text(0), "zz");
    EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualItemRect(selected)))
        << "item at " << tree.visualItemRect(selected).top() << ", view " << tree.viewport()->height() << " high";
}

TEST_F(ExplorerTreeTest, AResultWhoseParentIsNotInTheTreeIsDropped)
{
    QtExplorerTree tree;
    tree.Populate(Place("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value(); }));
    ASSERT_NE(Node(tree, "x"), nullptr);
    // x was never opened, so y is not shown: its new folder has nowhere to go; one under a has.
    fs::create_directories(m_home / "x/y/z");
    fs::create_directories(m_home / "a/new");
    tree.Ctrl().ProcessChange({uiExplorerTreeCtrl::kMakeFolder, Place("x/y/z"), {}});
    tree.Ctrl().ProcessChange({uiExplorerTreeCtrl::kMakeFolder, Place("a/new"), {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/new") != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(tree); }));
    EXPECT_EQ(Node(tree, "x/y/z"), nullptr);
    EXPECT_EQ(Node(tree, "x/y"), nullptr);
    EXPECT_EQ(tree.ItemOf(Node(tree, "x"))->childCount(), 0);
}

TEST_F(ExplorerTreeTest, FoldersRenamedOrRemovedOnDiskKeepOrLoseTheirNodes)
{
    QtExplorerTree tree;
    tree.Populate(Place("a/b/c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value() && Node(tree, "a/d"); }));
    uiExplorerTreeNode* node = Node(tree, "a/d");
    QTreeWidgetItem* item = tree.ItemOf(node);

    fs::rename(m_home / "a/d", m_home / "a/renamed");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        uiExplorerTreeNode* renamed = Node(tree, "a/renamed");
        return renamed && tree.ItemOf(renamed)->text(0) == "renamed";
    }));
    EXPECT_EQ(Node(tree, "a/renamed"), node);
    EXPECT_EQ(tree.ItemOf(node), item);
    EXPECT_EQ(Node(tree, "a/d"), nullptr);
    EXPECT_TRUE(tree.WatchedFolders().contains(QString::fromStdString((m_home / "a/renamed").string())));

    fs::remove_all(m_home / "a/renamed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/renamed") == nullptr; }));
    EXPECT_EQ(tree.ItemOf(Node(tree, "a"))->childCount(), 1);
    EXPECT_FALSE(tree.WatchedFolders().contains(QString::fromStdString((m_home / "a/renamed").string())));
}

TEST_F(ExplorerTreeTest, ARemovedDriveLosesItsNodeAndARemovedMediumClosesAndRefreshesIt)
{
    QtExplorerTree tree;
    tree.Populate(Place("a/b/c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value() && Node(tree, "x"); }));
    uiExplorerTreeNode* a = Node(tree, "a");
    ASSERT_TRUE(tree.ItemOf(a)->isExpanded());

    tree.Ctrl().ProcessChange({uiExplorerTreeCtrl::kMediaRemoved, Place("a"), {}});
    EXPECT_EQ(Node(tree, "a"), a);
    EXPECT_FALSE(tree.ItemOf(a)->isExpanded());
    EXPECT_TRUE(a->children.empty());
    EXPECT_FALSE(a->item->expanded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(tree); }));
    EXPECT_EQ(tree.ItemOf(a)->text(0), "a");
    EXPECT_EQ(tree.ItemOf(a)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator); // refreshed: b, d

    tree.Ctrl().ProcessChange({uiExplorerTreeCtrl::kDriveRemoved, Place("x"), {}});
    EXPECT_EQ(Node(tree, "x"), nullptr);
    EXPECT_FALSE(tree.WatchedFolders().contains(QString::fromStdString((m_home / "x").string())));
    // The places this system does not have (the Control Panel, the Network) never show.
    for (const auto& top : tree.Ctrl().DesktopNode()->children)
        EXPECT_FALSE(top->item->GetPath().IsNull());
}

// The question whether a folder holds folders held up for a's subfolders: they show at once,
// each with its button; a folder opened before its answer came is listed, which answers it; one
// removed meanwhile stays removed; when the answers come, only those without folders lose it.
TEST_F(ExplorerTreeTest, ListedFoldersShowBeforeTheirButtonsSettleAndEndRight)
{
    fs::create_directories(m_home / "a/e");
    fs::create_directories(m_home / "a/f");
    std::mutex lock;
    std::condition_variable opened;
    bool gateOpen = false;
    std::atomic<int> held{0};
    const std::string a = (m_home / "a").string();
    QtExplorerTree tree(nullptr, &uiExplorerTreeWorkers::ListSubfolders, [&](const utShellPath& folder) {
        if (fs::path(folder.GetPath()).parent_path() == a) {
            ++held;
            std::unique_lock guard(lock);
            opened.wait(guard, [&] { return gateOpen; });
        }
        return folder.HasSubfolders();
    });
    const auto openGate = [&] {
        {
            std::lock_guard guard(lock);
            gateOpen = true;
        }
        opened.notify_all();
    };
    tree.Populate(Place("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value(); }));
    const auto button = [&](const char* relative) {
        uiExplorerTreeNode* node = Node(tree, relative);
        return node ? tree.ItemOf(node)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator : false;
    };

    tree.ItemOf(Node(tree, "a"))->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Node(tree, "a/b") && Node(tree, "a/d") && Node(tree, "a/e") && Node(tree, "a/f"); }));
    for (const char* child : {"a/b", "a/d", "a/e", "a/f"})
        EXPECT_TRUE(button(child)) << child << " before its answer";

    // Opened before their answers: b lists c; e lists nothing and loses its button.
    tree.ItemOf(Node(tree, "a/b"))->setExpanded(true);
    tree.ItemOf(Node(tree, "a/e"))->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(tree, "a/b/c") && !button("a/e"); }));
    EXPECT_TRUE(button("a/b"));

    // A removal notice takes d's node while its answer is out (the folder stays on disk, so that
    // no later listing of a puts it back).
    tree.Ctrl().ProcessChange({uiExplorerTreeCtrl::kRemoveFolder, Place("a/d"), {}});
    ASSERT_EQ(Node(tree, "a/d"), nullptr);

    ASSERT_TRUE(held > 0);
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button("a/f") && Settled(tree); }));
    EXPECT_EQ(Node(tree, "a/d"), nullptr) << "its late answer brought it back";
    EXPECT_TRUE(button("a/b"));
    EXPECT_FALSE(button("a/e"));
    EXPECT_EQ(tree.ItemOf(Node(tree, "a"))->childCount(), 3);
}

TEST_F(ExplorerTreeTest, TheCursorIsBusyWhileAWorkerIs)
{
    std::mutex lock;
    std::condition_variable opened;
    bool gateOpen = false;
    std::atomic<bool> waiting{false};
    QtExplorerTree tree(nullptr, [&](const utShellPath& folder) {
        if (folder.IsEqual(utShellPath(m_home / "a"))) {
            waiting = true;
            std::unique_lock guard(lock);
            opened.wait(guard, [&] { return gateOpen; });
        }
        return uiExplorerTreeWorkers::ListSubfolders(folder);
    });
    tree.Populate(Place("a/b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.load(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.viewport()->cursor().shape() == Qt::BusyCursor; }));
    {
        std::lock_guard guard(lock);
        gateOpen = true;
    }
    opened.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.GetSelectedFolder().has_value(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.viewport()->cursor().shape() == Qt::ArrowCursor; }));
}

} // namespace
