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
    case mcMsgRoughAllowanceLarge:
        return "The roughing allowance is large for this tool: the toolpath may leave steps on the model. Continue?";
    case mcMsgZLevelRoughingFailed: return "The Z level roughing toolpath could not be calculated.";
    case mcMsgRasterRoughingFailed: return "The raster roughing toolpath could not be calculated.";
    case mcMsgNoReliefHeights: return "The job has no 3D model with any height to machine. No toolpath was made.";
    case mcMsgInlayOffsetFailed: return "The vectors could not be offset for the inlay. No toolpath was made.";
    case mcMsgAllowanceOffsetFailed: return "The vectors could not be offset by the allowance. No toolpath was made.";
    case mcMsgPartsLost:
        return "The tool is too large for some parts of the selected vectors: those parts are not cut.";
    case mcMsgTabsNotPlaced: return "Tabs could not be placed on every toolpath part: some paths have no tabs.";
    case mcPocketClearanceNameText: return " Clearance";
    case mcMsgCarvingToolTooSmall:
        return "The carving tool is too small for the widest part of the drawing: the carving goes no deeper than "
               "the tool's full depth (%s %s) and is cut flat at that depth where the shapes are wider than the "
               "tool.";
    case mcMsgNoToolpaths: return "There are no toolpaths to save.";
    case mcMsgNoVisibleToolpaths: return "No toolpath is visible. Show the toolpaths to save, or save the current one.";
    case mcMsgToolsDiffer:
        return "The visible toolpaths use different tools, and the selected post processor cannot change tools. "
               "Save them into separate files.";
    case mcMsgToolNumberTwice:
        return "The toolpaths \"%s\" and \"%s\" use different tools with the same tool number (%s). Give the tools "
               "different numbers before saving them into one file.";
    case mcMsgPrinterFailed: return "The toolpaths could not be sent to the printer.";
    case mcMsgPrinterNotOpened: return "The printer could not be opened.";
    case mcMsgSaveToDevice: return "Save and send to machine";
    case mcMsgSaveToFile: return "Save toolpath(s)";
    case mcMsgNoPrinterForDriver:
        return "No printer uses the driver \"%s\" that the machine's output needs. Choose a printer for it.";
    case mcMsgSaveFailed: return "The toolpaths could not be saved to\n%s";
    case mcMsgNoController:
        return "The machine controller is not running or not installed. The file was saved: load it into the "
               "controller by hand.";
    case mcMsgTapeFiles: return "The toolpaths were written into %s files, from\n%s\nto\n%s";
    case mcMsgTapeRenamed: return "The toolpaths were written into\n%s";
    case mcMsgJobWrapsXPostY:
        return "The job is wrapped along X, but the selected post processor wraps Y. Choose a post processor that "
               "wraps X.";
    case mcMsgJobWrapsYPostX:
        return "The job is wrapped along Y, but the selected post processor wraps X. Choose a post processor that "
               "wraps Y.";
    case mcMsgNoPostProcessors: return "No post processors were found in the folder\n%s";
    case mcMsgTilingOff: return "Tiled output is switched off: the toolpaths are saved for the whole job.";
    case mcMsgLeaveRotaryDisplay:
        return "The toolpaths are shown wrapped around the rotary axis. Switch the view to the flat job?";
    case mcMsgTileRotaryJob:
        return "The job is wrapped around a rotary axis, which tiled output cannot do. Switch the view to the flat "
               "job and save tiles?";
    case mcMsgDuplicatePostName: return "Two post processors are named \"%s\":\n\n%s\n%s\n\nOnly the first is listed.";
    case mcMsgNoMoves: return "The toolpath has no moves.";
    case mcMsgSheetsHeading: return "These toolpaths cannot be saved into one file with the others:\r\n\r\n";
    case mcMsgOtherSheet: return "calculated on sheet %s";
    case mcMsgRotaryMiddleZOrigin:
        return "Rotary output needs the material's Z zero on its top or bottom surface, not in its middle. Change "
               "the Z zero in the job setup.";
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

namespace {

// A message whose text takes a job length and the units' name.
int ShowLengthMessage(unsigned id, double length)
{
    const std::string d = JobLength(length), units = GetUnitsName();
    return mcShowToolpathMessage(id, {d, units});
}

} // namespace

int mcShowDepthAboveProfile(double depth) { return ShowLengthMessage(mcMsgDepthAboveProfile, depth); }

int mcShowCarvingToolTooSmall(double depth) { return ShowLengthMessage(mcMsgCarvingToolTooSmall, depth); }
