/*
 * Checks the byte layout of the span classes in both directions. Spans are stored and compared
 * with bytes built by hand, and hand-built records are read back, some of them old, cut short or
 * with a type code of another class. Stored and ReadInto call Serialize directly, which handles
 * the bare record; WriteObject and ReadObjectAs also carry the class name, so the reader can
 * create the right class.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/RecordBytes.h"

namespace {

using recordbytes::Bytes;
using recordbytes::SpanRecord;

// Returns the bare record, with no class name before it.
std::vector<uint8_t> Stored(SerialObject& object)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    object.Serialize(ar);
    return stream.Bytes();
}

// Reads a record into object; returns the thrown text, or "" when the read succeeded.
std::string ReadInto(SerialObject& object, const Bytes& bytes, size_t* consumed = nullptr)
{
    MemoryArchiveStream stream(bytes.data);
    Archive ar(stream, Archive::Load);
    try {
        object.Serialize(ar);
    } catch (const SerializeError& e) {
        // A refusal becomes its text, so a test can compare success and failure alike as strings.
        return e.what();
    }
    // Set only after a successful read; after a refusal the caller's value stays as it was.
    if (consumed)
        *consumed = stream.Position();
    return "";
}

// These must equal the points that SpanRecord writes, or the byte comparisons below would fail.
const gePoint3 kStart(1, 2, 3), kEnd(4, 5, 6);

// A derived record is its base's record followed by its own version and fields. The tab line shows
// three levels: the span part, the line's version 1, then its own version 2 with the height and
// both ratios.
TEST(SpanArchive, RecordsAreWrittenFieldByField)
{
    kdSpan point(kStart);
    point.SetEnd(kEnd);
    kdLineSpan line(kStart, kEnd, kdSpan::TypeHoleLinkOut);
    kdTabLineSpan tab(kStart, kEnd, 2.5);
    tab.SetRatios(0.25, 0.75);
    kdArcSpan arc(kStart, kEnd, -0.5, kdSpan::TypeLeadInArc);
    kdBezierSpan bezier(kStart, kEnd, gePoint2(7, 8), gePoint2(9, 10));
    struct Case {
        const char* what;
        // A reference, so the spans above must outlive the table.
        SerialObject& span;
        Bytes expected;
    };
    const Case cases[] = {
        {"point", point, SpanRecord(kdSpan::TypePoint)},
        {"line", line, SpanRecord(kdSpan::TypeHoleLinkOut).i32(1)},
        {"tab line", tab, SpanRecord(kdSpan::TypeTabLine).i32(1).i32(2).f64(2.5).f64(0.25).f64(0.75)},
        {"arc", arc, SpanRecord(kdSpan::TypeLeadInArc).i32(1).f64(-0.5)},
        {"bezier", bezier, SpanRecord(kdSpan::TypeBezier).i32(1).f64(7).f64(8).f64(9).f64(10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.span), c.expected.data) << c.what;
}

TEST(SpanArchive, ObjectsComeBackAsTheirClass)
{
    kdTabLineSpan tab(kStart, kEnd, 2.5);
    tab.SetRatios(0.0, 0.5);
    // Codes such as 12 here and 3 for the line are given explicitly, to show that the type code
    // travels apart from the class.
    const kdArcSpan arc(kStart, kEnd, 0.75, 12);
    const kdBezierSpan bezier(kStart, kEnd, gePoint2(7, 8), gePoint2(9, 10));
    const kdLineSpan line(kStart, kEnd, 3);
    const kdSpan point(kStart);
    const kdSpan* spans[] = {&point, &line, &tab, &arc, &bezier};

    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        // The class name goes before the record. For the first span that is three 16-bit values
        // and the six letters of kdSpan, 2 + 2 + 2 + 6 = 12 bytes.
        for (const kdSpan* span : spans)
            ar.WriteObject(span);
    }
    // The first record names its class with schema 1.
    EXPECT_EQ(std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + 12),
              Bytes().u16(0xFFFF).u16(1).u16(6).ascii("kdSpan").data);

    Archive ar(stream, Archive::Load);
    for (const kdSpan* span : spans) {
        // The reader hands over a new object, which the pointer here owns.
        std::unique_ptr<kdSpan> read(ar.ReadObjectAs<kdSpan>());
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetRuntimeClass()->name, span->GetRuntimeClass()->name);
        EXPECT_EQ(read->GetRuntimeClass()->schema, 1);
        EXPECT_EQ(read->GetTypeCode(), span->GetTypeCode());
        EXPECT_EQ(read->GetStart(), span->GetStart());
        EXPECT_EQ(read->GetEnd(), span->GetEnd());
        for (int i = 0; i < span->GetControlPointCount(); ++i)
            EXPECT_EQ(read->GetControlPoint(i), span->GetControlPoint(i));
    }
    // Nothing may be left over: a reader that took too few bytes would also upset the record after
    // its own.
    EXPECT_EQ(stream.Position(), stream.Bytes().size());
}

TEST(SpanArchive, OlderTabLineVersionStillReads)
{
    // A version 1 tab line has a height and no ratios.
    kdTabLineSpan tab;
    // Set away from 1.0 first, so the checks below prove that the reader writes the ratios and
    // does not just leave them alone.
    tab.SetRatios(0.0, 0.0);
    size_t consumed = 0;
    const Bytes oldTab = SpanRecord(kdSpan::TypeTabLine).i32(1).i32(1).f64(4.0);
    EXPECT_EQ(ReadInto(tab, oldTab, &consumed), "");
    EXPECT_EQ(consumed, oldTab.data.size());
    EXPECT_EQ(tab.GetHeight(), 4.0);
    EXPECT_EQ(tab.GetStartRatio(), 1.0);
    EXPECT_EQ(tab.GetEndRatio(), 1.0);
}

TEST(SpanArchive, ReadersRefuseTypeCodesOfOtherClasses)
{
    // Each class's record after the kdSpan record of the given type code.
    struct Kind {
        // The class expected in the refusal text, which need not be the class of the object.
        const char* name;
        std::function<SerialObject*()> make;
        Bytes body;
    };
    const Kind point{"kdSpan", [] { return new kdSpan; }, Bytes()};
    const Kind line{"kdLineSpan", [] { return new kdLineSpan; }, Bytes().i32(1)};
    // Named for the line span because a tab line reads its line part first, and that is where the
    // type code is refused.
    const Kind tab{"kdLineSpan", [] { return new kdTabLineSpan; }, Bytes().i32(1).i32(2).f64(1).f64(1).f64(1)};
    const Kind arc{"kdArcSpan", [] { return new kdArcSpan; }, Bytes().i32(1).f64(0.5)};
    const Kind bezier{"kdBezierSpan", [] { return new kdBezierSpan; }, Bytes().i32(1).f64(2).f64(2).f64(3).f64(3)};
    struct Case {
        // Refers to the locals above, so they must stay alive while the table is used.
        const Kind& kind;
        int32_t type;
        bool refused;
    };
    const Case cases[] = {
        // Codes the span kinds give only to other classes.
        {point, 1, true},
        {point, 0, true},
        {point, 6, true},
        {point, 15, true},
        {line, 0, true},
        {line, 12, true},
        {line, 6, true},
        {line, 0x100, true}, // only the low 8 bits count
        {tab, 0, true},
        {tab, 6, true},
        {arc, 1, true},
        {arc, 5, true},
        {arc, 6, true},
        {arc, 7, true},
        {bezier, 0, true},
        {bezier, 1, true},
        {bezier, 5, true},
        // A class's own codes, unset and unlisted codes; a line span of the point or tab code is
        // what the tagged-stream form brings back for those spans.
        {point, 5, false},
        {point, -1, false},
        {line, 3, false},
        {line, 14, false},
        {line, 5, false},
        {line, 7, false},
        {line, 200, false},
        {tab, 7, false},
        {arc, 0, false},
        {arc, 13, false},
        {arc, 0x100, false},
        {bezier, 6, false},
        {bezier, -1, false},
    };
    // Only the low byte of a code decides: 0x100 counts as 0, which a line span refuses and an arc
    // span accepts.
    for (const Case& c : cases) {
        std::unique_ptr<SerialObject> object(c.kind.make());
        const std::string expected = c.refused ? std::string(c.kind.name) + "::Serialize - bad type code" : "";
        EXPECT_EQ(ReadInto(*object, SpanRecord(c.type).append(c.kind.body)), expected)
            << object->GetRuntimeClass()->name << " of type " << c.type;
    }
}

TEST(SpanArchive, StoredValuesAreTakenAsTheyAreExceptBezierHandles)
{
    kdTabLineSpan tab;
    // Ratios outside 0 to 1 are kept as stored, and so is the bulge of 1.5 below.
    EXPECT_EQ(ReadInto(tab, SpanRecord(kdSpan::TypeTabLine).i32(1).i32(2).f64(1.0).f64(-0.5).f64(1.5)), "");
    EXPECT_EQ(tab.GetStartRatio(), -0.5);
    EXPECT_EQ(tab.GetEndRatio(), 1.5);

    kdArcSpan arc;
    EXPECT_EQ(ReadInto(arc, SpanRecord(kdSpan::TypeArc).i32(1).f64(1.5)), "");
    EXPECT_EQ(arc.GetBulge(), 1.5);

    // A stored handle on its own end is moved off it, as every change of a handle is.
    kdBezierSpan bezier;
    // Written out in full because this case needs its own end points. The first handle lies on the
    // start (0, 0) and comes back at (0.1, 0), on the line towards the end (10, 0); the second
    // lies on neither end and stays.
    EXPECT_EQ(
        ReadInto(
            bezier,
            Bytes().i32(2).i32(kdSpan::TypeBezier).point(0, 0, 0).point(10, 0, 0).i32(1).f64(0).f64(0).f64(5).f64(5)),
        "");
    EXPECT_EQ(bezier.GetControlPoint(0), gePoint2(0.1, 0.0));
    EXPECT_EQ(bezier.GetControlPoint(1), gePoint2(5.0, 5.0));
}

TEST(SpanArchive, TruncatedRecordsFailAtTheEndOfTheStream)
{
    const std::vector<uint8_t> full = SpanRecord(kdSpan::TypeArc).i32(1).f64(0.5).data;
    // Length 3 stops inside the first 32-bit version, and the last length lacks only the final
    // byte of the bulge.
    for (const size_t length : {size_t(0), size_t(3), size_t(30), full.size() - 1}) {
        kdArcSpan arc;
        MemoryArchiveStream stream(std::vector<uint8_t>(full.begin(), full.begin() + length));
        Archive ar(stream, Archive::Load);
        try {
            arc.Serialize(ar);
            ADD_FAILURE() << "read " << length << " bytes without error";
        } catch (const ArchiveError& e) {
            // The cause is checked, and not just the throw, so that a cut record is told apart
            // from a refused one.
            EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile) << length;
        }
    }
}

} // namespace
