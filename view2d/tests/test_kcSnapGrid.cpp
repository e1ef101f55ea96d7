// The snap grid: rounding, snapping, its crosses and its job-file record.
#include <gtest/gtest.h>

#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "view2d/kcSnapGrid.h"

using testsupport::Bytes;

namespace {

// The grid's values are the program's: each test starts from its own and leaves them as found.
class SnapGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The grid's values are static, so a change made in one test would reach the next; they
        // are noted here before the known start of visible, snapping and spacing 5 is set.
        saved = {kcSnapGrid::IsVisible(), kcSnapGrid::IsSnapping(), kcSnapGrid::GetSpacing()};
        kcSnapGrid::SetVisible(true);
        kcSnapGrid::SetSnapping(true);
        kcSnapGrid::SetSpacing(5.0);
    }
    void TearDown() override
    {
        kcSnapGrid::SetVisible(saved.visible);
        kcSnapGrid::SetSnapping(saved.snap);
        kcSnapGrid::SetSpacing(saved.spacing);
    }
    struct {
        bool visible, snap;
        double spacing;
    } saved{};
    testsupport::ScopedSettings settings;
};

// The visible box is a plain field, so a test chooses exactly which part of the world the grid has
// to cover.
struct BoxView : testsupport::RecordingGraphicsView {
    geBox2 box;
    geBox2 GetVisibleBox() override { return box; }
};

} // namespace

TEST_F(SnapGrid, RoundsHalfStepsAwayFromZeroAndSnapsOnlyWithinTheTolerance)
{
    kcSnapGrid grid;
    // Set after the grid is made, because a new grid reads the saved settings into the shared
    // values and could replace a spacing set earlier.
    kcSnapGrid::SetSpacing(5.0);
    // -7.5 / 5 is -1.5, which goes to -2 and so to -10; rounding halves upwards would give -5.
    EXPECT_EQ(grid.RoundToGrid(-7.5, 1), -10.0);
    EXPECT_EQ(grid.RoundToGrid(7.4, 1), 5.0);
    EXPECT_EQ(grid.RoundToGrid(7.4, 0), 5.0); // below 1 counts as 1
    // The second argument multiplies the spacing: steps of 10 here, so 12 is 1.2 steps and falls
    // to 10, while 15 is 1.5 steps and rises to 20.
    EXPECT_EQ(grid.RoundToGrid(12.0, 2), 10.0);
    EXPECT_EQ(grid.RoundToGrid(15.0, 2), 20.0);

    // (-1, -1) is a marker: a failed snap must leave the output as it was.
    gePoint2 out(-1, -1);
    EXPECT_FALSE(grid.SnapPoint({12.4, 7.6}, 0.4, out)); // (10, 10) is 3.4 away
    EXPECT_EQ(out, gePoint2(-1, -1));
    // The offsets 0.3 and 0.2 make a distance of about 0.36, just inside the tolerance of 0.4.
    ASSERT_TRUE(grid.SnapPoint({10.3, 9.8}, 0.4, out));
    EXPECT_EQ(out, gePoint2(10, 10));
    kcSnapGrid::SetSnapping(false);
    EXPECT_FALSE(grid.SnapPoint({10.3, 9.8}, 0.4, out));
    kcSnapGrid::SetSnapping(true);
    // A spacing of zero cannot be divided by: rounding hands the value back and snapping fails,
    // even this close to the origin.
    kcSnapGrid::SetSpacing(0.0);
    EXPECT_EQ(grid.RoundToGrid(3.3, 1), 3.3);
    EXPECT_FALSE(grid.SnapPoint({0.1, 0.1}, 0.4, out));
}

TEST_F(SnapGrid, DrawsOneCrossPerGridPointThinnedToAboutTwentyFivePixels)
{
    kcSnapGrid grid;
    kcSnapGrid::SetSpacing(5.0);
    BoxView view;
    view.unitsPerPixel = 0.1; // 25 pixels are 2.5 units: no thinning
    view.box = geBox2({0, 0}, {20, 10});
    grid.Draw(&view);
    auto crosses = view.CallsOf("polyline");
    // Columns 0 to 20 and rows 0 to 10 in steps of 5; grid points on the edge of the box count.
    ASSERT_EQ(crosses.size(), 5u * 3u);
    EXPECT_EQ(view.CallsOf("pen").front().colour, 0x00C8C8C8u);
    EXPECT_FALSE(view.CallsOf("pen").front().dotted);
    // A cross is one polyline of five points: left, right, centre, top, bottom. Its arms are one
    // pixel long, 0.1 units here, and index 2 is its centre, which the later checks rely on.
    const auto& first = crosses.front().points;
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], gePoint2(-0.1, 0));
    EXPECT_EQ(first[1], gePoint2(0.1, 0));
    EXPECT_EQ(first[3], gePoint2(0, 0.1));
    EXPECT_EQ(first[4], gePoint2(0, -0.1));
    EXPECT_EQ(crosses.back().points[2], gePoint2(20, 10));

    // 25 pixels of 1 unit are five spacings: every fifth row and column.
    view.Clear();
    view.unitsPerPixel = 1.0;
    view.box = geBox2({0, 0}, {100, 50});
    grid.Draw(&view);
    crosses = view.CallsOf("polyline");
    EXPECT_EQ(crosses.size(), 5u * 3u); // columns 0, 5, 10, 15, 20 of 21; rows 0, 5, 10 of 11
    // The second cross lies 25 along x, so a row is finished before the next one starts.
    EXPECT_EQ(crosses[1].points[2], gePoint2(25, 0));

    view.Clear();
    kcSnapGrid::SetVisible(false);
    grid.Draw(&view);
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(SnapGrid, ATinySpacingIsThinnedWithoutOverflowAndAMillionCrossesIsTheMost)
{
    kcSnapGrid grid;
    BoxView view;
    view.unitsPerPixel = 1.0;
    view.box = geBox2({0, 0}, {100, 50});
    // 1e-9: a hundred billion columns and a thinning factor of 2.5e10, beyond an int.
    kcSnapGrid::SetSpacing(1e-9);
    grid.Draw(&view);
    const auto crosses = view.CallsOf("polyline");
    ASSERT_FALSE(crosses.empty());
    // The thinned grid must look as it does at spacing 5: at most columns 0 to 100 and rows 0 to
    // 50 in steps of 25.
    EXPECT_LE(crosses.size(), 5u * 3u);
    for (const auto& cross : crosses) {
        const gePoint2 centre = cross.points[2];
        EXPECT_TRUE(centre.x >= 0 && centre.x <= 100.5 && centre.y >= 0 && centre.y <= 50.5)
            << centre.x << " " << centre.y;
    }
    EXPECT_EQ(crosses[1].points[2].x - crosses[0].points[2].x, 25) << "about 25 pixels apart";

    // Two thousand by two thousand crosses with no thinning: four million, nothing drawn.
    view.Clear();
    view.unitsPerPixel = 1e-3;
    // 25 pixels are only 0.025 units, less than the spacing of 1, so thinning cannot bring the
    // number down.
    view.box = geBox2({0, 0}, {1999, 1999});
    kcSnapGrid::SetSpacing(1.0);
    grid.Draw(&view);
    EXPECT_TRUE(view.CallsOf("polyline").empty());
}

TEST_F(SnapGrid, RecordIsVersionVisibleSnapAndSpacing)
{
    kcSnapGrid grid;
    kcSnapGrid::SetVisible(true);
    kcSnapGrid::SetSnapping(false);
    kcSnapGrid::SetSpacing(2.5);
    // The two flags differ, so a record that swapped them would not match.
    EXPECT_EQ(testsupport::StoredRecord(grid), Bytes().i32(1).u8(1).u8(0).f64(2.5).data);

    testsupport::LoadRecord(grid, Bytes().i32(1).u8(0).u8(1).f64(0.125).data);
    EXPECT_FALSE(kcSnapGrid::IsVisible());
    EXPECT_TRUE(kcSnapGrid::IsSnapping());
    EXPECT_EQ(kcSnapGrid::GetSpacing(), 0.125);

    EXPECT_EQ(testsupport::LoadRecordThrows(grid, Bytes().i32(2).u8(1).u8(1).f64(9).data),
              "kcSnapGrid::Serialize - wrong version");
    // A record cut short changes nothing.
    EXPECT_NE(testsupport::LoadRecordThrows(grid, Bytes().i32(1).u8(1).u8(0).data), "nothing thrown");
    // The short record says visible, the grid is hidden: a loader that assigned values as it read
    // them would be caught here.
    EXPECT_FALSE(kcSnapGrid::IsVisible());
    EXPECT_EQ(kcSnapGrid::GetSpacing(), 0.125);
}

TEST_F(SnapGrid, SettingsKeepTheSpacingPerUnits)
{
    {
        testsupport::ScopedUnits inches(false);
        kcSnapGrid::SetSpacing(0.5);
        kcSnapGrid::SaveSettings();
    }
    EXPECT_EQ(ProfileGetDouble("kcSnapGrid", "kcSnapGridSpacingInches", 0), 0.5);
    // The fallback of -1 comes back, so saving in inches wrote nothing under the millimetre key.
    EXPECT_EQ(ProfileGetDouble("kcSnapGrid", "kcSnapGridSpacingMM", -1), -1);
    ProfileSetBool("kcSnapGrid", "kcSnapGridVisible", false);
    ProfileSetDouble("kcSnapGrid", "kcSnapGridSpacingMM", 4.0);
    // The units must be set before the grid is made, since they decide which spacing key it reads.
    testsupport::ScopedUnits mm(true);
    kcSnapGrid grid; // every new grid reads the saved settings
    EXPECT_FALSE(kcSnapGrid::IsVisible());
    EXPECT_EQ(kcSnapGrid::GetSpacing(), 4.0);
}
