// The group's clean-ups and the operations that make new groups from one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

template <class Test> int kdContourGroup::DiscardWhere(Test test)
{
    int removed = 0;
    for (Position p = HeadPosition(); p != NoPosition();) {
        if (test(**p)) {
            p = RemoveAt(p);
            ++removed;
        } else {
            ++p;
        }
    }
    return removed;
}

int kdContourGroup::RemoveDegenerateContours()
{
    return DiscardWhere([](const kdContour& contour) { return contour.IsDegenerate(); });
}

int kdContourGroup::RemoveOpenAndZeroAreaContours()
{
    return DiscardWhere(
        [](const kdContour& contour) { return !contour.IsClosed() || std::fabs(contour.GetSignedArea()) < 1e-9; });
}

int kdContourGroup::RemovePointContours()
{
    return DiscardWhere([](const kdContour& contour) { return contour.IsPoint(); });
}

void kdContourGroup::TidyConnectors(double distance)
{
    DiscardWhere([distance](kdContour& contour) { return !contour.TidyConnectors(distance); });
}

bool kdContourGroup::StripFlatSpans(double height)
{
    DiscardWhere([height](kdContour& contour) {
        if (contour.IsClosed())
            contour.RemoveFlatLoops();
        if (contour.IsEmpty())
            return true;
        contour.LiftFlatSpans(height);
        return contour.IsEmpty();
    });
    return true;
}

namespace {

// One contour as the duplicate search sees it, in key order. What the scan reads for every
// neighbour is held here; the contour itself is asked only for the rare close pairs.
struct DuplicateEntry {
    double key;      // distance from the lower left point to the outer reference point
    gePoint2 corner; // the lower left point
    uint32_t index;  // in the caller's order
    bool marked;
};

bool Closer(const gePoint2& a, const gePoint2& b, double distance)
{
    return (a - b).lengthSquared() < distance * distance;
}

double HighestZ(const kdContour& contour)
{
    double low = 0.0, high = 0.0;
    contour.GetZRange(low, high);
    return high;
}

// Which contours could stand in a close pair at all. A pair's lower left bound corners lie
// within the tolerance of each other, so a contour with no other corner that near is neither
// repeated nor repeats another, wherever the scan meets it: only the others need their lower
// left points and keys. The corners are found on columns twice the tolerance wide, sorted by
// height. Counting a contour in costs only time, so bounds that are not plain numbers, and
// crowds where the look would be long, count in.
std::vector<bool> CouldRepeat(const std::vector<geBox2>& bounds, const geBox2& all, double tolerance)
{
    constexpr double kLargest = 1e150; // far from overflowing a key
    constexpr int kLongestLook = 32;
    const auto plain = [kLargest](double v) { return std::isfinite(v) && std::fabs(v) <= kLargest; };
    std::vector<bool> candidate(bounds.size(), true);
    const double reach = tolerance * (1.0 + 1e-9); // a little wide of the frame test's own
    const double cell = 2.0 * reach;
    if (!(tolerance > 0.0) || !plain(tolerance) || all.isUnset() || !plain(all.min.x) || !plain(all.min.y) ||
        !plain(all.max.x) || !plain(all.max.y) || !((all.max.x - all.min.x) / cell < 1e15))
        return candidate;

    struct Probe {
        int64_t column;
        gePoint2 at;
        uint32_t index;
    };
    std::vector<Probe> probes;
    probes.reserve(bounds.size());
    for (size_t i = 0; i < bounds.size(); ++i) {
        const geBox2& box = bounds[i];
        if (box.isUnset() || !plain(box.min.x) || !plain(box.min.y))
            continue;
        probes.push_back(
            {static_cast<int64_t>(std::floor((box.min.x - all.min.x) / cell)), box.min, static_cast<uint32_t>(i)});
        candidate[i] = false;
    }
    std::sort(probes.begin(), probes.end(), [](const Probe& a, const Probe& b) {
        if (a.column != b.column)
            return a.column < b.column;
        return a.at.y < b.at.y || (a.at.y == b.at.y && a.index < b.index);
    });

    const auto near = [reach](const Probe& a, const Probe& b) {
        return std::fabs(a.at.x - b.at.x) <= reach && std::fabs(a.at.y - b.at.y) <= reach;
    };
    // Each probe looks for itself in its own column and the columns either side; a pair of
    // corners within reach is always less than one column apart.
    size_t start = 0;
    size_t previous = 0, previousEnd = 0; // the column before, when it is the one to the left
    for (size_t group = 0; start < probes.size(); ++group) {
        size_t end = start;
        while (end < probes.size() && probes[end].column == probes[start].column)
            ++end;
        const int64_t column = probes[start].column;
        const bool left = group > 0 && probes[previous].column == column - 1;
        const bool right = end < probes.size() && probes[end].column == column + 1;
        size_t rightEnd = end;
        while (right && rightEnd < probes.size() && probes[rightEnd].column == column + 1)
            ++rightEnd;
        size_t leftFrom = previous, rightFrom = end;
        for (size_t i = start; i < end; ++i) {
            const Probe& probe = probes[i];
            int looked = 0;
            bool found = false;
            for (size_t j = i; j-- > start && !found && probe.at.y - probes[j].at.y <= reach;)
                found = near(probe, probes[j]) || ++looked > kLongestLook;
            for (size_t j = i + 1; j < end && !found && probes[j].at.y - probe.at.y <= reach; ++j)
                found = near(probe, probes[j]) || ++looked > kLongestLook;
            const auto across = [&](size_t& from, size_t to) {
                while (from < to && probes[from].at.y < probe.at.y - reach)
                    ++from;
                for (size_t j = from; j < to && !found && probes[j].at.y <= probe.at.y + reach; ++j)
                    found = near(probe, probes[j]) || ++looked > kLongestLook;
            };
            if (left)
                across(leftFrom, previousEnd);
            if (right)
                across(rightFrom, rightEnd);
            if (found)
                candidate[probe.index] = true;
        }
        previous = start;
        previousEnd = end;
        start = end;
    }
    return candidate;
}

// The centroids the frame test asks for, computed once each and only for contours that reach it.
class LazyCentroids {
public:
    explicit LazyCentroids(size_t count) : m_known(count, false), m_centroids(count) {}
    const gePoint2& Of(const kdContour& contour, uint32_t index)
    {
        if (!m_known[index]) {
            m_centroids[index] = contour.ComputeCentroid();
            m_known[index] = true;
        }
        return m_centroids[index];
    }

private:
    std::vector<bool> m_known;
    std::vector<gePoint2> m_centroids;
};

} // namespace

gePoint2 kdContourGroup::OuterReferencePoint(const geBox2& box)
{
    if (box.isUnset())
        return gePoint2();
    return gePoint2(2.0 * box.max.x - box.min.x, 2.0 * box.max.y - box.min.y);
}

std::vector<bool> kdContourGroup::FindDuplicateContours(const std::vector<const kdContour*>& contours, double tolerance,
                                                        bool byDepth)
{
    std::vector<bool> duplicate(contours.size(), false);
    if (contours.size() < 2)
        return duplicate;
    // The bounds of each contour are read in one pass in the caller's order: the scan visits
    // them in key order, and a large drawing does not stay in the cache.
    std::vector<geBox2> bounds;
    bounds.reserve(contours.size());
    geBox2 all;
    for (const kdContour* contour : contours) {
        bounds.push_back(contour->GetBounds());
        all.extend(bounds.back());
    }
    const gePoint2 reference = OuterReferencePoint(all);
    if (reference.isUnset())
        return duplicate;
    const std::vector<bool> candidate = CouldRepeat(bounds, all, tolerance);
    std::vector<DuplicateEntry> entries;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (!candidate[i])
            continue;
        const gePoint2 corner = contours[i]->GetLowerLeftPoint();
        const double key = (corner - reference).length();
        // A contour whose place is no number goes, and is no partner of any other.
        if (std::isfinite(key))
            entries.push_back({key, corner, static_cast<uint32_t>(i), false});
        else
            duplicate[i] = true;
    }
    // Equal keys keep the caller's order.
    std::sort(entries.begin(), entries.end(), [](const DuplicateEntry& a, const DuplicateEntry& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    });

    LazyCentroids centroids(contours.size());
    // Whether q repeats p: the same corner, bounds and centroid within the tolerance. The shape
    // tests of single spans and areas come after.
    auto sameFrame = [&](const DuplicateEntry& p, const DuplicateEntry& q) {
        if (!Closer(q.corner, p.corner, tolerance))
            return false;
        const geBox2 &boxA = bounds[p.index], &boxB = bounds[q.index];
        if (!Closer(boxA.min, boxB.min, tolerance) || !Closer(boxA.max, boxB.max, tolerance))
            return false;
        return Closer(centroids.Of(*contours[p.index], p.index), centroids.Of(*contours[q.index], q.index),
                      2.0 * tolerance);
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        DuplicateEntry& p = entries[i];
        if (p.marked)
            continue;
        const kdContour& a = *contours[p.index];
        for (size_t j = i + 1; j < entries.size() && entries[j].key <= p.key + 2.0 * tolerance; ++j) {
            DuplicateEntry& q = entries[j];
            if (q.marked || !sameFrame(p, q))
                continue;
            const kdContour& b = *contours[q.index];
            const bool pSingle = a.GetSpanCount() == 1, qSingle = b.GetSpanCount() == 1;
            if (pSingle && qSingle) {
                q.marked = Closer(a.FirstSpan()->GetPointAt(0.43), b.FirstSpan()->GetPointAt(0.43), tolerance);
            } else if (!pSingle && !qSingle) {
                if (byDepth && !(HighestZ(a) < HighestZ(b))) {
                    p.marked = true;
                    break;
                }
                q.marked = true;
            } else {
                q.marked = a.GetArea() < 0.0001 && b.GetArea() < 0.0001;
            }
        }
    }
    for (const DuplicateEntry& entry : entries)
        if (entry.marked)
            duplicate[entry.index] = true;
    return duplicate;
}

int kdContourGroup::RemoveDuplicateContours(double tolerance, bool byDepth)
{
    if (m_contours.size() < 2)
        return 0;
    // The list is walked once: its nodes lie anywhere in memory, and the few duplicates are
    // unlinked through their kept positions.
    std::vector<const kdContour*> contours;
    std::vector<Position> positions;
    contours.reserve(m_contours.size());
    positions.reserve(m_contours.size());
    for (Position p = HeadPosition(); p != NoPosition(); ++p) {
        contours.push_back(*p);
        positions.push_back(p);
    }
    const std::vector<bool> duplicate = FindDuplicateContours(contours, tolerance, byDepth);
    int removed = 0;
    for (size_t i = 0; i < positions.size(); ++i)
        if (duplicate[i]) {
            RemoveAt(positions[i]);
            ++removed;
        }
    return removed;
}

std::unique_ptr<kdContourGroup> kdContourGroup::CreateReduced(double tolerance) const
{
    if (!(tolerance > 0.0) || m_contours.empty())
        return nullptr;
    auto reduced = std::make_unique<kdContourGroup>(true);
    for (const kdContour* contour : m_contours) {
        if (contour->IsEmpty())
            continue;
        std::unique_ptr<kdContour> piece = contour->CreateReduced(tolerance);
        if (!piece)
            return nullptr;
        reduced->AddContour(std::move(piece));
    }
    if (reduced->IsEmpty())
        return nullptr;
    return reduced;
}

std::unique_ptr<kdContourGroup> SplitContourIntoSpans(const kdContour* contour, bool reversed)
{
    if (!contour)
        return nullptr;
    auto pieces = std::make_unique<kdContourGroup>(true);
    for (const kdSpan* span : contour->GetSpanList()) {
        std::unique_ptr<kdSpan> clone = span->Clone();
        if (!clone)
            return nullptr;
        auto piece = std::make_unique<kdContour>(contour->GetTolerance());
        piece->AppendSpan(std::move(clone));
        pieces->AddContour(std::move(piece)); // a piece left empty is deleted
    }
    if (reversed) {
        std::vector<std::unique_ptr<kdContour>> forwards = pieces->RemoveAll();
        for (std::unique_ptr<kdContour>& piece : forwards) {
            piece->Reverse();
            pieces->AddContourAtHead(std::move(piece));
        }
    }
    return pieces;
}
