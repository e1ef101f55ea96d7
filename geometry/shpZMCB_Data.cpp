/*
 * Finds where flattened contours cross themselves or each other, lets the crossings alternate over
 * and under, and turns them into a profile of section factors. The constructor takes the polygon,
 * the searches append paired records, SortIntersections orders them and fills in distances,
 * AssignMarks alternates the marks, and GetZCurve reads distances and marks, so the calls have to
 * come in that order. Partner pointers join the two records of a crossing and carry the marking
 * from one vector to the next. They own nothing, so vectors that were searched against each other
 * must all live, with their records, until the marks are assigned.
 */
#include "geometry/shpZMCB_Data.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"

namespace {

// Segments shorter than this have no direction to cross with.
constexpr double kShortSegment = 1e-8;
// A crossing this close to the start of a closed polygon's first segment is where it closes.
constexpr double kClosingParam = 0.00001;
// Parameters this close to 0 or 1 lie at a segment's end.
constexpr double kEndParam = 0.00001;
// Records of one crossing met twice lie this close together.
constexpr double kSamePoint = 0.0001;
// Curve points this close are the same point.
constexpr double kSameCurvePoint = 1e-8;
// A curve that reaches this close to the polygon's end needs no last ease.
constexpr double kAtEnd = 0.00001;

// The boxes of runs of consecutive segments, so that a search skips whole runs that cannot
// meet a segment. A crossing lies within 1e-8 of both segments' boxes, so boxes widened by more
// than that never miss one: the search finds the same crossings, in the same order, as testing
// every pair.
constexpr int kRun = 16;
// Both boxes of a test are widened, so boxes up to twice this far apart still count as
// overlapping.
constexpr double kBoxMargin = 1e-6;

struct Box {
    double minX, minY, maxX, maxY;
    bool Overlaps(const Box& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
};

Box SegmentBox(const gePoint2& a, const gePoint2& b)
{
    return {std::min(a.x, b.x) - kBoxMargin, std::min(a.y, b.y) - kBoxMargin, std::max(a.x, b.x) + kBoxMargin,
            std::max(a.y, b.y) + kBoxMargin};
}

// Run r covers segments 16r up to, but not including, 16r + 16, cut off at the last segment: 40
// points make 39 segments in runs 0-15, 16-31 and 32-38. Fewer than two points make no runs, so
// the searches' loops do not start.
class SegmentRuns {
public:
    explicit SegmentRuns(const std::vector<gePoint2>& points)
        : m_segments(points.size() < 2 ? 0 : static_cast<int>(points.size()) - 1)
    {
        for (int first = 0; first < m_segments; first += kRun) {
            Box box = SegmentBox(points[first], points[first + 1]);
            for (int i = first + 1; i < std::min(m_segments, first + kRun); ++i) {
                const Box b = SegmentBox(points[i], points[i + 1]);
                box = {std::min(box.minX, b.minX), std::min(box.minY, b.minY), std::max(box.maxX, b.maxX),
                       std::max(box.maxY, b.maxY)};
            }
            m_boxes.push_back(box);
        }
    }
    int RunCount() const { return static_cast<int>(m_boxes.size()); }
    const Box& RunBox(int run) const { return m_boxes[run]; }
    int First(int run) const { return run * kRun; }
    int End(int run) const { return std::min(m_segments, (run + 1) * kRun); }

private:
    int m_segments;
    std::vector<Box> m_boxes;
};

// Steps the progress once every stepEvery pairs, as a pair-by-pair count would.
class PairProgress {
public:
    // Aims at about a hundred steps: 10,000 pairs give one step per 100. The lower bound of 1
    // avoids a division by zero in Add when there are fewer than 100 pairs.
    PairProgress(utProgressBar* progress, long long pairs) : m_progress(progress), m_every(std::max(1LL, pairs / 100))
    {
    }
    void Add(long long pairs)
    {
        if (!m_progress || pairs <= 0)
            return;
        // Counts the multiples of m_every passed by this addition, so a large one makes several
        // steps. With m_every 100 and 250 pairs done, adding 300 goes from 2 to 5 and steps three
        // times.
        const long long before = m_done / m_every;
        m_done += pairs;
        for (long long k = before; k < m_done / m_every; ++k)
            m_progress->StepProgress();
    }

private:
    utProgressBar* m_progress;
    long long m_every;
    long long m_done = 0;
};

bool AtSegmentEnd(const shpZMCB_Intersection& x) { return x.t < kEndParam || x.t > 1.0 - kEndParam; }

bool Discarded(const shpZMCB_Intersection& x) { return x.kind == shpZMCB_Intersection::KindDiscarded; }

// Both records and their partners lie together.
bool SameCrossing(const shpZMCB_Intersection& a, const shpZMCB_Intersection& b)
{
    return gePoint2::isNear(a.point, b.point, kSamePoint) && a.partner && b.partner &&
           gePoint2::isNear(a.partner->point, b.partner->point, kSamePoint);
}

// One piece of the curve while it is built: a line (controls unused) or a cubic Bezier.
struct CurvePiece {
    bool bezier = false;
    gePoint2 start, end, c1, c2;
};

// The ease from a to b: horizontal tangents, each control point at blend of the run from its end.
CurvePiece Ease(const gePoint2& a, const gePoint2& b, double blend)
{
    // From (0, 1) to (10, 1.3) with blend 0.3 the controls are (3, 1) and (7, 1.3). At blend 0.5
    // both controls share the middle x.
    const double run = blend * (b.x - a.x);
    return {true, a, b, gePoint2(a.x + run, a.y), gePoint2(b.x - run, b.y)};
}

CurvePiece Line(const gePoint2& a, const gePoint2& b) { return {false, a, b, {}, {}}; }

// Only mark 1 gives the under factor; an unmarked record counts as over.
double Factor(const shpZMCB_Intersection& x, const shpWeaveSettings& settings)
{
    return x.mark == 1 ? settings.underFactor : settings.overFactor;
}

// The seam of a closed curve: the last ease and the first one become one ease from the last
// crossing round to the first, split where the seam falls. False, pieces unchanged, when either
// run is too short to share it.
bool SmoothSeam(std::vector<CurvePiece>& pieces, double blend)
{
    // The caller must pass at least four pieces: opening line, two or more eases, closing line.
    // With fewer, first and last would not be two separate eases.
    CurvePiece& first = pieces[1];
    CurvePiece& last = pieces[pieces.size() - 2];
    if (!first.bezier || !last.bezier)
        return false;
    const double r1 = first.end.x - first.start.x, r2 = last.end.x - last.start.x;
    const double run = r1 + r2;
    // Each share must exceed a thousandth of the joint run. This also turns away runs of no
    // length.
    if (r1 <= run / 1000.0 || r2 <= run / 1000.0)
        return false;
    // Built in its own x, with 0 at the last crossing and the seam at r2. For a length of 100 with
    // crossings at 10 and 80, r2 is 20, r1 is 10 and the ease runs from 0 to 30 with the seam at
    // 20.
    const CurvePiece whole = Ease({0.0, last.start.y}, {run, first.end.y}, blend);
    const kdBezierSpan span(gePoint3(whole.start, 0.0), gePoint3(whole.end, 0.0), whole.c1, whole.c2);
    // Tries t from 0.01 to 0.98 in steps of 0.01 and keeps the one whose x lies nearest the seam.
    // Staying off 0 and 1 means there is a piece on either side.
    double bestT = 0.01, bestGap = std::abs(span.GetPointAt(0.01).x - r2);
    for (int k = 2; k <= 98; ++k) {
        const double t = k / 100.0;
        const double gap = std::abs(span.GetPointAt(t).x - r2);
        if (gap < bestGap) {
            bestGap = gap;
            bestT = t;
        }
    }
    std::unique_ptr<kdSpan> before, after;
    if (!span.Split(bestT, before, after) || !before || !after)
        return false;
    auto piece = [](const kdSpan& s, double dx) {
        const gePoint2 shift(dx, 0.0);
        return CurvePiece{true, gePoint2(s.GetStart().x, s.GetStart().y) + shift,
                          gePoint2(s.GetEnd().x, s.GetEnd().y) + shift, s.GetControlPoint(0) + shift,
                          s.GetControlPoint(1) + shift};
    };
    // The piece before the split ends the curve, the piece after it begins it.
    CurvePiece tail = piece(*before, last.start.x);
    // The split only comes near the seam, so the x of both cut ends is set exactly: here to the
    // curve's end, below to 0. In the example the tail moves by 80 and the head by -20, which puts
    // the head's end back at the crossing at 10.
    tail.end.x = last.start.x + r2;
    CurvePiece head = piece(*after, -r2);
    head.start.x = 0.0;
    const double length = pieces.back().end.x;
    // The vertical lines must follow the new seam height, or the profile would have a gap at
    // either end. Assigning in place keeps the first and last references valid.
    pieces.front() = Line({0.0, 0.0}, head.start);
    first = head;
    last = tail;
    pieces.back() = Line(tail.end, {length, 0.0});
    return true;
}

} // namespace

shpZMCB_Data::shpZMCB_Data(const kdContour* contour, double tolerance, const shpWeaveSettings* settings)
    : m_contour(contour), m_tolerance(tolerance), m_settings(settings ? *settings : shpWeaveSettings{})
{
    if (!contour)
        return;
    m_closed = contour->IsClosed();
    const int count = contour->GetPolyline(m_points, tolerance);
    // The returned count decides how many points stay; 0 leaves the data empty.
    m_points.resize(static_cast<size_t>(count));
}

shpZMCB_Data::~shpZMCB_Data() = default;

void shpZMCB_Data::Clear()
{
    m_points.clear();
    m_points.shrink_to_fit();
    m_intersections.clear();
    m_curve.reset();
}

// Each record has its own heap block, so the returned reference survives the next call's growth of
// the vector. The searches hold two at once to link them as partners.
shpZMCB_Intersection& shpZMCB_Data::AddRecord(const gePoint2& point, int segment, double t, int kind)
{
    auto record = std::make_unique<shpZMCB_Intersection>();
    record->point = point;
    record->kind = kind;
    record->segment = segment;
    record->t = t;
    record->owner = this;
    m_intersections.push_back(std::move(record));
    return *m_intersections.back();
}

// Records are appended and earlier ones kept, so a second search would add the same crossings
// again. The result tells only whether there were points, not whether anything crossed.
bool shpZMCB_Data::FindSelfIntersections(utProgressBar* progress)
{
    const int n = static_cast<int>(m_points.size());
    if (n == 0)
        return false;
    const int segments = n - 1;
    // Pairs in all: the sum over i = 1 .. n - 1 of n - i.
    PairProgress steps(progress, static_cast<long long>(n) * (n - 1) / 2);
    const SegmentRuns runs(m_points);
    std::vector<int> near;
    for (int run = 0; run < runs.RunCount(); ++run) {
        // Later runs that come near this one; a run also meets itself.
        near.clear();
        // Starting at the run itself leaves out earlier runs, which have already been paired with
        // this one.
        for (int other = run; other < runs.RunCount(); ++other)
            if (runs.RunBox(run).Overlaps(runs.RunBox(other)))
                near.push_back(other);
        for (int i = runs.First(run); i < runs.End(run); ++i) {
            // Counted before anything is skipped, so progress does not depend on the shape. The
            // last segments give zero or less, which Add ignores. For 101 points there are 5050
            // pairs, a step comes every 50, and the 4851 counted here make 97 steps.
            steps.Add(segments - (i + 2));
            const gePoint2& a1 = m_points[i];
            const gePoint2& a2 = m_points[i + 1];
            if (gePoint2::isNear(a1, a2, kShortSegment))
                continue;
            const Box boxA = SegmentBox(a1, a2);
            for (int other : near) {
                if (!boxA.Overlaps(runs.RunBox(other)))
                    continue;
                // Segment i + 1 shares a vertex with i and would be reported as crossing there.
                // For i = 5 this takes 7 to 15 in run 0 and then 16 onwards in run 1; for i = 14
                // nothing is left in run 0.
                for (int j = std::max(i + 2, runs.First(other)); j < runs.End(other); ++j) {
                    const gePoint2& b1 = m_points[j];
                    const gePoint2& b2 = m_points[j + 1];
                    if (!boxA.Overlaps(SegmentBox(b1, b2)) || gePoint2::isNear(b1, b2, kShortSegment))
                        continue;
                    const gePoint2 crossing = IntersectSegments(a1, a2, b1, b2, false);
                    if (crossing.isUnset())
                        continue;
                    const double ti = gePoint2::segmentParam(crossing, a1, a2);
                    // The parameter on segment 0 must also be near 0, so a crossing of the first
                    // and last segments farther along is kept.
                    if (m_closed && i == 0 && ti <= kClosingParam && j == segments - 1)
                        continue;
                    shpZMCB_Intersection& first = AddRecord(crossing, i, ti, shpZMCB_Intersection::KindSelf);
                    shpZMCB_Intersection& second = AddRecord(crossing, j, gePoint2::segmentParam(crossing, b1, b2),
                                                             shpZMCB_Intersection::KindSelf);
                    first.partner = &second;
                    second.partner = &first;
                }
            }
        }
    }
    return true;
}

bool shpZMCB_Data::SortIntersections()
{
    std::stable_sort(m_intersections.begin(), m_intersections.end(), [](const auto& a, const auto& b) {
        return a->segment != b->segment ? a->segment < b->segment : a->t < b->t;
    });
    // Lengths of the segments before each one, summed as the records are met in order.
    double before = 0.0;
    // Relies on the order just made: the sum only moves forward, so each segment's length is added
    // at most once however many records lie on it.
    int summedTo = 0;
    for (auto& record : m_intersections) {
        while (summedTo < record->segment) {
            before += (m_points[summedTo + 1] - m_points[summedTo]).length();
            ++summedTo;
        }
        record->distance = before + (record->point - m_points[record->segment]).length();
    }

    const int m = GetIntersectionCount();
    const int lastSegment = static_cast<int>(m_points.size()) - 2;
    // A closed polygon crossed at its start meets that crossing again at its end: the records
    // there come twice over, and only the first stays.
    if (m_closed && m >= 4 && IsCoincident(0, 1) && IsCoincident(m - 2, m - 1) && m_intersections[0]->segment == 0 &&
        m_intersections[0]->t < kEndParam && m_intersections[m - 1]->segment == lastSegment &&
        m_intersections[m - 1]->t > 1.0 - kEndParam) {
        DiscardWithPartner(1);
        DiscardWithPartner(m - 2);
        DiscardWithPartner(m - 1);
    }
    // The last record is compared with the first as well, and a single record has nothing to
    // compare with. Records discarded on the way no longer coincide with anything, so the pass
    // steps over them.
    for (int i = 0; i < m; ++i) {
        const int next = (i + 1) % m;
        if (i + 1 == m && next == i)
            break;
        if (!IsCoincident(i, next))
            continue;
        bool discarded = false;
        MergeCoincident(i, discarded);
        if (!discarded)
            break;
    }
    return true;
}

// The order of the arguments matters: j has to follow i. Segment 4 at t = 0.999995 and segment 5
// at t = 0.000002 coincide, being the two sides of one vertex; the other way round they do not.
// Discarded records match nothing.
bool shpZMCB_Data::IsCoincident(int i, int j) const
{
    const shpZMCB_Intersection& a = *m_intersections[i];
    const shpZMCB_Intersection& b = *m_intersections[j];
    if (Discarded(a) || Discarded(b))
        return false;
    if (a.segment == b.segment)
        return std::abs(a.t - b.t) < kEndParam;
    return b.segment == a.segment + 1 && a.t > 1.0 - kEndParam && b.t < kEndParam;
}

// Both sides go together so that the over and under turns stay in step along both polygons.
// Changing the kind instead of erasing keeps the indices of a running pass valid.
void shpZMCB_Data::DiscardWithPartner(int index)
{
    shpZMCB_Intersection& record = *m_intersections[index];
    record.kind = shpZMCB_Intersection::KindDiscarded;
    if (record.partner)
        record.partner->kind = shpZMCB_Intersection::KindDiscarded;
}

// Expects record i to coincide with the one after it. It keeps record i and discards the repeats
// that follow; if discarded stays false, the caller ends its pass.
void shpZMCB_Data::MergeCoincident(int i, bool& discarded)
{
    const int m = GetIntersectionCount();
    const shpZMCB_Intersection& record = *m_intersections[i];
    auto at = [&](int k) -> const shpZMCB_Intersection& { return *m_intersections[(i + k) % m]; };
    if (AtSegmentEnd(record) && record.partner && AtSegmentEnd(*record.partner)) {
        // On a vertex of both polygons: each side meets the crossing on both its segments.
        if (m == 2) {
            if (gePoint2::isNear(at(1).point, record.point, kSamePoint)) {
                m_intersections[(i + 1) % m]->kind = shpZMCB_Intersection::KindDiscarded;
                discarded = true;
            }
        } else if (m >= 4) {
            bool together = true;
            // Two segments on this side times two on the other make four records of one crossing.
            // Three comparisons in a chain confirm all four before the last three are discarded.
            for (int k = 0; k < 3 && together; ++k)
                together = SameCrossing(at(k), at(k + 1));
            if (together) {
                for (int k = 1; k <= 3; ++k)
                    DiscardWithPartner((i + k) % m);
                discarded = true;
            }
        }
        return;
    }
    // Here the point is not a segment end on both sides, so the repeat is a pair: one segment met
    // on both sides of a vertex.
    if (SameCrossing(record, at(1))) {
        DiscardWithPartner((i + 1) % m);
        discarded = true;
    }
}

// Starting at record 2 of 5 with over set, records 2, 3 and 4 become over, under, over, and
// records 1 and 0 become under, over. Discarded records are skipped without using up a turn. A
// start that is not in the list counts as record 0.
bool shpZMCB_Data::AssignMarks(const shpZMCB_Intersection* start, bool over)
{
    if (m_visited)
        return true;
    // Set before any marking, because the recursion through partners can come back here when
    // vectors cross in a ring; the early return above then ends it.
    m_visited = true;
    const int m = GetIntersectionCount();
    int first = 0;
    for (int k = 0; k < m && start; ++k)
        if (m_intersections[k].get() == start) {
            first = k;
            break;
        }
    // Only crossings with another vector pass the mark on. The partner of a self crossing lies in
    // this same list and gets its mark from its own turn. The recursion goes as deep as the chain
    // of unvisited vectors.
    auto mark = [](shpZMCB_Intersection& record, bool isOver) {
        record.mark = isOver ? 2 : 1;
        if (record.kind == shpZMCB_Intersection::KindOther && record.partner && record.partner->owner &&
            !record.partner->owner->IsVisited())
            record.partner->owner->AssignMarks(record.partner, !isOver);
    };
    bool isOver = over;
    for (int k = first; k < m; ++k) {
        if (Discarded(*m_intersections[k]))
            continue;
        mark(*m_intersections[k], isOver);
        isOver = !isOver;
    }
    isOver = !over;
    for (int k = first - 1; k >= 0; --k) {
        if (Discarded(*m_intersections[k]))
            continue;
        mark(*m_intersections[k], isOver);
        isOver = !isOver;
    }
    return true;
}

// Marks or crossings that change after a successful call do not reach the curve. Running out of
// memory gives null, and the next call tries again.
const kdContour* shpZMCB_Data::GetZCurve()
{
    if (!m_curve && !m_points.empty()) {
        try {
            m_curve = BuildZCurve();
        } catch (const std::bad_alloc&) {
            m_curve.reset();
        }
    }
    return m_curve.get();
}

// Collects the pieces first, since the seam may still change them, then writes them to a contour.
// With default settings, a closed length of 100, under at 10 and over at 80, the pieces are a line
// up to (0, 1), eases to (10, 0.7), (80, 1.3) and (100, 1), and a line down to (100, 0).
std::unique_ptr<kdContour> shpZMCB_Data::BuildZCurve() const
{
    const double blend = m_settings.blend;
    double length = 0.0;
    for (size_t i = 1; i < m_points.size(); ++i)
        length += (m_points[i] - m_points[i - 1]).length();
    const double openEnd = m_settings.unitEnds ? 1.0 : 0.5;
    double startValue = m_closed ? 1.0 : openEnd;
    bool startFixed = false;
    // A crossing right at the start sets the starting height itself. The flag then keeps later
    // steps from overwriting it or smoothing it away.
    if (!m_intersections.empty() && !Discarded(*m_intersections.front()) &&
        m_intersections.front()->distance < kAtEnd) {
        startValue = Factor(*m_intersections.front(), m_settings);
        startFixed = true;
    }

    std::vector<CurvePiece> pieces{Line({0.0, 0.0}, {0.0, startValue})};
    for (const auto& record : m_intersections) {
        if (Discarded(*record))
            continue;
        const gePoint2 end = pieces.back().end;
        const gePoint2 target(record->distance, Factor(*record, m_settings));
        // Compares x only, by giving both points the same y. A crossing at the distance already
        // reached would make an ease of no width, so the earlier one's factor holds.
        if (gePoint2::isNear(gePoint2(target.x, end.y), end, kSameCurvePoint))
            continue;
        pieces.push_back(Ease(end, target, blend));
    }
    const gePoint2 end = pieces.back().end;
    if (length - end.x > kAtEnd) {
        // A closed curve has to end at the height it began with, so that both sides of the seam
        // meet.
        const gePoint2 target(length, m_closed ? startValue : openEnd);
        if (!gePoint2::isNear(gePoint2(length, end.y), end, kSameCurvePoint))
            pieces.push_back(Ease(end, target, blend));
    } else if (!startFixed) {
        // The last crossing lies at the end: the curve starts at its value too.
        pieces.front().end.y = end.y;
        // The first ease was built from the old starting height. Its first control moves along
        // with its start to keep the tangent horizontal.
        if (pieces.size() > 1 && pieces[1].bezier) {
            pieces[1].start.y = end.y;
            pieces[1].c1.y = end.y;
        }
        startFixed = true;
    }
    pieces.push_back(Line(pieces.back().end, {length, 0.0}));
    // More than three pieces means at least two eases. With one, the first and the last would be
    // the same piece.
    if (m_closed && pieces.size() > 3 && !startFixed)
        SmoothSeam(pieces, blend);

    const double tolerance = m_contour ? m_contour->GetTolerance() : m_tolerance;
    auto curve = std::make_unique<kdContour>(tolerance);
    // Each piece starts where the one before ended, so after the first line only end points are
    // passed on.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CurvePiece& p = pieces[i];
        if (i == 0)
            curve->AddLine2D(p.start, p.end);
        else if (p.bezier)
            curve->BezierTo2D(p.end, p.c1, p.c2);
        else
            curve->LineTo2D(p.end);
    }
    return curve;
}

// Unlike the self search, this leaves out neither neighbouring nor very short segments. Existing
// records stay, so searching the same two again would add their crossings twice.
bool shpZMCB_FindIntersections(shpZMCB_Data* a, shpZMCB_Data* b, utProgressBar* progress)
{
    if (!a || !b || a == b || a->IsEmpty() || b->IsEmpty() || a->GetContour() == b->GetContour())
        return false;
    // AddRecord changes only the record lists, so these references hold throughout the search.
    const std::vector<gePoint2>& p = a->m_points;
    const std::vector<gePoint2>& q = b->m_points;
    PairProgress steps(progress, static_cast<long long>(p.size()) * static_cast<long long>(q.size()));
    const SegmentRuns runsA(p), runsB(q);
    std::vector<int> near;
    for (int run = 0; run < runsA.RunCount(); ++run) {
        near.clear();
        // Starts from 0, not from run: the two polygons differ, so no pair of runs comes up twice.
        for (int other = 0; other < runsB.RunCount(); ++other)
            if (runsA.RunBox(run).Overlaps(runsB.RunBox(other)))
                near.push_back(other);
        for (int i = runsA.First(run); i < runsA.End(run); ++i) {
            steps.Add(static_cast<long long>(q.size()) - 1);
            const Box boxA = SegmentBox(p[i], p[i + 1]);
            for (int other : near) {
                if (!boxA.Overlaps(runsB.RunBox(other)))
                    continue;
                for (int j = runsB.First(other); j < runsB.End(other); ++j) {
                    if (!boxA.Overlaps(SegmentBox(q[j], q[j + 1])))
                        continue;
                    const gePoint2 crossing = IntersectSegments(p[i], p[i + 1], q[j], q[j + 1], false);
                    if (crossing.isUnset())
                        continue;
                    shpZMCB_Intersection& onA = a->AddRecord(
                        crossing, i, gePoint2::segmentParam(crossing, p[i], p[i + 1]), shpZMCB_Intersection::KindOther);
                    shpZMCB_Intersection& onB = b->AddRecord(
                        crossing, j, gePoint2::segmentParam(crossing, q[j], q[j + 1]), shpZMCB_Intersection::KindOther);
                    onA.partner = &onB;
                    onB.partner = &onA;
                }
            }
        }
    }
    return true;
}
