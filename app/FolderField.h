#pragma once
// The rules of the folder field of the forms (CGetFolderControl, app/qt/): an edit box holding a
// folder path with a small browse button to its right.

#include <string>

#include "foundation/services/IKorvaneGraphicsView.h"

// Option bit 0: browsing is disabled, and the folder must exist when the form is saved.
inline constexpr int kFolderOptionNoBrowse = 1;
// The browse button's control id, caption text and tooltip text; the missing-folder message.
inline constexpr int kBrowseButtonId = 100;
inline constexpr unsigned kTextBrowseCaption = 915, kTextBrowseTip = 914, kTextFolderMissing = 913;

// The path without a trailing separator ("/data/jobs/" gives "/data/jobs"; "/" stays).
std::string FolderWithoutTrailingSeparator(std::string text);
// The browse button beside an edit box (parent coordinates, right and bottom exclusive): the
// box's height, 8/10 of it wide, 1 pixel right of the box.
utPixelRect BrowseButtonRect(const utPixelRect& edit);
// The form's check on saving: with option bit 0 set the folder must exist; false after message
// 913 when it does not.
bool CheckFolderExists(const std::string& folder, int options);
