// The program options: the grid's items bound to the dialog's copies, what OK writes (through
// the preferences' own setters), reset, and what writing redraws.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/KorvaneOptions.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "foundation/text/utStringTable.h"
#include "platform/ProfileStore.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// Every test runs over its own scoped settings file with the units scope opened with true, under
// which the tolerances read as millimetres. A test builds a KorvaneOptions, edits its copies
// through grid items or GetFields, calls WriteSettings, and then compares the getters with what
// reached the file.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tolerances are reached through hooks, so the real mcToolpathSettings functions are
        // plugged in here. That way the clamping and the inch storage the tests check are the ones
        // the program applies.
        AppDefaultsServices::Hooks hooks;
        hooks.getDefaultTolerance = &mcToolpathSettings::GetDefaultTolerance;
        hooks.setDefaultTolerance = &mcToolpathSettings::SetDefaultTolerance;
        hooks.resetDefaultTolerances = &mcToolpathSettings::ResetDefaultTolerances;
        AppDefaultsServices::Install(hooks);
    }
    // The tolerances are reached through static functions rather than the fixture, so a changed
    // value could carry over into the next test. TearDown runs before the fixture's members are
    // destroyed, so the reset still goes to the scoped settings.
    void TearDown() override { mcToolpathSettings::ResetDefaultTolerances(); }
    // The grid item of that caption text.
    static KorvaneOptions::Item Find(std::vector<KorvaneOptions::Category> grid, unsigned caption)
    {
        // The returned item is a copy, but it stays bound to the fields of the KorvaneOptions that
        // built the grid. The grid may therefore be a temporary, while the options object must
        // outlive the item.
        for (const auto& category : grid)
            for (const auto& item : category.items)
                if (item.caption == caption)
                    return item;
        // ADD_FAILURE is used because the fatal assertions return void and would not compile in a
        // function that returns a value. The test goes on with an empty item.
        ADD_FAILURE() << "no item " << caption;
        return {};
    }
    std::optional<std::string> Stored(const char* section, const char* key) const
    {
        // A new store is opened on the file for each query, so the answer is what was written
        // there and not a value held by the settings code.
        return ProfileStore(m_settings.File()).GetString(section, key);
    }
    testsupport::ScopedSettings m_settings;
    testsupport::ScopedUnits m_units{true};
};

TEST_F(Options, TheGridHoldsFourCategoriesBoundToTheCopies)
{
    KorvaneOptions options;
    const auto grid = options.BuildGrid();
    ASSERT_EQ(grid.size(), 4u);
    std::size_t items = 0;
    for (const auto& category : grid)
        items += category.items.size();
    // The total over all four categories; adding or dropping a grid item means changing this
    // number too.
    EXPECT_EQ(items, 19u);

    // The grid is built anew for each lookup, and its items still act on the same copies in
    // options.
    const KorvaneOptions::Item splash = Find(options.BuildGrid(), 735);
    EXPECT_EQ(KorvaneOptions::ItemText(splash), LoadStringId(KorvaneOptions::kTextTrue));
    EXPECT_TRUE(KorvaneOptions::SetItemText(splash, LoadStringId(KorvaneOptions::kTextFalse)));
    EXPECT_FALSE(options.GetFields().showSplashScreen);
    EXPECT_TRUE(GetWindowShowSplashScreen()); // nothing written before OK

    const KorvaneOptions::Item timeout = Find(options.BuildGrid(), 756);
    // Letters, a fraction and an empty text are all refused, and a refused text leaves the bound
    // copy alone: it is still 60 after the three tries.
    for (const char* text : {"abc", "12.5", ""})
        EXPECT_FALSE(KorvaneOptions::SetItemText(timeout, text)) << text;
    EXPECT_EQ(options.GetFields().fixingTimeout, 60);
    const KorvaneOptions::Item top = Find(options.BuildGrid(), 742);
    EXPECT_EQ(KorvaneOptions::ItemText(top), "180, 180, 250");
}

TEST_F(Options, TimeOutsAreStoredByTheSettersRule)
{
    // The range is applied when writing, not when typing, so SetItemText accepts all three texts.
    // Too small a value is raised to the minimum (5 gives 15), but too large a one falls back to
    // 60 and not to an upper limit (900 gives 60). 120 is in range and stays.
    for (const auto& [typed, stored] : {std::pair{"5", 15}, std::pair{"900", 60}, std::pair{"120", 120}}) {
        KorvaneOptions options;
        ASSERT_TRUE(KorvaneOptions::SetItemText(Find(options.BuildGrid(), 756), typed));
        options.WriteSettings({});
        EXPECT_EQ(GetToolpathGeometryFixingTimeout(), stored) << typed;
        EXPECT_EQ(ProfileStore(m_settings.File()).GetInt(kAppDefaultsSection, "ToolpathGeometryFixingTimeout"), stored);
    }
}

TEST_F(Options, TolerancesAreShownInJobUnitsAndStoredClampedInInches)
{
    {
        KorvaneOptions options;
        EXPECT_EQ(KorvaneOptions::ItemText(Find(options.BuildGrid(), 760)), "0.0100"); // 0.01 mm
        ASSERT_TRUE(KorvaneOptions::SetItemText(Find(options.BuildGrid(), 760), " 1 "));
        options.WriteSettings({});
    }
    // The typed 1 mm is about 0.0394 inch, more than the setter keeps, so 0.02 inch is stored.
    // Blanks around the number do not matter.
    EXPECT_EQ(Stored("Toolpaths", "DefaultInchTolerance2d"), "0.0200000000");
    // A new dialog shows the clamped value converted back: 0.02 * 25.4 = 0.508 mm. Item 761 still
    // has its default, so writing one tolerance did not disturb the other.
    KorvaneOptions again;
    EXPECT_EQ(KorvaneOptions::ItemText(Find(again.BuildGrid(), 760)), "0.5080");
    EXPECT_EQ(KorvaneOptions::ItemText(Find(again.BuildGrid(), 761)), "0.0100");
}

TEST_F(Options, ResetWritesTheDefaultsAtOnceAndCancelKeepsThem)
{
    // These values differ from the defaults and are set before the dialog is built, so its copies
    // start with them and the reset has something to undo.
    SetWindowShowSplashScreen(false);
    SetToolpathGeometryFixingTimeout(300);
    SetShowAlignmentTools(true);
    {
        KorvaneOptions options;
        // An edit that was never written; the reset must drop it from the copies as well.
        options.GetFields().useTabletDriver = false;
        options.OnResetDefaults();
        EXPECT_TRUE(options.GetFields().showSplashScreen);
        EXPECT_TRUE(options.GetFields().useTabletDriver);
        EXPECT_EQ(options.GetFields().fixingTimeout, 60);
        // Cancel: the dialog goes without WriteSettings.
    }
    EXPECT_TRUE(GetWindowShowSplashScreen());
    EXPECT_EQ(GetToolpathGeometryFixingTimeout(), 60);
    EXPECT_TRUE(GetUseTabletDriver());
    EXPECT_TRUE(GetShowAlignmentTools()); // not among the reset settings; passes through
    // The reset stores the default as a value of its own in the file.
    EXPECT_EQ(ProfileStore(m_settings.File()).GetInt(kAppDefaultsSection, "WindowShowSplashScreen"), 1);
}

TEST_F(Options, OkWritesEveryFieldAndRedrawsOnlyTheViewsThatExist)
{
    KorvaneOptions options;
    // A reference to the dialog's own copies, so these assignments take the place of typing into
    // the grid.
    KorvaneOptions::Fields& f = options.GetFields();
    f.preserveTabLayout = true;
    f.backgroundBottom = 0x123456;
    f.printShadedBackground = true;
    f.showAlignmentTools = true;
    // Both callbacks are empty here, so WriteSettings has to check each one before calling it.
    options.WriteSettings({}); // no 3D view and no job: nothing to redraw
    EXPECT_TRUE(GetWindowPreserveTabLayout());
    EXPECT_EQ(Get3dViewBottomShadedBackgroundColour(), 0x123456u);
    EXPECT_TRUE(GetPrintShadedBackground());
    EXPECT_TRUE(GetShowAlignmentTools());

    int reapplied = 0, redrawn = 0;
    // Nothing changed since the first write, yet each callback runs once: the redraw does not
    // depend on a difference.
    options.WriteSettings({[&] { ++reapplied; }, [&] { ++redrawn; }});
    EXPECT_EQ(reapplied, 1);
    EXPECT_EQ(redrawn, 1);
}

// The profile keeps the order in which values were first set, so on a fresh profile the keys of
// the program settings come in the order of their setters; the tolerances go through their hook,
// which notes where in that order it was called.
TEST_F(Options, OkRunsTheSettersInTheirFixedOrder)
{
    // Reads the file as plain text because the order of its lines is what matters. A section
    // header switches collecting on or off, and a missing file gives an empty list.
    const auto keys = [this] {
        std::vector<std::string> found;
        std::ifstream in(m_settings.File());
        bool inSection = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.front() == '[')
                inSection = line == std::string("[") + kAppDefaultsSection + "]";
            else if (inSection && line.find('=') != std::string::npos)
                found.push_back(line.substr(0, line.find('=')));
        }
        return found;
    };
    std::vector<std::string> order;
    std::size_t seen = 0;
    // Appends only the keys that are new since the last call, which works because new keys go to
    // the end of the section. At the first tolerance call the 15 keys before it are taken over;
    // the next two calls find none, and the last catchUp adds the remaining three.
    const auto catchUp = [&] {
        const std::vector<std::string> now = keys();
        order.insert(order.end(), now.begin() + static_cast<std::ptrdiff_t>(seen), now.end());
        seen = now.size();
    };
    AppDefaultsServices::Hooks hooks;
    hooks.getDefaultTolerance = &mcToolpathSettings::GetDefaultTolerance;
    hooks.setDefaultTolerance = [&](double value, bool mm, bool write, int kind) {
        // The keys written so far must be noted before the marker, or the tolerance would seem to
        // come ahead of them.
        catchUp();
        order.push_back("#tolerance" + std::to_string(kind));
        return mcToolpathSettings::SetDefaultTolerance(value, mm, write, kind);
    };
    hooks.resetDefaultTolerances = &mcToolpathSettings::ResetDefaultTolerances;
    AppDefaultsServices::Install(hooks);

    KorvaneOptions options;
    // A key written while the dialog was being filled would take its place in the file early and
    // falsify the order.
    ASSERT_TRUE(keys().empty()) << "reading wrote settings";
    options.WriteSettings({});
    catchUp();
    // The tolerances appear only as markers, since their own keys are stored in another section,
    // Toolpaths.
    const std::vector<std::string> expected = {"WindowPreserveTabLayout",
                                               "WindowPreserveDialogLayout",
                                               "WindowPreserveViewLayout",
                                               "WindowShowSplashScreen",
                                               "3dViewUseShadedBackground",
                                               "3dViewTopShadedBackgroundColour",
                                               "3dViewBottomShadedBackgroundColour",
                                               "3dViewDrawOrigin",
                                               "PrintShadedBackground",
                                               "SwapTo3dWhenCalcToolpath",
                                               "Create2dToolpathPreviews",
                                               "2dToolpathPreviewSolidColour",
                                               "ToolpathOpsVisibleWithPreview",
                                               "ToolpathGeometryFixingTimeout",
                                               "SelectSheetsWhenEditToolpaths",
                                               "#tolerance" + std::to_string(AppDefaultsServices::kTolerance2d),
                                               "#tolerance" + std::to_string(AppDefaultsServices::kTolerance3d),
                                               "#tolerance" + std::to_string(AppDefaultsServices::kToleranceChamfrel),
                                               "UseTabletDriver",
                                               "ProcessUserScripts",
                                               "ShowAlignmentTools"};
    EXPECT_EQ(order, expected);
}

} // namespace
