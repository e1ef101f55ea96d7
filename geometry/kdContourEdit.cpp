// Structural edits of a contour: the span list, start and direction, splitting, merging,
// converting span kinds, transforms, heights, runs and holes.

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

namespace {

gePoint2 XY(const gePoint3& p) { return gePoint2(p.x, p.y); }

gePoint3 Midpoint(const gePoint3& a, const gePoint3& b) { return (a + b) * 0.5; }

// Both the flag and the cast must agree, so a null result simply means "not an arc" and callers
// branch on it without looking at the type again.
const kdArcSpan* AsArc(const kdSpan* span) { return span->IsArc() ? dynamic_cast<const kdArcSpan*>(span) : nullptr; }

// As with arcs, null means another kind of span, which lets MergeSpans pick its case by testing
// pointers.
const kdBezierSpan* AsBezier(const kdSpan* span)
{
    return span->GetType() == kdSpan::TypeBezier ? dynamic_cast<const kdBezierSpan*>(span) : nullptr;
}

// A Bezier from start to end with both control points on the chord, at the given fractions.
std::unique_ptr<kdBezierSpan> ChordBezier(const kdSpan& span, double f1, double f2)
{
    // The control points are worked out in XY only; heights stay with the two end points. From
    // (0,0) to (10,0) with fractions 0.3 and 0.6 they land on (3,0) and (6,0).
    const gePoint2 s = XY(span.GetStart());
    const gePoint2 d = XY(span.GetEnd()) - s;
    return std::make_unique<kdBezierSpan>(span.GetStart(), span.GetEnd(), s + d * f1, s + d * f2);
}

} // namespace

std::unique_ptr<kdBezierSpan> ArcToBezier(const kdArcSpan& arc)
{
    const gePoint3& start = arc.GetStart();
    const gePoint3& end = arc.GetEnd();
    // On a nearly straight arc the start tangent and the negated end tangent cancel, so the
    // divisor below would be close to zero. The chord form avoids that division.
    if (std::fabs(arc.GetBulge()) < 1e-6)
        return ChordBezier(arc, 0.3, 0.6);
    const gePoint2 s = XY(start), e = XY(end);
    const gePoint2 m = arc.GetPointAt(0.5);
    const gePoint2 t0 = arc.GetStartTangent(false);
    // Negated so that it points from the end back into the curve, which is the side the second
    // handle lies on.
    const gePoint2 t1 = -arc.GetEndTangent(false);
    // The handle length that puts the curve's midpoint on the arc's, solved in the coordinate
    // along which the chord is shorter (where the tangents are not both small).
    const gePoint2 chord = e - s;
    // A cubic's midpoint is (s + 3*c1 + 3*c2 + e) / 8. With c1 = s + t0*f and c2 = e + t1*f,
    // setting it equal to m gives f = (8m - 4s - 4e) / (3*t0 + 3*t1). For the quarter circle from
    // (1,0) to (0,1) with tangents of length 1, the y line is used: (5.657 - 4) / 3, about 0.552.
    const double factor = std::fabs(chord.y) > std::fabs(chord.x)
                              ? (8.0 * m.x - 4.0 * s.x - 4.0 * e.x) / (3.0 * t0.x + 3.0 * t1.x)
                              : (8.0 * m.y - 4.0 * s.y - 4.0 * e.y) / (3.0 * t0.y + 3.0 * t1.y);
    return std::make_unique<kdBezierSpan>(start, end, s + t0 * factor, e + t1 * factor);
}

// --- Removing, inserting, replacing -------------------------------------------------------------

void kdContour::RemoveAllSpans()
{
    DeleteAll();
    m_mark = 0;
    InvalidateCaches();
}

bool kdContour::DeleteFirstSpan()
{
    // The local pointer owns the detached span and deletes it on return; the result is false only
    // when there was no span to remove.
    std::unique_ptr<kdSpan> span = RemoveFirstSpan();
    return span != nullptr;
}

bool kdContour::DeleteLastSpan()
{
    std::unique_ptr<kdSpan> span = RemoveLastSpan();
    return span != nullptr;
}

// The span passes to the caller, who deletes it by dropping the pointer. An empty contour gives
// null.
std::unique_ptr<kdSpan> kdContour::RemoveFirstSpan()
{
    return m_spans.empty() ? nullptr : RemoveSpanAt(m_spans.begin());
}

std::unique_ptr<kdSpan> kdContour::RemoveLastSpan()
{
    // The emptiness test has to come first, because stepping back from the end of an empty list is
    // undefined.
    return m_spans.empty() ? nullptr : RemoveSpanAt(std::prev(m_spans.end()));
}

std::unique_ptr<kdSpan> kdContour::RemoveSpanAt(Position position)
{
    if (position == m_spans.end())
        return nullptr;
    // The list holds raw pointers, so erasing frees the node but not the span. The pointer is
    // taken out first because erase invalidates the position.
    std::unique_ptr<kdSpan> span(*position);
    m_spans.erase(position);
    InvalidateCaches();
    return span;
}

void kdContour::DeleteSpans(const kdSpan* first, const kdSpan* last)
{
    // Deletes from first through last, both included, walking forward without wrapping. In A B C
    // D, the pair B, C leaves A D; if last is not met on the way, everything from first to the end
    // of the list goes.
    Position it = FindSpanPosition(first);
    if (it == m_spans.end())
        return;
    while (it != m_spans.end()) {
        // Compared before the delete, while the pointer in the node still refers to a live span.
        const bool wasLast = *it == last;
        delete *it;
        it = m_spans.erase(it);
        if (wasLast)
            break;
    }
    InvalidateCaches();
}

// Ownership moves to the contour only when the result is true; after false the list is unchanged
// and the span is still the caller's. The end position is refused, so this cannot put the first
// span into an empty contour.
bool kdContour::LinkAt(Position position, bool after, kdSpan* span)
{
    if (position == m_spans.end() || !span)
        return false;
    try {
        m_spans.insert(after ? std::next(position) : position, span);
    } catch (const std::bad_alloc&) {
        return false;
    }
    InvalidateCaches();
    return true;
}

// Reuses the existing node, so nothing is allocated and the position stays valid. The old span is
// returned undeleted and belongs to the caller from then on; null means nothing was exchanged.
kdSpan* kdContour::SwapNode(Position position, kdSpan* span)
{
    if (position == m_spans.end() || !span)
        return nullptr;
    kdSpan* old = *position;
    *Mutable(position) = span;
    InvalidateCaches();
    return old;
}

// --- Start and direction ------------------------------------------------------------------------

bool kdContour::RotateTo(Position position)
{
    if (position == m_spans.end())
        return false;
    if (position != m_spans.begin()) {
        // Moves the spans before the position to the back: A B C D with the position at C becomes
        // C D A B. Splicing relinks nodes without allocating, so span pointers and list positions
        // held elsewhere stay valid.
        m_spans.splice(m_spans.end(), m_spans, m_spans.begin(), position);
        // The polygon starts elsewhere, and its sums run in another order.
        DropPolygon();
    }
    return true;
}

bool kdContour::SetStartSpan(const kdSpan* span)
{
    // Only a closed contour may be rotated. On an open one the two free ends would meet in the
    // middle of the list and break the chain.
    if (!span || !IsClosed())
        return false;
    return RotateTo(FindSpanPosition(span));
}

bool kdContour::SetStartNearest(const gePoint2& point)
{
    if (!IsClosed())
        return false;
    // Distances are squared, so this limit means 1e8 units. If no start lies closer, nearest stays
    // at the end position and RotateTo answers false.
    double best = 1e16;
    Position nearest = m_spans.end();
    for (Position it = m_spans.begin(); it != m_spans.end(); ++it) {
        const double d = (XY((*it)->GetStart()) - point).lengthSquared();
        // The strict comparison keeps the earlier span when two starts are equally near.
        if (d < best) {
            best = d;
            nearest = it;
        }
    }
    return RotateTo(nearest);
}

bool kdContour::SetStartNearestContour(const kdContour& other)
{
    // Every start here is compared with every start of the other contour, so the work grows with
    // the product of the two span counts. Only the other contour's point is kept; SetStartNearest
    // then finds the matching start here and also does the check for a closed contour.
    double best = 99999999999.999;
    gePoint2 nearest;
    for (const kdSpan* mine : m_spans) {
        const gePoint2 p = XY(mine->GetStart());
        for (const kdSpan* theirs : other.m_spans) {
            const gePoint2 q = XY(theirs->GetStart());
            const double d = (q - p).lengthSquared();
            if (d < best) {
                best = d;
                nearest = q;
            }
        }
    }
    // Still unset when either contour has no spans or no pair came under the limit above.
    if (nearest.isUnset())
        return false;
    return SetStartNearest(nearest);
}

bool kdContour::SetStartLowestZ()
{
    if (m_spans.empty() || !IsClosed())
        return false;
    // Because only a strictly lower start replaces the candidate, a flat contour keeps its present
    // start, and RotateTo then leaves the polygon alone.
    Position lowest = m_spans.begin();
    for (Position it = m_spans.begin(); it != m_spans.end(); ++it)
        if ((*it)->GetStart().z < (*lowest)->GetStart().z)
            lowest = it;
    return RotateTo(lowest);
}

bool kdContour::StartAtLongestSpan()
{
    if (!IsClosed() || IsPoint())
        return false;
    Position longest = m_spans.end();
    double best = 0.0;
    for (Position it = m_spans.begin(); it != m_spans.end(); ++it) {
        const double length = (*it)->GetLength(m_tolerance);
        // The first span is taken whatever its length, even zero; after that only a longer one
        // wins, so ties keep the earlier span.
        if (longest == m_spans.end() || length > best) {
            best = length;
            longest = it;
        }
    }
    // True here means that the start really moved, unlike SetStartLowestZ, which also returns true
    // when the start was already right. An empty list ends here too, since its begin and end are
    // equal.
    if (longest == m_spans.begin())
        return false;
    return RotateTo(longest);
}

bool kdContour::Reverse()
{
    if (m_spans.empty())
        return true;
    for (kdSpan* span : m_spans)
        if (!span->Reverse()) {
            DropPolygon(); // the spans before it are reversed
            return false;
        }
    // Both steps are needed for the ends to meet again. A to B, B to C first becomes B to A, C to
    // B; reversing the list then gives C to B, B to A.
    m_spans.reverse();
    // The shape is the same: only the sense of the area changes.
    m_area = -m_area;
    DropPolygon();
    return true;
}

// --- Splitting and pieces -----------------------------------------------------------------------

bool kdContour::SplitSpan(kdSpan* span, double t, bool restart, kdSpan** firstPiece, kdSpan** secondPiece)
{
    // Cleared before anything else, so the caller finds null pieces after every return that made
    // no cut, including the true one that only moves the start.
    if (firstPiece)
        *firstPiece = nullptr;
    if (secondPiece)
        *secondPiece = nullptr;
    const bool closed = IsClosed();
    // At or beyond an end there is nothing to cut, but a restart is still meaningful: t <= 0
    // starts the contour at this span, t >= 1 at the one after it, going round to the first span
    // if this is the last.
    if (t <= 0.0 || t >= 1.0) {
        if (!restart || !closed)
            return false;
        Position position = FindSpanPosition(span);
        if (position != m_spans.end()) {
            if (t >= 1.0 && ++position == m_spans.end())
                position = m_spans.begin();
            RotateTo(position);
        }
        return true;
    }
    Position position = FindSpanPosition(span);
    if (position == m_spans.end())
        return false;
    std::unique_ptr<kdSpan> first, second;
    // Split builds two new spans and the original stays in the list, so a failure up to the
    // insertion below leaves the contour as it was.
    if (!span->Split(t, first, second) || !first || !second)
        return false;
    try {
        // The only step here that needs a new list node. It runs while the smart pointers still
        // own both pieces, so they are freed if it throws.
        m_spans.insert(std::next(position), second.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // From here on the list owns the pieces. The first one takes over the node of the original
    // span, which is deleted just below, so the caller's pointer to it must not be used again.
    kdSpan* a = first.release();
    kdSpan* b = second.release();
    *Mutable(position) = a;
    delete span;
    if (firstPiece)
        *firstPiece = a;
    if (secondPiece)
        *secondPiece = b;
    // The pieces' polygons differ from the whole span's, and the split point is a new snap point.
    InvalidateCaches();
    // The second piece becomes the first span and the first piece the last: P Q R with Q cut into
    // a and b becomes P a b R, then b R P a.
    if (restart && closed)
        return SetStartSpan(b);
    return true;
}

bool kdContour::SplitSpanAt(int index, double t)
{
    kdSpan* span = GetSpan(index);
    if (!span)
        return false;
    // The split's own result is not passed on; the return value only tells whether the index has a
    // span.
    SplitSpan(span, t, true);
    return true;
}

bool kdContour::SplitLineAt(Position position, double t)
{
    // Written as a negated range test so that a NaN parameter is refused as well.
    if (position == m_spans.end() || !(*position)->IsStraight() || !(t > 0.0 && t < 1.0))
        return false;
    kdSpan* span = *position;
    const gePoint3 start = span->GetStart();
    const gePoint3 end = span->GetEnd();
    // The height is interpolated along with x and y: from (0,0,0) to (10,0,4) at t = 0.25 the
    // point is (2.5,0,1).
    const gePoint3 at = start + (end - start) * t;
    auto rest = std::make_unique<kdLineSpan>(at, end, kdSpan::TypeLine);
    try {
        m_spans.insert(std::next(position), rest.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    rest.release();
    // Shortened only after the insertion succeeded, so a failure changes nothing. The original
    // span object survives as the first part, so pointers to it stay valid, unlike in SplitSpan.
    span->SetEnd(at);
    // The shape is unchanged, but the split point is a new snap point and a new polygon point.
    m_snapData.Invalidate();
    DropPolygon();
    return true;
}

std::unique_ptr<kdContour> kdContour::SplitOff(kdSpan* span, bool deleteSpan)
{
    // Everything from the span to the end of the list moves to a new contour with the same id,
    // tolerance and guid. A B C D split at C leaves A B here and gives C D, or only D when the
    // span itself is to be deleted.
    Position it = FindSpanPosition(span);
    if (it == m_spans.end())
        return nullptr;
    auto piece = std::make_unique<kdContour>(m_id, m_tolerance);
    while (it != m_spans.end()) {
        std::unique_ptr<kdSpan> leaving(*it);
        it = m_spans.erase(it);
        // The given span when asked, and any span that does not join, is deleted here.
        if (leaving.get() != span || !deleteSpan)
            piece->AppendSpan(std::move(leaving));
    }
    // Spans have left this contour even when none reached the piece.
    InvalidateCaches();
    // A null result does not prove that nothing changed: asking to delete the last span removes it
    // and leaves nothing for a piece.
    if (piece->IsEmpty())
        return nullptr;
    piece->m_guid = m_guid;
    return piece;
}

std::unique_ptr<kdContour> kdContour::CreateStartPiece(double length, double tolerance, bool wrap) const
{
    // Copies the first stretch of the given length and leaves this contour alone. On a square with
    // sides of 10, a length of 25 gives two sides and half of the third; 45 with wrap gives all
    // four sides and 5 more of the first. Without wrap, a length beyond the end gives the whole
    // contour.
    if (IsPoint() || length <= 0.0 || m_spans.empty())
        return nullptr;
    auto piece = std::make_unique<kdContour>(-1, m_tolerance);
    // Straight spans are cloned, while curved ones are turned into line pieces within the
    // tolerance, so the copy follows curves only approximately.
    auto copyWhole = [&piece, tolerance](const kdSpan* span) {
        return span->IsStraight() ? piece->AppendSpan(span->Clone()) : piece->AppendSpanPolygonized(span, tolerance);
    };
    const bool cycle = wrap && IsClosed();
    double accumulated = 0.0;
    double lapStart = 0.0;
    auto it = m_spans.begin();
    while (true) {
        if (it == m_spans.end()) {
            // A lap that adds no length would never reach the wanted one.
            if (!cycle || accumulated <= lapStart)
                break;
            lapStart = accumulated;
            it = m_spans.begin();
        }
        const kdSpan* span = *it++;
        const double spanLength = span->GetLength(tolerance);
        // A span that fits exactly is copied whole; the next one then finds a remainder of zero
        // and ends the piece there.
        if (accumulated + spanLength <= length) {
            if (!copyWhole(span))
                return nullptr;
            accumulated += spanLength;
            continue;
        }
        const double remainder = length - accumulated;
        // Stops rather than adding a sliver. It also keeps the division below sound, since the
        // span is longer than a remainder of at least 0.001.
        if (remainder < 0.001)
            return piece;
        std::unique_ptr<kdSpan> first, second;
        if (!span->Split(remainder / spanLength, first, second) || !first)
            return nullptr;
        const bool added = first->IsStraight() ? piece->AppendSpan(std::move(first))
                                               : piece->AppendSpanPolygonized(first.get(), tolerance);
        if (!added)
            return nullptr;
        return piece;
    }
    if (piece->IsEmpty())
        return nullptr;
    return piece;
}

// --- Merging and converting ---------------------------------------------------------------------

bool kdContour::MergeSpans(kdSpan* a, kdSpan* b)
{
    if (!a || !b || a == b)
        return false;
    const bool closed = IsClosed();
    Position pa = FindSpanPosition(a);
    if (pa == m_spans.end())
        return false;
    // b must directly follow a, where the last span of a closed contour is followed by the first.
    // The order of the arguments therefore matters.
    Position pb = std::next(pa);
    if (pb == m_spans.end() && closed)
        pb = m_spans.begin();
    if (pb == m_spans.end() || *pb != b)
        return false;

    if (gePoint3::isNear(a->GetStart(), b->GetEnd(), m_tolerance)) {
        // The two spans go out and come back: drop the loop.
        InvalidateCaches();
        // Dropping both spans of a two-span contour would leave it empty, so that is refused.
        if (m_spans.size() == 2)
            return false;
        // The neighbours are looked up while a and b are still linked. Erasing from a list
        // invalidates only the erased positions, so these two can be used afterwards.
        Position before = pa == m_spans.begin() ? (closed ? std::prev(m_spans.end()) : m_spans.end()) : std::prev(pa);
        Position after = std::next(pb);
        if (after == m_spans.end() && closed)
            after = m_spans.begin();
        // Joining needs two different neighbours that are neither a nor b. In a closed contour of
        // three spans the one that remains is both neighbours at once, and pulling both its ends
        // to one point would collapse it.
        const bool rejoin = before != m_spans.end() && after != m_spans.end() && before != after && before != pa &&
                            before != pb && after != pa && after != pb;
        delete a;
        delete b;
        m_spans.erase(pa);
        m_spans.erase(pb);
        if (rejoin) {
            // The neighbours may be up to a tolerance apart, so both move half way: an end at x =
            // 10 and a start at x = 10.002 meet at 10.001.
            const gePoint3 mid = Midpoint((*before)->GetEnd(), (*after)->GetStart());
            (*before)->SetEnd(mid);
            (*after)->SetStart(mid);
        }
        return true;
    }

    const gePoint3& start = a->GetStart();
    const gePoint3& end = b->GetEnd();
    // These point into a and b themselves, so both spans must stay alive until the merged one has
    // been built; they are deleted only at the very end.
    const kdBezierSpan* bezierA = AsBezier(a);
    const kdBezierSpan* bezierB = AsBezier(b);
    const kdArcSpan* arcA = AsArc(a);
    const kdArcSpan* arcB = AsArc(b);
    auto plainLine = [&]() -> std::unique_ptr<kdSpan> {
        return std::make_unique<kdLineSpan>(start, end, kdSpan::TypeLine);
    };
    auto bezier = [&](const gePoint2& c1, const gePoint2& c2) -> std::unique_ptr<kdSpan> {
        return std::make_unique<kdBezierSpan>(start, end, c1, c2);
    };
    std::unique_ptr<kdSpan> merged;
    // The order of the cases matters, as later ones rely on earlier ones having failed. A Bezier
    // partner makes the result a Bezier that keeps the outer handles and drops the inner ones; an
    // arc takes part through its Bezier form.
    if (bezierA && bezierB) {
        merged = bezier(bezierA->GetControlPoint(0), bezierB->GetControlPoint(1));
    } else if (bezierA && arcB) {
        merged = bezier(bezierA->GetControlPoint(0), ArcToBezier(*arcB)->GetControlPoint(1));
    } else if (bezierA && b->IsStraight()) {
        // A straight partner has no handle, so one is made half its length along its direction.
        // For a line of length 10 with a unit tangent the control point lies 5 from the outer end.
        // If the line is too short to give a usable direction, the result is a plain line.
        const double half = b->GetChordLength() / 2.0;
        merged = half <= 0.00001 ? plainLine()
                                 : bezier(bezierA->GetControlPoint(0), XY(end) - b->GetEndTangent(true) * half);
    } else if (a->GetType() == kdSpan::TypeLine && bezierB) {
        const double half = a->GetChordLength() / 2.0;
        merged = half <= 0.00001 ? plainLine()
                                 : bezier(XY(start) + a->GetStartTangent(true) * half, bezierB->GetControlPoint(1));
    } else if (a->GetType() == kdSpan::TypeLine && arcB) {
        merged = std::make_unique<kdArcSpan>(start, end, arcB->GetBulge());
    } else if (arcA && bezierB) {
        merged = bezier(ArcToBezier(*arcA)->GetControlPoint(0), bezierB->GetControlPoint(1));
    } else if (arcA) {
        // Reached with an arc or any other non-Bezier span behind the arc; a's bulge is applied to
        // the new chord from a's start to b's end.
        merged = std::make_unique<kdArcSpan>(start, end, arcA->GetBulge());
    } else {
        merged = plainLine();
    }
    *Mutable(pa) = merged.release();
    // The merged span sits in a's node. When a was the last span and b the first, the contour
    // therefore starts at the span that followed b.
    m_spans.erase(pb);
    delete a;
    delete b;
    InvalidateCaches();
    return true;
}

kdSpan* kdContour::SwapIn(Position position, std::unique_ptr<kdSpan> replacement)
{
    // Read before the move, which empties the smart pointer. Some converters return this pointer
    // as a bool, so a completed swap reads as true.
    kdSpan* span = replacement.get();
    ReplaceSpanAt(position, std::move(replacement)); // the old span is handed back and deleted
    return span;
}

kdSpan* kdContour::ConvertSpanToBezier(kdSpan* span)
{
    Position position = FindSpanPosition(span);
    if (position == m_spans.end() || span->GetType() == kdSpan::TypeBezier)
        return nullptr;
    const kdArcSpan* arc = AsArc(span);
    // The new curve is complete before the swap deletes the old span. The caller's pointer is dead
    // after success and the returned one takes its place.
    return SwapIn(position, arc ? ArcToBezier(*arc) : ChordBezier(*span, 0.3, 0.7));
}

bool kdContour::ConvertSpanToLine(kdSpan* span)
{
    Position position = FindSpanPosition(span);
    // Tests the exact type rather than straightness, so a straight span of another type is still
    // turned into a plain line.
    if (position == m_spans.end() || span->GetType() == kdSpan::TypeLine)
        return false;
    return SwapIn(position, std::make_unique<kdLineSpan>(span->GetStart(), span->GetEnd(), kdSpan::TypeLine));
}

bool kdContour::ConvertSpanToArc(kdSpan* span)
{
    Position position = FindSpanPosition(span);
    if (position == m_spans.end() || span->IsArc())
        return false;
    // The third argument selects the constructor: a Bezier gives an arc through its point at
    // parameter 0.5, anything else an arc with a bulge of 1.0.
    return SwapIn(position, span->GetType() == kdSpan::TypeBezier
                                ? std::make_unique<kdArcSpan>(span->GetStart(), span->GetEnd(), span->GetPointAt(0.5))
                                : std::make_unique<kdArcSpan>(span->GetStart(), span->GetEnd(), 1.0));
}

bool kdContour::ConvertArcsToBeziers()
{
    for (auto it = m_spans.begin(); it != m_spans.end(); ++it) {
        const kdArcSpan* arc = AsArc(*it);
        if (!arc)
            continue;
        kdSpan* curve = ArcToBezier(*arc).release();
        // The exchange stores the new curve before the old arc is deleted, so the list holds no
        // dangling pointer. The polygon is dropped on each pass so that, should a later allocation
        // throw, the arcs already replaced are not left with an outdated one.
        delete std::exchange(*it, curve);
        DropPolygon();
    }
    return true;
}

void kdContour::FlipArcDirections()
{
    // Negating the bulge moves an arc to the other side of its chord, which is what a mirroring
    // map needs in Transform2D. Doing it twice restores the original.
    for (kdSpan* span : m_spans)
        if (span->IsArc())
            if (auto* arc = dynamic_cast<kdArcSpan*>(span))
                arc->SetBulge(-arc->GetBulge());
    DropPolygon();
}

// --- Transforming and heights -------------------------------------------------------------------

bool kdContour::Transform2D(const geMatrix3& matrix)
{
    // A reference triangle tells whether the map keeps shapes and whether it mirrors.
    const gePoint2 a = matrix * gePoint2(0.0, 0.0);
    // Together with the origin and the next point this forms an equilateral triangle of side 100,
    // since 86.6025 is 50 times the square root of 3. A linear map that keeps the three sides
    // equal can only rotate, mirror and scale evenly.
    const gePoint2 b = matrix * gePoint2(100.0, 0.0);
    const gePoint2 c = matrix * gePoint2(50.0, 86.60254037844386);
    // The sides come from the linear part alone, so that a far translation adds no rounding, and
    // they are compared relative to their size: rounding alone passes an absolute limit once a
    // scale (25.4, inch to mm) grows the squares. 1e-12 leaves room for the rounding of matrices
    // composed step by step, and a circle of radius 1e4 that it lets pass stays round within 1e-8.
    const auto side = [&matrix](double x, double y) {
        return gePoint2(matrix[0].x * x + matrix[0].y * y, matrix[1].x * x + matrix[1].y * y).lengthSquared();
    };
    // Squared side lengths. Scaling by 2 makes all three 40000, but doubling x alone gives 40000
    // for ab and 17500 for the others, so the arcs have to go.
    const double ab = side(100.0, 0.0), bc = side(-50.0, 86.60254037844386), ca = side(-50.0, -86.60254037844386);
    const double limit = 1e-12 * std::max({ab, bc, ca});
    if (std::fabs(ab - bc) > limit || std::fabs(bc - ca) > limit || std::fabs(ca - ab) > limit) {
        // Uneven scaling turns a circle into an ellipse, which an arc cannot hold, while a Bezier
        // stays exact when its control points are mapped. The arcs must be converted before the
        // spans are transformed, and mirroring then needs no extra step.
        if (!ConvertArcsToBeziers())
            return false;
    } else {
        // Twice the signed area of the mapped triangle: 8660 for the identity, -8660 when x is
        // negated. A negative value means the map mirrors.
        const double area = (b.y + a.y) * (a.x - b.x) + (c.y + b.y) * (b.x - c.x) + (a.y + c.y) * (c.x - a.x);
        if (area < 0.0)
            FlipArcDirections();
    }
    for (kdSpan* span : m_spans)
        if (!span->Transform2D(matrix))
            return false;
    InvalidateCaches();
    return true;
}

bool kdContour::Transform3D(const geMatrix4& matrix)
{
    // Bulges and control points live in the XY plane and cannot follow a general map in space, so
    // such contours are refused before any span is touched.
    if (HasArcSpans() || HasBezierSpans())
        return false;
    for (kdSpan* span : m_spans)
        if (!span->Transform(matrix))
            return false;
    InvalidateCaches();
    return true;
}

void kdContour::SetZWith(double (*map)(double z, double value), double value)
{
    // Asked before any height changes, because the answer decides whether the seam is joined
    // afterwards.
    const bool closed = IsClosed();
    // Each start moves to the end before it.
    DropPolygon();
    gePoint3 previousEnd;
    bool first = true;
    for (kdSpan* span : m_spans) {
        const gePoint3& s = span->GetStart();
        const gePoint3& e = span->GetEnd();
        const gePoint3 end(e.x, e.y, map(e.z, value));
        // Taking over the previous end instead of mapping the start stops small gaps from growing.
        // With ends at z = 1 and 1.001, a factor of 100 would otherwise leave them 0.1 apart.
        span->SetStart(first ? gePoint3(s.x, s.y, map(s.z, value)) : previousEnd);
        span->SetEnd(end);
        previousEnd = end;
        first = false;
    }
    // The loop maps the first start and the last end separately, so the seam of a closed contour
    // is still to be joined.
    if (closed)
        JoinEnds(m_tolerance);
}

void kdContour::SetZ(double z)
{
    // The lambda captures nothing and so converts to a plain function pointer; the amount travels
    // as the separate value argument.
    SetZWith([](double, double v) { return v; }, z);
}

void kdContour::OffsetZ(double dz)
{
    SetZWith([](double z, double v) { return z + v; }, dz);
}

void kdContour::ScaleZ(double factor)
{
    SetZWith([](double z, double v) { return z * v; }, factor);
}

// --- Runs and holes -----------------------------------------------------------------------------

bool kdContour::ReplaceSpanRun(kdSpan* first, kdSpan* last, std::unique_ptr<kdContour>&& replacement)
{
    // The replacement is only a reference until it is moved below, so after each of these early
    // refusals the caller still owns it and the contour is unchanged.
    if (!first || !last || !replacement || replacement.get() == this || replacement->IsEmpty())
        return false;
    if (!gePoint3::isNear(first->GetStart(), replacement->StartPoint(), m_tolerance) ||
        !gePoint3::isNear(last->GetEnd(), replacement->EndPoint(), m_tolerance))
        return false;
    Position pFirst = FindSpanPosition(first);
    Position pLast = FindSpanPosition(last);
    if (pFirst == m_spans.end() || pLast == m_spans.end())
        return false;
    const bool closed = IsClosed();
    // The run must be reachable from first walking forward (wrapping only on a closed contour).
    for (Position it = pFirst; it != pLast;) {
        // A last span that lies before the first is accepted only on a closed contour: in A B C D,
        // the run from D to A is D A. The walk ends because last is known to be in the list.
        if (++it == m_spans.end()) {
            if (!closed)
                return false;
            it = m_spans.begin();
        }
    }
    Position after = std::next(pLast);
    if (after == m_spans.end() && closed)
        after = m_spans.begin();
    Position before =
        pFirst == m_spans.begin() ? (closed ? std::prev(m_spans.end()) : m_spans.end()) : std::prev(pFirst);

    // The span after the run belongs to the run itself, so the run covers the whole closed
    // contour, as from C round to B in A B C D. No neighbour is left to splice against, so the
    // contour is emptied and refilled.
    if (after == pFirst || after == pLast) {
        DeleteAll();
        InvalidateCaches();
        return Append(std::move(replacement));
    }
    // Accepted: the emptied replacement is deleted on return.
    const std::unique_ptr<kdContour> taken = std::move(replacement);
    for (Position it = pFirst;;) {
        // Compared before the erase, which invalidates the position of the last span. After the
        // tail of the list the loop carries on at the front, for a run that wraps.
        const bool wasLast = it == pLast;
        delete *it;
        it = m_spans.erase(it);
        if (wasLast)
            break;
        if (it == m_spans.end())
            it = m_spans.begin();
    }
    // Neither neighbour was erased, so their positions still hold. A run at the tail of an open
    // contour has only the one before it, and a run covering an open contour has none. Splicing
    // empties the taken contour, so its destructor finds no spans to delete.
    if (after != m_spans.end())
        m_spans.splice(after, taken->m_spans);
    else if (before != m_spans.end())
        m_spans.splice(std::next(before), taken->m_spans);
    else
        m_spans.splice(m_spans.end(), taken->m_spans);
    InvalidateCaches();
    return true;
}

bool kdContour::LinkHole(std::unique_ptr<kdContour>&& hole, double distance, bool searchAll)
{
    // The hole must be closed because the path enters and leaves it at the same point. It remains
    // the caller's until it is moved below.
    if (!hole || hole.get() == this || hole->IsEmpty() || !hole->IsClosed() || m_spans.empty())
        return false;
    double best = 99999999999.999;
    // Squared to match the squared distances: with a distance of 5, the first improving pair below
    // 25 ends the search, even if a nearer one might follow.
    const double nearEnough = distance * distance;
    Position nearestS = m_spans.end();
    const kdSpan* nearestH = nullptr;
    bool done = false;
    for (Position s = m_spans.begin(); s != m_spans.end() && !done; ++s) {
        const gePoint2 p = XY((*s)->GetStart());
        for (const kdSpan* h : hole->m_spans) {
            const double d = (XY(h->GetStart()) - p).lengthSquared();
            if (d < best) {
                best = d;
                nearestS = s;
                nearestH = h;
                if (d < nearEnough) {
                    done = true;
                    break;
                }
            }
        }
        // Without searchAll only the contour's first start is compared with the hole, which fixes
        // where the link begins.
        if (!searchAll)
            break;
    }
    if (!nearestH || !hole->SetStartSpan(nearestH))
        return false;
    const gePoint3 sStart = (*nearestS)->GetStart();
    const gePoint3 hStart = hole->StartPoint();
    auto out = std::make_unique<kdLineSpan>(sStart, hStart, kdSpan::TypeHoleLinkOut);
    auto back = std::make_unique<kdLineSpan>(hStart, sStart, kdSpan::TypeHoleLinkBack);
    // Both links get their list nodes before anything moves, so a failure changes nothing.
    SpanList links;
    try {
        links.push_back(out.get());
        links.push_back(back.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Released only after both list nodes exist. Until then the smart pointers own the links, and
    // the temporary list frees nodes but not spans.
    out.release();
    back.release();
    // Accepted: the emptied hole is deleted on return.
    const std::unique_ptr<kdContour> taken = std::move(hole);
    // Each splice inserts in front of nearestS, so the order of the three gives the path. Contour
    // A B C linked at B with hole h1 h2 becomes A, out, h1, h2, back, B, C. This first one moves a
    // single node and leaves the way back in the temporary list.
    m_spans.splice(nearestS, links, links.begin());
    m_spans.splice(nearestS, taken->m_spans);
    m_spans.splice(nearestS, links);
    InvalidateCaches();
    return true;
}
