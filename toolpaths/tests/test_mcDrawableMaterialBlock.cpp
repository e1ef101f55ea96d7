#include "toolpaths/mcDrawableMaterialBlock.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/RecordingGraphicsView.h"
#include "tools/mcMaterialBlock.h"

namespace {

class BlockView : public testsupport::RecordingGraphicsView {
public:
    std::vector<std::string> log;
    std::vector<std::vector<gePoint3>> polylines;
    geBox3 box;
    void SetColour(int32_t c) override { log.push_back("colour " + std::to_string(c)); }
    void SetDepthTest(bool on) override { log.push_back(on ? "depth on" : "depth off"); }
    void DrawBox3(const geBox3& b) override
    {
        box = b;
        log.push_back("box");
    }
    bool DrawPolyline3(const gePoint3* points, int count) override
    {
        polylines.emplace_back(points, points + count);
        return true;
    }
};

mcMaterialBlock Block(double width, double height, double thickness)
{
    mcMaterialBlock block;
    EXPECT_TRUE(block.SetBlock(true, width, height, thickness, mcMaterialBlock::XYLowerLeft, {0, 0},
                               mcMaterialBlock::ZSurface));
    return block;
}

TEST(DrawableMaterialBlock, FlatBlockIsDrawnAsADepthTestedBoxAndNothingWithoutASize)
{
    const mcMaterialBlock block = Block(100, 50, 10);
    mcDrawableMaterialBlock drawable(&block);
    BlockView view;
    EXPECT_FALSE(drawable.Draw(nullptr));
    ASSERT_TRUE(drawable.Draw(&view));
    EXPECT_EQ(view.log, (std::vector<std::string>{"colour 5242880", "depth on", "box", "depth off"}));
    EXPECT_DOUBLE_EQ(view.box.max.x, 100.0);
    EXPECT_DOUBLE_EQ(drawable.GetBounds().max.y, 50.0);

    const mcMaterialBlock empty;
    mcDrawableMaterialBlock none(&empty);
    BlockView quiet;
    EXPECT_TRUE(none.Draw(&quiet));
    EXPECT_TRUE(quiet.log.empty());
    EXPECT_TRUE(none.GetBounds().isUnset());
}

TEST(DrawableMaterialBlock, WrappedAlongXIsACylinderOfTheThicknessDrawnIn50Segments)
{
    const mcMaterialBlock block = Block(100, 50, 10);
    mcDrawableWrappedMaterialBlock drawable(&block, mcDrawableWrappedMaterialBlock::WrapY);
    drawable.SetColour(13158600);
    EXPECT_DOUBLE_EQ(drawable.GetDiameter(), 20.0);
    const geBox3& bounds = drawable.GetBounds();
    EXPECT_DOUBLE_EQ(bounds.min.x, block.GetBox().min.x);
    EXPECT_DOUBLE_EQ(bounds.max.x, block.GetBox().max.x);
    EXPECT_DOUBLE_EQ(bounds.min.y, -10.0);
    EXPECT_DOUBLE_EQ(bounds.max.z, 10.0);

    BlockView view;
    ASSERT_TRUE(drawable.Draw(&view));
    EXPECT_EQ(view.log, (std::vector<std::string>{"colour 13158600"}));
    ASSERT_EQ(view.polylines.size(), 50u);
    EXPECT_DOUBLE_EQ(mcDrawableWrappedMaterialBlock::kAngleStep, 0.1282282715750936);
    // The first segment runs from the top of the rim to the first step round it.
    const auto& first = view.polylines[0];
    ASSERT_EQ(first.size(), 6u);
    EXPECT_DOUBLE_EQ(first[1].z, 10.0);
    EXPECT_NEAR(first[2].y, 10.0 * std::sin(0.1282282715750936), 1e-12);
    EXPECT_DOUBLE_EQ(first[3].x, block.GetBox().max.x);
    // Each segment starts where the one before ended round the rim.
    EXPECT_DOUBLE_EQ(view.polylines[1][1].y, first[2].y);
}

TEST(DrawableMaterialBlock, WrapTypeZeroOrNoSizeDrawsNothingUntilTheTypeIsSetAgain)
{
    const mcMaterialBlock block = Block(100, 50, 10);
    mcDrawableWrappedMaterialBlock flat(&block, mcDrawableWrappedMaterialBlock::WrapNone);
    BlockView view;
    EXPECT_TRUE(flat.Draw(&view));
    EXPECT_TRUE(view.polylines.empty());
    EXPECT_TRUE(flat.GetBounds().isUnset());
    EXPECT_DOUBLE_EQ(flat.GetDiameter(), 0.0);

    mcMaterialBlock later;
    mcDrawableWrappedMaterialBlock waiting(&later, mcDrawableWrappedMaterialBlock::WrapX);
    EXPECT_FALSE(waiting.IsActive());
    later = Block(100, 50, 10);
    EXPECT_TRUE(waiting.SetWrapType(mcDrawableWrappedMaterialBlock::WrapX));
    EXPECT_DOUBLE_EQ(waiting.GetBounds().min.x, -10.0);
    EXPECT_DOUBLE_EQ(waiting.GetBounds().max.y, 50.0);
    EXPECT_FALSE(waiting.SetWrapType(3));
}

} // namespace
