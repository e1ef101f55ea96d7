/*
 * Checks cmModelTree as the owner of masters and placed nodes: what its monitors hear, how
 * selection and use counts behave, what survives an archive, and how heights are queried and
 * rendered. RecordingMonitor turns each callback into a line of text, so a test compares a whole
 * sequence of events at once and thereby also proves that nothing else was reported. Write and
 * Read carry a tree through memory, and a read that is refused throws out of Read. Tests that ask
 * the tree itself for heights call UpdateBounds after the nodes are placed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/k3dTextureImage.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"

using modeltest::AddInstance;
using modeltest::AddMaster;
using modeltest::TreeHeightAt;

namespace {

// Marks a cell or point without height and is compared exactly.
constexpr float N = 9999999.0f;

// Writes every call as one line: the operation and the node's name.
class RecordingMonitor : public cmModelTreeMonitor {
public:
    // Grows in the order of the calls. Tests clear it after their setup, so that only the steps
    // under test are compared.
    std::vector<std::string> calls;

    void OnNodeAdded(cmObjectNode* n) override { Note("added", n); }
    void OnNodeRemoved(cmObjectNode* n) override { Note("removed", n); }
    void OnNodeChanged(cmObjectNode* n) override { Note("changed", n); }
    void OnNodeNameChanged(cmObjectNode* n) override { Note("name", n); }
    void OnNodeSelected(cmObjectNode* n) override { Note("selected", n); }
    void OnNodeDeselected(cmObjectNode* n) override { Note("deselected", n); }
    void OnNodeTransformed(cmObjectNode* n, const geMatrix3& m) override
    {
        // The z of the first matrix row is the shift in x, and to_string prints six decimals, so a
        // move by 7 reads "transformed 7.000000".
        Note("transformed " + std::to_string(m[0].z), n);
    }
    void OnNodeIdChanged(cmObjectNode* n, const GUID& old) override
    {
        // Ids are made afresh on each run and cannot stand in an expected text, so the line only
        // says whether the reported old id is the one the test stored.
        Note(old == oldId ? "id from old" : "id from other", n);
    }
    void OnTreeChanged() override { calls.push_back("tree"); }
    void OnNodeShown(cmObjectNode* n) override { Note("shown", n); }
    void OnNodeHidden(cmObjectNode* n) override { Note("hidden", n); }

    // Has to be set before the id changes. A monitor on which it was not set may write "id from
    // other" for the same event.
    GUID oldId;

private:
    // A null node is written as "none", because removing an unknown id is reported without a node.
    void Note(const std::string& what, cmObjectNode* n) { calls.push_back(what + " " + (n ? n->GetName() : "none")); }
};

using Calls = std::vector<std::string>;

// The qualified call takes the base class's setter and not the node's own SetName, which monitors
// hear. It returns the node so that it can wrap AddInstance.
cmInstanceNode* Named(cmInstanceNode* node, const char* name)
{
    node->cmObjectNodeProperties::SetName(name);
    return node;
}

// The null parent id puts the group directly under the root. The tree owns it, and the returned
// pointer is valid as long as it stays there.
cmGroupNode* AddGroup(cmModelTree& tree, const char* name)
{
    auto group = std::make_unique<cmGroupNode>(name);
    cmGroupNode* raw = group.get();
    EXPECT_TRUE(tree.AddNode(std::move(group), true, GUID::Null()));
    return raw;
}

std::vector<uint8_t> Write(cmModelTree& tree)
{
    MemoryArchiveStream stream;
    Archive out(stream, Archive::Store);
    tree.Serialize(out);
    return stream.Bytes();
}

// Fills the tree passed in instead of returning one, so a test can attach monitors before the
// read. A SerializeError goes through to the caller.
void Read(cmModelTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive in(stream, Archive::Load);
    tree.Serialize(in);
}

} // namespace

TEST(cmModelTree, MonitorsHearNodeChangesInRegistrationOrder)
{
    cmModelTree tree;
    RecordingMonitor first, second;
    ASSERT_TRUE(first.AttachTree(&tree));
    ASSERT_TRUE(second.AttachTree(&tree));
    EXPECT_FALSE(tree.AddMonitor(&first)) << "registered once";
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* a = AddInstance(tree, masterId);
    a->SetName("a");
    a->SetCombineMode(cmCombineMode::Add);
    a->Transform(geMatrix3::translation({7, 0}), true);
    // Only first is told the old id. The line second writes for this event may therefore differ,
    // which is why only the number of its calls is compared below.
    first.oldId = a->GetId();
    a->SetId(GUID::Create());
    a->SetVisible(false);
    a->SetVisible(true);
    // The list has a line for the added master but none for the instance, and every later change
    // gives exactly one line.
    EXPECT_EQ(first.calls, (Calls{"added master", "name a", "changed a", "transformed 7.000000 a", "id from old a",
                                  "hidden a", "shown a"}));
    EXPECT_EQ(second.calls.size(), first.calls.size());

    // Switched off, nobody hears anything.
    tree.EnableMonitors(false);
    // The name does change, but the last line heard stays "shown a", and events from the time the
    // monitors were off are not delivered later.
    a->SetName("quiet");
    tree.EnableMonitors(true);
    EXPECT_EQ(first.calls.back(), "shown a");

    EXPECT_TRUE(second.DetachTree());
    // Detaching a monitor that has no tree reports false and does no harm.
    EXPECT_FALSE(second.DetachTree());
    a->SetName("b");
    EXPECT_EQ(first.calls.back(), "name b");
    EXPECT_EQ(second.calls.back(), "shown a");
}

TEST(cmModelTree, RefusedNodesAreNotAnnounced)
{
    cmModelTree tree;
    RecordingMonitor monitor;
    monitor.AttachTree(&tree);
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* a = Named(AddInstance(tree, masterId), "a");
    monitor.calls.clear();

    // A node that already has a parent, and a parent id that names an instance.
    auto adopted = std::make_unique<cmInstanceNode>(masterId, nullptr, &tree);
    // The parent is set by hand without making the node a child of the root. The link alone is
    // enough for AddNode to refuse it.
    adopted->SetParent(&tree.GetRoot());
    EXPECT_FALSE(tree.AddNode(std::move(adopted), true, GUID::Null()));
    EXPECT_FALSE(tree.AddNode(std::make_unique<cmInstanceNode>(masterId, nullptr, &tree), true, a->GetId()));
    // Only a is there: a refused node is not left behind in the tree.
    EXPECT_EQ(tree.GetRoot().GetCount(), 1u);

    // A missing sibling puts the node at the tail, quietly.
    EXPECT_FALSE(tree.InsertNodeAfter(std::make_unique<cmInstanceNode>(masterId, nullptr, &tree), GUID::Create()));
    EXPECT_EQ(tree.GetRoot().GetCount(), 2u);
    EXPECT_TRUE(monitor.calls.empty());

    EXPECT_EQ(tree.RemoveNode(GUID::Create()), nullptr);
    // An unknown id returns null but is still announced, with a null node.
    EXPECT_EQ(monitor.calls, (Calls{"removed none"}));
}

TEST(cmModelTree, SelectionStaysAmongSiblingsOfOneGroup)
{
    cmModelTree tree;
    RecordingMonitor monitor;
    monitor.AttachTree(&tree);
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* top = Named(AddInstance(tree, masterId), "top");
    cmGroupNode* group = AddGroup(tree, "group");
    cmInstanceNode* inner1 = Named(AddInstance(tree, masterId, group->GetId()), "inner1");
    cmInstanceNode* inner2 = Named(AddInstance(tree, masterId, group->GetId()), "inner2");
    monitor.calls.clear();

    top->SetSelected(true);
    // inner1 lies in another group than top, so top has to be deselected, and monitors hear that
    // before the new selection.
    inner1->SetSelected(true);
    EXPECT_FALSE(top->IsSelected());
    inner2->SetSelected(true);
    EXPECT_TRUE(inner1->IsSelected()) << "a second sibling keeps the first";
    EXPECT_EQ(monitor.calls, (Calls{"selected top", "deselected top", "selected inner1", "selected inner2"}));

    std::vector<GUID> ids;
    tree.GetSelectedIds(ids, true);
    EXPECT_EQ(ids, (std::vector<GUID>{inner1->GetId(), inner2->GetId()}));
    tree.DeselectAll();
    std::vector<cmObjectNode*> selected;
    tree.GetSelectedNodes(selected, true);
    EXPECT_TRUE(selected.empty());
}

TEST(cmModelTree, MasterUseCounts)
{
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f);
    EXPECT_FALSE(tree.AddMasterModel(nullptr));
    EXPECT_EQ(tree.GetMasterUseCount(masterId), 0);
    EXPECT_EQ(tree.GetMasterUseCount(GUID::Create()), -999);
    EXPECT_FALSE(tree.AddMasterUse(GUID::Create()));
    // This id returns true although the tree has no master for it, while a random unknown id on
    // the next line returns false.
    EXPECT_TRUE(tree.ReleaseMasterModel(cmActiveComponentId(), true)) << "the active component's id changes nothing";
    EXPECT_FALSE(tree.ReleaseMasterModel(GUID::Create(), true));

    // The count goes 1, 2, then 1 after the release with purge, as one use is left, then 0 after
    // the one without purge. It is raised to 1 again so that the last release reaches 0 with purge
    // on.
    ASSERT_TRUE(tree.AddMasterUse(masterId));
    ASSERT_TRUE(tree.AddMasterUse(masterId));
    EXPECT_TRUE(tree.ReleaseMasterModel(masterId, true));
    EXPECT_NE(tree.GetMaster(masterId), nullptr);
    EXPECT_TRUE(tree.ReleaseMasterModel(masterId, false));
    EXPECT_NE(tree.GetMaster(masterId), nullptr) << "without purge an unused master stays";
    ASSERT_TRUE(tree.AddMasterUse(masterId));
    EXPECT_TRUE(tree.ReleaseMasterModel(masterId, true));
    EXPECT_EQ(tree.GetMaster(masterId), nullptr) << "the last use released with purge deletes the master";

    const GUID unused = AddMaster(tree, 1.0f);
    std::vector<std::unique_ptr<cmObjectNode>> taken;
    // Ownership of each master without uses passes to the vector, so the tree no longer counts it
    // but the node still exists.
    EXPECT_TRUE(tree.TakeUnusedMasters(taken));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->GetId(), unused);
    EXPECT_EQ(tree.GetMasterCount(), 0u);
}

// A group's subtree takes and gives back one use per instance, through nested groups, without
// purging; clearing the ids leaves every instance without a master.
TEST(cmModelTree, GroupsAddAndReleaseTheirInstancesMasterUses)
{
    cmModelTree tree;
    const GUID a = AddMaster(tree, 3.0f);
    const GUID b = AddMaster(tree, 1.0f);
    auto outer = std::make_unique<cmGroupNode>();
    auto inner = std::make_unique<cmGroupNode>();
    // The ids are read before the groups are moved into the tree, since the local pointers are
    // empty after that.
    const GUID outerId = outer->GetId();
    const GUID innerId = inner->GetId();
    ASSERT_TRUE(tree.AddNode(std::move(outer), true, GUID::Null()));
    ASSERT_TRUE(tree.AddNode(std::move(inner), true, outerId));
    ASSERT_NE(AddInstance(tree, a, outerId), nullptr);
    ASSERT_NE(AddInstance(tree, a, innerId), nullptr);
    ASSERT_NE(AddInstance(tree, b, innerId), nullptr);
    ASSERT_EQ(tree.GetMasterUseCount(a), 2);
    ASSERT_EQ(tree.GetMasterUseCount(b), 1);

    auto* group = dynamic_cast<cmGroupNode*>(tree.GetRoot().FindNode(outerId, false));
    ASSERT_NE(group, nullptr);
    // The subtree holds two instances of a, one of them in the nested group, and one of b. One
    // call therefore takes a from 2 to 4 and b from 1 to 2, and the two releases below bring both
    // to 0.
    group->AddMasterReferences(&tree);
    EXPECT_EQ(tree.GetMasterUseCount(a), 4);
    EXPECT_EQ(tree.GetMasterUseCount(b), 2);
    group->ReleaseMasterReferences(&tree);
    group->ReleaseMasterReferences(&tree);
    EXPECT_EQ(tree.GetMasterUseCount(a), 0);
    EXPECT_EQ(tree.GetMasterUseCount(b), 0);
    EXPECT_NE(tree.GetMaster(a), nullptr) << "releasing through a group never purges";
    group->AddMasterReferences(nullptr); // nothing without a tree
    EXPECT_EQ(tree.GetMasterUseCount(a), 0);

    group->ClearMasterIds();
    // GetNext returns the node at the position and moves the position on, and the loop ends when
    // it runs out. The cast skips the nested group, which is checked in a loop of its own.
    for (auto position = group->GetHeadPosition(); position;) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(group->GetNext(position))) {
            EXPECT_TRUE(instance->GetMasterId().IsNull());
        }
    }
    auto* nested = dynamic_cast<cmGroupNode*>(group->FindNode(innerId, false));
    ASSERT_NE(nested, nullptr);
    for (auto position = nested->GetHeadPosition(); position;) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(nested->GetNext(position))) {
            EXPECT_TRUE(instance->GetMasterId().IsNull());
        }
    }
}

TEST(cmModelTree, AnIndependentCopyHasAMasterOfItsOwn)
{
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* a = AddInstance(tree, masterId);
    AddInstance(tree, masterId);
    a->SetTransform(geMatrix3::translation({20, 0}), true);

    cmInstanceNode* copy = tree.CreateIndependentCopy(a);
    ASSERT_NE(copy, nullptr);
    // The copy takes no use of the shared master, whose two instances remain, but has the single
    // use of its new one.
    EXPECT_EQ(tree.GetMasterUseCount(masterId), 2);
    EXPECT_NE(copy->GetMasterId(), masterId);
    EXPECT_EQ(tree.GetMasterUseCount(copy->GetMasterId()), 1);
    // GetAt counts from 1, so the children are now a, the copy and then the second instance.
    EXPECT_EQ(tree.GetRoot().GetAt(2), copy) << "placed after the instance";
    EXPECT_EQ(copy->GetWorldBounds().min.x, 20.0);

    // Changing the copy's heights leaves the shared master alone.
    copy->GetMeshModel()->Add(1.0f);
    EXPECT_EQ(a->GetMeshModel()->Get(0, 0), 3.0f);
    // An instance whose master does not exist has no heights to copy, so the result is null.
    EXPECT_EQ(tree.CreateIndependentCopy(AddInstance(tree, GUID::Create())), nullptr);
}

// After loading, counts are recounted from the instances, but only when the tree itself is
// sound, and only for masters that instances use: a master no instance uses may still be held by
// an undo record, so it keeps its count and a purge leaves it alone.
TEST(cmModelTree, ValidateMasterCountsRepairsOnlyWhatInstancesUse)
{
    cmModelTree tree;
    const GUID used = AddMaster(tree, 3.0f);
    const GUID kept = AddMaster(tree, 2.0f);
    AddInstance(tree, used);
    cmGroupNode* group = AddGroup(tree, "group");
    AddInstance(tree, used, group->GetId());
    // Two instances use this master, so this extra use makes the stored count 3.
    tree.AddMasterUse(used); // stored counts that are wrong
    tree.AddMasterUse(kept);
    tree.AddMasterUse(kept);

    cmModelTree read;
    Read(read, Write(tree));
    // Reading takes the stored counts as they are. Only ValidateMasterCounts compares them with
    // the instances, and its false reports that something had to be put right, not that the tree
    // is still wrong.
    EXPECT_EQ(read.GetMasterUseCount(used), 3);
    EXPECT_FALSE(read.ValidateMasterCounts());
    EXPECT_EQ(read.GetMasterUseCount(used), 2);
    // No instance uses this master, so its count of 2 is left alone. That also keeps the purge
    // from deleting it.
    EXPECT_EQ(read.GetMasterUseCount(kept), 2);
    EXPECT_FALSE(read.PurgeUnusedMasters());
    EXPECT_NE(read.GetMaster(kept), nullptr);
    EXPECT_TRUE(read.ValidateMasterCounts()) << "repaired";

    // A broken parent link is mended, and with it no count is touched.
    read.AddMasterUse(used);
    cmObjectNode* inner = dynamic_cast<cmGroupNode*>(read.GetRoot().GetAt(2))->GetHead();
    inner->SetParent(nullptr);
    EXPECT_FALSE(read.ValidateMasterCounts());
    EXPECT_NE(inner->GetParent(), nullptr);
    // The call that mends a link leaves the counts for a later one, so the wrong 3 is still there.
    EXPECT_EQ(read.GetMasterUseCount(used), 3);

    // An instance whose master is gone fails the check.
    cmModelTree missing;
    AddInstance(missing, GUID::Create());
    EXPECT_FALSE(missing.ValidateMasterCounts());
}

TEST(cmModelTree, ReadBackEveryTopLevelChildHangsFromTheRoot)
{
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f, 10, 10, cmCombineMode::Add);
    Named(AddInstance(tree, masterId), "first");
    cmGroupNode* group = AddGroup(tree, "group");
    Named(AddInstance(tree, masterId, group->GetId()), "inner");
    cmInstanceNode* last = Named(AddInstance(tree, masterId), "last");
    last->SetTransform(geMatrix3::translation({5, 0}), true);
    // x = 7 is covered by the first instance and by the last one, moved by 5, so the height
    // depends on several nodes being read back properly.
    const float before = TreeHeightAt(tree, {7, 5});

    cmModelTree read;
    RecordingMonitor monitor;
    // Attached before the read, so the comparison at the end also shows that reading a tree
    // reports none of its nodes.
    monitor.AttachTree(&read);
    Read(read, Write(tree));
    const cmGroupNode& root = read.GetRoot();
    ASSERT_EQ(root.GetCount(), 3u);
    std::vector<std::string> names;
    for (cmGroupNode::Position p = root.GetHeadPosition(); p;) {
        const cmObjectNode* child = root.GetNext(p);
        names.push_back(child->GetName());
        EXPECT_EQ(child->GetParent(), &root) << child->GetName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "group", "last"}));
    // Counted from 1, the second child is the group, and its member must point to it and not to
    // the root.
    const auto* readGroup = dynamic_cast<const cmGroupNode*>(root.GetAt(2));
    ASSERT_NE(readGroup, nullptr);
    EXPECT_EQ(readGroup->GetHead()->GetParent(), readGroup);
    EXPECT_EQ(root.GetColourMode(), 3);
    EXPECT_EQ(read.GetMasterCount(), 1u);
    EXPECT_TRUE(read.ValidateMasterCounts());
    EXPECT_EQ(TreeHeightAt(read, {7, 5}), before);

    // Reports of read nodes reach the reading tree's monitors.
    const_cast<cmObjectNode*>(readGroup->GetHead())->SetName("renamed");
    EXPECT_EQ(monitor.calls, (Calls{"name renamed"}));

    std::vector<uint8_t> newer = Write(tree);
    // Changing the first byte to 3 is enough for the whole tree to be refused.
    newer[0] = 3;
    cmModelTree refused;
    EXPECT_THROW(Read(refused, newer), SerializeError);
}

// A damaged tree whose first child names a parent group that names yet another group as its own:
// the read is refused, and the group kept aside for the root must not walk up to the one the
// refusal deleted when it goes with its members.
TEST(cmModelTree, AParentGroupOfTheRootsCopyDoesNotOutliveTheRefusedRead)
{
    cmModelTree tree;
    cmInstanceNode* first = AddInstance(tree, GUID::Create());
    // Both groups live on the stack outside the tree and are made each other's parent, so whoever
    // follows the links up from them finds no end.
    cmGroupNode copy("copy"), outer("outer");
    copy.SetParent(&outer);
    outer.SetParent(&copy);
    // An instance with a master walks up to its tree when it is deleted.
    ASSERT_TRUE(outer.AddChild(std::make_unique<cmInstanceNode>(GUID::Create(), nullptr, nullptr)));
    // The first child still lies in the root but names copy as its parent, so that is the group
    // the archive gets for it.
    first->SetParent(&copy);
    const std::vector<uint8_t> bytes = Write(tree);
    // The links are put back before anything is destroyed. Otherwise the tree's child would point
    // to a group that is already gone, and the member of outer would walk round and round between
    // the two groups.
    first->SetParent(&tree.GetRoot());
    copy.SetParent(nullptr);
    outer.SetParent(nullptr);

    cmModelTree read;
    try {
        Read(read, bytes);
        // Leaves the test at once, as the message below can only be checked on an exception.
        FAIL() << "read without error";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "cmObjectNode::Serialize - the parent group is not in the archive");
    }
}

TEST(cmModelTree, HeightRangeInABoxReachesZero)
{
    // The surface is flat, yet the range includes zero: height 4 gives 0 to 4, and height -4 gives
    // -4 to 0.
    for (float height : {4.0f, -4.0f}) {
        SCOPED_TRACE(height);
        cmModelTree tree;
        AddInstance(tree, AddMaster(tree, height));
        tree.UpdateBounds();
        float low = 0, high = 0;
        ASSERT_TRUE(tree.GetHeightRangeInBox(&low, &high, false, geBox2({0, 0}, {10, 10}), 20, 20));
        // The placed instance's XY scale is 1e-5 short of 1.
        EXPECT_NEAR(low, std::min(height, 0.0f), 1e-3);
        EXPECT_NEAR(high, std::max(height, 0.0f), 1e-3);
        // The end at zero is compared exactly, since it does not come from a scaled height.
        EXPECT_EQ(height > 0 ? low : high, 0.0f);
        // The query fails for a box that holds no heights, for a sampling with zero steps on one
        // axis, and for a missing result pointer.
        EXPECT_FALSE(tree.GetHeightRangeInBox(&low, &high, false, geBox2({50, 50}, {60, 60}), 4, 4));
        EXPECT_FALSE(tree.GetHeightRangeInBox(&low, &high, false, geBox2({0, 0}, {10, 10}), 0, 4));
        EXPECT_FALSE(tree.GetHeightRangeInBox(nullptr, &high, false, geBox2({0, 0}, {10, 10}), 4, 4));
    }
}

TEST(cmModelTree, FindTopNodeAtTakesTheLastComponentThatChangedTheHeight)
{
    cmModelTree tree;
    cmInstanceNode* low = AddInstance(tree, AddMaster(tree, 2.0f));
    cmInstanceNode* high = AddInstance(tree, AddMaster(tree, 5.0f, 5, 10));
    // The upper grid is 5 wide and moves by 2, so it begins at x = 2. x = 4 has both components, x
    // = 1 only the lower one, and x = 30 neither.
    high->SetTransform(geMatrix3::translation({2, 0}), true);
    tree.UpdateBounds();
    EXPECT_EQ(tree.FindTopNodeAt({4, 5}), high) << "where the upper one is higher";
    EXPECT_EQ(tree.FindTopNodeAt({1, 5}), low) << "where only the lower one lies";
    EXPECT_EQ(tree.FindTopNodeAt({30, 5}), nullptr);
    EXPECT_EQ(tree.FindTopNodeAt(gePoint2()), nullptr);
    high->SetVisible(false);
    EXPECT_EQ(tree.FindTopNodeAt({4, 5}), low) << "a hidden component is ignored";
}

TEST(cmModelTree, RenderFillsTheGridAndTheColours)
{
    cmModelTree tree;
    cmInstanceNode* a = AddInstance(tree, AddMaster(tree, 2.0f));
    a->SetColour(0x123456);
    a->cmObjectNode::SetColourMode(1);
    tree.UpdateBounds();
    auto grid = gridtest::MakeGrid(20, 10);
    k3dTextureImage colours(20, 10);
    // A background unlike the node's colour shows which pixels Render leaves alone.
    colours.Fill(0x777777);
    EXPECT_FALSE(tree.Render(nullptr, nullptr, nullptr, false, nullptr));
    ASSERT_TRUE(tree.Render(grid.get(), &colours, nullptr, false, nullptr));
    EXPECT_NEAR(grid->Get(5, 5), 2.0f, 1e-4);
    // The instance covers the left half of the 20 x 10 grid. In the right half the heights come
    // out as none, while the pixels keep the background.
    EXPECT_EQ(grid->Get(15, 5), N);
    EXPECT_EQ(colours.GetPixel(5, 5), 0x123456u);
    EXPECT_EQ(colours.GetPixel(15, 5), 0x777777u);
}

TEST(cmModelTree, MonitorsFollowTheProgramWideList)
{
    // The monitor is declared outside this block, so it outlives the tree and can be asked
    // afterwards whether it still points to it.
    RecordingMonitor monitor;
    {
        cmModelTree job;
        // The monitor was never attached by hand. Being constructed is enough to put it on the
        // list that this call goes through, and attaching gives it the "tree" line.
        EXPECT_TRUE(cmModelTree::AttachAllMonitors(&job));
        EXPECT_EQ(monitor.GetTree(), &job);
        EXPECT_EQ(monitor.calls, (Calls{"tree"}));
        cmModelTree::DetachAllMonitors();
        EXPECT_EQ(monitor.GetTree(), nullptr);
        // Attached again so that the tree's own destructor, not DetachAllMonitors, has to clear
        // the link.
        cmModelTree::AttachAllMonitors(&job);
    }
    EXPECT_EQ(monitor.GetTree(), nullptr) << "a tree that goes detaches its monitors";

    cmModelTree other;
    // Made with new so that it can be deleted while the tree still lives, the reverse of the case
    // above.
    cmModelTreeMonitor* late = new RecordingMonitor;
    late->AttachTree(&other);
    delete late;
    EXPECT_TRUE(other.GetMonitors().empty()) << "a monitor that goes leaves its tree";
}
