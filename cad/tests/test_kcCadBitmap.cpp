/*
 * Exercises drawing bitmaps from placement through display, picking and transforms to their stored
 * record. A test builds a KorvaneImage and moves it into Placed, which sets it at (10, 20) with
 * two drawing units to a pixel; it then compares pixel indices, the base palette with the
 * picture's colours, and the image palette with the colours shown. Views only record draw calls,
 * and a fake document supplies the tool state. Archive tests either store and reload a bitmap or
 * assemble record bytes by hand. The compressor and the properties opener are hooks shared across
 * tests, so a test that swaps one puts the old one back.
 */
#include "cad/kcCadBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcHitTestQuery.h"
#include "cad/tests/BitmapFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneDocument.h"
#include "testsupport/AppScopes.h"
#include "testsupport/OutsideDecoder.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "testsupport/TestEnvironment.h"

using bitmap_fixtures::GreyRamp;
using bitmap_fixtures::Placed;
using testsupport::Bytes;
using testsupport::LoadRecordThrows;
using testsupport::RecordingGraphicsView;

namespace {

// Answers the select tool query from two plain flags. The tool state is the return value and the
// mode comes back through the reference, so a test can set the two independently.
struct FakeDocument : IKorvaneDocument {
    bool selectTool = false;
    bool selectionMode = false;
    bool IsSelectToolActive(bool& mode) override
    {
        mode = selectionMode;
        return selectTool;
    }
};

// A recording view that hands out whatever document the test points it at. The pointer is not
// owned and starts null, which gives the case of a view without a document.
struct DocumentView : RecordingGraphicsView {
    IKorvaneDocument* document = nullptr;
    IKorvaneDocument* GetDocument() override { return document; }
};

// The shown palette entry of index i.
utPaletteEntry Shown(const kcCadBitmap& b, int i) { return b.GetImagePalette()[i]; }

} // namespace

// The rule behind the table: a positive level is added to a channel, the sum stops at 230, and a
// channel already above 230 is left alone. So 100 + 120 gives 220, 150 + 120 = 270 gives 230, and
// 240 stays 240. A level of zero or less changes nothing.
TEST(kcCadBitmap, FadeLightensDarkChannelsAndKeepsLightOnes)
{
    struct Case {
        uint8_t channel;
        int level;
        uint8_t faded;
    };
    const Case cases[] = {{100, 120, 220}, {150, 120, 230}, {240, 120, 240}, {229, 0, 229},
                          {0, 0, 0},       {0, 255, 230},   {10, -5, 10},    {200, 40, 230}};
    for (const Case& c : cases) {
        // Alpha gets a value unlike the colour channels, so fading it by mistake would show: 77
        // must come out as 77 at every level.
        const utPaletteEntry source{c.channel, c.channel, c.channel, 77};
        utPaletteEntry target;
        kcCadBitmap::BuildFadePalette(c.level, 1, &source, &target);
        EXPECT_EQ(target.red, c.faded) << int(c.channel) << " at " << c.level;
        EXPECT_EQ(target.blue, c.faded);
        EXPECT_EQ(target.alpha, 77) << "the reserved byte stays";
    }
}

TEST(kcCadBitmap, FadeLevelIsClampedAndFullFadeHidesThePicture)
{
    // Step 16 puts index 100 out of the picture's pixels (0, 16, 32 ...), which does not matter
    // here: the checks read palette entry 100 itself, whose grey is 100.
    auto bitmap = Placed(GreyRamp(4, 4, 16));
    EXPECT_EQ(bitmap->GetFade(), kcCadBitmap::DefaultFade);
    // Grey 100 shown as 220 means the default fade adds 120, still below the ceiling of 230.
    EXPECT_EQ(Shown(*bitmap, 100).red, 220) << "placing shows the faded palette";
    EXPECT_EQ(bitmap->GetBasePalette()[100].red, 100) << "the base palette keeps the picture's colours";

    // Levels outside 0 to 255 are pulled to the nearer end, here -5 to 0. At 0 the shown palette
    // equals the base palette again.
    bitmap->SetFade(-5);
    EXPECT_EQ(bitmap->GetFade(), 0);
    EXPECT_EQ(Shown(*bitmap, 100).red, 100);

    RecordingGraphicsView view;
    bitmap->Draw(&view, nullptr, nullptr);
    EXPECT_EQ(view.CallsOf("image").size(), 1u);
    // At the full level the image call is left out altogether rather than drawn in pale colours,
    // so the view records nothing under "image". The earlier draw at level 0 shows that the same
    // bitmap does paint otherwise.
    bitmap->SetFade(300);
    EXPECT_EQ(bitmap->GetFade(), 255);
    view.Clear();
    bitmap->Draw(&view, nullptr, nullptr);
    EXPECT_TRUE(view.CallsOf("image").empty());

    // ApplyFade works on what is shown, and does not store the level.
    bitmap->SetFade(0);
    // The two calls add up because the second starts from the first one's result: 100, then 150,
    // then 200. SetFade differs in that it starts from the base palette, which is why going back
    // to level 0 restored 100 before.
    bitmap->ApplyFade(50);
    bitmap->ApplyFade(50);
    EXPECT_EQ(Shown(*bitmap, 100).red, 200);
    EXPECT_EQ(bitmap->GetFade(), 0);
}

// The first argument is a fraction of the grey scale and the second the grey given to entries at
// or below it; brighter entries turn white. At 0.5 the last dark entry is 128, at 0.25 it is 64.
TEST(kcCadBitmap, ThresholdShowsGreyUpToTheLevelAndWhiteAbove)
{
    auto bitmap = Placed(GreyRamp(16, 16));
    bitmap->ShowThreshold(0.5, 0);
    for (int i : {0, 100, 128}) {
        EXPECT_EQ(Shown(*bitmap, i).red, 0) << i;
        EXPECT_EQ(Shown(*bitmap, i).green, 0) << i;
    }
    // Luminance of grey 129 is (1024 x 129) >> 10 = 129.
    for (int i : {129, 200, 255})
        EXPECT_EQ(Shown(*bitmap, i).blue, 255) << i;
    // The second call works from the base palette, not from the black and white left by the first.
    // Otherwise entry 65, black after the first call, would stay on the dark side instead of
    // turning white.
    bitmap->ShowThreshold(0.25, 90);
    EXPECT_EQ(Shown(*bitmap, 64).green, 90);
    EXPECT_EQ(Shown(*bitmap, 65).green, 255);
    EXPECT_EQ(bitmap->GetBasePalette()[65].green, 65) << "the base palette is unchanged";
}

// ReduceColours changes only what is shown and returns a count, which is the number of colours
// produced when it reduces, but 1 when 256 are asked for and the base palette is simply shown.
TEST(kcCadBitmap, ReduceColoursMapsTheBasePaletteOntoFewerColours)
{
    auto bitmap = Placed(GreyRamp(16, 16));
    EXPECT_EQ(bitmap->ReduceColours(256), 1);
    EXPECT_EQ(Shown(*bitmap, 37).red, 37) << "256 colours show the base palette";

    EXPECT_EQ(bitmap->ReduceColours(1), 2) << "clamped to at least 2";
    // Dark entries map to the dark colour, light ones to the light colour.
    EXPECT_LT(Shown(*bitmap, 10).red, 128);
    EXPECT_GT(Shown(*bitmap, 245).red, 128);
    EXPECT_EQ(Shown(*bitmap, 0).red, Shown(*bitmap, 20).red);

    // A picture of three colours asked for eight gives three.
    auto three = std::make_unique<KorvaneImage>(3, 1, 8);
    // The three pixels use entries 0, 100 and 200 of the palette, so only these greys occur in the
    // picture. Since fewer than eight are in use, they come through unchanged.
    for (int x = 0; x < 3; ++x)
        three->SetPixelIndex(x, 0, uint8_t(x * 100));
    auto few = Placed(std::move(three));
    EXPECT_EQ(few->ReduceColours(8), 3);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Shown(*few, x * 100).red, x * 100);

    const utPaletteEntry entries[] = {{0, 0, 0, 0}, {100, 100, 100, 1}, {100, 100, 100, 2}};
    EXPECT_EQ(kcCadBitmap::NearestPaletteMatch({90, 90, 90, 0}, entries, 3), 1) << "the first of equal distances";
    // Entry 0 is off by 40, 0 and 10, the greys of 100 by 60, 100 and 90, so the black entry wins.
    EXPECT_EQ(kcCadBitmap::NearestPaletteMatch({40, 0, 10, 0}, entries, 3), 0);
}

// Covers both ends of placement: a valid picture gets a closed outline of four spans, while a
// refused one leaves the object without image or outline but still able to answer queries.
TEST(kcCadBitmap, PlacingBuildsTheOutlineAndRefusesWhatCannotBePlaced)
{
    auto bitmap = Placed(GreyRamp(4, 3));
    ASSERT_NE(bitmap->GetOutline(), nullptr);
    // Four by three pixels at two units each make a box of 8 by 6, from (10, 20) to (18, 26).
    const geBox2& box = bitmap->GetExtents();
    EXPECT_DOUBLE_EQ(box.min.x, 10);
    EXPECT_DOUBLE_EQ(box.min.y, 20);
    EXPECT_DOUBLE_EQ(box.max.x, 18);
    EXPECT_DOUBLE_EQ(box.max.y, 26);
    EXPECT_TRUE(bitmap->GetOutline()->IsClosed());
    EXPECT_EQ(bitmap->GetOutline()->GetSpanCount(), 4);
    EXPECT_EQ(bitmap->GetName(), "C:\\pictures\\ramp.bmp");
    EXPECT_FALSE(bitmap->IsCreatedEmpty());

    // A width of zero is refused inside the constructor, which has no return value to report it.
    // The object therefore falls back to neutral answers: null pointers, width 0 and transparent
    // index -1.
    kcCadBitmap zeroWidth(GreyRamp(4, 3), {0, 0}, 0.0, 5.0, "");
    EXPECT_EQ(zeroWidth.GetImage(), nullptr);
    EXPECT_EQ(zeroWidth.GetOutline(), nullptr);
    EXPECT_EQ(zeroWidth.GetPixelWidth(), 0);
    EXPECT_EQ(zeroWidth.GetTransparentIndex(), -1);
    // SetImage reports a refusal through its result. The first call fails on an image without
    // pixels; in the second the picture and the size are usable, so it is the default-constructed
    // point that does not count as a position.
    EXPECT_FALSE(zeroWidth.SetImage(std::make_unique<KorvaneImage>(), {0, 0}, 1, 1));
    EXPECT_FALSE(zeroWidth.SetImage(GreyRamp(2, 2), gePoint2(), 1, 1));
}

// A 32-bit picture ends up with 8 bits a pixel. Entry 0 is set aside for the reserved green when
// there are transparent pixels, and opaque pixels share the other 255 entries.
TEST(kcCadBitmap, ColourPicturesAreQuantisedBehindTheReservedGreenAndAlphaBecomesIndexZero)
{
    auto image = std::make_unique<KorvaneImage>(8, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->SetPixelColor(x, y, {uint8_t(x * 30), 0, uint8_t(y * 30), uint8_t(x == 0 ? 0 : 255)}, true);
    auto bitmap = Placed(std::move(image));
    ASSERT_NE(bitmap->GetImage(), nullptr);
    EXPECT_EQ(bitmap->GetImage()->GetBpp(), 8);
    EXPECT_EQ(bitmap->GetBasePalette()[0], kcCadBitmap::ReservedGreen);
    EXPECT_TRUE(bitmap->HasTransparency());
    EXPECT_EQ(bitmap->GetTransparentIndex(), 0);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(bitmap->GetPixelIndex(0, y), 0);
        EXPECT_NE(bitmap->GetPixelIndex(5, y), 0) << "opaque pixels never take the reserved entry";
    }
    // Few colours come through exactly.
    const utPaletteEntry c = bitmap->GetBasePalette()[size_t(bitmap->GetPixelIndex(3, 2))];
    EXPECT_EQ(c.red, 60);
    EXPECT_EQ(c.blue, 90);
    EXPECT_EQ(bitmap->GetPixelIndex(-1, 0), 0) << "outside: the transparent index";
}

// A hit needs three things: the query asks for bitmaps, the point lies inside the box, and the
// pixel under it is not the transparent one. A point maps to a pixel by taking off the corner (10,
// 20) and halving.
TEST(kcCadBitmap, HitTestNeedsTheBitmapBitAndAnOpaquePixel)
{
    auto image = GreyRamp(4, 4, 10);
    image->SetTransIndex(0); // pixel (0, 0)
    auto bitmap = Placed(std::move(image));
    RecordingGraphicsView view;
    struct Case {
        gePoint2 at;
        int32_t what;
        bool hit;
    };
    // The picture covers (10, 20) to (18, 28). Point (13, 23) falls on pixel (1, 1), (11, 21) on
    // the transparent pixel (0, 0) and (17.9, 27.9) on the last pixel (3, 3). At (18.1, 23) the
    // 0.5 given to the query does not widen the box.
    const Case cases[] = {
        {{13, 23}, kcHitTestQuery::TestBitmaps, true},
        {{13, 23}, kcHitTestQuery::TestSpans, false},
        {{11, 21}, kcHitTestQuery::TestBitmaps, false},
        {{17.9, 27.9}, kcHitTestQuery::TestBitmaps, true},
        {{18.1, 23}, kcHitTestQuery::TestBitmaps, false},
        {{18, 28}, kcHitTestQuery::TestBitmaps, false}, // the far border maps past the last pixel
    };
    for (const Case& c : cases) {
        kcHitTestQuery query(&view, c.at, 0.5, c.what);
        EXPECT_EQ(bitmap->HitTest(query), c.hit) << c.at.x << ", " << c.at.y;
        if (c.hit) {
            // The result is allocated only by a hit, so it is looked at only in those cases, and a
            // null one ends the test before it is read.
            ASSERT_NE(query.result, nullptr);
            EXPECT_EQ(query.result->kind, kCursorHitInfo::Bitmap);
            EXPECT_EQ(query.result->object, bitmap.get());
            EXPECT_EQ(query.result->hitPoint.x, c.at.x);
        }
    }
}

// Walks one bitmap through its palette states in order: selected, selected with the select tool
// active, then deselected. Draw brings the palette up to date, so the state is read after drawing.
TEST(kcCadBitmap, SelectionPaletteFollowsTheSelectionAndTheSelectTool)
{
    auto bitmap = Placed(GreyRamp(4, 4, 16));
    FakeDocument document;
    DocumentView view;
    kcCadLayer layer;

    bitmap->SetSelected(true);
    EXPECT_FALSE(bitmap->UpdateSelectionPalette(&view)) << "a selected bitmap needs the view's document";
    view.document = &document;
    bitmap->Draw(&view, &layer, nullptr);
    EXPECT_EQ(bitmap->GetPaletteState(), kcCadBitmap::SelectedShown);
    EXPECT_EQ(Shown(*bitmap, 100).red, 100) << "selected: the base palette";
    EXPECT_FALSE(view.CallsOf("polyline").empty()) << "the outline is drawn";

    // Both the tool and its mode are on here. The view must be cleared first, or the outline
    // recorded by the previous draw would still be found.
    document.selectTool = document.selectionMode = true;
    view.Clear();
    bitmap->Draw(&view, &layer, nullptr);
    EXPECT_EQ(bitmap->GetPaletteState(), kcCadBitmap::SelectedBySelectTool);
    EXPECT_TRUE(view.CallsOf("polyline").empty());

    // Deselecting takes effect on the palette at the next draw, where grey 100 goes back to its
    // faded 220. The outline's own selected flag is cleared along with the bitmap's.
    bitmap->SetSelected(false);
    bitmap->Draw(&view, &layer, nullptr);
    EXPECT_EQ(bitmap->GetPaletteState(), kcCadBitmap::Faded);
    EXPECT_EQ(Shown(*bitmap, 100).red, 220);
    EXPECT_FALSE(bitmap->GetOutline()->IsSelected());
}

// Pixels are stored upright, so a mirroring has to rewrite them while the outline takes the
// matrix. The ramp numbers its pixels 0 1 2 in row 0 and 3 4 5 in row 1, so the index at (0, 0)
// tells which mirrorings have been applied.
TEST(kcCadBitmap, TransformsMoveTheOutlineMirrorThePixelsAndRefuseShear)
{
    auto bitmap = Placed(GreyRamp(3, 2));
    // Bits 0x02 and 0x10 are refused alone; the other three low bits are accepted even when
    // combined.
    EXPECT_FALSE(bitmap->CanTransform(0x02));
    EXPECT_FALSE(bitmap->CanTransform(0x10));
    EXPECT_TRUE(bitmap->CanTransform(0x01 | 0x04 | 0x08));

    bitmap->Transform(geMatrix3::scaling({-1, 1}));
    // The box ran from x = 10 to 16, so negating x makes 16 the new left border at -16.
    EXPECT_DOUBLE_EQ(bitmap->GetExtents().min.x, -16);
    EXPECT_EQ(bitmap->GetPixelIndex(0, 0), 2) << "columns mirrored";
    bitmap->Transform(geMatrix3::scaling({1, -1}));
    EXPECT_EQ(bitmap->GetPixelIndex(0, 0), 5) << "rows mirrored";
    // A move must leave the pixels as they are. If mirroring were judged from the transforms so
    // far instead of from this matrix, the index 5 would change here.
    bitmap->Transform(geMatrix3::translation({1, 1}));
    EXPECT_EQ(bitmap->GetPixelIndex(0, 0), 5);
}

// While dragging, the object itself is not changed: a move draws the original image at the moved
// corner, and a rotation draws a separate turned image kept as a cache.
TEST(kcCadBitmap, DraggingThroughARotationDrawsATurnedCopy)
{
    auto bitmap = Placed(GreyRamp(4, 2));
    FakeDocument document;
    DocumentView view;
    view.document = &document;
    bitmap->SetSelected(true);

    bitmap->DrawTransformed(&view, geMatrix3::translation({5, 0}), 0xFF, true);
    ASSERT_EQ(view.CallsOf("image").size(), 1u);
    EXPECT_EQ(view.lastImage, bitmap->GetImage()) << "a move shows the picture itself";
    // The corner moves from x = 10 to 15, and no turned image is made for it.
    EXPECT_DOUBLE_EQ(view.CallsOf("image")[0].points[0].x, 15);
    EXPECT_EQ(bitmap->GetDisplayImage(), nullptr);

    view.Clear();
    bitmap->DrawTransformed(&view, geMatrix3::rotation(90, {10, 20}), 0xFF, true);
    ASSERT_NE(bitmap->GetDisplayImage(), nullptr);
    EXPECT_EQ(view.lastImage, bitmap->GetDisplayImage());
    EXPECT_EQ(bitmap->GetDisplayImage()->GetWidth(), 2) << "a quarter turn swaps the sides";
    EXPECT_FALSE(view.CallsOf("polyline").empty());

    // Half a degree either way counts as no turn, 359.5 being the same as -0.5. The call then
    // returns false and drops the cached image, here the one left by the quarter turn above.
    EXPECT_FALSE(bitmap->UpdateDisplayImage(geMatrix3::rotation(0.5, {0, 0})));
    EXPECT_FALSE(bitmap->UpdateDisplayImage(geMatrix3::rotation(359.5, {0, 0})));
    EXPECT_EQ(bitmap->GetDisplayImage(), nullptr);
    EXPECT_TRUE(bitmap->UpdateDisplayImage(geMatrix3::rotation(30, {0, 0})));
    // The 30 degree turn fills the cache again first, so that there is something to release.
    bitmap->ReleaseDisplayCache(&view);
    EXPECT_EQ(bitmap->GetDisplayImage(), nullptr);
}

TEST(kcCadBitmap, PropertiesGoToTheInstalledOpener)
{
    auto bitmap = Placed(GreyRamp(2, 2));
    EXPECT_TRUE(bitmap->HasPropertiesDialog());
    std::vector<kcCadBitmap*> opened;
    // The opener captures a local vector by reference, so it must be uninstalled before this test
    // ends. Installing returns the previous opener, which is kept to be put back.
    kcBitmapPropertiesOpener saved = InstallBitmapPropertiesOpener([&opened](kcCadBitmap& shown) {
        opened.push_back(&shown);
        shown.SetFade(40);
    });
    bitmap->ShowPropertiesDialog();
    InstallBitmapPropertiesOpener({});
    bitmap->ShowPropertiesDialog(); // none installed: nothing happens
    InstallBitmapPropertiesOpener(std::move(saved));
    // Exactly one entry shows that the second call, made with an empty opener, reached nobody. The
    // fade of 40 shows that the opener was given the bitmap itself and not a copy.
    EXPECT_EQ(opened, std::vector<kcCadBitmap*>{bitmap.get()});
    EXPECT_EQ(bitmap->GetFade(), 40);
}

// -- The archive form.

namespace {

std::vector<uint8_t> Encoded(const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(image.Encode(block, size, KorvaneImage::FormatBmp));
    std::vector<uint8_t> bytes(block, block + size);
    // The block belongs to the image library and has to go back through its own FreeMemory, after
    // the bytes have been copied out.
    KorvaneImage::FreeMemory(block);
    return bytes;
}

// The object's own record followed by a bitmap record of the version up to the picture.
Bytes RecordHead(int32_t version)
{
    kcCadObject base;
    Bytes b;
    // The bitmap record starts with the base object's record, so a stored plain kcCadObject
    // supplies those bytes and follows any change in their layout.
    b.data = testsupport::StoredRecord(base);
    return b.i32(version).u8(0).u16(0); // created-empty 0, no outline
}

// What follows the picture in a record: 256 grey palette entries of four bytes, then two integers,
// the second read back as fade 33. The name was added in version 2, the transparent index in
// version 3 and the outline flag in version 4, so shorter tails belong to older records.
Bytes Tail(int32_t version)
{
    Bytes b;
    for (int i = 0; i < 256; ++i)
        b.u8(uint8_t(i)).u8(uint8_t(i)).u8(uint8_t(i)).u8(0);
    b.i32(0).i32(33);
    if (version >= 2)
        b.text("pic");
    if (version >= 3)
        b.i32(5);
    if (version >= 4)
        b.u8(0);
    return b;
}

// Stands in for the LZMA compressor: it writes nothing and returns 7, a nonzero code that the save
// turns into the buffer overflow text.
int FailingCompressor(uint8_t*, size_t*, const LzmaPiece*, size_t, uint8_t*, size_t*, int, unsigned, int, int, int, int,
                      int)
{
    return 7;
}

} // namespace

// Sets fields to values a fresh object would be unlikely to share, so that a field left out of the
// record shows up as a difference after loading.
TEST(kcCadBitmapArchive, RoundTripPacksThePictureAndKeepsEveryField)
{
    // The ramp wraps at 256, so 1200 pixels in steps of 3 repeat themselves and pack well.
    auto image = GreyRamp(40, 30, 3);
    image->SetTransIndex(9);
    auto bitmap = Placed(std::move(image));
    bitmap->SetFade(60);
    bitmap->SetDrawOutline(false);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*bitmap);

    kcCadBitmap back;
    testsupport::LoadRecord(back, bytes);
    ASSERT_NE(back.GetImage(), nullptr);
    EXPECT_EQ(back.GetPixelWidth(), 40);
    EXPECT_EQ(back.GetPixelHeight(), 30);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 3)
            EXPECT_EQ(back.GetPixelIndex(x, y), bitmap->GetPixelIndex(x, y));
    EXPECT_EQ(back.GetTransparentIndex(), 9);
    EXPECT_EQ(back.GetFade(), 60);
    EXPECT_EQ(back.GetBasePalette(), bitmap->GetBasePalette());
    EXPECT_EQ(back.GetName(), bitmap->GetName());
    EXPECT_FALSE(back.GetDrawOutline());
    EXPECT_FALSE(back.IsCreatedEmpty());
    // Forty pixels at two units each from x = 10 end at 90.
    EXPECT_DOUBLE_EQ(back.GetExtents().max.x, 90);
    // The decoded picture keeps the palette it was saved with (faded by 60).
    EXPECT_EQ(back.GetImagePalette()[100].red, 160);

    // An encoded ramp of 1200 pixels packs well below its plain size.
    EXPECT_LT(bytes.size(), Encoded(*bitmap->GetImage()).size());
}

TEST(kcCadBitmapArchive, LargePicturesReadOneAfterAnotherKeepTheirOwnPixels)
{
    // Decoded forms past a quarter of a megabyte pass their memory on to the next picture read:
    // a smaller one after a larger, then the larger again, each from its own bytes alone.
    std::vector<std::unique_ptr<kcCadBitmap>> stored;
    for (const int step : {3, 7})
        stored.push_back(Placed(GreyRamp(step == 3 ? 800 : 650, 420, step)));
    for (const size_t order : {0, 1, 0, 1}) {
        kcCadBitmap& want = *stored[order];
        kcCadBitmap back;
        testsupport::LoadRecord(back, testsupport::StoredRecord(want));
        ASSERT_NE(back.GetImage(), nullptr);
        ASSERT_EQ(back.GetPixelWidth(), want.GetPixelWidth());
        ASSERT_EQ(back.GetPixelHeight(), want.GetPixelHeight());
        // Differences are counted and checked once, since an expectation for each of some 300000
        // pixels would be slow and could flood the output.
        int wrong = 0;
        for (int y = 0; y < want.GetPixelHeight(); ++y)
            for (int x = 0; x < want.GetPixelWidth(); ++x)
                wrong += back.GetPixelIndex(x, y) != want.GetPixelIndex(x, y);
        EXPECT_EQ(wrong, 0) << "picture " << order;
    }
}

// A failed compression must not lose the picture: the save shows one message, writes the picture
// unpacked and still gives a record that loads.
TEST(kcCadBitmapArchive, CompressionFailureIsReportedAndThePictureWrittenPlain)
{
    auto bitmap = Placed(GreyRamp(8, 8));
    testsupport::Messages().Clear();
    const auto saved = kcCadBitmap::SetCompressor(&FailingCompressor);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*bitmap);
    // The old compressor goes back before the first ASSERT, which returns on failure and would
    // otherwise leave later tests with the failing one.
    kcCadBitmap::SetCompressor(saved);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              "Error occured trying to compress bitmap data - writing uncompressed\n\nError = kcCadBitmap::Serialize - "
              "LZMA output buffer overflow");
    kcCadBitmap back;
    testsupport::LoadRecord(back, bytes);
    EXPECT_EQ(back.GetPixelIndex(7, 7), 63);
}

// Builds records of versions 1 to 4 by hand, with the picture stored plain behind its size. Fields
// a version lacks must come out as an empty name, transparent index -1 and an outline that stays
// on.
TEST(kcCadBitmapArchive, OlderVersionsReadWithTheirDefaults)
{
    const std::vector<uint8_t> picture = Encoded(*GreyRamp(5, 4, 7));
    for (int32_t version = 1; version <= 4; ++version) {
        Bytes b = RecordHead(version);
        b.u8(1).i32(1).i32(int32_t(picture.size())).raw(picture.data(), picture.size()).append(Tail(version));
        kcCadBitmap back;
        // The flag is set before loading so that the 0 stored in version 4 is seen to switch it
        // off, while versions 1 to 3 leave it on.
        back.SetDrawOutline(true);
        testsupport::LoadRecord(back, b.data);
        ASSERT_NE(back.GetImage(), nullptr) << version;
        // The last pixel of a 5 x 4 ramp is number 19, and 19 x 7 = 133.
        EXPECT_EQ(back.GetPixelIndex(4, 3), 19 * 7 % 256) << version;
        EXPECT_EQ(back.GetFade(), 33);
        EXPECT_EQ(back.GetName(), version >= 2 ? "pic" : "") << version;
        EXPECT_EQ(back.GetTransparentIndex(), version >= 3 ? 5 : -1) << version;
        EXPECT_EQ(back.GetDrawOutline(), version < 4) << version;
    }
}

// Damages one field at a time and expects the load to stop with the text that belongs to it.
// Version 5 is the newest one read, so 6 stands for a record from a later program.
TEST(kcCadBitmapArchive, DamagedRecordsAreRefusedWithTheirTexts)
{
    const std::vector<uint8_t> picture = Encoded(*GreyRamp(5, 4));
    struct Case {
        const char* what;
        Bytes record;
        std::string thrown;
    };
    // Adds what stands before the size field: the picture flag and the format. A case then
    // continues with its own size, where 0 in version 5 announces the packed form: unpacked size,
    // properties size, properties, packed size, stream.
    auto head = [](int32_t version) { return RecordHead(version).u8(1).i32(1); };
    std::vector<Case> cases;
    cases.push_back({"newer version", RecordHead(6), "kcCadBitmap::Serialize - wrong version"});
    // Version 4 has no packed form: a size of 0 is an empty picture for the decoder.
    cases.push_back(
        {"version 4, size 0", head(4).i32(0).append(Tail(4)), "kcCadBitmap::Serialize - failed to decode bitmap"});
    cases.push_back({"not a picture", head(5).i32(4).u32(0x12345678).append(Tail(5)),
                     "kcCadBitmap::Serialize - failed to decode bitmap"});
    cases.push_back({"negative size", head(5).i32(-8), "kcCadBitmap::Serialize - failed to allocate memory"});
    // Sizes beyond the stream end there, without allocating what they claim.
    cases.push_back({"size beyond the stream", head(5).i32(0x7FFFFFF0).u32(0), "unexpected end of archive"});
    // LZMA properties take five bytes, so six are rejected although the rest of the header can be
    // read.
    cases.push_back({"properties of 6 bytes", head(5).i32(0).i32(100).i32(6).raw("abcdef", 6).i32(0),
                     "kcCadBitmap::Serialize - failed to decode bitmap"});
    cases.push_back({"negative packed size", head(5).i32(0).i32(100).i32(5).raw("]\0\0\x10\0", 5).i32(-1),
                     "kcCadBitmap::Serialize - insufficient memory for decompression"});
    for (Case& c : cases) {
        kcCadBitmap back;
        const std::string thrown = LoadRecordThrows(back, c.record.data);
        // Searches for the text instead of comparing the whole, so wording around it does not
        // matter.
        EXPECT_NE(thrown.find(c.thrown), std::string::npos) << c.what << ": " << thrown;
    }
}

TEST(kcCadBitmapArchive, PackedSizeMustMatchWhatTheStreamUnpacksTo)
{
    auto bitmap = Placed(GreyRamp(16, 16));
    std::vector<uint8_t> bytes = testsupport::StoredRecord(*bitmap);
    // Find the packed form: format 1, size 0, then the unpacked size.
    const std::vector<uint8_t> plain = Encoded(*bitmap->GetImage());
    size_t at = 0;
    // The record has parts of varying length before the picture, so the header is searched for
    // byte by byte. The fields may lie at any offset, hence memcpy instead of reading integers in
    // place. Three matching values in a row make a chance match unlikely.
    for (; at + 12 < bytes.size(); ++at) {
        int32_t f, z, raw;
        std::memcpy(&f, &bytes[at], 4);
        std::memcpy(&z, &bytes[at + 4], 4);
        std::memcpy(&raw, &bytes[at + 8], 4);
        if (f == 1 && z == 0 && raw == int32_t(plain.size()))
            break;
    }
    ASSERT_LT(at + 12, bytes.size());
    // The stream has no end mark, so a claim only a byte or two long still unpacks; longer ones run dry.
    for (const int32_t claimed : {int32_t(plain.size()) + 64, 0x7FFFFFFF}) {
        std::vector<uint8_t> damaged = bytes;
        // Only the unpacked size is overwritten; the stream stays whole and ends before it can
        // supply that many bytes. The larger claim also must not get through as a huge picture.
        std::memcpy(&damaged[at + 8], &claimed, 4);
        kcCadBitmap back;
        EXPECT_EQ(LoadRecordThrows(back, damaged), "kcCadBitmap::Serialize - failed to decode bitmap") << claimed;
    }
    // A packed stream said to be half as long as it is.
    std::vector<uint8_t> cut = bytes;
    // Past the three integers (12 bytes) come the properties size (4) and the properties (5),
    // which puts the packed size 21 bytes after the start.
    const size_t packedAt = at + 12 + 4 + 5;
    int32_t packedSize;
    std::memcpy(&packedSize, &cut[packedAt], 4);
    packedSize /= 2;
    std::memcpy(&cut[packedAt], &packedSize, 4);
    kcCadBitmap back;
    EXPECT_EQ(LoadRecordThrows(back, cut), "kcCadBitmap::Serialize - failed to decode bitmap");
}

TEST(kcCadBitmap, AGifKeepsItsTransparentIndexAndEveryOpaqueColour)
{
    // 4 x 2 pictures written by gm and gifsicle (scripts/make_picture_fixtures.sh): red on the
    // left, blue above white on the right, the colour map red, blue, white, black. Every pixel
    // GraphicsMagick reads as opaque keeps its colour; those it reads as transparent are the
    // bitmap's transparent index, which is the file's.
    struct Case {
        const char* file;
        int transparentIndex;
    };
    // In the colour map red is 0, blue 1, white 2 and black 3, so the files make the red half, the
    // white pixels or nothing transparent.
    for (const Case& c :
         {Case{"gif-transparent-0.gif", 0}, Case{"gif-transparent-2.gif", 2}, Case{"gif-opaque.gif", -1}}) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = std::filesystem::path(CALVORA_TESTDATA) / "pictures" / c.file;
        // An independent decoder gives the expected colours, so an error in the GIF reader cannot
        // confirm itself. Its channel 3 is alpha, 0 for a transparent pixel.
        const testsupport::OutsidePicture outside = testsupport::DecodeOutside(path, true);
        ASSERT_EQ(outside.width, 4) << "gm cannot read " << path;
        auto image = std::make_unique<KorvaneImage>();
        ASSERT_TRUE(image->ReadFile(path.string()));
        auto bitmap = Placed(std::move(image));
        ASSERT_NE(bitmap->GetImage(), nullptr);
        EXPECT_EQ(bitmap->GetTransparentIndex(), c.transparentIndex);
        int transparent = 0;
        for (int y = 0; y < outside.height; ++y)
            for (int x = 0; x < outside.width; ++x) {
                // The bitmap's rows count from the bottom.
                const int index = bitmap->GetPixelIndex(x, outside.height - 1 - y);
                if (outside.At(x, y, 3) == 0) {
                    ++transparent;
                    EXPECT_EQ(index, c.transparentIndex) << x << ", " << y;
                    continue;
                }
                EXPECT_NE(index, bitmap->GetTransparentIndex()) << x << ", " << y;
                const utPaletteEntry colour = bitmap->GetBasePalette()[size_t(index)];
                EXPECT_EQ(colour.red, outside.At(x, y, 0)) << x << ", " << y;
                EXPECT_EQ(colour.green, outside.At(x, y, 1)) << x << ", " << y;
                EXPECT_EQ(colour.blue, outside.At(x, y, 2)) << x << ", " << y;
            }
        // Red fills the left 2 x 2 pixels, so index 0 gives 4 transparent ones; white is one row
        // of two, so index 2 gives 2.
        EXPECT_EQ(transparent, c.transparentIndex < 0 ? 0 : c.transparentIndex == 0 ? 4 : 2);
    }
}

TEST(kcCadBitmap, APalettePictureWithAlphaAndNoFreeEntryIsReducedBehindTheReservedGreen)
{
    // Every entry but one is an opaque pixel's, and the transparent pixel takes the free one: the
    // colours are kept. With that entry in use by an opaque pixel too, none is free, and the
    // picture is reduced again behind the reserved green.
    for (bool sharedEntry : {false, true}) {
        SCOPED_TRACE(sharedEntry);
        auto image = std::make_unique<KorvaneImage>(16, 17, 8);
        std::vector<utPaletteEntry> palette(256);
        // Red equals the index, so all 256 colours differ and none can be merged without changing
        // the picture.
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 0xFF), 0};
        image->SetPaletteEntries(palette.data(), 256);
        // The first 256 pixels use every entry once, in rows 0 to 15. The seventeenth row is there
        // to add a transparent pixel without giving up any of them.
        for (int i = 0; i < 256; ++i)
            image->SetPixelIndex(i % 16, i / 16, uint8_t(i));
        ASSERT_TRUE(image->AlphaCreate());
        // The top row: entry 5 again, and the transparent pixel of entry 9.
        for (int x = 0; x < 16; ++x)
            image->SetPixelIndex(x, 16, 5);
        image->SetPixelIndex(3, 16, 9);
        // Pixel (9, 0) is the only opaque user of entry 9. Moving it to entry 8 leaves 9 to the
        // transparent pixel alone; keeping it at 9 leaves no entry free.
        image->SetPixelIndex(9, 0, sharedEntry ? 9 : 8);
        image->SetAlpha(3, 16, 0);
        auto bitmap = Placed(std::move(image));
        ASSERT_NE(bitmap->GetImage(), nullptr);
        const int transparent = bitmap->GetTransparentIndex();
        ASSERT_GE(transparent, 0);
        EXPECT_EQ(bitmap->GetPixelIndex(3, 16), transparent);
        int opaque = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 16; ++x) {
                if (x == 3 && y == 16)
                    continue;
                const int index = bitmap->GetPixelIndex(x, y);
                EXPECT_NE(index, transparent) << x << ", " << y;
                opaque += index != transparent;
            }
        // All 272 pixels but the one at (3, 16) have to stay opaque, also after the reduction.
        EXPECT_EQ(opaque, 16 * 17 - 1);
        if (sharedEntry) {
            EXPECT_EQ(transparent, 0);
            EXPECT_EQ(bitmap->GetBasePalette()[0], kcCadBitmap::ReservedGreen);
        } else {
            EXPECT_EQ(transparent, 9);
            // Pixel (7, 7) still has index 119, so the pixels were not renumbered.
            EXPECT_EQ(bitmap->GetPixelIndex(7, 7), 7 * 16 + 7);
            EXPECT_EQ(bitmap->GetBasePalette()[0], palette[0]);
        }
    }
    // An alpha plane of opaque pixels alone over every entry: nothing to reduce, none transparent.
    auto opaque = std::make_unique<KorvaneImage>(16, 16, 8);
    std::vector<utPaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
        opaque->SetPixelIndex(i % 16, i / 16, uint8_t(i));
    }
    opaque->SetPaletteEntries(palette.data(), 256);
    // AlphaCreate starts with opaque pixels and no SetAlpha follows, so a plane exists without
    // anything transparent in it. All 256 entries are in use, yet none has to be given up.
    ASSERT_TRUE(opaque->AlphaCreate());
    auto bitmap = Placed(std::move(opaque));
    ASSERT_NE(bitmap->GetImage(), nullptr);
    EXPECT_EQ(bitmap->GetTransparentIndex(), -1);
    // Index 149 and the unchanged entry 0 show that neither a reduction nor the reserved green
    // came in.
    EXPECT_EQ(bitmap->GetPixelIndex(5, 9), 9 * 16 + 5);
    EXPECT_EQ(bitmap->GetBasePalette()[0], palette[0]);
}
