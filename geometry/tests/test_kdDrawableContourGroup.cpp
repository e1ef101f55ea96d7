/*
 * Checks a drawable that wraps a contour group: how it flattens and draws the contours at a
 * height, what bounds it reports and how it is stored and read back. A recording view stands in
 * for the real one, so a test calls Draw and then compares the captured colour and points with
 * polygons taken straight from the contours. The storage test reads the written bytes directly
 * before loading them into a second drawable, so the layout is pinned as well as the round trip.
 */
#include "geometry/kdDrawableContourGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"

using namespace contourtest;

namespace {

// Keeps the colour and the polylines drawn at a height; the 2D calls are not for drawables.
class View3D : public IKorvaneGraphicsView {
public:
    struct Polyline {
        std::vector<gePoint2> points;
        double z;
    };
    // ADD_FAILURE marks the test as failed but lets it run on, so a stray 2D call is reported
    // along with the later checks.
    void SetPen(uint32_t, bool, bool) override { ADD_FAILURE() << "SetPen"; }
    void DrawPolyline(const gePoint2*, int, bool) override { ADD_FAILURE() << "DrawPolyline"; }
    void DrawPointArray(const std::vector<gePoint2>&, int, bool) override { ADD_FAILURE() << "DrawPointArray"; }
    double PixelsToWorld(int) override { return 1.0; }
    void SetColour(int32_t c) override { colours.push_back(c); }
    void DrawPolylineAtHeight(const gePoint2* points, double z, int count) override
    {
        // Copies the points, so the record does not depend on the caller's buffer after the call.
        polylines.push_back({std::vector<gePoint2>(points, points + count), z});
    }
    std::vector<int32_t> colours;
    std::vector<Polyline> polylines;
};

// The circle goes in first: the tests take polylines[0] and FirstContour() for it, and only its
// point count varies with the tolerance.
std::unique_ptr<kdContourGroup> CircleAndSquare()
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(CreateCircleContour(0, 0, 10, 0.001, 0));
    group->AddContour(UnitSquare());
    return group;
}

std::vector<gePoint2> PolygonAt(const kdContour& contour, double tolerance)
{
    std::vector<gePoint2> points;
    // The argument is evaluated first, so GetPolyline has filled the vector before resize sets its
    // length to the returned count.
    points.resize(static_cast<size_t>(contour.GetPolyline(points, tolerance)));
    return points;
}

} // namespace

TEST(kdDrawableContourGroup, DrawsEveryContourFlatAtTheTolerancesOfTheJobsUnits)
{
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "mm" : "inch");
        testsupport::ScopedUnits units(metric);
        kdDrawableContourGroup drawable(CircleAndSquare());
        EXPECT_EQ(drawable.GetTolerance(), 0.03);
        drawable.SetHeight(2.5);
        drawable.SetColour(0x123456);
        View3D view;
        ASSERT_TRUE(drawable.Draw(&view));
        // One colour is set for the whole group, not one per contour.
        EXPECT_EQ(view.colours, std::vector<int32_t>{0x123456});
        ASSERT_EQ(view.polylines.size(), 2u);
        // The stored tolerance reads 0.03 in both units; in inches drawing uses about 0.00118.
        const double tolerance = metric ? 0.03 : 0.03 * 0.03937007874;
        const kdContour& circle = *drawable.GetGroup()->FirstContour();
        EXPECT_EQ(view.polylines[0].points, PolygonAt(circle, tolerance));
        // The other unit's tolerance must give another point count, or the check above could pass
        // with the units ignored.
        EXPECT_NE(view.polylines[0].points.size(), PolygonAt(circle, metric ? 0.03 * 0.03937007874 : 0.03).size());
        EXPECT_EQ(view.polylines[1].points, (std::vector<gePoint2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
        for (const View3D::Polyline& line : view.polylines)
            EXPECT_EQ(line.z, 2.5);
    }
}

TEST(kdDrawableContourGroup, WithoutAGroupOrAViewOrContours)
{
    kdDrawableContourGroup none;
    EXPECT_EQ(none.GetTolerance(), 0.0);
    // Without a group there is nothing to draw, which counts as success even with a null view;
    // with a group, even an empty one, the view is required.
    EXPECT_TRUE(none.Draw(nullptr));
    EXPECT_TRUE(none.GetBounds().isUnset());

    kdDrawableContourGroup empty(std::make_unique<kdContourGroup>(true));
    EXPECT_FALSE(empty.Draw(nullptr));
    View3D view;
    EXPECT_TRUE(empty.Draw(&view));
    EXPECT_TRUE(view.polylines.empty());
    EXPECT_TRUE(empty.GetBounds().isUnset());
}

TEST(kdDrawableContourGroup, BoundsAreAFlatBoxJustBelowTheHeight)
{
    kdDrawableContourGroup drawable(CircleAndSquare());
    drawable.SetHeight(3.0);
    const geBox3 box = drawable.GetBounds();
    // Both corners share z = 2.9999, so the box has no thickness.
    EXPECT_EQ(box.min, gePoint3(-10, -10, 3.0 - 0.0001));
    EXPECT_EQ(box.max, gePoint3(10, 10, 3.0 - 0.0001));
    drawable.SetHeight(-1.0);
    // The offset is subtracted whatever the sign: -1 gives -1.0001.
    EXPECT_EQ(drawable.GetBounds().max.z, -1.0 - 0.0001);
    EXPECT_TRUE(drawable.IsFlaggedVisible());
    EXPECT_FALSE(drawable.IsVisible()); // held by no list
    EXPECT_EQ(drawable.GetDisplayList(), nullptr);
}

TEST(kdDrawableContourGroup, StoresVersionOneAndRefusesOthers)
{
    kdDrawableContourGroup drawable(CircleAndSquare());
    drawable.SetTolerance(0.05);
    drawable.SetHeight(1.5);
    drawable.SetColour(-7);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(drawable);
    int32_t version;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 1);
    double tolerance, height;
    int32_t colour;
    // The group's record ahead of these fields varies in length, so they are found from the end: 8
    // + 8 + 4 = 20 bytes.
    std::memcpy(&tolerance, &bytes[bytes.size() - 20], 8);
    std::memcpy(&height, &bytes[bytes.size() - 12], 8);
    std::memcpy(&colour, &bytes[bytes.size() - 4], 4);
    EXPECT_EQ(tolerance, 0.05);
    EXPECT_EQ(height, 1.5);
    EXPECT_EQ(colour, -7);

    kdDrawableContourGroup read;
    testsupport::LoadRecord(read, bytes);
    ASSERT_TRUE(read.GetGroup());
    EXPECT_EQ(read.GetGroup()->GetCount(), 2);
    EXPECT_EQ(read.GetTolerance(), 0.05);
    EXPECT_EQ(read.GetHeight(), 1.5);
    EXPECT_EQ(read.GetColour(), -7);
    EXPECT_EQ(read.GetBounds().min.z, 1.5 - 0.0001);

    using testsupport::Bytes;
    kdDrawableContourGroup newer;
    // Apart from its version this record matches the groupless one below, so only the version can
    // cause the throw.
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, Bytes().i32(2).u16(0).f64(0).f64(0).i32(0).data),
              "kdDrawableContourGroup::Serialize - wrong version");
    kdDrawableContourGroup groupless;
    // A zero u16 in the group's place loads as no group, and the fields after it are still read.
    testsupport::LoadRecord(groupless, Bytes().i32(1).u16(0).f64(0.03).f64(0).i32(5).data);
    EXPECT_FALSE(groupless.GetGroup());
    EXPECT_EQ(groupless.GetColour(), 5);
}
