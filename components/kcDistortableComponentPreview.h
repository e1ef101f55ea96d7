#pragma once
// kcDistortableComponentPreview: what the envelope distorter of a distorted component bends. It
// wraps the component's model preview (owned) and hands every new envelope to the component
// (cmDistortedInstanceNode::SetEnvelope rebuilds its grid), then shows the component's new
// picture. It is also the component's preview interface, standing for the envelope distorter
// that owns it (its owner, not owned), which is the component's object in the drawing.
//
// Deleting it deletes the wrapped preview, which removes its component from the tree, unless
// the component was detached first (DetachComponent).
//
// Archive form: the kcDistortableObject form, u32 version 1, the wrapped preview as an object
// reference (kcCadModelPreview), the owner as an object reference (kcCadObject). A version of 2
// or more throws "kcDistortableComponentPreview::Serialize - wrong version".

#include <memory>

#include "components/ComponentPreviews.h"
#include "components/kcDistortableObject.h"

class cmDistortedInstanceNode;

class kcDistortableComponentPreview : public kcDistortableObject, public kcComponentPreview {
    CALVORA_DECLARE_SERIAL(kcDistortableComponentPreview)
public:
    static constexpr int32_t ArchiveVersion = 1;

    // Invalid; for reading.
    kcDistortableComponentPreview();
    // Takes the preview, whose component must be a valid distorted instance; its bounds (those
    // of its envelope) go to box when given. Otherwise the object is invalid, and the preview is
    // dropped with its component detached, so the component stays in the tree.
    kcDistortableComponentPreview(std::unique_ptr<kcCadModelPreview>&& preview, geBox2* box);
    ~kcDistortableComponentPreview() override;

    void Serialize(Archive& ar) override;

    // -- The distortable object.

    bool IsInvalid() const override { return !m_preview; }
    // Model previews are not copied: none.
    std::unique_ptr<kcDistortableObject> Clone() const override;
    bool GetExtents(geBox2& box) override;
    // The preview's transform, which moves the component and renders a new picture.
    void Transform(const geMatrix3& m) override;
    // The component takes the mapper's envelope and the picture is rendered again, then the
    // job's composite is updated. False for no preview or mapper, a mapper that is not an
    // envelope, a component that is not a valid distorted instance, or no job open.
    bool ApplyMapping(kdMapper* mapper) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* envelope, kcCadObject* parent) override;
    // A hit on the picture is reported as a node hit of the envelope object at the same point.
    bool HitTest(kcHitTestQuery& query, kcCadObject* envelope) override;
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    // The component's world bounds (its envelope's); false without a valid distorted instance.
    bool GetSourceBounds(geBox2& box) override;

    // -- The component preview, on the wrapped preview.

    kcCadObject* GetCadObject() override { return m_owner; }
    const GUID& GetComponentId() const override;
    void ClearComponentId() override;
    void SetComponentId(const GUID& id) override;
    // The wrapped preview takes a new id; the component's preview id becomes the owner's.
    void CreateNewObjectId() override;
    bool RecreateComponent() override;
    cmObjectNode* GetComponent() const override;
    bool HasComponent() const override;
    bool UpdatePicture() override;
    void ReleasePicture() override;
    void TransformObject(const geMatrix3& m) override { Transform(m); }
    bool GetObjectExtents(geBox2& box) override { return GetExtents(box); }

    kcCadModelPreview* GetModelPreview() const { return m_preview.get(); }
    kcCadObject* GetOwner() const { return m_owner; }
    void SetOwner(kcCadObject* owner) { m_owner = owner; }
    // Unlinks the wrapped preview from its component, so that deleting this object leaves the
    // component in the tree.
    void DetachComponent();

private:
    // The component when it is a valid distorted instance; none otherwise.
    cmDistortedInstanceNode* GetDistortedComponent() const;

    std::unique_ptr<kcCadModelPreview> m_preview;
    kcCadObject* m_owner = nullptr;
};
