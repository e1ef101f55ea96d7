// The group's clean-ups and the operations that make new groups from one.

#include <algorithm>
#include <cmath>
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

// One contour as the duplicate search sees it.
struct DuplicateRecord {
    kdContour* contour;
    kdContourGroup::Position position; // in the group's list
    gePoint2 corner;                   // the lower left point
    double key;                        // distance from the corner to the group's outer reference point
    gePoint2 centroid;
    bool single = false; // one span
    bool centroidKnown = false;
    bool marked = false;

    const gePoint2& Centroid()
    {
        if (!centroidKnown) {
            centroid = contour->ComputeCentroid();
            centroidKnown = true;
        }
        return centroid;
    }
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

// Whether q repeats p: the same corner, bounds and centroid within the tolerance. The shape
// tests of single spans and areas come after.
bool SameFrame(DuplicateRecord& p, DuplicateRecord& q, double tolerance)
{
    if (!Closer(q.corner, p.corner, tolerance))
        return false;
    const geBox2 a = p.contour->GetBounds(), b = q.contour->GetBounds();
    if (!Closer(a.min, b.min, tolerance) || !Closer(a.max, b.max, tolerance))
        return false;
    return Closer(p.Centroid(), q.Centroid(), 2.0 * tolerance);
}

} // namespace

int kdContourGroup::RemoveDuplicateContours(double tolerance, bool byDepth)
{
    if (m_contours.size() < 2)
        return 0;
    const gePoint2 reference = GetOuterReferencePoint();
    if (reference.isUnset())
        return 0;
    std::vector<DuplicateRecord> records;
    records.reserve(m_contours.size());
    // What the search asks of each contour is read here, in list order: the search itself visits
    // the contours in the order of their keys, and a large group does not stay in the cache.
    for (Position p = HeadPosition(); p != NoPosition(); ++p) {
        kdContour* contour = *p;
        const gePoint2 corner = contour->GetLowerLeftPoint();
        DuplicateRecord record{contour, p, corner, (corner - reference).length(), gePoint2()};
        record.single = contour->GetSpanCount() == 1;
        records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const DuplicateRecord& a, const DuplicateRecord& b) { return a.key < b.key; });

    for (size_t i = 0; i < records.size(); ++i) {
        DuplicateRecord& p = records[i];
        if (p.marked)
            continue;
        if (!std::isfinite(p.key)) {
            p.marked = true;
            continue;
        }
        const bool pSingle = p.single;
        for (size_t j = i + 1; j < records.size() && records[j].key <= p.key + 2.0 * tolerance; ++j) {
            DuplicateRecord& q = records[j];
            if (q.marked || !SameFrame(p, q, tolerance))
                continue;
            const bool qSingle = q.single;
            if (pSingle && qSingle) {
                const gePoint2 a = p.contour->FirstSpan()->GetPointAt(0.43);
                const gePoint2 b = q.contour->FirstSpan()->GetPointAt(0.43);
                q.marked = Closer(a, b, tolerance);
            } else if (!pSingle && !qSingle) {
                if (byDepth && !(HighestZ(*p.contour) < HighestZ(*q.contour))) {
                    p.marked = true;
                    break;
                }
                q.marked = true;
            } else {
                q.marked = p.contour->GetArea() < 0.0001 && q.contour->GetArea() < 0.0001;
            }
        }
    }

    int removed = 0;
    for (const DuplicateRecord& record : records)
        if (record.marked) {
            RemoveAt(record.position);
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
