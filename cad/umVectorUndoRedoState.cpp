#include "cad/umVectorUndoRedoState.h"

#include <exception>
#include <utility>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "cad/umSavedCopy.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "platform/Archive.h"

CALVORA_IMPLEMENT_DYNAMIC(umVectorUndoRedoState, umUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorCreateState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorDeleteState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorModifyState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorSpanRunState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorTransformState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorLayerMoveState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorGroupState, umVectorUndoRedoState)
CALVORA_IMPLEMENT_DYNAMIC(umVectorUnGroupState, umVectorUndoRedoState)

namespace {

std::vector<GUID> IdsOf(const kcCadObjectList* objects)
{
    std::vector<GUID> ids;
    if (objects) {
        ids.reserve(objects->GetCount());
        for (const kcCadObject* object : *objects)
            ids.push_back(object->GetId());
    }
    return ids;
}

std::vector<GUID> IdsOf(const kcCadObject* object)
{
    return object ? std::vector<GUID>{object->GetId()} : std::vector<GUID>{};
}

using umsaved::LengthOf;

umSavedObjects SaveOne(const kcCadObject* object)
{
    if (!object)
        return nullptr;
    kcCadObjectList one(false);
    one.AddTail(const_cast<kcCadObject*>(object)); // only written
    umSavedObjects copy = umVectorUndoRedoState::SaveObjects(&one);
    one.RemoveAll();
    return copy;
}

} // namespace

// --- The family's base ----------------------------------------------------------------------

umVectorUndoRedoState::umVectorUndoRedoState(int nameId, const kcCadObject* object)
    : umUndoRedoState(nameId), m_ids(IdsOf(object))
{
}

umVectorUndoRedoState::umVectorUndoRedoState(int nameId, const kcCadObjectList* objects)
    : umUndoRedoState(nameId), m_ids(IdsOf(objects))
{
}

umVectorUndoRedoState::~umVectorUndoRedoState() = default;

int umVectorUndoRedoState::SizeInBytes() const
{
    return 32 + 16 * static_cast<int>(m_ids.size()) + LengthOf(m_before) + LengthOf(m_after);
}

umSavedObjects umVectorUndoRedoState::SaveObjects(const kcCadObjectList* objects)
{
    if (!objects || objects->IsEmpty())
        return nullptr;
    return umsaved::Write(*objects, [](Archive&) {});
}

std::unique_ptr<kcCadObjectList> umVectorUndoRedoState::ReadObjects(umSavedObjects copy)
{
    if (!copy)
        return nullptr;
    std::unique_ptr<kcCadObjectList> objects = umsaved::Read<kcCadObjectList>(*copy, [](Archive&) {});
    if (!objects)
        return nullptr;
    objects->SetOwnsObjects(true);
    return objects;
}

std::unique_ptr<kcCadObjectList> umVectorUndoRedoState::TakeObjects(KorvaneCadDoc* document,
                                                                    const std::vector<GUID>* ids) const
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    if (!layers)
        return nullptr;
    std::unique_ptr<kcCadObjectList> taken = layers->TakeObjectsById(ids ? *ids : m_ids);
    if (!taken)
        return nullptr;
    // Out of the drawing, so out of the selection too: the selection only refers to its members.
    if (IKorvaneCadDocument* active = GetActiveCadDocument())
        for (kcCadObject* object : *taken)
            if (object->IsSelected())
                active->RemoveFromSelection(object);
    return taken;
}

std::unique_ptr<kcCadObjectList> umVectorUndoRedoState::FindObjects(KorvaneCadDoc* document) const
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    return layers ? layers->CollectObjectsById(m_ids) : nullptr;
}

bool umVectorUndoRedoState::RestoreObjects(kcCadObjectList* objects, KorvaneCadDoc* document)
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    if (!layers || !objects)
        return false;
    std::vector<kcCadObject*> restored(objects->begin(), objects->end());
    for (kcCadObject* object : restored)
        object->SetSelected(false);
    if (!layers->AddObjects(objects, true, true))
        return false;
    for (kcCadObject* object : restored)
        object->OnRestored();
    return true;
}

bool umVectorUndoRedoState::TakeAndSave(KorvaneCadDoc* document, const std::vector<GUID>& ids,
                                        umSavedObjects& into) const
{
    std::unique_ptr<kcCadObjectList> taken = TakeObjects(document, &ids);
    if (!taken)
        return false;
    into = SaveObjects(taken.get());
    return true; // the taken objects go with the list
}

bool umVectorUndoRedoState::ReadAndRestore(KorvaneCadDoc* document, umSavedObjects& from)
{
    std::unique_ptr<kcCadObjectList> objects = ReadObjects(std::move(from));
    return objects && RestoreObjects(objects.get(), document);
}

// --- Created objects ------------------------------------------------------------------------

umVectorCreateState::umVectorCreateState(int nameId, const kcCadObject* object) : umVectorUndoRedoState(nameId, object)
{
}

umVectorCreateState::umVectorCreateState(int nameId, const kcCadObjectList* objects)
    : umVectorUndoRedoState(nameId, objects)
{
}

umVectorCreateState::umVectorCreateState(int nameId, const keEntityGroup& group) : umVectorUndoRedoState(nameId)
{
    m_ids.reserve(group.GetCount());
    for (size_t i = 0; i < group.GetCount(); ++i)
        m_ids.push_back(group.GetGuid(i));
}

umVectorCreateState::umVectorCreateState(int nameId, std::vector<GUID> ids) : umVectorUndoRedoState(nameId)
{
    m_ids = std::move(ids);
}

bool umVectorCreateState::Undo(KorvaneCadDoc* document) { return TakeAndSave(document, m_ids, m_after); }

bool umVectorCreateState::Redo(KorvaneCadDoc* document) { return ReadAndRestore(document, m_after); }

// --- Deleted objects ------------------------------------------------------------------------

umVectorDeleteState::umVectorDeleteState(int nameId, const kcCadObject* object) : umVectorUndoRedoState(nameId, object)
{
    m_before = SaveOne(object);
}

umVectorDeleteState::umVectorDeleteState(int nameId, const kcCadObjectList* objects)
    : umVectorUndoRedoState(nameId, objects)
{
    m_before = SaveObjects(objects);
}

bool umVectorDeleteState::Undo(KorvaneCadDoc* document) { return ReadAndRestore(document, m_before); }

bool umVectorDeleteState::Redo(KorvaneCadDoc* document) { return TakeAndSave(document, m_ids, m_before); }

// --- Objects changed in place ---------------------------------------------------------------

umVectorModifyState::umVectorModifyState(int nameId, const kcCadObject* object) : umVectorUndoRedoState(nameId, object)
{
    m_before = SaveOne(object);
}

umVectorModifyState::umVectorModifyState(int nameId, const kcCadObjectList* objects)
    : umVectorUndoRedoState(nameId, objects)
{
    m_before = SaveObjects(objects);
}

bool umVectorModifyState::Swap(KorvaneCadDoc* document, umSavedObjects& restore, umSavedObjects& save)
{
    // Read first: a copy that cannot be read fails the step before the drawing changes.
    std::unique_ptr<kcCadObjectList> objects = ReadObjects(std::move(restore));
    if (!objects || !TakeAndSave(document, m_ids, save))
        return false;
    return RestoreObjects(objects.get(), document);
}

bool umVectorModifyState::Undo(KorvaneCadDoc* document) { return Swap(document, m_before, m_after); }

bool umVectorModifyState::Redo(KorvaneCadDoc* document) { return Swap(document, m_after, m_before); }

// --- A run of spans replaced in place -------------------------------------------------------

namespace {

// Clones of count spans from the position on, wrapping from the tail to the head.
std::unique_ptr<kdContour> CloneRun(const kdContour& contour, kdContour::Position from, int count)
{
    auto run = std::make_unique<kdContour>(contour.GetTolerance());
    for (int i = 0; i < count; ++i) {
        const kdSpan* span = contour.GetNextSpanWrapped(from);
        if (!span || !run->AppendSpan(span->Clone()))
            return nullptr;
    }
    return run;
}

int SpanCountOf(const std::unique_ptr<kdContour>& run) { return run ? run->GetSpanCount() : 0; }

// Whether the spans from first on (wrapping) are of the run's kinds and begin and end where its do.
bool HoldsRun(const kdContour& contour, const kdSpan* first, const kdContour& run)
{
    kdContour::Position at = contour.FindSpanPosition(first);
    const double tolerance = contour.GetTolerance();
    for (const kdSpan* expected : run.GetSpanList()) {
        const kdSpan* span = contour.GetNextSpanWrapped(at);
        if (!span || span->GetType() != expected->GetType() ||
            !gePoint3::isNear(span->GetStart(), expected->GetStart(), tolerance) ||
            !gePoint3::isNear(span->GetEnd(), expected->GetEnd(), tolerance))
            return false;
    }
    return true;
}

} // namespace

umVectorSpanRunState::umVectorSpanRunState(int nameId, const kcCadObject* vector)
    : umVectorUndoRedoState(nameId, vector)
{
}

umVectorSpanRunState::~umVectorSpanRunState() = default;

std::unique_ptr<umVectorSpanRunState> umVectorSpanRunState::ReplaceRun(int nameId, kcCadContour& vector, kdSpan* first,
                                                                       kdSpan* last,
                                                                       std::unique_ptr<kdContour> replacement)
{
    kdContour* contour = vector.GetContour();
    if (!contour || !first || !last || !replacement || replacement->IsEmpty())
        return nullptr;
    // One walk finds both ends of the run.
    const int count = contour->GetSpanCount();
    int at = -1, lastAt = -1, index = 0;
    kdContour::Position firstPosition = contour->NoPosition();
    for (auto it = contour->HeadPosition(); it != contour->NoPosition() && (at < 0 || lastAt < 0); ++it, ++index) {
        if (*it == first) {
            at = index;
            firstPosition = it;
        }
        if (*it == last)
            lastAt = index;
    }
    if (at < 0 || lastAt < 0)
        return nullptr;
    const int runCount = lastAt >= at ? lastAt - at + 1 : lastAt + count - at + 1;
    std::unique_ptr<umVectorSpanRunState> record(new umVectorSpanRunState(nameId, &vector));
    record->m_old = {CloneRun(*contour, firstPosition, runCount), at, count, vector.GetRevision()};
    record->m_new.spans = replacement->Clone();
    const kdSpan* head = replacement->FirstSpan();
    if (!record->m_old.spans || !record->m_new.spans)
        return nullptr;
    if (!vector.ReplaceSpanRun(first, last, std::move(replacement)))
        return nullptr;
    // The new spans stand where the run stood, or at the head when the run wrapped over it.
    record->m_new.at = contour->GetSpanIndex(head);
    record->m_new.count = contour->GetSpanCount();
    record->m_new.revision = vector.GetRevision();
    return record;
}

int umVectorSpanRunState::SizeInBytes() const
{
    return umVectorUndoRedoState::SizeInBytes() + 64 * (SpanCountOf(m_old.spans) + SpanCountOf(m_new.spans));
}

bool umVectorSpanRunState::Step(KorvaneCadDoc* document, const Run& from, const Run& to) const
{
    std::unique_ptr<kcCadObjectList> found = FindObjects(document);
    auto* vector = found && found->GetCount() == 1 ? dynamic_cast<kcCadContour*>(found->GetHead()) : nullptr;
    kdContour* contour = vector ? vector->GetContour() : nullptr;
    const int runCount = SpanCountOf(from.spans);
    if (!contour || !to.spans || runCount == 0 || contour->GetSpanCount() != from.count)
        return false;
    kdSpan* first = contour->GetSpan(from.at);
    kdSpan* last = contour->GetSpan((from.at + runCount - 1) % from.count);
    if (!first || !HoldsRun(*contour, first, *from.spans))
        return false;
    std::unique_ptr<kdContour> replacement = to.spans->Clone();
    const kdSpan* head = replacement ? replacement->FirstSpan() : nullptr;
    if (!first || !last || !head || !vector->ReplaceSpanRun(first, last, std::move(replacement)))
        return false;
    // A run replaced over the seam of a closed vector leaves it starting elsewhere: turn it back.
    const int n = contour->GetSpanCount();
    const int at = contour->GetSpanIndex(head);
    if (at >= 0 && at != to.at && n > 0)
        contour->SetStartSpan(contour->GetSpan(((at - to.at) % n + n) % n));
    vector->SetRevision(to.revision);
    return true;
}

bool umVectorSpanRunState::Undo(KorvaneCadDoc* document) { return Step(document, m_new, m_old); }

bool umVectorSpanRunState::Redo(KorvaneCadDoc* document) { return Step(document, m_old, m_new); }

// --- Objects moved by a matrix --------------------------------------------------------------

umVectorTransformState::umVectorTransformState(int nameId, const kcCadObject* object, const geMatrix3& matrix)
    : umVectorUndoRedoState(nameId, object), m_matrix(matrix), m_inverse(matrix.inverse())
{
}

umVectorTransformState::umVectorTransformState(int nameId, const kcCadObjectList* objects, const geMatrix3& matrix)
    : umVectorUndoRedoState(nameId, objects), m_matrix(matrix), m_inverse(matrix.inverse())
{
}

umVectorTransformState::umVectorTransformState(int nameId, std::vector<GUID>&& ids, const geMatrix3& matrix)
    : umVectorUndoRedoState(nameId, std::move(ids)), m_matrix(matrix), m_inverse(matrix.inverse())
{
}

int umVectorTransformState::SizeInBytes() const { return umVectorUndoRedoState::SizeInBytes() + 144; }

bool umVectorTransformState::Apply(KorvaneCadDoc* document, const geMatrix3& matrix) const
{
    std::unique_ptr<kcCadObjectList> found = FindObjects(document);
    if (!found)
        return false;
    for (kcCadObject* object : *found)
        object->Transform(matrix);
    return true;
}

bool umVectorTransformState::Undo(KorvaneCadDoc* document) { return Apply(document, m_inverse); }

bool umVectorTransformState::Redo(KorvaneCadDoc* document) { return Apply(document, m_matrix); }

// --- Objects moved between layers -----------------------------------------------------------

umVectorLayerMoveState::umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, const kcCadLayer* source,
                                               const kcCadLayer* target)
    : umVectorUndoRedoState(nameId, &objects), m_sourceLayerId(source ? source->GetId() : GUID::Null()),
      m_targetLayerId(target ? target->GetId() : GUID::Null())
{
}

umVectorLayerMoveState::umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, const kcCadLayer* target)
    : umVectorUndoRedoState(nameId, &objects), m_sourceLayerId(GUID::Null()),
      m_targetLayerId(target ? target->GetId() : GUID::Null())
{
    m_objectLayerIds.reserve(objects.GetCount());
    for (const kcCadObject* object : objects)
        m_objectLayerIds.push_back(object->GetLayerId());
}

bool umVectorLayerMoveState::Move(KorvaneCadDoc* document, bool back) const
{
    kcCadLayerManager* layers = umUndoLayerManager(document);
    kcCadLayer* target = layers && !m_targetLayerId.IsNull() ? layers->FindLayerById(m_targetLayerId) : nullptr;
    if (!target)
        return false;
    kcCadLayer* source = nullptr;
    GUID sourceId = m_sourceLayerId;
    if (!IsPerObject() && !(source = layers->FindLayerById(sourceId)))
        return false;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (IsPerObject()) {
            const GUID& own = i < m_objectLayerIds.size() ? m_objectLayerIds[i] : GUID::Null();
            if (!source || own != sourceId) {
                sourceId = own;
                source = own.IsNull() ? nullptr : layers->FindLayerById(own);
            }
            if (!source)
                return false;
        }
        kcCadLayer* from = back ? target : source;
        kcCadLayer* to = back ? source : target;
        if (!from->MoveObjectTo(m_ids[i], to))
            return false;
    }
    return true;
}

bool umVectorLayerMoveState::Undo(KorvaneCadDoc* document) { return Move(document, true); }

bool umVectorLayerMoveState::Redo(KorvaneCadDoc* document) { return Move(document, false); }

// --- Grouping -------------------------------------------------------------------------------

umVectorGroupState::umVectorGroupState(int nameId, const GUID& groupId, const kcCadObjectList* members)
    : umVectorUndoRedoState(nameId, members), m_groupId(groupId)
{
    m_before = SaveObjects(members);
}

bool umVectorGroupState::Undo(KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadObjectList> members = ReadObjects(std::move(m_before));
    if (!members || !TakeAndSave(document, {m_groupId}, m_after))
        return false;
    return RestoreObjects(members.get(), document);
}

bool umVectorGroupState::Redo(KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadObjectList> group = ReadObjects(std::move(m_after));
    if (!group || group->GetCount() != 1 || !TakeAndSave(document, m_ids, m_before))
        return false;
    return RestoreObjects(group.get(), document);
}

umVectorUnGroupState::umVectorUnGroupState(int nameId, const kcCadObject* group, bool deep)
    : umVectorUndoRedoState(nameId, group), m_groupId(group ? group->GetId() : GUID::Null()), m_deep(deep)
{
    m_before = SaveOne(group);
}

bool umVectorUnGroupState::Undo(KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadObjectList> saved = ReadObjects(std::move(m_before));
    auto* group = saved && saved->GetCount() == 1 ? dynamic_cast<kcCadObjectGroup*>(saved->GetHead()) : nullptr;
    if (!group)
        return false;
    std::vector<GUID> members;
    group->CollectChildIds(members, m_deep);
    kcCadLayerManager* layers = umUndoLayerManager(document);
    std::unique_ptr<kcCadObjectList> found = layers ? layers->CollectObjectsById(members) : nullptr;
    if (!found || found->GetCount() < 2 || !TakeAndSave(document, members, m_after))
        return false;
    return RestoreObjects(saved.get(), document);
}

bool umVectorUnGroupState::Redo(KorvaneCadDoc* document)
{
    std::unique_ptr<kcCadObjectList> members = ReadObjects(std::move(m_after));
    if (!members || members->GetCount() < 2 || !TakeAndSave(document, {m_groupId}, m_before))
        return false;
    return RestoreObjects(members.get(), document);
}
