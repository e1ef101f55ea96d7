#pragma once
// The numbered messages of the toolpath creations. Each id's text is the string table's when it
// has one (and it is not empty), else a built-in English text, so a message is never blank. The
// texts take their arguments as "%s" placeholders in a fixed order; formatting fills only the
// placeholders of the arguments given, so a table text cannot make a call read more than it was
// passed. Messages go through the installed message handler (foundation/text/utMessages.h).

#include <initializer_list>
#include <string>
#include <string_view>

// Ids and the arguments their texts take, in this order.
enum mcToolpathMessageId : unsigned {
    mcMsgNothingSelected = 102,       // -
    mcMsgCutBelowMaterial = 127,      // material thickness, deepest cut (an OK/Cancel question)
    mcMsgFlatDepthTooDeep = 270,      // flat depth, carving depth (each "<length> <units>")
    mcMsgFlatAreaEmpty = 272,         // -
    mcMsgNoToolpath = 285,            // -
    mcMsgTabSizeInvalid = 350,        // -
    mcMsgNoTabsOnVectors = 351,       // -
    mcMsgDepthAboveProfile = 359,     // greatest usable depth, units name
    mcMsgLeadsShortened = 440,        // -
    mcMsgFlutingStepdown = 686,       // -
    mcMsgRoughAllowanceLarge = 576,   // - (an OK/Cancel question)
    mcMsgZLevelRoughingFailed = 643,  // -
    mcMsgRasterRoughingFailed = 644,  // -
    mcMsgNoReliefHeights = 669,       // -
    mcMsgInlayOffsetFailed = 690,     // -
    mcMsgAllowanceOffsetFailed = 696, // -
    mcMsgPartsLost = 723,             // -
    mcMsgTabsNotPlaced = 724,         // -
    mcPocketClearanceNameText = 693,  // - (the clearance toolpath's name suffix)
    mcMsgCarvingToolTooSmall = 9120,  // the tool's full depth, units name
    // Saving toolpaths through a post processor.
    mcMsgNoToolpaths = 143,          // -
    mcMsgNoVisibleToolpaths = 144,   // -
    mcMsgToolsDiffer = 147,          // -
    mcMsgToolNumberTwice = 148,      // first toolpath, second toolpath, tool number
    mcMsgPrinterFailed = 286,        // -
    mcMsgPrinterNotOpened = 287,     // -
    mcMsgSaveToDevice = 388,         // - (save button)
    mcMsgSaveToFile = 389,           // - (save button)
    mcMsgNoPrinterForDriver = 532,   // driver name
    mcMsgSaveFailed = 535,           // target path
    mcMsgNoController = 536,         // -
    mcMsgTapeFiles = 719,            // file count, first file, last file
    mcMsgTapeRenamed = 720,          // first file
    mcMsgJobWrapsXPostY = 725,       // -
    mcMsgJobWrapsYPostX = 726,       // -
    mcMsgNoPostProcessors = 790,     // post-processor folder
    mcMsgTilingOff = 802,            // -
    mcMsgLeaveRotaryDisplay = 863,   // -
    mcMsgTileRotaryJob = 864,        // -
    mcMsgDuplicatePostName = 866,    // post name, path listed, path left out
    mcMsgNoMoves = 979,              // -
    mcMsgSheetsHeading = 980,        // -
    mcMsgOtherSheet = 981,           // sheet
    mcMsgRotaryMiddleZOrigin = 9114, // -
};

// The box style of the material question: OK and Cancel, Cancel the default.
constexpr unsigned mcMaterialQuestionFlags = 0x181;

// The text of an id: the string table's, else the built-in one; empty for an id of neither.
std::string mcToolpathText(unsigned id);
// The text with its placeholders filled by the arguments in order.
std::string mcFormatToolpathText(unsigned id, std::initializer_list<std::string_view> args = {});
// Shows the formatted text with the style flags and returns the button pressed.
int mcShowToolpathMessage(unsigned id, std::initializer_list<std::string_view> args = {}, unsigned flags = 0);

// Message 127 with the thickness and the depth as job lengths; true only when OK was pressed.
bool mcAskCutBelowMaterial(double thickness, double depth);
// Message 270 with both depths as job lengths followed by a blank and the units' name.
int mcShowFlatDepthTooDeep(double flatDepth, double carvingDepth);
// Message 359 with the depth as a job length and the units' name.
int mcShowDepthAboveProfile(double depth);
// The V-carving's message that the carving tool is too small for the widest part of the drawing,
// with its full depth as a job length and the units' name.
int mcShowCarvingToolTooSmall(double depth);
