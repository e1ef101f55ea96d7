#pragma once
// What the tests of the toolpath forms share: the cutting data of the tools they pick, a tool picker
// that hands out copies of one tool, and the cut of a toolpath as its walk gives it (the ends of its
// plunges and feeds, in order).

#include <memory>
#include <vector>

#include "forms/toolpath/uiProfileMachineForm.h"
#include "tools/mcTool.h"
#include "tools/mcToolData.h"

#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"

namespace testsupport {

// A metric tool's cutting data as the forms' tests pick it: 20 feed, 5 plunge, 12000 rpm.
inline mcToolData MetricToolData(double diameter, double stepover, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = stepover;
    data.m_stepdown = stepdown;
    data.m_feedRate = 20;
    data.m_plungeRate = 5;
    data.m_spindleSpeed = 12000;
    return data;
}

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
