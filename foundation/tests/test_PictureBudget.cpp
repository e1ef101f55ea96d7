// Large pictures: the memory budget that refuses a picture before it is decoded, and the
// reduction onto a palette that reports its progress and stops on a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/tests/PictureFiles.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

// Percentages heard; cancels once the given one is reached.
class CancellingProgress : public utProgressBar {
public:
    // A threshold above 100 lets the work run to its end, because no percentage reaches it.
    explicit CancellingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    bool SetPercentProgress(int percent) override
    {
        // Recorded before the decision, so the percentage that triggers the cancel is itself in
        // the list.
        heard.push_back(percent);
        // The flag latches: once set, a later and lower percentage cannot clear it.
        m_cancelled = m_cancelled || percent >= m_cancelAt;
        return !m_cancelled;
    }
    bool StepProgress() override { return !m_cancelled; }
    bool IsCancelled() override { return m_cancelled; }
    void SetText(const std::string&, bool) override {}
    std::vector<int> heard;

private:
    int m_cancelAt;
    bool m_cancelled = false;
};

// A colour picture of noise, the same for a seed.
KorvaneImage Noise(int width, int height, unsigned seed)
{
    KorvaneImage image(width, height, 24);
    // The standard fixes the sequence mt19937 yields for a seed, so a failure can be repeated.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelColor(x, y, {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0});
    return image;
}

} // namespace

TEST(PictureBudget, DitheringPicksThePlainSearchsNearestEntryEveryPixel)
{
    // The reduction against Floyd-Steinberg with the nearest entry found by trying every entry in
    // index order (the lowest index among equals): palettes with repeated entries and with few.
    std::mt19937 random(7);
    // With 2 entries only index 1 can be chosen, so every pixel must take it however large the
    // carried error grows.
    for (int n : {256, 17, 2}) {
        SCOPED_TRACE(n);
        std::vector<utPaletteEntry> palette(static_cast<size_t>(n));
        // Each channel is one of six levels, 0 to 255 in steps of 51. That allows 216 colours, so
        // 256 entries must hold repeats and the tie rule is exercised.
        for (auto& e : palette)
            e = {uint8_t(random() % 6 * 51), uint8_t(random() % 6 * 51), uint8_t(random() % 6 * 51), 0};
        const KorvaneImage source = Noise(37, 23, unsigned(n));
        KorvaneImage reduced(source);
        // The final 1 is matched by the search below, which starts at entry 1 and so expects entry
        // 0 to stay unused.
        ASSERT_TRUE(reduced.DecreaseBppDithered(palette.data(), n, 1));
        const int w = source.GetWidth(), h = source.GetHeight();
        // Error rows for this line and the next, three channels per cell. Pixel x owns cell x + 1,
        // so the spare cell at each end takes what spills past the picture's edges without a
        // bounds test.
        std::vector<int> current(size_t(w + 2) * 3), next(size_t(w + 2) * 3);
        for (int y = 0; y < h; ++y) {
            // After the swap this row still holds the errors of the line just finished, so it must
            // be zeroed before it collects new ones.
            std::fill(next.begin(), next.end(), 0);
            for (int x = 0; x < w; ++x) {
                const utPaletteEntry c = source.GetPixelColor(x, y);
                // Errors are summed in sixteenths and divided once, here, truncating towards zero:
                // a sum of -15 changes nothing, -16 lowers the channel by 1.
                const int* e = &current[size_t(x + 1) * 3];
                const int want[3] = {std::clamp(c.red + e[0] / 16, 0, 255), std::clamp(c.green + e[1] / 16, 0, 255),
                                     std::clamp(c.blue + e[2] / 16, 0, 255)};
                int best = 1, bestDistance = INT32_MAX;
                for (int i = 1; i < n; ++i) {
                    const int dr = palette[size_t(i)].red - want[0], dg = palette[size_t(i)].green - want[1],
                              db = palette[size_t(i)].blue - want[2];
                    // Strictly less, so the lowest index wins among equal distances.
                    if (dr * dr + dg * dg + db * db < bestDistance) {
                        bestDistance = dr * dr + dg * dg + db * db;
                        best = i;
                    }
                }
                // Stops at the first difference, since a different choice spreads different errors
                // and would upset the pixels after it.
                ASSERT_EQ(reduced.GetPixelIndex(x, y), best) << x << ", " << y;
                const int got[3] = {palette[size_t(best)].red, palette[size_t(best)].green, palette[size_t(best)].blue};
                for (int k = 0; k < 3; ++k) {
                    const int err = want[k] - got[k];
                    // The weights 7, 3, 5 and 1 go right, below left, below and below right. An
                    // error of 10 is stored as 70, 30, 50 and 10, which is 160 sixteenths, so none
                    // is lost.
                    current[size_t(x + 2) * 3 + size_t(k)] += err * 7;
                    next[size_t(x) * 3 + size_t(k)] += err * 3;
                    next[size_t(x + 1) * 3 + size_t(k)] += err * 5;
                    next[size_t(x + 2) * 3 + size_t(k)] += err;
                }
            }
            current.swap(next);
        }
    }
}

TEST(PictureBudget, ACancelledReductionLeavesThePictureAsItWas)
{
    const KorvaneImage source = Noise(50, 200, 3);
    const utPaletteEntry palette[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};
    KorvaneImage image(source);
    CancellingProgress progress(40);
    EXPECT_FALSE(image.DecreaseBppDithered(palette, 3, 0, &progress));
    EXPECT_EQ(image.GetBpp(), 24);
    EXPECT_EQ(std::memcmp(image.GetBits(), source.GetBits(), 50 * 200 * 3), 0);
    ASSERT_FALSE(progress.heard.empty());
    EXPECT_EQ(progress.heard.front(), 0);
    // Ending on exactly 40 shows that the reduction reports that value and makes no further report
    // once it is told to stop.
    EXPECT_EQ(progress.heard.back(), 40);
    EXPECT_TRUE(std::is_sorted(progress.heard.begin(), progress.heard.end()));

    // The same picture is reduced again, this time with a threshold that is out of reach, so the
    // cancelled run must have left it usable.
    CancellingProgress never(1000);
    EXPECT_TRUE(image.DecreaseBppDithered(palette, 3, 0, &never));
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_GE(never.heard.size(), 100u);
}

TEST(PictureBudget, APictureOverTheBudgetIsRefusedBeforeItIsDecoded)
{
    testsupport::ScopedSettings settings;
    EXPECT_EQ(GetPictureMemoryBudget(), 1024);
    // 1000 x 600 pixels take 14 bytes each while they are read: 8.4 MB.
    const std::filesystem::path file = testsupport::FreshFolder("budget") / "wide.png";
    picturetest::WritePng(file, picturetest::GreyPicture(1000, 600, [](int c, int r) { return (c + r) % 256; }));
    EXPECT_EQ(KorvaneImage::FilePixels(file.string()), 600000u);
    EXPECT_EQ(KorvaneImage::DecodedBytes(600000), 600000u * 14);

    struct Case {
        int budget; // megabytes
        bool read;
    };
    // The picture needs 8,400,000 bytes, just above 8 MB even when counted as 8,388,608 bytes, and
    // below 9 MB. The prediction and both readers must agree on each side of that limit.
    for (const Case& c : {Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.budget);
        SetPictureMemoryBudget(c.budget);
        EXPECT_EQ(KorvaneImage::FitsMemoryBudget(600000), c.read);
        KorvaneImage image;
        EXPECT_EQ(image.ReadFile(file.string()), c.read);
        EXPECT_EQ(image.IsValid(), c.read);
        imgGreyPicture grey;
        std::string error;
        EXPECT_EQ(ReadGreyPicture(file.string(), grey, error), c.read) << error;
    }
    // Zero is raised to the smallest budget, 1 MB.
    SetPictureMemoryBudget(0);
    EXPECT_EQ(GetPictureMemoryBudget(), 1);
}
