/*
 * Picks from a caller's list the records whose GUID is among a toolpath's source vectors. The
 * vectors' GUIDs are gathered and sorted once, so that each record costs one binary search.
 */
#include "toolpaths/mcToolpathAssociationData.h"

#include <algorithm>

#include "cad/keEntityGroup.h"
#include "toolpaths/mcToolpath.h"

mcToolpathAssociationData::mcToolpathAssociationData(const mcToolpath& toolpath,
                                                     const std::vector<mcToolpathObjectRecord>& records)
{
    const keEntityGroup* vectors = toolpath.GetEntityGroup();
    if (!vectors || vectors->IsIdMode())
        return;
    std::vector<GUID> ids;
    ids.reserve(vectors->GetCount());
    for (size_t i = 0; i < vectors->GetCount(); ++i)
        ids.push_back(vectors->GetGuid(i));
    std::sort(ids.begin(), ids.end());
    // Walking the records, not the ids, is what keeps list order; two records with the same id are
    // both kept.
    for (const mcToolpathObjectRecord& record : records)
        if (std::binary_search(ids.begin(), ids.end(), record.id))
            m_entries.push_back(record);
}

bool IsInGroup(const std::vector<mcToolpath*>& toolpaths, const GUID& group)
{
    return std::any_of(toolpaths.begin(), toolpaths.end(),
                       [&](const mcToolpath* toolpath) { return toolpath && toolpath->IsInGroup(group); });
}
