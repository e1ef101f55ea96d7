#pragma once
// The nesting tree of a contour group: every contour hangs under the smallest closed contour that
// contains it, so outer boundaries, their holes, islands inside the holes and so on form the
// levels of one tree. The tree can give the contours the orientation of their level (outer
// boundaries anticlockwise, holes clockwise, islands anticlockwise again), split a drawing into
// groups of one boundary with its holes, and is walked by visitors that collect, link or order
// contours.
//
// Containment is asked of the contour's own containment index when the tree's tolerance is the
// contour's, and of a sampled polygon (kdContourSampler) otherwise; candidates come from a box
// search, so a build costs about O(n log n) tests for drawings of many small shapes.
//
// The nodes point at the group's contours without owning them. A tree made over a group it owns
// deletes the group with it unless the group is detached first.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdContourIndex.h"
#include "platform/Archive.h"

class kdContour;
class kdContourGroup;
class kdContourGroupList;
class kdSequencingOptions;
class utProgressBar;

// A polygon sampled from a contour, with an even-odd point test.
class kdContourSampler {
public:
    // The contour polygonised at the tolerance (<= 0: the contour's own); with a step > 0, points
    // are put in along every edge longer than the step. Not valid when nothing polygonised.
    kdContourSampler(const kdContour* contour, double tolerance, double step);

    bool IsValid() const { return !m_points.empty(); }
    // False for an unset point, a point not strictly inside the points' bounds or fewer than two
    // points; else the crossing parity over the edges between consecutive points (no closing edge).
    bool IsInside(const gePoint2& point) const;
    // Whether this sampler's points are neither all inside nor all outside the other; false unless
    // both hold more than two points.
    bool Crosses(const kdContourSampler& other) const;

    double GetTolerance() const { return m_tolerance; }
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    const std::vector<gePoint2>& GetPoints() const { return m_points; }
    const geBox2& GetBounds() const { return m_bounds; }

private:
    double m_tolerance;
    double m_squaredStep;
    std::vector<gePoint2> m_points;
    geBox2 m_bounds;
    // Built on the first test of a sampler with many points; not shared between threads.
    mutable std::unique_ptr<kdContourIndex> m_index;
};

class kdContourTreeNode {
public:
    kdContour* GetContour() const { return m_contour; }
    kdContourTreeNode* GetParent() const { return m_parent; }
    kdContourTreeNode* GetNextSibling() const { return m_next; }
    kdContourTreeNode* GetFirstChild() const { return m_firstChild; }
    int GetChildCount() const;
    // -1 until SortByHeight: a leaf 0, otherwise one more than its highest child.
    int GetHeight() const { return m_height; }
    // Left to the tree's users.
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    // The contour is there and its ends meet within its tolerance.
    bool IsClosedContour() const;

    // The cached sampler when its tolerance lies within 0.001 of the one asked for (its step is
    // not compared); else a new one, kept when valid. None when the node has no contour or the
    // sampler is not valid.
    const kdContourSampler* GetSampler(double tolerance, double step);
    void DropSampler() { m_sampler.reset(); }

private:
    friend class kdContourTree;

    kdContour* m_contour = nullptr;
    std::unique_ptr<kdContourSampler> m_sampler;
    kdContourTreeNode* m_parent = nullptr;
    kdContourTreeNode* m_next = nullptr;
    kdContourTreeNode* m_firstChild = nullptr;
    kdContourTreeNode* m_lastChild = nullptr; // for appending in constant time
    int m_height = -1;
    uint8_t m_flags = 0;
};

// A walk over the tree; false from any call stops it. Depth 0 is the root (no contour), 1 the
// outermost contours.
class kdContourTreeVisitor {
public:
    virtual ~kdContourTreeVisitor() = default;
    virtual bool BeginVisit() { return true; }
    virtual bool EnterNode(kdContourTreeNode* node, int depth);
    virtual bool LeaveNode(kdContourTreeNode* node, int depth);
    virtual bool EndVisit() { return true; }
};

struct kdContourTreeOptions {
    bool orient = false;                    // give contours the orientation of their level
    bool doNotOrient = false;               // overrides orient
    bool nestOpenContours = false;          // open contours also look for a containing contour
    bool nestCrossingOuterContours = false; // outer contours that cross a larger one hang under it
};

class kdContourTree : public SerialObject, public kdContourTreeVisitor {
    CALVORA_DECLARE_DYNAMIC(kdContourTree)

public:
    // Build at once; a failure (no group or an empty one, a cancel through the progress, no
    // memory) is kept in HasFailed and leaves an empty tree. The short forms orient when both
    // switches are set. A tree given the group owns it; one given a pointer does not.
    kdContourTree(kdContourGroup* group, bool orient, bool orientSwitch, double tolerance, utProgressBar* progress);
    kdContourTree(std::unique_ptr<kdContourGroup>&& group, bool orient, bool orientSwitch, double tolerance,
                  utProgressBar* progress);
    kdContourTree(kdContourGroup* group, const kdContourTreeOptions& options, double tolerance,
                  utProgressBar* progress);
    kdContourTree(std::unique_ptr<kdContourGroup>&& group, const kdContourTreeOptions& options, double tolerance,
                  utProgressBar* progress);
    ~kdContourTree() override;
    kdContourTree(const kdContourTree&) = delete;
    kdContourTree& operator=(const kdContourTree&) = delete;

    bool HasFailed() const { return m_failed; }
    kdContourGroup* GetGroup() const { return m_group; }
    bool OwnsGroup() const { return m_ownsGroup; }
    double GetTolerance() const { return m_tolerance; }
    kdContourTreeNode* GetRoot() const { return m_nodes.empty() ? nullptr : m_root.get(); }
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    // The outermost contours (children of the root).
    int GetTopLevelCount() const;

    // BeginVisit, the walk from the root at depth 0, EndVisit; false as soon as a call is.
    // Children first: every node is entered, its children walked, then it is left. Otherwise
    // every node is entered and left at once, siblings in order, and a node's children come after
    // the subtrees of all its later siblings.
    bool Visit(kdContourTreeVisitor& visitor, bool childrenFirst);

    // Heights of every node, then every child list by height, the highest first.
    void SortByHeight();
    // A new owning list of non-owning groups: per outer boundary and per island, the contour and
    // its direct children, children before their parents; none when no group results.
    std::unique_ptr<kdContourGroupList> CreateGroupList() const;
    // A new owning group of clones of the outermost contours in tree order; none when there are
    // none (or a clone fails).
    std::unique_ptr<kdContourGroup> CreateTopLevelGroup() const;
    // Discards from the group every contour that is not outermost (deleted only when the group
    // owns its contours) and cuts the outermost nodes' children off; false when there is no
    // outermost contour.
    bool KeepTopLevelOnly();
    // An outermost contour that a child crosses becomes the rectangle of its bounds and the
    // crossing children's; false when there is no outermost contour.
    bool BoxCrossingOutlines();
    // Leaves of the same orientation as their parent are linked into it as holes (bridges of hole
    // link spans, the search ending at the first pair nearer than the distance), children before
    // parents, and the group is refilled in walk order; false when the tree does not own its
    // group, has no root, or the refill stops.
    bool ConnectLeaves(double distance, bool searchAll);
    // Chains of marked rings as groups (each the innermost first, lending its contours) appended
    // to the list; see the source.
    bool CollectChainGroups(kdContourGroupList& list);
    // The children of every node ordered by the toolpath-order optimiser from the start; false
    // only when a record cannot be made.
    bool OrderChildrenForMachining(const kdSequencingOptions& options, const gePoint3& start);
    // The owned group, the nodes destroyed; none when the tree does not own its group.
    std::unique_ptr<kdContourGroup> DetachGroup();

    // The tree as its own visitor refills an owning group that is empty, in walk order.
    bool BeginVisit() override;
    bool LeaveNode(kdContourTreeNode* node, int depth) override;

private:
    void Build(kdContourGroup* group, bool ownsGroup, const kdContourTreeOptions& options, double tolerance,
               utProgressBar* progress);
    bool Nest(const kdContourTreeOptions& options, utProgressBar* progress);
    void NestCrossingOutlines();
    void Orient();
    // Whether the node's closed contour holds the point at the tree's tolerance.
    bool Contains(kdContourTreeNode& node, const gePoint2& point);
    void Clear();
    static void AppendChild(kdContourTreeNode* parent, kdContourTreeNode* child);
    static void Unlink(kdContourTreeNode* child);
    static void Relink(kdContourTreeNode* parent, const std::vector<kdContourTreeNode*>& children);

    kdContourGroup* m_group = nullptr;
    bool m_ownsGroup = false;
    double m_tolerance = 0.0;
    bool m_failed = false;
    std::unique_ptr<kdContourTreeNode> m_root;
    std::vector<kdContourTreeNode> m_nodes;
};

// Gives the contours of one id (offsets) the identity of the source contours they came from, the
// nearest neighbours of another id in the tree. Walked without children-first.
class kdContourTreeLinker : public kdContourTreeVisitor {
public:
    kdContourTreeLinker(bool outward, int32_t id, bool copyStart) : m_id(id), m_outward(outward), m_copyStart(copyStart)
    {
    }
    bool EnterNode(kdContourTreeNode* node, int depth) override;
    bool HasFailed() const { return m_failed; }
    int GetLinkedCount() const { return m_linked; }

private:
    // Q takes the source's GUID and order index (and start, when asked).
    void TakeIdentity(kdContour& q, const kdContour& source);

    int32_t m_id;
    bool m_outward;
    int m_linked = 0;
    bool m_copyStart;
    bool m_failed = false;
};
