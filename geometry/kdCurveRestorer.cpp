#include "geometry/kdCurveRestorer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

// Keys of one end agree to this (they are squared distances of copied vertices).
constexpr double kKeyTolerance = 1e-9;
// Points of a run agree to 1e-7, tested on squared distances.
constexpr double kPointTolerance = 1e-7;
constexpr int kMaxProbes = 100;

using Position = kdContour::Position;

bool Meets(const gePoint3& a, const gePoint3& b) { return (a - b).lengthSquared() < kPointTolerance * kPointTolerance; }

// The span's polygon at the tolerance into points, which keeps its memory for the next.
void PolygonOf(const kdSpan& span, double tolerance, std::vector<gePoint3>& points)
{
    points.clear();
    span.AppendPolyline3D(points, tolerance, true);
}

Position NextWrapped(const kdContour& contour, Position p)
{
    ++p;
    return p == contour.NoPosition() ? contour.HeadPosition() : p;
}

enum class RunResult { Unchanged, Replaced, CloneFailed };

// Replaces the run of spans from the one at start that follows the reference span's polygon
// (as FindReference made it; reversed here when met at its end). On Replaced, next is where the
// walk goes on and wrapped tells whether the run went past the last span.
RunResult ReplaceRun(kdContour& contour, Position start, const kdSpan& reference, bool atEnd, double tolerance,
                     std::vector<gePoint3>& polygon, Position& next, bool& wrapped)
{
    if (polygon.size() < 2)
        return RunResult::Unchanged;
    if (atEnd)
        std::reverse(polygon.begin(), polygon.end());
    const size_t segments = polygon.size() - 1;
    if (segments == 1 && reference.IsStraight())
        return RunResult::Unchanged;

    // The spans from start whose ends follow the polygon's vertices, wrapping, never twice.
    std::vector<Position> run;
    if (segments == 1) {
        run.push_back(start);
    } else {
        Position p = start;
        const size_t most = std::min(segments, static_cast<size_t>(contour.GetSpanCount()));
        while (run.size() < most && Meets((*p)->GetEnd(), polygon[run.size() + 1])) {
            run.push_back(p);
            p = NextWrapped(contour, p);
        }
    }
    if (run.empty())
        return RunResult::Unchanged;

    std::unique_ptr<kdSpan> piece = reference.Clone();
    if (!piece)
        return RunResult::CloneFailed;
    if (atEnd)
        piece->Reverse();
    if (run.size() < segments) {
        // The run stops inside the span: cut the span where the run's last span ends, or where
        // it starts when that end lies off the curve.
        gePoint2 cut((*run.back())->GetEnd().x, (*run.back())->GetEnd().y);
        double t = 0.0;
        if (piece->ClosestPoint(cut, &t, nullptr, tolerance) > 10.0 * tolerance * tolerance) {
            cut = gePoint2((*run.back())->GetStart().x, (*run.back())->GetStart().y);
            run.pop_back();
            if (run.empty())
                return RunResult::Unchanged;
            piece->ClosestPoint(cut, &t, nullptr, tolerance);
        }
        std::unique_ptr<kdSpan> first, second;
        if (!piece->Split(t, first, second) || !first)
            return RunResult::Unchanged;
        first->SetEnd2D(cut);
        piece = std::move(first);
    }

    wrapped = false;
    for (size_t i = 1; i < run.size(); ++i)
        wrapped = wrapped || run[i] == contour.HeadPosition();
    contour.InsertSpanBefore(start, std::move(piece));
    const Position inserted = std::prev(start);
    for (const Position p : run)
        contour.RemoveSpanAt(p);
    next = std::next(inserted);
    return RunResult::Replaced;
}

} // namespace

kdCurveRestorer::kdCurveRestorer(const kdContourGroup& reference) : m_reference(&reference) { Build(); }

kdCurveRestorer::kdCurveRestorer(std::unique_ptr<kdContourGroup>&& reference)
    : m_reference(reference.get()), m_owned(std::move(reference))
{
    if (m_reference)
        Build();
}

kdCurveRestorer::~kdCurveRestorer() = default;

void kdCurveRestorer::Clear()
{
    m_table.clear();
    m_owned.reset();
    m_reference = nullptr;
}

void kdCurveRestorer::Build()
{
    m_referencePoint = m_reference->GetOuterReferencePoint();
    if (m_referencePoint.isUnset())
        return;
    auto key = [this](const gePoint3& p) { return (gePoint2(p.x, p.y) - m_referencePoint).lengthSquared(); };
    for (const kdContour* contour : m_reference->GetContourList()) {
        for (const kdSpan* span : contour->GetSpanList()) {
            m_table.push_back({false, key(span->GetStart()), span});
            m_table.push_back({true, key(span->GetEnd()), span});
        }
    }
    std::stable_sort(m_table.begin(), m_table.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

const kdSpan* kdCurveRestorer::FindReference(const kdSpan& straight, double tolerance, bool& atEnd,
                                             std::vector<gePoint3>& polygon) const
{
    const gePoint3& a = straight.GetStart();
    const gePoint3& b = straight.GetEnd();
    const double k = (gePoint2(a.x, a.y) - m_referencePoint).lengthSquared();
    auto near = [k](const Entry& e) { return std::fabs(e.key - k) <= kKeyTolerance; };
    // Any entry of the run of keys near k, then the run's first.
    size_t low = 0, high = m_table.size();
    size_t found = m_table.size();
    for (int probes = 0; probes < kMaxProbes && low < high; ++probes) {
        const size_t mid = low + (high - low) / 2;
        if (near(m_table[mid])) {
            found = mid;
            break;
        }
        if (m_table[mid].key < k)
            low = mid + 1;
        else
            high = mid;
    }
    if (found == m_table.size())
        return nullptr;
    while (found > 0 && near(m_table[found - 1]))
        --found;
    for (size_t i = found; i < m_table.size() && near(m_table[i]); ++i) {
        const Entry& entry = m_table[i];
        if (!Meets(a, entry.atEnd ? entry.span->GetEnd() : entry.span->GetStart()))
            continue;
        PolygonOf(*entry.span, tolerance, polygon);
        if (polygon.size() < 2)
            continue;
        if (Meets(b, entry.atEnd ? polygon[polygon.size() - 2] : polygon[1])) {
            atEnd = entry.atEnd;
            return entry.span;
        }
    }
    return nullptr;
}

bool kdCurveRestorer::Walk(kdContour& contour, double tolerance) const
{
    // The matched span's polygon, made once for finding it and following it.
    std::vector<gePoint3> polygon;
    for (Position p = contour.HeadPosition(); p != contour.NoPosition();) {
        bool atEnd = false;
        const kdSpan* reference = (*p)->IsStraight() ? FindReference(**p, tolerance, atEnd, polygon) : nullptr;
        if (!reference) {
            ++p;
            continue;
        }
        Position next;
        bool wrapped = false;
        switch (ReplaceRun(contour, p, *reference, atEnd, tolerance, polygon, next, wrapped)) {
        case RunResult::CloneFailed: contour.RemoveAllSpans(); return false;
        case RunResult::Unchanged: ++p; break;
        case RunResult::Replaced: p = wrapped ? contour.NoPosition() : next; break;
        }
    }
    return true;
}

std::unique_ptr<kdContour> kdCurveRestorer::RestoreCurves(const kdContour* contour, double tolerance) const
{
    if (m_table.empty() || !contour || contour->IsEmpty() || !(tolerance > 0.0))
        return nullptr;
    std::unique_ptr<kdContour> restored = contour->Clone();
    if (!restored || !RestoreCurvesInPlace(*restored, tolerance))
        return nullptr;
    return restored;
}

bool kdCurveRestorer::RestoreCurvesInPlace(kdContour& contour, double tolerance) const
{
    if (m_table.empty() || contour.IsEmpty() || !(tolerance > 0.0))
        return false;
    // Runs that match only the other way round are found walking the reversed contour.
    if (Walk(contour, tolerance)) {
        contour.Reverse();
        Walk(contour, tolerance);
        contour.Reverse();
    }
    contour.InvalidateCaches();
    return !contour.IsEmpty();
}

float FloatPointDistanceSquared(const gePoint3& a, const gePoint3& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    const float dz = static_cast<float>(a.z - b.z);
    return dx * dx + dy * dy + dz * dz;
}
