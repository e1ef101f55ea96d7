#include "calc/creation/kdSlotGeometrySelector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <map>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"

kdSlotGeometrySelector::kdSlotGeometrySelector(double halfWidth, double tolerance)
    : m_halfWidth(halfWidth), m_tolerance(tolerance)
{
}

kdSlotGeometrySelector::~kdSlotGeometrySelector() = default;

std::unique_ptr<kdContourGroup> kdSlotGeometrySelector::Opened(const kdContour& contour, double first) const
{
    kdContourGroup one(false);
    one.AddContour(const_cast<kdContour*>(&contour)); // lent only for the offset, which reads it
    std::unique_ptr<kdContourGroup> there = one.CreateOffsetWithOpenContours(first, 0.0, 1, true, true, nullptr);
    one.RemoveAll();
    if (!there || there->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> back = there->CreateOffsetWithOpenContours(-first, 0.0, 1, true, true, nullptr);
    if (!back || back->IsEmpty())
        return nullptr;
    return back;
}

bool kdSlotGeometrySelector::Clearances(kdContourGroup& shapes, double& largest, double& smallest) const
{
    kdVoronoiDiagram diagram(&shapes, true, IsMetric(), true, true, 1, false, nullptr);
    if (diagram.HasFailed())
        return false;
    largest = diagram.GetMaxClearance();
    smallest = diagram.GetMinClearance();
    return true;
}

bool kdSlotGeometrySelector::SelectSlots(kdContourGroup& contours, kdContourGroup& outlineSlots,
                                         std::vector<RingPair>& ringPairs,
                                         std::unique_ptr<kdContourGroup>& remaining) const
{
    if (contours.IsEmpty())
        return false;
    const double w = m_halfWidth, t = m_tolerance;
    remaining = std::make_unique<kdContourGroup>(true);
    kdContourTree tree(&contours, true, true, t, nullptr);
    if (tree.HasFailed() || !tree.GetRoot())
        return false;

    // Outline slots, level by level.
    int outlines = 0;
    std::deque<kdContourTreeNode*> level;
    for (kdContourTreeNode* n = tree.GetRoot()->GetFirstChild(); n; n = n->GetNextSibling())
        level.push_back(n);
    while (!level.empty()) {
        kdContourTreeNode* node = level.front();
        level.pop_front();
        for (kdContourTreeNode* n = node->GetFirstChild(); n; n = n->GetNextSibling())
            level.push_back(n);
        const kdContour* contour = node->GetContour();
        if (!contour)
            continue;
        std::unique_ptr<kdContourGroup> opened;
        if (!node->GetFirstChild() && !contour->IsClockwise())
            opened = Opened(*contour, -(w - t));
        double c = 0.0, b = 0.0;
        if (opened && Clearances(*opened, c, b) && std::fabs(c - b) < 2.0 * t && std::fabs(c - w) < t) {
            ++outlines;
            outlineSlots.AbsorbGroup(std::move(opened));
        } else if (std::unique_ptr<kdContour> clone = contour->Clone()) {
            remaining->AddContour(std::move(clone));
        }
    }
    if (outlines + remaining->GetCount() != contours.GetCount())
        return false;

    // Ring slots among the rest: an outer boundary with exactly one hole.
    if (!remaining->IsEmpty()) {
        std::unique_ptr<kdContourGroup> rest = remaining->Clone();
        if (!rest)
            return false;
        kdContourTree ringTree(rest.get(), true, true, t, nullptr);
        if (ringTree.HasFailed() || !ringTree.GetRoot())
            return false;
        std::vector<std::pair<const kdContour*, const kdContour*>> candidates;
        std::vector<const kdContour*> others;
        auto walk = [&](auto&& self, kdContourTreeNode* first) -> void {
            for (kdContourTreeNode* n = first; n; n = n->GetNextSibling()) {
                const kdContour* contour = n->GetContour();
                if (contour && !contour->IsClockwise() && n->GetChildCount() == 1) {
                    candidates.emplace_back(contour, n->GetFirstChild()->GetContour());
                    self(self, n->GetFirstChild()->GetFirstChild());
                } else {
                    if (contour)
                        others.push_back(contour);
                    self(self, n->GetFirstChild());
                }
            }
        };
        walk(walk, ringTree.GetRoot()->GetFirstChild());

        std::vector<std::pair<const kdContour*, const kdContour*>> rings;
        for (const auto& [outer, hole] : candidates) {
            std::unique_ptr<kdContourGroup> d = Opened(*outer, -2.0 * w);
            std::unique_ptr<kdContourGroup> f = Opened(*hole, 2.0 * w);
            if (!d || !f || d->GetCount() != 1 || f->GetCount() != 1)
                return false;
            double c = 0.0, b = 0.0;
            bool ring = false;
            if (outer->IsClosed()) {
                d->AbsorbGroup(std::move(f));
                ring = Clearances(*d, c, b) && std::fabs(c - b) < t && std::fabs(c - w) < t;
            }
            if (ring) {
                rings.emplace_back(outer, hole);
            } else {
                others.push_back(outer);
                others.push_back(hole);
            }
        }

        // Hand the contours of the clone to their places.
        std::map<const kdContour*, std::unique_ptr<kdContour>> owned;
        for (std::unique_ptr<kdContour>& contour : rest->RemoveAll())
            owned[contour.get()] = std::move(contour);
        remaining = std::make_unique<kdContourGroup>(true);
        for (const auto& [outer, hole] : rings)
            ringPairs.push_back({std::move(owned[outer]), std::move(owned[hole])});
        for (const kdContour* other : others)
            if (owned[other])
                remaining->AddContour(std::move(owned[other]));
    }
    return !ringPairs.empty() || outlines > 0;
}

void kdSlotGeometrySelector::MakeCentreLines(const std::vector<RingPair>& ringPairs, const kdContourGroup& outlineSlots,
                                             const mcToolProfile* tool, std::vector<ContourGroupPair>& pairs) const
{
    const double w = m_halfWidth, t = m_tolerance;
    for (const RingPair& ring : ringPairs) {
        if (!ring.outer || !ring.hole)
            continue;
        kdContourGroup outer(false);
        outer.AddContour(ring.outer.get());
        std::unique_ptr<kdContourGroup> centre = outer.CreateOffsetWithOpenContours(-w, 0.0, 1, true, true, nullptr);
        outer.RemoveAll();
        if (!centre || centre->IsEmpty())
            continue;
        ContourGroupPair pair{std::make_unique<kdContourGroup>(false), centre->Clone()};
        if (!pair.centreLine)
            continue;
        pair.sources->AddContour(ring.outer.get());
        pair.sources->AddContour(ring.hole.get());
        pairs.push_back(std::move(pair));
    }
    for (kdContour* outline : outlineSlots.GetContourList()) {
        if (!outline->IsClosed())
            break;
        kdContourGroup shape(false);
        shape.AddContour(outline);
        kdVoronoiDiagram diagram(&shape, true, IsMetric(), false, true, 1, false, nullptr);
        shape.RemoveAll();
        if (diagram.HasFailed())
            continue;
        kdOffsetCreator creator(IsMetric(), 2.0 * t);
        std::unique_ptr<kdContourGroup> loop = creator.CreateOffset(std::max(0.99 * w, w - t), false, diagram, tool);
        if (!loop || loop->IsEmpty())
            continue;
        std::unique_ptr<kdContourGroup> line = loop->CreateRejoined(2.0 * t, true, false);
        if (!line || line->IsEmpty())
            continue;
        ContourGroupPair pair{std::make_unique<kdContourGroup>(false), std::move(line)};
        pair.sources->AddContour(outline);
        pairs.push_back(std::move(pair));
    }
}

void kdSlotGeometrySelector::AssignCentreLineOrder(std::vector<ContourGroupPair>& pairs)
{
    for (ContourGroupPair& pair : pairs) {
        if (!pair.sources || !pair.centreLine)
            continue;
        int32_t order = INT32_MAX;
        for (const kdContour* source : pair.sources->GetContourList())
            order = std::min(order, source->GetOrderIndex());
        if (order == INT32_MAX)
            continue;
        for (kdContour* line : pair.centreLine->GetContourList())
            line->SetOrderIndex(order);
    }
}
