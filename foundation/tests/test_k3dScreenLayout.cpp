// The monitor arrangement that guards stored window places: its profile text, and the texts it
// refuses.
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/k3dScreenLayout.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"

namespace {

const utPixelRect Left{0, 0, 1920, 1080}, Right{1920, -200, 3200, 824};

bool Same(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(k3dScreenLayout, CapturesTheInstalledMonitorsAndWritesThemWithTheirBounds)
{
    testsupport::ScopedSettings settings;
    k3dScreenLayout none;
    EXPECT_FALSE(none.Capture()); // no shell: no monitors
    EXPECT_FALSE(none.Save("WindowLayout", "ScreenLayout"));

    testsupport::ScopedMonitorList monitors([] { return std::vector<utPixelRect>{Left, Right}; });
    k3dScreenLayout layout;
    ASSERT_TRUE(layout.Capture());
    ASSERT_TRUE(layout.Save("WindowLayout", "ScreenLayout"));
    EXPECT_EQ(ProfileGetString("WindowLayout", "ScreenLayout", ""),
              "1|2|0 -200 3200 1080|0 0 1920 1080|1920 -200 3200 824|");

    k3dScreenLayout read;
    ASSERT_TRUE(read.Load("WindowLayout", "ScreenLayout"));
    EXPECT_TRUE(read.Equals(layout));
    ASSERT_EQ(read.GetMonitors().size(), 2u);
    EXPECT_TRUE(Same(read.GetMonitors()[1], Right));

    // Another arrangement of the same monitors is another layout.
    k3dScreenLayout swapped;
    swapped.SetMonitors({Right, Left});
    EXPECT_FALSE(swapped.Equals(layout));
    swapped.SetMonitors({Left});
    EXPECT_FALSE(swapped.Equals(layout));
}

TEST(k3dScreenLayout, RefusesMalformedTextsAndKeepsWhatItHad)
{
    testsupport::ScopedSettings settings;
    const char* refused[] = {
        "",
        "1|0|0 0 0 0|",                             // no monitor
        "2|1|0 0 1920 1080|0 0 1920 1080|",         // another format
        "1|2|0 0 1920 1080|0 0 1920 1080|",         // fewer monitors than counted
        "1|1|0 0 1920 1080|0 0 1920 1080|0 0 1 1|", // more
        "1|1|0 0 1920 1080|0 0 1920|",              // three numbers
        "1|1|0 0 1920 1080|0 0 1920 x|",            // not a number
        "1|1|0 0 1920 1080|0 0 1920 99999999999|",  // beyond 32 bits
        "1|x|0 0 1920 1080|0 0 1920 1080|",         // no count
        "1|100|0 0 1920 1080|",                     // too many to be real
    };
    for (const char* text : refused) {
        ProfileSetString("WindowLayout", "ScreenLayout", text);
        k3dScreenLayout layout;
        layout.SetMonitors({Left});
        EXPECT_FALSE(layout.Load("WindowLayout", "ScreenLayout")) << text;
        ASSERT_EQ(layout.GetMonitors().size(), 1u) << text;
        EXPECT_TRUE(Same(layout.GetMonitors()[0], Left)) << text;
    }
    ProfileSetString("WindowLayout", "ScreenLayout", "1|1|-8 -8 1928 1048|-8 -8 1928 1048|");
    k3dScreenLayout layout;
    EXPECT_TRUE(layout.Load("WindowLayout", "ScreenLayout"));
    EXPECT_TRUE(Same(layout.GetBounds(), utPixelRect{-8, -8, 1928, 1048}));
}
