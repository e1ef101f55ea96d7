/*
 * Implements the neutral behaviour that concrete drawing objects inherit or replace. Reading an
 * archive fills the fields by version and leaves the box unset; GetExtents later fills it through
 * the virtual CalculateExtents, and InvalidateExtents empties it again. Parameter readers cope
 * with an absent list, while the setters obtain one through ListForWriting first. SetFlag and
 * SetStateFlag change bits and touch neither the box nor the revision, so a caller whose change
 * matters to either has to move them itself.
 */
#include "cad/kcCadObject.h"

#include <atomic>

#include "cad/kcHandleList.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/IKorvaneDocument.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

CALVORA_IMPLEMENT_SERIAL(kcCadObject, SerialObject, 1)

namespace {
// Relaxed ordering is enough for a count: simultaneous increments are not lost, but seeing a new
// number does not promise that another thread's box writes are visible too. Compare it for
// equality with a remembered value; the size of the difference says little, as one box calculation
// can step it several times.
std::atomic<uint64_t> s_boxGeneration{0};
} // namespace

uint64_t kcObjectBox::Generation() { return s_boxGeneration.load(std::memory_order_relaxed); }

void kcObjectBox::MoveGeneration() { s_boxGeneration.fetch_add(1, std::memory_order_relaxed); }

// The luaParameterList base is constructed before m_parameters exists, so its constructor may keep
// this address but must not read through it. It gets the address of the pointer, not of a list,
// because the list is made later and can be replaced by Serialize.
kcCadObject::kcCadObject() : luaParameterList(&m_parameters), m_id(GUID::Create()) {}

kcCadObject::~kcCadObject() = default;

// -- The archive form.

void kcCadObject::Serialize(Archive& ar)
{
    // The order written here is the order read below. A new field goes at the end, with a higher
    // ArchiveVersion and a version test in the reading half; otherwise older archives would be
    // read out of step.
    if (ar.IsStoring()) {
        // The selection is the document's, not the file's: the bit is left out of the stored
        // word only, and the object stays selected.
        ar << ArchiveVersion << m_id << m_layerId << m_colour << m_userValue << m_flags
           << static_cast<uint32_t>(m_state & ~uint32_t(Selected)) << m_revision << m_numericId;
        ar.WriteObject(m_parameters.get());
        ar << m_sheetIndex;
        m_rotationAnchor.Serialize(ar);
        return;
    }

    int32_t version = 0;
    ar >> version;
    // Accepts 1 to 6, and comes before the other fields because the version decides which of them
    // follow.
    CheckVersion(version, 1, ArchiveVersion, "kcCadObject");
    ar >> m_id >> m_layerId >> m_colour >> m_userValue >> m_flags >> m_state >> m_revision;
    // Fields that an older version lacks are set explicitly, so that reading into a used object
    // leaves nothing of its former content. A version 1 record ends up with numeric id -1, no
    // parameter list, sheet 0 and a default anchor point.
    m_numericId = -1;
    if (version >= 2)
        ar >> m_numericId;
    m_parameters.reset();
    if (version >= 3) {
        SerialObject* list = ar.ReadObject(CALVORA_CLASS(utParameterList));
        // A back reference is a list some other object owns already.
        if (ar.LastReadWasNew())
            m_parameters.reset(static_cast<utParameterList*>(list));
    }
    // Older objects were always coloured by their layer and always drawn.
    if (version < 4)
        m_flags |= DefaultFlags;
    m_sheetIndex = 0;
    if (version >= 5)
        ar >> m_sheetIndex;
    if (version >= 6)
        m_rotationAnchor.Serialize(ar);
    else
        m_rotationAnchor.SetPoint(gePoint2());
    // The box is not part of the archive; left unset, it is calculated from the new content at the
    // next GetExtents.
    m_extents.reset();
}

// -- Virtual operations with the base's behaviour.

void kcCadObject::SetId(const GUID& id) { m_id = id; }

void kcCadObject::CreateNewId() { m_id = GUID::Create(); }

// Nothing is calculated here. Repeated calls are cheap and leave the generation alone, because
// resetting an unset box does not count as a change.
void kcCadObject::InvalidateExtents() { m_extents.reset(); }

// Callers must expect null: a group's CopyFrom takes it as a failed copy.
std::unique_ptr<kcCadObject> kcCadObject::Clone() const { return nullptr; }

// Not const, because the first call after a reset fills the cache. The reference is to the member
// itself, so its values change with later recalculations.
const geBox2& kcCadObject::GetExtents()
{
    if (m_extents.isUnset())
        CalculateExtents();
    return m_extents;
}

bool kcCadObject::CanTransform(uint32_t) const { return true; }

// CanTransform accepts all kinds, yet this moves nothing; a kind with geometry has to override it.
void kcCadObject::Transform(const geMatrix3&) {}

void kcCadObject::DrawPolyline(IKorvaneGraphicsView*, const geMatrix3&, bool) {}

void kcCadObject::DrawTransformed(IKorvaneGraphicsView*, const geMatrix3&, uint32_t, bool) {}

void kcCadObject::Draw(IKorvaneGraphicsView*, const kcCadLayer*, kcCadObject*) {}

bool kcCadObject::HitTest(kcHitTestQuery&) { return false; }

bool kcCadObject::IsInBox(const geBox2& box, bool, IKorvaneGraphicsView*) { return box.contains(GetExtents()); }

kdContour* kcCadObject::GetContour() { return nullptr; }

bool kcCadObject::AppendContours(kdContourGroup& group, double, bool* allMarked)
{
    const kdContour* contour = GetContour();
    if (!contour)
        return false;
    // The group takes ownership of what it is given, so it gets a clone and the object's own
    // contour stays where it is.
    std::unique_ptr<kdContour> copy = contour->Clone();
    if (copy) {
        // The toolpath code traces a contour back to its object by this GUID.
        copy->SetGuid(m_id);
        group.AddContour(std::move(copy));
    }
    // The flag is cleared but never set, so one variable can gather the answer over many objects;
    // the caller starts it at true.
    if (allMarked && (!IsMarkA() || !IsMarkB()))
        *allMarked = false;
    return true;
}

// Does not compare the object's own GUID, so a search has to test GetId first, as the group's
// FindById does.
kcCadObject* kcCadObject::FindById(const GUID&) { return nullptr; }

bool kcCadObject::HasPropertiesDialog() const { return false; }

void kcCadObject::ShowPropertiesDialog() {}

void kcCadObject::ReservedViewHook(IKorvaneGraphicsView*) {}

void kcCadObject::ReleaseDisplayCache(IKorvaneGraphicsView*) {}

bool kcCadObject::CanEditNodes() const { return false; }

bool kcCadObject::BeginNodeEdit() { return false; }

std::unique_ptr<kcHandleList> kcCadObject::CreateHandleList() { return nullptr; }

void kcCadObject::DrawHandles(IKorvaneGraphicsView*, kcHandleList*, uint32_t) {}

bool kcCadObject::ApplyHandleEdit(kcHandleList*) { return false; }

void kcCadObject::EndNodeEdit() {}

// Answers true although CanEditNodes is false: a kind that turns node editing on allows inserting
// and deleting unless it overrides these too.
bool kcCadObject::CanInsertNode(kdSpan*, double) { return true; }

void kcCadObject::OnNodesChanged() {}

bool kcCadObject::CanDeleteNode(kdSpan*, kdSpan*) { return true; }

bool kcCadObject::AllowsKeyNodeCommands() const { return true; }

void kcCadObject::ReservedHook() {}

void kcCadObject::OnRestored() {}

void kcCadObject::CopyAttributes(const kcCadObject* other)
{
    if (!other)
        return;
    m_layerId = other->m_layerId;
    m_colour = other->m_colour;
    m_userValue = other->m_userValue;
    m_flags = other->m_flags;
    // Copies the Selected bit along with the rest, so the deselection has to come after it: a
    // selected source with state 0x3a leaves 0x2a here. SetSelected is virtual, so an override
    // takes part.
    m_state = other->m_state;
    m_revision = other->m_revision;
    SetSelected(false);
}

void kcCadObject::CopyParameters(const kcCadObject* other, bool includeHidden, bool replace)
{
    // Leaving early for an empty source avoids giving this object a list with nothing in it.
    if (!other || !other->m_parameters || other->m_parameters->IsEmpty())
        return;
    if (!m_parameters)
        m_parameters = std::make_unique<utParameterList>();
    // Merge takes replace before includeHidden, the reverse of this method's own parameters; both
    // are bool, so the compiler would not notice a swap.
    m_parameters->Merge(other->m_parameters.get(), replace, includeHidden);
}

bool kcCadObject::IsImageObject() const { return false; }

bool kcCadObject::IsNonVectorObject() const { return false; }

void kcCadObject::SetSheetIndex(int32_t index) { m_sheetIndex = index; }

void kcCadObject::SetSelected(bool on) { SetStateFlag(Selected, on); }

bool kcCadObject::IsMarkA() const { return HasStateFlag(MarkA); }

void kcCadObject::SetMarkA(bool on) { SetStateFlag(MarkA, on); }

bool kcCadObject::IsMarkB() const { return HasStateFlag(MarkB); }

void kcCadObject::SetMarkB(bool on) { SetStateFlag(MarkB, on); }

bool kcCadObject::GetSnapPoint(const gePoint2&, double, uint8_t, uint8_t, uint8_t, uint8_t, kdSnapPoint&)
{
    return false;
}

void kcCadObject::CalculateExtents() {}

// -- Flags.

void kcCadObject::SetFlag(uint32_t mask, bool on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }

// The mask may name several bits. With state 0x2a, mask 0x10 gives 0x3a when on and 0x2a again
// when off; the other bits stay.
void kcCadObject::SetStateFlag(uint32_t mask, bool on) { m_state = on ? (m_state | mask) : (m_state & ~mask); }

// -- Parameters.

bool kcCadObject::HasParameter(std::string_view name, int32_t type) const
{
    return m_parameters && m_parameters->Exists(name, type);
}

double kcCadObject::GetDoubleParameter(std::string_view name, double def, bool addIfMissing)
{
    // Without a list, addIfMissing has no effect: the default is returned and nothing is stored.
    // The other typed readers follow the same rule.
    return m_parameters ? m_parameters->GetDouble(name, def, addIfMissing) : def;
}

int32_t kcCadObject::GetIntParameter(std::string_view name, int32_t def, bool addIfMissing)
{
    return m_parameters ? m_parameters->GetInt(name, def, addIfMissing) : def;
}

bool kcCadObject::GetBoolParameter(std::string_view name, bool def, bool addIfMissing)
{
    return m_parameters ? m_parameters->GetBool(name, def, addIfMissing) : def;
}

std::string kcCadObject::GetStringParameter(std::string_view name, std::string_view def, bool addIfMissing)
{
    // Returns a copy, so the result does not depend on the lifetime of def or of the stored value.
    return std::string(m_parameters ? m_parameters->GetString(name, def, addIfMissing) : def);
}

GUID kcCadObject::GetGuidParameter(std::string_view name, const GUID& def, bool addIfMissing)
{
    return m_parameters ? m_parameters->GetGuid(name, def, addIfMissing) : def;
}

bool kcCadObject::RemoveParameter(std::string_view name, int32_t type)
{
    return m_parameters && m_parameters->Remove(name, type);
}

namespace {

// The object's list, made on the first value set; none when memory runs out (the value is
// then dropped).
utParameterList* ListForWriting(std::unique_ptr<utParameterList>& list)
{
    // Takes the owning pointer by reference so that the new list lands in the object. The catch
    // covers the making of the list alone; what a setter throws afterwards is not caught here.
    if (!list) {
        try {
            list = std::make_unique<utParameterList>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return list.get();
}

} // namespace

void kcCadObject::SetDoubleParameter(std::string_view name, double value)
{
    if (utParameterList* list = ListForWriting(m_parameters))
        list->SetDouble(name, value);
}

void kcCadObject::SetIntParameter(std::string_view name, int32_t value)
{
    if (utParameterList* list = ListForWriting(m_parameters))
        list->SetInt(name, value);
}

void kcCadObject::SetBoolParameter(std::string_view name, bool value)
{
    if (utParameterList* list = ListForWriting(m_parameters))
        list->SetBool(name, value);
}

void kcCadObject::SetStringParameter(std::string_view name, std::string_view value)
{
    if (utParameterList* list = ListForWriting(m_parameters))
        list->SetString(name, value);
}

void kcCadObject::SetGuidParameter(std::string_view name, const GUID& value)
{
    if (utParameterList* list = ListForWriting(m_parameters))
        list->SetGuid(name, value);
}

// -- Drawing.

void kcCadObject::SelectPen(IKorvaneGraphicsView* view, uint32_t layerColour) const
{
    // The view is used unchecked, so callers test it first.
    const uint32_t normal = HasFlag(ColourByLayer) ? layerColour : static_cast<uint32_t>(m_colour);
    if (!IsSelected()) {
        view->SetPen(normal, false, false);
        return;
    }
    const uint32_t selection = view->GetHighlightColour();
    const bool dotted = view->IsHighlightOn();
    // A selection colour equal to the view code means the view has none: the normal colour stays
    // and the line style alone can show the selection.
    if (static_cast<int32_t>(selection) != view->GetViewCode())
        view->SetPen(selection, dotted, false);
    else
        view->SetPen(normal, dotted, false);
}

int32_t kcCadObject::SelectionShowState(IKorvaneGraphicsView* view) const
{
    // Tested before the view, so an unselected object gives 0 even with a null view; a selected
    // one then gives -1.
    if (!IsSelected())
        return 0;
    IKorvaneDocument* document = view ? view->GetDocument() : nullptr;
    if (!document)
        return -1;
    // Filled in by the call below. Tool active with the mode on gives 2; either of them off gives
    // 1.
    bool selectionMode = false;
    const bool selectTool = document->IsSelectToolActive(selectionMode);
    return selectTool && selectionMode ? 2 : 1;
}
