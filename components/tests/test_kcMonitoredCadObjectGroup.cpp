/*
 * Checks how a monitored group follows its component, when the tie breaks and how an undo record
 * restores it. The fixture makes a document active, maps it to a tree holding one node, and puts a
 * linked group on a layer. Moves then come by two paths: through the node, which carries a linked
 * group along, or through the group's own Transform, which unlinks it or, while the node is
 * selected, does nothing. Each unlinking leaves a record in the document's undo list, and the
 * tests read that list to tell edits from followed moves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"
#include "testsupport/RecordBytes.h"

namespace {

// An open job with one component and a linked group of one square on a layer.
class MonitoredGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both scopes stand before the group is loaded: the active document and this lookup lead
        // it to m_tree, and any other document gets no tree.
        m_lookup.emplace(
            [this](IKorvaneCadDocument* doc) -> cmModelTree* { return doc == &m_document ? &m_tree : nullptr; });
        m_active.emplace(&m_document);
        auto leaf = nodetest::Leaf(1.0f);
        // The raw pointer is taken before the move, since the tree owns the node afterwards;
        // m_group below is kept the same way while the layer owns the group.
        m_node = leaf.get();
        ASSERT_TRUE(m_tree.AddNode(std::move(leaf), true, GUID::Null()));
        kcCadLayer* layer = m_document.layers.CreateLayer("Vectors", 0, 0, true, true, false, nullptr);
        ASSERT_NE(layer, nullptr);

        // Groups are linked only by reading one that was stored linked.
        kcMonitoredCadObjectGroup stored;
        stored.AddChild(std::make_unique<kcCadContour>(Square()));
        // The null tree is enough here, because only the component's id has to reach the record.
        stored.Relink(m_node->GetId(), nullptr, false);
        auto group = std::make_unique<kcMonitoredCadObjectGroup>();
        testsupport::LoadRecord(*group, testsupport::StoredRecord(stored));
        m_group = group.get();
        ASSERT_TRUE(layer->AddObject(std::move(group), false));
    }
    // The scopes end in the reverse order of SetUp, while the document and tree they refer to
    // still exist.
    void TearDown() override
    {
        m_active.reset();
        m_lookup.reset();
    }

    // The outline runs (0, 0), (10, 0), (10, 10) and back, so its extents start at (0, 0) and
    // Corner reads directly as the group's total shift.
    static std::unique_ptr<kdContour> Square()
    {
        auto square = std::make_unique<kdContour>(0.0);
        square->AddLine2D({0, 0}, {10, 0});
        square->AddLine2D({10, 0}, {10, 10});
        square->AddLine2D({10, 10}, {0, 0});
        return square;
    }
    gePoint2 Corner() { return m_group->GetExtents().min; }
    // Moves the node and never touches the group, so a change in Corner after this call shows that
    // the group followed.
    void MoveComponent(double dx) { m_node->Transform(geMatrix3::translation({dx, 0}), true); }

    testsupport::FakeCadDocument m_document;
    cmModelTree m_tree;
    cmObjectNode* m_node = nullptr;
    kcMonitoredCadObjectGroup* m_group = nullptr;
    std::optional<testsupport::ScopedDocumentTreeLookup> m_lookup;
    std::optional<testsupport::ScopedActiveCadDocument> m_active;
};

TEST_F(MonitoredGroupTest, FollowsItsComponentUntilMovedAndFollowsAgainAfterUndo)
{
    ASSERT_TRUE(m_group->IsLinked());
    ASSERT_EQ(m_group->GetTree(), &m_tree);
    MoveComponent(5);
    EXPECT_EQ(Corner(), gePoint2(5, 0));
    EXPECT_TRUE(m_group->IsLinked());

    // The user moves the group while the component is not selected: the tie breaks.
    m_group->Transform(geMatrix3::translation({0, 3}));
    EXPECT_EQ(Corner(), gePoint2(5, 3));
    EXPECT_FALSE(m_group->IsLinked());
    EXPECT_EQ(m_group->GetComponentId(), GUID::Null());
    EXPECT_EQ(m_group->GetTree(), nullptr);
    ASSERT_EQ(m_document.undo.size(), 1u);
    auto* record = dynamic_cast<umMonitoredContourUnlinkState*>(m_document.undo[0].get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetNameId(), 1006);
    // The record keeps the component's id itself, as the group has already cleared its own to
    // null.
    EXPECT_EQ(record->GetComponentId(), m_node->GetId());
    EXPECT_EQ(record->GetGroupId(), m_group->GetId());
    MoveComponent(5);
    EXPECT_EQ(Corner(), gePoint2(5, 3));

    EXPECT_TRUE(record->Undo(nullptr));
    EXPECT_TRUE(record->Redo(nullptr)); // the tie stays as undo left it
    EXPECT_TRUE(m_group->IsLinked());
    EXPECT_EQ(m_group->GetComponentId(), m_node->GetId());
    MoveComponent(5);
    // Only the move made after the undo counts: x goes from 5 to 10, and the step made while
    // unlinked is not caught up.
    EXPECT_EQ(Corner(), gePoint2(10, 3));
    EXPECT_EQ(m_document.undo.size(), 1u) << "moves that come from the tree are no edits";
}

TEST_F(MonitoredGroupTest, WhileItsComponentIsSelectedTheGroupMovesOnlyWithIt)
{
    m_node->SetSelected(true);
    ASSERT_TRUE(m_group->IsComponentSelected());
    m_group->Transform(geMatrix3::translation({0, 3}));
    // The group's own move is dropped whole: neither its position nor its tie changes, and no undo
    // record is made.
    EXPECT_EQ(Corner(), gePoint2(0, 0));
    EXPECT_TRUE(m_group->IsLinked());
    MoveComponent(5);
    EXPECT_EQ(Corner(), gePoint2(5, 0));
    m_node->SetSelected(false);
    EXPECT_FALSE(m_group->IsComponentSelected());
    EXPECT_TRUE(m_document.undo.empty());
}

TEST_F(MonitoredGroupTest, RemovingOrChangingTheComponentUnlinks)
{
    // A change of the combine mode breaks the tie like a move of the group does, with one undo
    // record.
    m_node->SetCombineMode(cmCombineMode::Add);
    EXPECT_FALSE(m_group->IsLinked());
    EXPECT_EQ(m_document.undo.size(), 1u);

    ASSERT_TRUE(static_cast<umMonitoredContourUnlinkState*>(m_document.undo[0].get())->Relink(&m_document));
    EXPECT_TRUE(m_group->IsLinked());
    const GUID id = m_node->GetId();
    // Holding the returned node keeps it alive to the end of the test, though the tree can no
    // longer find it by id.
    std::unique_ptr<cmObjectNode> removed = m_tree.RemoveNode(id);
    EXPECT_FALSE(m_group->IsLinked());
    EXPECT_EQ(m_document.undo.size(), 2u);
    // The component has gone: the undo cannot link again.
    EXPECT_FALSE(static_cast<umMonitoredContourUnlinkState*>(m_document.undo[1].get())->Relink(&m_document));
    EXPECT_FALSE(static_cast<umMonitoredContourUnlinkState*>(m_document.undo[1].get())->Relink(nullptr));
}

TEST_F(MonitoredGroupTest, WithoutAnOpenJobNothingUnlinks)
{
    // Hides the fixture's document for this test only. With no active document Unlink leaves the
    // group as it was, id included.
    testsupport::ScopedActiveCadDocument noJob(nullptr);
    m_group->Unlink();
    EXPECT_TRUE(m_group->IsLinked());
    EXPECT_EQ(m_group->GetComponentId(), m_node->GetId());
}

TEST_F(MonitoredGroupTest, ArchiveKeepsTheTieAndRefusesNewerVersions)
{
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*m_group);
    testsupport::ScopedActiveCadDocument noJob(nullptr);
    kcMonitoredCadObjectGroup back;
    testsupport::LoadRecord(back, bytes);
    EXPECT_TRUE(back.IsLinked());
    EXPECT_EQ(back.GetComponentId(), m_node->GetId());
    EXPECT_EQ(back.GetTree(), nullptr) << "no job open, no tree to follow";
    EXPECT_EQ(back.GetChildCount(), 1u);

    std::vector<uint8_t> newer = bytes;
    // The last 22 bytes are the group's own fields, starting with the 4-byte version, so counting
    // from the end avoids the variable length of the children before them.
    const size_t version = bytes.size() - (4 + 16 + 1 + 1);
    newer[version] = 2;
    kcMonitoredCadObjectGroup refused;
    // The match is on the whole text, which names kcMonitoredCadContour.
    EXPECT_EQ(testsupport::LoadRecordThrows(refused, newer), "kcMonitoredCadContour::Serialize : Wrong version");
}

} // namespace
