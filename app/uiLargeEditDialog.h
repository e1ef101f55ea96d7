#pragma once
// A large edit box (template 343) for a text that does not fit its field: the caller sets the
// text, runs the dialog modally and reads the text back on OK.

#include <string>

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiLargeEditDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplate = 343;
    static constexpr int kText = 1003;
    static utDialogTemplate Template();
    // Registers the template (once).
    static void Register();

    uiLargeEditDialog() : utTaskPanelDlg(kTemplate) {}

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }

    // The text into the edit when the dialog opens, back from it on OK.
    void DoDataExchange(utDataExchange& dx) override { dx.Text(kText, m_text); }

private:
    std::string m_text;
};
