#pragma once
// CCalcEdit: the number field of the forms, a line edit over the formula rules of
// app/FormulaField.h: "=" typed at the end puts the formula's result in its place, and the tooltip
// shows what a formula gives (in the job's units).

#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "app/FormulaField.h"

class CCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCalcEdit(QWidget* parent = nullptr);
    ~CCalcEdit() override;

    bool IsFormula() const { return m_rules->IsFormula(); }
    bool GetFormulaValue(double* value) const { return m_rules->GetFormulaValue(value); }
    double GetValue() const { return m_rules->GetValue(); }
    void SetValue(double value, bool metric, int decimals) { m_rules->SetValue(value, metric, decimals); }
    // The tooltip of the forms' tooltip requests, in the open job's units.
    std::string GetToolTipText() const;
    // The field's text as the rules see it.
    utTextWindow& TextWindow() { return *m_text; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<utTextWindow> m_text;
    std::unique_ptr<CCalcEditRules> m_rules;
};
