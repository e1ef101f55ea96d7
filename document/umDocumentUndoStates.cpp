#include "document/umDocumentUndoStates.h"

#include "cad/kcCadLayerManager.h"
#include "cad/kcLayerUndoStates.h"
#include "document/KorvaneCadDoc.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

CALVORA_IMPLEMENT_DYNAMIC(umSheetCreateState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umSelectionState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umToolpathCreateState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umShapeCreationState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umShapeCreationEditState, umUndoRedoState)

// --- Sheets ---------------------------------------------------------------------------------

umSheetCreateState::umSheetCreateState(int nameId, int32_t sheetCount)
    : umUndoRedoState(nameId), m_sheetCount(sheetCount)
{
}

bool umSheetCreateState::Undo(KorvaneCadDoc* document)
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    if (!layers)
        return false;
    // The objects of the other sheets go, and nothing may keep pointing at them.
    if (document)
        document->ClearSelection();
    return layers->RemoveExtraSheets(nullptr);
}

bool umSheetCreateState::Redo(KorvaneCadDoc* document)
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    if (!layers)
        return false;
    geBox2 material;
    if (document)
        document->GetMaterialExtents(material);
    return layers->SetupSheets(m_sheetCount, material, false);
}

// --- The selection --------------------------------------------------------------------------

umSelectionState::umSelectionState(int nameId, KorvaneCadDoc* document)
    : umUndoRedoState(nameId), m_group(document, false, false)
{
}

umSelectionState::~umSelectionState() = default;

bool umSelectionState::Undo(KorvaneCadDoc* document)
{
    if (document && m_group.GetCount() != 0) {
        document->ClearSelection();
        m_group.SelectInDocument(document, true);
    }
    return true;
}

bool umSelectionState::Redo(KorvaneCadDoc*) { return true; }

// --- Toolpaths ------------------------------------------------------------------------------

umToolpathCreateState::umToolpathCreateState(int nameId, const mcToolpath* toolpath)
    : umUndoRedoState(nameId), m_toolpathId(toolpath ? toolpath->GetId() : GUID::Null())
{
}

bool umToolpathCreateState::Undo(KorvaneCadDoc* document)
{
    mcToolpathManager& manager = document ? document->GetToolpathManager() : mcToolpathManager::Get();
    if (!m_toolpathId.IsNull() && manager.FindToolpath(m_toolpathId))
        manager.Remove(m_toolpathId);
    return true;
}

bool umToolpathCreateState::Redo(KorvaneCadDoc*) { return true; }

// --- The shape form's records ---------------------------------------------------------------

umShapeCreationState::umShapeCreationState(int nameId, const shpShapeParameters& before,
                                           const shpShapeParameters& after, bool flag1, bool flag2,
                                           std::unique_ptr<umUndoRedoState> inner, const keEntityGroup& group1,
                                           const keEntityGroup& group2)
    : umUndoRedoState(nameId), m_before(before), m_after(after), m_flag1(flag1), m_flag2(flag2),
      m_inner(std::move(inner)), m_group1(group1), m_group2(group2)
{
}

umShapeCreationState::~umShapeCreationState() = default;

bool umShapeCreationState::Undo(KorvaneCadDoc*) { return true; }

bool umShapeCreationState::Redo(KorvaneCadDoc*) { return true; }

umShapeCreationEditState::umShapeCreationEditState(int nameId, const shpShapeParameters& before,
                                                   const shpShapeParameters& after, bool flag1, bool flag2,
                                                   const keEntityGroup& group, std::unique_ptr<umUndoRedoState> inner)
    : umUndoRedoState(nameId), m_before(before), m_after(after), m_flag1(flag1), m_flag2(flag2), m_group(group),
      m_inner(std::move(inner))
{
}

umShapeCreationEditState::~umShapeCreationEditState() = default;

bool umShapeCreationEditState::Undo(KorvaneCadDoc*) { return true; }

bool umShapeCreationEditState::Redo(KorvaneCadDoc*) { return true; }
