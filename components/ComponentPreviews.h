#pragma once
// The drawing objects that stand for components of the 3D side, so that a component can be
// selected, moved, scaled, rotated and deleted with the ordinary drawing tools. The link runs
// both ways by GUID: the object keeps the component's id, the component keeps the object's id as
// its preview id. Components are looked up in the model manager of the active job document
// (cmJobDocument.h); without a job every lookup finds nothing.
//
// - kcComponentPreview: the interface by which a drawing object stands for a component. The
//   model preview implements it, and so does what the envelope distorter of a distorted
//   component bends.
// - kcCadModelPreview: a bitmap showing a grey picture of the component from above, placed over
//   the area the component covers. Deleting it deletes the component; transforming it transforms
//   the component and renders a new picture; selecting it selects the component.
// - kcActiveComponentPreview: the placeholder of the component under edit; it draws the model
//   manager's working-model preview.
//
// Archive forms: kcCadModelPreview writes the bitmap's form, then u32 version 1 and the
// component id (16 bytes); kcActiveComponentPreview the drawing object's form, then u32 version
// 1. A newer version throws "kcCadModelPreview::Serialize - wrong version" or
// "kcActiveComponentPreview::Serialize - wrong version".

#include <cstdint>

#include "cad/kcCadBitmap.h"
#include "platform/Guid.h"

class cmObjectNode;
class geMatrix3;
class kcCadObjectList;
class kcSelectionList;

class kcComponentPreview {
public:
    virtual ~kcComponentPreview() = default;

    // The drawing object that stands for the component.
    virtual kcCadObject* GetCadObject() = 0;
    virtual const GUID& GetComponentId() const = 0;
    virtual void ClearComponentId() = 0;
    virtual void SetComponentId(const GUID& id) = 0;
    // Gives the drawing object a new GUID and makes it the component's preview id.
    virtual void CreateNewObjectId() = 0;
    // Adds a copy of the component to the tree and links to the copy; false (the id cleared when
    // the component is gone) when there is nothing to copy.
    virtual bool RecreateComponent() = 0;
    // The component, by id in the job's model manager; none for a nil id or without a job.
    virtual cmObjectNode* GetComponent() const = 0;
    virtual bool HasComponent() const = 0;
    // Renders the picture again from the component; false without one.
    virtual bool UpdatePicture() = 0;
    // Drops the picture and its outline.
    virtual void ReleasePicture() = 0;
    virtual void TransformObject(const geMatrix3& m) = 0;
    // The drawing object's extents; true.
    virtual bool GetObjectExtents(geBox2& box) = 0;

protected:
    GUID m_componentId = GUID::Null();
};

class kcCadModelPreview : public kcCadBitmap, public kcComponentPreview {
    CALVORA_DECLARE_SERIAL(kcCadModelPreview)
public:
    static constexpr uint32_t ArchiveVersion = 1;
    // The picture's pixel budget and its margin in cells.
    static constexpr int PicturePixels = 500000;
    static constexpr int PictureMarginCells = 3;

    // Not linked, no picture; for reading.
    kcCadModelPreview();
    // Linked to the component (when given), with its picture rendered and placed.
    explicit kcCadModelPreview(cmObjectNode* component);
    // Takes the component out of the tree and deletes it, then updates the composite unless the
    // job's document is itself being destroyed.
    ~kcCadModelPreview() override;

    void Serialize(Archive& ar) override;
    // A new GUID, which becomes the component's preview id when the component is found.
    void CreateNewId() override;
    // Previews are not copied as drawing objects: none.
    std::unique_ptr<kcCadObject> Clone() const override;
    // Every kind of transform.
    bool CanTransform(uint32_t kinds) const override;
    // Transforms the component, the rotation anchor and the picture (rendered anew).
    void Transform(const geMatrix3& m) override;
    // False while the object is neither always drawn nor shown (its component hidden).
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    // The component is selected with its preview.
    void SetSelected(bool on) override;

    kcCadObject* GetCadObject() override { return this; }
    const GUID& GetComponentId() const override { return m_componentId; }
    void ClearComponentId() override { m_componentId = GUID::Null(); }
    void SetComponentId(const GUID& id) override { m_componentId = id; }
    void CreateNewObjectId() override { CreateNewId(); }
    bool RecreateComponent() override;
    cmObjectNode* GetComponent() const override;
    bool HasComponent() const override;
    bool UpdatePicture() override;
    void ReleasePicture() override;
    void TransformObject(const geMatrix3& m) override { Transform(m); }
    bool GetObjectExtents(geBox2& box) override;

private:
    // Renders the component's greyscale picture and places it over the area it covers.
    bool PlacePicture(cmObjectNode* component);
};

class kcActiveComponentPreview : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcActiveComponentPreview)
public:
    static constexpr uint32_t ArchiveVersion = 1;

    kcActiveComponentPreview();
    ~kcActiveComponentPreview() override;

    void Serialize(Archive& ar) override;
    // The model manager's working-model preview, drawn into the same view.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;

    // The number of live objects of this class, so that the manager need not search the drawing
    // for them when there are none.
    static int GetLiveCount();
};

// The envelope distorter of a distorted component stands for its component too. Its code
// installs how to recognise one and reach the preview that it bends (that preview's interface,
// or none when the distortable was lost); until then no object is a distorter.
struct kcComponentDistorterQueries {
    bool (*isComponentDistorter)(const kcCadObject* object) = nullptr;
    kcComponentPreview* (*distortedPreview)(kcCadObject* distorter) = nullptr;
};
// Installs the queries and answers the ones it replaced.
kcComponentDistorterQueries InstallComponentDistorterQueries(kcComponentDistorterQueries queries);

// A model preview or a component's envelope distorter.
bool kcIsComponentPreview(const kcCadObject* object);
// The model preview's own interface; for a component's envelope distorter that of the preview it
// bends; none otherwise.
kcComponentPreview* kcGetComponentPreview(kcCadObject* object);
bool kcListHasComponentPreview(const kcCadObjectList& objects);
// Model previews plus component envelope distorters in the selection.
int kcCountComponentPreviews(const kcSelectionList& selection);
