/*
 * Brings the program's message boxes to a message handler. The plain, id and error variants end in
 * ShowMessageFor, and ShowMessageUnlessHidden goes through ShowMessageWithCheck; these two alone
 * choose between the calling thread's own handler and the installed one.
 */
#include "foundation/text/utMessages.h"

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "platform/ThreadMessageHandler.h"

int ShowMessage(const std::string& text, unsigned flags, const std::string& caption)
{
    return ShowMessageFor(nullptr, text, flags, caption);
}

int ShowMessageFor(WindowHandle parent, const std::string& text, unsigned flags, const std::string& caption)
{
    // A thread with its own handler is not the user-interface thread: it touches no window and
    // no hook, and leaves an empty caption to whoever shows the box later.
    if (MessageHandler* own = GetThreadMessageHandler())
        return own->Show(parent, text, caption, flags);
    HideSplashScreen();
    // Without a parent the main window owns the box, and an empty caption becomes the product
    // name.
    if (!parent)
        parent = GetMainWindow();
    return GetMessageHandler().Show(parent, text, caption.empty() ? GetProductName() : caption, flags);
}

int ShowMessageWithCheck(const std::string& text, unsigned flags, const std::string& checkText, bool& checked,
                         const std::string& caption)
{
    // The same order as in ShowMessageFor: the thread's handler is asked before the splash screen
    // or main window is touched.
    if (MessageHandler* own = GetThreadMessageHandler())
        return own->ShowWithCheck(nullptr, text, caption, flags, checkText, checked);
    HideSplashScreen();
    return GetMessageHandler().ShowWithCheck(GetMainWindow(), text, caption.empty() ? GetProductName() : caption, flags,
                                             checkText, checked);
}

namespace {
constexpr const char* kHiddenSection = "DoNotShowAgain";
constexpr unsigned kTextDoNotShowAgain = 243;
std::string MessageText(unsigned stringId)
{
    std::string text;
    // Only a missing id gets the substitute; an id whose text is empty shows an empty box.
    if (!LookupString(stringId, text))
        text = "UNKNOWN STRING REQUESTED";
    return text;
}
} // namespace

int ShowMessageUnlessHidden(const std::string& key, const std::string& text, unsigned flags, int remembered)
{
    // Any value but 0 hides the box, and the caller gets remembered as if the user had just given
    // that answer.
    if (ProfileGetInt(kHiddenSection, key, 0) != 0)
        return remembered;
    std::string checkText;
    if (!LookupString(kTextDoNotShowAgain, checkText))
        checkText = "Do not show this message again";
    bool hide = false;
    const int answer = ShowMessageWithCheck(text, flags, checkText, hide);
    // Both conditions matter: if remembered is "yes", a tick with "no" must not be stored, or
    // later calls would answer "yes" unasked.
    if (hide && answer == remembered)
        ProfileSetInt(kHiddenSection, key, 1);
    return answer;
}

int ShowMessageId(unsigned stringId, unsigned flags) { return ShowMessage(MessageText(stringId), flags); }

int ShowMessageIdFor(WindowHandle parent, unsigned stringId, unsigned flags)
{
    return ShowMessageFor(parent, MessageText(stringId), flags);
}

void ReportError(const char* category, const char* message)
{
    // A null pointer counts as empty text, but the blank is still added: a null category with "x"
    // shows " x".
    std::string text = category ? category : "";
    text += ' ';
    text += message ? message : "";
    ShowMessageFor(nullptr, text, 0);
}
