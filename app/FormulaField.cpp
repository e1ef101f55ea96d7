/*
 * Tells plain numbers from formulas and has the expression evaluator work the formulas out. The
 * free functions take any text; CCalcEditRules applies them to one edit box, which it refers to
 * but does not own. Values and tooltips pass IsFormulaText first, while a typed "=" goes straight
 * to the evaluator.
 */
#include "app/FormulaField.h"

#include <cmath>
#include <cstdio>

#include "foundation/settings/utEditValue.h"
#include "foundation/text/ExpressionEvaluator.h"

bool IsFormulaText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '\t' || c == ' ' || c == ',' || c == '.')
            continue;
        if (c == '-' && i == 0)
            continue;
        return true;
    }
    return false;
}

bool EvaluateFormula(const std::string& text, double* value)
{
    if (!IsFormulaText(text))
        return false;
    if (!value)
        return true;
    *value = 0;
    std::string result, error;
    EvaluateExpression(text, result, error);
    // An error counts as failure even when a result came with it.
    if (result.empty() || !error.empty())
        return false;
    // A result that is no number (or none that is finite) is no value: the field keeps its own.
    double read = 0;
    if (std::sscanf(result.c_str(), "%lf", &read) != 1 || !std::isfinite(read))
        return false;
    *value = read;
    return true;
}

double EvaluateFormulaValue(const std::string& text)
{
    double value = 0;
    return EvaluateFormula(text, &value) ? value : 0.0;
}

bool CCalcEditRules::IsFormula() const { return IsFormulaText(m_field.GetText()); }

bool CCalcEditRules::GetFormulaValue(double* value) const { return EvaluateFormula(m_field.GetText(), value); }

double CCalcEditRules::GetValue() const
{
    double value = 0;
    if (GetFormulaValue(&value))
        return value;
    // A formula that does not evaluate also ends up here, and its text is then read as a number.
    return ReadEditValue(m_field);
}

void CCalcEditRules::SetValue(double value, bool metric, int decimals)
{
    double formula = 0;
    // With a formula worth 25.4, writing 25.401 leaves it in place, as 0.001 is below 0.002;
    // writing 25.41 replaces it.
    if (metric && GetFormulaValue(&formula) && std::fabs(formula - value) < kFormulaKeepDistance)
        return;
    WriteEditValue(m_field, value, metric, decimals);
}

void CCalcEditRules::OnChar(char32_t character)
{
    if (character != U'=')
        return;
    const std::string text = m_field.GetText();
    // The "=" must already be in the text; typed anywhere but at the end it changes nothing.
    if (text.empty() || text.back() != '=')
        return;
    std::string result, error;
    EvaluateExpression(text, result, error);
    if (!result.empty()) {
        m_field.SetText(result);
        m_field.PlaceCaretAtEnd(true);
    } else if (!error.empty()) {
        ShowExpressionError(error);
    }
}

std::string CCalcEditRules::GetToolTipText(bool metric, const std::string& unitsName) const
{
    if (!IsFormula())
        return {};
    double value = 0;
    if (!GetFormulaValue(&value))
        return kInvalidFormula;
    char text[128];
    // snprintf cuts the text at 127 characters when the units name is long.
    std::snprintf(text, sizeof text, metric ? " = %4.3f %s" : " = %4.4f %s", value, unitsName.c_str());
    return text;
}
