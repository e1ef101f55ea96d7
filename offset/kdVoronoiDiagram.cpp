// The diagram object: feeding a contour group to the kernel, the guarded computation, pruning to
// the medial axis, the walks and the clearance queries.
#include "offset/kdVoronoiDiagram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/settings/AppDefaults.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdProgress.h"
#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDKernel.h"

namespace {

// The box style of the diagram's messages.
constexpr unsigned kMessageFlags = 128;

kdVoronoiDiagram* g_currentDiagram = nullptr;

VDKernel& Kernel() { return VoronoiKernel(); }

} // namespace

bool kdVisitor::BeginWalk(bool, kdVoronoiDiagram&) { return true; }
bool kdVisitor::BeginPath(kdVoronoiDiagram&) { return true; }
bool kdVisitor::EndPath(kdVoronoiDiagram&) { return true; }
bool kdVisitor::EndWalk(kdVoronoiDiagram&) { return true; }

void kdEdgeFlags::ClearAll(uint8_t bit)
{
    for (uint8_t& flags : m_flags)
        flags &= static_cast<uint8_t>(~bit);
}

kdVoronoiDiagram::kdVoronoiDiagram(kdContourGroup* group, bool sortFirst, bool metric, bool arcsAsArcs, bool prune,
                                   int side, bool bothSides, utProgressBar* progress, double tolerance)
    : m_metric(metric), m_side(side), m_progress(progress)
{
    // Well inside what the result may stray (the offsets' worst distance error stays near the
    // deviation), and far coarser than the kernel's default: the kernel's time goes with the
    // number of segments, which falls with the square root of the deviation.
    m_arcDeviation = 0.25 * (tolerance > 0 ? tolerance : FeedTolerance());
    g_currentDiagram = this;
    Kernel().SetBothSides(bothSides);
    if (!group || group->IsEmpty()) {
        m_failed = true;
        return;
    }
    if (sortFirst) {
        // Outer boundaries anticlockwise and holes clockwise, so that one side of every segment
        // is the inside of the shapes.
        const double sortTolerance = metric ? 0.001 : 0.000039370078740000005;
        kdContourTree tree(group, true, true, sortTolerance, progress);
        if (tree.HasFailed()) {
            // A cancel through the progress window is the user's answer, not an error to report.
            if (!(progress && progress->IsCancelled()))
                ShowMessage(mcLoadStringByKey("IDS_ERROR_SORTING_CONTOURS"), kMessageFlags);
            m_failed = true;
            return;
        }
    }
    Kernel().ResetInput();
    Feed(*group, arcsAsArcs);
    if (!Compute(prune))
        m_failed = true;
}

kdVoronoiDiagram::~kdVoronoiDiagram()
{
    FreeKernelData();
    if (g_currentDiagram == this)
        g_currentDiagram = nullptr;
}

kdVoronoiDiagram* kdVoronoiDiagram::GetCurrentDiagram() { return g_currentDiagram; }

bool kdVoronoiDiagram::IsLive() const { return !m_failed && !m_released && g_currentDiagram == this; }

bool kdVoronoiDiagram::HasFailed() const { return !IsLive(); }

const vd::VDDiagram& kdVoronoiDiagram::Diagram() const { return Kernel().Diagram(); }

double kdVoronoiDiagram::GetScale() const { return Kernel().GetScale(); }

gePoint2 kdVoronoiDiagram::ToWorld(double x, double y) const
{
    const vd::VDPlanePoint world = Diagram().ToWorld(x, y);
    return {world.x, world.y};
}

gePoint3 kdVoronoiDiagram::ToWorld(double x, double y, double z) const
{
    return gePoint3(ToWorld(x, y), z / Diagram().Scale());
}

// ------------------------------------------------------------------------------------- feeding

void kdVoronoiDiagram::Feed(const kdContourGroup& group, bool arcsAsArcs)
{
    VDKernel& kernel = Kernel();
    const double tolerance = FeedTolerance();
    for (const kdContour* contour : group.GetContourList()) {
        bool started = false;
        int current = -1, first = -1;
        const bool closed = contour->IsClosed();
        const kdSpan* lastSpan = contour->LastSpan();
        auto visit = [&](const gePoint3& point, int position, const kdSpan* span, int pieceType) {
            if (position == kdSpan::PositionFirst) {
                if (!started) {
                    started = true;
                    current = first = kernel.AddInputPoint(point.x, point.y, 0, -1, -1);
                }
                return true;
            }
            // An arc comes whole (its own code as the piece type) only when arcs are kept.
            const kdArcSpan* arc = span->IsArc() && pieceType != kdSpan::TypeLine ? span_walk::AsArc(*span) : nullptr;
            const bool straight = !arc || std::fabs(arc->GetBulge()) < 1e-8;
            gePoint3 centre;
            if (!straight)
                arc->GetCentre(centre);
            if (position == kdSpan::PositionLast && span == lastSpan && closed) {
                if (straight)
                    kernel.AddInputSegment(current, first);
                else
                    kernel.AddInputArc(current, first, centre.x, centre.y, arc->IsAntiClockwise() ? 1 : -1);
                return true;
            }
            if (straight)
                kernel.AddInputSegmentTo(current, point.x, point.y);
            else
                kernel.AddInputArcTo(current, point.x, point.y, centre.x, centre.y, arc->GetBulge() > 0 ? 1 : -1);
            return true;
        };
        contour->PolygonizeWith(visit, arcsAsArcs, tolerance);
    }
}

// --------------------------------------------------------------------------------- computation

bool kdVoronoiDiagram::Compute(bool prune)
{
    m_timer.Start();
    std::unique_ptr<kdProgress> ownProgress;
    if (kdProgress::GetNestingCount() == 0)
        ownProgress = std::make_unique<kdProgress>(mcLoadStringByKey("IDS_CALCULATING"));
    bool ok = RunKernel(m_arcDeviation);
    if (ok && prune && !PruneMedialAxis())
        m_failed = true;
    ownProgress.reset();
    m_timer.Stop();
    return ok;
}

bool kdVoronoiDiagram::RunKernel(double arcDeviation)
{
    VDKernel& kernel = Kernel();
    kernel.SetQuiet(true);
    const kdProgressHook& hook = GetProgressHook();
    kernel.SetProgressCallback(hook.callback, hook.user, hook.interval > 0 ? hook.interval : 300);
    kernel.SetRestartCheck(&kdVoronoiDiagram::VoronoiRestartCheck);
    VDRunResult result = kernel.Compute(arcDeviation);
    kernel.SetProgressCallback(nullptr, nullptr, 300);
    kernel.SetRestartCheck(nullptr);
    if (result.complete && !result.fatal)
        return true;
    const bool cancelled = result.cancelled || (m_progress && m_progress->IsCancelled());
    if (result.fatal && !cancelled)
        ShowMessage(mcLoadStringByKey("IDS_PROCESS_ERROR"), kMessageFlags);
    FreeKernelData();
    return false;
}

bool kdVoronoiDiagram::VoronoiRestartCheck(int restartCount)
{
    kdVoronoiDiagram* diagram = g_currentDiagram;
    if (!diagram)
        return false;
    if (diagram->m_timer.GetSeconds() > GetToolpathGeometryFixingTimeout() && restartCount > 5) {
        ShowMessage(FormatTextInt(mcLoadStringByKey("IDS_TOO_MANY_GEOMETRY_ERRORS"), restartCount), kMessageFlags);
        return true;
    }
    return false;
}

void kdVoronoiDiagram::FreeKernelData()
{
    if (m_released)
        return;
    m_released = true;
    m_edgeFlags.reset();
    m_walkRecord.reset();
    // Only the diagram built last owns what the kernel holds; an older object leaves it alone.
    if (g_currentDiagram == this) {
        Kernel().FreeDiagramData();
        g_currentDiagram = nullptr;
    }
}

// ------------------------------------------------------------------------------------- edges

bool kdVoronoiDiagram::PrepareEdges() const
{
    if (!IsLive())
        return false;
    if (m_edgeFlags)
        return true;
    if (!Kernel().PrepareEdgeList(m_side))
        return false;
    const vd::VDDiagram& d = Diagram();
    m_edgeFlags = std::make_unique<kdEdgeFlags>(d.EdgeCount());
    for (int i = 0; i < d.ListedEdgeCount(); ++i)
        m_edgeFlags->Set(d.ListedEdge(i), kdEdgeFlags::Listed);
    return true;
}

bool kdVoronoiDiagram::IsPrunedEdge(int edge) const
{
    return m_edgeFlags && m_edgeFlags->Test(edge, kdEdgeFlags::Pruned);
}

bool kdVoronoiDiagram::IsListedEdge(int edge) const
{
    return m_edgeFlags && m_edgeFlags->Test(edge, kdEdgeFlags::Listed);
}

kdVoronoiDiagram::CurveKind kdVoronoiDiagram::GetEdgeCurveKind(int edge) const
{
    const vd::VDDiagram& d = Diagram();
    if (!d.IsValidEdge(edge))
        return CurveOther;
    const int k1 = d.Kind1(edge), k2 = d.Kind2(edge);
    if (k1 == vd::SiteSeg && k2 == vd::SiteSeg)
        return CurveStraight;
    for (const std::vector<int>& list : m_linearEdges)
        for (int e : list)
            if (e == edge)
                return CurveStraight;
    if ((k1 == vd::SitePnt && k2 == vd::SiteSeg) || (k1 == vd::SiteSeg && k2 == vd::SitePnt))
        return CurveParabola;
    if (k1 == vd::SitePnt && k2 == vd::SitePnt)
        return CurvePointPoint;
    return CurveOther;
}

namespace {

// A listed edge the queries and the pruning read: live, with both sites set.
bool IsReadable(const vd::VDDiagram& d, int e)
{
    return d.IsValidEdge(e) && !d.IsDeleted(e) && d.Site1(e) >= 0 && d.Site2(e) >= 0;
}

} // namespace

// ----------------------------------------------------------------------------------- pruning

bool kdVoronoiDiagram::PruneMedialAxis()
{
    if (!PrepareEdges())
        return false;
    const vd::VDDiagram& d = Diagram();
    const double scale = d.Scale();
    for (int i = 0; i < d.ListedEdgeCount(); ++i) {
        const int e = d.ListedEdge(i);
        if (!IsReadable(d, e))
            continue;
        if (std::fabs(d.Clearance(d.Node1(e))) >= 1e-10 && std::fabs(d.Clearance(d.Node2(e))) >= 1e-10)
            continue;
        const int k1 = d.Kind1(e), k2 = d.Kind2(e);
        if (k1 != vd::SiteSeg && k2 != vd::SiteSeg)
            continue;
        if (k1 == vd::SitePnt || k2 == vd::SitePnt) {
            m_edgeFlags->Set(e, kdEdgeFlags::Pruned);
            MarkCornerBranch(e);
            continue;
        }
        if (k1 != vd::SiteSeg || k2 != vd::SiteSeg)
            continue; // a segment and an arc
        const int s1 = d.Site1(e), s2 = d.Site2(e);
        int v, a, b;
        if (d.SegmentEnd(s1) == d.SegmentStart(s2)) {
            v = d.SegmentEnd(s1), a = d.SegmentStart(s1), b = d.SegmentEnd(s2);
        } else if (d.SegmentStart(s1) == d.SegmentEnd(s2)) {
            v = d.SegmentStart(s1), a = d.SegmentStart(s2), b = d.SegmentEnd(s1);
        } else {
            continue;
        }
        const vd::VDPlanePoint V = d.PointAt(v), A = d.PointAt(a), B = d.PointAt(b);
        double angle = (std::atan2(B.y - V.y, B.x - V.x) - std::atan2(A.y - V.y, A.x - V.x)) * 180.0 / std::numbers::pi;
        angle = std::fmod(angle, 360.0);
        if (angle < 0)
            angle += 360.0;
        if (angle > 180.0)
            angle = 360.0 - angle;
        if (angle > 160.0) {
            m_edgeFlags->Set(e, kdEdgeFlags::Pruned);
            MarkCornerBranch(e);
        } else if (std::hypot(A.x - V.x, A.y - V.y) / scale < 1e-6 || std::hypot(B.x - V.x, B.y - V.y) / scale < 1e-6) {
            m_edgeFlags->Set(e, kdEdgeFlags::Pruned);
        }
    }
    m_pruned = true;
    return true;
}

void kdVoronoiDiagram::MarkCornerBranch(int edge)
{
    const vd::VDDiagram& d = Diagram();
    const double scale = d.Scale();
    int e = edge;
    for (int step = 0; step < 11; ++step) {
        const double c1 = d.Clearance(d.Node1(e)), c2 = d.Clearance(d.Node2(e));
        if (c1 > c2 && c1 / scale < 1e-7)
            return;
        const int node = c1 > c2 ? d.Node1(e) : d.Node2(e);
        const int ccw = d.Ccw(e, node), cw = d.Cw(e, node);
        if (ccw < 0 || cw < 0)
            return;
        const bool ccwPruned = IsPrunedEdge(ccw), cwPruned = IsPrunedEdge(cw);
        if (ccwPruned && cwPruned)
            return;
        if (!ccwPruned && !cwPruned && ccw != cw)
            return; // a junction
        const int next = ccwPruned ? cw : ccw;
        if (!IsReadable(d, next) || d.Kind1(next) != vd::SiteSeg || d.Kind2(next) != vd::SiteSeg)
            return;
        const int n1 = d.Node1(next), n2 = d.Node2(next);
        const double dx = (d.NodeX(n2) - d.NodeX(n1)) / scale, dy = (d.NodeY(n2) - d.NodeY(n1)) / scale;
        if (std::fabs(dx) >= 1e-5 || std::fabs(dy) >= 1e-5) {
            // Branches of a nearly straight vertex rise at 45 degrees from the boundary.
            const double slope = std::atan(std::fabs(d.Clearance(n2) - d.Clearance(n1)) / scale / std::hypot(dx, dy)) *
                                 180.0 / std::numbers::pi;
            if (!(slope > 44.0 && slope < 46.0))
                return;
        }
        m_edgeFlags->Set(next, kdEdgeFlags::Pruned);
        e = next;
    }
}

// ---------------------------------------------------------------------------------- walk record

// The steps of one whole walk in order, and an index of them by the clearance range of their
// edge. Each step is filed once, in the first class of buckets at least twice as wide as its
// range, under the bucket of its lower clearance: a band then needs, in each class, only the
// buckets it covers and the one below.
struct kdVoronoiDiagram::WalkRecord {
    struct Step {
        int edge;
        uint8_t direction;
        bool walkedBefore;
    };
    struct Path {
        int firstStep;
        int listIndex; // of the edge the path started from
    };
    struct Entry {
        double lo, hi;
        int step;
    };
    // Files the steps in walk order; Index sorts them into their buckets.
    struct Recorder : kdVisitor {
        Recorder(WalkRecord& into, const vd::VDDiagram& diagram) : record(into), d(diagram) {}
        bool Edge(int edge, int direction, bool walkedBefore, kdVoronoiDiagram&) override
        {
            // Read while the walk has the edge's nodes at hand.
            const double c1 = d.Clearance(d.Node1(edge));
            const double c2 = d.Clearance(d.Node2(edge));
            record.entries.push_back({std::min(c1, c2), std::max(c1, c2), static_cast<int>(record.steps.size())});
            record.steps.push_back({edge, static_cast<uint8_t>(direction), walkedBefore});
            return true;
        }
        WalkRecord& record;
        const vd::VDDiagram& d;
    };
    // Bucket widths double from class to class; the last class is twice the largest clearance.
    static constexpr int kClasses = 14;

    std::vector<Step> steps;
    std::vector<Path> paths;
    bool flat = false; // no usable largest clearance: one bucket holds everything
    double unit = 1;   // bucket width of class 0
    int classBuckets[kClasses + 1] = {};
    std::vector<int> bucketEntries; // first entry of each bucket, and the end
    std::vector<Entry> entries;
    std::vector<int> band; // steps of the current band walk, in walk order

    double Width(int k) const { return std::ldexp(unit, k); }
    // The bucket of class k that holds a lower clearance v, moved by shift and kept in the class.
    int Bucket(double v, int k, int shift) const
    {
        if (flat)
            return classBuckets[k];
        const int last = classBuckets[k + 1] - classBuckets[k] - 1;
        const double q = std::floor(v / Width(k)) + shift;
        // Not a number (a clearance the kernel could not give) files under the first bucket.
        return classBuckets[k] + (q > 0 ? (q < last ? static_cast<int>(q) : last) : 0);
    }
    void Index();
    void Collect(double low, double high);
};

void kdVoronoiDiagram::WalkRecord::Index()
{
    const std::vector<Entry> filed = std::move(entries);
    const int n = static_cast<int>(filed.size());
    double maxHi = 0;
    for (const Entry& entry : filed)
        maxHi = std::max(maxHi, entry.hi);
    flat = !(maxHi > 0 && std::isfinite(maxHi));
    unit = flat ? 1 : std::ldexp(maxHi, 2 - kClasses);
    double halfWidth[kClasses];
    classBuckets[0] = 0;
    for (int k = 0; k < kClasses; ++k) {
        halfWidth[k] = Width(k) / 2;
        classBuckets[k + 1] = classBuckets[k] + (flat ? 1 : static_cast<int>(std::floor(maxHi / Width(k))) + 2);
    }
    std::vector<int> bucketOf(n);
    bucketEntries.assign(classBuckets[kClasses] + 1, 0);
    for (int s = 0; s < n; ++s) {
        const double range = filed[s].hi - filed[s].lo;
        int k = 0;
        while (k + 1 < kClasses && !(range <= halfWidth[k]))
            ++k;
        bucketOf[s] = Bucket(filed[s].lo, k, 0);
        ++bucketEntries[bucketOf[s] + 1];
    }
    for (size_t b = 1; b < bucketEntries.size(); ++b)
        bucketEntries[b] += bucketEntries[b - 1];
    // Taken in walk order, so every bucket lists its steps in walk order.
    entries.resize(n);
    std::vector<int> next(bucketEntries.begin(), bucketEntries.end() - 1);
    for (int s = 0; s < n; ++s)
        entries[next[bucketOf[s]]++] = filed[s];
}

void kdVoronoiDiagram::WalkRecord::Collect(double low, double high)
{
    band.clear();
    for (int k = 0; k < kClasses; ++k) {
        // One bucket below the band more than the filing needs, against rounding at its edges.
        const int first = Bucket(low, k, -2), last = Bucket(high, k, 0);
        for (int i = bucketEntries[first]; i < bucketEntries[last + 1]; ++i) {
            const Entry& entry = entries[i];
            if (!(entry.hi < low) && !(entry.lo > high))
                band.push_back(entry.step);
        }
    }
    std::sort(band.begin(), band.end());
}

// -------------------------------------------------------------------------------------- walks

bool kdVoronoiDiagram::Walk(kdVisitor* visitor, bool includePruned)
{
    if (!visitor || !PrepareEdges())
        return false;
    m_edgeFlags->ClearAll(kdEdgeFlags::Walked);
    if (!visitor->BeginWalk(m_pruned, *this))
        return false;
    return WalkFrom(*visitor, includePruned, 0, nullptr) && visitor->EndWalk(*this);
}

bool kdVoronoiDiagram::WalkFrom(kdVisitor& visitor, bool includePruned, int firstListIndex, WalkRecord* record)
{
    const vd::VDDiagram& d = Diagram();
    for (int i = firstListIndex; i < d.ListedEdgeCount(); ++i) {
        const int e = d.ListedEdge(i);
        if (m_edgeFlags->Test(e, kdEdgeFlags::Walked) || !IsReadable(d, e))
            continue;
        const int n1 = d.Node1(e), n2 = d.Node2(e);
        const bool onInput1 = d.NodeSitePoint(n1) != -1, onInput2 = d.NodeSitePoint(n2) != -1;
        if (!onInput1 && !onInput2)
            continue;
        if (record)
            record->paths.push_back({static_cast<int>(record->steps.size()), i});
        if (!visitor.BeginPath(*this))
            return false;
        TracePath(visitor, onInput1 ? n1 : n2, e, includePruned);
        if (!visitor.EndPath(*this))
            return false;
    }
    return true;
}

void kdVoronoiDiagram::TracePath(kdVisitor& visitor, int startNode, int startEdge, bool includePruned)
{
    const vd::VDDiagram& d = Diagram();
    int e = startEdge, from = startNode;
    // Each listed edge is passed once each way; the bound only guards a damaged diagram.
    const long limit = 2L * d.EdgeCount() + 8;
    for (long step = 0; step < limit; ++step) {
        const int direction = d.Node1(e) == from ? 0 : 1;
        if (includePruned || !IsPrunedEdge(e)) {
            if (!visitor.Edge(e, direction, m_edgeFlags->Test(e, kdEdgeFlags::Walked), *this))
                return;
        }
        m_edgeFlags->Set(e, kdEdgeFlags::Walked);
        const int far = d.OtherNode(e, from);
        int next = e;
        if (d.Clearance(far) != 0) {
            const int ccw = d.Ccw(e, far);
            if (IsListedEdge(ccw)) {
                next = ccw;
            } else {
                const int cw = d.Cw(e, far);
                if (IsListedEdge(cw))
                    next = cw;
            }
        }
        if (next == startEdge && far == startNode)
            return;
        from = far;
        e = next;
    }
}

bool kdVoronoiDiagram::RecordWalk()
{
    if (m_walkRecord)
        return true;
    auto record = std::make_unique<WalkRecord>();
    WalkRecord::Recorder recorder(*record, Diagram());
    // A walk passes each listed edge once each way.
    record->steps.reserve(2 * static_cast<size_t>(Diagram().ListedEdgeCount()));
    record->entries.reserve(2 * static_cast<size_t>(Diagram().ListedEdgeCount()));
    m_edgeFlags->ClearAll(kdEdgeFlags::Walked);
    if (!WalkFrom(recorder, true, 0, record.get()))
        return false;
    record->Index();
    m_walkRecord = std::move(record);
    return true;
}

bool kdVoronoiDiagram::WalkClearanceBand(kdVisitor* visitor, bool includePruned, double low, double high)
{
    // A band the index cannot answer (reversed, or not a number) gets the whole walk.
    if (!(low <= high))
        return Walk(visitor, includePruned);
    if (!visitor || !PrepareEdges() || !RecordWalk())
        return false;
    if (!visitor->BeginWalk(m_pruned, *this))
        return false;
    WalkRecord& record = *m_walkRecord;
    record.Collect(low, high);
    const int pathCount = static_cast<int>(record.paths.size());
    size_t next = 0;
    for (int p = 0; p < pathCount; ++p) {
        const int end = p + 1 < pathCount ? record.paths[p + 1].firstStep : static_cast<int>(record.steps.size());
        if (!visitor->BeginPath(*this))
            return false;
        for (; next < record.band.size() && record.band[next] < end; ++next) {
            const int s = record.band[next];
            const WalkRecord::Step& step = record.steps[s];
            if (!includePruned && IsPrunedEdge(step.edge))
                continue;
            if (visitor->Edge(step.edge, step.direction, step.walkedBefore, *this))
                continue;
            // The path ends here, and Walk would start further paths from the edges it left
            // unwalked: mark what Walk would have walked by now and finish the full way.
            if (!visitor->EndPath(*this))
                return false;
            m_edgeFlags->ClearAll(kdEdgeFlags::Walked);
            for (int k = 0; k < s; ++k)
                m_edgeFlags->Set(record.steps[k].edge, kdEdgeFlags::Walked);
            return WalkFrom(*visitor, includePruned, record.paths[p].listIndex + 1, nullptr) && visitor->EndWalk(*this);
        }
        if (!visitor->EndPath(*this))
            return false;
    }
    return visitor->EndWalk(*this);
}

// ---------------------------------------------------------------------------------- clearances

double kdVoronoiDiagram::GetMaxClearance() const
{
    if (!PrepareEdges())
        return 0;
    const vd::VDDiagram& d = Diagram();
    double best = 0;
    for (int i = 0; i < d.ListedEdgeCount(); ++i) {
        const int e = d.ListedEdge(i);
        if (!IsReadable(d, e))
            continue;
        best = std::max({best, d.Clearance(d.Node1(e)), d.Clearance(d.Node2(e))});
    }
    return best / d.Scale();
}

double kdVoronoiDiagram::GetMinClearance() const
{
    const double none = std::numeric_limits<double>::infinity();
    if (!PrepareEdges())
        return none;
    const vd::VDDiagram& d = Diagram();
    double best = none;
    for (int i = 0; i < d.ListedEdgeCount(); ++i) {
        const int e = d.ListedEdge(i);
        if (!IsReadable(d, e))
            continue;
        for (int n : {d.Node1(e), d.Node2(e)}) {
            const double c = d.Clearance(n);
            if (c > 0 && c < best)
                best = c;
        }
    }
    return best == none ? none : best / d.Scale();
}

bool kdVoronoiDiagram::HasClearanceNearMultiple(double step, double tolerance) const
{
    if (!PrepareEdges())
        return false;
    const vd::VDDiagram& d = Diagram();
    const double s = step * d.Scale(), t = tolerance * d.Scale();
    for (int i = 0; i < d.ListedEdgeCount(); ++i) {
        const int e = d.ListedEdge(i);
        if (!IsReadable(d, e))
            continue;
        for (int n : {d.Node1(e), d.Node2(e)}) {
            const double h = d.Clearance(n);
            if (h >= t && std::fabs(std::fmod(2 * h, s) * std::trunc(2 * h / s)) < t)
                return true;
        }
    }
    return false;
}

bool kdVoronoiDiagram::HasEdgeAtClearance(double distance, double tolerance, bool anyLength) const
{
    if (!PrepareEdges())
        return false;
    const vd::VDDiagram& diagram = Diagram();
    const double d = distance * diagram.Scale(), t = tolerance * diagram.Scale();
    for (int i = 0; i < diagram.ListedEdgeCount(); ++i) {
        const int e = diagram.ListedEdge(i);
        if (!IsReadable(diagram, e))
            continue;
        const int n1 = diagram.Node1(e), n2 = diagram.Node2(e);
        if (!anyLength && std::hypot(diagram.NodeX(n2) - diagram.NodeX(n1), diagram.NodeY(n2) - diagram.NodeY(n1)) <= d)
            continue;
        const double c1 = diagram.Clearance(n1), c2 = diagram.Clearance(n2);
        if (std::fabs(c1 - c2) < t && std::fabs(c1 - d) < t && std::fabs(c2 - d) < t)
            return true;
    }
    return false;
}
