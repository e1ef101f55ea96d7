#pragma once
// What the tests of the toolpath forms share: a tool picker that hands out copies of one tool, and
// the cut of a toolpath as its walk gives it (the ends of its plunges and feeds, in order).

#include <memory>
#include <vector>

#include "forms/toolpath/uiProfileMachineForm.h"
#include "tools/mcTool.h"

#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"

namespace testsupport {

// Plays the tool database: a copy of its tool (none: Cancel), and the kinds it was offered.
class OneToolPicker : public uiIToolPicker {
public:
    std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool*, bool) override
    {
        offered = kinds;
        return tool ? tool->Clone(true) : nullptr;
    }
    std::unique_ptr<mcTool> tool;
    std::vector<int> offered;
};

struct CutPoint {
    double x = 0, y = 0, z = 0;
};

class CutPointOutput : public mcToolpathOutput {
public:
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool, const mcTool*) override
    {
        if (move.kind == omFeed || move.kind == omPlunge)
            points.push_back({move.x, move.y, move.z});
        return true;
    }
    bool End() override { return true; }
    std::vector<CutPoint> points;
};

inline std::vector<CutPoint> CutPoints(mcToolpath& toolpath)
{
    CutPointOutput output;
    (void)toolpath.Output(&output, true, nullptr);
    return output.points;
}

} // namespace testsupport
