/*
 * Ties a drawing group to a component of the model tree by the component's id, until one of the
 * two is changed on its own. When the tree reports that the component moved, the group moves along
 * under m_inTreeTransform, which lets the link survive; a change from elsewhere ends in Unlink.
 * Unlinking a linked group records an undo state with both ids, and its Undo looks up tree,
 * component and group again and calls Relink. The tree comes from an installed lookup, which must
 * be in place before a group is read or relinked.
 */
#include "components/kcMonitoredCadObjectGroup.h"

#include <memory>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayerManager.h"
#include "components/cmObjectNode.h"

CALVORA_IMPLEMENT_SERIAL(kcMonitoredCadObjectGroup, kcCadObjectGroup, 1)

namespace {
cmDocumentTreeLookup& TreeLookup()
{
    static cmDocumentTreeLookup lookup;
    return lookup;
}

bool IsComponent(const cmObjectNode* node, const GUID& id) { return node && node->GetId() == id; }
} // namespace

cmDocumentTreeLookup InstallDocumentTreeLookup(cmDocumentTreeLookup lookup)
{
    cmDocumentTreeLookup old = std::move(TreeLookup());
    TreeLookup() = std::move(lookup);
    // The previous lookup is handed back so that the caller can reinstall it.
    return old;
}

cmModelTree* GetDocumentModelTree(IKorvaneCadDocument* document)
{
    return document && TreeLookup() ? TreeLookup()(document) : nullptr;
}

kcMonitoredCadObjectGroup::~kcMonitoredCadObjectGroup() = default;

void kcMonitoredCadObjectGroup::Transform(const geMatrix3& m)
{
    if (!m_inTreeTransform) {
        // The component moves, and its report moves the group.
        if (m_componentSelected)
            return;
        // A move of the group alone breaks the tie, so it unlinks before moving.
        Unlink();
    }
    kcCadObjectGroup::Transform(m);
    if (m_inTreeTransform)
        m_linked = 1;
}

void kcMonitoredCadObjectGroup::InvalidateExtents()
{
    kcCadObjectGroup::InvalidateExtents();
    if (m_inTreeTransform)
        m_linked = 0; // the tree's transform links the group again at its end
    else
        Unlink();
}

void kcMonitoredCadObjectGroup::Unlink()
{
    // Without an active document nothing changes, and the link stays.
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document)
        return;
    // Must come before the fields are reset, because the state copies the component's id from the
    // group. A group that is not linked records nothing.
    if (m_linked)
        document->AddUndoState(
            std::make_unique<umMonitoredContourUnlinkState>(umMonitoredContourUnlinkState::NameId, *this));
    m_linked = 0;
    m_inTreeTransform = 0;
    m_componentSelected = 0;
    m_componentId = GUID::Null();
    DetachTree();
}

void kcMonitoredCadObjectGroup::Relink(const GUID& componentId, cmModelTree* tree, bool componentSelected)
{
    m_linked = 1;
    m_componentId = componentId;
    AttachTree(tree);
    m_componentSelected = componentSelected ? 1 : 0;
}

void kcMonitoredCadObjectGroup::OnNodeRemoved(cmObjectNode* node)
{
    // An unlinked group lets go at the removal of any node, a linked one only at that of its own
    // component.
    if (node && (!m_linked || IsComponent(node, m_componentId)))
        Unlink();
}

void kcMonitoredCadObjectGroup::OnNodeChanged(cmObjectNode* node)
{
    if (node && m_linked && IsComponent(node, m_componentId))
        Unlink();
}

void kcMonitoredCadObjectGroup::OnNodeSelected(cmObjectNode* node)
{
    if (IsComponent(node, m_componentId))
        m_componentSelected = 1;
}

void kcMonitoredCadObjectGroup::OnNodeDeselected(cmObjectNode* node)
{
    if (IsComponent(node, m_componentId))
        m_componentSelected = 0;
}

void kcMonitoredCadObjectGroup::OnNodeTransformed(cmObjectNode* node, const geMatrix3& m)
{
    if (!node || !m_linked || !IsComponent(node, m_componentId))
        return;
    // The flag has to enclose the call; without it Transform would return early or unlink.
    m_inTreeTransform = 1;
    Transform(m);
    m_inTreeTransform = 0;
}

void kcMonitoredCadObjectGroup::OnNodeIdChanged(cmObjectNode* node, const GUID& oldId)
{
    if (!m_linked) {
        if (node)
            Unlink();
    } else if (node && oldId == m_componentId) {
        // The node already carries its new id, so the match is made on the old one.
        m_componentId = node->GetId();
    }
}

void kcMonitoredCadObjectGroup::Serialize(Archive& ar)
{
    kcCadObjectGroup::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_componentId << m_storedFlag << m_linked;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Compared as unsigned, so a negative version such as -1 becomes 4294967295 and is rejected
    // too.
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(ArchiveVersion))
        throw SerializeError("kcMonitoredCadContour::Serialize : Wrong version");
    ar >> m_componentId >> m_storedFlag >> m_linked;
    cmModelTree* tree = GetDocumentModelTree(GetActiveCadDocument());
    if (!tree)
        return;
    AttachTree(tree);
    const cmObjectNode* node = tree->FindNodeById(m_componentId);
    // The selection is not stored but taken from the component as it is now; a component that is
    // not found counts as unselected.
    m_componentSelected = node && node->IsSelected() ? 1 : 0;
}

umMonitoredContourUnlinkState::umMonitoredContourUnlinkState(int nameId, const kcMonitoredCadObjectGroup& group)
    : umUndoRedoState(nameId), m_componentId(group.GetComponentId()), m_groupId(group.GetId())
{
}

bool umMonitoredContourUnlinkState::Undo(KorvaneCadDoc* document)
{
    (void)document;
    return Relink(GetActiveCadDocument());
}

bool umMonitoredContourUnlinkState::Redo(KorvaneCadDoc* document)
{
    (void)document;
    return true;
}

bool umMonitoredContourUnlinkState::Relink(IKorvaneCadDocument* document)
{
    cmModelTree* tree = GetDocumentModelTree(document);
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    const cmObjectNode* node = tree ? tree->FindNodeById(m_componentId) : nullptr;
    // Everything is looked up before the group is touched, so a failed undo leaves it unchanged.
    if (!node || !layers)
        return false;
    auto* group = dynamic_cast<kcMonitoredCadObjectGroup*>(layers->FindObjectById(m_groupId));
    if (!group)
        return false;
    group->Relink(m_componentId, tree, node->IsSelected());
    return true;
}
