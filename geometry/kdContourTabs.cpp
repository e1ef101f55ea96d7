// Holding tabs on a contour: tab line spans put in over a length of the contour, and the runs
// of tab lines raised to their height, square or as a triangular ramp.

#include <algorithm>
#include <iterator>
#include <vector>

#include "geometry/ContourSupport.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdTabLineSpan.h"

using namespace contour_support;

namespace {

kdTabLineSpan* AsTab(kdSpan* span)
{
    return span->GetType() == kdSpan::TypeTabLine ? dynamic_cast<kdTabLineSpan*>(span) : nullptr;
}

// The rise and fall of a ramped tab: 0 at the ends of its run, 1 at the middle.
double Ramp(double t)
{
    if (t < 0.0 || t > 1.0)
        return 0.0;
    // Rises to the middle and falls after it: 0.25 and 0.75 both give 0.5.
    return t <= 0.5 ? 2.0 * t : 2.0 - 2.0 * t;
}

} // namespace

// Puts a tab of the given length on the contour, centred on the place the carriage finds for the
// point; refused when that place is farther than maxDistance from it. The stretch is converted
// span by span, split where it begins and ends.
bool kdContour::InsertTab(const gePoint2& point, double tabLength, double height, double maxDistance)
{
    if (IsEmpty() || point.isUnset() || tabLength <= 0.0 || height <= 0.0)
        return false;
    const kdContourCarriage at(this, point);
    const gePoint2 on = at.GetPoint(this);
    if (on.isUnset() || (on - point).lengthSquared() > maxDistance * maxDistance)
        return false;

    // The tab covers at most nine tenths of the contour, so its ends cannot meet on a closed one.
    // A tab of 50 on a contour of 40 is cut to 36, a half of 18.
    const double half = std::min(tabLength, 0.9 * GetPolylineLength()) / 2.0;
    kdContourCarriage from = at;
    kdContourCarriage to = at;
    const int count = GetSpanCount();
    if (!from.Move(this, -half) || !to.Move(this, half) || from.GetSpanIndex() >= count || to.GetSpanIndex() >= count ||
        !from.IsPlaced() || !to.IsPlaced())
        return false;
    if (from.GetSpanIndex() == to.GetSpanIndex())
        return ConvertSpanPartToTab(GetSpan(from.GetSpanIndex()), std::min(from.GetParameter(), to.GetParameter()),
                                    std::max(from.GetParameter(), to.GetParameter()), height);

    // The spans are taken first: converting them splits and replaces them.
    const bool wrap = IsClosed() && !IsPoint();
    std::vector<kdSpan*> spans;
    for (int i = from.GetSpanIndex(), steps = 0;; ++steps) {
        // Bounds the walk, which would otherwise go round a closed contour for ever if the last
        // span were not met.
        if (steps > 2 * count)
            return false;
        spans.push_back(GetSpan(i));
        if (i == to.GetSpanIndex())
            break;
        if (++i == count) {
            if (!wrap)
                return false;
            i = 0;
        }
    }
    for (size_t k = 0; k < spans.size(); ++k) {
        // Only the outer spans are converted in part. From span 3 at 0.75 to span 5 at 0.5, this
        // takes the last quarter of span 3, all of span 4 and the first half of span 5.
        const double t0 = k == 0 ? from.GetParameter() : 0.0;
        const double t1 = k + 1 == spans.size() ? to.GetParameter() : 1.0;
        if (!ConvertSpanPartToTab(spans[k], t0, t1, height))
            return false;
    }
    return true;
}

bool kdContour::ConvertSpanPartToTab(kdSpan* span, double t0, double t1, double height)
{
    if (!span || FindSpanPosition(span) == NoPosition())
        return false;
    // A sliver this small is left as it is and counts as done, so a tab that ends just past a
    // joint does not fail.
    if (span->GetLength(GetTolerance()) * (t1 - t0) < 0.001 && t1 - t0 < 0.01)
        return true;
    // Close to the whole span, no split is made, which avoids leaving tiny remainders; the tests
    // against 0.0001 and 0.9999 below do the same for one end.
    if (t1 - t0 > 0.99)
        return ConvertSpanToTab(span, height);
    kdSpan* first = nullptr;
    kdSpan* second = nullptr;
    if (t0 <= 0.0001)
        return SplitSpan(span, t1, false, &first, &second) && ConvertSpanToTab(first, height);
    if (!SplitSpan(span, t0, false, &first, &second))
        return false;
    if (t1 > 0.9999)
        return ConvertSpanToTab(second, height);
    kdSpan* middle = nullptr;
    kdSpan* rest = nullptr;
    // The second piece runs from t0 to 1, so t1 is rescaled to it: for 0.25 to 0.75 the split is
    // at 0.5 / 0.75 = 0.667 of that piece.
    return SplitSpan(second, (t1 - t0) / (1.0 - t0), false, &middle, &rest) && ConvertSpanToTab(middle, height);
}

// A straight span is exchanged for one tab line, a curve for a chain of them within the contour's
// tolerance. A span that is already a tab keeps the height it has.
bool kdContour::ConvertSpanToTab(kdSpan* span, double height)
{
    Position p = span ? FindSpanPosition(span) : NoPosition();
    if (p == NoPosition())
        return false;
    if (span->GetType() == kdSpan::TypeTabLine)
        return true;
    if (span->IsStraight()) {
        ReplaceSpanAt(p, std::make_unique<kdTabLineSpan>(span->GetStart(), span->GetEnd(), height));
        return true;
    }
    auto tab = [height](const gePoint3& a, const gePoint3& b) { return std::make_unique<kdTabLineSpan>(a, b, height); };
    if (!InsertPolygonBefore(*this, p, GetTolerance(), tab))
        return false;
    RemoveSpanAt(p);
    return true;
}

// Collects the runs of adjacent tab lines with their lengths, then shapes each one. Shaping waits
// until the walk is over, because it splits and inserts tab lines that the walk would otherwise
// meet.
bool kdContour::UpdateTabRuns(bool ramped)
{
    if (IsEmpty())
        return true;
    struct Run {
        Position first, last;
        double length;
    };
    std::vector<Run> runs;
    const bool closed = IsClosed();
    const double tol = GetTolerance();
    const int count = GetSpanCount();
    auto isTab = [](Position p) { return At(p)->GetType() == kdSpan::TypeTabLine; };

    // A closed contour is walked once round from a span that is not a tab, so a run that wraps
    // round the list's end stays one run. An open contour is walked from end to end, its first
    // and last spans included.
    Position anchor = NoPosition();
    if (closed) {
        for (Position p = HeadPosition(); p != NoPosition() && anchor == NoPosition(); ++p)
            if (!isTab(p))
                anchor = p;
        if (anchor == NoPosition())
            return false; // tab all round: the run never ends
    }
    // Starting behind the anchor and stopping on it visits the others once. For tab, line, tab,
    // tab on a closed contour the anchor is the second span, and the run is third, fourth, first.
    Position p = closed ? Next(*this, anchor, true) : HeadPosition();
    auto atEnd = [&](Position q) { return closed ? q == anchor : q == NoPosition(); };
    while (!atEnd(p)) {
        if (!isTab(p)) {
            p = Next(*this, p, closed);
            continue;
        }
        Run run{p, p, 0.0};
        for (int steps = 0; !atEnd(p) && isTab(p); p = Next(*this, p, closed)) {
            if (++steps > count + 1)
                return false;
            run.last = p;
            run.length += At(p)->GetLength(tol);
        }
        runs.push_back(run);
    }
    for (const Run& run : runs)
        if (!ProfileTabRun(run.first, run.last, run.length, ramped))
            return false;
    return true;
}

// Shapes one run at the height of its first tab line, which the others take over. Square runs go
// to AddTabEndRamps; a ramped one gets its heights from each span's place along the run, as
// fractions of runLength.
bool kdContour::ProfileTabRun(Position first, Position last, double runLength, bool ramped)
{
    if (first == NoPosition() || last == NoPosition() || !(runLength > 0.0))
        return false;
    kdTabLineSpan* firstTab = AsTab(At(first));
    kdTabLineSpan* lastTab = AsTab(At(last));
    if (!firstTab || !lastTab || !(firstTab->GetHeight() > 0.0))
        return false;
    const double height = firstTab->GetHeight();
    if (!ramped)
        return AddTabEndRamps(first, last, firstTab, lastTab, height);

    const bool closed = IsClosed();
    double done = 0.0;
    for (Position q = first;; q = Next(*this, q, closed)) {
        // Decided before a split, which moves q on to the second half.
        const bool end = q == last;
        kdTabLineSpan* tab = AsTab(At(q));
        if (!tab)
            return false;
        const double length = tab->GetLength(GetTolerance());
        tab->SetHeight(height);
        const double g = done / runLength;
        const double k = (done + length) / runLength;
        // A span across the middle needs a joint at the peak: one that fills the run from 0 to 1
        // has Ramp 0 at both ends and would stay flat. A joint already between 0.49 and 0.51
        // serves as the peak.
        if (g < 0.49 && k > 0.51) {
            if (!SplitTabAtMiddle(tab, q, g, k))
                return false;
            // The second half now follows the first, already raised: the walk steps over it.
            q = std::next(q);
        } else {
            tab->SetRatios(Ramp(g), Ramp(k));
            tab->ApplyHeights(false);
        }
        done += length;
        if (end)
            break;
    }
    return true;
}

// Makes a square tab: the run is raised level, and a tab line with no length in plan is added at
// each end to climb and descend.
bool kdContour::AddTabEndRamps(Position first, Position last, kdTabLineSpan* firstSpan, kdTabLineSpan* lastSpan,
                               double height)
{
    if (first == NoPosition() || last == NoPosition() || !firstSpan || !lastSpan)
        return false;
    // Vertical tab lines: up from the run's start, down to its end.
    const gePoint3 start = firstSpan->GetStart();
    // Both end points are taken before any heights are applied to the run.
    const gePoint3 end = lastSpan->GetEnd();
    const bool closed = IsClosed();
    for (Position q = first;; q = Next(*this, q, closed)) {
        kdTabLineSpan* tab = AsTab(At(q));
        if (!tab)
            return false;
        tab->SetHeight(height);
        tab->SetRatios(1.0, 1.0);
        tab->ApplyHeights(false);
        if (q == last)
            break;
    }
    auto rise = std::make_unique<kdTabLineSpan>(start, start, height);
    // Start and end share one place, so ratios 0 and 1 make the line go straight up; the fall has
    // them the other way round.
    rise->SetRatios(0.0, 1.0);
    rise->ApplyHeights(false);
    auto fall = std::make_unique<kdTabLineSpan>(end, end, height);
    fall->SetRatios(1.0, 0.0);
    fall->ApplyHeights(false);
    // Inserted last, so the loop above does not set these two level as well.
    return InsertSpanBefore(first, std::move(rise)) && InsertSpanAfter(last, std::move(fall));
}

bool kdContour::SplitTabAtMiddle(kdTabLineSpan* span, Position position, double startFraction, double endFraction)
{
    if (!span || position == NoPosition() || At(position) != span || !(endFraction > startFraction))
        return false;
    kdSpan* first = nullptr;
    kdSpan* second = nullptr;
    // The middle of the run as a fraction of this span: for a span from 0.3 to 0.8 it is 0.2 / 0.5
    // = 0.4. The halves then climb from 0.6 to 1 and fall from 1 to 0.4.
    if (!SplitSpan(span, (0.5 - startFraction) / (endFraction - startFraction), false, &first, &second))
        return false;
    kdTabLineSpan* a = AsTab(first);
    kdTabLineSpan* b = AsTab(second);
    if (!a || !b)
        return false;
    a->SetRatios(Ramp(startFraction), 1.0);
    a->ApplyHeights(false);
    b->SetRatios(1.0, Ramp(endFraction));
    b->ApplyHeights(false);
    return true;
}
