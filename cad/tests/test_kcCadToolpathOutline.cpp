/*
 * Exercises kcCadToolpathOutline, which carries vectors and optionally a picture in a frame. A
 * small picture with a different index in each pixel lets the tests follow single pixels through
 * hit testing, turning, mirroring, tinting and storage. Drawing goes to a recording view, and a
 * fake document supplies the tool state that the tint depends on. The archive tests find fields by
 * counting back from the end of the record, then change single values to imitate an older version
 * or damaged data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cad/kcCadToolpathPreview.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneDocument.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using testsupport::RecordingGraphicsView;

// Stands in for the document that UpdateTint asks through the view. The tests set the two flags
// directly to choose between the tint states.
struct FakeDocument : IKorvaneDocument {
    bool selectTool = false;
    bool selectionMode = false;
    bool IsSelectToolActive(bool& mode) override
    {
        mode = selectionMode;
        return selectTool;
    }
};

struct DocumentView : RecordingGraphicsView {
    // Not owned; the test keeps the document alive for as long as the view is used.
    IKorvaneDocument* document = nullptr;
    IKorvaneDocument* GetDocument() override { return document; }
};

// A 4 x 2 palette picture whose pixels are all different: index 1 + x + 4y, except the top right
// pixel, which is index 0 (transparent). Entry i is (blue 10i, green 20i, red 30i).
std::unique_ptr<KorvaneImage> Picture()
{
    auto picture = std::make_unique<KorvaneImage>(4, 2, 8);
    std::vector<utPaletteEntry> palette(256);
    // Values wrap at 256, so entry 5 is blue 50, green 100, red 150, while entry 11 has green 220
    // and red 330 - 256 = 74.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(10 * i % 256), uint8_t(20 * i % 256), uint8_t(30 * i % 256), 0};
    // Full green would be tinted strongly if the transparent entry were treated like the others,
    // so a red of 0 later shows that it was left alone.
    palette[0] = {0, 255, 0, 0};
    picture->SetPaletteEntries(palette.data(), 256);
    // Row 0 is the bottom row. The indices run from 1 to 8 before the top right one is
    // overwritten.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture->SetPixelIndex(x, y, uint8_t(1 + x + 4 * y));
    picture->SetPixelIndex(3, 1, 0);
    picture->SetTransIndex(0);
    return picture;
}

// Vectors from (0, 0) to (10, 0) to (10, 10).
std::unique_ptr<kcCadToolpathOutline> VectorOutline()
{
    auto outline = std::make_unique<kcCadToolpathOutline>();
    auto path = std::make_unique<kdContour>(0.0);
    path->AddLine2D({0, 0}, {10, 0}, kdSpan::TypeLine);
    path->AddLine2D({10, 0}, {10, 10}, kdSpan::TypeLine);
    outline->AddChild(std::make_unique<kcCadContour>(std::move(path)));
    return outline;
}

// The vectors with the picture 8 wide and 4 high from (10, 20).
std::unique_ptr<kcCadToolpathOutline> PictureOutline(bool drawPicture = true)
{
    // The frame reaches from (10, 20) to (18, 24), clear of the vectors, so a drawn point tells
    // which of the two it came from.
    auto outline = VectorOutline();
    EXPECT_TRUE(outline->SetPicture(Picture(), {10, 20}, 8, 4, drawPicture));
    return outline;
}

// Looks at recorded polylines alone, so a drawn image does not count. The tests use (18, 24) as
// the mark of the frame and (0, 0) as that of the vectors; the small tolerance allows for
// rounding.
bool DrewPointNear(const RecordingGraphicsView& view, const gePoint2& p)
{
    for (const auto& call : view.CallsOf("polyline"))
        for (const gePoint2& q : call.points)
            if (std::hypot(q.x - p.x, q.y - p.y) < 1e-9)
                return true;
    return false;
}

class ToolpathOutlineTest : public ::testing::Test {
protected:
    testsupport::ScopedUnits m_units{true};
};

TEST_F(ToolpathOutlineTest, SetPictureRefusesWhatCannotBePlacedAndFramesTheRest)
{
    kcCadToolpathOutline outline;
    EXPECT_FALSE(outline.SetPicture(nullptr, {0, 0}, 1, 1, true));
    EXPECT_FALSE(outline.SetPicture(std::make_unique<KorvaneImage>(), {0, 0}, 1, 1, true));
    // A default point does not count as a position, unlike {0, 0}, which is accepted elsewhere in
    // these tests.
    EXPECT_FALSE(outline.SetPicture(Picture(), gePoint2(), 1, 1, true));
    EXPECT_FALSE(outline.SetPicture(Picture(), {0, 0}, 0, 1, true));
    EXPECT_FALSE(outline.SetPicture(Picture(), {0, 0}, 1, -1, true));
    // A refused picture leaves nothing behind, neither an image nor a frame.
    EXPECT_FALSE(outline.HasPicture());
    EXPECT_EQ(outline.GetFrame(), nullptr);

    auto placed = PictureOutline(false);
    EXPECT_TRUE(placed->HasPicture());
    EXPECT_FALSE(placed->DrawsPicture());
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(placed->GetPictureRect(left, top, width, height, nullptr));
    // The picture is placed by its lower left corner but reported by its upper left one: 20 + 4 =
    // 24, with y pointing up.
    EXPECT_EQ(gePoint2(left, top), gePoint2(10, 24));
    EXPECT_EQ(gePoint2(width, height), gePoint2(8, 4));
    // The extents join the vectors, (0, 0) to (10, 10), with the frame, even though this outline
    // is told not to draw the picture in place of the vectors.
    EXPECT_EQ(placed->GetExtents().min, gePoint2(0, 0));
    EXPECT_EQ(placed->GetExtents().max, gePoint2(18, 24));
}

TEST_F(ToolpathOutlineTest, DrawsThePictureInsteadOfTheVectorsWhenAsked)
{
    // The first three values are the set-up, the last three what Draw must produce.
    struct Case {
        bool picture, drawPicture, selected;
        bool image, frame, vectors;
    };
    // The image is drawn in each row that has one. The drawPicture flag decides whether the
    // vectors are left out, and the frame appears just when that flag and the selection are both
    // set.
    const Case cases[] = {
        {true, true, false, true, false, false}, {true, true, true, true, true, false},
        {true, false, false, true, false, true}, {true, false, true, true, false, true},
        {false, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << c.drawPicture << c.selected);
        std::unique_ptr<kcCadToolpathOutline> outline = c.picture ? PictureOutline(c.drawPicture) : VectorOutline();
        outline->SetSelected(c.selected);
        RecordingGraphicsView view;
        outline->Draw(&view, nullptr, nullptr);
        const auto images = view.CallsOf("image");
        ASSERT_EQ(images.size(), c.image ? 1u : 0u);
        if (c.image) {
            // Comparing addresses shows that the outline's own image is drawn and not a copy.
            EXPECT_EQ(view.lastImage, outline->GetPicture());
            EXPECT_EQ(images[0].points[0], gePoint2(10, 24));
            EXPECT_EQ(images[0].points[1], gePoint2(8, 4));
        }
        EXPECT_EQ(DrewPointNear(view, {18, 24}), c.frame);
        EXPECT_EQ(DrewPointNear(view, {0, 0}), c.vectors);

        view.Clear();
        // Shifted by (1, 1), the frame corner lands on (19, 25) and the start of the vectors on
        // (1, 1). In the first row the outline is not selected, so the vectors are dragged
        // although Draw left them out.
        outline->DrawTransformed(&view, geMatrix3::translation({1, 1}), 0, false);
        EXPECT_EQ(DrewPointNear(view, {19, 25}), c.frame);
        // Dragged, the frame of a shown picture stands in for it; otherwise the vectors move.
        EXPECT_EQ(DrewPointNear(view, {1, 1}), !c.frame);
    }
}

TEST_F(ToolpathOutlineTest, HitsOpaquePixelsOfThePictureAndStillTheVectors)
{
    auto outline = PictureOutline();
    struct Case {
        gePoint2 at;
        bool hit;
    };
    // The picture is 8 by 4 units for 4 by 2 pixels, so a pixel is 2 units square. For (17, 23)
    // the column is (17 - 10) / 2 = 3 and the row (23 - 20) / 2 = 1, rounded down. At x = 18 the
    // column would be 4, one past the last.
    const Case cases[] = {
        {{11, 21}, true},    // pixel (0, 0)
        {{10, 20}, true},    // the lower left corner belongs to it
        {{17, 23}, false},   // pixel (3, 1) is transparent
        {{17, 21}, true},    // pixel (3, 0)
        {{18, 21}, false},   // the right border lies past the last column
        {{9.9, 21}, false},  // outside the frame
        {{14, 24.1}, false}, // above it
    };
    for (const Case& c : cases) {
        RecordingGraphicsView view;
        kcHitTestQuery query(&view, c.at, 0.01, kcHitTestQuery::TestSpans);
        EXPECT_EQ(outline->HitTest(query), c.hit) << c.at.x << ", " << c.at.y;
        if (c.hit) {
            ASSERT_NE(query.result, nullptr);
            // This kind marks a hit on the picture and tells it apart from a hit on the vectors,
            // checked at the end.
            EXPECT_EQ(query.result->kind, kCursorHitInfo::Node);
            EXPECT_EQ(query.result->object, outline.get());
        }
    }
    // The vectors are tested first and answer for themselves.
    RecordingGraphicsView view;
    kcHitTestQuery query(&view, {5, 0}, 0.1, kcHitTestQuery::TestSpans);
    EXPECT_TRUE(outline->HitTest(query));
    ASSERT_NE(query.result, nullptr);
    EXPECT_NE(query.result->kind, kCursorHitInfo::Node);
}

TEST_F(ToolpathOutlineTest, ThePictureTurnsAndMirrorsWithItsFrame)
{
    const geMatrix3 mirrorX = geMatrix3::scaling({-1, 1});
    const geMatrix3 mirrorY = geMatrix3::scaling({1, -1});
    const geMatrix3 transforms[] = {
        geMatrix3::translation({3, -2}),
        geMatrix3::rotation(90, {1, 2}),
        geMatrix3::rotation(-90, {0, 0}),
        geMatrix3::rotation(180, {14, 22}),
        mirrorX,
        mirrorY,
    };
    // A fresh picture serves as the reference, because Transform rearranges the pixels of the
    // outline's own.
    const std::unique_ptr<KorvaneImage> before = Picture();
    for (const geMatrix3& m : transforms) {
        auto outline = PictureOutline();
        outline->Transform(m);
        const KorvaneImage* after = outline->GetPicture();
        double left = 0, top = 0, width = 0, height = 0;
        // Has to be read after the transform: a quarter turn changes the rectangle from 8 by 4 to
        // 4 by 8.
        ASSERT_TRUE(outline->GetPictureRect(left, top, width, height, nullptr));
        // Every pixel's centre, carried by the matrix, lands on a pixel of the same colour.
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The centre of pixel (0, 0) is (11, 21), and neighbours are 2 units apart.
                // Centres stay clear of pixel borders, where rounding could pick the wrong
                // neighbour.
                const gePoint2 moved = m * gePoint2(11 + 2 * x, 21 + 2 * y);
                // Turns the point back into a pixel, with rows counted from the lower edge, top -
                // height. Under the shift by (3, -2), (11, 21) becomes (14, 19) in a frame from
                // (13, 18): column 4 * 1 / 8 and row 2 * 1 / 4 both round down to 0.
                const int column = int(after->GetWidth() * (moved.x - left) / width);
                const int row = int(after->GetHeight() * (moved.y - (top - height)) / height);
                EXPECT_EQ(after->GetPixelIndex(column, row), before->GetPixelIndex(x, y))
                    << "pixel " << x << ", " << y << " under " << m[0].x << " " << m[0].y;
            }
        }
    }
    // A turn that is not a quarter leaves the pixels.
    auto outline = PictureOutline();
    // The frame carries such a turn by itself. The image stays 4 wide, and pixel (1, 0) keeps its
    // index 1 + 1 = 2.
    outline->Transform(geMatrix3::rotation(30, {0, 0}));
    EXPECT_EQ(outline->GetPicture()->GetWidth(), 4);
    EXPECT_EQ(outline->GetPicture()->GetPixelIndex(1, 0), 2);
}

TEST_F(ToolpathOutlineTest, TintFollowsTheSelectionAndCanBeUndone)
{
    auto outline = PictureOutline();
    FakeDocument document;
    DocumentView view;
    view.document = &document;
    // Entry 5: green 100.
    auto entry = [&outline] { return outline->GetPicture()->GetPalette()[5]; };

    // The answer is true although nothing had to change; the state already matches an unselected
    // outline.
    EXPECT_TRUE(outline->UpdateTint(&view));
    EXPECT_EQ(outline->GetTintState(), 0);
    EXPECT_EQ(entry().red, 150); // an unselected outline in state 0 is left alone

    outline->SetSelected(true);
    // Draw brings the tint up to date itself. With both document flags off a selected outline goes
    // to state 1, where red takes the green value and blue is green + 40: 100, 100, 140.
    outline->Draw(&view, nullptr, nullptr);
    EXPECT_EQ(outline->GetTintState(), 1);
    EXPECT_EQ(entry().red, 100);
    EXPECT_EQ(entry().green, 100);
    EXPECT_EQ(entry().blue, 140);

    // With the select tool active in selection mode the state is 2, and red and blue both become
    // green + 40 = 140. Green stays as it is in each state, so a new tint can be worked out from
    // it without the original colours.
    document.selectTool = document.selectionMode = true;
    EXPECT_TRUE(outline->UpdateTint(&view));
    EXPECT_EQ(outline->GetTintState(), 2);
    EXPECT_EQ(entry().red, 140);
    EXPECT_EQ(entry().blue, 140);
    // Green at 216 and above tints to full red and blue.
    const utPaletteEntry light = outline->GetPicture()->GetPalette()[11]; // green 220
    EXPECT_EQ(light.red, 255);
    EXPECT_EQ(light.blue, 255);
    // The transparent entry keeps its colour.
    EXPECT_EQ(outline->GetPicture()->GetPalette()[0].red, 0);

    outline->SetSelected(false);
    EXPECT_TRUE(outline->UpdateTint(&view));
    EXPECT_EQ(outline->GetTintState(), 0);
    // Undoing the tint gives grey made from green, 100 for red and blue, and not the 150 and 50
    // the entry began with.
    EXPECT_EQ(entry().red, 100);
    EXPECT_EQ(entry().blue, 100);

    // Selected without a document: nothing to ask, nothing changes.
    outline->SetSelected(true);
    RecordingGraphicsView plain;
    // The false answer means that the state could not be determined. The outline stays in state 0
    // although it is selected.
    EXPECT_FALSE(outline->UpdateTint(&plain));
    EXPECT_EQ(outline->GetTintState(), 0);
}

TEST_F(ToolpathOutlineTest, TintsColourPicturesPixelByPixel)
{
    // A 24 bit picture has no palette to change, so the tint has to go through the pixels. The
    // values are given as blue, green, red.
    auto picture = std::make_unique<KorvaneImage>(2, 1, 24);
    picture->SetPixelColor(0, 0, {1, 100, 2, 0});
    picture->SetPixelColor(1, 0, {3, 230, 4, 0});
    kcCadToolpathOutline outline;
    ASSERT_TRUE(outline.SetPicture(std::move(picture), {0, 0}, 2, 1, true));
    FakeDocument document;
    DocumentView view;
    view.document = &document;
    outline.SetSelected(true);
    ASSERT_TRUE(outline.UpdateTint(&view));
    const utPaletteEntry first = outline.GetPicture()->GetPixelColor(0, 0);
    // The same rule as for palettes in state 1: green 100 gives red 100 and blue 140. For the
    // second pixel 230 + 40 is held at 255.
    EXPECT_EQ(first.red, 100);
    EXPECT_EQ(first.blue, 140);
    EXPECT_EQ(outline.GetPicture()->GetPixelColor(1, 0).blue, 255);
}

// -- Archive.

// Offsets from the end of a stored outline with a picture of n encoded bytes: the tint state is
// last, the picture before it, then its size and format.
size_t SizeAt(const std::vector<uint8_t>& bytes, size_t n) { return bytes.size() - 4 - n - 4; }

// Encodes the picture again to learn its length, then compares that with the size found in the
// record. This checks the offsets before other tests use them to damage the bytes.
int32_t StoredPictureSize(const std::vector<uint8_t>& bytes, const KorvaneImage& picture)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(picture.Encode(block, size, KorvaneImage::FormatBmp));
    // Encode hands out a block that the caller must give back; just its length is wanted here.
    KorvaneImage::FreeMemory(block);
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + SizeAt(bytes, size_t(size)), 4);
    EXPECT_EQ(stored, size);
    return size;
}

TEST_F(ToolpathOutlineTest, ArchiveKeepsThePictureItsFrameAndTint)
{
    auto outline = PictureOutline();
    outline->AddToolpathId(GUID::Create());
    FakeDocument document;
    DocumentView view;
    view.document = &document;
    outline->SetSelected(true);
    outline->UpdateTint(&view);
    // Deselecting does not touch the tint by itself. The outline is therefore stored in state 1
    // while unselected, which leaves a tint to undo after reading.
    outline->SetSelected(false);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*outline);

    kcCadToolpathOutline back;
    testsupport::LoadRecord(back, bytes);
    ASSERT_TRUE(back.HasPicture());
    EXPECT_EQ(back.GetTintState(), 1);
    EXPECT_TRUE(back.DrawsPicture());
    EXPECT_EQ(back.GetToolpathId(0), outline->GetToolpathId(0));
    EXPECT_EQ(back.GetChildCount(), 1u);
    const KorvaneImage* picture = back.GetPicture();
    ASSERT_EQ(picture->GetWidth(), 4);
    ASSERT_EQ(picture->GetHeight(), 2);
    EXPECT_EQ(picture->GetTransIndex(), 0);
    EXPECT_TRUE(picture->IsTransparent(3, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(picture->GetPixelIndex(x, y), outline->GetPicture()->GetPixelIndex(x, y));
            const utPaletteEntry a = picture->GetPixelColor(x, y), b = outline->GetPicture()->GetPixelColor(x, y);
            // Just red, green and blue are compared; the fourth field of the entry is left out.
            EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue}), std::vector<int>({b.red, b.green, b.blue}));
        }
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(back.GetPictureRect(left, top, width, height, nullptr));
    EXPECT_EQ(gePoint2(left, top), gePoint2(10, 24));
    // What was read is written back as it came.
    EXPECT_EQ(testsupport::StoredRecord(back), bytes);

    // The tint undoes after reading too.
    back.UpdateTint(&view);
    EXPECT_EQ(back.GetTintState(), 0);
    // Grey can be worked out from the stored palette alone, because green came through the tint
    // unchanged.
    EXPECT_EQ(back.GetPicture()->GetPalette()[5].red, 100);

    auto copy = back.CopyOutline();
    ASSERT_NE(copy, nullptr);
    // The copy leaves the toolpath ids behind but has a picture of its own at another address.
    EXPECT_EQ(copy->GetToolpathIdCount(), 0u);
    ASSERT_TRUE(copy->HasPicture());
    EXPECT_NE(copy->GetPicture(), back.GetPicture());
    // Pixel (2, 1) holds 1 + 2 + 4 * 1 = 7.
    EXPECT_EQ(copy->GetPicture()->GetPixelIndex(2, 1), 7);

    // Version 1 has no tint state. The version lies where it does in an outline of the same
    // vectors without a picture: before the count, the id, the flag, the null frame tag,
    // has-picture and the tint state.
    auto plain = VectorOutline();
    plain->AddToolpathId(GUID::Create());
    // Counted from the end: tint state 4, has-picture 1, null frame tag 2, flag 1, one id 16,
    // count 4 and the version itself 4, together 32 bytes. The plain outline needs exactly one
    // toolpath id for the 16 to be right.
    const size_t version = testsupport::StoredRecord(*plain).size() - 4 - 1 - 2 - 1 - 16 - 4 - 4;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + version, 4);
    ASSERT_EQ(stored, 2);
    // Leaves off the last 4 bytes, the tint state, which a version 1 record does not have.
    std::vector<uint8_t> first(bytes.begin(), bytes.end() - 4);
    const int32_t one = 1;
    std::memcpy(first.data() + version, &one, 4);
    kcCadToolpathOutline old;
    testsupport::LoadRecord(old, first);
    // Without a stored state the outline starts at 0.
    EXPECT_EQ(old.GetTintState(), 0);
    EXPECT_TRUE(old.HasPicture());
}

TEST_F(ToolpathOutlineTest, DamagedPicturesAreRefused)
{
    auto outline = PictureOutline();
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*outline);
    const size_t n = size_t(StoredPictureSize(bytes, *outline->GetPicture()));
    const size_t sizeAt = SizeAt(bytes, n), pictureAt = sizeAt + 4;
    // Works on a copy, so each case has its own damage and the good record remains for the next.
    auto withInt = [&bytes](size_t at, int32_t value) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + at, &value, 4);
        return damaged;
    };
    const char* allocation = "kcCadToolpathOutline::Serialize - failed to allocate memory";
    const char* decode = "kcCadToolpathOutline::Serialize - failed to decode bitmap";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message; // none: any refusal (the stream ends first)
    };
    // A BMP starts with the letters BM; changing the first leaves data that no longer passes for
    // one.
    std::vector<uint8_t> noMagic = bytes;
    noMagic[pictureAt] = 'X';
    // In a BMP the width stands at offset 18, after the 14 byte file header and the 4 byte size of
    // the next header. A size of zero or less is refused before decoding, while a size that is
    // merely wrong may run into the end of the stream, so no message is fixed for it.
    const Case cases[] = {
        {"negative size", withInt(sizeAt, -3), allocation},
        {"zero size", withInt(sizeAt, 0), allocation},
        {"size past the stream", withInt(sizeAt, 0x7FFFFFF0), nullptr},
        {"not a bitmap", noMagic, decode},
        {"huge width", withInt(pictureAt + 18, 0x7FFFFFF), decode},
        {"negative width", withInt(pictureAt + 18, -4), decode},
        {"short picture", withInt(sizeAt, int32_t(n) - 8), nullptr},
        {"no picture in no stated format",
         [&] {
             // The format code stands in the 4 bytes before the size. With the code unknown and
             // the first letter spoiled, there is nothing left to recognise the picture by.
             std::vector<uint8_t> d = withInt(sizeAt - 4, 99);
             d[pictureAt] = 'X';
             return d;
         }(),
         decode},
    };
    for (const Case& c : cases) {
        kcCadToolpathOutline refused;
        const std::string message = testsupport::LoadRecordThrows(refused, c.bytes);
        if (c.message)
            EXPECT_EQ(message, c.message) << c.what;
        else
            EXPECT_NE(message, "nothing thrown") << c.what;
        // A failed load must not leave a half-read picture in the outline.
        EXPECT_FALSE(refused.HasPicture()) << c.what;
    }
    // A code that names no format has the picture's own found.
    kcCadToolpathOutline detected;
    // The same unknown code with the picture intact loads, which shows that the refusal above came
    // from the spoiled data and not from the code.
    EXPECT_EQ(testsupport::LoadRecordThrows(detected, withInt(sizeAt - 4, 99)), "nothing thrown");
    EXPECT_TRUE(detected.HasPicture());
}

} // namespace
