#pragma once
// The rules of the number field of the forms (CCalcEdit, app/qt/): the user types a plain number
// or a formula (arithmetic with the job's size letters, foundation/text/ExpressionEvaluator.h);
// typing "=" at the end puts the formula's result in its place, and the tooltip shows the value a
// formula gives. The widget only calls these over its text (utTextWindow).

#include <optional>
#include <string>

class utTextWindow;

// True when the text holds any character other than the digits, tab, blank, comma and period,
// with a minus sign counting as part of a number only in the first place ("-3" is plain, "3-1"
// a formula).
bool IsFormulaText(const std::string& text);
// False for a plain number; true for a formula when no value is asked for. With a value: the
// evaluator's result, true only when it gives one that reads as a finite number (value 0 else).
bool EvaluateFormula(const std::string& text, double* value);
// The formula's value; 0 when the text does not evaluate.
double EvaluateFormulaValue(const std::string& text);

// What the tooltip says of a formula that does not evaluate.
inline constexpr const char* kInvalidFormula = "Invalid Formula";
// How close a kept formula's value must come to a written value (millimetres).
inline constexpr double kFormulaKeepDistance = 0.002;

class CCalcEditRules {
public:
    explicit CCalcEditRules(utTextWindow& field) : m_field(field) {}

    bool IsFormula() const;
    // EvaluateFormula of the field's text.
    bool GetFormulaValue(double* value) const;
    // The formula's value when the text is a formula that evaluates, else the plain number.
    double GetValue() const;
    // Writes the value (WriteEditValue) unless the field holds a formula that evaluates to within
    // kFormulaKeepDistance of it in a metric job: the formula then stays.
    void SetValue(double value, bool metric, int decimals);
    // After a character went in: "=" ending the text replaces it by the evaluator's result, or
    // shows the evaluator's error and leaves the text.
    void OnChar(char32_t character);
    // " = %4.3f <units>" (metric) or " = %4.4f <units>" (inch) for a formula that evaluates,
    // kInvalidFormula for one that does not, else empty.
    std::string GetToolTipText(bool metric, const std::string& unitsName) const;

private:
    utTextWindow& m_field;
};
