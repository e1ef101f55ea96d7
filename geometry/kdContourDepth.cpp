// Paths at a cutting tool's depth made from centre lines whose z holds the clearance, and copies
// whose heights are clamped to a floor.

#include <cmath>

#include "foundation/services/mcToolProfile.h"
#include "geometry/ContourSupport.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"

using namespace contour_support;

namespace {

gePoint3 WithZ(const gePoint3& p, double z) { return gePoint3(p.x, p.y, z); }

// The 2D point at the fraction along the line, at height 0.
gePoint3 AlongAtZero(const kdSpan& line, double fraction)
{
    const gePoint3& a = line.GetStart();
    const gePoint3& b = line.GetEnd();
    return gePoint3(a.x + fraction * (b.x - a.x), a.y + fraction * (b.y - a.y), 0.0);
}

} // namespace

double kdContour::SignedToolDepth(double clearance, const mcToolProfile& tool, bool metric)
{
    // The profile is looked up by the size of the clearance and the sign is put back afterwards:
    // if the profile height at 3 is 2, a clearance of -3 gives -2.
    const double depth = tool.GetProfileHeight(static_cast<float>(std::fabs(clearance)), metric);
    return clearance < 0.0 ? -depth : depth;
}

std::unique_ptr<kdContour> kdContour::CreateToolDepthPath(const mcToolProfile* tool, bool metric) const
{
    if (!tool || IsEmpty())
        return nullptr;
    auto path = std::make_unique<kdContour>(GetId(), GetTolerance());
    const double squaredTolerance = GetTolerance() * GetTolerance();
    const double flat = tool->GetFlatRadius(metric);
    constexpr int maxLevel = 5;
    auto depth = [&](double clearance) { return SignedToolDepth(clearance, *tool, metric); };

    for (const kdSpan* span : GetSpanList()) {
        const gePoint3& start = span->GetStart();
        const gePoint3& end = span->GetEnd();
        const double c0 = start.z;
        const double c1 = end.z;
        const int type = span->GetType();
        // Starts again at 0 for each span, as the recursion depth of AddToolDepthLine.
        int level = 0;
        // Stays false for a span that none of the branches accepts, and then the whole path is
        // given up rather than left with a gap.
        bool ok = false;
        // The type code alone does not make a span an arc: only an arc span has a bulge.
        if (const auto* arc = span->IsArc() ? dynamic_cast<const kdArcSpan*>(span) : nullptr) {
            // An arc is cut at one depth, taken from the clearance at its start; the clearance at
            // its end is not used.
            const double z = depth(c0);
            ok = path->AddArc(WithZ(start, z), WithZ(end, z), arc->GetBulge(), kdSpan::TypeArc);
        } else if (type == kdSpan::TypePoint) {
            ok = path->MoveTo(WithZ(start, depth(c0)));
        } else if (span->IsStraight() && (std::fabs(c0) < 1e-6 || std::fabs(c1) < 1e-6) && flat > 0.0) {
            // A flat bottom cuts at depth 0 out to its radius from where the clearance is 0.
            const bool fromZero = std::fabs(c0) < 1e-6;
            const double other = std::fabs(fromZero ? c1 : c0);
            // The flat bottom covers the whole line, so it stays at depth 0.
            if (flat >= other) {
                ok = path->AddLine(WithZ(start, 0.0), WithZ(end, 0.0), kdSpan::TypeLine);
            } else if (fromZero) {
                // Clearance changes evenly along the line, so the flat part ends at the fraction
                // flat / other. With clearances 0 and -10 and a flat radius of 4, that is 0.4 of
                // the way, and the rest is refined from -4 to -10.
                const gePoint3 t = AlongAtZero(*span, flat / other);
                ok = path->AddLine(start, t, kdSpan::TypeLine) &&
                     path->AddToolDepthLine(t, WithZ(end, depth(c1)), -flat, c1, type, *tool, metric, squaredTolerance,
                                            maxLevel, level);
            } else {
                // The mirrored case measures from the far end: clearances -10 and 0 with a flat
                // radius of 4 split the line at 0.6.
                const gePoint3 t = AlongAtZero(*span, 1.0 - flat / other);
                ok = path->AddToolDepthLine(WithZ(start, depth(c0)), t, c0, -flat, type, *tool, metric,
                                            squaredTolerance, maxLevel, level) &&
                     path->AddLine(t, end, kdSpan::TypeLine);
            }
        } else if (span->IsStraight()) {
            ok = path->AddToolDepthLine(WithZ(start, depth(c0)), WithZ(end, depth(c1)), c0, c1, type, *tool, metric,
                                        squaredTolerance, maxLevel, level);
        }
        if (!ok)
            return nullptr;
    }
    if (IsClosed())
        path->JoinEnds();
    if (path->IsEmpty())
        return nullptr;
    return path;
}

bool kdContour::AddToolDepthLine(const gePoint3& p, const gePoint3& q, double clearanceP, double clearanceQ,
                                 int32_t type, const mcToolProfile& tool, bool metric, double squaredTolerance,
                                 int maxLevel, int& level)
{
    // With maxLevel 5, levels 1 to 4 may split and level 5 may not, so one call from outside adds
    // at most 16 lines.
    ++level;
    const double clearanceM = (clearanceP + clearanceQ) / 2.0;
    gePoint3 m = (p + q) * 0.5;
    // The clearance in the middle is the plain mean, but the tool's depth need not be, so it is
    // looked up again instead of averaged.
    m.z = SignedToolDepth(clearanceM, tool, metric);
    bool ok;
    // The line is halved while the true depth at its middle lies further from the straight line
    // than the tolerance. Only the middle is tested. The halves are added in order, and a failure
    // in the first skips the second.
    if (level < maxLevel && (gePoint3::closestOnSegment(p, q, m) - m).lengthSquared() > squaredTolerance)
        ok = AddToolDepthLine(p, m, clearanceP, clearanceM, type, tool, metric, squaredTolerance, maxLevel, level) &&
             AddToolDepthLine(m, q, clearanceM, clearanceQ, type, tool, metric, squaredTolerance, maxLevel, level);
    else
        ok = AddLine(p, q, type);
    // Undone on the way out, so the second half starts from the same level as the first.
    --level;
    return ok;
}

std::unique_ptr<kdContour> kdContour::CreateClampedZCopy(double floorZ, double tolerance) const
{
    // Any exception while copying is turned into a null result, and the partial copy is released.
    try {
        auto copy = std::make_unique<kdContour>(GetId(), GetTolerance());
        bool raised = false;
        for (const kdSpan* span : GetSpanList()) {
            std::unique_ptr<kdSpan> clone = span->Clone();
            if (!clone)
                return nullptr;
            // Each end is raised separately, so with floor -5 a line from z -8 to z -2 becomes one
            // from -5 to -2.
            if (clone->GetStart().z < floorZ) {
                clone->SetStart(WithZ(clone->GetStart(), floorZ));
                raised = true;
            }
            if (clone->GetEnd().z < floorZ) {
                clone->SetEnd(WithZ(clone->GetEnd(), floorZ));
                raised = true;
            }
            AppendUnchecked(*copy, std::move(clone));
        }
        // Merging is skipped when nothing was raised or the tolerance is not positive, so spans
        // already lying at the floor are then kept as they were.
        if (raised && tolerance > 0.0)
            copy->MergeCollinearSpansAtZ(floorZ, tolerance);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

bool kdContour::MergeCollinearSpansAtZ(double z, double tolerance)
{
    auto atZ = [z](Position p) {
        return std::fabs(At(p)->GetStart().z - z) < 1e-8 && std::fabs(At(p)->GetEnd().z - z) < 1e-8;
    };
    Position p = HeadPosition();
    while (p != NoPosition()) {
        if (!atZ(p)) {
            ++p;
            continue;
        }
        Position first = p;
        int count = 0;
        for (; p != NoPosition() && atZ(p); ++p)
            ++count;
        if (p == NoPosition())
            break; // a run that reaches the end stays as it is
        // p is now the first span beyond the run. It survives the collapse, so the walk can go on
        // from it.
        if (count >= 2 && AreSpanEndsNearChord(first, p, tolerance))
            CollapseSpansBetween(first, p);
    }
    InvalidateCaches();
    return true;
}

bool kdContour::AreSpanEndsNearChord(Position first, Position stop, double distance) const
{
    if (first == NoPosition() || stop == NoPosition())
        return false;
    // The chord ends at the start of stop, which is where the run before it ends.
    const gePoint3 a = At(first)->GetStart();
    const gePoint3 b = At(stop)->GetStart();
    for (Position q = first; q != stop; ++q) {
        if (q == NoPosition())
            return false;
        const gePoint3& e = At(q)->GetEnd();
        // Written as a negated comparison, so a distance that is not a number also counts as too
        // far.
        if (!((gePoint3::closestOnSegment(a, b, e) - e).lengthSquared() < distance * distance))
            return false;
    }
    return true;
}

bool kdContour::CollapseSpansBetween(Position first, Position stop)
{
    if (first == NoPosition() || stop == NoPosition() || first == stop)
        return false;
    // The whole range is walked before anything changes, so a false answer leaves the contour
    // untouched.
    for (Position q = first; q != stop; ++q)
        if (q == NoPosition())
            return false; // stop does not follow first
    // The first span is stretched over the run and the others are removed: spans ending at x 4, 7
    // and 10 become one that ends at 10.
    At(first)->SetEnd(At(stop)->GetStart());
    for (Position q = std::next(first); q != stop;) {
        Position after = std::next(q);
        RemoveSpanAt(q);
        q = after;
    }
    InvalidateCaches();
    return true;
}
