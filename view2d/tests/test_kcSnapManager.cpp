// The snap manager's search over a small job: its order, each kind of point it finds, and what it
// must never snap to.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"
#include "view2d/kcSnapManager.h"

namespace {

// Joins the recording surface with the CAD view interface, so that it can be passed to the snap
// manager as its view.
struct View : testsupport::RecordingGraphicsViewOf<kcICadView> {};

// A 100 x 50 material at the origin and three vectors: the square A (10, 10)-(30, 30) and the two
// lines B (60, 0)-(80, 20) and C (60, 15)-(80, -5) that cross at (67.5, 7.5). The grid (spacing 5)
// snaps; the snap manager is at its defaults.
class SnapManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        a = Add({{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}});
        b = Add({{60, 0}, {80, 20}});
        c = Add({{60, 15}, {80, -5}});
        guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
        ASSERT_NE(guides, nullptr);
        // Both the grid's values and the snap manager outlive a test. The grid is saved here and
        // restored in TearDown; the manager is reset at both ends.
        savedGrid = {kcSnapGrid::IsVisible(), kcSnapGrid::IsSnapping(), kcSnapGrid::GetSpacing()};
        kcSnapGrid::SetSnapping(true);
        kcSnapGrid::SetSpacing(5.0);
        snap.Reset();
    }
    void TearDown() override
    {
        kcSnapGrid::SetVisible(savedGrid.visible);
        kcSnapGrid::SetSnapping(savedGrid.snap);
        kcSnapGrid::SetSpacing(savedGrid.spacing);
        snap.Reset();
    }

    kcCadContour* Add(std::initializer_list<gePoint2> points)
    {
        // Nothing closes the contour by itself: a closed shape has to repeat its first point, as A
        // does, which gives it four spans.
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(*points.begin());
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            contour->LineTo2D(*p);
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // The layer takes ownership, so the address is taken before the move and is good only
        // while the object stays in the document.
        kcCadContour* raw = object.get();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false));
        return raw;
    }

    // The code, with the point snapped to in out.
    int Snap(const gePoint2& p, double tolerance = 0.4, const gePoint2& reference = {})
    {
        // The point is cleared first so that no result of an earlier call can pass for a new one.
        // In the returned code 0 is no snap, 1 a guide, 5 the grid or the material, 6 an end, 7 a
        // middle, 9 a centre, 11 a crossing, 12 the reference's x, 13 its y and 14 an angle ray.
        out = {};
        return snap.Snap(p, out, tolerance, nullptr, reference, &view);
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    // Declared before the document, which is given its address, so that it is destroyed after it.
    mcToolpathManager manager;
    View view;
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadContour *a = nullptr, *b = nullptr, *c = nullptr;
    kcGuideLineManager* guides = nullptr;
    kcSnapManager& snap = kcSnapManager::Get();
    gePoint2 out;
    struct {
        bool visible, snap;
        double spacing;
    } savedGrid{};
};

TEST_F(SnapManager, GuidesComeBeforeTheGridAndTheGridBeforeGeometry)
{
    // The cursor at x 10.1 is 0.25 from the guide and about 0.11 from the grid point. Both are
    // within 0.4, so the order of the search decides and not the distance. A vertical guide sets x
    // and leaves y alone.
    ASSERT_NE(document->AddVerticalGuide(nullptr, {10.35, 0}), nullptr);
    EXPECT_EQ(Snap({10.1, 40.05}), 1) << "the guide, though grid point (10, 40) is nearer";
    EXPECT_EQ(out, gePoint2(10.35, 40.05));
    guides->SetVisible(false);
    EXPECT_EQ(Snap({10.1, 40.05}), 5) << "hidden guides are not snapped to";
    EXPECT_EQ(out, gePoint2(10, 40));

    EXPECT_EQ(Snap({10.3, 9.8}), 5) << "A's corner is there too, but the grid is searched first";
    EXPECT_EQ(out, gePoint2(10, 10));
    EXPECT_EQ(Snap({12.4, 7.6}), 0) << "grid point (10, 10) is 3.4 away";
    EXPECT_EQ(out, gePoint2(12.4, 7.6)) << "no snap leaves the point";
    kcSnapGrid::SetSnapping(false);
    EXPECT_EQ(Snap({10.3, 9.8}), 6) << "A's corner once the grid is off";
    EXPECT_EQ(out, gePoint2(10, 10));
}

TEST_F(SnapManager, DrawnObjectsGiveTheirPointsAndCrossingsOnlyBetweenDifferentSpans)
{
    kcSnapGrid::SetSnapping(false);
    kcGeomSnap& geometry = snap.GetGeomSnap();
    const struct {
        gePoint2 cursor;
        int code;
        gePoint2 at;
    } cases[] = {
        {{30.2, 29.9}, 6, {30, 30}},    // an end of A's spans
        {{20.1, 10.2}, 7, {20, 10}},    // the middle of A's bottom
        {{20.2, 19.9}, 9, {20, 20}},    // A's centre
        {{67.6, 7.3}, 11, {67.5, 7.5}}, // where B crosses C
    };
    // Each cursor is about 0.22 from its target, off in both x and y, so an output that merely
    // echoed the cursor would fail. The crossing follows from y = x - 60 for B and y = 75 - x for
    // C, which meet at x = 67.5.
    for (const auto& x : cases) {
        EXPECT_EQ(Snap(x.cursor), x.code) << x.cursor.x;
        EXPECT_NEAR(out.x, x.at.x, 1e-9) << x.cursor.x;
        EXPECT_NEAR(out.y, x.at.y, 1e-9) << x.cursor.x;
    }
    // The corner (30, 30) would otherwise be found as an end first, hiding whether the crossing
    // search also reports it.
    geometry.snapEnds = geometry.snapMidPoints = geometry.snapObjectCentres = false;
    EXPECT_EQ(Snap({30.2, 29.9}), 0) << "two spans of A meet at their shared node: no crossing";
    EXPECT_EQ(Snap({67.6, 7.3}), 11);
    geometry.snapIntersections = false;
    EXPECT_EQ(Snap({67.6, 7.3}), 0);
}

TEST_F(SnapManager, TheMaterialGivesItsNinePointsOnlyWhenItHasASize)
{
    kcSnapGrid::SetSnapping(false);
    // The material answers with the same code as the grid, so the grid has to be off for this to
    // show anything.
    EXPECT_EQ(Snap({100.2, 49.9}), 5);
    EXPECT_EQ(out, gePoint2(100, 50));
    EXPECT_EQ(Snap({50.1, 25.3}), 5) << "the centre";
    EXPECT_EQ(out, gePoint2(50, 25));
    mcMaterialBlock none;
    // These hooks stand in for the fixture's until the end of the test and hand out a block that
    // was never given a size.
    testsupport::ScopedJobHooks noMaterial{{{}, [&none] { return &none; }, [&none] { return &none; }}};
    EXPECT_EQ(Snap({100.2, 49.9}), 0);
}

TEST_F(SnapManager, ObjectsOnOtherSheetsAreNeverSnappedTo)
{
    kcSnapGrid::SetSnapping(false);
    a->SetSheetIndex(1);
    // The same cursor gives code 6 while A is on sheet 0.
    EXPECT_EQ(Snap({30.2, 29.9}), 0);
    a->SetSheetIndex(0);
    ASSERT_TRUE(document->GetSelection().AddTail(a));
    // The cursor is at the crossing of B and C, which a search of all drawn objects does find.
    EXPECT_EQ(snap.SnapSelected(document.get(), {67.6, 7.3}, 0.4, out, &view), 0) << "B and C are not selected";
    EXPECT_EQ(snap.SnapSelected(document.get(), {30.2, 29.9}, 0.4, out, &view), 6);
}

TEST_F(SnapManager, TheReferenceGivesTheSameYTheSameXOrAnAngleRay)
{
    kcSnapGrid::SetSnapping(false);
    // The cursor is 0.2 off the reference's y, so y comes from the reference and x stays at 10.
    EXPECT_EQ(Snap({10, 0.2}, 0.4, {0, 0}), 13);
    EXPECT_EQ(out, gePoint2(10, 0));
    // Here x is 0.3 off and is replaced, while y keeps the cursor's 44.
    EXPECT_EQ(Snap({40.3, 44}, 0.4, {40, 0}), 12);
    EXPECT_EQ(out, gePoint2(40, 44));

    // 15 degree steps, 3 degrees either side: at 46.5 degrees the ray at 45 lies 0.26 from a
    // cursor 10 away (within the tolerance), 0.52 from one 20 away (beyond it).
    const double angle = 46.5 * std::numbers::pi / 180;
    for (const auto& [distance, code] : {std::pair{10.0, 14}, std::pair{20.0, 0}}) {
        const gePoint2 cursor(distance * std::cos(angle), distance * std::sin(angle));
        EXPECT_EQ(Snap(cursor, 0.4, {0, 0}), code) << distance;
        if (code) {
            // The snapped point keeps the cursor's distance from the reference: at 10 it is
            // (7.071, 7.071). The foot of the perpendicular on the ray would be nearer, at about
            // 7.069, and would fail.
            EXPECT_NEAR(out.x, distance * std::sqrt(0.5), 1e-9);
            EXPECT_NEAR(out.y, distance * std::sqrt(0.5), 1e-9);
        }
    }
    snap.GetSettings().snapConstraints = false;
    EXPECT_EQ(Snap({10, 0.2}, 0.4, {0, 0}), 0);
}

TEST_F(SnapManager, WithoutAJobNothingSnapsAndTheDirectionAngleCoversTheCircle)
{
    document.reset();
    int cursor = 0;
    // Even without a job the call fills both outputs: the point is the cursor's own and the cursor
    // number is set.
    EXPECT_EQ(snap.Snap({10, 0.2}, out, 0.4, &cursor, {0, 0}, &view), 0);
    EXPECT_EQ(out, gePoint2(10, 0.2));
    EXPECT_EQ(cursor, 475);
    EXPECT_EQ(GetDocumentGuideManager(), nullptr);
    EXPECT_EQ(GetDocumentSnapGrid(), nullptr);

    // Angles run anticlockwise from the x axis, with the lower half negative: straight down is -90
    // and not 270. Two equal points have no direction and give 0.
    const struct {
        gePoint2 to;
        double angle;
    } angles[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, -90}, {{-1, -1}, -135}, {{0, 0}, 0}};
    for (const auto& x : angles)
        EXPECT_DOUBLE_EQ(GetDirectionAngle({0, 0}, x.to), x.angle) << x.to.x << " " << x.to.y;
}

TEST_F(SnapManager, SettingsAreSavedAndReadUnderTheirKeys)
{
    snap.GetSettings().constraintAngle = 22.5;
    snap.GetSettings().snapLengths = false;
    snap.GetGeomSnap().snapMidPoints = false;
    snap.SaveSettings();
    snap.GetGeomSnap().SaveSettings();
    EXPECT_EQ(ProfileGetDouble("kcSnapManager", "kcSM_ConstraintAngle", 0), 22.5);
    EXPECT_FALSE(ProfileGetBool("kcGeomSnap", "kcGSM_SnapMidPoints", true));
    // Back to the defaults first, so that the angle and the length switch checked below can only
    // have come from the saved settings.
    snap.Reset();
    snap.LoadSettings();
    EXPECT_EQ(snap.GetSettings().constraintAngle, 22.5);
    EXPECT_FALSE(snap.SnapsLengths());
    EXPECT_FALSE(snap.GetGeomSnap().snapMidPoints);
    EXPECT_TRUE(snap.GetGeomSnap().snapEnds);
}

} // namespace
