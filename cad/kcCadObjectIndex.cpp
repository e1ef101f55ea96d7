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
} // namespace

kcCadObjectIndex::kcCadObjectIndex(const kcCadLayerManager* layers)
{
    if (!layers)
        return;
    const size_t count = layers->GetObjectCount();
    if (count == 0 || count > static_cast<size_t>(INT32_MAX))
        return;
    m_objects.reset(new (std::nothrow) kcCadObject*[count]);
    if (!m_objects)
        return;
    size_t filled = 0;
    for (const kcCadLayer* layer : layers->GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            if (filled == count)
                break;
            m_objects[filled++] = object;
        }
    m_count = static_cast<int>(filled);
    std::sort(m_objects.get(), m_objects.get() + m_count,
              [](const kcCadObject* a, const kcCadObject* b) { return utCompareUuid(a->GetId(), b->GetId()) < 0; });
}

kcCadObjectIndex::~kcCadObjectIndex() = default;

kcCadObject* kcCadObjectIndex::Find(const GUID& id) const
{
    if (m_count == 0)
        return nullptr;
    int low = 0;
    int high = m_count - 1;
    for (int probe = 0; probe < kMaxProbes && low <= high; ++probe) {
        const int middle = low + (high - low) / 2;
        const int order = utCompareUuid(id, m_objects[middle]->GetId());
        if (order == 0)
            return m_objects[middle];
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
