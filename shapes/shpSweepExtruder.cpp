#include "shapes/shpSweepExtruder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePlanar.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "shapes/shpSweptShapeInterpolator.h"

using ge_planar::XY;

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;
// Spans shorter than this (squared) have no direction to sweep along.
constexpr double kShortSpanSquared = 1e-12;

double Clamp1(double v) { return std::clamp(v, -1.0, 1.0); }

gePoint2 LeftNormal(const gePoint2& v) { return {-v.y, v.x}; }

// The left normal of the mean of two unit tangents: the direction of the mitre line at their
// joint. Straight back (no mean direction) keeps the segment's own normal.
gePoint2 MitreOf(const gePoint2& incoming, const gePoint2& outgoing, const gePoint2& normal)
{
    gePoint2 mean = (incoming + outgoing) * 0.5;
    if (mean.lengthSquared() < 1e-24)
        return normal;
    mean.normalize();
    return LeftNormal(mean);
}

double DistanceSquaredToSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    return gePoint2::vectorToSegment(p, a, b, false).lengthSquared();
}

gePoint2 Unit(gePoint2 v)
{
    const double length = v.length();
    return length > 0.0 ? v * (1.0 / length) : v;
}

bool IsLongEnough(const kdSpan* span)
{
    return (XY(span->GetEnd()) - XY(span->GetStart())).lengthSquared() >= kShortSpanSquared;
}

} // namespace

// --- Segment -----------------------------------------------------------------------------------

void shpSweepSegment::Init(const gePoint2& start, const gePoint2& end, double t0, double t1, const gePoint2& tangent,
                           const gePoint2& normal, const gePoint2& startMitre, const gePoint2& endMitre,
                           bool squareCorners, bool addModulation, float maxHeight,
                           const shpSweptShapeInterpolator* interpolator)
{
    m_p0 = start;
    m_p1 = end;
    m_t0 = t0;
    m_t1 = t1;
    m_tangent = tangent;
    m_normal = normal;
    m_mitre0 = startMitre;
    m_mitre1 = endMitre;
    m_squareCorners = squareCorners;
    m_addModulation = addModulation;
    m_maxHeight = maxHeight;
    m_interpolator = interpolator;
    m_reach = 0.51 * interpolator->GetWidth();
    int a = 0, b = 0;
    if ((normal - startMitre).lengthSquared() > 1e-12)
        a = gePoint2::dot(tangent, startMitre) > 0.0 ? 1 : 2;
    if ((normal - endMitre).lengthSquared() > 1e-12)
        b = gePoint2::dot(tangent, normal - endMitre) > 0.0 ? 1 : 2;
    m_cornerKind = 3 * a + b;
}

double shpSweepSegment::RailParameter(const gePoint2& h, double r, int side, double tau, double meanCell) const
{
    const double span = m_t1 - m_t0;
    if (r < 0.01 * meanCell || m_cornerKind == 0)
        return m_t0 + span * tau;
    const int a = m_cornerKind / 3, b = m_cornerKind % 3;
    const bool left = side > 0;
    // A joint's mitre is never more than a quarter turn from the normal, so the cosines are
    // positive; the floor only keeps a joint that nearly doubles back finite.
    const double c0 = std::max(Clamp1(gePoint2::dot(m_mitre0, m_normal)), 1e-9);
    const double c1 = std::max(Clamp1(gePoint2::dot(m_mitre1, m_normal)), 1e-9);
    const gePoint2 s = m_p0 + m_mitre0 * (r / c0 * side);
    const gePoint2 e = m_p1 + m_mitre1 * (r / c1 * side);
    const bool mitred = left ? (m_cornerKind == 1 || m_cornerKind == 3 || m_cornerKind == 4)
                             : (m_cornerKind == 2 || m_cornerKind == 6 || m_cornerKind == 8);
    if (mitred) {
        const double length = (e - s).length();
        if (length < 1e-12)
            return m_t0;
        return m_t0 + span * std::clamp((h - s).length() / length, 0.0, 1.0);
    }
    const bool startRound = !m_squareCorners && (left ? a == 2 : a == 1);
    const bool endRound = !m_squareCorners && (left ? b == 2 : b == 1);
    const double startArc = startRound ? r * std::acos(Clamp1(gePoint2::dot(m_normal, m_mitre0))) : 0.0;
    const double endArc = endRound ? r * std::acos(Clamp1(gePoint2::dot(m_normal, m_mitre1))) : 0.0;
    const gePoint2 sideNormal = m_normal * static_cast<double>(side);
    const gePoint2 straightStart = startRound ? m_p0 + sideNormal * r : s;
    const gePoint2 straightEnd = endRound ? m_p1 + sideNormal * r : e;
    const double straight = (straightEnd - straightStart).length();
    const double path = startArc + straight + endArc;
    double position;
    if (startRound && gePoint2::dot(h - m_p0, m_tangent) < 0.0)
        position = r * std::acos(Clamp1(gePoint2::dot(m_mitre0 * static_cast<double>(side), Unit(h - m_p0))));
    else if (endRound && gePoint2::dot(h - m_p1, m_tangent) > 0.0)
        position = startArc + straight + r * std::acos(Clamp1(gePoint2::dot(sideNormal, Unit(h - m_p1))));
    else
        position = startArc + (h - straightStart).length();
    if (position < 1e-12 || !(path > 0.0))
        return m_t0;
    return m_t0 + span * std::clamp(position / path, 0.0, 1.0);
}

bool shpSweepSegment::CellHeight(const gePoint2& h, double meanCell, const utCurveInterpolator* zModulation,
                                 float& height) const
{
    const double reach = m_reach;
    const double reachSquared = reach * reach;
    double tau = 0.0, distanceSquared = 0.0;
    if (m_squareCorners) {
        distanceSquared = gePoint2::vectorToSegment(h, m_p0, m_p1, true, &tau).lengthSquared();
        if (tau > 0.0 && tau < 1.0 && distanceSquared > reachSquared)
            return false;
    } else {
        tau = gePoint2::segmentParam(h, m_p0, m_p1);
        distanceSquared = (m_p0 + (m_p1 - m_p0) * tau - h).lengthSquared();
        if (distanceSquared > reachSquared)
            return false;
    }
    // Cells behind the start mitre or beyond the end mitre belong to the neighbouring segments,
    // apart from a thin band along the mitre that closes the seam.
    const double band = (m_squareCorners ? 0.3 : 0.1) * meanCell;
    const double bandSquared = band * band;
    const gePoint2 a0 = m_p0 - m_mitre0 * reach, b0 = m_p0 + m_mitre0 * reach;
    if (gePoint2::sideOf(h, a0, b0) == 1 && DistanceSquaredToSegment(h, a0, b0) > bandSquared)
        return false;
    const gePoint2 a1 = m_p1 - m_mitre1 * reach, b1 = m_p1 + m_mitre1 * reach;
    if (gePoint2::sideOf(h, a1, b1) == -1 && DistanceSquaredToSegment(h, a1, b1) > bandSquared)
        return false;
    const int side = gePoint2::sideOf(h, m_p0, m_p1) == 1 ? 1 : -1;
    const double r = std::sqrt(distanceSquared);
    const double t = RailParameter(h, r, side, std::clamp(tau, 0.0, 1.0), meanCell);
    float z = m_interpolator->GetHeightAt(t, side == 1 ? r : -r);
    if (z == NoHeight)
        return false;
    if (zModulation) {
        const float m = zModulation->GetValue(t);
        z = m_addModulation ? z + m * m_maxHeight : m * z;
    }
    height = z;
    return true;
}

void shpSweepSegment::GetBounds(gePoint2& minimum, gePoint2& maximum) const
{
    const double reach = m_reach;
    if (!m_squareCorners) {
        minimum = gePoint2::min(m_p0, m_p1) - gePoint2(reach, reach);
        maximum = gePoint2::max(m_p0, m_p1) + gePoint2(reach, reach);
        return;
    }
    // The corners where each mitre line meets the two offset lines.
    const gePoint2 offset = m_normal * reach;
    gePoint2 corners[4];
    const gePoint2* ends[2] = {&m_p0, &m_p1};
    const gePoint2* mitres[2] = {&m_mitre0, &m_mitre1};
    for (int i = 0; i < 2; ++i) {
        const gePoint2 a = *ends[i] - *mitres[i] * reach, b = *ends[i] + *mitres[i] * reach;
        const gePoint2 left = IntersectSegments(a, b, m_p0 + offset, m_p1 + offset, true);
        const gePoint2 right = IntersectSegments(a, b, m_p0 - offset, m_p1 - offset, true);
        const bool both = !left.isUnset() && !right.isUnset();
        corners[2 * i] = both ? left : b;
        corners[2 * i + 1] = both ? right : a;
    }
    minimum = maximum = corners[0];
    for (const gePoint2& c : corners) {
        minimum = gePoint2::min(minimum, c);
        maximum = gePoint2::max(maximum, c);
    }
}

void shpSweepSegment::NarrowToMitres(double y, double originX, double cellX, double band, int& first, int& last) const
{
    // A cell is refused when it lies more than the band behind the start mitre line or beyond the
    // end mitre line: along the row each condition bounds x on one side.
    auto bound = [&](const gePoint2& through, const gePoint2& direction, double limit) {
        // direction.x (y - through.y) - direction.y (x - through.x) <= limit
        if (std::fabs(direction.y) < 1e-9)
            return;
        const double x = through.x + (direction.x * (y - through.y) - limit) / direction.y;
        const double column = (x - originX) / cellX;
        if (!(std::fabs(column) < 1e9))
            return;
        if (direction.y > 0.0)
            first = std::max(first, static_cast<int>(std::floor(column)) - 1);
        else
            last = std::min(last, static_cast<int>(std::ceil(column)) + 1);
    };
    bound(m_p0, m_mitre0, band);
    bound(m_p1, -m_mitre1, band);
}

void shpSweepSegment::RenderRound(cmMeshModel& grid, const utCurveInterpolator* zModulation) const
{
    gePoint2 minimum, maximum;
    GetBounds(minimum, maximum);
    int first = 0, bottom = 0, last = -1, top = -1;
    if (!grid.GetCellRange(geBox2(minimum, maximum), first, bottom, last, top))
        return;
    const double ox = grid.GetOriginX(), oy = grid.GetOriginY();
    const double cx = grid.GetCellSizeX(), cy = grid.GetCellSizeY();
    const double meanCell = grid.GetPixelSize();
    const double band = (m_squareCorners ? 0.3 : 0.1) * meanCell;
    const int columns = grid.GetColumns();
    float* cells = grid.GetData();
    const int rows = top - bottom + 1;
    cmGridLoops::ForEachRow(rows, int64_t(rows) * (last - first + 1), [&](int k) {
        const int row = bottom + k;
        float* line = cells + static_cast<size_t>(row) * columns;
        const double y = oy + row * cy;
        int from = first, to = last;
        NarrowToMitres(y, ox, cx, band, from, to);
        for (int c = from; c <= to; ++c) {
            float h = 0.0f;
            if (!CellHeight(gePoint2(ox + c * cx, y), meanCell, zModulation, h))
                continue;
            if (line[c] == NoHeight || line[c] < h)
                line[c] = h;
        }
    });
    grid.InvalidateMinMax();
}

void shpSweepSegment::RenderSquare(cmMeshModel& grid, const utCurveInterpolator* zModulation) const
{
    // The box and the cell tests know the corner style; the loop is the same.
    RenderRound(grid, zModulation);
}

void shpSweepSegment::Render(cmMeshModel& grid, const utCurveInterpolator* zModulation) const
{
    if (m_squareCorners)
        RenderSquare(grid, zModulation);
    else
        RenderRound(grid, zModulation);
}

// --- Extruder ----------------------------------------------------------------------------------

shpSweepExtruder::shpSweepExtruder(shpSweptShapeInterpolator* interpolator, bool squareCorners, bool addModulation,
                                   double tolerance, double cellSize)
    : m_interpolator(interpolator), m_squareCorners(squareCorners), m_addModulation(addModulation),
      m_tolerance(tolerance), m_cellSize(cellSize)
{
}

bool shpSweepExtruder::Extrude(const kdContour* rail, const kdContour* zModulation, cmMeshModel* grid,
                               utProgressBar* progress)
{
    if (!m_interpolator || m_interpolator->IsInvalid() || !rail || rail->IsEmpty() || rail->IsPoint() || !grid ||
        grid->IsEmpty())
        return false;
    std::unique_ptr<utCurveInterpolator> curve;
    if (zModulation && m_cellSize > 0.0) {
        curve = std::make_unique<utCurveInterpolator>(zModulation, 0.2 * m_cellSize, false);
        if (curve->GetCount() <= 0)
            curve.reset();
    }
    const std::unique_ptr<kdContour> polyline = rail->CreateSubdividedPolyline(m_tolerance, 0.0);
    if (!polyline)
        return false;
    const double length = polyline->GetPolylineLength();
    m_interpolator->SetRailLength(length);

    // Spans too short to have a direction are left out before the neighbours are taken, so that
    // no joint takes its mitre from one.
    std::vector<const kdSpan*> spans;
    for (const kdSpan* span : polyline->GetSpanList())
        if (IsLongEnough(span))
            spans.push_back(span);
    const bool closed = polyline->IsClosed();
    const size_t count = spans.size();
    double distance = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const kdSpan* previous = i > 0 ? spans[i - 1] : closed && count > 1 ? spans[count - 1] : nullptr;
        const kdSpan* next = i + 1 < count ? spans[i + 1] : closed && count > 1 ? spans[0] : nullptr;
        if (!ExtrudeSegment(spans[i], previous, next, distance, length, curve.get(), grid))
            return false;
        if (progress && !progress->StepProgress())
            return false;
    }
    return true;
}

bool shpSweepExtruder::MakeSegment(const kdSpan* span, const kdSpan* previous, const kdSpan* next, double& distance,
                                   double railLength, shpSweepSegment& segment) const
{
    if (!span || !IsLongEnough(span) || !(railLength > 0.0))
        return false;
    const gePoint2 p0 = XY(span->GetStart()), p1 = XY(span->GetEnd());
    const double t0 = std::clamp(distance / railLength, 0.0, 1.0);
    distance += (p1 - p0).length();
    const double t1 = std::clamp(distance / railLength, 0.0, 1.0);
    const gePoint2 tangent = span->GetStartTangent(true);
    const gePoint2 normal = LeftNormal(tangent);
    gePoint2 mitre0 = normal, mitre1 = normal;
    if (previous)
        mitre0 = MitreOf(previous->GetEndTangent(true), tangent, normal);
    if (next)
        mitre1 = MitreOf(span->GetEndTangent(true), next->GetStartTangent(true), normal);
    segment.Init(p0, p1, t0, t1, tangent, normal, mitre0, mitre1, m_squareCorners, m_addModulation,
                 static_cast<float>(m_interpolator->GetMaxHeight()), m_interpolator);
    return true;
}

bool shpSweepExtruder::ExtrudeSegment(const kdSpan* span, const kdSpan* previous, const kdSpan* next, double& distance,
                                      double railLength, const utCurveInterpolator* zModulation,
                                      cmMeshModel* grid) const
{
    if (!grid || !m_interpolator)
        return false;
    shpSweepSegment segment;
    if (!MakeSegment(span, previous, next, distance, railLength, segment))
        return true;
    segment.Render(*grid, zModulation);
    return true;
}
