/*
 * Finds where a clicked vector is cut and builds the contours that remain. SplitContourAtHit makes
 * up to two contours that start at the click, and each becomes a kcTrimPiece, which holds a
 * polygon of its contour and a cut that begins at the far end. FindTrimCuts offers each piece the
 * points, the other vectors and the clicked vector itself, and a cut only ever moves towards the
 * click. The cuts are found on the polygons, so Remainder and TrimClosedContour look them up again
 * on the real spans before cutting those. TrimClosedContour needs the same span and parameter that
 * the split was made with.
 */
#include "view2d/kcTrimGeometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"

namespace {

// A click this close to a span's end, as a parameter, counts as a click on the vertex, so that no
// sliver of a span is split off.
constexpr double kEndParameter = 0.00001;
// Serves as a length when SelfCut tests for a closed loop, and as a parameter on the first
// segment, where a meeting at the very start is not a crossing.
constexpr double kStartSlack = 1e-8;

// The parameter of a point on the segment a-b (the segment has a length: IntersectSegments
// answers nothing for one shorter than 1e-8).
double ParameterOn(const gePoint2& a, const gePoint2& b, const gePoint2& point)
{
    const gePoint2 v = b - a;
    const double lengthSquared = v.lengthSquared();
    // CutAtPoints may pass a segment without length; 0 is answered for it instead of dividing by
    // zero.
    if (!(lengthSquared > 0))
        return 0.0;
    // Projects the point onto the line and clamps the result to the segment: for a = (0, 0), b =
    // (10, 0) and the point (12, 3) this is 120 / 100 = 1.2, answered as 1.
    const double h = gePoint2::dot(point - a, v) / lengthSquared;
    return h < 0 ? 0.0 : h > 1 ? 1.0 : h;
}

// Coordinates beyond this overflow the intersection arithmetic: such a contour takes no part.
constexpr double kLargestCoordinate = 1e100;

bool IsSoundPoint(const gePoint2& p)
{
    // A NaN coordinate fails these comparisons too, so it counts as unsound.
    return std::fabs(p.x) < kLargestCoordinate && std::fabs(p.y) < kLargestCoordinate;
}

int Polygonise(const kdContour& contour, double tolerance, std::vector<gePoint2>& points)
{
    const int count = contour.GetPolyline(points, tolerance);
    points.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (const gePoint2& p : points)
        if (!IsSoundPoint(p)) {
            // One bad point empties the whole polygon, because leaving out just that point would
            // join its neighbours by a segment the contour does not have. Callers take fewer than
            // two points as nothing to cut.
            points.clear();
            return 0;
        }
    return static_cast<int>(points.size());
}

// The part of a span between two of its parameters; none when nothing of it is left.
std::unique_ptr<kdSpan> SpanPart(const kdSpan& span, double from, double to)
{
    if (!(to > from))
        return nullptr;
    std::unique_ptr<kdSpan> part = span.Clone();
    if (from > 0) {
        std::unique_ptr<kdSpan> first, second;
        if (!part->Split(from, first, second) || !second)
            return nullptr;
        part = std::move(second);
        // After the first split the parameter runs from 0 to 1 over what is left, so the end has
        // to be rescaled. For the part 0.25 to 0.75 it becomes 0.5 / 0.75, about 0.667.
        to = (to - from) / (1 - from);
    }
    if (to < 1) {
        std::unique_ptr<kdSpan> first, second;
        if (!part->Split(to, first, second) || !first)
            return nullptr;
        part = std::move(first);
    }
    return part;
}

bool Append(kdContour& contour, std::unique_ptr<kdSpan> span, double minLength)
{
    if (!span)
        return false;
    // A minimum of 0 turns the length test off. The callers here ignore the result, so a part that
    // is missing or too short is simply left out of the contour.
    if (minLength > 0 && span->GetLength(contour.GetTolerance()) < minLength)
        return false;
    return contour.AppendSpan(std::move(span));
}

bool IsKept(const kdContour& contour, double minLength)
{
    return !contour.IsEmpty() && !contour.IsPoint() && contour.GetPolylineLength() >= minLength;
}

} // namespace

kcTrimTolerances kcTrimTolerances::ForUnits(bool metric)
{
    // The values follow the order of the fields. In a metric job t is 0.01, which gives 0.015 for
    // a point, 0.1 for the remainder, 0.001 for a partial span and 0.1 for rejoining.
    const double t = 10 * GetJobBaseTolerance(metric);
    return {t, 1.5 * t, 10 * t, 0.1 * t, 10 * t};
}

// -- The cut finder

kcTrimPiece::kcTrimPiece(std::unique_ptr<kdContour> owned, double tol) : piece(std::move(owned)), tolerance(tol)
{
    if (piece)
        Polygonise(*piece, tolerance, points);
    // The cut starts at the end of the last segment, so every real crossing before it counts as
    // earlier: five points make four segments and cutSegment 3. IsCut still answers false, since
    // neither an object nor a point has made this cut.
    cutSegment = points.size() >= 2 ? static_cast<int>(points.size()) - 2 : 0;
    if (!points.empty())
        cutPoint = points.back();
    UpdateSearchBox();
}

kcTrimPiece::~kcTrimPiece() = default;

bool kcTrimPiece::IsEarlier(int segment, double parameter) const
{
    // Equal positions are not earlier, so the first cut found at a place stays. With the cut at
    // segment 3, parameter 0.4, segment 2 at 0.9 is earlier and segment 3 at 0.4 is not.
    return segment < cutSegment || (segment == cutSegment && parameter < cutParameter);
}

void kcTrimPiece::SetCut(int segment, double parameter, const gePoint2& point)
{
    // Keeps segment, parameter, point and search box in step. The caller has to set cuttingObject
    // and cutAtPoint as well, otherwise IsCut would not know of the cut.
    cutSegment = segment;
    cutParameter = parameter;
    cutPoint = point;
    UpdateSearchBox();
}

void kcTrimPiece::UpdateSearchBox()
{
    // The box is rebuilt from nothing because extending can only enlarge it. With the cut on
    // segment 2 it takes points 0, 1 and 2 and the cut point, but not point 3, which lies beyond
    // the cut.
    searchBox.reset();
    if (points.empty())
        return;
    for (int i = 0; i <= cutSegment && i < static_cast<int>(points.size()); ++i)
        searchBox.extend(points[i]);
    searchBox.extend(cutPoint);
    searchBox.inflate(tolerance);
}

bool kcTrimPiece::CutAtPoints(const std::vector<gePoint2>& list, bool allowEnds)
{
    const int segments = GetSegmentCount();
    if (segments == 0)
        return false;
    const double b = 1.5 * tolerance;
    const gePoint2& start = points.front();
    const gePoint2& end = points.back();
    bool found = false;
    // One past the last segment, so the first candidate always replaces it.
    int bestSegment = segments;
    double bestParameter = 1.0;
    for (const gePoint2& point : list) {
        const bool atEnd = (point - start).length() < b || (point - end).length() < b;
        if (atEnd && !allowEnds)
            continue;
        for (int i = 0; i < segments; ++i) {
            const gePoint2& a = points[i];
            const gePoint2& c = points[i + 1];
            const double h = ParameterOn(a, c, point);
            const gePoint2 projected = a + (c - a) * h;
            if ((projected - point).length() >= b)
                continue;
            // The piece's own ends (a T-junction an earlier trim made at the click) must not cut
            // the piece where it begins or ends.
            if (atEnd && ((i == 0 && h < 0.25) || (i == segments - 1 && h > 0.75)))
                continue;
            // Set for any candidate, so the result can be true although the cut stays where it is
            // because an earlier one already stands.
            found = true;
            if (i < bestSegment || (i == bestSegment && h < bestParameter)) {
                bestSegment = i;
                bestParameter = h;
            }
        }
    }
    if (found && IsEarlier(bestSegment, bestParameter)) {
        const gePoint2& a = points[bestSegment];
        SetCut(bestSegment, bestParameter, a + (points[bestSegment + 1] - a) * bestParameter);
        // A cut comes either from an object or from a point, so setting one clears the other.
        cuttingObject = nullptr;
        cutAtPoint = true;
    }
    return found;
}

bool kcTrimPiece::CutByObject(const kdContour& other, const kcCadObject* object, bool narrow, kcTrimSearchStats* stats)
{
    if (points.size() < 2 || other.IsEmpty() || other.IsPoint())
        return false;
    // FindTrimCuts lets an object through when it is near either piece; this test decides for this
    // piece alone, with the box as the latest cut left it.
    if (narrow && !other.GetBounds().overlaps(searchBox, true, 0.0))
        return false;
    std::vector<gePoint2> theirs;
    if (stats)
        ++stats->polygonised;
    if (Polygonise(other, tolerance, theirs) < 2)
        return false;
    bool moved = false;
    for (size_t j = 0; j + 1 < theirs.size(); ++j) {
        const gePoint2& q1 = theirs[j];
        const gePoint2& q2 = theirs[j + 1];
        if ((q2 - q1).length() < tolerance)
            continue;
        bool crossed = false;
        // These segments lie wholly before the cut segment, so a crossing on them is earlier
        // without a comparison. The first one found is the earliest for this segment of the other
        // contour, and the loop has to stop there because SetCut has just lowered its bound.
        for (int i = 0; i < cutSegment; ++i) {
            const gePoint2 x = IntersectSegments(points[i], points[i + 1], q1, q2, false);
            if (x.isUnset())
                continue;
            SetCut(i, ParameterOn(points[i], points[i + 1], x), x);
            moved = crossed = true;
            break;
        }
        if (crossed)
            continue;
        // The cut segment up to the cut.
        const gePoint2& a = points[cutSegment];
        // Only the stretch up to the cut is tested, so a crossing beyond it is not found.
        const gePoint2 x = IntersectSegments(a, cutPoint, q1, q2, false);
        if (x.isUnset())
            continue;
        // The parameter is measured on the full segment to be comparable with cutParameter. On a
        // segment from (0, 0) to (10, 0) cut at x = 6, a crossing at x = 3 is 0.3, not the 0.5 it
        // would be on the shortened stretch.
        const double h = ParameterOn(a, points[cutSegment + 1], x);
        if (h < cutParameter) {
            SetCut(cutSegment, h, x);
            moved = true;
        }
    }
    if (moved) {
        cuttingObject = object;
        cutAtPoint = false;
    }
    return moved;
}

bool kcTrimPiece::SelfCut(const kcCadObject* self)
{
    const int segments = GetSegmentCount();
    const bool closed = segments > 0 && (points.front() - points.back()).length() <= kStartSlack;
    bool any = false;
    for (int g = 0; g < segments && g <= cutSegment; ++g) {
        bool produced = false;
        // Starts two segments on, because neighbours share a vertex and would meet there. The
        // search runs past the cut, as a later part of the piece may still cross an early one.
        for (int k = g + 2; k < segments; ++k) {
            const gePoint2 x = IntersectSegments(points[g], points[g + 1], points[k], points[k + 1], false);
            if (x.isUnset())
                continue;
            const double h = ParameterOn(points[g], points[g + 1], x);
            // The last segment of a closed loop ends where the first begins; that meeting is the
            // loop's own joint and must not cut it.
            if (closed && g == 0 && h < kStartSlack)
                continue;
            if (IsEarlier(g, h)) {
                SetCut(g, h, x);
                cuttingObject = self;
                cutAtPoint = false;
                produced = any = true;
            }
        }
        // Within one segment the comparison above has kept the smallest parameter, and later
        // segments can only cross further along.
        if (produced)
            break;
    }
    return any;
}

bool kcTrimPiece::MutualCut(kcTrimPiece& other, const kcCadObject* self)
{
    const int mine = GetSegmentCount();
    const int theirs = other.GetSegmentCount();
    bool any = false;
    for (int i = 0; i < mine; ++i) {
        bool produced = false;
        for (int j = 0; j < theirs; ++j) {
            const gePoint2 x = IntersectSegments(points[i], points[i + 1], other.points[j], other.points[j + 1], false);
            if (x.isUnset())
                continue;
            const double h = ParameterOn(points[i], points[i + 1], x);
            const double h2 = ParameterOn(other.points[j], other.points[j + 1], x);
            // Both pieces begin at the click, so a meeting at parameter 0 of a first segment is
            // their common start. Each crossing is offered to both pieces, with its own parameter
            // on each.
            if (!(i == 0 && h <= kStartSlack) && IsEarlier(i, h)) {
                SetCut(i, h, x);
                cuttingObject = self;
                cutAtPoint = false;
                produced = any = true;
            }
            if (!(j == 0 && h2 <= kStartSlack) && other.IsEarlier(j, h2)) {
                other.SetCut(j, h2, x);
                other.cuttingObject = self;
                other.cutAtPoint = false;
                any = true;
            }
        }
        if (produced)
            break;
    }
    return any;
}

std::unique_ptr<kdContour> kcTrimPiece::Remainder() const
{
    if (!piece)
        return nullptr;
    const double minLength = 10 * tolerance;
    if (!IsCut() || cutPoint.isUnset()) {
        std::unique_ptr<kdContour> whole = piece->Clone();
        return IsKept(*whole, minLength) ? std::move(whole) : nullptr;
    }
    int k = -1;
    double p = 0.0;
    // The cut point lies on the polygon, which may run slightly beside a curved span, so it is
    // searched for within 1.5 tolerances to get the span k and the parameter p on it. When it is
    // not found the piece is treated as uncut.
    if (piece->FindFirstPointWithin(cutPoint, 1.5 * tolerance, true, &k, &p).isUnset() || k < 0) {
        std::unique_ptr<kdContour> whole = piece->Clone();
        return IsKept(*whole, minLength) ? std::move(whole) : nullptr;
    }
    auto rest = std::make_unique<kdContour>(piece->GetTolerance());
    int index = 0;
    for (const kdSpan* span : piece->GetSpanList()) {
        if (index == k) {
            // At p = 0 or below the span is kept whole, in between only its part after p, and at 1
            // nothing of it, so that the remainder begins with the next span.
            if (p <= 0)
                Append(*rest, span->Clone(), 0.0);
            else if (p < 1)
                Append(*rest, SpanPart(*span, p, 1.0), 0.0);
        } else if (index > k)
            Append(*rest, span->Clone(), 0.0);
        ++index;
    }
    return IsKept(*rest, minLength) ? std::move(rest) : nullptr;
}

// -- Splitting at the click

bool SplitContourAtHit(const kdContour& contour, int spanIndex, double parameter, std::unique_ptr<kdContour>& backward,
                       std::unique_ptr<kdContour>& forward)
{
    backward.reset();
    forward.reset();
    const int count = contour.GetSpanCount();
    // The negated comparisons also turn away a NaN parameter.
    if (contour.IsEmpty() || contour.IsPoint() || spanIndex < 0 || spanIndex >= count || !(parameter >= 0) ||
        !(parameter <= 1))
        return false;
    if (contour.IsClosed()) {
        std::unique_ptr<kdContour> copy = contour.Clone();
        // The loop is reopened at the click, so both pieces go all the way round, one of them
        // reversed.
        if (!copy->SplitSpan(copy->GetSpan(spanIndex), parameter, true))
            return false;
        backward = copy->Clone();
        backward->Reverse();
        forward = std::move(copy);
        return true;
    }
    // With nothing before the click, backward stays null and the result is still true; callers
    // have to allow for a missing piece. The next case mirrors this at the far end.
    if (spanIndex == 0 && parameter < kEndParameter) {
        forward = contour.Clone();
        return true;
    }
    if (spanIndex == count - 1 && parameter > 1 - kEndParameter) {
        backward = contour.Clone();
        backward->Reverse();
        return true;
    }
    std::unique_ptr<kdContour> copy = contour.Clone();
    kdSpan* span = copy->GetSpan(spanIndex);
    // This is the span the forward run will begin with: the hit span itself for a click on its
    // start, the second half after a split, or the next span for a click on its end.
    kdSpan* start = span;
    if (parameter > kEndParameter && parameter < 1 - kEndParameter) {
        kdSpan* first = nullptr;
        if (!copy->SplitSpan(span, parameter, false, &first, &start) || !start)
            return false;
    } else if (parameter >= 1 - kEndParameter)
        start = copy->GetSpan(spanIndex + 1);
    // What stays in the copy is the run from the contour's start to the click, reversed below so
    // that it begins at the click. For a hit in the middle of span 2 of five, backward gets spans
    // 0 and 1 and half of 2, forward the other half, 3 and 4.
    forward = copy->SplitOff(start, false);
    if (!forward || copy->IsEmpty())
        return false;
    copy->Reverse();
    backward = std::move(copy);
    return true;
}

// -- The search over the drawing

void FindTrimCuts(kcCadLayerManager& layers, kcCadContour& clicked, kcTrimPiece* backward, kcTrimPiece* forward,
                  const std::vector<gePoint2>& newEnds, const std::vector<gePoint2>& openEnds, bool narrow,
                  kcTrimSearchStats* stats)
{
    kcTrimPiece* pieces[] = {backward, forward};
    for (kcTrimPiece* piece : pieces)
        if (piece) {
            // The points come first: they cost little, and a cut made here shrinks the search box
            // before the drawing is gone through.
            piece->CutAtPoints(newEnds, true);
            piece->CutAtPoints(openEnds, false);
        }
    // The pieces search independently, so one pass over the drawing serves both; the object's
    // cached box rules most vectors out before anything else is asked of them.
    for (kcCadLayer* layer : layers.GetLayers()) {
        if (!layer || !layer->IsVisible())
            continue;
        for (kcCadObject* object : layer->GetObjects()) {
            // The clicked vector is left to SelfCut and MutualCut, which know which meetings with
            // itself are not crossings.
            if (object == &clicked || !object->HasStateFlag(kcCadObject::Shown))
                continue;
            const geBox2& extents = object->GetExtents();
            const bool near = std::any_of(std::begin(pieces), std::end(pieces), [&](const kcTrimPiece* piece) {
                return piece && extents.overlaps(piece->searchBox, true, 0.0);
            });
            if (narrow && !near)
                continue;
            auto* contour = dynamic_cast<kcCadContour*>(object);
            if (!contour || !contour->GetContour())
                continue;
            for (kcTrimPiece* piece : pieces)
                if (piece)
                    piece->CutByObject(*contour->GetContour(), object, narrow, stats);
        }
    }
    for (kcTrimPiece* piece : pieces)
        if (piece)
            piece->SelfCut(&clicked);
    // The two pieces of a closed vector are the same loop in opposite directions and would meet
    // all along it, so only those of an open vector are compared.
    if (backward && forward && clicked.GetContour() && !clicked.GetContour()->IsClosed())
        forward->MutualCut(*backward, &clicked);
}

std::unique_ptr<kdContour> TrimClosedContour(const kdContour& contour, int spanIndex, double parameter,
                                             const kcTrimPiece& backward, const kcTrimPiece& forward)
{
    std::unique_ptr<kdContour> copy = contour.Clone();
    // Repeats the split of SplitContourAtHit on a fresh copy, so that the loop starts at the click
    // and both cuts can be given as a span and a parameter on it.
    if (spanIndex < 0 || spanIndex >= copy->GetSpanCount() ||
        !copy->SplitSpan(copy->GetSpan(spanIndex), parameter, true))
        return nullptr;
    const double b = 1.5 * forward.tolerance;
    int i1 = -1, i2 = -1;
    double p1 = 0.0, p2 = 0.0;
    if (copy->FindFirstPointWithin(forward.cutPoint, b, true, &i1, &p1).isUnset() ||
        copy->FindFirstPointWithin(backward.cutPoint, b, false, &i2, &p2).isUnset() || i1 < 0 || i2 < 0)
        return nullptr;
    // Along the loop the forward cut has to come first; otherwise no stretch lies between the cuts
    // that leaves out the click.
    if (i2 < i1 || (i2 == i1 && p1 > p2))
        return nullptr;
    const double minPart = 0.1 * forward.tolerance;
    auto kept = std::make_unique<kdContour>(copy->GetTolerance());
    int index = 0;
    for (const kdSpan* span : copy->GetSpanList()) {
        // With the forward cut at span 1, parameter 0.5, and the backward cut at span 4, parameter
        // 0.25, the second half of span 1, spans 2 and 3 and the first quarter of span 4 are kept.
        // Whole spans in between are taken whatever their length.
        if (index == i1 && index == i2)
            Append(*kept, SpanPart(*span, p1, p2), minPart);
        else if (index == i1)
            Append(*kept, p1 <= 0 ? span->Clone() : SpanPart(*span, p1, 1.0), minPart);
        else if (index == i2) {
            if (p2 >= 1)
                Append(*kept, span->Clone(), minPart);
            else if (p2 > 0)
                Append(*kept, SpanPart(*span, 0.0, p2), minPart);
        } else if (index > i1 && index < i2)
            Append(*kept, span->Clone(), 0.0);
        ++index;
    }
    return IsKept(*kept, 10 * forward.tolerance) ? std::move(kept) : nullptr;
}

std::vector<kcCadContour*> VisibleOpenContours(kcCadLayerManager& layers)
{
    std::vector<kcCadContour*> found;
    for (kcCadLayer* layer : layers.GetLayers()) {
        if (!layer || !layer->IsVisible())
            continue;
        for (kcCadObject* object : layer->GetObjects()) {
            auto* contour = dynamic_cast<kcCadContour*>(object);
            // The list holds plain pointers to objects of the layers, so it must not be used after
            // any of them is deleted.
            if (contour && object->HasStateFlag(kcCadObject::Shown) && !contour->IsEmpty() && !contour->IsClosed())
                found.push_back(contour);
        }
    }
    return found;
}

std::vector<gePoint2> CollectOpenEnds(kcCadLayerManager& layers)
{
    std::vector<gePoint2> ends;
    for (const kcCadContour* contour : VisibleOpenContours(layers)) {
        const gePoint3& start = contour->GetStartPoint();
        const gePoint3& end = contour->GetEndPoint();
        // Only x and y are taken, two points for each contour with the start first. An open
        // clicked vector is among them, which is why FindTrimCuts passes its open ends with
        // allowEnds off.
        ends.push_back({start.x, start.y});
        ends.push_back({end.x, end.y});
    }
    return ends;
}

bool IsTrimmableContour(const kdContour& contour)
{
    if (contour.IsEmpty())
        return false;
    for (const kdSpan* span : contour.GetSpanList())
        for (const gePoint3& p : {span->GetStart(), span->GetEnd()})
            if (!(std::fabs(p.x) < kLargestCoordinate) || !(std::fabs(p.y) < kLargestCoordinate))
                return false;
    return true;
}
