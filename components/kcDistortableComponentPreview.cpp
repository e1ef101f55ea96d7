/*
 * Lets an envelope distorter bend a placed component by way of its model preview. Calls go through
 * m_preview, and a null m_preview is the one sign of an invalid object. Where the distorted
 * instance itself is needed, GetDistortedComponent looks it up afresh, so no node pointer is kept
 * here. ApplyMapping takes a new envelope from the mapper to that node, then to the picture and
 * the job's composite. The constructor, Serialize and DetachComponent settle who owns the preview
 * and whether its component outlives it.
 */
#include "components/kcDistortableComponentPreview.h"

#include <new>

#include "cad/kcCadContour.h"
#include "cad/kcHitTestQuery.h"
#include "components/KorvaneModelManager.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmJobDocument.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/kdMapper.h"

CALVORA_IMPLEMENT_SERIAL(kcDistortableComponentPreview, kcDistortableObject, 1)

kcDistortableComponentPreview::kcDistortableComponentPreview() = default;

kcDistortableComponentPreview::kcDistortableComponentPreview(std::unique_ptr<kcCadModelPreview>&& preview, geBox2* box)
{
    if (!preview)
        return;
    // The member must be filled before the lookup below, because GetDistortedComponent reads
    // through m_preview.
    m_preview = std::move(preview);
    cmDistortedInstanceNode* component = GetDistortedComponent();
    if (!component) {
        // Not the user's mistake to lose the component over: it stays in the tree.
        DetachComponent();
        // Deleting a preview that is still linked would take the component with it, so this must
        // follow the detach.
        m_preview.reset();
        return;
    }
    if (box)
        component->ComputeWorldBounds(*box);
}

kcDistortableComponentPreview::~kcDistortableComponentPreview() = default;

void kcDistortableComponentPreview::Serialize(Archive& ar)
{
    kcDistortableObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        ar.WriteObject(m_preview.get());
        ar.WriteObject(m_owner);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcDistortableComponentPreview");
    auto* preview = ar.ReadObjectAs<kcCadModelPreview>();
    // Only a preview created by this very read may be taken over. A reference to one read earlier
    // belongs elsewhere, and owning it here too would delete it twice.
    m_preview.reset(ar.LastReadWasNew() ? preview : nullptr);
    // The owner is the distorter being read, so it comes back as a reference to it.
    auto* owner = ar.ReadObjectAs<kcCadObject>();
    // m_owner is never deleted by this class, so an object first created by this read would have
    // nobody to free it.
    if (ar.LastReadWasNew()) {
        delete owner;
        owner = nullptr;
    }
    m_owner = owner;
}

cmDistortedInstanceNode* kcDistortableComponentPreview::GetDistortedComponent() const
{
    auto* node = m_preview ? dynamic_cast<cmDistortedInstanceNode*>(m_preview->GetComponent()) : nullptr;
    return node && !node->IsInvalid() ? node : nullptr;
}

void kcDistortableComponentPreview::DetachComponent()
{
    if (m_preview)
        m_preview->ClearComponentId();
}

// -- The distortable object.

std::unique_ptr<kcDistortableObject> kcDistortableComponentPreview::Clone() const
{
    std::unique_ptr<kcCadObject> copy = m_preview ? m_preview->Clone() : nullptr;
    auto* preview = dynamic_cast<kcCadModelPreview*>(copy.get());
    if (!preview)
        return nullptr;
    // Until the cast has succeeded, copy keeps the ownership, so a clone of another type is freed
    // on return. Only then does the typed pointer take over.
    copy.release();
    return std::make_unique<kcDistortableComponentPreview>(std::unique_ptr<kcCadModelPreview>(preview), nullptr);
}

bool kcDistortableComponentPreview::GetExtents(geBox2& box)
{
    if (!m_preview)
        return false;
    box = m_preview->GetExtents();
    return !box.isUnset();
}

void kcDistortableComponentPreview::Transform(const geMatrix3& m)
{
    if (m_preview)
        m_preview->Transform(m);
}

bool kcDistortableComponentPreview::ApplyMapping(kdMapper* mapper)
{
    if (!m_preview || !mapper || !mapper->IsEnvelope())
        return false;
    cmDistortedInstanceNode* component = GetDistortedComponent();
    if (!component)
        return false;
    // The node needs the envelope before its picture is rendered. From here on a false result no
    // longer means that nothing changed: with no job open, the new envelope and picture stay.
    component->SetEnvelope(mapper->GetEnvelopeDistorter());
    m_preview->UpdatePicture();
    cmJobDocument* document = GetActiveDocument();
    KorvaneModelManager* manager = document ? document->GetModelManager() : nullptr;
    if (!manager)
        return false;
    manager->UpdateCompositeModel(true, true);
    return true;
}

void kcDistortableComponentPreview::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                                    bool xorMode)
{
    if (m_preview)
        m_preview->DrawTransformed(view, m, colour, xorMode);
}

void kcDistortableComponentPreview::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject*,
                                         kcCadObject* parent)
{
    if (m_preview)
        m_preview->Draw(view, layer, parent);
}

bool kcDistortableComponentPreview::HitTest(kcHitTestQuery& query, kcCadObject* envelope)
{
    if (!m_preview)
        return false;
    const bool hit = m_preview->HitTest(query);
    // The wrapped preview has left its own hit in the query, and its point is read before
    // SetResult replaces it. If the allocation fails, that hit stays and the call still returns
    // true.
    if (hit && query.result) {
        auto* info = new (std::nothrow)
            kcCadContourHitInfo(kCursorHitInfo::Node, envelope, query.result->hitPoint, query.cursor);
        if (info)
            info->contourObject = dynamic_cast<kcCadContour*>(envelope);
        query.SetResult(std::unique_ptr<kCursorHitInfo>(info));
    }
    return hit;
}

bool kcDistortableComponentPreview::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    return m_preview && m_preview->IsInBox(box, crossing, view);
}

bool kcDistortableComponentPreview::GetSourceBounds(geBox2& box)
{
    cmDistortedInstanceNode* component = GetDistortedComponent();
    if (!component)
        return false;
    component->ComputeWorldBounds(box);
    return !box.isUnset();
}

// -- The component preview.

const GUID& kcDistortableComponentPreview::GetComponentId() const
{
    return m_preview ? m_preview->GetComponentId() : m_componentId;
}

void kcDistortableComponentPreview::ClearComponentId()
{
    if (m_preview)
        m_preview->ClearComponentId();
}

void kcDistortableComponentPreview::SetComponentId(const GUID& id)
{
    if (m_preview)
        m_preview->SetComponentId(id);
}

void kcDistortableComponentPreview::CreateNewObjectId()
{
    if (!m_preview)
        return;
    m_preview->CreateNewObjectId();
    // Done after the wrapped preview's renewal, so that the owner's id is the one written last and
    // the component refers to the distorter.
    if (cmObjectNode* component = GetComponent(); component && m_owner)
        component->SetPreviewId(m_owner->GetId());
}

bool kcDistortableComponentPreview::RecreateComponent() { return m_preview && m_preview->RecreateComponent(); }

cmObjectNode* kcDistortableComponentPreview::GetComponent() const
{
    // Gives the node whatever its kind or state; GetDistortedComponent adds those checks.
    return m_preview ? m_preview->GetComponent() : nullptr;
}

bool kcDistortableComponentPreview::HasComponent() const { return m_preview && m_preview->HasComponent(); }

bool kcDistortableComponentPreview::UpdatePicture() { return m_preview && m_preview->UpdatePicture(); }

void kcDistortableComponentPreview::ReleasePicture()
{
    if (m_preview)
        m_preview->ReleasePicture();
}
