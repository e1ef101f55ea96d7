/*
 * Checks a settings store kept in an ini-style file, with text, integer and binary values
 * addressed by section and key. Many tests write through one ProfileStore and read through a
 * second on the same path, so that what is compared has passed through the file and not just
 * through memory. Others start from damaged text written by hand, or compare inode numbers to tell
 * a replaced file from an untouched one. Failed writes are provoked with a path that runs through
 * a plain file. Tests that touch the disk work in folders from FreshFolder.
 */
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshProfile() { return testsupport::FreshFolder("profilestore") / "CalvoraV4.ini"; }

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

} // namespace

TEST(ProfileStore, EveryKindRoundTripsThroughTheFile)
{
    const fs::path file = FreshProfile();
    // Many of these could be taken for syntax if written bare: line ends, quotes, backslashes, a
    // look-alike section, comment, assignment, hex value or number. The explicit length 12 keeps
    // the part after the inner nul.
    const std::string texts[] = {
        "",
        "plain",
        "two\nlines\r\nand a tab\t",
        "quote \" and backslash \\ and C:\\temp\\x41",
        std::string("nul \0 inside", 12),
        "\x01\x1f\x7f control bytes",
        "  blanks at both ends  ",
        "[not a section]",
        "; not a comment",
        "key=value",
        "hex:00ff",
        "12345",
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac",
    };
    std::vector<uint8_t> allBytes(256);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = static_cast<uint8_t>(i);
    const int ints[] = {0, 1, -1, INT_MIN, INT_MAX, 0x00FFC8C8};
    {
        // The scope ends the first store before the second opens, so the values compared below can
        // come only from the file.
        ProfileStore store(file);
        for (size_t i = 0; i < std::size(texts); ++i)
            ASSERT_TRUE(store.SetString("Texts", "t" + std::to_string(i), texts[i]));
        for (size_t i = 0; i < std::size(ints); ++i)
            ASSERT_TRUE(store.SetInt("Ints", "i" + std::to_string(i), ints[i]));
        ASSERT_TRUE(store.SetBinary("uiLocalClipartBrowser", "SelectedPath", allBytes.data(), allBytes.size()));
        // An empty binary value must come back as present and empty, not as std::nullopt.
        ASSERT_TRUE(store.SetBinary("Bytes", "empty", nullptr, 0));
        ASSERT_TRUE(store.SetString("", "DefaultLanguage", "DEU"));
        ASSERT_TRUE(store.SetString("odd [section] = \"name\"", " odd = key\n", "v"));
    }
    ProfileStore again(file);
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(again.GetString("Texts", "t" + std::to_string(i)), texts[i]) << "text " << i;
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(again.GetInt("Ints", "i" + std::to_string(i)), ints[i]) << "int " << i;
    EXPECT_EQ(again.GetBinary("uiLocalClipartBrowser", "SelectedPath"), allBytes);
    EXPECT_EQ(again.GetBinary("Bytes", "empty"), std::vector<uint8_t>());
    EXPECT_EQ(again.GetString("", "DefaultLanguage"), "DEU");
    EXPECT_EQ(again.GetString("odd [section] = \"name\"", " odd = key\n"), "v");

    // The values above the first section are the program key's own.
    const std::string text = ReadAll(file);
    // DefaultLanguage was set after other sections had been written, yet must stand above the
    // first bracket; below one it would be read as that section's value.
    EXPECT_LT(text.find("DefaultLanguage=\"DEU\""), text.find('['));
    EXPECT_NE(text.find("SelectedPath=hex:000102"), std::string::npos);
}

TEST(ProfileStore, KindsStayApartAndNamesIgnoreCase)
{
    ProfileStore store(FreshProfile());
    store.SetString("AppDefaults", "Text", "12");
    store.SetInt("AppDefaults", "Number", 7);
    store.SetBinary("AppDefaults", "Bytes", reinterpret_cast<const uint8_t*>("ab"), 2);

    // Text is stored in quotes and an integer bare. The quoted "12" is therefore no integer, while
    // the bare 7 can still be read as text. Binary values answer neither of the other two getters.
    EXPECT_EQ(store.GetInt("appdefaults", "TEXT"), std::nullopt);
    EXPECT_EQ(store.GetString("APPDEFAULTS", "number"), "7");
    EXPECT_EQ(store.GetString("AppDefaults", "Bytes"), std::nullopt);
    EXPECT_EQ(store.GetInt("AppDefaults", "Bytes"), std::nullopt);
    EXPECT_EQ(store.GetBinary("AppDefaults", "Text"), std::nullopt);
    EXPECT_EQ(store.GetInt("Other", "Number"), std::nullopt);

    // A set in another case replaces the value and keeps the first spelling.
    store.SetInt("APPDEFAULTS", "NUMBER", 8);
    EXPECT_EQ(store.GetInt("AppDefaults", "Number"), 8);
    const std::string text = ReadAll(store.GetPath());
    EXPECT_NE(text.find("[AppDefaults]\n"), std::string::npos);
    EXPECT_NE(text.find("Number=8\n"), std::string::npos);
    EXPECT_EQ(text.find("NUMBER"), std::string::npos);

    EXPECT_TRUE(store.Remove("appdefaults", "number"));
    EXPECT_EQ(store.GetInt("AppDefaults", "Number"), std::nullopt);
    EXPECT_EQ(ProfileStore(store.GetPath()).GetInt("AppDefaults", "Number"), std::nullopt);
}

TEST(ProfileStore, HandWrittenAndDamagedLinesReadWhatTheyCan)
{
    const fs::path file = FreshProfile();
    // Good and bad lines are mixed to show that an unreadable line does not stop the ones after
    // it. The first line ends in CR LF, and the CR must not become part of the value.
    WriteAll(file, "Top=5\r\n"
                   "; a comment\n"
                   "# another\n"
                   "[Good]\n"
                   "  Spaced  =  42  \n"
                   "Word = hello world\n"
                   "Quoted=\"a\\tb\"\n"
                   "Big=4294967295\n"
                   "Huge=99999999999\n"
                   "NoEquals\n"
                   "Unclosed=\"abc\n"
                   "Trailing=\"abc\" junk\n"
                   "OddHex=hex:abc\n"
                   "BadHex=hex:zz\n"
                   "Twice=1\n"
                   "Twice=2\n"
                   "[Broken\n"
                   "Lost=1\n"
                   "[Good]\n"
                   "Later=3\n"
                   "\xff\xfe garbage without an equals sign\n");
    ProfileStore store(file);
    EXPECT_EQ(store.GetInt("", "Top"), 5);
    EXPECT_EQ(store.GetInt("Good", "Spaced"), 42);
    EXPECT_EQ(store.GetString("Good", "Word"), "hello world");
    EXPECT_EQ(store.GetString("Good", "Quoted"), "a\tb");
    // 4294967295 is 0xFFFFFFFF: it fits in 32 bits and is read as the signed value with the same
    // bits, -1. 99999999999 does not fit, so it is no integer but stays readable as text.
    EXPECT_EQ(store.GetInt("Good", "Big"), -1);
    EXPECT_EQ(store.GetInt("Good", "Huge"), std::nullopt);
    EXPECT_EQ(store.GetString("Good", "Huge"), "99999999999");
    EXPECT_EQ(store.GetString("Good", "NoEquals"), std::nullopt);
    // A quoted value must close and end its line; otherwise the key counts as absent, not as text
    // with a stray quote.
    EXPECT_EQ(store.GetString("Good", "Unclosed"), std::nullopt);
    EXPECT_EQ(store.GetString("Good", "Trailing"), std::nullopt);
    // Hex digits come in pairs, so the three of abc are refused whole, as are characters that are
    // no hex digits.
    EXPECT_EQ(store.GetBinary("Good", "OddHex"), std::nullopt);
    EXPECT_EQ(store.GetBinary("Good", "BadHex"), std::nullopt);
    EXPECT_EQ(store.GetInt("Good", "Twice"), 2);
    // A header without its closing bracket opens no section, and the lines under it are dropped,
    // not counted to the section before. The second [Good] then continues the first.
    EXPECT_EQ(store.GetInt("Broken", "Lost"), std::nullopt);
    EXPECT_EQ(store.GetInt("Good", "Lost"), std::nullopt);
    EXPECT_EQ(store.GetInt("Good", "Later"), 3);

    // Writing keeps every value that was read.
    ASSERT_TRUE(store.SetInt("Good", "New", 1));
    ProfileStore again(file);
    EXPECT_EQ(again.GetString("Good", "Word"), "hello world");
    EXPECT_EQ(again.GetInt("Good", "Later"), 3);
    EXPECT_EQ(again.GetInt("", "Top"), 5);
}

TEST(ProfileStore, ManyValuesLoadReadBackAndKeepTheirOrder)
{
    const fs::path file = FreshProfile();
    // With this many values, a search from the start for each key would need some 800 million
    // comparisons in the first read loop (40000 * 40000 / 2).
    constexpr int kValues = 40000;
    auto key = [](int i) { return "Key" + std::to_string(i); };
    std::string text = "[Big]\n";
    for (int i = 0; i < kValues; ++i)
        text += key(i) + "=" + std::to_string(7 * i) + "\n";
    WriteAll(file, text + "[Other]\nKey1=\"x\"\n");

    ProfileStore store(file);
    for (int i = 0; i < kValues; ++i)
        ASSERT_EQ(store.GetInt("Big", key(i)), 7 * i) << i;
    EXPECT_EQ(store.GetInt("bIG", "kEY39999"), 7 * 39999);
    EXPECT_EQ(store.GetString("Other", "key1"), "x");
    EXPECT_EQ(store.GetString("Other", "Key2"), std::nullopt);

    // A value removed from the middle: the ones after it are still found, in memory and on disk.
    ASSERT_TRUE(store.Remove("Big", key(20000)));
    ASSERT_TRUE(store.SetInt("BIG", "KEY39999", -1)); // replaced in place, first spelling kept
    ASSERT_TRUE(store.SetInt("Big", "New", 1));
    EXPECT_EQ(store.GetInt("Big", key(20000)), std::nullopt);
    EXPECT_EQ(store.GetInt("Big", key(20001)), 7 * 20001);
    EXPECT_EQ(store.GetInt("Big", key(39999)), -1);
    // The written form has a blank line before each section, and a new key goes to the end of its
    // own section, ahead of [Other].
    std::string expected = "\n[Big]\n";
    for (int i = 0; i < kValues; ++i)
        if (i != 20000)
            expected += key(i) + "=" + std::to_string(i == 39999 ? -1 : 7 * i) + "\n";
    expected += "New=1\n\n[Other]\nKey1=\"x\"\n";
    const std::string written = ReadAll(file);
    // If the header is missing, find gives npos and substr would throw; the min turns that into an
    // empty string and an ordinary failed comparison.
    EXPECT_EQ(written.substr(std::min(written.find("\n[Big]"), written.size())), expected);

    ProfileStore again(file);
    EXPECT_EQ(again.GetInt("Big", key(20001)), 7 * 20001);
    EXPECT_EQ(again.GetInt("Big", "New"), 1);
}

TEST(ProfileStore, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles)
{
    const fs::path file = testsupport::FreshFolder("nested") / "a" / "b" / "CalvoraV4.ini";
    ProfileStore store(file);
    EXPECT_EQ(store.GetInt("S", "k"), std::nullopt); // no file yet: nothing, no error
    ASSERT_TRUE(store.SetInt("S", "k", 1));          // makes the missing folders
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(store.SetInt("S", "k", 2));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The new file is written beside the old one before it takes the name, so both exist for a
    // moment and cannot share an inode number.
    EXPECT_NE(before.st_ino, after.st_ino); // a new file took the old one's name

    // A value the file already holds is not written again, whatever its kind or the name's case.
    ASSERT_TRUE(store.SetString("S", "t", "text"));
    ASSERT_TRUE(store.SetBinary("S", "b", reinterpret_cast<const uint8_t*>("\0\1"), 2));
    struct stat held {};
    // Taken after the last real write; an equal inode number below shows that the three repeated
    // sets wrote nothing.
    ASSERT_EQ(::stat(file.c_str(), &held), 0);
    EXPECT_TRUE(store.SetInt("s", "K", 2));
    EXPECT_TRUE(store.SetString("S", "t", "text"));
    EXPECT_TRUE(store.SetBinary("S", "b", reinterpret_cast<const uint8_t*>("\0\1"), 2));
    struct stat unchanged {};
    ASSERT_EQ(::stat(file.c_str(), &unchanged), 0);
    EXPECT_EQ(held.st_ino, unchanged.st_ino);
    // The same value in another kind is a change.
    ASSERT_TRUE(store.SetString("S", "k", "2"));
    EXPECT_EQ(ProfileStore(file).GetString("S", "k"), "2");

    int entries = 0;
    // Only the ini file may be left; a temporary neither renamed nor removed would be a second
    // entry.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ProfileStore, ABatchWritesTheFileOnceAtItsEnd)
{
    const fs::path file = FreshProfile();
    ProfileStore store(file);
    ASSERT_TRUE(store.SetInt("S", "kept", 1));
    const std::string before = ReadAll(file);
    {
        ProfileStore::Batch outer(store);
        {
            ProfileStore::Batch inner(store);
            EXPECT_TRUE(store.SetInt("S", "a", 2));
            EXPECT_TRUE(store.SetString("S", "b", "two"));
        }
        // Runs after the inner batch has ended, so the file comparison below would also notice a
        // write made at that point.
        EXPECT_TRUE(store.Remove("S", "kept"));
        EXPECT_EQ(store.GetInt("S", "a"), 2) << "reads see the batch's values";
        EXPECT_EQ(store.GetInt("S", "kept"), std::nullopt);
        EXPECT_EQ(ReadAll(file), before) << "nothing is written before the outermost batch ends";
    }
    ProfileStore reader(file);
    EXPECT_EQ(reader.GetInt("S", "a"), 2);
    EXPECT_EQ(reader.GetString("S", "b"), "two");
    EXPECT_EQ(reader.GetInt("S", "kept"), std::nullopt);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "the batch's write goes through a temporary that replaced the file";

    // A batch that cannot write says so at its end and keeps the values for the run.
    const fs::path folder = testsupport::FreshFolder("blocked-batch");
    // A plain file where the path needs a folder makes the write fail for any user, root included,
    // which permissions alone would not do.
    WriteAll(folder / "notafolder", "x");
    ProfileStore blocked(folder / "notafolder" / "CalvoraV4.ini");
    ProfileStore::Batch batch(blocked);
    // Inside a batch nothing is written yet, so the set succeeds and the failure comes out at End.
    EXPECT_TRUE(blocked.SetInt("S", "k", 3));
    EXPECT_FALSE(batch.End());
    EXPECT_EQ(blocked.GetInt("S", "k"), 3);
    EXPECT_TRUE(ProfileStore::Batch(store).End()) << "an empty batch writes nothing and answers true";
}

TEST(ProfileStore, AFailedWriteAnswersFalseAndKeepsTheValueForTheRun)
{
    const fs::path folder = testsupport::FreshFolder("blocked");
    WriteAll(folder / "notafolder", "x");
    ProfileStore store(folder / "notafolder" / "CalvoraV4.ini");
    EXPECT_FALSE(store.SetInt("S", "k", 3));
    EXPECT_EQ(store.GetInt("S", "k"), 3);
    EXPECT_FALSE(store.SetInt("S", "k", 3)) << "a value held only in memory is written again, and fails again";
    EXPECT_EQ(ReadAll(folder / "notafolder"), "x");
}

TEST(ProfileStore, SeesWhatAnotherProgramWrote)
{
    const fs::path file = FreshProfile();
    // Both stores open before the file exists, so each can learn the other's value only by reading
    // the file again.
    ProfileStore first(file);
    ProfileStore second(file);
    ASSERT_TRUE(first.SetInt("S", "a", 1));
    EXPECT_EQ(second.GetInt("S", "a"), 1);
    ASSERT_TRUE(second.SetInt("S", "b", 2));
    EXPECT_EQ(first.GetInt("S", "b"), 2);
    // A write merges into what is on disk rather than replacing it with a stale copy.
    ASSERT_TRUE(first.SetInt("S", "a", 10));
    EXPECT_EQ(ProfileStore(file).GetInt("S", "b"), 2);
    EXPECT_EQ(ProfileStore(file).GetInt("S", "a"), 10);
}

TEST(ProfileStore, WritesThroughALinkToItsTarget)
{
    const fs::path folder = testsupport::FreshFolder("linked");
    const fs::path target = folder / "real.ini";
    WriteAll(target, "[S]\nk=1\n");
    fs::create_symlink(target, folder / "CalvoraV4.ini");
    ProfileStore store(folder / "CalvoraV4.ini");
    // A rename onto the link itself would put a plain file in its place and leave the target with
    // k=1, so the store has to follow the link first.
    ASSERT_TRUE(store.SetInt("S", "k", 2));
    EXPECT_TRUE(fs::is_symlink(folder / "CalvoraV4.ini"));
    EXPECT_EQ(ProfileStore(target).GetInt("S", "k"), 2);
}

// CALVORA_PROFILE names the whole file and comes first; then XDG_CONFIG_HOME, then HOME with
// .config, the last two followed by Korvane/CalvoraV4.ini. The guards given nullptr live to the
// end of the test, since a variable still set would win over the next one. With none left the path
// is empty.
TEST(ProfileStore, DefaultPathFollowsTheEnvironment)
{
    {
        testsupport::ScopedEnv profile("CALVORA_PROFILE", "/somewhere/p.ini");
        EXPECT_EQ(ProfileStore::DefaultPath(), fs::path("/somewhere/p.ini"));
    }
    testsupport::ScopedEnv profile("CALVORA_PROFILE", nullptr);
    {
        testsupport::ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(ProfileStore::DefaultPath(), fs::path("/cfg/Korvane/CalvoraV4.ini"));
    }
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    {
        testsupport::ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(ProfileStore::DefaultPath(), fs::path("/home/u/.config/Korvane/CalvoraV4.ini"));
    }
    testsupport::ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(ProfileStore::DefaultPath(), fs::path());
}
