// Guide lines: kinds by angle, snapping, drawing and the job-file records.
#include <gtest/gtest.h>

#include <memory>

#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "view2d/kcGuideLineManager.h"

using testsupport::Bytes;

namespace {

// Drawing runs the guides across the view's visible box, so a test sets box to fix where the lines
// must end.
struct BoxView : testsupport::RecordingGraphicsView {
    geBox2 box;
    geBox2 GetVisibleBox() override { return box; }
};

// The manager takes ownership; the returned pointer holds until the guide is removed.
kcGuideLine* Add(kcGuideLineManager& manager, double x, double y, double angle)
{
    auto guide = std::make_unique<kcGuideLine>(x, y, angle);
    kcGuideLine* raw = guide.get();
    manager.AddGuide(std::move(guide));
    return raw;
}

} // namespace

TEST(kcGuideLine, AngleDecidesKindAndDirection)
{
    // A small negative angle is turned into range (-90 + 360 = 270), but 400 and -400, more than a
    // full turn, become 0 and not 40 or 320. 89.995 is stored as given yet counts as vertical, so
    // the kind allows a small deviation.
    const struct {
        double angle, stored;
        kcGuideLine::Kind kind;
    } cases[] = {
        {-90, 270, kcGuideLine::Vertical},   {400, 0, kcGuideLine::Horizontal}, {89.995, 89.995, kcGuideLine::Vertical},
        {180, 180, kcGuideLine::Horizontal}, {45, 45, kcGuideLine::Angled},     {-400, 0, kcGuideLine::Horizontal},
    };
    for (const auto& c : cases) {
        const kcGuideLine guide(0, 0, c.angle);
        EXPECT_EQ(guide.GetAngle(), c.stored) << c.angle;
        EXPECT_EQ(guide.GetKind(), c.kind) << c.angle;
    }
    // Compared exactly: the cosine of 90° in doubles is about 6e-17, not 0, so a direction taken
    // from it unrounded would fail here.
    EXPECT_EQ(kcGuideLine(0, 0, 90).GetDirection(), gePoint2(0, 1));
    EXPECT_NEAR(kcGuideLine(0, 0, 45).GetDirection().x, std::sqrt(0.5), 1e-15);
}

TEST(kcGuideLineManager, SnapsToTheNearestGuidesAndTheirCrossing)
{
    testsupport::ScopedSettings settings;
    kcGuideLineManager manager;
    Add(manager, 10, 0, 90);
    kcGuideLine* nearV = Add(manager, 10.2, 0, 90);
    Add(manager, 0, 5, 0);
    Add(manager, 3, 3, 45); // angled: never snapped to
    gePoint2 out;
    // The result tells what was snapped to: 0 nothing, 1 a vertical guide, 2 a horizontal one, 4
    // both at their crossing. Here x is 0.25 and 0.05 from the two verticals, both within 0.4, and
    // the nearer wins; y is 0.3 from 5.
    EXPECT_EQ(manager.SnapPoint({10.25, 5.3}, 0.4, out), 4);
    EXPECT_EQ(out, gePoint2(10.2, 5));
    EXPECT_EQ(manager.SnapPoint({10.25, 8}, 0.4, out), 1);
    // Only x is replaced; y stays the point's own because the horizontal guide is 3 away.
    EXPECT_EQ(out, gePoint2(10.2, 8));
    EXPECT_EQ(manager.SnapPoint({3, 5.1}, 0.4, out), 2);
    EXPECT_EQ(out, gePoint2(3, 5));
    // The point lies on the angled guide, and the other guides are well beyond 0.4.
    EXPECT_EQ(manager.SnapPoint({3.05, 3.05}, 0.4, out), 0);
    EXPECT_EQ(manager.FindNearest({10.25, 8}, 0.4), nearV);

    // Equally near: the first in the list.
    kcGuideLineManager pair;
    kcGuideLine* first = Add(pair, 1, 0, 90);
    Add(pair, 3, 0, 90);
    // Both guides are exactly 1.0 away, so this also shows that a guide right at the tolerance is
    // still found.
    EXPECT_EQ(pair.FindNearest({2, 0}, 1.0), first);
    EXPECT_TRUE(pair.RemoveGuide(first));
    EXPECT_FALSE(pair.RemoveGuide(first));
    EXPECT_EQ(pair.GetGuides().size(), 1u);
}

TEST(kcGuideLineManager, DrawsStraightGuidesAcrossTheViewInDottedGreyAndPutsThePenBack)
{
    testsupport::ScopedSettings settings;
    kcGuideLineManager manager;
    Add(manager, 5, 0, 90);
    Add(manager, 0, 2, 0);
    Add(manager, 50, 0, 90); // outside the view
    Add(manager, 1, 1, 30);  // angled
    BoxView view;
    view.box = geBox2({0, 0}, {10, 8});
    // A pen unlike the guides' own, so that its return after drawing can be seen. Clear then drops
    // the calls recorded so far.
    view.SetPen(0x123456, false, false);
    view.Clear();
    manager.Draw(&view);
    const auto lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<gePoint2>{{5, 0}, {5, 8}}));
    EXPECT_EQ(lines[1].points, (std::vector<gePoint2>{{0, 2}, {10, 2}}));
    EXPECT_EQ(lines[0].colour, 0x777777u);
    EXPECT_TRUE(lines[0].dotted);
    EXPECT_EQ(view.penColour, 0x123456u);
    EXPECT_FALSE(view.penDotted);

    view.Clear();
    manager.SetVisible(false);
    manager.Draw(&view);
    EXPECT_TRUE(view.calls.empty());
}

TEST(kcGuideLineManager, RecordsHoldTheGuidesInOrderAndReadVersionOneGuides)
{
    testsupport::ScopedSettings settings;
    kcGuideLineManager manager;
    kcGuideLine* guide = Add(manager, 1.5, 2.5, 90);
    guide->SetLocked(true);
    uint8_t id[16];
    guide->GetId().ToBytes(id);
    // Version 2: position, direction, angle, kind (1 is vertical), the locked flag and the 16
    // bytes of the id. Moving any field would break files already stored.
    EXPECT_EQ(testsupport::StoredRecord(*guide),
              Bytes().i32(2).f64(1.5).f64(2.5).f64(0).f64(1).f64(90).i32(1).u8(1).raw(id, 16).data);

    // The manager's own version 1, hidden, one guide. That guide's version 1 record stops after
    // the kind, so on loading it is unlocked and is given an id of its own.
    const Bytes managerRecord =
        Bytes()
            .i32(1)
            .u8(0)
            .i32(1)
            .newClass("kcGuideLine")
            .append(Bytes().i32(1).f64(4).f64(0).f64(1).f64(0).f64(0).i32(2)); // a version 1 guide
    kcGuideLineManager read;
    Add(read, 9, 9, 0);
    testsupport::LoadRecord(read, managerRecord.data);
    ASSERT_EQ(read.GetGuides().size(), 2u); // appended to what was there
    EXPECT_FALSE(read.AreVisible());
    const kcGuideLine* old = read.GetGuides()[1];
    EXPECT_EQ(old->GetPosition(), gePoint2(4, 0));
    EXPECT_EQ(old->GetKind(), kcGuideLine::Horizontal);
    EXPECT_FALSE(old->IsLocked());
    EXPECT_FALSE(old->GetId().IsNull());

    // Written and read back: same guides, same ids.
    MemoryArchiveStream stream;
    {
        // The writing archive is closed before the same stream is read.
        Archive out(stream, Archive::Store);
        manager.Serialize(out);
    }
    kcGuideLineManager back;
    {
        Archive in(stream, Archive::Load);
        back.Serialize(in);
    }
    ASSERT_EQ(back.GetGuides().size(), 1u);
    EXPECT_EQ(back.GetGuides()[0]->GetId(), guide->GetId());
    EXPECT_TRUE(back.GetGuides()[0]->IsLocked());

    kcGuideLine any;
    // Nothing but a version number, one above the newest known (2 for a guide, 1 for the manager):
    // it has to be refused before any field is read.
    EXPECT_EQ(testsupport::LoadRecordThrows(any, Bytes().i32(3).data), "kcGuideLine::Serialize - wrong version");
    EXPECT_EQ(testsupport::LoadRecordThrows(read, Bytes().i32(2).data),
              "kcGuideLineManager::Serialize - wrong version");
}
