/*
 * Checks that one list of settings rows serves both saving and loading. A struct names its keys in
 * a static WalkSettings template, and the walk passed in decides whether each row writes the field
 * to the profile or reads it back. The tests start from a fresh profile, fill it through a save
 * walk or the ProfileSet functions, then compare the file's text or the loaded fields.
 */
#include "foundation/settings/utSettingsWalk.h"

#include <fstream>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "foundation/settings/utProfile.h"
#include "platform/ProfileStore.h"
#include "testsupport/FreshProfile.h"

namespace {

// A small form's settings, walked as a form walks its own.
struct Settings {
    bool square = true;
    int count = 4;
    double depth = 2.5;
    double allowance = 0.25;
    double tolerance = 0.1;
    std::string name = "Layer";
    int shown = 0;

    // Self is deduced as const Settings from Save and as plain Settings from Load, so a single
    // list of rows binds to read-only fields when saving and to writable ones when loading. The
    // order of the rows is the order of the keys in the file.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk)
    {
        walk.Bool("Square", self.square);
        // The default 6 differs from the field's initial 4, so a load from an empty profile shows
        // which of the two was used.
        walk.Int("Count", self.count, 6);
        walk.Double("Depth", self.depth, {.def = 1.0});
        walk.Double("Allowance", self.allowance, {.use = utKeyUse::WriteOnly});
        // The check applies to what is loaded: a stored "-0.5" is a number but is refused, and the
        // field stays at 0.1.
        walk.Double("Tolerance", self.tolerance, {.valid = utPositive});
        walk.String("Name", self.name, "Dims");
        walk.Int("Shown", self.shown, {.use = utKeyUse::ReadOnly});
    }
    void Load(std::string_view section)
    {
        utSettingsLoad walk(section);
        WalkSettings(*this, walk);
    }
    bool Save(std::string_view section) const
    {
        utSettingsSave walk(section);
        WalkSettings(*this, walk);
        return walk.Written();
    }
};

// A float field, as the toolpath heights keep their home position.
struct Home {
    float x = 0.5f;
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk) { walk.Float("HomeX", self.x); }
};

std::string FileText(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class SettingsWalk : public ::testing::Test {
protected:
    void SetUp() override { m_file = testsupport::UseFreshProfile(); }
    std::filesystem::path m_file;
};

} // namespace

TEST_F(SettingsWalk, SavingWritesTheRowsInOrderWithTheirStoredKinds)
{
    Settings settings;
    settings.square = false;
    settings.depth = 0.125;
    settings.shown = 3;
    ASSERT_TRUE(settings.Save("Walked"));
    // Booleans as 1 and 0, doubles as ten-decimal text, in the order of the rows; the read-only
    // key is not written.
    const std::string text = FileText(m_file);
    // The comparison runs from the section header to the end of the file, so a stray Shown row
    // after Name would fail it too. If the section is missing, substr throws and the test fails.
    EXPECT_EQ(text.substr(text.find("[Walked]")),
              "[Walked]\nSquare=0\nCount=4\nDepth=\"0.1250000000\"\nAllowance=\"0.2500000000\"\n"
              "Tolerance=\"0.1000000000\"\nName=\"Layer\"\n");
}

TEST_F(SettingsWalk, LoadingReadsEachRowOrItsDefault)
{
    // Nothing stored: the row's default, or the field's own value where the row gives none.
    Settings fresh;
    fresh.Load("Walked");
    EXPECT_TRUE(fresh.square);
    EXPECT_EQ(fresh.count, 6);
    EXPECT_EQ(fresh.depth, 1.0);
    EXPECT_EQ(fresh.name, "Dims");

    ProfileSetInt("Walked", "Square", 0);
    ProfileSetInt("Walked", "Count", 9);
    ProfileSetDouble("Walked", "Depth", 3.75);
    ProfileSetDouble("Walked", "Allowance", 7.0);
    ProfileSetString("Walked", "Name", "Mine");
    ProfileSetInt("Walked", "Shown", 2);
    ProfileStore::Program().SetPath(m_file); // read what the file holds
    // A new object, so that nothing from the first load can pass for a stored value.
    Settings stored;
    stored.Load("Walked");
    EXPECT_FALSE(stored.square);
    EXPECT_EQ(stored.count, 9);
    EXPECT_EQ(stored.depth, 3.75);
    EXPECT_EQ(stored.allowance, 0.25) << "a write-only key is never read";
    EXPECT_EQ(stored.name, "Mine");
    EXPECT_EQ(stored.shown, 2);
}

TEST_F(SettingsWalk, ValuesOfAnotherKindOrRefusedReadAsTheDefault)
{
    struct Case {
        const char* key;
        const char* stored; // stored as text
    };
    const Case cases[] = {{"Count", "many"}, {"Depth", "deep"}, {"Tolerance", "-0.5"}, {"Tolerance", "0"}};
    for (const Case& c : cases) {
        // Each case needs an empty profile, or the key stored by the case before would still be
        // there.
        testsupport::UseFreshProfile();
        ProfileSetString("Walked", c.key, c.stored);
        Settings settings;
        settings.Load("Walked");
        EXPECT_EQ(settings.count, 6) << c.key << "=" << c.stored;
        EXPECT_EQ(settings.depth, 1.0) << c.key << "=" << c.stored;
        EXPECT_EQ(settings.tolerance, 0.1) << c.key << "=" << c.stored;
    }
    // A refused value leaves what the user stored in the profile.
    EXPECT_EQ(ProfileGetString("Walked", "Tolerance", ""), "0");
}

TEST_F(SettingsWalk, AFloatFieldIsStoredAsADoubleAndReadBackNarrowed)
{
    Home home;
    // 12.75 is exact in binary, so neither the ten-decimal text nor the narrowing to float changes
    // it.
    home.x = 12.75f;
    utSettingsSave save("Floats");
    Home::WalkSettings(std::as_const(home), save);
    ASSERT_TRUE(save.Written());
    const std::string text = FileText(m_file);
    EXPECT_NE(text.find("HomeX=\"12.7500000000\""), std::string::npos) << text;

    ProfileStore::Program().SetPath(m_file);
    Home read;
    utSettingsLoad load("Floats");
    Home::WalkSettings(read, load);
    EXPECT_EQ(read.x, 12.75f);

    // Missing, or of another kind: the field keeps its own value.
    ProfileSetString("Floats", "HomeX", "far");
    Home refused;
    // The same load walk is used again after HomeX was overwritten. Getting 0.5 rather than 12.75
    // requires the row to look up the key when it is walked.
    Home::WalkSettings(refused, load);
    EXPECT_EQ(refused.x, 0.5f);
}
