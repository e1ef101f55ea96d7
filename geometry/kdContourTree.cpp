/*
 * Arranges the contours of a group in a tree by containment, then walks or reshapes that tree to
 * orient, group, merge or link them. Build sorts by area, hangs each contour below the smallest
 * one found to hold its test point, and can then nest crossing outlines and set directions by
 * level. Nodes sit in one vector, joined by raw pointers under a separate root, and point at the
 * group's contours. A failed build clears the nodes and the root, which the later operations check
 * before they start. Visitors receive the nodes through Visit, and the tree serves as its own
 * visitor to refill its group.
 */
#include "geometry/kdContourTree.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"

CALVORA_IMPLEMENT_DYNAMIC(kdContourTree, SerialObject)

namespace {

// Samplers with more points than this answer through an index of their edges.
constexpr int kIndexedSampler = 32;

// The boxes of the contours that may contain others, in a tree of boxes for finding those whose
// box strictly holds a point. Items are ranks in the area order, so a query can skip the
// smaller ones.
class BoxSearch {
public:
    struct Item {
        geBox2 box;
        int rank;
    };

    explicit BoxSearch(std::vector<Item> items) : m_items(std::move(items))
    {
        if (!m_items.empty())
            Split(0, static_cast<int>(m_items.size()));
    }

    // Ranks above the lowest whose box strictly holds the point, in no set order.
    void Find(const gePoint2& p, int lowest, std::vector<int>& ranks) const
    {
        // Cleared before the early return too, so a caller can reuse one vector without seeing the
        // ranks of an earlier query.
        ranks.clear();
        if (m_nodes.empty())
            return;
        // Taking one entry off and putting two on leaves at most one entry more than the depth.
        // Even 2^31 items, halved down to leaves of 8, need only about 28 levels.
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = m_nodes[stack[--top]];
            // The highest rank lets a whole subtree be dropped: with lowest at 12, a subtree whose
            // highest rank is 9 holds nothing of use.
            if (!node.box.isInside(p, 0.0) || node.highestRank <= lowest)
                continue;
            if (node.left < 0) {
                for (int i = node.begin; i < node.end; ++i) {
                    if (m_items[i].rank > lowest && m_items[i].box.isInside(p, 0.0))
                        ranks.push_back(m_items[i].rank);
                }
                continue;
            }
            stack[top++] = node.left;
            stack[top++] = node.right;
        }
    }

private:
    struct Node {
        geBox2 box;
        int highestRank;
        // A half-open range of m_items: begin belongs to it, end does not.
        int begin, end;
        // Indices into m_nodes. A left of -1 marks a leaf; the two are set together, so Find tests
        // left alone.
        int left = -1, right = -1;
    };
    static constexpr int kLeaf = 8;

    // Median splits along the wider spread of the box centres; the depth stays below 64 since
    // every split halves the range.
    int Split(int begin, int end)
    {
        const int index = static_cast<int>(m_nodes.size());
        m_nodes.push_back({});
        geBox2 box, centres;
        int highest = -1;
        for (int i = begin; i < end; ++i) {
            box.extend(m_items[i].box);
            centres.extend(gePoint2((m_items[i].box.min.x + m_items[i].box.max.x) * 0.5,
                                    (m_items[i].box.min.y + m_items[i].box.max.y) * 0.5));
            highest = std::max(highest, m_items[i].rank);
        }
        // The node is reached by index each time, since the recursive calls below push to m_nodes
        // and may move it, which would break a kept reference.
        m_nodes[index].box = box;
        m_nodes[index].highestRank = highest;
        m_nodes[index].begin = begin;
        m_nodes[index].end = end;
        if (end - begin <= kLeaf)
            return index;
        const bool alongX = centres.width() >= centres.height();
        // Splitting by count rather than by position keeps the halves even when centres coincide:
        // 20 items give 10 and 10, then four leaves of 5.
        const int middle = begin + (end - begin) / 2;
        // Only a partition is needed, not a full sort. The comparison uses min + max, twice the
        // centre, which orders the boxes in the same way.
        std::nth_element(m_items.begin() + begin, m_items.begin() + middle, m_items.begin() + end,
                         [alongX](const Item& a, const Item& b) {
                             return alongX ? a.box.min.x + a.box.max.x < b.box.min.x + b.box.max.x
                                           : a.box.min.y + a.box.max.y < b.box.min.y + b.box.max.y;
                         });
        // Each half reorders items only within its own range, so the begin and end already stored
        // for this node stay right.
        const int left = Split(begin, middle);
        const int right = Split(middle, end);
        m_nodes[index].left = left;
        m_nodes[index].right = right;
        return index;
    }

    std::vector<Item> m_items;
    std::vector<Node> m_nodes;
};

// The point an open contour is nested by: halfway along it.
gePoint2 RepresentativePoint(const kdContour& contour)
{
    const gePoint3& start = contour.StartPoint();
    // A closed contour is placed by its start point alone. One that merely overlaps another may
    // therefore land inside or outside it, depending on where it starts.
    if (contour.IsClosed())
        return gePoint2(start.x, start.y);
    kdContourCarriage carriage(0, 0.0);
    carriage.Move(&contour, contour.GetPolylineLength() * 0.5);
    const gePoint2 p = carriage.GetPoint(&contour);
    // The start point stands in when the carriage yields no point, so nesting still has something
    // to test.
    return p.isUnset() ? gePoint2(start.x, start.y) : p;
}

double LargerSide(const geBox2& box) { return std::max(box.width(), box.height()); }

} // namespace

// --- Sampler -----------------------------------------------------------------------------------

kdContourSampler::kdContourSampler(const kdContour* contour, double tolerance, double step)
    : m_tolerance(tolerance), m_squaredStep(step * step)
{
    if (!contour)
        return;
    // Written as a negated comparison so that NaN, like zero or a negative value, falls back to
    // the contour's own tolerance.
    if (!(m_tolerance > 0.0))
        m_tolerance = contour->GetTolerance();
    const bool subdivide = step > 0.0;
    const bool ok = contour->PolygonizeWith(
        [&](const gePoint3& p3, int, const kdSpan*, int) {
            const gePoint2 p(p3.x, p3.y);
            // Each span repeats the end of the one before; a repeat adds no edge.
            if (!m_points.empty() && m_points.back().x == p.x && m_points.back().y == p.y)
                return true;
            if (subdivide && !m_points.empty()) {
                const gePoint2 from = m_points.back();
                const double squared = (p - from).lengthSquared();
                if (squared > m_squaredStep) {
                    // A long edge gets n points between its ends. With step 1 and an edge of 3.5,
                    // n is 3 and the points lie at 1/4, 2/4 and 3/4, which makes four pieces of
                    // 0.875, each shorter than the step.
                    const int n = static_cast<int>(std::floor(std::sqrt(squared) / step));
                    for (int k = 1; k <= n; ++k) {
                        const double f = static_cast<double>(k) / (n + 1);
                        m_points.emplace_back(from.x + (p.x - from.x) * f, from.y + (p.y - from.y) * f);
                    }
                }
            }
            m_points.push_back(p);
            return true;
        },
        false, m_tolerance);
    // An outline cut short would give wrong answers about inside and outside, so the points
    // gathered before the failure are dropped.
    if (!ok)
        m_points.clear();
    for (const gePoint2& p : m_points)
        m_bounds.extend(p);
}

bool kdContourSampler::IsInside(const gePoint2& t) const
{
    // The box test settles most distant points cheaply, and with fewer than two points there is no
    // edge to count.
    if (!IsValid() || t.isUnset() || !m_bounds.isInside(t, 0.0) || m_points.size() < 2)
        return false;
    if (m_points.size() > static_cast<size_t>(kIndexedSampler)) {
        // The index is made on the first query and kept for later ones. This const method
        // therefore changes the sampler, and threads sharing one need a lock around it.
        if (!m_index) {
            try {
                m_index = std::make_unique<kdContourIndex>(m_points.front(), m_points, 1, m_bounds);
            } catch (const std::bad_alloc&) {
                // Running out of memory here costs speed only, because the edge loop below can
                // answer without an index.
                m_index.reset();
            }
        }
        if (m_index)
            return m_index->IsPointInside(t);
    }
    bool inside = false;
    // Counts the edges that a ray towards larger x crosses; an odd number means inside. No edge is
    // added from the last point to the first, so the outline has to end where it starts.
    for (size_t i = 1; i < m_points.size(); ++i) {
        const gePoint2& a = m_points[i - 1];
        const gePoint2& b = m_points[i];
        // One end must lie at or below t.y and the other strictly above. A corner passed at ray
        // height then counts once, and a level edge is skipped before the division by a.y - b.y
        // could be by zero. For t (1, 1) in the rectangle (0, 0) to (4, 2), the right edge is met
        // at x = 4 and counts, while the left at x = 0 does not.
        if (((t.y >= b.y && a.y > t.y) || (t.y >= a.y && t.y < b.y)) &&
            b.x + (a.x - b.x) * (t.y - b.y) / (a.y - b.y) > t.x)
            inside = !inside;
    }
    return inside;
}

// Compares only this sampler's points with the other outline, so swapping the two can change the
// answer. Callers pass a step to GetSampler so that long edges carry points of their own to test.
bool kdContourSampler::Crosses(const kdContourSampler& other) const
{
    // Two points or fewer enclose no area, so there are no two sides to lie on.
    if (m_points.size() <= 2 || other.m_points.size() <= 2)
        return false;
    const bool first = other.IsInside(m_points.front());
    for (size_t i = 1; i < m_points.size(); ++i) {
        if (other.IsInside(m_points[i]) != first)
            return true;
    }
    return false;
}

// --- Nodes and visitors ------------------------------------------------------------------------

int kdContourTreeNode::GetChildCount() const
{
    int count = 0;
    for (const kdContourTreeNode* child = m_firstChild; child; child = child->m_next)
        ++count;
    return count;
}

bool kdContourTreeNode::IsClosedContour() const { return m_contour && m_contour->IsClosed(); }

const kdContourSampler* kdContourTreeNode::GetSampler(double tolerance, double step)
{
    if (!m_contour)
        return nullptr;
    // The step is not compared. A caller that needs another step must drop the sampler first, or
    // it gets the old one back.
    if (m_sampler && std::fabs(m_sampler->GetTolerance() - tolerance) <= 0.001)
        return m_sampler.get();
    auto sampler = std::make_unique<kdContourSampler>(m_contour, tolerance, step);
    if (!sampler->IsValid())
        return nullptr;
    // Replaces the earlier sampler, so pointers handed out before for this node are no longer
    // valid. A new sampler that turns out invalid does not get this far and leaves the earlier one
    // in place.
    m_sampler = std::move(sampler);
    return m_sampler.get();
}

bool kdContourTreeVisitor::EnterNode(kdContourTreeNode*, int) { return true; }
bool kdContourTreeVisitor::LeaveNode(kdContourTreeNode*, int) { return true; }

// --- Building ------------------------------------------------------------------------------------

namespace {
kdContourTreeOptions ShortOptions(bool orient, bool orientSwitch)
{
    kdContourTreeOptions options;
    options.orient = orient;
    // Build orients only with orient set and doNotOrient clear, so through the short constructors
    // both arguments have to be true.
    options.doNotOrient = !orientSwitch;
    return options;
}
} // namespace

kdContourTree::kdContourTree(kdContourGroup* group, bool orient, bool orientSwitch, double tolerance,
                             utProgressBar* progress)
{
    Build(group, false, ShortOptions(orient, orientSwitch), tolerance, progress);
}

kdContourTree::kdContourTree(std::unique_ptr<kdContourGroup>&& group, bool orient, bool orientSwitch, double tolerance,
                             utProgressBar* progress)
{
    // Build records the group and its ownership before anything can fail, so the destructor
    // deletes the group even after a failed build.
    Build(group.release(), true, ShortOptions(orient, orientSwitch), tolerance, progress);
}

kdContourTree::kdContourTree(kdContourGroup* group, const kdContourTreeOptions& options, double tolerance,
                             utProgressBar* progress)
{
    Build(group, false, options, tolerance, progress);
}

kdContourTree::kdContourTree(std::unique_ptr<kdContourGroup>&& group, const kdContourTreeOptions& options,
                             double tolerance, utProgressBar* progress)
{
    Build(group.release(), true, options, tolerance, progress);
}

kdContourTree::~kdContourTree()
{
    // The nodes point at contours that deleting the group may destroy, so they go first.
    Clear();
    if (m_ownsGroup)
        delete m_group;
}

void kdContourTree::Clear()
{
    m_nodes.clear();
    m_root.reset();
}

void kdContourTree::Build(kdContourGroup* group, bool ownsGroup, const kdContourTreeOptions& options, double tolerance,
                          utProgressBar* progress)
{
    m_group = group;
    m_ownsGroup = ownsGroup && group;
    m_tolerance = tolerance;
    if (!group || group->IsEmpty()) {
        m_failed = true;
        return;
    }
    try {
        m_root = std::make_unique<kdContourTreeNode>();
        // Sized once, before any link is made. The links are raw pointers into this vector, so it
        // must not grow or shrink while the tree is in use.
        m_nodes.resize(group->GetCount());
        size_t i = 0;
        for (kdContour* contour : group->GetContourList())
            m_nodes[i++].m_contour = contour;
        m_failed = !Nest(options, progress);
    } catch (const std::bad_alloc&) {
        m_failed = true;
    }
    // The samplers served the build. Dropping them frees their memory and keeps
    // BoxCrossingOutlines from getting one made without its step.
    for (kdContourTreeNode& node : m_nodes)
        node.DropSampler();
    if (m_failed) {
        Clear();
        return;
    }
    // This reverses the group's own contours, so the change is visible to whoever else uses them.
    if (options.orient && !options.doNotOrient)
        Orient();
}

bool kdContourTree::Contains(kdContourTreeNode& node, const gePoint2& point)
{
    const kdContour& contour = *node.m_contour;
    // The contour's own polygon and index serve when the tolerances agree, and stay for later
    // queries; a sampler is made only for another tolerance.
    if (m_tolerance == contour.GetTolerance()) {
        // Without an index the contour is asked directly, which answers the same question.
        if (const kdContourIndex* index = contour.GetContainmentIndex())
            return index->IsPointInside(point);
        return contour.IsPointInside(point);
    }
    const kdContourSampler* sampler = node.GetSampler(m_tolerance, 0.0);
    // A contour that cannot be sampled counts as holding nothing, and the search moves on to the
    // next candidate.
    return sampler && sampler->IsInside(point);
}

bool kdContourTree::Nest(const kdContourTreeOptions& options, utProgressBar* progress)
{
    const int count = static_cast<int>(m_nodes.size());
    std::vector<double> areas(count);
    std::vector<uint8_t> closed(count);
    for (int i = 0; i < count; ++i) {
        closed[i] = m_nodes[i].m_contour->IsClosed();
        // Open contours take area 0, which puts them ahead of closed ones with a positive area.
        areas[i] = closed[i] ? m_nodes[i].m_contour->GetArea() : 0.0;
    }
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // A contour may become a child only of one with a higher rank, which rules out cycles. Two
    // identical contours at ranks 3 and 4 can thus nest one way only, 3 inside 4, and the stable
    // sort settles that by their order in the group.
    std::stable_sort(order.begin(), order.end(), [&areas](int a, int b) { return areas[a] < areas[b]; });

    std::vector<BoxSearch::Item> items;
    for (int rank = 0; rank < count; ++rank) {
        const int n = order[rank];
        // An open contour encloses nothing, so it is not offered as a parent.
        if (!closed[n])
            continue;
        const geBox2 box = m_nodes[n].m_contour->GetBounds();
        if (!box.isUnset())
            items.push_back({box, rank});
    }
    const BoxSearch search(std::move(items));

    std::vector<int> candidates;
    for (int rank = 0; rank < count; ++rank) {
        // A false answer from the progress bar abandons the nesting, and Build then clears the
        // tree and marks it failed.
        if (progress && !progress->StepProgress())
            return false;
        kdContourTreeNode& node = m_nodes[order[rank]];
        kdContourTreeNode* parent = nullptr;
        // Unless the option is set, an open contour goes straight below the root without a search.
        if (closed[order[rank]] || options.nestOpenContours) {
            const gePoint2 point = RepresentativePoint(*node.m_contour);
            search.Find(point, rank, candidates);
            // Ascending rank is ascending area, so the first hit is the closest contour around the
            // point. Inside both an area of 100 and one of 400, the point goes to the one of 100.
            std::sort(candidates.begin(), candidates.end());
            for (int later : candidates) {
                kdContourTreeNode& other = m_nodes[order[later]];
                if (Contains(other, point)) {
                    parent = &other;
                    break;
                }
            }
        }
        AppendChild(parent ? parent : m_root.get(), &node);
    }
    if (options.nestCrossingOuterContours)
        NestCrossingOutlines();
    return true;
}

void kdContourTree::NestCrossingOutlines()
{
    // Collected up front, because moving a node rewrites the sibling links that a direct walk
    // would be following.
    std::vector<kdContourTreeNode*> outer;
    for (kdContourTreeNode* n = m_root->m_firstChild; n; n = n->m_next)
        outer.push_back(n);
    if (outer.size() < 2)
        return;
    std::stable_sort(outer.begin(), outer.end(), [](const kdContourTreeNode* a, const kdContourTreeNode* b) {
        const double areaA = a->m_contour->IsClosed() ? a->m_contour->GetArea() : 0.0;
        const double areaB = b->m_contour->IsClosed() ? b->m_contour->GetArea() : 0.0;
        return areaA < areaB;
    });
    // Nesting may have left samplers made without a step, and GetSampler would return those.
    for (kdContourTreeNode* n : outer)
        n->DropSampler();
    auto sampler = [this](kdContourTreeNode* n) {
        // The step is a twentieth of the longer side: a box of 200 by 80 is sampled at least every
        // 10 units.
        return n->GetSampler(m_tolerance, 0.05 * LargerSide(n->m_contour->GetBounds()));
    };
    for (size_t t = 0; t < outer.size(); ++t) {
        kdContourTreeNode* inner = outer[t];
        if (!inner->IsClosedContour())
            continue;
        const kdContourSampler* own = sampler(inner);
        if (!own)
            continue;
        // Only contours later in the area order are tried, so a contour cannot end up below one of
        // its own descendants.
        for (size_t d = t + 1; d < outer.size(); ++d) {
            kdContourTreeNode* around = outer[d];
            if (!around->IsClosedContour())
                continue;
            const kdContourSampler* other = sampler(around);
            if (other && own->Crosses(*other)) {
                if (inner->m_parent == m_root.get()) {
                    // Unlink must come before AppendChild, which overwrites the sibling link. The
                    // links below inner are untouched, so its whole subtree moves along.
                    Unlink(inner);
                    AppendChild(around, inner);
                }
                // The first crossing decides; further outlines that cross inner are not
                // considered.
                break;
            }
        }
    }
}

void kdContourTree::Orient()
{
    // Siblings share a level; each level down flips it. Level 0 (outermost) is anticlockwise.
    std::vector<std::pair<kdContourTreeNode*, int>> stack;
    if (m_root && m_root->m_firstChild)
        stack.emplace_back(m_root->m_firstChild, 0);
    while (!stack.empty()) {
        // The pair is copied out before the pop, since the loop pushes to the same stack.
        auto [first, level] = stack.back();
        stack.pop_back();
        for (kdContourTreeNode* n = first; n; n = n->m_next) {
            if (kdContour* contour = n->m_contour) {
                // Reverses on a mismatch in either direction: an even level that is clockwise, or
                // an odd level that is not. A clockwise contour at level 0 gives true == true and
                // is turned; at level 1 it gives false == true and stays.
                if ((level % 2 == 0) == contour->IsClockwise())
                    contour->Reverse();
            }
            if (n->m_firstChild)
                stack.emplace_back(n->m_firstChild, level + 1);
        }
    }
}

// --- Links -------------------------------------------------------------------------------------

void kdContourTree::AppendChild(kdContourTreeNode* parent, kdContourTreeNode* child)
{
    // The child must already be out of its former chain, because its old parent and neighbours are
    // not updated here. Its own children stay with it.
    child->m_parent = parent;
    child->m_next = nullptr;
    if (parent->m_lastChild)
        parent->m_lastChild->m_next = child;
    else
        parent->m_firstChild = child;
    parent->m_lastChild = child;
}

void kdContourTree::Unlink(kdContourTreeNode* child)
{
    kdContourTreeNode* parent = child->m_parent;
    if (!parent)
        return;
    // Siblings link forwards only, so the one before is carried along to close the gap.
    kdContourTreeNode* previous = nullptr;
    for (kdContourTreeNode* n = parent->m_firstChild; n; previous = n, n = n->m_next) {
        if (n != child)
            continue;
        (previous ? previous->m_next : parent->m_firstChild) = n->m_next;
        // When the only child goes, previous is null and the parent ends up with no last child, in
        // step with its first.
        if (parent->m_lastChild == n)
            parent->m_lastChild = previous;
        break;
    }
    child->m_parent = nullptr;
    child->m_next = nullptr;
}

void kdContourTree::Relink(kdContourTreeNode* parent, const std::vector<kdContourTreeNode*>& children)
{
    // Sets a new order by rebuilding the chain. The list has to name all the children: one left
    // out would still point to its parent but could no longer be reached from it.
    parent->m_firstChild = parent->m_lastChild = nullptr;
    for (kdContourTreeNode* child : children)
        AppendChild(parent, child);
}

// --- Walks -------------------------------------------------------------------------------------

int kdContourTree::GetTopLevelCount() const
{
    const kdContourTreeNode* root = GetRoot();
    return root ? root->GetChildCount() : 0;
}

bool kdContourTree::Visit(kdContourTreeVisitor& visitor, bool childrenFirst)
{
    // A false from this or any later callback ends the walk at once, and EndVisit is then not
    // called.
    if (!visitor.BeginVisit())
        return false;
    if (kdContourTreeNode* root = GetRoot()) {
        if (childrenFirst) {
            // Each entry: a node, its depth, and whether its children have been walked.
            struct Step {
                kdContourTreeNode* node;
                int depth;
                bool entered;
            };
            // The root is visited too, at depth 0 and without a contour, so the outermost contours
            // arrive at depth 1.
            std::vector<Step> stack{{root, 0, false}};
            while (!stack.empty()) {
                Step& step = stack.back();
                if (!step.entered) {
                    step.entered = true;
                    if (!visitor.EnterNode(step.node, step.depth))
                        return false;
                    // Children in list order: pushed last first.
                    const int depth = step.depth + 1;
                    std::vector<kdContourTreeNode*> children;
                    for (kdContourTreeNode* c = step.node->m_firstChild; c; c = c->m_next)
                        children.push_back(c);
                    // Pushing may move the stack's storage and leave the step reference dangling,
                    // which is why the depth and the children were taken from it beforehand.
                    for (auto it = children.rbegin(); it != children.rend(); ++it)
                        stack.push_back({*it, depth, false});
                    continue;
                }
                // Copied before the pop destroys the entry.
                const Step done = step;
                stack.pop_back();
                if (!visitor.LeaveNode(done.node, done.depth))
                    return false;
            }
        } else {
            // A chain of siblings is entered and left in order; then the children of its last
            // member are walked first, of its first member last.
            std::vector<std::pair<kdContourTreeNode*, int>> stack{{root, 0}};
            while (!stack.empty()) {
                auto [first, depth] = stack.back();
                stack.pop_back();
                // With A and B below the root, a1 and a2 in A and b1 in B, the order is root, A,
                // B, b1, a1, a2. The next link is read after the callbacks, so a visitor must not
                // relink nodes during this walk.
                for (kdContourTreeNode* n = first; n; n = n->m_next) {
                    if (!visitor.EnterNode(n, depth) || !visitor.LeaveNode(n, depth))
                        return false;
                    if (n->m_firstChild)
                        stack.emplace_back(n->m_firstChild, depth + 1);
                }
            }
        }
    }
    return visitor.EndVisit();
}

// The tree visits itself to hand contours back to its group. Requiring an owned and empty group
// keeps contours from being added a second time.
bool kdContourTree::BeginVisit() { return m_ownsGroup && m_group && m_group->IsEmpty(); }

bool kdContourTree::LeaveNode(kdContourTreeNode* node, int)
{
    // The group takes ownership here. ConnectLeaves runs this walk children first, so inner
    // contours enter the group ahead of those around them.
    if (node->m_contour)
        m_group->AddContour(std::unique_ptr<kdContour>(node->m_contour));
    return true;
}

void kdContourTree::SortByHeight()
{
    kdContourTreeNode* root = GetRoot();
    if (!root)
        return;
    // Nodes in pre-order; walked backwards, every child comes before its parent.
    std::vector<kdContourTreeNode*> nodes{root};
    // The list grows while it is read, so it is walked by index; an iterator would break when the
    // storage moves.
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (kdContourTreeNode* c = nodes[i]->m_firstChild; c; c = c->m_next)
            nodes.push_back(c);
    }
    std::vector<kdContourTreeNode*> children;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        kdContourTreeNode* n = *it;
        children.clear();
        int height = 0;
        for (kdContourTreeNode* c = n->m_firstChild; c; c = c->m_next) {
            children.push_back(c);
            height = std::max(height, c->m_height + 1);
        }
        // A leaf has height 0 and any other node one more than its tallest child.
        n->m_height = height;
        if (children.size() > 1) {
            // Tallest subtree first, ties in their former order: heights 0, 2, 1 become 2, 1, 0.
            std::stable_sort(
                children.begin(), children.end(),
                [](const kdContourTreeNode* a, const kdContourTreeNode* b) { return a->m_height > b->m_height; });
            Relink(n, children);
        }
    }
}

// Makes one group per contour at an even level, holding it and its direct children. For A around B
// around C the result is {C} and then {A, B}: C, at level 2, starts a group of its own, and B
// appears only as a child of A.
std::unique_ptr<kdContourGroupList> kdContourTree::CreateGroupList() const
{
    const kdContourTreeNode* root = GetRoot();
    if (!root || !root->m_firstChild)
        return nullptr;
    auto list = std::make_unique<kdContourGroupList>(true);
    // Post-order: a node is taken once its children have been.
    struct Step {
        const kdContourTreeNode* node;
        int level;
        bool expanded;
    };
    std::vector<Step> stack;
    std::vector<const kdContourTreeNode*> children;
    auto pushChildren = [&stack, &children](const kdContourTreeNode* n, int level) {
        children.clear();
        for (const kdContourTreeNode* c = n->m_firstChild; c; c = c->m_next)
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, level, false});
    };
    pushChildren(root, 0);
    while (!stack.empty()) {
        Step& step = stack.back();
        if (!step.expanded) {
            step.expanded = true;
            // A copy, because pushChildren adds to the stack and may invalidate the reference.
            const Step copy = step;
            pushChildren(copy.node, copy.level + 1);
            continue;
        }
        const Step done = step;
        stack.pop_back();
        // Odd levels were or will be added through their parent, so they start no group.
        if (done.level % 2 != 0)
            continue;
        // This group lends its contours, so the list is usable only as long as the tree's group
        // keeps them.
        auto group = std::make_unique<kdContourGroup>(false);
        group->AddContour(done.node->m_contour);
        for (const kdContourTreeNode* c = done.node->m_firstChild; c; c = c->m_next)
            group->AddContour(c->m_contour);
        if (!group->IsEmpty())
            list->AddGroup(std::move(group));
    }
    if (list->IsEmpty())
        return nullptr;
    return list;
}

std::unique_ptr<kdContourGroup> kdContourTree::CreateTopLevelGroup() const
{
    const kdContourTreeNode* root = GetRoot();
    if (!root || !root->m_firstChild)
        return nullptr;
    // This group owns its contours, and they are clones, so it can outlive the tree.
    auto group = std::make_unique<kdContourGroup>(true);
    for (const kdContourTreeNode* n = root->m_firstChild; n; n = n->m_next) {
        if (!n->m_contour)
            continue;
        std::unique_ptr<kdContour> clone = n->m_contour->Clone();
        // A failed clone gives up the whole result, so a caller does not mistake a partial group
        // for a complete one.
        if (!clone)
            return nullptr;
        group->AddContour(std::move(clone));
    }
    return group;
}

bool kdContourTree::KeepTopLevelOnly()
{
    kdContourTreeNode* root = GetRoot();
    if (!root || !root->m_firstChild)
        return false;
    // Gathered first, since the group is searched by contour pointer further down, when the lower
    // nodes have let go of theirs.
    std::unordered_set<const kdContour*> outermost;
    for (kdContourTreeNode* n = root->m_firstChild; n; n = n->m_next) {
        if (n->m_contour)
            outermost.insert(n->m_contour);
    }
    // The nodes below the outermost lose their contours before the group lets go of them.
    for (kdContourTreeNode& node : m_nodes) {
        // Lower nodes are blanked rather than erased, because erasing would move the others and
        // break the links into m_nodes.
        if (node.m_parent != root) {
            node.m_contour = nullptr;
            node.m_parent = node.m_next = node.m_firstChild = node.m_lastChild = nullptr;
            node.DropSampler();
        }
    }
    // The former children are blank now, so the outermost nodes must stop pointing at them.
    for (kdContourTreeNode* n = root->m_firstChild; n; n = n->m_next)
        n->m_firstChild = n->m_lastChild = nullptr;
    // A group that lends its contours only unlinks them: their owner deletes them.
    for (auto p = m_group->HeadPosition(); p != m_group->NoPosition();) {
        // RemoveAt returns the position to go on from, so the loop steps forward itself only when
        // a contour stays.
        if (outermost.count(*p))
            ++p;
        else
            p = m_group->RemoveAt(p);
    }
    return true;
}

bool kdContourTree::BoxCrossingOutlines()
{
    kdContourTreeNode* root = GetRoot();
    if (!root || !root->m_firstChild)
        return false;
    auto sampler = [this](kdContourTreeNode* n) {
        return n->GetSampler(m_tolerance, 0.05 * LargerSide(n->m_contour->GetBounds()));
    };
    for (kdContourTreeNode* n = root->m_firstChild; n; n = n->m_next) {
        if (!n->m_firstChild || !n->m_contour)
            continue;
        const kdContourSampler* outer = sampler(n);
        // Starts as the outline's own box and grows only by children that cross it. An outline of
        // 0 to 10 both ways with a crossing child from x = 8 to 12 and y = 2 to 5 becomes 0 to 12
        // by 0 to 10.
        geBox2 box = n->m_contour->GetBounds();
        bool crossed = false;
        for (kdContourTreeNode* c = n->m_firstChild; c; c = c->m_next) {
            if (!c->m_contour)
                continue;
            const kdContourSampler* child = sampler(c);
            if (outer && child && child->Crosses(*outer)) {
                crossed = true;
                box.extend(c->m_contour->GetBounds());
            }
            c->DropSampler();
        }
        // The outline may be replaced below, and a kept sampler would go on describing the old
        // shape.
        n->DropSampler();
        if (!crossed || box.isUnset())
            continue;
        kdContour& contour = *n->m_contour;
        // The contour object is refilled rather than replaced, so the node and the group keep
        // valid pointers. The corners run anticlockwise and return to the first one; the tree's
        // links do not change.
        contour.RemoveAllSpans();
        contour.MoveToXY(box.min.x, box.min.y);
        contour.LineToXY(box.max.x, box.min.y);
        contour.LineToXY(box.max.x, box.max.y);
        contour.LineToXY(box.min.x, box.max.y);
        contour.LineToXY(box.min.x, box.min.y);
        contour.InvalidateCaches();
    }
    return true;
}

bool kdContourTree::ConnectLeaves(double distance, bool searchAll)
{
    kdContourTreeNode* root = GetRoot();
    // Linking consumes holes and hands contours from one owner to another, which is not possible
    // with a group that is only lent.
    if (!m_ownsGroup || !root)
        return false;
    // The group lets go of its contours while holes are linked; each goes back through the walk
    // below, and a contour that no node holds goes back after them.
    std::vector<std::unique_ptr<kdContour>> taken = m_group->RemoveAll();
    std::unordered_set<const kdContour*> inTree;
    for (const kdContourTreeNode& node : m_nodes) {
        if (node.m_contour)
            inTree.insert(node.m_contour);
    }
    std::vector<std::unique_ptr<kdContour>> strays;
    for (std::unique_ptr<kdContour>& contour : taken) {
        // A released contour has no owner but its node until the walk at the end returns it to the
        // group, so that walk must not be skipped.
        if (inTree.count(contour.get()))
            contour.release();
        else
            strays.push_back(std::move(contour));
    }

    // Post-order below every outermost node: children first, so chains collapse upwards.
    std::vector<kdContourTreeNode*> nodes;
    for (kdContourTreeNode* n = root->m_firstChild; n; n = n->m_next)
        nodes.push_back(n);
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (kdContourTreeNode* c = nodes[i]->m_firstChild; c; c = c->m_next)
            nodes.push_back(c);
    }
    // Deepest nodes come first, so a node whose children have all been linked is a leaf by the
    // time its turn comes and can be linked into its own parent.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        kdContourTreeNode* leaf = *it;
        kdContourTreeNode* parent = leaf->m_parent;
        // Outermost contours have the root as parent and stay as they are; so does a node that
        // still has children.
        if (leaf->m_firstChild || !leaf->m_contour || !parent || parent == root || !parent->m_contour)
            continue;
        // A leaf is linked only when it runs in the same direction as its parent.
        if (leaf->m_contour->IsAntiClockwise() != parent->m_contour->IsAntiClockwise())
            continue;
        std::unique_ptr<kdContour> hole(leaf->m_contour);
        if (parent->m_contour->LinkHole(std::move(hole), distance, searchAll)) {
            // The hole has passed to the parent's contour, so the node must forget it, or the walk
            // below would give the group a contour it does not own.
            leaf->m_contour = nullptr;
            leaf->DropSampler();
            Unlink(leaf);
        } else {
            hole.release(); // refused: still the leaf's
        }
    }
    // The group is refilled in post-order, so its contours may stand in another order than before.
    const bool refilled = Visit(*this, true);
    for (std::unique_ptr<kdContour>& contour : strays)
        m_group->AddContour(std::move(contour));
    return refilled;
}

// Splits the tree into chains of marked contours, each chain ending at the contour it started
// from. With B marked inside A and C marked inside B, A opens a group, B and then C go in at its
// head, and the group reads C, B, A. An unmarked contour closes the group before it and starts
// another.
bool kdContourTree::CollectChainGroups(kdContourGroupList& list)
{
    kdContourTreeNode* root = GetRoot();
    if (!root)
        return false;
    // The chain groups lend the contours of the tree's group.
    std::unique_ptr<kdContourGroup> current;
    auto close = [&list, &current] {
        if (current && !current->IsEmpty())
            list.AddGroup(std::move(current));
        // Leaves current null in both cases, so the next contour starts a fresh group.
        current.reset();
    };
    std::vector<kdContourTreeNode*> stack{root};
    std::vector<kdContourTreeNode*> children;
    while (!stack.empty()) {
        kdContourTreeNode* n = stack.back();
        stack.pop_back();
        if (kdContour* contour = n->m_contour) {
            if (!current) {
                current = std::make_unique<kdContourGroup>(false);
                current->AddContour(contour);
            } else if (contour->GetMark()) {
                current->AddContourAtHead(contour);
            } else {
                close();
                current = std::make_unique<kdContourGroup>(false);
                current->AddContour(contour);
            }
        }
        children.clear();
        for (kdContourTreeNode* c = n->m_firstChild; c; c = c->m_next)
            children.push_back(c);
        auto marked = [](const kdContourTreeNode* c) { return c->m_contour && c->m_contour->GetMark(); };
        if (!children.empty() && !marked(children.front())) {
            // The first child is known to be unmarked, so the search starts at the second.
            auto found = std::find_if(children.begin() + 1, children.end(), marked);
            if (found != children.end()) {
                kdContourTreeNode* chosen = *found;
                children.erase(found);
                children.insert(children.begin(), chosen);
                for (size_t i = 1; i < children.size(); ++i) {
                    if (marked(children[i])) {
                        // Only one child can carry the chain on, so the other marked ones lose the
                        // mark and the flag. This alters the contours themselves, not just the
                        // tree.
                        children[i]->m_contour->SetMark(0);
                        children[i]->m_contour->SetContinuesIntoNext(false);
                    }
                }
                // Stores the new order in the tree, so later walks also meet the chosen child
                // first.
                Relink(n, children);
            }
        }
        // With no marked child in front the chain ends here; otherwise the group stays open, and
        // the child popped next joins it.
        if (children.empty() || !marked(children.front()))
            close();
        // The first child next, then its subtree, then the later siblings.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    close();
    return true;
}

std::unique_ptr<kdContourGroup> kdContourTree::DetachGroup()
{
    // A lent group is not the tree's to give away, so the caller gets nothing and the tree stays
    // usable.
    if (!m_ownsGroup)
        return nullptr;
    // The caller may delete the contours from now on, so the nodes that point at them go first.
    // Afterwards the tree has neither root nor group.
    Clear();
    m_ownsGroup = false;
    std::unique_ptr<kdContourGroup> group(m_group);
    m_group = nullptr;
    return group;
}

// --- Linker ------------------------------------------------------------------------------------

void kdContourTreeLinker::TakeIdentity(kdContour& q, const kdContour& source)
{
    q.SetGuid(source.GetGuid());
    q.SetOrderIndex(source.GetOrderIndex());
    if (m_copyStart) {
        // Only x and y of the source's start matter; q keeps its shape and moves its start to the
        // place nearest to that point.
        const gePoint3& s = source.StartPoint();
        q.SetStartNearest(gePoint2(s.x, s.y));
    }
}

bool kdContourTreeLinker::EnterNode(kdContourTreeNode* node, int depth)
{
    kdContour* q = node ? node->GetContour() : nullptr;
    // Depth 0 is the root, and contours with another id serve as sources, so neither is linked
    // itself. The method returns true throughout: a missing source is recorded in m_failed and the
    // walk goes on.
    if (depth == 0 || !q || q->GetId() != m_id)
        return true;
    auto otherId = [this](const kdContourTreeNode* n) { return n->GetContour() && n->GetContour()->GetId() != m_id; };
    auto firstOther = [&otherId](const kdContourTreeNode* parent) -> kdContour* {
        for (const kdContourTreeNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
            if (otherId(c))
                return c->GetContour();
        }
        return nullptr;
    };
    // A contour running this way finds its sources among its children. It takes its identity from
    // the first child with another id but records the GUIDs of all such children.
    if (q->IsAntiClockwise() == m_outward) {
        kdContour* source = firstOther(node);
        if (!source) {
            m_failed = true;
            return true;
        }
        TakeIdentity(*q, *source);
        for (const kdContourTreeNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
            if (otherId(c))
                q->AddLinkedId(c->GetContour()->GetGuid());
        }
        ++m_linked;
        return true;
    }
    // Running the other way, it looks to its parent. If the parent also carries m_id, the first
    // sibling with another id is used instead.
    const kdContourTreeNode* parent = node->GetParent();
    kdContour* source = nullptr;
    if (parent && parent->GetContour()) {
        if (otherId(parent))
            source = parent->GetContour();
        else
            source = firstOther(parent);
    }
    if (!source) {
        m_failed = true;
        return true;
    }
    TakeIdentity(*q, *source);
    q->AddLinkedId(source->GetGuid());
    // Counts the contours that found a source, not the GUIDs added to them.
    ++m_linked;
    return true;
}
