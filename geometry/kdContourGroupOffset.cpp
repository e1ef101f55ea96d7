// Group offsets: what goes into the Voronoi diagram, with which tolerances, and how the result is
// cleaned, oriented and linked back to its sources; open contours offset to one side; the overlap
// test.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourRejoiner.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"

namespace {

// The frame that turns an outward offset into an inward one: the shapes become its holes.
constexpr int32_t kFrameId = -2;

// Building the tree is what turns the contours: the constructor works on the group it is lent, and
// the tree itself is dropped at once.
void Orient(kdContourGroup& group, double tolerance, kdProgress* progress)
{
    kdContourTree tree(&group, true, true, tolerance, progress);
}

// For a direction of travel v this is its right-hand side: (1, 0) gives (0, -1).
gePoint2 TurnedClockwise(const gePoint2& v) { return {v.y, -v.x}; }

} // namespace

std::unique_ptr<kdContourGroup> kdContourGroup::CreateOffsetSimple(double distance, double stepover, int passes,
                                                                   bool arcsAsArcs)
{
    return CreateOffset(distance, stepover, passes, arcsAsArcs, false, nullptr, false, false, nullptr, nullptr);
}

std::unique_ptr<kdContourGroup> kdContourGroup::CreateOffset(double distance, double stepover, int passes,
                                                             bool arcsAsArcs, bool link, bool* linkFailed,
                                                             bool keepDepth, bool openMode, const mcToolProfile* tool,
                                                             kdProgress* progress)
{
    if (IsEmpty())
        return nullptr;
    // The unit picks the cap on the tolerance below: 0.05 in metric and the same length in inches,
    // 0.05 / 25.4 = 0.0019685. A metric contour tolerance of 0.0001 gives 0.01, while 0.001 would
    // give 0.1 and is held at 0.05.
    const bool metric = IsMetric();
    // Offsets need far less precision than the drawing: a coarse tolerance keeps them light.
    const double tolerance = std::min(100 * FirstContour()->GetTolerance(), metric ? 0.05 : 0.001968503937);
    // The work is done on a copy, because the frame is added to it and orienting turns contours;
    // the caller's group must see neither.
    std::unique_ptr<kdContourGroup> clone = Clone();
    if (!clone || clone->IsEmpty())
        return nullptr;
    if (distance == 0) {
        Orient(*clone, tolerance, progress);
        return clone;
    }
    const bool repeated = stepover > 0;
    if (distance > 0) {
        geBox2 box;
        clone->GetBounds(box);
        if (box.isUnset())
            return nullptr;
        // The frame must stay clear of the shapes even after both have been offset towards each
        // other. For distance 2, stepover 1 and 4 passes, grow is 3 * (4 + 2) = 18: if the last
        // pass lies 6 out, shapes and frame use up 12 of it and 6 remain between them.
        const double grow = 3 * ((repeated ? passes * stepover : 0) + distance);
        box = geBox2(box.min - gePoint2(grow, grow), box.max + gePoint2(grow, grow));
        const double margin = 0.01 * std::max(box.max.x - box.min.x, box.max.y - box.min.y);
        box = geBox2(box.min - gePoint2(margin, margin), box.max + gePoint2(margin, margin));
        auto frame = std::make_unique<kdContour>(kFrameId, FirstContour()->GetTolerance());
        frame->MoveToXY(box.min.x, box.min.y);
        frame->LineToXY(box.max.x, box.min.y);
        frame->LineToXY(box.max.x, box.max.y);
        frame->LineToXY(box.min.x, box.max.y);
        frame->LineToXY(box.min.x, box.min.y);
        clone->AddContourAtHead(std::move(frame));
    }
    std::unique_ptr<kdContourGroup> result;
    {
        // The diagram is lent the clone, frame included, so this block ends, and the diagram with
        // it, before the clone is released.
        kdVoronoiDiagram diagram(clone.get(), true, metric, arcsAsArcs, true, 1, openMode, progress, tolerance);
        if (diagram.HasFailed())
            return nullptr;
        kdOffsetCreator creator(metric, tolerance);
        if (!repeated) {
            // The sign of the distance has done its work by now: it decided whether the frame was
            // added. The creator gets only the size.
            result = creator.CreateOffset(std::fabs(distance), keepDepth, diagram, tool);
            if (result && openMode)
                result->RemovePointContours();
            if (result && distance > 0 && !result->IsEmpty()) {
                // The frame's own offset comes back with the others. It encloses them, so it has
                // the largest area and is the one removed; if the shapes gave nothing, the result
                // is then empty.
                result->RemoveLargestContour();
                if (!openMode && !result->IsEmpty())
                    Orient(*result, tolerance, progress);
            }
        } else {
            result = creator.CreateOffsets(std::fabs(distance), stepover, 0, passes, 0, false, true, diagram);
            if (result && distance > 0 && !result->IsEmpty()) {
                // One frame offset per pass.
                for (int i = 0; i < passes; ++i)
                    result->RemoveLargestContour();
                if (!result->IsEmpty()) {
                    if (passes > 0)
                        result->ReverseAll();
                    else
                        Orient(*result, tolerance, progress);
                }
            }
        }
    }
    clone.reset();
    if (!result || result->IsEmpty())
        return nullptr;
    if (!keepDepth)
        result->SetZ(0);
    // Repeated passes are not linked here. When linking cannot be done at all the finished offset
    // is discarded, while a linker that fails reports through linkFailed and the offset is still
    // returned.
    if (!repeated && link && !LinkOffsetToSource(result.get(), distance, linkFailed, progress))
        return nullptr;
    return result;
}

bool kdContourGroup::LinkOffsetToSource(kdContourGroup* offsets, double distance, bool* linkFailed,
                                        kdProgress* progress)
{
    if (!offsets || offsets->IsEmpty() || distance == 0 || IsEmpty())
        return false;
    // With one source there is nothing to match: every offset takes its guid and order index, and
    // a closed one is made to start nearest the source's start.
    if (GetCount() == 1) {
        const kdContour& source = *FirstContour();
        for (kdContour* offset : offsets->GetContourList()) {
            offset->SetGuid(source.GetGuid());
            offset->SetOrderIndex(source.GetOrderIndex());
            if (offset->IsClosed())
                offset->SetStartNearest(gePoint2(source.StartPoint().x, source.StartPoint().y));
        }
        return true;
    }
    // The linker tells offsets from sources by id; the sources get theirs back afterwards, since
    // the caller's contours keep their ids.
    std::vector<int32_t> sourceIds;
    sourceIds.reserve(GetCount());
    kdContourGroup mixed(false);
    for (kdContour* offset : offsets->GetContourList()) {
        offset->SetId(1);
        mixed.AddContour(offset);
    }
    for (kdContour* source : m_contours) {
        sourceIds.push_back(source->GetId());
        source->SetId(2);
        mixed.AddContour(source);
    }
    bool ok;
    {
        kdContourTree tree(&mixed, false, false, 10 * offsets->FirstContour()->GetTolerance(), progress);
        ok = !tree.HasFailed();
        if (ok) {
            kdContourTreeLinker linker(distance > 0, 1, true);
            tree.Visit(linker, false);
            // The flag is only ever raised, so the caller must clear it beforehand. ok stays true
            // here, which keeps the offsets.
            if (linker.HasFailed() && linkFailed)
                *linkFailed = true;
        }
    }
    // This runs on failure too, and relies on m_contours keeping its order since the ids were
    // saved: they are handed back by position.
    auto id = sourceIds.begin();
    for (kdContour* source : m_contours)
        source->SetId(*id++);
    return ok;
}

void kdContourGroup::RemoveLargestContour()
{
    // Winding gives the area its sign, hence fabs below. Contours of zero area are never picked,
    // and of equal ones the first goes.
    Position largest = NoPosition();
    double largestArea = 0;
    for (Position it = HeadPosition(); it != NoPosition(); ++it) {
        const double area = std::fabs((*it)->GetSignedArea());
        if (area > largestArea) {
            largestArea = area;
            largest = it;
        }
    }
    if (largest != NoPosition())
        RemoveAt(largest);
}

// ---------------------------------------------------------------------------- open contours

std::unique_ptr<kdContourGroup> kdContourGroup::CreateOffsetWithOpenContours(double distance, double stepover,
                                                                             int passes, bool arcsAsArcs, bool link,
                                                                             kdProgress* progress)
{
    if (IsEmpty())
        return nullptr;
    // Closed contours are offset together so that they share one diagram; each open contour is
    // offset alone, since its outline must be cut against that one source. Points go into neither
    // set, and both groups only borrow their contours.
    kdContourGroup open(false), closed(false);
    for (kdContour* contour : m_contours) {
        if (contour->IsPoint())
            continue;
        (contour->IsClosed() ? closed : open).AddContour(contour);
    }
    if (open.IsEmpty())
        return CreateOffset(distance, stepover, passes, arcsAsArcs, link, nullptr, false, false, nullptr, progress);
    auto result = std::make_unique<kdContourGroup>(true);
    // For open contours the sign of the distance means a side, not outward or inward: zero or more
    // is the right of the source's direction, below zero the left.
    const int side = distance >= 0 ? OffsetSideRight : OffsetSideLeft;
    for (kdContour* source : open.GetContourList()) {
        kdContourGroup single(false);
        single.AddContour(source);
        // Only the size is passed, so a non-zero distance takes the framed path and gives an
        // outline around the source. Trimming then cuts it down to the wanted side.
        std::unique_ptr<kdContourGroup> offsets = single.CreateOffset(std::fabs(distance), stepover, passes, arcsAsArcs,
                                                                      link, nullptr, false, true, nullptr, progress);
        if (!offsets || offsets->IsEmpty())
            continue;
        offsets->TrimOpenOffset(std::fabs(distance), side, source);
        if (offsets->GetCount() == 1) {
            kdContour* piece = offsets->FirstContour();
            if (!piece->IsClosed() && !piece->IsPoint()) {
                gePoint2 n = TurnedClockwise(piece->FirstSpan()->GetStartTangent(true));
                const gePoint2 start(source->StartPoint().x, source->StartPoint().y);
                const gePoint2 expected = start + distance * n;
                const gePoint2 pieceStart(piece->StartPoint().x, piece->StartPoint().y);
                const gePoint2 pieceEnd(piece->EndPoint().x, piece->EndPoint().y);
                if ((pieceEnd - expected).lengthSquared() < (pieceStart - expected).lengthSquared())
                    piece->Reverse();
            }
        }
        if (link && !offsets->IsEmpty()) {
            offsets->SetGuid(source->GetGuid());
            offsets->FirstContour()->SetOrderIndex(source->GetOrderIndex());
        }
        result->AbsorbGroup(std::move(offsets));
    }
    // The closed contours keep the signed distance, so for them it means outward or inward.
    if (!closed.IsEmpty()) {
        std::unique_ptr<kdContourGroup> offsets =
            closed.CreateOffset(distance, stepover, passes, arcsAsArcs, link, nullptr, false, false, nullptr, progress);
        if (offsets)
            result->AbsorbGroup(std::move(offsets));
    }
    if (result->IsEmpty())
        return nullptr;
    return result;
}

bool kdContourGroup::TrimOpenOffset(double distance, int side, const kdContour* source)
{
    if (!source || source->IsEmpty() || source->IsClosed() || !m_ownsContours)
        return false;
    if (distance == 0)
        return true;
    std::vector<std::unique_ptr<kdContour>> contours = RemoveAll();
    for (std::unique_ptr<kdContour>& contour : contours) {
        std::unique_ptr<kdContourGroup> pieces = SplitAtEndCaps(std::move(contour), distance, *source);
        if (pieces)
            AbsorbGroup(std::move(pieces));
    }
    // A contour without caps comes through the split whole, so a closed one is still closed here
    // and is dropped. RemoveAt returns the next position, which keeps the loop valid.
    for (Position it = HeadPosition(); it != NoPosition();)
        it = (*it)->IsClosed() ? RemoveAt(it) : std::next(it);
    KeepOffsetSide(side, distance, *source);
    return true;
}

std::unique_ptr<kdContourGroup> kdContourGroup::SplitAtEndCaps(std::unique_ptr<kdContour> contour, double,
                                                               const kdContour& source)
{
    const gePoint2 start(source.StartPoint().x, source.StartPoint().y);
    const gePoint2 end(source.EndPoint().x, source.EndPoint().y);
    const double tolerance = source.GetTolerance();
    // A cap is the arc an offset makes round an end of the source. It is known by its centre
    // alone, which lies within tolerance of the source's start or end.
    auto isCap = [&](const kdSpan* span) {
        const kdArcSpan* arc = span_walk::AsArc(*span);
        if (!arc)
            return false;
        gePoint3 centre;
        arc->GetCentre(centre);
        const gePoint2 c(centre.x, centre.y);
        return gePoint2::isNear(c, start, tolerance) || gePoint2::isNear(c, end, tolerance);
    };
    auto pieces = std::make_unique<kdContourGroup>(true);
    // Each turn yields at most one piece. For cap, side, cap, side, the first turn drops the
    // leading cap and cuts at the second, leaving a side; the rest becomes the next turn's
    // contour, and a cap at its head goes the same way.
    while (contour) {
        while (!contour->IsEmpty() && isCap(contour->FirstSpan()))
            contour->DeleteFirstSpan();
        std::unique_ptr<kdContour> rest;
        for (kdSpan* span : contour->GetSpanList()) {
            if (span == contour->FirstSpan() || !isCap(span))
                continue;
            if (span == contour->LastSpan())
                contour->DeleteLastSpan();
            else
                rest = contour->SplitOff(span, true);
            // The span list has just been changed, so the walk over it cannot go on.
            break;
        }
        if (!contour->IsEmpty()) {
            contour->InvalidateCaches();
            pieces->AddContour(std::move(contour));
        }
        contour = std::move(rest);
    }
    if (pieces->IsEmpty())
        return nullptr;
    return pieces;
}

void kdContourGroup::KeepOffsetSide(int side, double distance, const kdContour& source)
{
    if (source.IsEmpty())
        return;
    const gePoint2 r(source.StartPoint().x, source.StartPoint().y);
    const gePoint2 f(source.EndPoint().x, source.EndPoint().y);
    gePoint2 ns = TurnedClockwise(source.FirstSpan()->GetStartTangent(true));
    gePoint2 ne = TurnedClockwise(source.LastSpan()->GetEndTangent(true));
    if (side == OffsetSideLeft) {
        ns = -ns;
        ne = -ne;
    }
    // For a source from (0, 0) to (10, 0), distance 2 and the right side, c is (0, -2) and g is
    // (10, -2): the points where a wanted offset starts and ends.
    const gePoint2 c = r + distance * ns, g = f + distance * ne;
    const double radius = distance / 2, tolerance = source.GetTolerance();
    auto at = [&](const gePoint2& p, const gePoint2& target, const gePoint2& end) {
        // An end fits when it is within half the distance of its target and as far from the
        // source's end as the offset should be. In the example above, the other side's start (0,
        // 2) is 4 from c, beyond the radius of 1, so it fails.
        return gePoint2::isNear(p, target, radius) && std::fabs((p - end).length() - distance) < tolerance;
    };
    for (Position it = HeadPosition(); it != NoPosition();) {
        kdContour* h = *it;
        bool keep = false, reverse = false;
        if (!h->IsEmpty() && !h->IsClosed() && !h->IsPoint()) {
            const gePoint2 m(h->StartPoint().x, h->StartPoint().y), a(h->EndPoint().x, h->EndPoint().y);
            // One fitting end is enough, so an offset broken in the middle keeps both outer parts.
            // A piece from (10, -2) to (0, -2) starts at g and is reversed to run with the source.
            if (at(m, c, r))
                keep = true;
            else if (at(m, g, f))
                keep = reverse = true;
            else if (at(a, g, f))
                keep = true;
            else if (at(a, c, r))
                keep = reverse = true;
        }
        if (!keep) {
            it = RemoveAt(it);
            continue;
        }
        if (reverse)
            h->Reverse();
        ++it;
    }
    // Several open pieces can be parts of one broken side, so they are given to the rejoiner with
    // the source's tolerance. It owns them until DetachContours hands them back.
    if (GetOpenContourCount() > 1 && m_ownsContours) {
        kdContourRejoiner rejoiner;
        for (std::unique_ptr<kdContour>& contour : RemoveAll())
            rejoiner.AddContour(std::move(contour));
        kdRejoinOptions options;
        options.tolerance = tolerance;
        rejoiner.Rejoin(options);
        AbsorbGroup(rejoiner.DetachContours());
    }
}

// ---------------------------------------------------------------------------------- overlaps

namespace {

// Visits the pairs of closed contours that cross each other until visit answers false. Pairs
// whose boxes are apart are skipped before anything is polygonised; each contour's polyline is
// made once, when a pair first needs it.
template <class Visit> void VisitCrossingPairs(const std::vector<kdContour*>& contours, double tolerance, Visit visit)
{
    // The list must not be empty, as the first polyline is made before the loops; both callers
    // pass at least two contours.
    const size_t count = contours.size();
    std::vector<std::unique_ptr<kdContour>> polylines(count);
    std::vector<bool> made(count, false);
    auto polyline = [&](size_t i) -> const kdContour* {
        // made is kept apart from the pointer so that a contour whose polyline could not be built
        // is not tried again for each pair.
        if (!made[i]) {
            made[i] = true;
            const geBox2 box = contours[i]->GetBounds();
            // The crossing test looks at polyline points only, so long edges must be divided, or a
            // corner could poke through one unseen. A box of 200 by 80 gives 0.05 * 200 = 10.
            const double longest = box.isUnset() ? 0 : 0.05 * std::max(box.max.x - box.min.x, box.max.y - box.min.y);
            polylines[i] = contours[i]->CreateSubdividedPolyline(tolerance, longest);
        }
        return polylines[i].get();
    };
    if (!polyline(0))
        return;
    auto area = [](const geBox2& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y); };
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (!contours[i]->IsClosed() || !contours[j]->IsClosed())
                continue;
            const geBox2 bi = contours[i]->GetBounds(), bj = contours[j]->GetBounds();
            if (bi.isUnset() || bj.isUnset() || bi.max.x < bj.min.x || bj.max.x < bi.min.x || bi.max.y < bj.min.y ||
                bj.max.y < bi.min.y)
                continue;
            const bool jIsA = area(bj) >= area(bi);
            const kdContour* a = polyline(jIsA ? j : i);
            const kdContour* b = polyline(jIsA ? i : j);
            if (!a || !b)
                continue;
            const gePoint2 first(b->StartPoint().x, b->StartPoint().y);
            // Two contours cross when b has points on both sides of a's outline. If every point
            // agrees with the first, b is taken to lie wholly inside or outside, so a hole within
            // its boundary is no overlap.
            const bool inside = a->IsPointInside(first, tolerance);
            for (const kdSpan* span : b->GetSpanList())
                if (a->IsPointInside(gePoint2(span->GetEnd().x, span->GetEnd().y), tolerance) != inside) {
                    if (!visit(i, j))
                        return;
                    break;
                }
        }
    }
}

} // namespace

bool kdContourGroup::HasOverlappingContours(double tolerance) const
{
    if (GetCount() < 2)
        return false;
    if (tolerance <= 0)
        tolerance = FirstContour()->GetTolerance();
    bool found = false;
    VisitCrossingPairs(std::vector<kdContour*>(m_contours.begin(), m_contours.end()), tolerance,
                       [&found](size_t, size_t) {
                           // Answering false ends the walk at the first pair.
                           found = true;
                           return false;
                       });
    return found;
}

int kdContourGroup::CountOverlappingContours(double tolerance) const
{
    // Closed contours only, as pairs: an open first contour must not stop the count.
    std::vector<kdContour*> closed;
    for (kdContour* c : m_contours)
        if (c->IsClosed())
            closed.push_back(c);
    if (closed.size() < 2)
        return 0;
    if (tolerance <= 0)
        tolerance = FirstContour()->GetTolerance();
    std::vector<bool> counted(closed.size(), false);
    // Contours are counted, not pairs: if the first crosses the second and the third, two visits
    // mark three contours and the result is 3. The indices are places in closed, not in
    // m_contours.
    VisitCrossingPairs(closed, tolerance, [&counted](size_t i, size_t j) {
        counted[i] = counted[j] = true;
        return true;
    });
    return static_cast<int>(std::count(counted.begin(), counted.end(), true));
}
