// The pass depth dialog's rules on a copy of the record: even passes with a last pass, moving the
// last pass's boundary, editing in the diagram, the summaries, and what OK and Cancel hand back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "forms/toolpath/uiPassDepthControl.h"
#include "forms/toolpath/uiPassDepthRules.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "testsupport/ImageBufferGolden.h"
#include "testsupport/RecordingDrawSurface.h"

namespace {

std::vector<double> Depths(const mcToolpathDepths& list)
{
    std::vector<double> depths;
    for (size_t i = 0; i < list.GetCount(); ++i)
        depths.push_back(list.GetDepth(i));
    return depths;
}

// A cut of 10 with a 3 mm stepdown, starting at 2, with a last pass of 1 asked for.
mcToolpathDepthData Record(std::vector<double> depths, bool useLast = true, double last = 1.0)
{
    mcToolpathDepthData record;
    for (double d : depths)
        record.m_depths.AddDepth(d);
    record.m_depths.SetStartDepth(2.0);
    record.m_useLastPassThickness = useLast;
    record.m_lastPassThickness = last;
    record.m_valid = true;
    return record;
}

TEST(PassDepthRules, EvenPassesKeepTheLastPassAndAChangedLastPassMovesItsBoundary)
{
    const mcToolpathDepthData caller = Record({5, 10});
    uiPassDepthEdit edit(10, 3, caller);
    ASSERT_TRUE(edit.ApplyEvenPasses(3));
    EXPECT_EQ(Depths(edit.Passes()), (std::vector<double>{4.5, 9, 10}));
    EXPECT_FALSE(edit.ApplyEvenPasses(1000));
    EXPECT_FALSE(edit.ApplyEvenPasses(0));

    ASSERT_TRUE(edit.ApplyLastPass(2));
    EXPECT_EQ(Depths(edit.Passes()), (std::vector<double>{4.5, 8, 10}));
    ASSERT_TRUE(edit.ApplyLastPass(1));
    EXPECT_EQ(Depths(edit.Passes()), (std::vector<double>{4.5, 9, 10})) << "the boundary at 8 moved, not kept";
    for (double bad : {0.0, 10.0, -1.0, 1.0 / 0.0})
        EXPECT_FALSE(edit.ApplyLastPass(bad)) << bad;
    EXPECT_EQ(edit.Working().m_lastPassThickness, 1.0);
}

TEST(PassDepthRules, DoubleClicksAddAndRemovePassesButNeverTheBottomOne)
{
    uiPassDepthEdit edit(10, 3, Record({3, 6, 10}, false));
    EXPECT_TRUE(edit.DoubleClick(-1, 4.5));
    EXPECT_EQ(Depths(edit.Passes()), (std::vector<double>{3, 4.5, 6, 10}));
    EXPECT_EQ(edit.Selected(), 1);
    EXPECT_FALSE(edit.DoubleClick(-1, 4.500001)) << "a repeated depth";
    EXPECT_TRUE(edit.DoubleClick(0, 3));
    EXPECT_EQ(Depths(edit.Passes()), (std::vector<double>{4.5, 6, 10}));
    EXPECT_FALSE(edit.DoubleClick(2, 10));
    EXPECT_EQ(edit.Passes().GetCount(), 3u);

    // With a last pass the top of the last pass is fixed too.
    uiPassDepthEdit last(10, 3, Record({4.5, 9, 10}));
    EXPECT_TRUE(last.MayEditPass(0));
    EXPECT_FALSE(last.MayEditPass(1));
    last.Select(0);
    EXPECT_FALSE(last.SetSelectedDepth(9.5)) << "below the top of the last pass";
    EXPECT_TRUE(last.SetSelectedDepth(3));
    EXPECT_FALSE(last.KeepStepdownEnabled());
}

TEST(PassDepthRules, SummariesCallNearlyEqualPassesEqual)
{
    uiPassDepthEdit edit(10, 3, Record({10}, false, 0));
    // 3.0 + 3.0 + 3.0 + 1.0: the last differs by more than 1 % of the stepdown.
    mcToolpathDepthData keep = Record({10}, false, 0);
    keep.m_keepToolStepdown = true;
    const uiPassDepthEdit::Summary kept = uiPassDepthEdit(10, 3, keep).StepdownSummary();
    EXPECT_TRUE(kept.lastDiffers);
    EXPECT_EQ(kept.count, 3);
    EXPECT_DOUBLE_EQ(kept.thickness, 3.0);
    EXPECT_NEAR(kept.lastThickness, 1.0, 1e-9);

    const uiPassDepthEdit::Summary equal = edit.StepdownSummary();
    EXPECT_FALSE(equal.lastDiffers);
    EXPECT_EQ(equal.count, 4);
    EXPECT_DOUBLE_EQ(equal.thickness, 2.5);

    // 3.33 ... within 1 % of the stepdown of each other are three equal passes.
    uiPassDepthEdit even(10, 3, Record({10}, false, 0));
    EXPECT_EQ(even.EvenSummary(3).count, 3);
    EXPECT_FALSE(even.EvenSummary(3).lastDiffers);
    EXPECT_EQ(even.EvenSummary(1001).count, 0);
}

TEST(PassDepthRules, OkKeepsTheCallersStartDepthAndNothingReachesItBefore)
{
    mcToolpathDepthData caller = Record({5, 10});
    uiPassDepthEdit edit(10, 3, caller);
    EXPECT_EQ(edit.Passes().GetStartDepth(), 0.0);
    edit.ApplyEvenPasses(3);
    EXPECT_EQ(caller.m_depths.GetCount(), 2u) << "Cancel: the caller's record is untouched";
    edit.Commit(caller);
    EXPECT_EQ(caller.m_depths.GetStartDepth(), 2.0);
    EXPECT_EQ(caller.m_depths.GetDepth(0), 6.5);
    EXPECT_EQ(caller.m_depths.GetFinalDepth(), 12.0);
}

TEST(PassDepthRules, DiagramDepthAndHitTest)
{
    EXPECT_DOUBLE_EQ(PassDepthAtY(10, 50, 101), 5.0);
    EXPECT_DOUBLE_EQ(PassDepthAtY(10, -5, 101), 0.0);
    EXPECT_DOUBLE_EQ(PassDepthAtY(10, 500, 101), 10.0);
    mcToolpathDepths passes;
    passes.AddDepth(5);
    passes.AddDepth(10);
    // The line of depth 5 lies at y 50 or 51 in a 101-pixel area: 2 pixels away hits, 3 do not.
    const int line = PassDepthLineY(10, 5, 101);
    EXPECT_EQ(PassHitTest(passes, 10, line + 2, 101), 0);
    EXPECT_EQ(PassHitTest(passes, 10, line - 3, 101), -1);
    EXPECT_EQ(PassHitTest(passes, 0, line, 101), -1);
    EXPECT_EQ(PassHitTest(mcToolpathDepths{}, 10, line, 101), -1);
}

} // namespace

namespace {

// A surface that only fills rectangles, into a picture (red first, rows from the bottom, as the golden
// comparison takes them); anything else the diagram must not need.
class RasterSurface : public testsupport::RecordingDrawSurface {
public:
    RasterSurface(int width, int height) : RecordingDrawSurface(width, height), image(width, height) {}
    void FillRectangle(const utPixelRect& rect, uint32_t colour) override
    {
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, image.GetHeight()); ++y)
            for (int x = std::max(rect.left, 0); x < std::min(rect.right, image.GetWidth()); ++x) {
                uint8_t* p = image.GetPixel(x, image.GetHeight() - 1 - y);
                p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16), p[3] = 255;
            }
    }
    k3dImageBuffer image;
};

TEST(PassDepthRules, DiagramWithASelectedAndALastPass)
{
    uiPassDepthEdit edit(10, 3, Record({10}, true, 1));
    ASSERT_TRUE(edit.ApplyEvenPasses(4));
    ASSERT_EQ(Depths(edit.Passes()), (std::vector<double>{3, 6, 9, 10}));
    uiPassDepthControl control(10, &edit.Passes());
    RasterSurface surface(80, 105);
    control.Draw(surface, 80, 105, 1, true);
    EXPECT_TRUE(testsupport::MatchesGolden(surface.image, CALVORA_TESTDATA "/ui", "pass_depth_diagram"));
}

} // namespace
