// Vector records in the undo manager: a batch of edits undone and redone as one step, and a step
// whose saved copy cannot be read, after which the history is gone and the drawing stays as the
// failing record left it (the sanitized run shows no object in two owners and nothing leaked).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadObjectList.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/umUndoRedoManager.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"

namespace {

class VectorUndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<kcCadLayer>("A");
        layer = owned.get();
        document.layers.AddLayer(std::move(owned), -1);
        for (int i = 0; i < 3; ++i) {
            auto marker = std::make_unique<kcCadMarker>(gePoint2{double(i), 0.0}, "", 0, 5, 0, false, 200);
            ids.push_back(marker->GetId());
            layer->AddObject(std::move(marker), false);
        }
    }
    kcCadMarker* Find(int i) { return static_cast<kcCadMarker*>(document.layers.FindObjectById(ids[i])); }
    // The markers' x positions, or -1 for one not in the drawing.
    std::vector<double> Xs()
    {
        std::vector<double> xs;
        for (int i = 0; i < 3; ++i)
            xs.push_back(Find(i) ? Find(i)->GetPoint().x : -1.0);
        return xs;
    }
    umVectorModifyState* ModifyEdit()
    {
        auto record = std::make_unique<umVectorModifyState>(2, Find(1));
        umVectorModifyState* kept = record.get();
        manager.AddState(std::move(record));
        Find(1)->Transform(geMatrix3::translation({10, 0}));
        return kept;
    }
    // A batch: delete marker 0, move marker 1 by 10, delete marker 2.
    umVectorModifyState* Batch()
    {
        manager.AddState(std::make_unique<umBatchUndoRedoState>(9, true));
        manager.AddState(std::make_unique<umVectorDeleteState>(1, Find(0)));
        document.layers.RemoveObjectById(ids[0]).reset();
        umVectorModifyState* modify = ModifyEdit();
        manager.AddState(std::make_unique<umVectorDeleteState>(1, Find(2)));
        document.layers.RemoveObjectById(ids[2]).reset();
        EXPECT_TRUE(manager.AddState(std::make_unique<umBatchUndoRedoState>(9, false)));
        return modify;
    }

    testsupport::FakeCadDocument document;
    testsupport::ScopedActiveCadDocument active{&document};
    testsupport::ScopedUndoLayerManagerLookup lookup{[this](KorvaneCadDoc*) { return &document.layers; }};
    kcCadLayer* layer = nullptr;
    std::vector<GUID> ids;
    umUndoRedoManager manager;
};

TEST_F(VectorUndoHistory, ABatchOfEditsIsOneStep)
{
    Batch();
    EXPECT_EQ(Xs(), (std::vector<double>{-1, 11, -1}));
    ASSERT_EQ(manager.GetUndoCount(), 1u);
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2}));
    ASSERT_TRUE(manager.Redo(nullptr));
    EXPECT_EQ(Xs(), (std::vector<double>{-1, 11, -1}));
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(layer->GetObjectCount(), 3u);
}

TEST_F(VectorUndoHistory, AnUnreadableCopyFailsItsStepAndEndsTheHistory)
{
    ModifyEdit();
    umVectorModifyState* modify = Batch();
    // Damaged: a byte after the list that the program never wrote.
    const uint8_t junk = 0;
    const_cast<MemoryArchiveStream*>(modify->GetBeforeCopy())->Write(&junk, 1);
    EXPECT_FALSE(manager.Undo(nullptr));
    // The newest record of the batch was undone, the failing one changed nothing.
    EXPECT_EQ(Xs(), (std::vector<double>{-1, 21, 2}));
    EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 0u);
    EXPECT_EQ(layer->GetObjectCount(), 2u);
    EXPECT_FALSE(manager.Undo(nullptr));

    // A failing redo too: the marker it would bring back is gone.
    ModifyEdit();
    ASSERT_TRUE(manager.Undo(nullptr));
    document.layers.RemoveObjectById(ids[1]).reset();
    EXPECT_FALSE(manager.Redo(nullptr));
    EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 0u);
    EXPECT_EQ(Xs(), (std::vector<double>{-1, -1, 2}));
}

} // namespace
