#pragma once
// The program's message boxes as Qt boxes: the platform's box styles (MB_ flags: the buttons, the
// icon, the default button) in, its answers (IDOK, IDYES...) out. A text that reads as HTML is
// shown as rich text, any other as plain text; an empty caption becomes the product name.

#include <QMessageBox>

#include <memory>
#include <string>

#include "platform/MessageBox.h"

// The box the handler shows, not yet run: its buttons, icon, default and escape buttons.
std::unique_ptr<QMessageBox> MakeMessageBox(WindowHandle parent, const std::string& text, const std::string& caption,
                                            unsigned flags);
// The answer of a box closed with that button (IDCANCEL when it closed without one).
int MessageBoxAnswer(const QMessageBox& box, const QAbstractButton* clicked);

class QtMessageBoxHandler : public MessageHandler {
public:
    int Show(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags) override;
    // The same box with a QCheckBox of checkText under the text, started at checked.
    int ShowWithCheck(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags,
                      const std::string& checkText, bool& checked) override;
};

// The handler of the program, one for the process.
QtMessageBoxHandler& GetQtMessageBoxHandler();
