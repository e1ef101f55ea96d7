// A small closed shape of a line, an arc, a line and a Bezier curve, drawn in its true form
// and as the polygons the spans give at a few tolerances.

#include <cstdio>
#include <memory>
#include <string>

#include "examples/Examples.h"
#include "examples/SvgWriter.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdLineSpan.h"

namespace {

using Shape = std::vector<std::unique_ptr<kdSpan>>;

// A slot with a round right end and a curved left side, 80 wide and 40 high, moved by dx.
Shape MakeShape(double dx)
{
    Shape shape;
    shape.push_back(std::make_unique<kdLineSpan>(gePoint2(dx + 0.0, 0.0), gePoint2(dx + 60.0, 0.0)));
    shape.push_back(std::make_unique<kdArcSpan>(gePoint2(dx + 60.0, 0.0), gePoint2(dx + 60.0, 40.0), 1.0));
    shape.push_back(std::make_unique<kdLineSpan>(gePoint2(dx + 60.0, 40.0), gePoint2(dx + 20.0, 40.0)));
    shape.push_back(std::make_unique<kdBezierSpan>(gePoint3(dx + 20.0, 40.0, 0.0), gePoint3(dx + 0.0, 0.0, 0.0),
                                                   gePoint2(dx - 10.0, 40.0), gePoint2(dx + 20.0, 10.0)));
    return shape;
}

std::vector<gePoint2> Polygon(const Shape& shape, double tolerance)
{
    std::vector<gePoint2> points;
    for (size_t i = 0; i < shape.size(); ++i)
        shape[i]->AppendPolyline(points, tolerance, i == 0);
    return points;
}

std::string Format(const char* format, double a, size_t b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

const SvgStyle kTrueShape{"#999999", 3.0, "none", ""};
const SvgStyle kPolygon{"#1f5fbf", 1.0, "none", ""};

} // namespace

std::vector<std::filesystem::path> RunSpansExample(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> written;

    // The shape with its polygon at a fine tolerance and the handles of the curve.
    {
        const Shape shape = MakeShape(0.0);
        const double tolerance = 0.05;
        const std::vector<gePoint2> points = Polygon(shape, tolerance);
        SvgWriter svg(10.0);
        for (const auto& span : shape)
            svg.AddSpan(*span, kTrueShape);
        svg.AddPolyline(points, kPolygon);
        svg.AddDots(points, 1.5, "#1f5fbf");
        const kdSpan& curve = *shape[3];
        svg.AddPolyline({gePoint2(curve.GetStart().x, curve.GetStart().y), curve.GetControlPoint(0)},
                        {"#d04040", 1.0, "none", "4 3"});
        svg.AddPolyline({curve.GetControlPoint(1), gePoint2(curve.GetEnd().x, curve.GetEnd().y)},
                        {"#d04040", 1.0, "none", "4 3"});
        svg.AddDots({curve.GetControlPoint(0), curve.GetControlPoint(1)}, 3.0, "#d04040");
        gePoint3 centre;
        static_cast<const kdArcSpan&>(*shape[1]).GetCentre(centre);
        svg.AddDots({gePoint2(centre.x, centre.y)}, 3.0, "#40a040");
        svg.AddText(gePoint2(-10.0, -6.0), Format("tolerance %.2f: %zu polygon points", tolerance, points.size()));
        SaveSvg(svg, folder / "spans_shape.svg", written);
    }

    // The same shape at three tolerances: the arc and the curve take more points as it shrinks.
    {
        SvgWriter svg(6.0);
        const double tolerances[] = {4.0, 1.0, 0.25};
        for (int i = 0; i < 3; ++i) {
            const double dx = i * 100.0;
            const Shape shape = MakeShape(dx);
            const std::vector<gePoint2> points = Polygon(shape, tolerances[i]);
            for (const auto& span : shape)
                svg.AddSpan(*span, kTrueShape);
            svg.AddPolyline(points, kPolygon);
            svg.AddDots(points, 2.0, "#1f5fbf");
            svg.AddText(gePoint2(dx - 10.0, -8.0), Format("tolerance %.2f: %zu points", tolerances[i], points.size()));
        }
        SaveSvg(svg, folder / "spans_tolerances.svg", written);
    }
    return written;
}
