// The installed outline tracer as the component outlines and the relief islands reach it.
#include "import/ImgOutlineTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calc/relief/triReliefMachiningManager.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/ImportServices.h"
#include "import/TraceSettings.h"
#include "import/tests/TracingFixtures.h"
#include "testsupport/AppScopes.h"

using namespace tracingtest;

namespace {

int CountOf(const kdContour& contour, int type)
{
    int count = 0;
    for (const kdSpan* span : contour.GetSpanList())
        count += span->GetType() == type;
    return count;
}

TEST(ImgOutlineTracer, RegisteringImportsInstallsItAndTheCallersImageIsNeverMarked)
{
    {
        testsupport::ScopedOutlineTracer plain(nullptr);
        EXPECT_FALSE(HasInstalledOutlineTracer());
        RegisterImportServices();
        EXPECT_TRUE(HasInstalledOutlineTracer());
        EXPECT_NE(dynamic_cast<ImgOutlineTracer*>(&GetOutlineTracer()), nullptr);
    }
    ImgOutlineTracer tracer;
    const auto image = Draw({"......", ".####.", ".#..#.", ".####.", "......"});
    const std::vector<uint8_t> before = PixelsOf(*image);
    std::vector<cmTracedBoundary> boundaries;
    ASSERT_TRUE(tracer.TraceColour(*image, 1, 0.0, nullptr, boundaries));
    EXPECT_EQ(PixelsOf(*image), before);
    ASSERT_EQ(boundaries.size(), 1u);
    EXPECT_EQ(boundaries[0].size(), 14u); // the ring's outer edge

    // A cancel, an index out of range, no pixel of it: false, nothing listed.
    CancellingProgress cancel(0);
    EXPECT_FALSE(tracer.TraceColour(*image, 1, 0.0, &cancel, boundaries));
    EXPECT_TRUE(boundaries.empty());
    EXPECT_EQ(PixelsOf(*image), before);
    EXPECT_FALSE(tracer.TraceColour(*image, 256, 0.0, nullptr, boundaries));
    EXPECT_FALSE(tracer.TraceColour(*image, -1, 0.0, nullptr, boundaries));
    EXPECT_FALSE(tracer.TraceColour(*image, 7, 0.0, nullptr, boundaries));
}

TEST(ImgOutlineTracer, HolesTravelAsTheSenseOfTheirBoundary)
{
    ImgOutlineTracer tracer;
    std::vector<std::string> rows(16, std::string(16, '.'));
    for (int r = 1; r <= 14; ++r)
        for (int c = 1; c <= 14; ++c)
            rows[size_t(r)][size_t(c)] = (r >= 5 && r <= 10 && c >= 5 && c <= 10) ? '.' : '#';
    std::vector<cmTracedBoundary> boundaries;
    ASSERT_TRUE(tracer.TraceColour(*Draw(rows), 1, 0.0, nullptr, boundaries));
    ASSERT_EQ(boundaries.size(), 2u);
    std::unique_ptr<imgBoundary> outer = ImgOutlineTracer::ToPixelBoundary(boundaries[0]);
    std::unique_ptr<imgBoundary> hole = ImgOutlineTracer::ToPixelBoundary(boundaries[1]);
    ASSERT_TRUE(outer && hole);
    EXPECT_FALSE(outer->IsHole());
    EXPECT_TRUE(hole->IsHole());
    EXPECT_EQ(hole->GetSignedArea(), -36.0);
    // Fitted, both run the same way round.
    std::unique_ptr<kdContour> fittedHole = tracer.FitBoundary(boundaries[1]);
    ASSERT_TRUE(fittedHole);
    EXPECT_GT(fittedHole->GetSignedArea(), 0.0);

    // A chain of corners only (as the plain tracer gives) is walked a unit at a time; a chain off
    // the pixel corners is joined as it stands.
    const cmTracedBoundary corners = {{1, 1}, {11, 1}, {11, 11}, {1, 11}};
    std::unique_ptr<imgBoundary> walked = ImgOutlineTracer::ToPixelBoundary(corners);
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->GetCount(), 40);
    std::unique_ptr<kdContour> square = tracer.FitBoundary(corners);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->GetSpanCount(), 4);
    const cmTracedBoundary slanted = {{0, 0}, {4.5, 1}, {3, 5}};
    EXPECT_FALSE(ImgOutlineTracer::ToPixelBoundary(slanted));
    std::unique_ptr<kdContour> triangle = tracer.FitBoundary(slanted);
    ASSERT_TRUE(triangle);
    EXPECT_EQ(triangle->GetSpanCount(), 3);
}

TEST(ImgOutlineTracer, AComponentOutlineOfADiscIsCurvesWithinTheTolerance)
{
    cmMeshModel grid(60, 60, 60.0, 60.0); // cells of 1 from (0, 0)
    grid.SetOrigin(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            if (std::hypot(c + 0.5 - 30, r + 0.5 - 30) <= 20)
                grid.SetHeight(c, r, 1.0f);
    std::unique_ptr<kdContourGroup> plain = grid.CreateOutline(nullptr);
    ImgOutlineTracer tracer;
    testsupport::ScopedOutlineTracer ours(&tracer);
    std::unique_ptr<kdContourGroup> outline = grid.CreateOutline(nullptr);
    ASSERT_TRUE(plain && outline);
    ASSERT_EQ(outline->GetCount(), 1);
    const kdContour& disc = *outline->FirstContour();
    EXPECT_GT(CountOf(disc, kdSpan::TypeBezier), 4);
    // The staircase of lines it was.
    EXPECT_EQ(CountOf(*plain->FirstContour(), kdSpan::TypeBezier), 0);
    EXPECT_GT(plain->FirstContour()->GetSpanCount(), 3 * disc.GetSpanCount());
    // Every point of the curves lies within half a cell and the tolerance of the circle the
    // staircase approximates.
    std::vector<gePoint2> points;
    disc.GetPolyline(points, 0.001);
    double worst = 0;
    for (const gePoint2& p : points)
        worst = std::max(worst, std::abs(std::hypot(p.x - 30, p.y - 30) - 20));
    EXPECT_LT(worst, 0.5 + GetTracePixelTolerance());
}

TEST(ImgOutlineTracer, ReliefIslandsDropSingleCellsAndKeepPairs)
{
    ImgOutlineTracer tracer;
    testsupport::ScopedOutlineTracer ours(&tracer);
    cmMeshModel grid(20, 20, 20.0, 20.0);
    grid.SetOrigin(0.0f, 0.0f, 0.0f);
    grid.Reset(0.0f);
    for (auto [c, r] : {std::pair{2, 2}, {3, 2}, {2, 3}, {10, 10}, {11, 10}, {15, 15}})
        grid.SetHeight(c, r, 5.0f);
    std::unique_ptr<kdContourGroup> islands = FindIslandsAtLevel(grid, 3.0);
    ASSERT_TRUE(islands);
    ASSERT_EQ(islands->GetCount(), 2); // the single cell at (15, 15) is left out
    // Fitted, and away from the single cell.
    for (const kdContour* island : islands->GetContourList()) {
        EXPECT_GT(island->GetArea(), 1.0);
        EXPECT_LT(island->GetBounds().max.x, 13.0);
    }
}

} // namespace
