#pragma once
// A toolpath of hand-made moves cut with a 6 mm end mill in a millimetre job: what most tests of
// the toolpath list, its storage and its editing need around their own moves.

#include <memory>
#include <string>

#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcToolKinds.h"

namespace testmoves {

// form, when given, is the toolpath's editing form.
inline std::unique_ptr<mcToolpath> MillToolpath(const std::string& name, HandMadeMoves& moves,
                                                const std::string& form = {})
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    auto t = std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(data), mcToolpathPosData(), nullptr);
    t->SetMoves(moves.Take(), moves.Length());
    if (!form.empty())
        t->SetString("EditingDialog", form);
    return t;
}

} // namespace testmoves
