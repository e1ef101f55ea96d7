#include "toolpaths/mcToolpathTexts.h"

#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

const char* BuiltInText(unsigned id)
{
    switch (id) {
    case mcMsgNothingSelected: return "Please select the vectors to calculate the toolpath from.";
    case mcMsgCutBelowMaterial:
        return "The toolpath cuts deeper than the material is thick.\n\nMaterial thickness: %s\nDeepest cut: "
               "%s\n\nPress OK to calculate it anyway, or Cancel to stop.";
    case mcMsgFlatDepthTooDeep:
        return "No flat area toolpath was made: the flat depth (%s) lies below the deepest point of the carving "
               "(%s).";
    case mcMsgFlatAreaEmpty:
        return "No flat area toolpath was made: the clearance tool does not fit inside the flat areas of the "
               "vectors.";
    case mcMsgNoToolpath: return "No toolpath could be made from the selected vectors with these settings.";
    case mcMsgTabSizeInvalid: return "The tabs were left out: their length and thickness must both be greater than 0.";
    case mcMsgNoTabsOnVectors:
        return "Tabs were asked for, but none of the selected vectors has any tabs. The toolpath is made without "
               "them.";
    case mcMsgDepthAboveProfile:
        return "The cut depth lies above the cutting profile of this tool.\nThe greatest depth it can cut is %s "
               "%s.";
    case mcMsgLeadsShortened:
        return "Some lead-ins or lead-outs were shortened or left out so that they do not cut into other parts.";
    case mcMsgFlutingStepdown:
        return "The tool's pass depth is greater than the fluting depth: the flutes are cut in one pass.";
    case mcMsgInlayOffsetFailed: return "The vectors could not be offset for the inlay. No toolpath was made.";
    case mcMsgAllowanceOffsetFailed: return "The vectors could not be offset by the allowance. No toolpath was made.";
    case mcMsgPartsLost:
        return "The tool is too large for some parts of the selected vectors: those parts are not cut.";
    case mcMsgTabsNotPlaced: return "Tabs could not be placed on every toolpath part: some paths have no tabs.";
    case mcPocketClearanceNameText: return " Clearance";
    default: return "";
    }
}

std::string JobLength(double value) { return FormatLength(value); }

} // namespace

std::string mcToolpathText(unsigned id)
{
    std::string text;
    if (LookupString(id, text) && !text.empty())
        return text;
    return BuiltInText(id);
}

std::string mcFormatToolpathText(unsigned id, std::initializer_list<std::string_view> args)
{
    return mcFormatText(mcToolpathText(id), args);
}

int mcShowToolpathMessage(unsigned id, std::initializer_list<std::string_view> args, unsigned flags)
{
    return ShowMessage(mcFormatToolpathText(id, args), flags);
}

bool mcAskCutBelowMaterial(double thickness, double depth)
{
    const std::string t = JobLength(thickness), d = JobLength(depth);
    return mcShowToolpathMessage(mcMsgCutBelowMaterial, {t, d}, mcMaterialQuestionFlags) == IDOK;
}

int mcShowFlatDepthTooDeep(double flatDepth, double carvingDepth)
{
    const std::string units = GetUnitsName();
    const std::string flat = JobLength(flatDepth) + " " + units, carving = JobLength(carvingDepth) + " " + units;
    return mcShowToolpathMessage(mcMsgFlatDepthTooDeep, {flat, carving});
}

int mcShowDepthAboveProfile(double depth)
{
    const std::string d = JobLength(depth), units = GetUnitsName();
    return mcShowToolpathMessage(mcMsgDepthAboveProfile, {d, units});
}
