/*
 * Checks the binary form in which a contour goes to a stream and comes back, down to single bytes.
 * Header and LineRecord build stored contours by hand, so the reader also meets input that the
 * writer would not produce, while Write and Read pass whole contours through a memory stream. On
 * these rest the tests of layout and size, of refused input and what it leaves behind, of failing
 * writes, and of the limits on stored values. The last test wraps a contour in a record of a
 * larger tagged file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourTaggedForm.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/RecordBytes.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"

using recordbytes::Bytes;

namespace {

GUID MakeGuid(uint8_t seed) { return contourtest::CountingGuid(seed); }

// The shared line and arc with an identity and an order index.
std::unique_ptr<kdContour> LineAndArc()
{
    // The fixture brings the id 7 and the tolerance 0.01 that the byte test expects next to the
    // two values set here.
    auto contour = contourtest::LineAndArc();
    contour->SetGuid(MakeGuid(1));
    contour->SetOrderIndex(5);
    return contour;
}

// A failed write is reported without ending the test, and the bytes stored up to then are
// returned.
std::vector<uint8_t> Write(kdContour& contour)
{
    tfMemoryIO stream;
    EXPECT_EQ(contour.WriteToStream(&stream), tfOK);
    return stream.Bytes();
}

// The code is handed back unchecked, because many tests expect a failure. The position is taken
// after failures too, which shows how far the reader got before it gave up.
int Read(kdContour& contour, const std::vector<uint8_t>& bytes, size_t* consumed = nullptr)
{
    tfMemoryIO stream(bytes);
    const int code = contour.ReadFromStream(&stream);
    if (consumed)
        *consumed = stream.Position();
    return code;
}

// The fields of the tagged form up to the span count, as a file holds them.
Bytes Header(uint16_t version, int32_t count, double tolerance = 0.5, bool areaValid = false, double area = 0.0)
{
    // The widths add up to 2 + 4 + 8 + 1 + 8 + 1 + 16 + 4 + 4 = 48 bytes, the fixed part of the
    // sizes tested below. The count is written as given, so a test can announce more spans than it
    // appends, or a negative number.
    Bytes b;
    b.u16(version).i32(3).f64(tolerance).u8(areaValid ? 1 : 0).f64(area).u8(0);
    const GUID guid = MakeGuid(10);
    b.raw(&guid, 16).i32(12).i32(count);
    return b;
}

// Takes 1 + 2 + 24 + 24 = 51 bytes. Kind and type are not matched against each other, which lets a
// test build contradictory records. For an arc, kind 1, the caller has to append the bulge itself.
Bytes LineRecord(uint8_t kind, uint16_t type, double x0, double x1)
{
    Bytes b;
    b.u8(kind).u16(type).point(x0, 0, 0).point(x1, 0, 0);
    return b;
}

// Compares coordinates exactly, since the form stores whole doubles. A fatal failure in here
// leaves this helper but not the calling test. Control points of a Bezier are not compared; the
// test that writes one looks at them itself.
void ExpectSameSpans(const kdContour& a, const kdContour& b)
{
    ASSERT_EQ(a.GetSpanCount(), b.GetSpanCount());
    for (int i = 0; i < a.GetSpanCount(); ++i) {
        const kdSpan* x = a.GetSpan(i);
        const kdSpan* y = b.GetSpan(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(x->GetTypeCode(), y->GetTypeCode());
        EXPECT_EQ(x->GetStart(), y->GetStart());
        EXPECT_EQ(x->GetEnd(), y->GetEnd());
        const auto* xa = dynamic_cast<const kdArcSpan*>(x);
        const auto* ya = dynamic_cast<const kdArcSpan*>(y);
        // Both spans must be arcs or neither, so testing xa alone is enough before ya is used.
        ASSERT_EQ(xa != nullptr, ya != nullptr);
        if (xa) {
            EXPECT_EQ(xa->GetBulge(), ya->GetBulge());
        }
    }
}

// Fails every write from the given byte on.
class ShortWriteIO : public tfMemoryIO {
public:
    explicit ShortWriteIO(size_t room) : m_room(room) {}
    bool Write(const void* buffer, uint32_t count) override
    {
        // A write that would pass the limit is refused whole: with room for 3 bytes, a 2-byte
        // write goes in and a 4-byte write after it stores nothing.
        if (Bytes().size() + count > m_room)
            return false;
        return tfMemoryIO::Write(buffer, count);
    }

private:
    size_t m_room;
};

} // namespace

TEST(kdContourTaggedForm, LineAndArcTake158BytesInFieldOrder)
{
    auto contour = LineAndArc();
    contour->GetSignedArea(); // cached, so the valid flag and the area are stored
    // The fixed fields, the line and the arc, whose record is a line's 51 bytes plus 8 for the
    // bulge.
    ASSERT_EQ(contour->GetStreamSize(), 48u + 51u + 59u);
    const auto b = Write(*contour);
    ASSERT_EQ(b.size(), 158u);

    // Spelled out here because Header writes another id, identity and order index than this
    // contour has.
    Bytes expected = Bytes().u16(1).i32(7).f64(0.01).u8(1).f64(contour->GetCachedArea()).u8(0);
    const GUID guid = MakeGuid(1);
    expected.raw(&guid, 16).i32(5).i32(2);
    expected.append(LineRecord(0, kdSpan::TypeLine, 0, 2));
    expected.u8(1).u16(kdSpan::TypeArc).point(2, 0, 0).point(0, 0, 0).f64(1.0);
    EXPECT_EQ(b, expected.data);

    kdContour back;
    size_t consumed = 0;
    ASSERT_EQ(Read(back, b, &consumed), tfOK);
    EXPECT_EQ(consumed, b.size());
    EXPECT_EQ(back.GetId(), 7);
    EXPECT_EQ(back.GetTolerance(), 0.01);
    EXPECT_EQ(back.GetGuid(), guid);
    EXPECT_EQ(back.GetOrderIndex(), 5);
    EXPECT_FALSE(back.IsForcedOpen());
    ExpectSameSpans(*contour, back);
    // Equal bytes on a second write also cover what has no check of its own above, such as the
    // stored area and its flag.
    EXPECT_EQ(Write(back), b);
}

TEST(kdContourTaggedForm, EachKindOfSpanHasItsRecord)
{
    // A point span and a tab line come back as line spans of their codes; a lead-in arc keeps its
    // code; a Bezier keeps its control points.
    kdContour point(0.01);
    point.MoveToXYZ(1, 2, 3);
    kdContour mixed(0.01);
    // Each span starts where the one before ends, as a stored contour with a gap beyond its
    // tolerance is refused on reading.
    ASSERT_TRUE(mixed.AppendSpan(std::make_unique<kdTabLineSpan>(gePoint3(0, 0, 0), gePoint3(1, 0, 0), 2.0)));
    ASSERT_TRUE(mixed.AppendSpan(
        std::make_unique<kdArcSpan>(gePoint3(1, 0, 0), gePoint3(2, 0, 0), 0.5, kdSpan::TypeLeadInArc)));
    ASSERT_TRUE(mixed.AppendSpan(
        std::make_unique<kdBezierSpan>(gePoint3(2, 0, 0), gePoint3(3, 0, 1), gePoint2(2.2, 1), gePoint2(2.8, -1))));
    ASSERT_TRUE(mixed.AppendSpan(
        std::make_unique<kdLineSpan>(gePoint3(3, 0, 1), gePoint3(4, 0, 1), int32_t(kdSpan::TypeHoleLinkOut))));

    // The point span and the tab line take a line's 51 bytes. The Bezier takes 83, which is 51
    // plus two control points of two doubles each.
    struct Case {
        kdContour* contour;
        uint32_t size;
    } cases[] = {{&point, 48 + 51}, {&mixed, 48 + 51 + 59 + 83 + 51}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.contour->GetStreamSize(), c.size);
        const auto b = Write(*c.contour);
        EXPECT_EQ(b.size(), c.size);
        kdContour back;
        ASSERT_EQ(Read(back, b), tfOK);
        ExpectSameSpans(*c.contour, back);
        EXPECT_EQ(Write(back), b);
    }
    kdContour pointBack;
    ASSERT_EQ(Read(pointBack, Write(point)), tfOK);
    EXPECT_TRUE(pointBack.IsPoint());
    EXPECT_TRUE(dynamic_cast<const kdLineSpan*>(pointBack.FirstSpan()));

    kdContour mixedBack;
    ASSERT_EQ(Read(mixedBack, Write(mixed)), tfOK);
    const kdSpan* tab = mixedBack.GetSpan(0);
    // A record of 51 bytes has no room for the tab's height of 2.0, so the span returns as a plain
    // line that still carries the tab's code.
    EXPECT_TRUE(dynamic_cast<const kdLineSpan*>(tab) && !dynamic_cast<const kdTabLineSpan*>(tab));
    const auto* bezier = dynamic_cast<const kdBezierSpan*>(mixedBack.GetSpan(2));
    ASSERT_TRUE(bezier);
    EXPECT_EQ(bezier->GetTypeCode(), kdSpan::TypeBezier);
    EXPECT_EQ(bezier->GetControlPoint(0), gePoint2(2.2, 1));
    EXPECT_EQ(bezier->GetControlPoint(1), gePoint2(2.8, -1));
}

TEST(kdContourTaggedForm, VersionsAndFailureCodes)
{
    // A valid form of 48 + 2 * 51 = 150 bytes, with the lines joined at x 1. The checks after the
    // table use it again.
    const Bytes twoLines = Bytes(Header(1, 2)).append(LineRecord(0, 1, 0, 1)).append(LineRecord(0, 1, 1, 2));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        // A read that fails part way does not empty the contour: the spans appended before the bad
        // one are still there, and the caller has to reckon with them.
        int spansLeft;
    } cases[] = {
        {"version 1", twoLines.data, tfOK, 2},
        // Version 0 was never written; the reader refuses only newer versions.
        {"version 0", Bytes(Header(0, 1)).append(LineRecord(0, 1, 0, 1)).data, tfOK, 1},
        {"version 2", Bytes(Header(2, 1)).append(LineRecord(0, 1, 0, 1)).data, tfErrVersion, 0},
        {"negative count", Header(1, -1).data, tfErrRead, 0},
        {"count beyond the records", Bytes(Header(1, 3)).append(LineRecord(0, 1, 0, 1)).data, tfErrRead, 1},
        {"unknown kind", Bytes(Header(1, 1)).append(LineRecord(3, 1, 0, 1)).data, tfErrRead, 0},
        // Codes that only another class carries.
        {"straight kind of an arc code", Bytes(Header(1, 1)).append(LineRecord(0, 0, 0, 1)).data, tfErrRead, 0},
        {"straight kind of the Bezier code", Bytes(Header(1, 1)).append(LineRecord(0, 6, 0, 1)).data, tfErrRead, 0},
        {"straight kind of an arc low byte", Bytes(Header(1, 1)).append(LineRecord(0, 0x10B, 0, 1)).data, tfErrRead, 0},
        {"arc kind of a line code", Bytes(Header(1, 1)).append(LineRecord(1, 1, 0, 1)).f64(0.5).data, tfErrRead, 0},
        {"arc kind of the point code", Bytes(Header(1, 1)).append(LineRecord(1, 5, 0, 1)).f64(0.5).data, tfErrRead, 0},
        // Spans that do not join within the tolerance (0.5): the spans before stay.
        {"gap", Bytes(Header(1, 2)).append(LineRecord(0, 1, 0, 1)).append(LineRecord(0, 1, 2, 3)).data, tfErrMemory, 1},
        {"span after a point", Bytes(Header(1, 2)).append(LineRecord(0, 5, 0, 0)).append(LineRecord(0, 1, 0, 1)).data,
         tfErrMemory, 1},
    };
    // In the gap case the lines are 1 apart, twice the tolerance. In the last case they do meet,
    // at x 0, so the refusal comes from the point and not from a gap.
    for (const Case& c : cases) {
        kdContour back;
        EXPECT_EQ(Read(back, c.bytes), c.code) << c.what;
        EXPECT_EQ(back.GetSpanCount(), c.spansLeft) << c.what;
    }

    // A newer version is refused before any field is read.
    kdContour newer;
    size_t consumed = 0;
    EXPECT_EQ(Read(newer, Header(2, 0).data, &consumed), tfErrVersion);
    // Two bytes are the version alone. The id is still the -1 of a new contour and not the 3 that
    // the header holds.
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(newer.GetId(), -1);

    // A contour that holds a span reads nothing.
    kdContour full(0.5);
    // A bare start point already counts as one span. The refusal comes before the version is read,
    // hence no bytes consumed.
    full.MoveToXY(0, 0);
    EXPECT_EQ(Read(full, twoLines.data, &consumed), tfErrNotEmpty);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(full.GetSpanCount(), 1);

    // Cut short anywhere: a read failure, never a crash.
    for (size_t cut = 0; cut < twoLines.data.size(); ++cut) {
        // Each cut needs a new contour, as one with a span left from the last round would answer
        // tfErrNotEmpty. A cut at 99 ends neatly after the first line and still fails, because the
        // count announces two.
        kdContour back;
        EXPECT_EQ(Read(back, std::vector<uint8_t>(twoLines.data.begin(), twoLines.data.begin() + cut)), tfErrRead)
            << "cut at " << cut;
    }

    // No stream, in either direction.
    kdContour empty;
    EXPECT_EQ(empty.WriteToStream(nullptr), tfErrNoStream);
    EXPECT_EQ(empty.ReadFromStream(nullptr), tfErrNoStream);
}

TEST(kdContourTaggedForm, FirstFailedWriteEndsTheCall)
{
    auto contour = LineAndArc();
    const size_t size = contour->GetStreamSize();
    // The limit runs through all sizes from 0 to 157, so the failure falls on each field in turn
    // and the code must be the same for all of them.
    for (size_t room = 0; room < size; ++room) {
        ShortWriteIO stream(room);
        EXPECT_EQ(contour->WriteToStream(&stream), tfErrWrite) << room;
    }
    // Room for exactly GetStreamSize bytes is enough, so the writer does not go past the size it
    // announces.
    ShortWriteIO enough(size);
    EXPECT_EQ(contour->WriteToStream(&enough), tfOK);
}

TEST(kdContourTaggedForm, SpanRecordsAlone)
{
    tfMemoryIO stream;
    EXPECT_EQ(WriteSpanToStream(nullptr, &stream), tfErrNothing);
    const kdArcSpan arc(gePoint3(0, 0, 0), gePoint3(1, 0, 0), 0.25, kdSpan::TypeLeadOutArc);
    // A single span without a stream gives tfErrWrite, unlike the span reader and the contour's
    // own calls, which give tfErrNoStream.
    EXPECT_EQ(WriteSpanToStream(&arc, nullptr), tfErrWrite);
    ASSERT_EQ(WriteSpanToStream(&arc, &stream), tfOK);
    EXPECT_EQ(stream.Bytes().size(), GetSpanStreamSize(arc));

    tfMemoryIO in(stream.Bytes());
    // The missing target is noticed before the stream is touched: the read from the same stream
    // further down still finds the record at its start.
    EXPECT_EQ(ReadSpanFromStream(&in, nullptr), tfErrNothing);
    std::unique_ptr<kdSpan> span;
    EXPECT_EQ(ReadSpanFromStream(nullptr, &span), tfErrNoStream);
    ASSERT_EQ(ReadSpanFromStream(&in, &span), tfOK);
    const auto* back = dynamic_cast<const kdArcSpan*>(span.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTypeCode(), kdSpan::TypeLeadOutArc);
    EXPECT_EQ(back->GetBulge(), 0.25);

    // The arc's constructor holds a stored bulge to a half circle.
    Bytes wide = LineRecord(1, 0, 0, 1);
    // The bulge completes the line record to an arc's 59 bytes; the stored 3.0 has to come back as
    // 1.0.
    wide.f64(3.0);
    tfMemoryIO wideIn(wide.data);
    // The new arc replaces the one in span, so back must not be used from here on.
    ASSERT_EQ(ReadSpanFromStream(&wideIn, &span), tfOK);
    EXPECT_EQ(static_cast<const kdArcSpan&>(*span).GetBulge(), 1.0);
}

// Both stored forms bound a stored tolerance alike: a sane one kept exactly, one beyond the
// range at the bound, one not positive the job's default.
TEST(kdContourTaggedForm, StoredToleranceIsBoundedAsTheArchiveFormBoundsIt)
{
    testsupport::ScopedUnits units(true);
    const double inf = std::numeric_limits<double>::infinity();
    // The range runs from 1e-6 to 1000 with both bounds allowed. Infinity ends at the upper bound,
    // while NaN, which is not greater than zero, is treated like 0.0 and -0.5.
    const std::pair<double, double> cases[] = {
        {0.001, 0.001}, {0.00004, 0.00004}, {1e-6, 1e-6}, {1000.0, 1000.0}, {1e-300, 1e-6},
        {1e300, 1000},  {inf, 1000},        {0.0, 0.001}, {-0.5, 0.001},    {std::nan(""), 0.001},
    };
    for (const auto& [stored, read] : cases) {
        kdContour tagged;
        // A count of 0 makes the header a complete contour, so reading it succeeds without any
        // span.
        ASSERT_EQ(Read(tagged, Header(1, 0, stored).data), tfOK);
        EXPECT_EQ(tagged.GetTolerance(), read) << stored;

        // The same value now goes through the archive form and is held against the tagged result,
        // so a bound changed in one form alone shows up here.
        kdContour source(3, 1.0);
        source.SetTolerance(stored);
        kdContour archived;
        testsupport::LoadRecord(archived, testsupport::StoredRecord(source));
        EXPECT_EQ(archived.GetTolerance(), tagged.GetTolerance()) << stored;
    }
}

TEST(kdContourTaggedForm, StoredAreaAnswersOnceEverySpanIsIn)
{
    const Bytes spans = Bytes().append(LineRecord(0, 1, 0, 2)).u8(1).u16(0).point(2, 0, 0).point(0, 0, 0).f64(1.0);
    kdContour stored;
    // These spans cannot yield 42, so getting it back shows that the stored area survives the
    // appending of the spans and is not worked out anew.
    ASSERT_EQ(Read(stored, Bytes(Header(1, 2, 0.01, true, 42.0)).append(spans).data), tfOK);
    EXPECT_EQ(stored.GetSignedArea(), 42.0); // the half disc's own area is pi/2

    kdContour computed;
    ASSERT_EQ(Read(computed, Bytes(Header(1, 2, 0.01, false, 0.0)).append(spans).data), tfOK);
    // With the flag clear the stored 0.0 counts for nothing, and the area comes from the spans:
    // half a disc of radius 1, about 1.571.
    EXPECT_FALSE(computed.IsAreaValid());
    EXPECT_NEAR(computed.GetSignedArea(), M_PI / 2, 0.01);
}

TEST(kdContourTaggedForm, ContourRecordOfATaggedFileReadsAContour)
{
    auto contour = LineAndArc();
    tfTaggedFile file;
    ASSERT_EQ(file.Add(std::make_unique<tfFileIdentifierRecord>()), tfOK);
    // The record gets a plain pointer; the contour stays with the test, which compares against it
    // at the end.
    auto record = std::make_unique<tfContourRecord>(contour.get());
    EXPECT_EQ(record->GetSize(), tfTaggedRecord::HeaderSize + 158);
    ASSERT_EQ(file.Add(std::move(record)), tfOK);
    tfMemoryIO out;
    ASSERT_EQ(file.WriteAll(&out), tfOK);

    tfTaggedFile back;
    tfMemoryIO in(out.Bytes());
    // The identifier was added first, so it is read by its own call before ReadAll takes the
    // records after it.
    ASSERT_EQ(back.ReadIdentifier(&in), tfOK);
    ASSERT_EQ(back.ReadAll(&in), tfOK);
    auto* found = dynamic_cast<tfContourRecord*>(back.Find(tfTagContour, -1));
    ASSERT_TRUE(found);
    // Ownership passes from the record to the test here, and read below points into taken, which
    // has to live until the comparisons are done.
    std::unique_ptr<tfStreamObject> taken = found->TakeObject();
    auto* read = dynamic_cast<kdContour*>(taken.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetGuid(), contour->GetGuid());
    ExpectSameSpans(*contour, *read);
}
