/*
 * Tests the rotation anchor and its draggable handle, the hit-test query, the handle list and the
 * file progress step. The handle tests attach monitors that write each notification down as text,
 * so one comparison checks the content and the order of what was heard. Drawing is checked through
 * a view that records its calls, and ownership through a hit that counts its own deletion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcCadRotationAnchor.h"
#include "cad/kcCentreOfRotationHandle.h"
#include "cad/kcHandleList.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using testsupport::RecordingGraphicsView;

namespace {

// Notes what it hears, one line a notification.
class NotingMonitor : public kcRotationHandleMonitor {
public:
    std::vector<std::string> heard;
    void CentreSet(const gePoint2& p) override { heard.push_back("set " + Text(p)); }
    void CentreMoved(const gePoint2& p) override { heard.push_back("moved " + Text(p)); }
    void Rotated(double angle) override { heard.push_back("rotated " + std::to_string(int(angle))); }

private:
    // Coordinates are cut to whole numbers, so tests using this compare whole positions only; 1.9
    // would read as 1.
    static std::string Text(const gePoint2& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
};

// Counts its own deletions, to show who owns a hit.
class NotingHit : public kCursorHitInfo {
public:
    // The counter is written in the destructor, so it must outlive the hit.
    explicit NotingHit(int* deleted) : m_deleted(deleted) {}
    ~NotingHit() override { ++*m_deleted; }

private:
    int* m_deleted;
};

} // namespace

TEST(kcCadRotationAnchor, MovesWhenSetStaysUnsetOtherwiseAndRoundTrips)
{
    kcCadRotationAnchor anchor;
    EXPECT_FALSE(anchor.IsSet());
    // Moving an unset anchor must leave it at geUnset; adding 5 to the marker would make it look
    // like a real point.
    anchor.Transform(geMatrix3::translation({5, 5}));
    EXPECT_FALSE(anchor.IsSet());
    EXPECT_EQ(anchor.GetPoint().x, geUnset);

    anchor.SetPoint({1, 2});
    anchor.Transform(geMatrix3::translation({5, -5}));
    EXPECT_EQ(anchor.GetPoint().x, 6.0);
    EXPECT_EQ(anchor.GetPoint().y, -3.0);

    // The stored record is the int32 version 1 followed by x and y as doubles, 20 bytes in all.
    testsupport::Bytes expected;
    expected.i32(1).f64(6).f64(-3);
    EXPECT_EQ(testsupport::StoredRecord(anchor), expected.data);
    kcCadRotationAnchor read;
    testsupport::LoadRecord(read, expected.data);
    EXPECT_EQ(read.GetPoint().y, -3.0);
    for (int32_t version : {2, -1}) {
        testsupport::Bytes wrong;
        wrong.i32(version).f64(0).f64(0);
        EXPECT_EQ(testsupport::LoadRecordThrows(read, wrong.data), "kcCadRotationAnchor::Serialize - wrong version");
    }
}

TEST(kcCentreOfRotationHandle, MonitorsHearCentresDragsAndRotations)
{
    kcCentreOfRotationHandle handle;
    NotingMonitor first, second;
    EXPECT_TRUE(first.Watch(&handle));
    // A second watch of the same handle is refused; otherwise this monitor would hear each
    // notification twice.
    EXPECT_FALSE(first.Watch(&handle));
    EXPECT_FALSE(first.Watch(nullptr));
    EXPECT_TRUE(handle.AddMonitor(&second));
    EXPECT_FALSE(handle.AddMonitor(nullptr));

    handle.NotifyRotation(30); // no centre yet: nobody hears
    handle.SetCentre({1, 2});
    handle.DragTo({3, 3}, nullptr); // not dragging
    handle.BeginDrag();
    handle.DragTo(gePoint2(), nullptr); // unset
    handle.DragTo({4, 5}, nullptr);
    // The drag left the centre at 4,5, so this shift brings it to 5,5. It is heard as a set, not
    // as a move, which is kept for drags.
    handle.TransformCentre(geMatrix3::translation({1, 0}));
    handle.NotifyRotation(45);
    const std::vector<std::string> expected = {"set 1,2", "moved 4,5", "set 5,5", "rotated 45"};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
    // Still the x of the first centre, although the centre itself is at 5 by now.
    EXPECT_EQ(handle.GetStartPoint().x, 1.0);

    EXPECT_TRUE(handle.RemoveMonitor(&second));
    EXPECT_FALSE(handle.RemoveMonitor(&second));
    handle.Reset();
    EXPECT_FALSE(handle.HasCentre());
    EXPECT_EQ(handle.GetMonitors().size(), 1u); // Reset keeps the monitors
}

TEST(kcCentreOfRotationHandle, EndDragMovesOnlyADraggedCentreButAlwaysRedraws)
{
    RecordingGraphicsView view;
    kcCentreOfRotationHandle handle;
    handle.SetCentre({1, 1});
    // No drag was begun, so the point is ignored and the centre stays at 1,1, yet the view is
    // redrawn.
    handle.EndDrag({9, 9}, &view);
    EXPECT_EQ(handle.GetCentre().x, 1.0);
    EXPECT_EQ(view.CallsOf("redraw").size(), 1u);

    handle.BeginDrag(&view, {0, 0}, 0);
    EXPECT_TRUE(handle.IsDragging());
    handle.EndDrag({9, 8}, &view);
    EXPECT_FALSE(handle.IsDragging());
    EXPECT_EQ(handle.GetCentre().y, 8.0);
    EXPECT_EQ(view.CallsOf("redraw").size(), 2u);
    handle.BeginDrag();
    EXPECT_TRUE(handle.CancelDrag());
    EXPECT_FALSE(handle.IsDragging());
}

// Either side may be destroyed first, and each must then vanish from the other's list.
TEST(kcCentreOfRotationHandle, MonitorsAndHandlesForgetEachOtherWhicheverGoesFirst)
{
    auto handle = std::make_unique<kcCentreOfRotationHandle>();
    {
        NotingMonitor monitor;
        monitor.Watch(handle.get());
        EXPECT_EQ(monitor.GetHandles().size(), 1u);
    }
    EXPECT_TRUE(handle->GetMonitors().empty());

    NotingMonitor survivor;
    survivor.Watch(handle.get());
    handle.reset();
    EXPECT_TRUE(survivor.heard.empty()); // not told
    // The survivor is destroyed after the handle, so an entry left here would point to a handle
    // that no longer exists.
    EXPECT_TRUE(survivor.GetHandles().empty());
}

TEST(kcCentreOfRotationHandle, DrawsACrossOrTwoCirclesAndPutsThePenBack)
{
    RecordingGraphicsView view;
    view.unitsPerPixel = 0.1;
    kcCentreOfRotationHandle handle;
    handle.SetCentre({10, 20});
    handle.Draw(&view, true);
    EXPECT_TRUE(view.calls.empty()); // hidden

    handle.SetVisible(true);
    // An unusual colour and a dotted line make it visible below whether Draw put the pen back.
    view.SetPen(0x55, true, false);
    view.Clear();
    handle.Draw(&view, true);
    auto lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    // The red value is in the lowest byte: 0x14 is blue 20, and the two 0x78 are green and red
    // 120.
    EXPECT_EQ(lines[0].colour, 0x00147878u); // RGB(120, 120, 20)
    // At 0.1 units a pixel the arms reach 5 pixels, or 0.5 units, to each side of the centre.
    EXPECT_EQ(lines[0].points, (std::vector<gePoint2>{{10, 20.5}, {10, 19.5}}));
    EXPECT_EQ(lines[1].points, (std::vector<gePoint2>{{10.5, 20}, {9.5, 20}}));
    EXPECT_EQ(view.penColour, 0x55u);
    EXPECT_TRUE(view.penDotted);

    view.Clear();
    handle.Draw(&view, false);
    lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Circles of 3 and 6 pixels, so 0.3 and 0.6 units here. They are drawn as polylines, hence
        // the check of each vertex against the radius within a fifth of the pick tolerance.
        const double radius = (i == 0 ? 3 : 6) * 0.1;
        EXPECT_EQ(lines[i].colour, 0u);
        EXPECT_GT(lines[i].points.size(), 8u);
        for (const gePoint2& p : lines[i].points)
            EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), radius, view.GetPickTolerance() / 5);
    }

    view.Clear();
    // A visible handle draws nothing here while it is being dragged.
    handle.BeginDrag();
    handle.Draw(&view, false);
    EXPECT_TRUE(view.calls.empty());
    // The values 5, 6, 13 and 14 test both ends of the range, 6 and 13 being inside it.
    EXPECT_FALSE(UsesSecondHandlePoint(5));
    EXPECT_TRUE(UsesSecondHandlePoint(6));
    EXPECT_TRUE(UsesSecondHandlePoint(13));
    EXPECT_FALSE(UsesSecondHandlePoint(14));
}

TEST(kcHitTestQuery, HoldsTheSquaredToleranceAndOwnsItsResult)
{
    kcCadObject object;
    const kCursorHitInfo hit(kCursorHitInfo::Span, &object, {3, 4}, {0, 0});
    // The distance from 3,4 to 0,0 is kept squared, 9 + 16, to be compared with the squared
    // tolerance without taking a root.
    EXPECT_EQ(hit.distanceSquared, 25.0);
    EXPECT_EQ(hit.object, &object);

    int deleted = 0;
    {
        kcHitTestQuery query(nullptr, {1, 1}, 0.5, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
        EXPECT_EQ(query.toleranceSquared, 0.25);
        EXPECT_TRUE(query.Tests(kcHitTestQuery::TestSpans));
        EXPECT_FALSE(query.Tests(kcHitTestQuery::TestBitmaps));
        EXPECT_FALSE(object.HitTest(query));
        EXPECT_EQ(query.result, nullptr); // no hit, nothing to delete
        query.SetResult(std::make_unique<NotingHit>(&deleted));
        query.result->ClearObject();
        EXPECT_EQ(query.result->object, nullptr);
    }
    // The query went out of scope with the block and deleted its hit exactly once.
    EXPECT_EQ(deleted, 1);
}

TEST(kcHandleList, MovesFromSavedPositionsAndFindsTheNearest)
{
    kcHandleList list;
    list.AddHandle(kcHandle(gePoint2{0, 0}, 0));
    list.AddHandle(kcHandle(gePoint2{2, 0}, 1));
    list.HandleAt(1)->SetSelected(true, &list, false);
    list.MoveSelectedBy(1, 1);
    // The saved x is 2, so a second move by 1 gives 3 again and not 4.
    list.MoveSelectedBy(1, 1); // relative to the saved position, not added up
    EXPECT_EQ(list.HandleAt(1)->position.x, 3.0);
    EXPECT_TRUE(list.HandleAt(1)->HasMoved());
    EXPECT_FALSE(list.HandleAt(0)->HasMoved());
    list.RestorePositions();
    EXPECT_EQ(list.HandleAt(1)->position.x, 2.0);

    // The handle is back at 2,0, so the cursor is exactly 1 away and the limit counts as a hit; at
    // 1.01 it is missed.
    EXPECT_EQ(list.FindNearest({2, 1}, 1.0), list.HandleAt(1)); // exactly at the tolerance
    EXPECT_EQ(list.FindNearest({2, 1.01}, 1.0), nullptr);
    EXPECT_EQ(list.IndexOf(list.HandleAt(1)), 1);
    EXPECT_EQ(list.HandleAt(2), nullptr);
    geBox2 box;
    list.GetBounds(box, true);
    // Only the selected handle is measured; with the one at 0,0 included the minimum would be 0.
    EXPECT_EQ(box.min.x, 2.0);
    list.Detach();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(StepFileProgress, StepsTheInstalledWindowOnly)
{
    StepFileProgress(); // no window: nothing
    // Declared before the hooks, whose callback refers to it, so that it is destroyed after them.
    int steps = 0;
    testsupport::ScopedFileProgressHooks hooks({[&steps] { ++steps; }});
    StepFileProgress();
    StepFileProgress();
    // The call made before the hooks were installed is not counted.
    EXPECT_EQ(steps, 2);
}
