// The program's main job from end to end: a drawing of letters with counters and an open
// underline, selected in a job document of 300 x 200 x 18 mm; an outside profile (which cuts the
// open underline beside it, the tool's centre 3 mm below the line) and a pocket of the counters
// made from the selection with a 6 mm end mill in passes of 3 mm down to 9 mm; both
// written into one machine file through the program's own RS-274 post processor, beside a picture
// of each toolpath's moves.

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "document/mcSampleLettersJob.h"
#include "examples/Examples.h"
#include "examples/SvgWriter.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "output/mcConfigPostProcessor.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

const SvgStyle kDrawing{"#222222", 2.0, "none", ""};
const SvgStyle kRapid{"#999999", 0.75, "none", "4 3"};
const SvgStyle kFeed{"#1f5fbf", 1.0, "none", ""};
const SvgStyle kArc{"#d04040", 1.25, "none", ""};

// Points along an arc the walk handed over, from its start about its centre to its end.
std::vector<gePoint2> ArcPoints(const mcOutputMove& m)
{
    const double a0 = std::atan2(m.arcStartY - m.arcCentreY, m.arcStartX - m.arcCentreX);
    double a1 = std::atan2(m.y - m.arcCentreY, m.x - m.arcCentreX);
    if (m.kind == omArcClockwise && a1 >= a0)
        a1 -= 2 * M_PI;
    else if (m.kind == omArcAntiClockwise && a1 <= a0)
        a1 += 2 * M_PI;
    const double r = std::hypot(m.arcStartX - m.arcCentreX, m.arcStartY - m.arcCentreY);
    const int steps = std::max(2, int(std::fabs(a1 - a0) * 16 / M_PI));
    std::vector<gePoint2> points;
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        points.push_back({m.arcCentreX + r * std::cos(a), m.arcCentreY + r * std::sin(a)});
    }
    return points;
}

void DrawMoves(mcToolpath& toolpath, const mcSampleLetters& letters, const std::filesystem::path& path,
               std::vector<std::filesystem::path>& written)
{
    SvgWriter svg(3.0);
    for (const auto* group : {&letters.outlines, &letters.counters})
        for (const auto& contour : *group)
            for (const kdSpan* span : contour->GetSpanList())
                svg.AddSpan(*span, kDrawing);
    for (const kdSpan* span : letters.underline->GetSpanList())
        svg.AddSpan(*span, kDrawing);
    const std::vector<mcOutputMove> moves = mcWalkedMoves(toolpath);
    if (moves.empty())
        throw std::runtime_error("the toolpath " + toolpath.GetName() + " hands over no moves");
    int rapids = 0, feeds = 0, arcs = 0;
    gePoint2 at(moves.front().x, moves.front().y);
    double deepest = 0;
    for (const mcOutputMove& m : moves) {
        const gePoint2 end(m.x, m.y);
        deepest = std::min(deepest, m.z);
        if (m.kind == omArcClockwise || m.kind == omArcAntiClockwise) {
            svg.AddPolyline(ArcPoints(m), kArc);
            ++arcs;
        } else if (m.kind == omRapid || m.kind == omRetract) {
            svg.AddPolyline({at, end}, kRapid);
            ++rapids;
        } else {
            svg.AddPolyline({at, end}, kFeed);
            ++feeds;
        }
        at = end;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s: %d rapids (dashed grey), %d feeds (blue), %d arcs (red), down to Z %.1f.",
                  toolpath.GetName().c_str(), rapids, feeds, arcs, deepest);
    svg.AddCaption(line);
    svg.AddCaption("Black: the drawing. A 6 mm end mill in passes of 3 mm to 9 mm; the moves of every pass overlap.");
    SaveSvg(svg, path, written);
}

} // namespace

std::vector<std::filesystem::path> RunLettersJobExample(const std::filesystem::path& folder)
{
    const std::string post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
    if (post.empty())
        throw std::runtime_error("the RS-274 post processor is not among the program's resources");
    mcSampleLettersJob job;
    std::string error;
    if (!job.MakeToolpaths(error))
        throw std::runtime_error("letters job: " + error);
    std::vector<std::filesystem::path> written;
    const std::filesystem::path out = folder / "letters-job.nc";
    if (!job.WriteMachineFile(post, out.string(), error))
        throw std::runtime_error("letters job: " + error);
    written.push_back(out);
    DrawMoves(*job.GetProfile(), job.GetLetters(), folder / "letters-job-profile.svg", written);
    DrawMoves(*job.GetPocket(), job.GetLetters(), folder / "letters-job-pocket.svg", written);
    return written;
}
