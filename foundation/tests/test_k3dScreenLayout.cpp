// The monitor arrangement that guards stored window places: its profile text, the texts it
// refuses, and its archive record.
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/k3dScreenLayout.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"

namespace {

const utPixelRect Left{0, 0, 1920, 1080}, Right{1920, -200, 3200, 824};

bool Same(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(k3dScreenLayout, CapturesTheInstalledMonitorsAndWritesThemWithTheirUnion)
{
    testsupport::ScopedSettings settings;
    k3dScreenLayout none;
    EXPECT_FALSE(none.Capture()); // no shell: no monitors
    EXPECT_FALSE(none.SaveToProfile("WindowLayout", "ScreenLayout"));
    EXPECT_TRUE(Same(none.GetUnion(), {}));

    testsupport::ScopedMonitorList monitors([] { return std::vector<utPixelRect>{Left, Right}; });
    k3dScreenLayout layout;
    ASSERT_TRUE(layout.Capture());
    EXPECT_TRUE(Same(layout.GetUnion(), {0, -200, 3200, 1080}));
    EXPECT_FALSE(layout.SaveToProfile("", "ScreenLayout"));
    EXPECT_FALSE(layout.SaveToProfile("WindowLayout", ""));
    ASSERT_TRUE(layout.SaveToProfile("WindowLayout", "ScreenLayout"));
    EXPECT_EQ(ProfileGetString("WindowLayout", "ScreenLayout", ""),
              "1|2|0 -200 3200 1080|0 0 1920 1080|1920 -200 3200 824|");

    k3dScreenLayout read;
    ASSERT_TRUE(read.LoadFromProfile("WindowLayout", "ScreenLayout"));
    EXPECT_TRUE(read.IsSame(layout));
    ASSERT_EQ(read.GetMonitors().size(), 2u);
    EXPECT_TRUE(Same(read.GetMonitors()[1], Right));
    EXPECT_TRUE(Same(read.GetUnion(), layout.GetUnion()));

    // Another order of the same monitors is another layout; the union is not compared.
    k3dScreenLayout swapped;
    swapped.SetMonitors({Right, Left});
    EXPECT_TRUE(Same(swapped.GetUnion(), layout.GetUnion()));
    EXPECT_FALSE(swapped.IsSame(layout));
    swapped.SetMonitors({Left});
    EXPECT_FALSE(swapped.IsSame(layout));
    swapped.Clear();
    EXPECT_TRUE(swapped.IsEmpty());
    EXPECT_TRUE(Same(swapped.GetUnion(), {}));
}

TEST(k3dScreenLayout, RefusesMalformedTexts)
{
    testsupport::ScopedSettings settings;
    // The text, and how many monitors a fresh layout holds after the refusal.
    struct Case {
        const char* text;
        size_t kept;
    };
    const Case refused[] = {
        {"", 0},
        {"1|0|0 0 0 0|", 0},                            // no monitor
        {"1|100|0 0 1920 1080|", 0},                    // too many to be real
        {"2|1|0 0 1920 1080|0 0 1920 1080|", 0},        // a later version
        {"1|2|0 0 1920 1080|0 0 1920 1080|", 1},        // fewer monitors than counted: the first is kept
        {"1|1|0 0 1920 1080|0 0 1920|", 0},             // three numbers
        {"1|1|0 0 1920 1080|0 0 1920 x|", 0},           // not a number
        {"1|1|0 0 1920 1080|0 0 1920 99999999999|", 0}, // beyond 32 bits
        {"1|x|0 0 1920 1080|0 0 1920 1080|", 0},        // no count
    };
    for (const Case& c : refused) {
        ProfileSetString("WindowLayout", "ScreenLayout", c.text);
        k3dScreenLayout layout;
        EXPECT_FALSE(layout.LoadFromProfile("WindowLayout", "ScreenLayout")) << c.text;
        EXPECT_EQ(layout.GetMonitors().size(), c.kept) << c.text;
    }
    // A union of three numbers leaves the union held.
    ProfileSetString("WindowLayout", "ScreenLayout", "1|1|0 0 1920|0 0 1920 1080|");
    k3dScreenLayout layout;
    layout.SetMonitors({Right});
    EXPECT_FALSE(layout.LoadFromProfile("WindowLayout", "ScreenLayout"));
    EXPECT_TRUE(Same(layout.GetUnion(), Right));

    // Version 0 reads as 1; what follows the counted monitors is not read.
    for (const char* text : {"0|1|-8 -8 1928 1048|-8 -8 1928 1048|", "1|1|-8 -8 1928 1048|-8 -8 1928 1048|0 0 1 1|"}) {
        ProfileSetString("WindowLayout", "ScreenLayout", text);
        k3dScreenLayout read;
        EXPECT_TRUE(read.LoadFromProfile("WindowLayout", "ScreenLayout")) << text;
        ASSERT_EQ(read.GetMonitors().size(), 1u);
        EXPECT_TRUE(Same(read.GetUnion(), utPixelRect{-8, -8, 1928, 1048}));
    }
}

TEST(k3dScreenLayout, StoresVersionOneWithoutTheUnionAndRefusesNewer)
{
    k3dScreenLayout layout;
    layout.SetMonitors({Left, Right});
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(layout);
    testsupport::Bytes expected;
    expected.i32(1).i32(2).i32(0).i32(0).i32(1920).i32(1080).i32(1920).i32(-200).i32(3200).i32(824);
    EXPECT_EQ(bytes, expected.data);

    k3dScreenLayout read;
    read.SetMonitors({Left, Left, Left});
    testsupport::LoadRecord(read, bytes);
    EXPECT_TRUE(read.IsSame(layout));
    EXPECT_TRUE(Same(read.GetUnion(), {})) << "not stored";

    k3dScreenLayout newer;
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, testsupport::Bytes().i32(2).i32(0).data),
              "k3dScreenLayout::Serialize - wrong version");
    // A count beyond the record fails at its end.
    EXPECT_NE(testsupport::LoadRecordThrows(newer, testsupport::Bytes().i32(1).i32(1000000).i32(5).data),
              "nothing thrown");
}
