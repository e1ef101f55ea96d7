/*
 * Joins open contours end to end into longer ones and sorts the results into open, closed and
 * left-over point contours. Contours are added first, then Rejoin runs, then the groups are
 * detached. During Rejoin the contours leave the open group and are held by raw pointer in m_ends,
 * two records to a contour, sorted by a distance key so that near ends lie close together in the
 * list. Matches decides whether two ends may meet, and Join merges their contours and rewires the
 * records. The group's CreateRejoined drives the whole sequence on clones.
 */
#include "geometry/kdContourRejoiner.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "foundation/services/IEntityGroupGuidList.h"
#include "geometry/kdContour.h"

namespace {

// At most this many passes over the ends; a pass that joins nothing ends them sooner.
constexpr int kMaxPasses = 100;
// Below this, |tH + tM| squared means the path would double back on itself.
constexpr double kReversalLimit = 1e-9;
// Below this, |tH + tM| squared means a turn of more than about 36 degrees (2 + 2 cos 36.4).
constexpr double kSmoothLimit = 3.61;
// Compared with a squared distance, so it caps the gap at about 100000 units and matters only when
// the tolerance is larger than that.
constexpr double kFarLimit = 9999999999.9;

// A span that only meets its counterpart: an out connector meets a back connector and the
// other way round; any other span meets anything but a connector.
int ConnectorCounterpart(int type)
{
    if (type == kdSpan::TypeConnectorOut)
        return kdSpan::TypeConnectorBack;
    if (type == kdSpan::TypeConnectorBack)
        return kdSpan::TypeConnectorOut;
    return -1;
}

// Two ordinary spans agree, and so do an out and a back connector in either order. Two out
// connectors fail, as does a connector beside an ordinary span, whose counterpart is -1.
bool ConnectorsAgree(int a, int b)
{
    const int forA = ConnectorCounterpart(a), forB = ConnectorCounterpart(b);
    if (forA < 0 && forB < 0)
        return true;
    return forA == b && forB == a;
}

} // namespace

kdContourRejoiner::kdContourRejoiner()
    : m_open(std::make_unique<kdContourGroup>(true)), m_closed(std::make_unique<kdContourGroup>(true)),
      m_spare(std::make_unique<kdContourGroup>(true))
{
}

kdContourRejoiner::~kdContourRejoiner() { FreeEnds(); }

// Refuses null, and refuses anything while end records exist, which is the state a failed join
// leaves behind until DetachContours frees them. A refusal here happens before the move, so the
// caller still holds the contour. A point goes with the open contours even if it reports itself
// closed.
bool kdContourRejoiner::AddContour(std::unique_ptr<kdContour>&& contour)
{
    if (!contour || !m_ends.empty())
        return false;
    kdContourGroup& group = contour->IsPoint() || !contour->IsClosed() ? *m_open : *m_closed;
    return group.AddContour(std::move(contour));
}

int kdContourRejoiner::GetOpenCount() const { return m_open->GetCount(); }
int kdContourRejoiner::GetClosedCount() const { return m_closed->GetCount(); }
int kdContourRejoiner::GetExtraCount() const { return m_spare->GetCount(); }

// Closed contours come first and the open ones are absorbed after them; the set-aside points are
// not included. New empty groups take their place, because the counts and AddContour dereference
// them without a check.
std::unique_ptr<kdContourGroup> kdContourRejoiner::DetachContours()
{
    FreeEnds();
    std::unique_ptr<kdContourGroup> all = std::move(m_closed);
    all->AbsorbGroup(std::move(m_open));
    m_open = std::make_unique<kdContourGroup>(true);
    m_closed = std::make_unique<kdContourGroup>(true);
    return all;
}

std::unique_ptr<kdContourGroup> kdContourRejoiner::DetachExtraContours()
{
    if (m_spare->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> extra = std::move(m_spare);
    m_spare = std::make_unique<kdContourGroup>(true);
    return extra;
}

// Rejoin clears the records when it succeeds, so this finds contours to delete only after a join
// has failed partway.
void kdContourRejoiner::FreeEnds()
{
    for (const End& end : m_ends) {
        // The start record (or a closed contour's) holds the contour for both of its records.
        if (end.contour && (end.kind == StartOfOpen || end.kind == StartOfClosed))
            delete end.contour;
    }
    m_ends.clear();
}

bool kdContourRejoiner::Rejoin(const kdRejoinOptions& options)
{
    if (!m_ends.empty())
        return false;
    const double tolerance = options.tolerance;
    // A single contour has nothing to pair with, so it can only close on itself or, if it is a
    // point, be set aside.
    if (m_open->GetCount() == 1) {
        kdContour* only = m_open->FirstContour();
        if (only->JoinEnds(tolerance))
            m_closed->AddContour(m_open->RemoveFirstContour());
        else if (only->IsPoint())
            m_spare->AddContour(m_open->RemoveFirstContour());
        return true;
    }
    if (m_open->IsEmpty())
        return true;

    // Points must go before BuildEnds, since removal deletes them and the records keep raw
    // pointers.
    RemovePointsOnEnds();
    if (!BuildEnds())
        return false;
    // A join changes the partner, and with a reversal the kind, of records the scan may already
    // have passed, so passes repeat until one joins nothing. Records are marked Consumed and never
    // erased, which keeps the partner indices and the references h and m valid.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool joined = false;
        for (size_t i = 0; i < m_ends.size(); ++i) {
            End& h = m_ends[i];
            if (h.kind != StartOfOpen && h.kind != EndOfOpen)
                continue;
            // Ends within tolerance of each other have keys that differ by no more than tolerance,
            // so the scan can stop here. With key 50 and tolerance 0.1 it looks as far as key
            // 50.2.
            const double limit = h.key + 2.0 * tolerance;
            for (size_t j = i + 1; j < m_ends.size() && m_ends[j].key <= limit; ++j) {
                End& m = m_ends[j];
                // The partner is the other end of the same contour. Closing a contour on itself is
                // left to JoinEnds after the passes. The first match in key order wins, not the
                // nearest.
                if (m.kind == Consumed || m.kind == StartOfClosed || h.partner == j || !Matches(h, m, options))
                    continue;
                if (!Join(h, m, options))
                    return false;
                joined = true;
                break;
            }
        }
        if (!joined)
            break;
    }

    // Only a start record hands its contour over; the end record points to the same object and
    // would give it a second owner.
    for (End& end : m_ends) {
        if (end.kind == StartOfClosed)
            m_closed->AddContour(std::unique_ptr<kdContour>(end.contour));
        else if (end.kind == StartOfOpen)
            m_open->AddContour(std::unique_ptr<kdContour>(end.contour));
        else
            continue;
        end.contour = nullptr;
    }
    m_ends.clear();
    for (auto p = m_open->HeadPosition(); p != m_open->NoPosition();) {
        kdContour* contour = *p;
        if (contour->JoinEnds(tolerance)) {
            // The iterator steps on before its old position is detached, so the loop never
            // continues from a removed element.
            m_closed->AddContour(m_open->DetachAt(p++));
        } else if (contour->IsPoint()) {
            m_spare->AddContour(m_open->DetachAt(p++));
        } else {
            ++p;
        }
    }
    return true;
}

void kdContourRejoiner::RemovePointsOnEnds()
{
    // The ends of every open contour by x, so that each point contour looks only at the ends in
    // its own x window.
    struct EndPoint {
        gePoint2 at;
        const kdContour* owner;
    };
    std::vector<EndPoint> ends;
    ends.reserve(2 * static_cast<size_t>(m_open->GetCount()));
    bool anyPoint = false;
    for (const kdContour* contour : m_open->GetContourList()) {
        ends.push_back({gePoint2(contour->StartPoint().x, contour->StartPoint().y), contour});
        ends.push_back({gePoint2(contour->EndPoint().x, contour->EndPoint().y), contour});
        anyPoint = anyPoint || contour->IsPoint();
    }
    if (!anyPoint)
        return;
    std::sort(ends.begin(), ends.end(), [](const EndPoint& a, const EndPoint& b) { return a.at.x < b.at.x; });
    // A point removed here no longer counts as another contour's end for the points after it.
    // (Only compared, never followed: a removed point is deleted.)
    std::unordered_set<const kdContour*> removed;
    for (auto p = m_open->HeadPosition(); p != m_open->NoPosition();) {
        const kdContour* point = *p;
        if (!point->IsPoint()) {
            ++p;
            continue;
        }
        const double tolerance = point->GetTolerance();
        const gePoint2 at(point->StartPoint().x, point->StartPoint().y);
        // The window is the point's own tolerance to either side: at x 5 with tolerance 0.1, ends
        // from 4.9 to 5.1 are tested.
        auto first = std::lower_bound(ends.begin(), ends.end(), at.x - tolerance,
                                      [](const EndPoint& e, double x) { return e.at.x < x; });
        bool onEnd = false;
        for (auto e = first; e != ends.end() && e->at.x <= at.x + tolerance && !onEnd; ++e) {
            // Ignoring owners already removed keeps one of several coincident points: the first
            // finds the second and goes, then the second finds no remaining neighbour and stays.
            onEnd = e->owner != point && (e->at - at).lengthSquared() < tolerance * tolerance &&
                    removed.count(e->owner) == 0;
        }
        if (onEnd) {
            removed.insert(point);
            p = m_open->RemoveAt(p);
        } else {
            ++p;
        }
    }
}

// Moves the open contours into m_ends, sorted by key. If the bounds are unset it fails before
// anything is taken from m_open.
bool kdContourRejoiner::BuildEnds()
{
    geBox2 bounds;
    m_open->GetBounds(bounds);
    if (bounds.isUnset())
        return false;
    // The keys are distances from one fixed point beyond the right side of the bounds. For x from
    // 0 to 10 that point is (20, 20), and an end at (10, 0) gets a key of about 22.36. Equal keys
    // do not prove that ends are near, so Matches still measures the gap.
    const double far = bounds.max.x + (bounds.max.x - bounds.min.x);
    const gePoint3 reference(far, far, 0.0);
    std::vector<End> ends;
    ends.reserve(2 * static_cast<size_t>(m_open->GetCount()));
    for (kdContour* contour : m_open->GetContourList()) {
        const size_t start = ends.size();
        ends.push_back({contour, StartOfOpen, (contour->StartPoint() - reference).length(), start + 1});
        ends.push_back({contour, EndOfOpen, (contour->EndPoint() - reference).length(), start});
    }
    // The records now hold the contours.
    for (std::unique_ptr<kdContour>& contour : m_open->RemoveAll())
        contour.release();

    std::vector<size_t> order(ends.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&ends](size_t a, size_t b) { return ends[a].key < ends[b].key; });
    // Partner indices refer to the unsorted list and must be translated. With keys 5, 9, 3, 7 the
    // order is 2, 0, 3, 1 and sortedAt is 1, 3, 0, 2, so record 0 lands at 1 and its partner,
    // record 1, at 3.
    std::vector<size_t> sortedAt(ends.size());
    for (size_t i = 0; i < order.size(); ++i)
        sortedAt[order[i]] = i;
    m_ends.reserve(ends.size());
    for (size_t i : order) {
        m_ends.push_back(ends[i]);
        m_ends.back().partner = sortedAt[ends[i].partner];
    }
    return true;
}

bool kdContourRejoiner::Matches(const End& h, const End& m, const kdRejoinOptions& options) const
{
    // Two starts or two ends can meet only if one contour is reversed, which allowSameEnds
    // permits.
    if (!options.allowSameEnds && h.kind == m.kind)
        return false;
    const bool hStart = h.kind == StartOfOpen, mStart = m.kind == StartOfOpen;
    const kdSpan* hSpan = hStart ? h.contour->FirstSpan() : h.contour->LastSpan();
    const kdSpan* mSpan = mStart ? m.contour->FirstSpan() : m.contour->LastSpan();
    if (!ConnectorsAgree(hSpan->GetType(), mSpan->GetType()))
        return false;
    const gePoint3& hAt = hStart ? h.contour->StartPoint() : h.contour->EndPoint();
    const gePoint3& mAt = mStart ? m.contour->StartPoint() : m.contour->EndPoint();
    const double apart = (hAt - mAt).lengthSquared();
    // The comparison is strict, so a zero tolerance matches nothing, not even coincident ends.
    if (!(apart < options.tolerance * options.tolerance))
        return false;
    const gePoint2 tH = hStart ? hSpan->GetStartTangent(true) : hSpan->GetEndTangent(true);
    gePoint2 tM = mStart ? mSpan->GetStartTangent(true) : mSpan->GetEndTangent(true);
    // One of two like ends will be reversed, so its tangent is flipped to compare directions as
    // they will be after the join.
    if (h.kind == m.kind)
        tM = -tM;
    // For unit tangents this is 4 when the path runs straight on, 2 at a right angle and 0 when it
    // doubles back.
    const double turn = (tH + tM).lengthSquared();
    // If either span is an arc the test is passed over, since opposite tangents there need not
    // mean that the path retraces itself.
    if (!options.skipReversalTest && turn < kReversalLimit && !hSpan->IsArc() && !mSpan->IsArc())
        return false;
    if (options.smoothOnly && turn < kSmoothLimit)
        return false;
    return apart < kFarLimit;
}

// The record keeps its place in space and so its key; only the roles of start and end change hands
// between the two partners.
void kdContourRejoiner::Reverse(End& record)
{
    record.contour->Reverse();
    End& other = m_ends[record.partner];
    std::swap(record.kind, other.kind);
}

// Appends the contour that starts at the meeting point to the one that ends there. The two records
// must belong to different contours, which the partner check in Rejoin ensures.
bool kdContourRejoiner::Join(End& h, End& m, const kdRejoinOptions& options)
{
    // Two starts reverse h and two ends reverse m, so in both cases h becomes the end that m is
    // appended to.
    if (h.kind == m.kind)
        Reverse(h.kind == StartOfOpen ? h : m);
    End& p = h.kind == EndOfOpen ? h : m;
    End& q = h.kind == EndOfOpen ? m : h;
    kdContour* joined = p.contour;
    kdContour* absorbed = q.contour;
    // The guid is noted before the append, which takes the absorbed contour away.
    if (options.entityGroup && !absorbed->GetGuid().IsNull())
        options.entityGroup->AddGuid(absorbed->GetGuid());
    std::unique_ptr<kdContour> taken(absorbed);
    if (!joined->Append(std::move(taken))) {
        taken.release(); // still held by its records
        return false;
    }
    const size_t pAt = static_cast<size_t>(&p - m_ends.data()), qAt = static_cast<size_t>(&q - m_ends.data());
    // The outer records must be looked up before p and q are overwritten. If A has records 0 and
    // 3, B has 4 and 7, and 3 meets 4, then 0 and 7 become partners, 7 now points to A, and 3 and
    // 4 are consumed.
    End& start = m_ends[p.partner];
    End& end = m_ends[q.partner];
    start.partner = q.partner;
    end.partner = p.partner;
    end.contour = joined;
    p.kind = q.kind = Consumed;
    p.contour = q.contour = nullptr;
    p.partner = qAt;
    q.partner = pAt;
    // A closed result leaves the matching and keeps a single owning record. With smoothOnly it
    // stays open in the records and is sorted by the last loop of Rejoin.
    if (!options.smoothOnly && joined->IsClosed()) {
        start.kind = StartOfClosed;
        end.kind = Consumed;
        end.contour = nullptr;
    }
    return true;
}

std::unique_ptr<kdContourGroup> kdContourGroup::CreateRejoined(double tolerance, bool allowSameEnds,
                                                               bool smoothOnly) const
{
    // With fewer than two open contours there is nothing to pair, so the copy is returned without
    // trying to close a lone one.
    if (GetCount() < 2 || GetOpenContourCount() < 2)
        return Clone();
    kdContourRejoiner rejoiner;
    // Working on clones leaves this group unchanged, whether or not the rejoin succeeds.
    for (const kdContour* contour : m_contours) {
        std::unique_ptr<kdContour> clone = contour->Clone();
        if (!clone)
            return nullptr;
        rejoiner.AddContour(std::move(clone));
    }
    kdRejoinOptions options;
    options.tolerance = tolerance;
    options.allowSameEnds = allowSameEnds;
    options.smoothOnly = smoothOnly;
    if (!rejoiner.Rejoin(options))
        return nullptr;
    // Points that Rejoin set aside are not in the result; they are freed with the rejoiner.
    return rejoiner.DetachContours();
}
