// The offset creator's walk, its mode-1 edge step and the offset operations; the mode-2 edge step
// (medial-axis paths) is in kdMedialAxisPaths.cpp.
#include "offset/kdOffsetCreator.h"

#include <algorithm>
#include <cmath>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourRejoiner.h"
#include "geometry/kdProgress.h"
#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDKernel.h"

namespace {

// Turns a Voronoi diagram into offset contours by acting as the visitor of its walk. An operation
// sets the mode and the scaled distances, creates the rejoiner and starts the walk; Edge then
// passes each edge to the step of the current mode. In mode 1 an edge climbing to the cut distance
// opens a piece, held in the pending fields until a later edge of the path closes it, so edges
// must come in walk order. Pieces gather in m_contour, Submit hands finished contours to the
// rejoiner, and the operation takes the joined group from there.
double Distance(const gePoint2& a, const gePoint2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// 2147483647 and -2147483648: the bulges of a near-full circle.
constexpr double kFullCircleBulge = 2147483647.0;

} // namespace

kdOffsetCreator::kdOffsetCreator(bool metric, double tolerance) : m_metric(metric), m_tolerance(tolerance) {}

kdOffsetCreator::~kdOffsetCreator() = default;

double kdOffsetCreator::ArcToBulge(const gePoint2& start, const gePoint2& end, const gePoint2& centre, double radius,
                                   int direction)
{
    // Other directions give 0, the bulge of a straight span.
    if (direction != 1 && direction != -1)
        return 0;
    const gePoint2 chord(end.x - start.x, end.y - start.y);
    const double length = chord.length();
    if (length <= 1e-11)
        return 0;
    const gePoint2 mid((start.x + end.x) / 2, (start.y + end.y) / 2);
    const gePoint2 toCentre(centre.x - mid.x, centre.y - mid.y);
    // Twice the arc's height over its chord, the tangent of a quarter of the swept angle. A
    // quarter circle of radius 1 has chord 1.4142 and height 0.2929, which gives 0.4142.
    double bulge = 2 * (radius - toCentre.length()) / length;
    if (direction == -1)
        bulge = -bulge;
    // The cross product tells on which side of the chord the centre lies, and with the direction
    // whether the arc exceeds a half circle.
    const double side = chord.x * toCentre.y - chord.y * toCentre.x;
    const bool major = direction == 1 ? side < 0 : side > 0;
    if (!major)
        return bulge;
    if (std::fabs(bulge) <= 1e-11)
        return bulge < 0 ? kFullCircleBulge : -kFullCircleBulge - 1;
    // The quarter-angle tangents of the two arcs on one chord multiply to 1, so the minor arc's
    // 0.4142 becomes 2.4142 for the three-quarter arc.
    return 1 / bulge;
}

// -------------------------------------------------------------------------------- contours

bool kdOffsetCreator::NewContour()
{
    // Whatever m_contour held is dropped, so a contour with spans must be submitted first.
    m_contour = std::make_unique<kdContour>(m_nextId++, m_tolerance);
    return m_contour != nullptr;
}

bool kdOffsetCreator::Submit()
{
    if (!m_contour)
        return true;
    // Moving the contour out leaves m_contour null on each way out below, so the next piece needs
    // a new contour.
    std::unique_ptr<kdContour> contour = std::move(m_contour);
    if (contour->IsEmpty())
        return true;
    const vd::VDDiagram& d = VoronoiKernel().Diagram();
    // The progress hook counts finished contours; a cancel stops the walk as it stops the kernel.
    if (!GetProgressHook().CountPiece())
        d.RequestCancel();
    if (d.CancelRequested())
        return false;
    // A contour that is only one connector has no offset piece to lead to, so it is dropped
    // without failing the walk.
    if (contour->GetSpanCount() == 1) {
        const int type = contour->FirstSpan()->GetType();
        if (type == kdSpan::TypeConnectorOut || type == kdSpan::TypeConnectorBack)
            return true;
    }
    if (m_tool) {
        contour = contour->CreateToolDepthPath(m_tool, m_metric);
        // A contour that yields no tool path is skipped, not treated as an error.
        if (!contour)
            return true;
    }
    return m_rejoiner && m_rejoiner->AddContour(std::move(contour));
}

bool kdOffsetCreator::Restart()
{
    // An empty contour is kept for reuse; only one with spans is submitted and replaced.
    if (m_contour && !m_contour->IsEmpty() && !Submit())
        return false;
    return m_contour || NewContour();
}

void kdOffsetCreator::ResetPathMaximum()
{
    m_pathMaxClearance = 0;
    m_deepestPoint = gePoint3();
}

void kdOffsetCreator::Abandon()
{
    m_failed = true;
    // A contour left behind here would make the next mode 2 walk fail in BeginWalk.
    m_contour.reset();
    m_rejoiner.reset();
    m_tool = nullptr;
    m_mode = 0;
}

std::unique_ptr<kdContourGroup> kdOffsetCreator::TakeRejoined(double tolerance, bool withSpare)
{
    kdRejoinOptions options;
    options.tolerance = tolerance;
    options.skipReversalTest = true;
    // The rejoiner must exist here, and the contours must be rejoined before they are detached.
    m_rejoiner->Rejoin(options);
    std::unique_ptr<kdContourGroup> result = m_rejoiner->DetachContours();
    if (withSpare) {
        std::unique_ptr<kdContourGroup> spare = m_rejoiner->DetachExtraContours();
        if (spare)
            result->AbsorbGroup(std::move(spare));
    }
    return result;
}

// ------------------------------------------------------------------------------------ walk

bool kdOffsetCreator::BeginWalk(bool, kdVoronoiDiagram&)
{
    m_pathCount = 0;
    // Mode 1 relies on the operation having made the rejoiner, while mode 2 can create its own.
    if (m_mode == 1)
        return m_rejoiner != nullptr;
    if (m_mode == 2) {
        if (m_contour)
            return false;
        if (!m_rejoiner)
            m_rejoiner = std::make_unique<kdContourRejoiner>();
        return true;
    }
    return false;
}

bool kdOffsetCreator::BeginPath(kdVoronoiDiagram&)
{
    ++m_pathCount;
    ResetPathMaximum();
    // A piece opened on the previous path must not be closed by an edge of this one.
    m_pending = false;
    // Mode 2 makes its contours in ConnectTo; the unset points tell it that no piece comes before.
    if (m_mode == 2) {
        m_lastOffsetPoint = gePoint2();
        m_lastEdgePoint = gePoint2();
        return true;
    }
    return NewContour();
}

bool kdOffsetCreator::Edge(int edge, int direction, bool, kdVoronoiDiagram& diagram)
{
    const vd::VDDiagram& d = diagram.Diagram();
    // Both nodes are looked at before the mode's own step, so edges that give no piece still count
    // towards the path's deepest point.
    for (int n : {d.Node1(edge), d.Node2(edge)}) {
        const double clearance = d.Clearance(n);
        if (clearance > m_pathMaxClearance) {
            m_pathMaxClearance = clearance;
            m_deepestPoint = diagram.ToWorld(d.NodeX(n), d.NodeY(n), clearance);
        }
    }
    return m_mode == 2 ? MedialAxisEdge(edge, direction, diagram) : OffsetEdge(edge, direction, diagram);
}

bool kdOffsetCreator::EndPath(kdVoronoiDiagram& diagram)
{
    if (m_mode == 2) {
        bool ok = true;
        if (m_contour) {
            if (!m_lastOffsetPoint.isUnset() && Distance(m_lastOffsetPoint, m_lastEdgePoint) > 1e-6)
                ok = AddConnector(m_lastOffsetPoint, m_lastEdgePoint, kdSpan::TypeConnectorBack, diagram);
            // Submit comes first in the expression so that the contour is handed over even when
            // the connector failed.
            ok = Submit() && ok;
        }
        ResetPathMaximum();
        return ok;
    }
    // A region too narrow for the offset still gets its deepest spot when depth is kept.
    if (m_contour && m_contour->IsEmpty() && m_keepDepth && m_pathMaxClearance > 0 &&
        m_pathMaxClearance - m_distance < 0.001)
        m_contour->BeginAt(gePoint3(m_deepestPoint.x, m_deepestPoint.y, -m_deepestPoint.z));
    const bool ok = Submit();
    ResetPathMaximum();
    return ok;
}

bool kdOffsetCreator::EndWalk(kdVoronoiDiagram&) { return m_mode == 1 || m_mode == 2; }

// ------------------------------------------------------------------------- edge evaluation

gePoint2 kdOffsetCreator::PointAt(int edge, double clearance, int end, const kdVoronoiDiagram& diagram) const
{
    const vd::VDDiagram& d = diagram.Diagram();
    const int n1 = d.Node1(edge), n2 = d.Node2(edge);
    switch (diagram.GetEdgeCurveKind(edge)) {
    case kdVoronoiDiagram::CurveStraight: {
        const double c1 = d.Clearance(n1), c2 = d.Clearance(n2);
        const vd::VDPlanePoint p1 = d.NodePoint(n1), p2 = d.NodePoint(n2);
        // With equal clearances the value cannot tell the ends apart, and the division below would
        // be by zero, so the end argument picks the node.
        if (c1 == c2)
            return end == 0 ? gePoint2(p1.x, p1.y) : gePoint2(p2.x, p2.y);
        // Clearances 2 and 6 with 3 asked for give t = 0.25; a value outside the edge's range is
        // held at the nearer node.
        const double t = std::clamp((clearance - c1) / (c2 - c1), 0.0, 1.0);
        return {p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y)};
    }
    case kdVoronoiDiagram::CurveParabola:
    case kdVoronoiDiagram::CurvePointPoint: {
        const vd::VDPlanePoint p = d.EvalEdgeAt(edge, clearance);
        return {p.x, p.y};
    }
    default: return gePoint2();
    }
}

bool kdOffsetCreator::PointAtDistance(int edge, int direction, double r, int& site, int& kind, gePoint2& point,
                                      kdVoronoiDiagram& diagram) const
{
    const vd::VDDiagram& d = diagram.Diagram();
    if (d.BisectorType(edge) == vd::BisectorUnsupported)
        return false;
    const vd::VDPlanePoint at = d.EvalEdgeAt(edge, r);
    point = gePoint2(at.x, at.y);
    // The site taken depends on the walking direction, so that the offset follows the same side of
    // the path.
    site = direction == 0 ? d.Site2(edge) : d.Site1(edge);
    const int siteKind = direction == 0 ? d.Kind2(edge) : d.Kind1(edge);
    int arc = -1;
    if (siteKind == vd::SitePnt && d.IsValidPoint(site))
        arc = d.PointArc(site);
    else if (siteKind == vd::SiteSeg && d.IsValidSegment(site))
        arc = d.SegmentArc(site);
    else
        return false;
    // A site that belongs to an arc is replaced by that arc, so pieces of its curve become true
    // arcs. From here on site is an index of points, segments or arcs, as kind says.
    if (arc >= 0 && d.IsValidArc(arc)) {
        const vd::VDPlanePoint centre = d.ArcCentre(arc);
        site = arc;
        kind = std::hypot(at.x - centre.x, at.y - centre.y) < d.ArcRadius(arc) ? PieceInsideArc : PieceOutsideArc;
    } else {
        kind = siteKind == vd::SitePnt ? PiecePoint : PieceSegment;
    }
    return true;
}

// ---------------------------------------------------------------------------------- pieces

bool kdOffsetCreator::AddPiece(int site, int kind, const gePoint2& start, const gePoint2& end, double z, bool useZ,
                               kdVoronoiDiagram& diagram)
{
    const vd::VDDiagram& d = diagram.Diagram();
    // Depth is positive in the fields and negative in the output; without useZ the piece is laid
    // at zero.
    const double zKernel = useZ ? -z : 0;
    const gePoint3 worldStart = diagram.ToWorld(start.x, start.y, zKernel);
    const gePoint3 worldEnd = diagram.ToWorld(end.x, end.y, zKernel);
    // Without kept depth, a piece that does not start where the contour ended closes that contour
    // and begins another.
    if (m_mode == 1 && !m_keepDepth && (!m_contour || !m_contour->IsContinuation(worldStart)) && !Restart())
        return false;
    if (!m_contour && !NewContour())
        return false;
    switch (kind) {
    case PieceSegment: return m_contour->AddLine(worldStart, worldEnd);
    case PiecePoint: {
        if (Distance(start, end) < 1e-6 || !d.IsValidPoint(site))
            return d.IsValidPoint(site);
        const gePoint2 centre(d.PointAt(site).x, d.PointAt(site).y);
        // The radius is measured from the actual start point, so rounding in the cut point does
        // not bend the arc away from it.
        const double bulge = ArcToBulge(start, end, centre, Distance(start, centre), -1);
        // Arcs about a point run in direction -1 and so carry negative bulges; one above 1 cannot
        // be such an arc.
        if (bulge > 1.00000001)
            return false;
        return m_contour->AddArc(worldStart, worldEnd, bulge);
    }
    case PieceInsideArc:
    case PieceOutsideArc: {
        if (!d.IsValidArc(site))
            return false;
        if (Distance(start, end) < 1e-6)
            return true;
        int direction = kind == PieceInsideArc ? 1 : -1;
        // At distance 0 the cut lies on the arc itself, and a distance equal to the radius is
        // classed as outside, so both kinds must take the same direction.
        if (kind == PieceOutsideArc && m_distance == 0)
            direction = 1;
        const gePoint2 centre(d.ArcCentre(site).x, d.ArcCentre(site).y);
        return m_contour->AddArc(worldStart, worldEnd,
                                 ArcToBulge(start, end, centre, Distance(start, centre), direction));
    }
    default: return false;
    }
}

bool kdOffsetCreator::EmitPortion(int edge, double clearance1, double clearance2, int direction, bool ownCurve,
                                  kdVoronoiDiagram& diagram)
{
    const bool sameDistances = m_distance == m_effectiveDistance;
    if (m_pending) {
        // The clearance at the node by which the walk enters; the pending piece ends there, before
        // the edge's own curve starts.
        const double entry = direction == 0 ? clearance1 : clearance2;
        const gePoint2 end = PointAt(edge, entry, direction, diagram);
        if (end.isUnset())
            return false;
        m_pending = false;
        if (!AddPiece(m_pendingSite, m_pendingKind, m_pendingPoint, end, m_depth, sameDistances, diagram))
            return false;
    }
    if (!ownCurve)
        return true;
    // The clearances arrive in node order and are swapped for direction 1, so that the curve is
    // drawn the way the walk goes.
    return direction == 0 ? EmitOwnCurve(edge, clearance1, clearance2, direction, sameDistances, diagram)
                          : EmitOwnCurve(edge, clearance2, clearance1, direction, sameDistances, diagram);
}

bool kdOffsetCreator::EmitOwnCurve(int edge, double from, double to, int direction, bool useZ,
                                   kdVoronoiDiagram& diagram)
{
    const vd::VDDiagram& d = diagram.Diagram();
    const kdVoronoiDiagram::CurveKind kind = diagram.GetEdgeCurveKind(edge);
    if (kind == kdVoronoiDiagram::CurveOther)
        return false;
    bool straight = kind == kdVoronoiDiagram::CurveStraight;
    int point = -1, segment = -1;
    if (kind == kdVoronoiDiagram::CurveParabola) {
        const bool firstIsSegment = d.Kind1(edge) == vd::SiteSeg;
        segment = firstIsSegment ? d.Site1(edge) : d.Site2(edge);
        point = firstIsSegment ? d.Site2(edge) : d.Site1(edge);
        // The bisector of a segment and its own end is the perpendicular at that end.
        straight = d.IsSegmentEnd(segment, point);
    }
    if (straight) {
        const gePoint2 a = PointAt(edge, from, direction, diagram);
        const gePoint2 b = PointAt(edge, to, 1 - direction, diagram);
        if (a.isUnset() || b.isUnset())
            return false;
        // The length is taken back to unscaled units before the test; a vanishing piece is left
        // out and counts as success.
        if (Distance(a, b) / d.Scale() < 1e-8)
            return true;
        return m_contour && m_contour->AddLine(diagram.ToWorld(a.x, a.y, useZ ? -from : 0),
                                               diagram.ToWorld(b.x, b.y, useZ ? -to : 0));
    }
    if (kind == kdVoronoiDiagram::CurveParabola) {
        const vd::VDPlanePoint focus = d.PointAt(point);
        // The parabola comes nearest to its sites halfway between focus and line: a focus 4 away
        // has its vertex at clearance 2.
        const double vertex = std::fabs(d.LineValue(segment, focus.x, focus.y)) / 2;
        // Splitting at the vertex keeps a chord from spanning it: 1 to 5 with the vertex at 2
        // becomes 1 to 2 and 2 to 5.
        if (vertex > std::min(from, to) && vertex < std::max(from, to))
            return AddChord(edge, from, vertex, useZ, 0, diagram) && AddChord(edge, vertex, to, useZ, 0, diagram);
    }
    return AddChord(edge, from, to, useZ, 0, diagram);
}

bool kdOffsetCreator::AddChord(int edge, double from, double to, bool useZ, int level, kdVoronoiDiagram& diagram)
{
    const double scale = diagram.Diagram().Scale();
    const gePoint2 a = PointAt(edge, from, 0, diagram);
    const gePoint2 b = PointAt(edge, to, 1, diagram);
    if (a.isUnset() || b.isUnset() || !m_contour)
        return false;
    const gePoint3 worldA = diagram.ToWorld(a.x, a.y, useZ ? -from : 0);
    if (Distance(a, b) / scale < 1e-8) {
        if (m_contour->IsContinuation(worldA))
            m_contour->BeginAt(worldA);
        return true;
    }
    // Five levels of halving limit one call from level 0 to 32 chords, even if the tolerance is
    // still not met.
    if (level < 5) {
        const double middle = (from + to) / 2;
        // The middle is taken in clearance, not in length along the curve, so the two halves can
        // differ in length.
        const gePoint2 m = PointAt(edge, middle, 0, diagram);
        const double dx = m.x - (a.x + b.x) / 2, dy = m.y - (a.y + b.y) / 2;
        // The first half is added before the second, so that each chord starts where the last one
        // ended.
        if (std::hypot(dx, dy) / scale > m_tolerance)
            return AddChord(edge, from, middle, useZ, level + 1, diagram) &&
                   AddChord(edge, middle, to, useZ, level + 1, diagram);
    }
    return m_contour->AddLine(worldA, diagram.ToWorld(b.x, b.y, useZ ? -to : 0));
}

// ----------------------------------------------------------------------------- edge step

bool kdOffsetCreator::OffsetEdge(int edge, int direction, kdVoronoiDiagram& diagram)
{
    const vd::VDDiagram& d = diagram.Diagram();
    const double r = m_distance, rEffective = m_effectiveDistance;
    const bool differ = r != rEffective;
    const double c1 = d.Clearance(d.Node1(edge));
    const double c2 = d.Clearance(d.Node2(edge));
    double lo = std::min(c1, c2), hi = std::max(c1, c2);
    // Edges contribute their own curve only when depth is kept or the two distances differ; a
    // plain offset uses them just to find crossings.
    const bool ownPieces = !diagram.IsPrunedEdge(edge) && (m_keepDepth || differ);
    // The edge never reaches the band, so it matters only when depth is kept, and then it is
    // traced in full.
    if (hi < rEffective)
        return !(m_keepDepth && ownPieces) || EmitPortion(edge, c1, c2, direction, true, diagram);
    // The edge lies wholly beyond the cut. A pending piece stays open across it until an edge
    // comes back down.
    if (lo > r)
        return true;
    // Together with the next step this clips the edge to the band: clearances 1 to 6 with
    // distances 3 and 4 leave 3 to 4.
    if (differ && rEffective > lo)
        lo = rEffective;
    if (hi > r)
        hi = r;
    const double entry = direction == 0 ? c1 : c2, exit = direction == 0 ? c2 : c1;
    // Clearance rises along the walk, so the edge may reach the cut from below and open a piece
    // there.
    if (entry < exit) {
        if (!EmitPortion(edge, direction == 0 ? lo : hi, direction == 0 ? hi : lo, direction, ownPieces, diagram))
            return false;
        // After the clipping hi equals r exactly when the edge reaches the cut. The new piece is
        // only noted, as its end is not known until a later edge.
        if (hi >= r) {
            if (!PointAtDistance(edge, direction, r, m_pendingSite, m_pendingKind, m_pendingPoint, diagram))
                return false;
            m_pending = true;
        }
        return true;
    }
    // On a falling or level edge the walk enters at hi, which is where the pending piece gets
    // closed.
    if (!EmitPortion(edge, direction == 0 ? hi : lo, direction == 0 ? lo : hi, direction, ownPieces, diagram))
        return false;
    // The curve was cut off at the effective distance, short of the edge's end, so what follows
    // cannot continue this contour.
    if (differ && exit != 0 && exit < rEffective && m_contour && !m_contour->IsEmpty())
        return Restart();
    return true;
}

// ------------------------------------------------------------------------------ operations

std::unique_ptr<kdContourGroup> kdOffsetCreator::CreateOffset(double distance, bool keepDepth,
                                                              kdVoronoiDiagram& diagram, const mcToolProfile* tool)
{
    m_failed = false;
    m_keepDepth = keepDepth;
    m_nextId = 0;
    const double scale = diagram.GetScale();
    // The cut depth equals the offset distance, so an offset of 3 lies at depth 3.
    m_distance = m_effectiveDistance = m_depth = distance * scale;
    m_rejoiner = std::make_unique<kdContourRejoiner>();
    m_tool = tool;
    m_mode = 1;
    if (!diagram.Walk(this, true)) {
        Abandon();
        return nullptr;
    }
    // The profile belongs to the caller and must not be used by a later operation.
    m_tool = nullptr;
    // Ten times the tolerance is allowed for joining here, while CreateOffsets joins at the plain
    // tolerance.
    std::unique_ptr<kdContourGroup> result = TakeRejoined(10 * m_tolerance, true);
    m_rejoiner.reset();
    m_mode = 0;
    if (!result->IsEmpty()) {
        result->JoinAllEnds();
        if (distance > 0 && keepDepth)
            result->StripFlatSpans(m_metric ? 0.5 : 0.02);
    }
    // Null also stands for an empty result; m_failed tells it from a failed walk.
    if (result->IsEmpty())
        return nullptr;
    result->RemoveZeroLengthSpans();
    return result;
}

std::unique_ptr<kdContourGroup> kdOffsetCreator::CreateOffsets(double first, double stepover, double depth, int count,
                                                               double lastPass, bool lastPassFirst,
                                                               bool lastPassFollowing, kdVoronoiDiagram& diagram)
{
    m_failed = false;
    // Without a step every pass repeats the first, so only a single pass means anything.
    if (stepover <= 0 && count != 1)
        return nullptr;
    const double scale = diagram.GetScale();
    m_keepDepth = false;
    m_distance = m_effectiveDistance = first * scale;
    // A last pass counts only when it is smaller than 99 percent of the stepover.
    const double m = 0.99 * stepover;
    const bool lastPassApplies = lastPass > 0 && lastPass < m;
    // With first 5, stepover 4 and lastPass 1, m is 3.96 and the effective distance 5 - 3.96 + 1 =
    // 2.04, before scaling.
    if (lastPassFirst && lastPassFollowing && lastPassApplies)
        m_effectiveDistance = (first - m + lastPass) * scale;
    m_nextId = 0;
    m_depth = depth * scale;
    m_rejoiner = std::make_unique<kdContourRejoiner>();
    auto result = std::make_unique<kdContourGroup>(true);
    // A count of 0 means as many passes as fit; the loop normally ends when a pass closes nothing.
    const int passes = count == 0 ? 999999 : count;
    for (int pass = 0; pass < passes; ++pass) {
        m_mode = 1;
        // Without keepDepth an edge wholly nearer than the cut, or wholly beyond it, gives
        // nothing: each pass needs only the edges its band of clearances reaches.
        const double low = std::min(m_effectiveDistance, m_distance), high = std::max(m_effectiveDistance, m_distance);
        if (!diagram.WalkClearanceBand(this, true, low, high)) {
            Abandon();
            return nullptr;
        }
        kdRejoinOptions options;
        options.tolerance = m_tolerance;
        options.skipReversalTest = true;
        m_rejoiner->Rejoin(options);
        const bool nothingClosed = m_rejoiner->GetClosedCount() == 0 && m_rejoiner->GetExtraCount() == 0;
        // A pass with nothing closed, or with more than ten open contours, ends the run, and its
        // contours are thrown away with the old rejoiner.
        if (nothingClosed || m_rejoiner->GetOpenCount() > 10) {
            m_rejoiner = std::make_unique<kdContourRejoiner>();
            break;
        }
        std::unique_ptr<kdContourGroup> parts[] = {m_rejoiner->DetachContours(), m_rejoiner->DetachExtraContours()};
        for (std::unique_ptr<kdContourGroup>& part : parts) {
            if (!part || part->IsEmpty())
                continue;
            // The passes were built without their final height, so each is set to the unscaled
            // depth here.
            part->SetZ(-depth);
            result->AbsorbGroup(std::move(part));
        }
        // Both distances are worked out afresh from the unscaled first. Continuing the example,
        // the second pass has distance 9 and, when lastPassFollowing is set, effective distance 9
        // - 3.96 + 1 = 6.04.
        first += stepover;
        m_distance = first * scale;
        m_effectiveDistance =
            lastPassFollowing && lastPassApplies ? m_distance - m * scale + lastPass * scale : m_distance;
    }
    m_rejoiner.reset();
    m_mode = 0;
    if (result->IsEmpty())
        return nullptr;
    // Joining waits until the passes are collected, and zero-length spans are removed last so that
    // any left by the joining go too.
    result->JoinAllEnds();
    result->RemoveZeroLengthSpans();
    return result;
}
