// The dimension objects' parts, their handling as drawing objects, copies and archive forms.
#include "cad/kcCadDimensioningObject.h"

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcHitTestQuery.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdArcSpan.h"

// Builds the parts of dimension objects, handles them as one drawing object, and copies and stores
// them with the points that define each kind. The base class owns the parts: the builders fill
// m_parts, and drawing, hit testing and extents loop over it. Each kind adds its own definition
// through Serialize, which calls the base first, Clone, which ends in FinishClone, and
// TransformDefinition, which the base's Transform calls. Loading reads the parts back from the
// archive instead of building them anew.
CALVORA_IMPLEMENT_SERIAL(kcCadDimensioningObject, kcCadObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcCadLinearDimensioningObject, kcCadDimensioningObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcCadArcDimensioningObject, kcCadDimensioningObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcCadAngleDimensioningObject, kcCadDimensioningObject, 1)

namespace {

// Versions are compared unsigned, so a negative one is refused as newer.
int32_t ReadVersion(Archive& ar, uint32_t highest, const char* refusal)
{
    int32_t version = 0;
    ar >> version;
    // As unsigned, -1 becomes 4294967295 and exceeds the limit, while 0 is accepted.
    if (static_cast<uint32_t>(version) > highest)
        throw SerializeError(refusal);
    return version;
}

// An unset point stays unset instead of turning into ordinary-looking coordinates, so a missing
// point is still missing after a transform.
gePoint2 Mapped(const geMatrix3& m, const gePoint2& p) { return p.isUnset() ? p : m * p; }

gePoint3 At(const gePoint2& p) { return gePoint3(p.x, p.y, 0.0); }

bool AppendPart(kcCadObjectList& parts, std::unique_ptr<kcCadObject> part) { return parts.AddTail(std::move(part)); }

bool AppendContourPart(kcCadObjectList& parts, std::unique_ptr<kdContour> contour)
{
    return AppendPart(parts, std::make_unique<kcCadContour>(std::move(contour)));
}

} // namespace

kcCadDimensioningObject::~kcCadDimensioningObject() = default;

// -- Parts.

bool kcCadDimensioningObject::AddLinePart(const gePoint2& from, const gePoint2& to)
{
    // The contour stays local until its spans are in, so a failed step leaves m_parts as it was.
    // The arc and arrow builders work the same way.
    auto contour = std::make_unique<kdContour>(0.0);
    if (!contour->AddLine2D(from, to, kdSpan::TypeLine))
        return false;
    return AppendContourPart(m_parts, std::move(contour));
}

bool kcCadDimensioningObject::AddArcPart(const gePoint2& from, const gePoint2& to, const gePoint2& centre)
{
    // The radius is measured at from alone, so to is expected to lie at the same distance from
    // centre.
    const double bulge = BulgeFromRadiusAndCentre(At(from), At(to), (from - centre).length(), centre);
    auto contour = std::make_unique<kdContour>(0.0);
    if (!contour->AddArc2D(from, to, bulge, kdSpan::TypeArc))
        return false;
    return AppendContourPart(m_parts, std::move(contour));
}

bool kcCadDimensioningObject::AddArrowPart(const gePoint2& tip, const gePoint2& direction, double width, double length)
{
    // Tip (10, 0), direction (1, 0), width 2 and length 4 give base (6, 0), left (6, 1) and right
    // (6, -1). Normalizing takes the length of direction out of the result, but direction must not
    // be zero.
    gePoint2 u = direction;
    u.normalize();
    const gePoint2 n(-u.y, u.x);
    const gePoint2 base = tip - u * length;
    const gePoint2 left = base + n * (width / 2);
    const gePoint2 right = base - n * (width / 2);
    auto contour = std::make_unique<kdContour>(0.0);
    if (!contour->AddLine2D(left, tip) || !contour->AddLine2D(tip, right) || !contour->AddLine2D(right, left))
        return false;
    return AppendContourPart(m_parts, std::move(contour));
}

bool kcCadDimensioningObject::AddTextPart(const std::string& text, const txtAutoLayoutData& settings,
                                          int32_t horizontal, int32_t vertical, geBox2* box)
{
    // The overrides go into a copy, so the caller's settings keep their own layout and style.
    txtAutoLayoutData plain = settings;
    plain.autoLayout = false;
    plain.justification = txtAutoLayoutData::JustifyLeft;
    plain.bold = false;
    plain.italic = false;
    std::unique_ptr<kcCadObject> block = plain.CreateTextBlock(text);
    if (!block)
        return false;
    const geBox2 extents = block->GetExtents();
    const double width = extents.width();
    const double height = extents.height();
    // A block 20 wide and 6 high moves by (0, -6) for AlignStart in both directions, by (-20, 0)
    // for AlignEnd in both, and by (-10, -3) for AlignCentre or any other value.
    const double dx = horizontal == AlignStart ? 0.0 : horizontal == AlignEnd ? -width : -width / 2;
    const double dy = vertical == AlignStart ? -height : vertical == AlignEnd ? 0.0 : -height / 2;
    block->Transform(geMatrix3::translation({dx, dy}));
    // The extents are read again after the move, so box surrounds the text where it ends up.
    if (box) {
        *box = block->GetExtents();
        // The clearance about the text is 2 mm in either units.
        box->inflate(IsMetric() ? 2.0 : 0.07874015748);
    }
    return AppendPart(m_parts, std::move(block));
}

bool kcCadDimensioningObject::CopyPartsFrom(const kcCadDimensioningObject& other)
{
    // Parts appended before a failure stay in this list; a kind's Clone then drops the whole copy.
    for (const kcCadObject* part : other.m_parts)
        if (!AppendPart(m_parts, part->Clone()))
            return false;
    return true;
}

bool kcCadDimensioningObject::FinishClone(kcCadDimensioningObject& copy) const
{
    copy.CopyAttributes(this);
    return copy.CopyPartsFrom(*this);
}

// -- The object's operations.

bool kcCadDimensioningObject::CanTransform(uint32_t kinds) const { return kinds == 0 || kinds == 1; }

// The definition and the parts must get the same matrix, or the stored points would no longer
// match what is drawn. The parts are moved as they stand, and nothing here works out the value
// text again.
void kcCadDimensioningObject::Transform(const geMatrix3& m)
{
    TransformDefinition(m);
    for (kcCadObject* part : m_parts)
        part->Transform(m);
    IncrementRevision();
    InvalidateExtents();
}

void kcCadDimensioningObject::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                              bool xorMode)
{
    for (kcCadObject* part : m_parts)
        part->DrawTransformed(view, m, colour, xorMode);
}

void kcCadDimensioningObject::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view)
        return;
    // With a parent the pen is taken as already chosen, and the parts are handed that same parent.
    // Without a layer the colour is 0.
    if (!parent) {
        SelectPen(view, layer ? static_cast<uint32_t>(layer->GetColour()) : 0);
        // Dimensions never draw dotted, selected or not.
        view->SetPen(view->GetPenColour(), false, false);
    }
    for (kcCadObject* part : m_parts)
        part->Draw(view, layer, parent ? parent : this);
}

bool kcCadDimensioningObject::HitTest(kcHitTestQuery& query)
{
    if (!query.Tests(kcHitTestQuery::TestDimensions))
        return false;
    for (kcCadObject* part : m_parts) {
        if (!part->HitTest(query))
            continue;
        // The part may have put its own result in the query. Its hit point is copied out before
        // SetResult replaces that result; the cursor stands in when there is none.
        const gePoint2 hitPoint = query.result ? query.result->hitPoint : query.cursor;
        query.SetResult(std::make_unique<kCursorHitInfo>(kCursorHitInfo::Dimension, this, hitPoint, query.cursor));
        return true;
    }
    return false;
}

bool kcCadDimensioningObject::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    if (!crossing)
        return kcCadObject::IsInBox(box, crossing, view);
    // Testing the parts one by one keeps a box lying in the empty space between them from counting
    // as crossing the dimension.
    for (kcCadObject* part : m_parts)
        if (part->IsInBox(box, true, view))
            return true;
    return false;
}

bool kcCadDimensioningObject::AppendContours(kdContourGroup& group, double tolerance, bool* allMarked)
{
    bool appended = false;
    // The |= calls each part even after one has appended; a short-circuiting || would skip the
    // rest.
    for (kcCadObject* part : m_parts)
        appended |= part->AppendContours(group, tolerance, allMarked);
    return appended;
}

void kcCadDimensioningObject::CalculateExtents()
{
    // Starting from unset and skipping parts without extents leaves a dimension without parts
    // unset.
    m_extents.reset();
    for (kcCadObject* part : m_parts) {
        const geBox2& extents = part->GetExtents();
        if (!extents.isUnset())
            m_extents.extend(extents);
    }
}

void kcCadDimensioningObject::Serialize(Archive& ar)
{
    // The object's own data comes first, in both directions. A change of the stored form needs a
    // higher version in the write and in the limit given to ReadVersion.
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        m_parts.Serialize(ar);
        return;
    }
    ReadVersion(ar, 1, "kcCadDimensioningObject::Serialize - wrong version.");
    // Parts held before loading are dropped, so they do not mix with those from the archive.
    m_parts.DeleteAll();
    m_parts.Serialize(ar);
    InvalidateExtents();
}

// -- Linear.

kcCadLinearDimensioningObject::kcCadLinearDimensioningObject(int32_t kind, const gePoint2& first,
                                                             const gePoint2& second, const gePoint2& textPoint)
    : m_kind(kind), m_first(first), m_second(second), m_textPoint(textPoint)
{
}

// A version number of its own follows the base's data, so this form can change apart from the
// base's. A kind outside the enum is not refused, since it counts as aligned.
void kcCadLinearDimensioningObject::Serialize(Archive& ar)
{
    kcCadDimensioningObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_kind << m_first << m_second << m_textPoint;
        return;
    }
    ReadVersion(ar, 1, "kcCadLinearDimensioningObject::Serialize - wrong version.");
    ar >> m_kind >> m_first >> m_second >> m_textPoint;
}

// The constructor carries the definition, and FinishClone the attributes and parts. If a part
// cannot be copied the result is null, not a partial dimension.
std::unique_ptr<kcCadObject> kcCadLinearDimensioningObject::Clone() const
{
    auto copy = std::make_unique<kcCadLinearDimensioningObject>(m_kind, m_first, m_second, m_textPoint);
    if (!FinishClone(*copy))
        return nullptr;
    return copy;
}

void kcCadLinearDimensioningObject::TransformDefinition(const geMatrix3& m)
{
    m_first = Mapped(m, m_first);
    m_second = Mapped(m, m_second);
    m_textPoint = Mapped(m, m_textPoint);
}

// -- Arc.

kcCadArcDimensioningObject::kcCadArcDimensioningObject(const GUID& contourId, int32_t spanIndex, const gePoint2& centre,
                                                       double radius, const gePoint2& textPoint)
    : m_contourId(contourId), m_spanIndex(spanIndex), m_centre(centre), m_radius(radius), m_textPoint(textPoint)
{
}

void kcCadArcDimensioningObject::Serialize(Archive& ar)
{
    kcCadDimensioningObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(2) << m_contourId << m_spanIndex << m_centre << m_radius << m_textPoint;
        return;
    }
    // Both versions are read with the same fields in the same order; the version is kept only to
    // correct the index afterwards.
    const int32_t version = ReadVersion(ar, 2, "kcCadArcDimensioningObject::Serialize - wrong version.");
    ar >> m_contourId >> m_spanIndex >> m_centre >> m_radius >> m_textPoint;
    // Version 1 wrote an index that was never set.
    if (version < 2)
        m_spanIndex = -1;
}

// The contour GUID goes over unchanged, so the copy refers to the same contour as this dimension.
std::unique_ptr<kcCadObject> kcCadArcDimensioningObject::Clone() const
{
    auto copy = std::make_unique<kcCadArcDimensioningObject>(m_contourId, m_spanIndex, m_centre, m_radius, m_textPoint);
    if (!FinishClone(*copy))
        return nullptr;
    return copy;
}

// The contour GUID and span index identify a span, not a position, so they need no mapping.
void kcCadArcDimensioningObject::TransformDefinition(const geMatrix3& m)
{
    m_centre = Mapped(m, m_centre);
    m_textPoint = Mapped(m, m_textPoint);
}

// -- Angle.

kcCadAngleDimensioningObject::kcCadAngleDimensioningObject(const gePoint2& vertex, const gePoint2& first,
                                                           const gePoint2& second, const gePoint2& textPoint)
    : m_vertex(vertex), m_first(first), m_second(second), m_textPoint(textPoint)
{
}

// The four points share one type, so reading them in another order than they were written would
// raise no error and quietly change the dimension.
void kcCadAngleDimensioningObject::Serialize(Archive& ar)
{
    kcCadDimensioningObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_vertex << m_first << m_second << m_textPoint;
        return;
    }
    ReadVersion(ar, 1, "kcCadAngleDimensioningObject::Serialize - wrong version.");
    ar >> m_vertex >> m_first >> m_second >> m_textPoint;
}

std::unique_ptr<kcCadObject> kcCadAngleDimensioningObject::Clone() const
{
    auto copy = std::make_unique<kcCadAngleDimensioningObject>(m_vertex, m_first, m_second, m_textPoint);
    if (!FinishClone(*copy))
        return nullptr;
    return copy;
}

// The vertex has to move together with the other points, since the angle is defined by their
// positions relative to it.
void kcCadAngleDimensioningObject::TransformDefinition(const geMatrix3& m)
{
    m_vertex = Mapped(m, m_vertex);
    m_first = Mapped(m, m_first);
    m_second = Mapped(m, m_second);
    m_textPoint = Mapped(m, m_textPoint);
}
