// Input compaction: sorting the points, merging exact duplicates and removing segments that became
// zero-length or duplicate, with every segment and arc end renumbered through per-point use lists.
#include <algorithm>
#include <cfloat>

#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

// Tells which end field of a segment or arc a use entry stands for; UseNone marks a head slot
// whose point no segment or arc uses.
enum UseKind { UseNone = 0, UseSegStart = 1, UseSegEnd = 2, UseArcStart = 3, UseArcEnd = 4 };

// Orders by x, then y, with exact comparisons, so equal points become neighbours. Corners at plus
// and minus DBL_MAX land in the first two and last two places.
bool CompareInputPoints(const VDInputPoint& a, const VDInputPoint& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    return a.y < b.y;
}

// Ignores direction by comparing the smaller end first and the larger one next: 7 to 3 and 3 to 7
// count as equal.
bool CompareSegsByEnds(const VDInputSegment& a, const VDInputSegment& b)
{
    const int a0 = std::min(a.start, a.end), b0 = std::min(b.start, b.end);
    if (a0 != b0)
        return a0 < b0;
    return std::max(a.start, a.end) < std::max(b.start, b.end);
}

bool SameEnds(const VDInputSegment& a, const VDInputSegment& b)
{
    return !CompareSegsByEnds(a, b) && !CompareSegsByEnds(b, a);
}

} // namespace

// The first pointCount slots are list heads, one per point, and further uses go behind them. With
// 10 points, if point 4 gets the first two overflow entries, its chain runs 4, 11, 10.
void VDState::BuildPointUses(int nSegs, int nArcs, bool number)
{
    pointUseCount = pointCount;
    Grow(pointUses, (size_t)pointCount + nSegs + nArcs, 32768);
    for (int i = 0; i < pointCount; ++i) {
        pointUses[i] = VDPointUse{i, UseNone, -1};
        // Borrows vdEdge to carry the old index through the sort, which is how SortAndCompactInput
        // finds a moved point's use list.
        if (number)
            points[i].vdEdge = i;
    }
    auto add = [&](int point, int index, int kind) {
        VDPointUse& head = pointUses[point];
        if (head.kind == UseNone) {
            head.index = index;
            head.kind = kind;
            return;
        }
        // Growing may move the table, so the code below indexes it afresh instead of using the
        // reference head.
        Grow(pointUses, (size_t)pointUseCount + 1, 32768);
        pointUses[pointUseCount] = VDPointUse{index, kind, pointUses[point].next};
        pointUses[point].next = pointUseCount++;
    };
    for (int s = 0; s < nSegs; ++s) {
        add(segments[s].start, s, UseSegStart);
        add(segments[s].end, s, UseSegEnd);
    }
    for (int a = 0; a < nArcs; ++a) {
        add(arcs[a].start, a, UseArcStart);
        add(arcs[a].end, a, UseArcEnd);
    }
    pointUsesValid = 1;
}

// Redirects the ends that use point p to q, then hangs p's chain on q's so that a later merge of q
// moves them too. A negative q is written into the ends, but nothing is linked and -1 is returned.
int VDState::MergePointUses(int p, int q, bool force)
{
    if (p == q)
        return 0;
    if (inputCompacted && !force) {
        // A coincident point found after compaction means the input changed in between.
        restartRequested = 1;
        return 0;
    }
    if (!pointUsesValid)
        BuildPointUses(segmentCount, approxArcCount > 0 ? approxArcCount : arcCount, false);
    int last = -1;
    for (int r = p; r >= 0; r = pointUses[r].next) {
        const VDPointUse& use = pointUses[r];
        switch (use.kind) {
        case UseSegStart: segments[use.index].start = q; break;
        case UseSegEnd: segments[use.index].end = q; break;
        case UseArcStart: arcs[use.index].start = q; break;
        case UseArcEnd: arcs[use.index].end = q; break;
        default: break;
        }
        last = r;
    }
    (void)last;
    if (q < 0)
        return -1;
    // p must not already be on q's chain, since linking it a second time would close a loop and
    // the walks would not end.
    int tail = q;
    while (pointUses[tail].next >= 0)
        tail = pointUses[tail].next;
    pointUses[tail].next = p;
    return 0;
}

void VDState::FreePointUses()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<VDPointUse>().swap(pointUses);
    pointUseCount = 0;
    pointUsesValid = 0;
}

void VDState::SortAndCompactInput(int& outPoints, int& outSegs, int& outArcs, bool sortSegments)
{
    outPoints = outSegs = outArcs = 0;
    const int nArcs = approxArcCount > 0 ? approxArcCount : arcCount;
    // The extreme coordinates keep the corners at both ends of the sort until SetFrame gives them
    // real positions, which lie outside the input and so sort the same way in later passes.
    if (!cornersPlaced) {
        points[0].x = -DBL_MAX, points[0].y = -DBL_MAX;
        points[1].x = -DBL_MAX, points[1].y = DBL_MAX;
        for (int i = 0; i < 2; ++i) {
            points[i].attr1 = 0, points[i].attr2 = points[i].attr3 = -1;
            points[i].arcIndex = -1;
            points[i].removed = 0;
        }
        AddInputPoint(DBL_MAX, -DBL_MAX);
        AddInputPoint(DBL_MAX, DBL_MAX);
        cornersPlaced = 1;
        // Without sorting only the corners are placed. Clearing inputCompacted lets MergePointUses
        // join coincident points itself instead of asking for a restart.
        if (!sortSegments) {
            pointUsesValid = 0;
            inputCompacted = 0;
            return;
        }
    } else {
        hasIsolatedPoints = 0;
    }
    const bool withUses = segmentCount > 0 || nArcs > 0;
    if (withUses)
        BuildPointUses(segmentCount, nArcs, true);
    std::sort(points.begin(), points.begin() + pointCount, CompareInputPoints);
    inputCompacted = 1;
    const int oldCount = pointCount;
    int kept = 0;
    // With no segments or arcs there are no indices to renumber, so one pass over the sorted
    // points is enough.
    if (!withUses) {
        for (int i = 0; i < pointCount; ++i) {
            const VDInputPoint& p = points[i];
            if (p.removed)
                continue;
            if (kept > 0 && points[kept - 1].x == p.x && points[kept - 1].y == p.y)
                continue;
            points[kept++] = p;
        }
        hasIsolatedPoints = 1;
        pointCount = kept;
        outPoints = oldCount - kept;
        return;
    }
    for (int i = 0; i < oldCount; ++i) {
        VDInputPoint p = points[i];
        const int before = p.vdEdge;
        p.vdEdge = -1;
        // The use list of a removed point is not visited, so no segment or arc may still refer to
        // such a point.
        if (p.removed)
            continue;
        int survivor;
        // Equal points are neighbours after the sort, so comparing with the last one kept
        // suffices: A, A, B get the survivors 0, 0, 1.
        if (kept > 0 && points[kept - 1].x == p.x && points[kept - 1].y == p.y) {
            survivor = kept - 1;
        } else {
            survivor = kept;
            points[kept++] = p;
        }
        if (pointUses[before].kind == UseNone) {
            // The corners hold the first two and last two sorted places and have no uses either,
            // so they must not count as isolated input points.
            if (i >= 2 && i < oldCount - 2)
                hasIsolatedPoints = 1;
            continue;
        }
        for (int r = before; r >= 0; r = pointUses[r].next) {
            const VDPointUse& use = pointUses[r];
            switch (use.kind) {
            case UseSegStart: segments[use.index].start = survivor; break;
            case UseSegEnd: segments[use.index].end = survivor; break;
            case UseArcStart: arcs[use.index].start = survivor; break;
            case UseArcEnd: arcs[use.index].end = survivor; break;
            default: break;
            }
        }
    }
    pointCount = kept;
    outPoints = oldCount - kept;
    const int oldSegments = segmentCount;
    // Runs after the renumbering, because merging points can make both ends equal. The last
    // segment fills the gap and s stays put, so that the moved one is tested as well.
    for (int s = 0; s < segmentCount;) {
        if (segments[s].start == segments[s].end) {
            segments[s] = segments[segmentCount - 1];
            --segmentCount;
        } else {
            ++s;
        }
    }
    if (sortSegments && segmentCount > 1) {
        std::sort(segments.begin(), segments.begin() + segmentCount, CompareSegsByEnds);
        int out = 1;
        for (int s = 1; s < segmentCount; ++s)
            if (!SameEnds(segments[s], segments[out - 1]))
                segments[out++] = segments[s];
        segmentCount = out;
    }
    outSegs = oldSegments - segmentCount;
    // The lists still hold the indices from before compaction, so they are dropped; a forced
    // MergePointUses builds new ones.
    FreePointUses();
}

} // namespace vd
