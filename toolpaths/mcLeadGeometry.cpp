// The lead-in, overcut and lead-out moves that mcLeadData adds to the closed paths of a profile,
// and the test that shortens or drops a lead that would cross a path or run into the material.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdLineSpan.h"
#include "toolpaths/mcLeadData.h"

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// Two arcs meeting within this angle run on as one curve, where samples cannot tell the sides.
constexpr double kTangentAngle = 0.017453292519943295;

gePoint2 Rotate(const gePoint2& p, const gePoint2& about, double degrees)
{
    const double a = degrees * kDegrees, c = std::cos(a), s = std::sin(a);
    const gePoint2 d = p - about;
    return {about.x + c * d.x - s * d.y, about.y + s * d.x + c * d.y};
}

double Angle(const gePoint2& a, const gePoint2& b)
{
    const double dot = a.x * b.x + a.y * b.y, cross = a.x * b.y - a.y * b.x;
    return std::fabs(std::atan2(cross, dot));
}

// Where a lead meets its path: the point, the path's direction there and the path's span there.
struct Meeting {
    gePoint3 point;
    gePoint2 tangent;
    const kdSpan* span = nullptr;
};

class LeadMaker {
public:
    LeadMaker(const mcLeadData& data, const kdContourGroup& paths, bool sideFlag)
        : m_data(data), m_paths(paths), m_side(sideFlag)
    {
    }

    bool shortened = false;

    // The lead from the meeting point outward, before the test; none when it cannot be made.
    std::unique_ptr<kdContour> Make(const kdContour& own, const Meeting& at, bool leadIn) const
    {
        if (m_data.m_leadLength <= 0.0)
            return nullptr;
        gePoint2 n(at.tangent.y, -at.tangent.x);
        if (m_side)
            n = -n;
        const gePoint2 p(at.point.x, at.point.y);
        auto lead = std::make_unique<kdContour>(own.GetTolerance());
        if (m_data.m_leadType == 0) {
            gePoint2 far = p + m_data.m_leadLength * n;
            const double angle = m_data.m_linearAngle;
            if (angle >= 0.0 && angle < 90.0) {
                const double turn = 90.0 - angle;
                const bool clockwise = leadIn != m_side;
                far = Rotate(far, p, clockwise ? 360.0 - turn : turn);
            }
            if (!lead->AddLine2D(p, far, leadIn ? kdSpan::TypeLeadInLine : kdSpan::TypeLeadOutLine))
                return nullptr;
        } else if (m_data.m_leadType == 1) {
            const double radius = m_data.m_circularRadius;
            if (radius <= 0.0)
                return nullptr;
            const gePoint2 centre = p + radius * n;
            const double fraction = std::min(0.25, m_data.m_leadLength / (2.0 * std::numbers::pi * radius));
            double sweep = fraction * 360.0;
            if (m_side)
                sweep = -sweep;
            if (!leadIn)
                sweep = -sweep;
            const gePoint2 mid = Rotate(p, centre, 0.5 * sweep);
            const gePoint2 far = Rotate(mid, centre, 0.5 * sweep);
            const gePoint3 start(p.x, p.y, 0.0), end(far.x, far.y, 0.0);
            if (!lead->AddArc2D(p, far, BulgeFromMidPoint(start, end, mid),
                                leadIn ? kdSpan::TypeLeadInArc : kdSpan::TypeLeadOutArc))
                return nullptr;
        } else {
            return nullptr;
        }
        lead->SetZ(at.point.z);
        return lead;
    }

    // The lead as kept by the path test: whole, cut before a crossing, or none (dropped).
    std::unique_ptr<kdContour> Test(std::unique_ptr<kdContour> lead, const kdContour& own, const Meeting& at,
                                    bool leadIn)
    {
        const double unitsTolerance = GetJobBaseTolerance();
        const bool runsIntoMaterialWhenInside = (m_side && own.IsClockwise()) || (!m_side && own.IsAntiClockwise());
        int index = 0;
        for (const kdSpan* span : lead->GetSpanList()) {
            gePoint2 samples[10];
            for (int i = 0; i < 10; ++i)
                samples[i] = span->GetPointAt(i / 9.0);
            double crossing = 2.0;
            for (const kdContour* path : m_paths.GetContourList()) {
                const bool isOwn = path == &own;
                if (!isOwn && !path->IsClosed())
                    continue;
                if (isOwn && index == 0 && span->IsArc() && at.span && at.span->IsArc()) {
                    if (ArcsRunOn(*span, at, leadIn)) {
                        shortened = true;
                        return nullptr;
                    }
                    const gePoint2 free(span->GetEnd().x, span->GetEnd().y);
                    if (own.IsPointInside(free, unitsTolerance) == runsIntoMaterialWhenInside) {
                        shortened = true;
                        return nullptr;
                    }
                    continue;
                }
                const int first = isOwn && index == 0 ? 1 : 0;
                bool previous = path->IsPointInside(samples[first], unitsTolerance);
                bool changed = false;
                for (int i = first + 1; i < 10; ++i) {
                    const bool inside = path->IsPointInside(samples[i], unitsTolerance);
                    if (inside != previous) {
                        // Deliberate: the samples stand at i/9, but the crossing is marked at
                        // (i - 1)/10, a little before the sample that first changed side.
                        crossing = std::min(crossing, (i - 1) / 10.0);
                        changed = true;
                        break;
                    }
                    previous = inside;
                }
                if (isOwn && !changed &&
                    path->IsPointInside(samples[5], unitsTolerance) == runsIntoMaterialWhenInside) {
                    shortened = true;
                    return nullptr;
                }
            }
            if (crossing < 1.01) {
                shortened = true;
                return CutAt(*lead, index, crossing);
            }
            ++index;
        }
        return lead;
    }

private:
    // A lead arc bending the same way as the path arc it runs on from, but wider, leaves the path
    // on the material's side.
    bool ArcsRunOn(const kdSpan& leadSpan, const Meeting& at, bool leadIn) const
    {
        const auto& lead = static_cast<const kdArcSpan&>(leadSpan);
        const auto& path = static_cast<const kdArcSpan&>(*at.span);
        // Compared as the tool travels: a lead-in runs towards the path, so it is seen reversed.
        const gePoint2 leadTangent = leadIn ? -lead.GetStartTangent(true) : lead.GetStartTangent(true);
        const double leadBulge = leadIn ? -lead.GetBulge() : lead.GetBulge();
        if (Angle(leadTangent, at.tangent) > kTangentAngle || (leadBulge > 0.0) != (path.GetBulge() > 0.0))
            return false;
        return std::fabs(lead.GetRadius()) > std::fabs(path.GetRadius());
    }

    // The spans before span index and the part of that span up to t.
    std::unique_ptr<kdContour> CutAt(const kdContour& lead, int index, double t) const
    {
        auto cut = std::make_unique<kdContour>(lead.GetTolerance());
        int i = 0;
        for (const kdSpan* span : lead.GetSpanList()) {
            if (i == index) {
                if (t > 1.0 - lead.GetTolerance()) {
                    if (!cut->AppendSpan(span->Clone()))
                        return nullptr;
                } else if (t > lead.GetTolerance()) {
                    std::unique_ptr<kdSpan> first, second;
                    if (!span->Split(t, first, second) || !first)
                        return nullptr;
                    first->SetTypeCode(span->GetTypeCode()); // a split line forgets it was a lead
                    if (!cut->AppendSpan(std::move(first)))
                        return nullptr;
                }
                break;
            }
            if (!cut->AppendSpan(span->Clone()))
                return nullptr;
            ++i;
        }
        if (cut->IsEmpty())
            return nullptr;
        return cut;
    }

    const mcLeadData& m_data;
    const kdContourGroup& m_paths;
    bool m_side;
};

// The first part of a closed path, as far as the distance along it, to be cut again past the
// start. False only when a span cannot be copied or split.
bool MakeOvercut(const kdContour& path, double distance, kdContour& overcut)
{
    const double tolerance = path.GetTolerance();
    double travelled = 0.0;
    int whole = 0;
    for (const kdSpan* span : path.GetSpanList()) {
        const double length = span->GetLength(tolerance);
        if (travelled + length < distance) {
            if (!overcut.AppendSpan(span->Clone()))
                return false;
            travelled += length;
            ++whole;
            continue;
        }
        const double remainder = distance - travelled;
        if (whole > 0 && remainder < 10.0 * tolerance)
            return true;
        // The parameter that leaves the remainder in the first piece (arcs are not parametrised
        // by length).
        double lo = 0.0, hi = 1.0, t = remainder / length;
        if (span->IsArc()) {
            for (int i = 0; i < 50; ++i) {
                std::unique_ptr<kdSpan> a, b;
                t = 0.5 * (lo + hi);
                if (!span->Split(t, a, b) || !a)
                    return false;
                (a->GetLength(tolerance) < remainder ? lo : hi) = t;
            }
        }
        std::unique_ptr<kdSpan> first, second;
        if (!span->Split(t, first, second))
            return false;
        if (!first)
            return true;
        first->SetTypeCode(span->GetTypeCode());
        return overcut.AppendSpan(std::move(first));
    }
    return true;
}

// Appends a contour's spans; an absent or empty one adds nothing.
bool Join(kdContour& target, std::unique_ptr<kdContour> piece)
{
    if (!piece || piece->IsEmpty())
        return true;
    return target.Append(std::move(piece));
}

std::unique_ptr<kdContour> WithLeads(const mcLeadData& data, const kdContour& path, LeadMaker& maker)
{
    std::unique_ptr<kdContour> clone = path.Clone();
    if (!clone || !path.IsClosed() || !data.m_doLeadIn || path.IsEmpty())
        return clone;

    std::unique_ptr<kdContour> leadIn;
    const Meeting start{path.StartPoint(), path.FirstSpan()->GetStartTangent(true), path.FirstSpan()};
    if (std::unique_ptr<kdContour> lead = maker.Make(path, start, true)) {
        leadIn = maker.Test(std::move(lead), path, start, true);
        if (leadIn && !leadIn->Reverse())
            return nullptr;
    }

    auto overcut = std::make_unique<kdContour>(path.GetTolerance());
    if (data.m_overcutDistance > 0.0 && !MakeOvercut(path, data.m_overcutDistance, *overcut))
        return nullptr;

    std::unique_ptr<kdContour> leadOut;
    if (data.m_doLeadOut) {
        const kdSpan* last = overcut->IsEmpty() ? path.LastSpan() : overcut->LastSpan();
        const Meeting end{last->GetEnd(), last->GetEndTangent(true), last};
        if (std::unique_ptr<kdContour> lead = maker.Make(path, end, false))
            leadOut = maker.Test(std::move(lead), path, end, false);
    }

    std::unique_ptr<kdContour> result;
    if (leadIn) {
        result = std::move(leadIn);
        result->SetId(path.GetId());
        result->SetGuid(path.GetGuid());
        result->SetOrderIndex(path.GetOrderIndex());
        result->SetContinuesIntoNext(path.ContinuesIntoNext());
        if (!result->Append(std::move(clone)))
            return nullptr;
    } else {
        result = std::move(clone);
    }
    if (!Join(*result, std::move(overcut)) || !Join(*result, std::move(leadOut)))
        return nullptr;
    return result;
}

} // namespace

std::unique_ptr<kdContourGroup> mcLeadData::ApplyLeads(const kdContourGroup& paths, bool sideFlag,
                                                       bool& leadsShortened) const
{
    leadsShortened = false;
    if (paths.IsEmpty())
        return nullptr;
    if (!m_doLeadIn && !m_doLeadOut && m_overcutDistance <= 0.0)
        return paths.Clone();
    auto result = std::make_unique<kdContourGroup>(true);
    LeadMaker maker(*this, paths, sideFlag);
    for (const kdContour* path : paths.GetContourList()) {
        std::unique_ptr<kdContour> led = WithLeads(*this, *path, maker);
        if (!led || !result->AddContour(std::move(led)))
            return nullptr;
    }
    leadsShortened = maker.shortened;
    return result;
}
