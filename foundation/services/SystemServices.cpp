/*
 * Gives error reports one line of readable text for a system error code, and the bare file name of
 * a path.
 */
#include "foundation/services/SystemServices.h"

#include <algorithm>
#include <cstdio>

#include "platform/System.h"

std::string GetSystemErrorText(uint32_t errorCode)
{
    // The untranslated text, whatever the user's language.
    std::string message = System::ErrorDescription(errorCode);
    if (!message.empty()) {
        // Without a line end the search gives npos, which erase would reject by throwing; min
        // turns it into size(), which erases nothing.
        message.erase(std::min(message.find_first_of("\r\n"), message.size()));
        return message;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%08x (%u)", errorCode, errorCode & 0xFFFFu);
    return buffer;
}

std::string FileNameOfPath(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
