#pragma once
// kcComponentEnvelopeDistorter: the envelope distorter of a distorted component, and so the
// component's object in the drawing. It bends a kcDistortableComponentPreview over the
// component's model preview, starting from the component's own envelope, and keeps the
// component's preview id on its own id. Deleting it deletes the component (through the
// wrapped preview).
//
// When it cannot be set up (the node is not a valid distorted instance, or its envelope gives
// no mapping) it stays empty, the component stays in the tree untouched, and the failure is
// shown to the user.
//
// Archive form: the kcEnvelopeDistorter form, then u32 version 1; any other version throws
// "kcComponentEnvelopeDistorter::Serialize - wrong version".

#include "components/kcEnvelopeDistorter.h"

class cmDistortedInstanceNode;
class kcCadModelPreview;
class kcDistortableComponentPreview;

class kcComponentEnvelopeDistorter : public kcEnvelopeDistorter {
    CALVORA_DECLARE_SERIAL(kcComponentEnvelopeDistorter)
public:
    // What the user is told when the distorter cannot be set up.
    static constexpr const char* SetupFailedText =
        "Unable to set up the envelope of the distorted component - the component is left unchanged";

    // Empty, for reading; not always drawn, the grid shown.
    kcComponentEnvelopeDistorter();
    // Around the node's own envelope, over a new model preview of it.
    explicit kcComponentEnvelopeDistorter(cmDistortedInstanceNode* node);
    ~kcComponentEnvelopeDistorter() override;

    void Serialize(Archive& ar) override;
    // The id, then the component's preview id := the id.
    void SetId(const GUID& id) override;
    // A new id, then the wrapped preview's new id and the component's preview id.
    void CreateNewId() override;
    // The wrapped preview takes this object's selected state first; nothing is drawn without it.
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    void ReservedViewHook(IKorvaneGraphicsView* view) override;
    void ReleaseDisplayCache(IKorvaneGraphicsView* view) override;
    // After undo or redo the component takes the envelope again.
    void OnRestored() override;

    // The bent preview, or none when it was lost.
    kcDistortableComponentPreview* GetComponentPreview() const;
};

// The model preview a component's envelope distorter wraps; none without one.
kcCadModelPreview* GetInnerModelPreview(const kcComponentEnvelopeDistorter* distorter);
// Makes component envelope distorters known to the preview queries (kcIsComponentPreview,
// kcGetComponentPreview) and to the layers' run of previews; called by the class registration.
void kcRegisterComponentDistorterQueries();
