/*
 * Connects an envelope distorter with the component it bends. The constructor wraps the node's
 * model preview, hands it to the base class together with the node's own distorter, and only then
 * links the two sides: the preview learns its owner and the node the distorter's id. SetId and
 * CreateNewId keep that link up to date, while drawing and view calls reach the model preview
 * through GetInnerModelPreview and do nothing when there is none.
 */
#include "components/kcComponentEnvelopeDistorter.h"

#include "cad/kcLayerPreviews.h"
#include "components/ComponentPreviews.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/kcDistortableComponentPreview.h"
#include "foundation/text/utMessages.h"

CALVORA_IMPLEMENT_SERIAL(kcComponentEnvelopeDistorter, kcEnvelopeDistorter, 1)

kcComponentEnvelopeDistorter::kcComponentEnvelopeDistorter()
{
    // The preview's visibility follows the component's.
    SetFlag(AlwaysDrawn, false);
    SetShowGrid(true);
}

kcComponentEnvelopeDistorter::kcComponentEnvelopeDistorter(cmDistortedInstanceNode* node)
    : kcComponentEnvelopeDistorter()
{
    // A null node gives an empty distorter without a message.
    if (!node)
        return;
    auto made = std::make_unique<kcDistortableComponentPreview>(std::make_unique<kcCadModelPreview>(node), nullptr);
    // Ownership moves on below, so this plain pointer is kept to reach the derived type
    // afterwards.
    kcDistortableComponentPreview* preview = made.get();
    // Held as the base, so that a refused distortable stays here.
    std::unique_ptr<kcDistortableObject> distortable = std::move(made);
    // Validity is tested first, so an invalid preview is never offered to the base class and is
    // still held here for the detaching below.
    if (preview->IsInvalid() || !SetDistortable(std::move(distortable), nullptr, node->GetDistorter())) {
        // The component must outlive the preview it is dropped with.
        if (distortable)
            preview->DetachComponent();
        ShowMessage(SetupFailedText);
        return;
    }
    // Reached only once the preview is accepted; after a failure the node's preview id must not
    // name a distorter that bends nothing.
    preview->SetOwner(this);
    node->SetPreviewId(GetId());
}

kcComponentEnvelopeDistorter::~kcComponentEnvelopeDistorter() = default;

void kcComponentEnvelopeDistorter::Serialize(Archive& ar)
{
    kcEnvelopeDistorter::Serialize(ar);
    SerializeKindVersion(ar, "kcComponentEnvelopeDistorter");
}

kcDistortableComponentPreview* kcComponentEnvelopeDistorter::GetComponentPreview() const
{
    // Null both when nothing is held and when the distortable is of another type, so callers have
    // to test it.
    return dynamic_cast<kcDistortableComponentPreview*>(GetDistortable());
}

void kcComponentEnvelopeDistorter::SetId(const GUID& id)
{
    // The base takes the id first because GetId is read back for the component below.
    kcEnvelopeDistorter::SetId(id);
    if (kcDistortableComponentPreview* preview = GetComponentPreview())
        if (cmObjectNode* component = preview->GetComponent())
            component->SetPreviewId(GetId());
}

void kcComponentEnvelopeDistorter::CreateNewId()
{
    kcEnvelopeDistorter::CreateNewId();
    if (kcDistortableComponentPreview* preview = GetComponentPreview())
        preview->CreateNewObjectId();
}

void kcComponentEnvelopeDistorter::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                                   bool xorMode)
{
    kcCadModelPreview* inner = GetInnerModelPreview(this);
    if (!inner)
        return;
    // Passed on before the base draws, otherwise the model preview would show the selection of an
    // earlier draw. Draw does the same.
    inner->SetStateFlag(Selected, IsSelected());
    kcEnvelopeDistorter::DrawTransformed(view, m, colour, xorMode);
}

void kcComponentEnvelopeDistorter::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    kcCadModelPreview* inner = GetInnerModelPreview(this);
    if (!inner)
        return;
    inner->SetStateFlag(Selected, IsSelected());
    kcEnvelopeDistorter::Draw(view, layer, parent);
}

void kcComponentEnvelopeDistorter::ReservedViewHook(IKorvaneGraphicsView* view)
{
    if (kcCadModelPreview* inner = GetInnerModelPreview(this))
        inner->ReservedViewHook(view);
}

void kcComponentEnvelopeDistorter::ReleaseDisplayCache(IKorvaneGraphicsView* view)
{
    if (kcCadModelPreview* inner = GetInnerModelPreview(this))
        inner->ReleaseDisplayCache(view);
}

void kcComponentEnvelopeDistorter::OnRestored() { UpdateDistortion(); }

kcCadModelPreview* GetInnerModelPreview(const kcComponentEnvelopeDistorter* distorter)
{
    // Accepts a null distorter, and each missing link on the way gives null.
    kcDistortableComponentPreview* preview = distorter ? distorter->GetComponentPreview() : nullptr;
    return preview ? preview->GetModelPreview() : nullptr;
}

void kcRegisterComponentDistorterQueries()
{
    kcComponentDistorterQueries queries;
    queries.isComponentDistorter = [](const kcCadObject* object) {
        return object->IsKindOf(CALVORA_CLASS(kcComponentEnvelopeDistorter));
    };
    queries.distortedPreview = [](kcCadObject* object) -> kcComponentPreview* {
        // The cast is unchecked, so this may be asked only about an object that
        // isComponentDistorter has accepted.
        return static_cast<kcComponentEnvelopeDistorter*>(object)->GetComponentPreview();
    };
    InstallComponentDistorterQueries(queries);
    kcRegisterLayerPreviewClass(CALVORA_CLASS(kcComponentEnvelopeDistorter));
}
