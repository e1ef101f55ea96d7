/*
 * Holds an ordered list of owned child nodes and renders it, nested groups included, into a height
 * grid with colours and per-cell owners. List order matters, because evaluation folds the children
 * head to tail, each one receiving the height left by those before it. A group inside another
 * starts its fold empty, then scales the total and combines it with the incoming height, while the
 * root writes its total straight out. RenderRows checks and clamps the request, then shares the
 * rows among threads. It relies on world bounds already being up to date, so ComputeWorldBounds
 * has to follow a change in the children before a render.
 */
#include "components/cmGroupNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelTree.h"
#include "components/cmRootRowPlan.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "foundation/services/AppProgress.h"

CALVORA_IMPLEMENT_SERIAL(cmGroupNode, cmObjectNode, 1)

namespace {

// Marks a cell that nothing has filled. It is tested by exact equality, so arithmetic must not be
// done on it before the test.
constexpr float NoHeight = utFloatGrid::NoValue;

} // namespace

cmGroupNode::cmGroupNode() : cmObjectNode(cmCombineMode::Add, {}) {}

cmGroupNode::cmGroupNode(std::string_view name) : cmObjectNode(cmCombineMode::Add, name) {}

cmGroupNode::~cmGroupNode() { DeleteAllChildren(); }

// -- The child list.

bool cmGroupNode::Accepts(const cmObjectNode* node) const { return node && !node->GetParent() && !node->IsInvalid(); }

// Searches direct children only and gives end() when the id is absent; callers must test for that
// before using the iterator.
std::vector<std::unique_ptr<cmObjectNode>>::const_iterator cmGroupNode::Find(const GUID& id) const
{
    return std::find_if(m_children.begin(), m_children.end(), [&](const auto& child) { return child->GetId() == id; });
}

// Ownership moves only on success. A refused node stays with the caller, since the pointer is
// moved from only after Accepts has passed.
bool cmGroupNode::AddChild(std::unique_ptr<cmObjectNode>&& node, bool atTail)
{
    if (!Accepts(node.get()))
        return false;
    node->SetParent(this);
    m_children.insert(atTail ? m_children.end() : m_children.begin(), std::move(node));
    return true;
}

// Returns false in two different cases: a refused node, which stays with the caller, and an
// unknown sibling, where the node has still been taken and put at the tail. A null sibling id
// means the head, whichever side was asked for.
bool cmGroupNode::InsertNextTo(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId, bool after)
{
    if (!Accepts(node.get()))
        return false;
    node->SetParent(this);
    if (siblingId.IsNull()) {
        m_children.insert(m_children.begin(), std::move(node));
        return true;
    }
    auto at = Find(siblingId);
    const bool found = at != m_children.end();
    // With children A, B and sibling A, after gives A, N, B and before gives N, A, B. An unknown
    // sibling gives A, B, N and the result false.
    m_children.insert(found ? (after ? at + 1 : at) : m_children.end(), std::move(node));
    return found;
}

bool cmGroupNode::InsertChildAfter(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId)
{
    return InsertNextTo(std::move(node), siblingId, true);
}

bool cmGroupNode::InsertChildBefore(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId)
{
    return InsertNextTo(std::move(node), siblingId, false);
}

// Searches depth first and hands the found node to the caller. The search stops at the first
// match.
std::unique_ptr<cmObjectNode> cmGroupNode::RemoveChildById(const GUID& id, bool recursive)
{
    std::unique_ptr<cmObjectNode> taken;
    for (auto it = m_children.begin(); it != m_children.end() && !taken; ++it) {
        if ((*it)->GetId() == id) {
            taken = std::move(*it);
            m_children.erase(it);
            break;
        }
        if (auto* group = dynamic_cast<cmGroupNode*>(it->get()); recursive && group)
            taken = group->RemoveChildById(id, true);
    }
    // The removed node's id is also treated as a master id, so instances built on it go too. The
    // sweep waits until the loop is over because it erases from the same vector. After a find in a
    // nested group, each enclosing group on the way out sweeps its own subtree, which reaches
    // instances outside the nested group.
    if (taken)
        DeleteChildrenUsingMaster(id, true);
    return taken;
}

// The count is of nodes erased from a child list. What an erased node itself held is not added.
int cmGroupNode::DeleteChildrenUsingMaster(const GUID& masterId, bool recursive)
{
    int deleted = 0;
    for (auto it = m_children.begin(); it != m_children.end();) {
        if ((*it)->UsesMaster(masterId)) {
            // erase gives the iterator to the next child, so this path must not advance it again.
            it = m_children.erase(it);
            ++deleted;
            continue;
        }
        if (auto* group = dynamic_cast<cmGroupNode*>(it->get()); recursive && group)
            deleted += group->DeleteChildrenUsingMaster(masterId, true);
        ++it;
    }
    return deleted;
}

// A vector's clear does not promise an order of destruction, so the children are reset one by one
// first.
void cmGroupNode::DeleteAllChildren()
{
    // Head first, as the list is taken apart.
    for (auto& child : m_children)
        child.reset();
    m_children.clear();
}

cmObjectNode* cmGroupNode::FindNode(const GUID& id, bool recursive) const
{
    for (const auto& child : m_children) {
        if (child->GetId() == id)
            return child.get();
        if (const auto* group = dynamic_cast<const cmGroupNode*>(child.get()); recursive && group)
            if (cmObjectNode* found = group->FindNode(id, true))
                return found;
    }
    return nullptr;
}

// False means the id is not a direct child. True with a null id in out means the child is the
// first, so callers need both results to tell the cases apart. GetNextSiblingId does the same for
// the last child.
bool cmGroupNode::GetPrevSiblingId(const GUID& id, GUID& out) const
{
    out = GUID::Null();
    auto at = Find(id);
    if (at == m_children.end())
        return false;
    if (at != m_children.begin())
        out = (*(at - 1))->GetId();
    return true;
}

bool cmGroupNode::GetNextSiblingId(const GUID& id, GUID& out) const
{
    out = GUID::Null();
    auto at = Find(id);
    if (at == m_children.end())
        return false;
    if (at + 1 != m_children.end())
        out = (*(at + 1))->GetId();
    return true;
}

// Looks inside nested groups whether or not they are selected themselves, and lists a selected
// group ahead of its contents.
void cmGroupNode::GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const
{
    for (const auto& child : m_children) {
        if (child->IsSelected())
            nodes.push_back(child.get());
        if (const auto* group = dynamic_cast<const cmGroupNode*>(child.get()); recursive && group)
            group->GetSelectedNodes(nodes, true);
    }
}

void cmGroupNode::GetSelectedIds(std::vector<GUID>& ids, bool recursive) const
{
    std::vector<cmObjectNode*> nodes;
    GetSelectedNodes(nodes, recursive);
    for (const cmObjectNode* node : nodes)
        ids.push_back(node->GetId());
}

// Goes only into selected groups, unlike GetSelectedNodes. An unselected group holding two
// selected nodes adds 0 here, while GetSelectedNodes with recursion lists both.
int cmGroupNode::CountSelected(bool recursive) const
{
    int count = 0;
    for (const auto& child : m_children) {
        if (!child->IsSelected())
            continue;
        ++count;
        if (const auto* group = dynamic_cast<const cmGroupNode*>(child.get()); recursive && group)
            count += group->CountSelected(true);
    }
    return count;
}

// Accepts only a full permutation of the direct children's ids. It is checked completely before a
// pointer is moved, so a false result leaves the list as it was. For children A, B the ids A, A
// pass the size test but fail on the second A, already marked as taken.
bool cmGroupNode::ReorderChildren(const std::vector<GUID>& ids)
{
    if (ids.size() != m_children.size())
        return false;
    std::vector<std::unique_ptr<cmObjectNode>> ordered;
    std::vector<bool> taken(m_children.size(), false);
    for (const GUID& id : ids) {
        const auto at = Find(id);
        const size_t index = static_cast<size_t>(at - m_children.begin());
        // The end test has to come first: for an unknown id the index equals the size of taken,
        // one past its last element.
        if (at == m_children.end() || taken[index])
            return false;
        taken[index] = true;
    }
    for (const GUID& id : ids) {
        // Find cannot be used here, since it reads the id of every entry it passes and the entries
        // already moved out are null.
        auto at = std::find_if(m_children.begin(), m_children.end(),
                               [&](const auto& child) { return child && child->GetId() == id; });
        ordered.push_back(std::move(*at));
    }
    m_children = std::move(ordered);
    return true;
}

namespace {

// Calls visit for every instance below the group, depth first, head to tail.
template <class Group, class Visit> void ForEachInstance(Group& group, Visit&& visit)
{
    for (auto position = group.GetHeadPosition(); position;) {
        cmObjectNode* child = group.GetNext(position);
        if (auto* instance = dynamic_cast<cmInstanceNode*>(child))
            visit(*instance);
        else if (auto* inner = dynamic_cast<cmGroupNode*>(child))
            ForEachInstance(*inner, visit);
    }
}

} // namespace

// Counts one use per instance, not per distinct master, so three instances of one master add three
// uses. ReleaseMasterReferences walks the same instances and gives back the same number.
void cmGroupNode::AddMasterReferences(cmModelTree* tree) const
{
    if (tree)
        ForEachInstance(*this, [tree](cmInstanceNode& instance) { tree->AddMasterUse(instance.GetMasterId()); });
}

void cmGroupNode::ReleaseMasterReferences(cmModelTree* tree) const
{
    if (tree)
        ForEachInstance(*this,
                        [tree](cmInstanceNode& instance) { tree->ReleaseMasterModel(instance.GetMasterId(), false); });
}

// Run this after ReleaseMasterReferences, not before: that method reads the ids from the instances
// and would find only null ones.
void cmGroupNode::ClearMasterIds()
{
    ForEachInstance(*this, [](cmInstanceNode& instance) { instance.SetMasterId(GUID::Null()); });
}

// Positions count from 1, and 0 means the end, so a position can serve as a loop condition. With
// three children the position goes 1, 2, 3, 0. Inserting or erasing during a walk shifts which
// child a position names.
cmObjectNode* cmGroupNode::GetNext(Position& position) const
{
    cmObjectNode* node = GetAt(position);
    position = node && position < m_children.size() ? position + 1 : 0;
    return node;
}

cmObjectNode* cmGroupNode::GetPrev(Position& position) const
{
    cmObjectNode* node = GetAt(position);
    position = node ? position - 1 : 0;
    return node;
}

cmObjectNode* cmGroupNode::GetAt(Position position) const
{
    return position >= 1 && position <= m_children.size() ? m_children[position - 1].get() : nullptr;
}

// -- Kinds' operations.

std::unique_ptr<cmObjectNode> cmGroupNode::Clone() const
{
    // A child whose clone is none or invalid is left out, so the copy can have fewer children than
    // the original. The children's order is kept because the copies are added at the tail.
    auto group = std::make_unique<cmGroupNode>();
    group->CopyFrom(this);
    for (const auto& child : m_children) {
        std::unique_ptr<cmObjectNode> copy = child->Clone();
        if (copy && !copy->GetParent() && !copy->IsInvalid())
            group->AddChild(std::move(copy));
    }
    return group;
}

// An empty group reports 480, and a group holding two empty groups 1440, since nested groups add
// their own fixed part.
int64_t cmGroupNode::GetMemorySize() const
{
    int64_t size = 480;
    for (const auto& child : m_children)
        size += child->GetMemorySize();
    return size;
}

void cmGroupNode::SetIncluded(bool included)
{
    cmObjectNode::SetIncluded(included);
    for (const auto& child : m_children)
        child->SetIncluded(included);
}

// Only mode 2 is handed down to the children; other modes stay on the group. The result tells
// whether the group's own mode ended up as the one asked for.
bool cmGroupNode::SetColourMode(int32_t mode)
{
    cmObjectNode::SetColourMode(mode);
    if (m_colourMode == 2)
        for (const auto& child : m_children)
            child->SetColourMode(2);
    return m_colourMode == mode;
}

// The empty test is needed because all_of is true for an empty range, which would let a group
// without children claim that it can take a texture.
bool cmGroupNode::CanTakeTexture() const
{
    return !m_children.empty() &&
           std::all_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->CanTakeTexture(); });
}

bool cmGroupNode::IsTextured() const
{
    return m_colourMode == 2 && !m_children.empty() &&
           std::all_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->IsTextured(); });
}

bool cmGroupNode::HasTextureImage() const
{
    return !m_children.empty() &&
           std::all_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->HasTextureImage(); });
}

// Stops at the first child that refuses, and the children before it keep the new image. An empty
// group returns true.
bool cmGroupNode::SetTextureImage(const std::string& file, const std::string& name)
{
    for (const auto& child : m_children)
        if (!child->SetTextureImage(file, name))
            return false;
    return true;
}

void cmGroupNode::RemoveTextureImage()
{
    for (const auto& child : m_children)
        child->RemoveTextureImage();
    if (m_colourMode == 2)
        m_colourMode = 0;
}

void cmGroupNode::GetTextureFile(std::string& file) const
{
    file.clear();
    if (!m_children.empty())
        m_children.front()->GetTextureFile(file);
}

void cmGroupNode::GetTextureName(std::string& name) const
{
    name.clear();
    if (!m_children.empty())
        m_children.front()->GetTextureName(name);
}

// A child's bounds come back in this group's local frame, so their union is the local box. The
// world box encloses that box's transformed corners, so under a rotation it is larger than the
// content: a 2 by 2 box turned by 45 degrees gives about 2.83 by 2.83. With no contributing child
// both boxes stay unset, and RenderRows then renders nothing.
void cmGroupNode::ComputeWorldBounds(geBox2& box)
{
    m_worldBounds.reset();
    m_localBounds.reset();
    for (const auto& child : m_children) {
        if (child->IsMissingMaster())
            continue;
        geBox2 childBox;
        child->ComputeWorldBounds(childBox);
        m_localBounds.extend(childBox);
    }
    if (!m_localBounds.isUnset())
        for (const gePoint2& corner : m_localBounds.corners())
            m_worldBounds.extend(m_localToWorld * corner);
    box = m_worldBounds;
}

// Passed on without testing visibility or inclusion, so the call stays paired with EndEvaluation
// even if those settings change in between.
void cmGroupNode::BeginEvaluation()
{
    for (const auto& child : m_children)
        child->BeginEvaluation();
}

void cmGroupNode::EndEvaluation()
{
    for (const auto& child : m_children)
        child->EndEvaluation();
}

// -- Evaluation.

float cmGroupNode::GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                                  bool includedOnly, k3dColourSetterMap* owners, int column, int row) const
{
    float result = NoHeight;
    uint32_t childColour = cmNoColour;
    auto skipped = [&](const cmObjectNode& child) {
        return child.IsMissingMaster() || (includedOnly && !child.IsIncluded());
    };
    if (m_tree && owners) {
        // The root continues the grid's heights and notes which top-level child set the cell.
        result = height;
        uint16_t owner = k3dColourSetterMap::NoOwner;
        uint16_t position = 0;
        for (const auto& child : m_children) {
            if (!skipped(*child)) {
                const float before = result;
                result =
                    child->GetHeight(point, before, &childColour, ignoreVisibility, includedOnly, nullptr, column, row);
                if (result != before)
                    owner = position;
            }
            // Skipped children advance the position too, so an owner number is an index into the
            // whole child list. The last child to change the height wins: if the grid holds 5,
            // child 0 leaves it, child 1 makes it 7 and child 2 leaves it, the owner is 1.
            ++position;
        }
        owners->Set(column, row, owner & k3dColourSetterMap::OwnerMask);
    } else {
        for (const auto& child : m_children)
            if (!skipped(*child))
                result =
                    child->GetHeight(point, result, &childColour, ignoreVisibility, includedOnly, nullptr, column, row);
    }
    float z = m_zOffset * m_xyScale;
    // Scaling NoHeight would turn it into an ordinary-looking number that later tests no longer
    // recognise as empty.
    if (result != NoHeight) {
        result *= m_xyScale;
        ApplyTiltAndFade(point, result, z);
    }
    childColour = ChooseColour(childColour, colour);
    // The root has no siblings to combine with, and with owners its result already contains the
    // incoming height, so combining again would count that height twice.
    if (m_tree) {
        if (colour && childColour != cmNoColour)
            *colour = childColour;
        return result;
    }
    return Combine(height, result, m_combineMode, m_zScale, z, childColour, colour);
}

namespace {

// The stretch [from, to) of the run's listed positions whose points a box can hold: with a
// lattice the points lie in order along one row, so those within its X range go together and
// the rest lie beyond it; without one, the whole run. Empty when the run lies beyond the box.
void ReachedStretch(const cmCellRun& run, const geBox2& box, int& from, int& to)
{
    from = 0;
    to = run.count;
    if (!run.lattice || run.count <= 0)
        return;
    if (run.LatticeOutside(box)) {
        to = 0;
        return;
    }
    // The search needs points ordered by X. A NaN or infinite end cannot show the direction, so
    // the whole run is kept, which costs time but loses no cell.
    const double first = run.points[run.positions[0]].x, last = run.points[run.positions[run.count - 1]].x;
    if (!std::isfinite(first) || !std::isfinite(last))
        return;
    const int* positions = run.positions;
    const auto x = [&](int k) { return run.points[positions[k]].x; };
    const auto find = [&](auto beyond) {
        int low = 0, high = run.count; // the first position not beyond
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (beyond(x(mid)))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    // For X values 0 to 9 and a box from 2.5 to 6, from is 3 and to is 7, keeping 3, 4, 5 and 6.
    // Points running from 9 down to 0 give the same 3 and 7, keeping 6, 5, 4 and 3. Points exactly
    // on a box edge are kept in both directions.
    if (first <= last) {
        from = find([&](double v) { return v < box.min.x; });
        to = find([&](double v) { return v <= box.max.x; });
    } else {
        from = find([&](double v) { return v > box.max.x; });
        to = find([&](double v) { return v >= box.min.x; });
    }
    to = std::max(to, from);
}

} // namespace

// Does for a run of cells what GetLocalHeight does for one, and the two must keep giving the same
// heights, colours and owners. The local arrays are indexed by cell position, not by place in the
// list, so every listed position must be below MaxCells. Entries for unlisted positions stay
// uninitialised and must not be read.
void cmGroupNode::GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                     bool includedOnly, k3dColourSetterMap* owners, int depth) const
{
    float results[cmCellRun::MaxCells];
    uint32_t childColours[cmCellRun::MaxCells];
    auto skipped = [&](const cmObjectNode& child) {
        return child.IsMissingMaster() || (includedOnly && !child.IsIncluded());
    };
    const bool rootWithOwners = m_tree && owners;
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        results[p] = rootWithOwners ? heights[p] : NoHeight;
        childColours[p] = cmNoColour;
    }
    if (rootWithOwners) {
        // The root continues the grid's heights and notes which top-level child set the cell.
        uint16_t ownerOf[cmCellRun::MaxCells];
        float before[cmCellRun::MaxCells];
        // Continuing from a place, the cells' owners are those of the children before it.
        const size_t from = std::min(m_foldFrom, m_children.size());
        for (int k = 0; k < run.count; ++k) {
            const int p = run.positions[k];
            ownerOf[p] = from ? uint16_t(owners->Get(run.firstColumn + p, run.row) & k3dColourSetterMap::OwnerMask)
                              : k3dColourSetterMap::NoOwner;
        }
        // A child leaves the run's cells beyond its bounds as they are, so it takes only the
        // stretch of the run it reaches, and one the run lies beyond is passed by; a NaN height,
        // which differs from itself, still names every child evaluated as its owner.
        bool mayHoldNaN = false;
        for (int k = 0; k < run.count; ++k)
            mayHoldNaN = mayHoldNaN || std::isnan(results[run.positions[k]]);
        const auto nameNaNs = [&](int from, int to, uint16_t position) {
            if (mayHoldNaN)
                for (int k = from; k < to; ++k)
                    if (std::isnan(results[run.positions[k]]))
                        ownerOf[run.positions[k]] = position;
        };
        uint16_t position = uint16_t(from);
        for (auto at = m_children.begin() + std::ptrdiff_t(from); at != m_children.end(); ++at) {
            const auto& child = *at;
            if (skipped(*child)) {
                ++position;
                continue;
            }
            // These two are places in the run's position list and hide the outer from, which is a
            // child index. A child that may reach past its bounds keeps the whole run.
            int from = 0, to = run.count;
            if (child->StaysInWorldBounds())
                ReachedStretch(run, child->GetWorldBounds(), from, to);
            nameNaNs(0, from, position);
            nameNaNs(to, run.count, position);
            if (from < to) {
                for (int k = from; k < to; ++k)
                    before[run.positions[k]] = results[run.positions[k]];
                // Only the list of positions is narrowed. Points and first column stay those of
                // the full run, so the child writes to the same entries of results and
                // childColours.
                const cmCellRun stretch{run.points, run.positions + from, to - from, run.firstColumn,
                                        run.row,    run.lattice};
                // No owner map goes down, because owners name top-level children only; the
                // comparison below finds them from the heights.
                child->GetRunHeights(stretch, results, childColours, ignoreVisibility, includedOnly, nullptr,
                                     depth + 1);
                for (int k = from; k < to; ++k) {
                    const int p = run.positions[k];
                    // A NaN compares unequal to itself, so this test also names the child as owner
                    // of a NaN cell inside the stretch, as nameNaNs does for those outside it.
                    if (results[p] != before[p])
                        ownerOf[p] = position;
                    mayHoldNaN = mayHoldNaN || std::isnan(results[p]);
                }
            }
            ++position;
        }
        for (int k = 0; k < run.count; ++k) {
            const int p = run.positions[k];
            owners->Set(run.firstColumn + p, run.row, ownerOf[p] & k3dColourSetterMap::OwnerMask);
        }
    } else {
        for (const auto& child : m_children)
            if (!skipped(*child))
                child->GetRunHeights(run, results, childColours, ignoreVisibility, includedOnly, nullptr, depth + 1);
    }
    const bool shaped = ShapesHeights();
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        float result = results[p];
        float z = m_zOffset * m_xyScale;
        if (result != NoHeight) {
            result *= m_xyScale;
            if (shaped)
                ApplyTiltAndFade(run.points[p], result, z);
        }
        uint32_t* colour = colours ? &colours[p] : nullptr;
        const uint32_t childColour = ChooseColour(childColours[p], colour);
        if (m_tree) {
            if (colour && childColour != cmNoColour)
                *colour = childColour;
            heights[p] = result;
        } else {
            heights[p] = Combine(heights[p], result, m_combineMode, m_zScale, z, childColour, colour);
        }
    }
}

// Colours and owners are not wanted here, so the null pointers go with a placeholder column and
// row of 0. Hidden nodes are not overridden, as ignoreVisibility is false.
float cmGroupNode::GetIncludedHeight(const gePoint2& point, float height, bool includedOnly) const
{
    float result = NoHeight;
    for (const auto& child : m_children)
        if (!includedOnly || child->IsIncluded())
            result = child->GetHeight(point, result, nullptr, false, includedOnly, nullptr, 0, 0);
    return Combine(height, result, m_combineMode, m_zScale, m_zOffset, cmNoColour, nullptr);
}

bool cmGroupNode::RenderIntoGrid(cmMeshModel* grid, uint32_t* colours, k3dColourSetterMap* owners, bool includedOnly,
                                 utProgressBar* progress) const
{
    return RenderRows(grid, colours, nullptr, owners, includedOnly, progress);
}

namespace {

// The picture when it has a pixel for each cell of grid; none otherwise, to be left alone.
k3dTextureImage* PictureOfGrid(const cmMeshModel* grid, k3dTextureImage* picture)
{
    const bool fits = grid && picture && picture->HasPicture() && picture->GetWidth() == grid->GetColumns() &&
                      picture->GetHeight() == grid->GetRows();
    return fits ? picture : nullptr;
}

} // namespace

bool cmGroupNode::RenderIntoGrid(cmMeshModel* grid, k3dTextureImage& picture, k3dColourSetterMap* owners,
                                 bool includedOnly, utProgressBar* progress, int firstRow, int endRow, int firstColumn,
                                 int endColumn, size_t firstChild) const
{
    // A later starting child has meaning only for a root with owners, whose grid already holds the
    // result of the earlier children. In other cases the start falls back to 0, which also keeps
    // the row plan available.
    return RenderRows(grid, nullptr, PictureOfGrid(grid, &picture), owners, includedOnly, progress, firstRow, endRow,
                      firstColumn, endColumn, false, m_tree && owners ? firstChild : 0);
}

bool cmGroupNode::RenderIntoClearedGrid(cmMeshModel* grid, k3dTextureImage* picture, k3dColourSetterMap* owners,
                                        bool includedOnly, utProgressBar* progress) const
{
    // The INT_MAX ends mean the whole grid, since RenderRows clamps them to its size.
    return RenderRows(grid, nullptr, PictureOfGrid(grid, picture), owners, includedOnly, progress, 0, INT_MAX, 0,
                      INT_MAX, true);
}

// True does not promise that cells were written: a hidden group, one not included, or one without
// children also gives true. False stands for no grid or an empty one, unset grid bounds, or world
// bounds that are unset or miss the grid. Apart from a missing or empty grid, these early exits
// still clear when clearFirst is set.
bool cmGroupNode::RenderRows(cmMeshModel* grid, uint32_t* colours, k3dTextureImage* picture, k3dColourSetterMap* owners,
                             bool includedOnly, utProgressBar* progress, int firstRow, int endRow, int firstColumn,
                             int endColumn, bool clearFirst, size_t firstChild) const
{
    if (!grid || grid->IsEmpty())
        return false;
    // Nothing to render: the grid is only cleared, when asked.
    auto unrendered = [&](bool result) {
        if (clearFirst) {
            grid->Reset(NoHeight);
            if (owners)
                owners->Reset();
        }
        return result;
    };
    // The inclusion test applies only to a group with a parent, so a root renders its included
    // children even when it is not marked included itself.
    if (!IsVisible() || (includedOnly && !IsIncluded() && m_parent))
        return unrendered(true);
    geBox2 bounds;
    grid->GetBounds(bounds);
    if (bounds.isUnset())
        return unrendered(false);
    if (m_children.empty())
        return unrendered(true);
    if (m_worldBounds.isUnset() || !m_worldBounds.overlaps(bounds, true, 0.0))
        return unrendered(false);
    if (progress)
        progress->SetPercentProgress(0);
    const int columns = grid->GetColumns();
    // Requests may reach past the grid. On 6 rows, a range of -3 to 10 becomes first 0 and rows 6,
    // while 4 to 2 becomes rows 0 and the loop does nothing. Columns are clamped alike, with
    // endCell never below firstCell.
    const int first = std::max(firstRow, 0);
    const int rows = std::max(std::min(endRow, grid->GetRows()) - first, 0);
    const int firstCell = std::max(firstColumn, 0);
    const int endCell = std::max(std::min(endColumn, columns), firstCell);
    grid->InvalidateMinMax();
    // Evaluation only reads the tree and each cell (its colour and owner cell too) belongs to one
    // row, so the rows share out among the processors with the serial result.
    std::atomic<int> done{0};
    // The plan renders rows from the first child; a render continuing from a later child takes
    // the general path.
    const std::optional<cmRootRowPlan> plan =
        firstChild == 0 ? cmRootRowPlan::For(*this, *grid, includedOnly) : std::optional<cmRootRowPlan>();
    struct FoldFrom {
        size_t& from;
        ~FoldFrom() { from = 0; }
    } foldFrom{m_foldFrom};
    // GetLocalRunHeights reads the starting child from this member, on all threads, so it is set
    // before the loop and not changed during it. The guard above puts it back to 0 on leaving, or
    // later evaluations would skip the first children. Renders of one group with different
    // starting children must therefore not overlap in time.
    m_foldFrom = firstChild;
    cmGridLoops::ForEachRow(rows, int64_t(endCell - firstCell) * rows, [&](int band) {
        const int r = first + band;
        // Clearing must come before this row is evaluated, because a root with owners continues
        // from the heights it finds. The whole width is cleared, not just the requested columns.
        // The 64-bit product matters for large grids: row 50000 of 50000 columns starts at
        // 2500000000, beyond a 32-bit int.
        if (clearFirst) {
            std::fill_n(grid->GetData() + int64_t(r) * columns, columns, NoHeight);
            if (owners && r < owners->GetHeight())
                std::fill_n(owners->Row(r), owners->GetWidth(), k3dColourSetterMap::NoOwner);
        }
        // A picture's row goes through a row of words, the nodes colouring one word a cell; only
        // the words of the spans evaluated are read in, so the row's buffer is kept per thread.
        thread_local std::vector<uint32_t> pictureRow;
        cmRowColours rowColours{colours ? colours + int64_t(r) * columns : nullptr, nullptr, r};
        if (picture) {
            // The buffer only grows, so it may be longer than the row and still hold words from an
            // earlier row or picture.
            if (pictureRow.size() < size_t(columns))
                pictureRow.resize(size_t(columns));
            rowColours.words = pictureRow.data();
            rowColours.picture = picture;
        }
        if (plan) {
            plan->RenderRow(*grid, r, rowColours, owners, firstCell, endCell);
        } else {
            // With a picture, the words must be loaded before evaluation: cells that no node
            // colours are stored back too, and would otherwise receive leftovers from the buffer.
            rowColours.Load(firstCell, endCell);
            RenderGridRow(*grid, r, rowColours.words, includedOnly, owners, firstCell, endCell);
            rowColours.Store(firstCell, endCell);
        }
        // The count covers rows finished by all threads, though only one thread reports it. With 3
        // of 8 rows done the value is 37.5, passed on as 37.
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress && cmGridLoops::IsReportingThread())
            progress->SetPercentProgress(static_cast<int>(finished * 100.0 / rows));
    });
    return true;
}

// -- The archive form.

void cmGroupNode::Serialize(Archive& ar)
{
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(3) << static_cast<uint32_t>(m_children.size());
        for (const auto& child : m_children)
            ar.WriteObject(child.get());
        // Keeps the place of the byte that version 2 used as a textured flag. The reader takes it
        // for version 3 as well but ignores its value.
        ar << uint8_t(0);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 3, "cmGroupNode");
    uint32_t count = 0;
    ar >> count;
    DeleteAllChildren();
    // No reservation by the stored count: a damaged count ends at the end of the archive.
    for (uint32_t i = 0; i < count; ++i) {
        SerialObject* child = ar.ReadObject(CALVORA_CLASS(cmObjectNode));
        // An object that the archive has handed out before already has an owner, so taking it
        // again would delete it twice. Such entries and null ones are skipped, and the group may
        // end up with fewer children than the stored count.
        if (!child || !ar.LastReadWasNew())
            continue;
        // Read children name their group themselves; the group owns them whatever they say.
        std::unique_ptr<cmObjectNode> node(static_cast<cmObjectNode*>(child));
        node->SetParent(this);
        m_children.push_back(std::move(node));
    }
    // Version 1 has no such byte, and reading one would consume data belonging to whatever
    // follows. Only in version 2 does a nonzero value set colour mode 2.
    if (version >= 2) {
        uint8_t textured = 0;
        ar >> textured;
        if (version < 3 && textured)
            m_colourMode = 2;
    }
}
