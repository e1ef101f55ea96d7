// The component undo records over a small job: five top-level components with previews, a
// master model with its instance, and the records' sizes as the history's budget counts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "cad/kcCadLayer.h"
#include "components/ComponentPreviews.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/tests/DrawingFixtures.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/JobFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

using gridtest::N;

// A small picture file, as a material's.
bool WritePicture(const std::filesystem::path& path)
{
    KorvaneImage image(4, 4, 24);
    uint8_t* block = nullptr;
    int32_t size = 0;
    // Encode hands back a block that the caller must release with FreeMemory.
    if (!image.Encode(block, size, KorvaneImage::FormatBmp))
        return false;
    // The stream is a temporary, so the file is closed at the end of this statement and the size
    // read below is the final one.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block), size);
    KorvaneImage::FreeMemory(block);
    return std::filesystem::file_size(path) == size_t(size);
}

// Sets up five flat components named "1" to "5" in tree order, each with a preview in the
// drawing's layers. The drawing is the active document from SetUp to TearDown.
class ComponentRecords : public jobtest::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        drawingScope.emplace(&drawing);
        for (const char* name : {"1", "2", "3", "4", "5"})
            nodes.push_back(Add(name));
    }
    void TearDown() override
    {
        // What refers to nodes or previews is emptied before the layers. Deleting the layers
        // destroys the previews, which remove their components from the manager, so this has to
        // come before the base TearDown.
        records.clear();
        drawing.undo.clear();
        drawing.selection.Clear();
        drawing.layers.DeleteAllLayers();
        drawingScope.reset();
        JobTest::TearDown();
    }
    cmObjectNode* Add(const std::string& name)
    {
        // Every component gets the same box, so only the name and the id tell them apart.
        auto leaf = std::make_unique<nodetest::FlatLeaf>(2.0f, geBox2({12, 22}, {16, 26}));
        leaf->SetName(name);
        cmObjectNode* node = leaf.get();
        EXPECT_TRUE(manager.AddNode(std::move(leaf), true, GUID::Null()));
        manager.UpdateBounds();
        EXPECT_TRUE(manager.CreatePreviewObject(node, &drawing, GUID::Null()));
        return node;
    }
    // An instance of a master of its own, with its preview.
    cmInstanceNode* AddInstance(const std::string& name)
    {
        // The grid is filled with N, then the 4 by 4 block at columns and rows 2 to 5 is raised to
        // 1.
        auto relief = gridtest::MakeGrid(10, 10);
        relief->Reset(N);
        for (int r = 2; r <= 5; ++r)
            for (int c = 2; c <= 5; ++c)
                relief->SetHeight(c, r, 1.0f);
        return manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false, nullptr, true,
                                              false);
    }
    std::vector<std::string> Names() const { return jobtest::TopNames(manager); }
    kcComponentPreview* PreviewOf(const cmObjectNode* node) const
    {
        // Starts from the id kept in the node, so comparing the result's GetComponent with the
        // node checks the link in both directions.
        return kcGetComponentPreview(drawing.layers.FindObjectById(node->GetPreviewId()));
    }

    drawingtest::Drawing drawing;
    // Optional, so that the scope can start in SetUp and end in TearDown instead of lasting as
    // long as the fixture.
    std::optional<testsupport::ScopedActiveCadDocument> drawingScope;
    // Not owned. Index i holds the component named i + 1. A pointer stays good while a record
    // holds the removed node, because undo puts the same object back.
    std::vector<cmObjectNode*> nodes;
    std::vector<std::unique_ptr<umUndoRedoState>> records;
};

} // namespace

TEST_F(ComponentRecords, DeletedComponentsComeBackInTheirPlaces)
{
    // The indices count from zero and the names from one, so deleting {0, 2, 4} leaves "2" and
    // "4". The cases cover scattered components, neighbours, the tail and the whole list. Where
    // neighbours go together, a component has to find its place although its predecessor was taken
    // out too.
    struct Case {
        std::vector<int> deleted;
        std::vector<std::string> left;
    };
    for (const Case& c : {Case{{0, 2, 4}, {"2", "4"}}, Case{{1, 2}, {"1", "4", "5"}}, Case{{3, 4}, {"1", "2", "3"}},
                          Case{{0, 1, 2, 3, 4}, {}}}) {
        std::vector<cmObjectNode*> chosen;
        for (int i : c.deleted)
            chosen.push_back(nodes[size_t(i)]);
        // Given out of order: the record takes them in tree order.
        std::reverse(chosen.begin(), chosen.end());
        // Building the record already performs the deletion, so the first step called on it is
        // Undo.
        umComponentDelete record(616, chosen);
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(record.GetHeldCount(), c.deleted.size());
        ASSERT_TRUE(record.Undo(nullptr));
        EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
        EXPECT_FALSE(record.Undo(nullptr)) << "nothing is held to restore twice";
        EXPECT_EQ(manager.GetRoot().GetCount(), 5u);
        ASSERT_TRUE(record.Redo(nullptr));
        EXPECT_EQ(Names(), c.left);
        // Makes the tree whole again for the next case, which uses the same nodes.
        ASSERT_TRUE(record.Undo(nullptr));
        // Each is linked to its preview again.
        for (cmObjectNode* node : nodes)
            EXPECT_EQ(PreviewOf(node)->GetComponent(), node);
    }
}

TEST_F(ComponentRecords, TheMoverRefusesToRemoveTwiceOrRestoreWhatItDoesNotHold)
{
    umComponentMover mover(&manager, std::vector<GUID>{nodes[1]->GetId(), nodes[3]->GetId()});
    // Building the mover only notes the ids. Until RemoveComponents has run it holds nothing, so
    // there is nothing to restore.
    EXPECT_FALSE(mover.RestoreComponents(&manager));
    ASSERT_TRUE(mover.RemoveComponents(&manager));
    EXPECT_FALSE(mover.RemoveComponents(&manager));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "5"}));
    // 28 for each GUID of the three lists, and the nodes' memory.
    EXPECT_EQ(mover.SizeInBytes(), 28 * 6 + 2 * int(nodes[1]->GetMemorySize()));
    // A missing manager and an empty list of ids both count as failure, not as a step with nothing
    // to do.
    EXPECT_FALSE(mover.RemoveComponents(nullptr));
    EXPECT_FALSE(umComponentMover(&manager, std::vector<GUID>{}).RemoveComponents(&manager));
    ASSERT_TRUE(mover.RestoreComponents(&manager));
    // Once the nodes are back in the tree, one list of two GUIDs is left: 56 bytes, against 168
    // plus the nodes' memory while they were held.
    EXPECT_EQ(mover.SizeInBytes(), 28 * 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(ComponentRecords, ThePredecessorMayBeGoneOrTheComponentFirst)
{
    umComponentMover first(&manager, std::vector<GUID>{nodes[0]->GetId()});
    umComponentMover third(&manager, std::vector<GUID>{nodes[2]->GetId()});
    ASSERT_TRUE(first.RemoveComponents(&manager));
    ASSERT_TRUE(third.RemoveComponents(&manager));
    // The place is remembered as the id of the component before it, which can be looked up later
    // even if that component has been deleted meanwhile.
    EXPECT_EQ(third.GetPredecessorIds(), std::vector<GUID>{nodes[1]->GetId()});
    // With its predecessor gone the third goes to the end.
    manager.RemoveNode(nodes[1]->GetId()).reset();
    ASSERT_TRUE(third.RestoreComponents(&manager));
    // Component "1" had no predecessor and returns to the front. The tree goes from 4, 5 to 4, 5,
    // 3 and then to 1, 4, 5, 3.
    ASSERT_TRUE(first.RestoreComponents(&manager));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "4", "5", "3"}));
}

TEST_F(ComponentRecords, TheLastUserOfAMasterBringsItBack)
{
    cmInstanceNode* instance = AddInstance("R");
    ASSERT_TRUE(instance);
    const GUID masterId = instance->GetMasterId();
    ASSERT_EQ(manager.GetMasterUseCount(masterId), 1);
    const size_t masters = manager.GetMasterCount();
    // Measured while the master is still in the list, because the manager cannot find it once the
    // record has taken it.
    const int masterSize = int(manager.GetMaster(masterId)->GetMemorySize());
    {
        // This instance is the master's only user, so deleting it takes the master out of the list
        // as well, and the record holds both.
        umComponentDelete record(616, {instance});
        EXPECT_EQ(manager.GetMasterUseCount(masterId), -999) << "out of the master list";
        EXPECT_EQ(manager.GetMasterCount(), masters - 1);
        EXPECT_EQ(record.GetMover().GetHeldMasterCount(), 1u);
        // 32 for the record, three GUIDs for the one component, then the memory of the node and of
        // the master it carries. The instance pointer may still be read, since the record keeps
        // the node alive.
        EXPECT_EQ(record.SizeInBytes(), 32 + 28 * 3 + int(instance->GetMemorySize()) + masterSize);
        ASSERT_TRUE(record.Undo(nullptr));
        EXPECT_EQ(manager.GetMasterUseCount(masterId), 1);
        ASSERT_EQ(instance, manager.FindNodeById(instance->GetId()));
        EXPECT_TRUE(instance->GetMaster());
        // Removed once more so that the record is destroyed while it holds the node and the
        // master.
        ASSERT_TRUE(record.Redo(nullptr));
    }
    // The dropped record deleted what it held without touching the tree's counts.
    EXPECT_EQ(manager.GetMasterCount(), masters - 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(ComponentRecords, PropertySwapsOnlyWhatTheMaskChooses)
{
    cmObjectNode* node = nodes[1];
    // The values chosen by the mask are copied when the record is built, so it must be made before
    // the change it is to undo.
    umComponentPropertyChange record(614, {node}, cmObjectNodeProperties::CopyName);
    EXPECT_EQ(record.SizeInBytes(), 32 + 448);
    node->SetName("renamed");
    // Not covered by the mask, so it has to survive the undo below.
    node->SetCombineMode(cmCombineMode::Subtract);
    int renamed = 0;
    struct Renames : cmModelTreeMonitor {
        explicit Renames(int& n) : count(n) {}
        void OnNodeNameChanged(cmObjectNode*) override { ++count; }
        int& count;
    } monitor(renamed);
    // Attached after the first rename, so the monitor counts just two changes: one from Undo and
    // one from Redo.
    monitor.AttachTree(&manager);
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(node->GetName(), "2");
    EXPECT_EQ(node->GetCombineMode(), cmCombineMode::Subtract);
    // Undo exchanged the kept name with the current one, which is how Redo can bring back
    // "renamed".
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(node->GetName(), "renamed");
    EXPECT_EQ(renamed, 2);
    monitor.DetachTree();

    // A node that is gone fails the step, and the others are left alone.
    node->SetName("kept");
    umComponentPropertyChange both(607, {nodes[0], node}, cmObjectNodeProperties::CopyName);
    nodes[0]->SetName("x");
    manager.RemoveNode(node->GetId()).reset();
    // The surviving node comes first in the list and still keeps "x", so a step that changed nodes
    // one by one until it met the missing one would not pass.
    EXPECT_FALSE(both.Undo(nullptr));
    EXPECT_EQ(nodes[0]->GetName(), "x");
}

TEST_F(ComponentRecords, MaterialsSwapByNameAndAnUnknownOneLeavesTheTexture)
{
    cmInstanceNode* instance = AddInstance("R");
    ASSERT_TRUE(instance);
    const std::filesystem::path folder = testsupport::FreshFolder("materials");
    for (const char* name : {"Oak.bmp", "Pine.bmp"})
        ASSERT_TRUE(WritePicture(folder / name));
    const std::string oak = (folder / "Oak.bmp").string(), pine = (folder / "Pine.bmp").string();
    // The hooks stand in for the material list: name to index, index to picture file, index to
    // name. Only Oak is known, at index 3, and other names give -1.
    testsupport::ScopedSimulationMaterialHooks materials{
        {[](const std::string& name) { return name == "Oak" ? 3 : -1; },
         [oak](int index) { return index == 3 ? oak : std::string(); },
         [](int index) { return index == 3 ? std::string("Oak") : std::string(); },
         {}}};
    ASSERT_TRUE(instance->SetTextureImage(oak, "Oak"));
    umComponentMaterialChange record(1, {instance});
    EXPECT_EQ(record.GetKeptNames(), std::vector<std::string>{"Oak"});
    // 32 for the record, 16 for the one instance and 3 for the letters of "Oak".
    EXPECT_EQ(record.SizeInBytes(), 32 + 16 + 3);
    ASSERT_TRUE(instance->SetTextureImage(pine, "Pine"));
    // The record keeps only the name, so the picture file has to be found again through the hooks:
    // "Oak" gives 3, and 3 gives the path.
    ASSERT_TRUE(record.Undo(nullptr));
    std::string name;
    instance->GetTextureName(name);
    EXPECT_EQ(name, "Oak");
    EXPECT_EQ(instance->GetColourMode(), 2);
    // Pine is no material the list knows: redo leaves Oak in place and keeps it.
    ASSERT_TRUE(record.Redo(nullptr));
    instance->GetTextureName(name);
    EXPECT_EQ(name, "Oak");
    EXPECT_EQ(record.GetKeptNames(), std::vector<std::string>{"Oak"});
    // With no instances the step succeeds, unlike the empty order change in the next test.
    EXPECT_TRUE(umComponentMaterialChange(1, {}).Undo(nullptr));
}

TEST_F(ComponentRecords, OrderChangesAtTheRootAndTheirSize)
{
    std::vector<GUID> before, after;
    for (cmObjectNode* node : nodes)
        before.push_back(node->GetId());
    after.assign(before.rbegin(), before.rend());
    umComponentOrderChange record(1, GUID::Null(), before, after);
    // 48 for each component, which is listed in both the old and the new order: 32 + 240 = 272.
    EXPECT_EQ(record.SizeInBytes(), 32 + 48 * 5);
    // Building this record moves nothing, so Redo comes first and applies the new order.
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(umComponentOrderChange(1, GUID::Null(), {}, {}).Undo(nullptr));
}

TEST_F(ComponentRecords, PasteTakesComponentsAndPreviewsOutAndBack)
{
    std::vector<GUID> previews, ids;
    for (size_t i : {1u, 3u}) {
        previews.push_back(nodes[i]->GetPreviewId());
        ids.push_back(nodes[i]->GetId());
    }
    const size_t objects = drawing.layers.GetObjectCount();
    // Made when the components and previews are already in place, as after a paste, so the first
    // step is Undo. The two lists run in parallel: "2" and "4" with their previews.
    umComponentPaste record(620, previews, ids);
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(drawing.layers.GetObjectCount(), objects - 2);
    EXPECT_EQ(record.SizeInBytes(), 32 + record.GetMover().SizeInBytes());
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(drawing.layers.GetObjectCount(), objects);
    EXPECT_EQ(PreviewOf(nodes[3])->GetComponent(), nodes[3]);

    // With the previews gone the undo fails before any component leaves.
    for (size_t i : {1u, 3u}) {
        kcComponentPreview* preview = PreviewOf(nodes[i]);
        // The link is cleared first, because the destructor of a linked preview would delete the
        // component, which has to stay for the check below.
        preview->ClearComponentId();
        drawing.layers.RemoveObjectById(preview->GetCadObject()->GetId()).reset();
    }
    EXPECT_FALSE(record.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(ComponentRecords, ImportUndoTakesThePreviewAndRedoMakesItUnderItsGuid)
{
    cmObjectNode* node = nodes[4];
    kcCadObject* preview = drawing.layers.FindObjectById(node->GetPreviewId());
    // Undo takes the preview away, so its id is kept here and the pointer is not used after that.
    const GUID previewId = preview->GetId();
    umComponentImport record(1, node, preview);
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_FALSE(drawing.layers.FindObjectById(previewId));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4"}));
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The new preview has the old id, so the id kept in the node still leads to it.
    kcComponentPreview* made = kcGetComponentPreview(drawing.layers.FindObjectById(previewId));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetComponent(), node);
    // The node is back in the tree and the record holds nothing more, so a second redo fails.
    EXPECT_FALSE(record.Redo(nullptr));
}

// Built on null components and without the job fixture, so the sizes are the fixed parts alone and
// neither the constructors nor SizeInBytes may need a component.
TEST(ComponentRecordSizes, FixedParts)
{
    EXPECT_EQ(umEnvelopeDistortComponent(1, nullptr, nullptr, GUID::Null()).SizeInBytes(), 96);
    EXPECT_EQ(umModelEnvelopeEditState(1, nullptr).SizeInBytes(), 32);
    EXPECT_FALSE(umModelEnvelopeEditState(1, nullptr).Undo(nullptr));
    EXPECT_EQ(umComponentCreate(1, nullptr, false).SizeInBytes(), 72);
}
