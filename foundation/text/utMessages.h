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
// A box with a check box of checkText below the text; checked in and out (see MessageHandler).
int ShowMessageWithCheck(const std::string& text, unsigned flags, const std::string& checkText, bool& checked,
                         const std::string& caption = {});
// A question the user may ask not to see again: while the profile's "DoNotShowAgain" entry of the
// key is 0 the box shows with the check box of string 243, and a tick given with the answer
// remembered sets the entry (a tick with another answer is not kept, so a cancelled question comes
// back); once set, the box is skipped and remembered is the answer.
int ShowMessageUnlessHidden(const std::string& key, const std::string& text, unsigned flags, int remembered);
// Shows category, a blank and the message.
void ReportError(const char* category, const char* message);
