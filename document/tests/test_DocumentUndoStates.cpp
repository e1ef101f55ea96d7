// The document's undo records of sheets, the selection, toolpaths and the shape form, run through
// the job's history.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadSheetManager.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/CommandFixture.h"
#include "document/umDocumentUndoStates.h"
#include "toolpaths/mcToolpath.h"

namespace {

using documenttest::DocumentCommands;

// A record that counts its steps and its destruction.
struct CountingRecord : umUndoRedoState {
    // The counter belongs to the test, not to the record, so it can still be read once the record
    // has been destroyed.
    explicit CountingRecord(int* destroyed) : umUndoRedoState(1), m_destroyed(destroyed) {}
    ~CountingRecord() override { ++*m_destroyed; }
    // The comma counts the step and then returns true, so the history would treat it as a success.
    bool Undo(KorvaneCadDoc*) override { return ++steps, true; }
    bool Redo(KorvaneCadDoc*) override { return ++steps, true; }
    int steps = 0;
    int* m_destroyed;
};

class DocumentRecords : public DocumentCommands {
protected:
    umUndoRedoManager& History() { return document->GetUndoManager(); }
};

TEST_F(DocumentRecords, UndoingASheetCreationDeletesTheObjectsOfTheOtherSheets)
{
    kcCadLayerManager& drawing = document->GetLayers();
    geBox2 material;
    ASSERT_TRUE(document->GetMaterialExtents(material));
    ASSERT_TRUE(drawing.SetupSheets(3, material, false));
    kcCadContour* first = AddSquare(0);
    kcCadContour* second = AddSquare(20, 1);
    kcCadContour* third = AddSquare(40);
    // The first square is left on sheet 0, so each of the three sheets holds one object and undo
    // has both something to keep and something to delete.
    second->SetSheetIndex(1);
    third->SetSheetIndex(2);
    ASSERT_TRUE(drawing.SetActiveSheet(2));
    // The ids are copied now because undo deletes two of the contours, after which their pointers
    // must not be used.
    const GUID firstId = first->GetId(), secondId = second->GetId(), thirdId = third->GetId();
    Select({third});

    // The record describes a step already done: the three sheets stand before it is added, so the
    // first thing it runs is its undo.
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umSheetCreateState>(1, 3)));
    document->OnEditUndo();
    EXPECT_EQ(drawing.GetSheetCount(), 1);
    EXPECT_EQ(drawing.GetActiveSheet(), 0);
    EXPECT_NE(drawing.FindObjectById(firstId), nullptr);
    EXPECT_EQ(drawing.FindObjectById(secondId), nullptr);
    EXPECT_EQ(drawing.FindObjectById(thirdId), nullptr);
    EXPECT_TRUE(document->GetSelection().IsEmpty());

    document->OnEditRedo();
    EXPECT_EQ(drawing.GetSheetCount(), 3);
    // The sheets that redo sets up must again have the material's size, not just the right count.
    EXPECT_EQ(drawing.GetSheets().GetWidth(), material.width());
    EXPECT_EQ(History().GetUndoCount(), 1u);
}

TEST_F(DocumentRecords, ASelectionRecordPutsBackWhatWasSelected)
{
    kcCadContour* a = AddSquare(0);
    kcCadContour* b = AddSquare(20);
    kcCadContour* c = AddSquare(40);
    // A selection record reads the selection when it is constructed. This one is made before
    // anything is selected and stays empty through the later changes.
    umSelectionState empty(1, document.get());
    EXPECT_EQ(empty.GetGroup().GetCount(), 0u);
    Select({a, b});
    umSelectionState kept(1, document.get());
    EXPECT_EQ(kept.GetGroup().GetCount(), 2u);

    document->ClearSelection();
    Select({c});
    EXPECT_TRUE(empty.Undo(document.get()));
    EXPECT_TRUE(c->IsSelected()) << "an empty record leaves the selection";
    EXPECT_EQ(document->GetSelection().GetCount(), 1);

    // Undo replaces the selection instead of adding to it, so c is dropped. Redo does the same as
    // Undo, as the record holds one group and not a before and an after.
    EXPECT_TRUE(kept.Undo(document.get()));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    EXPECT_TRUE(kept.Redo(document.get()));
    EXPECT_EQ(document->GetSelection().GetCount(), 2);

    // An object deleted since is left out; no document, nothing to do.
    document->ClearSelection();
    // The record finds its objects by id, so a is simply not found and b alone is selected.
    document->GetLayers().RemoveObjectById(a->GetId());
    EXPECT_TRUE(kept.Undo(document.get()));
    EXPECT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_TRUE(kept.Undo(nullptr));
    umSelectionState none(1, nullptr);
    EXPECT_EQ(none.GetGroup().GetCount(), 0u);
}

TEST_F(DocumentRecords, RedoAfterUndoingAToolpathCreationLeavesItDeleted)
{
    auto toolpath = std::make_unique<mcToolpath>();
    // The id is read before the move, since the manager owns the toolpath from then on and undo
    // removes it.
    const GUID id = toolpath->GetId();
    manager.Add(std::move(toolpath));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umToolpathCreateState>(1, manager.FindToolpath(id))));
    document->OnEditUndo();
    EXPECT_EQ(manager.FindToolpath(id), nullptr);
    EXPECT_EQ(History().GetRedoCount(), 1u);
    document->OnEditRedo();
    EXPECT_EQ(manager.FindToolpath(id), nullptr);
    EXPECT_EQ(History().GetUndoCount(), 1u) << "the step succeeded and the history stays";
    document->OnEditUndo(); // the toolpath is gone: nothing to remove, still a success
    EXPECT_EQ(History().GetRedoCount(), 1u);
}

TEST_F(DocumentRecords, ShapeRecordsMoveBetweenTheListsUnchanged)
{
    int destroyed = 0;
    shpShapeParameters before, after;
    ASSERT_TRUE(after.SetProfile(shpProfileAngled));
    after.SetBaseHeight(2.5f);
    keEntityGroup group1, group2;
    group1.AddGuid(GUID::Create());
    group2.AddGuid(GUID::Create());
    group2.AddGuid(GUID::Create());
    // Ownership passes from the test to the outer record and then to the history. The raw pointers
    // are kept to check that the same objects, not copies, turn up in the lists.
    auto inner = std::make_unique<CountingRecord>(&destroyed);
    CountingRecord* innerRecord = inner.get();
    auto created =
        std::make_unique<umShapeCreationState>(853, before, after, true, false, std::move(inner), group1, group2);
    umUndoRedoState* record = created.get();
    ASSERT_TRUE(document->AddUndoState(std::move(created)));
    auto edited = std::make_unique<umShapeCreationEditState>(852, after, before, false, true, group2, nullptr);
    umUndoRedoState* editRecord = edited.get();
    ASSERT_TRUE(document->AddUndoState(std::move(edited)));

    document->OnEditUndo();
    document->OnEditUndo();
    ASSERT_EQ(History().GetRedoCount(), 2u);
    // Index 0 is the record moved last and so the next to redo. The edit was added last and undone
    // first, which puts it at index 1.
    EXPECT_EQ(History().GetRedoState(0), record);
    EXPECT_EQ(History().GetRedoState(1), editRecord);
    EXPECT_EQ(innerRecord->steps, 0) << "the inner record is the shape form's to run";
    const auto* shape = static_cast<const umShapeCreationState*>(record);
    EXPECT_EQ(shape->GetAfter().GetProfile(), shpProfileAngled);
    EXPECT_EQ(shape->GetAfter().GetBaseHeight(), 2.5f);
    EXPECT_TRUE(shape->GetFlag1());
    EXPECT_FALSE(shape->GetFlag2());
    EXPECT_EQ(shape->GetGroup2().GetCount(), 2u);
    EXPECT_EQ(shape->GetInner(), innerRecord);
    EXPECT_EQ(shape->SizeInBytes(), 32);

    document->OnEditRedo();
    EXPECT_EQ(History().GetUndoState(0), record);
    EXPECT_EQ(destroyed, 0);
    // After the single redo the shape record is back in the undo list. Clearing the history
    // destroys it, and its inner record with it, exactly once.
    History().Clear();
    EXPECT_EQ(destroyed, 1) << "the record owns its inner record";
}

} // namespace
