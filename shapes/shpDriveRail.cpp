/*
 * Keeps a sweep rail as two contours made from one input: a clone of the source, which supplies
 * the vertices, and a subdivided polyline, which supplies lengths and positions. Queries convert
 * between points and fractions of the polyline's length, and the section searches build on
 * GetPoint. SetContour replaces both contours and the length together, and Reverse turns both, so
 * the two stay in step. The section list is separate from the contours, and the rail number
 * decides whether removing a section also deletes it.
 */
#include "shapes/shpDriveRail.h"

#include <algorithm>
#include <cmath>

#include "foundation/ge/gePlanar.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdSpan.h"
#include "shapes/shpCrossSection.h"

using ge_planar::XY;

shpDriveRail::shpDriveRail(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord, int railNumber)
    : m_sourceId(sourceId), m_referenceWord(referenceWord), m_railNumber(railNumber)
{
    // The result of SetContour is dropped here, so a rail whose contour could not be copied still
    // exists, with no polyline and length 0.
    if (contour && !contour->IsEmpty() && !contour->IsPoint())
        SetContour(contour);
}

shpDriveRail::~shpDriveRail() { RemoveAllSections(); }

void shpDriveRail::ClearContour()
{
    m_polyline.reset();
    m_source.reset();
    m_length = 0.0;
    m_backward = false;
}

bool shpDriveRail::SetContour(const kdContour* contour)
{
    // The old contours are freed before the argument is read, so the argument must not be this
    // rail's own polyline or clone.
    ClearContour();
    if (!contour || contour->IsEmpty() || contour->IsPoint())
        return false;
    m_source = contour->Clone();
    m_polyline = contour->CreateSubdividedPolyline(contour->GetTolerance(), 0.0);
    if (!m_source || !m_polyline) {
        ClearContour();
        return false;
    }
    m_length = m_polyline->GetPolylineLength();
    return true;
}

bool shpDriveRail::Assign(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord)
{
    // A failure leaves the previous id and reference word in place, although the previous contours
    // are already gone.
    if (!SetContour(contour))
        return false;
    m_sourceId = sourceId;
    m_referenceWord = referenceWord;
    return true;
}

void shpDriveRail::Reverse()
{
    if (!m_polyline)
        return;
    m_polyline->Reverse();
    if (m_source)
        m_source->Reverse();
    m_backward = !m_backward;
}

bool shpDriveRail::IsClosed() const { return m_polyline && m_polyline->IsClosed(); }

// Adds up the chords before the nearest span plus the part s of that span, then divides by the
// whole length. With chords 3 and 5 and the nearest point halfway along the second, (3 + 2.5) / 8
// gives 0.6875.
double shpDriveRail::GetParameter(const gePoint2& point, gePoint2* nearest) const
{
    if (!m_polyline || m_length <= 0.0)
        return 0.0;
    int spanIndex = -1;
    double s = 0.0;
    const gePoint2 closest = m_polyline->FindClosestPoint(point, &spanIndex, &s);
    if (nearest)
        *nearest = closest;
    double along = 0.0;
    int index = 0;
    for (const kdSpan* span : m_polyline->GetSpanList()) {
        if (index == spanIndex) {
            along += s * span->GetChordLength();
            break;
        }
        along += span->GetChordLength();
        ++index;
    }
    // Rounding in the sum can pass the stored length slightly, so the fraction is clamped.
    return std::clamp(along / m_length, 0.0, 1.0);
}

gePoint2 shpDriveRail::GetPoint(double t) const
{
    if (!m_polyline || m_length <= 0.0)
        return gePoint2();
    // The ends come straight from the polyline, so they carry no rounding from a move along it.
    if (t <= 0.0)
        return XY(m_polyline->StartPoint());
    if (t >= 1.0)
        return XY(m_polyline->EndPoint());
    kdContourCarriage carriage(0, 0.0);
    // The carriage works in length, not in fractions: t = 0.25 on a rail of length 8 moves it 2.
    if (!carriage.Move(m_polyline.get(), t * m_length))
        return gePoint2();
    return carriage.GetPoint(m_polyline.get());
}

bool shpDriveRail::GetVertexParameters(std::vector<double>& parameters) const
{
    parameters.clear();
    if (!m_polyline || m_length <= 0.0 || m_polyline->IsEmpty() || !m_source)
        return false;
    constexpr double kSpanTolerance = 1e-8;
    const auto& spans = m_polyline->GetSpanList();
    auto current = spans.begin();
    double running = (*current)->GetLength(kSpanTolerance);
    parameters.push_back(0.0);
    for (const kdSpan* sourceSpan : m_source->GetSpanList()) {
        const gePoint2 end = XY(sourceSpan->GetEnd());
        while (!gePoint2::isNear(XY((*current)->GetEnd()), end, 1e-10)) {
            // The polyline ran out before reaching this source vertex, so the fractions gathered
            // so far are dropped.
            if (++current == spans.end()) {
                parameters.clear();
                return false;
            }
            running += (*current)->GetLength(kSpanTolerance);
        }
        parameters.push_back(running / m_length);
    }
    // The summed lengths may miss the stored total by rounding, so the last fraction is set
    // outright.
    parameters.back() = 1.0;
    return true;
}

bool shpDriveRail::NearestPointWithin(const gePoint2& point, double distance, gePoint2& vertex) const
{
    if (!m_source)
        return false;
    double best = 9999999.9;
    gePoint2 bestVertex;
    auto consider = [&](const gePoint2& p) {
        const double d = (p - point).lengthSquared();
        if (d < best) {
            best = d;
            bestVertex = p;
        }
    };
    for (const kdSpan* span : m_source->GetSpanList())
        consider(XY(span->GetStart()));
    // Span starts leave out the final vertex of an open vector, so the end of the last span is
    // added. On a closed vector it repeats the first vertex and changes nothing.
    if (const kdSpan* last = m_source->LastSpan())
        consider(XY(last->GetEnd()));
    if (bestVertex.isUnset() || !(best < distance * distance))
        return false;
    vertex = bestVertex;
    return true;
}

shpCrossSection* shpDriveRail::FindSectionNear(double t, double distance) const
{
    if (t < 0.0 || t > 1.0)
        return nullptr;
    const gePoint2 at = GetPoint(t);
    if (at.isUnset())
        return nullptr;
    const double limit = distance * distance;
    for (shpCrossSection* section : m_sections) {
        // Sections are shared between partner rails and hold one position for each, so rail 2 must
        // read position 2. The test uses distance in the plane, so on a closed rail t = 0 also
        // finds a section at position 1.
        const gePoint2 p = GetPoint(m_railNumber == 2 ? section->GetPosition2() : section->GetPosition1());
        if (!p.isUnset() && (p - at).lengthSquared() <= limit)
            return section;
    }
    return nullptr;
}

shpCrossSection* shpDriveRail::FindSectionAt(double t, bool usePosition1) const
{
    if (t < 0.0 || t > 1.0)
        return nullptr;
    for (shpCrossSection* section : m_sections) {
        const double p = usePosition1 ? section->GetPosition1() : section->GetPosition2();
        if (std::fabs(p - t) < 1e-15)
            return section;
    }
    return nullptr;
}

bool shpDriveRail::AddSection(shpCrossSection* section)
{
    if (!section || section->GetPosition1() < 0.0 || section->GetPosition1() > 1.0)
        return false;
    // Inserting before the first strictly later section keeps the list ascending: 0.5 added to
    // 0.2, 0.5, 0.8 goes between 0.5 and 0.8. Rail 2 is ordered by position 1 as well.
    const auto later = std::find_if(m_sections.begin(), m_sections.end(), [&](const shpCrossSection* s) {
        return s->GetPosition1() > section->GetPosition1();
    });
    m_sections.insert(later, section);
    return true;
}

bool shpDriveRail::RemoveSectionAt(double t)
{
    if (t < 0.0 || t > 1.0)
        return false;
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
                                    [&](const shpCrossSection* s) { return std::fabs(s->GetPosition1() - t) <= 1e-8; });
    if (found == m_sections.end())
        return false;
    shpCrossSection* section = *found;
    m_sections.erase(found);
    if (OwnsSections())
        delete section;
    return true;
}

// Rail 2 only forgets its sections, because deleting them here and again through rail 1 would free
// them twice.
void shpDriveRail::RemoveAllSections()
{
    if (OwnsSections())
        for (shpCrossSection* section : m_sections)
            delete section;
    m_sections.clear();
}

// Matches by address, not by position. On a rail that owns its sections, the caller becomes
// responsible for deleting the detached one.
bool shpDriveRail::DetachSection(const shpCrossSection* section)
{
    const auto found = std::find(m_sections.begin(), m_sections.end(), section);
    if (found == m_sections.end())
        return false;
    m_sections.erase(found);
    return true;
}
