/*
 * Treats a set of owned child objects as one drawing object. Most operations are passed down the
 * child list and recurse through nested groups by virtual calls, while the group's box is the
 * union of its children's boxes. Picking and drawing present the outermost group as the object
 * concerned. Children enter through AddChild, from reading or copying, and Ungroup hands them over
 * to layers until the group is empty.
 */
#include "cad/kcCadObjectGroup.h"

#include <new>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdSnapPoint.h"

CALVORA_IMPLEMENT_SERIAL(kcCadObjectGroup, kcCadObject, 1)

kcCadObjectGroup::kcCadObjectGroup() = default;

kcCadObjectGroup::~kcCadObjectGroup() = default;

void kcCadObjectGroup::Serialize(Archive& ar)
{
    // The base part comes first and carries its own version; the number that follows belongs to
    // the group part, so the two can change independently.
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_children.GetCount());
        for (const kcCadObject* child : m_children)
            ar.WriteObject(child);
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Lowest and highest accepted version are the same here, so a single form of the group part is
    // read.
    CheckVersion(version, ArchiveVersion, ArchiveVersion, "kcCadObjectGroup");
    int32_t count = 0;
    // Nothing empties m_children first, so the children read go behind any already there. A zero
    // or negative count reads none.
    ar >> count;
    // Each child is its own record, so a damaged count fails at the end of the data.
    for (int32_t i = 0; i < count; ++i) {
        auto* child = ar.ReadObjectAs<kcCadObject>();
        // A back reference names an object owned elsewhere already.
        if (child && ar.LastReadWasNew()) {
            // Owned at once, so a child that AddChild does not take is freed at the end of this
            // block.
            std::unique_ptr<kcCadObject> owned(child);
            AddChild(std::move(owned));
        }
    }
}

void kcCadObjectGroup::CreateNewId()
{
    // The group and its whole subtree get new GUIDs, since a nested group's override continues
    // downwards.
    kcCadObject::CreateNewId();
    for (kcCadObject* child : m_children)
        child->CreateNewId();
}

std::unique_ptr<kcCadObject> kcCadObjectGroup::Clone() const
{
    auto copy = std::make_unique<kcCadObjectGroup>();
    // On failure the partial copy is destroyed together with the children cloned so far.
    if (!copy->CopyFrom(this))
        return nullptr;
    return copy;
}

bool kcCadObjectGroup::CanTransform(uint32_t kinds) const { return m_children.CanTransformAll(kinds); }

void kcCadObjectGroup::Transform(const geMatrix3& m)
{
    // CanTransform is not asked here; the caller does that beforehand.
    for (kcCadObject* child : m_children)
        child->Transform(m);
    GetRotationAnchor().Transform(m);
    IncrementRevision();
    // GetExtents recalculates only an unset box, so without this the group would keep reporting
    // its old place.
    InvalidateExtents();
}

void kcCadObjectGroup::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (!view)
        return;
    view->SetPen(colour, false, false);
    for (kcCadObject* child : m_children) {
        // A directly nested group is opened here instead of being called, which saves setting the
        // pen again. Groups deeper than that go through their own DrawTransformed with the same
        // colour.
        if (auto* group = dynamic_cast<kcCadObjectGroup*>(child)) {
            for (kcCadObject* grandchild : group->m_children)
                grandchild->DrawTransformed(view, m, colour, xorMode);
        } else {
            child->DrawTransformed(view, m, colour, xorMode);
        }
    }
}

void kcCadObjectGroup::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view)
        return;
    if (!parent) {
        // Chooses between normal and selection colour; the next call reads that colour back from
        // the view and drops just the dotted style.
        SelectPen(view, layer ? static_cast<uint32_t>(layer->GetColour()) : 0);
        // A group reads as one object: never dotted, even when selected.
        view->SetPen(view->GetPenColour(), false, false);
    }
    // Passing the outermost group down keeps nested groups from choosing a pen of their own. If A
    // holds B and B holds a contour, both B and the contour receive A as parent.
    kcCadObject* drawingParent = parent ? parent : this;
    for (kcCadObject* child : m_children)
        child->Draw(view, layer, drawingParent);
}

bool kcCadObjectGroup::HitTest(kcHitTestQuery& query)
{
    // The first child in list order that reports a hit ends the search, even if a later one lies
    // closer.
    for (kcCadObject* child : m_children) {
        if (!child->HitTest(query))
            continue;
        // Each enclosing group overwrites this in turn, so the outermost one is reported.
        if (query.result)
            query.result->object = this;
        return true;
    }
    return false;
}

bool kcCadObjectGroup::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    // Without crossing, the union box must fit entirely: children spanning x 0 to 10 and 20 to 30
    // are not inside a box ending at 25, though the first child is. With crossing, one matching
    // child is enough, and an empty group never matches.
    if (!crossing)
        return kcCadObject::IsInBox(box, false, view);
    for (kcCadObject* child : m_children)
        if (child->IsInBox(box, true, view))
            return true;
    return false;
}

bool kcCadObjectGroup::AppendContours(kdContourGroup& group, double tolerance, bool* allMarked)
{
    bool any = false;
    // The |= calls every child; a short-circuiting || would stop appending after the first
    // success. The copies carry the GUIDs of the children, not the group's.
    for (kcCadObject* child : m_children)
        any |= child->AppendContours(group, tolerance, allMarked);
    return any;
}

kcCadObject* kcCadObjectGroup::FindById(const GUID& id)
{
    for (kcCadObject* child : m_children) {
        // Depth first, each child before its own descendants. The group's own GUID is not tested,
        // and the object found still belongs to its group.
        if (child->GetId() == id)
            return child;
        if (kcCadObject* found = child->FindById(id))
            return found;
    }
    return nullptr;
}

void kcCadObjectGroup::SetSheetIndex(int32_t index)
{
    kcCadObject::SetSheetIndex(index);
    for (kcCadObject* child : m_children)
        child->SetSheetIndex(index);
}

// Derived from the children, not from the group's own bit, so it stays right when a child is
// marked separately. An empty group answers true.
bool kcCadObjectGroup::IsMarkA() const
{
    for (const kcCadObject* child : m_children)
        if (!child->IsMarkA())
            return false;
    return true;
}

void kcCadObjectGroup::SetMarkA(bool on)
{
    kcCadObject::SetMarkA(on);
    for (kcCadObject* child : m_children)
        child->SetMarkA(on);
}

// As with MarkA, an empty group answers true, even while HasStateFlag(MarkB) on the group itself
// is false.
bool kcCadObjectGroup::IsMarkB() const
{
    for (const kcCadObject* child : m_children)
        if (!child->IsMarkB())
            return false;
    return true;
}

void kcCadObjectGroup::SetMarkB(bool on)
{
    kcCadObject::SetMarkB(on);
    for (kcCadObject* child : m_children)
        child->SetMarkB(on);
}

bool kcCadObjectGroup::GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints,
                                    uint8_t centres, uint8_t centroids, kdSnapPoint& out)
{
    // Rejects a distant point by the group's box before any child is asked.
    if (!GetExtents().isInside(point, tolerance))
        return false;
    bool kept = false;
    double best = 0.0;
    for (kcCadObject* child : m_children) {
        kdSnapPoint candidate;
        if (!child->GetSnapPoint(point, tolerance, ends, midPoints, centres, centroids, candidate))
            continue;
        const gePoint2 at{candidate.x, candidate.y};
        // A child may answer true without giving a usable point; there is no distance to compare
        // then.
        if (at.isUnset())
            continue;
        const double d = (at - point).lengthSquared();
        // Squared distances order the same way as distances: offsets (3,4) and (0,6) give 25 and
        // 36, so the first wins. A tie keeps the earlier child, and out is not written until a
        // candidate is accepted.
        if (!kept || d < best) {
            out = candidate;
            best = d;
            kept = true;
        }
    }
    return kept;
}

void kcCadObjectGroup::CalculateExtents()
{
    // Extending can only enlarge a box, so the old one must go first or a shrunken group would
    // keep its former size. An empty group stays unset.
    m_extents.reset();
    for (kcCadObject* child : m_children)
        m_extents.extend(child->GetExtents());
}

bool kcCadObjectGroup::Ungroup(kcCadLayer* layer, bool deep, bool toOwnLayers, kcCadObjectList* out)
{
    if (!layer)
        return false;
    // Notifies only when the visibility really changes, so repeated targets cause no further
    // notices.
    auto showLayer = [](kcCadLayer* target) {
        if (!target->IsVisible()) {
            target->SetVisible(true);
            target->NotifyLayerChanged();
        }
    };
    showLayer(layer);
    // Taking from the head keeps the children's order on the layer. A failure part way leaves
    // those already handed over on their layers.
    while (!m_children.IsEmpty()) {
        std::unique_ptr<kcCadObject> child = TakeFirstChild();
        kcCadLayer* target = layer;
        if (toOwnLayers && layer->GetManager()) {
            // Falls back to the given layer when the child's own layer cannot be found.
            if (kcCadLayer* own = layer->GetManager()->FindLayerById(child->GetLayerId())) {
                target = own;
                showLayer(target);
            }
        }
        if (deep) {
            if (auto* nested = dynamic_cast<kcCadObjectGroup*>(child.get())) {
                // Receives the original layer, not target, because each nested child looks up its
                // own layer again.
                if (!nested->Ungroup(layer, deep, toOwnLayers, out)) {
                    // Back in place, so nothing is lost when the caller gives up.
                    m_children.AddHead(std::move(child));
                    return false;
                }
                continue; // the emptied nested group goes with child
            }
        }
        // Kept before the move, which empties child; out lists the object without owning it.
        kcCadObject* object = child.get();
        if (!target->AddObject(std::move(child), true))
            return false;
        if (out)
            out->AddTail(object);
    }
    return true;
}

// The cached box is not reset here, so adding to a group whose box is already known calls for
// InvalidateExtents afterwards.
bool kcCadObjectGroup::AddChild(std::unique_ptr<kcCadObject>&& child)
{
    if (!child)
        return false;
    return m_children.AddTail(std::move(child));
}

std::unique_ptr<kcCadObject> kcCadObjectGroup::TakeFirstChild()
{
    if (m_children.IsEmpty())
        return nullptr;
    return m_children.TakeHead();
}

bool kcCadObjectGroup::CopyFrom(const kcCadObjectGroup* other)
{
    if (!other)
        return false;
    CopyAttributes(other);
    // Clones are added behind existing children. A false result leaves those copied so far in
    // place, which is why Clone discards the whole group.
    for (const kcCadObject* child : other->m_children) {
        std::unique_ptr<kcCadObject> copy;
        try {
            copy = child->Clone();
        } catch (const std::exception&) {
            return false;
        }
        if (!copy || !AddChild(std::move(copy)))
            return false;
    }
    return true;
}

// Nested groups are included and other kinds count as zero: a contour with 3 tabs beside a group
// holding one with 2 gives 5.
int kcCadObjectGroup::CountTabs() const
{
    int count = 0;
    for (const kcCadObject* child : m_children) {
        if (const auto* contour = dynamic_cast<const kcCadContour*>(child))
            count += static_cast<int>(contour->GetTabs().size());
        else if (const auto* group = dynamic_cast<const kcCadObjectGroup*>(child))
            count += group->CountTabs();
    }
    return count;
}

// The result counts the objects that could not take tabs, not the tabs made. Two contours, one
// other object and a nested group with one more such object give 2.
int kcCadObjectGroup::CreateTabsEvenlyAll(double spacing, int count, int maximum, bool startAtStart)
{
    int untabbed = 0;
    for (kcCadObject* child : m_children) {
        if (auto* contour = dynamic_cast<kcCadContour*>(child))
            contour->CreateTabsEvenly(spacing, count, maximum, startAtStart);
        else if (auto* group = dynamic_cast<kcCadObjectGroup*>(child))
            untabbed += group->CreateTabsEvenlyAll(spacing, count, maximum, startAtStart);
        else
            ++untabbed;
    }
    return untabbed;
}

bool kcCadObjectGroup::IsAllContours() const
{
    // Counts an empty group as not all contours, so one empty nested group also makes the
    // enclosing group answer false.
    if (m_children.IsEmpty())
        return false;
    for (const kcCadObject* child : m_children) {
        if (dynamic_cast<const kcCadContour*>(child))
            continue;
        const auto* group = dynamic_cast<const kcCadObjectGroup*>(child);
        if (!group || !group->IsAllContours())
            return false;
    }
    return true;
}

void kcCadObjectGroup::CollectChildIds(std::vector<GUID>& ids, bool deep) const
{
    for (const kcCadObject* child : m_children) {
        // For a child A and a nested group N of B and C, deep adds A, B, C and leaves N out;
        // otherwise A and N are added. ids is appended to, not cleared.
        const auto* group = deep ? dynamic_cast<const kcCadObjectGroup*>(child) : nullptr;
        if (group)
            group->CollectChildIds(ids, true);
        else
            ids.push_back(child->GetId());
    }
}
