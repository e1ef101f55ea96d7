/*
 * Builds one array of GUID keys paired with object pointers in the constructor, sorts it, and
 * answers lookups by binary search. Build and lookup both turn a GUID into four words through
 * KeyOf and order them with Compare, so a change to either function affects both sides alike. The
 * entry count is set only once the array is filled, so each early return leaves it at zero and
 * Find answers none.
 */
#include "cad/kcCadObjectIndex.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"

namespace {
// A sorted array of n entries is searched in about log2(n) probes; this bound only stops a
// search that could not end on an inconsistent order.
constexpr int kMaxProbes = 100;

// The words utCompareUuid compares, in its order.
void KeyOf(const GUID& id, uint32_t key[4])
{
    // Shifting the bytes together, low byte first, gives the same word on any machine: bytes 01 02
    // 00 00 give 0x0201.
    auto word = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    key[0] = id.Data1;
    key[1] = uint32_t(id.Data2) | uint32_t(id.Data3) << 16;
    key[2] = word(id.Data4);
    key[3] = word(id.Data4 + 4);
}

// The first differing word decides, compared unsigned; a subtraction could wrap and give the wrong
// sign.
int Compare(const uint32_t a[4], const uint32_t b[4])
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}
} // namespace

kcCadObjectIndex::kcCadObjectIndex(const kcCadLayerManager* layers)
{
    if (!layers)
        return;
    const size_t count = layers->GetObjectCount();
    // The count and the search bounds are ints, so a number of objects that would not fit is
    // refused, not narrowed.
    if (count == 0 || count > static_cast<size_t>(INT32_MAX))
        return;
    m_objects.reset(new (std::nothrow) Entry[count]);
    if (!m_objects)
        return;
    size_t filled = 0;
    for (const kcCadLayer* layer : layers->GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            // Keeps the writes inside the array should the layers yield more objects than the
            // manager counted; the break leaves one layer, and the same test stops each later one
            // at once.
            if (filled == count)
                break;
            Entry& entry = m_objects[filled++];
            KeyOf(object->GetId(), entry.key);
            entry.object = object;
        }
    // Entries beyond the filled ones hold no values, so they must stay out of the sort and the
    // search.
    m_count = static_cast<int>(filled);
    std::sort(m_objects.get(), m_objects.get() + m_count,
              [](const Entry& a, const Entry& b) { return Compare(a.key, b.key) < 0; });
}

kcCadObjectIndex::~kcCadObjectIndex() = default;

kcCadObject* kcCadObjectIndex::Find(const GUID& id) const
{
    if (m_count == 0)
        return nullptr;
    uint32_t key[4];
    KeyOf(id, key);
    int low = 0;
    int high = m_count - 1;
    for (int probe = 0; probe < kMaxProbes && low <= high; ++probe) {
        const int middle = low + (high - low) / 2;
        const int order = Compare(key, m_objects[middle].key);
        if (order == 0)
            return m_objects[middle].object;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

void kcCadObjectIndex::Release()
{
    m_objects.reset();
    m_count = 0;
}
