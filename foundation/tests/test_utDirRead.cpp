/*
 * Checks the folder reader against real files in a fresh folder: the walk over subfolders, the
 * matching of patterns, the sorting, and the facts kept for each entry. A reader is first given
 * its root with SetFolder, which gathers the folders, and ReadFiles then collects the matching
 * files from them. ReadFolder and the static ListFiles work on one folder without that step. Names
 * are ordered without regard to case, which many expected lists rely on.
 */
#include "foundation/files/utDirRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// The size in bytes is exact, so tests can compare it with the size the reader reports.
void WriteFile(const fs::path& path, size_t bytes) { std::ofstream(path) << std::string(bytes, 'x'); }

std::vector<std::string> Paths(const utDirRead& reader)
{
    std::vector<std::string> paths;
    for (const auto& entry : reader.GetFiles())
        paths.push_back(entry.path);
    return paths;
}

// root/a/a1, root/b, with a file in each.
class DirReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::FreshFolder("dirread").string();
        fs::create_directories(root + "/b");
        fs::create_directories(root + "/a/a1");
        WriteFile(root + "/a/a1/deep.pp", 1);
        WriteFile(root + "/b/side.pp", 2);
    }
    std::string root;
};

TEST_F(DirReadTest, FoldersComeAfterTheirSubFolders)
{
    // The link leads back to the root, so a walk that followed it would go round the same tree
    // again.
    fs::create_directory_symlink(root, root + "/b/loop"); // must not be followed
    utDirRead reader;
    // The extra slashes are dropped, so the paths built from the root hold single ones.
    EXPECT_TRUE(reader.SetFolder(root + "//", true));
    EXPECT_EQ(reader.GetRootFolder(), root);
    EXPECT_EQ(reader.GetFolders(), (std::vector<std::string>{root + "/a/a1", root + "/a", root + "/b", root}));

    // Files come in the order of the folder list, so a/a1 is read before b. Sorting the folders
    // below puts parents first instead.
    EXPECT_TRUE(reader.ReadFiles("*.pp"));
    EXPECT_EQ(Paths(reader), (std::vector<std::string>{root + "/a/a1/deep.pp", root + "/b/side.pp"}));

    reader.SortFolders();
    EXPECT_EQ(reader.GetFolders(), (std::vector<std::string>{root, root + "/a", root + "/a/a1", root + "/b"}));

    utDirRead flat;
    flat.SetFolder(root, false);
    EXPECT_EQ(flat.GetFolders(), std::vector<std::string>{root});
    // A missing root is still listed as the one folder, and reading it succeeds with no files. The
    // return value therefore does not tell a missing folder from an empty one.
    utDirRead missing;
    missing.SetFolder(root + "/nothing", true);
    EXPECT_EQ(missing.GetFolders(), std::vector<std::string>{root + "/nothing"});
    EXPECT_TRUE(missing.ReadFiles("*.*"));
    EXPECT_TRUE(missing.GetFiles().empty());
}

TEST_F(DirReadTest, PatternKeepsToItsExtension)
{
    // README is taken by *.pp because it has no extension at all, while x.ppx is refused for its
    // longer one.
    for (const char* name : {"x.pp", "Y.PP", "x.ppx", "README", "notes.txt", "a.b.pp"})
        WriteFile(root + "/" + name, 1);
    utDirRead reader;
    reader.SetFolder(root, false);
    EXPECT_TRUE(reader.ReadFiles("*.pp"));
    EXPECT_EQ(Paths(reader),
              (std::vector<std::string>{root + "/a.b.pp", root + "/README", root + "/x.pp", root + "/Y.PP"}));

    reader.ClearFiles();
    // The two flags ask for files and for folders. With false and true the files are left out, and
    // a1 does not appear because ReadFolder stays on one level.
    EXPECT_TRUE(reader.ReadFolder(root + "/", "*.*", false, true));
    EXPECT_EQ(Paths(reader), (std::vector<std::string>{root + "/a", root + "/b"}));
    EXPECT_TRUE(reader.GetFiles()[0].isFolder);
    EXPECT_TRUE(reader.GetFiles()[0].attributes & utDirRead::AttrFolder);

    reader.ClearFiles();
    EXPECT_TRUE(reader.ReadFolder(root, "x.*", true, false));
    EXPECT_EQ(Paths(reader), (std::vector<std::string>{root + "/x.pp", root + "/x.ppx"}));
}

TEST(DirRead, MatchesPattern)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool taken;
    };
    // An empty name or an empty pattern matches nothing. x.jpg is taken by *.tif, so a caller must
    // not assume that a file taken has the extension it asked for.
    const Case cases[] = {
        {"x.pp", "*.pp", true},   {"x.ppx", "*.pp", false}, {"x", "*.pp", true}, {"x.p", "*.pp", false},
        {"x.ppx", "*.p*", true},  {"x.pp", "*", true},      {"", "*.pp", false}, {"x.pp", "", false},
        {"a.b.pp", "*.pp", true}, {"x.jpg", "*.tif", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utDirRead::MatchesPattern(c.name, c.pattern), c.taken) << c.name << " " << c.pattern;
}

TEST_F(DirReadTest, SortsByKey)
{
    using namespace std::chrono;
    // Turns seconds since 1970 into the clock that last_write_time expects.
    auto at = [](int64_t unixSeconds) { return file_clock::from_sys(sys_seconds(seconds(unixSeconds))); };
    WriteFile(root + "/B.txt", 300);
    WriteFile(root + "/a.txt", 10);
    WriteFile(root + "/c.TXT", 20);
    fs::last_write_time(root + "/B.txt", at(978307200)); // 2001-01-01 UTC
    fs::last_write_time(root + "/a.txt", at(978307300));
    fs::last_write_time(root + "/c.TXT", at(978307100));
    utDirRead reader;
    reader.SetFolder(root, false);
    reader.ReadFiles("*.txt");
    ASSERT_EQ(reader.GetFiles().size(), 3u);
    EXPECT_EQ(reader.GetFiles()[1].size, 300u);
    // 1601 lies 11644473600 seconds before 1970. Added to 978307200 that makes 12622780800
    // seconds, and times 10000000 the value expected here. Index 1 is B.txt, between a.txt and
    // c.TXT.
    EXPECT_EQ(reader.GetFiles()[1].lastWriteTime, 126227808000000000u); // in 100 ns steps since 1601

    struct Case {
        int key;
        bool descending;
        std::vector<std::string> names;
    };
    // The cases run in turn on one reader, so each starts from the order the last one left. The
    // final case depends on this: an unknown key keeps the order and still returns true.
    const Case cases[] = {
        {utDirRead::SortBySize, true, {"B.txt", "c.TXT", "a.txt"}},
        {utDirRead::SortByPath, false, {"a.txt", "B.txt", "c.TXT"}},
        {utDirRead::SortByLastWrite, false, {"c.TXT", "B.txt", "a.txt"}},
        {utDirRead::SortByLastWrite, true, {"a.txt", "B.txt", "c.TXT"}},
        {4, false, {"a.txt", "B.txt", "c.TXT"}}, // unchanged from the order before
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(reader.Sort(c.key, c.descending));
        std::vector<std::string> expected;
        for (const auto& name : c.names)
            expected.push_back(root + "/" + name);
        EXPECT_EQ(Paths(reader), expected) << c.key << " " << c.descending;
    }
}

} // namespace

// Each entry's facts come from one look-up of the path, links followed: a read-only file and a
// hidden one are marked, a link to a file reports the file, and a link that leads nowhere is left
// out.
TEST_F(DirReadTest, EntryFactsFollowLinks)
{
    WriteFile(root + "/locked.txt", 5);
    // Taken away only after the five bytes are written, since the file could not be opened for
    // writing afterwards.
    fs::permissions(root + "/locked.txt", fs::perms::owner_write, fs::perm_options::remove);
    WriteFile(root + "/.hidden.txt", 1);
    fs::create_symlink(root + "/locked.txt", root + "/link.txt");
    fs::create_symlink(root + "/missing.txt", root + "/dangling.txt");
    utDirRead reader;
    reader.SetFolder(root, false);
    reader.ReadFiles("*.txt");
    std::vector<std::string> names;
    for (const auto& e : reader.GetFiles())
        names.push_back(fs::path(e.path).filename().string());
    // Sorted here so that the check does not depend on the reader's own order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt", "link.txt", "locked.txt"}));
    for (const auto& e : reader.GetFiles()) {
        const std::string name = fs::path(e.path).filename().string();
        EXPECT_EQ((e.attributes & utDirRead::AttrHidden) != 0, name == ".hidden.txt") << name;
        // The link counts as read-only and as five bytes long because both facts are those of
        // locked.txt. A leading dot is what makes a file hidden.
        EXPECT_EQ((e.attributes & utDirRead::AttrReadOnly) != 0, name != ".hidden.txt") << name;
        EXPECT_EQ(e.size, name == ".hidden.txt" ? 1u : 5u) << name;
        EXPECT_FALSE(e.isFolder);
    }
    // Given back at the end; the checks above do not leave the test when they fail, so this line
    // is still reached.
    fs::permissions(root + "/locked.txt", fs::perms::owner_write, fs::perm_options::add);
}

// The path list takes what the full listing takes, in its order: files in either case, links
// to files and names without an extension, but not folders, links to folders, links that lead
// nowhere or longer extensions.
TEST_F(DirReadTest, FileListTakesWhatTheFullListingTakes)
{
    WriteFile(root + "/B.pp", 1);
    WriteFile(root + "/a.PP", 1);
    WriteFile(root + "/c.ppx", 1);
    WriteFile(root + "/noext", 1);
    fs::create_directories(root + "/folder.pp");
    fs::create_symlink(root + "/B.pp", root + "/link.pp");
    fs::create_directory_symlink(root + "/b", root + "/folderlink.pp");
    fs::create_symlink(root + "/missing.pp", root + "/dead.pp");
    for (const std::string pattern : {"*.pp", "*.*", "*", "b*"}) {
        // A new reader and a new list for each pattern, so that nothing is carried over from the
        // one before.
        utDirRead full;
        full.ReadFolder(root + "/", pattern, true, false);
        std::vector<std::string> paths;
        EXPECT_TRUE(utDirRead::ListFiles(root + "/", pattern, paths)) << pattern;
        EXPECT_EQ(paths, Paths(full)) << pattern;
    }
    std::vector<std::string> paths;
    EXPECT_TRUE(utDirRead::ListFiles(root, "*.pp", paths));
    // The files made in SetUp are absent because they lie in subfolders, which ListFiles does not
    // enter.
    EXPECT_EQ(paths, (std::vector<std::string>{root + "/a.PP", root + "/B.pp", root + "/link.pp", root + "/noext"}));
    paths.clear();
    EXPECT_TRUE(utDirRead::ListFiles(root + "/nothing", "*.pp", paths));
    EXPECT_TRUE(paths.empty());
}
