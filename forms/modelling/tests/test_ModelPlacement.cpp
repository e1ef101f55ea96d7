/*
 * Checks the placement arithmetic for models with numbers worked out by hand: turning, fitting one
 * box onto another, proportional sizes, unit factors, depth against its slider, and perspective.
 * The tests share no state, and apart from the last they pass plain boxes and numbers to free
 * functions. The last one builds a mesh, distorts it in place and puts it back from a snapshot.
 * Boxes without extent along an axis come up again and again, because a ratio taken on such an
 * axis would divide by zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "forms/modelling/ModelPlacement.h"
#include "forms/modelling/tests/ModelFixtures.h"

using namespace ModelPlacement;
using modelfixtures::Box;

namespace {

gePoint3 Turned(const geMatrix4& m, const gePoint3& v) { return m.transformPoint(v); }

void ExpectNear(const gePoint3& a, const gePoint3& b, double tol = 1e-12)
{
    // The tight default tolerance suits results computed from plain numbers; the bounds of a
    // distorted mesh are compared with 1e-4 instead.
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(ModelPlacement, OrientationsSendTheModelsFacesWhereTheTableSays)
{
    struct Case {
        int orientation;
        gePoint3 plusY; // where the model's +Y direction goes
        gePoint3 plusZ;
    };
    // Two images are enough to pin down a rotation, since +X must then go to the cross product of
    // the other two. Row 2, for instance, gives (0, 0, -1) x (0, 1, 0) = (1, 0, 0), so X stays
    // where it was.
    const Case cases[] = {
        {0, {0, 1, 0}, {0, 0, 1}},  {1, {0, -1, 0}, {0, 0, -1}}, {2, {0, 0, -1}, {0, 1, 0}},
        {3, {0, 0, 1}, {0, -1, 0}}, {4, {0, 1, 0}, {1, 0, 0}},   {5, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        ExpectNear(Turned(OrientationMatrix(c.orientation), {0, 1, 0}), c.plusY);
        ExpectNear(Turned(OrientationMatrix(c.orientation), {0, 0, 1}), c.plusZ);
    }
    // Taking +X to -Y at -90 fixes the sense of the turn: positive angles run anticlockwise seen
    // from +Z.
    ExpectNear(Turned(TurnMatrix(-90), {1, 0, 0}), {0, -1, 0});
}

TEST(ModelPlacement, BoxToBoxMapsCornersAndMovesAFlatAxisWithoutDividing)
{
    const geBox3 from({1, 2, 3}, {11, 22, 33});
    const geBox3 to({-5, 0, 7}, {5, 40, 8});
    const geMatrix4 m = BoxToBoxMatrix(from, to);
    ExpectNear(m.transformPoint(from.min), to.min, 1e-12);
    ExpectNear(m.transformPoint(from.max), to.max, 1e-12);
    // The midpoint of the source box, (1 + 11) / 2 = 6 and so on, has to land on the midpoint of
    // the target, which shows that the mapping is linear between the corners.
    ExpectNear(m.transformPoint({6, 12, 18}), {0, 20, 7.5}, 1e-12);

    // A plate: no Z extent. Its Z moves onto the target's minimum; nothing becomes NaN.
    const geBox3 plate({0, 0, 2}, {10, 10, 2});
    // The Z scale would be (8 - 7) / 0 here, so the flat axis can only be moved: 2 goes to 7.
    const geMatrix4 flat = BoxToBoxMatrix(plate, to);
    const gePoint3 p = flat.transformPoint({10, 10, 2});
    ExpectNear(p, {5, 40, 7}, 1e-12);
}

TEST(ModelPlacement, SizesFollowTheTypedOneAndSkipAFlatAxis)
{
    const geBox3 box({0, 0, 0}, {10, 20, 30});
    double sizes[3] = {40, 0, 0};
    // The typed width gives the factor 40 / 10 = 4, hence 20 * 4 = 80 and 30 * 4 = 120. Below, the
    // depth gives 60 / 30 = 2.
    ASSERT_TRUE(ProportionalSizes(box, Width, sizes));
    EXPECT_DOUBLE_EQ(sizes[1], 80);
    EXPECT_DOUBLE_EQ(sizes[2], 120);
    double fromDepth[3] = {0, 0, 60};
    ASSERT_TRUE(ProportionalSizes(box, Depth, fromDepth));
    EXPECT_DOUBLE_EQ(fromDepth[0], 20);
    EXPECT_DOUBLE_EQ(fromDepth[1], 40);

    // A plate: the depth keeps what it held, the typed depth follows nothing.
    const geBox3 plate({0, 0, 0}, {10, 20, 0});
    double plateSizes[3] = {5, 7, 3};
    // The factor is 5 / 10 = 0.5, so the height becomes 10, while a depth of 0 has no ratio to
    // follow.
    ASSERT_TRUE(ProportionalSizes(plate, Width, plateSizes));
    EXPECT_DOUBLE_EQ(plateSizes[1], 10);
    EXPECT_DOUBLE_EQ(plateSizes[2], 3);
    double typedDepth[3] = {5, 7, 3};
    EXPECT_FALSE(ProportionalSizes(plate, Depth, typedDepth));
    EXPECT_DOUBLE_EQ(typedDepth[0], 5);
    double zero[3] = {0, 1, 1};
    // A typed size of zero is refused, as it would collapse the other two sizes to zero.
    EXPECT_FALSE(ProportionalSizes(box, Width, zero));

    // The scaling of a plate leaves its flat axis alone and stays finite.
    const geMatrix4 s = SizeScaling(plate, 20, 40, 9);
    // The factors are 20 / 10 and 40 / 20; the requested depth of 9 is ignored because the plate
    // has none to scale.
    EXPECT_DOUBLE_EQ(s[0].x, 2);
    EXPECT_DOUBLE_EQ(s[1].y, 2);
    EXPECT_DOUBLE_EQ(s[2].z, 1);
}

TEST(ModelPlacement, UnitButtonMultipliesThenDividesFromTheFormsUnits)
{
    int state = 0;
    // With state 0 the flag picks the direction. From then on the state decides: 2 leads to the
    // division by 25.4 and 1 to the multiplication, so repeated presses alternate and cancel out.
    EXPECT_DOUBLE_EQ(UnitButtonFactor(0, true, state), 25.4);
    EXPECT_EQ(state, 2);
    EXPECT_DOUBLE_EQ(UnitButtonFactor(state, true, state), 0.03937007874015748);
    EXPECT_EQ(state, 1);
    EXPECT_DOUBLE_EQ(UnitButtonFactor(state, true, state), 25.4);
    EXPECT_DOUBLE_EQ(UnitButtonFactor(0, false, state), 0.03937007874015748);
    EXPECT_EQ(state, 1);
}

TEST(ModelPlacement, DepthFractionAndSliderAgree)
{
    const geBox3 box({0, 0, 5}, {10, 20, 35});
    struct Case {
        int slider;
        double minZ; // after the shift
    };
    // The box is 30 deep with its bottom at 5, so the shift is 5 + 30 * fraction. Slider 50 gives
    // 5 + 15 = 20, which puts the bottom at -15 and the top at 15, and 15 / 30 reads back as 50.
    for (const Case c : {Case{100, 0}, Case{0, -30}, Case{50, -15}}) {
        SCOPED_TRACE(c.slider);
        double shift = 0;
        ASSERT_TRUE(DepthShift(box, 1 - c.slider / 100.0, shift));
        const geBox3 moved({box.min.x, box.min.y, box.min.z - shift}, {box.max.x, box.max.y, box.max.z - shift});
        EXPECT_DOUBLE_EQ(moved.min.z, c.minZ);
        EXPECT_EQ(DepthSliderPosition(moved), c.slider);
    }
    // A shift under half a percent of the depth is skipped.
    double shift = 0;
    // The depth is 30, so the threshold is 0.15 and the needed shift of 0.1 falls below it.
    EXPECT_FALSE(DepthShift(geBox3({0, 0, -0.1}, {1, 1, 29.9}), 0, shift));
    // Wholly below zero: the top shows 0 and the slider sits at the top.
    const geBox3 below({0, 0, -40}, {10, 20, -10});
    EXPECT_EQ(TopHeight(below), 0.0);
    EXPECT_EQ(DepthSliderPosition(below), 0);
    EXPECT_EQ(DepthSliderPosition(geBox3({0, 0, 0}, {1, 1, 0})), 0);
}

TEST(ModelPlacement, PerspectiveAmountAndFocalDistance)
{
    EXPECT_EQ(PerspectiveAmount(0), 0.0);
    EXPECT_EQ(PerspectiveAmount(100), 1.0);
    // The curve is (1 - (3/17)^(p/50)) / (1 - (3/17)^2). At 50 that is 1.03214 * 14/17 = 0.85, so
    // half the slider travel already gives 85 percent of the effect.
    EXPECT_NEAR(PerspectiveAmount(50), 1.0321428571428573 * (1 - 0.17647058823529416), 1e-15);
    EXPECT_NEAR(PerspectiveAmount(99), (1 - std::pow(3.0 / 17, 99 / 50.0)) / (1 - std::pow(3.0 / 17, 2)), 1e-12);

    const geBox3 wide({0, 0, 0}, {40, 20, 5});
    // The distance runs from 100 times the largest extent at amount 0 down to about that extent at
    // amount 1: 40 * 100 = 4000, then 40.
    EXPECT_DOUBLE_EQ(FocalDistance(wide, 0), 4000);
    EXPECT_DOUBLE_EQ(FocalDistance(wide, 1), 40);
    // The depth the largest extent: the eye stays above the lowest vertices.
    const geBox3 tall({0, 0, 0}, {10, 20, 30});
    EXPECT_DOUBLE_EQ(FocalDistance(tall, 0), 3000);
    EXPECT_GT(FocalDistance(tall, 1), 30);
    EXPECT_LE(FocalDistance(tall, 1), 30.3 + 1e-12);
}

TEST(ModelPlacement, PerspectiveKeepsTheBoundsAndTheSnapshotRestoresEveryVertex)
{
    auto model = Box({0, 0, -30}, {10, 20, 0});
    // The distortion changes the vertices in place, so the snapshot has to be taken before it.
    const std::vector<k3dVertex> before = SnapshotVertices(*model);
    const geBox3 bounds = model->GetBounds();
    ASSERT_TRUE(DistortPerspective(*model, bounds, FocalDistance(bounds, 1)));
    EXPECT_TRUE(VerticesFinite(*model));
    const geBox3 after = model->GetBounds();
    ExpectNear(after.min, bounds.min, 1e-4);
    ExpectNear(after.max, bounds.max, 1e-4);
    // The bottom face shrank towards the centre line: its corner is no longer at (0, 0).
    const k3dVertex& corner = model->GetMesh(0)->GetVertices()[0];
    EXPECT_GT(corner.x, 0.5f);

    ASSERT_TRUE(RestoreVertices(*model, before));
    const std::vector<k3dVertex> restored = SnapshotVertices(*model);
    ASSERT_EQ(restored.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(restored[i].x, before[i].x, 1e-9);
        EXPECT_NEAR(restored[i].y, before[i].y, 1e-9);
        EXPECT_NEAR(restored[i].z, before[i].z, 1e-9);
    }
    // A focal distance at the depth would put the bottom in the eye's plane: refused.
    EXPECT_FALSE(DistortPerspective(*model, bounds, 30));
}
