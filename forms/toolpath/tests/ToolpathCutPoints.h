#pragma once
// The cut of a toolpath as its walk gives it: the ends of its plunges and feeds, in order.

#include <vector>

#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"

namespace testsupport {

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
