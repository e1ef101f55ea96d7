#pragma once
// kcCadObjectGroup: a drawing object that holds other drawing objects, the user's groups of
// vectors and the base of toolpath outlines. It owns its children from AddChild until Ungroup
// hands them to layers, and deletes those it still holds when destroyed. Groups may nest.
//
// Nearly every virtual operation forwards to the children. The group stands for the whole of
// itself: a hit on any descendant names the group as the hit object, FindById finds descendants
// but never the group itself, and the group's pen (solid, even for a selection) draws them all.
//
// Archive form, after the object's: int32 version 1, int32 child count, one object reference per
// child. Another version throws "kcCadObjectGroup::Serialize - wrong version"; a null child
// record is dropped; archive errors pass through.

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"

class kcCadLayer;

class kcCadObjectGroup : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadObjectGroup)
public:
    static constexpr int32_t ArchiveVersion = 1;

    kcCadObjectGroup();
    // Deletes the children it still holds.
    ~kcCadObjectGroup() override;

    // -- Overrides of the object base, in slot order.

    void Serialize(Archive& ar) override;
    // A new GUID for the group and for every descendant.
    void CreateNewId() override;
    // A new group made by CopyFrom; none when any child cannot be cloned.
    std::unique_ptr<kcCadObject> Clone() const override;
    // True when every child accepts the kinds (true for no children).
    bool CanTransform(uint32_t kinds) const override;
    // Every child, then the rotation anchor; the revision is incremented and the extents reset.
    void Transform(const geMatrix3& m) override;
    // The pen set solid in the colour, then every descendant one level down drawn transformed
    // (a nested group's children are drawn directly, not through the nested group).
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // At the top (no parent): this group's pen, but solid; then every child with this group (or
    // the given parent) as its parent, so nested groups keep the outermost group's pen.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // The first child in order that is hit; the query's result then names this group.
    bool HitTest(kcHitTestQuery& query) override;
    // Without crossing: the group's extents inside the box; with crossing: any child crossing it.
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    // Every child's contours; true when at least one child gave any.
    bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked) override;
    // A descendant with that GUID, depth first in child order; never this group.
    kcCadObject* FindById(const GUID& id) override;
    void SetSheetIndex(int32_t index) override;
    // True when every child answers true (true for no children).
    bool IsMarkA() const override;
    // Its own bit and every child's.
    void SetMarkA(bool on) override;
    bool IsMarkB() const override;
    void SetMarkB(bool on) override;
    // The children's answer whose point is strictly nearest the point; false when the point lies
    // outside the extents grown by the tolerance or no child answers.
    bool GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints, uint8_t centres,
                      uint8_t centroids, kdSnapPoint& out) override;
    // The union of the children's set extents (unset for no children).
    void CalculateExtents() override;

    // -- Operation groups add.

    // Hands every child to a layer, in order, and leaves the group empty (the caller deletes
    // it). Children go to the given layer or, with toOwnLayers, to the layer its manager finds
    // by the child's layer GUID; a hidden target layer is shown first. With deep a nested group
    // is ungrouped in turn and deleted; without, it is added whole. Each child added is also
    // appended to out when given (out does not own them). False when a nested ungroup fails or
    // no layer is given.
    virtual bool Ungroup(kcCadLayer* layer, bool deep, bool toOwnLayers, kcCadObjectList* out);

    // -- Children.

    // Appends the child and takes it; moves only on success. False for none or when memory
    // runs out.
    bool AddChild(std::unique_ptr<kcCadObject>&& child);
    // Unlinks the first child and hands it to the caller; none for an empty group.
    std::unique_ptr<kcCadObject> TakeFirstChild();
    const kcCadObjectList& GetChildren() const { return m_children; }
    size_t GetChildCount() const { return m_children.GetCount(); }
    bool IsEmpty() const { return m_children.IsEmpty(); }

    // -- Plain operations.

    // The other group's attributes (CopyAttributes) and clones of its children appended. False
    // for none, or at the first child that cannot be cloned (what was appended stays).
    bool CopyFrom(const kcCadObjectGroup* other);
    // The toolpath tabs of every contour descendant, nested groups included.
    int CountTabs() const;
    // kcCadContour::CreateTabsEvenly with the same arguments on every contour descendant;
    // answers how many descendants are neither contours nor groups (they received no tabs).
    int CreateTabsEvenlyAll(double spacing, int count, int maximum, bool startAtStart);
    // False for no children; true when every child is a contour or a group of only contours.
    bool IsAllContours() const;
    // Appends every child's GUID; with deep a nested group gives its children's GUIDs
    // (recursively) in place of its own.
    void CollectChildIds(std::vector<GUID>& ids, bool deep) const;

private:
    kcCadObjectList m_children{true};
};
