// Toolpath previews: drawing (lines, arrows, tabs, solid form), hit testing and archive form.
#include "cad/kcCadToolpathPreview.h"

#include <algorithm>
#include <cmath>

#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/FastSqrt.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/mcIToolpath.h"
#include "foundation/settings/AppDefaults.h"
#include "geometry/kdContourGroup.h"

// Draws the contours of a toolpath as a solid band of the tool's width or as lines with direction
// arrows and tab symbols, and finds the node or span under the cursor. Draw tries DrawSolid first
// and falls back on lines when that answers false. The toolpath is looked up by its id each time,
// and IsShown guards drawing and hit testing against missing contours and hidden toolpaths.
// Polylines are built in the point buffer lent by the view, so each contour is finished before the
// next one overwrites it. MakeDrillSymbol stands apart and builds a contour that carries its
// diameter as z.
CALVORA_IMPLEMENT_SERIAL(kcCadToolpathPreview, kcCadObject, 1)

namespace {

constexpr uint32_t Black = 0;
constexpr uint32_t ArrowColour = 0x00323232;     // RGB(50, 50, 50)
constexpr uint32_t TabColour = 0x0096C896;       // RGB(150, 200, 150)
constexpr uint32_t StartMarkerFill = 0x0000C800; // RGB(0, 200, 0)
constexpr int ArrowSpacingPixels = 60;
constexpr int ArrowSizePixels = 6;
// Beyond this a solid band costs more than it shows.
constexpr int MaxSolidPixels = 2000;

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

gePoint2 ClockwiseNormal(const gePoint2& u) { return {u.y, -u.x}; }

// A disc of the radius taken to whole pixels.
void DrawPixelDisc(IKorvaneGraphicsView* view, const gePoint2& centre, double radius)
{
    // A radius of 2.4 pixels is drawn as 2, and one under half a pixel becomes 0.
    view->DrawCircle(centre, view->PixelsToWorld(NearestInt(view->WorldToPixels(radius))));
}

// A disc at A and the hexagon hugging it and the disc at B, where the two discs allow one.
void DrawTaperedBand(IKorvaneGraphicsView* view, const gePoint2& A, double rA, const gePoint2& B, double rB)
{
    DrawPixelDisc(view, A, rA);
    const double L = (B - A).length();
    // The disc at A is already drawn, so a band refused here still leaves a mark; the disc at B is
    // left to the caller. Centres closer than 1e-6 give no usable direction.
    if (rA < 0.0 || rB < 0.0 || L < 1e-6)
        return;
    const gePoint2 u = (B - A) / L;
    const gePoint2 n = ClockwiseNormal(u);
    const double f = std::fabs(rA * (rA - rB) / L);
    const double g = std::fabs(rB * (rB - rA) / L);
    // This holds when the radii differ by more than L, so that one disc covers the other, and the
    // roots below would be taken of negative numbers. With rA 5, rB 1 and L 3, f is 6.67, which is
    // above 5.
    if (rA < f || rB < g)
        return;
    const double hA = std::sqrt(rA * rA - f * f);
    const double hB = std::sqrt(rB * rB - g * g);
    const gePoint2 hexagon[6] = {A, A + u * f + n * hA, B + u * g + n * hB, B, B + u * g - n * hB, A + u * f - n * hA};
    view->DrawPolygon(hexagon, 6);
}

bool HasTabSpans(const kdContourGroup* contours)
{
    if (!contours)
        return false;
    for (const kdContour* contour : contours->GetContourList())
        for (const kdSpan* span : contour->GetSpanList())
            if (span->GetType() == kdSpan::TypeTabLine)
                return true;
    return false;
}

bool IsTab(const kdSpan* span) { return span->GetType() == kdSpan::TypeTabLine; }

} // namespace

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int NearestInt(double x) { return static_cast<int>(std::lround(x)); }

// Holds no contours yet, so IsShown answers false until Serialize has read some.
kcCadToolpathPreview::kcCadToolpathPreview() { SetColour(static_cast<int32_t>(DefaultColour)); }

kcCadToolpathPreview::kcCadToolpathPreview(const GUID& toolpathId, std::unique_ptr<kdContourGroup> contours,
                                           int32_t kind, double toolDiameter, bool metric, bool startMarker)
    : m_toolpathId(toolpathId), m_contours(std::move(contours)), m_kind(kind), m_toolDiameter(toolDiameter),
      m_metric(metric ? 1 : 0), m_startMarker(startMarker ? 1 : 0)
{
    SetColour(static_cast<int32_t>(DefaultColour));
    // Reads the member and not the parameter, which was emptied by the move above. Without a tool
    // diameter no tabs are noted, as their symbols are sized by the tool.
    m_hasTabs = toolDiameter > 0.0 && HasTabSpans(m_contours.get()) ? 1 : 0;
}

kcCadToolpathPreview::~kcCadToolpathPreview() = default;

mcIToolpath* kcCadToolpathPreview::GetToolpath() const { return FindToolpath(m_toolpathId); }

bool kcCadToolpathPreview::IsShown() const
{
    // Draw, DrawTransformed and HitTest use m_contours without a test of their own after this
    // call, so the check has to stay here.
    if (!m_contours)
        return false;
    const mcIToolpath* toolpath = GetToolpath();
    return toolpath && toolpath->IsVisible();
}

double kcCadToolpathPreview::ToolRadius() const
{
    // The diameter is kept in the units named by m_metric and converted only when the job uses the
    // other ones: a 6 mm tool in an inch job gives 3 / 25.4, about 0.118.
    double radius = m_toolDiameter / 2;
    if ((m_metric != 0) != ::IsMetric())
        radius *= m_metric ? kInchesPerMillimetre : kMillimetresPerInch;
    return radius;
}

// -- Drawing.

void kcCadToolpathPreview::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool)
{
    if (!view || !IsShown())
        return;
    view->SetPen(colour, false, false);
    std::vector<gePoint2>& points = view->GetPointBuffer();
    const double tolerance = view->GetPickTolerance() / 4;
    for (const kdContour* contour : m_contours->GetContourList()) {
        const int count = contour->GetPolyline(points, tolerance);
        // The points are mapped in the view's buffer, so the contours themselves stay as they are.
        for (int i = 0; i < count; ++i)
            points[i] = m * points[i];
        view->DrawPointArray(points, count, false);
    }
}

void kcCadToolpathPreview::Draw(IKorvaneGraphicsView* view, const kcCadLayer*, kcCadObject*)
{
    if (!view || !IsShown())
        return;
    std::vector<gePoint2>& points = view->GetPointBuffer();
    // Spacing and size are fixed in pixels and turned into world lengths here, so arrows look the
    // same at each zoom.
    const double spacing = view->PixelsToWorld(ArrowSpacingPixels);
    const double size = view->PixelsToWorld(ArrowSizePixels);
    const double tolerance = view->GetPickTolerance() / 4;
    // A false answer comes before anything solid is drawn, so the lines below never mix with a
    // half finished band.
    if (ShowSolidToolpathPreviews && DrawSolid(view, points, tolerance))
        return;

    const uint32_t colour = static_cast<uint32_t>(GetColour());
    for (const kdContour* contour : m_contours->GetContourList()) {
        if (contour->IsEmpty())
            continue;
        // A contour that is a single point has no length to draw as a line, so it gets a marker.
        if (contour->IsPoint()) {
            view->DrawMarker(XY(contour->StartPoint()), 3, colour, false, false, 0);
            continue;
        }
        const int count = contour->GetPolyline(points, tolerance);
        // Set again for each contour, because the arrows and tab symbols of the one before leave
        // their own pen behind.
        view->SetPen(colour, false, false);
        view->DrawPointArray(points, count, false);
        view->SetPen(ArrowColour, false, false);
        if (m_kind != Holes && m_kind != NoSolid && m_kind != NoArrows)
            DrawArrows(view, points, count, spacing, size);
        if (m_hasTabs) {
            view->SetPen(TabColour, false, false);
            DrawTabSymbols(view, *contour);
        }
    }
}

void kcCadToolpathPreview::DrawArrows(IKorvaneGraphicsView* view, const std::vector<gePoint2>& points, int count,
                                      double spacing, double size) const
{
    // The spacing must be above 0, or the inner loop would never advance. One point alone has no
    // direction, so it gets neither arrows nor start marker.
    if (!(spacing > 0.0) || count < 2)
        return;
    if (m_startMarker)
        view->DrawMarker(points[0], 3, Black, false, true, StartMarkerFill);
    // The distance left to the next arrow is carried across segments, so spacing follows the whole
    // path. With spacing 60 and segments of 50, 40 and 100, the first leaves 10 to go, the second
    // has an arrow at 10 and leaves 30, and the third has arrows at 30 and 90: 60, 120 and 180
    // along the path.
    double toNext = spacing;
    for (int i = 0; i + 1 < count; ++i) {
        const gePoint2 p = points[i];
        const gePoint2 d = points[i + 1] - p;
        // Arrows only mark the direction: the fast root is close enough.
        const double length = FastSqrt(static_cast<float>(d.lengthSquared()));
        // Repeated points would otherwise cause a division by zero below; toNext is left unchanged
        // for them.
        if (!(length > 0.0))
            continue;
        const gePoint2 u = d / length;
        const gePoint2 n = ClockwiseNormal(u);
        double at = 0.0;
        while (length - at >= toNext) {
            at += toNext;
            toNext = spacing;
            const gePoint2 tip = p + u * at;
            // The wings end one size behind the tip and 0.6 of it to each side, so a size of 6
            // pixels opens to 7.2 across.
            const gePoint2 back = tip - u * size;
            const gePoint2 arrow[3] = {back - n * (0.6 * size), tip, back + n * (0.6 * size)};
            view->DrawPolyline(arrow, 3, false);
        }
        toNext -= length - at;
    }
}

void kcCadToolpathPreview::DrawTabSymbols(IKorvaneGraphicsView* view, const kdContour& contour) const
{
    // Tested again because m_hasTabs can come from an archive and so need not agree with the
    // diameter.
    if (!(m_toolDiameter > 0.0))
        return;
    const double r = ToolRadius();
    // Draws a half circle of the tool's radius as six chords, 30 degrees apart, from one side of
    // the path to the other; 0.866 is the cosine of 30 degrees. The sign picks the side it bulges
    // to: 1 along the direction of travel, -1 against it, so both ends of a tab bulge into the
    // tab.
    const auto symbol = [&](const gePoint2& p, gePoint2 t, double sign) {
        t.normalize();
        const gePoint2 n = ClockwiseNormal(t);
        const gePoint2 s = t * sign;
        const gePoint2 half[7] = {p - n * r, p + s * (r / 2) - n * (0.866 * r), p + s * (0.866 * r) - n * (r / 2),
                                  p + s * r, p + s * (0.866 * r) + n * (r / 2), p + s * (r / 2) + n * (0.866 * r),
                                  p + n * r};
        view->DrawPolyline(half, 7, false);
    };
    const kdContour::SpanList& spans = contour.GetSpanList();
    if (spans.empty())
        return;
    // A closed contour's walk starts as if its last span came before its first.
    const kdSpan* previous = contour.IsClosed() ? spans.back() : nullptr;
    // Symbols mark the ends of a run of tab spans and not each span: for line, tab, tab, line they
    // come at the start of the second span and the end of the third.
    for (const kdSpan* span : spans) {
        const bool inRun = previous && IsTab(previous);
        // The tangent arriving from the span before is preferred; a tab that opens an open contour
        // has none before it and uses its own.
        if (IsTab(span) && !inRun)
            symbol(XY(span->GetStart()), previous ? previous->GetEndTangent(true) : span->GetStartTangent(true), 1.0);
        else if (!IsTab(span) && inRun)
            symbol(XY(previous->GetEnd()), span->GetStartTangent(true), -1.0);
        previous = span;
    }
    if (IsTab(spans.back()) && !IsTab(spans.front()))
        symbol(XY(spans.back()->GetEnd()), spans.back()->GetEndTangent(true), -1.0);
}

bool kcCadToolpathPreview::DrawSolid(IKorvaneGraphicsView* view, std::vector<gePoint2>& points, double tolerance)
{
    // The answers of false all come before the first drawing call, which is what lets Draw fall
    // back on lines.
    if (!ShowSolidToolpathPreviews || m_kind == NoSolid || !view || !m_contours)
        return false;
    const uint32_t solid = Get2dToolpathPreviewSolidColour();
    if (m_toolDiameter > 0.0) {
        const double r = ToolRadius();
        // One pixel less than the rounded radius, but at least 1: a radius of 10.4 pixels gives 9,
        // and one of 0.3 gives 1.
        const int w = std::max(NearestInt(view->WorldToPixels(r)) - 1, 1);
        if (w > MaxSolidPixels)
            return false;
        for (const kdContour* contour : m_contours->GetContourList()) {
            int count = 0;
            // A single point is passed on as a polyline of one, for which DrawToolBand draws just
            // the closing disc.
            if (contour->IsPoint()) {
                points.assign(1, XY(contour->StartPoint()));
                count = 1;
            } else {
                count = contour->GetPolyline(points, tolerance);
            }
            DrawToolBand(view, points, count, r, w);
        }
        return true;
    }
    // Without a tool diameter the width has to come from the z of the points, which only these two
    // kinds provide.
    if (m_kind != WidthFromZ && m_kind != Holes)
        return false;

    uint32_t previousFill = 0;
    view->SetBrush(solid, &previousFill);
    view->SetPen(solid, false, false);
    for (const kdContour* contour : m_contours->GetContourList()) {
        if (contour->IsEmpty())
            continue;
        // Here z is a diameter, hence the halving: a start point with z 6 gives one disc of radius
        // 3, and the rest of the contour is not drawn.
        if (m_kind == Holes) {
            DrawPixelDisc(view, XY(contour->StartPoint()), contour->StartPoint().z / 2);
            continue;
        }
        for (const kdSpan* span : contour->GetSpanList()) {
            const double rA = span->GetStart().z;
            const double rB = span->GetEnd().z;
            // For this kind z is the radius itself; a negative one at either end leaves the span
            // out.
            if (rA < 0.0 || rB < 0.0)
                continue;
            std::vector<gePoint2> pieces;
            if (span->IsArc())
                span->AppendPolyline(pieces, tolerance, true);
            else
                pieces = {XY(span->GetStart()), XY(span->GetEnd())};
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                DrawTaperedBand(view, pieces[i], rA, pieces[i + 1], rB);
        }
        // Each band draws only the disc at its own start, so the last point of the contour needs
        // one of its own.
        const gePoint3& end = contour->EndPoint();
        if (NearestInt(view->WorldToPixels(end.z)) != 0)
            DrawPixelDisc(view, XY(end), end.z);
    }
    // Gives the view back the fill that was set before; both solid forms do so.
    view->SetBrush(previousFill, nullptr);
    return true;
}

void kcCadToolpathPreview::DrawToolBand(IKorvaneGraphicsView* view, const std::vector<gePoint2>& points, int count,
                                        double radius, int pixelRadius)
{
    if (!view || !(m_toolDiameter > 0.0) || pixelRadius > MaxSolidPixels || count <= 0)
        return;
    const uint32_t solid = Get2dToolpathPreviewSolidColour();
    uint32_t previousFill = 0;
    view->SetBrush(solid, &previousFill);
    view->SetPen(solid, false, false);
    const double discRadius = view->PixelsToWorld(pixelRadius);
    // One pixel is taken off here as it was from the disc radius, which keeps band and discs
    // nearly even: for 10.4 pixels the half width is 9.4 and the discs are 9.
    const double halfWidth = radius - view->PixelsToWorld(1);
    for (int i = 0; i + 1 < count; ++i) {
        const gePoint2 p = points[i];
        const gePoint2 q = points[i + 1];
        view->DrawCircle(p, discRadius);
        const double length = (q - p).length();
        // Discs of 2 pixels or more overlap when their centres are at most 3 pixels apart, so the
        // rectangle can be left out. Discs of 1 pixel could leave a gap, so they get it at each
        // length above 0, which the division below needs.
        if ((pixelRadius == 1 || view->WorldToPixels(length) > 3.0) && length > 0.0) {
            const gePoint2 d = ClockwiseNormal((q - p) / length) * halfWidth;
            const gePoint2 band[4] = {p + d, q + d, q - d, p - d};
            view->DrawPolygon(band, 4);
        }
    }
    // The loop draws the disc at the start of each segment, so the last point is still open; for a
    // count of 1 this is the whole drawing.
    view->DrawCircle(points[count - 1], discRadius);
    view->SetBrush(previousFill, nullptr);
}

// -- Hits and extents.

bool kcCadToolpathPreview::HitTest(kcHitTestQuery& query)
{
    if (!query.Tests(kcHitTestQuery::TestToolpathPreviews) || !IsShown())
        return false;
    const double t2 = query.toleranceSquared;
    // Contours are tried in order and the first match ends the search, so the result is not
    // necessarily the nearest. Within one contour the nodes are tried before the spans, as a point
    // near a node is mostly near its spans too and the node would never be reached.
    for (const kdContour* contour : m_contours->GetContourList()) {
        const kdContour::SpanList& spans = contour->GetSpanList();
        for (auto it = spans.begin(); it != spans.end(); ++it) {
            // 0 stands for the span's start, 1 for its end and -1 for no match. The end is tested
            // for the last span only, since the other ends are the starts of the spans that
            // follow.
            const double parameter =
                (XY((*it)->GetStart()) - query.cursor).lengthSquared() < t2                                 ? 0.0
                : std::next(it) == spans.end() && (XY((*it)->GetEnd()) - query.cursor).lengthSquared() < t2 ? 1.0
                                                                                                            : -1.0;
            if (parameter < 0.0)
                continue;
            const gePoint2 node = XY(parameter == 0.0 ? (*it)->GetStart() : (*it)->GetEnd());
            auto hit = std::make_unique<kcCadContourHitInfo>(kCursorHitInfo::Node, this, node, query.cursor);
            hit->parameter = parameter;
            // The hit keeps an iterator into the contour's span list, so it can be used only while
            // that span is still there.
            hit->span = it;
            query.SetResult(std::move(hit));
            return true;
        }
        for (auto it = spans.begin(); it != spans.end(); ++it) {
            double t = 0.0;
            gePoint2 closest;
            // The answer is compared with the squared tolerance, so it has to be a squared
            // distance as well.
            if ((*it)->ClosestPoint(query.cursor, &t, &closest, query.tolerance / 10) >= t2)
                continue;
            auto hit = std::make_unique<kcCadContourHitInfo>(kCursorHitInfo::Span, this, closest, query.cursor);
            hit->parameter = t;
            hit->span = it;
            query.SetResult(std::move(hit));
            return true;
        }
    }
    return false;
}

void kcCadToolpathPreview::CalculateExtents()
{
    // Without contours the extents stay unset. They cover the path alone, so a solid band reaches
    // beyond them by about the tool's radius.
    m_extents.reset();
    if (m_contours)
        m_contours->ExtendBounds(m_extents);
}

// -- Archive.

void kcCadToolpathPreview::Serialize(Archive& ar)
{
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_toolpathId;
        ar.WriteObject(m_contours.get());
        // The order differs from that of the versions only in name: fields added by versions 2, 3
        // and 4 follow each other, so a new one goes at the end under a higher version.
        ar << m_toolDiameter << m_metric << m_startMarker << m_hasTabs << m_kind;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcCadToolpathPreview");
    ar >> m_toolpathId;
    kdContourGroup* contours = ar.ReadObjectAs<kdContourGroup>();
    // Only contours newly made by this read are taken, as m_contours deletes what it holds;
    // otherwise the preview has none and is not shown.
    m_contours.reset(ar.LastReadWasNew() ? contours : nullptr);
    // A version 1 record ends after the contours. Fields that a record is too old to hold keep
    // their present values.
    if (version >= 2)
        ar >> m_toolDiameter >> m_metric >> m_startMarker;
    if (version >= 3)
        ar >> m_hasTabs;
    if (version >= 4)
        ar >> m_kind;
    InvalidateExtents();
}

// -- The drilling symbol.

std::unique_ptr<kdContour> MakeDrillSymbol(const gePoint2& centre, double diameter)
{
    // Also refuses a NaN diameter, as the comparison is then false; the caller must expect null.
    if (centre.isUnset() || !(diameter > 0.0))
        return nullptr;
    const double r = diameter / 2;
    const gePoint2 top = centre + gePoint2(0, r);
    const gePoint2 right = centre + gePoint2(r, 0);
    const gePoint2 bottom = centre - gePoint2(0, r);
    const gePoint2 left = centre - gePoint2(r, 0);
    // A clockwise quarter circle.
    constexpr double QuarterBulge = -0.41421356237309515;
    auto symbol = std::make_unique<kdContour>(0.0);
    // One unbroken stroke, each span starting where the last ended: out to the top, round the
    // circle, down the vertical, back to the centre and across the horizontal. The bulge is the
    // tangent of a quarter of the arc's angle, tan 22.5 degrees, negative for clockwise. The chain
    // stops at the first span that fails.
    const bool made = symbol->AddLine2D(centre, top) && symbol->AddArc2D(top, right, QuarterBulge) &&
                      symbol->AddArc2D(right, bottom, QuarterBulge) && symbol->AddArc2D(bottom, left, QuarterBulge) &&
                      symbol->AddArc2D(left, top, QuarterBulge) && symbol->AddLine2D(top, bottom) &&
                      symbol->AddLine2D(bottom, centre) && symbol->AddLine2D(centre, right) &&
                      symbol->AddLine2D(right, left);
    if (!made)
        return nullptr;
    // The contour starts at the centre and has the diameter as z, which is the form DrawSolid
    // reads for holes.
    symbol->SetZ(diameter);
    return symbol;
}
