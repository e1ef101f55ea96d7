#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/LittleEndianBytes.h"

namespace {

// A record head by hand: type, start, end, size.
LittleEndianBytes& Head(LittleEndianBytes& b, int32_t type, float sx, float sy, float sz, float ex, float ey, float ez,
                        int32_t size)
{
    return b.i32(type).f32(sx).f32(sy).f32(sz).f32(ex).f32(ey).f32(ez).i32(size);
}

LittleEndianBytes& Point(LittleEndianBytes& b, int32_t type, float x, float y, float z)
{
    return Head(b, type, x, y, z, x, y, z, 32);
}

// The offsets a walk visits.
std::vector<long> Walk(const std::vector<uint8_t>& buffer, mcMoveAbilities abilities)
{
    std::vector<long> offsets;
    for (const uint8_t* r = buffer.data(); r; r = NextMoveRecord(r, abilities))
        offsets.push_back(r - buffer.data());
    return offsets;
}

// mrStart, an arc header with 5 feeds, a feed, mrEnd: the header at 32, feeds at 120 .. 248,
// the feed behind the group at 280.
std::vector<uint8_t> ArcBuffer()
{
    LittleEndianBytes b;
    Point(b, mrStart, 0, 0, 5);
    Head(b, mrArc, 0, 0, -1, 10, 0, -1, 88)
        .f64(5)
        .f64(1)
        .f32(5)
        .f32(0)
        .f32(-1)
        .f32(5)
        .f32(5)
        .f32(-1)
        .f64(180)
        .i32(5)
        .i32(0);
    for (int i = 0; i < 5; ++i)
        Head(b, mrFeed, float(2 * i), 0, -1, float(2 * i + 2), 0, -1, 32);
    Head(b, mrFeed, 10, 0, -1, 20, 0, -1, 32);
    Point(b, mrEnd, 20, 0, -1);
    return b.data;
}

// mrStart, a drill-bank group of 3 spindles, mrFeed, mrEnd.
std::vector<uint8_t> DrillBankBuffer()
{
    std::vector<uint8_t> buffer(32 + 277 + 32 + 32);
    int32_t at = 0;
    at += WritePointRecord(mrStart, 0, 0, 10, buffer.data(), at);
    at += WriteDrillBankBegin(1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 42, at, buffer.data());
    for (int i = 0; i < 3; ++i)
        at += WriteDrillBankSpindle(1, 2, 3, 1, 2, -4, 1, 2, 0, 0.5 * i, i, at, buffer.data());
    at += WriteDrillBankEnd(1, 2, 3, 1, 2, 3, at, buffer.data());
    EXPECT_EQ(at, 32 + 277);
    at += WriteLineRecord(mrFeed, 1, 2, 3, 9, 9, 3, buffer.data(), at);
    at += WritePointRecord(mrEnd, 9, 9, 3, buffer.data(), at);
    EXPECT_EQ(at, static_cast<int32_t>(buffer.size()));
    return buffer;
}

} // namespace

TEST(MoveBuffer, WritersLayTheRecordTableOut)
{
    // One table for both argument orders: a writer that swapped buffer and offset would write
    // elsewhere or nowhere and fail its row.
    struct Case {
        const char* what;
        int32_t (*write)(uint8_t* buffer, int32_t offset);
        LittleEndianBytes expected;
    };
    LittleEndianBytes line, point, dwell, arc, begin, spindle, end;
    Head(line, mrRapid, 1, 2, 3, 4, 5, 6, 32);
    Head(point, mrRunStart, 7, 8, 9, 7, 8, 9, 32);
    Head(dwell, mrDwell, 1, 2, 3, 1, 2, 3, 40).f64(2.5);
    Head(arc, mrArc, 0, 0, 1, 2, 0, 1, 88)
        .f64(1)
        .f64(-1)
        .f32(1)
        .f32(0)
        .f32(1)
        .f32(1)
        .f32(-1)
        .f32(1)
        .f64(180)
        .i32(4)
        .i32(0);
    Head(begin, mrDrillBankBegin, 1, 2, 3, 4, 5, 6, 52).i32(3).i32(42).f32(7).f32(8).f32(9);
    Head(spindle, mrDrillBankSpindle, 1, 2, 3, 4, 5, 6, 64).f32(7).f32(8).f32(9).i32(0).f64(0.25).i32(31).i32(0);
    Head(end, mrDrillBankEnd, 1, 2, 3, 4, 5, 6, 33).u8(0);
    const Case cases[] = {
        {"line", [](uint8_t* b, int32_t o) { return WriteLineRecord(mrRapid, 1, 2, 3, 4, 5, 6, b, o); }, line},
        {"point", [](uint8_t* b, int32_t o) { return WritePointRecord(mrRunStart, 7, 8, 9, b, o); }, point},
        {"dwell", [](uint8_t* b, int32_t o) { return WriteDwellRecord(1, 2, 3, 2.5, o, b); }, dwell},
        {"arc",
         [](uint8_t* b, int32_t o) {
             return WriteArcRecord(mrArc, 0, 0, 1, 2, 0, 1, b, o, 1, -1, 1, 0, 1, 1, -1, 1, 180, 4);
         },
         arc},
        {"group begin",
         [](uint8_t* b, int32_t o) { return WriteDrillBankBegin(1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 42, o, b); }, begin},
        {"spindle",
         [](uint8_t* b, int32_t o) { return WriteDrillBankSpindle(1, 2, 3, 4, 5, 6, 7, 8, 9, 0.25, 31, o, b); },
         spindle},
        {"group end", [](uint8_t* b, int32_t o) { return WriteDrillBankEnd(1, 2, 3, 4, 5, 6, o, b); }, end},
    };
    for (const Case& c : cases) {
        const size_t size = c.expected.data.size();
        EXPECT_EQ(c.write(nullptr, 0), static_cast<int32_t>(size)) << c.what << ": size pass";
        // Written at an odd offset between guard bytes, as records behind a group tail lie.
        std::vector<uint8_t> buffer(size + 7, 0xAB);
        EXPECT_EQ(c.write(buffer.data(), 3), static_cast<int32_t>(size)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 3, buffer.begin() + 3 + size), c.expected.data) << c.what;
        EXPECT_EQ(buffer[2], 0xAB) << c.what;
        EXPECT_EQ(buffer[size + 3], 0xAB) << c.what;
    }
}

TEST(MoveBuffer, DrillBankGroupsAreSteppedOverOrTaken)
{
    const std::vector<uint8_t> buffer = DrillBankBuffer();
    ASSERT_TRUE(IsValidMoveBuffer(buffer.data(), static_cast<int64_t>(buffer.size())));
    EXPECT_EQ(GetRecordType(buffer.data() + 309), mrFeed);
    EXPECT_EQ(Walk(buffer, {}), (std::vector<long>{0, 309}));
    EXPECT_EQ(Walk(buffer, {false, false, true}), (std::vector<long>{0, 32, 84, 148, 212, 276, 309}));
    EXPECT_EQ(ReadMoveField<int32_t>(buffer.data() + 32, mcMoveField::GroupCount), 3);
    EXPECT_EQ(ReadMoveField<float>(buffer.data() + 32 + 52, mcMoveField::SpindleThird + 8), 0.0f);
}

TEST(MoveBuffer, ArcsAreTakenWholeOrByTheirFeeds)
{
    const std::vector<uint8_t> buffer = ArcBuffer();
    ASSERT_TRUE(IsValidMoveBuffer(buffer.data(), static_cast<int64_t>(buffer.size())));
    EXPECT_EQ(Walk(buffer, {}), (std::vector<long>{0, 120, 152, 184, 216, 248, 280}));
    EXPECT_EQ(Walk(buffer, {true, false, false}), (std::vector<long>{0, 32, 280}));

    // The step variant reports the arc and its count where it meets the header.
    bool isArc = false;
    int32_t count = -1;
    const uint8_t* r = NextMoveRecordStep(buffer.data(), {}, isArc, count);
    EXPECT_TRUE(isArc);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(r - buffer.data(), 120);
    r = NextMoveRecordStep(r, {}, isArc, count);
    EXPECT_FALSE(isArc);
    EXPECT_EQ(r - buffer.data(), 152);
    r = NextMoveRecordStep(buffer.data(), {true, false, false}, isArc, count);
    EXPECT_EQ(r - buffer.data(), 32);
    EXPECT_TRUE(isArc);
}

TEST(MoveBuffer, EveryWalkVisitsTheStartOfAnEmptyPath)
{
    LittleEndianBytes b;
    Point(b, mrStart, 1, 2, 3);
    Point(b, mrRotaryEnd, 1, 2, 3).f32(0).f32(0);
    b.data[32 + 28] = 40; // the rotary end carries its A values
    ASSERT_TRUE(IsValidMoveBuffer(b.data.data(), static_cast<int64_t>(b.data.size())));
    for (mcMoveAbilities a : {mcMoveAbilities{}, mcMoveAbilities{true, true, true}})
        EXPECT_EQ(Walk(b.data, a), std::vector<long>{0});
}

TEST(MoveBuffer, RecordPointsCarryAOnlyOnRotaryRecords)
{
    LittleEndianBytes b;
    Head(b, mrRotaryRapid, 1, 2, 3, 4, 5, 6, 40).f32(15).f32(-30);
    Head(b, mrRapid, 1, 2, 3, 4, 5, 6, 32).f32(99).f32(99); // bytes behind a plain record are not A
    const mcMovePoint4 rs = GetRecordStart(b.data.data()), re = GetRecordEnd(b.data.data());
    EXPECT_EQ(rs.a, 15.0f);
    EXPECT_EQ(re.a, -30.0f);
    EXPECT_EQ(re.z, 6.0f);
    const mcMovePoint4 ps = GetRecordStart(b.data.data() + 40), pe = GetRecordEnd(b.data.data() + 40);
    EXPECT_EQ(ps.a, 0.0f);
    EXPECT_EQ(pe.a, 0.0f);
    EXPECT_EQ(ps.x, 1.0f);
}

TEST(MoveBuffer, ValidationRefusesBuffersThatWalkOutside)
{
    const std::vector<uint8_t> fixtures[] = {ArcBuffer(), DrillBankBuffer()};
    for (const std::vector<uint8_t>& buffer : fixtures) {
        const int64_t n = static_cast<int64_t>(buffer.size());
        EXPECT_TRUE(IsValidMoveBuffer(buffer.data(), n));
        // Cut at every length: the end record is gone, or a record is cut.
        for (int64_t cut = 1; cut < n; ++cut)
            EXPECT_FALSE(IsValidMoveBuffer(buffer.data(), cut)) << cut;
    }
    EXPECT_TRUE(IsValidMoveBuffer(nullptr, 0));
    EXPECT_FALSE(IsValidMoveBuffer(nullptr, 32));

    struct Damage {
        const char* what;
        std::vector<uint8_t> base;
        int offset;
        int32_t value;
    } damages[] = {
        {"size 0 never ends the walk", ArcBuffer(), 280 + 28, 0},
        {"size below a head", ArcBuffer(), 28, 31},
        {"arc header smaller than its fields", ArcBuffer(), 32 + 28, 56},
        {"size past the end", ArcBuffer(), 280 + 28, 1000},
        {"negative size walks back", ArcBuffer(), 280 + 28, -280},
        {"arc count past the end", ArcBuffer(), 32 + 80, 100},
        {"negative arc count", ArcBuffer(), 32 + 80, -3},
        {"spindle count short of the group lands inside a spindle", DrillBankBuffer(), 32 + 32, 2},
        {"spindle count past the end", DrillBankBuffer(), 32 + 32, 50},
        {"negative spindle count", DrillBankBuffer(), 32 + 32, -1},
        {"no end record", ArcBuffer(), 312, mrFeed},
        {"rotary record too short for its A", ArcBuffer(), 312, mrRotaryFeed},
    };
    for (Damage& d : damages) {
        std::memcpy(d.base.data() + d.offset, &d.value, 4);
        EXPECT_FALSE(IsValidMoveBuffer(d.base.data(), static_cast<int64_t>(d.base.size()))) << d.what;
    }
}

TEST(MoveBuffer, ArcSpansBecomeOneFeedOrAnArcGroup)
{
    std::vector<gePoint3> scratch;
    const float s[3] = {0, 0, -2}, e[3] = {10, 0, -2};
    struct Case {
        const char* what;
        double bulge, tolerance;
    } feeds[] = {
        {"bulge below 1e-6", 0.0000005, 0.001},
        {"flatter than the tolerance", 0.01, 0.1}, // sagitta 0.05
        {"negative bulge below 1e-6", -0.0000005, 0.001},
    };
    for (const Case& c : feeds) {
        const kdArcSpan span(gePoint3(s[0], s[1], s[2]), gePoint3(e[0], e[1], e[2]), c.bulge);
        std::vector<uint8_t> buffer(200, 0);
        EXPECT_EQ(WriteArcSpan(span, s[0], s[1], s[2], e[0], e[1], e[2], nullptr, 0, c.tolerance, scratch), 32)
            << c.what;
        EXPECT_EQ(WriteArcSpan(span, s[0], s[1], s[2], e[0], e[1], e[2], buffer.data(), 0, c.tolerance, scratch), 32)
            << c.what;
        EXPECT_EQ(GetRecordType(buffer.data()), mrFeed) << c.what;
        EXPECT_EQ(GetRecordEnd(buffer.data()).x, 10.0f) << c.what;
    }

    // A span whose sagitta equals the tolerance passes the flatness test (not flatter) and
    // polygonises into its two ends alone (n = 1): one feed.
    {
        const kdArcSpan span(gePoint3(0, 0, -2), gePoint3(10, 0, -2), 0.01);
        double tolerance = std::sqrt(span.GetSagittaSquared());
        while (tolerance * tolerance > span.GetSagittaSquared())
            tolerance = std::nextafter(tolerance, 0.0);
        std::vector<uint8_t> buffer(32);
        EXPECT_EQ(WriteArcSpan(span, 0, 0, -2, 10, 0, -2, buffer.data(), 0, tolerance, scratch), 32);
        EXPECT_EQ(scratch.size(), 2u); // the polygonising ran and gave the ends only
        EXPECT_EQ(GetRecordType(buffer.data()), mrFeed);
    }

    // A half circle clockwise, from (0, 0) to (10, 0) through (5, 5), at Z -2 to -3.
    const kdArcSpan half(gePoint3(0, 0, -2), gePoint3(10, 0, -3), -1.0);
    const int32_t size = WriteArcSpan(half, 0, 0, -2, 10, 0, -3, nullptr, 0, 0.01, scratch);
    const int32_t n = static_cast<int32_t>(scratch.size()) - 1;
    ASSERT_GE(n, 2);
    EXPECT_EQ(size, 88 + 32 * n);
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(WriteArcSpan(half, 0, 0, -2, 10, 0, -3, buffer.data(), 0, 0.01, scratch), size);
    const uint8_t* h = buffer.data();
    EXPECT_EQ(GetRecordType(h), mrArc);
    EXPECT_EQ(GetRecordSize(h), 88);
    EXPECT_EQ(ReadMoveField<int32_t>(h, mcMoveField::ArcCount), n);
    EXPECT_EQ(ReadMoveField<double>(h, mcMoveField::ArcRadius), 5.0);
    EXPECT_EQ(ReadMoveField<double>(h, mcMoveField::ArcBulge), -1.0);
    EXPECT_EQ(ReadMoveField<double>(h, mcMoveField::ArcSweep), half.GetSweep() * 57.29577951308232);
    EXPECT_NEAR(ReadMoveField<double>(h, mcMoveField::ArcSweep), 180.0, 1e-9);
    EXPECT_EQ(ReadMoveField<float>(h, mcMoveField::ArcCentre), 5.0f);
    EXPECT_EQ(ReadMoveField<float>(h, mcMoveField::ArcCentre + 8), -2.0f); // centre at the start Z
    EXPECT_NEAR(ReadMoveField<float>(h, mcMoveField::ArcMid + 4), 5.0f, 1e-5);
    EXPECT_EQ(ReadMoveField<float>(h, mcMoveField::ArcMid + 8), -2.0f);
    EXPECT_EQ(GetRecordEnd(h).z, -3.0f);
    // The feeds chain from the start to the end, each on the circle, all at the start Z.
    float px = 0, py = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* f = h + 88 + 32 * i;
        EXPECT_EQ(GetRecordType(f), mrFeed);
        const mcMovePoint4 fs = GetRecordStart(f), fe = GetRecordEnd(f);
        EXPECT_EQ(fs.x, px);
        EXPECT_EQ(fs.y, py);
        EXPECT_EQ(fs.z, -2.0f);
        EXPECT_EQ(fe.z, -2.0f);
        EXPECT_NEAR(std::hypot(fe.x - 5.0, fe.y), 5.0, 1e-5);
        EXPECT_GE(fe.y, -1e-6f); // clockwise from (0, 0) runs above the chord
        px = fe.x;
        py = fe.y;
    }
    EXPECT_NEAR(px, 10.0f, 1e-5);
    EXPECT_EQ(WriteArcSpan(half, 0, 0, -2, 10, 0, -3, nullptr, 0, 0.0, scratch), 0); // cannot polygonise
}

TEST(MoveBuffer, LinkMovesAndRetracts)
{
    testsupport::ScopedUnits units(true);
    mcToolpathPosData pos; // safe height 6 above a surface at Z 0
    struct Case {
        const char* what;
        mcMoveWriteCursor from;
        mcMovePoint4 to;
        std::vector<int32_t> types;
    } cases[] = {
        {"straight above the target below safe Z", {5, 5, 2, 0}, {5, 5, -3, 0}, {mrPlunge}},
        {"at the target below safe Z", {5, 5, -3, 0}, {5, 5, -3, 0}, {}},
        {"within the link tolerance", {5.0005f, 5, -3, 0}, {5, 5, -3, 0}, {}},
        {"elsewhere below safe Z", {0, 0, -3, 0}, {5, 5, -3, 0}, {mrRetract, mrRapid, mrPlunge}},
        {"at safe Z", {0, 0, 6, 0}, {5, 5, -3, 0}, {mrRapid, mrPlunge}},
        {"at safe Z above a target at safe Z", {0, 0, 6, 0}, {5, 5, 6, 0}, {mrRapid}},
        {"above safe Z, straight above", {5, 5, 10, 0}, {5, 5, 1, 0}, {mrRapid, mrPlunge}},
        {"another angle below safe Z", {5, 5, 2, 0}, {5, 5, -3, 10}, {mrRetract, mrPlunge}},
    };
    for (const Case& c : cases) {
        mcMoveWriteCursor cursor = c.from;
        const int32_t size = WriteLinkMoves(pos, cursor, c.to, nullptr, 0);
        EXPECT_EQ(size, 32 * static_cast<int32_t>(c.types.size())) << c.what;
        std::vector<uint8_t> buffer(size + 1);
        cursor = c.from;
        EXPECT_EQ(WriteLinkMoves(pos, cursor, c.to, buffer.data(), 0), size) << c.what;
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(GetRecordType(buffer.data() + 32 * i), c.types[i]) << c.what << " move " << i;
        if (!c.types.empty()) {
            EXPECT_EQ(cursor.x, c.to.x) << c.what;
            EXPECT_EQ(cursor.z, c.to.z) << c.what;
            const mcMovePoint4 last = GetRecordEnd(buffer.data() + size - 32);
            EXPECT_EQ(last.z, c.to.z) << c.what;
        }
    }

    mcMoveWriteCursor cursor{1, 2, 6, 0};
    EXPECT_EQ(WriteRetractToSafeZ(pos, cursor, nullptr, 64), 64); // at safe Z: nothing
    cursor = {1, 2, 6.000003f, 0};                                // 9e-12 squared: the same point
    EXPECT_EQ(WriteRetractToSafeZ(pos, cursor, nullptr, 64), 64);
    cursor = {1, 2, -1, 45};
    std::vector<uint8_t> buffer(32);
    EXPECT_EQ(WriteRetractToSafeZ(pos, cursor, buffer.data(), 0), 32);
    EXPECT_EQ(GetRecordType(buffer.data()), mrRetract);
    EXPECT_EQ(GetRecordStart(buffer.data()).z, -1.0f);
    EXPECT_EQ(GetRecordEnd(buffer.data()).z, 6.0f);
    EXPECT_EQ(cursor.z, 6.0f);
    EXPECT_EQ(cursor.a, 45.0f);
    EXPECT_EQ(LinkTolerance(), 0.001);
}

TEST(MoveBuffer, ABufferWhoseWalksDisagreeIsRefused)
{
    // Found by fuzzing: every walk stayed inside this buffer, but the walks disagreed on where
    // records start, so an in-place edit of the records one walk visits rewrote bytes that
    // another walk reads as a size or count, and that walk then left the buffer.
    std::ifstream in(std::string(CALVORA_TESTDATA) + "/toolpaths/moves-edit-breaks-another-walk.bin", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(IsValidMoveBuffer(bytes.data(), static_cast<int64_t>(bytes.size())));

    // A record behind an arc's count of feeds that is no feed breaks the sequence too.
    std::vector<uint8_t> arc = ArcBuffer();
    WriteMoveField(arc.data() + 248, mcMoveField::Type, int32_t(mrRapid));
    EXPECT_FALSE(IsValidMoveBuffer(arc.data(), static_cast<int64_t>(arc.size())));
}
