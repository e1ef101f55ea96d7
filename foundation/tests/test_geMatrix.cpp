/*
 * Tests the geometry matrices and the plane against values worked out by hand. Each test builds
 * its own objects, so the order of tests does not matter. The singular-matrix test alone leans on
 * shared state, the recorded message boxes, and clears them before each inversion it checks. Exact
 * comparisons are used where the arithmetic has no rounding or where the rounding itself is the
 * point; rotations and inverses get a small tolerance.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePlane.h"
#include "foundation/tests/geExpect.h"
#include "testsupport/TestEnvironment.h"

namespace {

// N can't be deduced from the matrix, so callers name both template arguments. The comma between
// them is why the calls sit in an extra pair of parentheses inside the EXPECT macros.
template <class Matrix, int N> bool AllFinite(const Matrix& m)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    return true;
}

} // namespace

TEST(geMatrix, DefaultMatricesAreUnsetNotIdentity)
{
    geMatrix3 m3;
    geMatrix4 m4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m3[i][j], DBL_MAX);
    EXPECT_EQ(m4[3][3], DBL_MAX);
    EXPECT_FALSE(m3.isIdentity(1e-9));
    EXPECT_FALSE(m4.isIdentity(1e-9));
    EXPECT_TRUE(geMatrix3::identity().isIdentity(0.0));
    EXPECT_TRUE(geMatrix4::identity().isIdentity(0.0));
    geMatrix3 nearly = geMatrix3::identity();
    // The tolerance is inclusive: a deviation of 1e-10 passes at 1e-10 and fails at 1e-11. That is
    // also why an exact identity passes with 0.0 above.
    nearly[0][2] = 1e-10;
    EXPECT_TRUE(nearly.isIdentity(1e-10));
    EXPECT_FALSE(nearly.isIdentity(1e-11));
    // The result of inverting a singular matrix holds NaNs and is no identity.
    geMatrix3 broken3 = geMatrix3::identity();
    // Every comparison with a NaN is false, so a check that only rejects elements lying too far
    // off would let it through. Even a tolerance of 1.0 must not accept it.
    broken3[1][0] = std::nan("");
    EXPECT_FALSE(broken3.isIdentity(1.0));
    geMatrix4 broken4 = geMatrix4::identity();
    broken4[2][2] = std::nan("");
    EXPECT_FALSE(broken4.isIdentity(1.0));
}

TEST(geMatrix, TwoDimensionalTransformsMapPoints)
{
    geMatrix3 scaled, mirrored, mirroredX;
    scaled.scaleAbout({1, 1}, {2, 3});
    mirrored.mirrorAbout({0, 0}, {1, 1});
    mirroredX.mirrorAbout({0, 2}, {5, 2});
    // The rightmost factor acts first. With the rotation on the right (1, 0) turns to (0, 1) and
    // then shifts to (5, 1); with the translation on the right it shifts to (6, 0) and then turns
    // to (0, 6).
    struct Case {
        const char* name;
        geMatrix3 m;
        gePoint2 in, out;
    } cases[] = {
        {"rotation about (1, 1)", geMatrix3::rotation(90, {1, 1}), {2, 1}, {1, 2}},
        {"rotation first", geMatrix3::translation({5, 0}) * geMatrix3::rotation(90, {0, 0}), {1, 0}, {5, 1}},
        {"translation first", geMatrix3::rotation(90, {0, 0}) * geMatrix3::translation({5, 0}), {1, 0}, {0, 6}},
        {"scaling", geMatrix3::scaling({2, -1}), {3, 4}, {6, -4}},
        {"scale about (1, 1)", scaled, {2, 2}, {3, 4}},
        {"mirror across y = x", mirrored, {1, 0}, {0, 1}},
        {"mirror across y = 2", mirroredX, {3, 5}, {3, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.m * c.in, c.out, 1e-14)) << c.name;
        // The product and project() agree here because these maps leave the third coordinate at 1,
        // so dividing by it changes nothing.
        EXPECT_TRUE(Near(c.m.project(c.in), c.out, 1e-14)) << c.name;
        // The row-vector product with the transpose is the same map.
        EXPECT_TRUE(Near(c.in * c.m.transpose(), c.out, 1e-14)) << c.name;
    }
}

TEST(geMatrix, ProductsWithPointsKeepTheirOwnRules)
{
    // A 2D matrix applied to a gePoint3 uses x and y alone and divides nothing.
    geMatrix3 m{{1, 0, 1}, {0, 1, 2}, {0, 1, 3}};
    EXPECT_EQ(m * gePoint3(1, 1, 7), gePoint3(2, 3, 4));
    EXPECT_EQ(m * gePoint2(1, 1), gePoint2(2, 3));
    // The third row gives 0 * 1 + 1 * 1 + 3 = 4. The product with a gePoint2 leaves (2, 3)
    // undivided, while project() divides by that 4 to get (0.5, 0.75).
    EXPECT_EQ(m.project({1, 1}), gePoint2(0.5, 0.75));

    const geMatrix4 p = geMatrix4::perspective(10);
    // At z = 5 the perspective with distance 10 gives w = 1 - 5 / 10 = 0.5. The product with a
    // gePoint3 divides by it, so (2, 4, 5) becomes (4, 8, 10); the gePoint4 product below keeps w
    // instead.
    EXPECT_TRUE(Near(p * gePoint3(2, 4, 5), {4, 8, 10}));
    EXPECT_EQ(p * gePoint4(2, 4, 5, 1), gePoint4(2, 4, 5, 0.5));
    EXPECT_EQ(geMatrix4::translation({1, 2, 3}).transformPoint({1, 1, 1}), gePoint3(2, 3, 4));
    EXPECT_EQ(gePoint3(1, 1, 1) * geMatrix4::translation({1, 2, 3}).transpose(), gePoint3(2, 3, 4));

    gePoint3 axis{0, 0, 2};
    geMatrix4 r = geMatrix4::rotation(axis, 90);
    // rotation() normalises the axis it is given in place, so the caller's variable changes from
    // length 2 to length 1.
    EXPECT_EQ(axis, gePoint3(0, 0, 1));
    EXPECT_TRUE(Near(r * gePoint3(1, 0, 0), {0, 1, 0}, 1e-15));
    gePoint3 diagonal{1, 1, 1};
    // A turn of 120 degrees about the diagonal cycles the axes, taking x to y.
    EXPECT_TRUE(Near(geMatrix4::rotation(diagonal, 120) * gePoint3(1, 0, 0), {0, 1, 0}, 1e-15));
}

TEST(geMatrix, InverseUndoesTheTransform)
{
    geMatrix3 r = geMatrix3::rotation(30, {2, 3});
    EXPECT_TRUE((r.inverse() * r).isIdentity(1e-12));
    EXPECT_TRUE((r * r.inverse()).isIdentity(1e-12));
    // A zero on the diagonal needs the row swap of partial pivoting.
    geMatrix3 swapped{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(swapped.inverse(), swapped);

    gePoint3 axis{1, 2, 3};
    geMatrix4 m = geMatrix4::translation({4, -5, 6}) * geMatrix4::rotation(axis, 40) * geMatrix4::scaling({2, 3, 4});
    EXPECT_TRUE((m.inverse() * m).isIdentity(1e-12));
    EXPECT_TRUE(Near(m.inverse() * (m * gePoint3(7, 8, 9)), {7, 8, 9}, 1e-12));
}

TEST(geMatrix, ColumnOrderRoundTrips)
{
    double v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = i + 1;
    geMatrix4 rows(v), columns(v, true);
    EXPECT_EQ(rows[0][1], 2);
    // Read as columns, v[4] = 5 lands in row 0, column 1, where the row order has v[1] = 2.
    EXPECT_EQ(columns[0][1], 5);
    EXPECT_EQ(columns, rows.transpose());
    double out[16];
    columns.getColumnMajor(out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], v[i]) << i;

    const float f[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(geMatrix3(f, true), geMatrix3(f).transpose());
    EXPECT_EQ(geMatrix3(f)[2][0], 7);
}

TEST(geMatrix, FlipZMirrorsTheZAxisOnBothSides)
{
    double v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = i + 1;
    const geMatrix4 m(v);
    geMatrix4 flipped = m;
    flipped.flipZ();
    const geMatrix4 s{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    // Multiplying by s on the left negates row 2, and on the right column 2. The element [2][2] is
    // negated twice and keeps its value, 11.
    EXPECT_EQ(flipped, s * m * s);
    flipped.flipZ();
    EXPECT_EQ(flipped, m);
}

TEST(geMatrix, ElementArithmeticScalesByTheReciprocal)
{
    geMatrix3 m(49.0);
    EXPECT_EQ((m / 49.0)[1][1], 49 * (1.0 / 49));
    EXPECT_EQ(m + m, 2.0 * m);
    EXPECT_EQ(m - m, geMatrix3(0.0));
    EXPECT_EQ(-m, m * -1.0);
}

TEST(gePlane, ThreePointsGiveTheUnitNormalOppositeTheirTurn)
{
    gePlane plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Seen from +z these points turn anticlockwise, yet the normal points to -z. A point above the
    // plane is therefore behind the normal and gets side 2, one below gets 1, and one on the plane
    // 0.
    EXPECT_EQ(plane.normal, gePoint3(0, 0, -1));
    EXPECT_EQ(plane.d, 0.0);
    EXPECT_EQ(plane.side({0, 0, 1}), 2);
    EXPECT_EQ(plane.side({0, 0, -1}), 1);
    EXPECT_EQ(plane.side({3, 4, 0}), 0);

    gePlane raised({0, 0, 2}, {0, 4, 2}, {4, 0, 2});
    EXPECT_EQ(raised.normal, gePoint3(0, 0, 1));
    // d is the dot product of the normal with a point of the plane, so the signed distance of z =
    // 5 is 5 - 2 = 3.
    EXPECT_EQ(raised.d, 2.0);
    EXPECT_EQ(raised.signedDistance({1, 1, 5}), 3.0);

    gePlane collinear({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(collinear.normal.x, DBL_MAX);
    EXPECT_FALSE(collinear.isValid());

    // Here the first argument is the normal and the second a point. The normal stays at length 2,
    // and d = 2 * 1 = 2 describes the plane z = 1.
    gePlane unnormalised({0, 0, 2}, gePoint3(1, 1, 1));
    EXPECT_EQ(unnormalised.normal, gePoint3(0, 0, 2));
    EXPECT_EQ(unnormalised.d, 2.0);
}

TEST(gePlane, RaysMeetThePlaneAheadOfTheirOrigin)
{
    const gePlane floor(gePoint3(0, 0, 1), 0.0);
    struct Case {
        geRay ray;
        bool allowBehind;
        bool hit;
        gePoint3 point;
    } cases[] = {
        {{{1, 2, 5}, {0, 0, -1}}, false, true, {1, 2, 0}}, {{{1, 2, 5}, {0, 0, 1}}, false, false, {}}, // pointing away
        {{{1, 2, 5}, {0, 0, 1}}, true, true, {1, 2, 0}},   {{{1, 2, 5}, {1, 0, 0}}, true, false, {}},  // parallel
        {{{0, 0, 2}, {1, 0, -1}}, false, true, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh point is unset, and so is the {} expected for a miss, so this also checks that a
        // miss yields no coordinates.
        gePoint3 p;
        EXPECT_EQ(floor.intersectRay(c.ray, p, c.allowBehind), c.hit) << PrintToString(c.ray.direction);
        EXPECT_EQ(p, c.point) << PrintToString(c.ray.direction);
    }
    double t = 5.0;
    EXPECT_FALSE(floor.rayParameter({{1, 2, 5}, {1, 0, 0}}, t));
    EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(floor.rayParameter({{1, 2, 5}, {0, 0, 2}}, t));
    // The parameter counts lengths of the direction: from z = 5 down to 0 in steps of 2 is -2.5.
    // rayParameter() accepts a plane behind the origin.
    EXPECT_EQ(t, -2.5);
}

TEST(gePlane, ProjectionDropsOntoThePlane)
{
    const gePlane tilted(gePoint3(0, 0, 2), 4.0); // z = 2, normal not unit
    // The normal's squared length has to be divided out: (2 * 7 - 4) / 4 = 2.5, and 7 - 2.5 * 2 =
    // 2.
    EXPECT_EQ(tilted.project({3, 4, 7}), gePoint3(3, 4, 2));
    EXPECT_TRUE(tilted.project({3, DBL_MAX, 7}).isUnset());
    EXPECT_TRUE(gePlane(gePoint3(0, 0, 0), 1.0).project({1, 1, 1}).isUnset());
}

TEST(geMatrix, SingularInverseReportsAndCarriesOn)
{
    auto& messages = testsupport::Messages();
    messages.Clear();
    const geMatrix3 zeroRow3{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
    geMatrix3 inv3 = zeroRow3.inverse();
    EXPECT_FALSE((AllFinite<geMatrix3, 3>(inv3)));
    // The assertion stops the test before Boxes()[0] is read from an empty list.
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Geometry geMatrix3::inverse: singular matrix; can't invert\n");
    EXPECT_EQ(messages.Boxes()[0].flags, 0u);

    messages.Clear();
    const geMatrix4 zeroRow4{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    geMatrix4 inv4 = zeroRow4.inverse();
    EXPECT_FALSE((AllFinite<geMatrix4, 4>(inv4)));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Geometry geMatrix4::inverse: singular matrix; can't invert\n");

    // A regular matrix says nothing.
    messages.Clear();
    EXPECT_TRUE((AllFinite<geMatrix3, 3>(geMatrix3::rotation(10, {1, 1}).inverse())));
    EXPECT_TRUE(messages.Boxes().empty());
}
