// Clean-ups of offset results: spikes and short connectors, corner arcs in place of connector
// pairs, and spans lying flat at height 0.

#include <cmath>

#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/ContourSupport.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

using namespace contour_support;

namespace {

// At each joint the offset creator puts a back connector followed by an out connector.
constexpr int BackConnector = kdSpan::TypeConnectorBack;
constexpr int OutConnector = kdSpan::TypeConnectorOut;

// The mark is a bit in the type code, so CornerArcMark can be or-ed onto an arc's own type and
// found again by the later corner steps.
bool IsMarkedArc(const kdSpan* span) { return span->IsArc() && (span->GetTypeCode() & kdContour::CornerArcMark) != 0; }

// Null for a span that is not an arc. The callers below dereference the result unchecked, because
// IsMarkedArc has already required IsArc for the same span.
kdArcSpan* AsArc(kdSpan* span) { return span->IsArc() ? dynamic_cast<kdArcSpan*>(span) : nullptr; }

// Only the heights of the two ends are tested, each within 1e-13 of 0, so the span's plan shape
// plays no part.
bool IsFlat(const kdSpan* span) { return std::fabs(span->GetStart().z) < 1e-13 && std::fabs(span->GetEnd().z) < 1e-13; }

gePoint3 WithZ(const gePoint3& p, double z) { return gePoint3(p.x, p.y, z); }

} // namespace

// --- Connectors ------------------------------------------------------------------------------

bool kdContour::TidyConnectors(double distance)
{
    // False here means the contour was empty, held nothing but connectors or collapsed onto a
    // spike; there is nothing left to trim.
    if (!RemoveConnectorSpikes(distance))
        return false;
    TrimAfterShortConnectors(distance);
    TrimBeforeShortConnectors(distance);
    // Trimming deletes spans that lie wholly inside a connector's circle, so the contour may now
    // consist of connectors alone and has to be tested again.
    if (IsEmpty() || IsAllConnectors())
        return false;

    const bool closed = IsClosed();
    int arcs = 0;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        const bool last = std::next(p) == NoPosition();
        Position q = Next(*this, p, closed);
        if (q == NoPosition() || q == p || At(p)->GetType() != BackConnector || At(q)->GetType() != OutConnector) {
            p = std::next(p);
            continue;
        }
        kdSpan* t = At(p);
        kdSpan* u = At(q);
        // The pair touches the tail either with its back connector, when the out connector is the
        // first span of a closed contour, or with its out connector. This is worked out now
        // because both positions may be gone after the edit.
        const bool endsList = last || std::next(q) == NoPosition();
        // A pair that returns to where it began encloses no corner and is dropped; any other pair
        // is bridged by a marked arc.
        if (gePoint3::isNear(t->GetStart(), u->GetEnd(), GetTolerance())) {
            p = RemoveConnectorPair(t, u);
        } else {
            p = ReplaceConnectorPairByArc(t, u);
            ++arcs;
        }
        // Past the pair the walk would start again from the first span.
        if (endsList)
            break;
    }

    // Crossings need at least two arcs. Rebalancing runs first and settles neighbouring arcs; what
    // is still marked afterwards is compared with the other marked arcs of the contour.
    if (arcs > 1) {
        RebalanceCornerArcs();
        CutOverlappingCornerArcs();
    }
    // Splitting comes last because the two steps above find corner arcs by their mark and work on
    // whole arcs.
    SplitCornerArcs();
    InvalidateCaches();
    RemoveShortSpans(0.00001);
    return !IsEmpty();
}

// Removes back and out connectors that run out and return to the same point. Answers false when no
// usable contour remains, which makes TidyConnectors give up.
bool kdContour::RemoveConnectorSpikes(double distance)
{
    if (IsEmpty() || IsAllConnectors())
        return false;
    const bool closed = IsClosed();
    gePoint3 spike;
    bool removed = false;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        const bool last = std::next(p) == NoPosition();
        kdSpan* t = At(p);
        // Remembers the tip of the latest back connector, spike or not; after the walk it is the
        // centre for the collapse test.
        if (t->GetType() == BackConnector)
            spike = t->GetEnd();
        Position q = Next(*this, p, closed);
        if (q != NoPosition() && q != p && t->GetType() == BackConnector && At(q)->GetType() == OutConnector &&
            gePoint3::isNear(t->GetStart(), At(q)->GetEnd(), GetTolerance())) {
            const bool endsList = last || std::next(q) == NoPosition();
            // The walk goes on from the span after the pair, since p and q no longer exist.
            p = RemoveConnectorPair(t, At(q));
            removed = true;
            if (endsList)
                break;
            continue;
        }
        p = std::next(p);
    }
    if (!removed)
        return true;
    InvalidateCaches();
    if (GetSpanCount() >= 3)
        return true;
    // With only one or two spans left, the contour survives if some span ends further than
    // distance from the last tip. With distance 2 and the tip at the origin, a lone end at (1, 1,
    // 0) has squared length 2, not above 4, so everything is removed.
    for (const kdSpan* span : GetSpanList())
        if ((span->GetEnd() - spike).lengthSquared() > distance * distance)
            return true;
    RemoveAllSpans();
    return false;
}

// Takes out both connectors and returns the position to go on from: the following span, the head
// when one span remains, or no position when the pair ended an open contour or the contour was
// emptied.
kdContour::Position kdContour::RemoveConnectorPair(kdSpan* t, kdSpan* u)
{
    Position tp = FindSpanPosition(t);
    Position up = FindSpanPosition(u);
    if (tp == NoPosition() || up == NoPosition())
        return NoPosition();
    const bool closed = IsClosed();
    Position next = Next(*this, up, closed);
    if (next == NoPosition() && !closed && GetSpanCount() > 2) {
        // An open contour that ends in the pair already ends where the pair began.
        RemoveSpanAt(tp);
        RemoveSpanAt(up);
        next = NoPosition();
    } else {
        // No following span, or one that wraps back into the pair, means the pair is the whole
        // contour.
        if (next == NoPosition() || At(next) == t || At(next) == u) {
            RemoveAllSpans();
            return NoPosition();
        }
        // The two outer ends only agree within tolerance, so the next span is moved onto the exact
        // start of the pair to leave no gap. This has to happen while t still exists.
        At(next)->SetStart(t->GetStart());
        RemoveSpanAt(tp);
        RemoveSpanAt(up);
    }
    // One remaining span is replaced by a point span at its start, so its far end is given up.
    if (GetSpanCount() == 1) {
        const gePoint3 start = FirstSpan()->GetStart();
        ReplaceSpanAt(HeadPosition(), std::make_unique<kdSpan>(start));
        return HeadPosition();
    }
    return next;
}

int kdContour::TrimAfterShortConnectors(double distance) { return TrimAtShortConnectors(distance, true); }

int kdContour::TrimBeforeShortConnectors(double distance) { return TrimAtShortConnectors(distance, false); }

// Forwards: a short out connector trims the spans after it back to the circle about its
// start. Backwards: a short back connector trims the spans before it to the circle about its
// end. The connector's free end follows the trimmed spans.
int kdContour::TrimAtShortConnectors(double distance, bool forwards)
{
    // The two directions mirror each other: the type that opens trimming going forwards is the
    // type that ends it going backwards.
    const int trimming = forwards ? OutConnector : BackConnector;
    const int ending = forwards ? BackConnector : OutConnector;
    const bool closed = IsClosed();
    auto step = [&](Position p) {
        if (forwards)
            return std::next(p);
        // There is no position before the head, so it is tested first and the walk ends with
        // NoPosition in both directions.
        return p == HeadPosition() ? NoPosition() : std::prev(p);
    };

    // Counts the short connectors found, not the spans cut or removed.
    int count = 0;
    Position active = NoPosition();
    gePoint3 centre;
    bool wrapped = false;
    Position p = forwards ? HeadPosition() : TailPosition();
    for (;;) {
        if (p == NoPosition()) {
            // If a closed contour runs out while a connector is still trimming, the walk goes
            // round once more, so that spans across the list's ends are reached. The flag limits
            // this to one extra lap.
            if (active == NoPosition() || !closed || wrapped)
                break;
            wrapped = true;
            p = forwards ? HeadPosition() : TailPosition();
        }
        // Coming back to the active connector means no other span is left to trim.
        if (p == active)
            break;
        kdSpan* span = At(p);
        const int type = span->GetType();
        if (type == trimming) {
            // The factor keeps connectors of practically full length out. For distance 10 the
            // limit is 9.99: a connector of 9.98 is short, one of 9.995 is not.
            if (span->GetChordLength() < distance * 0.999) {
                // On the extra lap the short connectors were all met before.
                if (wrapped)
                    break;
                active = p;
                // The fixed end becomes the centre. It is copied, and only the other end of the
                // connector is moved later, so the circle stays put while several spans are
                // consumed.
                centre = forwards ? span->GetStart() : span->GetEnd();
                ++count;
            }
            p = step(p);
            continue;
        }
        if (active == NoPosition()) {
            p = step(p);
            continue;
        }
        // A connector of the opposite kind belongs to the next corner, so the current circle must
        // not reach past it.
        if (type == ending) {
            active = NoPosition();
            if (wrapped)
                break;
            p = step(p);
            continue;
        }
        std::unique_ptr<kdSpan> piece;
        // There are three outcomes: false when the circle does not apply to this span, true with a
        // piece when the span is cut, and true without a piece when the span is used up.
        const bool reached = forwards ? ClipSpanToCircleExit(*span, centre, distance, piece)
                                      : ClipSpanToCircleEntry(*span, centre, distance, piece);
        if (!reached) {
            active = NoPosition();
            if (wrapped)
                break;
            p = step(p);
            continue;
        }
        // With distance 5, an out connector from (0, 0) to (3, 0) followed by a line to (10, 0) is
        // stretched to (5, 0), and the line then runs from there. The connector's end is read from
        // the piece before the list takes the piece over.
        if (piece) {
            if (forwards)
                At(active)->SetEnd(piece->GetStart());
            else
                At(active)->SetStart(piece->GetEnd());
            ReplaceSpanAt(p, std::move(piece));
            active = NoPosition();
            if (wrapped)
                break;
            p = step(p);
            continue;
        }
        // The whole span is inside the circle. The connector takes over its far end and stays
        // active, so the next span is clipped against the same circle.
        if (forwards)
            At(active)->SetEnd(span->GetEnd());
        else
            At(active)->SetStart(span->GetStart());
        // The next position has to be fetched before the removal makes p unusable.
        Position following = step(p);
        RemoveSpanAt(p);
        p = following;
    }
    InvalidateCaches();
    return count;
}

bool kdContour::ClipSpanToCircleExit(const kdSpan& span, const gePoint3& centre, double distance,
                                     std::unique_ptr<kdSpan>& piece) const
{
    return ClipSpanToCircle(span, centre, distance, true, piece);
}

bool kdContour::ClipSpanToCircleEntry(const kdSpan& span, const gePoint3& centre, double distance,
                                      std::unique_ptr<kdSpan>& piece) const
{
    return ClipSpanToCircle(span, centre, distance, false, piece);
}

// Exit: the span starts inside the circle and the part beyond it is kept. Entry: the span ends
// inside and the part before it is kept.
bool kdContour::ClipSpanToCircle(const kdSpan& span, const gePoint3& centre, double distance, bool exit,
                                 std::unique_ptr<kdSpan>& piece) const
{
    piece.reset();
    const gePoint2 c = XY(centre);
    const gePoint3& inside = exit ? span.GetStart() : span.GetEnd();
    const gePoint3& outside = exit ? span.GetEnd() : span.GetStart();
    // Distances are measured in plan. If the near end is already outside the circle there is
    // nothing to trim.
    if ((XY(inside) - c).lengthSquared() > distance * distance)
        return false;
    // True with an empty piece tells the caller to drop the span. Only its ends are compared with
    // the circle.
    if (gePoint2::isNear(XY(outside), c, distance))
        return true;

    gePoint3 first, second;
    int count = 0;
    const auto* arc = span.IsArc() ? dynamic_cast<const kdArcSpan*>(&span) : nullptr;
    if (span.IsStraight()) {
        // Both the line and the centre are flattened to height 0, which turns the sphere into a
        // circle in plan.
        count = IntersectLineSphere(gePoint3(XY(span.GetStart()), 0.0), gePoint3(XY(span.GetEnd()), 0.0),
                                    gePoint3(c, 0.0), distance, first, second);
    } else if (arc) {
        count = IntersectCircleWithArc(*arc, c, distance, first, second);
    }
    if (count == 0)
        return false;
    gePoint3 crossing = first;
    // A line through the circle can meet it twice. The crossing nearer the outer end is the one
    // where the kept part begins: for a circle of radius 5 about the origin and an outer end at
    // (10, 0), that is (5, 0), not (-5, 0).
    if (count > 1 && (XY(second) - XY(outside)).lengthSquared() < (XY(first) - XY(outside)).lengthSquared())
        crossing = second;
    // A crossing practically at the outer end would leave a sliver, so the span counts as used up.
    if (gePoint2::isNear(XY(crossing), XY(outside), 0.01 * GetTolerance()))
        return true;

    if (span.IsStraight()) {
        // The crossing was computed at height 0, so its height is interpolated along the line:
        // from z 0 to 10 with t = 0.25 it becomes 2.5.
        const double t = gePoint2::segmentParam(XY(crossing), XY(span.GetStart()), XY(span.GetEnd()));
        crossing.z = span.GetStart().z + t * (span.GetEnd().z - span.GetStart().z);
        piece = exit ? std::make_unique<kdLineSpan>(crossing, span.GetEnd(), span.GetTypeCode())
                     : std::make_unique<kdLineSpan>(span.GetStart(), crossing, span.GetTypeCode());
    } else {
        // Only an arc span crosses the circle when it is not straight.
        gePoint3 arcCentre;
        arc->GetCentre(arcCentre);
        // The new end of an arc takes the height of the span's start; heights are not interpolated
        // along arcs.
        crossing.z = span.GetStart().z;
        piece = exit ? std::make_unique<kdArcSpan>(crossing, span.GetEnd(), XY(arcCentre), arc->IsAntiClockwise(),
                                                   span.GetTypeCode())
                     : std::make_unique<kdArcSpan>(span.GetStart(), crossing, XY(arcCentre), arc->IsAntiClockwise(),
                                                   span.GetTypeCode());
    }
    return true;
}

std::unique_ptr<kdArcSpan> kdContour::CreateCornerArc(const kdSpan& t, const kdSpan& u) const
{
    const gePoint3& p = t.GetStart();
    const gePoint3& q = u.GetEnd();
    // Without a chord there is no direction for the normal below, so no arc is made and the caller
    // must handle null.
    if (gePoint2::isNear(XY(p), XY(q), GetTolerance()))
        return nullptr;
    // The two connectors may differ in length, so their mean serves as the radius about the
    // corner.
    const double s = (t.GetChordLength() + u.GetChordLength()) / 2.0;
    const gePoint2 corner = XY(t.GetEnd());
    const gePoint2 mid = (XY(p) + XY(q)) * 0.5;
    gePoint2 n;
    (XY(q) - XY(p)).perpendicular(n);
    n.normalize();
    const double off = (corner - mid).length();
    // This is the rise from the chord's middle to a circle of radius s about the corner. Two
    // connectors of length 5 at a right angle give s = 5, off about 3.54 and f about 1.46.
    const double f = off < 1e-7 ? s : s - off;
    return std::make_unique<kdArcSpan>(p, q, mid - f * n);
}

kdContour::Position kdContour::ReplaceConnectorPairByArc(kdSpan* t, kdSpan* u)
{
    Position tp = FindSpanPosition(t);
    Position up = FindSpanPosition(u);
    if (tp == NoPosition() || up == NoPosition())
        return NoPosition();
    if (std::unique_ptr<kdArcSpan> arc = CreateCornerArc(*t, *u)) {
        // The mark is added to the arc's own type bits, so rebalancing, cutting and splitting can
        // tell it from arcs that were in the contour before.
        arc->SetTypeCode(arc->GetTypeCode() | CornerArcMark);
        RemoveSpanAt(tp);
        ReplaceSpanAt(up, std::move(arc));
        return up;
    }
    // No arc was made because the pair's ends coincide in plan, though their heights may differ.
    // The next span is joined to the pair's end; if the pair is the whole contour, there is no
    // position to return.
    Position next = Next(*this, up, IsClosed());
    if (next != NoPosition() && At(next) != t)
        At(next)->SetStart(u->GetEnd());
    else
        next = NoPosition();
    RemoveSpanAt(tp);
    RemoveSpanAt(up);
    return next;
}

void kdContour::RebalanceCornerArcs()
{
    if (!IsClosed())
        return;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        const bool last = std::next(p) == NoPosition();
        Position q = Next(*this, p, true);
        if (q == p || !IsMarkedArc(At(p)) || !IsMarkedArc(At(q))) {
            p = std::next(p);
            continue;
        }
        kdArcSpan* a = AsArc(At(p));
        kdArcSpan* b = AsArc(At(q));
        // The two arcs together lead back to their start, so both go and the span after them is
        // joined to that point.
        if (gePoint3::isNear(a->GetStart(), b->GetEnd(), GetTolerance())) {
            Position after = Next(*this, q, true);
            // Taken without wrapping, unlike after, so the walk still stops at the end of the
            // list.
            Position resume = std::next(q);
            if (after != p && after != q)
                At(after)->SetStart(a->GetStart());
            RemoveSpanAt(p);
            RemoveSpanAt(q);
            if (last)
                break;
            p = resume;
            continue;
        }
        gePoint3 ca, cb;
        const double ra = a->GetCentre(ca);
        const double rb = b->GetCentre(cb);
        gePoint2 x1, x2;
        if (IntersectCircles(ca.x, ca.y, ra, cb.x, cb.y, rb, x1, x2)) {
            const gePoint2 mid = (XY(a->GetStart()) + XY(b->GetEnd())) * 0.5;
            // Of the two crossings, the one closer to the middle between the outer ends becomes
            // the new common point of the arcs.
            const gePoint2 x = (x2 - mid).lengthSquared() < (x1 - mid).lengthSquared() ? x2 : x1;
            const gePoint3 meet(x, b->GetEnd().z);
            // Both arcs keep their circles and only change where they meet. They are built before
            // either replacement, because a and b belong to the spans being replaced. GetType
            // leaves the mark out, so the later steps pass them by.
            auto newA = std::make_unique<kdArcSpan>(a->GetStart(), meet, XY(ca), a->IsAntiClockwise(), a->GetType());
            auto newB = std::make_unique<kdArcSpan>(meet, b->GetEnd(), XY(cb), b->IsAntiClockwise(), b->GetType());
            ReplaceSpanAt(p, std::move(newA));
            ReplaceSpanAt(q, std::move(newB));
        }
        if (last)
            break;
        // B, still marked when the circles did not cross, pairs with the span after it.
        p = q;
    }
}

void kdContour::CutOverlappingCornerArcs()
{
    if (!IsClosed())
        return;
    Position p = HeadPosition();
    while (p != NoPosition()) {
        Position after = std::next(p);
        if (!IsMarkedArc(At(p))) {
            p = after;
            continue;
        }
        kdArcSpan* a = AsArc(At(p));
        gePoint3 ca;
        const double ra = a->GetCentre(ca);
        for (Position q = after; q != NoPosition(); ++q) {
            if (!IsMarkedArc(At(q)))
                continue;
            kdArcSpan* b = AsArc(At(q));
            gePoint3 cb;
            const double rb = b->GetCentre(cb);
            gePoint2 x, y;
            // Circles that only touch give the same point twice and have no overlap to cut.
            if (!IntersectCircles(ca.x, ca.y, ra, cb.x, cb.y, rb, x, y) || x == y)
                continue;
            const double z = a->GetEnd().z;
            // Both arcs are cut at the same two points, taken at the height of a's end. The
            // replacement pieces are inserted behind the originals, which are removed only
            // afterwards.
            const bool cutA = CutArcWithChord(*a, p, XY(ca), gePoint3(x, z), gePoint3(y, z));
            const bool cutB = CutArcWithChord(*b, q, XY(cb), gePoint3(x, z), gePoint3(y, z));
            if (cutB) {
                // The outer walk would continue at the span about to be removed, so it is first
                // moved on to the pieces behind it.
                if (after == q)
                    after = std::next(q);
                RemoveSpanAt(q);
            }
            if (cutA)
                RemoveSpanAt(p);
            // An arc is handled with the first later arc whose circle crosses its own, cut or not;
            // a may be gone by now.
            break;
        }
        p = after;
    }
}

// Inserts up to three spans after the position: the arc up to x, a straight chord from x to y, and
// the arc from y on. The original stays in the list, and when the answer is true the caller has to
// remove it.
bool kdContour::CutArcWithChord(const kdArcSpan& arc, Position position, const gePoint2& centre, gePoint3 x, gePoint3 y)
{
    const double tol = GetTolerance();
    if (gePoint3::isNear(x, y, tol) || !arc.IsWithinSweep(XY(x), centre) || !arc.IsWithinSweep(XY(y), centre))
        return false;
    const gePoint2 start = XY(arc.GetStart());
    // Puts the points in the order of travel by their distance from the arc's start, so the pieces
    // follow one another.
    if ((XY(y) - start).lengthSquared() < (XY(x) - start).lengthSquared())
        swap(x, y);
    const bool antiClockwise = arc.IsAntiClockwise();
    const int type = arc.GetType();
    Position at = position;
    gePoint3 from = arc.GetStart();
    if (!gePoint3::isNear(arc.GetStart(), x, tol)) {
        InsertSpanAfter(at, std::make_unique<kdArcSpan>(arc.GetStart(), x, centre, antiClockwise, type));
        ++at;
        from = x;
    }
    // When y practically is the arc's end, the chord goes to the exact end and no tiny closing arc
    // is made.
    const bool toEnd = gePoint3::isNear(y, arc.GetEnd(), tol);
    InsertSpanAfter(at, std::make_unique<kdLineSpan>(from, toEnd ? arc.GetEnd() : y, kdSpan::TypeLine));
    ++at;
    if (!toEnd)
        InsertSpanAfter(at, std::make_unique<kdArcSpan>(y, arc.GetEnd(), centre, antiClockwise, type));
    return true;
}

void kdContour::SplitCornerArcs()
{
    for (Position p = HeadPosition(); p != NoPosition(); ++p) {
        if (!IsMarkedArc(At(p)))
            continue;
        const kdArcSpan* arc = AsArc(At(p));
        gePoint3 centre;
        arc->GetCentre(centre);
        const gePoint3 mid = arc->GetMidArcPoint();
        const bool antiClockwise = arc->IsAntiClockwise();
        const int type = arc->GetType();
        // The first half goes in front and the second takes over the current position, so the loop
        // steps past both. Everything needed from the arc is read before it is replaced.
        InsertSpanBefore(p, std::make_unique<kdArcSpan>(arc->GetStart(), mid, XY(centre), antiClockwise, type));
        ReplaceSpanAt(p, std::make_unique<kdArcSpan>(mid, arc->GetEnd(), XY(centre), antiClockwise, type));
    }
}

// --- Flat spans ------------------------------------------------------------------------------

bool kdContour::RemoveFlatLoops()
{
    if (IsEmpty() || !IsClosed())
        return false;
    // The start is moved before any run is collected. If the first span is flat even then, the
    // whole contour is dropped.
    SetStartLowestZ();
    if (IsFlat(FirstSpan())) {
        RemoveAllSpans();
        return true;
    }
    Position p = HeadPosition();
    while (p != NoPosition()) {
        if (!IsFlat(At(p))) {
            ++p;
            continue;
        }
        Position last = p;
        while (std::next(last) != NoPosition() && IsFlat(At(std::next(last))))
            ++last;
        // A run at the tail is followed by the first span, which is not flat.
        Position after = std::next(last);
        // Only a run that returns to its own start is a loop and can go without leaving a gap.
        // With tolerance 0.01 the ends must lie within 0.001; other flat runs stay.
        if (gePoint3::isNear(At(p)->GetStart(), At(last)->GetEnd(), 0.1 * GetTolerance()))
            DeleteSpans(At(p), At(last));
        p = after;
    }
    InvalidateCaches();
    return true;
}

bool kdContour::LiftFlatSpans(double height)
{
    if (IsEmpty() || height <= 0.0)
        return false;
    const bool closed = IsClosed();
    if (closed) {
        // Only a closed contour can have its start moved; an open one keeps its ends. A contour
        // cleared here still answers true.
        SetStartLowestZ();
        if (IsFlat(FirstSpan())) {
            RemoveAllSpans();
            return true;
        }
    }
    // True while the walk is inside a raised run. For height 5, a run from (0, 0, 0) to (10, 0, 0)
    // gains a riser to (0, 0, 5) before it and a drop from (10, 0, 5) after it. An open contour
    // that ends in such a run stays up.
    bool lifted = false;
    gePoint3 liftedEnd;
    for (Position p = HeadPosition(); p != NoPosition(); ++p) {
        kdSpan* span = At(p);
        if (IsFlat(span)) {
            if (!lifted) {
                const gePoint3 start = span->GetStart();
                // The riser goes in front of p, so the loop does not meet it, and it needs the
                // start from before the span is raised.
                InsertSpanBefore(p, std::make_unique<kdLineSpan>(start, WithZ(start, height), kdSpan::TypeLine));
                lifted = true;
            }
            span->SetStart(WithZ(span->GetStart(), height));
            span->SetEnd(WithZ(span->GetEnd(), height));
            liftedEnd = span->GetEnd();
        } else if (lifted) {
            InsertSpanBefore(p, std::make_unique<kdLineSpan>(liftedEnd, span->GetStart(), kdSpan::TypeLine));
            lifted = false;
        }
    }
    // A closed contour that ends lifted drops back to its start, so it stays closed.
    if (lifted && closed)
        InsertSpanAfter(TailPosition(),
                        std::make_unique<kdLineSpan>(liftedEnd, FirstSpan()->GetStart(), kdSpan::TypeLine));
    return true;
}
