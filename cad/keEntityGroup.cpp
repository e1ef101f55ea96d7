/*
 * Keeps references to drawing objects as GUIDs or numeric ids and turns them back into objects on
 * demand. The mode flag decides which of the two arrays is counted, looked up and stored. No
 * object pointer is held between calls, so an entry whose object is gone gives null, which
 * SelectInDocument and AppendContours skip. SelectInDocument has its own faster search for large
 * GUID groups.
 */
#include "cad/keEntityGroup.h"

#include <algorithm>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectIndex.h"
#include "cad/kcCadObjectList.h"

CALVORA_IMPLEMENT_SERIAL(keEntityGroup, SerialObject, 1)

namespace {
// Below these sizes looking each entry up through the layers costs less than sorting an index.
constexpr size_t kIndexEntryThreshold = 100;
constexpr size_t kIndexObjectThreshold = 100;

kcCadLayerManager* LayersOf(IKorvaneCadDocument* document) { return document ? document->GetLayerManager() : nullptr; }
} // namespace

keEntityGroup::keEntityGroup() = default;

keEntityGroup::keEntityGroup(IKorvaneCadDocument* document, bool skipImages, bool skipNonVectors)
{
    SetFromSelection(document, skipImages, skipNonVectors);
}

keEntityGroup::keEntityGroup(const keEntityGroup& other)
    : SerialObject(), IEntityGroupGuidList(), m_idMode(other.m_idMode)
{
    // Ids left behind by an earlier switch to GUID mode are not carried into the copy.
    if (!m_idMode) {
        m_guids = other.m_guids;
        return;
    }
    // Each id is searched for among those already taken, so the cost grows with the square of the
    // count; ids 7, 3, 7 come out as 7, 3.
    for (uint32_t id : other.m_ids)
        if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
            m_ids.push_back(id);
}

keEntityGroup::~keEntityGroup() = default;

size_t keEntityGroup::GetCount() const { return m_idMode ? m_ids.size() : m_guids.size(); }

GUID keEntityGroup::GetGuid(size_t index) const
{
    if (m_idMode || index >= m_guids.size())
        return GUID::Null();
    return m_guids[index];
}

void keEntityGroup::AddGuid(const GUID& guid)
{
    m_idMode = false;
    m_guids.push_back(guid);
}

bool keEntityGroup::ContainsGuid(const GUID& guid)
{
    m_idMode = false;
    return std::find(m_guids.begin(), m_guids.end(), guid) != m_guids.end();
}

void keEntityGroup::SetFromSelection(IKorvaneCadDocument* document, bool skipImages, bool skipNonVectors)
{
    m_idMode = false;
    m_ids.clear();
    m_guids.clear();
    const kcCadObjectList* selection = document ? document->GetSelectionObjects() : nullptr;
    if (!selection)
        return;
    for (const kcCadObject* object : *selection) {
        if (skipImages && object->IsImageObject())
            continue;
        if (skipNonVectors && object->IsNonVectorObject())
            continue;
        m_guids.push_back(object->GetId());
    }
}

kcCadObject* keEntityGroup::FindObject(IKorvaneCadDocument* document, size_t index) const
{
    kcCadLayerManager* layers = LayersOf(document);
    if (!layers || index >= GetCount())
        return nullptr;
    if (m_idMode)
        return layers->FindObjectByNumericId(static_cast<int32_t>(m_ids[index]));
    return layers->FindObjectById(m_guids[index]);
}

int keEntityGroup::SelectInDocument(IKorvaneCadDocument* document, bool select)
{
    kcCadLayerManager* layers = LayersOf(document);
    if (!layers)
        return 0;
    const size_t count = GetCount();
    // Either size alone is enough: 100 entries with 100 objects are looked up one by one, but a
    // single entry in a drawing of 101 objects takes the scan. Ids stay out because the scan and
    // the index compare GUIDs.
    const bool many = !m_idMode && (count > kIndexEntryThreshold || layers->GetObjectCount() > kIndexObjectThreshold);
    // A group made by walking the layers (a filter's match) lists its objects in the layers' own
    // order, so a forward scan of them finds each in turn. The sorted index takes over from the
    // first GUID the scan does not find ahead.
    std::vector<kcCadObject*> inOrder;
    if (many) {
        inOrder.reserve(layers->GetObjectCount());
        for (const kcCadLayer* layer : layers->GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                inOrder.push_back(object);
    }
    size_t cursor = 0;
    bool scanning = many;
    std::unique_ptr<kcCadObjectIndex> index;
    auto find = [&](size_t i) -> kcCadObject* {
        if (!many)
            return FindObject(document, i);
        if (scanning) {
            // With objects A, B, C, D and entries A, C, B the cursor goes to 1, then 3; B is no
            // longer ahead, so it and every later entry go to the index. The cursor never steps
            // back, which keeps all scanning within one pass over the objects.
            size_t at = cursor;
            while (at < inOrder.size() && inOrder[at]->GetId() != m_guids[i])
                ++at;
            if (at < inOrder.size()) {
                cursor = at + 1;
                return inOrder[at];
            }
            scanning = false;
        }
        // Built on the first miss and kept for the rest of the call, so a group in layer order
        // never pays for it.
        if (!index)
            index = std::make_unique<kcCadObjectIndex>(layers);
        return index->Find(m_guids[i]);
    };

    int changed = 0;
    for (size_t i = 0; i < count; ++i) {
        kcCadObject* object = find(i);
        if (!object || object->IsSelected() == select)
            continue;
        if (select)
            document->AddToSelection(object);
        else
            document->RemoveFromSelection(object);
        ++changed;
    }
    return changed;
}

bool keEntityGroup::AppendContours(IKorvaneCadDocument* document, kdContourGroup* group, double tolerance,
                                   bool* allMarked)
{
    if (!document || !group || !allMarked)
        return false;
    for (size_t i = 0, n = GetCount(); i < n; ++i)
        if (kcCadObject* object = FindObject(document, i))
            object->AppendContours(*group, tolerance, allMarked);
    return true;
}

void keEntityGroup::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<uint8_t>(m_idMode ? 1 : 0) << static_cast<int32_t>(GetCount());
        if (m_idMode)
            for (uint32_t id : m_ids)
                ar << id;
        else
            for (const GUID& guid : m_guids)
                ar << guid;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "keEntityGroup");
    // Version 1 has no mode byte, so the 1 set here stands and its entries are read as ids.
    uint8_t idMode = 1;
    if (version >= 2)
        ar >> idMode;
    m_idMode = idMode != 0;
    int32_t count = 0;
    // Entries are appended without emptying the array, so the group read into should be empty. A
    // count of zero or less reads none.
    ar >> count;
    // Entries are read one by one, so a damaged count ends at the end of the data instead of
    // reserving room for it.
    for (int32_t i = 0; i < count; ++i) {
        if (m_idMode) {
            uint32_t id = 0;
            ar >> id;
            m_ids.push_back(id);
        } else {
            GUID guid{};
            ar >> guid;
            m_guids.push_back(guid);
        }
    }
}
