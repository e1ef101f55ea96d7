#include "components/cmModelTree.h"

#include <algorithm>

#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/k3dTextureImage.h"
#include "foundation/services/AppProgress.h"

CALVORA_IMPLEMENT_SERIAL(kmmObjectNode, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(cmModelTree, SerialObject, 1)

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

// Every monitor of the program, attached or not.
std::vector<cmModelTreeMonitor*>& ProgramMonitors()
{
    static std::vector<cmModelTreeMonitor*> monitors;
    return monitors;
}

// Kinds that the walk after loading knows besides groups and instances; they are built above
// this library, so they are known by their registered names.
bool IsOtherKnownKind(const cmObjectNode& node)
{
    if (node.GetId() == cmActiveComponentId())
        return true;
    for (const char* name : {"cmActiveComponentNode", "cmTextureNode"})
        if (const RuntimeClass* cls = RuntimeClass::FromName(name); cls && node.IsKindOf(cls))
            return true;
    return false;
}

} // namespace

const GUID& cmActiveComponentId()
{
    static const GUID id = [] {
        GUID parsed;
        GUID::FromString("{57EB7366-6B91-4351-ACAC-ACACACACACAC}", parsed);
        return parsed;
    }();
    return id;
}

// -- kmmObjectNode.

kmmObjectNode::kmmObjectNode() = default;

kmmObjectNode::kmmObjectNode(std::unique_ptr<cmObjectNode>&& master, int32_t useCount)
    : m_master(std::move(master)), m_useCount(useCount)
{
}

kmmObjectNode::~kmmObjectNode() = default;

void kmmObjectNode::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_useCount;
        ar.WriteObject(m_master.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kmmObjectNode");
    ar >> m_useCount;
    SerialObject* master = ar.ReadObject(CALVORA_CLASS(cmObjectNode));
    m_master.reset(ar.LastReadWasNew() ? static_cast<cmObjectNode*>(master) : nullptr);
    // Masters stand outside the tree; a parent link read for one names nothing that holds it.
    if (m_master)
        m_master->SetParent(nullptr);
}

// -- cmModelTreeMonitor.

cmModelTreeMonitor::cmModelTreeMonitor(cmModelTree* tree) : m_tree(tree)
{
    auto& all = ProgramMonitors();
    if (std::find(all.begin(), all.end(), this) == all.end())
        all.push_back(this);
}

cmModelTreeMonitor::~cmModelTreeMonitor()
{
    if (m_tree)
        m_tree->RemoveMonitor(this);
    auto& all = ProgramMonitors();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool cmModelTreeMonitor::AttachTree(cmModelTree* tree)
{
    m_tree = tree;
    return tree && tree->AddMonitor(this);
}

bool cmModelTreeMonitor::DetachTree()
{
    if (!m_tree)
        return false;
    m_tree->RemoveMonitor(this);
    m_tree = nullptr;
    return true;
}

// -- The tree.

cmModelTree::cmModelTree()
{
    m_root.SetTree(this);
    m_root.SetColourMode(3);
}

cmModelTree::~cmModelTree()
{
    for (cmModelTreeMonitor* monitor : m_monitors)
        monitor->m_tree = nullptr;
    m_monitors.clear();
    // The nodes go while the tree is whole: instances give their uses back on the way.
    m_root.DeleteAllChildren();
    m_masters.clear();
    m_root.SetTree(nullptr);
}

template <class F> void cmModelTree::TellMonitors(F&& tell)
{
    if (!m_monitorsEnabled)
        return;
    // A monitor may leave the list while it is told.
    const std::vector<cmModelTreeMonitor*> monitors = m_monitors;
    for (cmModelTreeMonitor* monitor : monitors)
        tell(*monitor);
}

// -- Nodes.

bool cmModelTree::AddNode(std::unique_ptr<cmObjectNode>&& node, bool atTail, const GUID& parentId)
{
    if (!node)
        return false;
    cmGroupNode* parent = &m_root;
    if (!parentId.IsNull() && parentId != m_root.GetId()) {
        parent = dynamic_cast<cmGroupNode*>(FindNodeById(parentId));
        if (!parent)
            return false;
    }
    cmObjectNode* added = node.get();
    if (!parent->AddChild(std::move(node), atTail))
        return false;
    TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeAdded(added); });
    return true;
}

bool cmModelTree::InsertNodeAfter(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId)
{
    cmObjectNode* added = node.get();
    if (!m_root.InsertChildAfter(std::move(node), siblingId))
        return false;
    TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeAdded(added); });
    return true;
}

bool cmModelTree::InsertNodeBefore(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId)
{
    cmObjectNode* added = node.get();
    if (!m_root.InsertChildBefore(std::move(node), siblingId))
        return false;
    TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeAdded(added); });
    return true;
}

cmInstanceNode* cmModelTree::CreateIndependentCopy(cmInstanceNode* instance)
{
    if (!instance)
        return nullptr;
    const GUID oldId = instance->GetMasterId();
    kmmObjectNode* entry = FindEntry(oldId);
    const auto* master = entry ? dynamic_cast<const cmModelNode*>(entry->GetMaster()) : nullptr;
    if (!master)
        return nullptr;
    std::unique_ptr<cmModelNode> newMaster = master->CloneModel();
    if (!newMaster)
        return nullptr;
    std::unique_ptr<cmObjectNode> clone = instance->Clone();
    auto* copy = dynamic_cast<cmInstanceNode*>(clone.get());
    if (!copy)
        return nullptr;
    const GUID newId = newMaster->GetId();
    AddMasterModel(std::move(newMaster));
    // The clone took a use of the shared master; it now uses its own.
    if (oldId != cmActiveComponentId())
        entry->SetUseCount(entry->GetUseCount() - 1);
    copy->SetMasterId(newId);
    AddMasterUse(newId);
    InsertNodeAfter(std::move(clone), instance->GetId());
    copy->UpdateWorldBounds();
    return copy;
}

std::unique_ptr<cmObjectNode> cmModelTree::RemoveNode(const GUID& id)
{
    std::unique_ptr<cmObjectNode> taken = m_root.RemoveChildById(id, true);
    cmObjectNode* removed = taken.get();
    TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeRemoved(removed); });
    return taken;
}

int cmModelTree::DeleteNodesUsingMaster(const GUID& masterId)
{
    return m_root.DeleteChildrenUsingMaster(masterId, true);
}

void cmModelTree::DeleteAll()
{
    m_root.DeleteAllChildren();
    TellMonitors([](cmModelTreeMonitor& m) { m.OnTreeChanged(); });
}

bool cmModelTree::ReorderChildren(const std::vector<GUID>& ids, const GUID& parentId)
{
    if (ids.empty())
        return false;
    cmGroupNode* group = parentId.IsNull() ? &m_root : dynamic_cast<cmGroupNode*>(FindNodeById(parentId));
    if (!group)
        return false;
    const bool reordered = group->ReorderChildren(ids);
    TellMonitors([](cmModelTreeMonitor& m) { m.OnTreeChanged(); });
    return reordered;
}

bool cmModelTree::GetChildIds(std::vector<GUID>& ids, const GUID& parentId) const
{
    ids.clear();
    const cmGroupNode* group = parentId.IsNull() ? &m_root : dynamic_cast<const cmGroupNode*>(FindNodeById(parentId));
    if (!group)
        return false;
    cmGroupNode::Position at = group->GetHeadPosition();
    while (const cmObjectNode* child = group->GetNext(at))
        ids.push_back(child->GetId());
    return !ids.empty();
}

void cmModelTree::DeselectAll()
{
    std::vector<cmObjectNode*> selected;
    GetSelectedNodes(selected, true);
    for (cmObjectNode* node : selected)
        node->SetSelected(false);
}

void cmModelTree::ExcludeAll()
{
    cmGroupNode::Position at = m_root.GetHeadPosition();
    while (cmObjectNode* child = m_root.GetNext(at))
        child->SetIncluded(false);
}

// -- Reports and monitors.

void cmModelTree::OnNodeReport(const cmNodeReport& report)
{
    switch (report.kind) {
    case cmNodeReport::SelectionChanged: OnNodeSelectionChanged(report.id, report.state); return;
    case cmNodeReport::VisibilityChanged: OnNodeVisibilityChanged(report.id, report.state); return;
    default: break;
    }
    cmObjectNode* node = FindNodeById(report.id);
    if (!node)
        return;
    switch (report.kind) {
    case cmNodeReport::Changed: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeChanged(node); }); break;
    case cmNodeReport::NameChanged: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeNameChanged(node); }); break;
    case cmNodeReport::Transformed:
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeTransformed(node, report.matrix); });
        break;
    case cmNodeReport::IdChanged:
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeIdChanged(node, report.oldId); });
        break;
    default: break;
    }
}

void cmModelTree::OnNodeSelectionChanged(const GUID& id, bool selected)
{
    cmObjectNode* node = FindNodeById(id);
    if (!node)
        return;
    if (!selected) {
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeDeselected(node); });
        return;
    }
    // The selection stays among the siblings of one group.
    std::vector<cmObjectNode*> chosen;
    GetSelectedNodes(chosen, true);
    const bool elsewhere = std::any_of(chosen.begin(), chosen.end(), [&](const cmObjectNode* other) {
        return other->GetParent() != node->GetParent();
    });
    if (elsewhere)
        for (cmObjectNode* other : chosen)
            if (other != node)
                other->SetSelected(false);
    TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeSelected(node); });
}

void cmModelTree::OnNodeVisibilityChanged(const GUID& id, bool visible)
{
    cmObjectNode* node = FindNodeById(id);
    if (!node)
        return;
    if (visible)
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeShown(node); });
    else
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeHidden(node); });
}

void cmModelTree::Notify(int kind, cmObjectNode* node, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    switch (kind) {
    case NotifyAdded: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeAdded(node); }); break;
    case NotifyRemoved: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeRemoved(node); }); break;
    case NotifyChanged: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeChanged(node); }); break;
    case NotifyActivated: TellMonitors([&](cmModelTreeMonitor& m) { m.OnComponentActivated(node); }); break;
    case NotifyEditingFinished: TellMonitors([&](cmModelTreeMonitor& m) { m.OnComponentEditingFinished(node); }); break;
    case NotifySelected: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeSelected(node); }); break;
    case NotifyDeselected: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeDeselected(node); }); break;
    case NotifyIdChanged: {
        uint8_t bytes[16];
        const uint32_t words[4] = {a, b, c, d};
        for (int w = 0; w < 4; ++w)
            for (int k = 0; k < 4; ++k)
                bytes[4 * w + k] = static_cast<uint8_t>(words[w] >> (8 * k));
        const GUID oldId = GUID::FromBytes(bytes);
        TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeIdChanged(node, oldId); });
        break;
    }
    case NotifyTreeChanged: TellMonitors([](cmModelTreeMonitor& m) { m.OnTreeChanged(); }); break;
    case NotifyCompositeUpdated: TellMonitors([](cmModelTreeMonitor& m) { m.OnCompositeUpdated(); }); break;
    case NotifyShown: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeShown(node); }); break;
    case NotifyHidden: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeHidden(node); }); break;
    case NotifyNameChanged: TellMonitors([&](cmModelTreeMonitor& m) { m.OnNodeNameChanged(node); }); break;
    default: break;
    }
}

bool cmModelTree::AddMonitor(cmModelTreeMonitor* monitor)
{
    if (!monitor || std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return false;
    m_monitors.push_back(monitor);
    monitor->m_tree = this;
    return true;
}

bool cmModelTree::RemoveMonitor(cmModelTreeMonitor* monitor)
{
    auto at = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (!monitor || at == m_monitors.end())
        return false;
    m_monitors.erase(at);
    monitor->m_tree = nullptr;
    return true;
}

bool cmModelTree::AttachAllMonitors(cmModelTree* tree)
{
    const std::vector<cmModelTreeMonitor*> all = ProgramMonitors();
    for (cmModelTreeMonitor* monitor : all)
        monitor->AttachTree(tree);
    if (tree)
        tree->TellMonitors([](cmModelTreeMonitor& m) { m.OnTreeChanged(); });
    return true;
}

bool cmModelTree::DetachAllMonitors()
{
    const std::vector<cmModelTreeMonitor*> all = ProgramMonitors();
    for (cmModelTreeMonitor* monitor : all)
        monitor->DetachTree();
    return true;
}

// -- Master models.

kmmObjectNode* cmModelTree::FindEntry(const GUID& masterId) const
{
    for (const auto& entry : m_masters)
        if (entry->GetMaster() && entry->GetMaster()->GetId() == masterId)
            return entry.get();
    return nullptr;
}

bool cmModelTree::AddMasterModel(std::unique_ptr<cmObjectNode>&& master, int32_t useCount)
{
    if (!master || FindEntry(master->GetId()))
        return false;
    m_masters.push_back(std::make_unique<kmmObjectNode>(std::move(master), useCount));
    return true;
}

cmObjectNode* cmModelTree::GetMaster(const GUID& masterId) const
{
    const kmmObjectNode* entry = FindEntry(masterId);
    return entry ? entry->GetMaster() : nullptr;
}

bool cmModelTree::AddMasterUse(const GUID& masterId)
{
    kmmObjectNode* entry = FindEntry(masterId);
    if (!entry)
        return false;
    entry->SetUseCount(entry->GetUseCount() + 1);
    return true;
}

bool cmModelTree::ReleaseMasterModel(const GUID& masterId, bool purge)
{
    if (masterId == cmActiveComponentId())
        return true;
    kmmObjectNode* entry = FindEntry(masterId);
    if (!entry)
        return false;
    entry->SetUseCount(entry->GetUseCount() - 1);
    if (entry->GetUseCount() <= 0 && purge)
        PurgeUnusedMasters();
    return true;
}

int32_t cmModelTree::GetMasterUseCount(const GUID& masterId) const
{
    const kmmObjectNode* entry = FindEntry(masterId);
    return entry ? entry->GetUseCount() : -999;
}

bool cmModelTree::PurgeUnusedMasters()
{
    std::vector<std::unique_ptr<cmObjectNode>> unused;
    return TakeUnusedMasters(unused);
}

void cmModelTree::DeleteAllMasters()
{
    while (!m_masters.empty())
        m_masters.pop_back();
}

bool cmModelTree::TakeUnusedMasters(std::vector<std::unique_ptr<cmObjectNode>>& masters)
{
    bool taken = false;
    for (auto it = m_masters.begin(); it != m_masters.end();) {
        if ((*it)->GetUseCount() > 0) {
            ++it;
            continue;
        }
        if (std::unique_ptr<cmObjectNode> master = (*it)->TakeMaster())
            masters.push_back(std::move(master));
        it = m_masters.erase(it);
        taken = true;
    }
    return taken;
}

std::unique_ptr<cmObjectNode> cmModelTree::RemoveMasterModel(const GUID& masterId)
{
    for (auto it = m_masters.begin(); it != m_masters.end(); ++it) {
        if ((*it)->GetMaster() && (*it)->GetMaster()->GetId() == masterId) {
            std::unique_ptr<cmObjectNode> master = (*it)->TakeMaster();
            m_masters.erase(it);
            return master;
        }
    }
    return nullptr;
}

bool cmModelTree::ValidateGroup(cmGroupNode& group, std::vector<std::pair<GUID, int32_t>>& counted, bool& failed)
{
    cmGroupNode::Position at = group.GetHeadPosition();
    while (cmObjectNode* node = group.GetNext(at)) {
        if (node->GetParent() != &group) {
            node->SetParent(nullptr);
            node->SetParent(&group);
            failed = true;
        }
        if (auto* child = dynamic_cast<cmGroupNode*>(node)) {
            ValidateGroup(*child, counted, failed);
            continue;
        }
        if (const auto* instance = dynamic_cast<const cmInstanceNode*>(node)) {
            const GUID& id = instance->GetMasterId();
            if (id.IsNull())
                continue;
            auto seen = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == id; });
            if (seen != counted.end()) {
                ++seen->second;
                continue;
            }
            counted.emplace_back(id, 1);
            if (!GetMaster(id))
                failed = true;
            continue;
        }
        if (!IsOtherKnownKind(*node)) {
            failed = true;
            return false;
        }
    }
    return true;
}

bool cmModelTree::ValidateMasterCounts()
{
    bool failed = false;
    std::vector<std::pair<GUID, int32_t>> counted;
    ValidateGroup(m_root, counted, failed);
    if (failed)
        return false;
    // Only the masters instances use are recounted: others may be held by undo records, and
    // giving them 0 would let the next purge delete a master still in use.
    for (const auto& [id, uses] : counted) {
        kmmObjectNode* entry = FindEntry(id);
        if (!entry) {
            failed = true;
            continue;
        }
        if (entry->GetUseCount() != uses) {
            entry->SetUseCount(uses);
            failed = true;
        }
    }
    return !failed;
}

// -- Evaluation.

bool cmModelTree::Render(cmMeshModel* grid, k3dTextureImage* colours, k3dColourSetterMap* owners, bool includedOnly,
                         utProgressBar* progress, bool cleared)
{
    if (!grid)
        return false;
    m_root.BeginEvaluation();
    const bool rendered = cleared   ? m_root.RenderIntoClearedGrid(grid, colours, owners, includedOnly, progress)
                          : colours ? m_root.RenderIntoGrid(grid, *colours, owners, includedOnly, progress)
                                    : m_root.RenderIntoGrid(grid, nullptr, owners, includedOnly, progress);
    m_root.EndEvaluation();
    return rendered;
}

bool cmModelTree::RenderRowBand(cmMeshModel* grid, k3dTextureImage& colours, k3dColourSetterMap* owners, int firstRow,
                                int endRow, int firstColumn, int endColumn, size_t firstChild)
{
    if (!grid)
        return false;
    m_root.BeginEvaluation();
    const bool rendered = m_root.RenderIntoGrid(grid, colours, owners, false, nullptr, firstRow, endRow, firstColumn,
                                                endColumn, firstChild);
    m_root.EndEvaluation();
    return rendered;
}

cmObjectNode* cmModelTree::FindTopNodeAt(const gePoint2& point)
{
    if (point.isUnset())
        return nullptr;
    cmObjectNode* found = nullptr;
    m_root.BeginEvaluation();
    float height = NoHeight;
    cmGroupNode::Position at = m_root.GetHeadPosition();
    while (cmObjectNode* child = m_root.GetNext(at)) {
        const float value = child->GetHeight(point, height, nullptr, false, false, nullptr, 0, 0);
        if (value != height) {
            height = value;
            found = child;
        }
    }
    m_root.EndEvaluation();
    return found;
}

bool cmModelTree::GetHeightRangeInBox(float* minimum, float* maximum, bool includedOnly, const geBox2& box, int columns,
                                      int rows)
{
    if (!minimum || !maximum || box.isUnset() || columns < 1 || rows < 1)
        return false;
    *minimum = *maximum = NoHeight;
    const double stepX = box.width() / columns;
    const double stepY = box.height() / rows;
    m_root.BeginEvaluation();
    for (int r = 0; r < rows; ++r) {
        const double y = box.min.y + r * stepY;
        for (int c = 0; c < columns; ++c) {
            const float v = m_root.GetIncludedHeight(gePoint2(box.min.x + c * stepX, y), NoHeight, includedOnly);
            if (v == NoHeight)
                continue;
            if (*minimum == NoHeight || v < *minimum)
                *minimum = v;
            if (*maximum == NoHeight || v > *maximum)
                *maximum = v;
        }
    }
    m_root.EndEvaluation();
    if (*minimum == NoHeight)
        return false;
    if (*minimum == *maximum && *minimum != 0.0f) {
        if (*minimum < 0.0f)
            *maximum = 0.0f;
        else
            *minimum = 0.0f;
    }
    return true;
}

// -- The archive form.

void cmModelTree::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(2);
        m_root.Serialize(ar);
        ar << static_cast<uint32_t>(m_masters.size());
        for (const auto& entry : m_masters) {
            StepFileProgress();
            ar.WriteObject(entry.get());
        }
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 2, "cmModelTree");
    std::unique_ptr<cmGroupNode> extra;
    {
        cmTreeReadScope scope;
        m_root.Serialize(ar);
        extra = scope.TakeGroup();
    }
    m_root.SetTree(this);
    m_root.SetColourMode(3);
    // The first child came with the root's second copy, which holds the other children.
    std::vector<std::unique_ptr<cmObjectNode>> children = m_root.TakeAllChildren();
    if (extra)
        for (auto& child : extra->TakeAllChildren())
            children.push_back(std::move(child));
    for (auto& child : children) {
        child->SetParent(nullptr);
        m_root.AddChild(std::move(child));
    }
    // The masters after it may not refer back to the group that is deleted here.
    ar.ForgetObject(extra.get());
    extra.reset();
    m_masters.clear();
    if (version < 2)
        return;
    uint32_t count = 0;
    ar >> count;
    // No reservation by the stored count: a damaged count ends at the end of the archive.
    for (uint32_t i = 0; i < count; ++i) {
        StepFileProgress();
        SerialObject* entry = ar.ReadObject(CALVORA_CLASS(kmmObjectNode));
        if (entry && ar.LastReadWasNew())
            m_masters.push_back(std::unique_ptr<kmmObjectNode>(static_cast<kmmObjectNode*>(entry)));
    }
}
