// SVG drawings through the PostScript route (librsvg to EPS, then pstoedit): each fixture's
// outlines against rsvg-convert's own rendering of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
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

} // namespace
