/*
 * Checks groups that remember drawing objects by GUID or by numeric id, and the index that finds
 * objects by GUID. A group starts in id mode and switches to GUIDs, dropping its ids, at the first
 * call that deals in GUIDs. It owns no objects: entries are looked up in the fake document when
 * used, and those that match nothing are skipped. Small and large groups may search in different
 * ways, yet must select the same objects in entry order. The archive tests fix the stored bytes
 * and the older form that can still be read.
 */
#include "cad/keEntityGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectIndex.h"
#include "cad/kcCadObjectList.h"
#include "cad/tests/LayerFixtures.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/FakeCadDocument.h"
#include "testsupport/RecordBytes.h"

using layertest::BoxProbe;
using layertest::NameOf;
using layertest::PictureProbe;

namespace {

// The shared fake document with probes to select.
class FakeDocument : public testsupport::FakeCadDocument {
public:
    // n probes named prefix0, prefix1 ... on a new layer.
    std::vector<kcCadObject*> AddObjects(int n, const std::string& prefix = "p")
    {
        auto layerOwned = std::make_unique<kcCadLayer>(prefix + " layer");
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards; the
        // same goes for the objects below.
        auto* layer = layerOwned.get();
        layers.AddLayer(std::move(layerOwned), -1);
        std::vector<kcCadObject*> made;
        for (int i = 0; i < n; ++i) {
            auto objectOwned = std::make_unique<BoxProbe>(prefix + std::to_string(i), geBox2({0, 0}, {1, 1}));
            auto* object = objectOwned.get();
            layer->AddObject(std::move(objectOwned), true);
            made.push_back(object);
        }
        return made;
    }
};

// The names follow the order of the selection, which lets the tests see in what order a group
// selected its entries.
std::vector<std::string> SelectedNames(const FakeDocument& document)
{
    std::vector<std::string> names;
    for (const kcCadObject* object : document.selection)
        names.push_back(NameOf(object));
    return names;
}

class EntityGroups : public ::testing::Test {
protected:
    void SetUp() override { layertest::RegisterProbes(); }
    FakeDocument document;
};

TEST_F(EntityGroups, ModesSwitchToGuidsOnFirstUse)
{
    keEntityGroup group;
    EXPECT_TRUE(group.IsIdMode());
    EXPECT_EQ(group.GetCount(), 0u);
    group.AddId(5);
    EXPECT_EQ(group.GetCount(), 1u);
    EXPECT_EQ(group.GetGuid(0), GUID::Null()); // ids are no GUIDs

    const GUID id = GUID::Create();
    keEntityGroup asked;
    asked.AddId(9);
    // Even this question switches the mode: the answer is false, and the id 9 is gone as a side
    // effect.
    EXPECT_FALSE(asked.ContainsGuid(id));
    EXPECT_FALSE(asked.IsIdMode());
    EXPECT_EQ(asked.GetCount(), 0u); // the id no longer counts

    // The group held the id 5. The count stays at 1 because the switch drops the id before the
    // GUID goes in.
    group.AddGuid(id);
    EXPECT_FALSE(group.IsIdMode());
    EXPECT_EQ(group.GetCount(), 1u);
    EXPECT_EQ(group.GetGuid(0), id);
    // An index past the end answers the null GUID.
    EXPECT_EQ(group.GetGuid(1), GUID::Null());
    EXPECT_TRUE(group.ContainsGuid(id));
}

TEST_F(EntityGroups, CopiesDropRepeatedIdsButKeepRepeatedGuids)
{
    keEntityGroup ids;
    for (uint32_t id : {5u, 7u, 5u, 7u, 2u})
        ids.AddId(id);
    // The copy keeps the first of each repeated id in its old place, so 5, 7, 5, 7, 2 becomes 5,
    // 7, 2. GUIDs are copied as they stand, so a, b, a remains three entries.
    EXPECT_EQ(keEntityGroup(ids).GetIds(), (std::vector<uint32_t>{5, 7, 2}));
    EXPECT_TRUE(ids.Clone()->IsIdMode());

    keEntityGroup guids;
    const GUID a = GUID::Create();
    const GUID b = GUID::Create();
    for (const GUID& g : {a, b, a})
        guids.AddGuid(g);
    std::unique_ptr<keEntityGroup> copy = guids.Clone();
    ASSERT_EQ(copy->GetCount(), 3u);
    EXPECT_EQ(copy->GetGuid(0), a);
    EXPECT_EQ(copy->GetGuid(1), b);
    EXPECT_EQ(copy->GetGuid(2), a);
}

TEST_F(EntityGroups, TakesTheSelectionInOrderLeavingOutImagesAndNonVectors)
{
    std::vector<kcCadObject*> objects = document.AddObjects(2);
    auto pictureOwned = std::make_unique<PictureProbe>("picture", geBox2({0, 0}, {1, 1}));
    auto* picture = pictureOwned.get();
    document.layers.GetLayers().back()->AddObject(std::move(pictureOwned), true);
    // Selected in an order that differs from the layer's, so the group's entries show which of the
    // two it follows.
    document.AddToSelection(objects[1]);
    document.AddToSelection(picture);
    document.AddToSelection(objects[0]);

    keEntityGroup all(&document, false, false);
    ASSERT_EQ(all.GetCount(), 3u);
    EXPECT_EQ(all.GetGuid(0), objects[1]->GetId());
    EXPECT_EQ(all.GetGuid(1), picture->GetId());
    EXPECT_EQ(all.GetGuid(2), objects[0]->GetId());
    // Either flag alone leaves out the picture and keeps the two boxes.
    EXPECT_EQ(keEntityGroup(&document, true, false).GetCount(), 2u);
    EXPECT_EQ(keEntityGroup(&document, false, true).GetCount(), 2u);

    // Taking an empty selection empties the group, ids included, and leaves it in GUID mode.
    keEntityGroup old;
    old.AddId(3);
    document.selection.RemoveAll();
    old.SetFromSelection(&document, false, false);
    EXPECT_FALSE(old.IsIdMode());
    EXPECT_EQ(old.GetCount(), 0u);
    EXPECT_TRUE(old.GetIds().empty());
}

TEST_F(EntityGroups, SelectingChangesOnlyObjectsWhoseStateDiffers)
{
    std::vector<kcCadObject*> objects = document.AddObjects(3);
    keEntityGroup group;
    group.AddGuid(objects[2]->GetId());
    group.AddGuid(GUID::Create()); // deleted long ago
    group.AddGuid(objects[0]->GetId());

    // Three entries give 2, since the GUID of no object is passed over; the selection follows the
    // entries, p2 before p0.
    EXPECT_EQ(group.SelectInDocument(&document, true), 2);
    EXPECT_EQ(SelectedNames(document), (std::vector<std::string>{"p2", "p0"}));
    // Reset so that the repeated call can be seen to send nothing: both objects are selected
    // already, and 0 changes mean 0 notifications.
    document.notifications = 0;
    EXPECT_EQ(group.SelectInDocument(&document, true), 0);
    EXPECT_EQ(document.notifications, 0);

    EXPECT_EQ(group.SelectInDocument(&document, false), 2);
    EXPECT_TRUE(document.selection.IsEmpty());
    EXPECT_EQ(group.SelectInDocument(nullptr, true), 0);
}

TEST_F(EntityGroups, IdModeFindsByNumericIdAndNeverByMinusOne)
{
    std::vector<kcCadObject*> objects = document.AddObjects(2);
    // Only the first object gets a number. The second stays without one, so a plain comparison
    // with the -1 entry would wrongly find it.
    objects[0]->SetNumericId(12);
    keEntityGroup group;
    group.AddId(12);
    group.AddId(0xFFFFFFFFu); // -1: an object without a numeric id
    group.AddId(99);
    EXPECT_EQ(group.FindObject(&document, 0), objects[0]);
    EXPECT_EQ(group.FindObject(&document, 1), nullptr);
    EXPECT_EQ(group.SelectInDocument(&document, true), 1);
    EXPECT_TRUE(objects[0]->IsSelected());
    EXPECT_FALSE(objects[1]->IsSelected());
}

TEST_F(EntityGroups, LargeGroupsAndDrawingsSelectThroughTheIndexInEntryOrder)
{
    // Around the thresholds of 100 entries and 100 objects, the results must not change.
    for (int objects : {100, 101, 250}) {
        SCOPED_TRACE(objects);
        FakeDocument doc;
        std::vector<kcCadObject*> made = doc.AddObjects(objects);
        keEntityGroup group;
        // Entries run against the layer's order, so a search that selected in drawing order would
        // swap the head and tail checked below.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            group.AddGuid((*it)->GetId());
        // An entry without an object: the group has one entry more than the drawing has objects,
        // yet the returned count equals the objects.
        group.AddGuid(GUID::Create());
        EXPECT_EQ(group.SelectInDocument(&doc, true), objects);
        ASSERT_EQ(doc.selection.GetCount(), static_cast<size_t>(objects));
        EXPECT_EQ(doc.selection.GetHead(), made.back());
        EXPECT_EQ(doc.selection.GetTail(), made.front());
    }
}

TEST_F(EntityGroups, LargeGroupsInTheLayersOrderWithGapsSelectEveryEntryInEntryOrder)
{
    // A filter's match lists every other object in the layers' order; a deleted GUID in the middle
    // and an entry out of order after it hand the rest to the index, with the same result.
    FakeDocument doc;
    std::vector<kcCadObject*> made = doc.AddObjects(300);
    keEntityGroup group;
    std::vector<kcCadObject*> expected;
    // The loop lists 150 objects. With the stray GUID and made[1] the group holds 152 entries, of
    // which 151 can be selected.
    for (size_t i = 0; i < made.size(); i += 2) {
        if (i == 150)
            group.AddGuid(GUID::Create());
        if (i == 160) {
            // made[1] lies before the objects already listed, so a walk that only goes forward
            // through the layer would miss it.
            group.AddGuid(made[1]->GetId());
            expected.push_back(made[1]);
        }
        group.AddGuid(made[i]->GetId());
        expected.push_back(made[i]);
    }
    EXPECT_EQ(group.SelectInDocument(&doc, true), static_cast<int>(expected.size()));
    std::vector<kcCadObject*> selected;
    for (kcCadObject* object : doc.selection)
        selected.push_back(object);
    EXPECT_EQ(selected, expected);
}

TEST_F(EntityGroups, AppendContoursNeedsDocumentGroupAndFlag)
{
    document.AddObjects(1);
    keEntityGroup group;
    group.AddGuid(GUID::Create());
    kdContourGroup contours(true);
    bool allMarked = true;
    EXPECT_FALSE(group.AppendContours(nullptr, &contours, 0.1, &allMarked));
    EXPECT_FALSE(group.AppendContours(&document, nullptr, 0.1, &allMarked));
    EXPECT_FALSE(group.AppendContours(&document, &contours, 0.1, nullptr));
    // With all three pointers given the call succeeds, though the only GUID matches no object and
    // the contours stay empty: a missing object is no failure.
    EXPECT_TRUE(group.AppendContours(&document, &contours, 0.1, &allMarked));
    EXPECT_TRUE(contours.IsEmpty());
}

TEST_F(EntityGroups, ArchiveFormOfBothModesAndOfVersionOne)
{
    const GUID a = GUID::Create();
    keEntityGroup guids;
    guids.AddGuid(a);
    guids.AddGuid(a);
    const std::vector<uint8_t> stored = testsupport::StoredRecord(guids);
    testsupport::Bytes expected;
    // The layout is the version, a mode byte with 0 for GUIDs, the count and then 16 raw bytes per
    // GUID: 4 + 1 + 4 + 32 = 41 bytes here. The repeated GUID is stored twice.
    expected.i32(2).u8(0).i32(2).raw(&a, 16).raw(&a, 16);
    EXPECT_EQ(stored, expected.data);
    keEntityGroup read;
    testsupport::LoadRecord(read, stored);
    EXPECT_FALSE(read.IsIdMode());
    EXPECT_EQ(read.GetCount(), 2u);
    EXPECT_EQ(read.GetGuid(1), a);

    keEntityGroup ids;
    ids.AddId(7);
    testsupport::Bytes idBytes;
    // In id mode the byte is 1 and an entry takes four bytes, so this record is 13 bytes long.
    idBytes.i32(2).u8(1).i32(1).u32(7);
    EXPECT_EQ(testsupport::StoredRecord(ids), idBytes.data);

    // Version 1 has no mode byte and holds ids.
    testsupport::Bytes v1;
    // The count 2 follows the version directly; reading a mode byte here would shift the count and
    // both ids.
    v1.i32(1).i32(2).u32(4).u32(8);
    keEntityGroup old;
    testsupport::LoadRecord(old, v1.data);
    EXPECT_TRUE(old.IsIdMode());
    EXPECT_EQ(old.GetIds(), (std::vector<uint32_t>{4, 8}));

    keEntityGroup newer;
    EXPECT_EQ(testsupport::LoadRecordThrows(newer, testsupport::Bytes().i32(3).u8(0).i32(0).data),
              "keEntityGroup::Serialize - wrong version");
    // A count beyond the data ends at the end of the data.
    keEntityGroup damaged;
    // The record claims 0x7FFFFFFF ids but holds one. Loading must end in an exception; the
    // helper's "nothing thrown" would mean that it did not.
    EXPECT_NE(testsupport::LoadRecordThrows(damaged, testsupport::Bytes().i32(2).u8(1).i32(0x7FFFFFFF).u32(1).data),
              "nothing thrown");
}

TEST(ObjectIndex, FindsEveryObjectOfTheDrawingAtBuildTime)
{
    layertest::RegisterProbes();
    FakeDocument document;
    EXPECT_EQ(kcCadObjectIndex(&document.layers).Find(GUID::Create()), nullptr); // no layers
    // A null manager is allowed and gives an index that finds nothing.
    EXPECT_EQ(kcCadObjectIndex(nullptr).Find(GUID::Create()), nullptr);

    std::vector<kcCadObject*> objects = document.AddObjects(150, "a");
    for (kcCadObject* object : document.AddObjects(7, "b"))
        objects.push_back(object);
    kcCadObjectIndex index(&document.layers);
    // 150 objects on the first layer and 7 on the second, so the index has to gather from both.
    EXPECT_EQ(index.GetCount(), 157);
    for (kcCadObject* object : objects)
        ASSERT_EQ(index.Find(object->GetId()), object);
    EXPECT_EQ(index.Find(GUID::Create()), nullptr);

    // Built once: a later object is not in it.
    kcCadObject* late = document.AddObjects(1, "late").front();
    EXPECT_EQ(index.Find(late->GetId()), nullptr);

    index.Release();
    // A released index behaves like an empty one: lookups answer null, even for objects found
    // before.
    EXPECT_EQ(index.GetCount(), 0);
    EXPECT_EQ(index.Find(objects.front()->GetId()), nullptr);
}

TEST(ObjectIndex, OrdersByTheWordsOfTheGuidNotItsBytes)
{
    // Two GUIDs whose first bytes and first little-endian words disagree: the index must search
    // in the order it sorted by.
    layertest::RegisterProbes();
    FakeDocument document;
    std::vector<kcCadObject*> objects = document.AddObjects(40);
    for (size_t i = 0; i < objects.size(); ++i) {
        GUID id{};
        // For i = 0 the word is 0x000000FF, stored as FF 00 00 00; for i = 1 it is 0x01000001,
        // stored as 01 00 00 01. By words the first is smaller, by bytes the second, so sorting
        // one way and searching the other would lose objects.
        id.Data1 = static_cast<uint32_t>(i % 2 ? 0x01000000u + i : 0x000000FFu - i);
        id.Data4[7] = static_cast<uint8_t>(i);
        objects[i]->SetId(id);
    }
    // Built only after the ids are set, because the index orders the objects by the ids they have
    // at that moment.
    kcCadObjectIndex index(&document.layers);
    for (kcCadObject* object : objects)
        EXPECT_EQ(index.Find(object->GetId()), object);
}

} // namespace
