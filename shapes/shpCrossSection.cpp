/*
 * Turns an open contour into a height profile over its width and answers height and blending
 * queries from it. Every constructor but the copy ends in SetUp, which clones the contour, lays it
 * along X when asked, samples it and has SplitIntoSpans build one sub-section per span through
 * this same class. A failure at any of these steps leaves m_profile null, which is all that
 * IsValid looks at. MatchSpans may then tie a section to its neighbour, after which MapAcross
 * stretches span onto span; the tie points into both sections, so both must outlive it.
 */
#include "shapes/shpCrossSection.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePlanar.h"
#include "foundation/ge/gePoint.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

namespace {

using ge_planar::XY;

constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsUsableSection(const kdContour* contour)
{
    return contour && !contour->IsEmpty() && !contour->IsPoint() && !contour->IsClosed();
}

// The anticlockwise angle in degrees that turns the chord from start to end onto +X.
double ChordAngle(const kdContour& contour)
{
    gePoint2 back(XY(contour.StartPoint()) - XY(contour.EndPoint()));
    back.normalize();
    return gePoint2::angleBetween(back, gePoint2(1.0, 0.0)) * kDegreesPerRadian;
}

} // namespace

// Works in distances across the blended section, finds the blended span that holds the point and
// carries its share of that span over to both sections. Take widths 10 and 20, span ends {0.5, 1}
// and {0.25, 1}, w = 0.5 and u = 0.5: across is 7.5 and the blended ends are 5 and 15, so the
// point is 0.25 into the second span, giving uA = 0.625 and uB = 0.4375.
void shpSpanMap::Map(double w, double u, double& uA, double& uB) const
{
    const double across = (width + (nextWidth - width) * w) * u;
    double a = 0.0, m = 0.0, b = 0.0;
    for (int i = 0; i < spanCount; ++i) {
        const double ai = (*spanEnds)[static_cast<size_t>(i)];
        const double bi = (*nextSpanEnds)[static_cast<size_t>(i)];
        const double mi = width * ai + w * (nextWidth * bi - width * ai);
        if (across <= mi) {
            // A blended span of no length would divide by zero; its point is put at the span's
            // start instead.
            const double s = mi > m ? (across - m) / (mi - m) : 0.0;
            uA = a + (ai - a) * s;
            uB = b + (bi - b) * s;
            return;
        }
        a = ai;
        m = mi;
        b = bi;
    }
    // Reached when across passes the last blended end, as rounding near u = 1 can cause.
    uA = u;
    uB = u;
}

bool IsBackwardSection(const kdContour* contour)
{
    if (!IsUsableSection(contour))
        return false;
    const double angle = ChordAngle(*contour);
    // The angle is the turn needed to reach +X, not the chord's own direction: a chord pointing at
    // 90 degrees needs 270 and is backward, one at 300 needs 60 and is not.
    return angle > 135.0 && angle < 315.0;
}

shpCrossSection::shpCrossSection(const kdContour* contour, double position1, double position2, bool normalise,
                                 double step)
{
    m_position1 = position1;
    m_position2 = position2;
    SetUp(contour, normalise, step);
}

shpCrossSection::shpCrossSection(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord,
                                 double position1, double position2, bool normalise, double step)
{
    m_sourceId = sourceId;
    m_referenceWord = referenceWord;
    m_position1 = position1;
    m_position2 = position2;
    SetUp(contour, normalise, step);
}

shpCrossSection::shpCrossSection(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord,
                                 double position, bool normalise, double step)
    : shpCrossSection(contour, sourceId, referenceWord, position, position, normalise, step)
{
}

shpCrossSection::shpCrossSection(const kdContour* contour, double position, double step, const GUID& componentId,
                                 const cmObjectNode* componentNode, bool tile, double overlap, bool tileExactly,
                                 bool mirror)
{
    m_position1 = position;
    m_position2 = position;
    m_componentId = componentId;
    m_componentNode = componentNode;
    SetTileOptions(tile, overlap, tileExactly, mirror);
    SetUp(contour, true, step);
}

shpCrossSection::shpCrossSection(const shpCrossSection& other)
    : m_sourceId(other.m_sourceId), m_referenceWord(other.m_referenceWord), m_backward(other.m_backward),
      m_width(other.m_width), m_step(other.m_step), m_minHeight(other.m_minHeight), m_maxHeight(other.m_maxHeight),
      m_position1(other.m_position1), m_position2(other.m_position2), m_single(other.m_single),
      m_componentId(other.m_componentId), m_componentNode(other.m_componentNode), m_tile(other.m_tile),
      m_tileExactly(other.m_tileExactly), m_mirror(other.m_mirror), m_overlap(other.m_overlap),
      m_easeIn(other.m_easeIn), m_easeOut(other.m_easeOut), m_spanEnds(other.m_spanEnds)
{
    // The plain fields are copied even from an invalid section; the clones below need a profile to
    // exist.
    if (!other.IsValid())
        return;
    m_contour = other.m_contour ? other.m_contour->Clone() : nullptr;
    m_profile = other.m_profile->Clone();
    for (const auto& sub : other.m_subSections)
        m_subSections.push_back(std::make_unique<shpCrossSection>(*sub));
    // A clone that comes back null does not throw, so the copy is marked invalid here and Clone
    // checks for that.
    if (!m_contour || !m_profile)
        MakeInvalid();
}

shpCrossSection::~shpCrossSection() = default;

std::unique_ptr<shpCrossSection> shpCrossSection::Clone() const
{
    if (!IsValid())
        return nullptr;
    try {
        auto copy = std::make_unique<shpCrossSection>(*this);
        // Covers the failures the copy constructor reports through IsValid; running out of memory
        // arrives as an exception instead.
        return copy->IsValid() ? std::move(copy) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Dropping the profile is what makes IsValid false. Ids, positions and tile options keep their
// values.
void shpCrossSection::MakeInvalid()
{
    m_contour.reset();
    m_profile.reset();
    m_width = 0.0;
    m_subSections.clear();
}

void shpCrossSection::SetUp(const kdContour* contour, bool normalise, double step)
{
    if (!IsUsableSection(contour))
        return;
    m_contour = contour->Clone();
    if (!m_contour)
        return;
    if (normalise) {
        // Reversal has to come before the move and the turn, since it swaps which end is the start
        // and so which end goes to the origin.
        if (IsBackwardSection(m_contour.get())) {
            m_contour->Reverse();
            m_backward = true;
        }
        const gePoint2 start = XY(m_contour->StartPoint());
        if (!gePoint2::isNear(start, gePoint2(0.0, 0.0), 1e-6))
            m_contour->Transform2D(geMatrix3::translation(-start));
        // Ends this close together give no dependable chord direction, so no turn is made.
        if (!gePoint2::isNear(XY(m_contour->StartPoint()), XY(m_contour->EndPoint()), 1e-6)) {
            const double angle = ChordAngle(*m_contour);
            // Turns of 0.1 degree or less either way are left out, and angles above 180 go the
            // short way round: 300 becomes -60. Turning about the origin keeps the start in place
            // only because it was moved there above.
            if (angle > 0.1 && angle < 359.9)
                m_contour->Transform2D(geMatrix3::rotation(angle > 180.0 ? angle - 360.0 : angle, gePoint2(0.0, 0.0)));
        }
    }
    // Runs without normalise too, which the sub-sections depend on: a span cut out at x = 4 is
    // shifted to x = 0 but keeps its y, so its heights stay on the parent's scale.
    const double startX = m_contour->StartPoint().x;
    if (startX != 0.0)
        m_contour->Transform2D(geMatrix3::translation(gePoint2(-startX, 0.0)));

    // The fallback gives about a hundred steps along the chord: ends 50 apart give a step of 0.5.
    // The negated test also catches NaN.
    if (!(step > 0.0))
        step = (XY(contour->StartPoint()) - XY(contour->EndPoint())).length() / 100.0;
    m_step = step;
    m_profile = std::make_unique<utCurveInterpolator>(m_contour.get(), step, false);
    // No samples means the profile is unusable, so the section becomes invalid before its width
    // and range are read.
    if (m_profile->GetCount() <= 0) {
        MakeInvalid();
        return;
    }
    m_width = m_profile->GetLength();
    float lowest = 0.0f, highest = 0.0f;
    m_profile->GetRange(lowest, highest);
    m_minHeight = lowest;
    m_maxHeight = highest;
    if (!SplitIntoSpans())
        MakeInvalid();
}

bool shpCrossSection::SplitIntoSpans()
{
    if (!m_subSections.empty())
        return false;
    const int count = m_contour->GetSpanCount();
    // Starts every end at 1, which is already the right answer for a contour of one span.
    m_spanEnds.assign(static_cast<size_t>(std::max(count, 1)), 1.0);
    if (count < 2) {
        m_single = true;
        return true;
    }
    double previous = 0.0;
    int index = 0;
    for (const kdSpan* span : m_contour->GetSpanList()) {
        // SetUp has put the start at x = 0, so an end's x over the width is its fraction: with
        // width 10, spans ending at x = 4 and 10 give 0.4 and 1.
        const double end = m_width > 0.0 ? span->GetEnd().x / m_width : 1.0;
        m_spanEnds[static_cast<size_t>(index++)] = end;
        auto piece = std::make_unique<kdContour>(m_contour->GetTolerance());
        std::unique_ptr<kdSpan> clone = span->Clone();
        if (!clone || !piece->AppendSpan(std::move(clone))) {
            m_subSections.clear();
            return false;
        }
        // The piece is not normalised, or each span would be turned flat and lose its slope. Its
        // two positions carry the start and end fractions. As it has one span only, its own split
        // stops at the single case and the nesting ends there.
        auto sub = std::make_unique<shpCrossSection>(piece.get(), previous, end, false, m_step);
        if (sub->IsValid())
            m_subSections.push_back(std::move(sub));
        previous = end;
    }
    // When no span gave a usable piece, SetUp makes the whole section invalid.
    return !m_subSections.empty();
}

bool shpCrossSection::GetPositions(int spanIndex, double* position1, double* position2) const
{
    if (!position1 || !position2)
        return false;
    if (m_single || spanIndex == -1) {
        *position1 = m_position1;
        *position2 = m_position2;
        return true;
    }
    if (spanIndex < 0 || spanIndex >= GetSpanCount())
        return false;
    const shpCrossSection& sub = *m_subSections[static_cast<size_t>(spanIndex)];
    *position1 = sub.m_position1;
    *position2 = sub.m_position2;
    return true;
}

double shpCrossSection::GetHeight(int spanIndex, double u) const
{
    if (m_single || spanIndex == -1)
        return GetProfileHeight(u);
    // Here u runs over the span's own width, not the parent's. An index outside the sub-sections
    // makes at throw std::out_of_range, where GetPositions returns false.
    return m_subSections.at(static_cast<size_t>(spanIndex))->GetProfileHeight(u);
}

double shpCrossSection::GetProfileHeight(double u) const
{
    if (!m_profile)
        return 0.0;
    u = std::clamp(u, 0.0, 1.0);
    // The fraction becomes a distance along the profile: u = 0.25 on a width of 8 asks for the
    // sample nearest 2.
    return m_profile->GetNearestSample(static_cast<float>(u * m_width));
}

void shpCrossSection::MatchSpans(const shpCrossSection* next, bool enabled)
{
    // The old map goes first, so each early return below leaves MapAcross passing u straight
    // through.
    m_spanMap.reset();
    if (!enabled || !next)
        return;
    // Two nil ids do not count as the same source, hence the check that this section has one.
    if (HasSourceId() && m_sourceId == next->m_sourceId)
        return;
    // A single section has no sub-sections and counts 0 here, so it never gets a map.
    const int count = GetSpanCount();
    if (count <= 1 || count != next->GetSpanCount())
        return;
    if (m_spanEnds.size() < static_cast<size_t>(count) || next->m_spanEnds.size() < static_cast<size_t>(count))
        return;
    m_spanMap = std::make_unique<shpSpanMap>();
    // The span ends are held by pointer and the widths by value, so the map must be rebuilt
    // whenever either section is replaced.
    m_spanMap->spanEnds = &m_spanEnds;
    m_spanMap->nextSpanEnds = &next->m_spanEnds;
    m_spanMap->width = m_width;
    m_spanMap->nextWidth = next->m_width;
    m_spanMap->spanCount = count;
}

void shpCrossSection::MapAcross(double w, double u, double& uA, double& uB) const
{
    if (m_spanMap) {
        m_spanMap->Map(w, u, uA, uB);
        return;
    }
    uA = u;
    uB = u;
}

void shpCrossSection::GetTileOptions(bool* tile, double* overlap, bool* tileExactly, bool* mirror) const
{
    if (tile)
        *tile = m_tile;
    if (overlap)
        *overlap = m_overlap;
    if (tileExactly)
        *tileExactly = m_tileExactly;
    if (mirror)
        *mirror = m_mirror;
}

void shpCrossSection::SetTileOptions(bool tile, double overlap, bool tileExactly, bool mirror)
{
    m_tile = tile;
    // A NaN overlap fails the comparison and is stored as 0 as well.
    m_overlap = overlap >= 0.0 && overlap < 1.0 ? overlap : 0.0;
    m_tileExactly = tileExactly;
    m_mirror = mirror;
}

// Constructors that take no id leave it nil, and nil is what stands for having none.
bool shpCrossSection::HasComponentId() const { return !utUuidIsNil(m_componentId); }

bool shpCrossSection::HasSourceId() const { return !utUuidIsNil(m_sourceId); }
