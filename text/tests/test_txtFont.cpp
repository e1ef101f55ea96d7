// TrueType fonts against DejaVu Sans (fonts-dejavu-core), the native outline conversion, the
// description texts and the kerning table's stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "text/tests/TextFixtures.h"
#include "text/txtChar.h"
#include "text/txtNativeOutline.h"
#include "text/txtOutlines.h"
#include "text/txtTtfFont.h"

namespace {

using text_test::DejaVu;

TEST(TrueTypeFont, DejaVuSansHasTheMeasuredMetricsAndDescription)
{
    auto font = DejaVu();
    ASSERT_FALSE(font->HasFailed());
    EXPECT_EQ(font->GetSize(), 1.0);
    EXPECT_EQ(font->GetDesignHeight(), 1493.0);
    // The scale is the size divided by the design height, and the metrics are in the same
    // proportion: 1901 / 1493 is written as 1.273275 and 483 / 1493 as 0.323510 in the description
    // below.
    EXPECT_DOUBLE_EQ(font->GetScale(), 1.0 / 1493.0);
    EXPECT_DOUBLE_EQ(font->GetAscent(), 1901.0 / 1493.0);
    EXPECT_DOUBLE_EQ(font->GetDescent(), 483.0 / 1493.0);
    EXPECT_EQ(font->GetLogFont().height, -2048);
    EXPECT_EQ(Utf16ToUtf8(font->GetDescription()),
              "3,0,DejaVu Sans,1.0000,0.000670,1.273275,0.323510,1493.000000,1.0000,0,400,0,1,-2048,0,0,0,400,0,0,0,"
              "1,0,0,4,0");
}

TEST(TrueTypeFont, DescriptionsAreWrittenAndReadInTheCLocale)
{
    auto font = text_test::DejaVu();
    const std::u16string expected = font->GetDescription();
    // Leaving size 1 here makes the later SetSize(1.0) a real change, so the description has to be
    // composed while the comma locale is active instead of being the text from before.
    font->SetSize(2.5); // made again below, under the comma locale
    // A failed setlocale leaves the current locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    font->SetSize(1.0);
    const std::u16string described = font->GetDescription();
    double size = 0, ascent = 0, descent = 0;
    // A parser that followed the locale would stop at the point and read 2.5000 as 2.
    const bool parsed = txtFont::ParseDescription(u"3,0,F,2.5000,0.1,1.25,0.5", &size, &ascent, &descent);
    // The C locale is back before the first expectation, so a failure neither leaves the comma
    // locale to later tests nor prints its numbers in it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(described, expected);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(size, 2.5);
    EXPECT_EQ(ascent, 1.25);
}

TEST(TrueTypeFont, TheFontListOffersTrueTypeFacesOnlyEachOnce)
{
    const std::vector<std::string> names = txtTtfFont::ListFaceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
    // Strictly less, not less or equal: neighbours that differ in case alone compare as 0 and
    // fail, so one check covers both the sorting and the absence of duplicates.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(CompareNoCase(names[i - 1], names[i]), 0) << names[i];
    // Every face offered makes text.
    for (const std::string& name : names)
        EXPECT_FALSE(txtTtfFont(txtLogFont::ForFace(name, false, false)).HasFailed()) << name;
}

TEST(TrueTypeFont, AFaceFontconfigSubstitutesFails)
{
    // Fontconfig answers an unknown name with the nearest face it has. The font must notice that
    // this is not the face asked for, report failure and make no characters.
    txtTtfFont font(txtLogFont::ForFace("NoSuchFace", false, false));
    EXPECT_TRUE(font.HasFailed());
    EXPECT_FALSE(font.CreateChar('A', nullptr));
}

TEST(TrueTypeFont, SetSizeRefusesNegativeSizesAndAcceptsZero)
{
    auto font = DejaVu();
    // A refused size leaves both the size and the scale as they were.
    EXPECT_FALSE(font->SetSize(-1.0));
    EXPECT_EQ(font->GetSize(), 1.0);
    EXPECT_DOUBLE_EQ(font->GetScale(), 1.0 / 1493.0);
    EXPECT_TRUE(font->SetSize(0.0));
    EXPECT_EQ(font->GetScale(), 0.0);
    // Coming back from 0 works because the scale is found afresh from the design height: 10 / 1493
    // is about 0.006698. Rescaling the previous scale would stay at 0.
    EXPECT_TRUE(font->SetSize(10.0));
    EXPECT_DOUBLE_EQ(font->GetScale(), 10.0 / 1493.0);
    EXPECT_EQ(Utf16ToUtf8(font->GetDescription()).substr(0, 30), "3,0,DejaVu Sans,10.0000,0.0066");
}

TEST(TrueTypeFont, OnlySpacesMayDrawNothing)
{
    auto font = DejaVu();
    auto space = font->CreateChar(32, nullptr);
    ASSERT_TRUE(space);
    // A space has an outline object that is empty, not a null one, so its width is 0 while its
    // advance still moves the text on by 651 / 1493, about 0.436.
    ASSERT_TRUE(space->GetOutline());
    EXPECT_TRUE(space->GetOutline()->IsEmpty());
    EXPECT_DOUBLE_EQ(space->GetAdvance(), 651.0 / 1493.0);
    EXPECT_EQ(space->GetGlyphWidth(), 0.0);
    // The no-break space draws nothing either, but is no space to the text.
    EXPECT_FALSE(font->CreateChar(0xA0, nullptr));
}

TEST(TrueTypeFont, GlyphsComeCentredAtSizeWithTheirAdvance)
{
    auto font = DejaVu();
    auto h = font->CreateChar('H', nullptr);
    ASSERT_TRUE(h);
    const geBox2 box = h->GetOutlineBox();
    EXPECT_NEAR(box.height(), 1.0, 1e-12); // the capital height is the size
    EXPECT_NEAR(box.min.y, 0.0, 1e-12);
    // Centring is horizontal: the left and right edges are equally far from x = 0, while the foot
    // of the letter stays on y = 0. The distance moved is kept as the centre offset, positive for
    // H because its box lay to the right of the origin.
    EXPECT_NEAR(box.min.x + box.max.x, 0.0, 1e-9);
    EXPECT_NEAR(h->GetGlyphWidth(), box.width(), 1e-12);
    EXPECT_DOUBLE_EQ(h->GetAdvance(), 1540.0 / 1493.0);
    EXPECT_GT(h->GetCentreOffset(), 0.0);
}

TEST(TrueTypeFont, EveryGlyphIsCentredOnItsPolygonBox)
{
    // The centring skips the curves that cannot widen the box: the box of the whole polygon at
    // 0.001 is the oracle.
    auto font = DejaVu();
    font->SetSize(7.0);
    // The range runs from 33 to 591, and at size 7 the scale is no round number, so rounding
    // differences between the two ways of finding the box would show in the exact comparisons.
    for (int32_t code = 33; code < 0x250; ++code) {
        std::vector<uint8_t> buffer;
        int32_t advance = 0;
        ASSERT_TRUE(font->GetNativeOutline(code, buffer, advance));
        auto outline = txtNativeOutline::Convert(buffer.data(), buffer.size());
        ASSERT_TRUE(outline) << code;
        if (outline->IsEmpty())
            continue;
        outline->Transform2D(geMatrix3::scaling({font->GetScale(), font->GetScale()}));
        // The box has to be taken before the outline is moved into the character, which centres it
        // and leaves the local pointer null.
        const geBox2 box = txt::PolygonBox(*outline, 0.001, nullptr);
        txtChar c(code, u"", std::move(outline), 1.0);
        EXPECT_EQ(c.GetGlyphWidth(), box.width()) << code;
        EXPECT_EQ(c.GetCentreOffset(), (box.min.x + box.max.x) / 2) << code;
    }
}

// Bit for bit: the same contours, spans of the same classes and codes, the same points.
void ExpectSameOutline(const kdContourGroup& expected, const kdContourGroup& actual, const std::string& what)
{
    // Comparing the bits is stricter than ==: it tells 0.0 from -0.0, and it accepts a NaN with
    // the same bits, which == would reject.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    const auto samePoint = [&](const gePoint3& a, const gePoint3& b) {
        return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
    };
    // The counts are asserted before the two lists are walked side by side, since the second
    // iterator has no end check of its own. A failed ASSERT leaves this helper but not the test
    // that called it.
    ASSERT_EQ(expected.GetCount(), actual.GetCount()) << what;
    auto e = expected.GetContourList().begin();
    for (const kdContour* a : actual.GetContourList()) {
        const kdContour* b = *e++;
        ASSERT_EQ(b->GetSpanCount(), a->GetSpanCount()) << what;
        EXPECT_EQ(b->GetTolerance(), a->GetTolerance()) << what;
        EXPECT_EQ(b->GetId(), a->GetId()) << what;
        auto t = b->GetSpanList().begin();
        int index = 0;
        for (const kdSpan* s : a->GetSpanList()) {
            const kdSpan* r = *t++;
            const std::string at = what + ", span " + std::to_string(index++);
            // Through the dereferenced pointers typeid gives the dynamic class, so a line and a
            // Bezier with equal ends are still told apart.
            ASSERT_EQ(typeid(*r), typeid(*s)) << at;
            EXPECT_EQ(r->GetTypeCode(), s->GetTypeCode()) << at;
            EXPECT_TRUE(samePoint(r->GetStart(), s->GetStart()) && samePoint(r->GetEnd(), s->GetEnd())) << at;
            // Fatal for the same reason as the other counts: the loop below indexes the controls
            // of both spans by the expected span's count.
            ASSERT_EQ(r->GetControlPointCount(), s->GetControlPointCount()) << at;
            for (int k = 0; k < r->GetControlPointCount(); ++k)
                EXPECT_TRUE(same(r->GetControlPoint(k).x, s->GetControlPoint(k).x) &&
                            same(r->GetControlPoint(k).y, s->GetControlPoint(k).y))
                    << at << ", control " << k;
        }
    }
}

// The character as the plain steps make it: the native outline converted in font units, scaled
// about the origin, then centred by the character.
std::unique_ptr<txtChar> CharByPlainSteps(txtTtfFont& font, int32_t code)
{
    std::vector<uint8_t> buffer;
    int32_t advance = 0;
    if (!font.GetNativeOutline(code, buffer, advance))
        return nullptr;
    auto outline = txtNativeOutline::Convert(buffer.data(), buffer.size());
    // An empty outline is a character for the two space codes alone. For other codes it yields
    // null, as CreateChar does, so the caller can compare the two results for null as well as for
    // content.
    if (!outline || (outline->IsEmpty() && code != txtChar::Space && code != txtChar::IdeographicSpace))
        return nullptr;
    // Scaling comes before the character is built, because its constructor centres what it is
    // given and records offset and width in the final units.
    outline->Transform2D(geMatrix3::scaling({font.GetScale(), font.GetScale()}));
    return std::make_unique<txtChar>(code, font.GetDescription(), std::move(outline), advance * font.GetScale());
}

TEST(TrueTypeFont, CharactersAreTheirOutlinesConvertedScaledAndCentredBitForBit)
{
    // Sizes from the ordinary to those where points of a glyph come closer than the contours'
    // same-point distances, and 0, where every point is the origin.
    auto font = DejaVu();
    // Beside the run from 32 to 591 these add the ideographic space, which may be empty, the
    // replacement character, and 0x10000, the first code that does not fit in 16 bits.
    std::vector<int32_t> codes = {0x263A, 0x3000, 0xFFFD, 0x10000};
    for (int32_t code = 32; code < 0x250; ++code)
        codes.push_back(code);
    for (double size : {10.0, 1.0, 0.0254, 1e-6, 1e-9, 1e-14, 0.0, 3e4, 1e12}) {
        ASSERT_TRUE(font->SetSize(size));
        for (int32_t code : codes) {
            const std::string what = "size " + std::to_string(size) + ", code " + std::to_string(code);
            auto expected = CharByPlainSteps(*font, code);
            auto actual = font->CreateChar(code, nullptr);
            // Both ways must agree on which codes make no character at all. Only then is a null
            // skipped, so the comparisons below have two characters to read.
            ASSERT_EQ(expected != nullptr, actual != nullptr) << what;
            if (!expected)
                continue;
            EXPECT_EQ(expected->GetCentreOffset(), actual->GetCentreOffset()) << what;
            EXPECT_EQ(expected->GetGlyphWidth(), actual->GetGlyphWidth()) << what;
            EXPECT_EQ(expected->GetAdvance(), actual->GetAdvance()) << what;
            EXPECT_EQ(expected->GetFontDescription(), actual->GetFontDescription()) << what;
            ExpectSameOutline(*expected->GetOutline(), *actual->GetOutline(), what);
        }
    }
}

// The native records of a glyph: the kinds of curve records it holds.
std::vector<uint16_t> CurveKinds(const std::vector<uint8_t>& b)
{
    std::vector<uint16_t> kinds;
    size_t pos = 0;
    while (pos + 16 <= b.size()) {
        // The fields are little-endian. The top byte is widened to unsigned before the shift,
        // because as an int a value of 128 or more would be shifted into the sign bit.
        const uint32_t size = b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | uint32_t(b[pos + 3]) << 24;
        // Curve records follow the 16-byte polygon header, each with a kind and a point count of
        // two bytes apiece and then 8 bytes per point. A polygon with one record of two points
        // takes 16 + 4 + 16 = 36 bytes.
        for (size_t p = pos + 16; p + 4 <= pos + size;) {
            const uint16_t kind = static_cast<uint16_t>(b[p] | b[p + 1] << 8);
            const uint16_t count = static_cast<uint16_t>(b[p + 2] | b[p + 3] << 8);
            kinds.push_back(kind);
            p += 4 + 8 * size_t(count);
        }
        // The stored size includes the header, so adding it to the start of this polygon gives the
        // start of the next. The walk relies on a well-formed buffer.
        pos += size;
    }
    return kinds;
}

int SpansOfType(const kdContourGroup& group, int type)
{
    int n = 0;
    for (const kdContour* c : group.GetContourList())
        for (const kdSpan* s : c->GetSpanList())
            n += s->GetType() == type;
    return n;
}

TEST(TrueTypeFont, QuadraticGlyphsGiveSplineRecordsAndLineGlyphsLineRecords)
{
    auto font = DejaVu();
    std::vector<uint8_t> buffer;
    int32_t advance = 0;
    ASSERT_TRUE(font->GetNativeOutline('1', buffer, advance));
    // The figure 1 is drawn with straight strokes, so no spline record may appear, nor any Bezier
    // after the conversion.
    for (uint16_t kind : CurveKinds(buffer))
        EXPECT_EQ(kind, txtNativeOutline::Line);
    auto one = txtNativeOutline::Convert(buffer.data(), buffer.size());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetCount(), 1);
    EXPECT_EQ(SpansOfType(*one, kdSpan::TypeBezier), 0);

    // The buffer still holds the figure 1 at this point. Finding two contours below, the outer and
    // inner rings of the O, shows that its contents are replaced and not added to.
    ASSERT_TRUE(font->GetNativeOutline('O', buffer, advance));
    const auto kinds = CurveKinds(buffer);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), txtNativeOutline::QuadraticSpline), kinds.end());
    auto o = txtNativeOutline::Convert(buffer.data(), buffer.size());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetCount(), 2);
    EXPECT_GT(SpansOfType(*o, kdSpan::TypeBezier), 4);
    for (const kdContour* c : o->GetContourList())
        EXPECT_TRUE(c->IsClosed());
}

TEST(TrueTypeFont, KerningGoesToThePreviousCharacterOfTheSameDescription)
{
    auto font = DejaVu();
    auto a = font->CreateChar('A', nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetSpacing(), 0.0); // the first character gets none
    // The kerning of a pair is written to the earlier character, since the gap after A is known
    // once V follows it. That is why a, not v, is examined.
    auto v = font->CreateChar('V', a.get());
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(a->GetSpacing(), -131.0 / 1493.0);

    // Another size is another description: no kerning across it.
    auto other = DejaVu();
    other->SetSize(2.0);
    auto a2 = font->CreateChar('A', nullptr);
    // The characters carry the descriptions of their fonts, and these differ in the size field, so
    // the A keeps a spacing of 0.
    auto v2 = other->CreateChar('V', a2.get());
    EXPECT_EQ(a2->GetSpacing(), 0.0);

    // The kerning follows the size, as the outlines do.
    auto a3 = other->CreateChar('A', nullptr);
    // The new V is dropped at once; what matters is the spacing left in a3. At size 2 the pair's
    // -131 units become -262 / 1493.
    other->CreateChar('V', a3.get());
    EXPECT_DOUBLE_EQ(a3->GetSpacing(), -262.0 / 1493.0);
}

// A hand-built native buffer: one polygon from (0, 0) with the given curve records.
struct Record {
    // The numeric kinds in the cases below are 1 for lines, 2 for quadratic splines and 3 for
    // cubic ones.
    uint16_t kind;
    std::vector<std::pair<double, double>> points;
};
std::vector<uint8_t> Native(const std::vector<Record>& records, uint32_t type = txtNativeOutline::PolygonType)
{
    txtNativeOutline::Writer w;
    w.BeginPolygon(0, 0);
    for (const Record& r : records) {
        w.BeginCurve(r.kind);
        // Coordinates are stored as 16.16 fixed point, so 10 becomes 655360. The cast drops
        // anything finer than 1 / 65536.
        for (auto [x, y] : r.points)
            w.AddPoint(static_cast<int32_t>(x * 65536), static_cast<int32_t>(y * 65536));
    }
    w.EndPolygon();
    std::vector<uint8_t> bytes = w.Bytes();
    // The header type follows the four size bytes, and its low byte is overwritten after the
    // polygon is finished. This gives a foreign type in an otherwise valid buffer, for types below
    // 256.
    bytes[4] = static_cast<uint8_t>(type);
    return bytes;
}

TEST(NativeOutline, QuadraticRecordsBecomeCubicsThroughTheirImpliedMidpoints)
{
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::vector<std::array<gePoint2, 3>> beziers; // end, first and second control
    };
    // A quadratic with control c equals the cubic whose controls lie two thirds of the way from
    // either end to c. From (0, 0) through (3, 6) to (6, 0) they are (2, 4) and (4, 4).
    const gePoint2 p{0, 0}, c{3, 6}, e{6, 0};
    const std::vector<Case> cases = {
        {"two points: one Bezier to the second",
         {{2, {{3, 6}, {6, 0}}}},
         {{e, p + (c - p) * (2.0 / 3.0), c + (e - c) / 3.0}}},
        {"three points: two Beziers joined at the midpoint of the first two",
         {{2, {{2, 4}, {6, 4}, {8, 0}}}},
         {{gePoint2{4, 4}, gePoint2{4.0 / 3, 8.0 / 3}, gePoint2{8.0 / 3, 4}},
          {gePoint2{8, 0}, gePoint2{4 + 4.0 / 3, 4}, gePoint2{6 + 2.0 / 3, 8.0 / 3}}}},
    };
    for (const Case& k : cases) {
        const auto bytes = Native(k.records);
        auto group = txtNativeOutline::Convert(bytes.data(), bytes.size());
        ASSERT_TRUE(group) << k.what;
        ASSERT_EQ(group->GetCount(), 1);
        const kdContour& contour = *group->FirstContour();
        // The records end away from the start at (0, 0), so the conversion adds a line back to it:
        // two Beziers make three spans.
        ASSERT_EQ(contour.GetSpanCount(), static_cast<int>(k.beziers.size()) + 1) << k.what; // and the closing line
        for (size_t i = 0; i < k.beziers.size(); ++i) {
            const kdSpan* span = contour.GetSpan(static_cast<int>(i));
            ASSERT_EQ(span->GetType(), kdSpan::TypeBezier) << k.what;
            EXPECT_NEAR(span->GetEnd().x, k.beziers[i][0].x, 1e-12) << k.what << i;
            EXPECT_NEAR(span->GetEnd().y, k.beziers[i][0].y, 1e-12) << k.what << i;
            for (int j = 0; j < 2; ++j) {
                // Entry 0 of the expected triple is the end point, so control j is found at j + 1.
                EXPECT_NEAR(span->GetControlPoint(j).x, k.beziers[i][j + 1].x, 1e-12) << k.what << i << j;
                EXPECT_NEAR(span->GetControlPoint(j).y, k.beziers[i][j + 1].y, 1e-12) << k.what << i << j;
            }
        }
        EXPECT_EQ(contour.GetSpan(contour.GetSpanCount() - 1)->GetType(), kdSpan::TypeLine) << k.what;
    }
}

TEST(NativeOutline, OutlinesMadeAtAScaleAreTheConvertedOnesScaledAndCentred)
{
    // Records off the whole-unit grid, with repeated points, a control on its end, and a polygon
    // of no record, at scales about the one where the grid step comes near the same-point distances.
    const double step = 1.0 / 65536;
    struct Case {
        const char* what;
        std::vector<Record> records;
    };
    const std::vector<Case> cases = {
        {"lines and a spline on the whole grid", {{1, {{10, 0}, {10, 10}}}, {2, {{5, 15}, {0, 10}, {-2, 4}}}}},
        {"off the grid", {{1, {{10 + step, 0}, {10, 10 - 3 * step}}}, {2, {{5 + step, 15}, {0, 10 + step}}}}},
        {"a repeated point", {{1, {{10, 0}, {10, 0}, {10, 10}}}}},
        {"a control on its end", {{1, {{10, 0}}}, {2, {{10, 0}, {10, 10}}}}},
        {"a spline back to its start", {{2, {{4, 4}, {0, 0}}}, {1, {{3, 0}}}}},
        // The width then comes from the curves, not from the ends alone.
        {"controls beyond the ends on either side", {{1, {{10, 0}}}, {2, {{14, 5}, {10, 10}}}, {2, {{-3, 5}, {0, 0}}}}},
        {"a control beyond the ends on one side", {{1, {{10, 0}}}, {2, {{10 + step, 5}, {10, 10}}}}},
        {"no records", {}},
    };
    for (const Case& k : cases) {
        const auto bytes = Native(k.records);
        // At 6.6e-2 a grid step shrinks to about 1.007e-6 and at 6.5e-2 to about 0.992e-6, so
        // these two scales fall on either side of 1e-6. The last ones take the points to a single
        // spot and to enormous distances.
        for (double scale : {1.0, 10.0 / 1493, 1e-3, 6.6e-2, 6.5e-2, 1e-6, 1e-11, 0.0, 1e90}) {
            const std::string what = std::string(k.what) + " at " + std::to_string(scale);
            auto expected = txtNativeOutline::Convert(bytes.data(), bytes.size());
            txtNativeOutline::CentredOutline outline;
            // The direct route has to refuse exactly the buffers that the plain conversion
            // refuses, so its result is compared with the oracle before either outline is used.
            ASSERT_EQ(expected != nullptr, txtNativeOutline::ConvertCentred(bytes.data(), bytes.size(), scale, outline))
                << what;
            if (!expected)
                continue;
            expected->Transform2D(geMatrix3::scaling({scale, scale}));
            // The oracle is built in the plain order: convert, scale, then let the character's
            // constructor do the centring.
            txtChar centred(65, u"", std::move(expected), 1.0);
            // With the flag set, the group is already centred and its offset and width are filled
            // in, so it is compared as it stands. Otherwise centring is left to the character, and
            // handing the group to one must lead to the same outline.
            if (outline.centred) {
                EXPECT_EQ(outline.centreOffset, centred.GetCentreOffset()) << what;
                EXPECT_EQ(outline.glyphWidth, centred.GetGlyphWidth()) << what;
                ExpectSameOutline(*centred.GetOutline(), *outline.group, what);
            } else {
                txtChar made(65, u"", std::move(outline.group), 1.0);
                EXPECT_EQ(made.GetCentreOffset(), centred.GetCentreOffset()) << what;
                ExpectSameOutline(*centred.GetOutline(), *made.GetOutline(), what);
            }
        }
    }
}

TEST(NativeOutline, DamagedOrForeignRecordsFailTheGlyph)
{
    const auto good = Native({{1, {{1, 0}, {1, 1}}}});
    auto group = txtNativeOutline::Convert(good.data(), good.size());
    ASSERT_TRUE(group);
    // Two lines from the record and the closing one back to (0, 0).
    EXPECT_EQ(group->FirstContour()->GetSpanCount(), 3);
    EXPECT_TRUE(txtNativeOutline::Convert(nullptr, 0)); // nothing to draw is no failure

    // Three points make this buffer 8 bytes longer than the one with two, 44 against 36. Passing
    // the full length makes the kind the reason for refusal, not a truncated record. The temporary
    // vector lives until the call is over.
    EXPECT_FALSE(txtNativeOutline::Convert(Native({{3, {{1, 0}, {1, 1}, {0, 1}}}}).data(), good.size() + 8))
        << "cubic records";
    const auto foreign = Native({{1, {{1, 0}, {1, 1}}}}, 25);
    EXPECT_FALSE(txtNativeOutline::Convert(foreign.data(), foreign.size())) << "header type 25";
    // A quadratic needs at least a control and an end point, so one point cannot form a curve.
    const auto single = Native({{2, {{1, 0}}}});
    EXPECT_FALSE(txtNativeOutline::Convert(single.data(), single.size())) << "a one-point spline";
    // Starts at 1 because a length of 0 counts as nothing to draw and succeeds. All lengths from
    // there to one byte short of the whole must fail.
    for (size_t cut = 1; cut < good.size(); ++cut)
        EXPECT_FALSE(txtNativeOutline::Convert(good.data(), cut)) << "cut at " << cut;
}

TEST(NativeOutline, ASplineRecordOfNoPointsAddsNothing)
{
    // The record ends the buffer, or comes before the next; either way the outline is the one
    // without it, and nothing past the record is read as its points.
    const std::vector<std::pair<const char*, std::vector<Record>>> cases = {
        {"at the end", {{1, {{4, 0}, {4, 4}}}, {2, {}}}},
        {"before a line record", {{2, {}}, {1, {{4, 0}, {4, 4}}}}},
    };
    // The reference has the line record alone. An empty spline record must be passed over, unlike
    // one with a single point, which fails the glyph.
    const auto plain = Native({{1, {{4, 0}, {4, 4}}}});
    auto expected = txtNativeOutline::Convert(plain.data(), plain.size());
    ASSERT_TRUE(expected);
    for (const auto& [what, records] : cases) {
        // Copied to a buffer of its own length, so that a read past it is a read past the block.
        const auto bytes = Native(records);
        const auto copy = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), copy.get());
        auto group = txtNativeOutline::Convert(copy.get(), bytes.size());
        ASSERT_TRUE(group) << what;
        ExpectSameOutline(*expected, *group, what);
    }
}

TEST(NativeOutline, RecordsHandedToTheParserConvertAsTheirBytesDo)
{
    // What a font walking its glyph hands over, and what the parser refuses that no byte form has.
    const auto bytes = Native({{1, {{10, 0}, {10, 10}}}, {2, {{5, 15}, {0, 10}, {-2, 4}}}});
    txtNativeOutline::Parser parser;
    // The polygon is left open on purpose, and the callers end it. The refusal of an open polygon
    // is not lasting: the same records convert once EndPolygon has been called, with no second
    // feed.
    const auto feed = [&parser] {
        parser.Clear();
        parser.BeginPolygon(0, 0);
        parser.BeginCurve(txtNativeOutline::Line);
        parser.AddPoint(10 << 16, 0);
        parser.AddPoint(10 << 16, 10 << 16);
        parser.BeginCurve(txtNativeOutline::QuadraticSpline);
        parser.AddPoint(5 << 16, 15 << 16);
        parser.AddPoint(0, 10 << 16);
        parser.AddPoint(-2 * 65536, 4 << 16);
    };
    feed();
    EXPECT_FALSE(parser.Convert()) << "a polygon left open";
    parser.EndPolygon();
    auto expected = txtNativeOutline::Convert(bytes.data(), bytes.size());
    auto group = parser.Convert();
    ASSERT_TRUE(expected && group);
    ExpectSameOutline(*expected, *group, "parsed");
    // The same segments handed over whole, the spline's implied midpoint found by the caller.
    txtNativeOutline::Parser segments;
    segments.BeginPolygon(0, 0);
    segments.LineTo(10 << 16, 0);
    segments.LineTo(10 << 16, 10 << 16);
    // The implied point between the controls (5, 15) and (0, 10) is (2.5, 12.5), written here in
    // fixed point. The next segment starts there and ends at (-2, 4).
    segments.QuadraticTo(5 << 16, 15 << 16, (5 << 16) / 2, (25 << 16) / 2);
    segments.QuadraticTo(0, 10 << 16, -2 * 65536, 4 << 16);
    segments.EndPolygon();
    auto fromSegments = segments.Convert();
    ASSERT_TRUE(fromSegments);
    ExpectSameOutline(*expected, *fromSegments, "handed over as segments");
    for (double scale : {1.0, 10.0 / 1493, 1e-11}) {
        txtNativeOutline::CentredOutline fromBytes, parsed;
        ASSERT_TRUE(txtNativeOutline::ConvertCentred(bytes.data(), bytes.size(), scale, fromBytes));
        // The parser is converted repeatedly from one feed, so converting must leave its records
        // in place.
        ASSERT_TRUE(parser.ConvertCentred(scale, parsed));
        EXPECT_EQ(fromBytes.centred, parsed.centred);
        EXPECT_EQ(fromBytes.centreOffset, parsed.centreOffset);
        ExpectSameOutline(*fromBytes.group, *parsed.group, "centred at " + std::to_string(scale));
    }

    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"a point outside a curve", [&] { parser.BeginPolygon(0, 0), parser.AddPoint(1, 1); }},
        {"a curve outside a polygon", [&] { parser.BeginCurve(txtNativeOutline::Line), parser.AddPoint(1, 1); }},
        {"a cubic curve", [&] { parser.BeginPolygon(0, 0), parser.BeginCurve(txtNativeOutline::CubicSpline); }},
        {"a one-point spline",
         [&] {
             parser.BeginPolygon(0, 0), parser.BeginCurve(txtNativeOutline::QuadraticSpline), parser.AddPoint(1, 1);
         }},
        {"a segment outside a polygon", [&] { parser.LineTo(1, 1); }},
        {"a segment inside a curve record",
         [&] { parser.BeginPolygon(0, 0), parser.BeginCurve(txtNativeOutline::Line), parser.QuadraticTo(1, 1, 2, 0); }},
    };
    for (const auto& [what, records] : refused) {
        // Failure stays with the parser until it is cleared. Without this, every case after the
        // first would pass because of the one before it.
        parser.Clear();
        records();
        // Ending the polygon rules out openness as the cause where a case began one. It is also
        // where a one-point spline can be judged, since until then another point might follow.
        parser.EndPolygon();
        EXPECT_TRUE(parser.HasFailed()) << what;
        EXPECT_FALSE(parser.Convert()) << what;
        txtNativeOutline::CentredOutline outline;
        EXPECT_FALSE(parser.ConvertCentred(1.0, outline)) << what;
    }
    // Cleared, it parses afresh.
    feed();
    parser.EndPolygon();
    EXPECT_TRUE(parser.Convert());
}

TEST(FontDescription, ParsesSizeAndMetricsAndRefusesNewerVersions)
{
    struct Case {
        const char* text;
        bool parses;
        double size, ascent, descent;
    };
    // Size, ascent and descent are the fourth, sixth and seventh fields. Fields that are absent or
    // unreadable give 0 without spoiling the later ones: after the x, 0.25 is still read as the
    // descent.
    const Case cases[] = {
        {"3,0,DejaVu Sans,2.5000,0.001675,3.183,0.8087,1493.000000,1.0000,0,400,0,1,-2048", true, 2.5, 3.183, 0.8087},
        {"4,0,DejaVu Sans,2.5000,0.001675,3.183,0.8087", false, 0, 0, 0},
        {"3,0,Face,7", true, 7, 0, 0},
        {"2,1,Face,1.5,0.1,x,0.25", true, 1.5, 0, 0.25},
        {"", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the zeros expected for missing fields are really written and
        // not just left over.
        double size = -1, ascent = -1, descent = -1;
        EXPECT_EQ(txtFont::ParseDescription(Utf8ToUtf16(c.text), &size, &ascent, &descent), c.parses) << c.text;
        if (!c.parses)
            continue;
        EXPECT_EQ(size, c.size) << c.text;
        EXPECT_EQ(ascent, c.ascent) << c.text;
        EXPECT_EQ(descent, c.descent) << c.text;
    }
}

template <class F> std::string ErrorOf(F read)
{
    // A read that throws nothing yields the empty string, which matches none of the expected
    // messages, so a missing exception fails the comparison too.
    try {
        read();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(KerningPairs, LookUpsGiveTheFirstPairOfTheCodesInTableOrder)
{
    // DejaVu's pairs, then the same again reversed after them (never found: the first wins), a
    // pair of code 0 and pairs whose keys share their low bits; against a walk in table order.
    auto font = DejaVu();
    ASSERT_TRUE(font->GetKerningPairs());
    std::vector<txtKerningPairs::Pair> list = font->GetKerningPairs()->GetPairs();
    ASSERT_GT(list.size(), 1000u);
    // The count is taken before the list grows, so the loop copies just the original pairs. Their
    // amounts are raised by 1 so that a lookup landing on a later copy gives a visibly different
    // kerning.
    const size_t dejaVu = list.size();
    for (size_t i = dejaVu; i-- > 0;)
        list.push_back({list[i].first, list[i].second, list[i].amount + 1});
    list.push_back({0, 0, 5});
    for (uint16_t first = 1; first <= 64; ++first)
        list.push_back({first, 0x41, first});
    const txtKerningPairs pairs(list, 0.5);
    // The oracle is a plain search from the front, which by its nature finds the first match. The
    // 0.5 repeats the scale given to the table, and a pair that is absent gives 0.
    const auto walk = [&list](uint16_t first, uint16_t second) {
        for (const txtKerningPairs::Pair& p : list)
            if (p.first == first && p.second == second)
                return p.amount * 0.5;
        return 0.0;
    };
    for (const txtKerningPairs::Pair& p : list)
        EXPECT_EQ(pairs.GetKerning(p.first, p.second), walk(p.first, p.second)) << p.first << " " << p.second;
    // These probe codes beside the stored ones: next to the pair of zeros, at the top of the
    // 16-bit range, and 0x41 followed by 1, whose reverse is stored. The order of the two codes
    // matters.
    for (auto [first, second] : {std::pair<uint16_t, uint16_t>{0, 1}, {65, 65}, {0xFFFF, 0xFFFF}, {0x41, 1}})
        EXPECT_EQ(pairs.GetKerning(first, second), walk(first, second)) << first << " " << second;
    EXPECT_EQ(txtKerningPairs({}, 1.0).GetKerning(65, 86), 0.0);
}

TEST(KerningPairs, StoredFormRoundTripsAndRefusesDamage)
{
    txtKerningPairs pairs({{65, 86, -131}, {86, 65, -140}, {65, 86, 7}}, 0.5);
    // The third pair repeats the codes of the first. Were it the one found, the kerning would be 7
    // * 0.5 = 3.5 instead of -65.5.
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        pairs.Serialize(out);
    }
    // Four bytes of version, four of count, eight for the scale and eight per pair: 40 in all. The
    // damage done below depends on this layout.
    EXPECT_EQ(stream.Bytes().size(), 4u + 4 + 8 + 3 * 8);
    txtKerningPairs back;
    {
        MemoryArchiveStream in(stream.Bytes());
        Archive ar(in, Archive::Load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetKerning(65, 86), -65.5); // the first pair of the two codes
    EXPECT_EQ(back.GetKerning(86, 65), -70.0);
    EXPECT_EQ(back.GetKerning(65, 65), 0.0);

    auto read = [](std::vector<uint8_t> bytes, txtKerningPairs& into) {
        MemoryArchiveStream in(std::move(bytes));
        Archive ar(in, Archive::Load);
        into.Serialize(ar);
    };
    std::vector<uint8_t> newer = stream.Bytes();
    newer[0] = 2;
    txtKerningPairs a;
    EXPECT_EQ(ErrorOf([&] { read(newer, a); }), "txtKerningPairs::Serialize - wrong version");
    std::vector<uint8_t> huge = stream.Bytes();
    // Byte 7 is the highest byte of the little-endian count. The load has to refuse it with its
    // own message and leave the table empty.
    huge[7] = 0x10; // a count of 2^28 + 3 pairs in 24 bytes
    txtKerningPairs b;
    EXPECT_EQ(ErrorOf([&] { read(huge, b); }), "txtKerningPairs::Serialize - out of memory");
    EXPECT_EQ(b.GetCount(), 0);
}

TEST(FontVersionInfo, NewerVersionsAreRefused)
{
    auto font = DejaVu();
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        font->SerializeVersionInfo(out);
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    // A second font takes the stored form, and afterwards it must have as many kerning pairs as
    // the font that wrote it.
    auto reread = DejaVu();
    {
        MemoryArchiveStream in(bytes);
        Archive ar(in, Archive::Load);
        reread->SerializeVersionInfo(ar);
    }
    ASSERT_TRUE(reread->GetKerningPairs());
    EXPECT_EQ(reread->GetKerningPairs()->GetCount(), font->GetKerningPairs()->GetCount());
    // The version comes first in the stream, so changing its low byte to 4 is enough to have the
    // load refused with the rest of the bytes intact.
    bytes[0] = 4;
    EXPECT_EQ(ErrorOf([&] {
                  MemoryArchiveStream in(bytes);
                  Archive ar(in, Archive::Load);
                  reread->SerializeVersionInfo(ar);
              }),
              "txtFont::SerializeVersionInfo - wrong version");
}

} // namespace
