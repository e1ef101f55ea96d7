#pragma once
// kcSelectionList: the job document's selection, the objects the user picked in the order picked.
// It refers to its objects without owning them and keeps each member's Selected bit in step with
// membership (except between ForgetAll and the re-adding that follows it). It caches the union of
// the members' extents, carries the selection's rotation anchor, counts its changes and tells its
// monitors, newest first, about each one; any monitor may veto an object before it is added.
//
// Add does not look for the object: callers add only objects that are not members. Callers that
// change many objects pass quiet for all but the last, or call NotifyChanged once at the end.

#include <cstdint>
#include <list>
#include <vector>

#include "cad/kcCadObjectList.h"
#include "cad/kcCadRotationAnchor.h"
#include "foundation/ge/geBox.h"

class kcSelectionList;
struct kcHitTestQuery;

// Told about every change of the selection it is attached to; the base answers neutrally.
class kcSelectionMonitor {
public:
    kcSelectionMonitor() = default;
    kcSelectionMonitor(const kcSelectionMonitor&) = delete;
    kcSelectionMonitor& operator=(const kcSelectionMonitor&) = delete;
    // Leaves its list.
    virtual ~kcSelectionMonitor();

    // Before an object is added; false vetoes the addition.
    virtual bool CanSelect(kcCadObject* object);
    virtual void Selected(kcCadObject* object);
    virtual void Deselected(kcCadObject* object);
    // After a change of membership was completed (the counter already moved).
    virtual void Changed();
    // After TransformAll.
    virtual void Transformed();
    // At the start of the notifications of Clear and ForgetAll, before Changed.
    virtual void Cleared();
    // After node editing changed the shape of selected objects in place.
    virtual void ObjectsEdited();

    // False for no list or when the list refuses (already attached).
    bool Attach(kcSelectionList* list);
    void Detach();
    kcSelectionList* GetSelection() const { return m_selection; }

private:
    friend class kcSelectionList;
    kcSelectionList* m_selection = nullptr;
};

class kcSelectionList : public kcCadObjectList {
public:
    kcSelectionList();
    // Clear (with its notifications), then the monitors still attached are let go.
    ~kcSelectionList() override;

    bool AddHead(kcCadObject* object) override { return Add(object, false, false); }
    bool AddTail(kcCadObject* object) override { return Add(object, true, false); }
    // The selection keeps picking order: inserting at a place is refused.
    bool InsertAfter(Position, kcCadObject*) override { return false; }
    bool InsertBefore(Position, kcCadObject*) override { return false; }
    // Each object the monitors accept is appended; with take every object leaves other first,
    // accepted or not, so take suits only lists that do not own their objects. One Changed.
    bool AppendList(kcCadObjectList& other, bool take) override;
    // Moves the members and the anchor; monitors hear Transformed, the counter stays.
    void TransformAll(const geMatrix3& m) override;
    // TransformAll in two halves, for a caller that records the move in between: the members and
    // the anchor move and the members' GUIDs come out in list order (one walk of the list); then
    // the monitors hear Transformed.
    void TransformCollectingIds(const geMatrix3& m, std::vector<GUID>& ids);
    void NotifyTransformed();
    // None for an empty list; otherwise the member leaves with Deselected and Changed.
    kcCadObject* RemoveHead() override;
    kcCadObject* RemoveTail() override;
    kcCadObject* RemoveAt(Position position) override;

    // False when a monitor vetoes the object or memory runs out.
    bool Add(kcCadObject* object, bool atTail, bool quiet);
    // Each object appended as a quiet Add would (a box selection's hits); true when any Add
    // answered true. Without monitors the run skips their per-object calls and extends the box once.
    bool AddQuiet(const std::vector<kcCadObject*>& objects)
    {
        return AddQuietWhere(objects, [](kcCadObject*) { return true; });
    }
    // The same for the objects accept answers true for, asked of each (never of a null) just
    // before it would be added, so that an object is tested and added while still in the cache.
    template <class Accept> bool AddQuietWhere(const std::vector<kcCadObject*>& objects, Accept&& accept)
    {
        bool any = false;
        if (!m_monitors.empty()) {
            for (kcCadObject* object : objects)
                if (object && accept(object))
                    any = Add(object, true, true) || any;
            return any;
        }
        geBox2 joined;
        bool linking = true;
        for (kcCadObject* object : objects)
            if (object && accept(object) && linking)
                any = JoinUnmonitored(object, joined, linking) || any;
        if (m_extentsKnown)
            m_extents.extend(joined);
        return any;
    }
    // Clears the object's Selected bit whether or not it is a member; false for a non-member.
    bool Remove(kcCadObject* object, bool quiet);
    void Clear();
    // Empties the list leaving the members' Selected bits and the anchor as they are, so the
    // document can rebuild the selection from the bits.
    void ForgetAll();
    const geBox2& GetExtents();
    // Members moved one by one: the cached box is computed again when next asked.
    void InvalidateExtents() { ForgetExtents(); }
    void NotifyChanged();
    void NotifyObjectsEdited();
    // Whether any shown member is hit, tried in order.
    bool HitTestAny(kcHitTestQuery& query);
    int CountRefusingTransform(uint32_t kinds) const;
    // Each removes the matching members with one Changed at the end, and answers how many left.
    int RemoveRefusingTransform(uint32_t kinds);
    int RemoveKindOf(const RuntimeClass* cls);
    int RemoveOnLayer(const GUID& layerId);
    // Exactly one member, an open contour, and not a lone straight span.
    bool IsSingleOpenCurve() const;

    // False for none or a monitor already attached; the newest monitor hears first.
    bool AttachMonitor(kcSelectionMonitor* monitor);
    bool DetachMonitor(kcSelectionMonitor* monitor);

    int32_t GetChangeCount() const { return m_changeCount; }
    kcCadRotationAnchor& GetRotationAnchor() { return m_rotationAnchor; }

private:
    bool MonitorsAllow(kcCadObject* object);
    // Add of a quiet run without monitors, the box extended into joined; linking turns false when
    // memory runs out.
    bool JoinUnmonitored(kcCadObject* object, geBox2& joined, bool& linking);
    void CountChange();
    kcCadObject* Unlink(Position position);
    template <class Match> int RemoveWhere(Match match);

    // The members' box is kept while known: an empty selection knows it (unset), an added member
    // extends it, and any member leaving or moving makes it unknown until GetExtents asks.
    void ForgetExtents()
    {
        m_extents.reset();
        m_extentsKnown = false;
    }
    void EmptyExtents()
    {
        m_extents.reset();
        m_extentsKnown = true;
    }
    void ExtendExtents(kcCadObject* object);

    geBox2 m_extents;
    bool m_extentsKnown = true;
    std::list<kcSelectionMonitor*> m_monitors;
    int32_t m_changeCount = 0;
    kcCadRotationAnchor m_rotationAnchor;
};
