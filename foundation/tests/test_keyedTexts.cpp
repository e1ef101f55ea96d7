#include "foundation/text/mcKeyedTexts.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(aborting.find("\r\nErrors were detected"), aborting.find("<br>\r\n") + 4);
    EXPECT_NE(FormatTextInt(aborting, 12).find("(12 errors were fixed"), std::string::npos);
}

TEST(KeyedTexts, KeysCarryTheirStringIds)
{
    struct Case {
        const char* key;
        unsigned id;
    };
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
    EXPECT_EQ(LoadResourceTextOrEmpty(126), "");
    EXPECT_EQ(LoadResourceText(126, "inches"), "inches");
    SetStringTable({});
}
