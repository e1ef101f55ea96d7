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
    EXPECT_EQ(mcLoadStringByKey("IDS_NO_SUCH_KEY_ANYWHERE"), "");
}

TEST(KeyedTexts, OnlyTheIntegerPlaceholderIsFilled)
{
    struct Case {
        const char* format;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {"Layer %d", 7, "Layer 7"},        {"%d of %d", -3, "-3 of -3"},
        {"100%% at %d", 2, "100% at 2"},   {"%s and %x stay", 1, "%s and %x stay"},
        {"ends with %", 1, "ends with %"}, {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTextInt(c.format, c.value), c.text) << c.format;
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
        ASSERT_NE(tab2, std::string::npos) << line;
        keyed.emplace_back(static_cast<unsigned>(std::stoul(line.substr(0, tab1))),
                           line.substr(tab1 + 1, tab2 - tab1 - 1));
    }
    ASSERT_FALSE(keyed.empty());

    SetStringTable({}); // the program's own texts only
    std::vector<std::string> own;
    for (const auto& [id, key] : keyed) {
        EXPECT_EQ(mcStringIdOfKey(key), id) << key;
        own.push_back(mcLoadStringByKey(key));
        EXPECT_FALSE(own.back().empty()) << key << " is no key the program carries";
    }
    std::string error;
    ASSERT_TRUE(LoadStringTableFile(file, &error)) << error;
    for (size_t i = 0; i < keyed.size(); ++i) {
        EXPECT_EQ(LoadStringId(keyed[i].first), own[i]) << keyed[i].second;
        EXPECT_EQ(mcLoadStringByKey(keyed[i].second), own[i]) << keyed[i].second;
    }
    SetStringTable({});
}
