#pragma once
// The program's object around the Voronoi kernel: built from a contour group, it orients the
// contours through their nesting tree when asked, feeds them to the kernel as points, segments
// and arcs, computes the diagram with progress and the geometry-fixing time budget, optionally
// prunes it to the medial axis, and then answers clearance queries and walks the diagram's edges
// for a kdVisitor (the offset creator, the medial-axis paths).
//
// The kernel holds one diagram at a time: building a diagram replaces the one built before, and
// only the object built last answers; an older object, like a failed one, answers every query
// with its empty answer (false, 0, no walk). Clearances and positions are in world units unless a
// name says kernel units (world x GetScale()).
//
// Failure: a sorting failure shows "IDS_ERROR_SORTING_CONTOURS"; a kernel failure shows
// "IDS_PROCESS_ERROR" unless the user cancelled through the progress window; a time-budget stop
// shows "IDS_TOO_MANY_GEOMETRY_ERRORS". Each leaves the object failed.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/services/utPerfTimer.h"

class kdContourGroup;
class kdVoronoiDiagram;
class utProgressBar;

namespace vd {
class VDDiagram;
}

// A walk over the diagram's edges. A false from any call stops the walk, except that a false
// from Edge ends only the current path. direction is 0 when the edge is traversed from its node1
// to its node2, 1 the other way; walkedBefore is true on the second traversal of an edge.
class kdVisitor {
public:
    virtual ~kdVisitor() = default;
    virtual bool BeginWalk(bool pruned, kdVoronoiDiagram& diagram);
    virtual bool BeginPath(kdVoronoiDiagram& diagram);
    virtual bool Edge(int edge, int direction, bool walkedBefore, kdVoronoiDiagram& diagram) = 0;
    virtual bool EndPath(kdVoronoiDiagram& diagram);
    virtual bool EndWalk(kdVoronoiDiagram& diagram);
};

// A byte per diagram edge: listed (in the kernel's edge list), walked (by the current walk) and
// pruned (not part of the medial axis).
class kdEdgeFlags {
public:
    enum : uint8_t { Listed = 1, Walked = 2, Pruned = 4 };
    explicit kdEdgeFlags(int edgeCount) : m_flags(edgeCount > 0 ? edgeCount : 0, 0) {}
    bool Test(int edge, uint8_t bit) const { return edge >= 0 && edge < Count() && (m_flags[edge] & bit); }
    void Set(int edge, uint8_t bit)
    {
        if (edge >= 0 && edge < Count())
            m_flags[edge] |= bit;
    }
    void Clear(int edge, uint8_t bit)
    {
        if (edge >= 0 && edge < Count())
            m_flags[edge] &= static_cast<uint8_t>(~bit);
    }
    void ClearAll(uint8_t bit);
    int Count() const { return static_cast<int>(m_flags.size()); }

private:
    std::vector<uint8_t> m_flags;
};

class kdVoronoiDiagram {
public:
    // The curve of an edge as the offset creator evaluates it.
    enum CurveKind { CurveStraight = 0, CurveParabola = 1, CurvePointPoint = 2, CurveOther = 3 };

    // side: which side of the input segments the edge collection keeps: 0 the right of each
    // segment's direction, otherwise the left (with outer contours anticlockwise and holes
    // clockwise, 1 keeps the inside of the shapes). bothSides keeps every region (open contours).
    // With sortFirst the group's contours are oriented by their nesting (the group is changed).
    // tolerance (world): the working tolerance of what is made from the diagram; arcs kept as arcs
    // enter the kernel as tangent polylines within a quarter of it. 0 takes the tolerance at which
    // the diagram polygonises its input.
    kdVoronoiDiagram(kdContourGroup* group, bool sortFirst, bool metric, bool arcsAsArcs, bool prune, int side,
                     bool bothSides, utProgressBar* progress, double tolerance = 0);
    ~kdVoronoiDiagram();
    kdVoronoiDiagram(const kdVoronoiDiagram&) = delete;
    kdVoronoiDiagram& operator=(const kdVoronoiDiagram&) = delete;

    // Runs the kernel on the input fed; false (and no diagram) on any kernel failure.
    bool Compute(bool prune);
    // The polygonising tolerance of the input fed (world).
    double FeedTolerance() const { return m_metric ? 0.01 : 0.00039370078740000005; }
    bool HasFailed() const;
    bool IsMetric() const { return m_metric; }
    bool IsPruned() const { return m_pruned; }

    // Every listed edge reached from the input, once around each connected tree of edges; pruned
    // edges are traversed but reported only when asked. False without a visitor, for a failed
    // diagram, or when a visitor call stops the walk; otherwise what EndWalk answers.
    bool Walk(kdVisitor* visitor, bool includePruned);
    // Walk for a visitor that acts only on edges whose clearance range reaches into [low, high]
    // (kernel units): every other edge is traversed unreported, while paths begin and end as in
    // Walk, so such a visitor gets Walk's outcome. The first call records the walk and indexes
    // its steps by clearance; later calls cost what they report, which makes repeated offsets
    // of one diagram cheap.
    bool WalkClearanceBand(kdVisitor* visitor, bool includePruned, double low, double high);

    // Largest end-node clearance, 0 when none; smallest one above 0, +infinity when none.
    double GetMaxClearance() const;
    double GetMinClearance() const;
    // Some node with clearance h >= tolerance whose diameter 2h is, by this test, near a multiple
    // of the step: |fmod(2h, step) x trunc(2h / step)| < tolerance (so every diameter below one
    // step counts).
    bool HasClearanceNearMultiple(double step, double tolerance) const;
    // Some edge whose two end clearances and the distance are pairwise within the tolerance;
    // unless anyLength, only edges whose nodes lie farther apart than the distance.
    bool HasEdgeAtClearance(double distance, double tolerance, bool anyLength) const;
    bool IsMinClearanceAbove(double value, double margin) const { return GetMinClearance() > value - margin; }

    bool IsPrunedEdge(int edge) const;
    bool IsListedEdge(int edge) const;
    CurveKind GetEdgeCurveKind(int edge) const;
    // Edges that callers want evaluated as straight lines; empty when the diagram is built.
    std::vector<int>& LinearEdges(int which) { return m_linearEdges[which ? 1 : 0]; }

    // The kernel's frame: world = kernel / scale + shift.
    double GetScale() const;
    gePoint2 ToWorld(double x, double y) const;
    gePoint3 ToWorld(double x, double y, double z) const;
    // The kernel's diagram, read-only (vd::VDDiagram, offset/voronoi/VDDiagram.h), for the
    // diagram's readers (offset creator, medial-axis paths); what it shows is this object's
    // diagram while this object answers.
    const vd::VDDiagram& Diagram() const;

    // Releases the kernel's diagram (once); the object then answers as failed.
    void FreeKernelData();

    // The kernel's restart check: true ends the computation when the diagram built last has run
    // longer than the geometry-fixing timeout with more than 5 restarts behind it (after showing
    // "IDS_TOO_MANY_GEOMETRY_ERRORS").
    static bool VoronoiRestartCheck(int restartCount);
    static kdVoronoiDiagram* GetCurrentDiagram();

private:
    void Feed(const kdContourGroup& group, bool arcsAsArcs);
    bool RunKernel(double arcDeviation);
    bool PrepareEdges() const;
    bool PruneMedialAxis();
    void MarkCornerBranch(int edge);
    struct WalkRecord;
    // Walk's loop over the edge list from the given index on; records the paths when asked.
    bool WalkFrom(kdVisitor& visitor, bool includePruned, int firstListIndex, WalkRecord* record);
    void TracePath(kdVisitor& visitor, int startNode, int startEdge, bool includePruned);
    bool RecordWalk();
    // Whether this object's diagram is the kernel's and usable.
    bool IsLive() const;

    bool m_failed = false;
    bool m_metric = true;
    bool m_pruned = false;
    int m_side = 1;
    bool m_released = false;
    double m_arcDeviation = 0;
    utProgressBar* m_progress = nullptr;
    // Made by the first walk, pruning or query.
    mutable std::unique_ptr<kdEdgeFlags> m_edgeFlags;
    // The walk's steps indexed by clearance; made by the first band walk, lives with the flags.
    std::unique_ptr<WalkRecord> m_walkRecord;
    utPerfTimer m_timer;
    std::vector<int> m_linearEdges[2];
};
