#pragma once
// mcToolpathAssociationData: which of a list of object records belong to a toolpath's source
// vectors, for plate production. The data keeps copies of those records in list order; a
// toolpath without source vectors (or whose vectors are known by numeric id only) keeps none.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Guid.h"

class mcToolpath;

// One object's record: its id and three words the caller gives meaning to.
struct mcToolpathObjectRecord {
    GUID id = GUID::Null();
    uint32_t words[3] = {0, 0, 0};
};

class mcToolpathAssociationData {
public:
    mcToolpathAssociationData(const mcToolpath& toolpath, const std::vector<mcToolpathObjectRecord>& records);

    // Whether any record belonged to the toolpath.
    bool HasEntries() const { return !m_entries.empty(); }
    const std::vector<mcToolpathObjectRecord>& GetEntries() const { return m_entries; }

    // Deletes every record of the list and empties it.
    static void DeleteList(std::vector<std::unique_ptr<mcToolpathAssociationData>>& list) { list.clear(); }

private:
    std::vector<mcToolpathObjectRecord> m_entries;
};

// Whether any toolpath of the list belongs to the calculation group (never for the nil GUID).
bool IsInGroup(const std::vector<mcToolpath*>& toolpaths, const GUID& group);
