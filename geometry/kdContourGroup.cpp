/*
 * Keeps an ordered list of contours that the group either owns or merely borrows, according to a
 * flag set in the constructor. That flag decides who deletes: an owning group frees its contours
 * when it is destroyed and accepts them through Adopt, while a lending one takes plain pointers
 * through Borrow and never frees them. Adopt, Borrow and AbsorbGroup all pass through Link, which
 * keeps empty contours out. Measurements and edits run over the list in order and leave the work
 * to each contour. Storing and reading share one routine, whose two halves must keep the same
 * field order.
 */
#include "geometry/kdContourGroup.h"

#include <algorithm>
#include <utility>

#include "geometry/kdContour.h"

CALVORA_IMPLEMENT_SERIAL(kdContourGroup, SerialObject, 1)

namespace {
constexpr int32_t kGroupVersion = 3;
} // namespace

kdContourGroup::kdContourGroup(bool ownsContours) : m_ownsContours(ownsContours) {}

kdContourGroup::~kdContourGroup()
{
    if (m_ownsContours) {
        for (kdContour* contour : m_contours)
            delete contour;
    }
}

std::unique_ptr<kdContourGroup> kdContourGroup::Clone() const
{
    // The copy owns its contours even if this group only borrows, because the clones are new and
    // have no other owner. If one clone fails, the half-built copy is dropped and deletes those
    // already made.
    auto copy = std::make_unique<kdContourGroup>(true);
    for (const kdContour* contour : m_contours) {
        if (contour->IsEmpty())
            continue;
        std::unique_ptr<kdContour> clone = contour->Clone();
        if (!clone)
            return nullptr;
        copy->AddContour(std::move(clone));
    }
    copy->m_guid = m_guid;
    return copy;
}

void kdContourGroup::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The version goes first so that a reader knows which of the trailing fields to expect. A
        // new field belongs at the end, with a higher version and a matching test in the reading
        // half.
        ar << kGroupVersion << static_cast<int32_t>(m_contours.size());
        for (const kdContour* contour : m_contours)
            ar.WriteObject(contour);
        ar << static_cast<uint8_t>(m_attribute ? 1 : 0) << m_guid;
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kGroupVersion, "kdContourGroup");
    // Contours read here are new; a group that lends its contours would leave them unowned.
    if (!m_ownsContours)
        throw SerializeError("kdContourGroup::Serialize - group does not own its contours");
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("kdContourGroup::Serialize - bad contour count");
    // One at a time, so that a damaged count ends at the end of the stream; what was read so far
    // stays in the group, which deletes it.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(kdContour));
        // Null entries are skipped, so the group may end up with fewer contours than the stored
        // count.
        if (!object)
            continue;
        // An object the archive has delivered before already has a holder; taking it here as well
        // would lead to two deletes.
        if (!ar.LastReadWasNew())
            throw SerializeError("kdContourGroup::Serialize - shared contour");
        m_contours.push_back(static_cast<kdContour*>(object));
    }
    // The value for version 1 streams, which carry no attribute. Version 2 added it and version 3
    // the guid; with older streams the guid keeps the value it had.
    m_attribute = true;
    if (version >= 2) {
        uint8_t attribute = 0;
        ar >> attribute;
        m_attribute = attribute != 0;
    }
    if (version >= 3)
        ar >> m_guid;
}

// --- Adding and removing --------------------------------------------------------------------

void kdContourGroup::Link(kdContour* contour, bool atHead)
{
    // Empty contours are not stored. An owning group has already taken this one over and must
    // delete it; a borrowed one is simply ignored. A pointer kept by the caller may thus be dead
    // even after a successful Adopt.
    if (contour->IsEmpty()) {
        if (m_ownsContours)
            delete contour;
        return;
    }
    if (atHead)
        m_contours.push_front(contour);
    else
        m_contours.push_back(contour);
}

// Taken by reference so that a refusal leaves the contour with the caller; after true the caller's
// pointer is null. A null contour counts as success.
bool kdContourGroup::Adopt(std::unique_ptr<kdContour>& contour, bool atHead)
{
    if (!contour)
        return true;
    if (!m_ownsContours)
        return false;
    Link(contour.release(), atHead);
    return true;
}

bool kdContourGroup::Borrow(kdContour* contour, bool atHead)
{
    if (!contour)
        return true;
    // An owning group would later delete a contour that belongs to someone else, so it refuses
    // plain pointers.
    if (m_ownsContours)
        return false;
    Link(contour, atHead);
    return true;
}

bool kdContourGroup::AbsorbGroup(std::unique_ptr<kdContourGroup>&& other)
{
    // Both groups must treat ownership alike, otherwise the contours would be deleted twice or not
    // at all. On refusal the other group stays with the caller.
    if (!other || other->m_ownsContours != m_ownsContours || other.get() == this)
        return false;
    const std::unique_ptr<kdContourGroup> taken = std::move(other);
    for (kdContour* contour : taken->m_contours) {
        if (contour)
            Link(contour, false);
    }
    // Must happen before taken is destroyed at the end of the function; its destructor would
    // otherwise delete contours that are now listed here.
    taken->m_contours.clear();
    return true;
}

std::unique_ptr<kdContour> kdContourGroup::RemoveFirstContour() { return DetachAt(HeadPosition()); }

std::unique_ptr<kdContour> kdContourGroup::DetachAt(Position position)
{
    // A borrowing group gives null and keeps the contour in its list, since a smart pointer would
    // claim something the group does not own.
    if (!m_ownsContours || position == NoPosition())
        return nullptr;
    std::unique_ptr<kdContour> contour(*position);
    m_contours.erase(position);
    return contour;
}

// Returns the position after the removed contour, so a loop can delete while it walks; it must
// continue from this value because the old position is invalid.
kdContourGroup::Position kdContourGroup::RemoveAt(Position position)
{
    if (position == NoPosition())
        return position;
    if (m_ownsContours)
        delete *position;
    return m_contours.erase(position);
}

std::vector<std::unique_ptr<kdContour>> kdContourGroup::RemoveAll()
{
    std::vector<std::unique_ptr<kdContour>> handed;
    if (m_ownsContours) {
        // Reserving first means no later growth can throw while some contours are held by both the
        // vector and the list. A borrowing group is emptied too, but returns an empty vector.
        handed.reserve(m_contours.size());
        for (kdContour* contour : m_contours)
            handed.emplace_back(contour);
    }
    m_contours.clear();
    return handed;
}

// --- Queries --------------------------------------------------------------------------------

int kdContourGroup::GetClosedContourCount() const
{
    return static_cast<int>(std::count_if(m_contours.begin(), m_contours.end(),
                                          [](const kdContour* contour) { return contour->IsClosed(); }));
}

int kdContourGroup::GetOpenContourCount() const { return GetCount() - GetClosedContourCount(); }

void kdContourGroup::GetBounds(geBox2& box) const
{
    box.reset();
    ExtendBounds(box);
}

// Does not reset the box, so one box can collect several groups; GetBounds is the variant that
// starts afresh.
void kdContourGroup::ExtendBounds(geBox2& box) const
{
    for (const kdContour* contour : m_contours)
        box.extend(contour->GetBounds());
}

void kdContourGroup::GetBounds3D(geBox3& box) const
{
    box.reset();
    for (const kdContour* contour : m_contours)
        box.extend(contour->GetBounds3D());
}

bool kdContourGroup::GetZRange(double& lowest, double& highest) const
{
    if (m_contours.empty()) {
        lowest = highest = 0.0;
        return false;
    }
    // The first contour with a height range sets both limits, so whatever the caller had in them
    // does not matter. Ranges 2 to 5 and -1 to 3 give -1 to 5. If no contour has a range, the
    // limits are not written and the result is false.
    bool any = false;
    for (const kdContour* contour : m_contours) {
        double low = 0.0, high = 0.0;
        if (!contour->GetZRange(low, high))
            continue;
        if (!any || low < lowest)
            lowest = low;
        if (!any || high > highest)
            highest = high;
        any = true;
    }
    return any;
}

double kdContourGroup::GetTotalLength() const
{
    double length = 0.0;
    for (const kdContour* contour : m_contours)
        length += contour->GetPolylineLength();
    return length;
}

bool kdContourGroup::HasBezierSpans() const
{
    return std::any_of(m_contours.begin(), m_contours.end(),
                       [](const kdContour* contour) { return contour->HasBezierSpans(); });
}

gePoint2 kdContourGroup::GetOuterReferencePoint() const
{
    geBox2 box;
    GetBounds(box);
    return OuterReferencePoint(box);
}

// --- Operations on every contour ------------------------------------------------------------

void kdContourGroup::JoinAllEnds()
{
    for (kdContour* contour : m_contours)
        contour->JoinEnds(contour->GetTolerance());
}

void kdContourGroup::OffsetZ(double dz)
{
    for (kdContour* contour : m_contours)
        contour->OffsetZ(dz);
}

void kdContourGroup::SetZ(double z)
{
    for (kdContour* contour : m_contours)
        contour->SetZ(z);
}

void kdContourGroup::ReverseAll()
{
    for (kdContour* contour : m_contours)
        contour->Reverse();
}

bool kdContourGroup::Transform2D(const geMatrix3& matrix)
{
    for (kdContour* contour : m_contours) {
        if (!contour->Transform2D(matrix))
            return false;
    }
    return true;
}

void kdContourGroup::SetTolerance(double tolerance)
{
    // The negated comparison also turns away NaN, which a plain test for <= 0 would let through.
    if (!(tolerance > 0.0))
        return;
    for (kdContour* contour : m_contours)
        contour->SetTolerance(tolerance);
}

void kdContourGroup::RemoveZeroLengthSpans()
{
    for (kdContour* contour : m_contours)
        contour->RemoveZeroLengthSpans();
}

bool kdContourGroup::FlattenBeziers(double tolerance, bool keepArcs)
{
    if (!(tolerance > 0.0))
        return false;
    for (kdContour* contour : m_contours) {
        // Contours with nothing to flatten are left untouched; arcs count as a reason only when
        // they are not to be kept.
        if (contour->HasBezierSpans() || (!keepArcs && contour->HasArcSpans()))
            contour->FlattenBeziers(tolerance, keepArcs);
    }
    return true;
}

bool kdContourGroup::SharpenArcCorners(double radius, bool convex, double maxDistance)
{
    for (kdContour* contour : m_contours) {
        if (contour->HasArcSpans())
            contour->SharpenArcCorners(radius, convex, maxDistance);
    }
    return true;
}

void kdContourGroup::NumberContours()
{
    // Records the present list order as 0, 1, 2 and so on, so that SortByOrderIndex can restore it
    // after the list has been rearranged.
    int32_t index = 0;
    for (kdContour* contour : m_contours)
        contour->SetOrderIndex(index++);
}

void kdContourGroup::SortByOrderIndex()
{
    // List sorting is stable and only relinks nodes: contours with equal indices keep their
    // relative order, and positions held elsewhere stay valid.
    m_contours.sort([](const kdContour* a, const kdContour* b) { return a->GetOrderIndex() < b->GetOrderIndex(); });
}
