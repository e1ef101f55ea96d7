// The start page's tutorial groups over a small tutorial folder, the info text's cut and what
// choosing an entry opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "app/StartPage.h"
#include "app/StartPageScan.h"
#include "foundation/files/utFFL.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Builds a small tutorial tree on disk and checks how it turns into groups, entries and opened
// files. Each test gets its own tree and its own empty entry table. A scan returns the groups for
// display and fills that table with one entry per item; the item's command id is the key that
// opening uses later. A test that opens something must therefore scan first. The last test runs
// the same scan through the page's Build and looks at the toolbox panel.
void Touch(const fs::path& file, const std::string& text = {})
{
    // The stream does not create missing folders, so they have to exist before it opens.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> Captions(const StartPageGroup& group)
{
    std::vector<std::string> captions;
    for (const StartPageItem& item : group.items)
        captions.push_back(item.caption);
    return captions;
}

// This fixture has the same name as the application's class, which is why the last test writes
// ::StartPage for the page itself.
struct StartPage : ::testing::Test {
    fs::path root;
    utFFL files;
    void SetUp() override
    {
        root = testsupport::FreshFolder("tutorial");
        Touch(root / "_Two Words" / "b.kjb3d");
        Touch(root / "_Two Words" / "A.kjb");
        Touch(root / "_Two Words" / "intro.wmv");
        Touch(root / "_Two Words" / "setup.exe"); // the folder has jobs: no programs
        Touch(root / "_Two Words" / "info" / "Two.txt", "About two words");
        Touch(root / "Clips" / "X.WMV");
        Touch(root / "Clips" / "tool.exe");
        Touch(root / "Clips" / "plain.kjb"); // not a job folder
        Touch(root / "Clips" / "Deeper" / "Tools" / "run.exe");
        fs::create_directories(root / "Empty");
    }
    // The second argument is the prefix for video captions, and the entries are added to the
    // fixture's table.
    std::vector<StartPageGroup> Scan() { return StartPageScan::Scan(root.string(), "Video: ", files); }
};

TEST_F(StartPage, FoldersBecomeGroupsOfTheirVideosJobsOrPrograms)
{
    const std::vector<StartPageGroup> groups = Scan();
    // Only folders with something to list count: Empty, Deeper, which holds just a folder, and
    // info, which holds just a text, add no group.
    ASSERT_EQ(groups.size(), 3u);
    // Sorted by path without case ("_" before the letters), sub-folders at any depth.
    EXPECT_EQ(groups[0].caption, "Two Words");
    // The order shows that lower case is compared: "_" sorts before "c" but after "C", so
    // comparing the names as written would put Clips first.
    EXPECT_EQ(groups[1].caption, "Clips");
    EXPECT_EQ(groups[2].caption, "Tools");
    // Group ids count from 33400 by themselves. Command ids start at the same number, so 33402 is
    // both the Tools group and the item b.kjb3d.
    EXPECT_EQ(groups[0].groupId, 33400);
    EXPECT_EQ(groups[2].groupId, 33402);

    const StartPageGroup& two = groups[0];
    // Videos come before jobs, and "A" before "b" regardless of case. A video loses its extension
    // and gains the prefix, while a job keeps its full file name.
    EXPECT_EQ(Captions(two), (std::vector<std::string>{"Video: intro", "A.kjb", "b.kjb3d"}));
    // This is the content of info/Two.txt. X.WMV has no such text and shows its path instead.
    EXPECT_EQ(two.items[0].tooltip, "About two words");
    EXPECT_EQ(two.items[1].tooltip, (root / "_Two Words" / "A.kjb").string());
    EXPECT_EQ(two.items[1].imageId, StartPageScan::kJobImage);

    // Beside a video, tool.exe is left out; run.exe is listed because its folder holds nothing
    // else.
    EXPECT_EQ(Captions(groups[1]), (std::vector<std::string>{"Video: X"}));
    EXPECT_EQ(groups[1].items[0].imageId, StartPageScan::kVideoImage);
    EXPECT_EQ(groups[1].items[0].tooltip, (root / "Clips" / "X.WMV").string());
    EXPECT_EQ(Captions(groups[2]), (std::vector<std::string>{"run"}));
    EXPECT_EQ(groups[2].items[0].imageId, StartPageScan::kProgramImage);

    // One entry per item, ids counting up over all groups.
    ASSERT_EQ(files.GetCount(), 5u);
    unsigned expected = 33400;
    for (const StartPageGroup& group : groups)
        for (const StartPageItem& item : group.items) {
            EXPECT_EQ(item.commandId, expected);
            const utFFL_FileData* entry = files.FindByCommandId(static_cast<int>(expected++));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->path.substr(entry->path.size() - entry->fullName.size()), entry->fullName);
        }
}

TEST_F(StartPage, AtMostAHundredFilesAreListed)
{
    for (int i = 0; i < 120; ++i)
        Touch(root / "Many" / ("clip" + std::to_string(1000 + i) + ".wmv"));
    const std::vector<StartPageGroup> groups = Scan();
    // The limit spans all groups: the fixture's five files count too, so not all 120 clips get in.
    // The last possible id is 33400 + 99 = 33499.
    EXPECT_EQ(files.GetCount(), 100u);
    EXPECT_EQ(files.FindByCommandId(33500), nullptr);
    for (const StartPageGroup& group : groups)
        for (const StartPageItem& item : group.items)
            EXPECT_LE(item.commandId, 33499u);
}

TEST_F(StartPage, NoFolderAndUnreadableFoldersAddNoGroup)
{
    EXPECT_TRUE(StartPageScan::Scan("", "Video: ", files).empty());
    EXPECT_TRUE(StartPageScan::Scan((root / "missing").string(), "Video: ", files).empty());
    EXPECT_EQ(files.GetCount(), 0u);
}

TEST(StartPageInfo, TextIsCutToWholeCharactersWithinFiveThousandBytes)
{
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        std::string text;
        std::size_t expected;
    };
    // The result is the number of bytes before a character cut off at the end. "ab" with two of
    // the euro sign's three bytes gives 2, with all three 5. Three bytes of a four-byte character
    // alone give 0.
    for (const Case& c : {
             Case{"plain", 5},
             Case{"ab" + euro, 5},
             Case{"ab" + euro.substr(0, 2), 2},
             Case{"ab" + euro.substr(0, 1), 2},
             Case{"ab\xC3", 2},
             Case{"ab\xC3\xA9", 4},
             Case{"\xF0\x9F\x98", 0},
             Case{"", 0},
         })
        EXPECT_EQ(StartPageScan::CompleteUtf8Length(c.text), c.expected) << c.text.size();

    const fs::path folder = testsupport::FreshFolder("info");
    // 4999 bytes then a three-byte character: the file's first 5000 bytes end inside it.
    Touch(folder / "long.txt", std::string(4999, 'x') + euro + "tail");
    // Byte 5000 is the first of the euro sign's three, so it is dropped and 4999 remain.
    EXPECT_EQ(StartPageScan::ReadInfoText((folder / "long.txt").string()), std::string(4999, 'x'));
    Touch(folder / "short.txt", "Gr" + std::string("\xC3\xBC") + "n");
    EXPECT_EQ(StartPageScan::ReadInfoText((folder / "short.txt").string()), "Gr\xC3\xBCn");
    EXPECT_EQ(StartPageScan::ReadInfoText((folder / "none.txt").string()), "");
}

TEST_F(StartPage, VideosAndProgramsOpenThroughTheShellWhateverTheirCase)
{
    // The returned groups are not needed here; the call is made to fill the entry table.
    Scan();
    std::vector<std::string> jobs, shell;
    // The first action receives jobs, the second whatever goes to the shell. Both only record the
    // path, so nothing is really started.
    const StartPageScan::Actions actions{[&](const std::string& p) { jobs.push_back(p); },
                                         [&](const std::string& p) { shell.push_back(p); }};
    auto& boxes = testsupport::Messages();
    // The message recorder is shared, so boxes left by earlier tests must go before counting.
    boxes.Clear();

    EXPECT_TRUE(StartPageScan::OpenEntry(files, 33403, false, actions)); // X.WMV
    EXPECT_EQ(shell, (std::vector<std::string>{(root / "Clips" / "X.WMV").string()}));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A program asks first; No (the default) runs nothing, Yes runs it.
    const std::string program = (root / "Clips" / "Deeper" / "Tools" / "run.exe").string();
    EXPECT_FALSE(StartPageScan::OpenEntry(files, 33404, false, actions));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find(program), std::string::npos);
    // The mask keeps the button set and the default button and drops the icon bits, so the icon
    // may change freely.
    EXPECT_EQ(boxes.Boxes()[0].flags & 0xF0Fu, 0x104u); // Yes/No, No the default
    boxes.QueueAnswer(6);                               // Yes
    EXPECT_TRUE(StartPageScan::OpenEntry(files, 33404, false, actions));
    // X.WMV and the confirmed program make two; the refused run added nothing.
    EXPECT_EQ(shell.size(), 2u);
    EXPECT_EQ(shell.back(), program);

    EXPECT_TRUE(StartPageScan::OpenEntry(files, 33401, false, actions)); // A.kjb
    EXPECT_EQ(jobs, (std::vector<std::string>{(root / "_Two Words" / "A.kjb").string()}));
    // The id belongs to b.kjb3d, so only the busy flag can be the reason for the refusal.
    EXPECT_FALSE(StartPageScan::OpenEntry(files, 33402, true, actions));  // busy
    EXPECT_FALSE(StartPageScan::OpenEntry(files, 33450, false, actions)); // nobody's
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(StartPageScan::OpensWithShell(".Exe"));
    // The whole extension has to match, not just its beginning.
    EXPECT_FALSE(StartPageScan::OpensWithShell(".wmvx"));
}

TEST_F(StartPage, ThePageHoldsTheFixedGroupsTheRecentJobsAndTheTutorials)
{
    ::StartPage page;
    KorvaneToolbox toolbox;
    ASSERT_TRUE(page.Build(toolbox, {}, root.string()));
    std::vector<int> ids;
    for (const auto& group : toolbox.GetPanel().Groups())
        ids.push_back(group->id);
    // The three fixed groups come first, then the tutorial groups in scan order.
    EXPECT_EQ(ids, (std::vector<int>{153, 155, 989, 33400, 33401, 33402}));
    const KorvaneTaskPanelGroup* recent = toolbox.GetPanel().FindGroup(155);
    // With no recent jobs the group still shows one disabled line.
    ASSERT_EQ(recent->items.size(), 1u);
    EXPECT_EQ(recent->items[0].caption, LoadStringId(156));
    EXPECT_FALSE(recent->items[0].enabled);
    EXPECT_EQ(toolbox.GetPanel().FindGroup(33400)->items[1].caption, "A.kjb");
    EXPECT_EQ(page.GetFiles().GetCount(), 5u);

    // Rebuilt with two recent jobs (an empty name is skipped): nothing doubles.
    ASSERT_TRUE(page.Build(toolbox, {"/jobs/one.kjb3d", "", "/jobs/three.kjb"}, root.string()));
    EXPECT_EQ(toolbox.GetPanel().Groups().size(), 6u);
    EXPECT_EQ(page.GetFiles().GetCount(), 5u);
    // The group is looked up again because the rebuild may have replaced the one found before.
    recent = toolbox.GetPanel().FindGroup(155);
    ASSERT_EQ(recent->items.size(), 2u);
    EXPECT_EQ(recent->items[0].id, 57616u);
    // The id follows the position in the list passed in, not the row shown: the skipped empty name
    // uses up 57617, so "three.kjb" at index 2 gets 57616 + 2.
    EXPECT_EQ(recent->items[1].id, 57618u);
    EXPECT_EQ(recent->items[1].caption, "three.kjb");
    EXPECT_EQ(recent->items[1].tooltip, "/jobs/three.kjb");
}

} // namespace
