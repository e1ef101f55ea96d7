#pragma once
// The main window's placement between runs, without a toolkit: the profile text of
// "Settings"/"MainWndPos" ("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": flags, show command, minimised x and
// y, maximised x and y, the normal rectangle's left, top, right and bottom), the show command a
// start takes from it, and the rectangle brought back onto a screen that is still there. The
// window's side is utMainWndPlacement (app/qt/).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

// Show commands as the program keeps them.
inline constexpr int kShowNormal = 1, kShowMinimised = 2, kShowMaximised = 3, kShowPlain = 5;
// The placement flag of a maximised window.
inline constexpr unsigned kPlacementRestoreToMaximised = 2;

struct utWindowPlacement {
    unsigned flags = 0;
    unsigned showCommand = kShowNormal;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    utPixelRect normal;
};

inline constexpr const char* kPlacementSection = "Settings";
inline constexpr const char* kPlacementValue = "MainWndPos";

// The ten numbers of the text; none for any other text (nine numbers, words, a stray character).
std::optional<utWindowPlacement> ParsePlacement(std::string_view text);
std::string FormatPlacement(const utWindowPlacement& placement);
// The stored placement of (section, value); none when missing or malformed.
std::optional<utWindowPlacement> ReadPlacement(std::string_view section, std::string_view value);
bool WritePlacement(std::string_view section, std::string_view value, const utWindowPlacement& placement);

// A start with the show command given and a stored placement: the placement's show command
// becomes the given one unless that is the normal (1) or plain (5) one; the window is then shown
// with the placement's show command unless that is the minimised one (2), which leaves the given.
// Answers the show command to use and changes the placement's.
int ChooseShowCommand(int given, utWindowPlacement& placement);

// A normal rectangle that shows less than 50 x 50 pixels on every screen (its monitor is gone) is
// moved, its size kept (cut to the screen's), onto the nearest screen; one that shows enough, or
// no screen, leaves it. Whether it moved.
inline constexpr int kPlacementMinimumVisible = 50;
bool KeepOnScreen(utPixelRect& rect, const std::vector<utPixelRect>& screens);
