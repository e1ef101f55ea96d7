// The main window's stored placement: its text, the show command a start takes, and a rectangle
// of a monitor that is gone brought back onto a screen.
#include <gtest/gtest.h>

#include "app/ChildFrameTitles.h"
#include "app/MainWndPlacement.h"

namespace {

// Feeds fixed values to the placement functions and to the helpers for a child frame's tab and
// title, without opening a window. The tests share no state. ChooseShowCommand and KeepOnScreen
// also write to the object passed in, so both their result and that object are checked.
TEST(MainWndPlacement, TextOfTenNumbersOrNothing)
{
    // The flags come first and the show command second; the normal rectangle fills the last four
    // places, its left edge seventh and its bottom tenth.
    const std::optional<utWindowPlacement> p = ParsePlacement("2,3,-1,-1,-1,-1,10,20,810,620");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->flags, 2u);
    EXPECT_EQ(p->showCommand, 3u);
    EXPECT_EQ(p->normal.left, 10);
    EXPECT_EQ(p->normal.bottom, 620);
    EXPECT_EQ(FormatPlacement(*p), "2,3,-1,-1,-1,-1,10,20,810,620");
    // The whole text must fit: nine or eleven numbers, a trailing letter, negative flags or a
    // number too large all give no placement. A -1 is still valid in places three to six.
    for (const char* bad :
         {"2,3,-1,-1,-1,-1,10,20,810", "2,3,-1,-1,-1,-1,10,20,810,620,5", "left,top", "",
          "2,3,-1,-1,-1,-1,10,20,810,620x", "-2,3,-1,-1,-1,-1,10,20,810,620", "2,3,-1,-1,-1,-1,10,20,810,99999999999"})
        EXPECT_FALSE(ParsePlacement(bad)) << bad;
}

TEST(MainWndPlacement, ShowCommandOfAStart)
{
    const struct {
        int given, stored, used, storedAfter;
    } cases[] = {
        {kShowNormal, kShowMaximised, kShowMaximised, kShowMaximised}, // a normal start takes the stored one
        {kShowPlain, kShowMaximised, kShowMaximised, kShowMaximised},
        {kShowMinimised, kShowMaximised, kShowMinimised, kShowMinimised}, // started minimised stays so
        {kShowNormal, kShowMinimised, kShowNormal, kShowMinimised},       // a stored minimised is not taken
        {kShowMaximised, kShowNormal, kShowMaximised, kShowMaximised},
    };
    // The placement is passed by reference because the choice may be written back. Started
    // minimised over a stored maximised, it ends up holding minimised.
    for (const auto& c : cases) {
        utWindowPlacement p;
        p.showCommand = unsigned(c.stored);
        EXPECT_EQ(ChooseShowCommand(c.given, p), c.used) << c.given << " " << c.stored;
        EXPECT_EQ(int(p.showCommand), c.storedAfter) << c.given << " " << c.stored;
    }
}

TEST(MainWndPlacement, ARectangleOffEveryScreenComesBack)
{
    const std::vector<utPixelRect> screens{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    utPixelRect shown{3800, 100, 4600, 700}; // 40 pixels on the second screen
    EXPECT_TRUE(KeepOnScreen(shown, screens));
    // The right edge moves from 4600 to 3840, so the left one lands on 3040.
    EXPECT_EQ(shown.right, 3840);
    EXPECT_EQ(shown.right - shown.left, 800) << "the size is kept";
    EXPECT_EQ(shown.top, 100);

    // This one spans the seam at x = 1920, with its other 740 pixels on the second screen, so it
    // stays put.
    utPixelRect enough{1860, 100, 2660, 700}; // 60 pixels on the first screen
    EXPECT_FALSE(KeepOnScreen(enough, screens));
    EXPECT_EQ(enough.left, 1860);

    utPixelRect gone{-5000, -3000, -4000, -2000};
    EXPECT_TRUE(KeepOnScreen(gone, screens));
    EXPECT_EQ(gone.left, 0);
    EXPECT_EQ(gone.top, 0);

    // The sides lie 4000000000 apart, more than a signed 32-bit width can hold.
    utPixelRect huge{-2000000000, -2000000000, 2000000000, 2000000000}; // a damaged text
    EXPECT_FALSE(KeepOnScreen(huge, screens)) << "it covers the screens";
    utPixelRect inverted{5000, 5000, 4000, 4000};
    EXPECT_TRUE(KeepOnScreen(inverted, screens));
    EXPECT_GT(inverted.right, inverted.left);
    EXPECT_FALSE(KeepOnScreen(inverted, {})) << "no screen: nothing to move onto";
}

TEST(ChildFrameTitles, TabTextColoursAndWindowText)
{
    EXPECT_FALSE(ChildFrameTabText(""));
    const std::string title(300, 'v');
    ASSERT_TRUE(ChildFrameTabText(title));
    EXPECT_EQ(ChildFrameTabText(title)->size(), 255u);
    // 254 letters and a character outside the basic plane: the pair is not split.
    const std::string wide = std::string(254, 'v') + "\xF0\x9F\x98\x80";
    // The last character takes two UTF-16 units, making 256, one over the limit, so it is dropped
    // whole.
    EXPECT_EQ(*ChildFrameTabText(wide), std::string(254, 'v'));
    EXPECT_EQ(ChildFrameTabColour(MainFrameViewKind::View2d), 138u | 168u << 8 | 228u << 16);
    EXPECT_EQ(ChildFrameTabColour(MainFrameViewKind::View3d), 255u | 219u << 8 | 117u << 16);
    const std::string job = "plate.kjb3d";
    EXPECT_EQ(ChildFrameWindowText(true, &job, "2D View"), "plate.kjb3d - 2D View");
    EXPECT_EQ(ChildFrameWindowText(true, &job, ""), "plate.kjb3d");
    EXPECT_EQ(ChildFrameWindowText(true, nullptr, "2D View"), "2D View");
    EXPECT_EQ(ChildFrameWindowText(false, &job, "2D View"), "2D View");
    // The parent is 800 by 600, and the expected edges are each 20 more than that size.
    const utPixelRect start = ChildFrameInitialRect(utPixelRect{100, 50, 900, 650});
    EXPECT_EQ(start.right, 820);
    EXPECT_EQ(start.bottom, 620);
    EXPECT_EQ(ChildFrameInitialRect(std::nullopt).right, 4000);
}

} // namespace
