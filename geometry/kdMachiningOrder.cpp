// The machining order of contours, groups and the children of tree nodes: each item becomes a
// segment record, the toolpath-order optimiser orders the records, and the list is rebuilt in
// that order. Every failure leaves the previous order.

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdOrderOptimiser.h"

// --- Records -----------------------------------------------------------------------------------

namespace {

void FillFromContour(mcTPO_Segment& segment, const kdContour* contour)
{
    if (!contour || contour->IsEmpty())
        return;
    segment.start = mcTPO_Point(contour->StartPoint());
    segment.end = mcTPO_Point(contour->EndPoint());
    segment.bounds = contour->GetBounds();
}

// The optimiser used until the toolpath subsystem installs its own: the given order.
class KeepOrderOptimiser : public kdOrderOptimiser {
public:
    bool Optimise(const std::vector<mcTPO_Segment*>& segments, const kdSequencingOptions&,
                  const mcTPO_StartPoint&) override
    {
        m_segments = segments;
        return true;
    }
    std::unique_ptr<std::vector<mcTPO_Segment*>> CreateSegmentArray() override
    {
        return std::make_unique<std::vector<mcTPO_Segment*>>(m_segments);
    }

private:
    std::vector<mcTPO_Segment*> m_segments;
};

std::unique_ptr<kdOrderOptimiser> CreateKeepOrderOptimiser() { return std::make_unique<KeepOrderOptimiser>(); }

kdOrderOptimiserFactory g_factory = nullptr;

// The records in the optimiser's order; none when it fails or hands back anything but the same
// records, each once.
template <class Record> std::unique_ptr<std::vector<Record*>>
Optimise(const std::vector<std::unique_ptr<Record>>& records, const kdSequencingOptions& options, const gePoint3& start)
{
    std::vector<mcTPO_Segment*> segments;
    segments.reserve(records.size());
    for (const std::unique_ptr<Record>& record : records)
        segments.push_back(record.get());
    std::unique_ptr<kdOrderOptimiser> optimiser = CreateOrderOptimiser();
    mcTPO_StartPoint from;
    from.point = mcTPO_Point(start);
    if (!optimiser->Optimise(segments, options, from))
        return nullptr;
    std::unique_ptr<std::vector<mcTPO_Segment*>> ordered = optimiser->CreateSegmentArray();
    if (!ordered || ordered->size() != segments.size())
        return nullptr;
    std::unordered_set<const mcTPO_Segment*> known(segments.begin(), segments.end());
    auto result = std::make_unique<std::vector<Record*>>();
    result->reserve(ordered->size());
    for (mcTPO_Segment* segment : *ordered) {
        if (!known.erase(segment))
            return nullptr;
        result->push_back(static_cast<Record*>(segment));
    }
    return result;
}

// The contours of a group in the optimiser's order; none on failure.
template <class Record>
bool OrderGroup(kdContourGroup& group, bool skipEmpty, const kdSequencingOptions& options, const gePoint3& start)
{
    std::vector<std::unique_ptr<Record>> records;
    for (kdContour* contour : group.GetContourList()) {
        if (skipEmpty && contour->IsEmpty())
            continue;
        records.push_back(std::make_unique<Record>(contour));
    }
    const auto ordered = Optimise(records, options, start);
    if (!ordered)
        return false;
    std::vector<kdContour*> contours;
    contours.reserve(ordered->size());
    for (const Record* record : *ordered)
        contours.push_back(record->item);
    return ReorderGroup(group, contours);
}

} // namespace

mcTPO_SegmentContourSort::mcTPO_SegmentContourSort(kdContour* contour) : item(contour)
{
    FillFromContour(*this, contour);
}

mcTPO_SegmentContour::mcTPO_SegmentContour(kdContour* contour) : item(contour) { FillFromContour(*this, contour); }

mcTPO_SegmentContourGroup::mcTPO_SegmentContourGroup(kdContourGroup* group) : item(group)
{
    if (!group || group->IsEmpty())
        return;
    start = mcTPO_Point(group->FirstContour()->StartPoint());
    end = mcTPO_Point(group->LastContour()->EndPoint());
    group->GetBounds(bounds);
}

mcTPO_SegmentContourTreeNode::mcTPO_SegmentContourTreeNode(kdContourTreeNode* node, int position)
    : item(node), position(position)
{
    FillFromContour(*this, node ? node->GetContour() : nullptr);
}

bool mcTPO_Point::Coincides(const mcTPO_Point& other) const
{
    if (std::fabs(static_cast<double>(a) - other.a) > 0.001)
        return false;
    const double dx = static_cast<double>(x) - other.x, dy = static_cast<double>(y) - other.y,
                 dz = static_cast<double>(z) - other.z;
    return dx * dx + dy * dy + dz * dz < 0.0001 * 0.0001;
}

bool kdSequencingOptions::HasOption(int32_t type) const
{
    return std::find(m_options.begin(), m_options.end(), type) != m_options.end();
}

kdOrderOptimiserFactory InstallOrderOptimiserFactory(kdOrderOptimiserFactory factory)
{
    const kdOrderOptimiserFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

std::unique_ptr<kdOrderOptimiser> CreateOrderOptimiser()
{
    std::unique_ptr<kdOrderOptimiser> optimiser = g_factory ? g_factory() : nullptr;
    return optimiser ? std::move(optimiser) : CreateKeepOrderOptimiser();
}

// --- Entry points ------------------------------------------------------------------------------

bool kdContourGroup::SortForMachining(const kdSequencingOptions& options, const gePoint3& start)
{
    if (GetCount() < 2)
        return true;
    for (const kdContour* contour : m_contours) {
        if (contour->IsEmpty())
            return false;
    }
    try {
        return OrderGroup<mcTPO_SegmentContourSort>(*this, false, options, start);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool kdContourGroup::OrderForMachining(const kdSequencingOptions& options, const gePoint3& start)
{
    if (GetCount() < 2)
        return true;
    try {
        return OrderGroup<mcTPO_SegmentContour>(*this, true, options, start);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool kdContourGroupList::OrderForMachining(const kdSequencingOptions& options, const gePoint3& start)
{
    if (m_groups.size() < 2)
        return true;
    try {
        std::vector<std::unique_ptr<mcTPO_SegmentContourGroup>> records;
        for (kdContourGroup* group : m_groups) {
            if (group->IsEmpty())
                return false;
            records.push_back(std::make_unique<mcTPO_SegmentContourGroup>(group));
        }
        const auto ordered = Optimise(records, options, start);
        if (!ordered)
            return false;
        for (size_t i = 0; i < ordered->size(); ++i)
            m_groups[i] = (*ordered)[i]->item;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool kdContourTree::OrderChildrenForMachining(const kdSequencingOptions& options, const gePoint3& start)
{
    kdContourTreeNode* root = GetRoot();
    if (!root)
        return true;
    try {
        // Positions in the group decide where the options ask to keep the given order.
        const bool usePositions = options.GetCount() == 0 || options.HasOption(kdSequencingOptions::KeepOrder);
        std::unordered_map<const kdContour*, int> positions;
        if (usePositions && m_group) {
            int index = 0;
            for (const kdContour* contour : m_group->GetContourList())
                positions.emplace(contour, index++);
        }
        auto positionOf = [&positions](const kdContourTreeNode* node) {
            auto found = positions.find(node->GetContour());
            return found == positions.end() ? -1 : found->second;
        };
        // Each node with the start inherited from its parent; siblings share it.
        std::vector<std::pair<kdContourTreeNode*, gePoint3>> stack{{root, start}};
        std::vector<std::unique_ptr<mcTPO_SegmentContourTreeNode>> records;
        while (!stack.empty()) {
            auto [node, inherited] = stack.back();
            stack.pop_back();
            gePoint3 own = inherited;
            if (const kdContour* contour = node->GetContour(); contour && !contour->IsEmpty()) {
                const gePoint3& s = contour->StartPoint();
                own = gePoint3(s.x, s.y, inherited.z);
            }
            records.clear();
            for (kdContourTreeNode* c = node->GetFirstChild(); c; c = c->GetNextSibling())
                records.push_back(std::make_unique<mcTPO_SegmentContourTreeNode>(c, usePositions ? positionOf(c) : -1));
            if (records.size() >= 2) {
                if (usePositions)
                    std::stable_sort(records.begin(), records.end(),
                                     [](const auto& a, const auto& b) { return a->position < b->position; });
                std::vector<kdContourTreeNode*> children;
                if (const auto ordered = Optimise(records, options, own)) {
                    for (const mcTPO_SegmentContourTreeNode* record : *ordered)
                        children.push_back(record->item);
                } else if (usePositions) {
                    for (const auto& record : records)
                        children.push_back(record->item);
                }
                if (!children.empty())
                    Relink(node, children);
            }
            for (kdContourTreeNode* c = node->GetFirstChild(); c; c = c->GetNextSibling())
                stack.emplace_back(c, own);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
