/*
 * Checks how a node keeps its name, scale, tilt and fade planes, colour mode and copies, how its
 * changes reach the tree above it, and how it survives being written and read back. Store and Read
 * pass a node through an in-memory archive, while OldNodeBytes writes earlier record layouts by
 * hand for the same Read to load. Parents own their children here, so tests keep raw pointers to
 * nodes they have handed over. The tests share no nodes; only the message list used by the depth
 * test lives outside them, and that test clears it before counting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmObjectNode.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/ge/geArchive.h"
#include "foundation/params/utParameterList.h"
#include "foundation/tagged/tfNodeProperties.h"
#include "foundation/tagged/tfStreamIO.h"
#include "testsupport/TestEnvironment.h"

using nodetest::Leaf;
using nodetest::RecordingTree;

namespace {

// The height that marks a hole. It is below 2^24, so a float holds it exactly and it can be
// compared with EXPECT_EQ.
constexpr float N = 9999999.0f;

// Writes through WriteObject, so the bytes begin with the class tag and not with the version word.
// Offsets into the result must allow for that.
std::vector<uint8_t> Store(const SerialObject& object)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar.WriteObject(&object);
    return stream.Bytes();
}

// The caller owns the object that was read. A SerializeError from the archive passes through,
// which the version checks rely on.
template <class T> std::unique_ptr<T> Read(std::vector<uint8_t> bytes)
{
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    return std::unique_ptr<T>(ar.ReadObjectAs<T>());
}

// A node record of an older version, written field by field as each version had it.
struct OldRecord {
    // Tests fill this by position, as in {9, 0x1, false, 0.0, &list}, so the order of the fields
    // matters. Fields that are left out keep the defaults below.
    int32_t version;
    uint32_t colour = 0x123456;
    bool tilt = false;
    double tiltAngle = 0.0;
    // Borrowed: the list must outlive the call to OldNodeBytes. Null writes a null object in its
    // place.
    const utParameterList* parameters = nullptr;
};

// Builds the record cumulatively: a version gets the fields of all versions before it plus its
// own. Nothing is added after version 8, so a version 9 record differs from version 8 only in its
// version word. The id is new on each call, so two results are never byte for byte equal.
std::vector<uint8_t> OldNodeBytes(const OldRecord& r, const geMatrix3& placement = geMatrix3::identity())
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    // The class tag of a first cmObjectNode, then its record.
    ar << uint16_t(0xFFFF) << uint16_t(1) << uint16_t(12);
    // Exactly 12 characters without a terminator, matching the length written just before.
    ar.Write("cmObjectNode", 12);
    // The record holds both directions of the placement, so the placement passed in must have an
    // inverse.
    geMatrix3 l2w = placement, w2l = placement.inverse();
    geBox2 box({0, 0}, {4, 4});
    ar << r.version << GUID::Create() << uint8_t(0) << int32_t(3);
    SerializeGeMatrix3(ar, l2w);
    SerializeGeMatrix3(ar, w2l);
    ar.WriteObject(nullptr);
    SerializeGeBox2(ar, box);
    SerializeGeBox2(ar, box);
    // The Z scale and the stored Z offset, in that order; the version 1 check expects 1.5 and 0.25
    // back.
    ar << 1.5f << 0.25f;
    ar.WriteObject(r.parameters);
    // The order of these steps is the layout of the record. A step that is moved, or given the
    // wrong version, shifts every field after it.
    if (r.version >= 2)
        ar << r.colour;
    if (r.version >= 3)
        ar << uint32_t(0xABCDEF);
    if (r.version >= 4)
        ar << 1.0f;
    if (r.version >= 5) {
        // The tilt comes first: switch, angle and two points 10 apart. The second line has the
        // same shape for the fade, switched off and with default points.
        ar << uint8_t(r.tilt) << r.tiltAngle << gePoint2(0, 0) << gePoint2(10, 0);
        ar << uint8_t(0) << 0.5 << gePoint2() << gePoint2();
    }
    if (r.version >= 6)
        ar << std::string("old");
    if (r.version >= 7)
        ar << uint8_t(1);
    // The colour mode, first stored in version 8. Older records leave the reader to derive it from
    // the colour.
    if (r.version >= 8)
        ar << int32_t(1);
    return stream.Bytes();
}

} // namespace

TEST(cmObjectNode, NewNodesAreNamedByTheirIdAndCarryTheDefaults)
{
    cmObjectNode node;
    EXPECT_EQ(node.GetName(), node.GetId().ToString(GUID::TextForm::PlainLower));
    // 32 hexadecimal digits and 4 hyphens, without braces.
    EXPECT_EQ(node.GetName().size(), 36u);
    // An empty name counts as no name, so the id is used here too.
    cmObjectNode unnamed(cmCombineMode::Add, "");
    EXPECT_EQ(unnamed.GetName(), unnamed.GetId().ToString(GUID::TextForm::PlainLower));
    EXPECT_EQ(cmObjectNode(cmCombineMode::Add, "Rose").GetName(), "Rose");
    EXPECT_EQ(node.GetCombineMode(), cmCombineMode::MergeHeighest);
    EXPECT_EQ(cmGroupNode().GetCombineMode(), cmCombineMode::Add);
    EXPECT_EQ(cmGroupNode("g").GetCombineMode(), cmCombineMode::Add);
    EXPECT_TRUE(node.IsVisible());
    EXPECT_EQ(node.GetColour(), 0x7F7F7Fu);
    EXPECT_EQ(node.GetFadeAmount(), 0.5);
    // Exact figures: a change in what a node or a group reports as its size must be followed here.
    EXPECT_EQ(node.GetMemorySize(), 448);
    EXPECT_EQ(cmGroupNode().GetMemorySize(), 480);
}

TEST(cmObjectNode, ZOffsetScalesWithTheXYScale)
{
    cmObjectNode node;
    node.SetTransform(geMatrix3::scaling({0.5, 0.5}), false);
    EXPECT_NEAR(node.GetXYScale(), 0.5f, 1e-5);
    // The offset is divided by the XY scale when set and multiplied by it when read: 2 / 0.5 is
    // stored as 4, and 4 * 0.5 gives 2 again.
    node.SetZOffset(2.0f);
    EXPECT_NEAR(node.GetStoredZOffset(), 4.0f, 1e-4);
    EXPECT_FLOAT_EQ(node.GetZOffset(), 2.0f);
    // The stored 4 stays as it is when the placement changes, so at scale 1 the visible offset
    // doubles from 2 to 4.
    node.SetTransform(geMatrix3::identity(), false);
    EXPECT_NEAR(node.GetZOffset(), 4.0f, 1e-4);

    // The XY scale is the length of the mapped (0.7071, 0.7071): just short of 2 for a scale of 2.
    node.SetTransform(geMatrix3::scaling({2.0, 2.0}), false);
    EXPECT_EQ(node.GetXYScale(), static_cast<float>(2.0 * 0.7071 * std::sqrt(2.0)));
    EXPECT_LT(node.GetXYScale(), 2.0f);
    // A collapsed placement keeps the last scale.
    node.SetTransform(geMatrix3::scaling({0.0, 0.0}), false);
    // Since SetZOffset divides by this scale, it must not become zero.
    EXPECT_EQ(node.GetXYScale(), static_cast<float>(2.0 * 0.7071 * std::sqrt(2.0)));
}

TEST(cmObjectNode, TiltAndFadePlanes)
{
    cmObjectNode node;
    // The two points give the direction of the slope. Points that nearly coincide, or a
    // default-constructed one, give none and are refused.
    EXPECT_FALSE(node.SetTiltData({0, 0}, {0, 0.000001}, 10.0));
    EXPECT_FALSE(node.SetTiltData({0, 0}, gePoint2(), 10.0));
    // An angle that is too steep is not refused but limited: 100 becomes 80.
    ASSERT_TRUE(node.SetTiltData({0, 0}, {10, 0}, 100.0));
    EXPECT_EQ(node.GetTiltAngle(), 80.0);
    EXPECT_FALSE(node.IsTilted()); // not switched on
    node.SetUseTilt(true);
    EXPECT_TRUE(node.IsTilted());
    float h = 1.0f, z = 0.0f;
    node.ApplyTiltAndFade({5, 3}, h, z);
    // The rise is the distance along the slope times the sine of the angle, added to the height.
    // The slope runs along x, so y = 3 plays no part: 1 + 5 * 0.985 is about 5.92.
    EXPECT_NEAR(h, 1.0 + 5.0 * std::sin(80.0 * geDegToRad), 1e-5);

    // Under a placement scaled by 2 the rise stays sin(angle) per unit of world distance.
    cmObjectNode scaled;
    scaled.SetTransform(geMatrix3::scaling({2.0, 2.0}), false);
    ASSERT_TRUE(scaled.SetTiltData({0, 0}, {10, 0}, 30.0));
    scaled.SetUseTilt(true);
    h = 0.0f;
    scaled.ApplyTiltAndFade({5, 0}, h, z); // local 5 is world 10
    EXPECT_NEAR(h, 10.0 * 0.5, 1e-6);
    gePoint2 a, b;
    scaled.GetTiltData(a, b, nullptr);
    // The points come back as they were given, although the node is scaled by 2. The angle is
    // optional, hence the null pointer above.
    EXPECT_NEAR(b.x, 10.0, 1e-12);

    cmObjectNode faded;
    // A negative fade amount is raised to 0 and the call still succeeds.
    ASSERT_TRUE(faded.SetFadeData({0, 0}, {10, 0}, -1.0));
    EXPECT_EQ(faded.GetFadeAmount(), 0.0);
    ASSERT_TRUE(faded.SetFadeData({0, 0}, {10, 0}, 0.5));
    faded.SetUseFade(true);
    // With amount 0.5 over 10 units the factor is 1 - 0.05 * x, held between 0 and 1. At x = 5 it
    // is 0.75, so 4 becomes 3 and 2 becomes 1.5. The fall goes on past the second point: x = 25
    // would give -0.25 and is held at 0. Before the first point the factor stays 1.
    struct Case {
        double x;
        float height, offset;
    } cases[] = {{0, 4.0f, 2.0f}, {10, 2.0f, 1.0f}, {5, 3.0f, 1.5f}, {25, 0.0f, 0.0f}, {-10, 4.0f, 2.0f}};
    for (const Case& c : cases) {
        // Both values are changed in place, so they are set afresh for each case.
        float height = 4.0f, offset = 2.0f;
        faded.ApplyTiltAndFade({c.x, 7.0}, height, offset);
        EXPECT_NEAR(height, c.height, 1e-6) << c.x;
        EXPECT_NEAR(offset, c.offset, 1e-6) << c.x;
    }
    // Holes must pass through untouched. Scaled by the 0.5 that applies at x = 10, the mark would
    // become 4999999.5 and no longer be recognised.
    float hole = N, offset = 2.0f;
    faded.ApplyTiltAndFade({10, 0}, hole, offset);
    EXPECT_EQ(hole, N);
    EXPECT_EQ(offset, 2.0f);

    // Compares with what is stored, including the switch: the same points and amount with the
    // switch turned off still count as a change.
    EXPECT_FALSE(faded.FadeWouldChange({0, 0}, {10, 0}, 0.5, true));
    EXPECT_TRUE(faded.FadeWouldChange({0, 0}, {10, 0}, 0.52, true));
    EXPECT_TRUE(faded.FadeWouldChange({0, 0}, {10, 0}, 0.5, false));
    // Small differences are ignored: the stored angle is 80, and 80.005 counts as the same.
    EXPECT_FALSE(node.TiltWouldChange({0, 0}, {10, 0}, 80.005, true));
    cmObjectNode off;
    // What matters is the effect. A tilt that stays off, or is switched on with angle 0, changes
    // nothing whatever the points are.
    EXPECT_FALSE(off.TiltWouldChange({0, 0}, {10, 0}, 10.0, false));
    EXPECT_FALSE(off.TiltWouldChange({0, 0}, {10, 0}, 0.0, true));
    EXPECT_TRUE(off.TiltWouldChange({0, 0}, {10, 0}, 10.0, true));
}

TEST(cmObjectNode, ColourModesAndCopies)
{
    cmObjectNode node;
    EXPECT_TRUE(node.SetColourMode(1));
    EXPECT_FALSE(node.SetColourMode(3)); // groups only
    EXPECT_EQ(node.GetColourMode(), 0);
    // Mode 1 is set again before each refusal, so that the 0 read afterwards is known to come from
    // the refused call. A known mode that this node cannot use falls back to 0, while an unknown
    // one such as 7 leaves the mode alone.
    node.SetColourMode(1);
    EXPECT_FALSE(node.SetColourMode(2)); // no texture image
    EXPECT_EQ(node.GetColourMode(), 0);
    node.SetColourMode(1);
    EXPECT_FALSE(node.SetColourMode(7));
    EXPECT_EQ(node.GetColourMode(), 1);
    cmGroupNode group;
    EXPECT_TRUE(group.SetColourMode(3));

    cmObjectNode source(cmCombineMode::Subtract, "source");
    source.SetZScale(3.0f);
    source.SetVisible(false);
    source.SetColour(0x00FF00);
    source.SetParameterText("note", "kept");
    cmObjectNode target;
    const GUID targetId = target.GetId();
    // Only the properties named in the flags are taken over. The id, combine mode and colour
    // differ in the source and must stay the target's own.
    target.CopyProperties(&source, cmObjectNodeProperties::CopyName | cmObjectNodeProperties::CopyZ |
                                       cmObjectNodeProperties::CopyParameters | cmObjectNodeProperties::CopyVisible);
    EXPECT_EQ(target.GetName(), "source");
    EXPECT_EQ(target.GetZScale(), 3.0f);
    EXPECT_FALSE(target.IsVisible());
    EXPECT_TRUE(target.HasParameter("note", utParameter::String));
    EXPECT_EQ(target.GetId(), targetId);
    EXPECT_EQ(target.GetCombineMode(), cmCombineMode::MergeHeighest);
    EXPECT_EQ(target.GetColour(), 0x7F7F7Fu);
    cmObjectNode other;
    // CopyAll includes the id, so afterwards two nodes answer to the same one.
    source.CopyPropertiesTo(&other, cmObjectNodeProperties::CopyAll);
    EXPECT_EQ(other.GetId(), source.GetId());
    EXPECT_TRUE(other.IsVisible()); // visibility is not copied this way

    source.SetZScale(0.0f); // ignored
    EXPECT_EQ(source.GetZScale(), 3.0f);
    cmObjectNode copy;
    // Unlike CopyAll, this leaves out the id and the parameters, so the copy can stand beside its
    // source.
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetName(), "source");
    EXPECT_EQ(copy.GetCombineMode(), cmCombineMode::Subtract);
    EXPECT_TRUE(copy.IsVisible());
    EXPECT_NE(copy.GetId(), source.GetId());
    EXPECT_FALSE(copy.HasParameter("note", utParameter::String));
}

TEST(cmObjectNode, ChangesTravelUpToTheTree)
{
    // Declared before the root, so it is destroyed after the nodes that point to it.
    RecordingTree tree;
    cmGroupNode root;
    root.SetTree(&tree);
    auto groupOwned = std::make_unique<cmGroupNode>("g");
    // Taken before the move, because the unique_ptr is empty once the parent owns the node.
    cmGroupNode* group = groupOwned.get();
    ASSERT_TRUE(root.AddChild(std::move(groupOwned)));
    auto leafOwned = Leaf(1.0f);
    cmObjectNode* leaf = leafOwned.get();
    ASSERT_TRUE(group->AddChild(std::move(leafOwned)));
    EXPECT_EQ(leaf->GetParentId(), group->GetId());
    EXPECT_EQ(leaf->GetTree(), &tree);
    // The top level node is the one directly below the root, not the root itself.
    EXPECT_EQ(leaf->GetTopLevelNode(), group);
    EXPECT_TRUE(leaf->IsInsideGroup());

    leaf->SetName("x");
    leaf->SetCombineMode(cmCombineMode::Add);
    leaf->SetVisible(true); // unchanged: not reported
    leaf->SetVisible(false);
    leaf->SetSelected(true);
    leaf->SetSelected(true);
    const GUID old = leaf->GetId();
    leaf->SetId(GUID::Create());
    leaf->Transform(geMatrix3::translation({1, 2}), true);
    EXPECT_FALSE(leaf->SetTiltData({0, 0}, {0, 0}, 5.0)); // refused: not reported
    // Six reports from the calls above: name, combine mode, visibility, one selection, id and
    // transform. The repeated selection adds none, and neither do the two AddChild calls. An
    // assert, because the entries are indexed next.
    ASSERT_EQ(tree.reports.size(), 6u);
    EXPECT_EQ(tree.reports[0].kind, cmNodeReport::NameChanged);
    // The plain number is checked as well as the name, so renumbering the report kinds fails here.
    EXPECT_EQ(tree.reports[0].kind, 12);
    EXPECT_EQ(tree.reports[1].kind, 2);
    EXPECT_EQ(tree.reports[2].kind, cmNodeReport::VisibilityChanged);
    EXPECT_FALSE(tree.reports[2].state);
    EXPECT_EQ(tree.reports[3].kind, cmNodeReport::SelectionChanged);
    EXPECT_EQ(tree.reports[4].kind, cmNodeReport::IdChanged);
    // The report carries both ids, so a tree that looks nodes up by id can replace the old key.
    EXPECT_EQ(tree.reports[4].oldId, old);
    EXPECT_EQ(tree.reports[4].id, leaf->GetId());
    EXPECT_EQ(tree.reports[5].kind, cmNodeReport::Transformed);
    EXPECT_EQ(tree.reports[5].matrix, geMatrix3::translation({1, 2}));
    // The transform updated the bounds up to the root.
    EXPECT_EQ(root.GetWorldBounds(), geBox2({1, 2}, {11, 12}));

    cmObjectNode alone;
    EXPECT_EQ(alone.GetTree(), nullptr);
    EXPECT_EQ(alone.GetTopLevelNode(), nullptr);
}

TEST(cmObjectNode, TooDeepATreeIsReported)
{
    // 101 ancestors above the leaf.
    auto root = std::make_unique<cmGroupNode>();
    cmGroupNode* deepest = root.get();
    // The root and 100 groups make 101 ancestors for the leaf, one more than is accepted.
    for (int i = 0; i < 100; ++i) {
        auto group = std::make_unique<cmGroupNode>();
        cmGroupNode* next = group.get();
        ASSERT_TRUE(deepest->AddChild(std::move(group)));
        deepest = next;
    }
    auto leafOwned = Leaf(1.0f);
    cmObjectNode* leaf = leafOwned.get();
    ASSERT_TRUE(deepest->AddChild(std::move(leafOwned)));
    auto& messages = testsupport::Messages();
    // The list is shared, so it is emptied first; the counts below then belong to this test alone.
    messages.Clear();
    leaf->SetTransform(geMatrix3::translation({1, 0}), true);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "ObjectNode::SetTransform - Internal Tree Error");
    EXPECT_EQ(messages.Boxes()[0].flags, 128u);
    geBox2 box;
    geMatrix3 ancestors;
    EXPECT_FALSE(leaf->GetRealWorldBounds(box, ancestors));
    // The count grows by exactly one: each failing call reports once, not once per level.
    ASSERT_EQ(messages.Boxes().size(), 2u);
    EXPECT_EQ(messages.Boxes()[1].text, "ObjectNode::GetRealWorldBounds - Internal Tree Error");
    messages.Clear();
    // One level less is fine: 100 ancestors above the deepest group.
    deepest->SetTransform(geMatrix3::translation({1, 0}), true);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_TRUE(deepest->GetRealWorldBounds(box, ancestors));
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST(cmObjectNode, RealWorldBoundsComposeTheAncestors)
{
    cmGroupNode root;
    auto groupOwned = std::make_unique<cmGroupNode>();
    cmGroupNode* group = groupOwned.get();
    root.AddChild(std::move(groupOwned));
    auto leafOwned = Leaf(1.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {1, 1}));
    cmObjectNode* leaf = leafOwned.get();
    group->AddChild(std::move(leafOwned));
    group->SetTransform(geMatrix3::translation({10, 0}), true);
    leaf->SetTransform(geMatrix3::scaling({2, 3}), true);
    geBox2 box;
    geMatrix3 ancestors;
    ASSERT_TRUE(leaf->GetRealWorldBounds(box, ancestors));
    // The unit box is first scaled by the leaf to (0, 0)-(2, 3), then moved by the group to (10,
    // 0)-(12, 3). The other order would give (20, 0)-(22, 3).
    EXPECT_EQ(box, geBox2({10, 0}, {12, 3}));
    // Holds the placements above the leaf only; the leaf's own scaling is not in it.
    EXPECT_EQ(ancestors, geMatrix3::translation({10, 0}));
    cmObjectNode unbounded;
    EXPECT_FALSE(unbounded.GetRealWorldBounds(box, ancestors));
    // The box still held the leaf's bounds, so the failing call must have reset it.
    EXPECT_TRUE(box.isUnset());
}

TEST(cmObjectNode, ArchiveRecordRoundTripsEveryField)
{
    cmObjectNode node(cmCombineMode::Subtract, "Leaf one");
    // The placement is set first, because the Z offset and the planes set below are converted with
    // it.
    node.SetTransform(geMatrix3::translation({3, 4}), false);
    node.SetZScale(2.0f);
    node.SetZOffset(0.5f);
    node.SetColourMode(1);
    node.SetColour(0x102030);
    node.SetUseTilt(true);
    node.SetTiltData({3, 4}, {13, 4}, 20.0);
    node.SetUseFade(true);
    node.SetFadeData({3, 4}, {3, 14}, 0.25);
    node.SetPreviewId(GUID::Create());
    node.SetParameterText("a", "b");
    node.SetVisible(false);
    node.SetEmptyFlag(true);
    const std::vector<uint8_t> bytes = Store(node);
    auto back = Read<cmObjectNode>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetId(), node.GetId());
    EXPECT_EQ(back->GetName(), "Leaf one");
    EXPECT_EQ(back->GetCombineMode(), cmCombineMode::Subtract);
    EXPECT_EQ(back->GetLocalToWorld(), node.GetLocalToWorld());
    EXPECT_EQ(back->GetZScale(), 2.0f);
    EXPECT_EQ(back->GetZOffset(), 0.5f);
    EXPECT_EQ(back->GetColour(), 0x102030u);
    EXPECT_EQ(back->GetColourMode(), 1);
    EXPECT_TRUE(back->IsTilted());
    EXPECT_TRUE(back->IsFaded());
    EXPECT_EQ(back->GetTiltAngle(), 20.0);
    gePoint2 a, b;
    back->GetTiltData(a, b, nullptr);
    EXPECT_EQ(b, gePoint2(13, 4));
    EXPECT_EQ(back->GetPreviewId(), node.GetPreviewId());
    EXPECT_TRUE(back->HasParameter("a", utParameter::String));
    EXPECT_FALSE(back->IsVisible());
    EXPECT_TRUE(back->GetEmptyFlag());
    // Storing the result again must give the same bytes, which also covers stored fields that have
    // no check of their own above.
    EXPECT_EQ(Store(*back), bytes);

    // The version word sits after the class tag (2 + 2 + 2 + 12 bytes); a newer one is refused.
    std::vector<uint8_t> newer = bytes;
    newer[18] = 13;
    // The inner catch checks the text and throws again, so that EXPECT_THROW still sees the
    // exception and its type.
    EXPECT_THROW(
        try { Read<cmObjectNode>(newer); } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "cmObjectNode::Serialize - wrong version");
            throw;
        },
        SerializeError);
}

TEST(cmObjectNode, OlderRecordsReadWithTheirDefaults)
{
    // Version 7: no colour mode stored; the "no colour" value means keep the colour from below.
    auto seven = Read<cmObjectNode>(OldNodeBytes({7, 0xFEFFFFFF}));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetColourMode(), 0);
    EXPECT_EQ(seven->GetColour(), 0x7F7F7Fu);
    EXPECT_EQ(seven->GetName(), "old");
    // Any real colour in such a record turns into mode 1, the node's own colour.
    auto sevenColoured = Read<cmObjectNode>(OldNodeBytes({7, 0x00FF00}));
    EXPECT_EQ(sevenColoured->GetColourMode(), 1);
    EXPECT_EQ(sevenColoured->GetColour(), 0x00FF00u);

    // Version 9: the preview id came as a parameter, which is taken out of the list.
    utParameterList list;
    const GUID preview = GUID::Create();
    list.SetGuid("ASSOCIATED_PREVIEW", preview);
    auto nine = Read<cmObjectNode>(OldNodeBytes({9, 0x1, false, 0.0, &list}));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->GetPreviewId(), preview);
    // The preview id was the only entry, and a list left empty is dropped altogether.
    EXPECT_EQ(nine->GetParameterList(), nullptr);
    EXPECT_EQ(nine->GetColourMode(), 1);

    // Version 1: nothing after the parameter list.
    auto one = Read<cmObjectNode>(OldNodeBytes({1}));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetZScale(), 1.5f);
    EXPECT_EQ(one->GetStoredZOffset(), 0.25f);
    EXPECT_EQ(one->GetName(), one->GetId().ToString(GUID::TextForm::PlainLower));

    // Before version 9 the tilt angle gave the rise per local unit: under a placement that
    // scales by 2, 30 degrees then meant asin(sin 30 / 2) in the present terms.
    auto eight = Read<cmObjectNode>(OldNodeBytes({8, 0x1, true, 30.0}, geMatrix3::scaling({2, 2})));
    ASSERT_NE(eight, nullptr);
    // sin 30 / 2 is 0.25, or about 14.48 degrees. The tolerance is too tight for the slightly
    // short value of GetXYScale, so the conversion has to use the true scale of 2.
    EXPECT_NEAR(eight->GetTiltAngle(), std::asin(0.25) / geDegToRad, 1e-12);
    EXPECT_TRUE(eight->IsTilted());
    auto nineTilt = Read<cmObjectNode>(OldNodeBytes({9, 0x1, true, 30.0}, geMatrix3::scaling({2, 2})));
    EXPECT_NEAR(nineTilt->GetTiltAngle(), 30.0, 1e-12);

    // The nearest values outside the accepted range, one on each side.
    for (int32_t bad : {0, 13}) {
        EXPECT_THROW(Read<cmObjectNode>(OldNodeBytes({bad})), SerializeError) << bad;
    }
}

TEST(cmObjectNode, TaggedPropertiesCarryThePropertiesAndRebuildThePlanes)
{
    cmObjectNode node(cmCombineMode::MergeLowest, "tagged");
    node.SetTransform(geMatrix3::translation({5, 0}), false);
    node.SetUseTilt(true);
    node.SetTiltData({5, 0}, {15, 0}, 45.0);
    node.SetParameterText("k", "v");
    tfNodeProperties tagged;
    node.ToTagged(tagged);
    tfMemoryIO stream;
    // Zero means success for both writing and reading. Going through bytes into a second object
    // shows that nothing is carried over in memory.
    ASSERT_EQ(tagged.WriteTagged(&stream), 0);
    tfNodeProperties readBack;
    tfMemoryIO in(stream.Bytes());
    ASSERT_EQ(readBack.ReadTagged(&in), 0);
    cmObjectNode back;
    back.FromTagged(readBack);
    EXPECT_EQ(back.GetId(), node.GetId());
    EXPECT_EQ(back.GetName(), "tagged");
    EXPECT_EQ(back.GetCombineMode(), cmCombineMode::MergeLowest);
    EXPECT_TRUE(back.IsTilted());
    EXPECT_TRUE(back.HasParameter("k", utParameter::String));
    float h1 = 0.0f, h2 = 0.0f, z = 0.0f;
    node.ApplyTiltAndFade({3, 0}, h1, z);
    back.ApplyTiltAndFade({3, 0}, h2, z);
    // The planes are compared by their effect at one point, and exactly, since both nodes should
    // calculate from the same values.
    EXPECT_EQ(h1, h2);
    // Without this the check above would also pass if neither node applied its tilt, with both
    // heights left at 0.
    EXPECT_NE(h1, 0.0f);
}
