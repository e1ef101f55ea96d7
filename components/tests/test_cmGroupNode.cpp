#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/services/AppProgress.h"

using nodetest::FlatLeaf;
using nodetest::Leaf;

namespace {

constexpr float N = 9999999.0f;

// The height of a tree at a point with nothing below.
float HeightAt(const cmObjectNode& node, float below, uint32_t* colour = nullptr, bool includedOnly = false,
               bool ignoreVisibility = false)
{
    return node.GetHeight({5, 5}, below, colour, ignoreVisibility, includedOnly, nullptr, 0, 0);
}

cmObjectNode* Add(cmGroupNode& group, std::unique_ptr<cmObjectNode> node)
{
    cmObjectNode* raw = node.get();
    EXPECT_TRUE(group.AddChild(std::move(node)));
    return raw;
}

std::vector<GUID> Ids(const cmGroupNode& group)
{
    std::vector<GUID> ids;
    for (cmGroupNode::Position p = group.GetHeadPosition(); p;)
        ids.push_back(group.GetNext(p)->GetId());
    return ids;
}

class CountingProgress : public utProgressBar {
public:
    bool SetPercentProgress(int percent) override
    {
        percents.push_back(percent);
        return true;
    }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}
    std::vector<int> percents;
};

} // namespace

TEST(cmCombine, ModesOnTheCurrentHeight)
{
    struct Case {
        cmCombineMode mode;
        float current, node, expected;
        bool recolours;
    };
    const Case cases[] = {
        {cmCombineMode::Add, N, 5, 5, true},
        {cmCombineMode::Add, 2, 5, 7, true},
        {cmCombineMode::Subtract, N, 5, -5, true},
        {cmCombineMode::Subtract, 2, 5, -3, true},
        {cmCombineMode::MergeHeighest, N, 5, 5, true},
        {cmCombineMode::MergeHeighest, 3, 3, 3, false}, // ties keep what is below
        {cmCombineMode::MergeHeighest, 6, 5, 6, false},
        {cmCombineMode::MergeLowest, N, 5, 5, true},
        {cmCombineMode::MergeLowest, 6, 5, 5, true},
        {cmCombineMode::MergeLowest, 4, 5, 4, false},
        {cmCombineMode::Multiply, N, 5, N, false},
        {cmCombineMode::Multiply, 2, 5, 10, false},
        {cmCombineMode::Replace, 2, 5, 5, true}, // replaces the height below
        {cmCombineMode::Replace, N, 5, 5, true},
        {static_cast<cmCombineMode>(8), 2, 5, 2, false},
    };
    for (const Case& c : cases) {
        uint32_t colour = 0x111111;
        EXPECT_EQ(Combine(c.current, c.node, c.mode, 1.0f, 0.0f, 0x222222, &colour), c.expected)
            << int(c.mode) << " " << c.current;
        EXPECT_EQ(colour, c.recolours ? 0x222222u : 0x111111u) << int(c.mode) << " " << c.current;
        // A node without height never changes anything.
        uint32_t untouched = 0x111111;
        EXPECT_EQ(Combine(c.current, N, c.mode, 2.0f, 1.0f, 0x222222, &untouched), c.current);
        EXPECT_EQ(untouched, 0x111111u);
    }
    // Scale, then offset, each rounded to float: 0.1 x 3 + 0.7 in single precision.
    const float scaled = 0.1f * 3.0f;
    EXPECT_EQ(Combine(N, 0.1f, cmCombineMode::Add, 3.0f, 0.7f, cmNoColour, nullptr), scaled + 0.7f);
    EXPECT_EQ(Combine(N, 1.0f, cmCombineMode::Add, 2.0f, 0.5f, cmNoColour, nullptr), 2.5f);
    uint32_t kept = 0x111111;
    Combine(N, 1.0f, cmCombineMode::Add, 1.0f, 0.0f, cmNoColour, &kept);
    EXPECT_EQ(kept, 0x111111u); // "no colour" is never stored
}

TEST(cmCombine, TheSelectFormGivesCombinesHeightsAndColours)
{
    // Every pair of awkward heights, below and from the node, for each mode as a constant and one
    // outside the list as a value, through scales and offsets that keep, negate, or land on no
    // height; the colour handed on exactly where Combine hands it on. Heights agree bit for bit,
    // NaN apart.
    const float values[] = {N, 0.0f, -0.0f, 1.5f, -2.25f, 1e-5f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN, 9999998.0f};
    const struct {
        float zScale, zOffset;
    } scales[] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {2.0f, -0.5f}, {0.0f, N}, {1.0f, -0.0f}};
    int differing = 0;
    auto check = [&](auto mode, int modeNumber) {
        for (const auto& s : scales)
            for (const float current : values)
                for (const float node : values) {
                    uint32_t colour = 0x111111;
                    const float general = Combine(current, node, mode, s.zScale, s.zOffset, 0x222222, &colour);
                    bool sets = false;
                    const float select = CombineSelect(current, node, mode, s.zScale, s.zOffset, sets);
                    // A NaN worked out afresh (infinity times 0) may take either sign as the compiler
                    // orders the arithmetic; any two NaNs are the same no-height to every reader.
                    const bool same = std::memcmp(&general, &select, sizeof(float)) == 0 ||
                                      (std::isnan(general) && std::isnan(select));
                    if ((!same || sets != (colour == 0x222222)) && differing++ < 5)
                        ADD_FAILURE() << "mode " << modeNumber << ": " << current << " below, " << node << " x "
                                      << s.zScale << " + " << s.zOffset << ": " << select << (sets ? " set" : "")
                                      << " against " << general << (colour == 0x222222 ? " set" : "");
                }
    };
    WithCombineMode(cmCombineMode::Add, [&](auto m) { check(m, 0); });
    WithCombineMode(cmCombineMode::Subtract, [&](auto m) { check(m, 1); });
    WithCombineMode(cmCombineMode::MergeHeighest, [&](auto m) { check(m, 2); });
    WithCombineMode(cmCombineMode::MergeLowest, [&](auto m) { check(m, 3); });
    WithCombineMode(cmCombineMode::Multiply, [&](auto m) { check(m, 4); });
    WithCombineMode(cmCombineMode::Replace, [&](auto m) { check(m, 5); });
    WithCombineMode(static_cast<cmCombineMode>(8), [&](auto m) { check(m, 8); });
    EXPECT_EQ(differing, 0);
}

TEST(cmGroupNode, AGroupIsASubStackCombinedByItsOwnMode)
{
    // A group in mode Add holding one child over a current height of 10: the child sees no
    // height inside the group, the group adds its result to 10.
    cmGroupNode group;
    Add(group, Leaf(3.0f, cmCombineMode::Add));
    group.UpdateWorldBounds();
    EXPECT_EQ(HeightAt(group, 10.0f), 13.0f);
    group.cmObjectNodeProperties::SetCombineMode(cmCombineMode::MergeHeighest);
    EXPECT_EQ(HeightAt(group, 10.0f), 10.0f);
    group.cmObjectNodeProperties::SetCombineMode(cmCombineMode::Replace);
    EXPECT_EQ(HeightAt(group, 10.0f), 3.0f);

    // Inside the group: 3, then lowered to 1, then 2 added; the group's Z scale applies after.
    cmGroupNode stack;
    Add(stack, Leaf(3.0f));
    Add(stack, Leaf(1.0f, cmCombineMode::MergeLowest));
    Add(stack, Leaf(2.0f, cmCombineMode::Add));
    stack.SetZScale(2.0f);
    stack.UpdateWorldBounds();
    EXPECT_EQ(HeightAt(stack, N), 6.0f);
    // Outside every child's bounds the group gives no height and keeps what is below.
    EXPECT_EQ(stack.GetHeight({50, 50}, 4.0f, nullptr, false, false, nullptr, 0, 0), 4.0f);
}

TEST(cmGroupNode, VisibilityAndIncludedOnly)
{
    cmGroupNode group;
    cmObjectNode* hidden = Add(group, Leaf(7.0f));
    Add(group, Leaf(2.0f));
    group.UpdateWorldBounds();
    hidden->SetVisible(false);
    EXPECT_EQ(HeightAt(group, N), 2.0f);
    EXPECT_EQ(HeightAt(group, N, nullptr, false, true), 7.0f);
    // Included only: children not included are skipped; a node without parent always counts.
    hidden->SetVisible(true);
    hidden->SetIncluded(true);
    EXPECT_EQ(HeightAt(group, N, nullptr, true), 7.0f);
    hidden->SetIncluded(false);
    EXPECT_EQ(HeightAt(group, N, nullptr, true), N);
    group.SetIncluded(true); // passed to every descendant
    EXPECT_TRUE(hidden->IsIncluded());
    EXPECT_EQ(HeightAt(group, N, nullptr, true), 7.0f);
}

TEST(cmGroupNode, TheRootRecordsWhichTopLevelChildSetEachCell)
{
    nodetest::RecordingTree tree;
    cmGroupNode root;
    root.SetTree(&tree);
    root.SetColourMode(3); // as a tree's root: the components' colours
    Add(root, Leaf(2.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {1, 0})));
    Add(root, Leaf(3.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {1, 0})));
    Add(root, Leaf(3.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {2, 0})));
    root.UpdateWorldBounds();
    auto grid = gridtest::MakeGrid(4, 1);
    k3dColourSetterMap owners(4, 1);
    std::vector<uint32_t> colours(4, 0x777777);
    CountingProgress progress;
    root.BeginEvaluation();
    ASSERT_TRUE(root.RenderIntoGrid(grid.get(), colours.data(), &owners, false, &progress));
    root.EndEvaluation();
    EXPECT_EQ(gridtest::Cells(*grid), (std::vector<float>{3.0f, 3.0f, 3.0f, N}));
    EXPECT_EQ(owners.Get(0, 0), 1); // the third child's equal height changes nothing
    EXPECT_EQ(owners.Get(2, 0), 2);
    EXPECT_EQ(owners.Get(3, 0), k3dColourSetterMap::NoOwner);
    EXPECT_EQ(colours[0], 0x0000FFu); // the leaves paint their colour
    EXPECT_EQ(colours[3], 0x777777u);
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 100}));

    // The root continues the grid's heights when it has an owner map, and starts from none
    // without one.
    grid->Reset(5.0f);
    ASSERT_TRUE(root.RenderIntoGrid(grid.get(), nullptr, &owners, false, nullptr));
    EXPECT_EQ(gridtest::Cells(*grid), (std::vector<float>{5.0f, 5.0f, 5.0f, 5.0f}));
    EXPECT_EQ(owners.Get(0, 0), k3dColourSetterMap::NoOwner);
    // Without one, the children's result replaces the grid's height inside the root's bounds.
    grid->Reset(5.0f);
    grid->SetHeight(1, 0, 9.0f);
    ASSERT_TRUE(root.RenderIntoGrid(grid.get(), nullptr, nullptr, false, nullptr));
    EXPECT_EQ(gridtest::Cells(*grid), (std::vector<float>{3.0f, 3.0f, 3.0f, 5.0f}));

    // Refusals and the cases with nothing to do.
    EXPECT_FALSE(root.RenderIntoGrid(nullptr, nullptr, nullptr, false, nullptr));
    EXPECT_FALSE(root.RenderIntoGrid(std::make_unique<cmMeshModel>().get(), nullptr, nullptr, false, nullptr));
    auto far = gridtest::MakeGrid(2, 2);
    far->SetOrigin(100.0f, 100.0f, 0.0f);
    EXPECT_FALSE(root.RenderIntoGrid(far.get(), nullptr, nullptr, false, nullptr));
    cmGroupNode empty;
    EXPECT_TRUE(empty.RenderIntoGrid(far.get(), nullptr, nullptr, false, nullptr));
    root.SetVisible(false);
    EXPECT_TRUE(root.RenderIntoGrid(far.get(), nullptr, nullptr, false, nullptr));
}

TEST(cmGroupNode, RenderingIntoAPictureMatchesRenderingIntoColourWords)
{
    // Heights, colours and owners are the same whether the colours come as words or as the
    // pixels of a picture of the grid's size; a picture of another size keeps its pixels.
    nodetest::RecordingTree tree;
    cmGroupNode root;
    root.SetTree(&tree);
    root.SetColourMode(3);
    Add(root, Leaf(2.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {2, 1})));
    Add(root, Leaf(3.0f, cmCombineMode::Add, geBox2({1, 0}, {3, 2})));
    root.UpdateWorldBounds();
    auto words = gridtest::MakeGrid(5, 3);
    auto pictured = gridtest::MakeGrid(5, 3);
    k3dColourSetterMap wordOwners(5, 3), pictureOwners(5, 3);
    std::vector<uint32_t> colours(15);
    k3dTextureImage picture(5, 3);
    for (int i = 0; i < 15; ++i) {
        colours[i] = 0x010101u * uint32_t(i + 1);
        picture.SetPixel(i % 5, i / 5, colours[i]);
    }
    root.BeginEvaluation();
    ASSERT_TRUE(root.RenderIntoGrid(words.get(), colours.data(), &wordOwners, false, nullptr));
    ASSERT_TRUE(root.RenderIntoGrid(pictured.get(), picture, &pictureOwners, false, nullptr));
    EXPECT_EQ(gridtest::Cells(*pictured), gridtest::Cells(*words));
    int painted = 0;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(picture.GetPixel(i % 5, i / 5), colours[i]) << i;
        EXPECT_EQ(pictureOwners.Get(i % 5, i / 5), wordOwners.Get(i % 5, i / 5)) << i;
        painted += colours[i] == 0x0000FFu;
    }
    EXPECT_GT(painted, 0);

    k3dTextureImage other(4, 3);
    other.SetPixel(1, 1, 0x123456u);
    auto plain = gridtest::MakeGrid(5, 3);
    ASSERT_TRUE(root.RenderIntoGrid(plain.get(), other, nullptr, false, nullptr));
    root.EndEvaluation();
    EXPECT_EQ(other.GetPixel(1, 1), 0x123456u);
    EXPECT_NE(gridtest::Cells(*plain), gridtest::Cells(*gridtest::MakeGrid(5, 3)));
}

TEST(cmGroupNode, ColourModesOfAGroup)
{
    cmGroupNode group;
    Add(group, Leaf(2.0f));
    group.UpdateWorldBounds();
    group.SetColour(0x00AA00);
    uint32_t colour = 0x123456;
    group.SetColourMode(0); // keeps the colour the cell has
    HeightAt(group, N, &colour);
    EXPECT_EQ(colour, 0x123456u);
    group.SetColourMode(1);
    HeightAt(group, N, &colour);
    EXPECT_EQ(colour, 0x00AA00u);
    group.SetColourMode(3); // the children's
    HeightAt(group, N, &colour);
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_FALSE(group.SetColourMode(2)); // the leaf has no texture image
    EXPECT_EQ(group.GetColourMode(), 0);
    EXPECT_FALSE(group.CanTakeTexture());
    EXPECT_FALSE(cmGroupNode().HasTextureImage());
}

TEST(cmGroupNode, ChildListOperations)
{
    cmGroupNode group;
    cmObjectNode* a = Add(group, Leaf(1.0f));
    cmObjectNode* b = Add(group, Leaf(2.0f));
    auto c = Leaf(3.0f);
    cmObjectNode* cRaw = c.get();
    ASSERT_TRUE(group.InsertChildAfter(std::move(c), a->GetId()));
    EXPECT_EQ(Ids(group), (std::vector<GUID>{a->GetId(), cRaw->GetId(), b->GetId()}));
    auto d = Leaf(4.0f);
    cmObjectNode* dRaw = d.get();
    EXPECT_FALSE(group.InsertChildBefore(std::move(d), GUID::Create())); // no such sibling: at the tail
    EXPECT_EQ(group.GetAt(group.GetTailPosition()), dRaw);
    auto e = Leaf(5.0f);
    cmObjectNode* eRaw = e.get();
    ASSERT_TRUE(group.InsertChildBefore(std::move(e), GUID::Null()));
    EXPECT_EQ(group.GetHead(), eRaw);

    // A node that already has a parent is refused and stays with the caller.
    cmGroupNode other;
    auto taken = group.RemoveChildById(b->GetId(), false);
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(b->GetParent(), &group); // the link is left as it was
    EXPECT_FALSE(other.AddChild(std::move(taken)));
    ASSERT_NE(taken, nullptr);
    taken->SetParent(nullptr);
    EXPECT_TRUE(other.AddChild(std::move(taken), false));
    EXPECT_FALSE(group.AddChild(nullptr));

    GUID out;
    EXPECT_TRUE(group.GetPrevSiblingId(a->GetId(), out));
    EXPECT_EQ(out, eRaw->GetId());
    EXPECT_TRUE(group.GetPrevSiblingId(eRaw->GetId(), out));
    EXPECT_TRUE(out.IsNull());
    EXPECT_TRUE(group.GetNextSiblingId(a->GetId(), out));
    EXPECT_EQ(out, cRaw->GetId());
    EXPECT_FALSE(group.GetNextSiblingId(b->GetId(), out));

    // Reorder only with exactly the children's ids.
    const std::vector<GUID> before = Ids(group);
    std::vector<GUID> reversed(before.rbegin(), before.rend());
    std::vector<GUID> missing(reversed.begin(), reversed.end() - 1);
    std::vector<GUID> extra = reversed;
    extra.push_back(GUID::Create());
    std::vector<GUID> twice = reversed;
    twice[0] = twice[1];
    for (const auto& bad : {missing, extra, twice}) {
        EXPECT_FALSE(group.ReorderChildren(bad));
        EXPECT_EQ(Ids(group), before);
    }
    ASSERT_TRUE(group.ReorderChildren(reversed));
    EXPECT_EQ(Ids(group), reversed);
    cmGroupNode::Position p = group.GetTailPosition();
    EXPECT_EQ(group.GetPrev(p), group.GetAt(group.GetTailPosition()));
    EXPECT_EQ(group.GetAt(0), nullptr);
}

TEST(cmGroupNode, SearchSelectionAndDeletion)
{
    nodetest::FlatLeaf::Alive() = 0;
    cmGroupNode root;
    auto innerOwned = std::make_unique<cmGroupNode>();
    cmGroupNode* inner = innerOwned.get();
    cmObjectNode* deep = Add(*inner, Leaf(1.0f));
    Add(*inner, Leaf(1.0f));
    Add(root, std::move(innerOwned));
    cmObjectNode* top = Add(root, Leaf(2.0f));
    EXPECT_EQ(root.FindNode(deep->GetId(), true), deep);
    EXPECT_EQ(root.FindNode(deep->GetId(), false), nullptr);
    EXPECT_EQ(root.FindNode(top->GetId(), false), top);

    deep->SetSelected(true);
    EXPECT_EQ(root.CountSelected(true), 0); // inside a group that is not selected
    inner->SetSelected(true);
    EXPECT_EQ(root.CountSelected(true), 2);
    EXPECT_EQ(root.CountSelected(false), 1);
    top->SetSelected(true);
    std::vector<cmObjectNode*> selected;
    root.GetSelectedNodes(selected, true);
    EXPECT_EQ(selected, (std::vector<cmObjectNode*>{inner, deep, top}));
    std::vector<GUID> ids;
    root.GetSelectedIds(ids, false);
    EXPECT_EQ(ids, (std::vector<GUID>{inner->GetId(), top->GetId()}));

    EXPECT_EQ(nodetest::FlatLeaf::Alive(), 3);
    auto removed = root.RemoveChildById(deep->GetId(), true);
    EXPECT_EQ(removed.get(), deep);
    EXPECT_EQ(inner->GetCount(), 1u);
    removed.reset();
    EXPECT_EQ(root.RemoveChildById(GUID::Create(), true), nullptr);
    EXPECT_EQ(root.DeleteChildrenUsingMaster(GUID::Create(), true), 0);
    // Deleting a group deletes its whole subtree.
    auto group = root.RemoveChildById(inner->GetId(), false);
    group.reset();
    EXPECT_EQ(nodetest::FlatLeaf::Alive(), 1);
    root.DeleteAllChildren();
    EXPECT_EQ(nodetest::FlatLeaf::Alive(), 0);
    EXPECT_TRUE(root.IsEmpty());
}

TEST(cmGroupNode, BoundsCloneAndMemory)
{
    cmGroupNode group;
    Add(group, Leaf(1.0f, cmCombineMode::Add, geBox2({0, 0}, {2, 1})));
    Add(group, Leaf(1.0f, cmCombineMode::Add, geBox2({-1, 3}, {0, 4})));
    group.SetTransform(geMatrix3::translation({10, 20}), true);
    EXPECT_EQ(group.GetLocalBounds(), geBox2({-1, 0}, {2, 4}));
    EXPECT_EQ(group.GetWorldBounds(), geBox2({9, 20}, {12, 24}));
    EXPECT_EQ(group.GetMemorySize(), 480 + 2 * 448);

    auto copy = group.Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<cmGroupNode*>(copy.get());
    EXPECT_NE(clone->GetId(), group.GetId());
    EXPECT_EQ(clone->GetCount(), 2u);
    EXPECT_EQ(clone->GetHead()->GetParent(), clone);
    EXPECT_EQ(clone->GetLocalToWorld(), group.GetLocalToWorld());
    EXPECT_EQ(clone->GetCombineMode(), cmCombineMode::Add);
}

TEST(cmGroupNode, ArchiveKeepsTheTreeAndItsOrder)
{
    cmGroupNode root("root");
    auto inner = std::make_unique<cmGroupNode>("inner");
    auto leafA = std::make_unique<cmGroupNode>("a");
    auto leafB = std::make_unique<cmGroupNode>("b");
    inner->AddChild(std::move(leafA));
    inner->AddChild(std::move(leafB));
    root.AddChild(std::move(inner));
    root.SetColourMode(3);

    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&root);
    }
    MemoryArchiveStream in(stream.Bytes());
    Archive ar(in, Archive::Load);
    std::unique_ptr<cmGroupNode> back(ar.ReadObjectAs<cmGroupNode>());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "root");
    EXPECT_EQ(back->GetColourMode(), 3);
    ASSERT_EQ(back->GetCount(), 1u);
    auto* readInner = dynamic_cast<cmGroupNode*>(back->GetHead());
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(readInner->GetParent(), back.get());
    EXPECT_EQ(readInner->GetParentId(), back->GetId());
    ASSERT_EQ(readInner->GetCount(), 2u);
    EXPECT_EQ(readInner->GetAt(1)->GetName(), "a");
    EXPECT_EQ(readInner->GetAt(2)->GetName(), "b");
    EXPECT_EQ(readInner->GetAt(2)->GetParent(), readInner);

    // A group record cut anywhere fails without a crash or a leak.
    const std::vector<uint8_t>& bytes = stream.Bytes();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        MemoryArchiveStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        Archive cutAr(cut, Archive::Load);
        EXPECT_ANY_THROW(delete cutAr.ReadObjectAs<cmGroupNode>()) << n;
    }

    // A single node written with its parent still attached is refused.
    MemoryArchiveStream alone;
    {
        Archive out(alone, Archive::Store);
        out.WriteObject(readInner->GetAt(1));
    }
    MemoryArchiveStream aloneIn(alone.Bytes());
    Archive aloneAr(aloneIn, Archive::Load);
    EXPECT_THROW(aloneAr.ReadObject(), SerializeError);
}

TEST(cmGroupNode, NewerGroupRecordsAreRefused)
{
    cmGroupNode group;
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        group.Serialize(ar);
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    // The group's version follows the property block: 9 bytes before the end (version, count 0,
    // texture flag).
    ASSERT_GT(bytes.size(), 9u);
    bytes.at(bytes.size() - 9) = 4;
    MemoryArchiveStream in(bytes);
    Archive ar(in, Archive::Load);
    cmGroupNode back;
    try {
        back.Serialize(ar);
        FAIL() << "read a newer version";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "cmGroupNode::Serialize - wrong version");
    }
}
