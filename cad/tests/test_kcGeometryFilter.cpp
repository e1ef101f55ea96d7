/*
 * Tests the geometry filter, which decides which contours, objects and layers of a drawing a job
 * picks up, and how it stores its settings. Most tests set the job's units first, because a new
 * filter takes its default circle tolerance from them, then fill in the filter's fields and ask it
 * about small contours built here. The selection test goes further and runs the filter over a
 * whole drawing with hidden, preview and other-sheet content. The storage tests write a filter to
 * a parameter list or a binary record, then read it into a fresh filter to see what survives, what
 * is converted and what keeps its earlier value.
 */
#include "cad/kcGeometryFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcContourShapes.h"
#include "cad/keEntityGroup.h"
#include "cad/tests/ContourObjectFixtures.h"
#include "cad/tests/OneLayerDrawing.h"
#include "foundation/params/utParameterList.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"
#include "testsupport/RecordBytes.h"

using cadcontour::Object;
using cadcontour::Polyline;

namespace {

// The four-piece Bezier ellipse of the semi-axes about the centre, starting on +x.
std::unique_ptr<kdContour> BezierEllipse(double cx, double cy, double rx, double ry, double ratio = 0.5522847498)
{
    // Builds the outline counterclockwise, one Bezier quarter per pass. Each handle runs from its
    // end point along the neighbouring semi-axis, scaled by ratio. With centre 0,0, rx 8 and ry 3,
    // the first quarter goes from (8, 0) to (0, 3) with handles at about (8, 1.657) and (4.418,
    // 3).
    auto contour = std::make_unique<kdContour>(0.001);
    const gePoint2 ends[4] = {{cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}, {cx, cy - ry}};
    const gePoint2 axes[4] = {{rx, 0}, {0, ry}, {-rx, 0}, {0, -ry}};
    for (int i = 0; i < 4; ++i) {
        const gePoint2& from = ends[i];
        // The remainder brings the fourth quarter back to ends[0], so the contour closes on
        // exactly the point it started from.
        const gePoint2& to = ends[(i + 1) % 4];
        const gePoint2 c1 = from + axes[(i + 1) % 4] * ratio;
        const gePoint2 c2 = to + axes[i] * ratio;
        std::unique_ptr<kdBezierSpan> span(
            kdNewSpan<kdBezierSpan>(gePoint3{from.x, from.y, 0}, gePoint3{to.x, to.y, 0}, c1, c2));
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot
        // be used in a function that returns one.
        EXPECT_TRUE(contour->AppendSpan(std::move(span)));
    }
    return contour;
}

// The creating function takes a radius, hence the halving: Circle(4) asks for radius 2, and
// IsCircleContour reports 4 for it further down.
std::unique_ptr<kdContour> Circle(double diameter) { return CreateCircleContour(0, 0, diameter / 2, 0.001, 0); }

// One layer's drawing, the active job's for the scope.
class Drawing : public cadtest::OneLayerDrawing {
public:
    // Puts the contour on the given layer, or on the drawing's own layer when none is named.
    // Ownership moves to the layer with AddObject, so the plain pointer is taken before the move
    // and callers must not delete it.
    kcCadObject* Add(std::unique_ptr<kdContour> contour, kcCadLayer* on = nullptr)
    {
        std::unique_ptr<kcCadObject> object = Object(std::move(contour));
        kcCadObject* added = object.get();
        (on ? on : layer)->AddObject(std::move(object), true);
        return added;
    }
};

TEST(GeometryFilter, UsabilityFollowsTheRulesInOrder)
{
    testsupport::ScopedUnits mm(true);
    kcGeometryFilter filter;
    EXPECT_FALSE(filter.IsUsable());
    EXPECT_EQ(filter.circTol, 0.01);

    // Each step changes one field and asks again, so the order of the assignments matters:
    // selecting open contours makes the filter usable, disallowing them undoes that, and a layer
    // name outweighs both.
    filter.selectOpen = true;
    EXPECT_TRUE(filter.IsUsable());
    filter.allowOpen = false;
    EXPECT_FALSE(filter.IsUsable());
    filter.layerNames = {"Layer 1"};
    EXPECT_TRUE(filter.IsUsable()); // named layers come first

    kcGeometryFilter circles;
    circles.selectClosed = true;
    circles.selectCircles = true;
    EXPECT_TRUE(circles.IsUsable()); // any circle
    // Without the match-all flag a circle filter needs a measure to go by: first neither way of
    // matching is on, then matching by diameter is on but no diameter is set, and 6 completes it.
    circles.circMatchAll = false;
    EXPECT_FALSE(circles.IsUsable());
    circles.matchCircleDia = true;
    EXPECT_FALSE(circles.IsUsable()); // no diameter yet
    circles.circDia = 6;
    EXPECT_TRUE(circles.IsUsable());
    circles.matchCircleDia = false;
    circles.matchToolDia = true;
    circles.SetToolDiameter(3);
    EXPECT_TRUE(circles.allowToolDia);
    EXPECT_TRUE(circles.IsUsable());
    // A negative diameter is stored as 0 and also clears allowToolDia, so matching by tool has
    // nothing to compare with and the filter stops being usable.
    circles.SetToolDiameter(-1);
    EXPECT_FALSE(circles.allowToolDia);
    EXPECT_EQ(circles.toolDia, 0.0);
    EXPECT_FALSE(circles.IsUsable());

    // The units in force when a filter is constructed set its default tolerance, so a new filter
    // is made here; the ones above were built under millimetres.
    testsupport::ScopedUnits inch(false);
    EXPECT_EQ(kcGeometryFilter().circTol, 0.004);
}

TEST(GeometryFilter, CircleDiametersMatchWithTheUnitsSlack)
{
    struct Case {
        bool metric;
        bool byTool; // match the tool's diameter, else circDia within circTol
        // Goes to the tool diameter or to circDia, depending on byTool.
        double wanted;
        // Read only for rows that match circDia; tool rows carry 0 here and it is not applied.
        double tolerance;
        double diameter;
        bool passes;
    };
    // The rows bracket each limit. In millimetres 10.0105 is off by 0.0105, more than circTol, and
    // still passes, which fits 0.01 plus 0.001 of slack; 10.02 is beyond that. In inches 0.528 is
    // off by 0.028, within 0.004 + 0.0254 = 0.0294, while 0.53 is off by 0.03 and fails.
    const Case cases[] = {
        {true, false, 10, 0.01, 10.0105, true},
        {true, false, 10, 0.01, 10.02, false},
        {true, true, 6, 0, 6.0009, true},
        {true, true, 6, 0, 6.0011, false},
        // Inch jobs match the tool within 0.0254 inch, not the unit tolerance.
        {false, true, 0.25, 0, 0.27, true},
        {false, true, 0.25, 0, 0.2755, false},
        {false, false, 0.5, 0.004, 0.528, true},
        {false, false, 0.5, 0.004, 0.53, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.metric ? "mm " : "inch ") << c.diameter);
        // Has to come before the filter and the check, so that each row runs wholly in its own
        // units.
        testsupport::ScopedUnits units(c.metric);
        kcGeometryFilter filter;
        filter.selectClosed = filter.selectCircles = true;
        filter.circMatchAll = false;
        if (c.byTool) {
            filter.matchToolDia = true;
            filter.SetToolDiameter(c.wanted);
        } else {
            filter.matchCircleDia = true;
            filter.circDia = c.wanted;
            filter.circTol = c.tolerance;
        }
        EXPECT_EQ(filter.CirclePasses(*Circle(c.diameter)), c.passes);
    }
}

TEST(GeometryFilter, NearlyRoundBezierEllipsesCountAsCirclesOfTheirWidth)
{
    testsupport::ScopedUnits mm(true);
    kcGeometryFilter filter;
    filter.selectClosed = filter.selectCircles = filter.matchCircleDia = true;
    filter.circMatchAll = false;
    filter.circDia = 10;
    // With no tolerance of its own, the filter is left with only the built-in slack, so the cases
    // below show how far width and height may differ: 0.0005 passes and 0.002 does not.
    filter.circTol = 0;
    EXPECT_TRUE(IsEllipseContour(BezierEllipse(3, 4, 5, 5.00025).get()));
    EXPECT_TRUE(filter.CirclePasses(*BezierEllipse(3, 4, 5, 5.00025))); // 10 x 10.0005
    EXPECT_FALSE(filter.CirclePasses(*BezierEllipse(3, 4, 5, 5.001)));  // 10 x 10.002
    EXPECT_FALSE(filter.CirclePasses(*BezierEllipse(3, 4, 5.5, 5.5)));  // round, but 11 wide
    // Matching any circle drops the diameter comparison but not the test for roundness, so the
    // square is still refused.
    filter.circMatchAll = true;
    EXPECT_TRUE(filter.CirclePasses(*BezierEllipse(3, 4, 5, 5.00025)));
    EXPECT_FALSE(filter.CirclePasses(*cadcontour::Square250())); // no circle at all
}

TEST(GeometryFilter, EllipseTestWantsFourMatchingBezierQuarters)
{
    EXPECT_TRUE(IsEllipseContour(BezierEllipse(0, 0, 8, 3).get()));
    // The handle ratio need not be exact: 0.55 is accepted beside the usual 0.5523, while 0.3
    // flattens the quarters too much.
    EXPECT_TRUE(IsEllipseContour(BezierEllipse(0, 0, 8, 3, 0.55).get()));
    EXPECT_FALSE(IsEllipseContour(BezierEllipse(0, 0, 8, 3, 0.3).get())); // bulging inwards
    EXPECT_FALSE(IsEllipseContour(Circle(4).get()));                      // arcs, not Beziers
    EXPECT_FALSE(IsEllipseContour(nullptr));

    // One handle moved off the axis direction.
    std::unique_ptr<kdContour> bent = BezierEllipse(0, 0, 8, 3);
    // The span still belongs to the contour and is edited in place. Its first handle should stand
    // straight above (8, 0); moving it 0.5 in x tilts the tangent there, so the quarter no longer
    // leaves at a right angle to the axis.
    kdSpan* first = *bent->HeadPosition();
    first->SetControlPoint(0, first->GetControlPoint(0) + gePoint2{0.5, 0});
    EXPECT_FALSE(IsEllipseContour(bent.get()));

    double diameter = 0;
    EXPECT_TRUE(IsCircleContour(Circle(4).get(), diameter));
    EXPECT_NEAR(diameter, 4.0, 1e-9);
    // The two tests do not overlap: a Bezier ellipse with equal semi-axes is not a circle to
    // IsCircleContour, which is why CirclePasses has to deal with nearly round ellipses as well.
    EXPECT_FALSE(IsCircleContour(BezierEllipse(0, 0, 2, 2).get(), diameter));
}

TEST(GeometryFilter, MadeCirclesRunClockwiseAtTheJobsTolerance)
{
    for (bool metric : {true, false}) {
        testsupport::ScopedUnits units{metric};
        std::unique_ptr<kdContour> circle = MakeCircleContour({3, 4}, 5.0);
        ASSERT_TRUE(circle);
        double diameter = 0;
        ASSERT_TRUE(IsCircleContour(circle.get(), diameter));
        EXPECT_NEAR(diameter, 5.0, 1e-9);
        EXPECT_EQ(circle->GetTolerance(), metric ? 0.001 : 0.00004);
        for (auto at = circle->HeadPosition(); at != circle->NoPosition(); ++at) {
            ASSERT_TRUE((*at)->IsArc());
            // Bulge is the tangent of a quarter of the arc's angle, negative when clockwise. A
            // quarter circle gives tan(22.5 degrees) = 0.41421356, so this checks both the
            // direction and that each arc spans 90 degrees.
            EXPECT_NEAR(static_cast<const kdArcSpan*>(*at)->GetBulge(), -0.41421356, 1e-8);
        }
        // Centre (3, 4) and radius 2.5 put the top at y = 4 + 2.5 = 6.5 and the right-hand point
        // at x = 3 + 2.5 = 5.5.
        EXPECT_NEAR(circle->StartPoint().y, 6.5, 1e-12); // from the top, to the right
        EXPECT_NEAR((*circle->HeadPosition())->GetEnd().x, 5.5, 1e-12);
    }
    // A zero or negative diameter, or an unset centre coordinate, yields a null pointer instead of
    // a contour.
    EXPECT_FALSE(MakeCircleContour({3, 4}, 0.0));
    EXPECT_FALSE(MakeCircleContour({3, 4}, -1.0));
    EXPECT_FALSE(MakeCircleContour({geUnset, 4}, 5.0));
}

TEST(GeometryFilter, SelectsOnVisibleUserLayersOfTheActiveSheetOnly)
{
    testsupport::ScopedUnits mm(true);
    Drawing drawing;
    // Of the objects added here, only this line and the square can be chosen. The others are each
    // ruled out for one reason: a hidden layer, the toolpath preview layer, or another sheet.
    kcCadObject* open = drawing.Add(Polyline({{0, 0}, {10, 0}}));
    drawing.Add(cadcontour::Square250());
    auto hiddenOwned = std::make_unique<kcCadLayer>("Hidden");
    auto* hidden = hiddenOwned.get();
    drawing.layers.AddLayer(std::move(hiddenOwned), -1);
    hidden->SetVisible(false);
    drawing.Add(Polyline({{0, 5}, {10, 5}}), hidden);
    drawing.Add(Polyline({{0, 7}, {10, 7}}), drawing.layers.GetToolpathPreviewLayer(true));
    kcCadObject* elsewhere = drawing.Add(Polyline({{0, 9}, {10, 9}}));
    elsewhere->SetSheetIndex(1);

    kcGeometryFilter filter;
    filter.selectOpen = true;
    // Only on named layers, and none named: nothing qualifies.
    EXPECT_EQ(filter.SelectMatching(&drawing.layers, nullptr, nullptr), nullptr);

    filter.onlyOnLayers = false;
    // Starting at -1 shows that SelectMatching really writes both counts, including the 0 for
    // closed contours.
    int openCount = -1;
    int closedCount = -1;
    std::unique_ptr<keEntityGroup> chosen = filter.SelectMatching(&drawing.layers, &openCount, &closedCount);
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->GetCount(), 1u);
    EXPECT_EQ(chosen->GetGuid(0), open->GetId());
    EXPECT_EQ(openCount, 1);
    EXPECT_EQ(closedCount, 0);

    filter.selectClosed = true;
    filter.onlyOnLayers = true;
    // The line on sheet 1 is on this named layer too, yet the count stays at 2, so naming a layer
    // does not bring in other sheets.
    filter.layerNames = {"layer 1"}; // without regard to case
    chosen = filter.SelectMatching(&drawing.layers, &openCount, &closedCount);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetCount(), 2u);
    EXPECT_EQ(closedCount, 1);

    EXPECT_TRUE(filter.IsLayerAccepted(drawing.layer, false));
    EXPECT_FALSE(filter.IsLayerAccepted(hidden, true)); // not named
    filter.onlyOnLayers = false;
    // The second argument lets hidden layers through. It overrides neither the list of names, as
    // the check above shows, nor the refusal of the preview layer below.
    EXPECT_FALSE(filter.IsLayerAccepted(hidden, false));
    EXPECT_TRUE(filter.IsLayerAccepted(hidden, true));
    EXPECT_FALSE(filter.IsLayerAccepted(drawing.layers.GetToolpathPreviewLayer(false), true));
    EXPECT_FALSE(filter.IsLayerAccepted(nullptr, true));
    EXPECT_EQ(kcGeometryFilter().SelectMatching(&drawing.layers, nullptr, nullptr), nullptr); // not usable
}

TEST(GeometryFilter, ObjectsOfSeveralContoursPassByTheMixedRule)
{
    testsupport::ScopedUnits mm(true);
    kcCadObjectGroup text; // a text block: one closed letter, one open stroke
    ASSERT_TRUE(text.AddChild(Object(cadcontour::Square250())));
    ASSERT_TRUE(text.AddChild(Object(Polyline({{0, 0}, {5, 5}}))));
    kcGeometryFilter filter;
    filter.selectClosed = true;
    int open = 0;
    int closed = 0;
    // With mixed groups allowed, one matching child is enough for the whole group to pass, and
    // only the matching kind is counted.
    EXPECT_TRUE(filter.ObjectPasses(&text, open, closed));
    EXPECT_EQ(open, 0);
    EXPECT_EQ(closed, 1);

    filter.mixedGroupsOk = false;
    EXPECT_FALSE(filter.ObjectPasses(&text, open, closed));
    EXPECT_EQ(closed, 1); // nothing added

    filter.selectOpen = true;
    // Both children now match, so the group passes even with mixed groups off. ObjectPasses adds
    // to the caller's counts and does not reset them: closed goes from 1 to 2.
    EXPECT_TRUE(filter.ObjectPasses(&text, open, closed));
    EXPECT_EQ(open, 1);
    EXPECT_EQ(closed, 2);

    kcCadContour empty;
    EXPECT_FALSE(filter.ObjectPasses(&empty, open, closed));
    // Two points in the same place make a contour without length, which is refused although both
    // open and closed contours are selected.
    kcCadContour point(Polyline({{1, 1}, {1, 1}}));
    EXPECT_FALSE(filter.ObjectPasses(&point, open, closed));
}

TEST(GeometryFilter, ParametersRoundTripUnderTheirKeys)
{
    testsupport::ScopedUnits mm(true);
    Drawing drawing;
    drawing.layers.AddLayer(std::make_unique<kcCadLayer>("Holes"), -1);
    kcGeometryFilter filter;
    filter.filterUsed = true;
    filter.mixedGroupsOk = false;
    filter.selectClosed = filter.selectCircles = filter.matchCircleDia = true;
    filter.circMatchAll = false;
    filter.circDia = 12.7;
    filter.circTol = 0.05;
    filter.SetToolDiameter(6.35);
    // "Gone" has no layer in the drawing. Writing stores all three names unchecked; it is reading
    // that compares them with the drawing's layers.
    filter.layerNames = {"Holes", "Gone", "Layer 1"};
    filter.setDepthFromGeometry = true;
    filter.depthOffset = 2.5;
    filter.depthOffsetFormula = "1+2";

    EXPECT_FALSE(filter.WriteParameters(nullptr));
    utParameterList parameters;
    ASSERT_TRUE(filter.WriteParameters(&parameters));
    EXPECT_TRUE(kcGeometryFilter::IsStoredIn(&parameters));
    EXPECT_FALSE(kcGeometryFilter::IsStoredIn(nullptr));
    EXPECT_EQ(parameters.GetInt("_kcgfVersion", 0, false), 3);
    EXPECT_TRUE(parameters.GetBool("_kcgfInMM", false, false));
    EXPECT_EQ(parameters.GetInt("_kcgfNumLayers", 0, false), 3);
    EXPECT_EQ(parameters.GetString("_kcgfLayerName0", "", false), "Holes");
    EXPECT_EQ(parameters.GetString("_kcgfLayerName2", "", false), "Layer 1");
    EXPECT_EQ(parameters.GetDouble("_kcgfCircDia", 0, false), 12.7);
    EXPECT_EQ(parameters.GetString("_kcgfDepthOffsetFormula", "", false), "1+2");
    for (const char* key :
         {"_kcgfFilterUsed", "_kcgfMixedGroupsOk", "_kcgfAllowOpen", "_kcgfAllowToolDia", "_kcgfSelectOpen",
          "_kcgfSelectClosed", "_kcgfOnlyOnLayers", "_kcgfSelectCircles", "_kcgfCircMatchAll", "_kcgfMatchToolDia",
          "_kcgfMatchCircleDia", "_kcgfSetDepthFromGeometry"})
        EXPECT_TRUE(parameters.Exists(key, utParameter::Bool)) << key;
    for (const char* key : {"_kcgfCircDia", "_kcgfToolDia", "_kcgfCircTol", "_kcgfDepthOffset"})
        EXPECT_TRUE(parameters.Exists(key, utParameter::Double)) << key;

    kcGeometryFilter read;
    // Already holds the name that reading will find missing, to show that an entry in the caller's
    // list is not repeated.
    std::vector<std::string> missing{"Gone"};
    ASSERT_TRUE(read.ReadParameters(&parameters, &missing));
    EXPECT_EQ(missing, (std::vector<std::string>{"Gone"})); // once
    EXPECT_EQ(read.layerNames, (std::vector<std::string>{"Holes", "Layer 1"}));
    EXPECT_TRUE(read.filterUsed);
    EXPECT_FALSE(read.mixedGroupsOk);
    EXPECT_TRUE(read.allowToolDia);
    EXPECT_EQ(read.circDia, 12.7);
    EXPECT_EQ(read.toolDia, 6.35);
    EXPECT_EQ(read.circTol, 0.05);
    // The stored formula 1+2 wins over the stored offset of 2.5, and only because
    // setDepthFromGeometry was read back as true.
    EXPECT_EQ(read.GetDepthOffset(), 3.0);
}

TEST(GeometryFilter, MillimetreParametersReadIntoAnInchJobAreConverted)
{
    utParameterList parameters;
    {
        testsupport::ScopedUnits mm(true);
        kcGeometryFilter filter;
        filter.circDia = 25.4;
        filter.SetToolDiameter(3.175);
        filter.circTol = 0.254;
        // Written while millimetres are in force, so the list records that unit; reading happens
        // after this scope has ended.
        filter.WriteParameters(&parameters);
    }
    testsupport::ScopedUnits inch(false);
    kcGeometryFilter read;
    ASSERT_TRUE(read.ReadParameters(&parameters, nullptr));
    // The expected value repeats the rounded factor because 25.4 * 0.03937007874 falls just short
    // of 1, by more than EXPECT_DOUBLE_EQ forgives.
    EXPECT_DOUBLE_EQ(read.circDia, 25.4 * 0.03937007874);
    EXPECT_DOUBLE_EQ(read.toolDia, 3.175 * 0.03937007874);
    EXPECT_DOUBLE_EQ(read.circTol, 0.254 * 0.03937007874);

    // And back: inch parameters into a millimetre job.
    utParameterList inchParameters;
    read.WriteParameters(&inchParameters);
    testsupport::ScopedUnits mm(true);
    kcGeometryFilter again;
    ASSERT_TRUE(again.ReadParameters(&inchParameters, nullptr));
    EXPECT_DOUBLE_EQ(again.circDia, read.circDia * 25.4);
}

TEST(GeometryFilter, ReadingParametersWithoutAVersionChangesNothing)
{
    testsupport::ScopedUnits mm(true);
    utParameterList parameters;
    parameters.SetBool("_kcgfSelectOpen", true);
    kcGeometryFilter filter;
    EXPECT_FALSE(filter.ReadParameters(&parameters, nullptr));
    EXPECT_FALSE(filter.ReadParameters(nullptr, nullptr));
    EXPECT_FALSE(filter.selectOpen);
    // Still the single key set above: a list without a version is refused before any defaults are
    // written into it.
    EXPECT_EQ(parameters.GetCount(), 1u);
}

TEST(GeometryFilter, MissingKeysAreWrittenBackAndOldVersionsKeepTheirDepth)
{
    testsupport::ScopedUnits mm(true);
    utParameterList parameters;
    parameters.SetInt("_kcgfVersion", 1);
    parameters.SetDouble("_kcgfDepthOffset", 9);
    kcGeometryFilter filter;
    filter.selectOpen = true;
    filter.depthOffset = 4;
    // Keys the list lacks leave the filter's fields as they were, and those values are then
    // written into the list. So selectOpen stays true and appears under its key, while the depth
    // of 9 is ignored under version 1.
    ASSERT_TRUE(filter.ReadParameters(&parameters, nullptr));
    EXPECT_TRUE(filter.selectOpen);
    EXPECT_EQ(filter.depthOffset, 4.0); // version 1 holds no depth
    EXPECT_TRUE(parameters.GetBool("_kcgfSelectOpen", false, false));
    EXPECT_TRUE(parameters.Exists("_kcgfCircTol", utParameter::Double));
    EXPECT_FALSE(parameters.Exists("_kcgfDepthOffsetFormula", utParameter::String));

    // A damaged layer count makes no names up beyond the list.
    parameters.SetInt("_kcgfNumLayers", 2000000000);
    std::vector<std::string> missing;
    ASSERT_TRUE(filter.ReadParameters(&parameters, &missing));
    // Bounds the list's size, since writing back one missing name for each claimed layer would add
    // two billion entries.
    EXPECT_LT(parameters.GetCount(), 100u);
}

TEST(GeometryFilter, DepthComesFromTheFormulaWhenItEvaluates)
{
    kcGeometryFilter filter;
    filter.depthOffset = 1.5;
    filter.depthOffsetFormula = "2*3";
    EXPECT_EQ(filter.GetDepthOffset(), 0.0); // not asked for
    filter.setDepthFromGeometry = true;
    EXPECT_EQ(filter.GetDepthOffset(), 6.0);
    // The unclosed bracket keeps the formula from evaluating, so the plain offset of 1.5 is used,
    // just as for an empty formula.
    filter.depthOffsetFormula = "2*(3";
    EXPECT_EQ(filter.GetDepthOffset(), 1.5);
    filter.depthOffsetFormula.clear();
    EXPECT_EQ(filter.GetDepthOffset(), 1.5);
}

TEST(GeometryFilter, ArchiveFormAndItsVersions)
{
    testsupport::ScopedUnits mm(true);
    kcGeometryFilter filter;
    filter.selectClosed = true;
    filter.mixedGroupsOk = false; // not stored
    filter.layerNames = {"A", "Bb"};
    filter.circDia = 3;
    filter.depthOffset = 0.5;
    filter.depthOffsetFormula = "T";
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(filter);
    testsupport::Bytes expected;
    // The record opens with the version and one byte per flag; the layer names follow behind a
    // 16-bit count, then the circle settings and the depth. The order and widths are the stored
    // format, so changing either breaks reading of existing records.
    expected.i32(3).u8(0).u8(1).u8(0).u8(0).u8(1).u8(1);
    expected.u16(2).text("A").text("Bb");
    expected.u8(0).u8(1).u8(0).u8(0).f64(3).f64(0).f64(0.01).u8(0).f64(0.5).text("T");
    EXPECT_EQ(bytes, expected.data);

    kcGeometryFilter read;
    testsupport::LoadRecord(read, bytes);
    // The flag was false when stored, but the record has no place for it, so the new filter keeps
    // its default of true.
    EXPECT_TRUE(read.mixedGroupsOk);
    EXPECT_EQ(read.layerNames, filter.layerNames);
    EXPECT_EQ(read.depthOffsetFormula, "T");

    // Version 1 ends after the tolerance.
    testsupport::Bytes v1;
    v1.i32(1).u8(1).u8(1).u8(0).u8(1).u8(0).u8(0).u16(0).u8(0).u8(1).u8(0).u8(0).f64(0).f64(0).f64(0.02);
    kcGeometryFilter old;
    old.depthOffset = 7;
    testsupport::LoadRecord(old, v1.data);
    EXPECT_TRUE(old.filterUsed);
    EXPECT_EQ(old.circTol, 0.02);
    // The older record has no depth, so the value set before loading must survive.
    EXPECT_EQ(old.depthOffset, 7.0);

    kcGeometryFilter newer;
    // The record holds nothing but the version number, so the version has to be checked before any
    // further field is read.
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, testsupport::Bytes().i32(4).data),
              "kcGeometryFilter::Serialize - wrong version");
}

} // namespace
