// The 2D view's drawing primitives and its painting order, against a recording surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/imaging/KorvaneImage.h"
#include "tools/mcMachineProperties.h"
#include "view2d/tests/CadViewJob.h"

namespace {

// A 300 x 200 view at one pixel a job unit, without a document.
struct Bare {
    // The surface is attached before the size is set, and the call list is cleared last, so a test
    // sees only what it causes itself. With the origin at (0, 0), scale 1 and 200 rows, job y
    // lands on pixel row 199 - y: (10, 190) becomes pixel (10, 9).
    Bare()
    {
        view.SetSurface(&surface);
        view.OnSize(300, 200);
        view.SetMapping({0, 0}, 1);
        surface.Clear();
    }
    // Declared before the view, so it is destroyed after it: the view draws through the pointer
    // handed to SetSurface.
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
};

TEST(CadViewDrawing, PensAreMadeOnlyWhenTheyChangeOrAreForced)
{
    Bare bare;
    bare.view.SetPen(0x0000FF, false, false);
    bare.view.SetPen(0x0000FF, false, false);
    EXPECT_EQ(bare.surface.penCount, 1u);
    bare.view.SetPen(0x0000FF, true, false);
    EXPECT_EQ(bare.surface.penCount, 2u) << "the style counts";
    // Forcing makes a pen even when colour and style are unchanged, so these two equal calls add
    // two to the count: 2 + 2 = 4.
    bare.view.SetPen(0x0000FF, true, true);
    bare.view.SetPen(0x0000FF, true, true);
    EXPECT_EQ(bare.surface.penCount, 4u);
    uint32_t previous = 0;
    // The old colour comes back through the pointer, at first the white the view starts with. The
    // repeat still reports a colour but makes no new brush, hence the single brush call.
    bare.view.SetBrush(0x00FF00, &previous);
    EXPECT_EQ(previous, 0xFFFFFFu);
    bare.view.SetBrush(0x00FF00, &previous);
    EXPECT_EQ(previous, 0x00FF00u);
    EXPECT_EQ(bare.surface.CallsOf("brush").size(), 1u);
}

TEST(CadViewDrawing, PolylinesShowTheirEndPixelClosedFiguresDrawEachPixelOnce)
{
    Bare bare;
    const gePoint2 one[1] = {{5, 5}};
    bare.view.DrawPolyline(one, 1, false);
    EXPECT_TRUE(bare.surface.CallsOf("polyline").empty());
    // Pixels (10, 9) and (20, 19). An open line gets one extra point a pixel to the right, (21,
    // 19), so that a surface which leaves out a line's last pixel still shows (20, 19).
    const gePoint2 two[2] = {{10, 190}, {20, 180}};
    bare.view.DrawPolyline(two, 2, true);
    // First and last point fall on the same pixel, so no extra point is added and five stay five.
    // An extra one would paint a pixel twice, and when inverting, the second time undoes the
    // first.
    const gePoint2 square[5] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}};
    bare.view.DrawPolyline(square, 5, false);
    const auto lines = bare.surface.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].points.size(), 3u) << "a step right onto the end pixel";
    EXPECT_EQ(lines[0].points[2].x, 21);
    EXPECT_EQ(lines[0].points[2].y, 19);
    EXPECT_TRUE(lines[0].flag) << "inverted";
    EXPECT_EQ(lines[1].points.size(), 5u) << "a closed figure ends on its first pixel";
    // Both calls belong to the inverted line, one switching inverting on and one off; the plain
    // square makes none.
    const auto xorCalls = bare.surface.CallsOf("xor");
    ASSERT_EQ(xorCalls.size(), 2u);
    EXPECT_FALSE(xorCalls[1].flag) << "inverting ends with the line";
}

TEST(CadViewDrawing, TextBlocksArePlacedByTheirAnchor)
{
    Bare bare;
    kcCadView& view = bare.view;
    utPixelRect rect;
    utSavedPixels saved;
    // Filled beforehand to show that a call that draws nothing still empties the saved pixels, so
    // a caller cannot put back stale ones.
    saved.pixels = {1};
    EXPECT_FALSE(view.DrawText("", 10, 10, &rect, &saved, true, 0, 0));
    EXPECT_TRUE(saved.IsEmpty());
    EXPECT_FALSE(view.DrawText("\n\n", 10, 10, &rect, nullptr, true, 0, 0));
    EXPECT_TRUE(bare.surface.CallsOf("text").empty());

    // Two lines of 4 and 6 characters: 42 x 26 pixels.
    const struct {
        // Anchors 0 to 2 set the block above the point, 3 centres it, 4 to 6 and 9 hang it below.
        // Across, 0, 6 and 9 start at the point, 1, 3 and 5 centre on it, 2 and 4 end at it. For
        // anchor 3: left 100 - 42 / 2 = 79, top 100 - 26 / 2 = 87.
        int anchor;
        int32_t left, top;
    } cases[] = {{0, 100, 74}, {1, 79, 74},  {2, 58, 74},   {3, 79, 87},
                 {4, 58, 100}, {5, 79, 100}, {9, 100, 100}, {6, 100, 100}};
    for (const auto& c : cases) {
        bare.surface.Clear();
        ASSERT_TRUE(view.DrawText("abcd\n\nabcdef", 100, 100, &rect, nullptr, false, c.anchor, 0x0000FF));
        // The rectangle handed back is 2 pixels larger than the text on each side, for anchor 0
        // from (98, 72) to (144, 102).
        EXPECT_EQ(rect.left, c.left - 2) << c.anchor;
        EXPECT_EQ(rect.top, c.top - 2) << c.anchor;
        EXPECT_EQ(rect.right, c.left + 42 + 2) << c.anchor;
        EXPECT_EQ(rect.bottom, c.top + 26 + 2) << c.anchor;
        const auto lines = bare.surface.CallsOf("text");
        ASSERT_EQ(lines.size(), 2u) << "an empty line between counts as none";
        EXPECT_EQ(lines[1].points[0].x, c.left);
        EXPECT_EQ(lines[1].points[0].y, c.top + 13);
        EXPECT_FALSE(lines[0].flag);
    }

    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "line " + std::to_string(i) + "\n";
    bare.surface.Clear();
    ASSERT_TRUE(view.DrawText(many, 0, 0, &rect, &saved, true, 9, 0));
    const auto lines = bare.surface.CallsOf("text");
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back().text, "line 19");
    EXPECT_EQ(rect.bottom, 20 * 13 + 2);
    // The background under it is kept first, as far as it lies in the window.
    EXPECT_EQ(bare.surface.calls.front().what, "read");
    // The text rectangle runs from row -2 to 262; the saved part is cut to the window's rows 0 to
    // 200, and its pixel count is the width times those 200 rows.
    EXPECT_EQ(saved.rect.top, 0);
    EXPECT_EQ(saved.rect.bottom, 200);
    EXPECT_EQ(saved.pixels.size(), size_t(saved.rect.right) * 200u);
}

TEST(CadViewDrawing, InvalidBoxesAndUnsetCornersDoNothing)
{
    Bare bare;
    kcCadView& view = bare.view;
    const geBox2 left({-50, 10}, {-20, 40});
    view.InvalidateBox(&left, 2);
    view.InvalidateBox(nullptr, 2);
    const geBox2 unset;
    view.InvalidateBox(&unset, 2);
    EXPECT_TRUE(bare.surface.CallsOf("invalidate").empty());
    // The margin grows the box on each side: x from 10 - 3 = 7 to 20 + 3 = 23. The top row comes
    // from the larger job y, 199 - 30 - 3 = 166.
    const geBox2 inside({10, 10}, {20, 30});
    view.InvalidateBox(&inside, 3);
    const auto boxes = bare.surface.CallsOf("invalidate");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect.left, 7);
    EXPECT_EQ(boxes[0].rect.top, 199 - 30 - 3);
    EXPECT_EQ(boxes[0].rect.right, 23);
    EXPECT_TRUE(boxes[0].flag);

    // A default point is unset. One unset corner is enough to draw no ellipse, and a circle needs
    // its centre.
    view.DrawEllipse({0, 0}, gePoint2());
    view.DrawEllipse(gePoint2(), {0, 0});
    view.DrawCircle(gePoint2(), 3);
    EXPECT_TRUE(bare.surface.CallsOf("ellipse").empty());
    view.DrawCircle({50, 50}, 10);
    ASSERT_EQ(bare.surface.CallsOf("ellipse").size(), 1u);
    EXPECT_EQ(bare.surface.CallsOf("ellipse")[0].rect.left, 40);
}

TEST(CadViewDrawing, ImagesBlendByTheirAlphaAndSkipTransparentPixels)
{
    Bare bare;
    KorvaneImage image(2, 2, 24);
    ASSERT_TRUE(image.AlphaCreate());
    // Rows count from the bottom: row 1 is the top.
    image.SetPixelColor(0, 1, {10, 100, 200, 0}); // blue, green, red
    image.SetAlpha(0, 1, 128);
    image.SetPixelColor(1, 1, {0, 0, 0, 0});
    image.SetAlpha(1, 1, 0);
    image.SetPixelColor(0, 0, {30, 60, 90, 0});
    image.SetPixelColor(1, 0, {1, 2, 3, 0});
    // 2 x 2 job units at scale 1, top-left corner at (10, 189): pixels 10..11, rows 10..11.
    bare.view.DrawImage(&image, 10, 189, 2, 2);
    // Alpha 128 over white: red 200 gives (200 * 128 + 255 * 127) / 256 = 226. The opaque pixel
    // below cannot come from this formula, which would turn 30 into 30 * 255 / 256 = 29 instead of
    // the 0x1E expected; it is copied.
    const auto blend = [](uint32_t s) { return (s * 128 + 255 * 127) / 256; };
    EXPECT_EQ(bare.surface.Pixel(10, 10), 0xFF000000u | blend(200) << 16 | blend(100) << 8 | blend(10));
    EXPECT_EQ(bare.surface.Pixel(11, 10), 0xFFFFFFFFu) << "alpha 0 is skipped";
    EXPECT_EQ(bare.surface.Pixel(10, 11), 0xFF5A3C1Eu) << "alpha 255 replaces";
    EXPECT_EQ(bare.surface.Pixel(11, 11), 0xFF030201u);

    // A palette image's transparent index is skipped; an image without pixels draws nothing.
    KorvaneImage indexed(2, 1, 8);
    indexed.SetTransIndex(0);
    indexed.SetPixelIndex(1, 0, 255);
    bare.view.DrawImage(&indexed, 20, 189, 2, 1);
    EXPECT_EQ(bare.surface.Pixel(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(bare.surface.Pixel(21, 10), 0xFFFFFFFFu) << "index 255 of the grey palette is white";
    bare.surface.Clear();
    const KorvaneImage empty;
    bare.view.DrawImage(&empty, 0, 100, 10, 10);
    bare.view.DrawImage(&image, 500, 100, 10, 10); // right of the window
    EXPECT_TRUE(bare.surface.calls.empty());
}

// The order of painting: background, material outline, axes, then the document.
class CadViewPainting : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        view.SetMachine(&machine);
        ASSERT_TRUE(view.OnSize(300, 200));
    }
    mcMachineProperties machine{"Bed", 200, 100, true, 0x00E6C8B4};
};

TEST_F(CadViewPainting, BackgroundOutlineAxesThenTheDocumentInOneBuffer)
{
    machine.OriginOffsetX = 50;
    machine.OriginOffsetY = 25;
    view.SetDrawMaterialOutline(true);
    // The bed is 200 x 100, with the margin 210 x 105. The width limits, so the window shows 210 x
    // 140 job units: 5 left and right of the bed and 20 above and below. These are the four grey
    // bands filled first.
    view.ZoomToBox(machine.GetBedBox(), 0.05);
    surface.Clear();
    view.OnDraw();
    std::vector<std::string> kinds;
    // Runs of the same call are folded into one entry, so the checks hold however many fills or
    // lines a step takes.
    for (const auto& call : surface.calls)
        if (kinds.empty() || kinds.back() != call.what)
            kinds.push_back(call.what);
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds.front(), "buffer");
    EXPECT_EQ(kinds.back(), "buffer end");
    const auto fills = surface.CallsOf("fill");
    ASSERT_GE(fills.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fills[i].colour, 0x00DCDCDCu) << "the bands around the bed first";
    EXPECT_EQ(fills.back().colour, 0x00FFFFFFu) << "the material last";
    // The pens in order: the view's own, black sides, the grey shadow, black outline, grey axes.
    std::vector<uint32_t> pens;
    for (const auto& pen : surface.CallsOf("pen"))
        pens.push_back(pen.colour);
    ASSERT_GE(pens.size(), 4u);
    EXPECT_EQ(pens.back(), 0x00C8C8C8u) << "the axes in grey 200 come last";
    EXPECT_NE(std::find(pens.begin(), pens.end(), 0x00808080u), pens.end()) << "a shadow";

    // Off the bed and material altogether: the whole window grey.
    view.SetMapping({5000, 5000}, 1);
    surface.Clear();
    view.OnDraw();
    const auto grey = surface.CallsOf("fill");
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(grey[0].rect.left, -1);
    EXPECT_EQ(grey[0].rect.right, 301);
}

TEST_F(CadViewPainting, NoDocumentPaintsNothing)
{
    // The surface and the size stay, so the missing document alone stops the painting, before even
    // the buffer is opened.
    view.SetDocument(nullptr);
    surface.Clear();
    view.OnDraw();
    EXPECT_TRUE(surface.calls.empty());
}

} // namespace
