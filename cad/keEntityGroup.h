#pragma once
// keEntityGroup: a stored set of references to drawing objects, by GUID or, in data of older
// jobs, by numeric id. A toolpath keeps one to record the vectors it was made from; forms keep one
// to restore a selection. Nothing keeps it in step with the drawing: lookups go through the
// document's layer manager, and an entry whose object is gone is skipped.
//
// Only the array of the current mode counts. Adding or asking about a GUID switches the group to
// GUID mode for good (the ids stay but are no longer consulted).
//
// Archive form: int32 version 2, the mode byte (1 ids, 0 GUIDs; absent in version 1, which is
// always ids), int32 count, then count GUIDs of 16 bytes or count uint32 ids. A version above 2
// throws "keEntityGroup::Serialize - wrong version".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/services/IEntityGroupGuidList.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class IKorvaneCadDocument;
class kcCadObject;
class kdContourGroup;

class keEntityGroup : public SerialObject, public IEntityGroupGuidList {
    CALVORA_DECLARE_SERIAL(keEntityGroup)
public:
    static constexpr int32_t ArchiveVersion = 2;

    // Empty, in id mode.
    keEntityGroup();
    // The document's selection (SetFromSelection).
    keEntityGroup(IKorvaneCadDocument* document, bool skipImages, bool skipNonVectors);
    // The same mode; in id mode each id once (first occurrence kept), in GUID mode every GUID in
    // order, repeats included.
    keEntityGroup(const keEntityGroup& other);
    keEntityGroup& operator=(const keEntityGroup&) = delete;
    ~keEntityGroup() override;

    std::unique_ptr<keEntityGroup> Clone() const { return std::make_unique<keEntityGroup>(*this); }

    bool IsIdMode() const { return m_idMode; }
    // The ids in id mode, the GUIDs otherwise.
    size_t GetCount() const;
    // The GUID at the index in GUID mode; the nil GUID in id mode or out of range.
    GUID GetGuid(size_t index) const;
    // Switches to GUID mode and appends (repeats allowed).
    void AddGuid(const GUID& guid) override;
    // Switches to GUID mode; whether the GUID is among the GUIDs.
    bool ContainsGuid(const GUID& guid);
    // Appends a numeric id (the form of older jobs); the mode stays.
    void AddId(uint32_t id) { m_ids.push_back(id); }
    const std::vector<uint32_t>& GetIds() const { return m_ids; }

    // Switches to GUID mode, empties both arrays, then takes the GUIDs of the document's
    // selection in selection order, without images (skipImages) and non-vectors
    // (skipNonVectors). Nothing more without a document or a selection.
    void SetFromSelection(IKorvaneCadDocument* document, bool skipImages, bool skipNonVectors);
    // Selects (or deselects) every object found whose selection state differs, in entry order;
    // answers how many changed. Large groups in large drawings look their GUIDs up in a sorted
    // index. 0 without a document.
    int SelectInDocument(IKorvaneCadDocument* document, bool select);
    // Every found object's contours appended to the group, in entry order; false when the
    // document, the group or the flag is missing.
    bool AppendContours(IKorvaneCadDocument* document, kdContourGroup* group, double tolerance, bool* allMarked);
    // The object of the entry at the index, or none (missing, or the index out of range).
    kcCadObject* FindObject(IKorvaneCadDocument* document, size_t index) const;

    void Serialize(Archive& ar) override;

private:
    bool m_idMode = true;
    std::vector<uint32_t> m_ids;
    std::vector<GUID> m_guids;
};
