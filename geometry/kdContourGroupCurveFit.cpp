// Curve fitting of contour groups through the curve approximation: whole groups at once (with
// an optional joint band), or contour by contour between corners and self-crossings.
#include <cmath>

#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdSpan.h"
#include "geometry/shpZMCB_Data.h"
#include "offset/apx/ApxInterface.h"

// Builds contours from the fitted elements the approximation reports.
class kdArcFittedContourGroupBuilder : public apx::OutputHandler {
public:
    explicit kdArcFittedContourGroupBuilder(double tolerance)
        : m_group(std::make_unique<kdContourGroup>(true)), m_tolerance(tolerance)
    {
    }
    // A contour begun but not ended is dropped here, since it joins the group in EndCurve.
    void BeginCurve(int, double, double) override { m_contour = std::make_unique<kdContour>(m_tolerance); }
    void AddLine(double x1, double y1, double x2, double y2) override
    {
        if (Start(x1, y1))
            m_contour->LineToXY(x2, y2);
    }
    void AddArc(double x1, double y1, double x2, double y2, double cx, double cy, int turn) override
    {
        if (Start(x1, y1))
            m_contour->ArcToAroundCentre(gePoint2(x2, y2), gePoint2(cx, cy), turn == 1);
    }
    void AddCubic(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2, double y2) override
    {
        // The end point goes first and the two control points after it, unlike the order in which
        // they arrive.
        if (Start(x1, y1))
            m_contour->BezierTo2D(gePoint2(x2, y2), gePoint2(c1x, c1y), gePoint2(c2x, c2y));
    }
    // Hands the finished contour to the group, unless it holds nothing. Until the next BeginCurve
    // there is no contour, so Start refuses any element reported in between.
    void EndCurve() override
    {
        if (m_contour && !m_contour->IsEmpty())
            m_group->AddContour(std::move(m_contour));
        m_contour.reset();
    }
    // The group stays the builder's and dies with it, so callers must take the contours out first.
    kdContourGroup& Group() { return *m_group; }

private:
    // Places the start point for a curve's first element. Later elements continue from the
    // contour's current end, so their own x1, y1 are ignored.
    bool Start(double x, double y)
    {
        if (!m_contour)
            return false;
        if (m_contour->IsEmpty())
            m_contour->MoveToXY(x, y);
        return true;
    }

    std::unique_ptr<kdContour> m_contour;
    std::unique_ptr<kdContourGroup> m_group;
    double m_tolerance;
};

namespace {

// Adds points to the curve opened last, so apxBeginCurve must come first.
void FeedPolygon(const kdContour& contour, double tolerance)
{
    std::vector<gePoint2> points;
    contour.GetPolyline(points, tolerance);
    // A closed polygon repeats its first point last; the approximation closes the curve itself.
    if (contour.IsClosed() && points.size() > 1 && points.front() == points.back())
        points.pop_back();
    for (const gePoint2& p : points)
        apxAddPoint(p.x, p.y);
}

// One contour as one curve under the settings already made; a clone when the fit fails.
std::unique_ptr<kdContour> ArcFitContour(const kdContour& contour, double tolerance, double builderTolerance)
{
    const bool closed = contour.IsClosed();
    apxBeginCurve(closed);
    apxSetFlags(!closed, !closed);
    FeedPolygon(contour, tolerance);
    kdArcFittedContourGroupBuilder builder(builderTolerance);
    // The builder has made its own contours from the reported coordinates, so the result can be
    // freed before they are used.
    if (apxApproximateTo(builder))
        apxFreeResult();
    kdContourGroup& fitted = builder.Group();
    // Anything but exactly one fitted contour counts as a failure, so a fit that falls into
    // several pieces also gives the clone.
    if (fitted.GetCount() == 1)
        return fitted.RemoveFirstContour();
    return contour.Clone();
}

bool IsPointOnly(const kdContour& c) { return c.IsEmpty() || c.IsPoint(); }

} // namespace

// Walks the crossings along the polygon. The work contour gathers points up to a crossing, is
// fitted and appended to the result, and a new one starts at that crossing. The approximation's
// parameters must be set beforehand, as CreateCurveFitted does.
std::unique_ptr<kdContour> kdContourGroup::FitContourSplittingCrossings(const kdContour& contour, double tolerance)
{
    const shpWeaveSettings settings{0.7, 1.3, 0.3, true};
    shpZMCB_Data data(&contour, tolerance, &settings);
    if (data.IsEmpty())
        return nullptr;
    data.FindSelfIntersections(nullptr);
    // The loop below moves through the points in one direction, so it relies on the crossings
    // coming in order along the polygon.
    data.SortIntersections();
    const std::vector<gePoint2>& points = data.GetPoints();
    const double t = tolerance, t2 = t * t;
    auto result = std::make_unique<kdContour>(contour.GetTolerance());
    auto work = std::make_unique<kdContour>(contour.GetTolerance());
    work->MoveToXY(points[0].x, points[0].y);
    // A stretch can come back to the crossing it started from. Forced open, it is still fitted as
    // an open curve instead of a closed one.
    work->SetForcedOpen(true);
    size_t next = 1;
    bool anyCrossing = false;
    auto fitInto = [&](std::unique_ptr<kdContour> stretch) {
        return ArcFitContour(*stretch, t, contour.GetTolerance());
    };
    for (int k = 0; k < data.GetIntersectionCount(); ++k) {
        const shpZMCB_Intersection& x = data.GetIntersection(k);
        if (x.kind == shpZMCB_Intersection::KindDiscarded)
            continue;
        anyCrossing = true;
        // Takes the points up to the start of the crossed segment: with next at 1 and segment 3,
        // points 1, 2 and 3 are added and next becomes 4. A second crossing on the same segment
        // adds none.
        for (; next <= (size_t)x.segment && next < points.size(); ++next)
            work->LineToXY(points[next].x, points[next].y);
        const gePoint2 e = x.point;
        const gePoint2 s(work->StartPoint().x, work->StartPoint().y);
        const gePoint2 f(work->EndPoint().x, work->EndPoint().y);
        if (!IsPointOnly(*work) && (f - s).lengthSquared() < t2)
            work->DeleteLastSpan();
        bool closeLater = false;
        if (IsPointOnly(*work)) {
            if ((e - s).lengthSquared() < t2)
                continue; // nothing to fit yet: the next crossing goes on from here
            work->LineToXY(e.x, e.y);
        } else if ((e - s).lengthSquared() < t2) {
            // The stretch is a loop back to its own start. Its end is read again because the last
            // span may just have been deleted.
            const gePoint2 end(work->EndPoint().x, work->EndPoint().y);
            const double d = (e - end).length();
            if (d > 2.05 * t) {
                // Stops 1.05 tolerances short of the crossing, so that the ends stay apart during
                // the fit. With t = 0.01 and d = 0.05 the factor is 0.0395 / 0.05 = 0.79, leaving
                // a gap of 0.0105.
                const gePoint2 stop = end + (e - end) * ((d - 1.05 * t) / d);
                work->LineToXY(stop.x, stop.y);
            }
            closeLater = true;
        } else {
            work->LineToXY(e.x, e.y);
        }
        std::unique_ptr<kdContour> fitted = fitInto(std::move(work));
        // The gap is closed after the fit with a straight line, which ends the loop exactly on the
        // crossing where the next stretch begins.
        if (closeLater)
            fitted->LineToXY(e.x, e.y);
        result->Append(std::move(fitted));
        work = std::make_unique<kdContour>(contour.GetTolerance());
        work->MoveToXY(e.x, e.y);
        work->SetForcedOpen(true);
    }
    // Without crossings the whole polygon is one stretch, which may be fitted as a closed curve
    // once the line back to the first point is added.
    if (!anyCrossing)
        work->SetForcedOpen(false);
    for (; next < points.size(); ++next)
        work->LineToXY(points[next].x, points[next].y);
    if (!anyCrossing && data.IsClosed())
        work->LineToXY(points[0].x, points[0].y);
    if (IsPointOnly(*work))
        result->LineToXY(work->EndPoint().x, work->EndPoint().y);
    else
        result->Append(fitInto(std::move(work)));
    if (IsPointOnly(*result))
        return contour.Clone();
    return result;
}

std::unique_ptr<kdContour> kdContourGroup::FitBetweenCorners(const kdContour& contour, double tolerance, double angle,
                                                             double minLength)
{
    if (angle <= 0)
        return nullptr;
    kdContour::Position corner = contour.FindNextCorner(contour.NoPosition(), angle, minLength);
    if (corner == contour.NoPosition())
        return contour.Clone();
    std::unique_ptr<kdContour> rotated = contour.Clone();
    // The corner's position belongs to the original's span list and can't be used in the clone, so
    // the start is found by its coordinates. Starting at a corner keeps a smooth run from being
    // split at the old start.
    rotated->SetStartNearest(gePoint2((*corner)->GetStart().x, (*corner)->GetStart().y));
    auto result = std::make_unique<kdContour>(contour.GetTolerance());
    const kdContour::SpanList& spans = rotated->GetSpanList();
    kdContour::Position at = spans.begin();
    int taken = 0;
    while (at != spans.end()) {
        kdContour::Position stop = rotated->FindNextCorner(at, angle, minLength);
        auto stretch = std::make_unique<kdContour>(contour.GetTolerance());
        int count = 0;
        // The first span is taken even when the next corner found is the one we stand on; the
        // stretch then runs on to the end of the list.
        for (kdContour::Position p = at; p != spans.end() && (count == 0 || p != stop); ++p, ++count)
            stretch->AppendSpan((*p)->Clone());
        taken += count;
        if (count == 0 || taken > rotated->GetSpanCount())
            return contour.Clone();
        for (int i = 0; i < count; ++i)
            ++at;
        // A lone straight span is kept as it is, without a fit.
        if (count == 1 && stretch->FirstSpan()->IsStraight()) {
            result->Append(std::move(stretch));
            continue;
        }
        std::unique_ptr<kdContour> fitted = FitContourSplittingCrossings(*stretch, tolerance);
        // One failed stretch gives up the whole contour: the pieces fitted so far are dropped and
        // an unfitted clone is returned.
        if (!fitted || IsPointOnly(*fitted))
            return contour.Clone();
        result->Append(std::move(fitted));
    }
    return result;
}

std::unique_ptr<kdContourGroup> kdContourGroup::CreateCurveFitted(const CurveFitOptions& options)
{
    if (IsEmpty())
        return nullptr;
    double left = options.leftTolerance, right = options.rightTolerance;
    const kdContour& first = *GetContourList().front();
    // This applies when neither tolerance is positive; if one is, the other is used as given.
    if (left <= 0 && right <= 0)
        left = right = first.GetTolerance();
    bool joint = options.jointBand && GetCount() >= 2;
    // One open contour is enough to turn the joint band off for the whole group.
    for (const kdContour* c : GetContourList())
        joint = joint && c->IsClosed();
    const double larger = std::max(left, right);
    // The tree is built for its effect on this group's contours, which it orients in place, and is
    // then discarded.
    if (joint && !options.keepOrientation)
        kdContourTree(this, true, false, larger, nullptr);
    // The approximation has its own type numbers: 4 for cubic splines, 1 for line segments, 2 for
    // biarcs.
    const int type = options.mode == 1 ? 4 : options.mode == 2 ? 1 : 2;
    // The right side is passed as a negative offset: tolerances of 0.02 left and 0.01 right become
    // 0.02 and -0.01. The piecewise fits below use these settings too.
    apxSetParameters(type, left, -right, options.smoothJoins, true, joint);
    auto result = std::make_unique<kdContourGroup>(true);
    const double feed = larger / 2;
    if (options.piecewise) {
        for (const kdContour* c : GetContourList()) {
            std::unique_ptr<kdContour> fitted =
                options.cornerAngle > 0 && c->HasCorner(options.cornerAngle, options.cornerMinLength)
                    ? FitBetweenCorners(*c, feed, options.cornerAngle, options.cornerMinLength)
                    : FitContourSplittingCrossings(*c, feed);
            // A contour whose polygon can't be formed is left out, so the result can hold fewer
            // contours than the group.
            if (fitted)
                result->AddContour(std::move(fitted));
        }
        return result;
    }
    // Every contour is fed before the single approximation call, which lets a joint band span them
    // all.
    for (const kdContour* c : GetContourList()) {
        apxBeginCurve(c->IsClosed());
        FeedPolygon(*c, feed);
    }
    // All fitted contours take the first contour's tolerance, even where their sources had
    // different ones.
    kdArcFittedContourGroupBuilder builder(first.GetTolerance());
    if (apxApproximateTo(builder))
        apxFreeResult();
    for (std::unique_ptr<kdContour>& c : builder.Group().RemoveAll())
        result->AddContour(std::move(c));
    return result;
}
