/*
 * Trims, lays out and checks the folder field; each function works from its arguments alone.
 */
#include "app/FolderField.h"

#include <filesystem>
#include <system_error>

#include "foundation/text/utMessages.h"

std::string FolderWithoutTrailingSeparator(std::string text)
{
    // The size test keeps a lone "/" and guards back() against an empty text.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

utPixelRect BrowseButtonRect(const utPixelRect& edit)
{
    const int height = edit.bottom - edit.top;
    // Integer division rounds down: a height of 21 gives 168 / 10 = 16.
    const int width = height * 8 / 10;
    return {edit.right + 1, edit.top, edit.right + 1 + width, edit.bottom};
}

bool CheckFolderExists(const std::string& folder, int options)
{
    if ((options & kFolderOptionNoBrowse) == 0)
        return true;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    ShowMessageId(kTextFolderMissing);
    return false;
}
