#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/ge/geMatrix3.h"
#include "foundation/tests/geExpect.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/tests/RecordBytes.h"
#include "geometry/tests/ShapeFixtures.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A four-sided envelope with straight sides, each side split into two lines: corners 0, 2, 4, 6.
std::unique_ptr<kdContour> EightSpanQuad()
{
    return shapes::Polyline(
        {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {11, 4, 0}, {12, 8, 0}, {5, 7, 0}, {-2, 6, 0}, {-1, 3, 0}}, true);
}

using recordbytes::Bytes;

// A version 1 contour record as an object: new-class tag, then the fields up to the span count.
Bytes ContourHead(double tolerance, int32_t spanCount)
{
    return std::move(Bytes().newClass("kdContour").i32(1).i32(0).f64(tolerance).u8(0).f64(0.0).u8(0).i32(spanCount));
}

// The circle of radius r about the origin as four quarter arcs from (r, 0) anticlockwise, as the
// envelope of a distorter record: the first arc names its class, the others refer to it (index
// 5, after the classes and objects of the distorter and the contour).
Bytes CircleEnvelope(double r, double tolerance)
{
    Bytes bytes = ContourHead(tolerance, 4);
    const double corner[5][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}, {r, 0}};
    for (int k = 0; k < 4; ++k) {
        if (k == 0)
            bytes.newClass("kdArcSpan");
        else
            bytes.u16(0x8005);
        bytes.i32(2).i32(0).point(corner[k][0], corner[k][1], 0).point(corner[k + 1][0], corner[k + 1][1], 0);
        bytes.i32(1).f64(0.41421356237309515);
    }
    return bytes;
}

// A distorter object record around the envelope record, with the corners and 100 steps.
Bytes DistorterRecord(const Bytes& envelope, std::array<int32_t, 4> corners)
{
    Bytes bytes = Bytes().newClass("kdEnvelopeDistorter").i32(1).append(envelope);
    for (int32_t c : corners)
        bytes.i32(c);
    return std::move(bytes.i32(100));
}

// Reads one distorter object; the thrown text, or "" with the distorter when it was read.
std::string ReadDistorter(const Bytes& bytes, std::unique_ptr<kdEnvelopeDistorter>* read = nullptr)
{
    MemoryArchiveStream stream(bytes.data);
    Archive in(stream, Archive::Load);
    try {
        std::unique_ptr<kdEnvelopeDistorter> distorter(in.ReadObjectAs<kdEnvelopeDistorter>());
        if (read)
            *read = std::move(distorter);
    } catch (const SerializeError& e) {
        return e.what();
    }
    return "";
}

gePoint2 Bilinear(const gePoint2 c[4], double u, double v)
{
    return (1 - u) * (1 - v) * c[0] + u * (1 - v) * c[1] + u * v * c[2] + (1 - u) * v * c[3];
}

} // namespace

TEST(kdEnvelopeDistorter, RectangleOfABoxMapsBilinearly)
{
    kdEnvelopeDistorter distorter(geBox2({2, 1}, {12, 5}), 100);
    ASSERT_TRUE(distorter.HasEnvelope());
    std::array<int, 4> corners{};
    EXPECT_EQ(distorter.GetEnvelope(&corners)->GetSpanCount(), 4);
    EXPECT_EQ(corners, (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_TRUE(distorter.IsEnvelope());
    EXPECT_EQ(distorter.GetEnvelopeDistorter(), &distorter);

    struct Case {
        double u, v;
        gePoint2 mapped;
    } cases[] = {
        {0.5, 0.5, {7, 3}},     {0, 0, {2, 1}},     {1, 1, {12, 5}},
        {0.25, 0.75, {4.5, 4}}, {1.5, -1, {12, 1}}, // outside the square: clamped onto the sides
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(distorter.MapUV(c.u, c.v), c.mapped, 1e-9)) << c.u << " " << c.v;
    EXPECT_TRUE(Near(distorter.MapPoint({0.5, 0.5, -3}), gePoint3(7, 3, -3), 1e-9));
}

TEST(kdEnvelopeDistorter, BoxesWithoutAreaAndStepCounts)
{
    // A box without width is still a rectangle of four spans; a box that is a point is none.
    kdEnvelopeDistorter thin(geBox2({0, 0}, {0, 5}), 100);
    ASSERT_TRUE(thin.HasEnvelope());
    EXPECT_EQ(thin.GetEnvelope()->GetSpanCount(), 4);
    EXPECT_TRUE(Near(thin.MapUV(0.3, 0.5), gePoint2(0, 2.5), 1e-9));
    EXPECT_FALSE(kdEnvelopeDistorter(geBox2({3, 3}, {3, 3}), 100).HasEnvelope());
    EXPECT_FALSE(kdEnvelopeDistorter(geBox2(), 100).HasEnvelope());

    for (auto [given, kept] : {std::pair{0, 100}, {150, 100}, {-4, 100}, {1, 1}, {50, 50}, {100, 100}}) {
        kdEnvelopeDistorter d(geBox2({0, 0}, {10, 10}), given);
        EXPECT_EQ(d.GetStepCount(), kept) << given;
        EXPECT_EQ(d.GetSide(kdEnvelopeDistorter::Bottom)->GetStepCount(), 1) << "a one-span side needs one step";
    }
    EXPECT_EQ(kdEnvelopeDistorter().GetStepCount(), 100);
}

TEST(kdEnvelopeDistorter, SidesBetweenCornerSpans)
{
    auto quad = EightSpanQuad();
    kdEnvelopeDistorter distorter(quad.get(), {0, 2, 4, 6}, 40);
    ASSERT_TRUE(distorter.HasEnvelope());
    const gePoint2 corner[4] = {{0, 0}, {10, 0}, {12, 8}, {-2, 6}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(distorter.GetCornerPoint(k), corner[k])) << k;

    // Each side is two spans long and sampled at 40 intervals; top and left run from corner 3
    // and corner 0 respectively.
    const kdEnvelopeEdgeCurve* top = distorter.GetSide(kdEnvelopeDistorter::Top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetStepCount(), 40);
    EXPECT_EQ(top->GetPoints().size(), 42u);
    EXPECT_TRUE(Near(top->GetPointAt(0), gePoint2(-2, 6)));
    EXPECT_TRUE(Near(top->GetPointAt(1), gePoint2(12, 8)));
    EXPECT_TRUE(Near(distorter.GetSide(kdEnvelopeDistorter::Left)->GetPointAt(1), gePoint2(-2, 6)));
    EXPECT_NEAR(distorter.GetSide(kdEnvelopeDistorter::Bottom)->GetIntervalLength(), 0.25, 1e-12);

    // Straight sides make the blended patch the bilinear one.
    for (double u : {0.0, 0.3, 0.5, 1.0})
        for (double v : {0.0, 0.6, 1.0})
            EXPECT_TRUE(Near(distorter.MapUV(u, v), Bilinear(corner, u, v), 1e-9)) << u << " " << v;

    // Corner indices that leave a side without spans build nothing.
    EXPECT_FALSE(distorter.SetEnvelope(quad.get(), {0, 2, 2, 6}));
    EXPECT_FALSE(distorter.HasEnvelope());
    EXPECT_EQ(distorter.GetSide(kdEnvelopeDistorter::Bottom), nullptr);
    EXPECT_FALSE(distorter.SetEnvelope(quad.get(), {0, 2, 4, 8}));
    EXPECT_FALSE(distorter.SetEnvelope(nullptr, {0, 1, 2, 3}));
}

TEST(kdEnvelopeDistorter, CurvedSideFollowsItsArc)
{
    // The top side is a half circle bulging upwards over the rectangle 0..10 x 0..4.
    kdContour envelope(0.0001);
    envelope.MoveTo({0, 0, 0});
    envelope.LineTo({10, 0, 0});
    envelope.LineTo({10, 4, 0});
    envelope.ArcTo({0, 4, 0}, 1.0, 0);
    envelope.LineTo({0, 0, 0});
    kdEnvelopeDistorter distorter(&envelope, {0, 1, 2, 3}, 100);
    ASSERT_TRUE(distorter.HasEnvelope());
    EXPECT_TRUE(Near(distorter.MapUV(0.5, 1.0), gePoint2(5, 9), 1e-3));
    EXPECT_TRUE(Near(distorter.MapUV(0.5, 0.0), gePoint2(5, 0), 1e-9));
    // Half way up, the patch is half way between the bottom and the arc's top.
    EXPECT_TRUE(Near(distorter.MapUV(0.5, 0.5), gePoint2(5, 4.5), 1e-3));
}

TEST(kdEnvelopeDistorter, CopiesTransformsAndDifferences)
{
    auto quad = EightSpanQuad();
    kdEnvelopeDistorter distorter(quad.get(), {0, 2, 4, 6}, 20);
    auto copy = distorter.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStepCount(), 20);
    EXPECT_FALSE(distorter.DiffersFrom(copy.get()));
    EXPECT_TRUE(distorter.DiffersFrom(nullptr));
    kdEnvelopeDistorter none;
    EXPECT_TRUE(distorter.DiffersFrom(&none));
    EXPECT_TRUE(none.DiffersFrom(&distorter));
    EXPECT_FALSE(none.Clone());

    ASSERT_TRUE(copy->Transform2D(geMatrix3::translation({5, -1})));
    EXPECT_TRUE(distorter.DiffersFrom(copy.get()));
    EXPECT_TRUE(Near(copy->MapUV(0.3, 0.6), distorter.MapUV(0.3, 0.6) + gePoint2(5, -1), 1e-9));
    geBox2 bounds = copy->GetEnvelopeBounds();
    EXPECT_TRUE(Near(bounds.min, gePoint2(3, -1), 1e-12));

    // A copy takes the envelope and corners but keeps its own step count.
    kdEnvelopeDistorter same(geBox2({0, 0}, {1, 1}), 20);
    EXPECT_TRUE(same.CopyFrom(distorter));
    EXPECT_FALSE(same.DiffersFrom(&distorter));
    kdEnvelopeDistorter finer;
    EXPECT_TRUE(finer.CopyFrom(distorter));
    EXPECT_EQ(finer.GetStepCount(), 100);
    EXPECT_TRUE(finer.DiffersFrom(&distorter));
    EXPECT_TRUE(Near(finer.MapUV(0.3, 0.6), distorter.MapUV(0.3, 0.6), 1e-9));
}

TEST(kdEnvelopeDistorter, ArchiveForm)
{
    auto quad = EightSpanQuad();
    kdEnvelopeDistorter distorter(quad.get(), {0, 2, 4, 6}, 30);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        distorter.Serialize(out);
    }
    // Version 1, the envelope as a new-class object record, then the corners and step count.
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_GE(bytes.size(), 4u + 2 + 2 + 2 + 9 + 20);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF, 1, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 19), "kdContour");
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 20, bytes.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 30, 0, 0, 0}));

    auto readFails = [](const std::vector<uint8_t>& bytes, const char* text) {
        MemoryArchiveStream s(bytes);
        Archive in(s, Archive::Load);
        kdEnvelopeDistorter d;
        try {
            d.Serialize(in);
            ADD_FAILURE() << "read without error";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), text);
        }
        EXPECT_FALSE(d.HasEnvelope());
    };
    // Version 2.
    readFails({2, 0, 0, 0}, "kdEnvelopeDistorter::Serialize - wrong version");
    // Version 1 with no envelope object, corners 0 to 3 and 100 steps.
    readFails({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 100, 0, 0, 0},
              "kdEnvelopeDistorter::Serialize - failed to create edge curves");
}

TEST(kdEnvelopeDistorter, ArchiveRoundTrip)
{
    auto quad = EightSpanQuad();
    kdEnvelopeDistorter distorter(quad.get(), {0, 2, 4, 6}, 30);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(&distorter);
    }
    Archive in(stream, Archive::Load);
    std::unique_ptr<kdEnvelopeDistorter> back(in.ReadObjectAs<kdEnvelopeDistorter>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetStepCount(), 30);
    EXPECT_FALSE(back->DiffersFrom(&distorter));
    EXPECT_TRUE(Near(back->MapUV(0.3, 0.6), distorter.MapUV(0.3, 0.6), 1e-12));
}

TEST(kdEnvelopeDistorter, EnvelopeOwnedByAnEarlierReaderIsRefused)
{
    // A contour record, then a distorter whose envelope is a back reference to that contour
    // (object 2, after its class): taking it would delete the contour under its owner, at once
    // when the sides fail (the empty contour) and again with the owner when they are built.
    auto quad = EightSpanQuad();
    for (const bool empty : {true, false}) {
        MemoryArchiveStream stream;
        {
            Archive out(stream, Archive::Store);
            kdContour none(0.5);
            out.WriteObject(empty ? &none : quad.get());
        }
        Bytes bytes;
        bytes.raw(stream.Bytes().data(), stream.Bytes().size());
        bytes.newClass("kdEnvelopeDistorter").i32(1).u16(2).i32(0).i32(2).i32(4).i32(6).i32(100);

        MemoryArchiveStream in(bytes.data);
        Archive ar(in, Archive::Load);
        std::unique_ptr<kdContour> owner(ar.ReadObjectAs<kdContour>());
        ASSERT_TRUE(owner);
        try {
            delete ar.ReadObjectAs<kdEnvelopeDistorter>();
            ADD_FAILURE() << "a shared envelope was taken";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "kdEnvelopeDistorter::Serialize - shared envelope");
        }
        // The owner's contour is whole.
        EXPECT_EQ(owner->GetSpanCount(), empty ? 0 : 8);
        EXPECT_EQ(owner->GetTolerance(), empty ? 0.5 : 0.001);
    }
}

TEST(kdEnvelopeDistorter, CornersOutOfOrderOrRangeBuildNoSides)
{
    // Corners must run 0 <= c0 < c1 < c2 < c3 < span count; the extremes would overflow the
    // "corner - 1" of the side ranges.
    const std::array<int32_t, 4> bad[] = {
        {INT_MIN, 2, 4, 6}, {0, INT_MIN, 4, 6}, {0, 2, INT_MIN, 6}, {0, 2, 4, INT_MIN}, {0, 2, 4, INT_MAX},
        {-1, 2, 4, 6},      {0, 2, 2, 6},       {6, 4, 2, 0},       {0, 2, 4, 8},
    };
    auto quad = EightSpanQuad();
    kdEnvelopeDistorter good(quad.get(), {0, 2, 4, 6}, 100);
    MemoryArchiveStream stored;
    {
        Archive out(stored, Archive::Store);
        out.WriteObject(&good);
    }
    // The stored record with other corners in place of its last 20 bytes.
    auto withCorners = [&stored](const std::array<int32_t, 4>& corners) {
        Bytes bytes;
        bytes.raw(stored.Bytes().data(), stored.Bytes().size() - 20);
        for (int32_t c : corners)
            bytes.i32(c);
        return std::move(bytes.i32(100));
    };
    for (const auto& corners : bad) {
        EXPECT_EQ(ReadDistorter(withCorners(corners)), "kdEnvelopeDistorter::Serialize - failed to create edge curves")
            << corners[0] << " " << corners[1] << " " << corners[2] << " " << corners[3];
        kdEnvelopeDistorter made;
        EXPECT_FALSE(made.SetEnvelope(quad.get(), {corners[0], corners[1], corners[2], corners[3]}));
    }
    // Spans before the first corner belong to no side.
    std::unique_ptr<kdEnvelopeDistorter> read;
    EXPECT_EQ(ReadDistorter(withCorners({1, 3, 5, 7}), &read), "");
    ASSERT_TRUE(read);
    EXPECT_TRUE(Near(read->GetCornerPoint(0), gePoint2(5, 0)));
}

TEST(kdEnvelopeDistorter, TinyStoredToleranceIsBoundedAndSidesAreCapped)
{
    // A 400-byte record of a circle of four arcs with the tolerance 1e-300: every quarter arc
    // would flatten into a million lines. Read, the tolerance is the finest one kept, 1e-6.
    const Bytes record = DistorterRecord(CircleEnvelope(10, 1e-300), {0, 1, 2, 3});
    EXPECT_EQ(record.data.size(), 387u);
    std::unique_ptr<kdEnvelopeDistorter> read;
    ASSERT_EQ(ReadDistorter(record, &read), "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetEnvelope()->GetTolerance(), 1e-6);
    // The bottom side is the first quarter arc, its middle the arc's.
    const double m = 10 / std::sqrt(2.0);
    EXPECT_TRUE(Near(read->MapUV(0.5, 0.0), gePoint2(m, m), 1e-5));
    EXPECT_TRUE(Near(read->MapUV(1.0, 1.0), gePoint2(-10, 0), 1e-9));

    // Arcs so large beside the tolerance that a side would need more than a quarter of a
    // million lines: the sides are refused rather than built.
    EXPECT_EQ(ReadDistorter(DistorterRecord(CircleEnvelope(1e9, 1e-6), {0, 1, 2, 3})),
              "kdEnvelopeDistorter::Serialize - failed to create edge curves");
    // The same cap holds for an envelope given in memory, whose tolerance nothing bounded.
    auto circle = CreateCircleContour(0, 0, 10, 0.001, 0);
    ASSERT_TRUE(circle);
    ASSERT_EQ(circle->GetSpanCount(), 4);
    kdEnvelopeDistorter made;
    EXPECT_TRUE(made.SetEnvelope(circle.get(), {0, 1, 2, 3}));
    circle->SetTolerance(1e-300);
    EXPECT_FALSE(made.SetEnvelope(circle.get(), {0, 1, 2, 3}));
}
