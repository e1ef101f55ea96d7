// The skin progress window over a recording status bar: the pane's texts, the bar's tiles (with a
// golden picture), stepping by the fake clock, Cancel, closing, the facade and the file progress.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/uiSkinProgress.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// A status bar whose font is 5 pixels a character; pane 0 lies at (0, 0) and is 20 pixels high.
class RecordingStatusBar : public uiProgressSurface {
public:
    // Stands in for the real status bar: it stores what the window sends it and counts the calls,
    // while the tests set `pane`, `held` and `clicked` to play the user's part.
    explicit RecordingStatusBar(int paneWidth) : pane{0, 0, paneWidth, 20} {}

    bool HasStatusBar() const override { return true; }
    utRect PaneRect() const override { return pane; }
    std::string PaneText() const override { return text; }
    void SetPaneText(const std::string& t) override
    {
        text = t;
        writes.push_back(t);
    }
    void RepaintStatusBar() override { ++repaints; }
    int TextWidth(const std::string& t) const override { return 5 * static_cast<int>(t.size()); }
    void ShowBar(const utRect& rect, const uiPixelImage&) override
    {
        bar = rect;
        barShown = true;
        ++barPaints;
    }
    void HideBar() override { barShown = false; }
    void ShowCancelButton(const utRect& rect) override { button = rect; }
    void HideCancelButton() override { button = {}; }
    bool IsCancelButtonHeld() const override { return held; }
    // Asking takes the click away, so one click is answered with true once; `held` by contrast
    // stays until the test changes it.
    bool TakeCancelClick() override { return std::exchange(clicked, false); }
    void PumpMessages() override { ++pumps; }

    utRect pane;
    std::string text = "Ready to cut";
    std::vector<std::string> writes;
    utRect bar, button;
    bool barShown = false;
    int barPaints = 0, repaints = 0, pumps = 0;
    bool held = false, clicked = false;
};

class ProgressTest : public ::testing::Test {
protected:
    // The surface and the hooks are global, so the ones replaced are kept and the destructor puts
    // them back in reverse order; otherwise later tests would draw on a destroyed bar.
    explicit ProgressTest(int paneWidth = 400) : bar(paneWidth)
    {
        replacedSurface = InstallProgressSurface(&bar);
        replacedHooks = InstallProgressWindowHooks(SkinProgressWindowHooks());
    }
    ~ProgressTest() override
    {
        InstallProgressWindowHooks(std::move(replacedHooks));
        InstallProgressSurface(replacedSurface);
    }

    testsupport::ShellServicesFake shell; // its clock: time moves by shell.clock.Advance
    RecordingStatusBar bar;
    uiProgressSurface* replacedSurface = nullptr;
    utProgressWindowHooks replacedHooks;
};

TEST_F(ProgressTest, ThePercentageIsClampedAndWrittenAfterTheTitle)
{
    auto window = uiSkinProgress::OpenPercentage("Calculating", 100, 1, false);
    ASSERT_NE(window, nullptr);
    // Values outside 0 to 100 are clamped: 150 shows as 100% and -5 as 0%. The last case has to
    // end at 100, because the check for an unchanged text below repeats that value.
    const struct {
        int percent;
        const char* text;
    } cases[] = {
        {42, "Calculating (42%)"}, {150, "Calculating (100%)"}, {-5, "Calculating (0%)"}, {100, "Calculating (100%)"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(window->SetPercentProgress(c.percent));
        EXPECT_EQ(bar.text, c.text) << c.percent;
    }
    // An unchanged text is not written again; every update pumps.
    const std::size_t writes = bar.writes.size();
    const int paints = bar.barPaints;
    EXPECT_TRUE(window->SetPercentProgress(100));
    EXPECT_EQ(bar.writes.size(), writes);
    EXPECT_EQ(bar.barPaints, paints);
    // Four cases and the repeated 100 make five pumps, so opening the window does not pump.
    EXPECT_EQ(bar.pumps, 5);
    // The bar starts after the text and two spaces and ends at the pane's right edge.
    const int textWidth = 5 * static_cast<int>(std::string("Calculating (100%)").size());
    // 18 characters at 5 pixels are 90, and two spaces add 10, so the bar runs from 100 to 400.
    EXPECT_EQ(window->GetBarRect(), (utRect{textWidth + 10, 0, 400, 20}));
    // A wider pane moves the bar.
    bar.pane.right = 500;
    EXPECT_TRUE(window->SetPercentProgress(100));
    EXPECT_EQ(bar.barPaints, paints + 1);
    EXPECT_EQ(window->GetBarRect().right, 500);
}

TEST(ProgressTitle, ALongTitleIsCutToFitWithAnEllipsis)
{
    // Pane 100: room 97, less two spaces and " (0%)": 62 pixels for the title.
    struct Case {
        int paneWidth;
        const char* title;
        const char* text;
    };
    // At 5 pixels a character 62 pixels hold 12, so the long title is first cut to "Calculating "
    // and loses its trailing space. The ellipsis is added on top and not counted: "Calculating..."
    // is 70 pixels wide. In the pane of 30 the percentage alone needs 25, which leaves no room for
    // a title.
    const Case cases[] = {
        {100, "Calculating toolpaths", "Calculating... (0%)"},
        {100, "Calculating", "Calculating (0%)"},        // fits
        {100, "Trim the     edges", "Trim the... (0%)"}, // trailing spaces trimmed before the ellipsis
        {30, "Ab", "Ab (0%)"},                           // cannot be shortened: left as it is
        {400, "", " (0%)"},
    };
    for (const Case& c : cases) {
        testsupport::ShellServicesFake shell;
        RecordingStatusBar bar(c.paneWidth);
        uiProgressSurface* replaced = InstallProgressSurface(&bar);
        {
            // The inner braces destroy the window while its status bar is still installed; closing
            // writes to that surface.
            auto window = uiSkinProgress::OpenPercentage(c.title, 100, 1, false);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(bar.text, c.text) << c.title;
        }
        InstallProgressSurface(replaced);
    }
    // Title only, nothing at all: a single space.
    testsupport::ShellServicesFake shell;
    RecordingStatusBar bar(200);
    uiProgressSurface* replaced = InstallProgressSurface(&bar);
    {
        // With 0 as third argument no percentage follows the title; the same empty title with 1
        // gave " (0%)" above.
        auto window = uiSkinProgress::OpenPercentage("", 100, 0, false);
        EXPECT_EQ(bar.text, " ");
    }
    InstallProgressSurface(replaced);
}

TEST_F(ProgressTest, ABouncingBarMovesByTimeAtMostTwentyPositionsAtOnce)
{
    auto window = uiSkinProgress::OpenBouncing("Waiting", false, true, 5000);
    ASSERT_NE(window, nullptr);
    // 5000 ms for a run of 100 positions are 50 ms each.
    EXPECT_EQ(window->GetInterval(), 50);
    window->StepProgress(); // before the next tick: nothing
    EXPECT_EQ(window->GetBouncingPosition(), 0);
    shell.clock.Advance(10000);
    window->StepProgress();
    // 10000 ms are 200 positions at 50 ms, but one call moves 20 at most.
    EXPECT_EQ(window->GetBouncingPosition(), 20);
    shell.clock.Advance(150);
    window->StepProgress();
    // Just 3 positions for 150 ms: the 180 left out before are dropped, not caught up.
    EXPECT_EQ(window->GetBouncingPosition(), 23);
    EXPECT_EQ(window->GetEndValue(), 23);
    // To the top end and back down.
    for (int i = 0; i < 4; ++i) {
        shell.clock.Advance(1000);
        window->StepProgress();
    }
    // Each second is worth 20 positions: 43, 63, 83, then 103, which stops at 99. The excess is
    // not reflected, or the bar would stand at 95.
    EXPECT_EQ(window->GetBouncingPosition(), 99);
    shell.clock.Advance(100);
    window->StepProgress();
    EXPECT_EQ(window->GetBouncingPosition(), 97);
}

TEST_F(ProgressTest, WithoutBounceThePositionWrapsFrom99To0)
{
    auto window = uiSkinProgress::OpenBouncing("Waiting", false, false, 1000); // 10 ms a position
    ASSERT_NE(window, nullptr);
    // Steps of 200 ms are 20 positions each, just within the limit for one call, so four of them
    // reach 80 with nothing dropped.
    for (int i = 0; i < 4; ++i) {
        shell.clock.Advance(200);
        window->StepProgress();
    }
    shell.clock.Advance(190);
    window->StepProgress();
    EXPECT_EQ(window->GetBouncingPosition(), 99);
    shell.clock.Advance(10);
    window->StepProgress();
    EXPECT_EQ(window->GetBouncingPosition(), 0);
    // The shortest interval is 10 ms.
    EXPECT_EQ(uiSkinProgress::OpenBouncing("Quick", false, false, 0)->GetInterval(), 10);
}

TEST_F(ProgressTest, AfterCancelTheNextUpdateAnswersFalse)
{
    uiProgressBar progress("Carving", true);
    EXPECT_EQ(GetWorkingCount(), 1);
    // The button is as wide as the pane is high, 20 pixels, and takes the right end from 380 to
    // 400.
    EXPECT_EQ(bar.button, (utRect{380, 0, 400, 20}));
    EXPECT_EQ(bar.bar.right, 380); // the button's 20 pixels are not the bar's
    EXPECT_TRUE(progress.SetPercentProgress(10));
    bar.clicked = true;
    EXPECT_FALSE(progress.SetPercentProgress(20));
    EXPECT_TRUE(progress.IsCancelled());
    // The click was used up by the call before, so this false comes from the bar remembering the
    // cancel.
    EXPECT_FALSE(progress.StepProgress());

    // Holding the button down counts as a click too.
    uiProgressBar held("Carving", true);
    bar.held = true;
    EXPECT_FALSE(held.StepProgress());
}

TEST_F(ProgressTest, ABarMadeNotCancellableNeverCancels)
{
    uiProgressBar progress("Carving", false, true);
    EXPECT_TRUE(progress.IsOpen());
    EXPECT_EQ(bar.button, utRect{});
    // Both ways of cancelling are set at once, and neither may count.
    bar.clicked = bar.held = true;
    EXPECT_TRUE(progress.SetPercentProgress(50));
    EXPECT_TRUE(progress.StepProgress());
    EXPECT_FALSE(progress.IsCancelled());
}

TEST_F(ProgressTest, ClosingRestoresTheIdleMessageAndEndsTheBusyScope)
{
    uiProgressBar progress("Carving", true);
    // Counted while the bar is open, because the clock may run timers of others; closing has to
    // stop just one.
    const int timers = shell.clock.RunningTimers();
    EXPECT_GE(timers, 1); // the 500 ms refresh
    progress.SetPercentProgress(30);
    EXPECT_TRUE(bar.barShown);
    progress.Close();
    EXPECT_FALSE(progress.IsOpen());
    EXPECT_FALSE(bar.barShown);
    EXPECT_EQ(bar.button, utRect{});
    EXPECT_EQ(bar.text, LoadStringId(uiSkinProgress::kIdleMessageId));
    // Without this check the comparison above would also hold for an empty string on both sides.
    EXPECT_FALSE(bar.text.empty());
    EXPECT_GE(bar.repaints, 1);
    EXPECT_EQ(GetWorkingCount(), 0);
    EXPECT_EQ(shell.clock.RunningTimers(), timers - 1);
    // A closed bar answers "go on".
    bar.clicked = true;
    // The pending click is not held against it: without a window there is nothing left to cancel.
    EXPECT_TRUE(progress.SetPercentProgress(40));
    EXPECT_FALSE(progress.IsCancelled());
}

TEST_F(ProgressTest, TheTimerRefreshesTheWindow)
{
    auto window = uiSkinProgress::OpenPercentage("Calculating", 100, 1, false);
    // With false the position is only stored, so the pane keeps 0% until the refresh timer writes
    // the text from it.
    window->SetPosition(60, false); // no redraw asked
    EXPECT_EQ(bar.text, "Calculating (0%)");
    shell.clock.Advance(uiSkinProgress::kRefreshMs);
    EXPECT_EQ(bar.text, "Calculating (60%)");
}

TEST(ProgressWithoutStatusBar, NoWindowIsMadeAndUpdatesGoOn)
{
    testsupport::ShellServicesFake shell; // a main window without a status bar
    // The hooks are in place here, so the missing status bar is the one reason why no window is
    // made.
    testsupport::ScopedHooks<utProgressWindowHooks, &InstallProgressWindowHooks> hooks(SkinProgressWindowHooks());
    EXPECT_EQ(uiSkinProgress::OpenPercentage("Calculating", 100, 1, true), nullptr);
    uiProgressBar progress("Calculating", true);
    EXPECT_FALSE(progress.IsOpen());
    EXPECT_TRUE(progress.SetPercentProgress(10));
    EXPECT_FALSE(progress.IsCancelled());
}

TEST_F(ProgressTest, TheFileProgressIsOneSharedWindowThatNeverCancels)
{
    testsupport::ScopedHooks<utFileProgressHooks, &InstallFileProgressHooks> hooks(SkinFileProgressHooks());
    {
        // The window lives as long as this object: leaving the scope must close the shared window
        // and give back the working count.
        uiFileLoadSaveProgress saving;
        EXPECT_EQ(GetWorkingCount(), 1);
        ASSERT_NE(uiFileLoadSaveProgress::SharedWindow(), nullptr);
        EXPECT_EQ(bar.text, "Saving File");
        EXPECT_EQ(uiFileLoadSaveProgress::SharedWindow()->GetInterval(), 20);
        shell.clock.Advance(100);
        StepFileProgress(); // the readers' and writers' step
        // 100 ms at 20 ms a position are 5; the free function reaches the shared window without
        // being handed `saving`.
        EXPECT_EQ(uiFileLoadSaveProgress::SharedWindow()->GetBouncingPosition(), 5);
        saving.ShowToolpathStage();
        EXPECT_EQ(bar.text, LoadStringId(861));
        EXPECT_TRUE(saving.StepProgress());
        EXPECT_FALSE(saving.IsCancelled());
    }
    EXPECT_EQ(uiFileLoadSaveProgress::SharedWindow(), nullptr);
    EXPECT_EQ(GetWorkingCount(), 0);
    StepFileProgress(); // none open: nothing
}

TEST_F(ProgressTest, TheGeometryProgressDrivesTheWindowThroughItsRange)
{
    // Comes through the installed hooks, which is why the cast to uiSkinProgress below is valid.
    std::unique_ptr<utProgressWindow> window = CreateProgressWindow("Offsetting", true, true, 2000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->SetRange(0, 100, 1, false, true));
    window->SetPosition(150, true);
    // 150 lies past the end of the range set above and is held at 100.
    EXPECT_EQ(static_cast<uiSkinProgress*>(window.get())->GetEndValue(), 100);
    // A range from 5 to 5 has no length and is refused.
    EXPECT_FALSE(window->SetRange(5, 5, 1, false, true));
    std::unique_ptr<utProgressWindow> percentage = CreateProgressWindow("Baking", true, false, 0);
    ASSERT_NE(percentage, nullptr);
    EXPECT_TRUE(percentage->SetPercentProgress(25));
    // The first window is still open here; the pane shows the text of the one updated last.
    EXPECT_EQ(bar.text, "Baking (25%)");
}

// -- The bar's tiles

// A skin of nine solid tiles, tile n of colour kTileColours[n].
constexpr std::uint32_t kTileColours[9] = {0x101010, 0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00,
                                           0xFF00FF, 0x804000, 0xE0E0E0, 0x404040};

// Ten columns to a tile, so x / 10 is the tile's index, and each pixel has full alpha.
utAlphaBitmap NineColourSkin()
{
    utAlphaBitmap skin{90, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 90; ++x)
            skin.pixels.push_back(0xFF000000u | kTileColours[x / 10]);
    return skin;
}

// The tile whose colour a pixel has; -1 for none.
int TileAt(const uiPixelImage& picture, int x)
{
    // One row is enough because a tile has the same colour from top to bottom; the alpha byte is
    // masked off before comparing.
    for (int t = 0; t < 9; ++t)
        if ((picture.At(x, 5) & 0xFFFFFF) == kTileColours[t])
            return t;
    return -1;
}

KorvaneImage ToImage(const uiPixelImage& picture)
{
    // The two types count rows from opposite ends: row 0 of a picture 16 high becomes row 15 of
    // the image. Without the turn the golden picture would be compared upside down.
    KorvaneImage image(picture.width, picture.height, 24);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            utPaletteEntry c;
            c.red = static_cast<std::uint8_t>(p >> 16);
            c.green = static_cast<std::uint8_t>(p >> 8);
            c.blue = static_cast<std::uint8_t>(p);
            image.SetPixelColor(x, picture.height - 1 - y, c);
        }
    return image;
}

bool WritePng(const KorvaneImage& image, const std::filesystem::path& file)
{
    // Encode allocates the block, and it has to go back through FreeMemory once its bytes are
    // written.
    std::uint8_t* block = nullptr;
    std::int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatPng))
        return false;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(block), size);
    KorvaneImage::FreeMemory(block);
    return true;
}

TEST(ProgressSkin, AHalfBarOf200PixelsPutsItsTilesWhereTheGoldenPictureHasThem)
{
    const std::optional<uiSkinTiles> tiles = PrepareSkin(NineColourSkin(), 16);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->tileWidth, 10);
    // The bar's end runs from 10, one tile, to 190, where the last tile begins: 10 + 180 * 50 /
    // 100 = 100.
    const uiBarGeometry geometry = ComputeBarGeometry(200, 10, 0, 100, 0, 50);
    EXPECT_EQ(geometry, (uiBarGeometry{190, 0, 100}));
    uiPixelImage picture;
    PaintProgressBar(*tiles, geometry, 200, false, picture);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 16);

    std::vector<int> tileAt;
    for (int x = 0; x < 200; x += 10)
        tileAt.push_back(TileAt(picture, x));
    // 0 (under 2) · 4 · 4 · 4 · 4 · 3 at 50 · 4 ... · 5 at 100 · 6 at 110 · 7 ... · 8 at 190; no tile 1.
    EXPECT_EQ(tileAt, (std::vector<int>{2, 4, 4, 4, 4, 3, 4, 4, 4, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 8}));

    const std::filesystem::path golden = std::filesystem::path(CALVORA_TESTDATA) / "ui" / "progress-half-200.png";
    const KorvaneImage actual = ToImage(picture);
    KorvaneImage expected;
    const bool read = expected.ReadFile(golden.string());
    // The sizes have to agree before any pixel is compared; a missing or differently sized golden
    // picture fails the test without any comparison.
    const bool comparable =
        read && expected.GetWidth() == actual.GetWidth() && expected.GetHeight() == actual.GetHeight();
    bool same = comparable;
    KorvaneImage difference(actual.GetWidth(), actual.GetHeight(), 24);
    for (int y = 0; comparable && y < actual.GetHeight(); ++y)
        for (int x = 0; x < actual.GetWidth(); ++x) {
            const bool equal = expected.GetPixelColor(x, y) == actual.GetPixelColor(x, y);
            utPaletteEntry mark;
            mark.red = equal ? 0 : 255;
            difference.SetPixelColor(x, y, mark);
            // The loop goes on after the first unequal pixel, so that the difference picture marks
            // each of them in red on black.
            same = same && equal;
        }
    if (!same) {
        const std::filesystem::path out = std::filesystem::current_path();
        WritePng(actual, out / "progress-half-200.actual.png");
        WritePng(difference, out / "progress-half-200.difference.png");
    }
    EXPECT_TRUE(same) << (read ? "the picture differs from " : "no golden picture ") << golden
                      << "; actual and difference written to " << std::filesystem::current_path();
}

TEST(ProgressSkin, TheRegisteredBitmapsDecodeAsTheBuiltInPictures)
{
    RegisterProgressBitmaps();
    const utAlphaBitmap builtIn = BouncingProgressSkin();
    const auto skin = LoadAlphaBitmap(kBouncingSkinBitmapId);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->pixels, builtIn.pixels);
    const auto normal = LoadAlphaBitmap(kCancelBitmapId), pressed = LoadAlphaBitmap(kCancelPressedBitmapId);
    ASSERT_TRUE(normal && pressed);
    EXPECT_EQ(normal->width, 16);
    EXPECT_NE(normal->pixels, pressed->pixels);
}

TEST(ProgressSkin, GeometryAtTheEndsAndMirrored)
{
    // Empty, full and a started bar; start is kept a tile short of the end.
    EXPECT_EQ(ComputeBarGeometry(200, 10, 0, 100, 0, 0), (uiBarGeometry{190, 0, 10}));
    EXPECT_EQ(ComputeBarGeometry(200, 10, 0, 100, 0, 100), (uiBarGeometry{190, 0, 190}));
    // Over the 180 pixels of travel a start of 40 lies at 72 and an end of 50 at 10 + 90 = 100.
    EXPECT_EQ(ComputeBarGeometry(200, 10, 0, 100, 40, 50), (uiBarGeometry{190, 72, 100}));

    const std::optional<uiSkinTiles> tiles = PrepareSkin(NineColourSkin(), 16);
    uiPixelImage plain, mirrored;
    const uiBarGeometry started = ComputeBarGeometry(200, 10, 0, 100, 40, 50);
    PaintProgressBar(*tiles, started, 200, false, plain);
    PaintProgressBar(*tiles, started, 200, true, mirrored);
    EXPECT_EQ(TileAt(plain, 62), 1); // just before the start
    EXPECT_EQ(TileAt(plain, 72), 2);
    // Mirroring turns the whole row round: column 0 must equal column 199 of the other picture,
    // and so on for each pixel.
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(TileAt(mirrored, 199 - x), TileAt(plain, x)) << x;

    // Cyan is the mask: it leaves what lies under it.
    utAlphaBitmap masked = NineColourSkin();
    // Column 35 is the sixth of tile 3, which covers 30 to 39; the centre mark is drawn from 50
    // on, so the hole comes out at 55.
    for (int y = 0; y < 16; ++y)
        masked.pixels[static_cast<std::size_t>(y) * 90 + 35] = 0xFF00FFFFu; // in tile 3
    const std::optional<uiSkinTiles> maskedTiles = PrepareSkin(masked, 16);
    uiPixelImage picture;
    PaintProgressBar(*maskedTiles, ComputeBarGeometry(200, 10, 0, 100, 0, 50), 200, false, picture);
    EXPECT_EQ(TileAt(picture, 55), 4); // the body under the centre mark
    EXPECT_EQ(TileAt(picture, 54), 3);
    // Eight columns cannot give nine tiles even one pixel each, so there is no skin.
    EXPECT_FALSE(PrepareSkin(utAlphaBitmap{8, 16, std::vector<std::uint32_t>(8 * 16)}, 16));
}

} // namespace
