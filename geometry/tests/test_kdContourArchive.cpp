/*
 * Checks the binary form in which kdContour::Serialize writes a contour, and how it reads back
 * current, older, newer and damaged records. Store and Load drive the same Serialize method
 * through an in-memory stream, one for each direction. Record builds a contour record by hand
 * instead, so the reading tests can choose a version, tolerance or area that a live contour would
 * not produce. The tests then compare raw bytes at fixed offsets, loaded fields or the error
 * thrown, so a change of field order or width shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/Guid.h"
#include "testsupport/AppScopes.h"

namespace {

using contourtest::LineAndArc;
GUID MakeGuid(uint8_t seed) { return contourtest::CountingGuid(seed); }

std::vector<uint8_t> Store(const kdContour& contour)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    // Serialize handles both directions and so is not const; the cast lets a const contour be
    // stored.
    const_cast<kdContour&>(contour).Serialize(ar);
    return stream.Bytes();
}

void Load(kdContour& contour, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    contour.Serialize(ar);
}

// A contour record of the given version built field by field, with one line and one arc.
std::vector<uint8_t> Record(int32_t version, double area, bool areaValid, double tolerance = 0.5)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    // These fields take 4 + 4 + 8 + 1 + 8 + 1 + 4 = 30 bytes, which puts the span count at offset
    // 26 and the first span at offset 30. Tests that patch or read bytes rely on those offsets.
    ar << version << int32_t(3) << tolerance << uint8_t(areaValid ? 1 : 0) << area << uint8_t(0) << int32_t(2);
    kdLineSpan line(gePoint3(0, 0, 0), gePoint3(2, 0, 0));
    kdArcSpan arc(gePoint3(2, 0, 0), gePoint3(0, 0, 0), 1.0);
    ar.WriteObject(&line);
    ar.WriteObject(&arc);
    // Each version only appends fields behind those of the version before. A version 5 record
    // therefore has the same body as version 4 and differs in its number alone.
    if (version >= 2)
        ar << MakeGuid(10);
    if (version >= 3)
        ar << int32_t(12);
    if (version >= 4) {
        ar << int16_t(1) << MakeGuid(40);
    }
    return stream.Bytes();
}

} // namespace

TEST(kdContourArchive, StoresFieldsInOrderAndTheLinkedIdsLast)
{
    auto contour = LineAndArc();
    contour->SetGuid(MakeGuid(1));
    contour->SetOrderIndex(5);
    contour->AddLinkedId(MakeGuid(20));
    contour->AddLinkedId(MakeGuid(30));
    contour->SetForcedOpen(true);
    // Without this call the test could not count on the valid flag at offset 16 being 1.
    const double area = contour->GetSignedArea(); // makes the cached area valid
    const auto bytes = Store(*contour);

    // Stops the test before the raw indexing below if the record is too short for it.
    ASSERT_GT(bytes.size(), 33u + 16 + 4 + 2 + 32);
    int32_t i32;
    double f64;
    // Fields are packed without padding, so the double at 17 and the count at 26 are unaligned and
    // are copied out rather than read through a pointer. The values compare in the host's byte
    // order.
    std::memcpy(&i32, &bytes[0], 4);
    EXPECT_EQ(i32, 4); // version
    std::memcpy(&i32, &bytes[4], 4);
    EXPECT_EQ(i32, 7); // id
    std::memcpy(&f64, &bytes[8], 8);
    EXPECT_EQ(f64, 0.01);
    EXPECT_EQ(bytes[16], 1); // area valid
    std::memcpy(&f64, &bytes[17], 8);
    EXPECT_EQ(f64, area);
    EXPECT_EQ(bytes[25], 1); // forced open
    std::memcpy(&i32, &bytes[26], 4);
    EXPECT_EQ(i32, 2); // span count
    // The first span object opens with a new-class tag naming its class.
    EXPECT_EQ(bytes[30], 0xFF);
    EXPECT_EQ(bytes[31], 0xFF);
    // After the two tag bytes come a 16-bit schema at 32 and a 16-bit name length at 34, so the
    // ten letters fill offsets 36 to 45.
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 46), "kdLineSpan");

    // Tail: GUID, order index, 16-bit count and the ids.
    const size_t tail = bytes.size() - (16 + 4 + 2 + 32);
    uint8_t guid[16];
    MakeGuid(1).ToBytes(guid);
    EXPECT_EQ(std::memcmp(&bytes[tail], guid, 16), 0);
    std::memcpy(&i32, &bytes[tail + 16], 4);
    EXPECT_EQ(i32, 5);
    int16_t count;
    std::memcpy(&count, &bytes[tail + 20], 2);
    EXPECT_EQ(count, 2);
    MakeGuid(30).ToBytes(guid);
    // Skips the GUID, index and count (22 bytes) and the first id (16) to reach the second id,
    // which shows that ids keep the order they were added in.
    EXPECT_EQ(std::memcmp(&bytes[tail + 22 + 16], guid, 16), 0);
}

TEST(kdContourArchive, RoundTripKeepsSpansAndFields)
{
    auto contour = LineAndArc();
    contour->SetGuid(MakeGuid(1));
    contour->SetOrderIndex(9);
    contour->AddLinkedId(MakeGuid(50));

    kdContour back;
    Load(back, Store(*contour));
    EXPECT_EQ(back.GetId(), 7);
    EXPECT_EQ(back.GetTolerance(), 0.01);
    EXPECT_EQ(back.GetGuid(), MakeGuid(1));
    EXPECT_EQ(back.GetOrderIndex(), 9);
    ASSERT_NE(back.GetLinkedIds(), nullptr);
    ASSERT_EQ(back.GetLinkedIds()->size(), 1u);
    EXPECT_EQ((*back.GetLinkedIds())[0], MakeGuid(50));
    ASSERT_EQ(back.GetSpanCount(), 2);
    EXPECT_EQ(back.GetSpan(0)->GetType(), kdSpan::TypeLine);
    ASSERT_EQ(back.GetSpan(1)->GetType(), kdSpan::TypeArc);
    EXPECT_EQ(static_cast<const kdArcSpan*>(back.GetSpan(1))->GetBulge(), 1.0);
    EXPECT_TRUE(back.IsClosed());
    EXPECT_NEAR(back.GetSignedArea(), contour->GetSignedArea(), 1e-12);
    const geBox2 box = back.GetBounds();
    // A bulge of 1 is a half circle, here over the chord from (2, 0) to (0, 0), so its radius is 1
    // and its top lies at y = 1.
    EXPECT_NEAR(box.max.y, 1.0, 1e-12); // bounds are recomputed, not stored
}

TEST(kdContourArchive, OlderVersionsKeepConstructedValuesForAbsentFields)
{
    // What a fresh contour holds after loading a record of each version: an absent order index
    // stays -1, an absent GUID stays all zero and absent linked ids leave a null list.
    struct Case {
        int32_t version;
        bool hasGuid;
        int32_t orderIndex;
        bool hasLinkedIds;
    };
    const Case cases[] = {{1, false, -1, false}, {2, true, -1, false}, {3, true, 12, false}, {4, true, 12, true}};
    for (const Case& c : cases) {
        kdContour back;
        Load(back, Record(c.version, 0.0, false));
        EXPECT_EQ(back.GetId(), 3) << c.version;
        EXPECT_EQ(back.GetTolerance(), 0.5) << c.version;
        EXPECT_EQ(back.GetSpanCount(), 2) << c.version;
        EXPECT_EQ(back.GetGuid(), c.hasGuid ? MakeGuid(10) : GUID{}) << c.version;
        EXPECT_EQ(back.GetOrderIndex(), c.orderIndex) << c.version;
        EXPECT_EQ(back.GetLinkedIds() != nullptr, c.hasLinkedIds) << c.version;
    }
}

TEST(kdContourArchive, NewerVersionThrowsWrongVersion)
{
    kdContour back;
    try {
        Load(back, Record(5, 0.0, false));
        FAIL() << "version 5 was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "kdContour::Serialize - wrong version");
    }
}

TEST(kdContourArchive, StoredToleranceIsBoundedAndASaneOneKeptExactly)
{
    // The fallback for a tolerance that is not positive depends on the job's units, so they are
    // fixed to metric first.
    testsupport::ScopedUnits units(true);
    const double inf = std::numeric_limits<double>::infinity();
    // Pairs of stored and loaded tolerance. Positive values are clamped to 1e-6 through 1000, so
    // 5e-7 becomes 1e-6 and infinity becomes 1000. Zero, negatives and NaN have no nearest
    // sensible value and take the metric default of 0.001.
    const std::pair<double, double> cases[] = {
        {0.001, 0.001}, {0.00004, 0.00004}, {1.0, 1.0},    {1e-6, 1e-6},          {1000.0, 1000.0},
        {1e-300, 1e-6}, {5e-7, 1e-6},       {1e300, 1000}, {inf, 1000},           {1000.5, 1000},
        {0.0, 0.001},   {-0.5, 0.001},      {-inf, 0.001}, {std::nan(""), 0.001},
    };
    for (const auto& [stored, read] : cases) {
        const auto bytes = Record(4, 1.0, true, stored);
        kdContour back;
        Load(back, bytes);
        EXPECT_EQ(back.GetTolerance(), read) << stored;
        // Kept as stored, the record is written back byte for byte.
        if (stored == read) {
            EXPECT_EQ(Store(back), bytes) << stored;
        }
    }
    // Not positive in an inch job: the inch default.
    SetMetric(false);
    kdContour inch;
    Load(inch, Record(4, 1.0, true, 0.0));
    EXPECT_EQ(inch.GetTolerance(), 0.00004);
}

TEST(kdContourArchive, StoredAreaIsAnsweredWithoutRecomputing)
{
    kdContour stored;
    Load(stored, Record(4, 42.0, true));
    // 42 is deliberately wrong for this shape, so a recomputed area could not pass for the stored
    // one.
    EXPECT_EQ(stored.GetSignedArea(), 42.0); // the half disc's real area is pi/2

    // Not stored as valid: computed from the polygon at the stored tolerance, like a new contour's.
    kdContour computed;
    Load(computed, Record(4, 0.0, false));
    // Uses Record's default tolerance of 0.5; exact equality needs both contours to be reduced to
    // the same polygon.
    kdContour reference(0.5);
    reference.MoveToXY(0, 0);
    reference.LineToXY(2, 0);
    reference.ArcTo2D(gePoint2(0, 0), 1.0);
    EXPECT_EQ(computed.GetSignedArea(), reference.GetSignedArea());
    EXPECT_NEAR(computed.GetSignedArea(), M_PI / 2, 0.01);
}

TEST(kdContourArchive, DamagedRecordsThrowAndNeverCrash)
{
    const auto bytes = Record(4, 1.0, true);
    // Tries each proper prefix, from no bytes up to one byte short, so the data runs out inside
    // every field in turn.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        kdContour back;
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        EXPECT_THROW(Load(back, part), std::runtime_error) << "cut at " << cut;
    }

    // A negative span count.
    auto negative = bytes;
    const int32_t minusOne = -1;
    // Overwrites the span count at offset 26 and leaves the rest of the record intact.
    std::memcpy(&negative[26], &minusOne, 4);
    kdContour back;
    EXPECT_THROW(Load(back, negative), SerializeError);
}

TEST(kdContourArchive, SpanReferredToTwiceIsRefused)
{
    // Two spans where the second is a back reference to the first: taking it would own one span twice.
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar << int32_t(4) << int32_t(0) << 0.5 << uint8_t(0) << 0.0 << uint8_t(0) << int32_t(2);
        kdLineSpan line(gePoint3(0, 0, 0), gePoint3(2, 0, 0));
        ar.WriteObject(&line);
        ar.WriteObject(&line);
    }
    kdContour back;
    EXPECT_THROW(Load(back, stream.Bytes()), SerializeError);
    // The first span was already added when the second was refused, so a failed load leaves the
    // contour partly filled rather than empty.
    EXPECT_EQ(back.GetSpanCount(), 1);
}

TEST(kdContourArchive, ContourAsAnObjectRecord)
{
    auto contour = LineAndArc();
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(contour.get());
        out.WriteObject(contour.get()); // the second is a back reference
    }
    Archive in(stream, Archive::Load);
    std::unique_ptr<kdContour> back(in.ReadObjectAs<kdContour>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSpanCount(), 2);
    // The second read yields the same pointer, which back already owns; wrapping it in another
    // unique_ptr would delete the contour twice.
    EXPECT_EQ(in.ReadObjectAs<kdContour>(), back.get());
}

TEST(kdContourArchive, WrittenBytesAreThoseOfTheArchivesOwnOperators)
{
    // The span records and the contour's fields, each value written alone; many linked ids make
    // the tail longer than the writer gathers at once.
    auto contour = LineAndArc();
    contour->SetGuid(MakeGuid(1));
    contour->SetOrderIndex(5);
    // Forty ids of 16 bytes make 640 bytes, and seeds 100 to 139 still fit in a uint8_t.
    for (uint8_t i = 0; i < 40; ++i)
        contour->AddLinkedId(MakeGuid(100 + i));
    const double area = contour->GetSignedArea();

    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar << int32_t(4) << int32_t(7) << 0.01 << uint8_t(1) << area << uint8_t(0) << int32_t(2);
    // Writes a span as an object whose class appears for the first time: new-class tag, schema,
    // name length, the name without a terminator, then the fields both span types share. It suits
    // only the first span of each class, since a repeated class would not be introduced by name
    // again.
    const auto spanRecord = [&](const char* name, uint16_t schema, int32_t type, gePoint3 start, gePoint3 end) {
        ar << uint16_t(0xFFFF) << schema << uint16_t(std::strlen(name));
        ar.Write(name, std::strlen(name));
        ar << int32_t(2) << type << start.x << start.y << start.z << end.x << end.y << end.z << int32_t(1);
    };
    spanRecord("kdLineSpan", CALVORA_CLASS(kdLineSpan)->schema, kdSpan::TypeLine, {0, 0, 0}, {2, 0, 0});
    spanRecord("kdArcSpan", CALVORA_CLASS(kdArcSpan)->schema, kdSpan::TypeArc, {2, 0, 0}, {0, 0, 0});
    // The bulge belongs to the arc alone and follows the shared fields, so it must be written
    // straight after the arc's record.
    ar << static_cast<const kdArcSpan*>(contour->GetSpan(1))->GetBulge();
    ar << MakeGuid(1) << int32_t(5) << int16_t(40);
    for (uint8_t i = 0; i < 40; ++i)
        ar << MakeGuid(100 + i);

    EXPECT_EQ(Store(*contour), stream.Bytes());
}
