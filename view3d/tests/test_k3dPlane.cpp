/*
 * Checks two helper shapes of the 3D view, a plane fitted to a side of a box and a cylinder placed
 * along an axis, through the same three stages: geometry and bounds, drawing, and storage. Drawing
 * goes to a Recording3dView, which keeps state changes and shapes in order, so a test can compare
 * the whole sequence or pick out one kind of shape. Storage tests write an object to bytes and
 * read it into a fresh one, or load hand-built records to cover other versions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "testsupport/RecordBytes.h"
#include "testsupport/Recording3dView.h"
#include "view3d/k3dCylinder.h"
#include "view3d/k3dPlane.h"

namespace {

using testsupport::Bytes;

template <class T> std::unique_ptr<T> RoundTrip(T& object)
{
    // The object read into is newly constructed, so a field missing from the record shows its
    // default afterwards, not the value of the object stored.
    auto read = std::make_unique<T>();
    testsupport::LoadRecord(*read, testsupport::StoredRecord(object));
    return read;
}

// A plane record of the version given, as older programs wrote it.
std::vector<uint8_t> PlaneRecord(int32_t version)
{
    // The fields must follow the reading order exactly, as nothing in the record names them. The
    // raw call passes its length because the bytes begin with zeros, which would end a C string;
    // they are the little-endian float 0.25 expected back as the opacity.
    Bytes b;
    b.i32(version).i32(1).point(1, 0, 0).u8(1).u32(0x123456).raw("\0\0\x80\x3e", 4).u8(1).f64(2.0).u8(0);
    b.u32(0x654321).point(1, 2, 3).point(0, 1, 0).f64(10.0).point(0, 0, 1).f64(20.0);
    // Version 2 differs from the earlier ones only by this last byte, the outline-only flag.
    if (version >= 2)
        b.u8(1);
    return b.data;
}

} // namespace

TEST(k3dPlane, AFlatBoxNotAtTheMinimumLiesAtItAllTheSameButFacesDown)
{
    const geBox3 flat(gePoint3(0, 0, 5), gePoint3(10, 20, 5));
    k3dPlane plane(flat, 2, false, 0xC8C8C8, 0.5f);
    EXPECT_EQ(plane.GetOrigin(), gePoint3(0, 0, 5));
    EXPECT_EQ(plane.GetDrawnNormal(), gePoint3(0, 0, -1));
    // A thick box puts it on the top.
    plane.FitToBox(geBox3(gePoint3(0, 0, 1), gePoint3(10, 20, 4)));
    EXPECT_EQ(plane.GetOrigin(), gePoint3(0, 0, 4));
    EXPECT_EQ(plane.GetFirstSize(), 10.0);
    EXPECT_EQ(plane.GetSecondSize(), 20.0);
    const geBox3& bounds = plane.GetBounds();
    EXPECT_EQ(bounds.min, gePoint3(0, 0, 4));
    // The plane has no thickness, so its bounds are widened by 0.0001 along the normal to keep the
    // box from being flat.
    EXPECT_EQ(bounds.max, gePoint3(10, 20, 4.0001));
}

TEST(k3dPlane, TheOutlineGoesRoundTheWayItsFaceLooks)
{
    const geBox3 box(gePoint3(0, 0, 0), gePoint3(1, 2, 3));
    // Axis, at minimum, the second corner of the loop (U first or V first).
    struct Case {
        int axis;
        bool atMinimum;
        gePoint3 second;
    };
    // The plane's axis 1 has its normal along X and axis 0 along Y. Axis 1 at the maximum
    // therefore lies at x = 1, starts at (1, 0, 0) and goes to (1, 2, 0) first. Swapping the two
    // sides of an axis swaps the direction taken first, which reverses the winding.
    const Case cases[] = {
        {2, true, {1, 0, 0}},  {2, false, {0, 2, 3}}, {0, true, {1, 0, 0}},
        {0, false, {0, 2, 3}}, {1, true, {0, 0, 3}},  {1, false, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        k3dPlane plane(box, c.axis, c.atMinimum, 0, 1.0f);
        const std::vector<gePoint3> loop = plane.GetOutline();
        // Four corners and the first one again, so that a polyline through the points closes.
        ASSERT_EQ(loop.size(), 5u);
        EXPECT_EQ(loop.front(), loop.back());
        EXPECT_EQ(loop[1], c.second) << c.axis << " " << c.atMinimum;
    }
}

TEST(k3dPlane, GridCountsCutSmallRemaindersAndStretchLargeOnes)
{
    // Size, spacing, lines along the first direction, the length they run over.
    struct Case {
        double size, spacing;
        int lines;
        double over;
    };
    // With a spacing of 1, a remainder of 0.04 is dropped and leaves 10 cells, which need 11
    // lines. A remainder of 0.06 gets a whole cell of its own: 11 cells, 12 lines, and a grid that
    // reaches 11, past the plane's edge at 10.06.
    const Case cases[] = {{10.0, 1.0, 11, 10.0}, {10.04, 1.0, 11, 10.0}, {10.06, 1.0, 12, 11.0}};
    for (const Case& c : cases) {
        k3dPlane plane(geBox3(gePoint3(0, 0, 0), gePoint3(c.size, c.size, 0)), 2, true, 0, 0.5f);
        plane.SetGrid(true, c.spacing, false, 0x646464);
        Recording3dView view;
        ASSERT_TRUE(plane.Draw(&view));
        const auto lines = view.Shapes("Polyline");
        // The plane is square, so both families have the same number of lines.
        ASSERT_EQ(int(lines.size()), 2 * c.lines) << c.size;
        // The first family runs along Y over count x spacing, lifted off the face.
        EXPECT_DOUBLE_EQ(lines[0]->points[1].y - lines[0]->points[0].y, c.over) << c.size;
        // The lift grows with the spacing, here 0.01. Lines lying exactly in the face would
        // compete with it in the depth test.
        EXPECT_DOUBLE_EQ(lines[0]->points[0].z, 0.01 * c.spacing);
    }
}

TEST(k3dPlane, ASpacingOfZeroOrLessOrFarTooFineDrawsNoGrid)
{
    // Zero would divide by zero, and 1e-9 over a size of 100 asks for 1e11 cells, more than a
    // 32-bit int holds. The face is still drawn and Draw still reports success.
    for (double spacing : {0.0, -1.0, 1e-9}) {
        k3dPlane plane(geBox3(gePoint3(0, 0, 0), gePoint3(100, 100, 0)), 2, true, 0, 0.5f);
        plane.SetGrid(true, spacing, false, 0);
        int first = 0, second = 0;
        EXPECT_FALSE(plane.GetGridCounts(first, second)) << spacing;
        Recording3dView view;
        EXPECT_TRUE(plane.Draw(&view));
        EXPECT_TRUE(view.Shapes("Polyline").empty()) << spacing;
        EXPECT_EQ(view.Shapes("Quad").size(), 1u);
    }
}

TEST(k3dPlane, AFilledPlaneSetsItsTranslucentStateAndPutsItBack)
{
    k3dPlane plane(geBox3(gePoint3(0, 0, 0), gePoint3(4, 2, 0)), 2, true, 0xC8C8C8, 0.5f);
    Recording3dView view;
    plane.Draw(&view);
    // The whole sequence is compared, so order counts: state is set before the quad and switched
    // back after it, for the drawables that follow. Opacity 0.5 becomes alpha 127, as 127.5 is cut
    // and not rounded.
    const std::vector<std::string> expected = {
        "Lighting 1",
        "FacesAsOutlines 0",
        "FaceColour c8c8c8 127",
        "ColourMaterial 1",
        "DepthTest 1",
        "Blending 1",
        "TwoSided 1",
        "Quad",
        "TwoSided 0",
        "DepthTest 0",
        "Blending 0",
        "ColourMaterial 0",
        "Colour ffffff",
        "Lighting 0",
    };
    EXPECT_EQ(view.Texts(), expected);
    ASSERT_EQ(view.quadNormals.size(), 1u);
    // At the minimum the face looks up +Z, the opposite of the flat box at the maximum in the
    // first test.
    EXPECT_EQ(view.quadNormals[0], gePoint3(0, 0, 1));
    // Outline only: the loop in the plane's colour without depth test, nothing filled.
    plane.SetOutlineOnly(true);
    // A second recorder keeps the filled drawing's entries out of this comparison.
    Recording3dView outline;
    plane.Draw(&outline);
    EXPECT_EQ(outline.Texts(), (std::vector<std::string>{"DepthTest 0", "Colour c8c8c8", "Polyline"}));
    EXPECT_EQ(outline.Shapes("Polyline")[0]->points, plane.GetOutline());
}

TEST(k3dPlane, StoresVersionTwoReadsOlderOnesAndRefusesNewer)
{
    k3dPlane plane(geBox3(gePoint3(1, 2, 3), gePoint3(4, 6, 9)), 1, false, 0x102030, 0.75f);
    plane.SetGrid(true, 2.5, true, 0x405060);
    plane.SetOutlineOnly(true);
    // Set to true so that the false read back below can only be the new object's default.
    plane.SetOutlineToo(true);
    std::unique_ptr<k3dPlane> read = RoundTrip(plane);
    EXPECT_EQ(read->GetAxis(), 1);
    EXPECT_EQ(read->GetNormal(), gePoint3(1, 0, 0));
    EXPECT_FALSE(read->IsAtMinimum());
    EXPECT_EQ(read->GetColour(), 0x102030u);
    EXPECT_EQ(read->GetOpacity(), 0.75f);
    EXPECT_EQ(read->GetGridSpacing(), 2.5);
    EXPECT_EQ(read->GetOrigin(), plane.GetOrigin());
    EXPECT_EQ(read->GetSecondSize(), plane.GetSecondSize());
    EXPECT_TRUE(read->IsOutlineOnly());
    EXPECT_FALSE(read->IsOutlineToo()) << "not stored";

    for (int32_t version : {0, 1, 2}) {
        k3dPlane old;
        // Starting from true shows that versions 0 and 1, which have no such byte, reset the flag
        // to false instead of leaving it as it was.
        old.SetOutlineOnly(true);
        testsupport::LoadRecord(old, PlaneRecord(version));
        EXPECT_EQ(old.GetOpacity(), 0.25f);
        EXPECT_EQ(old.IsOutlineOnly(), version >= 2) << version;
        EXPECT_EQ(old.GetOrigin(), gePoint3(1, 2, 3));
        EXPECT_EQ(old.GetSecondSize(), 20.0);
    }
    k3dPlane newer;
    // Apart from its number this record is the same as version 2, so the number alone brings about
    // the refusal.
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, PlaneRecord(3)), "k3dPlane::Serialize - wrong version");
}

TEST(k3dCylinder, BoundsHoldBothEndsWidenedByTheRadiusAcrossItsAxis)
{
    k3dCylinder cylinder;
    // The start is the base point moved 1 along the direction, z = 3 + 1 = 4, and the end lies the
    // length of 10 further on, at 14.
    cylinder.Place(2, gePoint3(1, 2, 3), gePoint3(0, 0, 1), 1.0, 10.0, 2.0);
    EXPECT_EQ(cylinder.GetStart(), gePoint3(1, 2, 4));
    EXPECT_EQ(cylinder.GetEnd(), gePoint3(1, 2, 14));
    const geBox3& box = cylinder.GetBounds();
    // The radius of 2 widens x to 1 - 2 and 1 + 2, and y likewise. Along its own axis the box ends
    // at the cylinder's ends.
    EXPECT_EQ(box.min, gePoint3(-1, 0, 4));
    EXPECT_EQ(box.max, gePoint3(3, 4, 14));
    // The default runs along X from 0 to 100 with radius 50.
    k3dCylinder plain;
    EXPECT_EQ(plain.GetBounds().min, gePoint3(0, -50, -50));
    EXPECT_EQ(plain.GetBounds().max, gePoint3(100, 50, 50));
}

TEST(k3dCylinder, AnEmptyMeshIsBuiltAtTheFirstDrawingOnItsSurface)
{
    k3dCylinder cylinder;
    cylinder.Place(0, gePoint3(0, 0, 0), gePoint3(1, 0, 0), 0.0, 10.0, 3.0);
    // Placing the cylinder builds no triangles; the first Draw does.
    EXPECT_EQ(cylinder.GetTriangleCount(), 0);
    Recording3dView view;
    EXPECT_TRUE(cylinder.Draw(&view));
    // Two triangles for each segment make up the side. There are no end caps: a cap's centre would
    // fail the radius check below.
    EXPECT_EQ(cylinder.GetTriangleCount(), 2 * k3dCylinder::kSegments);
    const auto triangles = view.Shapes("Triangles");
    ASSERT_EQ(triangles.size(), 1u);
    for (const gePoint3& p : triangles[0]->points) {
        EXPECT_NEAR(std::hypot(p.y, p.z), 3.0, 1e-5);
        EXPECT_TRUE(p.x == 0.0 || p.x == 10.0);
    }
    const std::vector<std::string> texts = view.Texts();
    EXPECT_EQ(texts.front(), "FacesAsOutlines 1") << "drawn as a wireframe";
    EXPECT_EQ(texts.back(), "Lighting 0");
    // A cylinder without length or radius has nothing to draw.
    k3dCylinder flat;
    // A length of 0 with a radius of 3 puts both ends in the same place. Draw returns true even
    // so.
    flat.Place(0, gePoint3(0, 0, 0), gePoint3(1, 0, 0), 0.0, 0.0, 3.0);
    Recording3dView none;
    EXPECT_TRUE(flat.Draw(&none));
    EXPECT_TRUE(none.Shapes("Triangles").empty());
}

TEST(k3dCylinder, StoresVersionOneAndRefusesNewer)
{
    k3dCylinder cylinder;
    // Here axis 1 goes with the direction Y, unlike the plane's axis 1. The start is y = 2 and the
    // end 2 + 7 = 9.
    cylinder.Place(1, gePoint3(5, 0, 0), gePoint3(0, 1, 0), 2.0, 7.0, 1.5);
    cylinder.SetWireframe(false);
    std::unique_ptr<k3dCylinder> read = RoundTrip(cylinder);
    EXPECT_EQ(read->GetAxis(), 1);
    EXPECT_EQ(read->GetStart(), gePoint3(5, 2, 0));
    EXPECT_EQ(read->GetEnd(), gePoint3(5, 9, 0));
    EXPECT_EQ(read->GetRadius(), 1.5);
    EXPECT_FALSE(read->IsWireframe());
    // Bounds of the object read must come out of the fields restored, without another call to
    // Place.
    EXPECT_EQ(read->GetBounds().max, cylinder.GetBounds().max);

    k3dCylinder newer;
    // The record holds nothing but the version, so it has to be judged before any further field is
    // read.
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, Bytes().i32(2).data), "k3dCylinder::Serialize - wrong version");
}
