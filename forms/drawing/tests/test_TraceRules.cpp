// The tracing rules on their own: the dark test and the threshold indices, the colour table and
// the linking of checked colours, the doubled index images and their size limit, the three
// sliders' mappings, and the parallel fit giving the same contours on any number of threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "forms/drawing/TraceRules.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"

namespace {

// Takes the parts as red, green, blue, but the entry stores blue first and the reserved byte last.
// The casts are needed because braces do not allow an int to be narrowed silently.
utPaletteEntry Rgb(int r, int g, int b)
{
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

TEST(TraceRules, LuminanceAtTheThresholdIsDarkAndOneAboveIsLight)
{
    struct Case {
        utPaletteEntry colour;
        double threshold;
        bool dark;
    };
    const Case cases[] = {
        {Rgb(128, 128, 128), 0.5, true},  // luminance 128 = 0.5 x 256
        {Rgb(129, 129, 129), 0.5, false}, // 129
        {Rgb(255, 0, 0), 0.5, true},      // (306 x 255) / 1024 = 76
        {Rgb(0, 255, 0), 0.5, false},     // 149
        {Rgb(0, 0, 255), 0.12, true},     // (117 x 255) / 1024 = 29 <= 30.72
        {Rgb(0, 0, 255), 0.11, false},    // 29 > 28.16
        {Rgb(255, 255, 255), 0.99, false},
    };
    // 117 x 255 / 1024 is 29.13 and the fraction is cut off. The two blue cases above sit on
    // either side of this 29.
    EXPECT_EQ(trace::Luminance(Rgb(0, 0, 255)), 29);
    for (const Case& c : cases) {
        // The parts are printed as int because a uint8_t would go to the stream as a character.
        SCOPED_TRACE(testing::Message() << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue)
                                        << " at " << c.threshold);
        EXPECT_EQ(trace::IsDark(c.colour, c.threshold), c.dark);
    }
}

// The map holds 0 for an index that is traced and 1 for one that is not. The transparent index
// gets 1 whatever its colour.
TEST(TraceRules, ThresholdIndicesTraceDarkEntriesAndNeverTheTransparentOne)
{
    // A grey ramp in which entry i has the luminance i, so index and luminance can be read as the
    // same number and the cut at 0.5 falls between 128 and 129.
    trace::Palette base{};
    for (int i = 0; i < 256; ++i)
        base[size_t(i)] = Rgb(i, i, i);
    const auto map = trace::MapThresholdIndices(base, 10, 0.5);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[128], 0);
    EXPECT_EQ(map[129], 1);
    EXPECT_EQ(map[255], 1);
    EXPECT_EQ(map[10], 1) << "the transparent entry, dark as it is, is not traced";
    // An index of -1 means that there is no transparent entry, and 10 is then dark like its
    // neighbours.
    EXPECT_EQ(trace::MapThresholdIndices(base, -1, 0.5)[10], 0);
}

TEST(TraceRules, ColourTableKeepsTheFirstSixteenDistinctColours)
{
    // i / 2 * 10 divides first, so entries 0 and 1 have red 0, entries 2 and 3 red 10, up to 190.
    // These are 20 different colours, of which the table keeps the first 16, red 0 to 150. Were
    // the reserved byte compared, entry 1 would count as a second red 0 and shift the rest.
    std::vector<utPaletteEntry> palette;
    for (int i = 0; i < 40; ++i)
        palette.push_back(Rgb(i / 2 * 10, 0, 0)); // each colour twice
    palette[1].alpha = 7;                         // the reserved byte is no colour
    const trace::ColourTable table = trace::BuildColourTable(palette.data(), int(palette.size()));
    ASSERT_EQ(table.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[size_t(i)].red, i * 10) << i;
    EXPECT_TRUE(trace::BuildColourTable(palette.data(), 0).empty());
}

// Bit k of the mask is the box of table entry k. 0b1010 checks entries 1 and 3, and both map to 1,
// the lowest checked one; the unchecked 0 and 2 keep their own table index.
TEST(TraceRules, CheckedColoursLinkToTheFirstCheckedIndex)
{
    const trace::ColourTable table = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
    // The 256 entries repeat the four colours, because one entry outside the table makes the whole
    // mapping fail, as the change to entry 200 shows further down.
    trace::Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = table[size_t(i % 4)];
    std::array<uint8_t, 256> map{};
    ASSERT_TRUE(trace::MapColourIndices(palette, table, 0b1010, map));
    EXPECT_EQ(trace::FirstChecked(0b1010, 4), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map[size_t(i)], (i % 4 == 1 || i % 4 == 3) ? 1 : i % 4) << i;

    EXPECT_FALSE(trace::MapColourIndices(palette, table, 0, map)) << "nothing checked";
    EXPECT_FALSE(trace::MapColourIndices(palette, table, 0b10000, map)) << "a box past the colours";
    palette[200] = Rgb(1, 2, 3);
    EXPECT_FALSE(trace::MapColourIndices(palette, table, 0b1, map)) << "an entry outside the table";

    // Painting works on a copy and is more tolerant than mapping: entry 200, whose colour is not
    // in the table, is left as it is. Only entries of a checked colour take the link colour, and
    // an empty mask is refused here too.
    trace::Palette shown = palette;
    const utPaletteEntry link = Rgb(200, 0, 0);
    EXPECT_FALSE(trace::PaintLinkedColours(shown, table, 0, link));
    ASSERT_TRUE(trace::PaintLinkedColours(shown, table, 0b0101, link));
    EXPECT_TRUE(trace::SameColour(shown[0], link));
    EXPECT_TRUE(trace::SameColour(shown[2], link));
    EXPECT_TRUE(trace::SameColour(shown[1], table[1]));
    EXPECT_TRUE(trace::SameColour(shown[200], Rgb(1, 2, 3)));
}

// Each pixel becomes a block of 2 x 2, after its palette index has gone through the map. Picture
// pixel (1, 0) with index 4 fills columns 2 and 3 of rows 0 and 1 with 40.
TEST(TraceRules, IndexImagesDoubleEachPixelWithTheBottomRowFirst)
{
    KorvaneImage picture(2, 2, 8);
    picture.SetPixelIndex(0, 0, 3);
    picture.SetPixelIndex(1, 0, 4);
    picture.SetPixelIndex(0, 1, 5);
    picture.SetPixelIndex(1, 1, 6);
    std::array<uint8_t, 256> map{};
    // The product wraps round above 25, which does no harm, since the picture uses just the
    // indices 3 to 6.
    for (int i = 0; i < 256; ++i)
        map[size_t(i)] = static_cast<uint8_t>(i * 10);
    std::unique_ptr<imgIndexedImage> image = trace::BuildIndexImage(picture, map);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 4);
    const uint8_t expected[4][4] = {{30, 30, 40, 40}, {30, 30, 40, 40}, {50, 50, 60, 60}, {50, 50, 60, 60}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image->Get(x, y), expected[y][x]) << x << "," << y;

    // The opaque image holds 1 for a visible pixel and 0 for a transparent one. Index 4 belongs to
    // pixel (1, 0), whose doubled block includes (3, 1).
    picture.SetTransIndex(4);
    std::unique_ptr<imgIndexedImage> opaque = trace::BuildOpaqueImage(picture);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->Get(0, 0), 1);
    EXPECT_EQ(opaque->Get(3, 1), 0) << "the transparent pixel";
}

// A 20,000 x 20,000 picture once asked for 1.6 billion pixels; anything above 2^28 is refused
// before a byte is taken.
TEST(TraceRules, IndexImagesAboveTwoToTheTwentyEighthPixelsAreRefused)
{
    EXPECT_TRUE(trace::IndexImageFits(8192, 8192)); // exactly 2^28
    // The limit applies to the doubled image: 16384 x 16386 is 268,468,224, already above
    // 268,435,456.
    EXPECT_FALSE(trace::IndexImageFits(8192, 8193));
    EXPECT_FALSE(trace::IndexImageFits(20000, 20000));
    EXPECT_FALSE(trace::IndexImageFits(65536, 65536)); // 2^34: no int overflow lets it through
    // An empty picture does not fit either, although its product of 0 is below the limit.
    EXPECT_FALSE(trace::IndexImageFits(0, 10));
    // Doubled to 32770 x 8194 it has 268,517,380 pixels, barely over the limit. One bit a pixel
    // keeps the source itself small, so the test can build a real picture and see both builders
    // return null.
    KorvaneImage wide(16385, 4097, 1); // one bit a pixel: 8 MB, its index image 268.5 M pixels
    ASSERT_TRUE(wide.IsValid());
    std::array<uint8_t, 256> map{};
    EXPECT_FALSE(trace::BuildIndexImage(wide, map));
    EXPECT_FALSE(trace::BuildOpaqueImage(wide));
}

TEST(TraceRules, SliderMappings)
{
    struct Fade {
        int position, fade;
    };
    // 2.3 steps of fade for one step of the slider, with the fraction cut off: 52 x 2.3 = 119.6
    // gives 119. Positions outside 0 to 100 are drawn back to the nearer end.
    for (const Fade& c : {Fade{50, 115}, Fade{100, 230}, Fade{0, 0}, Fade{52, 119}, Fade{-3, 0}, Fade{120, 230}})
        EXPECT_EQ(trace::FadeFromSlider(c.position), c.fade) << c.position;
    struct Percent {
        int fade, position;
    };
    // The way back, 120 / 2.3 = 52.2, gives 52. Together with the 119 above this means that a fade
    // sent through the slider and back can lose a step. Values above 230 stay at 100.
    for (const Percent& c : {Percent{120, 52}, Percent{230, 100}, Percent{255, 100}, Percent{0, 0}, Percent{115, 50}})
        EXPECT_EQ(trace::FadeSliderPosition(c.fade), c.position) << c.fade;

    // The scale runs backwards: the right end of the slider is the smallest limit, 0.1, and the
    // left end the largest, 5.0.
    EXPECT_DOUBLE_EQ(trace::CornerLimitFromSlider(100), 0.1);
    EXPECT_DOUBLE_EQ(trace::CornerLimitFromSlider(0), 5.0);
    EXPECT_DOUBLE_EQ(trace::CornerLimitFromSlider(150), 0.1);
    EXPECT_EQ(trace::CornerSliderPosition(0.1), 100);
    EXPECT_EQ(trace::CornerSliderPosition(5.0), 0);
    // 100 - 18.4 = 81.6, rounded to 82 and not cut off as the fade is.
    EXPECT_EQ(trace::CornerSliderPosition(1.0), 82); // 0.9 / 4.9 = 18.4 %
    EXPECT_EQ(trace::CornerSliderPosition(9.0), 0);

    // The slider's number is the area itself, held between 1 and 10.
    EXPECT_EQ(trace::MinimumAreaFromSlider(0), 1.0);
    EXPECT_EQ(trace::MinimumAreaFromSlider(4), 4.0);
    EXPECT_EQ(trace::MinimumAreaFromSlider(11), 10.0);
}

// -- The parallel fit.

// Answers false from the nth step on; remembers the threads it was called from.
class CountingProgress : public utProgressBar {
public:
    // The default of -1 means that the bar does not cancel.
    explicit CountingProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    bool SetPercentProgress(int) override { return true; }
    // With m_cancelAt at 5 the first four calls answer true and the fifth false. The counters are
    // plain ints without a lock, in keeping with the rule they check, that the calls come from one
    // thread.
    bool StepProgress() override
    {
        ++steps;
        if (std::this_thread::get_id() != owner)
            ++foreignCalls;
        return m_cancelAt < 0 || steps < m_cancelAt;
    }
    // Stays false, so a cancel can reach the fit only through the answer of StepProgress.
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}
    int steps = 0;
    int foreignCalls = 0;
    // Taken when the object is built, so the bar must be created on the thread that calls the fit.
    std::thread::id owner = std::this_thread::get_id();

private:
    int m_cancelAt;
};

// Every span of every contour, its coordinates to the last bit.
std::vector<std::string> Spans(const kdContourGroup& group)
{
    std::vector<std::string> out;
    for (const kdContour* contour : group.GetContourList()) {
        // Marks where a contour begins. Without it, the same spans divided among the contours in
        // another way would compare equal.
        out.push_back("contour");
        for (const kdSpan* span : contour->GetSpanList()) {
            char text[256];
            // The %a format writes a double in hexadecimal without rounding, so equal text means
            // equal coordinates and the results can be compared as strings.
            std::snprintf(text, sizeof text, "%d %a %a %a %a", span->GetType(), span->GetStart().x, span->GetStart().y,
                          span->GetEnd().x, span->GetEnd().y);
            std::string line = text;
            if (const auto* bezier = dynamic_cast<const kdBezierSpan*>(span))
                for (int k = 0; k < 2; ++k) {
                    std::snprintf(text, sizeof text, " %a %a", bezier->GetControlPoint(k).x,
                                  bezier->GetControlPoint(k).y);
                    line += text;
                }
            out.push_back(line);
        }
    }
    return out;
}

// Blobs of many sizes, doubled as the form's index images are.
std::unique_ptr<ImageBoundaryList> Blobs(int count)
{
    // A blob has its centre in the middle of a 20 pixel cell and reaches at most 8.5 pixels from
    // it, so 1.5 pixels stay free on either side. Blobs therefore never touch, and the tracer
    // finds as many boundaries as were asked for.
    const int columns = 20, cell = 20;
    // Rounded up, so a last row that is not full still gets its space.
    const int rows = (count + columns - 1) / columns;
    imgIndexedImage image(columns * cell * 2, rows * cell * 2, nullptr, 0);
    // The fixed seed makes the same blobs on each run.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> radius(2.0, 8.5), stretch(0.4, 1.0);
    for (int i = 0; i < count; ++i) {
        const double cx = (i % columns) * cell + cell / 2.0, cy = (i / columns) * cell + cell / 2.0;
        const double rx = radius(random), ry = rx * stretch(random);
        // One pixel more on either side makes up for the cutting to int. The ellipse test below
        // decides which pixels belong to the blob.
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                // Measured from the pixel's middle. Even the smallest blob, 2 by 0.8, takes in the
                // pixel beside its centre: 0.25 squared plus 0.625 squared is 0.45.
                const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                if (u * u + v * v <= 1.0)
                    for (int k = 0; k < 4; ++k)
                        image.Set(2 * x + k % 2, 2 * y + k / 2, 1);
            }
    }
    ImgBoundaryTracer tracer(&image, false, true);
    return tracer.TraceColour(1, 1.1, nullptr);
}

class FitThreads : public ::testing::Test {
protected:
    // The thread count is set through free functions and outlives a test, so it is put back to 0
    // for the tests that follow.
    void TearDown() override { trace::SetFitThreadCount(0); }
};

TEST_F(FitThreads, OneTwoAndThreeThreadsGiveTheSameContoursInTheSameOrder)
{
    std::unique_ptr<ImageBoundaryList> list = Blobs(300);
    ASSERT_TRUE(list);
    // The later counts of contours and steps depend on this exact number.
    ASSERT_EQ(list->GetCount(), 300);
    imgBoundaryCurveFitterAdapter fitter;
    // The scaling applies first and the translation second: a pixel point (x, y) goes to (10 + 0.5
    // x, 20 + 0.25 y).
    const geMatrix3 toJob = geMatrix3::translation({10, 20}) * geMatrix3::scaling({0.5, 0.25});
    std::vector<std::string> first;
    for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        trace::SetFitThreadCount(threads);
        EXPECT_EQ(trace::GetFitThreadCount(), threads);
        CountingProgress progress;
        // Starts as true so that a fit which forgets to clear it is noticed.
        bool cancelled = true;
        std::unique_ptr<kdContourGroup> group = trace::FitBoundariesInOrder(*list, fitter, toJob, &progress, cancelled);
        ASSERT_TRUE(group);
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(group->GetCount(), 300);
        EXPECT_EQ(progress.steps, 300) << "one step per boundary";
        EXPECT_EQ(progress.foreignCalls, 0) << "only the calling thread steps the window";
        const std::vector<std::string> spans = Spans(*group);
        // The run with one thread supplies the reference, and the runs with two and three threads
        // must match it bit for bit and in the same order.
        if (first.empty())
            first = spans;
        else
            ASSERT_EQ(spans, first);
    }
    // Each contour lies where the transform puts the boundary fitted in pixels.
    trace::SetFitThreadCount(1);
    bool cancelled = false;
    std::unique_ptr<kdContourGroup> mapped = trace::FitBoundariesInOrder(*list, fitter, toJob, nullptr, cancelled);
    std::unique_ptr<kdContourGroup> pixels =
        trace::FitBoundariesInOrder(*list, fitter, geMatrix3::identity(), nullptr, cancelled);
    ASSERT_TRUE(mapped && pixels && mapped->FirstContour() && pixels->FirstContour());
    // Minimum and maximum can be compared directly because both scale factors are positive, so the
    // transform does not swap the edges.
    const geBox2 a = mapped->FirstContour()->GetBounds(), b = pixels->FirstContour()->GetBounds();
    EXPECT_NEAR(a.min.x, 10 + 0.5 * b.min.x, 1e-9);
    EXPECT_NEAR(a.max.y, 20 + 0.25 * b.max.y, 1e-9);
}

// The fifth step answers false. From then on there must be no further step although 200 boundaries
// are waiting, and the caller gets null with the flag set, not the contours finished so far.
TEST_F(FitThreads, ACancelGivesNothingAndStopsTakingBoundaries)
{
    std::unique_ptr<ImageBoundaryList> list = Blobs(200);
    ASSERT_TRUE(list);
    imgBoundaryCurveFitterAdapter fitter;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        trace::SetFitThreadCount(threads);
        CountingProgress progress(5);
        bool cancelled = false;
        EXPECT_FALSE(trace::FitBoundariesInOrder(*list, fitter, geMatrix3::identity(), &progress, cancelled));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(progress.steps, 5) << "no step after the cancel";
        EXPECT_EQ(progress.foreignCalls, 0);
    }
}

} // namespace
