/*
 * Exercises kcCadObjectGroup as a tree: small groups of probes and contours are built, and an
 * operation on the outermost group must reach the descendants while that group answers for them.
 * Many tests start from the same nested tree of three probes, whose boxes are spaced so that a
 * point or a box picks out a known child. Ungrouping hands the children over to layers held by a
 * manager. The archive tests compare stored bytes, and load hand-built records to show what is
 * refused.
 */
#include "cad/kcCadObjectGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/tests/ContourObjectFixtures.h"
#include "cad/tests/LayerFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using cadcontour::Object;
using cadcontour::Polyline;
using layertest::BoxProbe;
using layertest::DrawLog;
using layertest::NameOf;
using layertest::PictureProbe;

namespace {

geBox2 Box(double x0, double y0, double x1, double y1) { return geBox2({x0, y0}, {x1, y1}); }

// A probe that copies itself (stored as a plain box probe).
class CopyableProbe : public BoxProbe {
public:
    CopyableProbe(const std::string& name, const geBox2& box) : BoxProbe(name, box), m_box(box) {}
    // Builds a new probe from the name and box, then takes over the attributes. A group's Clone
    // needs a copy from each child, since one child that answers none fails the whole copy.
    std::unique_ptr<kcCadObject> Clone() const override
    {
        auto copy = std::make_unique<CopyableProbe>(Name(), m_box);
        copy->CopyAttributes(this);
        return copy;
    }

private:
    // Kept here so that Clone can hand the same box to the new probe.
    geBox2 m_box;
};

// A unit box standing on y = 0 with its left side at x, so x = 20 covers 20 to 21. The hit points
// and test boxes below are chosen from these ranges.
std::unique_ptr<kcCadObject> Probe(const std::string& name, double x)
{
    return std::make_unique<CopyableProbe>(name, Box(x, 0, x + 1, 1));
}

// A group { a, inner { b, c } } of probes at x = 0, 10 and 20.
std::unique_ptr<kcCadObjectGroup> Nested(kcCadObjectGroup** innerOut = nullptr)
{
    auto inner = std::make_unique<kcCadObjectGroup>();
    EXPECT_TRUE(inner->AddChild(Probe("b", 10)));
    EXPECT_TRUE(inner->AddChild(Probe("c", 20)));
    // The address is taken before the move below. Moving a unique_ptr leaves the object where it
    // is, so the pointer holds for as long as the outer group keeps the inner one.
    if (innerOut)
        *innerOut = inner.get();
    auto outer = std::make_unique<kcCadObjectGroup>();
    EXPECT_TRUE(outer->AddChild(Probe("a", 0)));
    EXPECT_TRUE(outer->AddChild(std::move(inner)));
    return outer;
}

// Lists one level: a nested group appears as the word group in its place and its children are not
// entered. That makes a flattened list easy to tell from one that still holds the group.
std::vector<std::string> Names(const kcCadObjectList& list)
{
    std::vector<std::string> names;
    for (const kcCadObject* object : list)
        names.push_back(dynamic_cast<const BoxProbe*>(object) ? NameOf(object) : "group");
    return names;
}

// The draw log outlives a single test, so entries left by an earlier one would break the exact
// comparisons made on it. Clearing it in SetUp keeps the tests independent of their order.
class ObjectGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        layertest::RegisterProbes();
        DrawLog().clear();
    }
};

TEST_F(ObjectGroups, HitOnAGrandchildNamesTheOutermostGroup)
{
    kcCadObjectGroup* inner = nullptr;
    auto outer = Nested(&inner);
    // The point lies in c's box, 20 to 21, two levels down. The result must still name the outer
    // group, neither c nor the inner group.
    kcHitTestQuery query(nullptr, {20.5, 0.5}, 0.1, kcHitTestQuery::TestSpans);
    ASSERT_TRUE(outer->HitTest(query));
    ASSERT_TRUE(query.result);
    EXPECT_EQ(query.result->object, outer.get());

    // 5.5 falls in the gap between a, which ends at 1, and b, which starts at 10, far beyond the
    // tolerance of 0.1. A miss must leave the query without a result.
    kcHitTestQuery miss(nullptr, {5.5, 0.5}, 0.1, kcHitTestQuery::TestSpans);
    EXPECT_FALSE(outer->HitTest(miss));
    EXPECT_FALSE(miss.result);
}

TEST_F(ObjectGroups, HitOnAContourKeepsTheContourObjectBesideTheGroup)
{
    auto group = std::make_unique<kcCadObjectGroup>();
    auto contour = Object(Polyline({{0, 0}, {10, 0}}));
    kcCadContour* contourObject = contour.get();
    ASSERT_TRUE(group->AddChild(std::move(contour)));
    // The point is 0.01 above the line and so within the tolerance of 0.1.
    kcHitTestQuery query(nullptr, {5, 0.01}, 0.1, kcHitTestQuery::TestSpans);
    ASSERT_TRUE(group->HitTest(query));
    // The group must pass on the contour's own kind of hit information and replace just the object
    // in it. A caller can then select the group and still work on the contour that was struck.
    auto* hit = dynamic_cast<kcCadContourHitInfo*>(query.result.get());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, group.get());
    EXPECT_EQ(hit->contourObject, contourObject);
}

TEST_F(ObjectGroups, FindByIdFindsDescendantsButNeverTheGroup)
{
    kcCadObjectGroup* inner = nullptr;
    auto outer = Nested(&inner);
    // A group leaves itself out of the search, so a caller that may be looking for the group has
    // to compare its id separately.
    EXPECT_EQ(outer->FindById(outer->GetId()), nullptr);
    EXPECT_EQ(outer->FindById(inner->GetId()), inner);
    kcCadObject* c = inner->GetChildren().GetTail();
    EXPECT_EQ(outer->FindById(c->GetId()), c);
    EXPECT_EQ(inner->FindById(inner->GetId()), nullptr);
    EXPECT_EQ(outer->FindById(GUID::Create()), nullptr);
}

TEST_F(ObjectGroups, NestedGroupsDrawEachDescendantOnceWithTheOutermostPenSolid)
{
    auto outer = Nested();
    outer->SetColour(0x00112233);
    // With this flag off, the colour set above is the one expected in the second half, where the
    // group is no longer selected.
    outer->SetFlag(kcCadObject::ColourByLayer, false);
    outer->SetSelected(true);
    testsupport::RecordingGraphicsView view;
    view.highlightColour = 0x0000FF00;
    view.highlightOn = true; // selections are drawn dotted
    outer->Draw(&view, nullptr, nullptr);

    // The log shows the order as well as the count: a child drawn by both the inner and the outer
    // group would appear twice.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"a", "b", "c"}));
    // While selected, the highlight colour wins over the group's own colour, and the pen stays
    // solid although the view has its highlight switched on.
    EXPECT_EQ(view.penColour, 0x0000FF00u);
    EXPECT_FALSE(view.penDotted);

    // Unselected, its own colour.
    outer->SetSelected(false);
    // Without this, the pen recorded by the selected drawing could be mistaken for that of the
    // next one.
    view.Clear();
    outer->Draw(&view, nullptr, nullptr);
    EXPECT_EQ(view.penColour, 0x00112233u);
}

TEST_F(ObjectGroups, DraggedImageDrawsEveryDescendantInThePen)
{
    auto outer = Nested();
    testsupport::RecordingGraphicsView view;
    const geMatrix3 m = geMatrix3::translation({5, 7});
    outer->DrawTransformed(&view, m, 0x00ABCDEF, true);
    // Each entry carries the translation the probe received. All three show 5,7 although their
    // boxes start at 0, 10 and 20, so the nested group passes the matrix on unchanged instead of
    // applying it twice.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"a@5,7", "b@5,7", "c@5,7"}));
    ASSERT_FALSE(view.CallsOf("pen").empty());
    EXPECT_EQ(view.CallsOf("pen").front().colour, 0x00ABCDEFu);
    EXPECT_FALSE(view.CallsOf("pen").front().dotted);
}

TEST_F(ObjectGroups, TransformMovesChildrenAndAnchorAndResetsExtents)
{
    // The last probe, c, starts at 20 and is 1 wide.
    EXPECT_EQ(Nested()->GetExtents().max.x, 21.0);

    auto group = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(group->AddChild(Object(Polyline({{0, 0}, {4, 0}, {4, 2}}))));
    group->GetRotationAnchor().SetPoint({1, 1});
    // Asking for the extents before the transform gives the group something to cache. Otherwise
    // the check for an unset cache below could pass without any reset.
    EXPECT_EQ(group->GetExtents().max.x, 4.0);
    const int32_t revision = group->GetRevision();
    const geMatrix3 m = geMatrix3::translation({10, 20});
    group->Transform(m);
    // One transform counts as one revision.
    EXPECT_EQ(group->GetRevision(), revision + 1);
    // This has to be looked at before GetExtents is called again, because that call may fill the
    // cache.
    EXPECT_TRUE(group->GetCachedExtents().isUnset());
    // The polyline spans (0, 0) to (4, 2), so the shift by (10, 20) gives a left side of 10 and a
    // top of 22. The anchor goes along from (1, 1) to (11, 21).
    EXPECT_EQ(group->GetExtents().min.x, 10.0);
    EXPECT_EQ(group->GetExtents().max.y, 22.0);
    EXPECT_EQ(group->GetRotationAnchor().GetPoint().x, 11.0);
    EXPECT_EQ(group->GetRotationAnchor().GetPoint().y, 21.0);
}

TEST_F(ObjectGroups, BoxTestsAndMarksFollowTheChildren)
{
    auto outer = Nested();
    // Without crossing the whole group must lie inside; with crossing any child will do.
    EXPECT_FALSE(outer->IsInBox(Box(-1, -1, 15, 2), false, nullptr));
    // A box up to 22 takes in c, which ends at 21. The one up to 15 held a and b but not c, so it
    // was refused.
    EXPECT_TRUE(outer->IsInBox(Box(-1, -1, 22, 2), false, nullptr));
    // Even with crossing allowed, a box that starts at 30 touches no child.
    EXPECT_FALSE(outer->IsInBox(Box(30, -1, 40, 2), true, nullptr));

    outer->SetMarkB(true);
    EXPECT_TRUE(outer->IsMarkB());
    // Clearing the mark on one child is enough to make the group unmarked, so the answer comes
    // from the children and not from a flag of the group's own.
    outer->GetChildren().GetHead()->SetMarkB(false);
    EXPECT_FALSE(outer->IsMarkB());
    EXPECT_TRUE(kcCadObjectGroup().IsMarkB()); // no children

    outer->SetSheetIndex(3);
    EXPECT_EQ(outer->GetSheetIndex(), 3);
    std::vector<GUID> ids;
    // The deep form gives the ids of the three probes, so this loop shows that the sheet index
    // reached b and c through the inner group.
    outer->CollectChildIds(ids, true);
    for (const GUID& id : ids)
        EXPECT_EQ(outer->FindById(id)->GetSheetIndex(), 3);
}

TEST_F(ObjectGroups, CollectChildIdsAndIsAllContours)
{
    kcCadObjectGroup* inner = nullptr;
    auto outer = Nested(&inner);
    std::vector<GUID> shallow;
    outer->CollectChildIds(shallow, false);
    // The shallow form names the direct children, with the nested group listed under its own id.
    EXPECT_EQ(shallow, (std::vector<GUID>{outer->GetChildren().GetHead()->GetId(), inner->GetId()}));
    std::vector<GUID> deep;
    outer->CollectChildIds(deep, true);
    // The deep form puts a nested group's children in its place and leaves the group's own id out.
    // A caller that needs both has to ask twice.
    EXPECT_EQ(deep, (std::vector<GUID>{outer->GetChildren().GetHead()->GetId(), inner->GetChildren().GetHead()->GetId(),
                                       inner->GetChildren().GetTail()->GetId()}));

    EXPECT_FALSE(outer->IsAllContours());
    // Having no children does not count as being all contours, unlike the mark above, which an
    // empty group does report.
    EXPECT_FALSE(kcCadObjectGroup().IsAllContours());
    auto contours = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(contours->AddChild(Object(Polyline({{0, 0}, {1, 0}}))));
    auto nested = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(nested->AddChild(std::make_unique<kcCadPolyline>()));
    ASSERT_TRUE(contours->AddChild(std::move(nested)));
    EXPECT_TRUE(contours->IsAllContours());
    // The rule for empty groups holds at depth too, so adding one turns the answer from true to
    // false.
    ASSERT_TRUE(contours->AddChild(std::make_unique<kcCadObjectGroup>())); // an empty nested group
    EXPECT_FALSE(contours->IsAllContours());
}

TEST_F(ObjectGroups, TabsOnAllContoursAnswerTheObjectsThatGotNone)
{
    auto group = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(group->AddChild(Object(cadcontour::Square250())));
    auto nested = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(nested->AddChild(Object(Polyline({{0, 0}, {500, 0}}))));
    ASSERT_TRUE(group->AddChild(std::move(nested)));
    ASSERT_TRUE(group->AddChild(std::make_unique<PictureProbe>("bitmap", Box(0, 0, 1, 1))));

    // The answer counts objects left without tabs: here the picture, which is no contour. The
    // contour in the nested group is reached as well, so two contours with 4 tabs each make 8.
    EXPECT_EQ(group->CreateTabsEvenlyAll(0.0, 4, 0, true), 1);
    EXPECT_EQ(group->CountTabs(), 8);
    // Spacing 100: the square of length 1000 takes 10, the line of 500 takes 5.
    EXPECT_EQ(group->CreateTabsEvenlyAll(100.0, 1, 0, false), 1);
    // 10 and 5 make 15, not 23, so the 8 tabs of the first call did not stay.
    EXPECT_EQ(group->CountTabs(), 15);
}

TEST_F(ObjectGroups, DeepUngroupPutsEveryVectorOnTheLayerAndDropsNestedGroups)
{
    struct Case {
        bool deep;
        std::vector<std::string> onLayer;
    };
    // Each case builds its own manager, layer and tree, because ungrouping empties the group and
    // fills the layer.
    for (const Case& c : {Case{true, {"a", "b", "c"}}, Case{false, {"a", "group"}}}) {
        SCOPED_TRACE(c.deep ? "deep" : "shallow");
        kcCadLayerManager manager;
        auto layerOwned = std::make_unique<kcCadLayer>("Layer 1");
        auto* layer = layerOwned.get();
        ASSERT_TRUE(manager.AddLayer(std::move(layerOwned), -1));
        manager.SetActiveSheet(0);
        // Hidden on purpose: the layer being visible afterwards shows that Ungroup switched it on.
        layer->SetVisible(false);
        auto outer = Nested();
        // This list just refers to the objects, which belong to the layer after the call. An
        // owning list would delete them a second time.
        kcCadObjectList out(false);
        ASSERT_TRUE(outer->Ungroup(layer, c.deep, false, &out));
        EXPECT_TRUE(outer->IsEmpty());
        EXPECT_TRUE(layer->IsVisible());
        // Deep ungrouping puts b and c where the inner group stood, while the shallow form moves
        // the inner group over whole.
        EXPECT_EQ(Names(layer->GetObjects()), c.onLayer);
        EXPECT_EQ(Names(out), c.onLayer);
    }
}

TEST_F(ObjectGroups, UngroupToOwnLayersUsesTheChildsLayerWhenItExists)
{
    kcCadLayerManager manager;
    auto firstOwned = std::make_unique<kcCadLayer>("First");
    auto* first = firstOwned.get();
    auto secondOwned = std::make_unique<kcCadLayer>("Second");
    auto* second = secondOwned.get();
    ASSERT_TRUE(manager.AddLayer(std::move(firstOwned), -1));
    ASSERT_TRUE(manager.AddLayer(std::move(secondOwned), -1));
    second->SetVisible(false);

    auto group = std::make_unique<kcCadObjectGroup>();
    auto own = Probe("own", 0);
    own->SetLayer(second->GetId());
    auto lost = Probe("lost", 1);
    lost->SetLayer(GUID::Create()); // a layer that is gone
    ASSERT_TRUE(group->AddChild(std::move(own)));
    ASSERT_TRUE(group->AddChild(std::move(lost)));
    // With the third argument true, a child goes to the layer whose id it carries. The layer
    // passed in takes those whose id the manager does not know, here the probe named lost.
    ASSERT_TRUE(group->Ungroup(first, true, true, nullptr));
    EXPECT_EQ(Names(first->GetObjects()), (std::vector<std::string>{"lost"}));
    EXPECT_EQ(Names(second->GetObjects()), (std::vector<std::string>{"own"}));
    // A layer that receives a child is made visible, even when it is not the one passed in.
    EXPECT_TRUE(second->IsVisible());

    // An empty group with no layer to go to answers false.
    EXPECT_FALSE(kcCadObjectGroup().Ungroup(nullptr, true, false, nullptr));
}

TEST_F(ObjectGroups, CloneCopiesEveryDescendantWithNewIds)
{
    auto outer = Nested();
    outer->SetColour(0x0000AA00);
    std::unique_ptr<kcCadObject> copy = outer->Clone();
    auto* group = dynamic_cast<kcCadObjectGroup*>(copy.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetColour(), 0x0000AA00);

    EXPECT_NE(group->GetId(), outer->GetId());
    EXPECT_EQ(Names(group->GetChildren()), (std::vector<std::string>{"a", "group"}));
    // The copy holds nothing of the original: no id of it is found in the original.
    std::vector<GUID> copies;
    // The ids are appended, so two calls on one vector give 2 direct children and 3 probes, 5 in
    // all. The shallow call is needed because the deep one leaves out the inner group's id.
    group->CollectChildIds(copies, false);
    group->CollectChildIds(copies, true);
    ASSERT_EQ(copies.size(), 5u);
    for (const GUID& id : copies)
        EXPECT_EQ(outer->FindById(id), nullptr);

    // A child that cannot be cloned (the plain object base answers none) fails the whole copy.
    ASSERT_TRUE(outer->AddChild(std::make_unique<kcCadObject>()));
    EXPECT_EQ(outer->Clone(), nullptr);
}

TEST_F(ObjectGroups, CreateNewIdRenewsEveryDescendant)
{
    kcCadObjectGroup* inner = nullptr;
    auto outer = Nested(&inner);
    // Six ids are gathered in a fixed order: the group's own, 2 shallow and 3 deep. The tree keeps
    // its shape, so the same index names the same object before and after.
    std::vector<GUID> before{outer->GetId()};
    outer->CollectChildIds(before, false);
    outer->CollectChildIds(before, true);
    outer->CreateNewId();
    std::vector<GUID> after{outer->GetId()};
    outer->CollectChildIds(after, false);
    outer->CollectChildIds(after, true);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(before[i], after[i]) << i;
}

TEST_F(ObjectGroups, AppendContoursAndSnapPointsAskEveryChild)
{
    auto group = std::make_unique<kcCadObjectGroup>();
    ASSERT_TRUE(group->AddChild(Object(Polyline({{0, 0}, {10, 0}}))));
    ASSERT_TRUE(group->AddChild(Probe("no contour", 3)));
    ASSERT_TRUE(group->AddChild(Object(Polyline({{0, 5}, {10, 5}}))));
    kdContourGroup contours(true);
    // One child with a contour is enough for true. The probe between the two lines adds nothing
    // and does not stop the walk.
    EXPECT_TRUE(group->AppendContours(contours, 0.01, nullptr));
    EXPECT_EQ(contours.GetCount(), 2);

    // The nearer of the two lines' end points wins.
    kdSnapPoint snap;
    // The point lies about 0.94 from (10, 5) and about 4.23 from (10, 0).
    ASSERT_TRUE(group->GetSnapPoint({9.5, 4.2}, 2.0, 1, 0, 0, 0, snap));
    EXPECT_EQ(snap.x, 10.0);
    EXPECT_EQ(snap.y, 5.0);
    // The closest end point is about 32 away, far outside the reach of 2.0.
    EXPECT_FALSE(group->GetSnapPoint({30, 30}, 2.0, 1, 0, 0, 0, snap));

    kcCadObjectGroup onlyProbes;
    ASSERT_TRUE(onlyProbes.AddChild(Probe("p", 0)));
    kdContourGroup none(true);
    EXPECT_FALSE(onlyProbes.AppendContours(none, 0.01, nullptr));
}

TEST_F(ObjectGroups, ArchiveFormKeepsNestedChildrenInOrder)
{
    auto outer = Nested();
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*outer);
    kcCadObjectGroup read;
    testsupport::LoadRecord(read, bytes);
    EXPECT_EQ(read.GetId(), outer->GetId());
    EXPECT_EQ(Names(read.GetChildren()), (std::vector<std::string>{"a", "group"}));
    std::vector<GUID> expected;
    outer->CollectChildIds(expected, true);
    std::vector<GUID> got;
    read.CollectChildIds(got, true);
    // Reading keeps the ids, whereas Clone gives new ones. The deep list also shows that b and c
    // came back in order inside the nested group.
    EXPECT_EQ(got, expected);
    // Stored again, byte for byte the same.
    EXPECT_EQ(testsupport::StoredRecord(read), bytes);
}

TEST_F(ObjectGroups, ArchiveRefusesOtherVersionsAndDropsNullChildren)
{
    kcCadObject base;
    // A plain object's record serves as the leading part of a group's record, so the group's
    // version and count can be written by hand straight after it.
    const std::vector<uint8_t> head = testsupport::StoredRecord(base);
    for (int32_t version : {0, 2, -1}) {
        testsupport::Bytes bytes;
        bytes.raw(head.data(), head.size()).i32(version).i32(0);
        kcCadObjectGroup group;
        EXPECT_EQ(testsupport::LoadRecordThrows(group, bytes.data), "kcCadObjectGroup::Serialize - wrong version")
            << version;
    }
    testsupport::Bytes nulls;
    // Version 1, a count of 2 and two zero tags, each standing for a null child. Loading succeeds
    // and the nulls are left out instead of being kept as empty entries.
    nulls.raw(head.data(), head.size()).i32(1).i32(2).u16(0).u16(0);
    kcCadObjectGroup group;
    testsupport::LoadRecord(group, nulls.data);
    EXPECT_TRUE(group.IsEmpty());

    // A count beyond the records fails at the end of the data instead of allocating.
    testsupport::Bytes damaged;
    damaged.raw(head.data(), head.size()).i32(1).i32(0x7FFFFFFF).u16(0);
    kcCadObjectGroup truncated;
    // The wording of the error is left open here; the helper answers this text when loading goes
    // through.
    EXPECT_NE(testsupport::LoadRecordThrows(truncated, damaged.data), "nothing thrown");
}

} // namespace
