// Area clearance on small regions: the channel and stepover nudges, the three strategies, the
// pass depths of the step-pass rule, preview copies and draping onto a relief.
#include "calc/creation/AreaClearancePasses.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "components/cmMeshModel.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "tools/mcToolKinds.h"

namespace {

std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveTo2D({x0, y0});
    c->LineTo2D({x1, y0});
    c->LineTo2D({x1, y1});
    c->LineTo2D({x0, y1});
    c->LineTo2D({x0, y0});
    return c;
}

std::unique_ptr<kdContourGroup> Region(std::unique_ptr<kdContour> outer)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(outer));
    return group;
}

std::unique_ptr<mcTool> MakeEndMill(double diameter, double stepover, double stepdown = 3.0)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = stepover;
    data.m_stepdown = stepdown;
    return std::make_unique<mcEndMillTool>(data);
}

geBox2 Bounds(const kdContour& c) { return c.GetBounds(); }

double Width(const kdContour& c)
{
    const geBox2 b = Bounds(c);
    return b.max.x - b.min.x;
}

double Height(const kdContour& c)
{
    const geBox2 b = Bounds(c);
    return b.max.y - b.min.y;
}

class AreaClearance : public ::testing::Test {
protected:
    AreaClearance()
    {
        kdProgress::SetSuppressed(true);
        m_params.m_toolpathName = "Clear";
        m_params.m_cutDepth = 6.0;
        m_params.m_tolerance = 0.01;
        m_pos.SetHome(0, 0, 20);
    }
    ~AreaClearance() override { kdProgress::SetSuppressed(false); }

    std::unique_ptr<mcAreaClearancePasses> Clear(const kdContourGroup& region, const mcTool& tool,
                                                 const mcTool* second = nullptr,
                                                 std::unique_ptr<kdContourGroup>* preview = nullptr)
    {
        m_region = region.Clone();
        m_diagram = std::make_unique<kdVoronoiDiagram>(m_region.get(), true, true, true, true, 1, false, nullptr);
        EXPECT_FALSE(m_diagram->HasFailed());
        return CreateAreaClearancePasses(m_diagram.get(), &tool, second, m_params, m_ramping, m_sequencing, m_pos,
                                         preview, nullptr);
    }

    testsupport::ScopedUnits m_units{true};
    mcPocketParameterData m_params;
    mcRampingData m_ramping;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_pos;
    std::unique_ptr<kdContourGroup> m_region;
    std::unique_ptr<kdVoronoiDiagram> m_diagram;
};

TEST_F(AreaClearance, ASlotOneFlatDiameterWideStillGetsItsPass)
{
    // A 6 mm cutter in a 6 mm slot: the rings start just inside the channel, at max(3 - t, 0.999 x 3).
    struct Case {
        double slotWidth, tolerance, firstDistance;
    };
    for (const Case c : {Case{6.0, 0.01, 2.997}, Case{6.0, 0.001, 2.999}, Case{6.5, 0.01, 3.0}}) {
        m_params.m_tolerance = c.tolerance;
        auto tool = MakeEndMill(6, 2.4);
        auto passes = Clear(*Region(Rect(0, 0, 30, c.slotWidth)), *tool);
        ASSERT_TRUE(passes) << c.slotWidth << " " << c.tolerance;
        ASSERT_EQ(passes->contours->GetCount(), 1);
        const kdContour& ring = *passes->contours->FirstContour();
        EXPECT_NEAR(Height(ring), c.slotWidth - 2 * c.firstDistance, 1e-6) << c.slotWidth << " " << c.tolerance;
        EXPECT_NEAR(Width(ring), 30 - 2 * c.firstDistance, 1e-6);
    }
    EXPECT_DOUBLE_EQ(ShrinkIntoChannel(3, 0.01), 2.997);
    EXPECT_DOUBLE_EQ(ShrinkIntoChannel(3, 0.001), 2.999);
}

TEST_F(AreaClearance, ACollidingStepoverIsNudgedAtMostTenTimes)
{
    // A 20 mm square: its one branch point has a diameter of 20.
    auto region = Region(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(region.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    struct Case {
        double stepover;
        bool stepped;
        double expected;
    };
    const Case cases[] = {
        {2.4, false, 2.4},                         // rings miss the branch point
        {4.0, false, 4.0 * 0.999},                 // 20 = 5 x 4: one nudge clears it
        {25.0, false, 25.0 * std::pow(0.999, 10)}, // below one step it always collides: ten nudges
        {25.0, true, 25.0 * std::pow(0.999, 10)},  // 0.999 s is the smaller step here
        {0.5, false, 0.4995},
        {0.5, true, 0.499}, // s - 0.001 is the smaller step here
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AdjustStepover(diagram, c.stepover, 0.01, c.stepped, true), c.expected, 1e-9)
            << c.stepover << " stepped " << c.stepped;
}

TEST_F(AreaClearance, OffsetRingsAreCutInnerFirstAtEveryPassDepth)
{
    auto tool = MakeEndMill(6, 2.4);
    std::unique_ptr<kdContourGroup> preview;
    auto passes = Clear(*Region(Rect(0, 0, 20, 20)), *tool, nullptr, &preview);
    ASSERT_TRUE(passes);
    EXPECT_EQ(passes->name, "Clear");
    ASSERT_TRUE(passes->tool);
    EXPECT_EQ(passes->tool->GetToolType(), mcToolType::EndMill);
    EXPECT_TRUE(passes->orderByLevel);
    EXPECT_TRUE(passes->allContoursPerPass);
    // Rings at 3, 5.4 and 7.8 from the wall; the innermost is cut first, linked into the next.
    const std::vector<double> sides = {4.4, 9.2, 14.0};
    ASSERT_EQ(passes->contours->GetCount(), 3);
    int i = 0;
    for (const kdContour* ring : passes->contours->GetContourList()) {
        EXPECT_NEAR(Width(*ring), sides[i], 1e-6) << i;
        EXPECT_TRUE(ring->IsAntiClockwise()) << i;
        EXPECT_EQ(ring->GetMark(), i < 2 ? 1 : 0) << i;
        EXPECT_EQ(ring->StartPoint().z, 0.0);
        ++i;
    }
    ASSERT_EQ(passes->depths.GetCount(), 2u);
    EXPECT_DOUBLE_EQ(passes->depths.GetDepth(0), 3.0);
    EXPECT_DOUBLE_EQ(passes->depths.GetDepth(1), 6.0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetCount(), 3);

    // CutDirection 1 turns every ring.
    m_params.m_cutDirection = 1;
    auto reversed = Clear(*Region(Rect(0, 0, 20, 20)), *tool);
    ASSERT_TRUE(reversed);
    int r = 0;
    for (const kdContour* ring : reversed->contours->GetContourList()) {
        EXPECT_TRUE(ring->IsClockwise()) << r;
        EXPECT_EQ(ring->GetMark(), r < 2 ? 1 : 0) << r; // still linked
        ++r;
    }
}

TEST_F(AreaClearance, NothingWithoutAToolOrAUsableDiagram)
{
    auto tool = MakeEndMill(6, 2.4);
    auto region = Region(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(region.get(), true, true, true, true, 1, false, nullptr);
    EXPECT_FALSE(CreateAreaClearancePasses(&diagram, nullptr, nullptr, m_params, m_ramping, m_sequencing, m_pos,
                                           nullptr, nullptr));
    EXPECT_FALSE(CreateAreaClearancePasses(nullptr, tool.get(), nullptr, m_params, m_ramping, m_sequencing, m_pos,
                                           nullptr, nullptr));
    // A tool too wide for the region: no ring, no passes, and the preview stays as it was.
    auto wide = MakeEndMill(30, 12);
    std::unique_ptr<kdContourGroup> preview;
    EXPECT_FALSE(Clear(*Region(Rect(0, 0, 20, 20)), *wide, nullptr, &preview));
    EXPECT_FALSE(preview);
}

TEST_F(AreaClearance, ACancelWhileTheRingsAreMadeGivesNothing)
{
    auto tool = MakeEndMill(6, 2.4);
    auto region = Region(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(region.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    testsupport::Messages().Clear();
    kdProgress::SetSuppressed(false);
    testsupport::ScopedProgressWindowHooks windows(offsettest::CancellingWindows(0));
    kdProgress progress("Clearing");
    std::unique_ptr<kdContourGroup> preview;
    EXPECT_FALSE(CreateAreaClearancePasses(&diagram, tool.get(), nullptr, m_params, m_ramping, m_sequencing, m_pos,
                                           &preview, nullptr, &progress));
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(preview);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

// The closed contour at the boundary distance among the raster strategy's contours, by position.
int BoundaryIndex(const kdContourGroup& contours, double side)
{
    int i = 0, found = -1;
    for (const kdContour* c : contours.GetContourList()) {
        if (c->IsClosed() && std::fabs(Width(*c) - side) < 1e-6 && std::fabs(Height(*c) - side) < 1e-6)
            found = found < 0 ? i : -2;
        ++i;
    }
    return found;
}

TEST_F(AreaClearance, RastersAndTheBoundaryPassFollowTheProfileType)
{
    auto tool = MakeEndMill(6, 2.0);
    m_params.m_doRaster = true;
    struct Case {
        int profileType;
        const char* where; // of the boundary pass
    };
    for (const Case c : {Case{0, "none"}, Case{1, "first"}, Case{2, "last"}}) {
        m_params.m_pocketProfileType = c.profileType;
        auto passes = Clear(*Region(Rect(0, 0, 20, 20)), *tool);
        ASSERT_TRUE(passes) << c.profileType;
        const kdContourGroup& contours = *passes->contours;
        ASSERT_GE(contours.GetCount(), c.profileType == 0 ? 1 : 2);
        const int at = BoundaryIndex(contours, 14.0);
        const std::string where = at == -1 ? "none" : at == 0 ? "first" : at == contours.GetCount() - 1 ? "last" : "?";
        EXPECT_EQ(where, c.where) << c.profileType;
        // Every raster point lies on or inside the boundary 3 from the wall.
        for (const kdContour* path : contours.GetContourList()) {
            const geBox2 b = Bounds(*path);
            EXPECT_GE(b.min.x, 3 - 1e-6);
            EXPECT_LE(b.max.x, 17 + 1e-6);
        }
        EXPECT_EQ(passes->depths.GetCount(), 2u);
    }
}

TEST_F(AreaClearance, ARasterAllowanceKeepsTheRastersOffTheWallNotTheBoundaryPass)
{
    auto tool = MakeEndMill(6, 2.0);
    m_params.m_doRaster = true;
    m_params.m_pocketProfileType = 2;
    m_params.m_rasterAllowance = 1.0;
    m_params.m_do2ndRaster = true;
    auto passes = Clear(*Region(Rect(0, 0, 20, 20)), *tool);
    ASSERT_TRUE(passes);
    const kdContourGroup& contours = *passes->contours;
    ASSERT_EQ(BoundaryIndex(contours, 14.0), contours.GetCount() - 1);
    int rasters = 0;
    for (const kdContour* path : contours.GetContourList()) {
        if (path == contours.LastContour())
            continue;
        ++rasters;
        const geBox2 b = Bounds(*path);
        EXPECT_GE(b.min.x, 4 - 1e-6);
        EXPECT_LE(b.max.x, 16 + 1e-6);
        EXPECT_GE(b.min.y, 4 - 1e-6);
        EXPECT_LE(b.max.y, 16 + 1e-6);
    }
    // Both raster directions.
    EXPECT_GE(rasters, 2);
}

TEST_F(AreaClearance, SteppedRingsLeaveTheEdgeToTheSecondToolLevelByLevel)
{
    // A 6 mm clearance tool in 3 mm levels to 6, a 2 mm finishing end mill.
    auto tool = MakeEndMill(6, 2.4, 3.0);
    auto finisher = MakeEndMill(2, 0.8, 1.0);
    m_params.m_startDepth = -1.5;
    std::unique_ptr<kdContourGroup> preview;
    auto passes = Clear(*Region(Rect(0, 0, 40, 40)), *tool, finisher.get(), &preview);
    ASSERT_TRUE(passes);
    // The fixed-depth form: one pass at 0 below |StartDepth|, each ring at its own level.
    ASSERT_EQ(passes->depths.GetCount(), 1u);
    EXPECT_DOUBLE_EQ(passes->depths.GetStartDepth(), 1.5);
    EXPECT_DOUBLE_EQ(passes->depths.GetDepth(0), 1.5);
    EXPECT_FALSE(passes->orderByLevel);
    std::vector<double> levels;
    for (const kdContour* ring : passes->contours->GetContourList()) {
        const double z = ring->StartPoint().z;
        if (levels.empty() || levels.back() != z)
            levels.push_back(z);
        // The band beside the wall is the finisher's: rings stay more than the tool's radius away.
        const geBox2 b = Bounds(*ring);
        EXPECT_GT(b.min.x, 3 + 1e-3);
        EXPECT_LT(b.max.x, 37 - 1e-3);
    }
    EXPECT_EQ(levels, (std::vector<double>{-3.0, -6.0}));
    // The preview holds the last level only.
    ASSERT_TRUE(preview);
    for (const kdContour* ring : preview->GetContourList())
        EXPECT_EQ(ring->StartPoint().z, -6.0);
}

TEST(StepPasses, DepthsOfTheNoseConeTheDiamondDragAndTheStepdown)
{
    testsupport::ScopedUnits units(true);
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    data.m_stepdown = 2.5;
    mcEndMillTool endMill(data);
    mcDiamondDragTool diamond(0.1, 90, data);
    struct Case {
        const mcTool* tool;
        bool engraving, noseCone;
        int noseConePasses;
        double noseConeDepth, depth;
        std::vector<double> passes; // below the start depth
    };
    const Case cases[] = {
        {&endMill, false, false, 1, 0, 6, {2, 4, 6}}, // even passes of at most the stepdown
        {&endMill, true, true, 0, 3, 6, {6}},         // no nose-cone passes counts as one
        {&endMill, true, true, 3, 3, 6, {4, 5, 6}},
        {&endMill, true, true, 4, 10, 6, {1.5, 3, 4.5, 6}}, // h from the smaller of depth and cone
        {&endMill, false, true, 3, 3, 6, {2, 4, 6}},        // the cone needs engraving on
        {&diamond, false, false, 1, 0, 6, {6}},
        {&diamond, true, true, 3, 3, 6, {6}},
    };
    for (const Case& c : cases) {
        mcPocketParameterData params;
        params.m_startDepth = 0.5;
        params.m_secondFlag = c.engraving;
        params.m_displayInt1 = c.noseCone ? 1 : 0;
        params.m_displayInt2 = c.noseConePasses;
        params.m_displayValue2 = c.noseConeDepth;
        mcToolpathDepths depths;
        ASSERT_TRUE(CalculateStepPasses(depths, params, c.depth, *c.tool, true));
        EXPECT_DOUBLE_EQ(depths.GetStartDepth(), 0.5);
        std::vector<double> got;
        for (size_t i = 0; i < depths.GetCount(); ++i)
            got.push_back(depths.GetDepth(i) - depths.GetStartDepth());
        ASSERT_EQ(got.size(), c.passes.size()) << c.noseConePasses << " " << c.tool->GetToolType();
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.passes[i], 1e-12) << i;
    }
    mcToolData flat = data;
    flat.m_stepdown = 0;
    mcEndMillTool noStepdown(flat);
    mcToolpathDepths depths;
    depths.AddDepth(1);
    EXPECT_FALSE(CalculateStepPasses(depths, mcPocketParameterData(), 6, noStepdown, true));
    EXPECT_EQ(depths.GetCount(), 0u);
}

TEST(PreviewCopy, AppendsToTheGroupOrBecomesIt)
{
    auto group = Region(Rect(0, 0, 10, 10));
    AppendPreviewCopy(group.get(), nullptr, false);
    std::unique_ptr<kdContourGroup> preview;
    AppendPreviewCopy(nullptr, &preview, false);
    kdContourGroup empty(true);
    AppendPreviewCopy(&empty, &preview, false);
    EXPECT_FALSE(preview);
    AppendPreviewCopy(group.get(), &preview, false);
    ASSERT_TRUE(preview);
    AppendPreviewCopy(group.get(), &preview, true);
    ASSERT_EQ(preview->GetCount(), 2);
    EXPECT_TRUE(preview->FirstContour()->IsAntiClockwise());
    EXPECT_TRUE(preview->LastContour()->IsClockwise());
    // The source keeps its contours.
    EXPECT_EQ(group->GetCount(), 1);
}

TEST(Drape, PointsFollowTheReliefAndLiftWhereItHasNoHeight)
{
    testsupport::ScopedUnits units(true);
    // Cells of 1 mm over 20 x 10, heights 2 over a Z base of 1, the columns from x = 15 on empty.
    cmMeshModel relief(20, 10, 20.0, 10.0);
    relief.SetOrigin(0, 0, 1);
    for (int r = 0; r < 10; ++r)
        for (int col = 0; col < 20; ++col)
            relief.SetHeight(col, r, col < 15 ? 2.0f : 9999999.0f);
    mcToolpathPosData pos;
    auto line = std::make_unique<kdContour>(0, 0.001);
    line->MoveTo2D({1, 5});
    line->LineTo2D({11, 5});   // 10 long: floor(10 / 1.2 + 0.5) - 1 = 7 points inserted
    line->LineTo2D({11.5, 5}); // shorter than the step: nothing inserted
    line->LineTo2D({19, 5});   // off the relief at its end
    auto group = Region(std::move(line));
    auto draped = DrapeContoursOnRelief(group.get(), relief, pos);
    ASSERT_TRUE(draped);
    ASSERT_EQ(draped->GetCount(), 1);
    std::vector<gePoint3> points;
    const kdContour& c = *draped->FirstContour();
    points.push_back(c.StartPoint());
    for (const kdSpan* s : c.GetSpanList())
        points.push_back(s->GetEnd());
    // 1 + 7 + 1 on the first stretch, 1 on the second, 6 inserted and the end on the third.
    ASSERT_EQ(points.size(), 16u);
    for (int i = 0; i <= 8; ++i)
        EXPECT_NEAR(points[i].x, 1 + 10.0 * i / 8, 1e-9) << i;
    EXPECT_EQ(points[0].z, 3.0);
    EXPECT_EQ(points[8].z, 3.0);
    EXPECT_EQ(points.back().z, pos.GetSafeZ());

    cmMeshModel flat; // no cells: no step
    EXPECT_FALSE(DrapeContoursOnRelief(group.get(), flat, pos));
}

} // namespace
