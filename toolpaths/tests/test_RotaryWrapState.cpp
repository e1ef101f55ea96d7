#include "toolpaths/RotaryWrapState.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tools/mcMaterialBlock.h"

namespace {

// The state is process-wide: every test starts and ends with it cleared.
class RotaryWrap : public ::testing::Test {
protected:
    RotaryWrap() { ResetRotaryWrapping(); }
    ~RotaryWrap() override { ResetRotaryWrapping(); }

    static mcMaterialBlock Block(double thickness, int zOrigin)
    {
        mcMaterialBlock block;
        EXPECT_TRUE(block.SetBlock(true, 300, 200, thickness, mcMaterialBlock::XYLowerLeft, {0, 0}, zOrigin));
        return block;
    }
};

TEST_F(RotaryWrap, ADiameterGivesTheCircumferenceWhateverTheBlock)
{
    const mcMaterialBlock block = Block(10, mcMaterialBlock::ZMiddle);
    EXPECT_TRUE(SetRotaryWrapping(1, &block, 50.0));
    const RotaryWrapState& state = GetRotaryWrapState();
    EXPECT_EQ(state.axis, 1);
    EXPECT_FLOAT_EQ(state.circumference, 157.07964f);
    EXPECT_FLOAT_EQ(state.radialOffset, 5.0f);
    EXPECT_TRUE(state.IsActive());
}

TEST_F(RotaryWrap, WithoutADiameterTheThicknessIsTheRadius)
{
    struct Case {
        int zOrigin;
        float offset;
    };
    const Case cases[] = {
        {mcMaterialBlock::ZSurface, 10.0f}, {mcMaterialBlock::ZMiddle, 5.0f}, {mcMaterialBlock::ZBottom, 0.0f}};
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(10, c.zOrigin);
        GetRotaryWrapState().radialOffset = -1.0f;
        EXPECT_TRUE(SetRotaryWrapping(2, &block, 0.0)) << c.zOrigin;
        EXPECT_FLOAT_EQ(GetRotaryWrapState().circumference, 62.83185f) << c.zOrigin;
        EXPECT_EQ(GetRotaryWrapState().radialOffset, c.offset) << c.zOrigin;
    }

    // The block changes: an update follows it on the same axis.
    const mcMaterialBlock thicker = Block(20, mcMaterialBlock::ZSurface);
    EXPECT_TRUE(UpdateRotaryWrapping(&thicker));
    EXPECT_EQ(GetRotaryWrapState().axis, 2);
    EXPECT_FLOAT_EQ(GetRotaryWrapState().circumference, 125.66371f);
    EXPECT_EQ(GetRotaryWrapState().radialOffset, 20.0f);

    // No block: no thickness, so no circumference and wrapping is off.
    EXPECT_TRUE(SetRotaryWrapping(1, nullptr, 0.0));
    EXPECT_EQ(GetRotaryWrapState().circumference, 0.0f);
    EXPECT_FALSE(GetRotaryWrapState().IsActive());
}

TEST_F(RotaryWrap, AnAxisOtherThanXOrYClearsTheState)
{
    const mcMaterialBlock block = Block(10, mcMaterialBlock::ZSurface);
    struct Case {
        int axis;
        bool answer;
    };
    for (const Case c : {Case{3, false}, Case{-1, false}, Case{0, true}}) {
        ASSERT_TRUE(SetRotaryWrapping(1, &block, 50.0));
        EXPECT_EQ(SetRotaryWrapping(c.axis, &block, 50.0), c.answer) << c.axis;
        const RotaryWrapState& state = GetRotaryWrapState();
        EXPECT_EQ(state.axis, 0);
        EXPECT_EQ(state.circumference, 0.0f);
        EXPECT_EQ(state.radialOffset, 0.0f);
    }
}

TEST_F(RotaryWrap, TheWrappedCoordinateBecomesTheAngle)
{
    GetRotaryWrapState() = {2, 360.0f, 0.0f};
    float point[4] = {0.0f, 10.0f, 0.0f, 0.0f};
    EXPECT_TRUE(WrapToRotary(point));
    EXPECT_FLOAT_EQ(point[3], 100.0f);
    EXPECT_EQ(point[1], 0.0f);
    EXPECT_EQ(point[0], 0.0f);

    GetRotaryWrapState() = {1, 200.0f, 4.0f};
    float onX[4] = {50.0f, 7.0f, -1.0f, 0.0f};
    EXPECT_TRUE(WrapToRotary(onX));
    EXPECT_FLOAT_EQ(onX[3], 90.0f);
    EXPECT_EQ(onX[0], 0.0f);
    EXPECT_EQ(onX[1], 7.0f);
    EXPECT_EQ(onX[2], 3.0f);
    EXPECT_FALSE(WrapToRotary(nullptr));
    EXPECT_FALSE(WrapToCylinder(nullptr));
}

TEST_F(RotaryWrap, ThePointLandsOnTheCylinderWithZeroOnTop)
{
    // u along the wrapped axis lands at (r sin(u / C x 360), r cos(u / C x 360)) across it.
    const float c = 100.0f;
    const float offset = 10.0f;
    for (int axis : {1, 2}) {
        for (float u : {0.0f, 12.5f, 25.0f, 60.0f, -30.0f}) {
            GetRotaryWrapState() = {axis, c, offset};
            const float z = -2.0f;
            float p[4] = {axis == 1 ? u : 3.0f, axis == 2 ? u : 3.0f, z, 45.0f};
            ASSERT_TRUE(WrapToCylinder(p));
            const double r = z + offset;
            const double angle = u / c * 2.0 * 3.14159265358979323846;
            const float across = axis == 1 ? p[1] : p[0];
            const float side = axis == 1 ? p[0] : p[1];
            EXPECT_FLOAT_EQ(across, 3.0f) << axis << " " << u;
            EXPECT_NEAR(side, r * std::sin(angle), 1e-5) << axis << " " << u;
            EXPECT_NEAR(p[2], r * std::cos(angle), 1e-5) << axis << " " << u;
            EXPECT_EQ(p[3], 0.0f);
        }
    }
}

TEST_F(RotaryWrap, ClearedStateLeavesPointsAlone)
{
    GetRotaryWrapState() = {2, 360.0f, 5.0f};
    ResetRotaryWrapping();
    float p[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_TRUE(WrapToRotary(p));
    EXPECT_TRUE(WrapToCylinder(p));
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(p[3], 4.0f);
}

} // namespace
