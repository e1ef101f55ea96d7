#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"
#include "testsupport/RecordBytes.h"
#include "tools/mcToolKinds.h"

namespace {

mcToolData Data(double diameter, bool inMM = true)
{
    mcToolData data;
    data.m_inMM = inMM;
    data.m_diameter = diameter;
    data.m_stepdown = diameter / 3.0;
    data.m_stepover = diameter / 2.0;
    data.m_feedRate = 40.0;
    data.m_plungeRate = 10.0;
    data.m_spindleSpeed = 16000;
    return data;
}

std::vector<gePoint2> ProfilePoints(const mcTool& tool)
{
    std::vector<gePoint2> points;
    size_t written = 0;
    EXPECT_TRUE(tool.GetProfile()->GetPoints(points, 0.001, &written));
    points.resize(written);
    return points;
}

void ExpectPoints(const std::vector<gePoint2>& actual, const std::vector<gePoint2>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

std::unique_ptr<mcTool> RoundTrip(const mcTool& tool)
{
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(&tool);
    }
    Archive in(stream, Archive::Load);
    return std::unique_ptr<mcTool>(in.ReadObjectAs<mcTool>());
}

std::unique_ptr<kdBulgePolyline> Polyline(std::vector<gePoint2> points)
{
    return kdBulgePolyline::CreateFromPoints(points);
}

} // namespace

TEST(mcVBitTool, ProfileHasTheVAShoulderAndAShankNoWiderThanTheBit)
{
    mcVBitTool six(90.0, Data(6.0));
    ExpectPoints(ProfilePoints(six), {{0, 0}, {3, 3}, {3, 6}, {3, 6}, {3, 24}, {0, 24}});
    EXPECT_FLOAT_EQ(six.GetFullWidthDepth(true), 3.0f);
    EXPECT_FLOAT_EQ(six.GetRadius(true), 3.0f);
    EXPECT_FLOAT_EQ(six.GetHeight(), 3.0f); // top of the cutting surface, not of the shank

    mcVBitTool three(90.0, Data(3.0));
    ExpectPoints(ProfilePoints(three), {{0, 0}, {1.5, 1.5}, {1.5, 3}, {1.5, 3}, {1.5, 12}, {0, 12}});

    // Slope formulas have no cap at the radius; the full-width depth follows the units asked.
    mcVBitTool sixty(60.0, Data(0.5, false));
    const float slope = static_cast<float>(std::tan((90.0 - 30.0) * gePi / 180.0));
    EXPECT_FLOAT_EQ(sixty.GetHeightAtRadius(10.0f, true), slope * 10.0f);
    EXPECT_FLOAT_EQ(sixty.GetRadiusAtHeight(1.0f, false), 1.0f / slope);
    EXPECT_NEAR(sixty.GetFullWidthDepth(true), std::sqrt(3.0) * 0.25 * 25.4, 1e-4);
    EXPECT_EQ(sixty.GetKindCode(), VBit);
}

TEST(mcVBitTool, PassesRemoveEqualAreasAtEveryAngle)
{
    // The cross-section of a V grows with its depth squared whatever the angle, so pass n lies at
    // first depth x sqrt(n + 1). Before the mend a 120-degree bit crept towards 1.54 x the first
    // depth and asked for 100 passes to reach twice it.
    for (double angle : {30.0, 60.0, 90.0, 120.0, 150.0}) {
        SCOPED_TRACE(testing::Message() << angle << " degrees");
        mcVBitTool bit(angle, Data(10.0));
        EXPECT_EQ(bit.GetNthPassDepth(-1, 1.0), 1.0f);
        for (int n = 0; n < 10; ++n)
            EXPECT_FLOAT_EQ(bit.GetNthPassDepth(n, 1.5), static_cast<float>(1.5 * std::sqrt(n + 1.0)));
        EXPECT_EQ(bit.GetPassCount(1.0, 2.0), 3);
        EXPECT_EQ(bit.GetPassCount(1.0, 3.0), 8);
        EXPECT_EQ(bit.GetPassCount(1.0, 1.0), 0);
        EXPECT_EQ(bit.GetPassCount(1.0, 11.0), mcVBitTool::kMaxPasses); // needs pass 120
    }
}

TEST(mcTool, BasePassesAndSteppingValues)
{
    mcEndMillTool mill(Data(6.0));
    EXPECT_EQ(mill.GetPassCount(0.0, 5.0), 1);
    EXPECT_EQ(mill.GetPassCount(3.0, 10.0), 3);
    EXPECT_EQ(mill.GetPassCount(3.0, 9.0), 3);
    EXPECT_FLOAT_EQ(mill.GetNthPassDepth(2, 1.5), 4.5f);

    mill.GetData().m_clearStepover = 0.0;
    EXPECT_FLOAT_EQ(mill.GetClearStepover(true), 3.0f);
    mill.GetData().m_clearStepover = 2.0;
    EXPECT_FLOAT_EQ(mill.GetClearStepover(false), 2.0f / 25.4f);
    EXPECT_FLOAT_EQ(mill.GetStepdown(false), 2.0f / 25.4f);
}

TEST(mcToolKinds, NamesAndSizeTexts)
{
    struct Case {
        std::function<std::unique_ptr<mcTool>()> make;
        const char* name;
        const char* sizeText;
    };
    const Case cases[] = {
        {[] { return std::make_unique<mcBallNoseTool>(Data(6.0)); }, "Ball Nose 6mm Dia", "Ball Nose 6mm Dia"},
        {[] { return std::make_unique<mcBallNoseTool>(Data(0.125, false)); }, "Ball Nose 0.125 inches Dia",
         "Ball Nose 0.125 inches Dia"},
        {[] { return std::make_unique<mcEndMillTool>(Data(3.175)); }, "End Mill (3.175 mm)", "End Mill (3.175 mm)"},
        {[] { return std::make_unique<mcEndMillTool>(Data(0.5, false)); }, "End Mill (0.5 inches)",
         "End Mill (0.5 inches)"},
        {[] { return std::make_unique<mcRadiusedEndMillTool>(1.0, Data(6.0)); },
         "Radiused End Mill - Tip 2.0, 6mm Dia ", "Radiused End Mill - Tip 1.0, 6mm Dia "},
        {[] { return std::make_unique<mcVBitTool>(90.0, Data(6.0)); }, "V-Bit (90 deg 6 mm)", "V-Bit (90 deg 6 mm)"},
        {[] { return std::make_unique<mcVBitTool>(22.5, Data(0.25, false)); }, "V-Bit (22.5 deg 0.25 inches)",
         "V-Bit (22.5 deg 0.25 inches)"},
        {[] { return std::make_unique<mcEngravingTool>(60.0, 0.5, Data(6.0)); }, "Engraving - 60 Deg Tip 0.5 - 6 mm",
         "Engraving - 60 Deg Tip 0.5 - 6 mm"},
        {[] { return std::make_unique<mcRadiusedEngravingTool>(10.0, 0.25, Data(3.175)); },
         "Tapered Ball Nose - 10 Deg Tip 0.5, 3.175 mm ", "Tapered Ball Nose - 10 Deg Tip 0.25, 3.175 mm "},
        {[] { return std::make_unique<mcDrillTool>(Data(8.0), 118.0); }, "Drill - 8mm Dia", "Drill - 8mm Dia"},
        {[] {
             auto profile = Polyline({{0, 0}, {2, 1}, {2, 5}, {0, 5}});
             return std::make_unique<mcFormTool>(profile.get(), Data(1.0));
         },
         "Form Tool - 4mm Dia", "Form Tool - 4mm Dia"},
        {[] { return std::make_unique<mcDiamondDragTool>(0.3, 90.0, Data(2.0)); }, "V-Bit (90 deg 2 mm)",
         "Diamond Drag (90 deg 0.3 mm)"},
        {[] { return std::make_unique<mcToolGroupMarker>(ToolGroupEnd, Data(0.0)); }, "ToolGroup - End", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<mcTool> tool = c.make();
        EXPECT_EQ(tool->GetName(), std::string(c.name));
        EXPECT_EQ(tool->GetSizeText(), c.sizeText);
    }

    // A name given with the data is kept.
    mcToolData named = Data(6.0);
    named.SetName(std::string("My cutter"));
    EXPECT_EQ(mcEndMillTool(named).GetName(), std::string("My cutter"));
}

TEST(mcToolKinds, ProfilesAndClosedFormulas)
{
    mcBallNoseTool ball(Data(6.0));
    // The height is the largest sample of the height curve: the quarter circle sampled a quarter
    // step short of its vertical end.
    float lowest = 0.0f, highest = 0.0f;
    ball.GetHeightCurve()->GetRange(lowest, highest);
    EXPECT_EQ(ball.GetHeight(), highest);
    EXPECT_NEAR(ball.GetHeight(), 3.0, 0.15);
    EXPECT_FLOAT_EQ(ball.GetRadius(true), 3.0f);
    EXPECT_NEAR(ball.GetProfileHeight(1.5f, true), 3.0 - std::sqrt(9.0 - 2.25), 2e-3);
    EXPECT_EQ(ball.GetProfileHeight(3.5f, true), utFloatGrid::NoValue);
    EXPECT_EQ(ball.GetHeightAtRadius(3.5f, true), ball.GetHeight()); // beyond the radius: its height
    EXPECT_FLOAT_EQ(ball.GetHeightAtRadius(3.5f / 25.4f, false), ball.GetHeight() / 25.4f);
    EXPECT_EQ(ball.GetProfileRadius(ball.GetHeight() + 1.0f, true), utFloatGrid::NoValue);
    EXPECT_EQ(ball.GetRadiusAtHeight(ball.GetHeight() + 1.0f, true), 3.0f);

    mcEndMillTool mill(Data(6.0), 0.0);
    ExpectPoints(ProfilePoints(mill), {{0, 0}, {3, 0}, {3, 25}, {3, 48}, {0, 48}});
    EXPECT_TRUE(mill.HasFlatBottom());
    EXPECT_FLOAT_EQ(mill.GetFlatRadius(true), 3.0f);
    EXPECT_FLOAT_EQ(mill.AsProfile().GetFlatRadius(false), 3.0f / 25.4f);

    // A corner larger than the radius makes a ball end.
    mcRadiusedEndMillTool ballEnd(5.0, Data(6.0));
    EXPECT_FLOAT_EQ(ballEnd.GetCornerRadius(), 3.0f);
    EXPECT_FLOAT_EQ(ballEnd.GetTipRadius(true), 3.0f);
    EXPECT_NEAR(ballEnd.GetProfileHeight(1.5f, true), ball.GetProfileHeight(1.5f, true), 2e-3);

    mcEngravingTool cone(90.0, 0.0, Data(6.0));
    EXPECT_FALSE(cone.HasFlatBottom());
    ExpectPoints(ProfilePoints(cone), {{0, 0}, {3, 3}, {3, 21}, {0, 21}});
    mcEngravingTool flat(90.0, 1.0, Data(6.0));
    EXPECT_TRUE(flat.HasFlatBottom());
    EXPECT_FLOAT_EQ(flat.GetHeightAtRadius(0.4f, true), 0.0f);
    EXPECT_NEAR(flat.GetHeightAtRadius(2.0f, true), 1.5, 1e-6);
    EXPECT_FLOAT_EQ(flat.GetRadiusAtHeight(0.0f, true), 0.5f);
    EXPECT_NEAR(flat.GetRadiusAtHeight(1.0f, true), 1.5, 1e-6);
    EXPECT_NEAR(flat.GetFullWidthDepth(true), 2.5, 1e-6);
    // geometry takes the tool through its profile view: the engraving's closed formula
    EXPECT_NEAR(flat.AsProfile().GetProfileHeight(2.0f, true), 1.5, 1e-6);

    // Tapered ball nose: the tip circle meets the cone at rt cos(theta), rt (1 - sin(theta)).
    mcRadiusedEngravingTool tapered(30.0, 1.0, Data(6.0));
    const double theta = 15.0 * gePi / 180.0;
    EXPECT_NEAR(tapered.GetTangentRadius(), std::cos(theta), 1e-6);
    EXPECT_NEAR(tapered.GetTangentHeight(), 1.0 - std::sin(theta), 1e-6);
    const double slope = std::tan((90.0 - 15.0) * gePi / 180.0);
    EXPECT_NEAR(tapered.GetFullWidthDepth(true), (3.0 - std::cos(theta)) * slope + 1.0 - std::sin(theta), 1e-4);
    EXPECT_NEAR(tapered.GetProfileHeight(0.5f, true), 1.0 - std::sqrt(0.75), 2e-3); // on the ball
    EXPECT_FLOAT_EQ(tapered.GetFlatRadius(true), 1.0f);

    // Angles past a straight line are halved, then given up for 90.
    EXPECT_EQ(mcRadiusedEngravingTool(200.0, 1.0, Data(6.0)).GetAngle(), 100.0);
    EXPECT_EQ(mcRadiusedEngravingTool(400.0, 1.0, Data(6.0)).GetAngle(), 90.0);

    mcDrillTool drill(Data(8.0), 90.0);
    ExpectPoints(ProfilePoints(drill), {{0, 0}, {4, 4}, {4, 80}, {0, 80}});
    EXPECT_DOUBLE_EQ(drill.GetData().m_feedRate, 10.0 * 3.123);
    EXPECT_EQ(mcDrillTool(Data(8.0), 190.0).GetPointAngle(), 0.0);
    ExpectPoints(ProfilePoints(mcDrillTool(Data(8.0), -5.0)), {{0, 0}, {4, 0}, {4, 80}, {0, 80}});

    mcDiamondDragTool drag(0.3, 90.0, Data(2.0));
    EXPECT_EQ(drag.GetToolType(), DiamondDrag);
    EXPECT_EQ(drag.GetKindCode(), DiamondDrag);
    EXPECT_NEAR(drag.GetData().m_stepdown, 0.99 * 1.0, 1e-5);
    EXPECT_FLOAT_EQ(drag.GetLineWidth(false), static_cast<float>(0.3 / 25.4));
}

TEST(mcToolKinds, UnusableProfilesAndCopies)
{
    // The profile must start at height 0.
    auto raised = Polyline({{0, 1}, {2, 2}, {2, 5}, {0, 5}});
    mcFormTool floating(raised.get(), Data(4.0));
    EXPECT_FALSE(floating.IsUsable());
    EXPECT_EQ(floating.GetHeightCurve(), nullptr);
    EXPECT_EQ(floating.GetProfile(), nullptr);

    // Nor can a profile through a point that is not a number be sampled: from a form, or from a
    // stored record (found by fuzzing the database reader).
    auto notANumber = Polyline({{0, 0}, {2, std::nan("")}, {2, 5}, {0, 5}});
    EXPECT_FALSE(mcFormTool(notANumber.get(), Data(4.0)).IsUsable());
    mcVBitTool nanAngle(std::nan(""), Data(6.0));
    EXPECT_FALSE(nanAngle.IsUsable());
    // Nor one that reaches far beyond any cutting tool (its samples would take gigabytes).
    EXPECT_FALSE(mcEndMillTool(Data(2.1e4)).IsUsable());
    EXPECT_TRUE(mcEndMillTool(Data(1.2e3)).IsUsable());
    auto good = Polyline({{0, 0}, {2, 1}, {2, 5}, {0, 5}});
    mcFormTool stored(good.get(), Data(4.0));
    std::vector<uint8_t> bytes = testsupport::StoredRecord(stored);
    const auto block =
        std::search(bytes.begin(), bytes.end(), stored.GetProfile()->Bytes(), stored.GetProfile()->Bytes() + 8);
    ASSERT_NE(block, bytes.end());
    const double nan = std::nan("");
    // vertex 1's y: header, one vertex slot, then x
    std::memcpy(&*(block + kdBulgePolyline::kHeaderSize + kdBulgePolyline::kVertexSize + 8), &nan, 8);
    mcFormTool damaged;
    testsupport::LoadRecord(damaged, bytes);
    EXPECT_FALSE(damaged.IsUsable());
    EXPECT_EQ(damaged.GetHeightCurve(), nullptr);

    kdContour closed(0.01);
    closed.MoveToXY(0, 0);
    closed.LineToXY(2, 0);
    closed.LineToXY(2, 2);
    closed.LineToXY(0, 0);
    EXPECT_FALSE(mcFormTool(&closed, Data(4.0)).IsUsable());
    EXPECT_FALSE(mcFormTool(static_cast<const kdContour*>(nullptr), Data(4.0)).IsUsable());

    mcTool copy;
    EXPECT_FALSE(copy.CopyFrom(floating, true)); // no curves to copy
    mcToolGroupMarker marker(ToolGroupBegin, Data(0.0));
    marker.SetExpanded(true);
    EXPECT_TRUE(copy.CopyFrom(marker, true));
    std::unique_ptr<mcTool> markerClone = marker.Clone(false);
    ASSERT_NE(markerClone, nullptr);
    EXPECT_TRUE(static_cast<mcToolGroupMarker&>(*markerClone).IsExpanded());
    EXPECT_EQ(floating.Clone(true), nullptr);
    EXPECT_FALSE(floating.SameStepping(&floating));
}

TEST(mcToolKinds, CloneConvertsUnitsAndKeepsTheId)
{
    mcRadiusedEngravingTool tool(30.0, 0.5, Data(6.35));
    std::unique_ptr<mcTool> inches = tool.Clone(false);
    ASSERT_NE(inches, nullptr);
    EXPECT_EQ(inches->GetId(), tool.GetId());
    EXPECT_EQ(inches->GetRuntimeClass(), tool.GetRuntimeClass());
    EXPECT_FALSE(inches->IsMetric());
    EXPECT_NEAR(inches->GetRadius(false), 0.125, 1e-6);
    EXPECT_NEAR(inches->GetTipRadius(false), 0.5 / 25.4, 1e-7);
    EXPECT_NEAR(inches->GetProfileHeight(0.1f, false), tool.GetProfileHeight(2.54f, true) / 25.4, 1e-5);
    EXPECT_NEAR(inches->GetProfile()->Vertex(1).GetPosition().x, tool.GetProfile()->Vertex(1).GetPosition().x / 25.4,
                1e-9);
    EXPECT_FALSE(inches->SameStepping(&tool)); // units must match
    EXPECT_TRUE(tool.Clone(true)->SameStepping(&tool));
    EXPECT_TRUE(tool.SameRates(inches.get()));
    EXPECT_FALSE(tool.IsSameTool(inches.get())); // diameters differ as stored

    std::unique_ptr<mcTool> drag = mcDiamondDragTool(0.254, 90.0, Data(2.54)).Clone(false);
    EXPECT_NEAR(static_cast<mcDiamondDragTool&>(*drag).GetLineWidth(false), 0.01, 1e-7);

    // Every wireframe comes back in the units asked, turned between three orientations.
    mcEndMillTool mill(Data(6.0));
    const std::vector<gePoint3> first = mill.GetWireframe(true, true);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(mill.GetWireframe(true, true)[1].x, first[1].x);
    mill.GetWireframe(true, true);
    const std::vector<gePoint3>& again = mill.GetWireframe(false, true);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_NEAR(again[1].x, first[1].x * 0.03937007874, 1e-12);
}

TEST(mcToolKinds, OffsetToolsGrowByTheAllowance)
{
    mcBallNoseTool ball(Data(6.0));
    std::unique_ptr<mcTool> grown = ball.CreateOffsetTool(0.5, true);
    ASSERT_NE(grown, nullptr);
    EXPECT_FLOAT_EQ(grown->GetRadius(true), 3.5f);
    EXPECT_DOUBLE_EQ(grown->GetData().m_diameter, 7.0);
    EXPECT_NEAR(grown->GetProfileHeight(1.5f, true), 3.5 - std::sqrt(3.5 * 3.5 - 2.25), 2e-3);
    EXPECT_EQ(ball.CreateOffsetTool(-0.1, true), nullptr);
    EXPECT_FLOAT_EQ(ball.CreateOffsetTool(0.0, true)->GetRadius(true), 3.0f);

    mcRadiusedEndMillTool corner(1.0, Data(6.0));
    auto grownCorner = corner.CreateOffsetTool(0.25, true);
    EXPECT_FLOAT_EQ(grownCorner->GetTipRadius(true), 1.25f);

    EXPECT_EQ(mcVBitTool(90.0, Data(6.0)).CreateOffsetTool(0.5, true), nullptr);
    EXPECT_EQ(mcDiamondDragTool(0.3, 90.0, Data(2.0)).CreateOffsetTool(0.5, true), nullptr);
    auto profile = Polyline({{0, 0}, {2, 1}, {2, 5}, {0, 5}});
    EXPECT_EQ(mcFormTool(profile.get(), Data(4.0)).CreateOffsetTool(0.5, true), nullptr);
}

TEST(mcToolKinds, IsSameToolComparesKindSizeAndOwnParameters)
{
    mcVBitTool v90(90.0, Data(6.0));
    mcVBitTool other90(90.0, Data(6.0));
    mcVBitTool v60(60.0, Data(6.0));
    mcDiamondDragTool drag(0.3, 90.0, Data(6.0));
    EXPECT_TRUE(v90.IsSameTool(&other90));
    EXPECT_FALSE(v90.IsSameTool(&v60));
    EXPECT_TRUE(v90.IsSameTool(&drag));  // a diamond drag is a V-bit
    EXPECT_FALSE(drag.IsSameTool(&v90)); // but not the other way round
    EXPECT_FALSE(v90.IsSameTool(nullptr));
    mcToolData numbered = Data(6.0);
    numbered.m_toolNumber = 2;
    mcVBitTool v90Numbered(90.0, numbered);
    EXPECT_FALSE(v90.IsSameTool(&v90Numbered));
    EXPECT_FALSE(mcRadiusedEndMillTool(1.0, Data(6.0)).IsSameTool(&v90));
    mcRadiusedEndMillTool corner1(1.0, Data(6.0)), corner05(0.5, Data(6.0)), corner1b(1.0, Data(6.0));
    EXPECT_FALSE(corner1.IsSameTool(&corner05));
    EXPECT_TRUE(corner1.IsSameTool(&corner1b));
}

TEST(mcToolKinds, ArchiveRecordsRoundTripAndRefuseOtherVersions)
{
    auto formProfile = Polyline({{0, 0}, {2, 1}, {2, 5}, {0, 5}});
    mcToolGroupMarker marker(ToolGroupBegin, Data(0.0));
    marker.SetExpanded(true);
    struct Case {
        std::shared_ptr<mcTool> tool;
        size_t ownBytes; // the kind's fields after its version
        const char* className;
    };
    const Case cases[] = {
        {std::make_shared<mcBallNoseTool>(Data(6.0)), 0, "mcBallNoseTool"},
        {std::make_shared<mcEndMillTool>(Data(0.25, false)), 0, "mcEndMillTool"},
        {std::make_shared<mcRadiusedEndMillTool>(1.0, Data(6.0)), 4, "mcRadiusedEndMillTool"},
        {std::make_shared<mcVBitTool>(60.0, Data(6.0)), 8, "mcVBitTool"},
        {std::make_shared<mcEngravingTool>(60.0, 0.5, Data(6.0)), 12, "mcEngravingTool"},
        {std::make_shared<mcRadiusedEngravingTool>(20.0, 0.5, Data(6.0)), 24, "mcRadiusedEngravingTool"},
        {std::make_shared<mcDrillTool>(Data(8.0), 118.0), 8, "mcDrillTool"},
        {std::make_shared<mcFormTool>(formProfile.get(), Data(4.0)), 0, "mcFormTool"},
        {std::make_shared<mcDiamondDragTool>(0.3, 90.0, Data(2.0)), 8, "mcDiamondDragTool"},
        {std::make_shared<mcToolGroupMarker>(ToolGroupBegin, Data(0.0)), 1, "mcToolGroupMarker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const mcTool& tool = *c.tool;
        std::unique_ptr<mcTool> read = RoundTrip(tool);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetRuntimeClass(), tool.GetRuntimeClass());
        EXPECT_EQ(read->GetId(), tool.GetId());
        EXPECT_EQ(read->GetToolType(), tool.GetToolType());
        EXPECT_EQ(read->GetName(), tool.GetName());
        EXPECT_EQ(read->GetSizeText(), tool.GetSizeText());
        EXPECT_EQ(read->GetAngle(), tool.GetAngle());
        EXPECT_EQ(read->GetTipRadius(true), tool.GetTipRadius(true));
        EXPECT_EQ(read->GetFullWidthDepth(true), tool.GetFullWidthDepth(true));
        EXPECT_EQ(read->IsUsable(), tool.IsUsable());
        if (tool.GetProfile()) {
            EXPECT_TRUE(read->IsSameTool(&tool));
            EXPECT_TRUE(read->GetProfile()->IsEqual(tool.GetProfile(), 1e-12));
            EXPECT_EQ(read->GetHeight(), tool.GetHeight());
            EXPECT_EQ(read->GetProfileHeight(0.7f, true), tool.GetProfileHeight(0.7f, true));
        }
        std::vector<uint8_t> bytes = testsupport::StoredRecord(*read);
        EXPECT_EQ(bytes, testsupport::StoredRecord(const_cast<mcTool&>(tool)));

        // The kind's version sits before its own fields, at the end of the record.
        const size_t at = bytes.size() - c.ownBytes - 4;
        int32_t written = 0;
        std::memcpy(&written, bytes.data() + at, 4);
        const int32_t refused[] = {0, written + 1};
        for (int32_t version : refused) {
            std::vector<uint8_t> changed = bytes;
            std::memcpy(changed.data() + at, &version, 4);
            std::unique_ptr<SerialObject> fresh(tool.GetRuntimeClass()->CreateObject());
            EXPECT_EQ(testsupport::LoadRecordThrows(*fresh, changed),
                      std::string(c.className) + "::Serialize - wrong version");
        }
    }
}

namespace {

// Places in a stored tool record: the base record ends with the tool's id (a GUID) and an empty
// object reference (its two-byte tag); a kind's own fields follow; the profile block is its
// polyline record behind an int32 of its size.
constexpr size_t kGuidBytes = 16;
constexpr size_t kEmptyReferenceBytes = 2;
constexpr size_t kIdAndEndBytes = kGuidBytes + kEmptyReferenceBytes;
constexpr size_t kDrillOwnBytes = 4 + 8;      // int32 version, double point angle
constexpr size_t kLineWidthBytes = 8;         // the diamond drag's double after its version
constexpr size_t kBlockSizeBytes = 4;         // int32 in front of the profile block
constexpr size_t kProfileSegmentCountAt = 24; // inside the polyline record
constexpr size_t kVersionAt = 0;              // the base record's int32 version, first

size_t ProfileBlockAt(const std::vector<uint8_t>& bytes, const mcTool& tool)
{
    const kdBulgePolyline& profile = *tool.GetProfile();
    const auto found = std::search(bytes.begin(), bytes.end(), profile.Bytes(), profile.Bytes() + 8);
    return found == bytes.end() ? bytes.size() : static_cast<size_t>(found - bytes.begin());
}

void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

} // namespace

TEST(mcToolKinds, AVersion1RecordEndsBeforeTheIdWhichStaysTheOneMade)
{
    mcDrillTool drill(Data(8.0), 118.0);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(drill);
    std::vector<uint8_t> v1(bytes.begin(), bytes.end() - kDrillOwnBytes - kIdAndEndBytes);
    v1.insert(v1.end(), bytes.end() - kDrillOwnBytes, bytes.end());
    v1[kVersionAt] = 1;
    mcDrillTool oldDrill;
    const GUID made = oldDrill.GetId();
    testsupport::LoadRecord(oldDrill, v1);
    EXPECT_EQ(oldDrill.GetId(), made);
    EXPECT_TRUE(oldDrill.IsSameTool(&drill));
}

TEST(mcToolKinds, ADrillsFeedRateFollowsItsPlungeRate)
{
    mcDrillTool drill(Data(8.0), 118.0);
    drill.GetData().m_feedRate = 1.0;
    mcDrillTool reread;
    testsupport::LoadRecord(reread, testsupport::StoredRecord(drill));
    EXPECT_DOUBLE_EQ(reread.GetData().m_feedRate, 10.0 * 3.123);
}

TEST(mcToolKinds, ANewerBaseRecordIsRefused)
{
    mcDrillTool drill(Data(8.0), 118.0);
    std::vector<uint8_t> newer = testsupport::StoredRecord(drill);
    newer[kVersionAt] = 3;
    mcDrillTool target;
    EXPECT_EQ(testsupport::LoadRecordThrows(target, newer), "mcTool::Serialize - wrong version");
}

TEST(mcToolKinds, TheProfileBlockIsCheckedAgainstItsSizeAndSegmentCount)
{
    mcDrillTool drill(Data(8.0), 118.0);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(drill);
    const size_t block = ProfileBlockAt(bytes, drill);
    ASSERT_LT(block, bytes.size());
    const size_t sizeAt = block - kBlockSizeBytes;
    mcDrillTool target;

    std::vector<uint8_t> badCount = bytes;
    badCount[block + kProfileSegmentCountAt] += 1;
    EXPECT_EQ(testsupport::LoadRecordThrows(target, badCount), "mcTool::Serialize - bad profile");
    std::vector<uint8_t> badSize = bytes;
    PutInt32(badSize, sizeAt, -1);
    EXPECT_EQ(testsupport::LoadRecordThrows(target, badSize), "mcTool::Serialize - bad profile");
    std::vector<uint8_t> huge = bytes;
    PutInt32(huge, sizeAt, 0x7FFFFFF0);
    EXPECT_THROW(testsupport::LoadRecord(target, huge), ArchiveError); // ends at the end of the bytes
    for (size_t cut : {size_t(3), block + 10, bytes.size() - 1}) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(testsupport::LoadRecord(target, shorter), ArchiveError) << cut;
    }
}

TEST(mcToolKinds, ARecordWithoutAProfileRebuildsTheKindsProfile)
{
    mcVBitTool vbit(90.0, Data(6.0));
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(vbit);
    const size_t block = ProfileBlockAt(bytes, vbit);
    ASSERT_LT(block, bytes.size());
    // The block's size becomes 0 and the block goes.
    std::vector<uint8_t> noProfile(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(block));
    PutInt32(noProfile, block - kBlockSizeBytes, 0);
    noProfile.insert(noProfile.end(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(block + vbit.GetProfile()->GetRecordSize()),
                     bytes.end());
    mcVBitTool rebuilt;
    testsupport::LoadRecord(rebuilt, noProfile);
    ASSERT_TRUE(rebuilt.IsUsable());
    ExpectPoints(ProfilePoints(rebuilt), {{0, 0}, {3, 3}, {3, 6}, {3, 6}, {3, 24}, {0, 24}});
}

TEST(mcToolKinds, AVersion1DiamondDragHasTheDefaultLineWidth)
{
    mcDiamondDragTool drag(0.3, 90.0, Data(2.0));
    std::vector<uint8_t> bytes = testsupport::StoredRecord(drag);
    ASSERT_GT(bytes.size(), kLineWidthBytes + 4);
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(kLineWidthBytes), bytes.end());
    PutInt32(bytes, bytes.size() - 4, 1); // the kind's version, now last
    mcDiamondDragTool oldDrag;
    testsupport::LoadRecord(oldDrag, bytes);
    EXPECT_FLOAT_EQ(oldDrag.GetLineWidth(true), 0.1f);
}

// The V-bit pass planner takes a real tool through the queries offsetting declares: kind, depth at
// a half-width, half-width at a depth and the cutting data's stepping, all in the asked units.
TEST(mcToolKinds, ToolsAnswerOffsettingsQueriesInTheAskedUnits)
{
    mcVBitTool vbit(90.0, Data(6.0)); // stepdown 2, stepover 3
    const mcToolQueries& queries = vbit.AsProfile();
    EXPECT_EQ(queries.GetToolKind(), mcToolQueries::KindVBit);
    EXPECT_NEAR(queries.GetProfileHeight(2.0f, true), 2.0, 1e-4); // 90 degrees: depth = half-width
    EXPECT_NEAR(queries.GetProfileRadius(1.5, true), 1.5, 1e-4);
    EXPECT_NEAR(queries.GetStepdown(true), 2.0, 1e-6);
    EXPECT_NEAR(queries.GetStepover(false), 3.0 / 25.4, 1e-6);
    EXPECT_NEAR(vbit.GetStepover(false), 3.0 / 25.4, 1e-6); // the tool answers it itself too
    EXPECT_NEAR(vbit.GetStepover(true), 3.0, 1e-6);
    EXPECT_NEAR(queries.GetClearStepover(true), 3.0, 1e-6); // none of its own: the stepover

    std::vector<std::unique_ptr<kdContour>> square;
    square.push_back(offsettest::Rect(0, 0, 20, 20));
    auto group = offsettest::GroupOf(std::move(square));
    kdVoronoiDiagram diagram(group.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    kdVBitPassPlanner planner(diagram, 5.0, &queries, nullptr);
    ASSERT_EQ(planner.GetVBitPassCount(), 3);
    EXPECT_NEAR(planner.GetVBitPassDepth(0), 2.0, 1e-6);
    EXPECT_NEAR(planner.GetVBitPassDepth(1), 4.0, 1e-6);
    EXPECT_NEAR(planner.GetVBitPassDepth(2), 5.0, 1e-6);
}

// Offsetting asks a V-bit for its depth at a half-width: beyond the bit's radius the cone has ended
// and the answer is its full depth, where the slope formula itself runs on (a 20 mm bit once
// answered 12 at a half-width of 12, and carving went 2 mm deeper than its cone).
TEST(mcVBitTool, OffsettingSeesNoDepthBeyondTheCone)
{
    mcVBitTool ninety(90.0, Data(20.0));
    const mcToolQueries& queries = ninety.AsProfile();
    EXPECT_EQ(queries.GetProfileHeight(7.5f, true), 7.5f);
    EXPECT_EQ(queries.GetProfileHeight(10.0f, true), 10.0f);
    EXPECT_EQ(queries.GetProfileHeight(12.0f, true), 10.0f);
    EXPECT_EQ(ninety.GetHeightAtRadius(12.0f, true), 12.0f); // the formula keeps no cap
    EXPECT_FLOAT_EQ(queries.GetProfileHeight(1.0f, false), 10.0f / 25.4f);

    mcVBitTool sixty(60.0, Data(0.5, false));
    const float slope = static_cast<float>(std::tan(60.0 * gePi / 180.0));
    EXPECT_FLOAT_EQ(sixty.AsProfile().GetProfileHeight(0.2f, false), slope * 0.2f);
    EXPECT_FLOAT_EQ(sixty.AsProfile().GetProfileHeight(1.0f, false), slope * 0.25f);
    EXPECT_FLOAT_EQ(sixty.AsProfile().GetProfileHeight(20.0f, true), slope * 6.35f);

    mcDiamondDragTool drag(0.2, 90.0, Data(6.0));
    EXPECT_EQ(drag.AsProfile().GetProfileHeight(5.0f, true), 3.0f);
    // Other kinds answered their height beyond the radius already.
    mcBallNoseTool ball(Data(6.0));
    EXPECT_EQ(ball.AsProfile().GetProfileHeight(5.0f, true), ball.GetHeight());
}

namespace {

// Everything a read makes of a tool's profile record, bit for bit, but for the GUID of a
// polygonised profile, which is new in every one made.
struct SampledTool {
    std::vector<uint8_t> profile;
    std::vector<float> heightSamples, radiusSamples;
    float heightCurve[3], radiusCurve[3]; // length, spacing, count
    float radius, height;
    std::vector<std::vector<double>> wireframes;
};

SampledTool Sampled(const mcTool& tool)
{
    SampledTool s{};
    const kdBulgePolyline* profile = tool.GetProfile();
    s.profile.assign(profile->Bytes(), profile->Bytes() + profile->GetRecordSize());
    std::fill(s.profile.begin() + 8, s.profile.begin() + 24, 0); // the GUID
    auto curve = [](const utCurveInterpolator* c, std::vector<float>& samples, float(&shape)[3]) {
        samples.assign(c->GetSamples(), c->GetSamples() + c->GetCount() + 3);
        shape[0] = c->GetLength();
        shape[1] = c->GetSpacing();
        shape[2] = float(c->GetCount());
    };
    curve(tool.GetHeightCurve(), s.heightSamples, s.heightCurve);
    curve(tool.GetRadiusCurve(), s.radiusSamples, s.radiusCurve);
    s.radius = tool.GetRadius(true);
    s.height = tool.GetHeight();
    for (const mcToolWireframe& w : tool.GetProjectionState().wireframes) {
        std::vector<double> values{w.inMM ? 1.0 : 0.0};
        for (const gePoint3& p : w.points)
            values.insert(values.end(), {p.x, p.y, p.z});
        s.wireframes.push_back(std::move(values));
    }
    return s;
}

void ExpectSame(const SampledTool& a, const SampledTool& b)
{
    EXPECT_EQ(a.profile, b.profile);
    EXPECT_EQ(a.heightSamples, b.heightSamples);
    EXPECT_EQ(a.radiusSamples, b.radiusSamples);
    EXPECT_EQ(std::memcmp(a.heightCurve, b.heightCurve, sizeof a.heightCurve), 0);
    EXPECT_EQ(std::memcmp(a.radiusCurve, b.radiusCurve, sizeof a.radiusCurve), 0);
    EXPECT_EQ(std::memcmp(&a.radius, &b.radius, 4), 0);
    EXPECT_EQ(std::memcmp(&a.height, &b.height, 4), 0);
    EXPECT_EQ(a.wireframes, b.wireframes);
}

} // namespace

// A read whose profile record is the one read just before but for its GUID (tools made alike)
// takes copies of the curves sampled then: each tool must come out as sampling its record
// afresh makes it, whichever record came before, in either units, with arcs or without.
TEST(mcToolKinds, AProfileReadLikeTheOneBeforeGivesTheToolSamplingGives)
{
    auto form = Polyline({{0, 0}, {2, 1}, {2, 5}, {0, 5}});
    auto otherForm = Polyline({{0, 0}, {2, 1.5}, {2, 5}, {0, 5}});
    const std::vector<std::shared_ptr<mcTool>> tools = {
        std::make_shared<mcBallNoseTool>(Data(6.0)), // arcs: polygonised before sampling
        std::make_shared<mcBallNoseTool>(Data(6.0)),
        std::make_shared<mcEndMillTool>(Data(6.0)),
        std::make_shared<mcEndMillTool>(Data(6.0)),
        std::make_shared<mcEndMillTool>(Data(0.25, false)),
        std::make_shared<mcVBitTool>(60.0, Data(6.0)),
        std::make_shared<mcFormTool>(form.get(), Data(4.0)),
        std::make_shared<mcFormTool>(form.get(), Data(4.0, false)), // the same profile in inches
        std::make_shared<mcFormTool>(otherForm.get(), Data(4.0)),   // one vertex moved
    };
    std::vector<std::vector<uint8_t>> records;
    for (const auto& tool : tools)
        records.push_back(testsupport::StoredRecord(*tool));
    auto read = [&](size_t i) {
        std::unique_ptr<SerialObject> fresh(tools[i]->GetRuntimeClass()->CreateObject());
        testsupport::LoadRecord(*fresh, records[i]);
        return std::unique_ptr<mcTool>(static_cast<mcTool*>(fresh.release()));
    };
    // A record of its own before each one makes it sample its profile.
    mcFormTool unlike(Polyline({{0, 0}, {1, 3}, {1, 7}, {0, 7}}).get(), Data(2.0));
    const std::vector<uint8_t> unlikeRecord = testsupport::StoredRecord(unlike);
    std::vector<SampledTool> expected;
    for (size_t i = 0; i < tools.size(); ++i) {
        mcFormTool other;
        testsupport::LoadRecord(other, unlikeRecord);
        std::unique_ptr<mcTool> tool = read(i);
        ASSERT_TRUE(tool->IsUsable()) << i;
        expected.push_back(Sampled(*tool));
        ExpectSame(expected.back(), Sampled(*tools[i]));
    }
    for (size_t before = 0; before < tools.size(); ++before)
        for (size_t i = 0; i < tools.size(); ++i) {
            SCOPED_TRACE(testing::Message() << before << " then " << i);
            read(before);
            std::unique_ptr<mcTool> tool = read(i);
            ExpectSame(Sampled(*tool), expected[i]);
            // A profile read as it stands keeps the record's GUID.
            if (tools[i]->GetToolType() != BallNose) {
                EXPECT_EQ(tool->GetProfile()->GetGuid(), tools[i]->GetProfile()->GetGuid());
            }
            // The copies are the tool's own: changing them leaves the next read as it was.
            tool->SetProfile(*otherForm);
            ExpectSame(Sampled(*read(i)), expected[i]);
        }
}
