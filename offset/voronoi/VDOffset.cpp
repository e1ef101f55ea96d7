// The kernel's own offset curves: closed loops at one or more clearances, one vertex per diagram
// edge crossed, each tagged with the site the loop follows to the next vertex.
#include <cfloat>
#include <cmath>
#include <ctime>

#include "offset/voronoi/VDMath.h"
#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

// Cuts the Voronoi diagram at rising clearance levels and records each cut as a run of offset
// items. ComputeOff scales the requested distances, prepares the edge data and sweeps a shrinking
// edge list, starting a trace at an unvisited edge that the level crosses. The trace turns about
// diagram nodes from one crossed edge to the next, and EvalEdgeAt converts each crossing to
// coordinates according to the bisector type. Isolated points get their own circles before the
// sweep. Sweep and trace share the reached flags, which keep a loop from being recorded twice.
enum BisectorType { PointPoint = 0, Parabola = 1, SegSeg = 2, Unsupported = 3 };

} // namespace

int VDState::EdgeBisectorType(int e) const
{
    const VDEdge& edge = edges[e];
    const VDEdgeKinds& sideKinds = edgeKinds[e];
    if (sideKinds.kind1 == SitePnt && sideKinds.kind2 == SitePnt)
        return PointPoint;
    if (sideKinds.kind1 == SiteSeg && sideKinds.kind2 == SiteSeg)
        return SegSeg;
    if ((sideKinds.kind1 == SiteSeg && sideKinds.kind2 == SitePnt) ||
        (sideKinds.kind1 == SitePnt && sideKinds.kind2 == SiteSeg)) {
        // A segment and its own endpoint are separated by a straight line, perpendicular to the
        // segment there, because a parabola degenerates when its focus lies on the directrix. Such
        // edges therefore go to the segment evaluator.
        const int seg = sideKinds.kind1 == SiteSeg ? edge.site1 : edge.site2;
        const int point = sideKinds.kind1 == SiteSeg ? edge.site2 : edge.site1;
        return IsSegEnd(seg, point) ? SegSeg : Parabola;
    }
    return Unsupported;
}

void VDState::EvalEdgeAt(int e, double level, double& x, double& y)
{
    const int type = EdgeBisectorType(e);
    VDEdgeData& data = edgeData[e];
    switch (type) {
    case PointPoint:
        if (data.dirty)
            PreparePntPntBisector(e);
        EvalPntPntBisector(e, level, x, y);
        return;
    case Parabola:
        if (data.dirty)
            CreateParabolaData(e);
        EvalParabola(e, -1, level, x, y);
        return;
    case SegSeg:
        if (data.dirty)
            PrepareSegSegBisector(e);
        EvalSegSegBisector(e, level, x, y);
        return;
    default:
        // Without a usable bisector the edge midpoint stands in, whatever the level, so x and y
        // are still set.
        x = (nodes[edges[e].node1].x + nodes[edges[e].node2].x) / 2;
        y = (nodes[edges[e].node1].y + nodes[edges[e].node2].y) / 2;
        return;
    }
}

int VDState::AppendOffsetCurve(double distance)
{
    Grow(offsetCurves, (size_t)offsetCurveCount + 1, 1024);
    // The item range starts empty, for example 10 to 9 when ten items exist; the caller must set
    // lastItem after appending.
    offsetCurves[offsetCurveCount] = VDOffsetCurve{offsetItemCount, offsetItemCount - 1, distance};
    return offsetCurveCount++;
}

void VDState::AppendOffsetItem(int site, int kind, double x, double y, int edge)
{
    Grow(offsetItems, (size_t)offsetItemCount + 1, 32768);
    offsetItems[offsetItemCount++] = VDOffsetItem{site, kind, x, y, edge};
}

void VDState::TraceOffsetCurve(int start, double level)
{
    offsetCurrentCurve = AppendOffsetCurve(level / scale);
    auto crosses = [&](int e) {
        // The test is half-open so that a level equal to a node's clearance counts that node as
        // below. With end clearances 2 and 5, level 2 crosses and level 5 does not.
        const double c1 = nodes[edges[e].node1].clearance, c2 = nodes[edges[e].node2].clearance;
        return std::min(c1, c2) <= level && level < std::max(c1, c2);
    };
    int e = start;
    int pivot = edges[e].node2;
    // A loop crosses each edge once; the bound only guards a damaged diagram.
    for (long guard = 0; guard <= 4L * edgeCount + 8; ++guard) {
        // A cleared flag tells the sweep in ComputeOff that this edge is already done at this
        // level.
        FlagReached(e) = 0;
        double x, y;
        EvalEdgeAt(e, level, x, y);
        const VDEdge& edge = edges[e];
        const VDEdgeKinds& sideKinds = edgeKinds[e];
        int site, kind;
        // The pivot must be the end whose clearance exceeds the level. Which end that is also
        // decides the side, and so the site, that the loop follows.
        if (level < nodes[pivot].clearance) {
            site = edge.site2, kind = sideKinds.kind2;
        } else {
            site = edge.site1, kind = sideKinds.kind1;
            pivot = edge.node1;
        }
        int arc = -1;
        if (site >= 0 && kind == SitePnt)
            arc = points[site].arcIndex;
        else if (site >= 0 && kind == SiteSeg)
            arc = segments[site].arcIndex;
        if (arc >= 0 && arc < (int)arcs.size()) {
            const VDInputArc& a = arcs[arc];
            // For a site that came from an arc, the item holds the arc index instead, and the kind
            // tells whether the vertex lies inside the radius (6) or not (7).
            site = arc;
            kind = Dist2(x, y, a.cx, a.cy) < a.radius * a.radius ? 6 : 7;
        }
        AppendOffsetItem(site, kind, x, y, e);
        int next = e;
        int turns = 0;
        for (;;) {
            next = Ccw(next, pivot);
            if (next < 0 || ++turns > edgeCount + 8)
                break;
            if (crosses(next))
                break;
            // An uncrossed edge at a pivot above the level has its far end above it too, so the
            // walk can move there and keep turning.
            pivot = OtherNode(next, pivot);
        }
        if (next < 0 || turns > edgeCount + 8)
            break;
        if (next == start)
            break;
        // The side test above expects to start from node2, so the pivot is reset for the new edge.
        e = next;
        pivot = edges[e].node2;
    }
    offsetCurves[offsetCurrentCurve].lastItem = offsetItemCount - 1;
}

void VDState::ComputeIsolatedOffsets(double t0, double step)
{
    for (int i = 2; i < pointCount - 2; ++i) {
        const VDInputPoint& p = points[i];
        if (p.removed || p.hasNode)
            continue;
        if (p.vdEdge < 0) {
            Warning("ComputeIsolatedOffsets - null VD pointer!");
            errorFlag = 1;
            continue;
        }
        double smallest = DBL_MAX;
        const int first = p.vdEdge;
        int e = first;
        int v = edges[e].site2 == i && edgeKinds[e].kind2 == SitePnt ? edges[e].node2 : edges[e].node1;
        for (int guard = 0; guard <= edgeCount; ++guard) {
            // The smallest clearance around the point's cell bounds the radius at which its circle
            // is still whole.
            smallest = std::min(smallest, nodes[v].clearance);
            e = Ccw(e, v);
            if (e < 0 || e == first)
                break;
            v = OtherNode(e, v);
        }
        // Each circle is stored as two opposite vertices with no diagram edge. With a smallest
        // clearance of 5, t0 of 2 and step 2, the radii are 2 and 4. The step must be positive or
        // this never ends.
        for (double t = t0; t <= smallest; t += step) {
            AppendOffsetCurve(t / scale);
            AppendOffsetItem(i, SitePnt, p.x + t, p.y, -1);
            AppendOffsetItem(i, SitePnt, p.x - t, p.y, -1);
            offsetCurves[offsetCurveCount - 1].lastItem = offsetItemCount - 1;
        }
    }
}

void VDState::ComputeOff(bool timing, const std::string&, bool, bool, double first, double step, bool& done,
                         bool leftOnly, bool rightOnly)
{
    if (timing)
        ElapsedTicks();
    // Levels are plain distances, so squared clearances must be converted before any comparison.
    if (clearanceSquared)
        TakeClearanceRoots();
    if (!pointEdgesSplit)
        SplitPointEdges();
    if (offsetInitialCount != initialVDCount) {
        offsetFresh = 1;
        offsetInitialCount = initialVDCount;
    }
    // Unless the lists are fresh, curves from this call are added to those of earlier calls.
    if (offsetFresh) {
        ResetOffsetLists();
        offsetFresh = 0;
    }
    if (verbose && !quiet && diagnosticSink)
        diagnosticSink("...computing offset curves -- ");
    offsetLevel = first * scale;
    offsetStep = step * scale;
    if (offsetLevel >= maxOffset || offsetLevel <= kZero) {
        Warning(offsetLevel >= maxOffset ? "ComputeOff() - requested offset is too large!"
                                         : "ComputeOff() - requested offset is too small!");
        done = true;
        errorFlag = 1;
        return;
    }
    done = false;
    offsetWritten = 0;
    // If both side flags are set, leftOnly wins.
    const bool both = !leftOnly && !rightOnly;
    InitializeEdgeData(both, leftOnly ? 1 : 0, false);
    // A step of maxOffset ends the sweep after one level. This has to precede the isolated points,
    // which loop on the same step.
    if (offsetStep <= kZero)
        offsetStep = maxOffset;
    if (both && hasIsolatedPoints)
        ComputeIsolatedOffsets(offsetLevel, offsetStep);
    while (!done) {
        const double level = offsetLevel;
        for (int i = 0; i < edgeListCount;) {
            const int e = edgeList[i];
            if (!FlagReached(e)) {
                // Setting the flag again makes the edge available at the next level.
                FlagReached(e) = 1;
                ++i;
                continue;
            }
            const double c1 = nodes[edges[e].node1].clearance, c2 = nodes[edges[e].node2].clearance;
            if (level >= std::max(c1, c2)) {
                // Levels only rise, so this edge can't be crossed again. The last entry fills its
                // slot, and i stays put so that entry is examined too.
                edgeList[i] = edgeList[--edgeListCount];
                continue;
            }
            if (level >= std::min(c1, c2)) {
                TraceOffsetCurve(e, level);
                // The trace cleared the start edge's flag, but the scan is already moving past it;
                // left clear, the edge would be skipped at the next level.
                FlagReached(e) = 1;
            }
            ++i;
        }
        offsetLevel += offsetStep;
        // With every edge passed no later level can trace anything.
        if (offsetLevel >= maxOffset || edgeListCount == 0)
            done = true;
    }
    if (verbose && !quiet && diagnosticSink)
        diagnosticSink("done!\n");
    if (timing)
        timeOffset += ElapsedTicks() * 1000.0 / CLOCKS_PER_SEC;
}

} // namespace vd
