#pragma once
// A toolpath of the toolpath lists' tests: rapids out over distance mm and back, dipping to
// lowestZ at the far end, with a tool of the kind (an end mill by default) at 1000 mm/min.
#include <memory>
#include <string>

#include "cad/keEntityGroup.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcTool.h"

namespace toolpathlisttest {

inline std::unique_ptr<mcToolpath> RapidsToolpath(const std::string& name, int kind = 1, float distance = 3000,
                                                  float lowestZ = 20)
{
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {distance, 0, lowestZ});
    m.Line(2, {distance, 0, lowestZ}, {0, 0, 20});
    m.Point(10, {0, 0, 20});
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    data.m_feedRate = 1000;
    data.m_plungeRate = 500;
    data.m_rateUnits = 1;
    data.m_toolNumber = 3;
    auto toolpath =
        std::make_unique<mcToolpath>(name, std::make_unique<mcTool>(kind, data), mcToolpathPosData(), nullptr);
    toolpath->SetMoves(m.Take(), m.Length());
    return toolpath;
}

} // namespace toolpathlisttest
