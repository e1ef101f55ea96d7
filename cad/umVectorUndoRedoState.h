#pragma once
// The undo records of the 2D drawing: objects created, deleted, changed in place (whole, or a run
// of a vector's spans), moved by a matrix, moved between layers, grouped and ungrouped. A record
// names its objects and layers by GUID and keeps what it needs of them as saved copies (their
// archive form in memory) or clones of spans, so it never points at a drawing object and stays
// valid while the objects are deleted and made again.
//
// A saved copy is a memory stream holding an int32 1 and then a kcCadObjectList written as one
// object with its class, each object in it with its own class. Reading a copy consumes it: the
// copy is gone whether or not the read succeeds, so a copy that failed to read is discarded once
// and the step that needed it fails. Where a step both takes objects out and puts others back,
// the copy is read first, so that a failing step leaves the drawing as it was.
//
// The records reach the drawing through the document they are given: the layer manager that
// InstallUndoLayerManagerLookup answers for it, or, while no lookup is installed, the active
// CAD document's. Objects taken out of the drawing leave the active document's selection first.

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcLayerUndoStates.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class MemoryArchiveStream;
class kcCadContour;
class kcCadLayer;
class kcCadLayerManager;
class kcCadObject;
class kcCadObjectList;
class kdContour;
class kdSpan;
class keEntityGroup;

// A saved copy of objects; none stands for a copy that was never made or could not be written.
using umSavedObjects = std::unique_ptr<MemoryArchiveStream>;

class umVectorUndoRedoState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorUndoRedoState)

public:
    ~umVectorUndoRedoState() override;
    // 32 + 16 for each object GUID + the lengths of the saved copies in bytes.
    int SizeInBytes() const override;

    const std::vector<GUID>& GetObjectIds() const { return m_ids; }
    const MemoryArchiveStream* GetBeforeCopy() const { return m_before.get(); }
    const MemoryArchiveStream* GetAfterCopy() const { return m_after.get(); }

    // The objects' archive form; none for no list, an empty list, or when writing fails.
    static umSavedObjects SaveObjects(const kcCadObjectList* objects);
    // A new list owning the objects read back; none when the copy is missing, does not start with
    // the int32 1, does not hold a list, or cannot be read to its end. The copy is consumed.
    static std::unique_ptr<kcCadObjectList> ReadObjects(umSavedObjects copy);
    // The objects of those GUIDs (the record's own by default) unlinked from their layers into a
    // new owning list, in the order of the GUIDs; none when none is found.
    std::unique_ptr<kcCadObjectList> TakeObjects(KorvaneCadDoc* document, const std::vector<GUID>* ids = nullptr) const;
    // The record's objects left in their layers, in a list that does not own them; none when none
    // is found.
    std::unique_ptr<kcCadObjectList> FindObjects(KorvaneCadDoc* document) const;
    // Empties the list into the layers of the objects' layer GUIDs, on their own sheets, each
    // unselected and told OnRestored afterwards. False without a layer manager or when the
    // objects cannot be placed (what was not placed stays in the list).
    static bool RestoreObjects(kcCadObjectList* objects, KorvaneCadDoc* document);

protected:
    explicit umVectorUndoRedoState(int nameId) : umUndoRedoState(nameId) {}
    // The GUIDs of the object or of the list's objects, in order.
    umVectorUndoRedoState(int nameId, const kcCadObject* object);
    umVectorUndoRedoState(int nameId, const kcCadObjectList* objects);
    umVectorUndoRedoState(int nameId, std::vector<GUID>&& ids) : umUndoRedoState(nameId), m_ids(std::move(ids)) {}

    // Takes the objects of ids, saves them into the copy and deletes them; false when none is
    // found.
    bool TakeAndSave(KorvaneCadDoc* document, const std::vector<GUID>& ids, umSavedObjects& into) const;
    // Reads the copy (consuming it) and restores what it holds; false when it is missing, cannot
    // be read, or cannot be placed.
    static bool ReadAndRestore(KorvaneCadDoc* document, umSavedObjects& from);

    std::vector<GUID> m_ids;
    umSavedObjects m_before;
    umSavedObjects m_after;
};

// Objects put into the drawing: undo takes them out into the after copy, redo puts them back.
class umVectorCreateState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorCreateState)

public:
    umVectorCreateState(int nameId, const kcCadObject* object);
    umVectorCreateState(int nameId, const kcCadObjectList* objects);
    // The GUIDs the group holds, in its order.
    umVectorCreateState(int nameId, const keEntityGroup& group);
    // Objects already named by GUID.
    umVectorCreateState(int nameId, std::vector<GUID> ids);
    // False when none of the objects is left in the drawing; those left are taken.
    bool Undo(KorvaneCadDoc* document) override;
    // False when there is no after copy or it cannot be read.
    bool Redo(KorvaneCadDoc* document) override;
};

// Objects about to be deleted by the caller: the before copy holds them. Undo puts them back,
// redo takes them out again.
class umVectorDeleteState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorDeleteState)

public:
    umVectorDeleteState(int nameId, const kcCadObject* object);
    umVectorDeleteState(int nameId, const kcCadObjectList* objects);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
};

// Objects about to be changed in place by the caller: the before copy holds them as they were.
// Each step swaps what is in the drawing for the other copy.
class umVectorModifyState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorModifyState)

public:
    umVectorModifyState(int nameId, const kcCadObject* object);
    umVectorModifyState(int nameId, const kcCadObjectList* objects);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

private:
    bool Swap(KorvaneCadDoc* document, umSavedObjects& restore, umSavedObjects& save);
};

// A run of one vector's spans replaced by others in place (a fillet, or its removal): the record
// keeps clones of the run as it was and of the spans that replaced it, each with the index its
// first span had, so that a step costs the run and a walk along the vector, never a copy of the
// whole vector. Each step replaces the one run by a clone of the other through the vector's
// ReplaceSpanRun, then turns a closed vector back to the start it had and gives it back its
// revision; the vector stays in its layer, its place and its selection. A step fails, changing
// nothing, when the vector is gone or no longer has the run where the record left it (its count
// of spans, or the kinds or ends of the run's spans, differ).
class umVectorSpanRunState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorSpanRunState)

public:
    // Replaces the run first..last of the vector (wrapping on a closed one) by the replacement's
    // spans through kcCadContour::ReplaceSpanRun, and answers the record of the change; none, the
    // vector as it was, when it refused them.
    static std::unique_ptr<umVectorSpanRunState> ReplaceRun(int nameId, kcCadContour& vector, kdSpan* first,
                                                            kdSpan* last, std::unique_ptr<kdContour> replacement);
    ~umVectorSpanRunState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // The family's size and 64 bytes for each span kept.
    int SizeInBytes() const override;

    // One side of the change: the run, the index of its first span in the vector of that side,
    // which holds count spans, and the vector's revision there (stored with it, so put back).
    struct Run {
        std::unique_ptr<kdContour> spans;
        int at = 0;
        int count = 0;
        int32_t revision = 0;
    };
    const Run& GetOldRun() const { return m_old; }
    const Run& GetNewRun() const { return m_new; }

private:
    explicit umVectorSpanRunState(int nameId, const kcCadObject* vector);
    // The vector holding from's run, changed to hold to's.
    bool Step(KorvaneCadDoc* document, const Run& from, const Run& to) const;

    Run m_old;
    Run m_new;
};

// Objects moved by a matrix: the objects stay in their layers, in their places and selection;
// only their geometry changes. The objects found are transformed (those deleted since are
// skipped); false when none is found.
class umVectorTransformState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorTransformState)

public:
    umVectorTransformState(int nameId, const kcCadObject* object, const geMatrix3& matrix);
    umVectorTransformState(int nameId, const kcCadObjectList* objects, const geMatrix3& matrix);
    // The objects of those GUIDs, already moved by matrix.
    umVectorTransformState(int nameId, std::vector<GUID>&& ids, const geMatrix3& matrix);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // The family's size and the two matrices (144 bytes).
    int SizeInBytes() const override;

    const geMatrix3& GetMatrix() const { return m_matrix; }
    const geMatrix3& GetInverse() const { return m_inverse; }

private:
    bool Apply(KorvaneCadDoc* document, const geMatrix3& matrix) const;

    geMatrix3 m_matrix;
    geMatrix3 m_inverse;
};

// Objects moved from one layer to another: undo moves them back, redo again. With one source
// layer every object comes from it; without (per-object mode, source GUID nil) each object's own
// layer at construction is its source. A step fails when a layer it names is gone, or at the
// first object not on the layer that should hold it (the objects before it stay moved).
class umVectorLayerMoveState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorLayerMoveState)

public:
    // One source: every object moves from source to target.
    umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, const kcCadLayer* source,
                           const kcCadLayer* target);
    // Per object: each object's source is the layer that holds it now.
    umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, const kcCadLayer* target);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

    const GUID& GetSourceLayerId() const { return m_sourceLayerId; }
    const GUID& GetTargetLayerId() const { return m_targetLayerId; }
    bool IsPerObject() const { return m_sourceLayerId.IsNull(); }
    // Only in per-object mode: each object's source layer, in the order of the objects.
    const std::vector<GUID>& GetObjectLayerIds() const { return m_objectLayerIds; }

private:
    bool Move(KorvaneCadDoc* document, bool back) const;

    GUID m_sourceLayerId;
    GUID m_targetLayerId;
    std::vector<GUID> m_objectLayerIds;
};

// Objects gathered into a new group object: the before copy holds the members. Undo takes the
// group into the after copy and puts the members back; redo the reverse.
class umVectorGroupState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorGroupState)

public:
    umVectorGroupState(int nameId, const GUID& groupId, const kcCadObjectList* members);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    const GUID& GetGroupId() const { return m_groupId; }

private:
    GUID m_groupId;
};

// A group object about to be ungrouped by the caller (deeply: nested groups dissolved too): the
// before copy holds the group whole. Undo takes the members out into the after copy and puts the
// group back; redo the reverse.
class umVectorUnGroupState : public umVectorUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umVectorUnGroupState)

public:
    umVectorUnGroupState(int nameId, const kcCadObject* group, bool deep);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    const GUID& GetGroupId() const { return m_groupId; }
    bool IsDeep() const { return m_deep; }

private:
    GUID m_groupId;
    bool m_deep;
};
