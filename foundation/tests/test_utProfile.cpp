/*
 * Exercises the typed profile getters and setters against a real file: round trips, defaults,
 * reads of one kind as another, and presence checks. The setters and getters share one
 * program-wide store, so the fixture gives each test a fresh profile; without it a key meant to be
 * missing could be left over from another test. The fixture keeps the file's path, which lets a
 * test read the stored form through a second store.
 */
#include "foundation/settings/utProfile.h"

#include <gtest/gtest.h>

#include "platform/ProfileStore.h"
#include "testsupport/FreshProfile.h"

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override { m_file = testsupport::UseFreshProfile(); }
    // The profile as the next run of the program reads it.
    ProfileStore Reread() const { return ProfileStore(m_file); }
    // Serves Reread and also lets a test point the program's store at the same file again.
    std::filesystem::path m_file;
};

} // namespace

TEST_F(Profile, EveryTypeRoundTripsThroughTheFile)
{
    // Starts with a zero byte and has bytes above 0x7f, so handling the data as text or as signed
    // values would show.
    const uint8_t bytes[] = {0x00, 0x14, 0x1f, 0xe0, 0x4f, 0xd0, 0x20, 0xea, 0xff};
    ProfileSetInt("S", "Int", -42);
    ProfileSetBool("S", "On", true);
    ProfileSetBool("S", "Off", false);
    ProfileSetString("S", "Text", "a \"path\"\\with\nlines");
    ProfileSetDouble("S", "Double", 0.5);
    ProfileSetDouble("S", "Small", 0.0003937007874);
    ProfileSetDouble("S", "Negative", -1234.5678901234);
    ASSERT_TRUE(ProfileSetBinary("uiLocalClipartBrowser", "SelectedPath", bytes, sizeof bytes));

    ProfileStore::Program().SetPath(m_file); // forget the cache: read what the file holds
    // Each default passed here differs from the stored value, so a getter that fell back to its
    // default would fail.
    EXPECT_EQ(ProfileGetInt("S", "Int", 0), -42);
    EXPECT_TRUE(ProfileGetBool("S", "On", false));
    EXPECT_FALSE(ProfileGetBool("S", "Off", true));
    EXPECT_EQ(ProfileGetString("S", "Text", ""), "a \"path\"\\with\nlines");
    EXPECT_EQ(ProfileGetDouble("S", "Double", 9), 0.5);
    EXPECT_EQ(ProfileGetDouble("S", "Small", 9), 0.0003937008); // ten decimals kept
    // This number has exactly ten decimals, so the stored text loses nothing and an exact
    // comparison holds.
    EXPECT_EQ(ProfileGetDouble("S", "Negative", 9), -1234.5678901234);
    EXPECT_EQ(ProfileGetBinary("uiLocalClipartBrowser", "SelectedPath"),
              std::vector<uint8_t>(bytes, bytes + sizeof bytes));

    // Stored forms: booleans as the integers 1 and 0, doubles as "%1.10f" text.
    ProfileStore file = Reread();
    EXPECT_EQ(file.GetInt("S", "On"), 1);
    EXPECT_EQ(file.GetInt("S", "Off"), 0);
    EXPECT_EQ(file.GetString("S", "Double"), "0.5000000000");
    EXPECT_EQ(file.GetString("S", "Small"), "0.0003937008");
}

TEST_F(Profile, MissingValuesAndOtherKindsGiveTheDefault)
{
    ProfileSetString("S", "Text", "12");
    ProfileSetInt("S", "Int", 3);
    EXPECT_EQ(ProfileGetInt("S", "Missing", 17), 17);
    // The text "12" does not read as an integer, whereas the integer 3 does read as the text "3"
    // below.
    EXPECT_EQ(ProfileGetInt("S", "Text", 17), 17);
    EXPECT_TRUE(ProfileGetBool("S", "Missing", true));
    EXPECT_FALSE(ProfileGetBool("S", "Missing", false));
    EXPECT_EQ(ProfileGetString("S", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ProfileGetString("S", "Int", "dflt"), "3");
    EXPECT_EQ(ProfileGetBinary("S", "Missing"), std::nullopt);
    EXPECT_EQ(ProfileGetBinary("NoSuchSubKey", "SelectedPath"), std::nullopt);
    ProfileSetInt("S", "Two", 2);
    // Any stored integer but 0 should read as true; 2 stands for those the bool setter does not
    // write.
    EXPECT_TRUE(ProfileGetBool("S", "Two", false));
}

TEST_F(Profile, GetDoubleReadsTheNumberAtTheStartOfTheText)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not fit: "12abc" gives 12 and "1,5" gives 1. Text without a number at its start, and results
    // that are not finite, such as "1e999", give the default.
    struct Case {
        const char* stored; // null: no value
        double expected;
    } cases[] = {
        {nullptr, 1e-7}, // the default exactly, not rounded to six decimals
        {"", 1e-7},      {"0.5000000000", 0.5}, {"  2.25", 2.25}, {"-3", -3},    {"+4.5", 4.5}, {"12abc", 12},
        {"1,5", 1},      {"abc", 1e-7},         {"-", 1e-7},      {"nan", 1e-7}, {"inf", 1e-7}, {"1e999", 1e-7},
    };
    // The case without a value has to come first, because no later step removes the key again.
    for (const Case& c : cases) {
        if (c.stored)
            ProfileSetString("S", "D", c.stored);
        EXPECT_EQ(ProfileGetDouble("S", "D", 1e-7), c.expected) << (c.stored ? c.stored : "(missing)");
    }
    ProfileSetInt("S", "I", 7); // an integer reads as its digits
    EXPECT_EQ(ProfileGetDouble("S", "I", 0), 7.0);
}

TEST_F(Profile, HasTellsStoredValuesEvenWhenTheyEqualTheProbe)
{
    EXPECT_FALSE(ProfileHasInt("S", "I"));
    EXPECT_FALSE(ProfileHasString("S", "T"));
    // A presence check that read with a probe default and compared the result would call a stored
    // value equal to that probe missing.
    ProfileSetInt("S", "I", -123245);
    ProfileSetString("S", "T", "dummy string to check");
    EXPECT_TRUE(ProfileHasInt("S", "I"));
    EXPECT_TRUE(ProfileHasString("S", "T"));
    EXPECT_FALSE(ProfileHasInt("S", "T"));
    EXPECT_TRUE(ProfileHasString("S", "I"));
}
