// The clipart pane's rules without a toolkit: its settings as read back, the icon-size commands,
// the split, the split bar's geometry and the store's search address.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/uiClipartBrowser.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/FreshProfile.h"

namespace {

using namespace uiClipartSettings;

// Checks the clipart pane's stored settings, its model and its plain geometry and address
// functions. Each fixture test starts on a fresh profile, set up in the constructor before the
// body runs, so defaults are really defaults. Settings are written to the profile directly and
// read back through the settings functions or through a model built afterwards. The model saves
// its changes to the same profile and reports to the view through hooks, which a recorder turns
// into text lines so that their order can be compared.
class ClipartSettingsTest : public ::testing::Test {
protected:
    ClipartSettingsTest() { testsupport::UseFreshProfile(); }
};

TEST_F(ClipartSettingsTest, StoredValuesAreClampedAsTheBrowserReadsThem)
{
    struct Case {
        int stored;
        int expected;
    };
    // Sizes are held within 32 to 100. A negative one counts as too large, not too small, so -5
    // gives 100.
    for (const Case c : std::vector<Case>{{20, 32}, {32, 32}, {64, 64}, {100, 100}, {150, 100}, {-5, 100}}) {
        ProfileSetInt(kSection, "IconSize", c.stored);
        EXPECT_EQ(ReadIconSize(), c.expected) << c.stored;
    }
    struct Split {
        double stored;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are clamped to 0 through 1. NaN and both infinities have no sensible nearest
    // value and fall back to the even split; infinity does not become 1.0.
    for (const Split c : std::vector<Split>{{1.7, 1.0}, {-0.3, 0.0}, {0.25, 0.25}, {nan, 0.5}, {inf, 0.5}, {-inf, 0.5}})
        EXPECT_EQ(ClampRelativeSplit(c.stored), c.expected) << c.stored;
    ProfileSetString(kSection, "RelativeSplit", "1.7");
    EXPECT_EQ(ReadRelativeSplit(), 1.0);
    // The text "nan" can be read back as a number, so the reader needs the same fallback.
    ProfileSetString(kSection, "RelativeSplit", "nan");
    EXPECT_EQ(ReadRelativeSplit(), 0.5);
}

TEST_F(ClipartSettingsTest, EnabledIsWrittenTrueWhenMissingAndReadAsStored)
{
    EXPECT_FALSE(ProfileHasInt(kSection, "Enabled"));
    // Reading has a side effect here: the missing value is written as true, which the next line
    // confirms.
    EXPECT_TRUE(ReadEnabled());
    EXPECT_TRUE(ProfileHasInt(kSection, "Enabled"));
    ProfileSetBool(kSection, "Enabled", false);
    EXPECT_FALSE(ReadEnabled());
}

TEST_F(ClipartSettingsTest, SelectedPathIsAPathTextAndAnOldBinaryValueReadsAsNone)
{
    EXPECT_FALSE(ReadSelectedPath());
    const uint8_t idList[] = {0x14, 0x00, 0x1f, 0x50, 0xe0, 0x4f, 0xd0, 0x20};
    // A value of another type under the same name, binary here and a number below, counts as no
    // selection instead of being converted.
    ProfileSetBinary(kSection, "SelectedPath", idList, sizeof idList);
    EXPECT_FALSE(ReadSelectedPath());
    ProfileSetInt(kSection, "SelectedPath", 7);
    EXPECT_FALSE(ReadSelectedPath());

    SaveSelectedPath(utShellPath(std::filesystem::path("/clip/art")));
    ASSERT_TRUE(ReadSelectedPath());
    EXPECT_EQ(ReadSelectedPath()->GetPath(), "/clip/art");
    // The desktop is a special folder rather than a plain path, and must come back as such.
    SaveSelectedPath(utShellPath(utFolderDesktop));
    ASSERT_TRUE(ReadSelectedPath());
    EXPECT_TRUE(ReadSelectedPath()->IsDesktop());
}

// The view's calls, as lines.
struct RecordingView {
    std::vector<std::string> calls;
    // The hooks capture this object's address, so it must stay in place while the model may call
    // them.
    ClipartFolderViewHooks Hooks()
    {
        return {[this](const std::string& folder) { calls.push_back("show " + folder); },
                [this](int pixels) { calls.push_back("size " + std::to_string(pixels)); }};
    }
};

TEST_F(ClipartSettingsTest, IconSizeCommandsNeedASelectedFolderAndANewSize)
{
    uiLocalClipartBrowserModel model;
    RecordingView view;
    model.SetViewHooks(view.Hooks());
    EXPECT_EQ(model.GetIconSize(), 64);

    // Before any folder is selected nothing changes, not even the saved size.
    EXPECT_FALSE(model.OnIconSizeCommand(2061));
    EXPECT_EQ(model.GetIconSize(), 64);
    // Unlike the enabled flag, reading the default size leaves nothing in the profile.
    EXPECT_FALSE(ProfileHasInt(kSection, "IconSize"));
    EXPECT_TRUE(view.calls.empty());

    model.OnFolderSelected(utShellPath(std::filesystem::path("/clip")));
    // The size is sent before the folder, so the view already has it when it lists the files.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"size 64", "show /clip"}));
    EXPECT_EQ(ReadSelectedPath()->GetPath(), "/clip");
    view.calls.clear();

    EXPECT_FALSE(model.OnIconSizeCommand(2062)); // the size it has
    EXPECT_FALSE(model.OnIconSizeCommand(2064)); // no such button
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(model.OnIconSizeCommand(2063));
    // A new size makes the view show the folder again, and it is saved at once.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"size 100", "show /clip"}));
    EXPECT_EQ(ProfileGetInt(kSection, "IconSize", 0), 100);

    // No folder (the tree lost its selection) keeps the last one.
    model.OnFolderSelected(std::nullopt);
    EXPECT_EQ(model.GetSelectedFolder()->GetPath(), "/clip");
}

TEST_F(ClipartSettingsTest, TheSplitGivesTheRowsAndFollowsADrag)
{
    // The split is stored before the model is built, as the model starts from the saved value.
    ProfileSetDouble(kSection, "RelativeSplit", 0.25);
    uiLocalClipartBrowserModel model;
    // The first row gets 0.25 * 400 = 100 and the second the rest, so the two always fill the
    // height.
    EXPECT_EQ(model.RowHeights(400), (std::pair<int, int>{100, 300}));
    EXPECT_EQ(model.RowHeights(0), (std::pair<int, int>{0, 0}));
    // Two empty rows give no ratio, 0 / 0, so the old split stays.
    model.OnSplitDragged(0, 0);
    EXPECT_EQ(model.GetRelativeSplit(), 0.25);
    // The new split is 300 / (300 + 100) = 0.75.
    model.OnSplitDragged(300, 100);
    EXPECT_EQ(model.GetRelativeSplit(), 0.75);
    EXPECT_EQ(ReadRelativeSplit(), 0.75);
}

TEST(ClipartSplitBar, ButtonsSitFromTheRightEndAndTheGripRunsBeforeThem)
{
    const uiClipartSplitBarLayout layout = LayoutClipartSplitBar(240, 23);
    // Buttons are 15 wide and 17 apart, leaving gaps of 2. They start at 189, 206 and 223, and the
    // last ends at 238, 2 before the bar's end.
    const int lefts[3] = {240 - 51, 240 - 34, 240 - 17};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.buttons[i].left, lefts[i]);
        EXPECT_EQ(layout.buttons[i].top, 23 / 2 - 7);
        EXPECT_EQ(layout.buttons[i].Width(), 15);
        EXPECT_EQ(layout.buttons[i].Height(), 15);
    }
    EXPECT_EQ(layout.gripLines[0].left, 15);
    // The grip stops at 172, one button step before the first button.
    EXPECT_EQ(layout.gripLines[0].right, 240 - 68);
    EXPECT_EQ(layout.gripLines[0].top, (23 - 3) / 2 - 1);
    EXPECT_EQ(layout.gripLines[1].top, layout.gripLines[0].top + 2);
    EXPECT_EQ(layout.gripLines[1].Height(), 1);
    EXPECT_EQ(ClipartSplitBarSize(12, 2), 23);
    // 21 + 2 * 2 gives 25, while 12 + 2 * 2 is only 16 and is raised to 23.
    EXPECT_EQ(ClipartSplitBarSize(21, 2), 25);
}

TEST(ClipartStore, SearchEscapesWhatIsUnsafeInAnAddress)
{
    const std::string tail = "?s=Korvanesearch&q=";
    struct Case {
        const char* words;
        const char* query;
    };
    // Letters, digits and - _ . ~ stay as they are. Every other byte becomes % and two upper-case
    // hex digits, so a space is %20, not +, and a two-byte letter gives two escapes.
    for (const Case c : std::vector<Case>{{"a b&c", "a%20b%26c"},
                                          {"", ""},
                                          {"A-z_0.9~", "A-z_0.9~"},
                                          {"#?/=+%", "%23%3F%2F%3D%2B%25"},
                                          {"\xc3\xa9", "%C3%A9"}}) {
        const std::string address = ClipartStoreSearchAddress(c.words);
        EXPECT_EQ(address.substr(0, 7), "http://");
        // The comparison runs from the end of the address, so it also proves that nothing follows
        // the query.
        EXPECT_EQ(address.substr(address.size() - tail.size() - std::string(c.query).size()), tail + c.query)
            << c.words;
    }
    EXPECT_NE(ClipartStoreSearchAddress("x").find("/store/index.cfm?"), std::string::npos);
}

} // namespace
