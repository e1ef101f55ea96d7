// The contour at work: building and transforming, area and inside queries on a shape with holes
// linked in, reduction of a noisy polyline, arcs fitted to polygonised curves, envelope
// distortion, a carriage stepping along a contour, and tabs and tool-depth paths seen from the
// side. Each picture states its key numbers under the drawing.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "examples/Examples.h"
#include "examples/SvgWriter.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/mcToolProfile.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdEnvelopeDistorter.h"

namespace {

using ContourPtr = std::unique_ptr<kdContour>;

// One style for each span kind that StyleOf tells apart, plus three (faint, guide, envelope) that
// the drawing code picks itself. kLine and kBezier are also used directly, for chevrons, polygons
// and the reduced path.
const SvgStyle kLine{"#333333", 1.5, "none", ""};
const SvgStyle kArc{"#d04040", 2.0, "none", ""};
const SvgStyle kBezier{"#1f5fbf", 2.0, "none", ""};
const SvgStyle kLink{"#999999", 1.0, "none", "4 3"};
const SvgStyle kTab{"#e08000", 2.5, "none", ""};
const SvgStyle kFaint{"#bbbbbb", 1.0, "none", ""};
const SvgStyle kGuide{"#40a040", 1.0, "none", "5 3"};
const SvgStyle kEnvelope{"#9fd89f", 7.0, "none", ""};

// The format attribute lets the compiler check the arguments against the format string. It stands
// on a separate declaration because GCC does not accept it in that place on a definition.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    // vsnprintf never writes past the buffer: a text longer than 511 characters is cut there
    // without an error, so very long captions must be split over several calls.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Drops z, because the pictures other than the elevations are plan views.
gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

// Turns a failed step into an exception that ends the example. It is a plain function and not an
// assert, so the building calls passed as its argument also run in release builds.
void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("contour example: ") + what);
}

const SvgStyle& StyleOf(const kdSpan& span)
{
    // Hole links are told by their type code and tested first, so a link keeps its dashed grey
    // whatever the later tests would make of it. What no test claims is drawn as a plain line.
    const int code = span.GetTypeCode();
    if (code == kdSpan::TypeHoleLinkOut || code == kdSpan::TypeHoleLinkBack)
        return kLink;
    if (span.GetType() == kdSpan::TypeTabLine)
        return kTab;
    if (span.IsArc())
        return kArc;
    if (span.GetType() == kdSpan::TypeBezier)
        return kBezier;
    return kLine;
}

// Every span in the colour of its kind, or all in one style when given.
void AddContour(SvgWriter& svg, const kdContour& contour, const SvgStyle* style = nullptr)
{
    for (const kdSpan* span : contour.GetSpanList())
        svg.AddSpan(*span, style ? *style : StyleOf(*span));
}

// A chevron at the middle of each span pointing the way the contour runs.
void AddDirectionMarks(SvgWriter& svg, const kdContour& contour, double size)
{
    for (const kdSpan* span : contour.GetSpanList()) {
        // A point span has no length and so no direction to show.
        if (span->GetType() == kdSpan::TypePoint)
            continue;
        // The middle of the span is the tip of the chevron; both arms start behind it. They are
        // mirror images, so it makes no difference to which side perpendicular() turns.
        const gePoint2 at = span->GetPointAt(0.5);
        const gePoint2 along = span->GetTangentAt(0.5) * size;
        gePoint2 across;
        along.perpendicular(across);
        svg.AddPolyline({at - along + across * 0.6, at, at - along - across * 0.6}, kLine);
    }
}

void AddBox(SvgWriter& svg, const geBox2& box, const SvgStyle& style)
{
    // The four corners are listed once, and the closing flag supplies the fourth edge.
    svg.AddPolyline({box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}}, style, true);
}

void AddCross(SvgWriter& svg, const gePoint2& at, double size, const SvgStyle& style)
{
    // The size is half the width of the cross: 1.2 gives strokes that span 2.4 both across and up.
    svg.AddPolyline({at - gePoint2(size, size), at + gePoint2(size, size)}, style);
    svg.AddPolyline({at - gePoint2(size, -size), at + gePoint2(size, -size)}, style);
}

int CountSpans(const kdContour& contour, bool (*kind)(const kdSpan&))
{
    int count = 0;
    // The predicate is a plain function pointer, so the Is... helpers below can be passed
    // directly, but a lambda with captures can't.
    for (const kdSpan* span : contour.GetSpanList())
        count += kind(*span) ? 1 : 0;
    return count;
}
// Compares the exact type, so a tab line does not count as a line here; IsTab counts those.
bool IsLine(const kdSpan& span) { return span.GetType() == kdSpan::TypeLine; }
bool IsArc(const kdSpan& span) { return span.IsArc(); }
bool IsBezier(const kdSpan& span) { return span.GetType() == kdSpan::TypeBezier; }
bool IsTab(const kdSpan& span) { return span.GetType() == kdSpan::TypeTabLine; }

std::string SpanKinds(const kdContour& contour)
{
    // The total comes from the contour and the other figures from the predicates, so they need not
    // add up when a contour holds other kinds of span, such as tab lines.
    return Text("%d spans (lines %d, arcs %d, Beziers %d)", contour.GetSpanCount(), CountSpans(contour, IsLine),
                CountSpans(contour, IsArc), CountSpans(contour, IsBezier));
}

// A plate with a round right end and a curved left side, anticlockwise from the origin.
ContourPtr MakePlate(double tolerance)
{
    auto plate = std::make_unique<kdContour>(tolerance);
    // The && chain matters: each call continues from the point where the last one ended, and the
    // first failure skips the rest. The arc's bulge is the tangent of a quarter of its angle, so
    // 1.0 is a half circle, here of radius 25 about (80, 25) and reaching x = 105. The Bezier
    // takes its end point first, then its two control points, and bows out to x = -11.25.
    Require(plate->MoveToXY(0.0, 0.0) && plate->LineToXY(80.0, 0.0) && plate->ArcTo2D({80.0, 50.0}, 1.0) &&
                plate->LineToXY(0.0, 50.0) && plate->BezierTo2D({0.0, 0.0}, {-15.0, 40.0}, {-15.0, 10.0}),
            "building the plate");
    return plate;
}

// --- Building, reversing and transforming -----------------------------------------------------

void WriteBuilding(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    SvgWriter svg(5.0);
    auto shape = std::make_unique<kdContour>(0.01);
    // The bulge tan(pi/8), about 0.414, gives a 90 degree arc: from (40, 0) to (60, 20) about (40,
    // 20) with radius 20. The last line returns to the start, which closes the shape and gives its
    // area a meaning.
    Require(shape->MoveToXY(0.0, 0.0) && shape->LineToXY(40.0, 0.0) &&
                shape->ArcTo2D({60.0, 20.0}, std::tan(gePi / 8.0)) && shape->LineToXY(60.0, 40.0) &&
                shape->BezierTo2D({20.0, 40.0}, {50.0, 60.0}, {30.0, 15.0}) && shape->LineToXY(0.0, 40.0) &&
                shape->LineToXY(0.0, 0.0),
            "building the shape");

    // Reverse and Transform2D change a contour in place, so each variant works on its own clone
    // and the built shape stays as it was for the first panel.
    ContourPtr reversed = shape->Clone();
    Require(reversed && reversed->Reverse(), "reversing");
    Require(reversed->Transform2D(geMatrix3::translation({80.0, 0.0})), "moving the reversed copy");

    ContourPtr turned = shape->Clone();
    // The product applies from right to left: scale about the origin, then turn about (30, 20),
    // then move into the panel's place. Another order would shift the result, since the move
    // itself would be turned and scaled.
    Require(turned && turned->Transform2D(geMatrix3::translation({180.0, 0.0}) *
                                          geMatrix3::rotation(30.0, {30.0, 20.0}) * geMatrix3::scaling({0.75, 0.75})),
            "rotating");

    ContourPtr stretched = shape->Clone();
    // Scaling comes first here too: (60, 40) becomes (90, 24) and then (330, 24). Unequal factors
    // turn a circle into an ellipse, which an arc span can't hold.
    Require(stretched && stretched->Transform2D(geMatrix3::translation({240.0, 0.0}) * geMatrix3::scaling({1.5, 0.6})),
            "stretching");

    // The panels only borrow the contours; the unique_ptrs above own them and outlive the loop
    // that draws them.
    struct Panel {
        const kdContour* contour;
        double x;
        const char* label;
    };
    const Panel panels[] = {{shape.get(), 0.0, "built"},
                            {reversed.get(), 80.0, "Reverse"},
                            {turned.get(), 160.0, "rotate 30, scale 0.75"},
                            {stretched.get(), 240.0, "scale x 1.5, y 0.6"}};
    for (const Panel& panel : panels) {
        AddContour(svg, *panel.contour);
        AddDirectionMarks(svg, *panel.contour, 1.6);
        svg.AddDots({XY(panel.contour->StartPoint())}, 4.0, "#40a040");
        svg.AddText({panel.x, -22.0}, panel.label, 13.0);
        // The area is read from the transformed contour and not worked out from the factors, so
        // the picture shows what the engine made of each map.
        svg.AddText({panel.x, -28.0}, Text("area %.1f", panel.contour->GetSignedArea()), 13.0);
    }
    svg.AddCaption("MoveTo, LineTo, ArcTo (a quarter arc), LineTo, BezierTo, LineTo, LineTo; green dot: start, "
                   "chevrons: direction.");
    svg.AddCaption("Lines black, arcs red, Beziers blue. Reverse negates the signed area; the uniform map keeps the "
                   "arc and scales the area by 0.5625;");
    svg.AddCaption("the stretch (area x 0.9) turns the arc into a Bezier.");
    svg.AddCaption("built: " + SpanKinds(*shape) + ".   stretched: " + SpanKinds(*stretched) + ".");
    SaveSvg(svg, folder / "contour_building.svg", written);
}

// --- Holes, bounds, centroid and inside tests -------------------------------------------------

void WriteQueries(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    const double tolerance = 0.01;
    ContourPtr plate = MakePlate(tolerance);
    // Area and centroid are taken before any hole is linked, because LinkHole changes the plate
    // itself and the captions compare the two states.
    const double plateArea = plate->GetSignedArea();
    const gePoint2 plateCentroid = plate->GetCentroid();

    // Holes run clockwise so that their areas count against the plate's.
    ContourPtr circle = CreateCircleContour(62.0, 30.0, -11.0, tolerance, 0.0);
    auto triangle = std::make_unique<kdContour>(tolerance);
    // Up the left side, out to the right and back is clockwise, so the signed area is negative:
    // -(28 * 22) / 2 = -308. The circle gets its clockwise sense from its negative radius.
    Require(circle && triangle->MoveToXY(12.0, 8.0) && triangle->LineToXY(12.0, 36.0) &&
                triangle->LineToXY(34.0, 22.0) && triangle->LineToXY(12.0, 8.0),
            "building the holes");
    // The hole areas must be read now: the moves below hand both contours over, and the local
    // pointers can't be used afterwards.
    const double circleArea = circle->GetSignedArea(), triangleArea = triangle->GetSignedArea();
    const int plateSpans = plate->GetSpanCount();
    Require(plate->LinkHole(std::move(circle), 0.0, true), "linking the circle"); // the plate takes it
    Require(plate->LinkHole(std::move(triangle), 0.0, true), "linking the triangle");

    SvgWriter svg(8.0);
    const geBox2 bounds = plate->GetBounds();
    std::vector<gePoint2> in, out;
    // The grid starts one step outside the bounds and runs to one step beyond them, so the picture
    // also shows points that lie clear of the shape.
    for (double y = bounds.min.y - 2.5; y <= bounds.max.y + 2.5; y += 2.5) {
        for (double x = bounds.min.x - 2.5; x <= bounds.max.x + 2.5; x += 2.5) {
            const gePoint2 p(x, y);
            (plate->IsPointInside(p) ? in : out).push_back(p);
        }
    }
    // The dots go in first because SVG paints later elements over earlier ones; the outline,
    // crosses and text stay visible on top.
    svg.AddDots(out, 1.5, "#c8c8c8");
    svg.AddDots(in, 2.2, "#2a9d2a");
    AddBox(svg, bounds, kGuide);
    AddContour(svg, *plate);
    // The same query as before the linking. It now weighs the holes as negative area, which moves
    // the centroid away from them.
    const gePoint2 centroid = plate->GetCentroid();
    AddCross(svg, plateCentroid, 1.2, {"#999999", 2.0, "none", ""});
    AddCross(svg, centroid, 1.2, {"#000000", 2.0, "none", ""});
    svg.AddText(centroid + gePoint2(-4.0, -4.0), "centroid", 12.0);

    svg.AddCaption(Text("Plate (%d spans, area %.1f) with a circle (area %.1f) and a triangle (area %.1f) linked in "
                        "as holes: %d spans.",
                        plateSpans, plateArea, circleArea, triangleArea, plate->GetSpanCount()));
    // The link out to a hole and the link back enclose no area between them, so the linked
    // contour's area should match the plain sum printed beside it.
    svg.AddCaption(Text("Area with holes %.1f (plate + holes = %.1f). Dashed grey: the link lines in and out of "
                        "each hole.",
                        plate->GetSignedArea(), plateArea + circleArea + triangleArea));
    svg.AddCaption(Text("Green dashed: bounds (%.2f, %.2f) to (%.2f, %.2f). Black cross: centroid (%.2f, %.2f); "
                        "grey cross: the plate's without holes (%.2f, %.2f).",
                        bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y, centroid.x, centroid.y, plateCentroid.x,
                        plateCentroid.y));
    svg.AddCaption(
        Text("IsPointInside on a 2.5 grid: %zu points inside (green), %zu outside (grey).", in.size(), out.size()));
    SaveSvg(svg, folder / "contour_queries.svg", written);
}

// --- Reduction of a noisy polyline -------------------------------------------------------------

// A measured path of unit steps: a straight stretch, a wave and a sharp turn, each point off by
// up to 0.3.
ContourPtr MakeNoisyPath()
{
    // The fixed seed makes the path the same on each run. The generator's sequence is laid down by
    // the C++ standard, while the library's real-number distributions may differ between
    // implementations, hence the scaling by hand.
    std::mt19937 random(7);
    // Dividing by the largest value gives 0 to 1; less 0.5 and times 0.6 that is -0.3 to 0.3.
    auto noise = [&random] { return 0.6 * (static_cast<double>(random()) / std::mt19937::max() - 0.5); };
    auto path = std::make_unique<kdContour>(0.01);
    Require(path->MoveToXY(0.0, noise()), "starting the path");
    for (int i = 1; i <= 120; ++i) {
        const double x = i;
        double y = 0.0;
        // The pieces meet without a jump. The wave has a period of 60: it starts at 0 at x = 40,
        // peaks at 8 at x = 55, dips to -8 at x = 85 and is back at 0 at x = 100, where the slope
        // of 1.5 begins and climbs to 30 at x = 120.
        if (x > 40.0 && x <= 100.0)
            y = 8.0 * std::sin((x - 40.0) * gePi / 30.0);
        else if (x > 100.0)
            y = 1.5 * (x - 100.0);
        Require(path->LineToXY(x, y + noise()), "extending the path");
    }
    return path;
}

// The largest distance of a vertex of the path from the other contour.
double LargestDeviation(const kdContour& path, const kdContour& from)
{
    double largest = 0.0;
    for (const kdSpan* span : path.GetSpanList()) {
        const gePoint2 p = XY(span->GetEnd());
        // Measures to the nearest point anywhere on the other contour, not to its nearest vertex,
        // so a vertex that was dropped but lies on a kept line counts as 0.
        const gePoint2 q = from.FindClosestPoint(p, nullptr, nullptr);
        largest = std::max(largest, (q - p).length());
    }
    return largest;
}

void WriteReduction(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    const ContourPtr path = MakeNoisyPath();
    SvgWriter svg(7.0);
    const double tolerances[] = {0.5, 2.0};
    for (int i = 0; i < 2; ++i) {
        // The first tolerance is drawn in place and the second 40 lower, so the two rows don't
        // overlap.
        const double dy = -40.0 * i;
        const geMatrix3 down = geMatrix3::translation({0.0, dy});
        // The row's offset is applied to a clone, since the second pass reduces and measures the
        // same path again.
        ContourPtr noisy = path->Clone();
        ContourPtr reduced = path->CreateReduced(tolerances[i]);
        Require(noisy && reduced, "reducing");
        // Measured before anything is moved, while both contours lie in the same place; in the
        // second row the shift of 40 would otherwise swamp the deviation.
        const double deviation = LargestDeviation(*path, *reduced);
        ContourPtr shown = reduced->Clone();
        Require(shown && noisy->Transform2D(down) && shown->Transform2D(down), "moving the paths");
        AddContour(svg, *noisy, &kFaint);
        std::vector<gePoint2> vertices;
        for (const kdSpan* span : shown->GetSpanList())
            vertices.push_back(XY(span->GetStart()));
        // The path is open, so the span starts miss its last vertex: n lines have n + 1 vertices.
        vertices.push_back(XY(shown->EndPoint()));
        AddContour(svg, *shown, &kBezier);
        svg.AddDots(vertices, 2.5, "#1f5fbf");
        svg.AddText({0.0, dy + 14.0},
                    Text("tolerance %.1f: %d lines -> %d lines, farthest input point %.2f away", tolerances[i],
                         path->GetSpanCount(), reduced->GetSpanCount(), deviation),
                    13.0);
    }
    svg.AddCaption("CreateReduced on a measured path (grey, 120 lines, noise up to 0.3) at two tolerances; blue: "
                   "the reduced path and its vertices.");
    SaveSvg(svg, folder / "contour_reduction.svg", written);
}

// --- Arcs fitted to polygonised curves ---------------------------------------------------------

ContourPtr MakeRoundedRectangle(double x, double y, double w, double h, double r, double tolerance)
{
    // With this bulge the four corner arcs turn anticlockwise like the sides. The sides need w and
    // h of at least 2r, or they would run backwards. The last arc ends at the first point and
    // closes the contour.
    const double b = std::tan(gePi / 8.0); // a quarter arc
    auto c = std::make_unique<kdContour>(tolerance);
    Require(c->MoveToXY(x + r, y) && c->LineToXY(x + w - r, y) && c->ArcTo2D({x + w, y + r}, b) &&
                c->LineToXY(x + w, y + h - r) && c->ArcTo2D({x + w - r, y + h}, b) && c->LineToXY(x + r, y + h) &&
                c->ArcTo2D({x, y + h - r}, b) && c->LineToXY(x, y + r) && c->ArcTo2D({x + r, y}, b),
            "building the rounded rectangle");
    return c;
}

void WriteFitArcs(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    const double tolerance = 0.01, ratio = 0.01;
    ContourPtr circle = CreateCircleContour(20.0, 20.0, 20.0, tolerance, 0.0);
    ContourPtr rounded = MakeRoundedRectangle(60.0, 0.0, 70.0, 40.0, 10.0, tolerance);
    Require(circle && rounded, "building the curves");

    SvgWriter svg(6.0);
    struct Case {
        const kdContour* source;
        const char* name;
    };
    const Case cases[] = {{circle.get(), "circle r 20"}, {rounded.get(), "rounded rectangle r 10"}};
    std::string results;
    for (const Case& c : cases) {
        ContourPtr polygon = c.source->CreateSubdividedPolyline(0.05, 0.0);
        Require(polygon && polygon->JoinEnds(), "polygonising");
        const int lines = polygon->GetSpanCount();
        // Fitting changes the contour in place, so it gets a clone; the polygon is still needed
        // for the upper drawing and for comparing areas.
        ContourPtr fitted = polygon->Clone();
        // The result is not passed to Require: false means that no run was replaced, which the
        // label reports, and the polygon is then drawn as it is.
        const bool replaced = fitted->FitArcsToLineRuns(ratio);
        // The left edge of the source lines up the labels with their column: 0 for the circle, 60
        // for the rounded rectangle.
        const double x0 = c.source->GetBounds().min.x;

        // Above: the polygon with its vertices; below: what fitting made of it.
        ContourPtr shown = polygon->Clone();
        Require(shown && shown->Transform2D(geMatrix3::translation({0.0, 55.0})), "moving the polygon");
        AddContour(svg, *shown, &kLine);
        std::vector<gePoint2> vertices;
        // On a closed polygon the starts alone give the vertices, because the last span ends where
        // the first one starts.
        for (const kdSpan* span : shown->GetSpanList())
            vertices.push_back(XY(span->GetStart()));
        svg.AddDots(vertices, 1.6, "#333333");
        AddContour(svg, *fitted);
        std::vector<gePoint2> joints;
        for (const kdSpan* span : fitted->GetSpanList())
            joints.push_back(XY(span->GetStart()));
        svg.AddDots(joints, 2.5, "#000000");
        for (const kdSpan* span : fitted->GetSpanList()) {
            // The centre and radius belong to kdArcSpan, not to the general span, so the cast both
            // picks out the arcs and gives access to them.
            const auto* arc = dynamic_cast<const kdArcSpan*>(span);
            if (!arc)
                continue;
            gePoint3 centre;
            arc->GetCentre(centre);
            svg.AddDots({XY(centre)}, 2.0, "#d04040");
        }
        svg.AddText({x0, 100.0}, Text("%s: %d lines", c.name, lines), 13.0);
        svg.AddText({x0, -8.0},
                    Text("%d lines, %d arcs%s", CountSpans(*fitted, IsLine), CountSpans(*fitted, IsArc),
                         replaced ? "" : " (nothing fitted)"),
                    13.0);
        svg.AddText({x0, -14.0}, Text("area %.2f (polygon %.2f)", fitted->GetSignedArea(), polygon->GetSignedArea()),
                    13.0);
        for (const kdSpan* span : fitted->GetSpanList()) {
            if (const auto* arc = dynamic_cast<const kdArcSpan*>(span)) {
                // One radius a curve is enough for the caption, so the loop stops at the first
                // arc; fabs drops the sign that a radius can carry for its direction. A curve
                // without arcs adds nothing, and the separator is left out while the list is
                // empty.
                results +=
                    Text("%s%s: arc radius %.3f", results.empty() ? "" : "; ", c.name, std::fabs(arc->GetRadius()));
                break;
            }
        }
    }
    svg.AddCaption(Text("FitArcsToLineRuns(%.2f) on curves polygonised at 0.05: top the polygons, bottom the fitted "
                        "contours (arcs red, their centres as red dots).",
                        ratio));
    svg.AddCaption("A run round a whole circle comes back as arcs of at most a half circle each. Exact areas: circle "
                   "1256.64, rounded rectangle 2714.16.");
    svg.AddCaption(results + ".");
    SaveSvg(svg, folder / "contour_fit_arcs.svg", written);
}

// --- Envelope distortion -------------------------------------------------------------------------

void WriteEnvelope(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    const double tolerance = 0.01;
    // The artwork: a star with a round hole beside it, inside a 60 by 40 frame.
    std::vector<ContourPtr> artwork;
    auto star = std::make_unique<kdContour>(tolerance);
    // Eleven points for ten corners: k = 10 is a full turn on from k = 0 and closes the star. Even
    // k are tips at radius 16, the first at (20, 36), and odd k the notches at radius 7.
    for (int k = 0; k <= 10; ++k) {
        const double a = gePi / 2.0 + k * gePi / 5.0, r = k % 2 ? 7.0 : 16.0;
        const gePoint2 p(20.0 + r * std::cos(a), 20.0 + r * std::sin(a));
        Require(k == 0 ? star->MoveTo2D(p) : star->LineTo2D(p), "building the star");
    }
    artwork.push_back(std::move(star));
    // The circle may come back null; that is checked in the loop that gathers the frame, before
    // the contour is used.
    artwork.push_back(CreateCircleContour(46.0, 20.0, 9.0, tolerance, 0.0));
    artwork.push_back(MakeRoundedRectangle(0.0, 0.0, 60.0, 40.0, 4.0, tolerance));

    // The envelope: a bottom that sags, a slanted right side, a Bezier top and a straight left.
    auto envelope = std::make_unique<kdContour>(tolerance);
    // The arc spans 80 with a bulge of 0.25, so it sags by 0.25 * 40 = 10, down to y = -10. The
    // four spans are drawn in the order bottom, right, top, left, which the corner indices passed
    // to the distorter rely on.
    Require(envelope->MoveToXY(90.0, 0.0) && envelope->ArcTo2D({170.0, 0.0}, 0.25) && envelope->LineToXY(160.0, 55.0) &&
                envelope->BezierTo2D({100.0, 40.0}, {140.0, 80.0}, {120.0, 20.0}) && envelope->LineToXY(90.0, 0.0),
            "building the envelope");
    // The distorter is handed a raw pointer and the contour stays owned here, so keep the envelope
    // in place and unchanged while the distorter is in use.
    kdEnvelopeDistorter distorter(envelope.get(), {0, 1, 2, 3}, kdEnvelopeDistorter::DefaultSteps);
    Require(distorter.HasEnvelope(), "setting the envelope");

    SvgWriter svg(6.0);
    geBox2 frame;
    for (const ContourPtr& c : artwork) {
        Require(c != nullptr, "building the artwork");
        // The rounded rectangle is the largest piece and sets the frame to 0 to 60 by 0 to 40; the
        // star and circle lie within it.
        frame.extend(c->GetBounds());
    }
    // Turns a point into fractions of the frame before mapping: (30, 10) becomes u = 0.5, v =
    // 0.25. It holds the frame by reference, so it must not be called until the loop above has
    // finished, and the frame needs a width and height above zero.
    auto map = [&](const gePoint2& p) {
        return distorter.MapUV((p.x - frame.min.x) / frame.width(), (p.y - frame.min.y) / frame.height());
    };
    // A 10 by 8 grid over the frame and its image; each grid line from (u0, v0) to (u1, v1).
    auto addGridLine = [&](double u0, double v0, double u1, double v1) {
        std::vector<gePoint2> before, after;
        // The line is sampled at 41 points because its image is curved in general; mapping just
        // the two ends would draw a straight line.
        for (int k = 0; k <= 40; ++k) {
            const double f = k / 40.0;
            const gePoint2 p(frame.min.x + frame.width() * (u0 + f * (u1 - u0)),
                             frame.min.y + frame.height() * (v0 + f * (v1 - v0)));
            before.push_back(p);
            after.push_back(map(p));
        }
        svg.AddPolyline(before, kFaint);
        svg.AddPolyline(after, kFaint);
    };
    // Eleven lines bound ten columns and, below, nine lines bound eight rows; the first and last
    // of each set are the edges of the frame.
    for (int i = 0; i <= 10; ++i)
        addGridLine(i / 10.0, 0.0, i / 10.0, 1.0);
    for (int j = 0; j <= 8; ++j)
        addGridLine(0.0, j / 8.0, 1.0, j / 8.0);
    // The wide pale band goes in before the mapped artwork, so the mapped frame can be seen lying
    // on it.
    AddContour(svg, *envelope, &kEnvelope);
    int points = 0;
    for (const ContourPtr& c : artwork) {
        AddContour(svg, *c);
        // Straight spans are cut into pieces of at most 1 so that the mapped outline bends.
        ContourPtr fine = c->CreateSubdividedPolyline(0.02, 1.0);
        Require(fine != nullptr, "subdividing");
        std::vector<gePoint2> mapped;
        fine->GetPolyline(mapped, tolerance);
        // The points are mapped in place and joined by straight pieces, so the smoothness of the
        // result rests on how finely the outline was cut beforehand.
        for (gePoint2& p : mapped)
            p = map(p);
        points += static_cast<int>(mapped.size());
        svg.AddPolyline(mapped, {"#1f5fbf", 1.8, "none", ""});
    }
    for (int k = 0; k < 4; ++k) {
        svg.AddDots({distorter.GetCornerPoint(k)}, 3.5, "#40a040");
        svg.AddText(distorter.GetCornerPoint(k) + gePoint2(1.5, 1.5), Text("%d", k), 12.0, "#2a7d2a");
    }
    svg.AddText({0.0, -18.0}, "artwork and its frame (u, v from 0 to 1)", 13.0);
    svg.AddText({95.0, -18.0}, "mapped into the envelope", 13.0);
    svg.AddCaption("kdEnvelopeDistorter: the envelope (wide green) is split at its corners 0-3 into bottom (an arc), "
                   "right, top (a Bezier) and left sides;");
    svg.AddCaption(Text("each point of the artwork is taken as (u, v) of the frame's bounds and mapped with MapUV "
                        "(%d points, %d steps a side). Grey: a 10 by 8 grid.",
                        points, distorter.GetStepCount()));
    SaveSvg(svg, folder / "contour_envelope.svg", written);
}

// --- A carriage stepping along a contour -------------------------------------------------------

// The point at a distance along a polyline (its end when the distance is longer).
gePoint2 PointAtLength(const std::vector<gePoint2>& points, double distance)
{
    // Uses up the distance piece by piece. Along (0, 0), (3, 0), (3, 4) a distance of 5 spends 3
    // on the first piece and has 2 left for the second, giving (3, 2). The list must hold at least
    // one point.
    for (size_t i = 1; i < points.size(); ++i) {
        const double piece = (points[i] - points[i - 1]).length();
        // The second test skips repeated points, which would otherwise divide by zero when the
        // distance left is 0.
        if (distance <= piece && piece > 0.0)
            return points[i - 1] + (points[i] - points[i - 1]) * (distance / piece);
        distance -= piece;
    }
    return points.back();
}

void WriteCarriage(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    const ContourPtr plate = MakePlate(0.01);
    const int steps = 40;
    const double length = plate->GetPolylineLength();
    // Forty equal steps add up to the whole length, so the last move should bring the carriage
    // back to where it began; the closure figure below shows how nearly it does.
    const double step = length / steps;
    std::vector<gePoint2> outline;
    plate->GetPolyline(outline, plate->GetTolerance());

    SvgWriter svg(8.0);
    AddContour(svg, *plate);
    kdContourCarriage carriage(0, 0.0);
    // Both lists begin with the starting point, so that index i in each of them stands for the
    // state after i moves.
    std::vector<gePoint2> stops{carriage.GetPoint(plate.get())}, even{outline.front()};
    // The extremes start beyond what can occur, so the first gap replaces both.
    double shortest = 1e300, longest = 0.0, farthest = 0.0;
    for (int i = 1; i <= steps; ++i) {
        Require(carriage.Move(plate.get(), step), "moving the carriage");
        stops.push_back(carriage.GetPoint(plate.get()));
        // The reference point is measured from the start each time, while the carriage goes on
        // from its last position, so any error that builds up in its moves shows in the farthest
        // distance.
        even.push_back(PointAtLength(outline, i * step));
        // This is the straight distance, which falls below the step where the outline bends or
        // turns a corner between two stops.
        const double gap = (stops[i] - stops[i - 1]).length();
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
        farthest = std::max(farthest, (stops[i] - even[i]).length());
    }
    svg.AddDots(even, 4.5, "#b0d8b0");
    // The first carriage has already gone round, so a second one is set down at each stored stop
    // to read the tangent there.
    kdContourCarriage probe(0, 0.0);
    // The last stop is left out because it falls back at the start, where its tick would cover the
    // first one. That leaves 40 ticks, with labels at 0, 5 and so on up to 35.
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        probe.MoveToClosestPoint(plate.get(), stops[i]);
        gePoint2 across;
        probe.GetTangent(plate.get(), false).perpendicular(across);
        svg.AddPolyline({stops[i] - across * 1.2, stops[i] + across * 1.2}, {"#000000", 2.0, "none", ""});
        if (i % 5 == 0)
            svg.AddText(stops[i] + across * 3.0 + gePoint2(-1.0, -1.0), Text("%zu", i), 11.0, "#555555");
    }
    svg.AddDots({stops.front()}, 3.0, "#d04040");

    const double closure = (stops.back() - stops.front()).length();
    svg.AddCaption(Text("kdContourCarriage: %d moves of %.3f (length %.2f / %d) round the plate from the start (red "
                        "dot); black ticks across the carriage's tangent.",
                        steps, step, length, steps));
    svg.AddCaption(Text("Pale green: the points at those distances measured along the outline. The farthest stop "
                        "lies %.3f from its point.",
                        farthest));
    svg.AddCaption(Text("Straight distance between neighbouring stops: %.3f to %.3f. After the last move the carriage "
                        "is %.3f from the start.",
                        shortest, longest, closure));
    SaveSvg(svg, folder / "contour_carriage.svg", written);
}

// --- Tabs and tool-depth paths, seen from the side ----------------------------------------------

// A ball-nose tool: at half-width r the profile stands radius - sqrt(radius^2 - r^2) above the tip.
class BallNose : public mcToolProfile {
public:
    explicit BallNose(double radius) : m_radius(radius) {}
    float GetProfileHeight(float radius, bool) const override
    {
        // Clamping to the tool's radius keeps the square root's argument from going negative;
        // wider grooves get the full radius as height. With radius 8, a half-width of 6 gives 8 -
        // sqrt(64 - 36), about 2.71, and a half-width of 1 about 0.06.
        const double r = std::min<double>(radius, m_radius);
        return static_cast<float>(m_radius - std::sqrt(m_radius * m_radius - r * r));
    }
    // A ball has no flat bottom: its profile starts to rise right at the tip.
    double GetFlatRadius(bool) const override { return 0.0; }

private:
    double m_radius;
};

// The contour unrolled: distance along it across, z (times the exaggeration) up, at height dy.
void AddElevation(SvgWriter& svg, const kdContour& contour, double exaggeration, double dy, double zSign = 1.0)
{
    double along = 0.0;
    for (const kdSpan* span : contour.GetSpanList()) {
        const double length = span->GetLength(contour.GetTolerance());
        // Only the z values at the two ends are used, joined by a straight line over the span's
        // length, so a change of z inside a curved span would not show.
        svg.AddPolyline({{along, dy + zSign * exaggeration * span->GetStart().z},
                         {along + length, dy + zSign * exaggeration * span->GetEnd().z}},
                        StyleOf(*span));
        along += length;
    }
}

void WriteTabsAndDepth(const std::filesystem::path& folder, std::vector<std::filesystem::path>& written)
{
    // With the exaggeration of 3 the cut at z -6 is drawn 18 below the zero line.
    const double depth = -6.0, tabHeight = 4.0, tabLength = 12.0, exaggeration = 3.0;
    auto outline = std::make_unique<kdContour>(0.01);
    Require(outline->MoveToXYZ(0.0, 0.0, depth) && outline->LineToXY(100.0, 0.0) && outline->LineToXY(100.0, 40.0) &&
                outline->LineToXY(0.0, 40.0) && outline->LineToXY(0.0, 0.0),
            "building the outline");
    // The second point lies 4 short of the corner at (100, 40), less than half the tab length of
    // 12, so this tab has to run round the corner. The other two fit on their sides.
    const gePoint2 tabsAt[] = {{50.0, 0.0}, {100.0, 36.0}, {30.0, 40.0}};

    SvgWriter svg(5.0);
    std::string counts;
    for (int ramped = 0; ramped < 2; ++ramped) {
        // Each pass starts from a fresh clone, so the ramped version is not built on top of the
        // square one.
        ContourPtr tabbed = outline->Clone();
        for (const gePoint2& p : tabsAt)
            Require(tabbed->InsertTab(p, tabLength, tabHeight, 1.0), "inserting a tab");
        // Called once after the three tabs are in, so the runs are worked out on the finished set
        // of tab lines.
        Require(tabbed->UpdateTabRuns(ramped != 0), "raising the tabs");
        const double dy = -40.0 * ramped;
        // The zero line for z; 280 is the outline's perimeter, 2 * (100 + 40), so the unrolled
        // contour ends where this line does.
        svg.AddPolyline({{0.0, dy}, {280.0, dy}}, kFaint);
        AddElevation(svg, *tabbed, exaggeration, dy);
        svg.AddText({0.0, dy + 4.0}, ramped ? "ramped tabs" : "square tabs", 13.0);
        counts += Text("%s%s: %d spans, %d tab lines", ramped ? "; " : "", ramped ? "ramped" : "square",
                       tabbed->GetSpanCount(), CountSpans(*tabbed, IsTab));
    }

    // A centre line whose z is the half-width of the groove; the tool's depth follows from it.
    auto centre = std::make_unique<kdContour>(0.01);
    // The half-width grows from 0 to 6 over 80, holds for 60 and shrinks to 1 over the last 60. It
    // stays below the tool's radius of 8, so the clamp in the profile never comes into play.
    Require(centre->MoveToXYZ(0.0, 0.0, 0.0) && centre->LineToXYZ(80.0, 0.0, 6.0) &&
                centre->LineToXYZ(140.0, 0.0, 6.0) && centre->LineToXYZ(200.0, 0.0, 1.0),
            "building the centre line");
    const BallNose tool(8.0);
    ContourPtr path = centre->CreateToolDepthPath(&tool, true);
    Require(path != nullptr, "making the tool-depth path");
    const double dy = -105.0;
    svg.AddPolyline({{0.0, dy}, {280.0, dy}}, kFaint);
    AddElevation(svg, *centre, exaggeration, dy);
    std::vector<gePoint2> joints;
    double along = 0.0;
    for (const kdSpan* span : path->GetSpanList()) {
        // Keeps the same running length as AddElevation, and the minus sign matches the zSign of
        // -1 passed below; change one without the other and the dots leave the path.
        joints.push_back({along, dy - exaggeration * span->GetStart().z});
        along += span->GetLength(path->GetTolerance());
    }
    // Drawn with z flipped, so the tool's depth appears below the zero line and the groove's
    // half-width above it on the same scale.
    AddElevation(svg, *path, exaggeration, dy, -1.0);
    svg.AddDots(joints, 2.0, "#333333");
    svg.AddText({0.0, dy + 24.0}, "groove half-width (above) and ball-nose depth (below)", 13.0);

    svg.AddCaption(Text("Top: a 100 by 40 outline cut at z %.0f unrolled (distance along, z x %.0f), with InsertTab "
                        "at three points (length %.0f, height %.0f),",
                        depth, exaggeration, tabLength, tabHeight));
    svg.AddCaption("one across a corner, then UpdateTabRuns square and ramped; tab lines orange. " + counts + ".");
    svg.AddCaption(Text("Bottom: CreateToolDepthPath for a ball nose of radius 8 on a centre line of %d lines whose z "
                        "holds the half-width: %d lines.",
                        centre->GetSpanCount(), path->GetSpanCount()));
    SaveSvg(svg, folder / "contour_tabs_depth.svg", written);
}

} // namespace

std::vector<std::filesystem::path> RunContourExample(const std::filesystem::path& folder)
{
    // Each writer builds its own geometry, so the order of the calls only sets the order of the
    // returned paths. A failed step throws out of here: later pictures are not made and the list
    // is lost, though files already saved stay in the folder.
    std::vector<std::filesystem::path> written;
    WriteBuilding(folder, written);
    WriteQueries(folder, written);
    WriteReduction(folder, written);
    WriteFitArcs(folder, written);
    WriteEnvelope(folder, written);
    WriteCarriage(folder, written);
    WriteTabsAndDepth(folder, written);
    return written;
}
