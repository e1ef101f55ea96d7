/*
 * Ties drawing objects to components by GUID, so that moving, selecting or deleting the drawing
 * object acts on the component. A model preview looks its component up afresh through the active
 * document's model manager, changes it, and then renders its own picture from the result. The
 * active-component placeholder holds no link and passes drawing on to the manager's working
 * preview. The free functions at the end let callers treat model previews and envelope distorters
 * alike, the latter through a shared set of installed queries.
 */
#include "components/ComponentPreviews.h"

#include <atomic>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/cmObjectNode.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "platform/Archive.h"

CALVORA_IMPLEMENT_SERIAL(kcCadModelPreview, kcCadBitmap, 1)
CALVORA_IMPLEMENT_SERIAL(kcActiveComponentPreview, kcCadObject, 1)

namespace {

// Raised by the constructor and lowered by the destructor; atomic so that the count stays right if
// previews come and go on several threads.
std::atomic<int> g_liveActivePreviews{0};
kcComponentDistorterQueries g_distorterQueries;

KorvaneModelManager* JobModelManager()
{
    cmJobDocument* document = GetActiveDocument();
    return document ? document->GetModelManager() : nullptr;
}

// False for a null object and while no query is installed, so callers need no check of their own.
bool IsComponentDistorter(const kcCadObject* object)
{
    return object && g_distorterQueries.isComponentDistorter && g_distorterQueries.isComponentDistorter(object);
}

} // namespace

// -- The model preview.

// The picture-taking constructor of the bitmap marks the object as not created empty; the
// preview's visibility follows its component's, so it is not always drawn.
kcCadModelPreview::kcCadModelPreview() : kcCadBitmap(nullptr, gePoint2(), 0, 0, std::string())
{
    SetFlag(AlwaysDrawn, false);
}

// Sets this side of the link only: the component's preview id is left to the caller. A component
// that yields no picture is still linked.
kcCadModelPreview::kcCadModelPreview(cmObjectNode* component) : kcCadModelPreview()
{
    if (!component)
        return;
    m_componentId = component->GetId();
    PlacePicture(component);
}

// Deletes the linked component with the preview. A nil id, a component already gone or a missing
// job makes it a plain destruction, so clear the id first to keep the component.
kcCadModelPreview::~kcCadModelPreview()
{
    KorvaneModelManager* manager = JobModelManager();
    // A preview dropped because its record failed to read was never the user's to delete with.
    if (!manager || !HasComponent() || Archive::IsDiscardingFailedRead())
        return;
    // RemoveNode hands over the node and reset deletes it at once, before the composite is
    // rendered without it.
    manager->RemoveNode(m_componentId).reset();
    const cmJobDocument* document = GetActiveDocument();
    if (!document->IsDestroying())
        manager->UpdateCompositeModel(true, true);
}

void kcCadModelPreview::Serialize(Archive& ar)
{
    kcCadBitmap::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_componentId;
        return;
    }
    uint32_t version = 0;
    ar >> version;
    // Thrown before the id is read, so a preview fresh from the default constructor keeps its nil
    // id and its destructor deletes no component.
    if (version > ArchiveVersion)
        throw SerializeError("kcCadModelPreview::Serialize - wrong version");
    ar >> m_componentId;
    if (KorvaneImage* picture = GetImage()) {
        picture->SetTransIndex(0);
        picture->SetTransColor(ReservedGreen);
    }
    // Set again after the bitmap's form is read, so that the flag is off whatever the record held.
    SetFlag(AlwaysDrawn, false);
}

void kcCadModelPreview::CreateNewId()
{
    // The base goes first, so that GetId below gives the new GUID.
    kcCadBitmap::CreateNewId();
    if (cmObjectNode* component = GetComponent())
        component->SetPreviewId(GetId());
}

std::unique_ptr<kcCadObject> kcCadModelPreview::Clone() const { return nullptr; }

bool kcCadModelPreview::CanTransform(uint32_t) const { return true; }

// The bitmap's own Transform is not called: the component is transformed, and the picture is
// rendered from it and placed over its new area. So the component must change before
// UpdatePicture.
void kcCadModelPreview::Transform(const geMatrix3& m)
{
    InvalidateExtents();
    cmObjectNode* component = GetComponent();
    if (!component)
        return;
    component->Transform(m, true);
    GetRotationAnchor().Transform(m);
    UpdatePicture();
    // Looks the component up again; a true answer also means that there is a manager to
    // dereference.
    if (HasComponent())
        JobModelManager()->UpdateCompositeModel(true, true);
}

bool kcCadModelPreview::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    if (!HasFlag(AlwaysDrawn) && !HasStateFlag(Shown))
        return false;
    return kcCadBitmap::IsInBox(box, crossing, view);
}

void kcCadModelPreview::SetSelected(bool on)
{
    kcCadBitmap::SetSelected(on);
    if (cmObjectNode* component = GetComponent())
        component->SetSelected(on);
}

bool kcCadModelPreview::RecreateComponent()
{
    KorvaneModelManager* manager = JobModelManager();
    if (!manager)
        return false;
    cmObjectNode* component = GetComponent();
    if (!component) {
        ClearComponentId();
        return false;
    }
    // The original stays in the tree. If the copy fails, the link still points to the original.
    std::unique_ptr<cmObjectNode> copy = component->Clone();
    if (!copy || copy->IsInvalid())
        return false;
    // The id is taken here because the copy is moved away below.
    m_componentId = copy->GetId();
    copy->SetPreviewId(GetId());
    const GUID parentId = component->GetParentId();
    return manager->AddNode(std::move(copy), true, parentId);
}

// Searches by id at each call instead of keeping a pointer, so a deleted component gives null, not
// a dangling pointer. Do not store the result across tree changes.
cmObjectNode* kcCadModelPreview::GetComponent() const
{
    KorvaneModelManager* manager = m_componentId.IsNull() ? nullptr : JobModelManager();
    return manager ? manager->FindNodeById(m_componentId) : nullptr;
}

bool kcCadModelPreview::HasComponent() const { return GetComponent() != nullptr; }

// The component must not be null. When rendering yields nothing, the old picture is left in place;
// UpdatePicture then drops it.
bool kcCadModelPreview::PlacePicture(cmObjectNode* component)
{
    geBox2 area;
    std::unique_ptr<KorvaneImage> picture = component->CreateGreyscaleImage(PicturePixels, area, PictureMarginCells);
    if (!picture)
        return false;
    return SetImage(std::move(picture), area.min, area.width(), area.height());
}

bool kcCadModelPreview::UpdatePicture()
{
    cmObjectNode* component = GetComponent();
    if (!component)
        return false;
    if (!PlacePicture(component)) {
        ReleasePicture();
        return false;
    }
    // Back to the plain faded palette; a selected preview shows its selection palette again at
    // the next draw.
    const bool selected = IsSelected();
    // The state flag is changed directly, not through SetSelected, which would deselect the
    // component as well.
    SetStateFlag(Selected, false);
    UpdateSelectionPalette(nullptr);
    SetStateFlag(Selected, selected);
    return true;
}

void kcCadModelPreview::ReleasePicture() { DropPicture(); }

bool kcCadModelPreview::GetObjectExtents(geBox2& box)
{
    box = GetExtents();
    return true;
}

// -- The active component's placeholder.

kcActiveComponentPreview::kcActiveComponentPreview() { ++g_liveActivePreviews; }

kcActiveComponentPreview::~kcActiveComponentPreview() { --g_liveActivePreviews; }

int kcActiveComponentPreview::GetLiveCount() { return g_liveActivePreviews.load(); }

void kcActiveComponentPreview::Serialize(Archive& ar)
{
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        return;
    }
    uint32_t version = 0;
    ar >> version;
    if (version > ArchiveVersion)
        throw SerializeError("kcActiveComponentPreview::Serialize - wrong version");
}

void kcActiveComponentPreview::Draw(IKorvaneGraphicsView* view, const kcCadLayer*, kcCadObject*)
{
    // Without a job or a working preview nothing is drawn.
    if (KorvaneModelManager* manager = JobModelManager())
        if (kcCadBitmap* preview = manager->GetWorkingPreview())
            preview->Draw(view, nullptr, nullptr);
}

// -- Finding previews.

void kcSetComponentDistorterQueries(const kcComponentDistorterQueries& queries) { g_distorterQueries = queries; }

bool kcIsComponentPreview(const kcCadObject* object)
{
    return (object && object->IsKindOf(CALVORA_CLASS(kcCadModelPreview))) || IsComponentDistorter(object);
}

// May be null for an object that kcIsComponentPreview accepts, as when a distorter has lost its
// distortable, so check the result even after that test.
kcComponentPreview* kcGetComponentPreview(kcCadObject* object)
{
    if (!object)
        return nullptr;
    // The cast goes through kcCadModelPreview because the interface is its second base, and the
    // conversion on return adjusts the pointer.
    if (object->IsKindOf(CALVORA_CLASS(kcCadModelPreview)))
        return static_cast<kcCadModelPreview*>(object);
    if (IsComponentDistorter(object) && g_distorterQueries.distortedPreview)
        return g_distorterQueries.distortedPreview(object);
    return nullptr;
}

bool kcListHasComponentPreview(const kcCadObjectList& objects)
{
    for (const kcCadObject* object : objects)
        if (kcIsComponentPreview(object))
            return true;
    return false;
}

// Two model previews, one component distorter and a plain contour give 3.
int kcCountComponentPreviews(const kcSelectionList& selection)
{
    int count = 0;
    for (const kcCadObject* object : selection)
        if (kcIsComponentPreview(object))
            ++count;
    return count;
}
