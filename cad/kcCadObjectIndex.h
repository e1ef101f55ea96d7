#pragma once
// kcCadObjectIndex: every object of a drawing's layers sorted by GUID (in the order of
// utCompareUuid), for operations that look many objects up at once. It lives for one operation:
// it refers to the objects without owning them and knows nothing of objects added or deleted
// after it was built. When memory for it cannot be had the index stays empty and finds nothing.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Guid.h"

class kcCadLayerManager;
class kcCadObject;

class kcCadObjectIndex {
public:
    // The objects of every layer (top-level objects only, not group members), in the manager's
    // layer order and list order, then sorted. None gives an empty index.
    explicit kcCadObjectIndex(const kcCadLayerManager* layers);
    ~kcCadObjectIndex();
    kcCadObjectIndex(const kcCadObjectIndex&) = delete;
    kcCadObjectIndex& operator=(const kcCadObjectIndex&) = delete;

    // The object with that GUID, or none.
    kcCadObject* Find(const GUID& id) const;
    // Frees the array; the index then finds nothing.
    void Release();
    int GetCount() const { return m_count; }

private:
    // An object with its GUID as the four words utCompareUuid orders by: sorting and searching
    // compare the keys side by side, without reaching into each object.
    struct Entry {
        uint32_t key[4];
        kcCadObject* object;
    };
    int m_count = 0;
    std::unique_ptr<Entry[]> m_objects;
};
