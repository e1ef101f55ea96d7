#pragma once
// A list of contour groups, as the nesting tree splits a drawing (one group per boundary with its
// holes) and toolpath code machines it group by group; and the tree visitor that puts the
// contours of one group into machining order: inner contours before the contours around them,
// the deepest branches first, and for pocket passes rings that can be cut in one go linked into
// chains.
//
// Ownership follows the group's rule: an owning list takes groups as std::unique_ptr&& and
// deletes them with it; a list that does not own its groups lends plain pointers.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "geometry/kdContourTree.h"

class kdContour;
class kdContourGroup;
class kdSequencingOptions;
class utProgressBar;

class kdContourGroupList {
public:
    explicit kdContourGroupList(bool ownsGroups = true) : m_ownsGroups(ownsGroups) {}
    ~kdContourGroupList();
    kdContourGroupList(const kdContourGroupList&) = delete;
    kdContourGroupList& operator=(const kdContourGroupList&) = delete;

    bool OwnsGroups() const { return m_ownsGroups; }
    bool IsEmpty() const { return m_groups.empty(); }
    int GetCount() const { return static_cast<int>(m_groups.size()); }
    kdContourGroup* GetAt(int index) const { return m_groups[index]; }
    const std::vector<kdContourGroup*>& GetGroups() const { return m_groups; }

    // Owning lists; false, the group left with the caller, for one that does not own its groups.
    // A null group is ignored with success.
    bool AddGroup(std::unique_ptr<kdContourGroup>&& group);
    // Lists that do not own their groups; false for an owning list.
    bool AddGroup(kdContourGroup* group);
    // Empties the list without deleting: an owning list hands its groups over in order.
    std::vector<std::unique_ptr<kdContourGroup>> RemoveAll();

    // A new owning list of clones of the non-empty groups, in order; none when a clone fails.
    std::unique_ptr<kdContourGroupList> Clone() const;
    // Each group by its contours' order indices, then the groups by their first contour's
    // (an empty group counts as -1).
    void SortByContourIndex();
    // The groups ordered by the toolpath-order optimiser from the start; true for fewer than two;
    // false, the order kept, when a group is empty or the optimiser fails.
    bool OrderForMachining(const kdSequencingOptions& options, const gePoint3& start);

private:
    std::vector<kdContourGroup*> m_groups;
    bool m_ownsGroups;
};

class kdContourGroupSorter : public kdContourTreeVisitor {
public:
    kdContourGroupSorter() = default;

    bool EnterNode(kdContourTreeNode* node, int depth) override;
    // Collects on leaving, and links a pocket ring to the ring around it when it is that ring's
    // last child: both start at their nearest points, and the inner is marked when the starts lie
    // within a stepover (or within 1.99 of one with their midpoint inside the outer ring).
    bool LeaveNode(kdContourTreeNode* node, int depth) override;

    const std::vector<kdContour*>& GetCollected() const { return m_collected; }
    void SetGroup(kdContourGroup* group) { m_group = group; }
    void SetStepover(double stepover) { m_stepover = stepover; }
    void SetCollectOnLeave(bool on) { m_collectOnLeave = on; }
    void SetConnect(bool on) { m_connect = on; }
    void SetCollect(bool on) { m_collect = on; }

    // Removes and deletes, from every contour, the run of hole link spans at its start or end.
    static void StripBridgeSpans(kdContourGroup& group, bool fromStart);
    // Orders and links the pocket rings of an owning group in place; false when the group does
    // not own its contours, a tree cannot be built or a walk stops.
    bool ConnectPasses(kdContourGroup* group, double tolerance, double stepover, bool reverse, utProgressBar* progress);
    // Inner contours before the ones around them, the children of every node ordered by the
    // optimiser from the start; true when the group was reordered.
    bool OrderByTree(kdContourGroup* group, double tolerance, const gePoint3& start, const kdSequencingOptions& options,
                     utProgressBar* progress);
    // Pocket order with chains of linked rings; true when the group was reordered.
    bool SortForPocket(kdContourGroup* group, bool collectDirectly, const kdSequencingOptions& options,
                       double tolerance, double stepover, utProgressBar* progress);

private:
    // One orientation's rings of ConnectPasses: linked and appended to the target.
    bool ConnectRings(std::unique_ptr<kdContourGroup> rings, kdContourGroup& target, double tolerance, double stepover,
                      bool reverseFirst, bool reverseAfter, utProgressBar* progress);

    kdContourGroup* m_group = nullptr;
    bool m_collectOnLeave = true;
    bool m_connect = true;
    double m_stepover = 0.0;
    std::vector<kdContour*> m_collected;
    bool m_collect = true;
};

// Refills the group in the given order, which must hold only its contours, each once; those left
// out are discarded (deleted when the group owns them). False, nothing changed, otherwise.
bool ReorderGroup(kdContourGroup& group, const std::vector<kdContour*>& order);
