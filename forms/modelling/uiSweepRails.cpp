/*
 * Places cross sections on drive rails, finds the one under a point, keeps a record for each
 * vector used as a section, and removes sections from rails. Positions run from 0 to 1 along a
 * rail's polygon, and tangents, width lines and hits are worked out from them. RailPath measures
 * the polygon in its constructor and does not look at the rail again, so it must be rebuilt when
 * the rail changes. Sections leave their rails through TakeSectionOff, which ClearRailSections
 * repeats until the lists are empty.
 */
#include "forms/modelling/uiSweepRails.h"

#include <algorithm>
#include <cmath>

#include "geometry/kdContour.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"

namespace sweeprails {

namespace {

double Length(const gePoint2& v) { return std::hypot(v.x, v.y); }

double SquaredDistance(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The strict comparison keeps the earlier candidate on a tie, and the DBL_MAX of a fresh
// SectionHit lets the first finite distance in.
void Consider(SectionHit& best, int part, double squared, shpCrossSection* section, shpDriveRail* rail)
{
    if (squared < best.squaredDistance) {
        best.part = part;
        best.squaredDistance = squared;
        best.section = section;
        best.rail = rail;
    }
}

} // namespace

// The range test comes before the lookup, so the -1 of a record without a group gives white and
// does not index outside the table.
uint32_t GroupColour(int group) { return group >= 0 && group < kGroupCount ? kGroupColours[group] : kWhite; }

uint32_t RailColour(int kind) { return kind == 1 || kind == 2 ? kRailColours[kind] : kRailColours[0]; }

// The records carry over from call to call. One still in use keeps its group, ends and span count,
// and only its uses are counted afresh; the lookup is asked only about ids that have no record
// yet.
bool GatherSectionData(const std::vector<std::unique_ptr<shpDriveRail>>& rails, std::vector<uiEF_SectionData>& records,
                       const SectionVectorLookup& lookup)
{
    int counts[kGroupCount] = {};
    for (uiEF_SectionData& record : records)
        record.uses = 0;
    for (const std::unique_ptr<shpDriveRail>& rail : rails)
        for (const shpCrossSection* section : rail->GetSections()) {
            if (!section->HasSourceId())
                continue;
            const GUID& id = section->GetSourceId();
            const auto found =
                std::find_if(records.begin(), records.end(), [&](const uiEF_SectionData& r) { return r.id == id; });
            if (found != records.end()) {
                ++found->uses;
                continue;
            }
            uiEF_SectionData record;
            record.id = id;
            record.uses = 1;
            // Without a lookup, or when the vector is not found, the record is still added with 0
            // spans, and that 0 takes part in the comparison at the end.
            if (lookup) {
                const SectionVectorInfo info = lookup(id);
                if (info.found) {
                    record.start = info.start;
                    record.end = info.end;
                    record.spans = info.spans;
                }
            }
            records.push_back(record);
        }
    // Unused records go before the groups are counted, so a dropped vector no longer holds its
    // colour back from a new one.
    std::erase_if(records, [](const uiEF_SectionData& r) { return r.uses == 0; });
    for (const uiEF_SectionData& record : records)
        if (record.group >= 0 && record.group < kGroupCount)
            ++counts[record.group];
    for (uiEF_SectionData& record : records) {
        if (record.group >= 0 && record.group < kGroupCount)
            continue;
        // min_element gives the first of equal counts. With groups 0 and 2 used once each and the
        // rest free, the next two new records get groups 1 and 3, because the count is raised
        // after each choice.
        const int lowest = int(std::min_element(counts, counts + kGroupCount) - counts);
        record.group = lowest;
        ++counts[lowest];
    }
    // With no records the predicate is not run, so front() is not read and the answer is true.
    return std::all_of(records.begin(), records.end(),
                       [&](const uiEF_SectionData& r) { return r.spans == records.front().spans; });
}

// Linear interpolation between the two sections around d, with 0 and 1 on both rails standing in
// for a missing neighbour. Sections at p 0.2, q 0.3 and p 0.6, q 0.5 with d 0.4 give m = 0.5 and
// the answer 0.4. A single section at p 0.5, q 0.7 with d 0.75 is bracketed with the rail ends and
// gives 0.85.
double InterpolateOtherPosition(const std::vector<shpCrossSection*>& sections, double d, bool firstIsClicked)
{
    if (sections.empty())
        return d;
    const auto p = [&](size_t i) { return firstIsClicked ? sections[i]->GetPosition1() : sections[i]->GetPosition2(); };
    const auto q = [&](size_t i) { return firstIsClicked ? sections[i]->GetPosition2() : sections[i]->GetPosition1(); };
    const size_t n = sections.size();
    // The last section below d, if any.
    size_t below = n;
    // The loop does not stop at the first section beyond d, since the list need not be sorted by
    // p. Whatever follows the last one found is at or beyond d, so the bracket still holds d.
    for (size_t i = 0; i < n; ++i)
        if (p(i) < d)
            below = i;
    double f = 0.0, h = 0.0, g = 1.0, l = 1.0;
    if (below == n) {
        g = p(0);
        l = q(0);
    } else if (below + 1 < n) {
        f = p(below);
        h = q(below);
        g = p(below + 1);
        l = q(below + 1);
    } else {
        f = p(below);
        h = q(below);
    }
    // A bracket this narrow would make the division below unstable, so the clicked position is
    // used unchanged.
    if (std::fabs(g - f) < 0.01)
        return d;
    const double m = (d - f) / (g - f);
    // At a bracket's end the other position is that end's own.
    if (m == 0.0)
        return h;
    if (m == 1.0)
        return l;
    // When the other ends nearly meet, their middle is taken whatever m is: 0.500 and 0.506 give
    // 0.503.
    if (std::fabs(l - h) <= 0.01)
        return (h + l) / 2.0;
    return h + m * (l - h);
}

bool SpanEndPositions(const shpDriveRail& rail, std::vector<double>& positions)
{
    positions.clear();
    // The parameters may already be partly filled when a later test fails, so the list is cleared
    // again to keep a false answer empty.
    if (!rail.GetPolyline() || !rail.GetVertexParameters(positions) || positions.size() < 2) {
        positions.clear();
        return false;
    }
    // The last value is set outright, so rounding in the parameters cannot leave the end of the
    // rail slightly off 1.
    positions.back() = 1.0;
    return true;
}

// The direction is taken from two points just before and after t, so at a corner it is a blend of
// both spans.
gePoint2 RailTangent(const shpDriveRail& rail, double t)
{
    if (!rail.GetPolyline() || rail.GetLength() <= 0.0)
        return {1.0, 0.0};
    // The step is half a unit of length, but at most 0.001 of the rail: a length of 2000 gives
    // 0.00025, a length of 100 gives 0.001.
    const double step = std::min(0.001, 0.5 / std::max(1.0, rail.GetLength()));
    double a = std::max(0.0, t - step), b = std::min(1.0, t + step);
    // For t beyond the end, such as 1.5, a is 1.499 and b is 1. Moving a to just before b gives
    // the direction at the end.
    if (b <= a)
        a = std::max(0.0, b - step);
    const gePoint2 pa = rail.GetPoint(a), pb = rail.GetPoint(b);
    gePoint2 v{pb.x - pa.x, pb.y - pa.y};
    const double length = Length(v);
    // Written as a negation so that a NaN length is caught too, before the division.
    if (!(length > 0.0))
        return {1.0, 0.0};
    return {v.x / length, v.y / length};
}

// m_points and m_running grow together, one running length for each point, and Point relies on
// their equal size. An unusable rail leaves both empty, which Point and Tangent test first.
RailPath::RailPath(const shpDriveRail& rail) : m_length(rail.GetLength())
{
    const kdContour* polygon = rail.GetPolyline();
    if (!polygon || polygon->IsEmpty() || !(m_length > 0.0))
        return;
    m_points.push_back({polygon->StartPoint().x, polygon->StartPoint().y});
    m_running.push_back(0.0);
    for (const kdSpan* span : polygon->GetSpanList()) {
        const gePoint2 end{span->GetEnd().x, span->GetEnd().y};
        const gePoint2& last = m_points.back();
        // last refers into m_points, so it must be read before the push_back below, which can move
        // the storage.
        m_running.push_back(m_running.back() + std::hypot(end.x - last.x, end.y - last.y));
        m_points.push_back(end);
    }
}

gePoint2 RailPath::Point(double t) const
{
    if (m_points.empty())
        return gePoint2();
    if (t <= 0.0)
        return m_points.front();
    if (t >= 1.0)
        return m_points.back();
    // With running lengths 0, 10, 30 and a rail length of 30, t = 0.5 gives d = 15. The search
    // stops at index 2, f is 5 / 20 = 0.25, and the point lies a quarter of the way along the
    // second segment.
    const double d = t * m_length;
    // The first point at or beyond d ends the segment that holds it.
    const size_t at = size_t(std::lower_bound(m_running.begin(), m_running.end(), d) - m_running.begin());
    // The rail's own length can exceed the running sum by rounding, and d is then past the last
    // entry.
    if (at >= m_points.size())
        return m_points.back();
    if (at == 0)
        return m_points.front();
    const double length = m_running[at] - m_running[at - 1];
    const double f = length > 0.0 ? (d - m_running[at - 1]) / length : 1.0;
    const gePoint2& a = m_points[at - 1];
    const gePoint2& b = m_points[at];
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

// Uses the same step and end handling as RailTangent; the two must be changed together to keep
// giving the same direction.
gePoint2 RailPath::Tangent(double t) const
{
    if (m_points.empty())
        return {1.0, 0.0};
    const double step = std::min(0.001, 0.5 / std::max(1.0, m_length));
    double a = std::max(0.0, t - step), b = std::min(1.0, t + step);
    if (b <= a)
        a = std::max(0.0, b - step);
    const gePoint2 pa = Point(a), pb = Point(b);
    const gePoint2 v{pb.x - pa.x, pb.y - pa.y};
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0.0))
        return {1.0, 0.0};
    return {v.x / length, v.y / length};
}

// p is the tip and the arms trail behind it. At (0, 0) with tangent (1, 0) and size 10 the points
// are (-10, 6), (0, 0) and (-10, -6).
void ChevronPoints(const gePoint2& p, const gePoint2& tangent, double size, gePoint2 out[3])
{
    const gePoint2 normal{-tangent.y, tangent.x};
    out[0] = {p.x - size * tangent.x + 0.6 * size * normal.x, p.y - size * tangent.y + 0.6 * size * normal.y};
    out[1] = p;
    out[2] = {p.x - size * tangent.x - 0.6 * size * normal.x, p.y - size * tangent.y - 0.6 * size * normal.y};
}

int ChevronCount(double railLength, double spacing)
{
    // A zero, negative or NaN spacing or a length that is not finite would give lround a value it
    // cannot convert, so the minimum is returned.
    if (!(spacing > 0.0) || !std::isfinite(railLength))
        return 5;
    return std::max(5, int(std::lround(railLength / spacing)));
}

// For a segment from (0, 0) to (10, 0) and the point (13, 4), t is 1.3, clamped to 1, and the
// distance is 5. A segment of no length takes t = 1, which is its one point.
double DistanceToSegment(const gePoint2& point, const gePoint2& a, const gePoint2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    double t = squared > 0.0 ? ((point.x - a.x) * dx + (point.y - a.y) * dy) / squared : 1.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::sqrt(SquaredDistance(point, {a.x + t * dx, a.y + t * dy}));
}

SectionHit HitSection(const std::vector<std::unique_ptr<shpDriveRail>>& rails, bool twoRail, const gePoint2& point,
                      double distance)
{
    SectionHit best;
    for (const std::unique_ptr<shpDriveRail>& railPtr : rails) {
        shpDriveRail* rail = railPtr.get();
        // In two-rail mode the second rail lists the same sections as the first, so skipping it
        // avoids testing each one twice.
        if (rail->GetSections().empty() || (twoRail && rail->GetRailNumber() == 2))
            continue;
        for (shpCrossSection* section : rail->GetSections()) {
            if (!twoRail) {
                const double t = section->GetPosition1();
                const gePoint2 centre = rail->GetPoint(t);
                const gePoint2 tangent = RailTangent(*rail, t);
                const gePoint2 normal{-tangent.y, tangent.x};
                const double half = section->GetWidth() / 2.0;
                const double toCentre = std::sqrt(SquaredDistance(point, centre));
                // The centre lies on the width line, so the line is never farther away than the
                // centre. Leaving here keeps the line from taking the hit when the centre is
                // within reach.
                if (toCentre < distance) {
                    Consider(best, 1, toCentre * toCentre, section, rail);
                    continue;
                }
                const gePoint2 a{centre.x - half * normal.x, centre.y - half * normal.y};
                const gePoint2 b{centre.x + half * normal.x, centre.y + half * normal.y};
                const double toLine = DistanceToSegment(point, a, b);
                if (toLine < distance)
                    Consider(best, 4, toLine * toLine, section, rail);
                continue;
            }
            const shpDriveRail* partner = rail->GetPartner();
            if (!partner)
                continue;
            const gePoint2 a = rail->GetPoint(section->GetPosition1());
            const gePoint2 b = partner->GetPoint(section->GetPosition2());
            const double toA = std::sqrt(SquaredDistance(point, a));
            const double toB = std::sqrt(SquaredDistance(point, b));
            // The order decides within one section: its first point wins over its second when both
            // are in reach, even if the second is nearer, and the line counts only when neither
            // is.
            if (toA < distance)
                Consider(best, 2, toA * toA, section, rail);
            else if (toB < distance)
                Consider(best, 3, toB * toB, section, rail);
            else if (const double toLine = DistanceToSegment(point, a, b); toLine < distance)
                Consider(best, 4, toLine * toLine, section, rail);
        }
    }
    return best;
}

// Both lists let go of the section before it is deleted, so neither keeps a pointer to a dead
// object. A section that neither list held is not deleted and stays with the caller.
void TakeSectionOff(shpDriveRail& rail, shpCrossSection* section)
{
    if (!section)
        return;
    const bool listed = rail.DetachSection(section);
    bool listedByPartner = false;
    if (shpDriveRail* partner = rail.GetPartner())
        listedByPartner = partner->DetachSection(section);
    if (listed || listedByPartner)
        delete section;
}

shpCrossSection* SectionAtPosition(const shpDriveRail& rail, double t, bool usePosition1)
{
    for (shpCrossSection* section : rail.GetSections())
        if (std::fabs((usePosition1 ? section->GetPosition1() : section->GetPosition2()) - t) < 1e-8)
            return section;
    return nullptr;
}

bool InsertSection(shpDriveRail& rail, shpCrossSection* section) { return rail.AddSection(section); }

void ClearRailSections(shpDriveRail& rail)
{
    // The owner of a pair's sections is its first rail: cleared first, the partner's list then
    // holds the same objects and is only emptied.
    shpDriveRail* partner = rail.GetPartner();
    shpDriveRail* first = rail.GetRailNumber() == 2 && partner ? partner : &rail;
    shpDriveRail* second = first->GetPartner();
    // Each pass shortens the list, so front() is read anew and no iterator is held across the
    // removal.
    while (!first->GetSections().empty())
        TakeSectionOff(*first, first->GetSections().front());
    // TakeSectionOff has already detached the first rail's sections from this list as well, so
    // what is left here was listed by the second rail alone.
    if (second)
        while (!second->GetSections().empty())
            TakeSectionOff(*second, second->GetSections().front());
}

} // namespace sweeprails
