#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"

namespace {

// Little-endian bytes, built field by field as the records lay them out.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& f64(double v) { return raw(&v, 8); }
    Bytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    Bytes& ascii(const char* text) { return raw(text, std::strlen(text)); }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
};

Bytes SpanRecord(int32_t type) { return std::move(Bytes().i32(2).i32(type).point(1, 2, 3).point(4, 5, 6)); }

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
        return e.what();
    }
    if (consumed)
        *consumed = stream.Position();
    return "";
}

const gePoint3 kStart(1, 2, 3), kEnd(4, 5, 6);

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
    const kdArcSpan arc(kStart, kEnd, 0.75, 12);
    const kdBezierSpan bezier(kStart, kEnd, gePoint2(7, 8), gePoint2(9, 10));
    const kdLineSpan line(kStart, kEnd, 3);
    const kdSpan point(kStart);
    const kdSpan* spans[] = {&point, &line, &tab, &arc, &bezier};

    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        for (const kdSpan* span : spans)
            ar.WriteObject(span);
    }
    // The first record names its class with schema 1.
    EXPECT_EQ(std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + 12),
              Bytes().u16(0xFFFF).u16(1).u16(6).ascii("kdSpan").data);

    Archive ar(stream, Archive::Load);
    for (const kdSpan* span : spans) {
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
    EXPECT_EQ(stream.Position(), stream.Bytes().size());
}

TEST(SpanArchive, VersionErrorsThrowTheClassText)
{
    struct Case {
        const char* what;
        std::function<SerialObject*()> make;
        Bytes bytes;
        const char* text;
    };
    auto line = [] { return new kdLineSpan; };
    const Case cases[] = {
        {"span 1", [] { return new kdSpan; }, Bytes().i32(1).i32(kdSpan::TypePoint),
         "kdSpan::Serialize - unsupported version"},
        {"span 3", [] { return new kdSpan; }, Bytes().i32(3), "kdSpan::Serialize - wrong version"},
        {"line 2", line, SpanRecord(kdSpan::TypeLine).i32(2), "kdLineSpan::Serialize - wrong version"},
        {"line 0", line, SpanRecord(kdSpan::TypeLine).i32(0), "kdLineSpan::Serialize - wrong version"},
        {"line's span 1", line, Bytes().i32(1), "kdSpan::Serialize - unsupported version"},
        {"tab 3", [] { return new kdTabLineSpan; }, SpanRecord(kdSpan::TypeTabLine).i32(1).i32(3).f64(1),
         "kdTabLineSpan::Serialize - wrong version"},
        {"arc 2", [] { return new kdArcSpan; }, SpanRecord(kdSpan::TypeArc).i32(2).f64(0.5),
         "kdArcSpan::Serialize - wrong version"},
        {"bezier 2", [] { return new kdBezierSpan; }, SpanRecord(kdSpan::TypeBezier).i32(2),
         "kdBezierSpan::Serialize - wrong version"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SerialObject> object(c.make());
        EXPECT_EQ(ReadInto(*object, c.bytes), c.text) << c.what;
    }
}

TEST(SpanArchive, OlderAndOddVersionsThatStillRead)
{
    // Versions below 1 read as version 2.
    for (const int32_t version : {0, -3}) {
        kdSpan span;
        EXPECT_EQ(ReadInto(span, Bytes().i32(version).i32(kdSpan::TypePoint).point(1, 2, 3).point(1, 2, 3)), "")
            << version;
        EXPECT_EQ(span.GetType(), kdSpan::TypePoint);
        EXPECT_EQ(span.GetEnd(), kStart);
    }

    // A version 1 tab line has a height and no ratios.
    kdTabLineSpan tab;
    tab.SetRatios(0.0, 0.0);
    size_t consumed = 0;
    const Bytes oldTab = SpanRecord(kdSpan::TypeTabLine).i32(1).i32(1).f64(4.0);
    EXPECT_EQ(ReadInto(tab, oldTab, &consumed), "");
    EXPECT_EQ(consumed, oldTab.data.size());
    EXPECT_EQ(tab.GetHeight(), 4.0);
    EXPECT_EQ(tab.GetStartRatio(), 1.0);
    EXPECT_EQ(tab.GetEndRatio(), 1.0);
}

TEST(SpanArchive, StoredValuesAreTakenAsTheyAreExceptBezierHandles)
{
    kdTabLineSpan tab;
    EXPECT_EQ(ReadInto(tab, SpanRecord(kdSpan::TypeTabLine).i32(1).i32(2).f64(1.0).f64(-0.5).f64(1.5)), "");
    EXPECT_EQ(tab.GetStartRatio(), -0.5);
    EXPECT_EQ(tab.GetEndRatio(), 1.5);

    kdArcSpan arc;
    EXPECT_EQ(ReadInto(arc, SpanRecord(kdSpan::TypeArc).i32(1).f64(1.5)), "");
    EXPECT_EQ(arc.GetBulge(), 1.5);

    // A stored handle on its own end is moved off it, as every change of a handle is.
    kdBezierSpan bezier;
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
    for (const size_t length : {size_t(0), size_t(3), size_t(30), full.size() - 1}) {
        kdArcSpan arc;
        MemoryArchiveStream stream(std::vector<uint8_t>(full.begin(), full.begin() + length));
        Archive ar(stream, Archive::Load);
        try {
            arc.Serialize(ar);
            ADD_FAILURE() << "read " << length << " bytes without error";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile) << length;
        }
    }
}

} // namespace
