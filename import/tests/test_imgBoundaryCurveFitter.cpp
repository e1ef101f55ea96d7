/*
 * Traces small painted shapes and checks the contours fitted to them: sharp and rounded corners,
 * the sense of holes, the merging of the fallback polyline, and equal results on one thread and on
 * eight. Boundaries come from the tracer or are built point by point, and the adapter turns them
 * into contours. The fits depend on the process-wide corner limit and pixel tolerance, so a test
 * that sets these first declares a scope that puts them back. The last test covers those settings
 * themselves, with their limits and their path through the profile.
 */
#include "import/imgBoundaryCurveFitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/settings/utProfile.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/BoundaryFitting.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryTracer.h"
#include "import/tests/TracingFixtures.h"
#include "testsupport/FreshProfile.h"

using namespace tracingtest;

namespace {

// Puts the process-wide trace settings back after a test that changes them.
struct SettingsScope {
    // The old values are read when the scope is constructed, so it has to be declared before the
    // first setter call of a test.
    double cornerLimit = GetTraceCornerLimit();
    double pixelTolerance = GetTracePixelTolerance();
    ~SettingsScope()
    {
        // This goes through the clamping setters, so a value that was loaded from outside their
        // ranges would come back clamped.
        SetTraceCornerLimit(cornerLimit);
        SetTracePixelTolerance(pixelTolerance);
    }
};

// The outer boundary of a size x size square one pixel in from the image's corner.
std::unique_ptr<imgBoundary> Square(int size)
{
    // The frame of one pixel stays at index 0, so the outline runs from (1, 1) to (size + 1, size
    // + 1) and not along the image's edge.
    imgIndexedImage image(size + 2, size + 2, nullptr, 0);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c)
            image.Set(c, r, 1);
    ImgBoundaryTracer tracer(&image, false, false);
    std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, 0.0, nullptr);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(list && list->GetCount() == 1);
    // The list owns its boundaries and dies on return, so the caller gets a copy.
    return list ? std::make_unique<imgBoundary>(*list->GetAt(0)) : nullptr;
}

std::unique_ptr<kdContour> FitAll(const imgBoundary* boundary)
{
    imgBoundaryCurveFitterAdapter fitter;
    // The first flag asks for curves; with it off, Fit gives the polyline fallback that later
    // tests check.
    return fitter.Fit(boundary, true, true, true, true);
}

int CountBeziers(const kdContour& contour)
{
    int count = 0;
    for (const kdSpan* span : contour.GetSpanList())
        count += span->GetType() == kdSpan::TypeBezier;
    return count;
}

TEST(imgBoundaryCurveFitter, ASquareIsFourLinesAtTheDefaultCornerLimit)
{
    SettingsScope settings;
    SetTraceCornerLimit(1.0);
    std::unique_ptr<imgBoundary> square = Square(10);
    ASSERT_TRUE(square);
    // The trace gives one point per unit edge, 4 x 10 here, and the fit has to reduce each run of
    // ten to a single line.
    ASSERT_EQ(square->GetCount(), 40);
    std::unique_ptr<kdContour> contour = FitAll(square.get());
    ASSERT_TRUE(contour);
    ASSERT_EQ(contour->GetSpanCount(), 4);
    EXPECT_EQ(CountBeziers(*contour), 0);
    EXPECT_TRUE(contour->IsClosed());
    // The adjustment leaves the corners where they are.
    const std::vector<gePoint2> corners = {{1, 1}, {11, 1}, {11, 11}, {1, 11}};
    for (const kdSpan* span : contour->GetSpanList()) {
        bool atCorner = false;
        for (const gePoint2& c : corners)
            atCorner =
                atCorner || (std::abs(span->GetStart().x - c.x) < 1e-12 && std::abs(span->GetStart().y - c.y) < 1e-12);
        EXPECT_TRUE(atCorner) << span->GetStart().x << ", " << span->GetStart().y;
    }
    // The loop above would also pass if two spans started at the same corner. An area of 100 needs
    // four different corners, and its sign shows that the outline kept the outer sense.
    EXPECT_NEAR(contour->GetSignedArea(), 100.0, 1e-9);
}

// The distance grows with the square's side, here side x 1.414 / 8, which gives 1.77 for 10 and
// 7.07 for 40. The two sizes therefore lie on either side of the 3 pixel limit, which a square
// reaches at a side of about 17.
TEST(imgBoundaryCurveFitter, TheCornerLimitRoundsOnlyCornersNearTheirTrialCurve)
{
    SettingsScope settings;
    SetTraceCornerLimit(5.0);
    // The trial curve's middle lies 1.77 pixels from a corner of the 10 x 10 square: rounded.
    std::unique_ptr<kdContour> small = FitAll(Square(10).get());
    // The traced square was a temporary that died with the statement above, so the checks use the
    // contour after its boundary is gone.
    ASSERT_TRUE(small);
    EXPECT_GT(CountBeziers(*small), 0);
    EXPECT_LT(small->GetArea(), 100.0);
    // 7.07 pixels from a corner of the 40 x 40 square, more than 3: sharp.
    std::unique_ptr<kdContour> large = FitAll(Square(40).get());
    ASSERT_TRUE(large);
    EXPECT_EQ(large->GetSpanCount(), 4);
    EXPECT_EQ(CountBeziers(*large), 0);
}

TEST(imgBoundaryCurveFitter, FittedHolesRunAsOuterOutlinesDoAndFallBackPolylinesKeepTheTracedSense)
{
    // A thick ring: its hole's edge pixels are not all on the outer walk, so the hole is traced.
    std::vector<std::string> rows(16, std::string(16, '.'));
    // Pixels 1 to 14 are set except for 5 to 10, which leaves walls four pixels thick round a hole
    // of 6 x 6 = 36 pixels.
    for (int r = 1; r <= 14; ++r)
        for (int c = 1; c <= 14; ++c)
            rows[size_t(r)][size_t(c)] = (r >= 5 && r <= 10 && c >= 5 && c <= 10) ? '.' : '#';
    auto image = Draw(rows);
    ImgBoundaryTracer tracer(image.get(), false, false);
    std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, 0.0, nullptr);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2);
    const imgBoundary* outer = list->GetAt(0);
    const imgBoundary* hole = list->GetAt(1);
    ASSERT_FALSE(outer->IsHole());
    ASSERT_TRUE(hole->IsHole());
    // The traced hole turns against the outer outline. The fit below reverses that, so the sign of
    // a fitted contour no longer tells a hole from an outline; the boundary's own flag does.
    ASSERT_LT(hole->GetSignedArea(), 0.0);

    std::unique_ptr<kdContour> fittedOuter = FitAll(outer);
    std::unique_ptr<kdContour> fittedHole = FitAll(hole);
    ASSERT_TRUE(fittedOuter && fittedHole);
    EXPECT_GT(fittedOuter->GetSignedArea(), 0.0);
    EXPECT_GT(fittedHole->GetSignedArea(), 0.0);
    // The hole is fitted as the outline of the same 6 x 6 square is, corners rounded alike.
    std::unique_ptr<kdContour> sameShape = FitAll(Square(6).get());
    ASSERT_TRUE(sameShape);
    // The two squares lie at different places, but area and span count do not depend on position.
    // Both fits use the settings in force, so the test needs no fixed figures for the rounding.
    EXPECT_NEAR(fittedHole->GetSignedArea(), sameShape->GetSignedArea(), 1e-9);
    EXPECT_EQ(fittedHole->GetSpanCount(), sameShape->GetSpanCount());

    imgBoundaryCurveFitterAdapter fitter;
    std::unique_ptr<kdContour> polyline = fitter.Fit(hole, false, true, true, true);
    ASSERT_TRUE(polyline);
    EXPECT_LT(polyline->GetSignedArea(), 0.0);
    // The polyline rounds no corner, so its area is exactly that of the 36 open pixels.
    EXPECT_NEAR(polyline->GetArea(), 36.0, 1e-9);
}

TEST(imgBoundaryCurveFitter, TheFallBackMergesCollinearPairsOnceFromTheFirstSpan)
{
    // A 4 x 1 strip: its long sides are four unit lines each.
    imgBoundary strip;
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}})
        strip.Add(x, y);
    imgBoundaryCurveFitterAdapter fitter;
    std::unique_ptr<kdContour> polyline = fitter.Fit(&strip, false, false, false, false);
    ASSERT_TRUE(polyline);
    std::vector<double> lengths;
    for (const kdSpan* span : polyline->GetSpanList())
        lengths.push_back(span->GetChordLength());
    // Pairs merge left to right, the merged line not again; the end going up stays apart from
    // the lines it turns to; the last span is not tried with the first.
    EXPECT_EQ(lengths, (std::vector<double>{2, 2, 1, 2, 2, 1}));
    EXPECT_TRUE(polyline->IsClosed());
    // The ten unit lines, the closing one included, become six: 4 to 2, 1, 4 to 2, 1. Calling the
    // polyline fit directly gives the same count as going through the adapter.
    EXPECT_EQ(imgBoundaryCurveFitter2::FitPolyline(&strip)->GetSpanCount(), 6);
}

TEST(imgBoundaryCurveFitter, ShortOrMissingBoundariesGiveNone)
{
    imgBoundary two;
    two.Add(0, 0);
    two.Add(1, 0);
    imgBoundaryCurveFitterAdapter fitter;
    // Both paths answer a null boundary and a chain of two points with a null contour, not with an
    // empty one.
    for (const imgBoundary* boundary : std::vector<const imgBoundary*>{nullptr, &two}) {
        EXPECT_FALSE(fitter.Fit(boundary, true, true, true, true));
        EXPECT_FALSE(fitter.Fit(boundary, false, false, false, false));
    }
}

TEST(imgBoundaryCurveFitter, ManyThreadsFitWhatOneThreadFits)
{
    // 1,000 blobs of different shapes and sizes, fitted on one thread and on eight.
    const int columns = 40, rows = 25, cell = 24;
    imgIndexedImage image(columns * cell, rows * cell, nullptr, 0);
    // The fixed seed repeats the same blobs on each run with the same standard library.
    std::mt19937 random(69);
    std::uniform_real_distribution<double> radius(2.5, 10.5), stretch(0.5, 1.0), offset(-1.0, 1.0);
    for (int i = 0; i < columns * rows; ++i) {
        // A centre at most 1 pixel off the cell's middle and a radius of at most 10.5 keep a blob
        // between 0.5 and 23.5 of its 24 pixel cell. No blob is painted into another cell, and the
        // trace is expected to give one boundary per cell.
        const double cx = (i % columns) * cell + cell / 2.0 + offset(random);
        const double cy = (i / columns) * cell + cell / 2.0 + offset(random);
        const double rx = radius(random), ry = rx * stretch(random);
        for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
                const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                // The box being scanned starts a pixel outside the ellipse and can reach -1 in the
                // first row and column. This test at the pixel's centre keeps Set inside the
                // image.
                if (u * u + v * v <= 1.0)
                    image.Set(x, y, 1);
            }
    }
    ImgBoundaryTracer tracer(&image, false, false);
    std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, 0.0, nullptr);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), columns * rows);
    imgBoundaryCurveFitterAdapter fitter;
    std::unique_ptr<kdContourGroup> one = FitBoundaries(*list, fitter, nullptr, nullptr, 1);
    std::unique_ptr<kdContourGroup> eight = FitBoundaries(*list, fitter, nullptr, nullptr, 8);
    ASSERT_TRUE(one && eight);
    ASSERT_EQ(one->GetCount(), columns * rows);
    ASSERT_EQ(eight->GetCount(), one->GetCount());
    int beziers = 0;
    // The contours are compared pairwise, so the group must keep the order of the boundaries
    // whichever thread finishes first.
    auto other = eight->GetContourList().begin();
    int i = 0;
    for (const kdContour* a : one->GetContourList()) {
        const kdContour* b = *other++;
        ++i;
        ASSERT_EQ(a->GetSpanCount(), b->GetSpanCount()) << i;
        auto sa = a->GetSpanList().begin();
        auto sb = b->GetSpanList().begin();
        for (; sa != a->GetSpanList().end(); ++sa, ++sb) {
            ASSERT_EQ((*sa)->GetType(), (*sb)->GetType());
            // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0, so the threads
            // must arrive at identical bits.
            ASSERT_EQ(std::memcmp(&(*sa)->GetStart(), &(*sb)->GetStart(), sizeof(gePoint3)), 0) << i;
            ASSERT_EQ(std::memcmp(&(*sa)->GetEnd(), &(*sb)->GetEnd(), sizeof(gePoint3)), 0) << i;
            if (const auto* bezier = dynamic_cast<const kdBezierSpan*>(*sa)) {
                ++beziers;
                // The types were asserted equal just above, so the cast needs no check of its own.
                const auto* other = static_cast<const kdBezierSpan*>(*sb);
                for (int k = 0; k < 2; ++k) {
                    const gePoint2 p = bezier->GetControlPoint(k), q = other->GetControlPoint(k);
                    ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << i;
                }
            }
        }
    }
    EXPECT_GT(beziers, columns * rows); // the blobs are curves, not polygons

    // A cancel stops the loop taking boundaries and gives none.
    CancellingProgress progress(10);
    EXPECT_FALSE(FitBoundaries(*list, fitter, nullptr, &progress, 4));
    // Threads may still finish boundaries they hold when the cancel arrives, so the test asks for
    // fewer steps than the 1,000 boundaries and not for an exact number.
    EXPECT_LT(progress.steps, list->GetCount());
}

TEST(TraceSettings, SettersClampLoadingDoesNot)
{
    SettingsScope settings;
    // With nothing stored, the first load below finds no keys.
    testsupport::UseFreshProfile();
    struct Case {
        double given, cornerLimit, pixelTolerance;
    };
    // One value goes to both setters, which have different ranges: 0.1 to 5 for the corner limit
    // and 0.01 to 3 for the tolerance. So 7 becomes 5 and 3, while 1.5 lies inside both.
    for (const Case& c : {Case{7, 5, 3}, Case{0, 0.1, 0.01}, Case{1.5, 1.5, 1.5}, Case{-2, 0.1, 0.01}}) {
        SCOPED_TRACE(c.given);
        SetTraceCornerLimit(c.given);
        SetTracePixelTolerance(c.given);
        EXPECT_EQ(GetTraceCornerLimit(), c.cornerLimit);
        EXPECT_EQ(GetTracePixelTolerance(), c.pixelTolerance);
    }
    // Missing keys keep the values; stored ones load as they are.
    SetTraceCornerLimit(2.0);
    SetTracePixelTolerance(0.3);
    LoadTraceSettings();
    EXPECT_EQ(GetTraceCornerLimit(), 2.0);
    EXPECT_EQ(GetTracePixelTolerance(), 0.3);
    // Written straight to the profile, 9.0 and 0.001 lie outside the setters' ranges and so show
    // that loading does not clamp.
    ProfileSetDouble("TraceBitmap", "CornerLimit", 9.0);
    ProfileSetDouble("TraceBitmap", "PixelTolerance", 0.001);
    LoadTraceSettings();
    EXPECT_EQ(GetTraceCornerLimit(), 9.0);
    EXPECT_EQ(GetTracePixelTolerance(), 0.001);
    // Saved and read back.
    SetTraceCornerLimit(0.75);
    SaveTraceSettings();
    EXPECT_EQ(ProfileGetDouble("TraceBitmap", "CornerLimit", 0.0), 0.75);
    // The tolerance is still the 0.001 loaded above, so saving does not clamp either. The default
    // of 0.0 would give away a key that was not written.
    EXPECT_EQ(ProfileGetDouble("TraceBitmap", "PixelTolerance", 0.0), 0.001);
}

} // namespace
