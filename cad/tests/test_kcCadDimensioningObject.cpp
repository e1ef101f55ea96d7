/*
 * Checks the linear, radius and angle dimension objects of the CAD drawing, from creation to
 * storage. The tests build a dimension through a Create function and then look at the parts it
 * produced: text block, arrowhead triangles and single-line contours, compared with coordinates
 * worked out by hand. Input that cannot give a dimension is expected to come back as a null
 * pointer. Later tests cover hit testing, transforming, cloning, drawing, archive records patched
 * at byte level, and the previews drawn straight into a view. The fixture supplies the text
 * formats and units the expected strings depend on, so the tests have to run inside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/kcHitTestQuery.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdArcSpan.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using testsupport::LoadRecordThrows;
using testsupport::RecordingGraphicsView;
using testsupport::ScopedUnits;
using testsupport::StoredRecord;

// The expected coordinates below are derived from these three values. With an arrow length of 2, a
// dimension line from x = 0 to x = 30 has its arrow backs at 2 and 28; with a gap of 1, an
// extension line starts 1 away from the measured point. Changing one of them means recalculating
// those coordinates.
constexpr double kArrowWidth = 1.0;
constexpr double kArrowLength = 2.0;
constexpr double kGap = 1.0;

// Holds the surroundings that the value texts depend on. The units object is a member, so it is
// constructed before SetUp and destroyed after TearDown, and spans the whole test body.
class DimensionTest : public ::testing::Test {
protected:
    // Entry 927 formats angles ("45 deg") and entry 928 radii ("R=5.0"). Linear values are
    // expected as bare numbers and need no entry here.
    void SetUp() override { SetStringTable({{927, "%s deg"}, {928, "R=%s"}}); }
    // The table is replaced as a whole, so an empty one keeps these formats from reaching tests
    // outside the fixture.
    void TearDown() override { SetStringTable({}); }

    // The anchor of the settings doubles as the dimension's text point, the point that decides
    // where the dimension line or arc runs. The default height of 2 enters the expected geometry:
    // half of it, 1, is how far extension lines pass the dimension line.
    static txtAutoLayoutData Settings(const gePoint2& textPoint, double height = 2.0)
    {
        txtAutoLayoutData settings;
        settings.anchor = textPoint;
        settings.height = height;
        return settings;
    }

    ScopedUnits m_units{true};
};

// Returns the first text block among the parts, or null if there is none. The pointer is borrowed
// from the dimension and must not outlive it.
const kcTextBlockStandIn* TextOf(const kcCadDimensioningObject& dimension)
{
    for (const kcCadObject* part : dimension.GetParts())
        if (auto* text = dynamic_cast<const kcTextBlockStandIn*>(part))
            return text;
    return nullptr;
}

// Takes a pointer so that a refused dimension can be passed in directly. A null dimension, or one
// without text, gives "(none)", which turns a failed creation into a readable string mismatch
// instead of a crash.
std::string ValueOf(const kcCadDimensioningObject* dimension)
{
    const kcTextBlockStandIn* text = dimension ? TextOf(*dimension) : nullptr;
    return text ? text->GetText() : "(none)";
}

// The parts that are closed three-line triangles: the arrowheads.
int ArrowCount(const kcCadDimensioningObject& dimension)
{
    int count = 0;
    for (const kcCadObject* part : dimension.GetParts()) {
        auto* contour = dynamic_cast<const kcCadContour*>(part);
        // The span count keeps out the one-span line pieces, and the closed check keeps out an
        // open chain of three spans.
        if (contour && contour->GetSpanCount() == 3 && contour->IsClosed())
            ++count;
    }
    return count;
}

// Whether a single-line part runs between the two points (either way).
bool HasLine(const kcCadDimensioningObject& dimension, const gePoint2& a, const gePoint2& b)
{
    for (const kcCadObject* part : dimension.GetParts()) {
        auto* contour = dynamic_cast<const kcCadContour*>(part);
        if (!contour || contour->GetSpanCount() != 1)
            continue;
        // The contour's points are three-dimensional; z is dropped because dimensions are compared
        // in the drawing plane.
        const gePoint2 s(contour->GetStartPoint().x, contour->GetStartPoint().y);
        const gePoint2 e(contour->GetEndPoint().x, contour->GetEndPoint().y);
        // Both directions are accepted, so a test does not depend on which end a piece was drawn
        // from.
        if ((gePoint2::isNear(s, a, 1e-9) && gePoint2::isNear(e, b, 1e-9)) ||
            (gePoint2::isNear(s, b, 1e-9) && gePoint2::isNear(e, a, 1e-9)))
            return true;
    }
    return false;
}

TEST_F(DimensionTest, LinearKindsMeasureTheirAxisWithTheGivenDecimals)
{
    struct Case {
        int32_t kind;
        gePoint2 second;
        int precision;
        const char* text;
    };
    // The precision is an upper limit, not a fixed count. With 3 decimals, 11.1803 rounds to
    // 11.180 and shows as "11.18", and 10 shows as "10.0", so trailing zeros go but one decimal
    // stays. With precision 0 there is no decimal point: 12.34567 becomes "12".
    const Case cases[] = {
        {kcCadLinearDimensioningObject::Horizontal, {10, 5}, 3, "10.0"},
        {kcCadLinearDimensioningObject::Vertical, {10, 5}, 3, "5.0"},
        {kcCadLinearDimensioningObject::Aligned, {10, 5}, 3, "11.18"}, // sqrt(125) = 11.1803...
        {7, {10, 5}, 1, "11.2"},                                       // any other kind is aligned
        {kcCadLinearDimensioningObject::Horizontal, {12.5, 0}, 3, "12.5"},
        {kcCadLinearDimensioningObject::Horizontal, {12, 0}, 3, "12.0"},
        {kcCadLinearDimensioningObject::Horizontal, {12.34567, 0}, 0, "12"},
    };
    for (const Case& c : cases) {
        // The text point (4, 20) is the same for every row and affects placement alone; the value
        // comes from the kind and the two points.
        auto dimension = CreateLinearDimension(c.kind, {0, 0}, c.second, Settings({4, 20}), c.precision, kGap,
                                               kArrowWidth, kArrowLength);
        EXPECT_EQ(ValueOf(dimension.get()), c.text) << "kind " << c.kind;
    }
}

TEST_F(DimensionTest, TextComesFromTheInstalledBlockMaker)
{
    struct Asked {
        std::string text;
        bool autoLayout = true;
        int32_t justification = -1;
        double height = 0;
    };
    std::vector<Asked> asked;
    // A maker whose blocks name their maker, so that where the text came from shows.
    auto maker = [&](const txtAutoLayoutData& data, const std::string& text) -> std::unique_ptr<kcCadObject> {
        // The fields are copied because data is a reference that need not live past this call. The
        // vector is captured by reference and declared outside the scope, so the records can still
        // be read after the dimension is built.
        asked.push_back({text, data.autoLayout, data.justification, data.height});
        return std::make_unique<kcTextBlockStandIn>("made " + text, data.anchor, data.height);
    };
    txtAutoLayoutData settings = Settings({4, 20}, 3.0);
    // Auto layout and right justification are the opposite of what the checks below expect, so
    // those checks show the dimension overriding the caller's settings. The height of 3.0 is
    // expected to pass through unchanged.
    settings.autoLayout = true;
    settings.justification = txtAutoLayoutData::JustifyRight;
    {
        testsupport::ScopedTextBlockMaker scope(maker);
        auto dimension = CreateLinearDimension(kcCadLinearDimensioningObject::Horizontal, {0, 0}, {10, 0}, settings, 3,
                                               kGap, kArrowWidth, kArrowLength);
        EXPECT_EQ(ValueOf(dimension.get()), "made 10.0");
        // Has to be an ASSERT, since the next lines index asked[0]. The count of one also shows
        // that a single dimension asks for its text once.
        ASSERT_EQ(asked.size(), 1u);
        // The dimension asks for plain text: no auto layout, left-justified, at the given height.
        EXPECT_EQ(asked[0].text, "10.0");
        EXPECT_FALSE(asked[0].autoLayout);
        EXPECT_EQ(asked[0].justification, txtAutoLayoutData::JustifyLeft);
        EXPECT_EQ(asked[0].height, 3.0);
        // The maker, not the drawing, decides what settings give no text.
        txtAutoLayoutData{}.CreateTextBlock("x");
        // The block made by the call above is discarded; the count rising to 2 shows that the
        // maker was reached even with default settings.
        EXPECT_EQ(asked.size(), 2u);
    }
    EXPECT_EQ(txtAutoLayoutData{}.CreateTextBlock("x"), nullptr) << "the stand-in needs an anchor";
    auto standIn = CreateLinearDimension(kcCadLinearDimensioningObject::Horizontal, {0, 0}, {10, 0}, settings, 3, kGap,
                                         kArrowWidth, kArrowLength);
    EXPECT_EQ(ValueOf(standIn.get()), "10.0") << "the stand-in is back after the scope";
}

TEST_F(DimensionTest, LinearInputThatCannotMakeADimensionIsRefused)
{
    struct Case {
        const char* what;
        int32_t kind;
        gePoint2 first, second, text;
        int precision;
        double gap, width, length;
    };
    // A default-constructed point counts as unset and is refused, which sets it apart from the
    // valid point (0, 0).
    const gePoint2 unset;
    // Each row breaks a single rule and keeps the other arguments acceptable, so a row that is not
    // refused points at its rule. The last two rows have well separated points, but their distance
    // along the measured axis is zero.
    const Case cases[] = {
        {"negative precision", 0, {0, 0}, {10, 0}, {5, 5}, -1, 1, 1, 1},
        {"negative gap", 0, {0, 0}, {10, 0}, {5, 5}, 2, -1, 1, 1},
        {"negative arrow width", 0, {0, 0}, {10, 0}, {5, 5}, 2, 1, -1, 1},
        {"negative arrow length", 0, {0, 0}, {10, 0}, {5, 5}, 2, 1, 1, -1},
        {"points within the tolerance", 0, {0, 0}, {0.0005, 0}, {5, 5}, 2, 1, 1, 1},
        {"unset point", 0, unset, {10, 0}, {5, 5}, 2, 1, 1, 1},
        {"unset text point", 0, {0, 0}, {10, 0}, unset, 2, 1, 1, 1},
        {"horizontal of a vertical pair", 0, {0, 0}, {0, 10}, {5, 5}, 2, 1, 1, 1},
        {"vertical of a horizontal pair", 1, {0, 0}, {10, 0}, {5, 5}, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            CreateLinearDimension(c.kind, c.first, c.second, Settings(c.text), c.precision, c.gap, c.width, c.length),
            nullptr)
            << c.what;
    }
    // The same pair measured both ways: its horizontal distance is 0 and its vertical distance is
    // 10, so the answer depends on the kind as well as the points.
    EXPECT_FALSE(IsLinearDimensionValid(0, {0, 0}, {0, 10}));
    EXPECT_TRUE(IsLinearDimensionValid(1, {0, 0}, {0, 10}));
}

TEST_F(DimensionTest, TextBetweenThePointsIsCentredOnTheDimensionLineWhichGoesAroundIt)
{
    // Text point above, a third of the way along: the line runs at y = 4 and the text moves to
    // the line's middle.
    auto dimension = CreateLinearDimension(0, {0, 0}, {30, 0}, Settings({10, 4}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(dimension, nullptr);
    const geBox2 text = const_cast<kcTextBlockStandIn*>(TextOf(*dimension))->GetExtents();
    EXPECT_NEAR((text.min.x + text.max.x) / 2, 15.0, 1e-9);
    EXPECT_NEAR((text.min.y + text.max.y) / 2, 4.0, 1e-9);
    EXPECT_EQ(ArrowCount(*dimension), 2);
    // The piece before the text ends where the text's box, grown by 2, begins.
    EXPECT_TRUE(HasLine(*dimension, {2, 4}, {text.min.x - 2, 4}));
    // The pieces start at the arrow backs, not at the extension lines: 0 + 2 = 2 on the left and
    // 30 - 2 = 28 on the right.
    EXPECT_TRUE(HasLine(*dimension, {text.max.x + 2, 4}, {28, 4}));
    // Extension lines from the gap above each point to half the text height past the line.
    EXPECT_TRUE(HasLine(*dimension, {0, 1}, {0, 5}));
    // Worked out for both points: from 0 + gap 1 = 1 up to 4 + 2 / 2 = 5.
    EXPECT_TRUE(HasLine(*dimension, {30, 1}, {30, 5}));
}

TEST_F(DimensionTest, AShortDimensionLineHasNoArrowheadsAndRunsItsWholeLength)
{
    // 10 long with arrows of 6: shorter than two arrows. The text lies past the second point.
    auto dimension = CreateLinearDimension(0, {0, 0}, {10, 0}, Settings({30, 3}), 2, kGap, kArrowWidth, 6.0);
    ASSERT_NE(dimension, nullptr);
    // Two arrows of 6 need 12, more than the 10 available, so they are dropped and the line
    // reaches both extension lines.
    EXPECT_EQ(ArrowCount(*dimension), 0);
    EXPECT_TRUE(HasLine(*dimension, {0, 3}, {10, 3}));

    auto longer = CreateLinearDimension(0, {0, 0}, {20, 0}, Settings({30, 3}), 2, kGap, kArrowWidth, 6.0);
    ASSERT_NE(longer, nullptr);
    // With 20 available the two arrows fit, and the line between their backs runs from 6 to 20 - 6
    // = 14.
    EXPECT_EQ(ArrowCount(*longer), 2);
    EXPECT_TRUE(HasLine(*longer, {6, 3}, {14, 3}));
}

TEST_F(DimensionTest, TextBeyondAnEndHangsOffALeaderAlignedAwayFromTheLine)
{
    // Horizontal, text left of the first point: right-aligned at the text point, so the text
    // ends (with its clearance) 2 before the text point... and the leader runs from the text
    // point, which lies in the grown box, to the line's start.
    auto before = CreateLinearDimension(0, {0, 0}, {20, 0}, Settings({-10, 3}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(before, nullptr);
    const geBox2 text = const_cast<kcTextBlockStandIn*>(TextOf(*before))->GetExtents();
    EXPECT_NEAR(text.max.x, -10.0, 1e-9);
    // The leader ends at x = 0, the end of the dimension line itself, not at the arrow's back at x
    // = 2.
    EXPECT_TRUE(HasLine(*before, {-10, 3}, {0, 3}));

    // After the second point the text starts at the text point and the leader stops where it
    // meets the grown box.
    auto after = CreateLinearDimension(0, {0, 0}, {20, 0}, Settings({30, 3}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(after, nullptr);
    const geBox2 afterText = const_cast<kcTextBlockStandIn*>(TextOf(*after))->GetExtents();
    EXPECT_NEAR(afterText.min.x, 30.0, 1e-9);
    // The text begins at 30 and its box is grown by 2, so the leader from the line's end at 20
    // stops at 30 - 2 = 28.
    EXPECT_TRUE(HasLine(*after, {20, 3}, {28, 3}));
}

TEST_F(DimensionTest, ChooseTextAlignmentFollowsTheKindAndTheDirection)
{
    struct Case {
        gePoint2 d;
        int32_t kind;
        int32_t horizontal, vertical;
    };
    const double s = std::sqrt(0.5);
    // In the expected results 2 means centred, and otherwise the sign of the component decides: +x
    // gives horizontal 1, -x gives 0, +y gives vertical 0 and -y gives 1. Kind 5 is centred both
    // ways, unlike creation, where an unknown kind is treated as aligned.
    const Case cases[] = {
        {{1, 0}, 0, 1, 2}, {{-1, 0}, 0, 0, 2}, {{0, -1}, 1, 2, 1}, {{0, 1}, 1, 2, 0},    {{1, 0}, 2, 1, 2},
        {{0, 1}, 2, 2, 0}, {{s, -s}, 2, 1, 1}, {{-s, s}, 2, 0, 0}, {{0.05, 1}, 2, 2, 0}, // 2.9 degrees off the axis: centred across it
        {{1, 0}, 5, 2, 2},
    };
    for (const Case& c : cases) {
        // Neither output is expected to be -1, so one that the function leaves unwritten fails the
        // comparison.
        int32_t h = -1, v = -1;
        // The 5.0 is the angle in degrees within which an aligned direction counts as lying on an
        // axis. For (0.05, 1) the deviation is atan(0.05), about 2.9 degrees, so x is ignored; at
        // 45 degrees both components count.
        ChooseTextAlignment(c.d, c.kind, 5.0, h, v);
        EXPECT_EQ(h, c.horizontal) << c.d.x << "," << c.d.y << " kind " << c.kind;
        EXPECT_EQ(v, c.vertical) << c.d.x << "," << c.d.y << " kind " << c.kind;
    }
}

TEST_F(DimensionTest, AngleMeasuresTheSideOfTheTextReflexToo)
{
    struct Case {
        gePoint2 first, second, text;
        int precision;
        const char* value;
    };
    // The text point picks which of the two angles is measured. (8, 3) lies at about 21 degrees,
    // between the sides at 0 and 45, so the result is 45. (-5, -5) lies at 225 degrees, outside
    // the sides at 0 and 90, so the result is 360 - 90 = 270.
    const Case cases[] = {
        {{10, 0}, {10, 10}, {8, 3}, 0, "45 deg"},
        {{10, 10}, {10, 0}, {8, 3}, 0, "45 deg"}, // the order of the points does not matter
        {{10, 0}, {0, 10}, {5, 5}, 2, "90.0 deg"},
        {{10, 0}, {0, 10}, {-5, -5}, 0, "270 deg"}, // the reflex side
        {{0, 10}, {10, 0}, {-5, -5}, 1, "270.0 deg"},
    };
    for (const Case& c : cases) {
        auto dimension =
            CreateAngleDimension({0, 0}, c.first, c.second, Settings(c.text), c.precision, kGap, kArrowWidth, 1.0);
        EXPECT_EQ(ValueOf(dimension.get()), c.value);
    }
}

TEST_F(DimensionTest, AngleArcStopsAtTheTextAndHasItsArrowheads)
{
    // 90 degrees, radius 10 about the origin, text on the bisector.
    const gePoint2 textPoint(10 * std::sqrt(0.5), 10 * std::sqrt(0.5));
    // The radius comes from the text point's distance to the vertex, sqrt(50 + 50) = 10, not from
    // the measured points, which are 20 away. The side lines are therefore expected to stop at 10.
    auto dimension = CreateAngleDimension({0, 0}, {20, 0}, {0, 20}, Settings(textPoint), 0, kGap, kArrowWidth, 1.0);
    ASSERT_NE(dimension, nullptr);
    EXPECT_EQ(ArrowCount(*dimension), 2);
    EXPECT_TRUE(HasLine(*dimension, {0, 0}, {10, 0}));
    EXPECT_TRUE(HasLine(*dimension, {0, 0}, {0, 10}));
    int arcs = 0;
    for (kcCadObject* part : dimension->GetParts()) {
        auto* contour = dynamic_cast<kcCadContour*>(part);
        // Side lines and arrowheads are contours too; their first span is straight, which sorts
        // them out here.
        if (!contour || !contour->GetContour()->FirstSpan()->IsArc())
            continue;
        ++arcs;
        // Every arc piece lies on the circle and keeps out of the text's box.
        for (const gePoint3* p : {&contour->GetStartPoint(), &contour->GetEndPoint()}) {
            EXPECT_NEAR(std::hypot(p->x, p->y), 10.0, 1e-9);
            EXPECT_FALSE(
                const_cast<kcTextBlockStandIn*>(TextOf(*dimension))->GetExtents().isInside({p->x, p->y}, -1e-6));
        }
    }
    // Besides fixing the number of pieces, this keeps the test from passing when the loop found no
    // arc and checked nothing.
    EXPECT_EQ(arcs, 4);
}

TEST_F(DimensionTest, AngleInputThatCannotMakeADimensionIsRefused)
{
    const gePoint2 unset;
    EXPECT_EQ(CreateAngleDimension({0, 0}, {10, 0}, {0, 10}, Settings({5, 5}), -1, 1, 1, 1), nullptr);
    EXPECT_EQ(CreateAngleDimension({0, 0}, {10, 0}, {0, 10}, Settings({5, 5}), 0, 1, 1, -1), nullptr);
    EXPECT_EQ(CreateAngleDimension(unset, {10, 0}, {0, 10}, Settings({5, 5}), 0, 1, 1, 1), nullptr);
    // The first point coincides with the vertex, so that side has no direction.
    EXPECT_EQ(CreateAngleDimension({0, 0}, {0, 0}, {0, 10}, Settings({5, 5}), 0, 1, 1, 1), nullptr);
    // The text point is 0.0001 from the vertex, which would make the arc's radius practically
    // zero.
    EXPECT_EQ(CreateAngleDimension({0, 0}, {10, 0}, {0, 10}, Settings({0, 0.0001}), 0, 1, 1, 1), nullptr);
}

TEST_F(DimensionTest, RadiusDimensionNeedsAnArcSpanAndRecordsWhichOne)
{
    auto contour = std::make_unique<kdContour>(0.0);
    ASSERT_TRUE(contour->AddLine2D({0, 0}, {10, 0}));
    ASSERT_TRUE(contour->AddArc2D({10, 0}, {20, 0}, 1.0)); // a half circle of radius 5 about (15, 0)
    // The object takes over the contour here and the local pointer is empty afterwards, so the
    // spans have to be fetched through the object.
    kcCadContour object(std::move(contour));
    kdContour* spans = object.GetContour();
    kdSpan* line = spans->FirstSpan();
    kdSpan* arc = spans->LastSpan();

    EXPECT_EQ(CreateArcDimension(&object, line, Settings({15, 2}), 2, kGap, kArrowWidth, kArrowLength), nullptr);
    EXPECT_EQ(CreateArcDimension(nullptr, arc, Settings({15, 2}), 2, kGap, kArrowWidth, kArrowLength), nullptr);
    // This is a genuine arc, so the refusal below can come only from its not belonging to the
    // object's contour.
    kdArcSpan stranger(gePoint3(0, 0, 0), gePoint3(2, 0, 0), gePoint2(1, 0), true);
    EXPECT_EQ(CreateArcDimension(&object, &stranger, Settings({15, 2}), 2, kGap, kArrowWidth, kArrowLength), nullptr);

    auto inside = CreateArcDimension(&object, arc, Settings({15, 2}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(inside, nullptr);
    // The index counts from zero along the contour: the line is 0 and the arc is 1.
    EXPECT_EQ(inside->GetSpanIndex(), 1);
    EXPECT_EQ(inside->GetContourId(), object.GetId());
    EXPECT_NEAR(inside->GetRadius(), 5.0, 1e-12);
    EXPECT_EQ(ValueOf(inside.get()), "R=5.0");
    // A radius dimension has a single arrowhead, where linear and angle dimensions have two.
    EXPECT_EQ(ArrowCount(*inside), 1);

    // Outside the circle the leader runs from the arrow's back to the text's box (2 high, grown by 2).
    auto outside = CreateArcDimension(&object, arc, Settings({15, 20}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(outside, nullptr);
    // From the centre (15, 0) the circle is met at y = 5, and an arrow 2 long puts its back at 7.
    // The text, 2 high and centred on y = 20, starts at 19, and the growth of 2 brings its box
    // down to 17.
    EXPECT_TRUE(HasLine(*outside, {15, 7}, {15, 17}));
    // A text point practically on the centre leaves no direction for the leader, so creation is
    // refused even though the arc is valid.
    EXPECT_EQ(CreateArcDimension(&object, arc, Settings({15, 0.0001}), 2, kGap, kArrowWidth, kArrowLength), nullptr);
}

TEST_F(DimensionTest, OnlyAHitTestOfDimensionsHitsADimension)
{
    auto dimension = CreateLinearDimension(0, {0, 0}, {30, 0}, Settings({10, 4}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(dimension, nullptr);
    // On the dimension line at y = 4, and past the arrow's back at x = 2, so the point meets the
    // plain line and not an arrowhead.
    const gePoint2 onLine(5, 4);
    kcHitTestQuery spansOnly(nullptr, onLine, 0.1, kcHitTestQuery::TestSpans | kcHitTestQuery::TestNodes);
    EXPECT_FALSE(dimension->HitTest(spansOnly));
    // A miss leaves the result null, so callers can test it as well as the return value.
    EXPECT_EQ(spansOnly.result, nullptr);

    kcHitTestQuery withDimensions(nullptr, onLine, 0.1, kcHitTestQuery::TestSpans | kcHitTestQuery::TestDimensions);
    ASSERT_TRUE(dimension->HitTest(withDimensions));
    ASSERT_NE(withDimensions.result, nullptr);
    EXPECT_EQ(withDimensions.result->kind, kCursorHitInfo::Dimension);
    // The hit names the dimension as a whole, not the line part that was actually met.
    EXPECT_EQ(withDimensions.result->object, dimension.get());
    EXPECT_NEAR(withDimensions.result->hitPoint.y, 4.0, 1e-9);

    // The mask includes dimensions this time, so the miss is due to distance alone: the point is
    // 36 above the line.
    kcHitTestQuery far(nullptr, {5, 40}, 0.1, kcHitTestQuery::TestSpans | kcHitTestQuery::TestDimensions);
    EXPECT_FALSE(dimension->HitTest(far));
}

TEST_F(DimensionTest, TransformMovesDefinitionAndPartsTogetherAndCloneCopiesBoth)
{
    auto dimension = CreateLinearDimension(0, {0, 0}, {30, 0}, Settings({10, 4}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(dimension, nullptr);
    EXPECT_TRUE(dimension->CanTransform(0));
    EXPECT_TRUE(dimension->CanTransform(1));
    EXPECT_FALSE(dimension->CanTransform(2));
    EXPECT_FALSE(dimension->CanTransform(3));

    const geBox2 before = dimension->GetExtents();
    const int32_t revision = dimension->GetRevision();
    dimension->Transform(geMatrix3::translation({100, 50}));
    // One transform counts as one revision, however many parts were moved with it.
    EXPECT_EQ(dimension->GetRevision(), revision + 1);
    EXPECT_EQ(dimension->GetFirstPoint(), gePoint2(100, 50));
    EXPECT_EQ(dimension->GetTextPoint(), gePoint2(110, 54));
    const geBox2 after = dimension->GetExtents();
    // The parts have to move by the same amount as the defining points; otherwise the drawn
    // picture and the stored definition would drift apart.
    EXPECT_NEAR(after.min.x, before.min.x + 100, 1e-9);
    EXPECT_NEAR(after.max.y, before.max.y + 50, 1e-9);

    auto clone = dimension->Clone();
    // Clone hands back a more general type, so the cast is needed to reach the defining points.
    // The pointer is borrowed; clone keeps the ownership.
    auto* copy = dynamic_cast<kcCadLinearDimensioningObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), dimension->GetId());
    EXPECT_EQ(copy->GetSecondPoint(), dimension->GetSecondPoint());
    EXPECT_EQ(copy->GetParts().GetCount(), dimension->GetParts().GetCount());
    // Equal counts with different head pointers show that the parts were duplicated. Shared parts
    // would be moved twice or left dangling when one of the two dimensions changes or goes away.
    EXPECT_NE(copy->GetParts().GetHead(), dimension->GetParts().GetHead());
    EXPECT_EQ(copy->GetExtents(), after);
}

TEST_F(DimensionTest, DrawingUsesTheObjectsPenSolidEvenWhenSelected)
{
    auto dimension = CreateLinearDimension(0, {0, 0}, {30, 0}, Settings({10, 4}), 2, kGap, kArrowWidth, kArrowLength);
    ASSERT_NE(dimension, nullptr);
    // With this flag set the colour would come from the layer, so it is cleared before the object
    // gets a colour of its own.
    dimension->SetFlag(kcCadObject::ColourByLayer, false);
    dimension->SetColour(0x123456);
    dimension->SetSelected(true);
    RecordingGraphicsView view;
    view.highlightOn = true; // selections are dotted in this view
    dimension->Draw(&view, nullptr, nullptr);
    const auto lines = view.CallsOf("polyline");
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_FALSE(line.dotted);
        // Selection still replaces the object's colour 0x123456 with the view's highlight colour;
        // it is the dotted pattern that dimensions do not take on.
        EXPECT_EQ(line.colour, view.highlightColour);
    }
    EXPECT_EQ(view.CallsOf("text").size(), 1u);
}

// -- Archive.

size_t ObjectRecordSize()
{
    // Measures how many bytes the base class writes. That length is the offset at which the
    // dimension's own record begins, and measuring it keeps the patched offsets right if the base
    // record changes size.
    kcCadObject object;
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    object.kcCadObject::Serialize(ar);
    return stream.Bytes().size();
}

// Overwrites four bytes in the machine's own byte order. The vector is not grown, so at + 4 must
// not exceed its size.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

TEST_F(DimensionTest, EveryKindComesBackFromItsArchive)
{
    kcCadContour contour(std::make_unique<kdContour>(0.0));
    contour.GetContour()->AddArc2D({0, 0}, {10, 0}, 1.0);
    std::vector<std::unique_ptr<kcCadDimensioningObject>> dimensions;
    // One dimension of each class: linear, then radius, then angle. The angle's text point lies on
    // the reflex side, so the 270 degree case goes through the archive as well.
    dimensions.push_back(CreateLinearDimension(2, {0, 0}, {10, 5}, Settings({3, 9}), 2, kGap, kArrowWidth, 1.0));
    dimensions.push_back(
        CreateArcDimension(&contour, contour.GetContour()->FirstSpan(), Settings({5, 2}), 2, kGap, kArrowWidth, 1.0));
    dimensions.push_back(CreateAngleDimension({0, 0}, {10, 0}, {0, 10}, Settings({-5, -5}), 0, kGap, kArrowWidth, 1.0));
    for (auto& dimension : dimensions) {
        ASSERT_NE(dimension, nullptr);
        MemoryArchiveStream stream;
        {
            // The inner block ends the storing archive before the stream's bytes are copied for
            // reading.
            Archive out(stream, Archive::Store);
            out.WriteObject(dimension.get());
        }
        MemoryArchiveStream in(stream.Bytes());
        Archive ar(in, Archive::Load);
        // The object is requested by its base class, and the archive has to recreate the concrete
        // class; the runtime class check below confirms it.
        std::unique_ptr<kcCadDimensioningObject> back(ar.ReadObjectAs<kcCadDimensioningObject>());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetRuntimeClass(), dimension->GetRuntimeClass());
        EXPECT_EQ(ValueOf(back.get()), ValueOf(dimension.get()));
        EXPECT_EQ(back->GetParts().GetCount(), dimension->GetParts().GetCount());
        EXPECT_EQ(back->GetExtents(), dimension->GetExtents());
        // Storing the loaded object again must give identical bytes, which also covers stored
        // fields that the checks above do not read individually.
        EXPECT_EQ(StoredRecord(*back), StoredRecord(*dimension));
    }
}

TEST_F(DimensionTest, NewerVersionsAreRefusedWithTheirTexts)
{
    const size_t base = ObjectRecordSize();
    // An empty part list: version, ownership byte, count.
    const size_t afterParts = base + 4 + 9;
    struct Case {
        std::unique_ptr<kcCadDimensioningObject> object;
        size_t at;
        int32_t version;
        const char* text;
    };
    std::vector<Case> cases;
    // Versions are checked at two levels: offset base reaches the common dimension record,
    // afterParts that of the derived class. A negative version is refused as well as one that is
    // too high. The arc row uses 3 because version 2 is still valid for that class.
    cases.push_back({std::make_unique<kcCadLinearDimensioningObject>(), base, 2,
                     "kcCadDimensioningObject::Serialize - wrong version."});
    cases.push_back({std::make_unique<kcCadLinearDimensioningObject>(), base, -1,
                     "kcCadDimensioningObject::Serialize - wrong version."});
    cases.push_back({std::make_unique<kcCadLinearDimensioningObject>(), afterParts, 2,
                     "kcCadLinearDimensioningObject::Serialize - wrong version."});
    cases.push_back({std::make_unique<kcCadArcDimensioningObject>(), afterParts, 3,
                     "kcCadArcDimensioningObject::Serialize - wrong version."});
    cases.push_back({std::make_unique<kcCadAngleDimensioningObject>(), afterParts, 2,
                     "kcCadAngleDimensioningObject::Serialize - wrong version."});
    for (Case& c : cases) {
        // Starts from a valid record and changes four bytes, so the version is the sole reason for
        // the load to fail, and the message shows which class refused it.
        std::vector<uint8_t> bytes = StoredRecord(*c.object);
        PutInt(bytes, c.at, c.version);
        EXPECT_EQ(LoadRecordThrows(*c.object, bytes), c.text);
    }
}

TEST_F(DimensionTest, AnArcDimensionOfVersionOneHasNoSpanIndex)
{
    // Built from its defining values without creating parts, so the part list is empty and the
    // offset below applies.
    kcCadArcDimensioningObject stored(GUID::Null(), 4, {1, 2}, 3.0, {5, 6});
    std::vector<uint8_t> bytes = StoredRecord(stored);
    const size_t version = ObjectRecordSize() + 4 + 9;
    kcCadArcDimensioningObject current;
    // The unpatched record is loaded first to show that the index 4 really is stored; otherwise
    // the -1 below would prove little.
    testsupport::LoadRecord(current, bytes);
    EXPECT_EQ(current.GetSpanIndex(), 4);

    // Nothing but the version number changes. The index then has to come out as -1, meaning
    // unknown, while centre and radius still load from their usual places.
    PutInt(bytes, version, 1);
    kcCadArcDimensioningObject older;
    testsupport::LoadRecord(older, bytes);
    EXPECT_EQ(older.GetSpanIndex(), -1);
    EXPECT_EQ(older.GetCentre(), gePoint2(1, 2));
    EXPECT_EQ(older.GetRadius(), 3.0);
}

// -- Previews.

TEST_F(DimensionTest, PreviewsDrawDottedGreenXorAndNothingForInvalidInput)
{
    RecordingGraphicsView view;
    // Three inputs that give no picture: a horizontal measure of a vertical pair, a radius of
    // zero, and an angle whose first point is its vertex. The previews must skip them quietly,
    // since they return no result to check.
    DrawLinearDimensionPreview(view, 0, {0, 0}, {0, 10}, {5, 5}, kGap, kArrowWidth, kArrowLength, 2.0);
    DrawArcDimensionPreview(view, {0, 0}, 0.0, {5, 5}, kArrowWidth, kArrowLength);
    DrawAngleDimensionPreview(view, {0, 0}, {0, 0}, {0, 10}, {5, 5}, kArrowWidth, kArrowLength);
    EXPECT_TRUE(view.CallsOf("polyline").empty());

    // The same view is used again, which works because it was just shown to hold no lines.
    DrawLinearDimensionPreview(view, 0, {0, 0}, {30, 0}, {10, 4}, kGap, kArrowWidth, kArrowLength, 2.0);
    DrawAngleDimensionPreview(view, {0, 0}, {20, 0}, {0, 20}, {7, 7}, kArrowWidth, kArrowLength);
    DrawArcDimensionPreview(view, {0, 0}, 5.0, {10, 10}, kArrowWidth, kArrowLength);
    const auto lines = view.CallsOf("polyline");
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.colour, 0x00FF00u);
        EXPECT_TRUE(line.dotted);
        EXPECT_TRUE(line.xorMode);
    }
    // Without a text the linear dimension line is whole: arrow backs 2 in from each end.
    bool whole = false;
    // Compares exactly and in one direction, unlike HasLine. The finished dimension with the same
    // points has this line split around its text; here it runs unbroken from 0 + 2 = 2 to 30 - 2 =
    // 28.
    for (const auto& line : lines)
        whole |= line.points.size() == 2 && line.points[0] == gePoint2(2, 4) && line.points[1] == gePoint2(28, 4);
    EXPECT_TRUE(whole);
}

} // namespace
