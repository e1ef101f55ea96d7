// The undo records of the drawing over a small job: two layers, three named points and a group,
// with the records found through the installed layer-manager lookup and the selection of a fake
// document.

#include "cad/umVectorUndoRedoState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadObjectList.h"
#include "cad/keEntityGroup.h"
#include "foundation/ge/geArchive.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"

namespace {

// A named point that moves with its transforms and comes back through its archive form.
class PointProbe : public kcCadObject {
    CALVORA_DECLARE_SERIAL(PointProbe)
public:
    // Reading from an archive first creates an empty object and then fills it through Serialize,
    // so the default constructor has to stay.
    PointProbe() = default;
    PointProbe(std::string name, const gePoint2& at) : m_name(std::move(name)), m_at(at) {}
    // The base part goes first in both directions, and the name and coordinates are read in the
    // order they were written. The undo copies depend on this symmetry to bring a point back.
    void Serialize(Archive& ar) override
    {
        kcCadObject::Serialize(ar);
        if (ar.IsStoring())
            ar << m_name << m_at.x << m_at.y;
        else
            ar >> m_name >> m_at.x >> m_at.y;
    }
    void Transform(const geMatrix3& m) override { m_at = m * m_at; }
    void CalculateExtents() override { m_extents = geBox2(m_at, m_at); }
    const std::string& Name() const { return m_name; }
    const gePoint2& At() const { return m_at; }

private:
    std::string m_name;
    gePoint2 m_at;
};
CALVORA_IMPLEMENT_SERIAL(PointProbe, kcCadObject, 1)

// What a drawing holds, layer by layer: "layer: name@x,y/sheet ...", groups as "(...)".
std::string Describe(const kcCadObject* object)
{
    // Groups recurse, so nesting shows as nested brackets. A space goes before every child but the
    // first, when the text is still just the opening bracket.
    if (auto* group = dynamic_cast<const kcCadObjectGroup*>(object)) {
        std::string text = "(";
        for (const kcCadObject* child : group->GetChildren())
            text += (text.size() > 1 ? " " : "") + Describe(child);
        return text + ")";
    }
    // Whatever is not a group must be a PointProbe, because the cast is unchecked. Coordinates are
    // cut to whole numbers, so the tests use whole ones.
    auto* point = static_cast<const PointProbe*>(object);
    return point->Name() + "@" + std::to_string(int(point->At().x)) + "," + std::to_string(int(point->At().y)) + "/" +
           std::to_string(point->GetSheetIndex());
}

class VectorRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class has to be registered before a copy is read back, since the archive creates
        // objects from their stored class.
        RuntimeClass::Register(CALVORA_CLASS(PointProbe));
        a = AddLayer("A");
        b = AddLayer("B");
        p1 = Add(a, "p1", {1, 0}, 0);
        p2 = Add(a, "p2", {2, 0}, 1);
        p3 = Add(b, "p3", {3, 0}, 2);
        // The GUIDs are kept apart from the pointers because an undo may destroy an object and
        // read back a new one with the same GUID. After such a step, look the object up by its
        // GUID.
        ids = {p1->GetId(), p2->GetId(), p3->GetId()};
    }
    kcCadLayer* AddLayer(const std::string& name)
    {
        auto owned = std::make_unique<kcCadLayer>(name);
        // The raw pointer is taken before ownership moves to the layer manager, and it stays good
        // only while the layer lives.
        kcCadLayer* layer = owned.get();
        layers().AddLayer(std::move(owned), -1);
        return layer;
    }
    PointProbe* Add(kcCadLayer* layer, const std::string& name, const gePoint2& at, int sheet)
    {
        auto owned = std::make_unique<PointProbe>(name, at);
        PointProbe* point = owned.get();
        // The sheet is set before the object is added, and adding it this way leaves it alone: p2
        // still shows "/1" in the drawing. Moving between layers behaves differently and stamps
        // the active sheet.
        point->SetSheetIndex(sheet);
        layer->AddObject(std::move(owned), false);
        return point;
    }
    kcCadLayerManager& layers() { return document.layers; }
    std::vector<std::string> Drawing()
    {
        std::vector<std::string> lines;
        for (const kcCadLayer* layer : layers().GetLayers()) {
            std::string line = layer->GetName() + ":";
            for (const kcCadObject* object : const_cast<kcCadLayer*>(layer)->GetObjects())
                line += " " + Describe(object);
            lines.push_back(line);
        }
        return lines;
    }
    kcCadObjectList List(std::initializer_list<kcCadObject*> objects)
    {
        // The list does not own its objects, which belong to their layers, so it can go out of
        // scope without deleting them.
        kcCadObjectList list(false);
        for (kcCadObject* object : objects)
            list.AddTail(object);
        return list;
    }
    // Removal hands back ownership, and the reset destroys the object; pointers to it are dead
    // from then on.
    void Delete(const GUID& id) { layers().RemoveObjectById(id).reset(); }

    // Declared before the two scoped helpers that refer to it. Members are destroyed in reverse
    // order, so both are undone while the document still exists.
    testsupport::FakeCadDocument document;
    testsupport::ScopedActiveCadDocument active{&document};
    testsupport::ScopedUndoLayerManagerLookup lookup{[this](KorvaneCadDoc*) { return &document.layers; }};
    kcCadLayer* a = nullptr;
    kcCadLayer* b = nullptr;
    // These three pointers hold only until a step deletes or replaces the point.
    PointProbe* p1 = nullptr;
    PointProbe* p2 = nullptr;
    PointProbe* p3 = nullptr;
    std::vector<GUID> ids;
};

using Lines = std::vector<std::string>;

TEST_F(VectorRecords, SizesCountGuidsCopiesAndMatrices)
{
    umVectorDeleteState one(1, p1);
    ASSERT_NE(one.GetBeforeCopy(), nullptr);
    const int copy = int(one.GetBeforeCopy()->Bytes().size());
    // 32 bytes for the record itself, 16 for the one GUID and the length of the copy.
    EXPECT_EQ(one.SizeInBytes(), 32 + 16 + copy);
    // The copy is an int32 1 and the list as one object with its class.
    const std::vector<uint8_t>& bytes = one.GetBeforeCopy()->Bytes();
    ASSERT_GT(bytes.size(), 8u);
    // The int32 1 is stored low byte first, and 0xFF 0xFF marks an object whose class is described
    // in the stream for the first time.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)), (std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF}));

    kcCadObjectList all = List({p1, p2, p3});
    // Three GUIDs take 48 bytes, and 144 is two 3 x 3 matrices of doubles, 2 x 9 x 8. No copy is
    // counted, as a transform moves the objects where they are.
    EXPECT_EQ(umVectorTransformState(1, &all, geMatrix3::translation({1, 0})).SizeInBytes(), 32 + 48 + 144);
    EXPECT_EQ(umVectorCreateState(1, &all).SizeInBytes(), 32 + 48);
    // The cast picks the list overload, as a bare nullptr would fit the single-object one too. A
    // null list leaves neither GUIDs nor a copy.
    EXPECT_EQ(umVectorDeleteState(1, static_cast<const kcCadObjectList*>(nullptr)).SizeInBytes(), 32);
}

TEST_F(VectorRecords, ACreatedObjectComesBackTheSameUnselected)
{
    kcCadObjectList created = List({p1, p3});
    umVectorCreateState record(1, &created);
    const Lines before = Drawing();
    document.AddToSelection(p3);
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p2@2,0/1", "B:"}));
    EXPECT_TRUE(document.selection.IsEmpty()) << "the selection must not keep a deleted object";
    // Two GUIDs account for the second 32; anything above that is the copy which the undo took of
    // the removed objects.
    EXPECT_GT(record.SizeInBytes(), 32 + 32);

    ASSERT_TRUE(record.Redo(nullptr));
    // Redo reads the copy and uses it up, so a record holds it only while the objects are out of
    // the drawing.
    EXPECT_EQ(record.GetAfterCopy(), nullptr);
    // Same GUIDs on the same layers and sheets; the order within a layer is the layer's own.
    EXPECT_EQ(Drawing(), (Lines{"A: p2@2,0/1 p1@1,0/0", "B: p3@3,0/2"}));
    for (size_t i : {0u, 2u}) {
        kcCadObject* back = layers().FindObjectById(ids[i]);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->IsSelected());
    }
    EXPECT_EQ(layers().FindObjectById(ids[2])->GetLayerId(), b->GetId());
}

TEST_F(VectorRecords, ACreateUndoneTakesWhatIsLeftAndFailsWhenNothingIs)
{
    keEntityGroup group;
    for (const GUID& id : ids)
        group.AddGuid(id);
    umVectorCreateState some(1, group);
    Delete(ids[0]);
    // One of the three GUIDs no longer finds an object, yet the undo goes on with the other two.
    // It fails only if none is found, as with the unknown GUID below.
    ASSERT_TRUE(some.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A:", "B:"}));

    umVectorCreateState gone(1, std::vector<GUID>{GUID::Create()});
    EXPECT_FALSE(gone.Undo(nullptr));
    EXPECT_FALSE(gone.Redo(nullptr)) << "no after copy";
}

TEST_F(VectorRecords, ATransformMovesWhatIsLeftInPlace)
{
    kcCadObjectList all = List({p1, p2, p3});
    // Building the record moves nothing; the redo below applies the matrix for the first time,
    // taking p1 from (1, 0) to (11, 5).
    umVectorTransformState record(1, &all, geMatrix3::translation({10, 5}));
    Delete(ids[1]);
    document.AddToSelection(p1);
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@11,5/0", "B: p3@13,5/2"}));
    // The same p1 pointer is still usable here, unlike after steps that go through a copy.
    EXPECT_TRUE(p1->IsSelected()) << "found in place, not taken";
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0", "B: p3@3,0/2"}));
    Delete(ids[0]);
    Delete(ids[2]);
    EXPECT_FALSE(record.Undo(nullptr));
}

TEST_F(VectorRecords, APerObjectLayerMovePutsEachObjectBackOnItsOwnLayer)
{
    kcCadLayer* c = AddLayer("C");
    kcCadLayer* target = AddLayer("T");
    PointProbe* p4 = Add(c, "p4", {4, 0}, 0);
    kcCadObjectList moved = List({p1, p3, p4, p2});
    // Without a source layer the record notes each object's present layer, so it must be built
    // before the objects move.
    umVectorLayerMoveState record(1, moved, target);
    ASSERT_TRUE(record.IsPerObject());
    for (kcCadObject* object : moved)
        layers().FindLayerById(object->GetLayerId())->MoveObjectTo(object->GetId(), target);
    // Moving stamped the active sheet: p3 went from sheet 2 to 0 and p2 from 1 to 0. The undo
    // restores the layers but not those sheets.
    EXPECT_EQ(Drawing(), (Lines{"A:", "B:", "C:", "T: p1@1,0/0 p3@3,0/0 p4@4,0/0 p2@2,0/0"}));

    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/0", "B: p3@3,0/0", "C: p4@4,0/0", "T:"}));
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(target->GetObjectCount(), 4u);

    // A layer gone fails the step; an object not where it should be stops it there.
    std::unique_ptr<kcCadLayer> removed = layers().RemoveLayer(c);
    // Objects go back in list order: p1 and p3 are moved, then p4 finds its layer gone and the
    // step stops. Nothing is rolled back, so p1 and p3 stay where they were put, while p4 and p2
    // remain on the target.
    EXPECT_FALSE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0", "B: p3@3,0/0", "T: p4@4,0/0 p2@2,0/0"}));
}

TEST_F(VectorRecords, AOneSourceLayerMoveAndItsMissingLayers)
{
    kcCadObjectList moved = List({p1, p2});
    // Naming the source layer gives one source for all the objects, which suits a selection taken
    // from a single layer.
    umVectorLayerMoveState record(1, moved, a, b);
    EXPECT_FALSE(record.IsPerObject());
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A:", "B: p3@3,0/2 p1@1,0/0 p2@2,0/0"}));
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/0", "B: p3@3,0/2"})); // moving stamps the active sheet
    std::unique_ptr<kcCadLayer> removed = layers().RemoveLayer(a);
    EXPECT_FALSE(record.Redo(nullptr));
    // The missing layer is noticed before anything moves, so the target still holds just p3.
    EXPECT_EQ(b->GetObjectCount(), 1u);
}

TEST_F(VectorRecords, AModifySwapsTheObjectsForTheOtherCopy)
{
    // The before copy is taken on construction, so the record must exist before the object
    // changes.
    umVectorModifyState record(1, p2);
    p2->Transform(geMatrix3::translation({0, 7}));
    // The undo keeps the changed state as the after copy, then puts back the object read from the
    // before copy. The p2 pointer must not be used from here on.
    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/1", "B: p3@3,0/2"}));
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,7/1", "B: p3@3,0/2"}));
    EXPECT_NE(record.GetBeforeCopy(), nullptr);
    // Each step uses up the copy it reads and makes the opposite one, so after a redo only the
    // before copy is left.
    EXPECT_EQ(record.GetAfterCopy(), nullptr);
}

TEST_F(VectorRecords, GroupingAndADeepUngroupRestoreTheStructureExactly)
{
    // ((p1 p2) p3) on layer A, as one object.
    auto inner = std::make_unique<kcCadObjectGroup>();
    // Removing an object from its layer passes ownership straight to the group, so no point is
    // ever held in two places.
    inner->AddChild(layers().RemoveObjectById(ids[0]));
    inner->AddChild(layers().RemoveObjectById(ids[1]));
    auto outer = std::make_unique<kcCadObjectGroup>();
    outer->AddChild(std::move(inner));
    outer->AddChild(layers().RemoveObjectById(ids[2]));
    kcCadObjectGroup* group = outer.get();
    // The id is read before the group moves into the layer, because the later undo is checked
    // against it and the group itself will be destroyed.
    const GUID groupId = group->GetId();
    a->AddObject(std::move(outer), false);
    const Lines grouped = Drawing();
    ASSERT_EQ(grouped, (Lines{"A: ((p1@1,0/0 p2@2,0/1) p3@3,0/2)", "B:"}));

    // The record has to see the nested group before it is taken apart, as the loose points no
    // longer tell how they were grouped or that two of them were on sheets 1 and 2.
    umVectorUnGroupState record(1, group, true);
    ASSERT_TRUE(group->Ungroup(a, true, false, nullptr)); // onto the active sheet
    // Ungrouping empties the group but leaves it on the layer, so it is removed separately.
    layers().RemoveObjectById(groupId).reset();
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/0 p3@3,0/0", "B:"}));

    ASSERT_TRUE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), grouped);
    EXPECT_EQ(layers().FindObjectById(groupId)->GetId(), groupId);
    ASSERT_TRUE(record.Redo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/0 p3@3,0/0", "B:"}));

    // Grouping the three again, then undoing that.
    kcCadObjectList members =
        List({layers().FindObjectById(ids[0]), layers().FindObjectById(ids[1]), layers().FindObjectById(ids[2])});
    auto regroup = std::make_unique<kcCadObjectGroup>();
    // The record takes the new group's id and its members while the points are still loose on the
    // layer.
    umVectorGroupState grouping(1, regroup->GetId(), &members);
    for (const GUID& id : ids)
        regroup->AddChild(layers().RemoveObjectById(id));
    a->AddObject(std::move(regroup), false);
    EXPECT_EQ(Drawing(), (Lines{"A: (p1@1,0/0 p2@2,0/0 p3@3,0/0)", "B:"}));
    ASSERT_TRUE(grouping.Undo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: p1@1,0/0 p2@2,0/0 p3@3,0/0", "B:"}));
    ASSERT_TRUE(grouping.Redo(nullptr));
    EXPECT_EQ(Drawing(), (Lines{"A: (p1@1,0/0 p2@2,0/0 p3@3,0/0)", "B:"}));
}

TEST_F(VectorRecords, ACopyThatFailsToReadIsDiscardedOnceAndTheStepFails)
{
    umVectorModifyState record(1, p2);
    p2->Transform(geMatrix3::translation({0, 7}));
    const Lines changed = Drawing();
    // A byte the program never wrote after the list.
    const uint8_t junk = 0;
    // The list itself still reads correctly; the extra byte makes the copy bad, since the reader
    // expects the stream to end right after the list.
    const_cast<MemoryArchiveStream*>(record.GetBeforeCopy())->Write(&junk, 1);
    EXPECT_FALSE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), changed) << "read first, so the drawing stays as it was";
    EXPECT_EQ(record.GetBeforeCopy(), nullptr);
    // The first failure already dropped the copy, so the second attempt has nothing to read and
    // fails without touching the drawing.
    EXPECT_FALSE(record.Undo(nullptr));
    EXPECT_EQ(Drawing(), changed);
}

TEST_F(VectorRecords, EveryCutOfACopyReadsAsNone)
{
    kcCadObjectList all = List({p1, p2, p3});
    umSavedObjects copy = umVectorUndoRedoState::SaveObjects(&all);
    ASSERT_NE(copy, nullptr);
    const std::vector<uint8_t> bytes = copy->Bytes();
    // Each proper prefix, from no bytes to all but the last, must give null instead of throwing or
    // returning part of the list.
    for (size_t length = 0; length < bytes.size(); ++length) {
        auto cut = std::make_unique<MemoryArchiveStream>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        EXPECT_EQ(umVectorUndoRedoState::ReadObjects(std::move(cut)), nullptr) << length;
    }
    std::vector<uint8_t> version = bytes;
    // The lowest byte of the leading int32 changes from 1 to 2, so an otherwise sound copy is
    // refused by its version alone.
    version[0] = 2;
    EXPECT_EQ(umVectorUndoRedoState::ReadObjects(std::make_unique<MemoryArchiveStream>(version)), nullptr);
    std::unique_ptr<kcCadObjectList> back = umVectorUndoRedoState::ReadObjects(std::move(copy));
    ASSERT_NE(back, nullptr);
    // The objects read back belong to no layer yet, so the list has to own them or they would
    // leak.
    EXPECT_TRUE(back->OwnsObjects());
    ASSERT_EQ(back->GetCount(), 3u);
    EXPECT_EQ(Describe(back->GetTail()), "p3@3,0/2");
    EXPECT_EQ(back->GetTail()->GetId(), ids[2]);
    // With nothing to save there is no copy at all, so null and an empty list look the same to a
    // record.
    EXPECT_EQ(umVectorUndoRedoState::SaveObjects(nullptr), nullptr);
    kcCadObjectList empty(false);
    EXPECT_EQ(umVectorUndoRedoState::SaveObjects(&empty), nullptr);
}

} // namespace
