#include "toolpaths/mcCompositeToolpath.h"

#include <cfloat>
#include <utility>

#include "cad/keEntityGroup.h"
#include "foundation/services/AppMainWindow.h"
#include "platform/Archive.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcCompositeToolpath, mcToolpath, 1)

mcCompositeToolpath::mcCompositeToolpath() = default;

mcCompositeToolpath::mcCompositeToolpath(const std::string& name, std::unique_ptr<mcTool> tool,
                                         const mcToolpathPosData& posData, std::unique_ptr<keEntityGroup> sourceVectors)
    : mcToolpath(name, std::move(tool), posData, std::move(sourceVectors))
{
}

mcCompositeToolpath::~mcCompositeToolpath()
{
    while (!m_children.empty())
        m_children.pop_back();
}

void mcCompositeToolpath::Serialize(Archive& ar)
{
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_children.size());
        for (const auto& child : m_children)
            ar.WriteObject(child.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("mcCompositeToolpath::Serialize");
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("mcCompositeToolpath::Serialize - bad child count");
    // Read into a list of its own, so that a failing record leaves nothing half-taken.
    std::vector<std::unique_ptr<mcToolpath>> children;
    for (int32_t k = 0; k < count; ++k) {
        mcToolpath* child = nullptr;
        ar >> child;
        // A child is owned once: a null or a second reference to a stored object is refused.
        if (!child || !ar.LastReadWasNew())
            throw SerializeError("mcCompositeToolpath::Serialize - bad child");
        children.emplace_back(child);
    }
    while (!m_children.empty())
        m_children.pop_back();
    m_children = std::move(children);
    ChildrenChanged();
}

void mcCompositeToolpath::ChildrenChanged() { MovesChanged(); }

void mcCompositeToolpath::InvalidateBounds()
{
    k3dDrawable::InvalidateBounds();
    for (const auto& child : m_children) {
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(child.get()))
            composite->InvalidateBounds();
        else
            child->k3dDrawable::InvalidateBounds();
    }
}

bool mcCompositeToolpath::Draw(IKorvaneGraphicsView* view)
{
    if (GetShowMoves()) {
        // Through a tile each child starts where the one before it left the tile.
        gePoint3 carry(geUnset, geUnset, geUnset);
        if (mcDicedPanelManager* tiles = mcToolpathManager::Get().GetDicedPanelManager(false);
            tiles && tiles->IsEnabled() && tiles->GetCurrentPanelObject()) {
            float start[3];
            GetStartPoint(start);
            carry = gePoint3(start[0], start[1], start[2]);
        }
        if (!DrawChildMoves(view, carry))
            return false;
    }
    return !GetShowRuns() || DrawChildRuns(view);
}

bool mcCompositeToolpath::DrawChildMoves(IKorvaneGraphicsView* view, gePoint3& carry)
{
    for (const auto& child : m_children) {
        auto* composite = dynamic_cast<mcCompositeToolpath*>(child.get());
        if (composite ? !composite->DrawChildMoves(view, carry) : !child->DrawMoves(view, &carry))
            return false;
    }
    return true;
}

bool mcCompositeToolpath::DrawChildRuns(IKorvaneGraphicsView* view)
{
    for (const auto& child : m_children) {
        auto* composite = dynamic_cast<mcCompositeToolpath*>(child.get());
        if (composite ? !composite->DrawChildRuns(view) : !child->DrawRuns(view))
            return false;
    }
    return true;
}

void mcCompositeToolpath::ComputeBounds()
{
    geBox3 box;
    for (const auto& child : m_children)
        box.extend(child->GetBounds());
    SetCachedBounds(box);
}

void mcCompositeToolpath::Transform(const geMatrix3& m)
{
    for (const auto& child : m_children)
        child->Transform(m);
    ChildrenChanged();
}

void mcCompositeToolpath::ApplyPositionData(const mcToolpathPosData& posData, double depthOffset)
{
    for (const auto& child : m_children)
        child->ApplyPositionData(posData, depthOffset);
    ChildrenChanged();
}

void mcCompositeToolpath::Scale(double factor)
{
    for (const auto& child : m_children)
        child->Scale(factor);
    ChildrenChanged();
}

void mcCompositeToolpath::LimitDepth(double z)
{
    for (const auto& child : m_children)
        child->LimitDepth(z);
    ChildrenChanged();
}

void mcCompositeToolpath::ComputeMoveLengths(mcMoveLengths& lengths)
{
    for (const auto& child : m_children)
        child->ComputeMoveLengths(lengths);
}

bool mcCompositeToolpath::HasMoves() const
{
    for (const auto& child : m_children)
        if (child->HasMoves())
            return true;
    return false;
}

bool mcCompositeToolpath::SetStartPoint(float x, float y, float z)
{
    mcToolpath::SetStartPoint(x, y, z);
    if (!m_children.empty())
        m_children.front()->SetStartPoint(x, y, z);
    return true;
}

void mcCompositeToolpath::GetEndPoint(float point[4]) const
{
    if (m_children.empty()) {
        std::fill(point, point + 4, FLT_MAX);
        return;
    }
    m_children.back()->GetEndPoint(point);
}

void mcCompositeToolpath::GetFirstCutPoint(float point[4]) const
{
    if (m_children.empty()) {
        std::fill(point, point + 4, FLT_MAX);
        return;
    }
    m_children.front()->GetFirstCutPoint(point);
}

geBox2 mcCompositeToolpath::Get2DExtent() const
{
    geBox2 box;
    for (const auto& child : m_children)
        box.extend(child->Get2DExtent());
    return box;
}

bool mcCompositeToolpath::AddToolpath(std::unique_ptr<mcToolpath> child)
{
    if (!child)
        return false;
    if (!m_children.empty()) {
        float end[4];
        m_children.back()->GetEndPoint(end);
        child->SetStartPoint(end[0], end[1], end[2]);
    }
    m_children.push_back(std::move(child));
    ChildrenChanged();
    return true;
}

void mcCompositeToolpath::LinkChildren()
{
    float at[3];
    GetStartPoint(at);
    for (const auto& child : m_children) {
        child->SetStartPoint(at[0], at[1], at[2]);
        float end[4];
        child->GetEndPoint(end);
        at[0] = end[0];
        at[1] = end[1];
        at[2] = end[2];
    }
    ChildrenChanged();
}

bool mcCompositeToolpath::OptimiseOrder(const mcSequencingData& sequencing, const mcTPO_Point& point, bool recurse,
                                        bool runs)
{
    (void)point; // handed on by the callers; the order starts from the composite's own start
    if (m_children.size() < 2)
        return true;
    ChildrenChanged();
    std::vector<std::unique_ptr<mcTPO_SegmentMcCompositeToolpath>> segments;
    std::vector<mcTPO_Segment*> pointers;
    try {
        segments.reserve(m_children.size());
        pointers.reserve(m_children.size());
        for (const auto& child : m_children) {
            segments.push_back(std::make_unique<mcTPO_SegmentMcCompositeToolpath>(child.get()));
            pointers.push_back(segments.back().get());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    float start[3];
    GetStartPoint(start);
    mcTPO_Optimiser optimiser;
    if (optimiser.Optimise(pointers, sequencing, mcTPO_Point(start[0], start[1], start[2], 0.0f))) {
        std::unique_ptr<std::vector<mcTPO_Segment*>> order = optimiser.CreateSegmentArray();
        if (order && order->size() == m_children.size()) {
            std::vector<std::unique_ptr<mcToolpath>> reordered;
            reordered.reserve(m_children.size());
            for (mcTPO_Segment* s : *order) {
                mcToolpath* child = static_cast<mcTPO_SegmentMcCompositeToolpath*>(s)->child;
                for (auto& owned : m_children)
                    if (owned.get() == child)
                        reordered.push_back(std::move(owned));
            }
            if (reordered.size() == order->size()) {
                m_children = std::move(reordered);
            } else {
                // An order that names a child twice must not lose the others.
                for (auto& owned : m_children)
                    if (owned)
                        reordered.push_back(std::move(owned));
                m_children = std::move(reordered);
            }
            LinkChildren();
        }
    }
    segments.clear();
    if (!recurse)
        return true;
    float end[4];
    GetEndPoint(end);
    for (const auto& child : m_children) {
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(child.get())) {
            if (!composite->OptimiseOrder(sequencing, mcTPO_Point(end[0], end[1], end[2], 0.0f), true, runs))
                return false;
        } else if (runs) {
            mcTPO_Optimiser own(child.get(), sequencing);
            own.OptimiseToolpath(child.get());
        }
    }
    LinkChildren();
    return true;
}

void mcCompositeToolpath::Flatten()
{
    std::vector<std::unique_ptr<mcToolpath>> flat;
    flat.reserve(m_children.size());
    for (auto& child : m_children) {
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(child.get())) {
            for (auto& grandchild : composite->m_children)
                flat.push_back(std::move(grandchild));
            composite->m_children.clear();
            child.reset();
        } else {
            flat.push_back(std::move(child));
        }
    }
    m_children = std::move(flat);
    ChildrenChanged();
}

// --- Walks ---------------------------------------------------------------------------------------

bool mcCompositeToolpath::Output(mcToolpathOutput* output, bool firstToolpath, mcToolpathOutputState* cursor)
{
    return OutputAtLevel(output, firstToolpath, cursor, 0);
}

bool mcCompositeToolpath::OutputAtLevel(mcToolpathOutput* output, bool firstToolpath, mcToolpathOutputState* cursor,
                                        int level)
{
    std::unique_ptr<mcToolpathOutputState> owned;
    if (!cursor) {
        owned = std::make_unique<mcToolpathOutputState>(this, output, nullptr);
        cursor = owned.get();
    }
    if (level < 0 || level >= mcToolpathOutputState::kChildLevels || cursor->m_failed)
        return false;
    int32_t& position = cursor->m_childPosition[level];
    if (position < 0)
        position = 0;
    bool first = firstToolpath;
    while (position < static_cast<int32_t>(m_children.size())) {
        mcToolpath* child = m_children[static_cast<size_t>(position)].get();
        ++position;
        cursor->m_current = child->GetMoves();
        bool ok;
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(child))
            ok = composite->OutputAtLevel(output, first, cursor, level + 1);
        else
            ok = child->Output(output, first, cursor);
        first = false;
        if (!ok)
            return false;
    }
    return true;
}

bool mcCompositeToolpath::Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                                   mcToolpathOutputState* cursor, int flags)
{
    return SimulateAtLevel(relief, view, output, cursor, flags, 0);
}

bool mcCompositeToolpath::SimulateAtLevel(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                                          mcToolpathOutputState* cursor, int flags, int level)
{
    if (level < 0 || level >= mcToolpathOutputState::kChildLevels)
        return false;
    std::unique_ptr<mcToolpathOutput> ownedOutput;
    if (!output) {
        if (flags & kSimulateEnableToolbox)
            EnableToolpathToolbox(true);
        if (GetSimulationOutputFactory())
            ownedOutput = GetSimulationOutputFactory()(*this, relief, view);
        if (!ownedOutput)
            return false;
        output = ownedOutput.get();
    }
    std::unique_ptr<mcToolpathOutputState> ownedCursor;
    if (!cursor) {
        ownedCursor = std::make_unique<mcToolpathOutputState>(this, output, nullptr);
        cursor = ownedCursor.get();
    }
    if (cursor->m_failed)
        return false;
    const int childFlags = flags & ~kSimulateEnableToolbox;
    int32_t& position = cursor->m_childPosition[level];
    if (position < 0)
        position = 0;
    bool ok = true;
    while (position < static_cast<int32_t>(m_children.size())) {
        mcToolpath* child = m_children[static_cast<size_t>(position)].get();
        if (!cursor->m_current)
            cursor->m_current = child->GetMoves();
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(child))
            ok = composite->SimulateAtLevel(relief, view, output, cursor, childFlags, level + 1);
        else
            ok = child->Simulate(relief, view, output, cursor, childFlags);
        if (!ok)
            break;
        if (cursor->m_mode != mcToolpathOutputState::WholeToolpath) {
            // A step walk stops after this child; once it is done the next call starts the next.
            if (cursor->m_status == mcToolpathOutputState::Finished) {
                ++position;
                if (position < static_cast<int32_t>(m_children.size()))
                    cursor->m_status = mcToolpathOutputState::Paused;
            }
            break;
        }
        ++position;
        cursor->m_current = nullptr;
    }
    if (ownedOutput)
        output->End();
    return ok;
}
