/*
 * Keeps contour groups in a list with one ownership rule for the whole list, and rearranges the
 * contours inside a group for machining. The sorter runs as a visitor over a nesting tree: leaving
 * a node collects its contour and may link it to its parent, so inner rings come out before outer
 * ones. OrderByTree and SortForPocket gather pointers this way and pass them to ReorderGroup,
 * which refills the group. ConnectPasses instead empties the group, links each winding direction
 * in its own tree and appends the results. Mode flags, stepover and collected pointers live in the
 * sorter between these steps.
 */
#include "geometry/kdContourGroupList.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdOrderOptimiser.h"

// --- The list ----------------------------------------------------------------------------------

kdContourGroupList::~kdContourGroupList()
{
    if (m_ownsGroups) {
        for (kdContourGroup* group : m_groups)
            delete group;
    }
}

bool kdContourGroupList::AddGroup(std::unique_ptr<kdContourGroup>&& group)
{
    if (!group)
        return true;
    if (!m_ownsGroups)
        return false;
    // The pointer is stored before it is released, so if push_back throws, the caller's unique_ptr
    // still owns the group.
    m_groups.push_back(group.get());
    group.release();
    return true;
}

bool kdContourGroupList::AddGroup(kdContourGroup* group)
{
    if (!group)
        return true;
    if (m_ownsGroups)
        return false;
    m_groups.push_back(group);
    return true;
}

std::vector<std::unique_ptr<kdContourGroup>> kdContourGroupList::RemoveAll()
{
    std::vector<std::unique_ptr<kdContourGroup>> handed;
    if (m_ownsGroups) {
        // With the space reserved first, no reallocation can throw halfway, when some groups
        // already belong to the result and are still listed in m_groups.
        handed.reserve(m_groups.size());
        for (kdContourGroup* group : m_groups)
            handed.emplace_back(group);
    }
    m_groups.clear();
    return handed;
}

std::unique_ptr<kdContourGroupList> kdContourGroupList::Clone() const
{
    auto copy = std::make_unique<kdContourGroupList>(true);
    for (const kdContourGroup* group : m_groups) {
        if (group->IsEmpty())
            continue;
        std::unique_ptr<kdContourGroup> clone = group->Clone();
        // Returning here also destroys the clones made so far, since the copy owns them.
        if (!clone)
            return nullptr;
        copy->AddGroup(std::move(clone));
    }
    return copy;
}

void kdContourGroupList::SortByContourIndex()
{
    if (m_groups.size() < 2)
        return;
    // The key below reads only a group's first contour, so each group must be sorted first. Groups
    // with indices {5, 2} and {3} get keys 2 and 3 and keep their order; unsorted, 5 and 3 would
    // swap them.
    for (kdContourGroup* group : m_groups)
        group->SortByOrderIndex();
    auto key = [](const kdContourGroup* g) { return g->IsEmpty() ? -1 : g->FirstContour()->GetOrderIndex(); };
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [&key](const kdContourGroup* a, const kdContourGroup* b) { return key(a) < key(b); });
}

// --- Reordering a group ------------------------------------------------------------------------

bool ReorderGroup(kdContourGroup& group, const std::vector<kdContour*>& order)
{
    // The whole order is checked before the group is touched. A repeated contour must be refused
    // because an owning group would otherwise hold two unique_ptrs to it and delete it twice.
    std::unordered_set<const kdContour*> present(group.GetContourList().begin(), group.GetContourList().end());
    std::unordered_set<const kdContour*> seen;
    for (const kdContour* contour : order) {
        if (!present.count(contour) || !seen.insert(contour).second)
            return false;
    }
    // Contours left out are discarded as the group discards; the others go back in order.
    std::vector<std::unique_ptr<kdContour>> handed = group.RemoveAll();
    if (group.OwnsContours()) {
        for (std::unique_ptr<kdContour>& contour : handed) {
            // Released contours are wrapped again below; those still held by handed are deleted
            // when it goes out of scope.
            if (seen.count(contour.get()))
                contour.release();
        }
        for (kdContour* contour : order)
            group.AddContour(std::unique_ptr<kdContour>(contour));
    } else {
        for (kdContour* contour : order)
            group.AddContour(contour);
    }
    return true;
}

// --- The sorter --------------------------------------------------------------------------------

bool kdContourGroupSorter::EnterNode(kdContourTreeNode* node, int depth)
{
    if (depth > 0 && !m_collectOnLeave && m_collect && node->GetContour())
        m_collected.push_back(node->GetContour());
    return true;
}

bool kdContourGroupSorter::LeaveNode(kdContourTreeNode* node, int depth)
{
    if (depth == 0 || !m_collectOnLeave)
        return true;
    if (m_collect && node->GetContour())
        m_collected.push_back(node->GetContour());
    kdContourTreeNode* parent = node->GetParent();
    // Flag 1 on a node says that one of its children has already fixed its start point. A parent
    // takes one such child, the last, as that is the ring left just before the parent itself.
    if (!m_connect || depth < 2 || !parent || (parent->GetFlags() & 1) || node->GetNextSibling())
        return true;
    kdContour* r = node->GetContour();
    kdContour* q = parent->GetContour();
    if (!r || !q || r->IsEmpty() || q->IsEmpty() || !q->IsClosed() || r->IsAntiClockwise() != q->IsAntiClockwise())
        return true;
    // A ring whose own child was handled before has its start fixed by that step; moving it again
    // would pull those two starts apart, so then only the parent's start moves.
    if (!(node->GetFlags() & 1))
        r->SetStartNearestContour(*q);
    parent->SetFlags(parent->GetFlags() | 1);
    const gePoint3& rStart3 = r->StartPoint();
    const gePoint2 rStart(rStart3.x, rStart3.y);
    q->SetStartNearest(rStart);
    const gePoint3& qStart3 = q->StartPoint();
    const gePoint2 qStart(qStart3.x, qStart3.y);
    const double gap = (qStart - rStart).length();
    const gePoint2 middle((qStart.x + rStart.x) * 0.5, (qStart.y + rStart.y) * 0.5);
    // With a stepover of 2, a gap of 2.001 links outright, a gap of 3 links only if the midpoint
    // lies inside the parent ring, and a gap of 3.98 or more never links.
    if (gap < 1.001 * m_stepover || (gap < 1.99 * m_stepover && q->IsPointInside(middle))) {
        // The ring is cut straight into its parent: the mark groups it for the tree, the flag
        // tells the toolpath kinds to link without a retract.
        r->SetMark(1);
        r->SetContinuesIntoNext(true);
    }
    return true;
}

void kdContourGroupSorter::StripBridgeSpans(kdContourGroup& group, bool fromStart)
{
    auto isBridge = [](const kdSpan* span) {
        return span->GetType() == kdSpan::TypeHoleLinkOut || span->GetType() == kdSpan::TypeHoleLinkBack;
    };
    for (kdContour* contour : group.GetContourList()) {
        bool removed = false;
        while (!contour->IsEmpty()) {
            kdSpan* span = fromStart ? contour->FirstSpan() : contour->LastSpan();
            if (!isBridge(span))
                break;
            if (fromStart)
                contour->DeleteFirstSpan();
            else
                contour->DeleteLastSpan();
            removed = true;
        }
        if (removed)
            contour->InvalidateCaches();
    }
}

bool kdContourGroupSorter::ConnectRings(std::unique_ptr<kdContourGroup> rings, kdContourGroup& target, double tolerance,
                                        double stepover, bool reverseFirst, bool reverseAfter, utProgressBar* progress)
{
    m_group = rings.get();
    m_stepover = stepover;
    m_collectOnLeave = true;
    if (reverseFirst)
        rings->ReverseAll();
    kdContourTreeOptions options;
    options.doNotOrient = true;
    kdContourTree tree(std::move(rings), options, tolerance, progress);
    bool ok = !tree.HasFailed();
    if (ok) {
        tree.SortByHeight();
        m_collect = true;
        ok = tree.Visit(*this, true) && tree.ConnectLeaves(1.1 * stepover, true);
    }
    // The rings go back to the target whatever happened, so none is lost.
    std::unique_ptr<kdContourGroup> linked = tree.DetachGroup();
    m_group = nullptr;
    if (!linked)
        return false;
    // The link spans are stripped from the start while the rings still run as they did in the
    // tree; after the reversal they would sit at the end.
    StripBridgeSpans(*linked, true);
    if (reverseAfter)
        linked->ReverseAll();
    target.AbsorbGroup(std::move(linked));
    return ok;
}

bool kdContourGroupSorter::ConnectPasses(kdContourGroup* group, double tolerance, double stepover, bool reverse,
                                         utProgressBar* progress)
{
    // Linking splices rings into others and deletes them: the group must own its contours.
    if (!group || !group->OwnsContours())
        return false;
    auto clockwise = std::make_unique<kdContourGroup>(true);
    auto others = std::make_unique<kdContourGroup>(true);
    for (std::unique_ptr<kdContour>& contour : group->RemoveAll()) {
        kdContourGroup& into = contour->IsClockwise() ? *clockwise : *others;
        into.AddContour(std::move(contour));
    }
    bool result = true;
    // Both sets enter their trees wound the same way: with reverse false the clockwise rings go in
    // as they are and the others are turned; with reverse true it is the other way round. Since
    // only the clockwise set is turned again afterwards, reverse true gives back the original
    // directions and reverse false the opposite ones.
    if (!clockwise->IsEmpty())
        result = ConnectRings(std::move(clockwise), *group, tolerance, stepover, reverse, true, progress);
    if (others->IsEmpty())
        return result;
    return ConnectRings(std::move(others), *group, tolerance, stepover, !reverse, false, progress);
}

bool kdContourGroupSorter::OrderByTree(kdContourGroup* group, double tolerance, const gePoint3& start,
                                       const kdSequencingOptions& options, utProgressBar* progress)
{
    if (!group)
        return false;
    kdContourTreeOptions treeOptions;
    treeOptions.doNotOrient = true;
    kdContourTree tree(group, treeOptions, tolerance, progress);
    if (tree.HasFailed())
        return false;
    tree.OrderChildrenForMachining(options, start);
    m_group = group;
    m_collect = true;
    m_connect = false;
    m_collectOnLeave = true;
    m_collected.clear();
    const bool walked = tree.Visit(*this, true);
    m_group = nullptr;
    // ReorderGroup deletes what an owning group's order leaves out, so a walk that missed a
    // contour must stop here instead of losing it.
    if (!walked || static_cast<int>(m_collected.size()) != group->GetCount())
        return false;
    return ReorderGroup(*group, m_collected);
}

bool kdContourGroupSorter::SortForPocket(kdContourGroup* group, bool collectDirectly,
                                         const kdSequencingOptions& options, double tolerance, double stepover,
                                         utProgressBar* progress)
{
    if (!group)
        return false;
    m_stepover = stepover;
    m_collectOnLeave = true;
    kdContourTreeOptions treeOptions;
    treeOptions.doNotOrient = true;
    kdContourTree tree(group, treeOptions, tolerance, progress);
    if (tree.HasFailed())
        return false;
    tree.SortByHeight();
    m_group = group;
    // With collectDirectly false this walk adds nothing to m_collected; the contours are gathered
    // chain by chain below, once the walk has run.
    m_collect = collectDirectly;
    m_collected.clear();
    bool ok = tree.Visit(*this, true);
    if (ok && !collectDirectly) {
        kdContourGroupList chains(true);
        ok = tree.CollectChainGroups(chains);
        if (ok) {
            // If the optimiser fails the list keeps its order, so the chains are then taken as the
            // tree gave them.
            chains.OrderForMachining(options, gePoint3(0.0, 0.0, 0.0));
            for (kdContourGroup* chain : chains.GetGroups()) {
                for (kdContour* contour : chain->GetContourList())
                    m_collected.push_back(contour);
                chain->RemoveAll();
            }
        }
    }
    m_group = nullptr;
    if (!ok || static_cast<int>(m_collected.size()) != group->GetCount())
        return false;
    return ReorderGroup(*group, m_collected);
}
