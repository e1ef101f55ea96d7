// Writes a hand-built toolpath through the program's own RS-274 post processor: a rounded
// rectangle cut at two depths, so that the machine file holds rapids, plunges, feeds and arcs.

#include <stdexcept>

#include "examples/Examples.h"
#include "foundation/params/utParameterList.h"
#include "output/mcConfigPostProcessor.h"
#include "output/mcSampleToolpath.h"
#include "toolpaths/mcToolpath.h"

std::vector<std::filesystem::path> RunPostExample(const std::filesystem::path& folder)
{
    const std::string post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
    if (post.empty())
        throw std::runtime_error("the RS-274 post processor is not among the program's resources");
    mcConfigPostProcessor pp(post);
    if (pp.LoadFailed())
        throw std::runtime_error("the RS-274 post processor did not read: " + post);
    auto toolpath = mcMakeRoundedRectangleToolpath("Rounded rectangle (outside)", 80, 50, 8, {-3, -6});
    const std::filesystem::path out = folder / "rounded-rectangle.nc";
    mcToolpathInfo info;
    if (!info.SetFromToolpath(toolpath.get()))
        throw std::runtime_error("the example toolpath has no tool");
    info.SetFileName(out.string());
    utParameterList published;
    const bool begun = pp.Begin(&info, toolpath.get(), &published);
    const bool walked = begun && toolpath->Output(&pp, true, nullptr);
    // End runs also after a failed walk: it drops the unfinished file.
    const bool ended = pp.End();
    if (!begun || !walked || !ended)
        throw std::runtime_error("cannot write " + out.string());
    return {out};
}
