#include "foundation/text/utMessages.h"

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

int ShowMessage(const std::string& text, unsigned flags, const std::string& caption)
{
    return ShowMessageFor(nullptr, text, flags, caption);
}

int ShowMessageFor(WindowHandle parent, const std::string& text, unsigned flags, const std::string& caption)
{
    HideSplashScreen();
    if (!parent)
        parent = GetMainWindow();
    return GetMessageHandler().Show(parent, text, caption.empty() ? GetProductName() : caption, flags);
}

namespace {
std::string MessageText(unsigned stringId)
{
    std::string text;
    if (!LookupString(stringId, text))
        text = "UNKNOWN STRING REQUESTED";
    return text;
}
} // namespace

int ShowMessageId(unsigned stringId, unsigned flags) { return ShowMessage(MessageText(stringId), flags); }

int ShowMessageIdFor(WindowHandle parent, unsigned stringId, unsigned flags)
{
    return ShowMessageFor(parent, MessageText(stringId), flags);
}

void ReportError(const char* category, const char* message)
{
    std::string text = category ? category : "";
    text += ' ';
    text += message ? message : "";
    ShowMessageFor(nullptr, text, 0);
}
