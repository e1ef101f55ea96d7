/*
 * Draws markers into a recording view and checks the logged calls, the box a draw leaves behind
 * and the stored record. A marker has its place in job units but its size in pixels, so its box
 * depends on the view's scale and is settled by drawing. The tests therefore set unitsPerPixel and
 * draw before they compare extents. For the archive form, a plain object's record is measured
 * first and the bytes after that length are taken as the marker's own fields.
 */
#include "cad/kcCadMarker.h"

#include <gtest/gtest.h>

#include "foundation/ge/geMatrix3.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using testsupport::RecordingGraphicsView;

TEST(kcCadMarker, SquareIsFilledOnlyWhileSelectedCrossDrawsItsDiagonals)
{
    RecordingGraphicsView view;
    kcCadMarker square({10, 20}, "A", kcCadMarker::Square, 5, 150, true, 0xFFFFFF);
    // The stored fill flag is true here, yet this draw comes out unfilled: Draw goes by the
    // selection state and leaves the flag to DrawTransformed.
    square.Draw(&view, nullptr, nullptr);
    square.SetSelected(true);
    square.Draw(&view, nullptr, nullptr);
    const auto markers = view.CallsOf("marker");
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FALSE(markers[0].filled);
    EXPECT_TRUE(markers[1].filled);
    EXPECT_EQ(markers[0].size, 5);
    EXPECT_EQ(markers[0].colour, 150u);
    EXPECT_EQ(markers[0].fillColour, 0xFFFFFFu);
    EXPECT_FALSE(markers[0].xorMode);

    // While dragged, the stored fill flag decides, in XOR.
    view.Clear();
    square.SetSelected(false);
    square.DrawTransformed(&view, geMatrix3::identity(), 0x123, false);
    ASSERT_EQ(view.CallsOf("marker").size(), 1u);
    EXPECT_TRUE(view.CallsOf("marker")[0].filled);
    EXPECT_TRUE(view.CallsOf("marker")[0].xorMode);
    EXPECT_EQ(view.CallsOf("marker")[0].colour, 0x123u);

    view.Clear();
    view.unitsPerPixel = 0.5;
    // A pen colour different from the cross's own 250, so the last check can tell a restored pen
    // from one left behind.
    view.SetPen(0x777, false, false);
    kcCadMarker cross({10, 20}, "", kcCadMarker::Cross, 6, 250, false, 0xFFFFFF);
    cross.Draw(&view, nullptr, nullptr);
    const auto lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<gePoint2>{{8.5, 18.5}, {11.5, 21.5}})); // h = 6 px / 2 = 1.5
    EXPECT_EQ(lines[1].points, (std::vector<gePoint2>{{8.5, 21.5}, {11.5, 18.5}}));
    EXPECT_EQ(lines[0].colour, 250u);
    EXPECT_EQ(view.penColour, 0x777u); // the pen put back
}

TEST(kcCadMarker, ExtentsAreTheDrawnPixelsAndFollowTheZoom)
{
    RecordingGraphicsView view;
    view.unitsPerPixel = 1.0;
    kcCadMarker marker({100, -50}, "Left", kcCadMarker::Square, 5, 0, false, 200);
    EXPECT_EQ(marker.GetExtents().min.x, 100.0); // before drawing: the point
    marker.Draw(&view, nullptr, nullptr);

    // The text's top-left is at the pixel + size / 2 + 3; the box runs from the pixel - c - 1 to
    // the text rectangle's bottom-right.
    const auto texts = view.CallsOf("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Left");
    EXPECT_EQ(texts[0].pixel.x, 100 + 2 + 3);
    EXPECT_EQ(texts[0].pixel.y, 50 + 2 + 3);
    EXPECT_EQ(texts[0].colour, 0u);
    // Four characters of 7 pixels plus 2 give right = 135, and a height of 13 plus 2 gives bottom
    // = 70. Pixel y runs against job y, hence max.y = -(50 - 3) = -47 and min.y = -70.
    const int right = 105 + 4 * 7 + 2, bottom = 55 + 13 + 2;
    geBox2 extents = marker.GetExtents();
    EXPECT_EQ(extents.min.x, 97.0);
    EXPECT_EQ(extents.max.x, double(right));
    EXPECT_EQ(extents.max.y, -47.0);
    EXPECT_EQ(extents.min.y, -double(bottom));

    view.unitsPerPixel = 0.5; // zoomed in: the same pixels cover half the job length
    marker.Draw(&view, nullptr, nullptr);
    // The first box is 97 to 135, 38 wide; at half a unit per pixel the same 38 pixels give 19.
    // The earlier box was copied because this draw replaces the marker's.
    EXPECT_DOUBLE_EQ(marker.GetExtents().width(), extents.width() / 2);
    EXPECT_EQ(view.CallsOf("marker").back().size, 5); // the marker keeps its pixel size
}

TEST(kcCadMarker, UnsetPointDrawsNothingAndKeepsItsExtents)
{
    RecordingGraphicsView view;
    kcCadMarker marker;
    marker.Draw(&view, nullptr, nullptr);
    marker.DrawTransformed(&view, geMatrix3::identity(), 0, true);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(marker.GetCachedExtents().isUnset());
    // Moving an unset point must leave it unset, not turn the offset into a place.
    marker.Transform(geMatrix3::translation({1, 1}));
    EXPECT_TRUE(marker.GetPoint().isUnset());
}

TEST(kcCadMarker, ArchiveFormFollowsTheObjectsAndRoundTrips)
{
    kcCadMarker marker({1.5, 2.5}, "Right", kcCadMarker::Cross, 5, 150, true, 0xFFFFFF);
    marker.Transform(geMatrix3::translation({1, 1}));
    kcCadObject base;
    // Neither object has parameters or an anchor, so both base parts have the same length and the
    // marker's fields start at baseSize.
    const size_t baseSize = testsupport::StoredRecord(base).size();
    const std::vector<uint8_t> record = testsupport::StoredRecord(marker);
    testsupport::Bytes own;
    own.i32(1).f64(2.5).f64(3.5).text("Right").i32(1).i32(5).i32(150).u8(1).i32(0xFFFFFF);
    ASSERT_EQ(record.size(), baseSize + own.data.size());
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + baseSize, record.end()), own.data);

    kcCadMarker read;
    testsupport::LoadRecord(read, record);
    EXPECT_EQ(read.GetId(), marker.GetId());
    EXPECT_EQ(read.GetPoint().x, 2.5);
    EXPECT_EQ(read.GetText(), "Right");
    EXPECT_EQ(read.GetKind(), 1);
    EXPECT_TRUE(read.IsFilled());
    EXPECT_EQ(read.GetFillColour(), 0xFFFFFF);

    std::vector<uint8_t> newer = record;
    // The marker's version is the first field after the base part, so the base still reads well
    // and the marker's own check does the refusing.
    newer[baseSize] = 2;
    EXPECT_EQ(testsupport::LoadRecordThrows(read, newer), "kcCadMarker::Serialize - wrong version");
}
