/*
 * Checks the undo records that bring back deleted, created, moved and hidden layers. A test makes
 * a record beside a live layer, changes the manager's list, then calls Undo and Redo with a null
 * document, which the scoped lookup answers with the test's own manager. Deletion and creation
 * records pass a saved copy back and forth: the step that takes the layer out writes it, and the
 * step that puts the layer back uses it up. Results are judged by the order of names, by ids that
 * survive the round trip, and by the false returned when a step cannot run.
 */
#include "cad/kcLayerUndoStates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadLayerMonitor.h"
#include "cad/tests/LayerFixtures.h"
#include "cad/umVectorUndoRedoState.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"

using namespace layertest;

namespace {

// Counts what the monitors hear of layer changes.
struct ChangeCounter : kcCadLayerMonitor {
    void LayerChanged(kcCadLayer*) override { ++changed; }
    int changed = 0;
};

class LayerRecords : public ::testing::Test {
protected:
    void SetUp() override { RegisterProbes(); }

    kcCadLayer* AddLayer(const std::string& name, int objects = 0)
    {
        auto owned = std::make_unique<kcCadLayer>(name);
        kcCadLayer* layer = owned.get();
        manager.AddLayer(std::move(owned), -1);
        // Objects are numbered from 1, so "Full" with two objects holds "Full.1" and "Full.2"; the
        // default of 0 leaves the layer empty, which is what a layer needs to be saved.
        for (int i = 1; i <= objects; ++i)
            layer->AddObject(std::make_unique<BoxProbe>(name + "." + std::to_string(i), geBox2({0, 0}, {1, 1})), true);
        return layer;
    }
    // Names come in the manager's order, so one comparison checks both which layers exist and
    // where they stand.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const kcCadLayer* layer : manager.GetLayers())
            names.push_back(layer->GetName());
        return names;
    }

    kcCadLayerManager manager;
    // Declared after the manager, so the lookup goes first on destruction and cannot hand out a
    // manager that is already gone.
    testsupport::ScopedUndoLayerManagerLookup lookup{[this](KorvaneCadDoc*) { return &manager; }};
};

TEST_F(LayerRecords, UndoingADeletionPutsTheLayerBackWhereItWas)
{
    // First, middle and last place: putting the layer back at a fixed end would fail for at least
    // two of the three.
    for (int deleted : {0, 1, 2}) {
        SCOPED_TRACE(deleted);
        kcCadLayerManager fresh;
        // Takes the place of the fixture's lookup for this pass; otherwise the record would be
        // undone in the fixture's empty manager.
        testsupport::ScopedUndoLayerManagerLookup scope([&](KorvaneCadDoc*) { return &fresh; });
        std::vector<GUID> ids;
        for (const char* name : {"A", "B", "C"}) {
            auto layer = std::make_unique<kcCadLayer>(name);
            ids.push_back(layer->GetId());
            fresh.AddLayer(std::move(layer), -1);
        }
        kcCadLayer* layer = fresh.GetLayers()[deleted];
        layer->SetColour(0x123456);
        layer->SetLocked(true);
        // The copy is taken in the constructor, so the record has to be made after the colour and
        // lock are set and before the layer is removed.
        umLayerDeleteState record(kUndoNameDeleteLayer, layer, &fresh);
        ASSERT_NE(record.GetDeletedCopy(), nullptr);
        fresh.RemoveLayer(layer); // the caller deletes the layer

        ASSERT_TRUE(record.Undo(nullptr));
        ASSERT_EQ(fresh.GetLayerCount(), 3u);
        const kcCadLayer* back = fresh.GetLayers()[deleted];
        EXPECT_EQ(back->GetId(), ids[deleted]);
        EXPECT_EQ(back->GetName(), std::string(1, char('A' + deleted)));
        EXPECT_EQ(back->GetColour(), 0x123456);
        EXPECT_TRUE(back->IsLocked());
        EXPECT_EQ(record.GetDeletedCopy(), nullptr) << "a copy is consumed when read";

        // The first Undo used up the copy, so the second can only work because Redo saves a new
        // one before the layer goes.
        ASSERT_TRUE(record.Redo(nullptr));
        EXPECT_EQ(fresh.FindLayerById(ids[deleted]), nullptr);
        ASSERT_TRUE(record.Undo(nullptr));
        EXPECT_EQ(fresh.GetLayerIndex(ids[deleted]), deleted);
    }
}

TEST_F(LayerRecords, UndoThenRedoOfACreationGivesTheSameLayerInTheSamePlace)
{
    AddLayer("A");
    AddLayer("B");
    umUndoList undo;
    kcCadLayer* created = manager.CreateLayer("New", 1, 0x00FF00, false, true, false, &undo);
    ASSERT_NE(created, nullptr);
    const GUID id = created->GetId();
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    // An undone record stays in the list at index 0, so the pointer can be used again after the
    // Redo below.
    const auto* record = static_cast<const umLayerCreateState*>(undo.GetAt(0));
    ASSERT_NE(record->GetCreatedCopy(), nullptr);
    // The size grows by the bytes of the copy while one is held and falls back to the bare 32 once
    // Redo has consumed it.
    EXPECT_EQ(record->SizeInBytes(), 32 + int(record->GetCreatedCopy()->Bytes().size()));

    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "New", "B"}));
    EXPECT_EQ(manager.GetLayers()[1]->GetId(), id);
    EXPECT_EQ(manager.GetLayers()[1]->GetColour(), 0x00FF00);
    EXPECT_EQ(record->SizeInBytes(), 32);
}

TEST_F(LayerRecords, ALayerWithObjectsIsNeverSaved)
{
    kcCadLayer* full = AddLayer("Full", 2);
    AddLayer("Other");
    EXPECT_EQ(umLayerUndoRedoState::SaveLayer(*full, 0), nullptr);
    umLayerDeleteState deleted(kUndoNameDeleteLayer, full, &manager);
    EXPECT_EQ(deleted.GetDeletedCopy(), nullptr);
    EXPECT_EQ(deleted.SizeInBytes(), 32);

    // Removing it for an undo fails and leaves the layer and its objects in place.
    umLayerCreateState created(kUndoNameCreateLayer, full);
    EXPECT_FALSE(created.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Full", "Other"}));
    EXPECT_EQ(full->GetObjectCount(), 2u);
    EXPECT_FALSE(created.Redo(nullptr)) << "no copy to put back";
}

TEST_F(LayerRecords, StepsFailWhenTheLayerOrItsCopyIsGone)
{
    kcCadLayer* a = AddLayer("A");
    AddLayer("B");
    umLayerCreateState created(kUndoNameCreateLayer, a);
    umLayerOrderChange moved(1, a->GetId(), true);
    umLayerVisibilityState shown(1, a);
    manager.RemoveLayer(a);
    EXPECT_FALSE(created.Undo(nullptr));
    EXPECT_FALSE(moved.Undo(nullptr));
    EXPECT_FALSE(shown.Redo(nullptr));
    EXPECT_EQ(Names(), std::vector<std::string>{"B"});
}

TEST_F(LayerRecords, ACopyThatCannotBeReadIsDiscardedOnce)
{
    kcCadLayer* a = AddLayer("A");
    umSavedLayer copy = umLayerUndoRedoState::SaveLayer(*a, 0);
    ASSERT_NE(copy, nullptr);
    // A reference into the copy, which must therefore stay alive until the loop ends; it is moved
    // away only for the good read at the end.
    const std::vector<uint8_t>& bytes = copy->Bytes();
    // Every cut short copy, and one with a byte too many, reads as nothing.
    for (size_t length = 0; length <= bytes.size() + 1; ++length) {
        if (length == bytes.size())
            continue;
        // The clamp matters for the last pass, where length is one more than the size and begin()
        // + length would run past the end.
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
        if (length > bytes.size())
            damaged.push_back(0);
        // An odd starting value shows that a failed read leaves the caller's position untouched.
        int32_t position = -7;
        EXPECT_EQ(umLayerUndoRedoState::ReadLayer(std::make_unique<MemoryArchiveStream>(damaged), position), nullptr)
            << length;
        EXPECT_EQ(position, -7);
    }
    int32_t position = -1;
    std::unique_ptr<kcCadLayer> read = umLayerUndoRedoState::ReadLayer(std::move(copy), position);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), a->GetId());
    EXPECT_EQ(position, 0);
}

TEST_F(LayerRecords, OrderChangesMoveTheLayerBackAndForth)
{
    AddLayer("A");
    kcCadLayer* b = AddLayer("B");
    AddLayer("C");
    ASSERT_TRUE(manager.MoveLayerUp(b));
    const std::vector<std::string> after = Names();
    umLayerOrderChange up(1, b->GetId(), true);
    EXPECT_EQ(up.SizeInBytes(), 52);
    ASSERT_TRUE(up.Undo(nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(up.Redo(nullptr));
    EXPECT_EQ(Names(), after);

    // This record is made before its move and the one above after it; both work because a record
    // is given only the layer's id and a direction.
    umLayerOrderChange down(1, b->GetId(), false);
    ASSERT_TRUE(manager.MoveLayerDown(b));
    const std::vector<std::string> lowered = Names();
    ASSERT_TRUE(down.Undo(nullptr));
    EXPECT_EQ(Names(), after);
    ASSERT_TRUE(down.Redo(nullptr));
    EXPECT_EQ(Names(), lowered);
}

TEST_F(LayerRecords, AVisibilityRecordRestoresTheKeptFlagWhateverCameBetween)
{
    kcCadLayer* a = AddLayer("A");
    ChangeCounter counter;
    counter.AttachTo(&manager);
    umLayerVisibilityState record(1, a); // made while visible
    for (bool between : {true, false}) {
        a->SetVisible(between);
        ASSERT_TRUE(record.Undo(nullptr));
        EXPECT_TRUE(a->IsVisible());
        a->SetVisible(between);
        ASSERT_TRUE(record.Redo(nullptr));
        EXPECT_FALSE(a->IsVisible());
    }
    // Two passes of one Undo and one Redo give 4: a step is heard even when the flag already had
    // the wanted value, and the direct SetVisible calls add nothing.
    EXPECT_EQ(counter.changed, 4);
    // The manager belongs to the fixture and outlives this local monitor.
    counter.Detach();
}

} // namespace
