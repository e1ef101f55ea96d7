/*
 * Loads hand-built byte records into span, contour, carriage and distorter objects and checks
 * which version numbers are refused, and with what text. A record is built with Bytes or
 * SpanRecord, put in a memory stream and read by Serialize through a loading archive. The derived
 * spans store their base's record first, with a version for each level, so a bad number is
 * reported by the class whose part holds it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdTabLineSpan.h"
#include "geometry/tests/RecordBytes.h"

using recordbytes::Bytes;
using recordbytes::SpanRecord;

// Every stored class of the geometry refuses the record versions it does not read, with the text
// of the class whose record holds the version.
TEST(RecordVersions, EveryStoredClassRefusesItsBadVersions)
{
    struct Case {
        const char* what;
        // Builds a fresh object for its case. The lambdas below return different pointer types,
        // which std::function converts to the base pointer.
        std::function<SerialObject*()> make;
        Bytes bytes;
        const char* text;
    };
    auto span = [] { return new kdSpan; };
    auto line = [] { return new kdLineSpan; };
    auto tab = [] { return new kdTabLineSpan; };
    auto arc = [] { return new kdArcSpan; };
    auto bezier = [] { return new kdBezierSpan; };
    auto contour = [] { return new kdContour; };
    auto carriage = [] { return new kdContourCarriage; };
    auto distorter = [] { return new kdEnvelopeDistorter; };
    const char* spanWrong = "kdSpan::Serialize - wrong version";
    const char* contourWrong = "kdContour::Serialize - wrong version";
    // In "tab 3" the span part and the line's version 1 are good, and the 3 after them is the tab
    // line's own version. "line's span 1" fails earlier, in the span part, so it carries the
    // span's text.
    const Case cases[] = {
        {"span 1", span, Bytes().i32(1).i32(5), "kdSpan::Serialize - unsupported version"},
        {"span 3", span, Bytes().i32(3), spanWrong},
        {"line's span 1", line, Bytes().i32(1), "kdSpan::Serialize - unsupported version"},
        {"line 2", line, SpanRecord(1).i32(2), "kdLineSpan::Serialize - wrong version"},
        {"line 0", line, SpanRecord(1).i32(0), "kdLineSpan::Serialize - wrong version"},
        {"tab 3", tab, SpanRecord(7).i32(1).i32(3).f64(1), "kdTabLineSpan::Serialize - wrong version"},
        {"arc 2", arc, SpanRecord(0).i32(2).f64(0.5), "kdArcSpan::Serialize - wrong version"},
        {"arc 0", arc, SpanRecord(0).i32(0).f64(0.5), "kdArcSpan::Serialize - wrong version"},
        {"bezier 2", bezier, SpanRecord(6).i32(2), "kdBezierSpan::Serialize - wrong version"},
        {"bezier -1", bezier, SpanRecord(6).i32(-1), "kdBezierSpan::Serialize - wrong version"},
        {"contour 5", contour, Bytes().i32(5), contourWrong},
        {"contour 0", contour, Bytes().i32(0), contourWrong},
        {"contour -7", contour, Bytes().i32(-7), contourWrong},
        {"carriage 2", carriage, Bytes().i32(2), "kdContourCarriage::Serialize - wrong version"},
        {"carriage 0", carriage, Bytes().i32(0), "kdContourCarriage::Serialize - wrong version"},
        {"distorter 2", distorter, Bytes().i32(2), "kdEnvelopeDistorter::Serialize - wrong version"},
        {"distorter 0", distorter, Bytes().i32(0), "kdEnvelopeDistorter::Serialize - wrong version"},
    };
    for (const Case& c : cases) {
        // Owned here, so the object is freed even when Serialize throws.
        std::unique_ptr<SerialObject> object(c.make());
        MemoryArchiveStream stream(c.bytes.data);
        Archive ar(stream, Archive::Load);
        try {
            object->Serialize(ar);
            // Reached only if Serialize returns. The failure is recorded and the loop goes on to
            // the next case.
            ADD_FAILURE() << c.what << " was read";
        } catch (const SerializeError& e) {
            // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
    }
}

// Span and tab-line records below version 1 were never refused: a span reads as version 2, a tab
// line as version 1 (no ratios), and stored files may hold such records.
TEST(RecordVersions, SpanVersionsBelowOneReadAsTheyAlwaysHave)
{
    for (int32_t version : {0, -3}) {
        SCOPED_TRACE(version);
        kdLineSpan line;
        MemoryArchiveStream lineBytes(Bytes().i32(version).i32(1).point(1, 2, 3).point(4, 5, 6).i32(1).data);
        Archive lineIn(lineBytes, Archive::Load);
        line.Serialize(lineIn);
        EXPECT_EQ(line.GetStart(), gePoint3(1, 2, 3));
        EXPECT_EQ(line.GetEnd(), gePoint3(4, 5, 6));
        // The whole record must be used up, so a low version may not make the reader leave out a
        // field.
        EXPECT_EQ(lineBytes.Position(), lineBytes.Bytes().size());

        kdTabLineSpan tab;
        // The span and line parts are valid here; only the tab line's version varies, and the
        // record ends after the height.
        MemoryArchiveStream tabBytes(SpanRecord(7).i32(1).i32(version).f64(2.5).data);
        Archive tabIn(tabBytes, Archive::Load);
        tab.Serialize(tabIn);
        EXPECT_EQ(tab.GetHeight(), 2.5);
        EXPECT_EQ(tab.GetStartRatio(), 1.0);
        EXPECT_EQ(tab.GetEndRatio(), 1.0);
        EXPECT_EQ(tabBytes.Position(), tabBytes.Bytes().size());
    }
}
