// SVG drawings through the PostScript route (librsvg to EPS, then pstoedit): each fixture's
// outlines against rsvg-convert's own rendering of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "import/PScriptFileReader.h"
#include "platform/ChildProcess.h"
#include "testsupport/OutsideDecoder.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kZoom = 20;                           // the rendering at 20 x 96 pixels an inch
constexpr double kMmPerPixel = 25.4 / (96 * kZoom); // 0.013 mm

// The box of every pixel with any ink, in millimetres; unset when nothing was drawn.
geBox2 InkBox(const fs::path& svg)
{
    const fs::path png = testsupport::FreshFolder("svg-render") / "ink.png";
    const ChildProcessResult run =
        RunChildProcess("rsvg-convert", {"-z", std::to_string(kZoom), "-f", "png", "-o", png.string(), svg.string()},
                        {}, std::chrono::seconds(60));
    geBox2 box;
    if (run.status != ChildProcessResult::Exited || run.exitCode != 0)
        return box;
    const testsupport::OutsidePicture picture = testsupport::DecodeOutside(png, true);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y, 3) > 0) {
                box.extend(x * kMmPerPixel, y * kMmPerPixel);
                box.extend((x + 1) * kMmPerPixel, (y + 1) * kMmPerPixel);
            }
    return box;
}

TEST(PScriptSvg, OutlinesMatchLibrsvgsOwnRendering)
{
    struct Case {
        const char* file;
        int contours, closed;
    };
    const Case cases[] = {
        {"nested-transforms.svg", 2, 2}, // mm units, a viewBox, rotated and scaled groups
        {"arcs-and-strokes.svg", 4, 2},  // px units, arcs, stroke-only open paths
        {"css-classes.svg", 3, 2},       // classes from a style sheet, one hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path svg = fs::path(CALVORA_TESTDATA) / "svg" / c.file;
        PScriptFileReader reader(svg.string(), testsupport::SandboxFolder().string() + "/");
        ASSERT_EQ(reader.GetError(), "");
        auto contours = reader.TakeContours(true);
        ASSERT_NE(contours, nullptr);
        EXPECT_EQ(contours->GetCount(), c.contours);
        EXPECT_EQ(contours->GetClosedContourCount(), c.closed);
        geBox2 ours;
        contours->GetBounds(ours);
        const geBox2 ink = InkBox(svg);
        ASSERT_FALSE(ink.isUnset());
        // The route puts the drawing's lower-left corner at the origin; the sizes must agree.
        EXPECT_NEAR(ours.width(), ink.width(), 0.05);
        EXPECT_NEAR(ours.height(), ink.height(), 0.05);
    }
}

double Length(const kdContour& contour)
{
    double length = 0;
    for (const kdSpan* span : contour.GetSpanList())
        length += span->GetLength(0.0001);
    return length;
}

// Gradients, a pattern, opacities, a translucent colour, a filter, a mask, a clip path and a
// blend: each painted shape still gives its one outline, as computed by hand for the fixture.
TEST(PScriptSvg, PaintOfEveryKindLeavesEachOutlineOnce)
{
    const fs::path svg = fs::path(CALVORA_TESTDATA) / "svg" / "paint.svg";
    PScriptFileReader reader(svg.string(), testsupport::SandboxFolder().string() + "/");
    ASSERT_EQ(reader.GetError(), "");
    const auto contours = reader.TakeContours(true);
    ASSERT_NE(contours, nullptr);
    // Eleven closed shapes and the slanted line, open and once.
    EXPECT_EQ(contours->GetCount(), 12);
    EXPECT_EQ(contours->GetClosedContourCount(), 11);
    double length = 0, area = 0;
    for (kdContour* contour : contours->GetContourList()) {
        length += Length(*contour);
        // The area of the polygon at a finer tolerance than the import's.
        contour->SetTolerance(0.0001);
        if (contour->IsClosed())
            area += std::abs(contour->ComputeSignedArea());
    }
    const double pi = std::numbers::pi;
    // Rectangles of 30 x 20, 20 x 20 and seven of 10 x 10, circles of radius 8 and 5, the line.
    EXPECT_NEAR(length, 100 + 80 + 7 * 40 + 2 * pi * 13 + std::hypot(60, 10), 0.01);
    // A circle comes as four Bezier curves, whose area is 0.03 % more than the circle's.
    EXPECT_NEAR(area, 600 + 400 + 7 * 100 + pi * (64 + 25), 0.1);
    geBox2 bounds;
    contours->GetBounds(bounds);
    EXPECT_NEAR(bounds.width(), 100, 0.01);
    EXPECT_NEAR(bounds.height(), 65, 0.01);
}

// A drawing librsvg cannot read is refused with the converter's reason and the file's name.
TEST(PScriptSvg, ADrawingTheConverterCannotReadIsRefusedByName)
{
    const fs::path svg = testsupport::FreshFolder("svg-broken") / "broken.svg";
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">\n<rect x=\"1\"";
    PScriptFileReader reader(svg.string(), testsupport::SandboxFolder().string() + "/");
    EXPECT_EQ(reader.GetErrorCode(), 3);
    EXPECT_NE(reader.GetError().find(svg.string()), std::string::npos) << reader.GetError();
    EXPECT_EQ(reader.TakeContours(true), nullptr);
}

} // namespace
