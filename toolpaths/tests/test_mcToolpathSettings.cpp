#include "toolpaths/mcToolpathSettings.h"

#include <gtest/gtest.h>

#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"

namespace {

// A fresh profile and nothing of the settings cached, before and after.
class ToolpathSettings : public ::testing::Test {
protected:
    ToolpathSettings() { mcToolpathSettings::ForgetLoadedSettings(); }
    ~ToolpathSettings() override { mcToolpathSettings::ForgetLoadedSettings(); }
    testsupport::ScopedSettings m_settings;
};

TEST_F(ToolpathSettings, StoredTimeValuesAreRepairedOnLoad)
{
    struct Case {
        double rate;
        int units;
        double scale;
        double expectRate;
        int expectUnits;
        double expectScale;
    };
    const Case cases[] = {
        {-1.0, 7, 0.5, 100.0, 0, 1.0},    {0.0, 5, 1.0, 0.0, 5, 1.0},   {250.0, -1, 3.5, 250.0, 0, 3.5},
        {-0.001, 6, 0.99, 100.0, 0, 1.0}, {12.5, 0, 2.0, 12.5, 0, 2.0},
    };
    for (const Case& c : cases) {
        ProfileSetDouble(mcToolpathSettings::kTimeSection, "RapidRate", c.rate);
        ProfileSetInt(mcToolpathSettings::kTimeSection, "RapidUnits", c.units);
        ProfileSetDouble(mcToolpathSettings::kTimeSection, "ScaleFactor", c.scale);
        mcToolpathSettings::ForgetLoadedSettings();
        EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), c.expectUnits) << c.units;
        EXPECT_EQ(mcToolpathSettings::GetRapidRate(), c.expectRate) << c.rate;
        EXPECT_EQ(mcToolpathSettings::GetScaleFactor(), c.expectScale) << c.scale;
    }
}

TEST_F(ToolpathSettings, TimeValuesDefaultAndAreWrittenOnlyWhenSaved)
{
    EXPECT_EQ(mcToolpathSettings::GetRapidRate(), 100.0);
    EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), 0);
    EXPECT_EQ(mcToolpathSettings::GetScaleFactor(), 2.0);

    mcToolpathSettings::SetRapidRate(-5.0);
    mcToolpathSettings::SetRapidUnits(9);
    mcToolpathSettings::SetScaleFactor(0.25);
    EXPECT_EQ(mcToolpathSettings::GetRapidRate(), 100.0);
    EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), 0);
    EXPECT_EQ(mcToolpathSettings::GetScaleFactor(), 1.0);

    mcToolpathSettings::SetRapidRate(3000.0);
    mcToolpathSettings::SetRapidUnits(1);
    mcToolpathSettings::SetScaleFactor(1.5);
    EXPECT_FALSE(ProfileHasString(mcToolpathSettings::kTimeSection, "RapidRate"));
    mcToolpathSettings::SaveTimeSettings();
    mcToolpathSettings::ForgetLoadedSettings();
    EXPECT_EQ(mcToolpathSettings::GetRapidRate(), 3000.0);
    EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), 1);
    EXPECT_EQ(mcToolpathSettings::GetScaleFactor(), 1.5);
}

TEST_F(ToolpathSettings, TolerancesAreHeldInInchesWithinTheirRange)
{
    // 1 mm is 0.0394 inch, above the limit: kept at the limit, and the answer says so.
    EXPECT_FALSE(mcToolpathSettings::SetDefaultTolerance(1.0, true, true, 1));
    EXPECT_EQ(mcToolpathSettings::GetDefaultTolerance(false, 1), 0.02);
    EXPECT_EQ(ProfileGetDouble(mcToolpathSettings::kToleranceSection, "DefaultInchTolerance2d", 0.0), 0.02);
    // The other kinds are untouched, and an unknown kind always answers 0.01 mm.
    EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(true, 0), 0.01, 1e-12);
    EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(true, 5), 0.01, 1e-12);
    EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(false, -1), 0.00039370078740000005, 1e-18);

    EXPECT_TRUE(mcToolpathSettings::SetDefaultTolerance(0.05, true, false, 2));
    EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(true, 2), 0.05, 1e-12);
    EXPECT_FALSE(ProfileHasString(mcToolpathSettings::kToleranceSection, "DefaultInchToleranceChamfrel"));
    EXPECT_FALSE(mcToolpathSettings::SetDefaultTolerance(0.00001, false, true, 0));
    EXPECT_EQ(mcToolpathSettings::GetDefaultTolerance(false, 0), 0.00004);
    EXPECT_FALSE(mcToolpathSettings::SetDefaultTolerance(0.001, false, true, 3));

    // Stored values out of range are clamped when read.
    ProfileSetDouble(mcToolpathSettings::kToleranceSection, "DefaultInchTolerance3d", 0.5);
    mcToolpathSettings::ForgetLoadedSettings();
    EXPECT_EQ(mcToolpathSettings::GetDefaultTolerance(false, 0), 0.02);
    EXPECT_EQ(mcToolpathSettings::GetDefaultTolerance(false, 1), 0.02);

    // Read back from the profile's ten decimals of an inch.
    mcToolpathSettings::ResetDefaultTolerances();
    mcToolpathSettings::ForgetLoadedSettings();
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_NEAR(mcToolpathSettings::GetDefaultTolerance(true, kind), 0.01, 1e-9) << kind;
}

TEST_F(ToolpathSettings, NonStandardToleranceIsMoreThanOnePercentOff)
{
    struct Case {
        double value;
        bool inMM;
        bool nonStandard;
    };
    const Case cases[] = {
        {0.01, true, false},  {0.0100999, true, false},  {0.0101001, true, true},
        {0.0098, true, true}, {0.0003937, false, false}, {0.001, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mcToolpathSettings::IsNonStandardTolerance(c.value, c.inMM), c.nonStandard) << c.value;
}

} // namespace
