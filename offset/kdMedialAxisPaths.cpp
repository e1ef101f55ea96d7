// Mode 2 of the offset creator: beside every centre-line edge inside a window of clearances, the
// line at a fixed distance from the boundary, joined to the centre line by connectors.
#include <algorithm>
#include <cmath>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourRejoiner.h"
#include "offset/kdOffsetCreator.h"
#include "offset/voronoi/VDDiagram.h"

namespace {

// Builds the mode 2 paths: each centre-line edge reaching into the clearance window gives a line
// or arc at m_distance from the site on its walked side. CreateMedialAxisPaths sets the scaled
// limits and starts the diagram's walk, whose edges come to MedialAxisEdge through Edge. ConnectTo
// then decides whether a piece continues the open contour or starts another. m_lastOffsetPoint and
// m_lastEdgePoint carry the end of one piece to the next, so BeginPath must unset them first.
// Finished contours collect in the rejoiner and are joined after the walk.
double Distance(const gePoint2& a, const gePoint2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The point at distance d from the origin towards the target; unset when they coincide.
gePoint2 Towards(const gePoint2& origin, const gePoint2& target, double d)
{
    const double length = Distance(origin, target);
    // The negated test also turns a NaN length into the unset point.
    if (!(length > 0))
        return gePoint2();
    // With origin (0, 0), target (3, 4) and d = 2 the length is 5 and the result (1.2, 1.6); a d
    // above the length goes past the target.
    return {origin.x + d * (target.x - origin.x) / length, origin.y + d * (target.y - origin.y) / length};
}

} // namespace

bool kdOffsetCreator::IsMedialAxisEdge(int edge, const kdVoronoiDiagram& diagram) const
{
    const vd::VDDiagram& d = diagram.Diagram();
    const int k1 = d.Kind1(edge), k2 = d.Kind2(edge);
    const bool segmentAndPoint = (k1 == vd::SiteSeg && k2 == vd::SitePnt) || (k1 == vd::SitePnt && k2 == vd::SiteSeg);
    const bool touches = d.Clearance(d.Node1(edge)) == 0 || d.Clearance(d.Node2(edge)) == 0;
    // Zero clearance on a segment and point bisector means the point lies on the segment, so the
    // edge is a spur from the boundary. Two segments meeting in a corner also reach zero, but
    // their edge is kept.
    return !(segmentAndPoint && touches);
}

bool kdOffsetCreator::AddConnector(const gePoint2& from, const gePoint2& to, int type, kdVoronoiDiagram& diagram)
{
    if (!m_contour)
        return false;
    return m_contour->AddLine(diagram.ToWorld(from.x, from.y, -m_depth), diagram.ToWorld(to.x, to.y, -m_depth), type);
}

bool kdOffsetCreator::ConnectTo(const gePoint2& v, const gePoint2& q, kdVoronoiDiagram& diagram)
{
    if (!m_lastOffsetPoint.isUnset() && Distance(m_lastOffsetPoint, v) < 1e-6)
        return true;
    if (!m_lastOffsetPoint.isUnset()) {
        if (!m_contour)
            return false;
        // The old contour is led back to the centre line before it is submitted.
        if (Distance(m_lastOffsetPoint, m_lastEdgePoint) > 1e-6 &&
            !AddConnector(m_lastOffsetPoint, m_lastEdgePoint, kdSpan::TypeConnectorBack, diagram))
            return false;
        if (!m_contour->IsEmpty() && !Submit())
            return false;
        m_contour.reset();
    }
    if (!m_contour && !NewContour())
        return false;
    // The offset point already lies on the centre line, so no connector is needed; the caller sets
    // both last points afterwards.
    if (Distance(v, q) < 1e-6)
        return true;
    if (!AddConnector(q, v, kdSpan::TypeConnectorOut, diagram))
        return false;
    m_lastOffsetPoint = m_lastEdgePoint = q;
    return true;
}

bool kdOffsetCreator::MedialAxisEdge(int edge, int direction, kdVoronoiDiagram& diagram)
{
    if (!m_rejoiner)
        return false;
    const vd::VDDiagram& dg = diagram.Diagram();
    const double c1 = dg.Clearance(dg.Node1(edge));
    const double c2 = dg.Clearance(dg.Node2(edge));
    // Edges outside the window count as success, because false would fail the walk.
    if (!IsMedialAxisEdge(edge, diagram) || std::max(c1, c2) < m_minClearance || std::min(c1, c2) > m_maxClearance)
        return true;
    const double lo = std::max(std::min(c1, c2), m_minClearance);
    const double hi = std::min(std::max(c1, c2), m_maxClearance);
    // Puts the clipped limits back in node order: clearances 5 and 2 with a window of 3 to 4 give
    // 4 at node 1 and 3 at node 2.
    const double atNode1 = c2 < c1 ? hi : lo, atNode2 = c2 < c1 ? lo : hi;
    if (diagram.GetEdgeCurveKind(edge) == kdVoronoiDiagram::CurveOther)
        return false;
    const gePoint2 p1 = PointAt(edge, atNode1, 0, diagram), p2 = PointAt(edge, atNode2, 1, diagram);
    if (p1.isUnset() || p2.isUnset())
        return false;
    // q is where the walk enters the clipped edge and s where it leaves.
    const gePoint2& q = direction == 0 ? p1 : p2;
    const gePoint2& s = direction == 0 ? p2 : p1;
    const int site = direction == 0 ? dg.Site2(edge) : dg.Site1(edge);
    const int kind = direction == 0 ? dg.Kind2(edge) : dg.Kind1(edge);
    const double d = m_distance;
    gePoint2 w;
    if (kind == vd::SitePnt && dg.IsValidPoint(site)) {
        const gePoint2 P(dg.PointAt(site).x, dg.PointAt(site).y);
        const gePoint2 v = Towards(P, q, d);
        w = Towards(P, s, d);
        if (v.isUnset() || w.isUnset() || !ConnectTo(v, q, diagram))
            return false;
        const gePoint3 worldV = diagram.ToWorld(v.x, v.y, -m_depth), worldW = diagram.ToWorld(w.x, w.y, -m_depth);
        if (!gePoint3::isNear(worldV, worldW, 1e-12)) {
            const double bulge = ArcToBulge(v, w, P, d, -1);
            // Nearly coincident ends with a huge bulge would draw almost a full circle, so a short
            // line is used.
            const bool ok = std::fabs(bulge) > 10 && gePoint3::isNear(worldV, worldW, 0.001)
                                ? m_contour->AddLine(worldV, worldW, kdSpan::TypeLine)
                                : m_contour->AddArc(worldV, worldW, bulge, kdSpan::TypeArc);
            if (!ok)
                return false;
        }
    } else if (kind == vd::SiteSeg && dg.IsValidSegment(site)) {
        const vd::VDPlanePoint S = dg.PointAt(dg.SegmentStart(site));
        const vd::VDPlanePoint T = dg.PointAt(dg.SegmentEnd(site));
        const gePoint2 a(S.x, S.y), b(T.x, T.y);
        const gePoint2 u = a + (b - a) * gePoint2::segmentParam(q, a, b);
        const gePoint2 u2 = a + (b - a) * gePoint2::segmentParam(s, a, b);
        const gePoint2 v = Towards(u, q, d);
        w = Towards(u2, s, d);
        if (v.isUnset() || w.isUnset() || !ConnectTo(v, q, diagram))
            return false;
        if (Distance(v, w) >= 1e-21) {
            const int type = diagram.IsPrunedEdge(edge) ? kdSpan::TypePrunedEdgeLine : kdSpan::TypeLine;
            if (!m_contour->AddLine(diagram.ToWorld(v.x, v.y, -m_depth), diagram.ToWorld(w.x, w.y, -m_depth), type))
                return false;
        }
    } else {
        return false;
    }
    // Set even when the piece was too short to add, so that the next edge still joins on here.
    m_lastOffsetPoint = w;
    m_lastEdgePoint = s;
    return true;
}

std::unique_ptr<kdContourGroup> kdOffsetCreator::CreateMedialAxisPaths(double offset, double minClearance,
                                                                       double maxClearance, double depth,
                                                                       kdVoronoiDiagram& diagram)
{
    m_failed = false;
    m_keepDepth = false;
    m_nextId = 0;
    const double scale = diagram.GetScale();
    m_distance = m_effectiveDistance = offset * scale;
    m_minClearance = minClearance * scale;
    m_maxClearance = maxClearance * scale;
    m_depth = depth * scale;
    m_rejoiner = std::make_unique<kdContourRejoiner>();
    m_mode = 2;
    if (!diagram.Walk(this, true)) {
        Abandon();
        return nullptr;
    }
    // An empty group is returned as it is; null is kept for a failed walk.
    std::unique_ptr<kdContourGroup> result = TakeRejoined(m_tolerance, false);
    m_rejoiner.reset();
    m_mode = 0;
    if (!result->IsEmpty()) {
        result->JoinAllEnds();
        result->RemoveZeroLengthSpans();
    }
    return result;
}
