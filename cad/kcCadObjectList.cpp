/*
 * Keeps object pointers in a linked list beside a flag that decides whether the destructor deletes
 * them. Insertions turn a failed allocation into false, and the plain removals only unlink,
 * leaving the object to the caller. The Take forms first check the flag and then go through the
 * virtual removals, so a derived list's own unlinking still runs. Changes to the membership raise
 * a counter by which others can tell that what they derived from the list is stale.
 */
#include "cad/kcCadObjectList.h"

#include <new>
#include <stdexcept>
#include <string>

#include "cad/kcCadObject.h"

CALVORA_IMPLEMENT_SERIAL(kcCadObjectList, SerialObject, 1)

kcCadObjectList::kcCadObjectList(const kcCadObjectList& other)
    : SerialObject(), m_items(other.m_items), m_ownsObjects(false)
{
}

kcCadObjectList::~kcCadObjectList()
{
    if (m_ownsObjects)
        DeleteAll();
}

void kcCadObjectList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The order version, ownership byte, count must match the reading below; the byte is read
        // only to get past it.
        ar << int32_t(1) << static_cast<uint8_t>(m_ownsObjects ? 1 : 0) << static_cast<int32_t>(m_items.size());
        for (const kcCadObject* object : m_items)
            ar.WriteObject(object);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kcCadObjectList");
    uint8_t owns = 0;
    int32_t count = 0;
    ar >> owns >> count;
    // What was read belongs to nobody else, so the list owns it whatever was stored.
    m_ownsObjects = true;
    // A negative count reads nothing. Objects are appended behind whatever the list already holds.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* read = ar.ReadObject(CALVORA_CLASS(kcCadObject));
        // A null record holds nothing, and a back reference is an object this list holds already.
        if (!read || !ar.LastReadWasNew())
            continue;
        auto* object = static_cast<kcCadObject*>(read);
        // When the list could not take the object nothing else here would delete it.
        if (!AddTail(object))
            delete object;
    }
}

bool kcCadObjectList::AddHead(kcCadObject* object)
{
    try {
        // The counter moves only after the insertion succeeded, so a failed one leaves both the
        // list and its stamp as they were.
        m_items.push_front(object);
        ++m_changes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kcCadObjectList::AddTail(kcCadObject* object)
{
    try {
        m_items.push_back(object);
        ++m_changes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kcCadObjectList::InsertAfter(Position position, kcCadObject* object)
{
    try {
        // End() has no successor, so it is used as the insertion point itself, which appends.
        m_items.insert(position == m_items.end() ? position : std::next(position), object);
        ++m_changes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kcCadObjectList::InsertBefore(Position position, kcCadObject* object)
{
    try {
        m_items.insert(position == m_items.end() ? m_items.begin() : position, object);
        ++m_changes;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Each object is added here before it is unlinked from the other list, so when memory runs out the
// object in hand is still in its old list. Without take the pointers stand in both lists, so at
// most one of the two may own them.
bool kcCadObjectList::AppendList(kcCadObjectList& other, bool take)
{
    // Counted beforehand, so that a list appended to itself ends.
    size_t remaining = other.GetCount();
    for (Position it = other.Begin(); remaining > 0; --remaining) {
        // Fetched before RemoveAt, which invalidates the current position.
        Position next = std::next(it);
        if (!AddTail(*it))
            return false;
        if (take)
            other.RemoveAt(it);
        it = next;
    }
    return true;
}

bool kcCadObjectList::CanTransformAll(uint32_t kinds) const
{
    for (const kcCadObject* object : m_items)
        if (!object->CanTransform(kinds))
            return false;
    return true;
}

// Does not ask CanTransformAll; objects that refuse the kind of transform are not skipped here.
void kcCadObjectList::TransformAll(const geMatrix3& m)
{
    for (kcCadObject* object : m_items)
        object->Transform(m);
}

kcCadObject* kcCadObjectList::RemoveHead()
{
    if (m_items.empty())
        throw std::invalid_argument("kcCadObjectList::RemoveHead - empty list");
    kcCadObject* object = m_items.front();
    m_items.pop_front();
    ++m_changes;
    return object;
}

kcCadObject* kcCadObjectList::RemoveTail()
{
    if (m_items.empty())
        throw std::invalid_argument("kcCadObjectList::RemoveTail - empty list");
    kcCadObject* object = m_items.back();
    m_items.pop_back();
    ++m_changes;
    return object;
}

kcCadObject* kcCadObjectList::RemoveAt(Position position)
{
    // Read before the erase, which ends the position. The position must hold an object, so End()
    // is not allowed.
    kcCadObject* object = *position;
    m_items.erase(position);
    ++m_changes;
    return object;
}

void kcCadObjectList::CheckOwns(const char* what) const
{
    if (!m_ownsObjects)
        throw std::logic_error(std::string("kcCadObjectList::") + what + " - the list does not own its objects");
}

std::unique_ptr<kcCadObject> kcCadObjectList::TakeHead()
{
    // Checked before anything is unlinked, so a refusal leaves the list unchanged. An empty owning
    // list passes this check and then throws from RemoveHead; the result is never an empty pointer
    // for want of objects.
    CheckOwns("TakeHead");
    return std::unique_ptr<kcCadObject>(RemoveHead());
}

std::unique_ptr<kcCadObject> kcCadObjectList::TakeTail()
{
    CheckOwns("TakeTail");
    return std::unique_ptr<kcCadObject>(RemoveTail());
}

std::unique_ptr<kcCadObject> kcCadObjectList::TakeAt(Position position)
{
    CheckOwns("TakeAt");
    return std::unique_ptr<kcCadObject>(RemoveAt(position));
}

kcCadObjectList::Position kcCadObjectList::Find(const kcCadObject* object)
{
    for (Position it = m_items.begin(); it != m_items.end(); ++it)
        if (*it == object)
            return it;
    return m_items.end();
}

// A linear search that reads every object up to the match, so the list must hold no null pointers;
// with duplicate GUIDs the first in order is answered.
kcCadObjectList::Position kcCadObjectList::FindById(const GUID& id)
{
    for (Position it = m_items.begin(); it != m_items.end(); ++it)
        if ((*it)->GetId() == id)
            return it;
    return m_items.end();
}

void kcCadObjectList::DeleteAll()
{
    // The pointers are moved to a local list first, so a destructor that looks at this list finds
    // it empty instead of meeting objects already deleted. An object must be in the list only
    // once, or it would be deleted twice.
    Items items;
    items.swap(m_items);
    ++m_changes;
    for (kcCadObject* object : items)
        delete object;
}

void kcCadObjectList::CreateNewIds()
{
    for (kcCadObject* object : m_items)
        object->CreateNewId();
}

// For a contour and a plain group, asking for the contour class gives true when not strict and
// false when strict.
bool kcCadObjectList::IsAllKindOf(const RuntimeClass* cls, bool strict) const
{
    if (m_items.empty())
        return false;
    bool any = false;
    for (const kcCadObject* object : m_items) {
        if (object->IsKindOf(cls))
            any = true;
        else if (strict)
            return false;
    }
    return any;
}

bool kcCadObjectList::GetCommonLayerId(GUID& out) const
{
    if (m_items.empty()) {
        out = GUID::Null();
        return false;
    }
    // Set before the comparison, so out holds the first object's layer even when the answer is
    // false.
    out = m_items.front()->GetLayerId();
    for (const kcCadObject* object : m_items)
        if (object->GetLayerId() != out)
            return false;
    return true;
}
