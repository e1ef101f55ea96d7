/*
 * Checks nodes that place a shared height grid: cmInstanceNode, which shows a master held by the
 * tree, cmModelNode, the master itself, and cmDistortedInstanceNode, which bends the master into
 * an envelope. Most tests build a cmModelTree, add a master, add an instance that names the master
 * by id, and then ask for heights, bounds, colours or use counts. The archive tests need no tree
 * around the node: Record writes one node to bytes and ReadRecord builds a new node from them. Raw
 * node pointers in the tests belong to the tree, so they are good only while the node is still in
 * it or its removed owner is kept.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/cmDistortedInstanceNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/k3dTextureImage.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "components/tests/PictureFixtures.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "testsupport/TestEnvironment.h"

using modeltest::AddInstance;
using modeltest::AddMaster;
using modeltest::TreeHeightAt;
using picturetest::WritePicture;

namespace {

// Stands for no height, both as the value passed in from below and as the answer where nothing
// covers a point. Tests compare it with EXPECT_EQ, since it must come through unchanged and not
// merely close.
constexpr float N = 9999999.0f;
// A placed node's XY scale is measured along a unit diagonal of 0.7071, so heights scaled by it
// are 1e-5 short.
constexpr float Close = 1e-4f;

// The record of a node written on its own, as Serialize writes it.
std::vector<uint8_t> Record(cmObjectNode& node)
{
    MemoryArchiveStream stream;
    Archive out(stream, Archive::Store);
    node.Serialize(out);
    return stream.Bytes();
}

// The node is made by its default constructor and filled by the same Serialize that wrote it, with
// the archive in Load mode. A SerializeError leaves this function uncaught, which the version test
// relies on.
template <class T> std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive in(stream, Archive::Load);
    auto node = std::make_unique<T>();
    node->Serialize(in);
    return node;
}

} // namespace

// The master combines into an empty stack with its own mode and offset; the instance then
// combines that result with what lies below by its own.
TEST(cmInstanceNode, EvaluatesItsMasterFromNoHeightThenCombinesByItsOwnMode)
{
    struct Case {
        const char* what;
        cmCombineMode masterMode;
        float masterOffset;
        cmCombineMode instanceMode;
        float instanceOffset;
        float below;
        float expected;
    };
    // The master's height is 3 throughout. In the third case Subtract turns it into -3 over
    // nothing, and Add on ground 1 gives 1 - 3 = -2. In the fourth the master yields no height, so
    // the ground of 1 stays. In the last the offsets 1 and 2 give 3 + 1 + 2 = 6.
    const Case cases[] = {
        {"plain copy", cmCombineMode::MergeHeighest, 0, cmCombineMode::MergeHeighest, 0, N, 3},
        {"Subtract master is negated first", cmCombineMode::Subtract, 0, cmCombineMode::MergeHeighest, 0, N, -3},
        {"negated master added to ground", cmCombineMode::Subtract, 0, cmCombineMode::Add, 0, 1, -2},
        {"Multiply master shows nothing", cmCombineMode::Multiply, 0, cmCombineMode::Add, 0, 1, 1},
        {"both Z offsets add", cmCombineMode::MergeHeighest, 1, cmCombineMode::MergeHeighest, 2, N, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cmModelTree tree;
        const GUID masterId = AddMaster(tree, 3.0f, 10, 10, c.masterMode);
        tree.GetMaster(masterId)->SetZOffset(c.masterOffset);
        cmInstanceNode* instance = AddInstance(tree, masterId);
        // The qualified name calls the base class's setter directly, without virtual dispatch, so
        // the mode goes on the instance alone and the master keeps the mode of the case.
        instance->cmObjectNode::SetCombineMode(c.instanceMode);
        instance->SetZOffset(c.instanceOffset);
        tree.GetRoot().UpdateWorldBounds();
        // The node is asked directly, not through TreeHeightAt, because each case needs its own
        // height below. The world bounds are brought up to date first, and the query stays between
        // BeginEvaluation and EndEvaluation.
        tree.GetRoot().BeginEvaluation();
        EXPECT_NEAR(instance->GetHeight({5, 5}, c.below, nullptr, false, false, nullptr, 0, 0), c.expected, Close);
        tree.GetRoot().EndEvaluation();
    }
}

TEST(cmInstanceNode, OnlyTheInstancesPlacementCounts)
{
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* instance = AddInstance(tree, masterId);
    // Twice the size would take the 10 x 10 master out to 20, so (15, 15) tells whether this
    // placement leaks into the instance, while (9, 9) lies inside either way.
    tree.GetMaster(masterId)->SetTransform(geMatrix3::scaling({2, 2}), false);
    EXPECT_NEAR(TreeHeightAt(tree, {9, 9}), 3.0f, Close);
    EXPECT_EQ(TreeHeightAt(tree, {15, 15}), N) << "the master's own scale must not widen the instance";

    // Scaled by its own placement the instance covers twice the area, its heights scaled too.
    instance->SetTransform(geMatrix3::scaling({2, 2}), true);
    // 3 times the scale of 2 gives 6, and the small error of the measured scale doubles with it,
    // hence the doubled tolerance.
    EXPECT_NEAR(TreeHeightAt(tree, {15, 15}), 6.0f, 2 * Close);
    EXPECT_EQ(instance->GetWorldBounds().max.x, 20.0);
}

TEST(cmInstanceNode, WithoutAMasterItContributesNothingAndHasNoBounds)
{
    cmModelTree tree;
    // The id belongs to no master, yet the tree accepts the node. Each query must then cope with a
    // null master instead of relying on one being there.
    cmInstanceNode* orphan = AddInstance(tree, GUID::Create());
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->GetMaster(), nullptr);
    EXPECT_TRUE(orphan->GetWorldBounds().isUnset());
    EXPECT_EQ(orphan->GetMeshModel(), nullptr);
    EXPECT_EQ(TreeHeightAt(tree, {5, 5}), N);
}

TEST(cmInstanceNode, InstancesTakeAndGiveBackUsesOfTheirMaster)
{
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f);
    cmInstanceNode* first = AddInstance(tree, masterId);
    EXPECT_EQ(tree.GetMasterUseCount(masterId), 1);
    // A clone counts as a use as soon as it exists, before any tree holds it. Adding it to the
    // tree takes no second one: the count is 2 here and falls to 1 once the first instance is
    // gone.
    std::unique_ptr<cmObjectNode> clone = first->Clone();
    EXPECT_EQ(tree.GetMasterUseCount(masterId), 2);
    ASSERT_TRUE(tree.AddNode(std::move(clone), true, GUID::Null()));

    // RemoveNode hands over ownership, and reset destroys the node at once, so the count is read
    // when the instance no longer exists.
    tree.RemoveNode(first->GetId()).reset();
    EXPECT_EQ(tree.GetMasterUseCount(masterId), 1);
    EXPECT_EQ(tree.DeleteNodesUsingMaster(masterId), 1);
    EXPECT_EQ(tree.GetMaster(masterId), nullptr) << "the last instance deleted purges its master";
    // -999 is the answer for an id the tree has no master for, which keeps it apart from 0, a
    // master that nobody uses.
    EXPECT_EQ(tree.GetMasterUseCount(masterId), -999);
}

TEST(cmModelNode, TextureColoursTheCellsAndASecondSetOfTheSameFileLoadsNothing)
{
    // 2 x 2 pixels over a 2 x 2 grid: one pixel a cell.
    const std::string file = WritePicture("wood.png", 2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x123456});
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 3.0f, 2, 2);
    cmObjectNode* master = tree.GetMaster(masterId);
    cmInstanceNode* instance = AddInstance(tree, masterId);
    EXPECT_FALSE(instance->IsTextured());
    ASSERT_TRUE(instance->SetTextureImage(file, "Wood"));
    ASSERT_TRUE(instance->SetColourMode(2));
    EXPECT_TRUE(instance->IsTextured());
    EXPECT_EQ(master->GetColourMode(), 2) << "the master takes the instance's colour mode";

    uint32_t colour = cmNoColour;
    EXPECT_NEAR(TreeHeightAt(tree, {1.5, 0.5}, &colour), 3.0f, Close);
    EXPECT_EQ(colour, 0x00FF00u);
    // Reset before the next query, so that a colour left over from the last one cannot pass for an
    // answer.
    colour = cmNoColour;
    TreeHeightAt(tree, {0.5, 1.5}, &colour);
    EXPECT_EQ(colour, 0xFF0000u);

    // The same file in other letters: no such file exists, so only a reload could fail.
    std::string upper = file;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(master->SetTextureImage(upper, "Wood"));
    std::string name;
    // The name was set through the master and is read through the instance, so both must look at
    // one texture.
    instance->GetTextureName(name);
    EXPECT_EQ(name, "Wood");

    // A load that fails does not keep the former picture: the texture is dropped and the colour
    // mode falls back to 0.
    EXPECT_FALSE(master->SetTextureImage(file + ".missing", "None"));
    EXPECT_FALSE(master->HasTextureImage());
    EXPECT_EQ(master->GetColourMode(), 0);
}

TEST(cmModelNode, ArchiveKeepsTheGridAndTheTexture)
{
    const std::string file = WritePicture("stone.png", 1, 1, {0x336699});
    cmModelNode node(gridtest::MakeRandomGrid(7, 5, 11), cmCombineMode::Subtract, "rock");
    ASSERT_TRUE(node.SetTextureImage(file, "Stone"));
    const auto read = ReadRecord<cmModelNode>(Record(node));
    EXPECT_EQ(read->GetCombineMode(), cmCombineMode::Subtract);
    ASSERT_NE(read->GetMeshModel(), nullptr);
    EXPECT_EQ(gridtest::Cells(*read->GetMeshModel()), gridtest::Cells(*node.GetMeshModel()));
    ASSERT_NE(read->GetTextureImage(), nullptr);
    EXPECT_EQ(read->GetTextureImage()->GetPixel(0, 0), 0x336699u);
    // The test sets no colour mode, so the image alone must be enough for the node read back to
    // count as textured.
    EXPECT_TRUE(read->IsTextured());

    // CloneModel copies the heights under a new id but leaves the texture behind, unlike the
    // archive, which keeps it.
    const std::unique_ptr<cmModelNode> copy = node.CloneModel();
    EXPECT_NE(copy->GetId(), node.GetId());
    EXPECT_EQ(gridtest::Cells(*copy->GetMeshModel()), gridtest::Cells(*node.GetMeshModel()));
    EXPECT_FALSE(copy->HasTextureImage());
}

TEST(cmInstanceNode, ArchiveVersions)
{
    cmInstanceNode node;
    const GUID masterId = GUID::Create();
    node.SetMasterId(masterId);
    std::vector<uint8_t> bytes = Record(node);
    // The record ends with version, master id, old XY scale and old texture flag.
    const size_t tail = bytes.size() - 25;
    // Works on a copy of the record, so each case starts from the bytes as written and patches do
    // not add up.
    auto patch = [&](int32_t version, float scale, uint8_t texture) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[tail], &version, 4);
        std::memcpy(&b[tail + 20], &scale, 4);
        b[tail + 24] = texture;
        return b;
    };
    EXPECT_EQ(ReadRecord<cmInstanceNode>(bytes)->GetMasterId(), masterId);
    // ADD_FAILURE does not leave the test, so the second version is still tried when the first is
    // wrongly read.
    for (int32_t version : {1, 6}) {
        try {
            ReadRecord<cmInstanceNode>(patch(version, 1.0f, 0));
            ADD_FAILURE() << "version " << version << " was read";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "cmInstanceNode::Serialize - wrong version");
        }
    }
    // In version 3 both old fields still count: the scale of 0.5 becomes the node's XY scale, and
    // a set texture flag becomes colour mode 2.
    const auto v3 = ReadRecord<cmInstanceNode>(patch(3, 0.5f, 1));
    EXPECT_FLOAT_EQ(v3->GetXYScale(), 0.5f);
    EXPECT_EQ(v3->GetColourMode(), 2);
    const auto v4 = ReadRecord<cmInstanceNode>(patch(4, 0.5f, 0));
    EXPECT_FLOAT_EQ(v4->GetXYScale(), 1.0f) << "from version 4 the old scale is ignored";
}

// -- Distorted instances.

namespace {

// A master in Add mode with its own colour and Z scale, an instance of it in MergeHeighest, and a
// distorted instance made from that instance at cell size 0.1, placed after it at the root.
struct DistortedFixture {
    cmModelTree tree;
    GUID masterId;
    // The tree owns this node and the next one. The pointers are kept so that tests can reach both
    // without looking them up.
    cmInstanceNode* source = nullptr;
    cmDistortedInstanceNode* node = nullptr;
    bool madeOutsideAGroup = false;

    // Without an argument the master is flat: 10 columns by 5 rows, 50 cells of height 3.
    explicit DistortedFixture(std::unique_ptr<cmMeshModel> grid = gridtest::MakeGrid(10, 5, std::vector<float>(50, 3)))
    {
        auto master = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::Add, "master");
        // The id has to be read before the master is moved into the tree, because the local
        // pointer is empty afterwards.
        masterId = master->GetId();
        master->SetColour(0x00AA00);
        master->SetZScale(2.0f);
        tree.AddMasterModel(std::move(master));
        source = AddInstance(tree, masterId);
        // Only the source's own mode may change. Through the base setter the master stays in Add,
        // and the clone test depends on the two being different.
        source->cmObjectNode::SetCombineMode(cmCombineMode::MergeHeighest);
        source->SetZScale(1.0f);
        std::unique_ptr<cmDistortedInstanceNode> made = cmDistortedInstanceNode::CreateFrom(source, 0.1);
        node = made.get();
        // Must be noted before AddNode, which gives the node its parent. The raw pointer above is
        // likewise taken before ownership moves away.
        madeOutsideAGroup = made->GetParent() == nullptr;
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(tree.AddNode(std::move(made), true, GUID::Null()));
    }
    // Asks the distorted node alone, with nothing below, so the source that lies under it at the
    // root cannot supply the height.
    float HeightAt(double x, double y) const
    {
        return node->GetHeight({x, y}, N, nullptr, false, false, nullptr, 0, 0);
    }
};

// An envelope with the plain shape of the box, which moves and scales the grid but does not bend
// it.
kdEnvelopeDistorter Rectangle(double x0, double y0, double x1, double y1)
{
    return kdEnvelopeDistorter(geBox2({x0, y0}, {x1, y1}), kdEnvelopeDistorter::DefaultSteps);
}

} // namespace

TEST(cmDistortedInstanceNode, CreatedOnTheSourcesBoundsItShowsTheSourceAndTakesAUse)
{
    DistortedFixture f;
    ASSERT_FALSE(f.node->IsInvalid());
    EXPECT_TRUE(f.madeOutsideAGroup);
    EXPECT_NE(f.node->GetId(), f.source->GetId());
    EXPECT_EQ(f.node->GetCombineMode(), cmCombineMode::MergeHeighest) << "properties come from the source";
    // One use for the source and one for the distorted node, which holds the master itself and
    // does not borrow the source's use.
    EXPECT_EQ(f.tree.GetMasterUseCount(f.masterId), 2);
    // The 10 x 5 source widened by two cells of 0.1 on every side.
    const geBox2 bounds = f.node->GetDistorter()->GetEnvelopeBounds();
    EXPECT_NEAR(bounds.min.x, -0.2, 1e-9);
    EXPECT_NEAR(bounds.max.y, 5.2, 1e-9);
    const cmMeshModel* grid = f.node->GetDistortedGrid();
    ASSERT_NE(grid, nullptr);
    // The envelope is 10 + 0.4 wide and 5 + 0.4 high, and divided by the cell size of 0.1 that
    // makes 104 columns and 54 rows.
    EXPECT_EQ(grid->GetColumns(), 104);
    EXPECT_EQ(grid->GetRows(), 54);
    // The master's samples span 0 to 9 by 0 to 4; the undistorted envelope keeps their heights.
    EXPECT_NEAR(f.HeightAt(4.5, 2), 3.0f, Close);
    // x = 9.7 is inside the envelope, which reaches 10.2, but past the master's last sample at 9,
    // so there is nothing to show.
    EXPECT_EQ(f.HeightAt(9.7, 2), N);
}

TEST(cmDistortedInstanceNode, GridFollowsTheEnvelopeAndHeightsItsScale)
{
    DistortedFixture f;
    const kdEnvelopeDistorter envelope = Rectangle(0, 0, 10, 5);
    ASSERT_TRUE(f.node->SetEnvelope(&envelope));
    ASSERT_NE(f.node->GetDistortedGrid(), nullptr);
    // This envelope has no margin, so the grid is 10 / 0.1 = 100 by 5 / 0.1 = 50 cells.
    EXPECT_EQ(f.node->GetDistortedGrid()->GetColumns(), 100);
    EXPECT_EQ(f.node->GetDistortedGrid()->GetRows(), 50);
    EXPECT_TRUE(f.node->SetEnvelope(&envelope)) << "the same envelope again";

    // The first envelope (the source's bounds with the margin) twice as large on both axes:
    // heights follow the average linear scale.
    const kdEnvelopeDistorter doubled = Rectangle(-0.4, -0.4, 20.4, 10.4);
    ASSERT_TRUE(f.node->SetEnvelope(&doubled));
    // The point (10, 5) comes from (5, 2.5) in the first envelope, as (10 + 0.4) / 2 - 0.2 = 5 and
    // (5 + 0.4) / 2 - 0.2 = 2.5. That is well inside the samples, so the height is 3 x 2 = 6.
    const float h = f.HeightAt(10, 5);
    EXPECT_NEAR(h, 6.0f, 1e-3);
    EXPECT_EQ(f.node->GetWorldBounds().max.x, 20.4);

    f.node->Transform(geMatrix3::translation({100, 0}), false);
    // The envelope now runs from 99.6 to 120.4 in x, so the old place is empty and the same height
    // is found 100 further on.
    EXPECT_EQ(f.HeightAt(10, 5), N);
    EXPECT_NEAR(f.HeightAt(110, 5), h, 1e-4);
}

TEST(cmDistortedInstanceNode, HiddenItContributesNothingEvenIgnoringVisibility)
{
    DistortedFixture f;
    f.node->SetVisible(false);
    // The height from below, 1, must come back untouched although the fourth argument asks to
    // ignore visibility.
    EXPECT_EQ(f.node->GetHeight({4.5, 2}, 1.0f, nullptr, true, false, nullptr, 0, 0), 1.0f);
}

TEST(cmDistortedInstanceNode, CloneTakesTheMastersPropertiesNotItsOwn)
{
    DistortedFixture f;
    // Gives the node a colour unlike the master's, so the colour of the clone shows which of the
    // two it was taken from.
    f.node->SetColour(0x0000FF);
    const std::unique_ptr<cmObjectNode> clone = f.node->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetCombineMode(), cmCombineMode::Add);
    EXPECT_EQ(clone->GetZScale(), 2.0f);
    EXPECT_EQ(clone->GetColour(), 0x00AA00u);
    // The source, the distorted node and the clone each hold one use.
    EXPECT_EQ(f.tree.GetMasterUseCount(f.masterId), 3);
    const auto* copy = dynamic_cast<const cmDistortedInstanceNode*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gridtest::Cells(*copy->GetDistortedGrid()), gridtest::Cells(*f.node->GetDistortedGrid()));

    EXPECT_EQ(cmDistortedInstanceNode().Clone(), nullptr) << "an invalid node has no clone";
}

// A master of 2 x 2 samples is one quad; its triangles are (c1, c2, c3) and (c1, c3, c4).
TEST(cmDistortedInstanceNode, AQuadWithOneCornerMissingRendersAtMostOneTriangle)
{
    struct Case {
        const char* what;
        std::vector<float> cells; // c1 (0,0), c2 (1,0), c4 (0,1), c3 (1,1)
        bool lowerRight, upperLeft;
    };
    // Both triangles share the diagonal from c1 to c3, so losing either of these corners removes
    // the whole quad. c2 belongs only to the lower right triangle and c4 only to the upper left
    // one, so losing one of them leaves the other triangle.
    const Case cases[] = {
        {"whole quad", {2, 2, 2, 2}, true, true},   {"c2 missing", {2, N, 2, 2}, false, true},
        {"c4 missing", {2, 2, N, 2}, true, false},  {"c3 missing", {2, 2, 2, N}, false, false},
        {"c1 missing", {N, 2, 2, 2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DistortedFixture f(gridtest::MakeGrid(2, 2, c.cells));
        const kdEnvelopeDistorter envelope = Rectangle(-0.2, -0.2, 2.2, 2.2);
        // The master's unit frame on the same box, so the quad keeps its place.
        ASSERT_TRUE(f.node->SetEnvelope(&envelope));
        // (0.8, 0.2) lies below the diagonal from c1 to c3 and (0.2, 0.8) above it, so each point
        // tests one triangle.
        EXPECT_EQ(f.HeightAt(0.8, 0.2) != N, c.lowerRight);
        EXPECT_EQ(f.HeightAt(0.2, 0.8) != N, c.upperLeft);
    }
}

TEST(cmDistortedInstanceNode, ArchiveKeepsTheEnvelopeAndTheGrid)
{
    DistortedFixture f;
    // Written on its own, outside the tree.
    std::unique_ptr<cmObjectNode> taken = f.tree.RemoveNode(f.node->GetId());
    taken->SetParent(nullptr);
    const auto read = ReadRecord<cmDistortedInstanceNode>(Record(*f.node));
    ASSERT_FALSE(read->IsInvalid());
    EXPECT_EQ(read->GetMasterId(), f.masterId);
    EXPECT_EQ(read->GetCellSize(), 0.1);
    ASSERT_NE(read->GetDistortedGrid(), nullptr);
    EXPECT_EQ(gridtest::Cells(*read->GetDistortedGrid()), gridtest::Cells(*f.node->GetDistortedGrid()));
    double cell;
    geMatrix3 a, b;
    // The cell size was compared above, so cell only receives the value here. The matrices must
    // match exactly, because the archive may not round them.
    f.node->GetDistortionData(cell, a);
    read->GetDistortionData(cell, b);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
    }
}

TEST(cmDistortedInstanceNode, MarginRoundsTheBoxToWholeCells)
{
    geBox2 box({1, 1}, {2.04, 1.5});
    cmDistortedInstanceNode::AddMargin(box, 2, 0.1);
    EXPECT_NEAR(box.min.x, 0.8, 1e-12);
    // The width of 1.04 is 10.4 cells and becomes 10, the height of 0.5 is 5 cells, and a margin
    // of 2 on both sides adds 4 to each. The lower corner moves out by 2 x 0.1, from 1 to 0.8.
    EXPECT_NEAR(box.width(), 0.1 * (4 + 10), 1e-12);
    EXPECT_NEAR(box.height(), 0.1 * (4 + 5), 1e-12);
    geBox2 unchanged({1, 1}, {2, 2});
    // With a margin of zero cells the box stays as it was.
    cmDistortedInstanceNode::AddMargin(unchanged, 0, 0.1);
    EXPECT_EQ(unchanged.max.x, 2.0);
}
