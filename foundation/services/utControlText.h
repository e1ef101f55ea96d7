#pragma once
// One edit of a form as the number functions (utEditValue.h) read and write it: its text through
// the form's window, without focus or caret of its own.

#include <string>

#include "foundation/services/utDialogWindow.h"
#include "foundation/settings/utEditValue.h"

class utControlText : public utTextWindow {
public:
    utControlText(utIDialogWindow& window, int id) : m_window(window), m_id(id) {}
    std::string GetText() const override { return m_window.GetControlText(m_id); }
    void SetText(const std::string& text) override { m_window.SetControlText(m_id, text); }
    bool HasFocus() const override { return false; }
    void PlaceCaretAtEnd(bool) override {}

private:
    utIDialogWindow& m_window;
    int m_id;
};
