/*
 * Checks how a shell path is built from a folder number, a known-folder identifier, a file path or
 * a parent and child name, and what it then reports. The fixture points HOME at a temporary folder
 * tree before a test body runs, so the home-based lookups land in known places. Paths that lead
 * nowhere are tested beside real ones, because a null path must answer queries with empty results.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/files/utShellPath.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<fs::path>;

// A home folder of its own: Desktop holds the folders a (empty) and b (with a hidden folder
// only), a hidden folder, a text file and an archive.
class ShellPathTest : public ::testing::Test {
protected:
    ShellPathTest() : home(testsupport::FreshFolder("home")), homeVar("HOME", home.c_str())
    {
        desktop = home / "Desktop";
        fs::create_directories(desktop / "a");
        fs::create_directories(desktop / "b" / ".cache");
        fs::create_directories(desktop / ".hidden");
        std::ofstream(desktop / "f.txt") << "text";
        std::ofstream(desktop / "x.zip") << "PK";
    }

    // Must stay declared before homeVar: members are initialized in declaration order, and homeVar
    // takes its value from home.c_str().
    fs::path home;
    testsupport::ScopedEnv homeVar;
    fs::path desktop;
};

TEST_F(ShellPathTest, SpecialAndKnownFoldersAreTheirPlacesOrNull)
{
    // The paths are built while HOME names the temporary home. Documents is never created by the
    // fixture, yet its path is expected, so a special folder need not exist on disk to be
    // non-null.
    struct Case {
        const char* what;
        utShellPath path;
        bool null;
        fs::path expected;
    } cases[] = {
        {"desktop", utShellPath(utFolderDesktop), false, desktop},
        {"documents", utShellPath(utFolderPersonal), false, home / "Documents"},
        {"desktop folder", utShellPath(utFolderDesktopDirectory), false, desktop},
        {"computer", utShellPath(utFolderDrives), false, "/"},
        {"profile", utShellPath(utFolderProfile), false, home},
        {"control panel", utShellPath(utFolderControlPanel), true, ""},
        {"network", utShellPath(utFolderNetwork), true, ""},
        {"unknown number", utShellPath(0x7F), true, ""},
        {"known computer", utShellPath(utKnownFolderComputer), false, "/"},
        {"known user's files", utShellPath(utKnownFolderUsersFiles), false, home},
        {"known documents", utShellPath(utKnownFolderDocuments), false, home / "Documents"},
        {"known network", utShellPath(utKnownFolderNetwork), true, ""},
        {"known libraries", utShellPath(utKnownFolderLibraries), true, ""},
        // A folder this system has no lookup for stays empty.
        {"unknown identifier", utShellPath(GUID::Create()), true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path.IsNull(), c.null) << c.what;
        EXPECT_EQ(c.path.GetPath(), c.expected.string()) << c.what;
        if (c.null) {
            EXPECT_EQ(c.path.GetDisplayName(), "") << c.what;
            EXPECT_FALSE(c.path.IsFileSystem()) << c.what;
            EXPECT_FALSE(c.path.BindToFolder()) << c.what;
            // A null path gives no list at all, which differs from the empty list an empty folder
            // gives.
            EXPECT_FALSE(c.path.EnumObjects(utShellPath::EnumFolders)) << c.what;
        }
    }
    // Both numbers lead to the same directory, but only the first counts as the Desktop, so
    // IsDesktop cannot be judged from the path text.
    EXPECT_TRUE(utShellPath(utFolderDesktop).IsDesktop());
    EXPECT_FALSE(utShellPath(utFolderDesktopDirectory).IsDesktop());

    // Without a home folder the folders in it are not there.
    testsupport::ScopedEnv noHome("HOME", nullptr);
    EXPECT_TRUE(utShellPath(utFolderPersonal).IsNull());
    EXPECT_TRUE(utShellPath(utKnownFolderUsersFiles).IsNull());
    // The computer is "/", which does not depend on HOME.
    EXPECT_FALSE(utShellPath(utFolderDrives).IsNull());
}

TEST_F(ShellPathTest, CopiesShareTheListAndChildrenCombine)
{
    const utShellPath desk(utFolderDesktop);
    const utShellPath copy = desk;
    EXPECT_EQ(copy.GetIdList(), desk.GetIdList());

    utShellPath other;
    other.Assign(desktop);
    // Two paths to the same directory that were made separately have different lists, so GetIdList
    // shows sharing and is no test for the same place. IsEqual is the one to use for that.
    EXPECT_NE(other.GetIdList(), desk.GetIdList());

    const utShellPath child(desk, "a");
    EXPECT_EQ(child.GetPath(), (desktop / "a").string());
    // The ".." is resolved before comparing: Desktop/b/../a equals Desktop/a.
    EXPECT_TRUE(child.IsEqual(utShellPath(desktop / "b" / ".." / "a")));
    EXPECT_FALSE(child.IsEqual(utShellPath(desktop / "b")));
    EXPECT_TRUE(utShellPath(utShellPath(desktop), "a").IsEqual(child));
    // A child of a null parent is null too, rather than "a" taken relative to the current
    // directory.
    EXPECT_TRUE(utShellPath(utShellPath(), "a").IsNull());
    // Two null paths are equal however they came about, here one default-made and one from a
    // folder without a place.
    EXPECT_TRUE(utShellPath().IsEqual(utShellPath(utFolderNetwork)));
    EXPECT_FALSE(utShellPath().IsEqual(desk));
}

TEST_F(ShellPathTest, AttributesAndEnumeration)
{
    const utShellPath desk(utFolderDesktop);
    // The results are bare names, not full paths, and the comparison depends on their order.
    // Hidden entries stay out unless EnumIncludeHidden is given.
    EXPECT_EQ(desk.EnumObjects(utShellPath::EnumFolders), (Names{"a", "b"}));
    EXPECT_EQ(desk.EnumObjects(utShellPath::EnumNonFolders), (Names{"f.txt", "x.zip"}));
    EXPECT_EQ(desk.EnumObjects(utShellPath::EnumFolders | utShellPath::EnumNonFolders | utShellPath::EnumIncludeHidden),
              (Names{".hidden", "a", "b", "f.txt", "x.zip"}));
    EXPECT_EQ(utShellPath(desk, "a").EnumObjects(utShellPath::EnumFolders), Names{});

    // The three answers are independent: x.zip is in the file system but cannot be browsed, while
    // a can be browsed but has no subfolders. A missing name is false for all three.
    struct Case {
        const char* name;
        bool subfolders, fileSystem, browsable;
    } cases[] = {
        {"", true, true, true},        // the Desktop's own folder
        {"a", false, true, true},      // empty
        {"b", false, true, true},      // a hidden folder only
        {"x.zip", false, true, false}, // an archive is not entered
        {"missing", false, false, false},
    };
    for (const Case& c : cases) {
        const utShellPath path(desk, c.name);
        EXPECT_EQ(path.HasSubfolders(), c.subfolders) << c.name;
        EXPECT_EQ(path.IsFileSystem(), c.fileSystem) << c.name;
        EXPECT_EQ(path.IsBrowsableFolder(), c.browsable) << c.name;
        // Binding and listing must succeed exactly where IsBrowsableFolder says so. For x.zip both
        // give no value, even though the file exists.
        EXPECT_EQ(path.BindToFolder().has_value(), c.browsable) << c.name;
        EXPECT_EQ(path.EnumObjects(utShellPath::EnumNonFolders).has_value(), c.browsable) << c.name;
    }
}

TEST_F(ShellPathTest, DisplayNames)
{
    EXPECT_EQ(utShellPath(utFolderDesktop).GetDisplayName(), "Desktop");
    EXPECT_EQ(utShellPath(desktop / "a").GetDisplayName(), "a");
    // The appended empty part leaves a trailing separator, for which filename() alone would be
    // empty; the name is still "a".
    EXPECT_EQ(utShellPath(desktop / "a" / "").GetDisplayName(), "a");
    EXPECT_EQ(utShellPath(desktop / "f.txt").GetDisplayName(), "f.txt");
    // The root has no last component to show, so its name is the path itself.
    EXPECT_EQ(utShellPath(utFolderDrives).GetDisplayName(), "/");
}

} // namespace
