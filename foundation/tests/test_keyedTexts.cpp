/*
 * Checks the texts looked up by key: the built-in English ones, their numeric ids, the filling of
 * %d, and how a table installed with SetStringTable wins over them. That table is state shared
 * between calls and tests, so the order of installing and looking up matters. The last test reads
 * the built-in texts under an empty table, then loads the shipped file and compares the two.
 */
#include "foundation/text/mcKeyedTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/utStringTable.h"

TEST(KeyedTexts, KnownKeysFallBackToTheirEnglishText)
{
    EXPECT_EQ(mcLoadStringByKey("IDS_NEW_LAYER_TEMPLATE"), "Layer %d");
    EXPECT_EQ(mcLoadStringByKey("IDS_TOOLPATH_PREVIEW_LAYER_NAME"), "Toolpath Previews");
    EXPECT_EQ(mcLoadStringByKey("IDS_NO_SUCH_KEY_ANYWHERE"), "Unknown string!");
}

TEST(KeyedTexts, KeysCompareExactlyAndKeepTheirTextsAsWritten)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // The texts are matched character by character, with their trailing blanks, final newline and
    // open bracket, so tidying one here breaks the match. Another case or a trailing space makes a
    // key unknown.
    const Case cases[] = {
        {"IDS_UNITS_MM", "mm"},
        {"ids_units_mm", "Unknown string!"},
        {"IDS_UNITS_MM ", "Unknown string!"},
        {"", "Unknown string!"},
        {"IDS_CONICAL_ENGRAVING_NAME", "Tapered Ball Nose - %s Deg Tip %s, %s %s "},
        {"IDS_RADIUSED_END_MILL_NAME", "Radiused End Mill - Tip %s, %s%s Dia "},
        {"IDS_CALCULATING", "Calculating"},
        {"IDS_ERROR_SORTING_CONTOURS", "Error occured while sorting contours - check for overlaps"},
        {"IDS_INVALID_TOOL_STEPOVER", "Stepover must be greater than zero and less than 50% of the tool diameter\n"},
        {"IDS_DRILL_BANK_NAME", "Drill Bank ( %d x %d Dim %s%s Pitch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mcLoadStringByKey(c.key), c.text) << c.key;
    const std::string aborting = mcLoadStringByKey("IDS_TOO_MANY_GEOMETRY_ERRORS");
    // "<br>" is four characters long, so the line break after it starts at +4. If neither text
    // were found the sides would still differ, since adding 4 to npos wraps round to 3.
    EXPECT_EQ(aborting.find("\r\nErrors were detected"), aborting.find("<br>\r\n") + 4);
    EXPECT_NE(FormatTextInt(aborting, 12).find("(12 errors were fixed"), std::string::npos);
}

TEST(KeyedTexts, KeysCarryTheirStringIds)
{
    struct Case {
        const char* key;
        unsigned id;
    };
    // A key that is not known has the id 0.
    const Case cases[] = {
        {"IDS_ERROR_SORTING_CONTOURS", 103},
        {"IDS_CALCULATING", 116},
        {"IDS_PROCESS_ERROR", 212},
        {"IDS_INVALID_TOOL_STEPOVER", 253},
        {"IDS_INVALID_TOOL_CLEARANCE_STEPOVER", 288},
        {"IDS_TOO_MANY_GEOMETRY_ERRORS", 721},
        {"IDS_DRILL_BANK_NAME", 997},
        {"IDS_NO_SUCH_KEY_ANYWHERE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mcStringIdOfKey(c.key), c.id) << c.key;
}

TEST(KeyedTexts, OnlyTheIntegerPlaceholderIsFilled)
{
    struct Case {
        const char* format;
        int value;
        const char* text;
    };
    // Each %d takes the same value and %% becomes a single percent sign; other placeholders and a
    // lone % at the end stay as they are.
    const Case cases[] = {
        {"Layer %d", 7, "Layer 7"},        {"%d of %d", -3, "-3 of -3"},
        {"100%% at %d", 2, "100% at 2"},   {"%s and %x stay", 1, "%s and %x stay"},
        {"ends with %", 1, "ends with %"}, {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTextInt(c.format, c.value), c.text) << c.format;
}

TEST(KeyedTexts, ALanguageTableTextWinsOverTheEnglishOne)
{
    SetStringTable({{125, "millimetres"}, {116, ""}});
    EXPECT_EQ(mcLoadStringByKey("IDS_UNITS_MM"), "millimetres");
    EXPECT_EQ(LoadResourceText(125, "mm"), "millimetres");
    // An empty translation falls back to the program's own text.
    EXPECT_EQ(mcLoadStringByKey("IDS_CALCULATING"), "Calculating");
    // Id 126 is not in the table: one call gives an empty text, the other the fallback passed to
    // it.
    EXPECT_EQ(LoadResourceTextOrEmpty(126), "");
    EXPECT_EQ(LoadResourceText(126, "inches"), "inches");
}

// The string table shipped beside the program reads, and each of its texts is the one the program
// carries for that key, so that a build without the file and one with it say the same.
TEST(KeyedTexts, TheShippedEnglishTableHoldsTheProgramsOwnTexts)
{
    const std::filesystem::path file =
        std::filesystem::path(CALVORA_TESTDATA) / ".." / "resources" / "strings" / "ENU.tsv";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::vector<std::pair<unsigned, std::string>> keyed;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        // Covers both tabs: when the first is missing, tab1 + 1 wraps to 0 and the second search
        // finds nothing either.
        ASSERT_NE(tab2, std::string::npos) << line;
        // The key lies between the tabs: in "7\tAB\tx" they are at 1 and 4, which gives two
        // characters from position 2.
        keyed.emplace_back(static_cast<unsigned>(std::stoul(line.substr(0, tab1))),
                           line.substr(tab1 + 1, tab2 - tab1 - 1));
    }
    // Without entries the loops below would pass having compared nothing.
    ASSERT_FALSE(keyed.empty());

    // This has to come before the file is loaded, or the file's texts would be compared with
    // themselves.
    SetStringTable({}); // the program's own texts only
    std::vector<std::string> own;
    for (const auto& [id, key] : keyed) {
        if (key.empty()) { // a text shown by id alone has no built-in English to match
            // A placeholder that keeps own in step with keyed, as the second loop uses one index
            // for both.
            own.push_back(std::string());
            continue;
        }
        EXPECT_EQ(mcStringIdOfKey(key), id) << key;
        own.push_back(mcLoadStringByKey(key));
        EXPECT_FALSE(own.back().empty()) << key << " is no key the program carries";
    }
    std::string error;
    ASSERT_TRUE(LoadStringTableFile(file, &error)) << error;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (keyed[i].second.empty()) {
            EXPECT_FALSE(LoadStringId(keyed[i].first).empty()) << keyed[i].first;
            continue;
        }
        EXPECT_EQ(LoadStringId(keyed[i].first), own[i]) << keyed[i].second;
        EXPECT_EQ(mcLoadStringByKey(keyed[i].second), own[i]) << keyed[i].second;
    }
    // Leaves no shipped texts behind for tests that run later in the same process.
    SetStringTable({});
}
