#include <gtest/gtest.h>

#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcMoveBufferEdits.h"

namespace {

// Offsets of the records of Cut().
constexpr int kRapid = 32, kPlunge = 64, kArc = 96, kFirstFeed = 184, kLastFeed = 312, kFeed = 344, kRetract = 376;

// From home down through the safe height 6 to Z -1, a clockwise half circle of 5 feeds from
// (0, 0) to (10, 0) about (5, 0), a feed on and a retract.
std::vector<uint8_t> Cut()
{
    std::vector<uint8_t> b(440);
    int32_t at = 0;
    at += WritePointRecord(mrStart, 0, 0, 20, b.data(), at);
    at += WriteLineRecord(mrRapid, 0, 0, 20, 0, 0, 6, b.data(), at);
    at += WriteLineRecord(mrPlunge, 0, 0, 6, 0, 0, -1, b.data(), at);
    at += WriteArcRecord(mrArc, 0, 0, -1, 10, 0, -1, b.data(), at, 5, -1, 5, 0, -1, 5, 5, -1, 180, 5);
    const float xs[6] = {0, 1, 3, 5, 8, 10}, ys[6] = {0, 3, 4.5f, 5, 4, 0};
    for (int i = 0; i < 5; ++i)
        at += WriteLineRecord(mrFeed, xs[i], ys[i], -1, xs[i + 1], ys[i + 1], -1, b.data(), at);
    at += WriteLineRecord(mrFeed, 10, 0, -1, 20, 0, -1, b.data(), at);
    at += WriteLineRecord(mrRetract, 20, 0, -1, 20, 0, 6, b.data(), at);
    at += WritePointRecord(mrEnd, 20, 0, 6, b.data(), at);
    EXPECT_EQ(at, 440);
    EXPECT_TRUE(IsValidMoveBuffer(b.data(), at));
    return b;
}

float StartZ(const std::vector<uint8_t>& b, int at) { return GetRecordStart(b.data() + at).z; }
float EndZ(const std::vector<uint8_t>& b, int at) { return GetRecordEnd(b.data() + at).z; }
float ArcFloat(const std::vector<uint8_t>& b, int field) { return ReadMoveField<float>(b.data() + kArc, field); }

// An arc header that follows its feeds: ends at the first feed's start and the last feed's end,
// centre and mid point at the start Z.
void ExpectHeaderFollowsFeeds(const std::vector<uint8_t>& b)
{
    const mcMovePoint4 hs = GetRecordStart(b.data() + kArc), he = GetRecordEnd(b.data() + kArc);
    const mcMovePoint4 fs = GetRecordStart(b.data() + kFirstFeed), fe = GetRecordEnd(b.data() + kLastFeed);
    EXPECT_EQ(hs.x, fs.x);
    EXPECT_EQ(hs.y, fs.y);
    EXPECT_EQ(hs.z, fs.z);
    EXPECT_EQ(he.x, fe.x);
    EXPECT_EQ(he.y, fe.y);
    EXPECT_EQ(he.z, fe.z);
    EXPECT_EQ(ArcFloat(b, mcMoveField::ArcCentre + 8), hs.z);
    EXPECT_EQ(ArcFloat(b, mcMoveField::ArcMid + 8), hs.z);
}

} // namespace

TEST(MoveBufferEdits, ScaleMovesArcHeadersAndDrillBankPointsWithTheFeeds)
{
    std::vector<uint8_t> b = Cut();
    EXPECT_TRUE(ScaleMoveBuffer(b.data(), 440, 2.0f));
    EXPECT_EQ(GetRecordEnd(b.data() + kFeed).x, 40.0f);
    EXPECT_EQ(GetRecordStart(b.data() + kLastFeed).y, 8.0f);
    ExpectHeaderFollowsFeeds(b);
    EXPECT_EQ(ReadMoveField<double>(b.data() + kArc, mcMoveField::ArcRadius), 10.0);
    EXPECT_EQ(ArcFloat(b, mcMoveField::ArcCentre), 10.0f);
    EXPECT_EQ(ArcFloat(b, mcMoveField::ArcMid + 4), 10.0f);
    EXPECT_EQ(ReadMoveField<double>(b.data() + kArc, mcMoveField::ArcSweep), 180.0); // angles stay

    const std::vector<uint8_t> before = Cut();
    for (float factor : {0.0f, -1.0f, 1.0f}) {
        b = before;
        EXPECT_FALSE(ScaleMoveBuffer(b.data(), 440, factor)) << factor;
        EXPECT_EQ(b, before) << factor;
    }

    std::vector<uint8_t> g(32 + 85 + 64 + 32 + 32);
    int32_t at = 0;
    at += WritePointRecord(mrStart, 0, 0, 10, g.data(), at);
    at += WriteDrillBankBegin(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, at, g.data());
    at += WriteDrillBankSpindle(1, 1, 1, 2, 2, 2, 3, 3, 3, 0.5, 0, at, g.data());
    at += WriteDrillBankEnd(1, 1, 1, 2, 2, 2, at, g.data());
    at += WriteLineRecord(mrRapid, 2, 2, 2, 5, 5, 5, g.data(), at);
    WritePointRecord(mrEnd, 5, 5, 5, g.data(), at);
    EXPECT_TRUE(ScaleMoveBuffer(g.data(), static_cast<int32_t>(g.size()), 2.0f));
    EXPECT_EQ(ReadMoveField<float>(g.data() + 32, mcMoveField::GroupThird + 8), 18.0f);
    EXPECT_EQ(ReadMoveField<float>(g.data() + 84, mcMoveField::SpindleThird), 6.0f);
    EXPECT_EQ(GetRecordEnd(g.data() + 148).x, 4.0f);  // the group's end record
    EXPECT_EQ(GetRecordEnd(g.data() + 181).z, 10.0f); // the rapid behind it, at an odd offset
    EXPECT_EQ(ReadMoveField<double>(g.data() + 84, mcMoveField::SpindleValue), 0.5); // values stay
}

TEST(MoveBufferEdits, LimitDepthRaisesHeadersWithTheirFeeds)
{
    const std::vector<uint8_t> before = Cut();
    std::vector<uint8_t> b = before;
    EXPECT_FALSE(LimitMoveBufferDepth(b.data(), 440, -5.0f));
    EXPECT_EQ(b, before); // nothing below: the same bytes

    EXPECT_TRUE(LimitMoveBufferDepth(b.data(), 440, -0.5f));
    EXPECT_EQ(EndZ(b, kPlunge), -0.5f);
    EXPECT_EQ(StartZ(b, kFeed), -0.5f);
    EXPECT_EQ(StartZ(b, kRetract), -0.5f);
    EXPECT_EQ(EndZ(b, kRetract), 6.0f);
    ExpectHeaderFollowsFeeds(b);
    EXPECT_EQ(StartZ(b, kArc), -0.5f);
}

TEST(MoveBufferEdits, DepthOffsetShiftsTheCutAndLeavesTheSafeHeight)
{
    std::vector<uint8_t> b = Cut();
    EXPECT_TRUE(OffsetMoveBufferDepths(b.data(), 440, -2.0f, 6.0f));
    EXPECT_EQ(StartZ(b, kRapid), 20.0f); // rapids never shift
    EXPECT_EQ(EndZ(b, kRapid), 6.0f);
    EXPECT_EQ(StartZ(b, kPlunge), 6.0f); // at the safe height
    EXPECT_EQ(EndZ(b, kPlunge), -3.0f);
    for (int at = kFirstFeed; at <= kFeed; at += 32) {
        EXPECT_EQ(StartZ(b, at), -3.0f) << at;
        EXPECT_EQ(EndZ(b, at), -3.0f) << at;
    }
    EXPECT_EQ(StartZ(b, kRetract), -3.0f);
    EXPECT_EQ(EndZ(b, kRetract), 6.0f);
    ExpectHeaderFollowsFeeds(b);

    const std::vector<uint8_t> before = Cut();
    b = before;
    EXPECT_FALSE(OffsetMoveBufferDepths(b.data(), 440, 0.0f, 6.0f));
    EXPECT_EQ(b, before);
}

TEST(MoveBufferEdits, ANewSafeHeightMovesTheHeightsAtTheOld)
{
    std::vector<uint8_t> b = Cut();
    EXPECT_TRUE(MoveMoveBufferSafeHeight(b.data(), 440, 6.0f, 10.0f));
    EXPECT_EQ(StartZ(b, kRapid), 20.0f);
    EXPECT_EQ(EndZ(b, kRapid), 10.0f);
    EXPECT_EQ(StartZ(b, kPlunge), 10.0f);
    EXPECT_EQ(EndZ(b, kPlunge), -1.0f);
    EXPECT_EQ(EndZ(b, kRetract), 10.0f);
    EXPECT_EQ(StartZ(b, kFirstFeed), -1.0f);
    ExpectHeaderFollowsFeeds(b);

    // A feed that climbs to the safe height before a retract has its end moved with it.
    std::vector<uint8_t> c(5 * 32);
    int32_t at = 0;
    at += WritePointRecord(mrStart, 0, 0, 6, c.data(), at);
    at += WriteLineRecord(mrFeed, 0, 0, 6, 5, 0, 6, c.data(), at);
    at += WriteLineRecord(mrFeed, 5, 0, 6, 9, 0, 6, c.data(), at);
    at += WriteLineRecord(mrRetract, 9, 0, 6, 9, 0, 6, c.data(), at);
    WritePointRecord(mrEnd, 9, 0, 6, c.data(), at);
    EXPECT_TRUE(MoveMoveBufferSafeHeight(c.data(), 160, 6.0f, 8.0f));
    EXPECT_EQ(StartZ(c, 32), 8.0f); // after the start record
    EXPECT_EQ(EndZ(c, 32), 6.0f);   // before a feed
    EXPECT_EQ(StartZ(c, 64), 6.0f); // after a feed
    EXPECT_EQ(EndZ(c, 64), 8.0f);   // before the retract

    const std::vector<uint8_t> before = Cut();
    b = before;
    EXPECT_FALSE(MoveMoveBufferSafeHeight(b.data(), 440, 7.0f, 10.0f));
    EXPECT_EQ(b, before);
}

TEST(MoveBufferEdits, TransformMapsHeadersAndKeepsTheRadius)
{
    std::vector<uint8_t> b = Cut();
    EXPECT_TRUE(TransformMoveBuffer(b.data(), 440, geMatrix3::rotation(90, gePoint2(0, 0))));
    EXPECT_NEAR(GetRecordEnd(b.data() + kFeed).y, 20.0f, 1e-5);
    EXPECT_NEAR(GetRecordEnd(b.data() + kFeed).x, 0.0f, 1e-5);
    EXPECT_EQ(EndZ(b, kFeed), -1.0f);
    ExpectHeaderFollowsFeeds(b);
    EXPECT_NEAR(ArcFloat(b, mcMoveField::ArcCentre + 4), 5.0f, 1e-5);
    EXPECT_NEAR(ArcFloat(b, mcMoveField::ArcMid), -5.0f, 1e-5);
    EXPECT_NEAR(ReadMoveField<double>(b.data() + kArc, mcMoveField::ArcRadius), 5.0, 1e-5);

    const std::vector<uint8_t> before = Cut();
    b = before;
    EXPECT_FALSE(TransformMoveBuffer(b.data(), 440, geMatrix3::identity()));
    EXPECT_EQ(b, before);
    EXPECT_FALSE(TransformMoveBuffer(nullptr, 0, geMatrix3::translation(gePoint2(1, 1))));
}
