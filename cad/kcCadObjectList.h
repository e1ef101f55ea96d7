#pragma once
// kcCadObjectList: an ordered list of drawing objects that owns them or only refers to them, as
// its owner decides. Layers hold their objects in an owning list; the selection derives from a
// non-owning one; commands and undo records pass objects around in them. An owning list deletes
// its objects when destroyed; a non-owning one never does.
//
// Positions are iterators of the list; End() stands for "no position". Inserting answers false
// when memory runs out, leaving the list as it was before that insertion.
//
// Ownership: an owning list takes objects as std::unique_ptr (AddHead, AddTail, InsertAfter and
// InsertBefore with a unique_ptr), which moves only when the object went in, and hands them back
// as std::unique_ptr (TakeHead, TakeTail, TakeAt). The plain-pointer slots are for a list that
// only refers to its objects, and for the list's own reading.
//
// Archive form: int32 version 1, the ownership byte, int32 count, one object reference each.
// A list read back always owns what it read (whatever byte was stored) and appends each object
// through its own AddTail. Another version throws "kcCadObjectList::Serialize - wrong version".

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "cad/kcListNodePool.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class geMatrix3;
class kcCadObject;

class kcCadObjectList : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadObjectList)
public:
    using Items = std::list<kcCadObject*, kcListNodeAllocator<kcCadObject*>>;
    using Position = Items::iterator;
    using ConstPosition = Items::const_iterator;

    kcCadObjectList() : kcCadObjectList(true) {}
    explicit kcCadObjectList(bool ownsObjects) : m_ownsObjects(ownsObjects) {}
    // The other list's pointers, in order, not owned.
    kcCadObjectList(const kcCadObjectList& other);
    kcCadObjectList& operator=(const kcCadObjectList&) = delete;
    ~kcCadObjectList() override;

    // -- Virtual operations, in slot order.

    void Serialize(Archive& ar) override;
    virtual bool AddHead(kcCadObject* object);
    virtual bool AddTail(kcCadObject* object);
    // After the position; End() appends.
    virtual bool InsertAfter(Position position, kcCadObject* object);
    // Before the position; End() inserts at the head.
    virtual bool InsertBefore(Position position, kcCadObject* object);
    // Every object of other in order; with take each is first unlinked from other through its
    // own RemoveAt. False when memory runs out (what was appended so far stays).
    virtual bool AppendList(kcCadObjectList& other, bool take);
    // True when every object accepts the kinds (true for an empty list).
    virtual bool CanTransformAll(uint32_t kinds) const;
    virtual void TransformAll(const geMatrix3& m);
    // Unlink and answer the first (last) object; std::invalid_argument on an empty list, so
    // callers test the count first.
    virtual kcCadObject* RemoveHead();
    virtual kcCadObject* RemoveTail();
    // Unlinks the object at a position of this list and answers it.
    virtual kcCadObject* RemoveAt(Position position);
    // Moves the object at position of source, its link and all, to before the position of this
    // list: nothing is allocated and neither list's slots are called, so both must be of the
    // plain kind, whose slots do nothing more.
    void MoveLinkBefore(Position before, kcCadObjectList& source, Position position)
    {
        m_items.splice(before, source.m_items, position);
        ++m_changes;
        ++source.m_changes;
    }

    // -- Ownership forms of an owning list: the object moves only when the slot took it; none, and
    // any object for a list that does not own, is refused.

    template <std::derived_from<kcCadObject> T> bool AddHead(std::unique_ptr<T>&& object)
    {
        return object && m_ownsObjects && Adopt(object, AddHead(static_cast<kcCadObject*>(object.get())));
    }
    template <std::derived_from<kcCadObject> T> bool AddTail(std::unique_ptr<T>&& object)
    {
        return object && m_ownsObjects && Adopt(object, AddTail(static_cast<kcCadObject*>(object.get())));
    }
    template <std::derived_from<kcCadObject> T> bool InsertAfter(Position position, std::unique_ptr<T>&& object)
    {
        return object && m_ownsObjects && Adopt(object, InsertAfter(position, static_cast<kcCadObject*>(object.get())));
    }
    template <std::derived_from<kcCadObject> T> bool InsertBefore(Position position, std::unique_ptr<T>&& object)
    {
        return object && m_ownsObjects &&
               Adopt(object, InsertBefore(position, static_cast<kcCadObject*>(object.get())));
    }
    // As RemoveHead, RemoveTail and RemoveAt, handing the object to the caller; only for a list
    // that owns its objects (std::logic_error otherwise, so that no shared object is deleted twice).
    std::unique_ptr<kcCadObject> TakeHead();
    std::unique_ptr<kcCadObject> TakeTail();
    std::unique_ptr<kcCadObject> TakeAt(Position position);

    // -- Plain operations.

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool owns) { m_ownsObjects = owns; }
    size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    kcCadObject* GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
    kcCadObject* GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }

    Position Begin() { return m_items.begin(); }
    Position End() { return m_items.end(); }
    ConstPosition begin() const { return m_items.begin(); }
    ConstPosition end() const { return m_items.end(); }
    Position begin() { return m_items.begin(); }
    Position end() { return m_items.end(); }
    // The position of the object, or End().
    Position Find(const kcCadObject* object);
    // The position of the object with that GUID, or End().
    Position FindById(const GUID& id);

    // Replaces the pointer at a position (the old object is not deleted).
    void SetAt(Position position, kcCadObject* object)
    {
        *position = object;
        ++m_changes;
    }
    // Forgets every pointer without deleting anything.
    void RemoveAll()
    {
        m_items.clear();
        ++m_changes;
    }
    // Moves with every change of the list's members or their order, so that what is kept about
    // the list elsewhere (a layer's spatial index) knows whether it still stands.
    uint64_t GetChangeStamp() const { return m_changes; }
    // Deletes every object (whether owned or not) and empties the list.
    void DeleteAll();

    void CreateNewIds();
    // False for an empty list. Strict: every object is of the class; otherwise at least one is.
    bool IsAllKindOf(const RuntimeClass* cls, bool strict) const;
    // The first object's layer GUID (nil for an empty list), and whether every object shares it.
    bool GetCommonLayerId(GUID& out) const;

protected:
    // AddTail without its virtual call and its catch, for runs of many: throws std::bad_alloc.
    void LinkTail(kcCadObject* object)
    {
        m_items.push_back(object);
        ++m_changes;
    }

private:
    template <class T> static bool Adopt(std::unique_ptr<T>& object, bool taken)
    {
        if (!taken)
            return false;
        object.release(); // the list owns it now
        return true;
    }
    void CheckOwns(const char* what) const;

    Items m_items;
    uint64_t m_changes = 0;
    bool m_ownsObjects;
};
