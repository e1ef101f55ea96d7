#pragma once
// kcMonitoredCadObjectGroup: a group of vectors tied to a component of the job's component tree.
// While linked it moves with its component (the tree tells it of the component's transforms);
// any other edit of the group, or a removal or change of the component, breaks the tie for good,
// and the break is recorded for undo (umMonitoredContourUnlinkState), whose undo links it again.
// While the component is selected a move of the group is left to the component: the group
// moves when the tree reports the component's move. Only stored jobs make these groups.
//
// Archive form, after the group's: int32 version 1, component GUID, byte stored flag (kept, not
// read), byte linked. A newer version throws "kcMonitoredCadContour::Serialize : Wrong version".
// A group read while a job with a component tree is open attaches to that tree.

#include <cstdint>
#include <functional>

#include "cad/kcCadObjectGroup.h"
#include "components/cmModelTree.h"
#include "foundation/services/umUndoRedoState.h"

class IKorvaneCadDocument;

// The component tree of a job document; the document installs the look-up, and until it does
// groups find no tree.
using cmDocumentTreeLookup = std::function<cmModelTree*(IKorvaneCadDocument*)>;
cmDocumentTreeLookup InstallDocumentTreeLookup(cmDocumentTreeLookup lookup);
cmModelTree* GetDocumentModelTree(IKorvaneCadDocument* document);

class kcMonitoredCadObjectGroup : public kcCadObjectGroup, public cmModelTreeMonitor {
    CALVORA_DECLARE_SERIAL(kcMonitoredCadObjectGroup)
public:
    static constexpr int32_t ArchiveVersion = 1;

    kcMonitoredCadObjectGroup() = default;
    ~kcMonitoredCadObjectGroup() override;

    void Serialize(Archive& ar) override;
    void Transform(const geMatrix3& m) override;
    void InvalidateExtents() override;

    void OnNodeRemoved(cmObjectNode* node) override;
    void OnNodeChanged(cmObjectNode* node) override;
    void OnNodeSelected(cmObjectNode* node) override;
    void OnNodeDeselected(cmObjectNode* node) override;
    void OnNodeTransformed(cmObjectNode* node, const geMatrix3& m) override;
    void OnNodeIdChanged(cmObjectNode* node, const GUID& oldId) override;

    // Breaks the tie (recorded for undo while linked) and leaves the tree; nothing without an
    // open job.
    void Unlink();
    // Ties the group to the component again and attaches to the tree (the undo of an unlink).
    void Relink(const GUID& componentId, cmModelTree* tree, bool componentSelected);

    const GUID& GetComponentId() const { return m_componentId; }
    bool IsLinked() const { return m_linked != 0; }
    bool IsComponentSelected() const { return m_componentSelected != 0; }

private:
    GUID m_componentId = GUID::Null();
    uint8_t m_storedFlag = 0;
    uint8_t m_linked = 0;
    uint8_t m_inTreeTransform = 0;
    uint8_t m_componentSelected = 0;
};

// The undo of breaking a group's tie: links the group (found by its GUID in the open job's
// layers) to its component again, when both are still there.
class umMonitoredContourUnlinkState : public umUndoRedoState {
public:
    static constexpr int NameId = 1006;

    umMonitoredContourUnlinkState(int nameId, const kcMonitoredCadObjectGroup& group);
    // Relinks through the open job (the document given is not needed beyond that); answers
    // Relink's answer.
    bool Undo(KorvaneCadDoc* document) override;
    // The tie stays broken: nothing to do, and true.
    bool Redo(KorvaneCadDoc* document) override;
    // False without a document, a component of the GUID in its tree or the group in its layers.
    bool Relink(IKorvaneCadDocument* document);

    const GUID& GetComponentId() const { return m_componentId; }
    const GUID& GetGroupId() const { return m_groupId; }

private:
    GUID m_componentId;
    GUID m_groupId;
};
