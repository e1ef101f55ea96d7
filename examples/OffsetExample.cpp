// Offsets of a few letters' worth of shapes with holes, arcs and Beziers: pocket offsets repeated
// by a stepover, profile offsets outside and inside, and the V-bit's medial axis with the pass
// depths a V-bit steps down by.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "examples/Examples.h"
#include "examples/SvgWriter.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/mcToolQueries.h"
#include "offset/voronoi/VDDiagram.h"

namespace {

const SvgStyle kSource{"#222222", 2.0, "none", ""};
const SvgStyle kPocket{"#1f5fbf", 1.0, "none", ""};
const SvgStyle kOutside{"#d04040", 1.5, "none", ""};
const SvgStyle kInside{"#2a9a2a", 1.5, "none", ""};

// "O": a ring of arcs. "D": a stem and a Bezier bowl with a Bezier counter. "A": a polygon with a
// triangular counter.
std::unique_ptr<kdContourGroup> Letters()
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(CreateCircleContour(15, 20, 15, 0.001, 0));
    group->AddContour(CreateCircleContour(15, 20, -8, 0.001, 0));

    auto d = std::make_unique<kdContour>(0, 0.001);
    d->MoveToXY(36, 5);
    d->BezierTo2D({36, 35}, {62, 5}, {62, 35});
    d->LineTo2D({36, 5});
    group->AddContour(std::move(d));
    auto counter = std::make_unique<kdContour>(0, 0.001);
    counter->MoveToXY(42, 12);
    counter->LineTo2D({42, 28});
    counter->BezierTo2D({42, 12}, {53, 28}, {53, 12});
    group->AddContour(std::move(counter));

    auto a = std::make_unique<kdContour>(0, 0.001);
    a->MoveToXY(62, 5);
    for (const gePoint2 p : {gePoint2(70, 5), gePoint2(73, 13), gePoint2(83, 13), gePoint2(86, 5), gePoint2(94, 5),
                             gePoint2(81, 36), gePoint2(75, 36), gePoint2(62, 5)})
        a->LineTo2D(p);
    group->AddContour(std::move(a));
    auto hole = std::make_unique<kdContour>(0, 0.001);
    hole->MoveToXY(75, 19);
    hole->LineTo2D({78, 28});
    hole->LineTo2D({81, 19});
    hole->LineTo2D({75, 19});
    group->AddContour(std::move(hole));
    return group;
}

void AddGroup(SvgWriter& svg, const kdContourGroup* group, const SvgStyle& style)
{
    if (!group)
        return;
    for (const kdContour* c : group->GetContourList())
        for (const kdSpan* s : c->GetSpanList())
            svg.AddSpan(*s, style);
}

std::string Text(const char* format, double a, double b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A 90-degree V-bit: half-width equals depth; steps down 2 mm.
struct VBit : mcToolQueries {
    float GetProfileHeight(float radius, bool) const override { return radius; }
    double GetFlatRadius(bool) const override { return 0; }
    int GetToolKind() const override { return KindVBit; }
    double GetProfileRadius(double depth, bool) const override { return depth; }
    double GetStepdown(bool) const override { return 2; }
    double GetStepover(bool) const override { return 0.5; }
    double GetClearStepover(bool) const override { return 1; }
};

// The diagram's medial-axis edges as chords, shaded by clearance.
struct MedialAxisDrawer : kdVisitor {
    SvgWriter* svg;
    double maxClearance;
    bool Edge(int edge, int, bool walkedBefore, kdVoronoiDiagram& diagram) override
    {
        if (walkedBefore || diagram.IsPrunedEdge(edge))
            return true;
        const vd::VDDiagram& d = diagram.Diagram();
        const int n1 = d.Node1(edge), n2 = d.Node2(edge);
        const double c = (d.Clearance(n1) + d.Clearance(n2)) / 2 / d.Scale();
        const int shade = static_cast<int>(200 * (1 - std::min(1.0, c / maxClearance)));
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%02x%02xff", shade, shade);
        svg->AddPolyline({diagram.ToWorld(d.NodeX(n1), d.NodeY(n1)), diagram.ToWorld(d.NodeX(n2), d.NodeY(n2))},
                         {colour, 1.5, "none", ""});
        return true;
    }
};

} // namespace

std::vector<std::filesystem::path> RunOffsetExample(const std::filesystem::path& folder)
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
    std::vector<std::filesystem::path> written;
    auto letters = Letters();

    {
        SvgWriter svg;
        AddGroup(svg, letters.get(), kSource);
        auto pockets = letters->CreateOffsetSimple(-0.75, 1.5, 0, true);
        AddGroup(svg, pockets.get(), kPocket);
        svg.AddCaption("Pocket offsets: first 0.75 mm inside, then every 1.5 mm until nothing is left");
        svg.AddCaption(Text("%.0f contours", pockets ? pockets->GetCount() : 0));
        SaveSvg(svg, folder / "offset_pockets.svg", written);
    }
    {
        SvgWriter svg;
        AddGroup(svg, letters.get(), kSource);
        auto outside = letters->CreateOffsetSimple(2, 0, 0, true);
        auto inside = letters->CreateOffsetSimple(-1, 0, 0, true);
        AddGroup(svg, outside.get(), kOutside);
        AddGroup(svg, inside.get(), kInside);
        svg.AddCaption("Profile offsets: 2 mm outside (red, rounded at convex corners), 1 mm inside (green)");
        svg.AddCaption(
            Text("%.0f outside, %.0f inside", outside ? outside->GetCount() : 0, inside ? inside->GetCount() : 0));
        SaveSvg(svg, folder / "offset_profiles.svg", written);
    }
    {
        SvgWriter svg;
        AddGroup(svg, letters.get(), kSource);
        auto copy = letters->Clone();
        kdVoronoiDiagram diagram(copy.get(), true, true, true, true, 1, false, nullptr);
        if (!diagram.HasFailed()) {
            MedialAxisDrawer drawer;
            drawer.svg = &svg;
            drawer.maxClearance = diagram.GetMaxClearance();
            diagram.Walk(&drawer, false);
            VBit vbit;
            kdVBitPassPlanner planner(diagram, 0, &vbit, nullptr);
            std::string depths;
            for (int i = 0; i < planner.GetVBitPassCount(); ++i)
                depths += Text(i ? ", %.3f" : "%.3f", planner.GetVBitPassDepth(i));
            svg.AddCaption("V-bit medial axis (darker where wider); 90-degree V-bit stepping down 2 mm");
            svg.AddCaption(Text("largest clearance %.3f mm", diagram.GetMaxClearance()));
            svg.AddCaption("pass depths: " + depths);
        }
        SaveSvg(svg, folder / "offset_vbit.svg", written);
    }
    return written;
}
