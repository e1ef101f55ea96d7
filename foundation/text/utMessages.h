#pragma once
// Every message box the program shows on its own account. Each closes the splash window first,
// then goes to the installed message handler (platform/MessageBox.h): a real box in the program,
// a recording handler in tests, stderr with default answers in headless runs.
// Flags and answers keep the platform's numeric box codes (MB_*, ID*).

#include <string>

#include "platform/WindowHandle.h"

// Returns the button pressed.
int ShowMessage(const std::string& text, unsigned flags = 0, const std::string& caption = {});
int ShowMessageFor(WindowHandle parent, const std::string& text, unsigned flags = 0, const std::string& caption = {});
// The text of a string id, or "UNKNOWN STRING REQUESTED" when the id is missing.
int ShowMessageId(unsigned stringId, unsigned flags = 0);
int ShowMessageIdFor(WindowHandle parent, unsigned stringId, unsigned flags = 0);
// Shows category, a blank and the message.
void ReportError(const char* category, const char* message);
