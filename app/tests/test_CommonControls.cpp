// The shared controls' rules: colour scaling, the information-panel colour and the task panels'
// painter, the slider's position (with its far-end and narrow-channel mends), the font filter and
// measures, and the split-bar button's colours.
#include <gtest/gtest.h>

#include <optional>

#include "app/CommonControls.h"
#include "app/StartupTaskPanelPaintManager.h"
#include "app/uiKorvaneInfoTaskPanelPaintManager.h"

namespace {

// Packs red in the low byte, green in the next and blue above it, the layout of a Windows
// COLORREF, so Rgb(1, 2, 3) is 0x030201. Nothing is masked: a channel outside 0 to 255 would spill
// into its neighbours.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

TEST(ScaleColour, ClampsEachChannelOrKeepsTheHue)
{
    struct Case {
        std::uint32_t colour;
        double factor;
        bool keepHue;
        std::uint32_t expected;
    };
    for (const Case& c : {
             // With the hue kept, the largest channel is brought to 255 and the others shrink with
             // it: 170, 85 and 34 times 3 give 510, 255 and 102, and halving those gives 255, 127
             // and 51. The row after it clamps each channel on its own, which shifts the hue.
             Case{Rgb(170, 85, 34), 3, true, Rgb(255, 127, 51)},
             Case{Rgb(170, 85, 34), 3, false, Rgb(255, 255, 102)},
             Case{Rgb(100, 50, 20), 2, true, Rgb(200, 100, 40)},  // none above 255: as without the flag
             Case{Rgb(101, 51, 21), 0.5, false, Rgb(50, 25, 10)}, // truncated, not rounded
             Case{Rgb(0, 0, 200), 1.5, true, Rgb(0, 0, 255)},
         }) {
        // The failure text prints the packed value in hexadecimal, so blue comes first and red
        // last.
        EXPECT_EQ(ScaleColour(c.colour, c.factor, c.keepHue), c.expected) << std::hex << c.colour << " x " << c.factor;
    }
}

TEST(InfoPanelColour, IsTheBlendedPairOfTheUnthemedGradient)
{
    // Each channel is the whole-number mean of the two gradient ends checked below: (215 + 83) / 2
    // = 149, (222 + 111) / 2 = 166 after truncation, and (249 + 211) / 2 = 230.
    EXPECT_EQ(GetInfoPanelColour(), Rgb(149, 166, 230));
    const uiKorvaneInfoTaskPanelPaintManager plain(true, false, 0, false);
    EXPECT_EQ(plain.GradientTop(), Rgb(215, 222, 249));
    EXPECT_EQ(plain.GradientBottom(), Rgb(83, 111, 211));
    const uiKorvaneInfoTaskPanelPaintManager blended(true, true, 1, false);
    EXPECT_EQ(blended.GradientTop(), blended.GradientBottom());
    uiKorvaneInfoTaskPanelPaintManager custom(true, true, 1, false);
    // Built like the blended manager above, so what differs here is the custom colour alone, which
    // must win over the blended one.
    custom.SetCustomPanelBackground(Rgb(1, 2, 3));
    EXPECT_EQ(custom.GetPanelBackground(), Rgb(1, 2, 3));
}

TEST(InfoTaskPanelPaintManager, CentresTheFormAndSpacesTheGroups)
{
    using P = uiKorvaneInfoTaskPanelPaintManager;
    // The form leaves 45 pixels free in the panel. Setting the flag takes 12 off the indent, from
    // 21 to 9.
    EXPECT_EQ(P::FormIndent(245, 200, false), 21);
    EXPECT_EQ(P::FormIndent(245, 200, true), 9);
    // A form wider than its panel starts at the edge; the indent does not go negative.
    EXPECT_EQ(P::FormIndent(245, 260, false), 0);
    EXPECT_EQ(P::PanelMargins(true), (P::Margins{3, 3, 5, 5}));
    EXPECT_EQ(P::PanelMargins(false), (P::Margins{5, 3, 5, 5}));
    // The flags do not act independently: setting the third takes the spacing from 6 to 0, and
    // clearing the fourth as well brings it to 3.
    EXPECT_EQ(P::GroupTopSpacing(true, true, false, true), 6);
    EXPECT_EQ(P::GroupTopSpacing(true, true, true, true), 0);
    EXPECT_EQ(P::GroupTopSpacing(true, true, true, false), 3);
    EXPECT_EQ(P::GroupTopSpacing(false, false, false, false), 0);
    // Half of the full opacity of 255 is 127.5, truncated.
    EXPECT_EQ(P::ExpandingOpacity(50, 100), 127);
    // The info is drawn when the constructor's last flag is set and the argument is not 0; either
    // one missing turns it off.
    EXPECT_TRUE(P(true, false, 0, true).ShouldDrawPanelInfo(1));
    EXPECT_FALSE(P(true, false, 0, true).ShouldDrawPanelInfo(0));
    EXPECT_FALSE(P(true, false, 0, false).ShouldDrawPanelInfo(3));
}

TEST(NiceSlider, TheClickPicksThePositionWithinTheRange)
{
    // A 0-100 slider on a 110-pixel channel starting at 20.
    struct Case {
        int point;
        // An empty optional means that the slider keeps the position it has, which differs from
        // position 0.
        std::optional<int> position;
    };
    for (const Case& c : {
             Case{25, 0},                // left + 5
             Case{75, 50},               // half way: 50 / 100 x 101 = 50.5
             Case{124, 99},              // 99 / 100 x 101 = 99.99, truncated
             Case{130, 100},             // the far right: 105 / 100 x 101 = 106, never 101
             Case{200, 100}, Case{0, 0}, // before the channel
         }) {
        // Five pixels at each end of the channel do not count, so 110 pixels leave 100 of travel
        // and point 75 is 75 - 20 - 5 = 50 along it. The factor 101 is the number of positions,
        // which gives the last one a share of its own; results beyond either end are clamped.
        EXPECT_EQ(NiceSliderPosition(c.point, 20, 110, 0, 100), c.position) << c.point;
    }
    // A narrow channel leaves the position alone instead of dividing by zero.
    EXPECT_EQ(NiceSliderPosition(5, 0, 10, 0, 100), std::nullopt);
    // Ten pixels leave no travel and three would leave a negative one, so both must be caught;
    // eleven leave a single pixel and work again.
    EXPECT_EQ(NiceSliderPosition(5, 0, 3, 0, 100), std::nullopt);
    EXPECT_EQ(NiceSliderPosition(5, 0, 11, 0, 100), 0);
    // Minimum other than 0.
    EXPECT_EQ(NiceSliderPosition(125, 0, 110, -10, 10), 10);
    // Offset 0 gives the minimum itself, so the minimum is added after scaling over the 21
    // positions from -10 to 10.
    EXPECT_EQ(NiceSliderPosition(5, 0, 110, -10, 10), -10);
}

TEST(FontList, ListsScalableFamiliesWithoutVerticalNames)
{
    EXPECT_TRUE(IsListedFontFamily("DejaVu Sans", true, false));
    // Windows lists the vertical variant of a font under its name with a leading @, which would
    // show the family twice.
    EXPECT_FALSE(IsListedFontFamily("@DejaVu Sans", true, false));
    // The third flag does not make up for the missing second one.
    EXPECT_FALSE(IsListedFontFamily("Fixed", false, true));
    EXPECT_FALSE(IsListedFontFamily("", true, false));
    EXPECT_EQ(FontItemHeight(25), 29);
    EXPECT_EQ(FontIconBitmap(true), 341);
    EXPECT_EQ(FontIconBitmap(false), 610);
    EXPECT_EQ(FontDroppedWidth(17, 120, 200), 17 + 120 + 200 + 35);
}

TEST(SplitBarButton, ColoursFollowHotPressedAndChecked)
{
    struct Case {
        bool hot, pressed, checked;
        SplitBarColours colours;
    };
    // Pointing at the button while it is pressed or checked gives the deeper face. Pressed alone
    // looks like hot alone, and checked alone keeps the plain face and changes just the border.
    for (const Case& c : {
             Case{false, false, false, {kColourButtonFace, kColourButtonFace}},
             Case{true, false, false, {kColourHighlight, kColourHighlightBorder}},
             Case{true, true, false, {kColourPushedHighlight, kColourHighlightBorder}},
             Case{true, false, true, {kColourPushedHighlight, kColourHighlightBorder}},
             Case{false, true, false, {kColourHighlight, kColourHighlightBorder}},
             Case{false, false, true, {kColourButtonFace, kColourHighlightBorder}},
         }) {
        EXPECT_EQ(GetSplitBarColours(c.hot, c.pressed, c.checked), c.colours) << c.hot << c.pressed << c.checked;
    }
    EXPECT_TRUE(SplitBarCheckFromValue(1));
    EXPECT_FALSE(SplitBarCheckFromValue(2)); // BST_INDETERMINATE clears it
    EXPECT_FALSE(SplitBarCheckFromValue(0));
}

} // namespace

namespace {

TEST(StartupPaintManager, PlacesThePicturesAndPicksTheLookByTheFormAndFlag)
{
    const StartupTaskPanelPaintManager at96 = StartupTaskPanelPaintManager::ForStartPage(false, 96);
    // The logo keeps its width of 223 and is centred: (245 - 223) / 2 = 11.
    EXPECT_EQ(at96.LogoRect(245).left, 11);
    EXPECT_EQ(at96.LogoRect(245).top, 20);
    EXPECT_EQ(at96.LogoRect(245).Width(), 223);
    EXPECT_EQ(at96.LogoRect(245).Height(), 90);
    const utRect bottom = at96.BottomImageRect(245, 800);
    EXPECT_EQ(bottom.left, 2);
    // The picture hangs from the panel's lower edge, so its top lies at 800 - 351 = 449 and moves
    // with the panel height.
    EXPECT_EQ(bottom.bottom, 800);
    EXPECT_EQ(bottom.Height(), 351);
    // Only at 96 pixels per inch.
    EXPECT_EQ(StartupTaskPanelPaintManager::ForStartPage(false, 120).GetBottomImage(), 0);
    EXPECT_EQ(StartupTaskPanelPaintManager::ForStartPage(false, 120).BottomImageRect(245, 800).Width(), 0);

    EXPECT_EQ(at96.GradientTop(true), Rgb(215, 222, 249));
    EXPECT_EQ(at96.GradientBottom(true), Rgb(83, 111, 211));
    const StartupTaskPanelPaintManager plain = StartupTaskPanelPaintManager::ForStartPage(true, 96);
    EXPECT_EQ(plain.GradientTop(false), Rgb(215, 222, 249)); // no new-job form: the start-page look
    // The lighter look needs both the flag given to ForStartPage and the one given here. Channels
    // are clamped separately: 83, 111 and 211 times 1.3 give 107, 144 and 255.
    EXPECT_EQ(plain.GradientBottom(true), ScaleColour(Rgb(83, 111, 211), 1.3, false));

    using M = StartupTaskPanelPaintManager::Margins;
    EXPECT_EQ(StartupTaskPanelPaintManager::GroupInnerMargins(false, false), (M{10, 5, 10, 0}));
    EXPECT_EQ(StartupTaskPanelPaintManager::GroupInnerMargins(true, false), (M{8, 2, 8, 2}));
    EXPECT_EQ(StartupTaskPanelPaintManager::GroupInnerMargins(true, true), (M{2, 2, 0, 2}));
}

} // namespace
