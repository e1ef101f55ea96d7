// The manager's record in the job file and the copy form that carries components through the
// clipboard between jobs.
#include <algorithm>
#include <memory>
#include <vector>

#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmTextureNode.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"

// Stores and restores the manager's state in the job file, and carries copied components between
// jobs in a second form with a version number of its own. Each form has a writing and a reading
// side that go through the same fields in the same order, so a change to one side needs the
// matching change on the other. A paste first reads everything into owned lists, then adds the
// masters, then gives the nodes fresh ids and puts them into the tree. Previews of the pasted
// objects are pointed at the new ids, and sizes are converted when the two jobs use different
// units.
CALVORA_IMPLEMENT_SERIAL(KorvaneModelManager, cmModelTree, 1)

namespace {

// Written ahead of the manager's own fields. The reader takes 1 to 5: version 4 brought the Z
// base, version 5 the texture file name and default colour. A further field needs a higher number
// and a version test of its own in Serialize.
constexpr int32_t ManagerVersion = 5;
// Version 2 brought the units byte; a version 1 record has none and is taken to be in the units of
// the job it is pasted into.
constexpr int32_t CopyFormVersion = 2;

// A relief record of the manager: the reader owns only objects it made, so a reference back to
// one met earlier counts as none.
std::unique_ptr<rlfDrawableRelief> ReadRelief(Archive& ar)
{
    // LastReadWasNew speaks of the latest read, so it has to be asked before the archive reads
    // another object.
    SerialObject* object = ar.ReadObject(CALVORA_CLASS(rlfDrawableRelief));
    if (!ar.LastReadWasNew())
        return nullptr;
    return std::unique_ptr<rlfDrawableRelief>(static_cast<rlfDrawableRelief*>(object));
}

// A node record that the reader owns (null records and references back give none).
std::unique_ptr<cmObjectNode> ReadOwnedNode(Archive& ar)
{
    SerialObject* object = ar.ReadObject(CALVORA_CLASS(cmObjectNode));
    if (!ar.LastReadWasNew())
        return nullptr;
    std::unique_ptr<cmObjectNode> node(static_cast<cmObjectNode*>(object));
    // Nothing holds it yet: a parent link its record names could be a group deleted before it, or
    // the node itself.
    node->SetParent(nullptr);
    return node;
}

// The node and every node inside it through groups, the node first.
template <class F> void ForEachInside(cmObjectNode* node, F&& visit)
{
    // For a group G holding A and a group H that holds B, the order of visits is G, A, H, B.
    visit(node);
    if (auto* group = dynamic_cast<cmGroupNode*>(node)) {
        cmGroupNode::Position position = group->GetHeadPosition();
        while (cmObjectNode* child = group->GetNext(position))
            ForEachInside(child, visit);
    }
}

} // namespace

// The base tree comes first in both directions, and the manager's own record follows it.
void KorvaneModelManager::Serialize(Archive& ar)
{
    cmModelTree::Serialize(ar);
    StepFileProgress();
    if (ar.IsStoring()) {
        ar << ManagerVersion;
        // Both relief records are written even when a relief is absent, which lets the reader read
        // two records without a flag for each.
        ar.WriteObject(m_compositeRelief.get());
        ar.WriteObject(m_workingRelief.get());
        ar << m_modelZBase << m_textureFileName << m_defaultColour;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > ManagerVersion)
        throw SerializeError("KorvaneModelManager::Serialize - wrong version");
    CheckVersion(version, 1, ManagerVersion, "KorvaneModelManager");
    // The present reliefs go only once the version is accepted, and before the file's own take
    // their place.
    DeleteComposite();
    DeleteWorkingModel();
    m_compositeRelief = ReadRelief(ar);
    m_workingRelief = ReadRelief(ar);
    if (version == 2) {
        // Files of that version kept the master entries here rather than in the tree.
        uint32_t count = 0;
        ar >> count;
        for (uint32_t i = 0; i < count; ++i) {
            SerialObject* object = ar.ReadObject(CALVORA_CLASS(kmmObjectNode));
            if (ar.LastReadWasNew()) {
                std::unique_ptr<kmmObjectNode> entry(static_cast<kmmObjectNode*>(object));
                // The count is fetched in a statement of its own because the order in which call
                // arguments are evaluated is not fixed, and TakeMaster changes the entry.
                const int32_t uses = entry->GetUseCount();
                AddMasterModel(entry->TakeMaster(), uses);
            }
            StepFileProgress();
        }
    } else {
        // Older records end earlier, so each field is read only from the version that brought it.
        // A version 3 file, for example, leaves the Z base, the texture name and the colour
        // untouched here.
        if (version >= 4)
            ar >> m_modelZBase;
        if (version >= 5)
            ar >> m_textureFileName >> m_defaultColour;
    }

    if (m_workingRelief) {
        CreateEditGrids();
        cmGroupNode::Position position = GetRoot().GetHeadPosition();
        while (cmObjectNode* node = GetRoot().GetNext(position)) {
            float minimum = 0.0f, maximum = 0.0f;
            node->GetHeightRange(minimum, maximum);
            // NoValue at either end marks a range that is not known, which is then computed
            // against the working relief. Ranges that came with the file are kept.
            if (minimum == utFloatGrid::NoValue || maximum == utFloatGrid::NoValue)
                node->ComputeHeightRange(m_workingRelief.get());
        }
    }
    // The textures, the owner map and the display list come with the next composite update.
}

// Writes the nodes behind the selected objects, followed by each master they use. When nothing can
// be pasted, the record ends with a node count of zero and no master count, which is where the
// reader stops too.
void KorvaneModelManager::WriteComponentDataToArchive(Archive& ar, const std::vector<kcCadObject*>& objects)
{
    std::vector<cmObjectNode*> nodes;
    for (kcCadObject* object : objects) {
        kcComponentPreview* preview = object ? kcGetComponentPreview(object) : nullptr;
        if (!preview || preview->GetComponentId().IsNull())
            continue;
        // Objects without a preview, or whose component is no longer in the tree, are passed over
        // without failing the copy.
        if (cmObjectNode* node = FindNodeById(preview->GetComponentId()))
            nodes.push_back(node);
    }
    const bool hasTexture = std::any_of(
        nodes.begin(), nodes.end(), [](cmObjectNode* node) { return node->IsKindOf(CALVORA_CLASS(cmTextureNode)); });
    ar << uint32_t(CopyFormVersion) << uint8_t(IsMetric() ? 1 : 0) << uint8_t(hasTexture ? 1 : 0);
    if (nodes.empty()) {
        ar << uint32_t(0);
        return;
    }
    // Each master is listed once, in the order first met, including those used deep inside groups.
    // Two instances of M and one of N give M, N.
    std::vector<GUID> masterIds;
    for (cmObjectNode* node : nodes)
        ForEachInside(node, [&](cmObjectNode* inside) {
            if (auto* instance = dynamic_cast<cmInstanceNode*>(inside))
                if (std::find(masterIds.begin(), masterIds.end(), instance->GetMasterId()) == masterIds.end())
                    masterIds.push_back(instance->GetMasterId());
        });
    std::vector<cmObjectNode*> masters;
    for (const GUID& id : masterIds) {
        cmObjectNode* master = GetMaster(id);
        // One missing master gives up the whole copy, since an instance pasted without its master
        // would have no shape to show.
        if (!master) {
            ar << uint32_t(0);
            return;
        }
        masters.push_back(master);
    }
    // The reader rejects a record with nodes but neither masters nor a texture, so such a
    // selection is written as empty.
    if (masters.empty() && !hasTexture) {
        ar << uint32_t(0);
        return;
    }
    ar << static_cast<uint32_t>(nodes.size()) << static_cast<uint32_t>(masters.size());
    for (cmObjectNode* node : nodes) {
        // Written alone, a node's parent link would bring the whole tree along.
        cmGroupNode* parent = node->GetParent();
        node->SetParent(nullptr);
        // The nodes still belong to the open job's tree, so the parent link is put back whether
        // the write succeeds or throws.
        try {
            ar.WriteObject(node);
        } catch (...) {
            node->SetParent(parent);
            throw;
        }
        node->SetParent(parent);
    }
    for (cmObjectNode* master : masters)
        ar.WriteObject(master);
}

void KorvaneModelManager::ReadComponentDataFromArchive(Archive& ar, const std::vector<kcCadObject*>& pasted,
                                                       bool keepDuplicateMasters,
                                                       std::vector<cmObjectNode*>& addedNodes,
                                                       std::vector<cmObjectNode*>& addedMasters)
{
    uint32_t version = 0;
    ar >> version;
    if (version > uint32_t(CopyFormVersion))
        throw SerializeError("KorvaneModelManager::ReadComponentDataFromArchive - wrong version");
    const bool jobMetric = IsMetric();
    bool dataMetric = jobMetric;
    if (version >= 2) {
        uint8_t units = 0;
        ar >> units;
        dataMetric = units != 0;
    }
    uint8_t hasTexture = 0;
    uint32_t nodeCount = 0, masterCount = 0;
    ar >> hasTexture >> nodeCount;
    if (nodeCount == 0)
        return;
    ar >> masterCount;
    if (masterCount == 0 && !hasTexture)
        throw SerializeError("KorvaneModelManager::ReadComponentDataFromArchive - invalid master model count");

    // Everything is read before the tree changes, so a damaged record pastes nothing.
    std::vector<std::unique_ptr<cmObjectNode>> nodes;
    // Null records and references back are dropped, so the list can be shorter than the count in
    // the record.
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (auto node = ReadOwnedNode(ar))
            nodes.push_back(std::move(node));
    std::vector<std::unique_ptr<cmObjectNode>> masters;
    for (uint32_t i = 0; i < masterCount; ++i)
        if (auto master = ReadOwnedNode(ar))
            masters.push_back(std::move(master));

    for (auto& master : masters) {
        const GUID oldId = master->GetId();
        if (GetMaster(oldId)) {
            if (!keepDuplicateMasters)
                continue; // the pasted instances share the master already here
            // A kept duplicate gets an id of its own, and the pasted instances are moved to it
            // before it is added. Otherwise they would show the master already in this job.
            const GUID newId = GUID::Create();
            master->SetId(newId);
            for (auto& node : nodes)
                ForEachInside(node.get(), [&](cmObjectNode* inside) {
                    if (auto* instance = dynamic_cast<cmInstanceNode*>(inside)) {
                        if (instance->GetMasterId() == oldId)
                            instance->SetMasterId(newId);
                    } else if (inside->GetId() == oldId && inside->IsKindOf(CALVORA_CLASS(cmTextureNode))) {
                        inside->SetId(newId);
                    }
                });
        }
        // The plain pointer is taken before ownership moves away, for the caller's list of masters
        // that were added.
        cmObjectNode* raw = master.get();
        if (AddMasterModel(std::move(master)))
            addedMasters.push_back(raw);
    }

    // The pasted objects' previews, found once: each node looks only among them for its own.
    std::vector<kcComponentPreview*> candidates;
    for (kcCadObject* object : pasted)
        if (kcComponentPreview* preview = object ? kcGetComponentPreview(object) : nullptr)
            candidates.push_back(preview);
    std::vector<kcComponentPreview*> previews;
    for (auto& node : nodes) {
        // The old id has to be remembered before the walk below replaces it: it finds the matching
        // previews and the original node in the tree.
        const GUID oldId = node->GetId();
        ForEachInside(node.get(), [&](cmObjectNode* inside) {
            inside->SetId(GUID::Create());
            // Each pasted instance, also inside groups, counts as one more use of its master.
            if (auto* instance = dynamic_cast<cmInstanceNode*>(inside))
                AddMasterUse(instance->GetMasterId());
        });
        const GUID newId = node->GetId();
        for (kcComponentPreview* preview : candidates) {
            if (preview->GetComponentId() == oldId) {
                preview->SetComponentId(newId);
                previews.push_back(preview);
            }
        }
        cmObjectNode* raw = node.get();
        // Pasted into the job it came from, a node lands right after its original; where the
        // original is not found it is added as a new node.
        const bool added = FindNodeById(oldId) ? InsertNodeAfter(std::move(node), oldId)
                                               : AddNode(std::move(node), true, GUID::Null());
        if (added || !node)
            addedNodes.push_back(raw);
    }

    if (dataMetric == jobMetric || previews.empty())
        return;
    // The factor turns the data's units into the job's: 25.4 mm pasted into an inch job becomes 1,
    // and 1 inch pasted into a metric job becomes 25.4.
    const double factor = dataMetric ? kInchesPerMillimetreExact : kMillimetresPerInch;
    const geMatrix3 scaling = geMatrix3::scaling(gePoint2(factor, factor));
    for (cmObjectNode* node : addedNodes)
        if (node->GetParent() == &GetRoot())
            node->Transform(scaling, true);
    for (kcComponentPreview* preview : previews)
        preview->UpdatePicture();
}
