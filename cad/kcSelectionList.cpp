/*
 * Maintains the selection: a list of objects whose selected flags, joint box and change count are
 * kept in step with it, and a set of monitors that can refuse an object and hear of what happens.
 * A single addition asks the monitors, links the object, sets its flag, grows the box, sends
 * Selected and then Changed. Removals drop the stored box, which GetExtents computes again on
 * demand. Bulk operations report each object but count as one change. List and monitors point at
 * each other without owning, so whichever goes first cuts the link.
 */
#include "cad/kcSelectionList.h"

#include <algorithm>
#include <new>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"

// Without this the list would go on calling a destroyed monitor.
kcSelectionMonitor::~kcSelectionMonitor() { Detach(); }

bool kcSelectionMonitor::CanSelect(kcCadObject*) { return true; }
void kcSelectionMonitor::Selected(kcCadObject*) {}
void kcSelectionMonitor::Deselected(kcCadObject*) {}
void kcSelectionMonitor::Changed() {}
void kcSelectionMonitor::Transformed() {}
void kcSelectionMonitor::Cleared() {}
void kcSelectionMonitor::ObjectsEdited() {}

bool kcSelectionMonitor::Attach(kcSelectionList* list)
{
    if (!list || !list->AttachMonitor(this))
        return false;
    // Set only after the list accepted the monitor; a second Attach to the same list returns false
    // and leaves the link standing.
    m_selection = list;
    return true;
}

void kcSelectionMonitor::Detach()
{
    if (m_selection)
        m_selection->DetachMonitor(this);
    m_selection = nullptr;
}

kcSelectionList::kcSelectionList() : kcCadObjectList(false) {}

kcSelectionList::~kcSelectionList()
{
    // Done while the monitors are still attached, so they hear Cleared and Changed; only then are
    // their pointers cut, so a later Detach does not reach a dead list.
    Clear();
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->m_selection = nullptr;
    m_monitors.clear();
}

bool kcSelectionList::MonitorsAllow(kcCadObject* object)
{
    // Stops at the first refusal, so later monitors may not be asked; with no monitors everything
    // is allowed.
    return std::all_of(m_monitors.begin(), m_monitors.end(),
                       [object](kcSelectionMonitor* monitor) { return monitor->CanSelect(object); });
}

void kcSelectionList::CountChange()
{
    // Raised before the calls, so a monitor that compares counts sees the new one.
    ++m_changeCount;
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Changed();
}

// An object already selected yields true without moving it or telling anyone. Quiet holds back
// only the count and Changed, not Selected, so a caller adding many objects can finish with a
// single NotifyChanged.
bool kcSelectionList::Add(kcCadObject* object, bool atTail, bool quiet)
{
    if (!object)
        return false;
    // Each object stands in the selection once: a second entry would outlive the object when it
    // is deleted, since taking it out of the selection removes one entry. The flag keeps the look-up
    // off the path of selecting objects that are not selected yet.
    if (object->IsSelected() && Find(object) != End())
        return true;
    if (!MonitorsAllow(object))
        return false;
    if (!(atTail ? kcCadObjectList::AddTail(object) : kcCadObjectList::AddHead(object)))
        return false;
    object->SetSelected(true);
    ExtendExtents(object);
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Selected(object);
    if (!quiet)
        CountChange();
    return true;
}

bool kcSelectionList::JoinUnmonitored(kcCadObject* object, geBox2& joined, bool& linking)
{
    // No monitor can veto or hear anything: what is left of Add is the link, the bit and the box.
    if (object->IsSelected() && Find(object) != End())
        return true;
    try {
        // Linked before the flag is set, so a failed allocation leaves the object unselected.
        LinkTail(object);
    } catch (const std::bad_alloc&) {
        linking = false;
        return false;
    }
    object->SetSelected(true);
    // The box goes to the caller's joined box, not to m_extents, and no change is counted; both
    // are left to the caller.
    joined.extend(object->GetExtents());
    return true;
}

bool kcSelectionList::Remove(kcCadObject* object, bool quiet)
{
    if (!object)
        return false;
    // Cleared before the look-up, so the flag goes off even for an object that is not in the list,
    // for which the result is false.
    object->SetSelected(false);
    const Position position = Find(object);
    if (position == End())
        return false;
    kcCadObjectList::RemoveAt(position);
    // A box can grow in place but not shrink: with spans 0 to 10 and 5 to 20 joined as 0 to 20,
    // losing the second gives 10 only by looking at the rest.
    ForgetExtents();
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Deselected(object);
    if (!quiet)
        CountChange();
    return true;
}

// The position must name an entry, as it is not checked here; the public removers below rule out
// the empty list and the end.
kcCadObject* kcSelectionList::Unlink(Position position)
{
    kcCadObject* object = kcCadObjectList::RemoveAt(position);
    object->SetSelected(false);
    ForgetExtents();
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Deselected(object);
    CountChange();
    return object;
}

kcCadObject* kcSelectionList::RemoveHead() { return IsEmpty() ? nullptr : Unlink(Begin()); }

kcCadObject* kcSelectionList::RemoveTail() { return IsEmpty() ? nullptr : Unlink(std::prev(End())); }

kcCadObject* kcSelectionList::RemoveAt(Position position)
{
    return IsEmpty() || position == End() ? nullptr : Unlink(position);
}

bool kcSelectionList::AppendList(kcCadObjectList& other, bool take)
{
    for (Position position = other.Begin(); position != other.End();) {
        kcCadObject* object = *position;
        if (take) {
            // Taken before the removal, which invalidates the position of the removed node.
            const Position next = std::next(position);
            other.RemoveAt(position);
            position = next;
        } else {
            ++position;
        }
        if (!MonitorsAllow(object))
            continue;
        if (!kcCadObjectList::AddTail(object))
            return false;
        object->SetSelected(true);
        ExtendExtents(object);
        for (kcSelectionMonitor* monitor : m_monitors)
            monitor->Selected(object);
    }
    // Selected went out per object above; the whole list counts as one change.
    CountChange();
    return true;
}

void kcSelectionList::TransformAll(const geMatrix3& m)
{
    // The stored box describes the old places, so it is dropped and worked out again when next
    // asked for.
    ForgetExtents();
    for (kcCadObject* object : *this)
        object->Transform(m);
    // The anchor moves along with the objects, so it keeps its place relative to them.
    if (m_rotationAnchor.IsSet())
        m_rotationAnchor.Transform(m);
    NotifyTransformed();
}

// Gives the ids in selection order, one per object. It does not tell the monitors;
// NotifyTransformed does that separately.
void kcSelectionList::TransformCollectingIds(const geMatrix3& m, std::vector<GUID>& ids)
{
    ForgetExtents();
    ids.clear();
    ids.reserve(GetCount());
    for (kcCadObject* object : *this) {
        ids.push_back(object->GetId());
        object->Transform(m);
    }
    if (m_rotationAnchor.IsSet())
        m_rotationAnchor.Transform(m);
}

void kcSelectionList::NotifyTransformed()
{
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Transformed();
}

void kcSelectionList::Clear()
{
    // Has to come before RemoveAll, after which the list no longer leads to the objects.
    for (kcCadObject* object : *this)
        object->SetSelected(false);
    RemoveAll();
    EmptyExtents();
    m_rotationAnchor.SetPoint(gePoint2());
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Cleared();
    CountChange();
}

// Unlike Clear, this does not visit the objects: it changes neither their flags nor the rotation
// anchor.
void kcSelectionList::ForgetAll()
{
    RemoveAll();
    EmptyExtents();
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->Cleared();
    CountChange();
}

void kcSelectionList::ExtendExtents(kcCadObject* object)
{
    // While the box is unknown there is nothing to extend; GetExtents will go through all members,
    // this one included.
    if (m_extentsKnown)
        m_extents.extend(object->GetExtents());
}

const geBox2& kcSelectionList::GetExtents()
{
    // An unset box of a non-empty selection is looked at again: members whose box was not yet
    // known when they joined may know it now.
    if (!m_extentsKnown || (m_extents.isUnset() && !IsEmpty())) {
        m_extents.reset();
        for (kcCadObject* object : *this)
            m_extents.extend(object->GetExtents());
        m_extentsKnown = true;
    }
    return m_extents;
}

void kcSelectionList::NotifyChanged() { CountChange(); }

void kcSelectionList::NotifyObjectsEdited()
{
    for (kcSelectionMonitor* monitor : m_monitors)
        monitor->ObjectsEdited();
}

// Stops at the first shown object in list order that reports a hit, which need not be the nearest
// one.
bool kcSelectionList::HitTestAny(kcHitTestQuery& query)
{
    for (kcCadObject* object : *this)
        if (object->HasStateFlag(kcCadObject::Shown) && object->HitTest(query))
            return true;
    return false;
}

int kcSelectionList::CountRefusingTransform(uint32_t kinds) const
{
    return static_cast<int>(
        std::count_if(begin(), end(), [kinds](const kcCadObject* object) { return !object->CanTransform(kinds); }));
}

// Removing 3 of 10 objects sends three rounds of Deselected, then one Changed, and returns 3; when
// nothing matches, neither the box nor the count is touched.
template <class Match> int kcSelectionList::RemoveWhere(Match match)
{
    int removed = 0;
    for (Position position = Begin(); position != End();) {
        kcCadObject* object = *position;
        if (!match(object)) {
            ++position;
            continue;
        }
        const Position next = std::next(position);
        kcCadObjectList::RemoveAt(position);
        position = next;
        object->SetSelected(false);
        for (kcSelectionMonitor* monitor : m_monitors)
            monitor->Deselected(object);
        ++removed;
    }
    if (removed > 0) {
        ForgetExtents();
        CountChange();
    }
    return removed;
}

int kcSelectionList::RemoveRefusingTransform(uint32_t kinds)
{
    return RemoveWhere([kinds](kcCadObject* object) { return !object->CanTransform(kinds); });
}

int kcSelectionList::RemoveKindOf(const RuntimeClass* cls)
{
    if (!cls)
        return 0;
    return RemoveWhere([cls](kcCadObject* object) { return object->IsKindOf(cls); });
}

int kcSelectionList::RemoveOnLayer(const GUID& layerId)
{
    return RemoveWhere([&layerId](kcCadObject* object) { return object->GetLayerId() == layerId; });
}

bool kcSelectionList::IsSingleOpenCurve() const
{
    if (GetCount() != 1 || !GetHead()->IsKindOf(CALVORA_CLASS(kcCadContour)))
        return false;
    auto* contour = static_cast<kcCadContour*>(GetHead());
    if (contour->IsClosed())
        return false;
    const kdContour* geometry = contour->GetContour();
    // A lone straight span does not qualify, while a single curved span or several spans do. The
    // count is tested first, so FirstSpan is asked only when there is exactly one.
    return geometry->GetSpanCount() != 1 || !geometry->FirstSpan()->IsStraight();
}

bool kcSelectionList::AttachMonitor(kcSelectionMonitor* monitor)
{
    if (!monitor || std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return false;
    try {
        // Put at the front, so the monitor attached last is called first.
        m_monitors.push_front(monitor);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kcSelectionList::DetachMonitor(kcSelectionMonitor* monitor)
{
    const auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (it == m_monitors.end())
        return false;
    // The notification loops walk m_monitors directly, so a monitor has to stay attached until the
    // callback it is in returns.
    m_monitors.erase(it);
    monitor->m_selection = nullptr;
    return true;
}
