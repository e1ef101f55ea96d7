// The joint band of a curve set, built on the Voronoi kernel: the input diagram, the band pieces
// of each side closed along the edges between curves, the diagram of those pieces and, per curve,
// the walk along its centre line that gives the key nodes and the band's boundaries.
#include "offset/apx/ApxJointBand.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "offset/apx/ApxCheck.h"
#include "offset/apx/ApxCurve.h"
#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDKernel.h"

namespace apx {

namespace {

enum { SEG = vd::SiteSeg, ARC = vd::SiteArc, PNT = vd::SitePnt };

struct BandPiece {
    Point start, end;
    int curveId = 0, secondId = -1;
    int kind = 0; // 0 segment, 1 arc (clockwise about its centre)
    Point centre;
};

struct Corner {
    Point p;
    int curveId;
};

} // namespace

// ------------------------------------------------------------------------------ kernel wrapper

namespace {

// Typed handles over the kernel's records.
struct VSite {
    int m_idx = -1;
    int kind = vd::SiteNone;
};

struct VNode {
    int m_node = -1;
    int getIdx() const { return m_node; }
};

struct VEdge {
    int m_edge = -1;
};

// Reads the kernel's diagram through its index checks. The checks hold for every well-formed
// diagram; a failure is an internal fault of the run, known by the check's text.
class Wrapper {
public:
    explicit Wrapper(const vd::VDDiagram& diagram) : d(diagram) {}

    int SiteStart(const VSite& s) const
    {
        if (s.kind == SEG) {
            APX_CHECK_TEXT(d.IsValidSegment(s.m_idx), "InSegsList(m_idx)");
            return d.SegmentStart(s.m_idx);
        }
        if (s.kind == ARC) {
            APX_CHECK_TEXT(d.IsValidArc(s.m_idx), "InArcsList(m_idx)");
            return d.ArcStart(s.m_idx);
        }
        return s.kind == PNT ? s.m_idx : -1;
    }
    int SiteEnd(const VSite& s) const
    {
        if (s.kind == SEG) {
            APX_CHECK_TEXT(d.IsValidSegment(s.m_idx), "InSegsList(m_idx)");
            return d.SegmentEnd(s.m_idx);
        }
        if (s.kind == ARC) {
            APX_CHECK_TEXT(d.IsValidArc(s.m_idx), "InArcsList(m_idx)");
            return d.ArcEnd(s.m_idx);
        }
        return s.kind == PNT ? s.m_idx : -1;
    }
    Point PointOf(int p) const
    {
        APX_CHECK_TEXT(d.Scale() > 0.0, "scale_factor > 0.0");
        APX_CHECK_TEXT(d.IsValidPoint(p), "InPntsList(m_idx)");
        const vd::VDPlanePoint at = d.PointAt(p);
        const vd::VDPlanePoint world = d.ToWorld(at.x, at.y);
        return {world.x, world.y};
    }
    vd::VDSiteAttributes Attributes(const VSite& s) const
    {
        if (s.kind == PNT) {
            APX_CHECK_TEXT(d.IsValidPoint(s.m_idx), "InPntsList(m_idx)");
            return d.PointAttributes(s.m_idx);
        }
        APX_CHECK_TEXT(d.IsValidSegment(s.m_idx), "InSegsList(m_idx)");
        return d.SegmentAttributes(s.m_idx);
    }
    int getCurveID(const VSite& s) const { return Attributes(s).attr2; }
    int getSecondID(const VSite& s) const
    {
        if (s.kind == PNT)
            return d.IsValidPoint(s.m_idx) ? d.PointAttributes(s.m_idx).attr3 : -1;
        return d.IsValidSegment(s.m_idx) ? d.SegmentAttributes(s.m_idx).attr3 : -1;
    }
    // The site's incident edge, -1 for a kind without one.
    int SiteEdge(const VSite& s) const
    {
        if (s.kind == PNT) {
            APX_CHECK_TEXT(d.IsValidPoint(s.m_idx), "InPntsList(s.m_idx)");
            return d.PointEdge(s.m_idx);
        }
        if (s.kind == SEG) {
            APX_CHECK_TEXT(d.IsValidSegment(s.m_idx), "InSegsList(s.m_idx)");
            return d.SegmentEdge(s.m_idx);
        }
        if (s.kind == ARC) {
            APX_CHECK_TEXT(d.IsValidArc(s.m_idx), "InArcsList(s.m_idx)");
            return d.ArcEdge(s.m_idx);
        }
        return -1;
    }
    bool SideFlag(const VSite& s) const
    {
        if (s.kind == PNT) {
            APX_CHECK_TEXT(d.IsValidPoint(s.m_idx), "InPntsList((int)s)");
            return d.PointAttributes(s.m_idx).attr1 == 1;
        }
        if (s.kind == SEG) {
            APX_CHECK_TEXT(d.IsValidSegment(s.m_idx), "InSegsList((int)s)");
            return d.SegmentAttributes(s.m_idx).attr1 == 1;
        }
        return false;
    }
    Point NodeCoords(const VNode& n) const
    {
        APX_CHECK_TEXT(d.IsValidNode(n.m_node), "InNodesList(m_node)");
        APX_CHECK_TEXT(d.Scale() > 0.0, "scale_factor > 0.0");
        const vd::VDPlanePoint world = d.ToWorld(d.NodeX(n.m_node), d.NodeY(n.m_node));
        return {world.x, world.y};
    }
    double Clearance(int n) const
    {
        APX_CHECK_TEXT(d.IsValidNode(n), "InNodesList(m_node)");
        return d.Clearance(n) / d.Scale();
    }
    // The input point the node stands on, or -1.
    int NodeSitePoint(int n) const
    {
        APX_CHECK_TEXT(d.IsValidNode(n), "InNodesList(m_node)");
        return d.NodeSitePoint(n);
    }
    int NodeEdge(const VNode& n) const
    {
        APX_CHECK_TEXT(d.IsValidNode(n.getIdx()), "InNodesList(n.getIdx())");
        return d.NodeEdge(n.getIdx());
    }
    int n1(const VEdge& e) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e.m_edge), "InEdgesList(m_edge)");
        return d.Node1(e.m_edge);
    }
    int n2(const VEdge& e) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e.m_edge), "InEdgesList(m_edge)");
        return d.Node2(e.m_edge);
    }
    VSite LeftSite(const VEdge& e) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e.m_edge), "InEdgesList(m_edge)");
        return {d.Site1(e.m_edge), d.Kind1(e.m_edge)};
    }
    VSite RightSite(const VEdge& e) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e.m_edge), "InEdgesList(m_edge)");
        return {d.Site2(e.m_edge), d.Kind2(e.m_edge)};
    }
    void CheckNodeOnEdge(const VEdge& e, const VNode& n) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e.m_edge), "InEdgesList(m_edge)");
        APX_CHECK_TEXT(d.IsValidNode(n.m_node), "InNodesList(n.m_node)");
        APX_CHECK_TEXT(d.Node1(e.m_edge) == n.m_node || d.Node2(e.m_edge) == n.m_node,
                       "(edges[m_edge].n1 == n.m_node) || (edges[m_edge].n2 == n.m_node)");
    }
    int OtherNode(int e, int n) const
    {
        CheckNodeOnEdge({e}, {n});
        return d.OtherNode(e, n);
    }
    // The next edge around n, anticlockwise or clockwise.
    int Turn(int e, int n, bool ccw) const
    {
        CheckNodeOnEdge({e}, {n});
        return ccw ? d.Ccw(e, n) : d.Cw(e, n);
    }
    bool HasSites(int e) const
    {
        const VSite l = LeftSite({e}), r = RightSite({e});
        return l.m_idx >= 0 && r.m_idx >= 0 && l.kind != vd::SiteNone && r.kind != vd::SiteNone;
    }
    bool Separating(int e) const
    {
        APX_CHECK_TEXT(d.IsValidEdge(e), "InEdgesList(m_edge)");
        return HasSites(e) && SideFlag(LeftSite({e})) != SideFlag(RightSite({e}));
    }
    bool Excluded(int e) const { return d.IsDeleted(e); }
    bool IsFramePoint(const VSite& s) const { return s.kind == PNT && (s.m_idx <= 1 || s.m_idx >= d.PointCount() - 2); }
    bool ValidEdge(int e) const { return d.IsValidEdge(e); }
    int NodeCount() const { return d.NodeCount(); }
    int EdgeCount() const { return d.EdgeCount(); }

    const vd::VDDiagram& d;
};

} // namespace

// ---------------------------------------------------------------------------------- the band

struct ApxJointBand::Impl {
    Impl(ApxCurveSet& s, VDKernel& kernel) : set(s), kernel(kernel), d(kernel.Diagram()), w(d) {}

    ApxCurveSet& set;
    VDKernel& kernel;
    const vd::VDDiagram& d;
    Wrapper w;

    std::vector<BandPiece> pieces;
    size_t marker = 0;
    std::vector<Corner> leftCorners, rightCorners;
    std::vector<Corner>* corners = nullptr;

    // One side's state.
    double x = 0, r = 0;
    std::vector<unsigned char> edgeMark, nodeMark;
    std::vector<std::pair<int, int>> pairs, marked;
    std::vector<int> order;
    std::vector<std::pair<Point, int>> circles;
    int number = 0;

    // Searches over the diagram: a node is seen in the current search when its stamp is the
    // search's, so that starting one costs nothing however large the diagram.
    std::vector<unsigned> stamp;
    unsigned epoch = 0;
    void NewSearch()
    {
        if (stamp.size() != (size_t)w.NodeCount())
            stamp.assign(w.NodeCount(), 0), epoch = 0;
        if (++epoch == 0) {
            std::fill(stamp.begin(), stamp.end(), 0u);
            epoch = 1;
        }
    }
    bool Enter(int n)
    {
        if (stamp[n] == epoch)
            return false;
        stamp[n] = epoch;
        return true;
    }

    // The input is in the unit frame already: the kernel keeps it as it is.
    bool Compute(int marginFactor) { return kernel.ComputeInUnitFrame(marginFactor); }

    void AddSegment(const Point& a, const Point& b, int id, int second) { pieces.push_back({a, b, id, second, 0, {}}); }

    Point OffsetPoint(int i) const
    {
        const VDOffsetItem* item = kernel.GetOffsetElement(i);
        const vd::VDPlanePoint world = d.ToWorld(item->x, item->y);
        return {world.x, world.y};
    }

    void MarkNode(int n, int vertex)
    {
        if (!nodeMark[n]) {
            nodeMark[n] = 1;
            marked.push_back({n, vertex});
        }
    }

    bool BuildSide(double tolerance);
    std::vector<unsigned char> SideOfLoop(const VDOffsetCurve& loop, bool left) const;
    int CellStartEdge(int s, bool left) const;
    bool SeparatesCurve(int e, int id) const;
    void CurvePass(int curveIndex);
    bool Grow(int e, int n);
    void AddWholeEdge(int c);
    void Number(int e, int n);
    void Walk(int e, int n, const Point& s);
    void CentreLine(ApxCurve& curve);
    void Collect(int n, int e, int& last, int side, std::vector<int>& list);
};

ApxJointBand::ApxJointBand(ApxCurveSet& set, VDKernel& kernel) : m_impl(std::make_unique<Impl>(set, kernel)) {}
ApxJointBand::~ApxJointBand() = default;

void ApxJointBand::BuildInputDiagram()
{
    Impl& b = *m_impl;
    b.kernel.ResetInput();
    int id = 0;
    for (const auto& curve : b.set.curves) {
        ++id;
        const std::vector<ApxVertex*> vs = curve->Vertices();
        if (vs.empty())
            continue;
        // The points carry their curve's attributes as well as the segments.
        const int first = b.kernel.AddInputPoint(vs[0]->x, vs[0]->y, 0, id, -1);
        int current = first;
        for (size_t i = 1; i < vs.size(); ++i) {
            const int p = b.kernel.AddInputPoint(vs[i]->x, vs[i]->y, 0, id, -1);
            b.kernel.AddInputSegment(current, p, 0, id, -1);
            current = p;
        }
        if (curve->IsClosed())
            b.kernel.AddInputSegment(current, first, 0, id, -1);
    }
    const double m = std::max(std::fabs(b.set.leftTolerance), std::fabs(b.set.rightTolerance));
    b.Compute(1 + (int)std::trunc(3 * m));
}

bool ApxJointBand::BuildBandPieces()
{
    Impl& b = *m_impl;
    b.pieces.clear();
    for (int side = 0; side < 2; ++side) {
        const double tolerance = side == 0 ? b.set.leftTolerance : b.set.rightTolerance;
        b.corners = side == 0 ? &b.leftCorners : &b.rightCorners;
        if (tolerance == 0) {
            for (int i = 0; i < b.d.SegmentCount(); ++i) {
                const VSite s{i, SEG};
                b.AddSegment(b.w.PointOf(b.w.SiteStart(s)), b.w.PointOf(b.w.SiteEnd(s)), b.w.getCurveID(s), -1);
            }
        } else if (!b.BuildSide(tolerance)) {
            return false;
        }
        if (side == 0)
            b.marker = b.pieces.size();
    }
    b.kernel.FreeDiagramData();
    return true;
}

bool ApxJointBand::Impl::BuildSide(double tolerance)
{
    x = tolerance, r = std::fabs(tolerance);
    edgeMark.assign(w.EdgeCount(), 0);
    nodeMark.assign(w.NodeCount(), 0);
    order.assign(w.EdgeCount(), 0);
    pairs.clear(), marked.clear();
    number = 0;
    VDKernelOffsetOptions options;
    options.increment = r;
    // The kernel's one-sided offsets choose whole regions, and a region between two curves lies
    // left of one and right of the other: the offsets of both sides are computed and each
    // element is taken by the side of its own site.
    if (!kernel.ComputeKernelOffsets(options))
        return false;
    for (int k = 0; k < kernel.GetOffsetCurveCount(); ++k) {
        const VDOffsetCurve* loop = kernel.GetOffsetCurve(k);
        const std::vector<unsigned char> onSide = SideOfLoop(*loop, x > 0);
        for (int i = loop->firstItem; i <= loop->lastItem; ++i) {
            if (!onSide[i - loop->firstItem])
                continue;
            const int next = i < loop->lastItem ? i + 1 : loop->firstItem;
            const int prev = i > loop->firstItem ? i - 1 : loop->lastItem;
            const VDOffsetItem* item = kernel.GetOffsetElement(i);
            const Point v = OffsetPoint(i), wp = OffsetPoint(next);
            if (item->edge >= 0 && w.ValidEdge(item->edge)) {
                const int e = item->edge;
                const int a = w.n1({e}), bnode = w.n2({e});
                const bool firstNear = w.Clearance(a) < w.Clearance(bnode);
                const int nearNode = firstNear ? a : bnode, farNode = firstNear ? bnode : a;
                nodeMark[farNode] = 1;
                const int point = w.NodeSitePoint(nearNode);
                if (point < 0) {
                    pairs.push_back({nearNode, i});
                    marked.push_back({nearNode, i});
                } else if (set.bandConnectors && item->kind != PNT && kernel.GetOffsetElement(prev)->kind != PNT) {
                    // A connector from the offset towards the input point where the band turns.
                    const Point P = w.PointOf(point);
                    const double len = distance(P, v) - r;
                    if (len > 0)
                        AddSegment(v, v + len * unit(P - v), w.getCurveID({point, PNT}), -1);
                }
            }
            if (item->kind == PNT) {
                const VSite site{item->site, PNT};
                APX_CHECK_TEXT(w.getCurveID(site) > 0, "VSite(offelem->site, PNT).getCurveID() > 0");
                if (distance2(v, wp) <= 1e-18)
                    AddSegment(v, wp, w.getCurveID(site), -1);
                else
                    pieces.push_back({v, wp, w.getCurveID(site), -1, 1, w.PointOf(item->site)});
            } else {
                const VSite site{item->site, SEG};
                APX_CHECK_TEXT(w.getCurveID(site) > 0, "VSite(offelem->site, SEG).getCurveID() > 0");
                AddSegment(v, wp, w.getCurveID(site), -1);
            }
        }
    }
    for (int i = 0; i < d.SegmentCount(); ++i) {
        const VSite s{i, SEG};
        APX_CHECK_TEXT(w.getCurveID(s) - 1 > -1, "s.getCurveID() - 1 > -1");
        const int id = w.getCurveID(s);
        if (id - 1 < (int)set.curves.size())
            set.curves[id - 1]->lastInputSegment = i;
    }
    for (int c = 0; c < (int)set.curves.size(); ++c)
        CurvePass(c);
    for (const auto& [n, v] : std::vector<std::pair<int, int>>(pairs)) {
        const int e = v >= 0 ? kernel.GetOffsetElement(v)->edge : -1;
        if (Grow(e, n) && e >= 0 && !edgeMark[e]) {
            edgeMark[e] = 1;
            AddSegment(w.NodeCoords({n}), OffsetPoint(v), w.getCurveID(w.LeftSite({e})),
                       w.getCurveID(w.RightSite({e})));
            MarkNode(n, v);
        }
    }
    if (set.bandConnectors) {
        for (const auto& [n, v] : std::vector<std::pair<int, int>>(marked)) {
            const int e = v >= 0 ? kernel.GetOffsetElement(v)->edge : -1;
            NewSearch();
            if (e >= 0) {
                Number(e, n);
                Walk(e, n, OffsetPoint(v));
            } else {
                const int start = w.NodeEdge({n});
                int c = start;
                do {
                    const int far = w.OtherNode(c, n);
                    Number(c, far);
                    Walk(c, far, w.NodeCoords({n}));
                    c = w.Turn(c, n, true);
                } while (c >= 0 && c != start);
            }
            circles.clear();
        }
    }
    edgeMark.clear(), nodeMark.clear(), order.clear();
    pairs.clear(), marked.clear();
    kernel.ClearOffsetCurves();
    return true;
}

// Which elements of an offset loop lie on the asked side of their own curve: a segment's by its
// line, a point's (the round ends and convex corners) by the segment element before it.
std::vector<unsigned char> ApxJointBand::Impl::SideOfLoop(const VDOffsetCurve& loop, bool left) const
{
    const int count = loop.lastItem - loop.firstItem + 1;
    std::vector<signed char> side(count, 0);
    for (int j = 0; j < count; ++j) {
        const VDOffsetItem* item = kernel.GetOffsetElement(loop.firstItem + j);
        const VDOffsetItem* next = kernel.GetOffsetElement(j + 1 < count ? loop.firstItem + j + 1 : loop.firstItem);
        if (item->kind == SEG && d.IsValidSegment(item->site))
            side[j] = d.LineValue(item->site, (item->x + next->x) / 2, (item->y + next->y) / 2) > 0 ? 1 : -1;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < count; ++j)
            if (side[j] == 0)
                side[j] = side[(j + count - 1) % count];
    std::vector<unsigned char> out(count);
    for (int j = 0; j < count; ++j)
        out[j] = side[j] == 0 || (side[j] > 0) == left;
    return out;
}

// The first edge of segment s's cell on the asked side that leaves the start point. The cell's
// boundary is walked from the segment's own edge: turning anticlockwise at each node keeps the
// cell on the right, so the walk passes the start point from the right side to the left; turning
// clockwise passes it the other way. The kernel may stand several nodes on one input point,
// joined by edges of no length: the edge wanted is the first that leads off the point.
int ApxJointBand::Impl::CellStartEdge(int s, bool left) const
{
    const VSite seg{s, SEG};
    const int point = w.SiteStart(seg);
    int e = w.SiteEdge(seg);
    if (!w.ValidEdge(e))
        return -1;
    const bool sIsSite1 = d.Site1(e) == s && d.Kind1(e) == SEG;
    // Anticlockwise, the cell lies between e and the next edge at the node whose side it is.
    int v = sIsSite1 == left ? w.n1({e}) : w.n2({e});
    bool atPoint = false;
    for (int guard = 0; guard <= w.EdgeCount(); ++guard) {
        const int next = w.Turn(e, v, left);
        if (next < 0)
            return -1;
        const int far = w.OtherNode(next, v);
        atPoint = atPoint || w.NodeSitePoint(v) == point;
        if (atPoint && w.NodeSitePoint(far) != point)
            return next;
        e = next, v = far;
    }
    return -1;
}

// True when e lies between curve id and another curve.
bool ApxJointBand::Impl::SeparatesCurve(int e, int id) const
{
    if (!w.HasSites(e))
        return false;
    const int a = w.getCurveID(w.LeftSite({e})), b = w.getCurveID(w.RightSite({e}));
    return (a == id) != (b == id);
}

// Where the band of a curve is cut off entirely by other curves, a corner point or the nodes
// along the edges between the curves close it.
void ApxJointBand::Impl::CurvePass(int curveIndex)
{
    ApxCurve& curve = *set.curves[curveIndex];
    const int id = curveIndex + 1;
    const int s = curve.lastInputSegment;
    if (s < 0)
        return;
    const bool left = x > 0;
    const int start = CellStartEdge(s, left);
    if (start < 0)
        return;
    // Depth first through nodes off the input for an edge between this curve and another.
    NewSearch();
    std::vector<int> stack{w.n1({start}), w.n2({start})};
    int between = -1, from = -1, widest = -1;
    while (!stack.empty() && between < 0) {
        const int n = stack.back();
        stack.pop_back();
        if (!Enter(n))
            continue;
        if (widest < 0 || w.Clearance(n) > w.Clearance(widest))
            widest = n;
        if (w.NodeSitePoint(n) >= 0)
            continue;
        const int first = w.NodeEdge({n});
        int c = first;
        do {
            if (c < 0)
                break;
            if (!w.Excluded(c) && w.HasSites(c)) {
                if (SeparatesCurve(c, id)) {
                    between = c, from = n;
                    break;
                }
                stack.push_back(w.OtherNode(c, n));
            }
            c = w.Turn(c, n, true);
        } while (c != first);
    }
    if (between < 0) {
        if (widest >= 0 && w.Clearance(widest) - 1e-10 < r && !nodeMark[widest]) {
            pairs.push_back({widest, -1});
            MarkNode(widest, -1);
            const Point p = w.NodeCoords({widest});
            corners->push_back({p, id});
            (left ? curve.leftLimitPoint : curve.rightLimitPoint) = p;
        }
        return;
    }
    if (nodeMark[w.n1({between})])
        return;
    // Along the edges between this curve and the others, from the node the search came by: when
    // the other curves stay closer than the tolerance all the way round, those nodes close the band.
    const int startNode = from;
    std::vector<int> collected;
    int edge = between, node = startNode;
    for (int guard = 0; r > w.Clearance(node) && !nodeMark[node] && guard < w.EdgeCount(); ++guard) {
        int c = w.Turn(edge, node, left);
        while (c >= 0 && c != edge && !SeparatesCurve(c, id))
            c = w.Turn(c, node, left);
        if (c < 0)
            return;
        collected.push_back(w.n1({c}));
        collected.push_back(w.n2({c}));
        const int far = w.OtherNode(c, node);
        if (c == between || far == startNode) {
            for (int n : collected)
                if (!nodeMark[n]) {
                    pairs.push_back({n, -1});
                    MarkNode(n, -1);
                }
            return;
        }
        edge = c, node = far;
    }
}

void ApxJointBand::Impl::AddWholeEdge(int c)
{
    const int a = w.n1({c}), b = w.n2({c});
    AddSegment(w.NodeCoords({a}), w.NodeCoords({b}), w.getCurveID(w.LeftSite({c})), w.getCurveID(w.RightSite({c})));
    edgeMark[c] = 1;
    nodeMark[a] = nodeMark[b] = 1;
}

// Grows from n through the band's inside until the pieces found close the band along the edges
// between curves. Every node is entered once per growth; the walk keeps its own stack, since a
// traced drawing's diagram may chain hundreds of thousands of nodes.
bool ApxJointBand::Impl::Grow(int e, int n)
{
    struct Frame {
        int e, n;
        int first, c; // c: the edge around n being looked at, -1 when done
        bool boundary;
    };
    NewSearch();
    std::vector<Frame> stack;
    // Starts the growth into n by e; false with the answer when n gives one at once.
    auto enter = [&](int edge, int node, bool& answer) {
        if (w.NodeSitePoint(node) >= 0) {
            answer = false;
            return false;
        }
        if (edge >= 0 && nodeMark[node]) {
            answer = true;
            return false;
        }
        if (w.Clearance(node) > r + 1e-10) {
            answer = true;
            return false;
        }
        if (!Enter(node)) {
            answer = false;
            return false;
        }
        const int first = edge < 0 ? w.NodeEdge({node}) : w.Turn(edge, node, true);
        stack.push_back({edge, node, first, first, false});
        return true;
    };
    auto advance = [&](Frame& f) {
        f.c = w.Turn(f.c, f.n, true);
        if (f.c == f.first || (f.e >= 0 && f.c == f.e))
            f.c = -1;
    };
    bool answer = false;
    if (!enter(e, n, answer))
        return answer;
    while (true) {
        Frame& f = stack.back();
        if (f.c < 0) {
            // Back from n: the path that led to a boundary becomes band pieces.
            const bool boundary = f.boundary;
            if (boundary && stack.size() > 1 && f.e >= 0 && !edgeMark[f.e])
                AddWholeEdge(f.e);
            stack.pop_back();
            if (stack.empty())
                return boundary;
            Frame& parent = stack.back();
            parent.boundary = boundary || parent.boundary;
            advance(parent);
            continue;
        }
        const int c = f.c;
        if (c == f.e || w.Excluded(c)) {
            advance(f);
            continue;
        }
        const int m = w.OtherNode(c, f.n);
        if (!nodeMark[m] || edgeMark[c] || w.Clearance(m) >= r) {
            bool childAnswer = false;
            if (enter(c, m, childAnswer))
                continue; // f may have moved: the stack grew
            f.boundary = childAnswer || f.boundary;
        } else {
            AddWholeEdge(c);
            f.boundary = true;
        }
        advance(f);
    }
}

// Numbers the edges from e at n in the order the walk meets the input points beyond them.
void ApxJointBand::Impl::Number(int e, int n)
{
    struct Frame {
        int e, n, first, c;
    };
    std::vector<Frame> stack;
    // Numbers e at once when n is final, else opens n's frame; e is numbered when it closes.
    auto enter = [&](int edge, int node) {
        const int p = w.NodeSitePoint(node);
        if (p >= 0) {
            const Point P = w.PointOf(p);
            if (circles.empty() || !(circles.back().first == P)) {
                circles.push_back({P, ++number});
                order[edge] = number;
            } else {
                order[edge] = -1;
            }
            return;
        }
        if (!Enter(node))
            return;
        const int first = w.Turn(edge, node, true);
        stack.push_back({edge, node, first, first == edge ? -1 : first});
    };
    auto advance = [&](Frame& f) {
        f.c = w.Turn(f.c, f.n, true);
        if (f.c < 0 || f.c == f.e || f.c == f.first)
            f.c = -1;
    };
    enter(e, n);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.c < 0) {
            order[f.e] = number;
            stack.pop_back();
            continue;
        }
        const int c = f.c;
        const int far = w.OtherNode(c, f.n);
        advance(f);
        if (!nodeMark[far])
            enter(c, far);
    }
}

// Walks out from the band's corner at an input point along the edges until the edge leaves the
// circle of the tolerance around the point; the crossing closes the band there.
void ApxJointBand::Impl::Walk(int e, int n, const Point& s)
{
    struct Frame {
        int e, n;
        Point pn;
        int first, c;
    };
    std::vector<Frame> stack;
    const double t = r * r;
    // Follows e into n; opens n's frame when the walk goes on past n.
    auto enter = [&](int edge, int node, const Point& from) {
        const int m = w.OtherNode(edge, node);
        const Point pn = w.NodeCoords({node}), pm = w.NodeCoords({m});
        bool haveCandidate = false;
        Point candidate;
        while (!circles.empty() && order[edge] >= circles.back().second) {
            const Point L = circles.back().first;
            const bool nInside = distance2(pn, L) < t, mInside = distance2(pm, L) < t;
            if (nInside && !mInside) {
                const Point c = segCircle(pm, pn, L, r);
                if (distance2(c, from) > 1e-24 && (!haveCandidate || distance2(c, pn) < distance2(candidate, pn)))
                    candidate = c, haveCandidate = true;
                circles.pop_back();
                continue;
            }
            if (!nInside && !mInside) {
                if (!edgeMark[edge])
                    AddSegment(from, pn, w.getCurveID(w.LeftSite({edge})), w.getCurveID(w.RightSite({edge})));
                edgeMark[edge] = 1;
                nodeMark[node] = nodeMark[m] = 1;
                const int first = w.Turn(edge, node, true);
                stack.push_back({edge, node, pn, first, first == edge ? -1 : first});
                return;
            }
            circles.pop_back();
        }
        if (haveCandidate && !edgeMark[edge])
            AddSegment(from, candidate, w.getCurveID(w.LeftSite({edge})), w.getCurveID(w.RightSite({edge})));
    };
    enter(e, n, s);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.c < 0) {
            stack.pop_back();
            continue;
        }
        const int c = f.c;
        const int o = w.OtherNode(c, f.n);
        const Point pn = f.pn;
        f.c = w.Turn(c, f.n, true);
        if (f.c < 0 || f.c == f.e || f.c == f.first)
            f.c = -1;
        if (!nodeMark[o])
            enter(c, o, pn);
    }
}

// ---------------------------------------------------------------------------- band diagram

namespace {

// An arc piece (clockwise about its centre) as a chain of points within step h of the arc.
std::vector<Point> ArcPolygon(const BandPiece& piece, double h, bool outside)
{
    std::vector<Point> chain{piece.start};
    const Point c = piece.centre;
    if (distance2(piece.start, piece.end) < 1e-24) {
        chain.push_back(piece.end);
        return chain;
    }
    const double f = distance(piece.start, c);
    auto angle = [&](const Point& p) {
        double a = std::atan2(p.y - c.y, p.x - c.x);
        return a < 0 ? a + 2 * M_PI : a;
    };
    const double a0 = angle(piece.start), a1 = angle(piece.end);
    double sweep = a0 - a1;
    if (sweep < 0)
        sweep += 2 * M_PI;
    double v = 0;
    bool chord = sweep > M_PI;
    if (!chord) {
        if (outside)
            v = f / (f + h);
        else if (h > f)
            chord = true;
        else
            v = (f - h) / f;
    }
    if (!chord) {
        const double wv = sweep / (2 * std::acos(v));
        const int n = std::ceil(wv) == wv ? (int)wv - 1 : (int)std::ceil(wv) - 1;
        if (n > 0) {
            const double dA = sweep / n;
            if (outside) {
                const double radius = f / std::cos(dA / 2);
                for (int k = 0; k < n; ++k) {
                    const double a = a0 - (k + 0.5) * dA;
                    chain.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
                }
            } else {
                for (int k = 1; k < n; ++k) {
                    const double a = a0 - k * dA;
                    chain.push_back({c.x + f * std::cos(a), c.y + f * std::sin(a)});
                }
            }
        }
    }
    chain.push_back(piece.end);
    return chain;
}

} // namespace

void ApxJointBand::BuildBandDiagram()
{
    Impl& b = *m_impl;
    if (b.pieces.empty())
        return;
    b.kernel.ResetInput();
    const double width = b.set.leftTolerance - b.set.rightTolerance;
    for (size_t i = 0; i < b.pieces.size(); ++i) {
        const BandPiece& p = b.pieces[i];
        const int side = i < b.marker ? 1 : 0;
        if (p.kind == 0) {
            b.kernel.AddSegmentWithPoints(p.start.x, p.start.y, p.end.x, p.end.y, side, p.curveId, p.secondId);
            continue;
        }
        const bool outside = (side == 1 && b.set.leftTolerance < 0) || (side == 0 && b.set.rightTolerance > 0);
        const std::vector<Point> chain = ArcPolygon(p, 0.01 * width, outside);
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            b.kernel.AddSegmentWithPoints(chain[k].x, chain[k].y, chain[k + 1].x, chain[k + 1].y, side, p.curveId,
                                          p.secondId);
    }
    for (const Corner& c : b.leftCorners)
        b.kernel.AddInputPoint(c.p.x, c.p.y, 1, c.curveId, -1);
    for (const Corner& c : b.rightCorners)
        b.kernel.AddInputPoint(c.p.x, c.p.y, 0, c.curveId, -1);
    b.leftCorners.clear(), b.rightCorners.clear();
    b.pieces.clear();
    if (!b.Compute(1))
        return;
    for (int i = 0; i < b.d.SegmentCount(); ++i) {
        const vd::VDSiteAttributes a = b.d.SegmentAttributes(i);
        for (int p : {b.d.SegmentStart(i), b.d.SegmentEnd(i)})
            b.kernel.SetPointAttributes(p, a.attr1, a.attr2, a.attr3);
    }
    for (int e = 0; e < b.w.EdgeCount(); ++e) {
        if (b.w.Excluded(e) || !b.w.Separating(e))
            continue;
        const VSite l = b.w.LeftSite({e}), r = b.w.RightSite({e});
        int id = b.w.getCurveID(l);
        if (id == -1)
            id = b.w.getSecondID(l);
        if (id == -1 || id <= 0 || id > (int)b.set.curves.size())
            continue;
        if (id != b.w.getCurveID(r) && id != b.w.getSecondID(r))
            continue;
        ApxCurve& curve = *b.set.curves[id - 1];
        curve.bandEdge = e;
        curve.bandEdgeSide = b.w.SideFlag(l) ? 1 : 0;
    }
    for (auto& curve : b.set.curves)
        b.CentreLine(*curve);
}

// ----------------------------------------------------------------------------- centre line

// The band edges of one side met around chain node n arriving by e: the side's site of e, then,
// turning towards that side until the next separating edge, the edges of the side's region.
void ApxJointBand::Impl::Collect(int n, int e, int& last, int side, std::vector<int>& list)
{
    struct Frame {
        int n, e, c;
    };
    std::vector<Frame> stack;
    // Takes e's site on this side; opens n's frame when the region goes on past n.
    const bool ccw = side == 0;
    auto enter = [&](int node, int edge) {
        if (w.Excluded(edge) || !w.HasSites(edge))
            return;
        const VSite l = w.LeftSite({edge}), rt = w.RightSite({edge});
        if (w.IsFramePoint(l) || w.IsFramePoint(rt))
            return;
        const bool atN2 = w.n2({edge}) == node;
        const VSite site = atN2 == (side == 1) ? l : rt;
        if (site.kind == SEG && site.m_idx != last) {
            if (distance2(w.NodeCoords({w.n1({edge})}), w.NodeCoords({w.n2({edge})})) > 1e-24) {
                list.push_back(site.m_idx);
                last = site.m_idx;
            }
        } else if (site.kind == PNT) {
            last = -2 - site.m_idx; // a point site is remembered, never listed
        }
        if (w.NodeSitePoint(node) >= 0 || !Enter(node))
            return;
        stack.push_back({node, edge, w.Turn(edge, node, ccw)});
    };
    enter(n, e);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const int c = f.c;
        if (c < 0 || c == f.e || w.Separating(c)) {
            stack.pop_back();
            continue;
        }
        const int node = f.n;
        f.c = w.Turn(c, node, ccw);
        enter(w.OtherNode(c, node), c);
    }
}

void ApxJointBand::Impl::CentreLine(ApxCurve& curve)
{
    curve.hasNodes = false;
    curve.nodes.clear();
    curve.leftBoundary.Clear();
    curve.rightBoundary.Clear();
    int e = curve.bandEdge;
    if (!w.ValidEdge(e) || !w.Separating(e))
        return;
    int start = curve.bandEdgeSide ? w.n1({e}) : w.n2({e});
    auto nextSeparating = [&](int from, int node) {
        for (int c = w.Turn(from, node, true); c >= 0 && c != from; c = w.Turn(c, node, true))
            if (w.Separating(c))
                return c;
        return from;
    };
    int chain = nextSeparating(e, start);
    for (int guard = 0; guard < w.EdgeCount(); ++guard) {
        const int other = w.OtherNode(chain, start);
        if (distance2(w.NodeCoords({start}), w.NodeCoords({other})) >= 1e-20)
            break;
        start = other;
        chain = nextSeparating(chain, start);
    }
    const int stop = w.OtherNode(chain, start);
    int n = start;
    std::vector<int> leftList, rightList;
    int lastLeft = -1, lastRight = -1;
    struct Anode {
        Point p;
        int left, right; // entries in the lists, -1 for none
    };
    std::vector<Anode> anodes;
    // Each side's region is searched once along the whole chain.
    NewSearch();
    const unsigned leftSearch = epoch;
    NewSearch();
    const unsigned rightSearch = epoch;
    auto collect = [&](int node, int edge) {
        epoch = leftSearch;
        Collect(node, edge, lastLeft, 1, leftList);
        epoch = rightSearch;
        Collect(node, edge, lastRight, 0, rightList);
    };
    bool closed = false;
    for (int guard = 0; guard <= w.EdgeCount(); ++guard) {
        collect(n, chain);
        chain = nextSeparating(chain, n);
        const VSite l = w.LeftSite({chain}), rt = w.RightSite({chain});
        if (w.Clearance(n) < 1e-12 || w.Excluded(chain) || !w.HasSites(chain) || w.IsFramePoint(l) ||
            w.IsFramePoint(rt))
            return;
        anodes.push_back({w.NodeCoords({n}), (int)leftList.size() - 1, (int)rightList.size() - 1});
        n = w.OtherNode(chain, n);
        if (n == stop) {
            closed = true;
            break;
        }
    }
    if (!closed)
        return;
    collect(stop, chain);
    APX_CHECK_TEXT(!anodes.empty(), "!m_anodes->empty()");
    anodes.insert(anodes.begin(), Anode{w.NodeCoords({stop}), leftList.empty() ? -1 : 0, rightList.empty() ? -1 : 0});

    // Close pairs and hairpin tips say nothing about the centre line's course. Once round the
    // ring, each anode judged against its neighbours still kept.
    const int total = (int)anodes.size();
    std::vector<int> prev(total), next(total);
    for (int i = 0; i < total; ++i)
        prev[i] = (i + total - 1) % total, next[i] = (i + 1) % total;
    std::vector<unsigned char> gone(total, 0);
    for (int i = 0, kept = total; i < total && kept > 2; ++i) {
        const Point p = anodes[prev[i]].p, a = anodes[i].p, q = anodes[next[i]].p;
        const Point u = unit(a - p), v = unit(q - a);
        const bool reverses = std::fabs(cross(u, v)) < 0.0698131700797731819 && dot(u, v) < 0;
        if (distance2(a, q) < 1e-16 || distance2(a, p) < 1e-16 || reverses) {
            gone[i] = 1, --kept;
            next[prev[i]] = next[i];
            prev[next[i]] = prev[i];
        }
    }
    std::vector<Anode> ring;
    for (int i = 0; i < total; ++i)
        if (!gone[i])
            ring.push_back(anodes[i]);

    ApxVertex* owner = curve.First();
    for (int side = 0; side < 2; ++side) {
        for (int s : side == 0 ? leftList : rightList) {
            ApxBoundaryPiece piece;
            piece.vertex = owner;
            piece.start = w.PointOf(d.SegmentStart(s));
            piece.end = w.PointOf(d.SegmentEnd(s));
            (side == 0 ? curve.leftBoundary : curve.rightBoundary).Append(piece);
        }
    }
    const double EPS = 1e-10;
    const size_t count = ring.size();
    for (size_t i = 0; i < count; ++i) {
        const Point& a = ring[i].p;
        const Point& nextA = ring[(i + 1) % count].p;
        const Point& prevA = ring[(i + count - 1) % count].p;
        APX_CHECK_TEXT(distance2(a, nextA) > 1.0e-16 - EPS, "((Vertex)*ait).distance2(*nextA) > 1.0e-16 - EPS");
        APX_CHECK_TEXT(distance2(a, prevA) > 1.0e-16 - EPS, "((Vertex)*ait).distance2(*prevA) > 1.0e-16 - EPS");
        ApxNode node;
        node.p = a;
        node.t = unit(unit(a - prevA) + unit(nextA - a));
        node.leftLink = ring[i].left >= 0 ? curve.leftBoundary.At(ring[i].left) : nullptr;
        node.rightLink = ring[i].right >= 0 ? curve.rightBoundary.At(ring[i].right) : nullptr;
        curve.nodes.push_back(node);
    }
    curve.hasNodes = !curve.nodes.empty();
}

} // namespace apx
