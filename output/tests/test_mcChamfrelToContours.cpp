/*
 * Feeds short move lists to mcChamfrelToContours and checks the contours it hands back for a V-bit
 * toolpath. The fixture's Run keeps to one order of calls: construct, choose centre lines, Begin,
 * the moves, End, then TakeContours. A refused Begin or Move comes back as a null group, while a
 * run that cuts nothing gives an empty one, so a test can tell them apart. With a 90 degree bit
 * the expected sizes follow from the depth alone.
 */
#include "output/mcChamfrelToContours.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcToolKinds.h"

namespace {

// A 90 degree V-bit: its cutting radius equals the depth.
std::unique_ptr<mcToolpath> Carving()
{
    mcToolData data;
    data.m_inMM = true;
    // A 90 degree bit this wide reaches its full radius of 10 at a depth of 10, far below the
    // depths of 1 and 2 used here.
    data.m_diameter = 20.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 1.0;
    return std::make_unique<mcToolpath>("Carve", std::make_unique<mcVBitTool>(90.0, data), mcToolpathPosData(),
                                        std::make_unique<keEntityGroup>());
}

mcOutputMove M(int32_t kind, double x, double y, double z)
{
    mcOutputMove move;
    move.kind = kind;
    move.x = x;
    move.y = y;
    move.z = z;
    return move;
}

class ChamfrelToContours : public ::testing::Test {
protected:
    // Walks the moves through a fresh output; the contours, or none when a move or Begin failed.
    std::unique_ptr<kdContourGroup> Run(const std::vector<mcOutputMove>& moves, bool joinEnds, bool boxOnly,
                                        bool centreLines = false)
    {
        // Built anew for each run, because an output accepts Begin only once.
        mcChamfrelToContours out(*m_toolpath, 0.0, 0.001, joinEnds, boxOnly);
        out.SetCentreLines(centreLines);
        mcToolpathInfo info;
        if (!out.Begin(&info, m_toolpath.get(), nullptr))
            return nullptr;
        for (const mcOutputMove& move : moves)
            if (!out.Move(move, false, nullptr))
                return nullptr;
        // End comes before the contours are taken, and it is reached only when no move was
        // refused.
        EXPECT_TRUE(out.End());
        return out.TakeContours();
    }
    static geBox2 Extent(const kdContour& contour)
    {
        std::vector<gePoint2> points;
        // The box is taken from the polyline's points, so an arc's outermost point counts only if
        // a point falls on it. The 11.0 checked to 1e-9 below relies on that.
        contour.GetPolyline(points, 0.0001);
        geBox2 box;
        for (const gePoint2& p : points)
            box.extend(p.x, p.y);
        return box;
    }

    // Members are built in the order they are declared, so the units are set before Carving()
    // makes the toolpath. Keep this line first.
    testsupport::ScopedUnits m_units{true};
    std::unique_ptr<mcToolpath> m_toolpath = Carving();
};

TEST_F(ChamfrelToContours, RunThatEndsWhereItStartsIsACircleOfTheCuttingRadiusAtItsDepth)
{
    // The run is a plunge to depth 2 without sideways movement. The radius there is 2, hence the
    // diameter of 4, and joinEnds is on to show that it adds nothing here.
    auto group = Run({M(omRapid, 5, 5, 5), M(omPlunge, 5, 5, -2), M(omRetract, 5, 5, 5)}, true, false);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetCount(), 1); // a closed run gets no joining line
    double diameter = 0;
    gePoint2 centre;
    ASSERT_TRUE(group->GetContourList().front()->IsCircle(diameter, centre));
    EXPECT_NEAR(diameter, 4.0, 1e-6);
    EXPECT_NEAR(centre.x, 5.0, 1e-9);
    EXPECT_NEAR(centre.y, 5.0, 1e-9);
}

TEST_F(ChamfrelToContours, OpenRunIsTheOutlineOfItsCutAndJoiningAddsALineBetweenItsEnds)
{
    const std::vector<mcOutputMove> moves = {M(omRapid, 0, 0, 5), M(omPlunge, 0, 0, -1), M(omFeed, 10, 0, -1),
                                             M(omRetract, 10, 0, 5)};
    auto group = Run(moves, true, false);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetCount(), 2);
    // The joining line comes first in the list and the outline last.
    const kdContour& join = *group->GetContourList().front();
    EXPECT_FALSE(join.IsClosed());
    const kdContour& outline = *group->GetContourList().back();
    const geBox2 box = Extent(outline);
    // At depth 1 the radius is 1, so the outline is 2 wide. It begins at x 0 and not at -1: only
    // the far end reaches one radius further.
    EXPECT_NEAR(box.min.x, 0.0, 1e-9);
    EXPECT_NEAR(box.max.x, 11.0, 1e-9); // crossing one radius past the end
    EXPECT_NEAR(box.min.y, -1.0, 1e-9);
    EXPECT_NEAR(box.max.y, 1.0, 1e-9);

    // Centre lines follow the tool's path itself, so the contour stops at 10 and not at 11.
    auto centre = Run(moves, false, false, true);
    ASSERT_TRUE(centre);
    ASSERT_EQ(centre->GetCount(), 1);
    EXPECT_NEAR(Extent(*centre->GetContourList().front()).max.x, 10.0, 1e-9);
}

TEST_F(ChamfrelToContours, BoxOnlyGivesOneRectangleOverTheCuttingMoves)
{
    auto group =
        Run({M(omRapid, -50, -50, 5), M(omPlunge, 0, 0, -1), M(omFeed, 10, 5, -1), M(omRetract, 10, 5, 5)}, true, true);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetCount(), 1);
    const kdContour& rectangle = *group->GetContourList().front();
    EXPECT_TRUE(rectangle.IsClosed());
    const geBox2 box = Extent(rectangle);
    // The rectangle spans the tool's positions, 0 to 10 and 0 to 5. With the cutting radius of 1
    // added it would run from -1 to 11.
    EXPECT_NEAR(box.min.x, 0.0, 1e-9);
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);
    EXPECT_NEAR(box.max.x, 10.0, 1e-9);
    EXPECT_NEAR(box.max.y, 5.0, 1e-9);

    auto none = Run({M(omRapid, 1, 1, 5)}, true, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(ChamfrelToContours, RefusesRunsAboveTheSurfaceOtherKindsAndASecondBegin)
{
    // Z 1 lies above the surface, where the bit has no cutting radius to draw.
    EXPECT_FALSE(Run({M(omPlunge, 0, 0, 1), M(omRetract, 0, 0, 5)}, false, false));
    EXPECT_FALSE(Run({M(omDwell, 0, 0, 1)}, false, false));

    mcChamfrelToContours out(*m_toolpath, 0.0, 0.001, false, false);
    mcToolpathInfo info;
    // Begin does without a toolpath here, as the constructor already has one. The second call is
    // refused although nothing was output in between.
    EXPECT_TRUE(out.Begin(&info, nullptr, nullptr));
    EXPECT_FALSE(out.Begin(&info, nullptr, nullptr));

    // Without a tool there is no radius to work out. The constructor can't return an error, so
    // IsFailed reports it and Begin refuses.
    mcToolpath toolless;
    mcChamfrelToContours failed(toolless, 0.0, 0.001, false, false);
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_FALSE(failed.Begin(&info, nullptr, nullptr));
}

} // namespace
