#pragma once
// The undo records of the job document that are about neither vectors nor components nor
// layers: sheets created, the selection, toolpaths created, and the two records of the shape
// form. Each reaches the job through the document handed to Undo and Redo.
//
// The shape records carry no behaviour of their own: the shape form, an undo monitor, restores
// its settings, groups and inner record when it finds one at the head of a list, and moves the
// record itself. Without such a monitor their steps change nothing and succeed, so the records
// move between the lists as they are.

#include <memory>

#include "cad/keEntityGroup.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"
#include "shapes/shpShapeParameters.h"

class KorvaneCadDoc;
class mcToolpath;

// Sheets made: undo deletes every object on a sheet other than the first and leaves one sheet,
// the first active; redo makes the sheets again over the material block's extent.
class umSheetCreateState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umSheetCreateState)

public:
    umSheetCreateState(int nameId, int32_t sheetCount);
    // False without a drawing.
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    int32_t GetSheetCount() const { return m_sheetCount; }

private:
    int32_t m_sheetCount;
};

// The selection before a command changed it (by GUID; nothing without a document). Undo selects
// those objects again that still exist, in place of the selection, unless the kept selection was
// empty; the current selection then stays. Redo does nothing. Both always succeed.
class umSelectionState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umSelectionState)

public:
    umSelectionState(int nameId, KorvaneCadDoc* document);
    ~umSelectionState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    const keEntityGroup& GetGroup() const { return m_group; }

private:
    keEntityGroup m_group;
};

// A toolpath made: undo removes and deletes the toolpath of that GUID from the document's
// toolpath manager when it is still there. Redo does nothing: the toolpath stays deleted. Both
// always succeed.
class umToolpathCreateState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umToolpathCreateState)

public:
    umToolpathCreateState(int nameId, const mcToolpath* toolpath);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    const GUID& GetToolpathId() const { return m_toolpathId; }

private:
    GUID m_toolpathId;
};

// A shape component made by the shape form: the settings before and after, the form's two
// flags, the record of the heights the shape changed (owned, may be none) and the two groups of
// vectors, all copied.
class umShapeCreationState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umShapeCreationState)

public:
    umShapeCreationState(int nameId, const shpShapeParameters& before, const shpShapeParameters& after, bool flag1,
                         bool flag2, std::unique_ptr<umUndoRedoState> inner, const keEntityGroup& group1,
                         const keEntityGroup& group2);
    ~umShapeCreationState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

    const shpShapeParameters& GetBefore() const { return m_before; }
    const shpShapeParameters& GetAfter() const { return m_after; }
    bool GetFlag1() const { return m_flag1; }
    bool GetFlag2() const { return m_flag2; }
    umUndoRedoState* GetInner() const { return m_inner.get(); }
    const keEntityGroup& GetGroup1() const { return m_group1; }
    const keEntityGroup& GetGroup2() const { return m_group2; }

private:
    shpShapeParameters m_before;
    shpShapeParameters m_after;
    bool m_flag1;
    bool m_flag2;
    std::unique_ptr<umUndoRedoState> m_inner;
    keEntityGroup m_group1;
    keEntityGroup m_group2;
};

// A shape component edited by the shape form: the settings before and after, the form's two
// flags, the group of its vectors (copied) and the record of a move of them (owned, may be none).
class umShapeCreationEditState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umShapeCreationEditState)

public:
    umShapeCreationEditState(int nameId, const shpShapeParameters& before, const shpShapeParameters& after, bool flag1,
                             bool flag2, const keEntityGroup& group, std::unique_ptr<umUndoRedoState> inner);
    ~umShapeCreationEditState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

    const shpShapeParameters& GetBefore() const { return m_before; }
    const shpShapeParameters& GetAfter() const { return m_after; }
    bool GetFlag1() const { return m_flag1; }
    bool GetFlag2() const { return m_flag2; }
    const keEntityGroup& GetGroup() const { return m_group; }
    umUndoRedoState* GetInner() const { return m_inner.get(); }

private:
    shpShapeParameters m_before;
    shpShapeParameters m_after;
    bool m_flag1;
    bool m_flag2;
    keEntityGroup m_group;
    std::unique_ptr<umUndoRedoState> m_inner;
};
