/*
 * Checks the program's stored preferences as they pass through start-up, setters and reset,
 * comparing what the getters return with what the profile file holds. A table with one row per
 * preference drives the common cases, and separate tests cover range limits, values that depend on
 * the job's units, and hooks that pass changes on. The fixture starts each test in a millimetre
 * job with settings of its own; tests that need inches switch the units themselves.
 */
#include "foundation/settings/AppDefaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "foundation/settings/utProfile.h"
#include "platform/ProfileStore.h"
#include "testsupport/AppScopes.h"

namespace {

// Every preference: its key, the value at program start, the value after a reset (none: the
// reset leaves it alone), its getter and setter as ints, a value that is not the default, and
// whether start-up writes it back.
struct Row {
    const char* key;
    int start;
    std::optional<int> reset;
    int (*get)();
    // Null for the two preferences that are only read here; the tests must check it before
    // calling.
    void (*set)(int);
    int other;
    bool writtenBack;
};

// Pasting the name onto Get and Set also works for names that begin with a digit, such as
// 3dViewDrawOrigin, since the result is a valid identifier. The lambdas capture nothing, so they
// convert to the plain function pointers of Row.
#define FLAG(Name) [] { return static_cast<int>(Get##Name()); }, [](int v) { Set##Name(v != 0); }
#define COLOUR(Name) [] { return static_cast<int>(Get##Name()); }, [](int v) { Set##Name(static_cast<uint32_t>(v)); }

// The value in other must come back unchanged. That is why the timeout uses 120 and the thread
// count 4, both inside the limits checked by the range tests below.
const Row kRows[] = {
    {"ShowKinectUI", 0, std::nullopt, [] { return static_cast<int>(GetShowKinectUI()); }, nullptr, 1, false},
    {"RecalcFeedratesWhenChangeUnits", 1, 1, [] { return static_cast<int>(GetRecalcFeedratesWhenChangeUnits()); },
     nullptr, 0, false},
    {"WindowPreserveTabLayout", 0, 0, FLAG(WindowPreserveTabLayout), 1, false},
    {"WindowPreserveDialogLayout", 0, 0, FLAG(WindowPreserveDialogLayout), 1, false},
    {"WindowPreserveViewLayout", 0, 0, FLAG(WindowPreserveViewLayout), 1, false},
    {"WindowShowSplashScreen", 1, 1, FLAG(WindowShowSplashScreen), 0, false},
    {"SwapTo3dWhenCalcToolpath", 1, 1, FLAG(SwapTo3dWhenCalcToolpath), 0, false},
    {"Create2dToolpathPreviews", 1, 1, FLAG(Create2dToolpathPreviews), 0, false},
    {"2dToolpathPreviewSolidColour", 0xFFC8C8, 0xFFC8C8, COLOUR(2dToolpathPreviewSolidColour), 0x102030, false},
    {"ToolpathOpsVisibleWithPreview", 0, 0, FLAG(ToolpathOpsVisibleWithPreview), 1, false},
    {"ToolpathGeometryFixingTimeout", 60, 60, [] { return GetToolpathGeometryFixingTimeout(); },
     [](int v) { SetToolpathGeometryFixingTimeout(v); }, 120, false},
    {"SelectSheetsWhenEditToolpaths", 1, 1, FLAG(SelectSheetsWhenEditToolpaths), 0, false},
    {"ProcessUserScripts", 1, 1, FLAG(ProcessUserScripts), 0, false},
    {"ShowAlignmentTools", 0, std::nullopt, FLAG(ShowAlignmentTools), 1, false},
    {"3dViewUseShadedBackground", 1, 1, FLAG(3dViewUseShadedBackground), 0, true},
    {"3dViewTopShadedBackgroundColour", 0xFAB4B4, 0xFAB4B4, COLOUR(3dViewTopShadedBackgroundColour), 0x010203, true},
    {"3dViewBottomShadedBackgroundColour", 0xFAE2E2, 0xFAE2E2, COLOUR(3dViewBottomShadedBackgroundColour), 0x040506,
     true},
    {"3dViewDrawOrigin", 0, 0, FLAG(3dViewDrawOrigin), 1, true},
    {"UseTabletDriver", 1, 1, FLAG(UseTabletDriver), 0, true},
    {"PrintShadedBackground", 0, std::nullopt, FLAG(PrintShadedBackground), 1, false},
    {"WorkerThreads", 0, std::nullopt, [] { return GetWorkerThreadCount(); }, [](int v) { SetWorkerThreadCount(v); }, 4,
     false},
    {"PictureMemoryBudget", 1024, std::nullopt, [] { return GetPictureMemoryBudget(); },
     [](int v) { SetPictureMemoryBudget(v); }, 64, false},
};

#undef FLAG
#undef COLOUR

class AppDefaultsTest : public ::testing::Test {
protected:
    testsupport::ScopedSettings m_settings;
    testsupport::ScopedUnits m_units{true};
    // Looks in the file through a store of its own instead of a preference getter, so a value that
    // is merely cached does not count as written. No value means that the key is absent.
    std::optional<int> Stored(const char* key) const { return ProfileStore(m_file).GetInt(kAppDefaultsSection, key); }
    std::optional<std::string> StoredText(const char* key) const
    {
        return ProfileStore(m_file).GetString(kAppDefaultsSection, key);
    }
    // Declared after m_settings because it is initialised from it. It is not const, as a test that
    // moves to a fresh profile must point it at the new file.
    std::filesystem::path m_file = m_settings.File();
};

} // namespace

TEST_F(AppDefaultsTest, StartUpOnAnEmptyProfileGivesTheDefaultsAndWritesBackTheViewValues)
{
    LoadAppDefaults();
    for (const Row& row : kRows) {
        EXPECT_EQ(row.get(), row.start) << row.key;
        // The view rows and the tablet driver are expected in the file after start-up; every other
        // row must leave no key behind.
        EXPECT_EQ(Stored(row.key), row.writtenBack ? std::optional<int>(row.start) : std::nullopt) << row.key;
    }
    // The job is in millimetres, so start-up writes only the millimetre distance, as text with ten
    // decimals.
    EXPECT_EQ(StoredText("FixedNudgeDistanceInMM"), "0.1000000000");
    EXPECT_EQ(StoredText("FixedNudgeDistanceInInches"), std::nullopt);
}

TEST_F(AppDefaultsTest, StartUpReadsStoredValues)
{
    // Written straight to the profile, which also reaches the two rows without a setter.
    for (const Row& row : kRows)
        ProfileSetInt(kAppDefaultsSection, row.key, row.other);
    LoadAppDefaults();
    for (const Row& row : kRows)
        EXPECT_EQ(row.get(), row.other) << row.key;
}

TEST_F(AppDefaultsTest, StartUpTakesTheCachedValueAsDefaultExceptForOriginAndTablet)
{
    SetShowAlignmentTools(true);
    SetWindowShowSplashScreen(false);
    Set3dViewDrawOrigin(true);
    SetUseTabletDriver(false);
    // The new profile holds none of the four values, so start-up has to fall back. Alignment and
    // splash screen keep what the setters cached, while origin and tablet driver return to their
    // fixed defaults of false and true.
    testsupport::UseFreshProfile();
    LoadAppDefaults();
    EXPECT_TRUE(GetShowAlignmentTools());
    EXPECT_FALSE(GetWindowShowSplashScreen());
    EXPECT_FALSE(Get3dViewDrawOrigin());
    EXPECT_TRUE(GetUseTabletDriver());
}

TEST_F(AppDefaultsTest, SettersStoreAndWriteAtOnce)
{
    for (const Row& row : kRows) {
        if (!row.set)
            continue;
        row.set(row.other);
        EXPECT_EQ(row.get(), row.other) << row.key;
        // Read from the file right after the setter, with no save step between them.
        EXPECT_EQ(Stored(row.key), row.other) << row.key;
    }
}

TEST_F(AppDefaultsTest, ResetKeepsKinectAlignmentAndPrintingAndLeavesTheFeedrateKeyAlone)
{
    for (const Row& row : kRows)
        ProfileSetInt(kAppDefaultsSection, row.key, row.other);
    LoadAppDefaults();
    ResetAppDefaults();
    for (const Row& row : kRows) {
        // A row without a reset value must still give the loaded one. The timeout goes from 120
        // back to 60, for example, but the thread count stays at 4.
        EXPECT_EQ(row.get(), row.reset.value_or(row.other)) << row.key;
        // Cached-only and unchanged values keep what the profile held.
        const bool written = row.reset && row.set;
        // RecalcFeedratesWhenChangeUnits has a reset value but no setter: its getter returns 1
        // again while the profile keeps the 0 stored above.
        EXPECT_EQ(Stored(row.key), written ? *row.reset : row.other) << row.key;
    }
}

TEST_F(AppDefaultsTest, GeometryFixingTimeoutRange)
{
    // The two ends differ: a value below 15 is raised to 15, but one above 600 falls back to the
    // default, so 601 gives 60 and not 600.
    const std::pair<int, int> cases[] = {{10, 15}, {-1, 15}, {15, 15}, {16, 16}, {600, 600}, {601, 60}, {100000, 60}};
    for (auto [given, kept] : cases) {
        SetToolpathGeometryFixingTimeout(given);
        EXPECT_EQ(GetToolpathGeometryFixingTimeout(), kept) << given;
        EXPECT_EQ(Stored("ToolpathGeometryFixingTimeout"), kept) << given;
    }
    // A hand-edited profile gets the same rule at start-up.
    for (auto [given, kept] : cases) {
        ProfileSetInt(kAppDefaultsSection, "ToolpathGeometryFixingTimeout", given);
        LoadAppDefaults();
        EXPECT_EQ(GetToolpathGeometryFixingTimeout(), kept) << given;
    }
}

TEST_F(AppDefaultsTest, WorkerThreadCountRange)
{
    // Here both ends clamp: a negative count becomes 0 and anything above 256 becomes 256.
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {12, 12}, {256, 256}, {257, 256}, {1 << 30, 256}};
    for (auto [given, kept] : cases) {
        SetWorkerThreadCount(given);
        EXPECT_EQ(GetWorkerThreadCount(), kept) << given;
        ProfileSetInt(kAppDefaultsSection, "WorkerThreads", given);
        // The setter has just cached the value expected below. Without this call, a start-up that
        // ignored the profile would pass as well.
        ClearAppDefaultsCache();
        LoadAppDefaults();
        EXPECT_EQ(GetWorkerThreadCount(), kept) << "from the profile: " << given;
    }
}

TEST_F(AppDefaultsTest, DrawOriginIsReadFromTheProfileEachTime)
{
    LoadAppDefaults();
    // Changes the profile behind the setter's back; the getter can only see this by reading the
    // profile again.
    ProfileSetBool(kAppDefaultsSection, "3dViewDrawOrigin", true);
    EXPECT_TRUE(Get3dViewDrawOrigin());
    Set3dViewDrawOrigin(true);
    // With the key gone, the getter falls back to the true cached by the setter. A stored false
    // then takes precedence over that cached value.
    ProfileStore::Program().Remove(kAppDefaultsSection, "3dViewDrawOrigin");
    EXPECT_TRUE(Get3dViewDrawOrigin()); // the cached value is the default
    ProfileSetBool(kAppDefaultsSection, "3dViewDrawOrigin", false);
    EXPECT_FALSE(Get3dViewDrawOrigin());
}

TEST_F(AppDefaultsTest, BackgroundColoursReachTheViewsWorkingCopy)
{
    std::vector<std::pair<bool, uint32_t>> told;
    AppDefaultsServices::Hooks hooks;
    hooks.set3dViewBackgroundColour = [&](bool top, uint32_t colour) { told.emplace_back(top, colour); };
    AppDefaultsServices::Install(hooks);

    Set3dViewTopShadedBackgroundColour(0x111111);
    Set3dViewBottomShadedBackgroundColour(0x222222);
    Set2dToolpathPreviewSolidColour(0x333333);
    // Only the two view backgrounds are passed on, with true marking the top one. The preview
    // colour set last does not reach the hook.
    EXPECT_EQ(told, (std::vector<std::pair<bool, uint32_t>>{{true, 0x111111}, {false, 0x222222}}));

    told.clear();
    ProfileSetInt(kAppDefaultsSection, "3dViewTopShadedBackgroundColour", 0x444444);
    LoadAppDefaults();
    // Start-up passes on both colours, the top one from the changed profile and the bottom one as
    // the setter stored it.
    EXPECT_EQ(told, (std::vector<std::pair<bool, uint32_t>>{{true, 0x444444}, {false, 0x222222}}));

    told.clear();
    ResetAppDefaults();
    EXPECT_EQ(told, (std::vector<std::pair<bool, uint32_t>>{{true, 0xFAB4B4}, {false, 0xFAE2E2}}));
}

TEST_F(AppDefaultsTest, NudgeDistanceByUnits)
{
    std::vector<std::pair<double, bool>> nudges;
    AppDefaultsServices::Hooks hooks;
    hooks.setNudgeDistance = [&](double distance, bool mm) { nudges.emplace_back(distance, mm); };
    AppDefaultsServices::Install(hooks);

    SetFixedNudgeDistance(-0.25);
    // The sign is dropped before storing.
    EXPECT_EQ(StoredText("FixedNudgeDistanceInMM"), "0.2500000000");
    EXPECT_EQ(GetFixedNudgeDistance(), 0.25);

    // Start-up in a millimetre job stores no inch value; an inch job then reads 0.0625.
    m_file = testsupport::UseFreshProfile();
    LoadAppDefaults();
    SetMetric(false);
    // This is the getter's own fallback for a missing inch key, and differs from the 0.125 that
    // start-up stores.
    EXPECT_EQ(GetFixedNudgeDistance(), 0.0625);

    // Start-up in an inch job stores 0.125.
    LoadAppDefaults();
    EXPECT_EQ(StoredText("FixedNudgeDistanceInInches"), "0.1250000000");
    EXPECT_EQ(GetFixedNudgeDistance(), 0.125);

    ResetAppDefaults();
    // The reset distance is 0.5 mm, which is 0.01968503937 inches, rounded to ten decimals in the
    // profile. The getter returns the rounded number, while the hook is given the longer one.
    EXPECT_EQ(StoredText("FixedNudgeDistanceInInches"), "0.0196850394");
    EXPECT_EQ(GetFixedNudgeDistance(), 0.0196850394);
    SetMetric(true);
    ResetAppDefaults();
    EXPECT_EQ(GetFixedNudgeDistance(), 0.5);

    // In order: the setter, start-up in millimetres, start-up in inches, reset in inches and reset
    // in millimetres. The getter calls between them add nothing. The second entry is 0.1 because
    // the 0.25 set earlier does not survive the change of profile.
    const std::vector<std::pair<double, bool>> expected = {
        {0.25, true}, {0.1, true}, {0.125, false}, {0.01968503937, false}, {0.5, true}};
    EXPECT_EQ(nudges, expected);
}

TEST_F(AppDefaultsTest, DefaultTolerancesGoToTheToolpathSettingsInJobUnits)
{
    std::vector<std::tuple<double, bool, bool, int>> sets;
    std::vector<std::pair<bool, int>> gets;
    int resets = 0;
    AppDefaultsServices::Hooks hooks;
    hooks.getDefaultTolerance = [&](bool mm, int kind) {
        gets.emplace_back(mm, kind);
        // Gives each kind its own value, so that a getter asking for the wrong kind fails: 0 (3D)
        // gives 0.001, 1 (2D) gives 0.002 and 2 gives 0.003.
        return 0.001 * (kind + 1);
    };
    hooks.setDefaultTolerance = [&](double value, bool mm, bool write, int kind) {
        sets.emplace_back(value, mm, write, kind);
        // Refusing values from 1 up lets the test see that the setters return the hook's answer:
        // 0.5 is taken and 2 is refused.
        return value < 1;
    };
    hooks.resetDefaultTolerances = [&] { ++resets; };
    AppDefaultsServices::Install(hooks);

    EXPECT_EQ(GetDefaultTolerance3d(), 0.001);
    EXPECT_EQ(GetDefaultTolerance2d(), 0.002);
    SetMetric(false);
    EXPECT_EQ(GetDefaultToleranceChamfrel(), 0.003);
    EXPECT_TRUE(SetDefaultTolerance2d(0.5));
    SetMetric(true);
    EXPECT_FALSE(SetDefaultTolerance3d(2));
    EXPECT_TRUE(SetDefaultToleranceChamfrel(0.01));
    ResetAppDefaults();

    EXPECT_EQ(gets, (std::vector<std::pair<bool, int>>{{true, 0}, {true, 1}, {false, 2}}));
    EXPECT_EQ(sets, (std::vector<std::tuple<double, bool, bool, int>>{
                        {0.5, false, true, 1}, {2, true, true, 0}, {0.01, true, true, 2}}));
    // The reset goes through its own hook and adds no entries to sets.
    EXPECT_EQ(resets, 1);
}

TEST_F(AppDefaultsTest, WithoutToolpathSettingsTheTolerancesAreTheBaseDefault)
{
    // With no hook installed the getter still answers: 0.01 mm, or 0.0003937007874 in an inch job.
    // That inch figure times 25.4 is 0.00999999999996, a difference the 1e-12 tolerance allows.
    EXPECT_NEAR(GetDefaultTolerance2d(), 0.01, 1e-12);
    SetMetric(false);
    EXPECT_EQ(GetDefaultTolerance3d(), 0.0003937007874);
    // There is nobody to take the value, so the setter reports failure.
    EXPECT_FALSE(SetDefaultTolerance3d(0.001));
}
