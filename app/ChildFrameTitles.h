#pragma once
// The rules of a child frame of the main window's tabbed area (ChildFrame, app/qt/), without a
// toolkit: the text and colour its tab shows, its window text, the rectangle it starts with.

#include <cstdint>
#include <optional>
#include <string>

#include "app/MainFrameWindow.h"

// The tab text buffer holds 256 wide characters: 255 and the terminator.
inline constexpr size_t kTabTextLimit = 255;
// The tab of a 2D view (blue) and of a 3D view (yellow), as colour values (red in the low byte).
inline constexpr uint32_t kTabColour2d = 138u | (168u << 8) | (228u << 16);
inline constexpr uint32_t kTabColour3d = 255u | (219u << 8) | (117u << 16);
// A frame without a view.
inline constexpr uint32_t kTabColourNone = 200;

// The frame's title cut to 255 UTF-16 units (a pair is never split); none for an empty title
// (the tab then shows the window text).
std::optional<std::string> ChildFrameTabText(const std::string& frameTitle);
uint32_t ChildFrameTabColour(MainFrameViewKind kind);
// With the add-to-title style: the document's title, then " - " and the frame's title when that
// is not empty; without a document the frame's title. Without the style the frame's title.
std::string ChildFrameWindowText(bool addToTitle, const std::string* documentTitle, const std::string& frameTitle);
// The rectangle a new frame starts with: (0, 0) and the main window's normal size plus 20 in
// each direction, so that it more than fills the area; 4000 x 4000 without a main window.
utPixelRect ChildFrameInitialRect(const std::optional<utPixelRect>& mainNormal);
