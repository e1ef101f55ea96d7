// The compute driver: frame and corners, preprocessing, the initial diagram, the point and segment
// stages in pseudo-random order, and the restarts after repairs of the input.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "offset/voronoi/VDState.h"
#include "platform/RunTimeRandom.h"

namespace vd {

namespace {

// The format must take exactly one int; text beyond 199 characters is cut off.
std::string Format(const char* format, int value)
{
    char text[200];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double TicksToMs(double ticks) { return ticks * 1000.0 / CLOCKS_PER_SEC; }

} // namespace

// restartRequested stays set between the passes on purpose: ComputeVD reads it on entry to tell a
// restart from a first call, then clears it.
void VDState::ComputeWithRestarts(const VDComputeOptions& options)
{
    bool result = false;
    do {
        ComputeVD(options, result);
    } while (restartRequested);
}

// Returns false when the caller must stop inserting. The callback runs once the countdown drops
// below zero, so an interval of 2 means every third step, and its return value 0 cancels.
bool VDState::ProgressStep()
{
    if (!progressCallback)
        return true;
    if (--progressCountdown < 0) {
        if (progressCallback(progressUser, -1) == 0) {
            // A cancel forces the restart limit, so the next attempt ends through the fatal exit.
            restartRequested = 1;
            restartCount = 9999;
            cancelled = 1;
        }
        progressCountdown = progressInterval;
    }
    return !restartRequested;
}

// Runs the stages in order, each guarded by its pending flag and its next index. The result only
// says that this attempt has ended; success also needs restartRequested to be clear, otherwise
// ComputeWithRestarts calls again.
void VDState::ComputeVD(const VDComputeOptions& options, bool& result)
{
    result = false;
    if (pointCount == 0) {
        Warning("ComputeVD() - no sites!");
        errorFlag = 1;
        running = 0;
        result = true;
        return;
    }
    // Must be read before the setup below clears the flag, as must the problem flags that decide
    // whether this restart counts as a repair.
    const bool restart = restartRequested != 0;
    bool resume = false;
    if (restart) {
        if (errorFlag || numericProblem || desperateMode)
            ++repairs;
        if (++restartCount > 500) {
            errorFlag = 1;
            FatalExit(1);
        }
        if (!quiet && diagnosticSink)
            diagnosticSink(Format("warning in ComputeVD() - restart # %d of VD computation!\n", restartCount));
        ResetGraph();
        ResetSegInsertLists();
        ClearInsertionMarks();
        if (restartCheck && restartCheck(restartCount))
            FatalExit(4);
    } else if (!options.newInput) {
        // A call without new input continues a run still marked as running: it skips the whole
        // setup and goes on with the stages that are pending.
        if (!running) {
            Warning("ComputeVD() - no input!?");
            result = true;
            return;
        }
        resume = true;
    } else {
        duplicatePoints = duplicateSegments = duplicateArcs = 0;
        totalDuplicatePoints = totalDuplicateSegments = totalDuplicateArcs = 0;
        restartCount = 0;
        repairs = 0;
        boundsDone = 0;
        inputProblem = 0;
        // Each new input starts from the same generator state, so its site order is repeatable. A
        // restart leaves the state alone and therefore draws a different order.
        randomState = 0;
    }
    if (!resume) {
        if (options.timing)
            ElapsedTicks();
        running = 1;
        restartRequested = errorFlag = numericProblem = desperateMode = 0;
        pointsDone = segmentsDone = arcsDone = outputWritten = 0;
        timePreprocess = timePoints = timeSegments = timeArcs = 0;
        pointStagePending = segStagePending = arcStagePending = 1;
        // Points 0 and 1 are corners and GetInitialVD already contains point 2, so insertion
        // begins at 3.
        pointStageNext = 3;
        segStageNext = 0;
        // boundsDone is set by SetFrame and survives restarts. Without this test a restart would
        // scale coordinates that are already in the kernel's frame a second time.
        if (!boundsDone) {
            ComputeBounds();
            if (normalise)
                NormaliseFrame();
        }
        if (arcCount > 0) {
            // Turns 1e-6 of the kernel's frame into input units; a scale of 0.25 gives 4e-6.
            const double defaultTolerance = scaled ? 1e-6 / scale : 1e-6;
            if (options.defaultArcTolerance)
                ApproximateArcsByTolerance(defaultTolerance, 0);
            else if (options.arcToleranceAtLeastDefault)
                ApproximateArcsByTolerance(std::max(options.arcTolerance, defaultTolerance), options.arcTolerance2);
            else if (options.arcTolerance > 0 || options.arcTolerance2 > 0)
                ApproximateArcsByTolerance(options.arcTolerance, options.arcTolerance2);
        }
        if (options.pointsOnly) {
            segmentCount = arcCount = 0;
            // With the segments and arcs dropped, no point is a segment's or arc's end.
            hasIsolatedPoints = 1;
        } else if (arcCount > 0) {
            // There is no stage that inserts arcs, so arcs not replaced by segments up to here end
            // the run.
            errorFlag = 1;
            FatalExit(5);
        }
        int removedPoints = 0, removedSegs = 0, removedArcs = 0;
        // A restart sorts even when the options do not ask for it, because a repair may have
        // changed points and segments and created new duplicates.
        SortAndCompactInput(removedPoints, removedSegs, removedArcs, options.sortInput || restart);
        duplicatePoints += removedPoints, totalDuplicatePoints += removedPoints;
        duplicateSegments += removedSegs, totalDuplicateSegments += removedSegs;
        duplicateArcs += removedArcs, totalDuplicateArcs += removedArcs;
        if (!quiet && diagnosticSink) {
            if (removedPoints > 0)
                diagnosticSink(Format("ComputeVD() - %d duplicate vertices newly removed!\n", removedPoints));
            if (removedSegs > 0)
                diagnosticSink(Format("ComputeVD() - %d zero-length/duplicate segs newly removed!\n", removedSegs));
        }
        mergedPoints = 0;
        if (!arcsDone)
            ExtendBoundsByArcs();
        // Comes after compaction, since it writes the corner coordinates into the first two and
        // last two points.
        if (!boundsDone)
            SetFrame(options.marginFactor);
        zeroLength = 1e-11;
        if (segmentCount > 0) {
            int shortOnes = 0;
            PreprocessSegments(shortOnes);
        }
        // Preprocessing may ask for a restart itself; leaving here avoids building a diagram on
        // input that is about to be compacted again.
        if (restartRequested) {
            running = 0;
            result = true;
            return;
        }
        search.InitPointGrid();
        if (options.timing)
            timePreprocess += TicksToMs(ElapsedTicks());
    }

    if (pointStagePending) {
        // Only a stage that has inserted nothing yet builds the initial diagram, so a resumed run
        // keeps what it has.
        if (pointStageNext == 3) {
            GetInitialVD();
            InitSiteOrder(SitePnt);
        }
        search.AheadDrop();
        for (; pointStageNext <= pointCount - 3; ++pointStageNext) {
            // The argument is the number of points still to insert, this one included. With 10
            // points and the next index at 3 it is 5, for the points 3 to 7.
            search.AheadFill(pointCount - 2 - pointStageNext);
            const int p = search.AheadTake();
            search.AheadIssue();
            InsertPointIntoVD(p);
            if (restartRequested || !ProgressStep()) {
                // Sites drawn ahead belong to the abandoned order, so they are discarded before
                // leaving.
                search.AheadDrop();
                running = 0;
                result = true;
                return;
            }
        }
        peakBytes = std::max(peakBytes, MemoryBytes());
        search.FreePointGrid();
        search.FreePointTree();
        FreePointUses();
        if (segmentCount > 0 || arcCount > 0) {
            TakeClearanceRoots();
            SplitPointEdges();
        }
        pointStagePending = 0;
        pointsDone = 1;
        if (options.timing)
            timePoints += TicksToMs(ElapsedTicks());
    }
    if (segStagePending) {
        if (segmentCount > 0) {
            if (segStageNext == 0) {
                InitSiteOrder(SiteSeg);
                suspectNodes.clear();
                outsideStarts = 0;
            }
            for (; segStageNext < segmentCount; ++segStageNext) {
                // segStageNext only counts the insertions; which segment comes next is decided by
                // the random draw.
                InsertSegIntoVD(PickNextSite());
                if (restartRequested || !ProgressStep()) {
                    running = 0;
                    result = true;
                    return;
                }
            }
            // A wrong diagram must not pass for a right one: a node off its sites makes the run
            // start again in a new site order, and the restart limit ends a case that never
            // comes out right through the fatal exit.
            offSiteNodes = CountSuspectNodesOffSites(offSiteTolerance);
            if (offSiteNodes > 0) {
                Warning(Format("ComputeVD() - %d nodes off their sites!", offSiteNodes));
                // Setting these flags makes the next attempt count as a repair as well as a
                // restart.
                numericProblem = errorFlag = 1;
                restartRequested = 1;
                running = 0;
                result = true;
                return;
            }
            if (options.timing)
                timeSegments += TicksToMs(ElapsedTicks());
        }
        segStagePending = 0;
        segmentsDone = 1;
    }
    if (arcStagePending) {
        if (arcCount > 0) {
            errorFlag = 1;
            FatalExit(5);
        }
        arcStagePending = 0;
        arcsDone = 1;
    }
    FinishCompute(options);
    peakBytes = std::max(peakBytes, MemoryBytes());
    running = 0;
    result = true;
}

void VDState::FinishCompute(const VDComputeOptions& options)
{
    // Without segments and arcs every point is isolated. Otherwise compaction has already set the
    // flag, and only input that was not compacted needs the scan.
    if (segmentCount == 0 && arcCount == 0)
        hasIsolatedPoints = 1;
    else if (!inputCompacted)
        FindIsolatedPoints();
    if (options.pointsOnly || !options.cleanApproxArcs)
        DropArcApproximation();
    else if (approxArcCount > 0)
        RemoveArcInteriorEdges();
    if (!quiet && diagnosticSink) {
        if (totalDuplicatePoints > 0)
            diagnosticSink(Format("ComputeVD() - %d duplicate vertices removed in total!\n", totalDuplicatePoints));
        if (totalDuplicateSegments > 0)
            diagnosticSink(
                Format("ComputeVD() - %d zero-length/duplicate segs removed in total!\n", totalDuplicateSegments));
        if (totalDuplicateArcs > 0)
            diagnosticSink(
                Format("ComputeVD() - %d zero-length/duplicate arcs removed in total!\n", totalDuplicateArcs));
        if (restartCount > 0)
            diagnosticSink(
                Format("\nComputeVD() - Overlaps and (self-)intersections caused %d restart(s)!", restartCount));
    }
    diagramComplete = 1;
    // The input and diagram writers of the kernel are not used by the program; nothing is written.
    outputWritten = 1;
    if (inputProblem)
        IOWarning("ComputeVD() - problems with input data occurred!");
    // Only the gravest condition is reported, so the order of the tests matters: a run in
    // desperate mode does not also mention its error flag.
    if (desperateMode)
        Warning("ComputeVD() - VD computed; desperate mode was used!");
    else if (errorFlag)
        Warning("ComputeVD() - VD computed; problems occurred!?");
    else if (numericProblem)
        Warning("ComputeVD() - VD computed; numerical instabilities!?");
    else if (verbose && !quiet && diagnosticSink)
        diagnosticSink("\nComputeVD() - VD computed successfully!\n");
}

// ---------------------------------------------------------------------------- site order

void VDState::InitSiteOrder(int kind)
{
    // For points, the four corners and point 2 are left out: 10 points give count 5, the indices 3
    // to 7.
    int first, count;
    if (kind == SitePnt)
        first = 3, count = pointCount - 5;
    else if (kind == SiteSeg)
        first = 0, count = segmentCount;
    else if (kind == SiteArc)
        first = 0, count = arcCount;
    else {
        Warning("InitSiteOrder - unknown site type!");
        errorFlag = 1;
        return;
    }
    count = std::max(count, 0);
    Grow(siteOrder, (size_t)count, 1);
    for (int i = 0; i < count; ++i)
        siteOrder[i] = first + i;
    // The table may be longer than this order, so the draws are bounded by siteOrderLeft and not
    // by the table's size.
    siteOrderLeft = count;
}

namespace {

// One draw of the site order: a uniform pick from the entries left, whose place the last one takes.
inline int DrawSite(uint32_t& state, int* order, int& left)
{
    // At least one entry must be left, or the modulo divides by zero. From 3, 4, 5, 6 with k = 1
    // the draw returns 4 and leaves 3, 6, 5.
    const int k = RunTimeRandNext(state) % left;
    const int site = order[k];
    order[k] = order[--left];
    return site;
}

} // namespace

int VDState::PickNextSite()
{
    const int site = DrawSite(randomState, siteOrder.data(), siteOrderLeft);
    // The next pick's entry, known from the generator already: the entries drawn from lie
    // scattered and seldom stay in the cache between picks.
    if (siteOrderLeft > 0) {
        // The peek advances a copy of the state, so the real draw still gives the same entry. The
        // prefetch is for writing because that draw overwrites the entry.
        uint32_t next = randomState;
        __builtin_prefetch(&siteOrder[RunTimeRandNext(next) % siteOrderLeft], 1, 3);
    }
    return site;
}

// The sites still to be inserted, in the order they will be: those the read-ahead has drawn, then
// the draws to come, made on copies of the generator and the order.
Table<int> VDState::ComingSites() const
{
    Table<int> coming;
    coming.reserve((size_t)search.ahead.count + (size_t)std::max(siteOrderLeft, 0));
    // The read-ahead is a ring, so its entries are reached from first, wrapping at kSites.
    for (int i = 0; i < search.ahead.count; ++i)
        coming.push_back(search.ahead.site[(search.ahead.first + i) % VDReadAhead::kSites]);
    Table<int> order(siteOrder.begin(), siteOrder.begin() + std::max(siteOrderLeft, 0));
    // Uses the same DrawSite as PickNextSite on copies, so the prediction matches the later picks
    // exactly while the real order stays untouched.
    uint32_t state = randomState;
    for (int left = (int)order.size(); left > 0;)
        coming.push_back(DrawSite(state, order.data(), left));
    return coming;
}

// ---------------------------------------------------------------------------- initial diagram

void VDState::GetInitialVD()
{
    // Writes out by hand the diagram of the four corners and point 2: nodes 0 to 3 lie far out, 4
    // to 7 are circle centres, edges 0 to 3 join the two groups, 4 to 7 bound the region of point
    // 2, and 8 to 11 close the outside.
    ++initialVDCount;
    diagramComplete = 0;
    const size_t sites = (size_t)std::max(pointCount, segmentCount);
    GrowNodes(4 * sites);
    GrowEdges(6 * sites);
    // The tables below name nodes and edges by number, so both must be numbered from 0 in the
    // order of creation; the emptied free lists keep old slots from being reused.
    nodeCount = edgeCount = 0;
    freeNodes.clear();
    freeEdges.clear();
    freeNodes.reserve(1024);
    freeEdges.reserve(1024);
    const int n = pointCount;
    // Each triple is point 2 with two neighbouring corners, in the order left, top, right, bottom.
    // After the sort, 0 is the lower left corner, 1 the upper left, n - 2 the lower right and n -
    // 1 the upper right.
    const int triples[4][3] = {{0, 1, 2}, {1, 2, n - 1}, {2, n - 2, n - 1}, {0, 2, n - 2}};
    double cx[4], cy[4], cr[4];
    for (int k = 0; k < 4; ++k)
        if (!PntPntPntCntr(triples[k][0], triples[k][1], triples[k][2], cx[k], cy[k], cr[k])) {
            Warning("GetInitialVD() - serious numerical problems!\n");
            errorFlag = 1;
        }
    // Far enough out to stand for infinity, while the square, a tenth of DBL_MAX, still does not
    // overflow.
    const double D = std::sqrt(DBL_MAX / 10);
    NewNode(cx[0] - D, cy[0], 0);
    NewNode(cx[1], cy[1] + D, 0);
    NewNode(cx[2] + D, cy[2], 0);
    NewNode(cx[3], cy[3] - D, 0);
    for (int k = 0; k < 4; ++k)
        NewNode(cx[k], cy[k], cr[k]);
    // Each row holds node1, node2, the left site and the right site. Edge 4 runs from the left
    // centre to the top one, with corner 1 on its left and point 2 on its right; the outer edges 8
    // to 11 have no left site.
    const int sites8[12][4] = {{0, 4, 1, 0},  {1, 5, n - 1, 1},  {2, 6, n - 2, n - 1}, {3, 7, 0, n - 2},
                               {4, 5, 1, 2},  {5, 6, n - 1, 2},  {6, 7, n - 2, 2},     {7, 4, 0, 2},
                               {0, 1, -1, 1}, {1, 2, -1, n - 1}, {2, 3, -1, n - 2},    {3, 0, -1, 0}};
    for (int k = 0; k < 12; ++k)
        NewEdge(sites8[k][0], sites8[k][1], sites8[k][2], sites8[k][3], k < 8 ? SitePnt : SiteNone, SitePnt);
    // Each row holds ccw1, cw1, ccw2 and cw2 for the edge of that number. At node 4 the edges 0, 7
    // and 4 follow each other anticlockwise, hence the 7 and 4 that end row 0.
    const int links[12][4] = {{8, 11, 7, 4}, {9, 8, 4, 5}, {10, 9, 5, 6}, {11, 10, 6, 7}, {0, 7, 5, 1},  {1, 4, 6, 2},
                              {2, 5, 7, 3},  {3, 6, 4, 0}, {11, 0, 1, 9}, {8, 1, 2, 10},  {9, 2, 3, 11}, {10, 3, 0, 8}};
    for (int k = 0; k < 12; ++k) {
        VDEdge& e = edges[k];
        e.ccw1 = links[k][0];
        e.cw1 = links[k][1];
        e.ccw2 = links[k][2];
        e.cw2 = links[k][3];
    }
    // Each point gets an edge that borders its region, for instance edge 11, whose right site is
    // corner 0.
    points[0].vdEdge = 11;
    points[1].vdEdge = 8;
    points[2].vdEdge = 4;
    points[n - 1].vdEdge = 9;
    points[n - 2].vdEdge = 10;
    // Edge k joins the far node k with the centre k + 4, so it serves both as their starting edge.
    for (int k = 0; k < 4; ++k)
        nodes[k].edge = nodes[k + 4].edge = k;
    double d2;
    if (search.gridActive)
        search.GridNearestInCell(2, d2);
    else
        search.TreeNearestPoint(2, d2, false);
}

// ---------------------------------------------------------------------------- frame

void VDState::ComputeBounds()
{
    // The inverted start values let the first point set all four bounds. This has to run before
    // the corners are placed, or their huge coordinates would become the bounds.
    xMin = yMin = DBL_MAX;
    xMax = yMax = -DBL_MAX;
    for (int i = 0; i < pointCount; ++i) {
        xMin = std::min(xMin, points[i].x), xMax = std::max(xMax, points[i].x);
        yMin = std::min(yMin, points[i].y), yMax = std::max(yMax, points[i].y);
    }
}

void VDState::NormaliseFrame()
{
    // The floor keeps the extent positive when all points coincide; with zero the doubling loop
    // below would never end.
    const double e = std::max(std::max(xMax - xMin, yMax - yMin), 1e-11);
    const double top = 1.00000000001;
    scale = 1.0;
    // The scale is a power of two, so that multiplying by it normally rounds nothing. An extent of
    // 300 gives 1/512 and about 0.59; an extent of 0.1 gives 8 and 0.8.
    if (e > top) {
        while (e * scale > top)
            scale /= 2;
    } else if (e < 0.5) {
        // Input that already has a suitable size and lies in the unit square stays as it is. If
        // only its position is off, the scale remains 1 and just the shift applies.
        while (e * scale < 0.5)
            scale *= 2;
    } else if (xMin >= -1e-11 && yMin >= -1e-11 && xMax <= top && yMax <= top) {
        scaled = 0;
        shiftX = shiftY = 0;
        return;
    }
    scaled = 1;
    shiftX = xMin;
    shiftY = yMin;
    for (int i = 0; i < pointCount; ++i) {
        points[i].x = (points[i].x - shiftX) * scale;
        points[i].y = (points[i].y - shiftY) * scale;
    }
    for (int i = 0; i < arcCount; ++i) {
        arcs[i].cx = (arcs[i].cx - shiftX) * scale;
        arcs[i].cy = (arcs[i].cy - shiftY) * scale;
        arcs[i].radius *= scale;
    }
    // The bounds move into the new frame too, because SetFrame derives the corners from them.
    xMin = (xMin - shiftX) * scale, xMax = (xMax - shiftX) * scale;
    yMin = (yMin - shiftY) * scale, yMax = (yMax - shiftY) * scale;
}

// The end points alone miss the bulge of an arc, so each axis extreme inside the sweep widens the
// bounds. An arc from 270 to 45 degrees becomes 270 to 405, passes 360 (q = 4) and raises xMax.
void VDState::ExtendBoundsByArcs()
{
    for (int i = 0; i < arcCount; ++i) {
        const VDInputArc& arc = arcs[i];
        auto angle = [&](int p) {
            double a = std::atan2(points[p].y - arc.cy, points[p].x - arc.cx);
            return a < 0 ? a + 2 * M_PI : a;
        };
        const double a0 = angle(arc.start);
        double a1 = angle(arc.end);
        // Lifting the end angle above the start makes the sweep positive; equal angles become a
        // full circle.
        if (a1 <= a0)
            a1 += 2 * M_PI;
        // The axis extremes the anticlockwise sweep passes: 0, 90, 180, 270 degrees and again.
        for (int q = 0; q < 8; ++q) {
            const double extreme = q * M_PI / 2;
            if (extreme <= a0 || extreme >= a1)
                continue;
            switch (q % 4) {
            case 0: xMax = std::max(xMax, arc.cx + arc.radius); break;
            case 1: yMax = std::max(yMax, arc.cy + arc.radius); break;
            case 2: xMin = std::min(xMin, arc.cx - arc.radius); break;
            default: yMin = std::min(yMin, arc.cy - arc.radius); break;
            }
        }
    }
    // Applied even without arcs, so the bounds have a small positive size for input on a line or a
    // single point.
    xMin -= 1e-11, yMin -= 1e-11;
    xMax += 1e-11, yMax += 1e-11;
}

// Places the corners around the bounds, with margins proportional to the extent and neither below
// half of the other. For width 1, height 0.1 and factor 2, k is 2.01, gx becomes 2.01 and gy is
// raised from 0.201 to 1.005.
void VDState::SetFrame(int marginFactor)
{
    const double k = marginFactor + 0.01;
    const double width = xMax - xMin, height = yMax - yMin;
    // A flat extent would give almost no margin, so k itself is used as the distance.
    const double a = std::fabs(width) <= 1e-11 ? k : k * width;
    const double b = std::fabs(height) <= 1e-11 ? k : k * height;
    double gx, gy;
    if (a < b / 2) {
        gx = b / 2;
        gy = b;
    } else {
        gx = a;
        gy = std::max(b, a / 2);
    }
    const int n = pointCount;
    points[0].x = xMin - gx, points[0].y = yMin - gy;
    points[1].x = xMin - gx, points[1].y = yMax + gy;
    points[n - 2].x = xMax + gx, points[n - 2].y = yMin - gy;
    points[n - 1].x = xMax + gx, points[n - 1].y = yMax + gy;
    boundsDone = 1;
    // Just under half the diagonal of the margin: margins of 3 and 4 give 2.45.
    maxOffset = 0.49 * std::sqrt(gx * gx + gy * gy);
}

// Small enough that its square stays at a ten-thousandth of DBL_MAX, which leaves room for sums of
// squares.
void VDState::SetFarDistance() { farDistance = std::sqrt(DBL_MAX) / 100; }

// Resets what insertion left on the sites so that a restart can insert them again; coordinates,
// ends and attributes stay.
void VDState::ClearInsertionMarks()
{
    for (int i = 0; i < pointCount; ++i) {
        points[i].vdEdge = points[i].vdNode = -1;
        points[i].mark = points[i].hasNode = 0;
    }
    for (int i = 0; i < segmentCount; ++i) {
        segments[i].mark = 0;
        segments[i].vdEdge = -1;
    }
    const int nArcs = approxArcCount > 0 ? approxArcCount : arcCount;
    for (int i = 0; i < nArcs && i < (int)arcs.size(); ++i)
        arcs[i].vdEdge = -1;
}

// The corners are skipped, and the first input point that is not removed and has no node settles
// the answer.
void VDState::FindIsolatedPoints()
{
    hasIsolatedPoints = 0;
    for (int i = 2; i < pointCount - 2; ++i)
        if (!points[i].hasNode && !points[i].removed) {
            hasIsolatedPoints = 1;
            return;
        }
}

// Picks the offset distances and runs ComputeOff on a finished diagram; without one the run ends
// through the fatal exit. An increment of at most 1e-11 returns without doing anything.
void VDState::ComputeKernelOffsets(const VDKernelOffsetOptions& options)
{
    VDKernelOffsetOptions o = options;
    if (o.automatic) {
        o.increment = scaled ? 0.001 / scale : 0.001;
        o.step = 30 * o.increment;
        // The step shrinks slowly as the points grow in number but never below ten increments: 256
        // points give 30 / 3 = 10, and 65536 would give 7.5 and is raised to 10.
        if (pointCount > 30)
            o.step = 30 * o.increment / std::log2(std::log2((double)pointCount));
        o.step = std::max(o.step, 10 * o.increment);
        if (pointCount > 250000)
            o.step *= 10;
    }
    if (o.increment <= 1e-11)
        return;
    // Asking for only the left and only the right together means both sides, the same as setting
    // neither.
    if (o.leftOnly && o.rightOnly)
        o.leftOnly = o.rightOnly = false;
    if (!diagramComplete) {
        errorFlag = 1;
        FatalExit(6);
    }
    edgeDataStale = 1;
    offsetFresh = 1;
    bool done = false;
    ComputeOff(true, std::string(), false, false, o.increment, o.step, done, o.leftOnly, o.rightOnly);
}

// ---------------------------------------------------------------------------- statistics

void VDState::PrintStatistics() const
{
    if (quiet || !diagnosticSink)
        return;
    char text[200];
    std::string out;
    // While arcs are approximated the tables hold the replacement segments, so the saved counts
    // describe the input. Otherwise the four corners are taken off the point count.
    const int inputPoints = approxArcCount > 0 ? savedPointCount : pointCount - 4;
    std::snprintf(text, sizeof text, "\n#(Input Points):                  %8d\n", inputPoints);
    out += text;
    std::snprintf(text, sizeof text, "#(Input Segments):                %8d\n",
                  approxArcCount > 0 ? savedSegmentCount : segmentCount);
    out += text;
    std::snprintf(text, sizeof text, "#(Input Arcs):                    %8d\n",
                  approxArcCount > 0 ? approxArcCount : arcCount);
    out += text;
    const char* names[] = {"Preprocessing", "Point VD", "Segment VD", "Arc VD", "Offsetting", "WMAT", "MIC"};
    const double times[] = {timePreprocess, timePoints, timeSegments, timeArcs, timeOffset, timeWmat, timeMic};
    double total = 0;
    for (int i = 0; i < 7; ++i) {
        std::snprintf(text, sizeof text, "%-34s%9.1f%s\n", names[i], times[i], times[i] == 0 ? "  (< 10 MS)" : "");
        out += text;
        total += times[i];
    }
    std::snprintf(text, sizeof text, "%-34s%9.1f\n", "Total", total);
    out += text;
    std::snprintf(text, sizeof text, "Memory: %zu bytes now, %zu at the peak\n", MemoryBytes(), peakBytes);
    out += text;
    diagnosticSink(out);
}

} // namespace vd
