#pragma once
// The fields the carving forms (V-bit and bevel carving) read and fill the same way: depth fields
// that take a number or a formula, and the labels of the position data.

#include <string>

class mcTool;
class mcToolpathPosData;
class utIDialogWindow;

// A depth field: its absolute value, and its text as the formula when it holds one that
// evaluates (else the formula is emptied). False, value and formula kept, for text that is no
// finite number and no formula that evaluates: a typed NaN or infinity is refused too.
bool ReadCarvingDepth(utIDialogWindow& window, int id, double& value, std::string& formula);
// The formula when there is one, else the value in the job's precision.
void ShowCarvingDepth(utIDialogWindow& window, int id, double value, const std::string& formula);
// The safe Z (with the units' name) and the home position into their labels.
void ShowCarvingPosition(utIDialogWindow& window, const mcToolpathPosData& posData, int safeZId, int homeId);
// A stored formula evaluated into value; false (value kept) for none or one that fails.
bool EvaluateCarvingFormula(double& value, const std::string& formula);
// A tool's label and buttons: with a tool its name (the label and edit enabled); without, string
// 258 (the label and edit disabled, select enabled).
void ShowCarvingTool(utIDialogWindow& window, const mcTool* tool, int labelId, int selectId, int editId);
