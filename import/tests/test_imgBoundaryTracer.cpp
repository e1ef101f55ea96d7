/*
 * Traces one palette index of small drawn images and checks the resulting chains: their points,
 * areas, hole flags and order in the list. The tracer marks pixels in the image itself while it
 * works, so the tests also compare the pixels before and after a trace, a cancelled one included.
 * A trace that finds nothing gives a null list, and the checks rely on that difference from an
 * empty one. The image class and the boundary's own polyline are tested beside it.
 */
#include "import/imgBoundaryTracer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContour.h"
#include "import/tests/TracingFixtures.h"

using namespace tracingtest;

namespace {

// The image is taken by non-const reference because the trace writes its marks into it and then
// takes them out again.
std::unique_ptr<ImageBoundaryList> Trace(imgIndexedImage& image, unsigned index = 1, double minimumArea = 0.0,
                                         bool halfResolution = false, utProgressBar* progress = nullptr)
{
    ImgBoundaryTracer tracer(&image, false, halfResolution);
    return tracer.TraceColour(index, minimumArea, progress);
}

TEST(imgIndexedImage, SizesPalettesAndTheGreyRamp)
{
    const utPaletteEntry red{0, 0, 255, 0};
    imgIndexedImage image(3, 2, &red, 1);
    ASSERT_TRUE(image.HasData());
    EXPECT_EQ(image.GetPalette()[0], red);
    // Only entry 0 was given; the others fall back to the grey of their own index, up to 255.
    EXPECT_EQ(image.GetPalette()[1], (utPaletteEntry{1, 1, 1, 0}));
    EXPECT_EQ(image.GetPalette()[255], (utPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(PixelsOf(image), std::vector<uint8_t>(6, 0));

    // One entry more than an 8-bit index can address; the last check of this test shows that 256
    // are still accepted.
    const std::vector<utPaletteEntry> tooMany(257);
    struct Case {
        const char* what;
        int width, height, entries;
    };
    for (const Case& c :
         {Case{"no width", 0, 5, 2}, Case{"a negative height", 5, -1, 2}, Case{"257 palette entries", 5, 5, 257}}) {
        SCOPED_TRACE(c.what);
        imgIndexedImage empty(c.width, c.height, tooMany.data(), c.entries);
        EXPECT_FALSE(empty.HasData());
        // The image with the negative height was asked for a width of 5, so a refused size or
        // palette leaves the whole image empty, and the tracer then gives none.
        EXPECT_EQ(empty.GetWidth(), 0);
        ImgBoundaryTracer tracer(&empty, false, false);
        EXPECT_FALSE(tracer.TraceColour(1, 0.0, nullptr));
    }
    EXPECT_TRUE(imgIndexedImage(5, 5, tooMany.data(), 256).HasData());
}

TEST(ImgBoundaryTracer, ChainsFollowThePixelEdges)
{
    struct Case {
        std::string what;
        std::vector<std::string> rows;
        bool halfResolution;
        // Each boundary: its points when given, else its count; its signed area and hole flag.
        struct Expected {
            std::vector<imgBoundaryPoint> points;
            int count;
            double signedArea;
            bool hole;
        };
        std::vector<Expected> boundaries;
    };
    // Eight pixels are set, yet the expected area is 9: a chain's area is what it encloses, the
    // open middle included.
    const std::vector<std::string> ring = {".....", ".###.", ".#.#.", ".###.", "....."};
    // Its chain of 40 points stays below the limit of 9 x 9 = 81 for this size, unlike that of the
    // 3 x 2 image below.
    const std::vector<std::string> full(10, std::string(10, '#'));
    const std::vector<Case> cases = {
        {"a lone pixel", {"...", ".#.", "..."}, false, {}},
        {"two pixels side by side",
         {"..........", ".##.......", "..........", ".........."},
         false,
         {{Points({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}), 6, 2.0, false}}},
        {"a full 10 x 10 image", full, false, {{{}, 40, 100.0, false}}},
        // Its chain passes the limit of last column x last row = 2 points.
        {"a full 3 x 2 image", {"###", "###"}, false, {}},
        // The walk marks the whole ring, so its hole is never seeded.
        {"a ring one pixel wide", ring, false, {{{}, 12, 9.0, false}}},
        {"two blocks touching at a corner",
         {"......", ".##...", ".##...", "...##.", "...##.", "......"},
         false,
         {{{}, 8, 4.0, false}, {{}, 8, 4.0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Draw(c.rows);
        std::unique_ptr<ImageBoundaryList> list = Trace(*image, 1, 0.0, c.halfResolution);
        // No expected boundaries means a null list, not a list without entries.
        if (c.boundaries.empty()) {
            EXPECT_FALSE(list);
            continue;
        }
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), int(c.boundaries.size()));
        for (int i = 0; i < list->GetCount(); ++i) {
            const imgBoundary& b = *list->GetAt(i);
            const auto& expected = c.boundaries[size_t(i)];
            if (!expected.points.empty()) {
                // The points are compared in order, so the starting corner and the direction of
                // the walk are fixed too, not only the shape.
                EXPECT_EQ(b.GetPoints(), expected.points);
            }
            EXPECT_EQ(b.GetCount(), expected.count);
            EXPECT_EQ(b.GetSignedArea(), expected.signedArea);
            EXPECT_EQ(b.GetArea(), std::abs(expected.signedArea));
            EXPECT_EQ(b.IsHole(), expected.hole);
            // Consecutive points one unit apart, the implied closing edge vertical.
            const auto& p = b.GetPoints();
            // A distance of exactly one also rules out repeated points and diagonal steps. The
            // loop starts at 1 because the edge from the last point back to the first is not
            // stored.
            for (size_t k = 1; k < p.size(); ++k)
                EXPECT_EQ(std::abs(p[k].x - p[k - 1].x) + std::abs(p[k].y - p[k - 1].y), 1) << k;
            EXPECT_EQ(p.back().x, p.front().x);
        }
    }
}

TEST(ImgBoundaryTracer, ADoubledRingTracedAtHalfResolutionGivesItsHole)
{
    auto ring = Draw({".....", ".###.", ".#.#.", ".###.", "....."});
    // Doubling makes the walls two pixels thick, so the outer walk no longer covers the pixels
    // round the hole and the hole is found. The half-resolution trace gives its points in the
    // coordinates of the undoubled ring.
    auto doubled = Doubled(*ring);
    std::unique_ptr<ImageBoundaryList> list = Trace(*doubled, 1, 0.0, true);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2);
    const imgBoundary& outer = *list->GetAt(0);
    EXPECT_FALSE(outer.IsHole());
    EXPECT_EQ(outer.GetCount(), 12);
    EXPECT_EQ(outer.GetSignedArea(), 9.0);
    const imgBoundary& hole = *list->GetAt(1);
    EXPECT_TRUE(hole.IsHole());
    // The chain starts at the hole's upper right corner and runs left first, against the sense of
    // outer outlines, which gives the area of -1.
    EXPECT_EQ(hole.GetPoints(), Points({{3, 2}, {2, 2}, {2, 3}, {3, 3}}));
    EXPECT_EQ(hole.GetSignedArea(), -1.0);
}

TEST(ImgBoundaryTracer, TheMinimumAreaKeepsABoundaryOfExactlyItsSize)
{
    // Areas 2 and 3.
    const std::vector<std::string> rows = {"..........", ".##..###..", ".........."};
    // The limits lie at and between the two areas: 2.0 still keeps both blocks, 2.5 drops the
    // smaller, 3.0 keeps the larger and 3.01 drops that too.
    for (auto [minimum, kept] : {std::pair{0.0, 2}, {2.0, 2}, {2.5, 1}, {3.0, 1}, {3.01, 0}}) {
        SCOPED_TRACE(minimum);
        auto image = Draw(rows);
        std::unique_ptr<ImageBoundaryList> list = Trace(*image, 1, minimum);
        EXPECT_EQ(list ? list->GetCount() : 0, kept);
        if (kept == 0) {
            EXPECT_FALSE(list); // none, not an empty list
        }
    }
}

TEST(ImgBoundaryTracer, BadIndicesAndImagesWithoutTheIndexGiveNone)
{
    auto image = Draw({"....", ".#2.", "...."});
    // 256 does not fit an 8-bit pixel; 3 does, but no pixel of this image holds it.
    EXPECT_FALSE(Trace(*image, 256));
    EXPECT_FALSE(Trace(*image, 3));
    EXPECT_TRUE(Trace(*image, 0)); // the background round the pixels
    ImgBoundaryTracer noImage(nullptr, false, false);
    EXPECT_FALSE(noImage.TraceColour(1, 0.0, nullptr));
}

TEST(ImgBoundaryTracer, TheImageHoldsItsValuesAfterAReturnAndAfterACancel)
{
    const std::vector<std::string> rows = {"........", ".##..##.", ".##..##.", "........", ".2222...", "........"};
    auto image = Draw(rows);
    const std::vector<uint8_t> before = PixelsOf(*image);
    std::unique_ptr<ImageBoundaryList> list = Trace(*image);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(PixelsOf(*image), before);

    // Cancelled after the first seed: none, and no mark left behind.
    CancellingProgress progress(0);
    EXPECT_FALSE(Trace(*image, 1, 0.0, false, &progress));
    EXPECT_EQ(progress.steps, 1);
    EXPECT_EQ(PixelsOf(*image), before);

    // Every seed steps the progress once.
    CancellingProgress patient(100);
    // The same image traced again after the cancel still gives both blocks, one step for each.
    ASSERT_TRUE(Trace(*image, 1, 0.0, false, &patient));
    EXPECT_EQ(patient.steps, 2);

    // A pixel already holding the mark counts as the region and comes back as the traced index.
    image->Set(3, 1, 255);
    image->Set(4, 1, 255);
    list = Trace(*image);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetAt(0)->GetArea(), 10.0);
    // The tracer cannot tell such a pixel from its own marks, so an image that uses 255 for
    // something else loses that value where it touches the traced region.
    EXPECT_EQ(image->Get(3, 1), 1);
    EXPECT_EQ(image->Get(4, 1), 1);
}

TEST(imgBoundary, PolylinesAreClosedChainsAndShortChainsGiveNone)
{
    imgBoundary boundary;
    for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}})
        boundary.Add(x, y);
    std::unique_ptr<kdContour> polyline = boundary.CreatePolyline();
    ASSERT_TRUE(polyline);
    EXPECT_TRUE(polyline->IsClosed());
    // Six points give six lines, the closing one included; unit lines in the same direction are
    // not merged here.
    EXPECT_EQ(polyline->GetSpanCount(), 6);
    EXPECT_EQ(polyline->GetId(), -1);

    imgBoundary two;
    two.Add(0, 0);
    two.Add(1, 0);
    EXPECT_FALSE(two.CreatePolyline());
    EXPECT_EQ(two.GetArea(), 0.0);
}

} // namespace
