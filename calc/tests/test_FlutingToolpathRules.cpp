// The plain rules of fluting and texture toolpaths: pass counts, sampling, ramp lengths, the
// ratio spin, the ramps and passes of a flute, the texture sliders and strokes.
#include "calc/creation/FlutingToolpathRules.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/FluteTextureTags.h"
#include "calc/creation/FluteToolpathBuilders.h"
#include "calc/creation/TextureStrokes.h"
#include "calc/creation/TextureToolpathCreation.h"
#include "calc/creation/TextureToolpathRules.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"

// Whole steps are counted first, and the rest earns a pass of its own only when it exceeds 5 % of
// the step; a smaller rest is spread over the existing passes. A step of zero gives one pass
// instead of a division by zero.
TEST(FlutingToolpathRules, PassCountAddsAPassOnlyPastFivePercentOfTheStep)
{
    struct Case {
        double depth, step;
        int passes;
    };
    // In the last case the quotient overflows a double to infinity. The count is then held at the
    // largest 32-bit int, since converting such a value to int directly would be undefined.
    const Case cases[] = {
        {10.0, 3.0, 4},  // rest 1 > 0.15
        {9.1, 3.0, 3},   // rest 0.1 < 0.15
        {9.0, 3.0, 3},   // exact
        {9.16, 3.0, 4},  // rest 0.16 > 0.15
        {-10.0, 3.0, 4}, // the depth's sign does not count
        {0.0, 3.0, 1},   // at least one
        {0.1, 3.0, 1},   // below 5 % of one step
        {5.0, 0.0, 1},   // no stepdown: one pass
        {1e300, 1e-300, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlutePassCount(c.depth, c.step), c.passes) << c.depth << " / " << c.step;
}

// The count is the length divided by the spacing, kept between 10 and an upper bound of 1000, or
// of 50 when the last argument is true. 5 / 0.01 gives 500, 200 / 0.01 gives 20000 and is cut to
// 1000, and 0.05 / 0.01 gives 5 and is raised to 10.
TEST(FlutingToolpathRules, SamplesAreTenTolerancesApartWithinTheirBounds)
{
    const double t = FluteTolerance(false);
    EXPECT_DOUBLE_EQ(t, 0.001);
    EXPECT_DOUBLE_EQ(FluteTolerance(true), 0.00004);
    EXPECT_DOUBLE_EQ(FluteSampleSpacing(t), 0.01);
    EXPECT_EQ(FluteSampleCount(5.0, t, false), 500);
    EXPECT_EQ(FluteSampleCount(200.0, t, false), 1000);
    EXPECT_EQ(FluteSampleCount(200.0, t, true), 50);
    EXPECT_EQ(FluteSampleCount(0.05, t, false), 10);
    EXPECT_EQ(FluteSampleCount(0.0, t, true), 10);
}

// Type 0 ramps over the whole vector and ignores the ratio. Type 1 takes the ratio of the whole
// length, type 2 the ratio of half of it because both ends ramp: 1.0 on 200 mm gives 100. A ramp
// given as a length is limited to the vector here, not to its half.
TEST(FlutingToolpathRules, RampLengthOnA200mmLine)
{
    mcFlutingParameterData record;
    struct Case {
        int type;
        bool byRatio;
        double ratio, length, ramp;
    };
    const Case cases[] = {
        {0, true, 0.25, 0.0, 200.0},   // ramps over the whole length
        {1, true, 0.25, 0.0, 50.0},    // full depth from 50 mm on
        {2, true, 1.0, 0.0, 100.0},    // 100 mm each end, no flat
        {2, false, 1.0, 150.0, 150.0}, // clipped to 100 each end by the builder (c = min(L/2, ramp))
        {1, false, 1.0, 250.0, 200.0}, // at most the line
    };
    for (const Case& c : cases) {
        // One record serves all cases, so the four fields that the ramp length depends on are set
        // anew each time.
        record.m_fluteType = c.type;
        record.m_useRampRatio = c.byRatio;
        record.m_rampRatio = c.ratio;
        record.m_rampLength = c.length;
        EXPECT_DOUBLE_EQ(FluteRampLength(record, 200.0), c.ramp) << c.type << " " << c.byRatio;
    }
}

// Zero is refused and one is allowed. The range matters only where the ratio is used, so the same
// 0.0 passes once the ramp is given by length or the flute type is 0. The first checks rely on a
// new record ramping by ratio.
TEST(FlutingToolpathRules, RampRatioMustLieInZeroToOneForRampedTypesByRatio)
{
    mcFlutingParameterData record;
    record.m_fluteType = 1;
    record.m_rampRatio = 0.0;
    EXPECT_FALSE(FluteRampRatioValid(record));
    record.m_rampRatio = 1.01;
    EXPECT_FALSE(FluteRampRatioValid(record));
    record.m_rampRatio = 1.0;
    EXPECT_TRUE(FluteRampRatioValid(record));
    record.m_rampRatio = 0.0;
    record.m_useRampRatio = false;
    EXPECT_TRUE(FluteRampRatioValid(record));
    record.m_useRampRatio = true;
    record.m_fluteType = 0;
    EXPECT_TRUE(FluteRampRatioValid(record));

    // The second argument is a spin direction with its sign reversed: zero or negative raises the
    // percentage, positive lowers it. A step that would leave 1 to 100 gives no value, so the
    // caller has nothing to write.
    EXPECT_EQ(StepFluteRatio(50, 0), 51);
    EXPECT_EQ(StepFluteRatio(50, -1), 51);
    EXPECT_EQ(StepFluteRatio(50, 1), 49);
    EXPECT_EQ(StepFluteRatio(100, -1), std::nullopt);
    EXPECT_EQ(StepFluteRatio(1, 1), std::nullopt);
    EXPECT_EQ(StepFluteRatio(99, -1), 100);
}

// The lower length limit falls from 1 by 0.95 over the slider's travel, and the upper stepover
// limit rises to 0.5. Both are cut to two decimals, not rounded: at 51 they are 0.5155 and 0.255,
// which become 0.51 and 0.25.
TEST(TextureToolpathRules, SlidersGiveRatiosFromNoneToTheirLimits)
{
    struct Case {
        int pos;
        double lengthMin, stepoverMax, overlapMin;
    };
    const Case cases[] = {
        {0, 1.0, 0.0, 1.0},     {20, 0.81, 0.10, 0.80},
        {50, 0.52, 0.25, 0.50}, {51, 0.51, 0.25, 0.49}, // both truncated
        {100, 0.05, 0.50, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TextureLengthRatios(c.pos).Min, c.lengthMin) << c.pos;
        EXPECT_DOUBLE_EQ(TextureLengthRatios(c.pos).Max, 1.0);
        EXPECT_DOUBLE_EQ(TextureStepoverRatios(c.pos).Min, 0.0);
        EXPECT_DOUBLE_EQ(TextureStepoverRatios(c.pos).Max, c.stepoverMax) << c.pos;
        EXPECT_DOUBLE_EQ(TextureOverlapRatios(c.pos).Min, c.overlapMin) << c.pos;
        EXPECT_DOUBLE_EQ(TextureOverlapRatios(c.pos).Max, 1.0);
    }
    // Overlap is limited to 99 %. WriteBack is set only when the limit changed the entry, so 150
    // must be corrected in its source while exactly 99 is left alone.
    EXPECT_DOUBLE_EQ(TextureOverlapFromPercent(150.0).Fraction, 0.99);
    EXPECT_TRUE(TextureOverlapFromPercent(150.0).WriteBack);
    EXPECT_DOUBLE_EQ(TextureOverlapFromPercent(99.0).Fraction, 0.99);
    EXPECT_FALSE(TextureOverlapFromPercent(99.0).WriteBack);
    EXPECT_DOUBLE_EQ(TextureOverlapFromPercent(30.0).Fraction, 0.3);
}

namespace {

// The line runs along X from the origin, so the X of a point is also its distance along the
// vector. The depth expectations of the tests below use it that way.
std::unique_ptr<kdContour> Line200(double z)
{
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXYZ(0.0, 0.0, z);
    line->LineToXYZ(200.0, 0.0, z);
    return line;
}

} // namespace

// The ratio of 0.25 gives a ramp of 50 mm on this line. Both ramp types must start at the surface,
// never rise above it and be at full depth from 50 mm on.
TEST(FluteToolpathBuilders, RampReachesFullDepthAtTheRampLengthAndStaysThere)
{
    const double t = FluteTolerance(false);
    mcFlutingParameterData record;
    record.m_cutDepth = 5.0;
    for (int rampType : {0, 1}) {
        record.m_fluteType = 1;
        record.m_rampType = rampType;
        record.m_rampRatio = 0.25;
        const auto line = Line200(0.0);
        const double ramp = FluteRampLength(record, 200.0);
        // The profile is built from the record after the ramp type is set, because it carries the
        // shape of the ramp for this pass of the loop.
        const auto profile = MakeFluteRampProfile(record, t);
        ASSERT_TRUE(profile);
        const auto flute = RampFluteAlongVector(*profile, *line, ramp, 200.0, record, t);
        ASSERT_TRUE(flute);
        EXPECT_EQ(flute->StartPoint(), (gePoint3{0.0, 0.0, 0.0}));
        EXPECT_NEAR(flute->EndPoint().x, 200.0, 1e-9);
        EXPECT_NEAR(flute->EndPoint().z, -5.0, 1e-9);
        for (const kdSpan* span : flute->GetSpanList()) {
            const gePoint3& p = span->GetEnd();
            EXPECT_LE(p.z, 1e-12) << rampType;
            // The small margin keeps a point that lies on the corner within rounding from being
            // judged as part of the flat.
            if (p.x >= 50.0 + 1e-6) {
                EXPECT_NEAR(p.z, -5.0, 1e-9) << p.x;
            } else if (rampType == 0) {
                // Only ramp type 0 is checked for a straight descent, for example -2.5 at 25 mm.
                // For type 1 the loop checks no shape between the surface and the full depth.
                EXPECT_NEAR(p.z, -5.0 * p.x / 50.0, 50 * t) << p.x; // within the reduction tolerance
            }
        }
    }
}

TEST(FluteToolpathBuilders, PassesRunShallowestFirstAndTheDeepestForward)
{
    // A ramped flute: the half-depth pass runs from the end home to the start, where the full
    // pass begins, so no connector is needed.
    const double t = FluteTolerance(false);
    mcFlutingParameterData record;
    record.m_cutDepth = 4.0;
    record.m_fluteType = 0;
    const auto profile = MakeFluteRampProfile(record, t);
    auto flute = RampFluteAlongVector(*profile, *Line200(0.0), 200.0, 200.0, record, t);
    ASSERT_TRUE(flute);
    // The flute is handed over and must not be used afterwards. Each pass is the flute with its
    // depth scaled, here by 1/2 and then 1, and directions alternate backwards from the last one,
    // so with two passes the first runs from 200 to 0.
    const auto joined = JoinFlutePasses(std::move(flute), 2);
    ASSERT_TRUE(joined);
    EXPECT_NEAR(joined->StartPoint().x, 200.0, 1e-9);
    EXPECT_NEAR(joined->StartPoint().z, -2.0, 1e-9);
    EXPECT_NEAR(joined->EndPoint().x, 200.0, 1e-9);
    EXPECT_NEAR(joined->EndPoint().z, -4.0, 1e-9);
    // A ramped flute is at the surface at its start for every scale, so the first pass ends
    // exactly where the second begins and type 16 must not appear.
    for (const kdSpan* span : joined->GetSpanList())
        EXPECT_NE(span->GetType(), 16);

    // A flat contour: three passes at -1, -2 and -3, the middle one backward, joined by
    // connectors of type 16 down to each next pass.
    const auto flat = JoinFlutePasses(Line200(-3.0), 3);
    ASSERT_TRUE(flat);
    std::vector<std::pair<gePoint3, int>> ends;
    for (const kdSpan* span : flat->GetSpanList())
        ends.emplace_back(span->GetEnd(), span->GetType());
    ASSERT_EQ(ends.size(), 5u);
    EXPECT_EQ(flat->StartPoint(), (gePoint3{0.0, 0.0, -1.0}));
    EXPECT_EQ(ends[0].first, (gePoint3{200.0, 0.0, -1.0}));
    EXPECT_EQ(ends[1], std::make_pair(gePoint3{200.0, 0.0, -2.0}, 16));
    EXPECT_EQ(ends[2].first, (gePoint3{0.0, 0.0, -2.0}));
    EXPECT_EQ(ends[3], std::make_pair(gePoint3{0.0, 0.0, -3.0}, 16));
    EXPECT_EQ(ends[4].first, (gePoint3{200.0, 0.0, -3.0}));

    // One pass: the contour itself.
    EXPECT_EQ(JoinFlutePasses(Line200(-3.0), 1)->GetSpanCount(), 1);
}

// The expected depth is worked out independently of the ramp profile and compared at the end of
// each span, for ramps that meet in the middle, ramps that are clipped and ramps with a flat
// between them.
TEST(FluteToolpathBuilders, FlutesByTypeOnA200mmLineAndOnPoints)
{
    const double t = FluteTolerance(false);
    mcFlutingParameterData record;
    record.m_cutDepth = 5.0;
    record.m_fluteType = 2;
    // Depth of a linear ramp of length ramp at each end, flat between.
    const auto expected = [](double x, double ramp) { return -5.0 * std::min({x / ramp, (200.0 - x) / ramp, 1.0}); };
    struct Case {
        bool byRatio;
        double ratio, rampLength, ramp;
    };
    const Case cases[] = {
        {true, 1.0, 0.0, 100.0},    // 100 mm each end, no flat
        {false, 1.0, 150.0, 100.0}, // clipped to 100 each
        {true, 0.5, 0.0, 50.0},     // 50 each, flat between: both corners kept
    };
    for (const Case& c : cases) {
        record.m_useRampRatio = c.byRatio;
        record.m_rampRatio = c.ratio;
        record.m_rampLength = c.rampLength;
        const auto profile = MakeFluteRampProfile(record, t);
        std::unique_ptr<kdContour> preview;
        // One pass keeps the flute a single run from end to end. The last argument is an optional
        // output for a second contour; the call with points further down passes null.
        const auto flute = MakeFluteContour(*Line200(0.0), record, 1, *profile, t, &preview);
        ASSERT_TRUE(flute);
        ASSERT_TRUE(preview);
        EXPECT_EQ(flute->StartPoint(), (gePoint3{0.0, 0.0, 0.0}));
        EXPECT_NEAR(flute->EndPoint().x, 200.0, 1e-6);
        EXPECT_NEAR(flute->EndPoint().z, 0.0, 1e-6);
        double deepest = 0.0;
        for (const kdSpan* span : flute->GetSpanList()) {
            const gePoint3& p = span->GetEnd();
            EXPECT_NEAR(p.z, expected(p.x, c.ramp), 50 * t) << c.ramp << " at " << p.x;
            deepest = std::min(deepest, p.z);
        }
        // The comparison by span ends alone would also accept a flute that skips its lowest
        // stretch. This makes sure that one of its points reaches full depth.
        EXPECT_NEAR(deepest, -5.0, 50 * t) << c.ramp;
    }

    // A point, and a vector of 0.04 mm: one point at full depth, whatever the passes.
    kdContour point(t);
    point.MoveToXYZ(7.0, 8.0, 0.0);
    kdContour tiny(t);
    tiny.MoveToXYZ(1.0, 2.0, 0.0);
    tiny.LineToXYZ(1.04, 2.0, 0.0);
    const auto profile = MakeFluteRampProfile(record, t);
    for (const kdContour* vector : {&point, &tiny}) {
        // Three passes are asked for, yet the result is a single point at -5 and not three points
        // at increasing depths. The vector's start gives the position.
        const auto flute = MakeFluteContour(*vector, record, 3, *profile, t, nullptr);
        ASSERT_TRUE(flute);
        EXPECT_TRUE(flute->IsPoint());
        EXPECT_EQ(flute->StartPoint(), (gePoint3{vector->StartPoint().x, vector->StartPoint().y, -5.0}));
    }
}

namespace {

// Looks only at the start point and the span ends, so a dip inside a span would go unnoticed. The
// start has to be included because a contour that is a single point may have no span to visit.
double Deepest(const kdContour& contour)
{
    double z = contour.StartPoint().z;
    for (const kdSpan* span : contour.GetSpanList())
        z = std::min(z, span->GetEnd().z);
    return z;
}

} // namespace

// A stroke of 10 reaches the nominal depth of 4, and one of 5 may reach at most half of that. At
// 30 the proportion would give 12, so the depth stops at 4.
TEST(TextureStrokes, PatternStrokesDipInProportionToTheirLength)
{
    const double t = 0.001;
    const auto full = MakePatternStroke({0.0, 0.0}, {10.0, 0.0}, 4.0, 10.0, 4.0, t);
    const auto half = MakePatternStroke({0.0, 0.0}, {0.0, 5.0}, 4.0, 10.0, 4.0, t);
    const auto longer = MakePatternStroke({0.0, 0.0}, {30.0, 0.0}, 4.0, 10.0, 4.0, t);
    ASSERT_TRUE(full && half && longer);
    EXPECT_NEAR(Deepest(*full), -4.0, 0.1 * 4.0);
    // Depths are negative, so greater or equal means not deeper. The half stroke is compared with
    // the depth the full one actually reached, which may lie up to 10 % off the nominal 4.
    EXPECT_GE(Deepest(*half), Deepest(*full) / 2.0 - 1e-9); // at most half as deep
    EXPECT_GE(Deepest(*longer), -4.0 - 1e-9);               // never below the nominal depth
    for (const auto* stroke : {full.get(), half.get()}) {
        EXPECT_EQ(stroke->StartPoint().z, 0.0);
        EXPECT_NEAR(stroke->EndPoint().z, 0.0, 1e-9);
    }
    EXPECT_NEAR(half->EndPoint().y, 5.0, 1e-9);
    // The two points are 0.005 apart, less than ten tolerances of 0.001, so no stroke is made and
    // callers must expect a null result.
    EXPECT_FALSE(MakePatternStroke({1.0, 1.0}, {1.005, 1.0}, 4.0, 10.0, 4.0, t)); // within 10 t
}

TEST(TextureStrokes, VectorStrokesGoIntoTheMaterial)
{
    const double t = 0.001;
    // A closed circle: the circle itself at constant depth.
    kdContour circle(t);
    circle.MoveToXYZ(10.0, 0.0, 0.0);
    circle.ArcTo(gePoint3{-10.0, 0.0, 0.0}, 1.0);
    circle.ArcTo(gePoint3{10.0, 0.0, 0.0}, 1.0);
    ASSERT_TRUE(circle.IsClosed());
    const auto ring = MakeVectorStroke(circle, 2.0, t);
    ASSERT_TRUE(ring);
    // Two spans in and two spans out: the arcs are lowered as they are and not broken up into
    // sampled lines.
    EXPECT_EQ(ring->GetSpanCount(), 2);
    for (const kdSpan* span : ring->GetSpanList())
        EXPECT_EQ(span->GetEnd().z, -2.0);

    // An open line: one dip, deepest at its middle, up at both ends.
    const auto line = Line200(0.0);
    const auto dip = MakeVectorStroke(*line, 2.0, t);
    ASSERT_TRUE(dip);
    EXPECT_EQ(dip->StartPoint(), (gePoint3{0.0, 0.0, 0.0}));
    EXPECT_EQ(dip->EndPoint(), (gePoint3{200.0, 0.0, 0.0}));
    // Down, then up: once the stroke rises it never sinks again.
    bool rising = false;
    double previous = 0.0;
    for (const kdSpan* span : dip->GetSpanList()) {
        const double z = span->GetEnd().z;
        if (rising) {
            EXPECT_GE(z, previous - 1e-12) << span->GetEnd().x;
        }
        rising = rising || z > previous;
        previous = z;
    }
    EXPECT_NEAR(Deepest(*dip), -2.0, 50 * t);

    // A point and a 0.04 mm vector are cut below the surface, not above it.
    kdContour point(t);
    point.MoveToXYZ(3.0, 4.0, 0.0);
    kdContour tiny(t);
    tiny.MoveToXYZ(1.0, 2.0, 0.0);
    tiny.LineToXYZ(1.04, 2.0, 0.0);
    for (const kdContour* vector : {&point, &tiny}) {
        const auto stroke = MakeVectorStroke(*vector, 2.0, t);
        ASSERT_TRUE(stroke);
        // The depth is passed as a positive number and must come out as a negative Z. These
        // vectors get no dip: the stroke starts at full depth at once.
        EXPECT_EQ(stroke->StartPoint().z, -2.0);
        EXPECT_EQ(Deepest(*stroke), -2.0);
    }
}

// What the Tag functions write must be what the Read functions and the dialog lookup find again,
// so each toolpath is tagged and then read into a separate record.
TEST(FluteTextureTags, FlutingAndTextureToolpathsKeepWhatTheirFormsRead)
{
    mcToolpath fluting;
    mcFlutingParameterData record;
    record.m_cutDepth = 6.5;
    record.m_fluteType = 2;
    record.m_rampRatio = 0.4;
    TagFlutingToolpath("Fluting", fluting, record, mcSequencingData(), kcGeometryFilter());
    EXPECT_EQ(fluting.GetString("EditingDialog", "", false), "uiFlutingForm");
    EXPECT_EQ(fluting.GetString("ToolpathType", "", false), "Fluting");
    mcFlutingParameterData read;
    mcSequencingData sequencing;
    kcGeometryFilter filter;
    ASSERT_TRUE(ReadFlutingData(fluting, read, sequencing, filter));
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 6.5);
    EXPECT_EQ(read.m_fluteType, 2);
    EXPECT_DOUBLE_EQ(read.m_rampRatio, 0.4);

    mcToolpath texture;
    TagTextureToolpath(texture, mcTextureParameterData(), kcGeometryFilter());
    EXPECT_EQ(texture.GetString("EditingDialog", "", false), "TextureForm");
    // Texture toolpaths are tagged with no ToolpathType, so the query gives back its own fallback.
    // Unlike fluting ones, they can be told by their dialog and by IsPresent.
    EXPECT_EQ(texture.GetString("ToolpathType", "none", false), "none");
    EXPECT_TRUE(mcTextureParameterData::IsPresent(&texture));
    // A texture toolpath is no fluting one: the record stays as it was.
    read.m_cutDepth = 1.0;
    EXPECT_FALSE(ReadFlutingData(texture, read, sequencing, filter));
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 1.0);
}

TEST(FluteTextureTags, OlderTextureToolpathsGiveTheirPlainValues)
{
    mcToolpath older;
    // The plain keys do not all match the fields they fill: Stepalong becomes the overlap. What
    // has no key, such as the length and its slider, keeps the default of a new record.
    older.SetDouble("Depth", 2.5);
    older.SetDouble("Stepalong", 0.4);
    older.SetInt("DepthSliderVal", 80);
    mcTextureParameterData record;
    kcGeometryFilter filter;
    ASSERT_TRUE(ReadTextureRecordAndFilter(older, record, filter));
    EXPECT_DOUBLE_EQ(record.m_depth.GetBaseValue(), 2.5);
    EXPECT_DOUBLE_EQ(record.m_overlap.GetBaseValue(), 0.4);
    EXPECT_DOUBLE_EQ(record.m_length.GetBaseValue(), mcTextureParameterData().m_length.GetBaseValue());
    EXPECT_EQ(record.m_depthSlider, 80);
    EXPECT_EQ(record.m_lengthSlider, 50);
    // The fallback of -1 would come back if the key were still missing. Reading has therefore also
    // completed the older toolpath with the value it used.
    EXPECT_DOUBLE_EQ(older.GetDouble("Length", -1.0, false), record.m_length.GetBaseValue()); // added

    // One value that is no number makes the whole read fail, and nothing is copied: the slider
    // stays at 7 although the toolpath holds a usable 80.
    older.SetDouble("Length", std::nan(""));
    mcTextureParameterData kept;
    kept.m_depthSlider = 7;
    EXPECT_FALSE(ReadTextureRecordAndFilter(older, kept, filter));
    EXPECT_EQ(kept.m_depthSlider, 7);

    mcToolpath tagged;
    record.m_depthSlider = 33;
    TagTextureToolpath(tagged, record, filter);
    mcTextureParameterData read;
    ASSERT_TRUE(ReadTextureRecordAndFilter(tagged, read, filter));
    EXPECT_EQ(read.m_depthSlider, 33);
}

namespace {

// The distance from p to the flute's line spans.
double DistanceToFlute(const kdContour& flute, const gePoint3& p)
{
    double best = 1e18;
    gePoint3 a = flute.StartPoint();
    for (const kdSpan* span : flute.GetSpanList()) {
        const gePoint3& b = span->GetEnd();
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const double length2 = dx * dx + dy * dy + dz * dz;
        // The position of the foot of the perpendicular along the span, 0 at its start and 1 at
        // its end. A span of no length would divide by zero, so its start point is used.
        double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2 : 0.0;
        // Beyond the ends the nearest point is the end itself. Without the limit, a point far off
        // the flute could count as lying on a span's extension.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y, a.z + t * dz - p.z));
        a = b;
    }
    return best;
}

} // namespace

TEST(FluteToolpathBuilders, EveryRampSampleOfAFluteRampedAtBothEndsLiesOnIt)
{
    // An L of 1000 mm whose corner falls between two samples of the flat: a sample the run
    // refuses starts the next run, so the flute keeps the corner instead of cutting across it.
    const double t = FluteTolerance(false);
    mcFlutingParameterData record;
    record.m_cutDepth = 5.0;
    record.m_fluteType = 2;
    record.m_useRampRatio = false;
    record.m_rampLength = 100.0;
    kdContour vector(0.001);
    vector.MoveToXYZ(0.0, 0.0, 0.0);
    // The legs of 500.3 and 499.7 add up to 1000. Flat samples lie 0.8 mm apart from 100 on, so
    // they fall at 500.0 and 500.8 and the corner at 500.3 is hit by neither.
    vector.LineToXYZ(500.3, 0.0, 0.0);
    vector.LineToXYZ(500.3, 499.7, 0.0);
    const auto profile = MakeFluteRampProfile(record, t);
    ASSERT_TRUE(profile);
    const auto flute = RampFluteBothEnds(*profile, vector, 100.0, 1000.0, record, t);
    ASSERT_TRUE(flute);
    // Thousands of samples go in, so a small span count shows that samples on a straight run are
    // merged. The distance checks below then show that the merging did not move the path.
    EXPECT_LT(flute->GetSpanCount(), 20); // the straight runs were joined
    EXPECT_NEAR(flute->EndPoint().y, 499.7, 1e-6);
    EXPECT_NEAR(flute->EndPoint().z, 0.0, 1e-9);
    // Turns a distance along the L into a point: up to 500.3 it lies on the first leg, and beyond
    // that the remainder runs up the second.
    const auto at = [](double s, double z) { return s <= 500.3 ? gePoint3{s, 0.0, z} : gePoint3{500.3, s - 500.3, z}; };
    // Ramp in and out: 1000 samples over 100 mm each; the flat: 1000 samples over 800 mm.
    for (int i = 0; i <= 1000; ++i) {
        // The ramps fall 5 over 100 mm, which is 0.05 for each mm: 50 mm in from either end the
        // expected Z is -2.5. The outward ramp is counted back from the end at 1000.
        const double in = 0.1 * i, out = 1000.0 - 0.1 * i, flat = 100.0 + 0.8 * i;
        EXPECT_LT(DistanceToFlute(*flute, at(in, -0.05 * in)), 50 * t) << in;
        EXPECT_LT(DistanceToFlute(*flute, at(out, -0.05 * (1000.0 - out))), 50 * t) << out;
        EXPECT_LT(DistanceToFlute(*flute, at(flat, -5.0)), 50 * t) << flat;
    }
}

namespace {

// The last line returns to the first corner, which closes the contour. Only closed contours bound
// an area when the dashes are clipped.
std::unique_ptr<kdContour> Square(double x, double y, double size)
{
    auto square = std::make_unique<kdContour>(0.001);
    square->MoveToXYZ(x, y, 0);
    square->LineToXYZ(x + size, y, 0);
    square->LineToXYZ(x + size, y + size, 0);
    square->LineToXYZ(x, y + size, 0);
    square->LineToXYZ(x, y, 0);
    return square;
}

} // namespace

TEST(TextureDashes, DashesAreCutToTheInsideOfEveryPartOfTheBoundaryHolesLeftOut)
{
    // Two squares apart, the first with a square hole; one dash across all three and one beside.
    kdContourGroup boundary(true);
    // The second square lies inside the first and so cuts a hole from 10 to 20 out of it. At Y 15
    // the dash is inside the material from 0 to 10, from 20 to 30 and, in the separate square,
    // from 50 to 70.
    boundary.AddContour(Square(0, 0, 30));
    boundary.AddContour(Square(10, 10, 10));
    boundary.AddContour(Square(50, 0, 20));
    kdContourGroup dashes(true);
    auto across = std::make_unique<kdContour>(0.001);
    across->MoveToXYZ(-5, 15, 0);
    across->LineToXYZ(80, 15, 0);
    dashes.AddContour(std::move(across));
    auto beside = std::make_unique<kdContour>(0.001);
    // At Y 40 this dash passes above both outer squares, which end at 30 and 20, so it must add no
    // piece to the result.
    beside->MoveToXYZ(-5, 40, 0);
    beside->LineToXYZ(80, 40, 0);
    dashes.AddContour(std::move(beside));

    const std::unique_ptr<kdContourGroup> inside = ClipTextureDashes(dashes, boundary, 0.001, nullptr);
    ASSERT_TRUE(inside);
    std::vector<std::pair<double, double>> pieces;
    // Neither the order of the pieces nor their direction is part of the contract tested here, so
    // each is stored with its smaller X first and the list is sorted before comparing.
    for (const kdContour* piece : inside->GetContourList())
        pieces.emplace_back(std::min(piece->StartPoint().x, piece->EndPoint().x),
                            std::max(piece->StartPoint().x, piece->EndPoint().x));
    std::sort(pieces.begin(), pieces.end());
    const std::vector<std::pair<double, double>> expected{{0, 10}, {20, 30}, {50, 70}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_NEAR(pieces[i].first, expected[i].first, 0.02) << i;
        EXPECT_NEAR(pieces[i].second, expected[i].second, 0.02) << i;
    }
    // A boundary without a closed contour keeps nothing.
    kdContourGroup open(true);
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXYZ(0, 0, 0);
    line->LineToXYZ(10, 0, 0);
    open.AddContour(std::move(line));
    // The result is a null pointer and not an empty group, so a caller has to test it before using
    // it.
    EXPECT_FALSE(ClipTextureDashes(dashes, open, 0.001, nullptr));
}
