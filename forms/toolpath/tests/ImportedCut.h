#pragma once
// The toolpath the imported toolpath form's tests open: ten moves at the default safe Z of 6
// (rapids over, plunges to -3 and cuts at -3, lifts) with the given tool, tagged for that form.

#include <memory>
#include <string>

#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace importedcut {

inline std::unique_ptr<mcToolpath> MakeImportedCut(const std::string& name, const mcToolData& data, double startDepth,
                                                   bool inMM)
{
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -3});
    m.Line(3, {10, 0, -3}, {20, 0, -3});
    m.Line(3, {20, 0, -3}, {20, 10, -3});
    m.Line(8, {20, 10, -3}, {20, 10, 6});
    m.Line(2, {20, 10, 6}, {40, 10, 6});
    m.Line(7, {40, 10, 6}, {40, 10, -3});
    m.Line(8, {40, 10, -3}, {40, 10, 6});
    m.Point(10, {0, 0, 20});
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetMoves(m.Take(), m.Length());
    toolpath->ApplyPositionData(*mcToolpathPosData::GetDefaultInstance(), 0.0);
    toolpath->SetName(name);
    mcEndMillTool tool(data);
    toolpath->SetToolCopy(&tool);
    toolpath->SetString("EditingDialog", "uiImportedToolpathForm");
    toolpath->SetDouble("StartDepth", startDepth);
    toolpath->SetBool("InMM", inMM);
    return toolpath;
}

} // namespace importedcut
