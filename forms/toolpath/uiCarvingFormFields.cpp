/*
 * Reads and shows depth fields that hold a number or a formula, and fills the tool and position
 * labels. A formula travels beside its value: it is shown again in place of the number and can be
 * evaluated anew after a toolpath is loaded.
 */
#include "forms/toolpath/uiCarvingFormFields.h"

#include <cmath>
#include <cstdio>

#include "app/FormulaField.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

bool EvaluateCarvingFormula(double& value, const std::string& formula)
{
    double evaluated = 0.0;
    if (formula.empty() || !EvaluateFormula(formula, &evaluated))
        return false;
    value = evaluated;
    return true;
}

bool ReadCarvingDepth(utIDialogWindow& window, int id, double& value, std::string& formula)
{
    const std::string text = window.GetControlText(id);
    // Works on a copy; value and formula are written after the last check, so a refused text
    // changes neither.
    double read = value;
    const bool isFormula = IsFormulaText(text);
    if (isFormula ? !EvaluateFormula(text, &read) : !ReadNumberField(window, id, read))
        return false;
    if (!std::isfinite(read))
        return false;
    // The sign is dropped: a typed -3 is stored as 3.
    value = std::fabs(read);
    formula = isFormula ? text : std::string();
    return true;
}

void ShowCarvingDepth(utIDialogWindow& window, int id, double value, const std::string& formula)
{
    window.SetControlText(id, formula.empty() ? std::string(FormatLength(value)) : formula);
}

void ShowCarvingPosition(utIDialogWindow& window, const mcToolpathPosData& posData, int safeZId, int homeId)
{
    window.SetControlText(safeZId, std::string(FormatLength(posData.GetSafeZ())) + " " + GetUnitsName());
    char home[96];
    std::snprintf(home, sizeof home, "X:%4.2f Y:%4.2f Z:%4.2f", posData.GetHomeX(), posData.GetHomeY(),
                  posData.GetHomeZ());
    window.SetControlText(homeId, home);
}

void ShowCarvingTool(utIDialogWindow& window, const mcTool* tool, int labelId, int selectId, int editId)
{
    constexpr unsigned kTextNoTool = 258;
    window.SetControlText(labelId, tool ? tool->GetName().value_or(tool->GetSizeText()) : LoadStringId(kTextNoTool));
    window.EnableControl(labelId, tool != nullptr);
    window.EnableControl(editId, tool != nullptr);
    // Select is turned on here but never off, so a caller that had disabled it must enable it
    // itself when there is a tool.
    if (!tool)
        window.EnableControl(selectId, true);
}
