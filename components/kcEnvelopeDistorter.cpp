// The envelope distorter as a drawing object, the distorter of selected vectors and the rail
// envelopes.
#include "components/kcEnvelopeDistorter.h"

#include <algorithm>

#include "cad/kcContourHandleList.h"
#include "cad/kcSelectionList.h"
#include "components/kcDistortableObject.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "geometry/kdSpan.h"

// The number 1 here belongs to the class registration; the versions that Serialize writes and
// checks are kept separately in ArchiveVersion and kindVersion.
CALVORA_IMPLEMENT_SERIAL(kcEnvelopeDistorter, kcCadContour, 1)
CALVORA_IMPLEMENT_SERIAL(kcContourEnvelopeDistorter, kcEnvelopeDistorter, 1)

namespace {

// The rectangle of the box from its minimum corner anticlockwise, four lines.
std::unique_ptr<kdContour> BoxEnvelope(const geBox2& box)
{
    auto envelope = std::make_unique<kdContour>(0.0);
    envelope->MoveTo2D(box.min);
    envelope->LineTo2D({box.max.x, box.min.y});
    envelope->LineTo2D(box.max);
    envelope->LineTo2D({box.min.x, box.max.y});
    // The return to the start is drawn as a line of its own, so a side exists for each of the
    // corners 0 to 3: bottom, right, top, left. A box from (0, 0) to (10, 5) has its left side as
    // span 3, from (0, 5) to (0, 0).
    envelope->LineTo2D(box.min);
    return envelope;
}

} // namespace

kcEnvelopeDistorter::kcEnvelopeDistorter() = default;

kcEnvelopeDistorter::kcEnvelopeDistorter(std::unique_ptr<kcDistortableObject>&& distortable)
{
    // The result is dropped here. After a refusal GetDistortable returns null and the caller's
    // pointer still owns the object.
    SetDistortable(std::move(distortable), nullptr, nullptr);
}

// Defined here, where the distortable and the mapping are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
kcEnvelopeDistorter::~kcEnvelopeDistorter() = default;

// -- The archive form.

void kcEnvelopeDistorter::Serialize(Archive& ar)
{
    // The contour form comes first in both directions. The fields below must be read in exactly
    // the order they are written.
    kcCadContour::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<uint8_t>(m_showGrid ? 1 : 0);
        ar.WriteObject(m_distortable.get());
        for (int corner : m_corners)
            ar << static_cast<uint32_t>(corner);
        ar.WriteObject(m_distorter.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcEnvelopeDistorter");
    uint8_t showGrid = 0;
    ar >> showGrid;
    m_showGrid = showGrid != 0;
    // Whatever this object held before is dropped first, so a reference that brings no new object
    // leaves the pointer null instead of keeping a stale one.
    ClearDistortion();
    // A back reference names an object that another owner holds already.
    auto* distortable = ar.ReadObjectAs<kcDistortableObject>();
    if (ar.LastReadWasNew())
        m_distortable.reset(distortable);
    for (int& corner : m_corners) {
        uint32_t value = 0;
        ar >> value;
        corner = static_cast<int>(value);
    }
    // The same ownership rule as for the distortable. Nothing is mapped again after reading; the
    // distortable is used as it was stored.
    auto* distorter = ar.ReadObjectAs<kdEnvelopeDistorter>();
    if (ar.LastReadWasNew())
        m_distorter.reset(distorter);
}

void kcEnvelopeDistorter::SerializeKindVersion(Archive& ar, const char* className)
{
    // One constant serves as written version and as both limits of the check. The class name is
    // passed in so that the error names the derived class.
    constexpr int32_t kindVersion = 1;
    if (ar.IsStoring()) {
        ar << kindVersion;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, kindVersion, kindVersion, className);
}

// -- Overrides.

std::unique_ptr<kcCadObject> kcEnvelopeDistorter::Clone() const
{
    // The casts only make GetContour callable from a const method; the envelope is cloned, not
    // changed.
    if (!const_cast<kcEnvelopeDistorter*>(this)->GetContour())
        return nullptr;
    auto copy = std::make_unique<kcEnvelopeDistorter>();
    copy->SetContour(const_cast<kcEnvelopeDistorter*>(this)->GetContour()->Clone());
    copy->CopyAttributes(this);
    if (m_distortable)
        copy->m_distortable = m_distortable->Clone();
    if (m_distorter)
        copy->m_distorter = m_distorter->Clone();
    // The clones are set directly, without SetDistortable, so nothing is mapped again. The grid
    // and node editing flags are not copied and start off in the copy.
    copy->m_corners = m_corners;
    copy->m_sourcesMarked = m_sourcesMarked;
    return copy;
}

void kcEnvelopeDistorter::Transform(const geMatrix3& m)
{
    // Envelope, distortable and mapping take the same matrix, which keeps them in step without
    // mapping the object again. A new member that holds geometry has to be moved here too.
    kcCadContour::Transform(m);
    if (m_distortable)
        m_distortable->Transform(m);
    if (m_distorter)
        m_distorter->Transform2D(m);
}

void kcEnvelopeDistorter::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (IsSelected() && m_nodeEditing)
        kcCadContour::DrawTransformed(view, m, colour, xorMode);
    if (m_distortable)
        m_distortable->DrawTransformed(view, m, colour, xorMode);
}

void kcEnvelopeDistorter::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view)
        return;
    if (IsSelected() && m_nodeEditing) {
        view->SetPen(EnvelopeColour, true, false);
        // As its own parent the contour keeps the pen chosen here.
        kcCadContour::Draw(view, layer, this);
    }
    if (m_distortable)
        m_distortable->Draw(view, layer, this, parent);
}

bool kcEnvelopeDistorter::HitTest(kcHitTestQuery& query)
{
    // An empty distorter cannot be hit, even when it is selected and still has an envelope.
    if (!m_distortable)
        return false;
    if (IsSelected() && kcCadContour::HitTest(query))
        return true;
    return m_distortable->HitTest(query, this);
}

bool kcEnvelopeDistorter::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    if (IsSelected() && kcCadContour::IsInBox(box, crossing, view))
        return true;
    return m_distortable && m_distortable->IsInBox(box, crossing, view);
}

bool kcEnvelopeDistorter::AppendContours(kdContourGroup& group, double tolerance, bool* allMarked)
{
    if (!m_distortable)
        return false;
    // The flag is only ever cleared here, never set, so a caller that gathers from several objects
    // can pass one flag that starts true.
    if (!m_sourcesMarked && allMarked)
        *allMarked = false;
    return m_distortable->AppendContours(group, tolerance, allMarked);
}

bool kcEnvelopeDistorter::BeginNodeEdit()
{
    // Draw and DrawTransformed show the envelope only while this flag is set and the object is
    // selected; EndNodeEdit clears it.
    m_nodeEditing = true;
    return true;
}

void kcEnvelopeDistorter::DrawHandles(IKorvaneGraphicsView* view, kcHandleList* handles, uint32_t colour)
{
    kcCadContour::DrawHandles(view, handles, colour);
    // The grid needs the shadow contour, which only a contour handle list has. With other handles
    // just the contour's own are drawn.
    auto* list = dynamic_cast<kcContourHandleList*>(handles);
    if (!m_showGrid || !view || !list || !list->GetShadow())
        return;
    view->SetPen(colour, false, false);
    DrawDistortionGrid(view, *list->GetShadow());
}

void kcEnvelopeDistorter::DrawDistortionGrid(IKorvaneGraphicsView* view, const kdContour& envelope)
{
    // Built from the dragged contour, so the grid follows the envelope while it moves.
    kdEnvelopeDistorter mapping(&envelope, m_corners, MappingSteps);
    // The mapping is a temporary one, so m_distorter and the distortable stay unchanged until
    // ApplyHandleEdit. An envelope that gives no mapping draws no grid.
    if (!mapping.HasEnvelope())
        return;
    gePoint2 points[GridPoints];
    for (int across = 0; across < 2; ++across)
        for (int line = 1; line <= GridLines; ++line) {
            // The divisor 10 here and below goes with GridLines 9 and GridPoints 11: the last
            // point, i = 10, must reach 1.0. Change them together.
            const double fixed = line / 10.0;
            for (int i = 0; i < GridPoints; ++i) {
                const double along = i / 10.0;
                points[i] = across == 0 ? mapping.MapUV(fixed, along) : mapping.MapUV(along, fixed);
            }
            // Drawn like the dragged outline, so that drawing again erases it.
            view->DrawPolyline(points, GridPoints, true);
        }
}

bool kcEnvelopeDistorter::ApplyHandleEdit(kcHandleList* handles)
{
    const bool applied = kcCadContour::ApplyHandleEdit(handles);
    // Runs whether or not the contour took the edit, since the mapping does not follow the contour
    // by itself. The return value reports the edit alone, not the mapping.
    UpdateDistortion();
    return applied;
}

void kcEnvelopeDistorter::EndNodeEdit() { m_nodeEditing = false; }

bool kcEnvelopeDistorter::CanInsertNode(kdSpan* span, double parameter)
{
    // A parameter at or beyond an end splits no span, so the corners stand. The negated test sends
    // NaN this way as well.
    if (!(parameter > 0.0 && parameter < 1.0))
        return true;
    const kdContour* envelope = GetContour();
    const int index = envelope ? envelope->GetSpanIndex(span) : -1;
    if (index < 0)
        return false;
    // This changes the corners as well as answering, so it must be called once for each insertion,
    // before the span is split. Splitting span 1 of a rectangle turns corners 0, 1, 2, 3 into 0,
    // 1, 3, 4; the split span keeps its start and so its corner.
    for (int& corner : m_corners)
        if (corner > index)
            ++corner;
    return true;
}

void kcEnvelopeDistorter::OnNodesChanged()
{
    kcCadContour::OnNodesChanged();
    // The corners must already fit the new span count here, which is why CanInsertNode and
    // CanDeleteNode shift them beforehand.
    if (m_distorter)
        m_distorter->SetEnvelope(GetContour(), m_corners);
}

bool kcEnvelopeDistorter::CanDeleteNode(kdSpan* span, kdSpan* following)
{
    const kdContour* envelope = GetContour();
    // When the first span follows, the node is the envelope's start. Index + 1 would then be the
    // span count, which the corner search below would not recognise as node 0. Four spans are the
    // least that four sides can have.
    if (!span || !following || !envelope || following == envelope->FirstSpan() || envelope->GetSpanCount() <= 4)
        return false;
    const int index = envelope->GetSpanIndex(span);
    if (index < 0)
        return false;
    // The node between the span and the next starts span index + 1.
    const int node = index + 1;
    if (std::find(m_corners.begin(), m_corners.end(), node) != m_corners.end())
        return false;
    // As with insertion, a true answer has already moved the corners, so the deletion must follow.
    // With five spans and corners 0, 2, 3, 4, deleting node 1 gives 0, 1, 2, 3.
    for (int& corner : m_corners)
        if (corner > node)
            --corner;
    return true;
}

kcEnvelopeDistorter::Position kcEnvelopeDistorter::ConvertSpanToBezier(Position span)
{
    const Position converted = kcCadContour::ConvertSpanToBezier(span);
    // The corners are left as they are by this and the two conversions below, so they rely on one
    // span being replaced by one span.
    UpdateDistortion();
    return converted;
}

bool kcEnvelopeDistorter::ConvertSpanToLine(Position span)
{
    const bool converted = kcCadContour::ConvertSpanToLine(span);
    UpdateDistortion();
    return converted;
}

bool kcEnvelopeDistorter::ConvertSpanToArc(Position span)
{
    const bool converted = kcCadContour::ConvertSpanToArc(span);
    UpdateDistortion();
    return converted;
}

// -- The distortion.

bool kcEnvelopeDistorter::SetDistortable(std::unique_ptr<kcDistortableObject>&& distortable, const geBox2* box,
                                         const kdEnvelopeDistorter* distorter)
{
    // The old distortion goes before anything is checked, so a refusal does not bring it back. For
    // the same reason the distorter argument must not be this object's own mapping, which is
    // deleted here.
    ClearDistortion();
    if (!distortable || distortable->IsInvalid())
        return false;
    geBox2 bounds;
    if (box && !box->isUnset())
        bounds = *box;
    else
        distortable->GetSourceBounds(bounds);
    if (bounds.isUnset() ||
        (bounds.width() < kcDistortableContours::MinBoxSize && bounds.height() < kcDistortableContours::MinBoxSize))
        return false;

    // Envelope, corners and mapping are built in locals. Each return before the members are set
    // leaves the distorter empty and the distortable with the caller.
    std::unique_ptr<kdContour> envelope;
    Corners corners{0, 1, 2, 3};
    if (distorter) {
        // This call also overwrites the default corners with those of the given mapping.
        const kdContour* given = distorter->GetEnvelope(&corners);
        envelope = given ? given->Clone() : nullptr;
        if (!envelope)
            return false;
    } else {
        envelope = BoxEnvelope(bounds);
        if (envelope->GetSpanCount() != 4)
            return false;
    }
    auto mapping = std::make_unique<kdEnvelopeDistorter>(envelope.get(), corners, MappingSteps);
    if (!mapping->HasEnvelope())
        return false;

    SetContour(std::move(envelope));
    InvalidateExtents();
    m_corners = corners;
    m_distorter = std::move(mapping);
    m_distortable = std::move(distortable);
    // Comes last because it does nothing unless both the mapping and the distortable are in place.
    ApplyDistortion();
    return true;
}

bool kcEnvelopeDistorter::SetEnvelopeFromContour(const kdContour* envelope, const Corners& corners)
{
    // A mapping must exist already, so SetDistortable has to succeed before this is called.
    if (!envelope || envelope->GetSpanCount() <= 3 || !m_distorter)
        return false;
    // Copied before the old contour is replaced, so the present envelope may itself be passed in.
    std::unique_ptr<kdContour> copy = envelope->Clone();
    if (!copy)
        return false;
    SetContour(std::move(copy));
    m_corners = corners;
    InvalidateExtents();
    // On failure the new contour and corners stay in place and the distortable keeps its last
    // shape. The rail constructor responds by clearing the distortion.
    if (!m_distorter->SetEnvelope(GetContour(), m_corners))
        return false;
    if (m_distortable)
        m_distortable->ApplyMapping(m_distorter.get());
    return true;
}

void kcEnvelopeDistorter::ApplyDistortion()
{
    // Uses the mapping as it stands; UpdateDistortion first rebuilds it from the present contour.
    if (m_distorter && m_distortable)
        m_distortable->ApplyMapping(m_distorter.get());
}

bool kcEnvelopeDistorter::UpdateDistortion()
{
    if (!m_distorter || !m_distorter->SetEnvelope(GetContour(), m_corners))
        return false;
    if (m_distortable)
        m_distortable->ApplyMapping(m_distorter.get());
    return true;
}

void kcEnvelopeDistorter::ClearDistortion()
{
    m_distorter.reset();
    m_distortable.reset();
}

std::unique_ptr<kcDistortableObject> kcEnvelopeDistorter::ReleaseDistortable()
{
    m_distorter.reset();
    // The move leaves the member null, so the distorter is empty afterwards, though its envelope
    // contour remains.
    return std::move(m_distortable);
}

const kdContour* kcEnvelopeDistorter::GetEnvelope(Corners* corners) const
{
    return m_distorter ? m_distorter->GetEnvelope(corners) : nullptr;
}

// -- kcContourEnvelopeDistorter.

kcContourEnvelopeDistorter::kcContourEnvelopeDistorter(const kcSelectionList* selection, double tolerance,
                                                       int railCount)
{
    SetShowGrid(false);
    if (!selection || selection->IsEmpty() || tolerance <= 0.0)
        return;
    // A list of its own, so that rails can be taken off the end without altering the selection.
    kcCadObjectList sources(false);
    for (kcCadObject* object : *selection)
        sources.AddTail(object);

    const kdContour* mainRail = nullptr;
    const kdContour* secondRail = nullptr;
    // At least two objects are required so that one is left to distort. For a selection of shape,
    // A, B and a rail count of 2, B is taken first, then A becomes the bottom and B the top. With
    // a count of 1, B is the bottom and A is distorted. If the last object is no usable rail, none
    // is looked for.
    if (railCount > 0 && sources.GetCount() >= 2 && IsUsableRail(sources.GetTail())) {
        mainRail = sources.RemoveTail()->GetContour();
        if (railCount >= 2 && sources.GetCount() >= 2 && IsUsableRail(sources.GetTail())) {
            secondRail = mainRail;
            mainRail = sources.RemoveTail()->GetContour();
        }
    }

    geBox2 box;
    auto distortable = std::make_unique<kcDistortableContours>(&sources, tolerance, SourcesMarkedFlag(), box);
    // The order matters: the distortable is installed with its rectangle even when there is no
    // rail, and only then does a missing rail end the work.
    if (distortable->IsInvalid() || !SetDistortable(std::move(distortable), &box, nullptr) || !mainRail)
        return;

    geBox2 extents;
    // Asked of the installed distortable, since the local pointer was moved from. The height
    // becomes the offset distance for a single rail.
    GetDistortable()->GetExtents(extents);
    Corners corners{};
    std::unique_ptr<kdContour> envelope = BuildRailEnvelope(mainRail, secondRail, extents.height(), corners);
    // Without a rail envelope the rectangle stays; one that the mapping refuses empties the
    // distorter.
    if (envelope && !SetEnvelopeFromContour(envelope.get(), corners))
        ClearDistortion();
}

kcContourEnvelopeDistorter::~kcContourEnvelopeDistorter() = default;

void kcContourEnvelopeDistorter::Serialize(Archive& ar)
{
    kcEnvelopeDistorter::Serialize(ar);
    SerializeKindVersion(ar, "kcContourEnvelopeDistorter");
}

// -- Rails.

bool RailsRunOpposite(const kdContour* a, const kdContour* b)
{
    if (!a || !b || a->IsEmpty() || b->IsEmpty() || a->IsClosed() || b->IsClosed())
        return false;
    const gePoint3& as = a->StartPoint();
    const gePoint3& ae = a->EndPoint();
    const gePoint3& bs = b->StartPoint();
    const gePoint3& be = b->EndPoint();
    // Rails (0, 0) to (10, 0) and (10, 5) to (0, 5) give joining lines that cross at (5, 2.5), so
    // they run opposite. With the second drawn from (0, 5) to (10, 5) the lines are parallel and
    // do not meet.
    return !IntersectSegments({as.x, as.y}, {bs.x, bs.y}, {ae.x, ae.y}, {be.x, be.y}, false).isUnset();
}

namespace {

// Rail 1's offset by distance to its left as a new open rail; none when there is none.
std::unique_ptr<kdContour> OffsetRail(const kdContour& rail, double distance)
{
    kdContourGroup source(false);
    source.AddContour(const_cast<kdContour*>(&rail));
    std::unique_ptr<kdContourGroup> offset =
        source.CreateOffsetWithOpenContours(-distance, 0.0, 1, true, false, nullptr);
    // The rail belongs to the caller and was only lent to the group, so it is taken out before the
    // group is destroyed.
    source.RemoveAll();
    if (!offset || offset->IsEmpty() || offset->FirstContour()->IsClosed() || offset->FirstContour()->IsPoint())
        return nullptr;
    if (rail.HasBezierSpans()) {
        // The offset of a curve comes back as many small pieces; fitting brings back curves.
        kdContourGroup::CurveFitOptions fit;
        // The tolerance scales with the job's base tolerance: a base of 0.001 allows 0.05 on
        // either side. If the fit yields nothing, the unfitted offset is used.
        fit.leftTolerance = fit.rightTolerance = 50.0 * GetJobBaseTolerance();
        fit.cornerAngle = 40.0;
        std::unique_ptr<kdContourGroup> fitted = offset->CreateCurveFitted(fit);
        if (fitted && !fitted->IsEmpty())
            offset = std::move(fitted);
    }
    return offset->RemoveFirstContour();
}

} // namespace

std::unique_ptr<kdContour> BuildRailEnvelope(const kdContour* rail1, const kdContour* rail2, double distance,
                                             kcEnvelopeDistorter::Corners& corners)
{
    if (!rail1 || distance <= 0.0)
        return nullptr;
    std::unique_ptr<kdContour> madeRail;
    if (!rail2) {
        madeRail = OffsetRail(*rail1, distance);
        if (!madeRail)
            return nullptr;
        rail2 = madeRail.get();
    }
    const int a = rail1->GetSpanCount();
    const int b = rail2->GetSpanCount();

    std::unique_ptr<kdContour> envelope = rail1->Clone();
    std::unique_ptr<kdContour> top = rail2->Clone();
    if (!envelope || !top)
        return nullptr;
    // The top side runs back towards rail 1's start.
    if (!RailsRunOpposite(rail1, top.get()))
        top->Reverse();
    // Read after any reversal and copied by value, because top is moved into the envelope below
    // while the closing line still needs the start.
    const gePoint3 start = envelope->StartPoint();
    const gePoint3 topStart = top->StartPoint();
    if (!envelope->LineTo2D({topStart.x, topStart.y}) || !envelope->Append(std::move(top)) ||
        !envelope->LineTo2D({start.x, start.y}))
        return nullptr;
    // Rails of 2 and 3 spans give corners 0, 2, 3, 6: spans 0 and 1 are the bottom, 2 the joining
    // line, 3 to 5 the top and 6 the closing line.
    corners = {0, a, a + 1, a + 1 + b};
    return envelope;
}

bool IsUsableRail(const kcCadObject* object)
{
    // A null object fails this cast and gives false. An envelope distorter is a kcCadContour too
    // and would pass, hence the second cast.
    const auto* contour = dynamic_cast<const kcCadContour*>(object);
    return contour && !dynamic_cast<const kcEnvelopeDistorter*>(object) && !contour->IsEmpty() &&
           !contour->IsClosed() && !contour->IsPoint();
}
