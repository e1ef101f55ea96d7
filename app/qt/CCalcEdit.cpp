/*
 * Feeds a line edit's typing to the formula rules and shows their result as a tooltip. The rules
 * know the field only through a text window adapter, so text they read or set goes straight to the
 * widget.
 */
#include "app/qt/CCalcEdit.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utEditValue.h"

namespace {

class LineEditText : public utTextWindow {
public:
    explicit LineEditText(QLineEdit& edit) : m_edit(edit) {}
    std::string GetText() const override { return m_edit.text().toStdString(); }
    void SetText(const std::string& text) override { m_edit.setText(QString::fromStdString(text)); }
    bool HasFocus() const override { return m_edit.hasFocus(); }
    void PlaceCaretAtEnd(bool) override { m_edit.end(false); }

private:
    QLineEdit& m_edit;
};

} // namespace

// m_text must be declared before m_rules, because the rules are built over it and are destroyed
// first.
CCalcEdit::CCalcEdit(QWidget* parent)
    : QLineEdit(parent), m_text(std::make_unique<LineEditText>(*this)),
      m_rules(std::make_unique<CCalcEditRules>(*m_text))
{
}

CCalcEdit::~CCalcEdit() = default;

std::string CCalcEdit::GetToolTipText() const { return m_rules->GetToolTipText(IsMetric(), GetUnitsName()); }

void CCalcEdit::keyPressEvent(QKeyEvent* event)
{
    // The base class goes first so that the typed character is already in the text when OnChar
    // runs.
    QLineEdit::keyPressEvent(event);
    const QString typed = event->text();
    // Keys without text, such as the arrows, stop here.
    if (typed.size() == 1)
        m_rules->OnChar(char32_t(typed.front().unicode()));
}

bool CCalcEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A formula's value; otherwise the field's own tooltip, if it has one.
        const std::string tip = GetToolTipText();
        if (!tip.empty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(tip), this);
            return true;
        }
    }
    return QLineEdit::event(event);
}
