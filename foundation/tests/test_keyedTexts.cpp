#include "foundation/text/mcKeyedTexts.h"

#include <gtest/gtest.h>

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
