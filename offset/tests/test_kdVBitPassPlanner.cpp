// V-carving pass depths and clearance passes over the diagram of a 20 x 20 square (largest
// clearance 10).
#include <gtest/gtest.h>

#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"

using namespace offsettest;

namespace {

// Pins down the depths, widths and pass counts the planner derives from a diagram's largest
// clearance, a flat depth and the settings of one or two tools. The fixture builds the square's
// diagram anew for each test. Tests fill in fake tools first, then construct a planner with them,
// then ask for counts, single depths or whole passes by index. A null clearance tool leaves the
// whole width to the V-bit, which raises the number of extra passes.
class VBitPassTest : public ::testing::Test {
protected:
    // The group is built in a lambda because the contours are held by unique_ptr, which can be
    // moved but not copied out of an initialiser list.
    VBitPassTest()
        : group(GroupOf([] {
              std::vector<std::unique_ptr<kdContour>> v;
              v.push_back(Rect(0, 0, 20, 20));
              return v;
          }())),
          diagram(group.get(), true, true, true, true, 1, false, nullptr)
    {
    }
    // Must stay declared before the diagram: members are initialised in this order, and the
    // diagram's constructor takes group.get().
    std::unique_ptr<kdContourGroup> group;
    kdVoronoiDiagram diagram;
};

std::vector<double> Depths(const kdVBitPassPlanner& planner)
{
    std::vector<double> depths;
    for (int i = 0; i < planner.GetVBitPassCount(); ++i)
        depths.push_back(planner.GetVBitPassDepth(i));
    return depths;
}

} // namespace

TEST_F(VBitPassTest, PassDepthsStepDownAndFoldAShortLastStep)
{
    ASSERT_FALSE(diagram.HasFailed());
    struct Case {
        double stepdown, flatDepth;
        std::vector<double> depths;
    };
    // With a step of 2 a rest below 0.02 is folded: 4.01 replaces the pass at 4, while 4.03 leaves
    // 0.03 and gets its own pass. A step of 6 overshoots 5 at once, so the one pass runs at 5.
    const Case cases[] = {
        {2, 5, {2, 4, 5}},       {2, 4.01, {2, 4.01}}, // the rest 0.01 after 4 is below 1% of a step
        {2, 4.03, {2, 4, 4.03}}, {2, 4, {2, 4}},       {6, 5, {5}}, {0, 5, {}}, // no stepdown, no passes
    };
    for (const Case& c : cases) {
        FakeTool vbit;
        vbit.stepdown = c.stepdown;
        kdVBitPassPlanner planner(diagram, c.flatDepth, &vbit, nullptr);
        EXPECT_EQ(Depths(planner), c.depths) << "stepdown " << c.stepdown << " depth " << c.flatDepth;
    }
    FakeTool vbit;
    kdVBitPassPlanner planner(diagram, 5, &vbit, nullptr);
    EXPECT_EQ(planner.GetVBitPassDepth(-1), 0);
    EXPECT_EQ(planner.GetVBitPassDepth(5), 0);
}

TEST_F(VBitPassTest, WithoutFlatDepthTheFinalDepthIsTheVBitsDepthAtTheLargestClearance)
{
    FakeTool vbit;
    vbit.depthFactor = 0.5; // 10 wide gives depth 5
    vbit.stepdown = 2;
    kdVBitPassPlanner planner(diagram, 0, &vbit, nullptr);
    EXPECT_NEAR(planner.GetMaxClearance(), 10, 1e-9);
    const std::vector<double> depths = Depths(planner);
    ASSERT_EQ(depths.size(), 3u);
    EXPECT_EQ(depths[0], 2);
    EXPECT_EQ(depths[1], 4);
    // The last depth comes from the computed clearance, 10 x 0.5, so it is compared with a
    // tolerance; the earlier ones are plain multiples of the stepdown.
    EXPECT_NEAR(depths[2], 5, 1e-6);
}

TEST_F(VBitPassTest, ClearancePassCountsAndDepths)
{
    struct Case {
        double flatDepth;
        int count;
        double lastDepth;
    };
    // With steps of 1, a rest of 0.005 is folded into the third pass, 0.02 gets a fourth, and a
    // flat depth of 0.5 is a single short pass.
    const Case cases[] = {{3, 3, 3}, {3.005, 3, 3.005}, {3.02, 4, 3.02}, {0.5, 1, 0.5}};
    for (const Case& c : cases) {
        FakeTool vbit, mill;
        mill.kind = mcToolQueries::KindEndMill;
        mill.stepdown = 1;
        kdVBitPassPlanner planner(diagram, c.flatDepth, &vbit, &mill);
        EXPECT_EQ(planner.GetClearPassCount(), c.count) << c.flatDepth;
        EXPECT_EQ(planner.GetClearPassDepth(c.count - 1), c.lastDepth) << c.flatDepth;
        if (c.count > 1) {
            EXPECT_EQ(planner.GetClearPassDepth(0), 1);
        }
    }
}

TEST_F(VBitPassTest, ClearPassWithoutAClearanceToolFails)
{
    FakeTool vbit;
    // These start at 1 so that the checks show a failing call overwriting them, not leaving them
    // alone.
    double depth = 1, offset = 1, stepover = 1;
    kdVBitPassPlanner noTool(diagram, 3, &vbit, nullptr);
    EXPECT_EQ(noTool.GetClearPassCount(), 0);
    EXPECT_FALSE(noTool.GetClearPass(0, depth, offset, stepover));
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(stepover, 99999.99);

    FakeTool mill;
    mill.kind = mcToolQueries::KindEndMill;
    mill.flatRadius = 1;
    mill.stepover = 0.8;
    // A clearance tool alone is not enough: with a flat depth of 0 the call fails too.
    kdVBitPassPlanner noFlatDepth(diagram, 0, &vbit, &mill);
    EXPECT_FALSE(noFlatDepth.GetClearPass(0, depth, offset, stepover));
    EXPECT_EQ(stepover, 99999.99);
}

TEST_F(VBitPassTest, ClearPassOffsetsKeepTheClearanceToolOutsideTheVBitsCut)
{
    FakeTool vbit; // half-width = depth
    vbit.clearStepover = 0.25;
    FakeTool mill;
    mill.kind = mcToolQueries::KindEndMill;
    mill.flatRadius = 1;
    mill.stepdown = 1;
    mill.stepover = 0.8;
    kdVBitPassPlanner planner(diagram, 2, &vbit, &mill);
    ASSERT_EQ(planner.GetClearPassCount(), 2);
    double depth, offset, stepover;
    ASSERT_TRUE(planner.GetClearPass(0, depth, offset, stepover));
    // Not the last pass: the V-bit's width at 1 plus its clear stepover, capped at its width at
    // the last carving depth, then the mill's radius.
    EXPECT_EQ(depth, 1);
    EXPECT_DOUBLE_EQ(offset, 1 + 0.25 + 1);
    EXPECT_EQ(stepover, 0.8);
    ASSERT_TRUE(planner.GetClearPass(1, depth, offset, stepover));
    EXPECT_EQ(depth, 2);
    // The last pass leaves out the clear stepover: the V-bit's half-width of 2 at the final depth
    // plus the mill's radius of 1.
    EXPECT_DOUBLE_EQ(offset, 2 + 1);
}

TEST_F(VBitPassTest, CarvingPassesWithAndWithoutAClearanceTool)
{
    FakeTool vbit;
    vbit.stepdown = 2;
    vbit.stepover = 0.5;
    vbit.clearStepover = 1;
    double depth, halfWidth, stepover, clearOffset, clearOverlap;
    int extra;
    bool isLast;
    {
        kdVBitPassPlanner planner(diagram, 5, &vbit, nullptr);
        ASSERT_TRUE(planner.GetVBitPass(0, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
        EXPECT_EQ(depth, 2);
        EXPECT_EQ(halfWidth, 2);
        EXPECT_EQ(stepover, 1); // the clear stepover before the last pass
        EXPECT_EQ(extra, 10);   // trunc((10 - 2) / 1) + 2
        EXPECT_FALSE(isLast);
        // The depths are 2, 4 and 5, so index 2 is the last pass and switches from the clear
        // stepover to the finer stepover of 0.5.
        ASSERT_TRUE(planner.GetVBitPass(2, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
        EXPECT_TRUE(isLast);
        EXPECT_EQ(stepover, 0.5);
        EXPECT_EQ(extra, 12); // trunc((10 - 5) / 0.5) + 2
        EXPECT_EQ(clearOffset, 0);
        EXPECT_FALSE(planner.GetVBitPass(3, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
    }
    FakeTool mill;
    mill.kind = mcToolQueries::KindEndMill;
    mill.flatRadius = 1;
    {
        kdVBitPassPlanner planner(diagram, 5, &vbit, &mill);
        ASSERT_TRUE(planner.GetVBitPass(0, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
        EXPECT_EQ(clearOffset, 6);    // V-bit's 5 at the flat depth + the mill's 1
        EXPECT_EQ(clearOverlap, 0.5); // 6 - 5 - 0.5
        EXPECT_EQ(extra, 3);          // w = 5 - 2 = 3 in steps of 1
        EXPECT_EQ(stepover, 1);
        // At the flat depth the V-bit already has its full half-width of 5, so 5 - 5 = 0 leaves
        // nothing for extra passes.
        ASSERT_TRUE(planner.GetVBitPass(2, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
        EXPECT_EQ(extra, 0);
    }
    mill.flatRadius = 6; // 5 + 6 is beyond the largest clearance: the mill fits nowhere
    {
        // With no room for the mill the planner answers as it did without one: the extra passes
        // again have to reach the largest clearance.
        kdVBitPassPlanner planner(diagram, 5, &vbit, &mill);
        ASSERT_TRUE(planner.GetVBitPass(0, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
        EXPECT_EQ(clearOffset, 0);
        EXPECT_EQ(clearOverlap, 0);
        EXPECT_EQ(extra, 10); // trunc((10 - 2) / 1) + 2
    }
}

TEST_F(VBitPassTest, APassNeedingNoExtraPassesSaysSo)
{
    // Passes at 2 and 2.2: beside the first the rest of the width (0.2) is below a quarter of
    // the stepover, so no extra passes; the count must not keep what the caller held.
    FakeTool vbit;
    vbit.stepdown = 2;
    vbit.clearStepover = 1;
    FakeTool mill;
    mill.kind = mcToolQueries::KindEndMill;
    mill.flatRadius = 1;
    kdVBitPassPlanner planner(diagram, 2.2, &vbit, &mill);
    // The rest of 0.2 is above 1% of the step (0.02), so the second pass is not folded into the
    // first.
    ASSERT_EQ(planner.GetVBitPassCount(), 2);
    double depth, halfWidth, stepover, clearOffset, clearOverlap;
    int extra = 77;
    bool isLast;
    ASSERT_TRUE(planner.GetVBitPass(0, depth, halfWidth, stepover, extra, clearOffset, clearOverlap, isLast));
    EXPECT_FALSE(isLast);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(stepover, 1);
}
