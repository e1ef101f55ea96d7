// The approximation run: normalisation, clean-up, the zig-zag pre-pass, the band of each curve,
// fitting, and the smoothing of joins between straight and curved elements.
#include "offset/apx/ApxRun.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "offset/apx/ApxApproximator.h"
#include "offset/apx/ApxBand.h"
#include "offset/apx/ApxJointBand.h"
#include "offset/apx/ApxSpline.h"
#include "offset/voronoi/VDKernel.h"

namespace apx {

// The sine of the turn comes from the cross product of the unit directions. It is near zero both
// for going straight on and for turning back, so the dot product tells these two apart: (0,0),
// (1,0), (0,0) gives cross 0 and dot -1, a reversal. Neighbours closer than 1e-12 are caught
// first, since they give no usable direction.
int ClassifyCorner(const Point& prev, const Point& v, const Point& next)
{
    const Point u = v - prev, w = next - v;
    if (length2(u) < 1e-24 || length2(w) < 1e-24)
        return CornerDegenerate;
    const Point a = unit(u), b = unit(w);
    const double c = cross(a, b);
    if (std::fabs(c) < kStraightSine)
        return dot(a, b) > 0 ? CornerStraight : CornerReversal;
    return c > 0 ? CornerLeft : CornerRight;
}

// Walks the vertices and steps back after each removal, because taking one out can make its
// neighbour degenerate. For the open curve (0,0), (1,0), (0,0), (0,1) the second vertex is a
// reversal and goes; the first then coincides with its new neighbour and goes too, which leaves
// two vertices and a curve worth keeping. Straight vertices stay.
bool CleanCurve(ApxCurve& curve)
{
    const bool closed = curve.IsClosed();
    const int least = closed ? 3 : 2;
    // On an open curve the list's sentinel is not a Real vertex, so a null neighbour marks an open
    // end; a closed curve wraps round instead.
    auto before = [&](ApxVertex* v) -> ApxVertex* {
        return closed ? prevVertex(v) : (v->prev->kind == ApxVertex::Real ? v->prev : nullptr);
    };
    auto after = [&](ApxVertex* v) -> ApxVertex* {
        return closed ? nextVertex(v) : (v->next->kind == ApxVertex::Real ? v->next : nullptr);
    };
    // A closed walk ends once every vertex has been classified since the last removal.
    int unchanged = 0;
    // An open walk ends when after() returns null past the last vertex. A closed one has no such
    // end and relies on the unchanged count.
    for (ApxVertex* v = curve.First(); v && curve.VertexCount() >= least;) {
        if (closed && unchanged >= curve.VertexCount())
            break;
        ApxVertex* prev = before(v);
        ApxVertex* next = after(v);
        int cls = CornerStraight;
        if (prev && next)
            cls = ClassifyCorner(prev->point(), v->point(), next->point());
        else if (prev || next) // an open end: only its one segment can be degenerate
            cls = length2((prev ? prev : next)->point() - v->point()) < 1e-24 ? CornerDegenerate : CornerStraight;
        v->cornerClass = cls;
        if (cls == CornerDegenerate || cls == CornerReversal) {
            // The vertex before has a new neighbour: classify it again.
            curve.RemoveVertex(v);
            // Without a vertex before, the removed one was the open start, and the walk goes on
            // from the new start.
            v = prev ? prev : next;
            unchanged = 0;
            continue;
        }
        ++unchanged;
        v = next;
    }
    return curve.VertexCount() >= least;
}

// Each tangent is the normalised sum of the unit directions in and out, so it bisects the corner
// whatever the segment lengths: directions (1,0) and (0,1) give about (0.707, 0.707). An open end
// takes the direction of its single segment. Run it after CleanCurve, since removals change
// neighbours and exact reversals would sum to a zero tangent.
void ComputeTangents(ApxCurve& curve)
{
    const std::vector<ApxVertex*> vs = curve.Vertices();
    const int n = (int)vs.size();
    const bool closed = curve.IsClosed();
    double total = 0;
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i)
        total += distance(vs[i]->point(), vs[(i + 1) % n]->point());
    curve.meanSegmentLength = segments > 0 ? total / segments : 0;
    for (int i = 0; i < n; ++i) {
        const bool hasPrev = closed || i > 0, hasNext = closed || i < n - 1;
        Point t;
        if (hasPrev)
            t += unit(vs[i]->point() - vs[(i + n - 1) % n]->point());
        if (hasNext)
            t += unit(vs[(i + 1) % n]->point() - vs[i]->point());
        t = unit(t);
        vs[i]->tx = t.x, vs[i]->ty = t.y;
    }
}

// Collects runs of sharp corners and returns the smallest mean segment length found in a run. The
// first and last vertices in the list are not measured, even on a closed curve, so no run crosses
// the seam.
double NoiseSpacing(const ApxCurve& curve, double w)
{
    const std::vector<ApxVertex*> vs = curve.Vertices();
    const double sharp = 3 * M_PI / w;
    double best = 0;
    int count = 0;
    double runLength = 0, gap = 0;
    bool inRun = false;
    const ApxVertex* firstSharp = nullptr;
    const ApxVertex* lastSharp = nullptr;
    // Closes the current run. It counts as noise only with more than five sharp corners, so a few
    // isolated corners do not narrow the band later; the state is reset either way.
    auto judge = [&] {
        if (count > 5 && lastSharp != firstSharp) {
            const double spacing = runLength / count;
            if (best == 0 || spacing < best)
                best = spacing;
        }
        count = 0, runLength = 0, gap = 0, inRun = false;
    };
    for (size_t i = 1; i + 1 < vs.size(); ++i) {
        const Point a = vs[i]->point() - vs[i - 1]->point();
        const Point b = vs[i + 1]->point() - vs[i]->point();
        const double l = length(b);
        const double angle = std::atan2(cross(a, b), dot(a, b));
        // Sharpness is the turn in radians per length of the outgoing segment. With w = 0.1 the
        // limit is about 94; a right angle before a segment of 0.01 gives 157 and is sharp. As a
        // turn is at most pi, a sharp segment is shorter than w / 3, and so is the returned
        // spacing.
        const bool isSharp = l > 0 && std::fabs(angle / l) > sharp;
        if (isSharp) {
            if (!inRun)
                firstSharp = vs[i], inRun = true;
            lastSharp = vs[i];
            ++count, runLength += l, gap = 0;
        } else if (inRun) {
            // Calm segments inside a run are tolerated until they add up to more than half the
            // band width; the next sharp corner resets the gap.
            gap += l;
            if (gap > w / 2)
                judge();
        }
    }
    if (inRun)
        judge();
    return best;
}

// ---------------------------------------------------------------------------------------- run

ApxRunner::ApxRunner(ApxCurveSet& set, const ApxSettings& settings, VDKernel& kernel)
    : m_set(set), m_settings(settings), m_kernel(kernel)
{
}

// Scales both axes by the same factor so that the larger extent becomes 1 and shapes keep their
// proportions. A box of 200 by 50 with its corner at (10, 20) gets scale 0.005, and (210, 70)
// becomes (1, 0.25). The stored frame leads back: 1 / 0.005 + 10 = 210.
bool ApxRunner::Normalise()
{
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (const auto& curve : m_set.curves)
        for (const ApxVertex* v : curve->Vertices()) {
            minX = std::min(minX, v->x), maxX = std::max(maxX, v->x);
            minY = std::min(minY, v->y), maxY = std::max(maxY, v->y);
        }
    if (minX > maxX)
        return true; // no points at all: the clean-up drops every curve
    const double w = maxX - minX, h = maxY - minY;
    // Every point in one place has no extent to scale by.
    if (!(w > 0) && !(h > 0))
        return false;
    // A direction without extent contributes DBL_MAX, so the other one decides the scale.
    const double scale = std::min(w > 0 ? 1 / w : DBL_MAX, h > 0 ? 1 / h : DBL_MAX);
    // An extent that overflows to infinity yields a scale of 0, which is finite, so the extents
    // need their own test.
    if (!std::isfinite(scale) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    m_frame = {scale, minX, minY};
    for (const auto& curve : m_set.curves)
        for (ApxVertex* v : curve->Vertices())
            v->x = (v->x - minX) * scale, v->y = (v->y - minY) * scale;
    return true;
}

static void CleanSet(ApxCurveSet& set)
{
    std::erase_if(set.curves, [](const std::unique_ptr<ApxCurve>& c) { return !CleanCurve(*c); });
    for (auto& curve : set.curves)
        ComputeTangents(*curve);
}

static TPartCurve PartView(const ApxCurve& curve)
{
    return {curve.Sentinel(), curve.IsClosed(), curve.leftTolerance, curve.rightTolerance, curve.meanSegmentLength};
}

// Overlaps are resolved between the parts of all curves at once, so each curve must be built and
// repaired first. The views read the tolerances here, hence any narrowing or shrinking of the band
// has to come before the call. With failOnPart unset, a curve that failed to build does not stop
// the run.
bool ApxRunner::BuildParts(ApxCurveSet& set, bool failOnPart)
{
    std::vector<TPartCurve> views;
    bool ok = true;
    for (auto& curve : set.curves) {
        const TPartCurve view = PartView(*curve);
        ok = buildTParts(view) && ok; // every curve is built, even after a failure
        repairCollapsedStrips(view);
        views.push_back(view);
    }
    if (!ok && failOnPart)
        return false;
    return resolveTPartOverlaps(views);
}

bool ApxRunner::Run()
{
    const ApxSettings& s = m_settings;
    // Tolerances are signed offsets, positive to the left. The negated comparison also refuses
    // NaN.
    if (!(s.leftTolerance > s.rightTolerance))
        return false;
    // Fixed ends need the input strictly inside the band, with room on both sides.
    if ((s.fixedStart || s.fixedEnd) && (!(s.leftTolerance > 0) || !(s.rightTolerance < 0)))
        return false;
    if (!Normalise())
        return false;
    CleanSet(m_set);
    m_set.leftTolerance = s.leftTolerance * m_frame.scale;
    m_set.rightTolerance = s.rightTolerance * m_frame.scale;
    for (auto& curve : m_set.curves) {
        curve->leftTolerance = m_set.leftTolerance;
        curve->rightTolerance = m_set.rightTolerance;
    }
    if (m_set.curves.empty())
        return true;
    // The pre-pass moves the curve, ends included, and so is left out for fixed ends. It also
    // needs room on both sides of the input.
    if (!s.fixedStart && !s.fixedEnd && !s.jointBand && m_set.leftTolerance > 0 && m_set.rightTolerance < 0 &&
        !ZigzagPass())
        return false;
    m_set.elementType = s.elementType;
    m_set.twoWayCheck = s.twoWayCheck;
    m_set.mode = 2;
    m_set.nodeSmoothing = true;
    m_set.smoothJoins = s.smoothJoins;
    m_set.shapeVariants = s.shapeVariants;
    m_set.jointBand = s.jointBand;
    // Set only now because ZigzagPass replaces the curves with new ones that carry over points and
    // tolerances but none of these settings.
    for (auto& curve : m_set.curves) {
        curve->fixedStart = s.fixedStart;
        curve->fixedEnd = s.fixedEnd;
        curve->jointBand = s.jointBand;
    }
    if (!MainPass())
        return false;
    if (m_set.smoothJoins)
        for (auto& curve : m_set.curves)
            SmoothJoins(*curve);
    return true;
}

// Each pass fits noisy curves with straight segments inside a narrow band about as wide as the
// noise, then makes the result the new input with the tolerance that is left. It stops when no
// curve shows noise or the pass limit is reached; reaching the limit is no failure.
bool ApxRunner::ZigzagPass()
{
    for (int pass = 0; pass < m_settings.zigzagPassLimit; ++pass) {
        struct Band {
            double left, right;
        };
        std::vector<Band> remembered(m_set.curves.size());
        bool anyMarked = false;
        for (size_t i = 0; i < m_set.curves.size(); ++i) {
            ApxCurve& c = *m_set.curves[i];
            const double w = c.leftTolerance - c.rightTolerance;
            const double spacing = NoiseSpacing(c, w);
            c.marked = spacing != 0;
            if (!c.marked)
                continue;
            anyMarked = true;
            remembered[i] = {c.leftTolerance, c.rightTolerance};
            // An earlier pass may have used up one side, leaving 0 there; the band then opens only
            // to the other side. The spacing is below a third of the total width, so it fits
            // within that side without a clamp.
            if (!(c.leftTolerance > 0))
                c.leftTolerance = 0, c.rightTolerance = -spacing;
            else if (!(c.rightTolerance < 0))
                c.leftTolerance = spacing, c.rightTolerance = 0;
            else
                c.leftTolerance = std::min(spacing, c.leftTolerance),
                c.rightTolerance = std::max(-spacing, c.rightTolerance);
        }
        if (!anyMarked)
            return true;
        if (!BuildParts(m_set, false))
            return false;
        auto next = std::make_unique<ApxCurveSet>();
        for (size_t i = 0; i < m_set.curves.size(); ++i) {
            ApxCurve& c = *m_set.curves[i];
            // Unmarked curves are copied point by point, which leaves the parts built for this
            // pass behind.
            if (!c.marked) {
                ApxCurve& copy = next->NewCurve(c.IsClosed());
                for (const ApxVertex* v : c.Vertices())
                    copy.AppendVertex(v->x, v->y);
                copy.leftTolerance = c.leftTolerance, copy.rightTolerance = c.rightTolerance;
                copy.meanSegmentLength = c.meanSegmentLength;
                continue;
            }
            BuildBoundary(c, SideLeft);
            BuildBoundary(c, SideRight);
            BuildKeyNodes(c, true);
            // The working epsilon of this fit follows the narrowed band.
            m_ctx.setFlatness(0.02 * (c.leftTolerance - c.rightTolerance));
            c.elementType = KindSeg;
            if (!FitCurve(c, 2, true, 1, false))
                return false;
            // Element starts give the new vertices. An open chain also needs its last end, while a
            // closed one would repeat its first point.
            std::vector<Point> points;
            for (const auto& e : *c.result)
                points.push_back(e->startNode().p);
            if (!c.IsClosed() && !c.result->empty())
                points.push_back(c.result->back()->endNode().p);
            // A closed fit with only two points goes on as an open curve; kept closed, it would be
            // dropped by CleanCurve for having fewer than three vertices.
            ApxCurve& copy = next->NewCurve(c.IsClosed() && points.size() > 2);
            for (const Point& p : points)
                copy.AppendVertex(p.x, p.y);
            // What this pass used is subtracted, so the passes together stay within the original
            // tolerance. With a band of 0.01 to -0.2 and spacing 0.05, the pass uses 0.01 and
            // -0.05 and leaves 0 and -0.15.
            copy.leftTolerance = remembered[i].left - c.leftTolerance;
            copy.rightTolerance = remembered[i].right - c.rightTolerance;
        }
        CleanSet(*next);
        m_set.curves = std::move(next->curves);
    }
    return true;
}

bool ApxRunner::MainPass()
{
    const double w = m_set.leftTolerance - m_set.rightTolerance;
    for (auto& curve : m_set.curves) {
        curve->elementType = m_set.elementType;
        curve->bandEpsilon = 0.02 * (curve->leftTolerance - curve->rightTolerance);
        // Splines get a band narrowed on each side by bandEpsilon, the value FitCurve sets as
        // flatness. A band of 0.1 to -0.1 has epsilon 0.004 and becomes 0.096 to -0.096. The
        // epsilon must be taken before the narrowing.
        if (curve->elementType == KindSpline) {
            curve->leftTolerance -= curve->bandEpsilon;
            curve->rightTolerance += curve->bandEpsilon;
        }
    }
    if (m_set.jointBand) {
        // The limit applies in the normalised frame: for an input 100 units across, a joint band
        // narrower than 0.0004 units is refused.
        if (w < 4e-6)
            return false;
        m_kernel.SetQuiet(true);
        m_kernel.FreeDiagramData();
        {
            // The kernel is shared with the offsetting code: however the band is left (a failed
            // internal check included), it keeps no diagram of this run.
            struct Release {
                VDKernel& kernel;
                ~Release() { kernel.FreeDiagramData(); }
            } release{m_kernel};
            // Declared after the release guard, so the band is destroyed before the kernel's
            // diagram is freed. Fitting starts after this block and can only use what the band
            // left in the curves.
            ApxJointBand band(m_set, m_kernel);
            band.BuildInputDiagram();
            if (!m_kernel.IsDiagramComplete())
                return false;
            if (!band.BuildBandPieces())
                return false;
            band.BuildBandDiagram();
        }
        bool all = true;
        // FitCurve stands first in the condition so that every curve is fitted even after one has
        // failed.
        for (auto& curve : m_set.curves)
            all = FitCurve(*curve, m_set.mode, false, m_set.shapeVariants, true) && all;
        return all;
    }
    if (w < 2e-10)
        return false;
    if (!BuildParts(m_set, true))
        return false;
    bool all = true;
    for (auto& curve : m_set.curves) {
        BuildBoundary(*curve, SideLeft);
        BuildBoundary(*curve, SideRight);
        BuildKeyNodes(*curve, m_set.twoWayCheck);
        if (m_set.nodeSmoothing)
            SmoothNodes(*curve);
        if (curve->elementType == KindEll || curve->elementType == KindBiEll)
            ArcsToPolylines(*curve);
        all = FitCurve(*curve, m_set.mode, m_set.twoWayCheck, m_set.shapeVariants, false) && all;
    }
    return all;
}

namespace {

// What the approximator needs of a curve: its nodes, its band and whether it closes.
ApproximatorInput BandInput(const ApxCurve& curve)
{
    ApproximatorInput in;
    in.nodes = &curve.nodes;
    in.leftTolerance = curve.leftTolerance;
    in.rightTolerance = curve.rightTolerance;
    in.leftBoundary = &curve.leftBoundary;
    in.rightBoundary = &curve.rightBoundary;
    in.closed = curve.IsClosed();
    in.vertexSentinel = curve.Sentinel();
    return in;
}

} // namespace

// Needs the key nodes to be in place and leaves the fitted chain in curve.result, null on failure.
// Modes other than 0 and 1 select doubling with bisection.
bool ApxRunner::FitCurve(ApxCurve& curve, int mode, bool twoWay, int variants, bool explicitEnds)
{
    if (!curve.hasNodes || curve.nodes.empty())
        return false;
    if (curve.elementType < KindSeg || curve.elementType > KindBiEll)
        return false;
    // Without a positive epsilon of its own, the curve is fitted with the flatness already in the
    // context, which ZigzagPass sets just before its call.
    if (curve.bandEpsilon > 0)
        m_ctx.setFlatness(curve.bandEpsilon);
    ApproximatorInput in = BandInput(curve);
    in.variants = variants;
    in.explicitEnds = explicitEnds;
    in.leftLimitPoint = curve.leftLimitPoint;
    in.rightLimitPoint = curve.rightLimitPoint;
    Approximator approximator(curve.elementType, m_ctx, in);
    curve.result = mode == 0   ? approximator.Greedy(twoWay)
                   : mode == 1 ? approximator.Doubling(twoWay)
                               : approximator.DoublingBisection(twoWay);
    return curve.result != nullptr;
}

// ------------------------------------------------------------------------------ join smoothing

namespace {

Point DirectionAtJoin(const ApxElem& e, bool atStart)
{
    if (e.isStraight())
        return unit(e.endNode().p - e.startNode().p);
    return unit(atStart ? e.startNode().t : e.endNode().t);
}

} // namespace

// Where a straight element meets another at a visible bend, puts a fillet between them and trims
// both to its ends. A join for which no candidate passes the checks stays as it is.
void ApxRunner::SmoothJoins(ApxCurve& curve)
{
    if (!curve.result || curve.result->size() < 2 || curve.elementType == KindSeg)
        return;
    const double w = curve.leftTolerance - curve.rightTolerance;
    m_ctx.setFlatness(0.02 * w);
    const bool twoWay = !curve.jointBand;
    ApproximatorInput in = BandInput(curve);
    Approximator tester(curve.elementType, m_ctx, in);
    ApxElemList& chain = *curve.result;
    // The transitions go in once the walk is done: inserting each into the chain as it is found
    // moved the rest of a long chain every time.
    const size_t count = chain.size();
    std::vector<std::unique_ptr<ApxElem>> after(count);
    // A closed chain also has the join from its last element to its first: with five elements, i =
    // 4 pairs with j = 0.
    const size_t pairs = curve.IsClosed() ? count : count - 1;
    for (size_t i = 0; i < pairs; ++i) {
        const size_t j = (i + 1) % count;
        ApxElem& a = *chain[i];
        ApxElem& b = *chain[j];
        const bool aStraight = a.kind() == KindSeg, bStraight = b.kind() == KindSeg;
        if (!aStraight && !bStraight)
            continue;
        // The straight one is L; s tells whether the other follows it.
        ApxElem& l = aStraight ? a : b;
        ApxElem& n = aStraight ? b : a;
        const bool follows = aStraight;
        const Point dl = unit(l.endNode().p - l.startNode().p);
        const Point dn = DirectionAtJoin(n, follows);
        // A sine below about 0.07, a bend of some 4 degrees, is left alone.
        if (std::fabs(cross(dl, dn)) < 0.06981317007977318)
            continue;
        std::unique_ptr<ApxElem> transition;
        Point c1, c2;
        double share = 0.5;
        // Tries shares 0.5, 0.25 and so on down to about 1e-6 and keeps the first, and so largest,
        // that passes. c1 and c2 then belong to the accepted candidate, because no later attempt
        // overwrites them.
        for (int k = 0; k < 20 && !transition; ++k, share /= 2) {
            auto candidate = makeFillet(curve.elementType, l, n, share, follows, m_ctx, &c1, &c2);
            if (!candidate)
                continue;
            // Seen from the fillet, the input lies on the opposite side, so the band is mirrored:
            // 0.1 and -0.3 become 0.3 and -0.1.
            if (twoWay)
                candidate->setOwnBand(-curve.rightTolerance, -curve.leftTolerance);
            if (!candidate->isValid(false))
                continue;
            if (twoWay && !tester.InputInOwnBand(*candidate, candidate->startNode(), candidate->endNode()))
                continue;
            if (tester.LeavesBand(*candidate, candidate->startNode(), candidate->endNode(), false))
                continue;
            transition = std::move(candidate);
        }
        if (!transition)
            continue;
        // The transition runs in chain order, so its start cuts the element before it and its end
        // the one after. Later pairs see the trimmed elements.
        if (follows) {
            l.trimEnd(transition->startNode());
            n.trimStart(transition->endNode());
        } else {
            n.trimEnd(transition->startNode());
            l.trimStart(transition->endNode());
        }
        if (n.kind() == KindSpline)
            static_cast<ApxSpline&>(n).setControlPoints(c1, c2);
        after[i] = std::move(transition);
    }
    ApxElemList joined;
    joined.reserve(count + count / 2);
    for (size_t i = 0; i < count; ++i) {
        joined.push_back(std::move(chain[i]));
        if (after[i])
            joined.push_back(std::move(after[i]));
    }
    chain.swap(joined);
}

} // namespace apx
