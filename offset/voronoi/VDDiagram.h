#pragma once
// The read-only face of the kernel's diagram: nodes with their points and clearances, edges with
// their end nodes, their two sites and the turns around an end node, the input sites the edges
// stand on, the edge list of the walks, the frame, and the one request a reader may make of a
// running computation (cancel). The accessors read the kernel's own tables, so a view stays
// current through every computation of its kernel and costs what an index into a table costs.
//
// Indices are those of the kernel: nodes and edges 0 .. count - 1 (deleted edges keep their
// slot, see IsDeleted), input points from 2 on (0, 1 and the last two are the frame's corners).
// Accessors check nothing: callers that take indices from outside the diagram check them with
// the IsValid... functions first. Coordinates and clearances are in the kernel's frame.

#include "offset/voronoi/VDTables.h"

namespace vd {

// The curve an edge's points lie on, as EvalEdgeAt evaluates it.
enum VDBisector : int { BisectorPointPoint = 0, BisectorParabola = 1, BisectorLine = 2, BisectorUnsupported = 3 };

struct VDPlanePoint {
    double x = 0, y = 0;
};

// The attributes a site was given when added to the kernel.
struct VDSiteAttributes {
    int attr1 = 0, attr2 = -1, attr3 = -1;
};

class VDDiagram {
public:
    explicit VDDiagram(VDTables& tables) : m_t(&tables) {}

    // ---- counts
    int NodeCount() const { return m_t->nodeCount; }
    int EdgeCount() const { return m_t->edgeCount; }
    int PointCount() const { return m_t->pointCount; }
    int SegmentCount() const { return m_t->segmentCount; }

    // ---- validity checks
    bool IsValidPoint(int i) const { return m_t->IsValidPoint(i); }
    bool IsValidSegment(int i) const { return m_t->IsValidSegment(i); }
    bool IsValidArc(int i) const { return m_t->IsValidArc(i); }
    bool IsValidNode(int i) const { return m_t->IsValidNode(i); }
    bool IsValidEdge(int i) const { return m_t->IsValidEdge(i); }

    // ---- nodes
    double NodeX(int n) const { return m_t->nodes[n].x; }
    double NodeY(int n) const { return m_t->nodes[n].y; }
    VDPlanePoint NodePoint(int n) const { return {m_t->nodes[n].x, m_t->nodes[n].y}; }
    double Clearance(int n) const { return m_t->nodes[n].clearance; }
    // One edge at the node, from which Ccw and Cw reach the others.
    int NodeEdge(int n) const { return m_t->nodes[n].edge; }
    // The input point the node stands on, or -1.
    int NodeSitePoint(int n) const { return m_t->nodeSites[n]; }

    // ---- edges
    int Node1(int e) const { return m_t->edges[e].node1; }
    int Node2(int e) const { return m_t->edges[e].node2; }
    // The sites left (1) and right (2) of the edge going from node1 to node2, and their kinds.
    int Site1(int e) const { return m_t->edges[e].site1; }
    int Site2(int e) const { return m_t->edges[e].site2; }
    int Kind1(int e) const { return m_t->edgeKinds[e].kind1; }
    int Kind2(int e) const { return m_t->edgeKinds[e].kind2; }
    bool IsDeleted(int e) const { return m_t->edgeKinds[e].deleted != 0; }
    // The next edge around end node v, anticlockwise or clockwise; -1 where there is none.
    int Ccw(int e, int v) const
    {
        const VDEdge& edge = m_t->edges[e];
        return edge.node1 == v ? edge.ccw1 : edge.ccw2;
    }
    int Cw(int e, int v) const
    {
        const VDEdge& edge = m_t->edges[e];
        return edge.node1 == v ? edge.cw1 : edge.cw2;
    }
    int OtherNode(int e, int v) const
    {
        const VDEdge& edge = m_t->edges[e];
        return edge.node1 == v ? edge.node2 : edge.node1;
    }
    VDBisector BisectorType(int e) const;
    // The point of edge e at clearance `level`, on the branch the edge's nodes bound. The first
    // evaluation of an edge prepares its curve data, so the view is read-only only to its callers.
    VDPlanePoint EvalEdgeAt(int e, double level) const;

    // ---- the edges of the walks (after the kernel's PrepareEdgeList)
    int ListedEdgeCount() const { return m_t->edgeListCount; }
    int ListedEdge(int i) const { return m_t->edgeList[i]; }

    // ---- input sites
    VDPlanePoint PointAt(int p) const { return {m_t->points[p].x, m_t->points[p].y}; }
    // The edge of the point's region, -1 before the point is in the diagram.
    int PointEdge(int p) const { return m_t->points[p].vdEdge; }
    // The arc a point or segment stands for after the arcs were replaced by segments, or -1.
    int PointArc(int p) const { return m_t->points[p].arcIndex; }
    VDSiteAttributes PointAttributes(int p) const
    {
        const VDInputPoint& point = m_t->points[p];
        return {point.attr1, point.attr2, point.attr3};
    }
    int SegmentStart(int s) const { return m_t->segments[s].start; }
    int SegmentEnd(int s) const { return m_t->segments[s].end; }
    bool IsSegmentEnd(int s, int p) const { return m_t->segments[s].start == p || m_t->segments[s].end == p; }
    int SegmentEdge(int s) const { return m_t->segments[s].vdEdge; }
    int SegmentArc(int s) const { return m_t->segments[s].arcIndex; }
    VDSiteAttributes SegmentAttributes(int s) const
    {
        const VDInputSegment& segment = m_t->segments[s];
        return {segment.attr1, segment.attr2, segment.attr3};
    }
    // The signed distance of (x, y) from the segment's line, positive on its left.
    double LineValue(int s, double x, double y) const
    {
        const VDInputSegment& g = m_t->segments[s];
        return g.a * x + g.b * y + g.c;
    }
    VDPlanePoint ArcCentre(int a) const { return {m_t->arcs[a].cx, m_t->arcs[a].cy}; }
    double ArcRadius(int a) const { return m_t->arcs[a].radius; }
    int ArcStart(int a) const { return m_t->arcs[a].start; }
    int ArcEnd(int a) const { return m_t->arcs[a].end; }
    int ArcEdge(int a) const { return m_t->arcs[a].vdEdge; }

    // ---- frame: world = value / scale + shift
    double Scale() const { return m_t->scale; }
    double ShiftX() const { return m_t->shiftX; }
    double ShiftY() const { return m_t->shiftY; }
    VDPlanePoint ToWorld(double x, double y) const
    {
        return {x / m_t->scale + m_t->shiftX, y / m_t->scale + m_t->shiftY};
    }

    // ---- the reader's one request: stop the computation (and a walk that checks CancelRequested)
    void RequestCancel() const;
    bool CancelRequested() const;

private:
    VDTables* m_t;
};

} // namespace vd
