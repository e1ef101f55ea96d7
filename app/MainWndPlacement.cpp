/*
 * Converts a window placement to and from its profile text, and adjusts one that has been read.
 * Reading runs from the profile through ParsePlacement, which takes the whole text or nothing, so
 * a caller gets ten values in range or none. ChooseShowCommand and KeepOnScreen change the
 * caller's copy in place; only WritePlacement stores anything. No state is kept between calls.
 */
#include "app/MainWndPlacement.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "foundation/settings/utProfile.h"

namespace {

// One number of the list: optional blanks, a sign, digits; the rest of the text after it.
bool ReadNumber(std::string_view& text, long long& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    const char* begin = text.data();
    // std::from_chars takes a minus sign but no plus, so the plus is stepped over by hand; the
    // removal below counts from the text's start and so drops it too.
    if (!text.empty() && text.front() == '+')
        ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), out);
    if (ec != std::errc())
        return false;
    text.remove_prefix(size_t(end - text.data()));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return true;
}

long long Overlap(int a0, int a1, int b0, int b1)
{
    // Widened before subtracting, as extreme int edges would overflow; ranges that are apart or
    // reversed give 0.
    return std::max(0LL, (long long)std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

std::optional<utWindowPlacement> ParsePlacement(std::string_view text)
{
    long long n[10];
    for (int i = 0; i < 10; ++i) {
        if (!ReadNumber(text, n[i]))
            return std::nullopt;
        if (i < 9) {
            if (text.empty() || text.front() != ',')
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty())
        return std::nullopt;
    // Numbers are read as long long so that the range can be checked before the casts: the first
    // two must fit unsigned, the rest int.
    for (int i = 0; i < 10; ++i) {
        const long long low = i < 2 ? 0 : INT_MIN;
        if (n[i] < low || n[i] > (i < 2 ? (long long)UINT_MAX : (long long)INT_MAX))
            return std::nullopt;
    }
    utWindowPlacement p;
    p.flags = unsigned(n[0]);
    p.showCommand = unsigned(n[1]);
    p.minX = int(n[2]);
    p.minY = int(n[3]);
    p.maxX = int(n[4]);
    p.maxY = int(n[5]);
    p.normal = {int(n[6]), int(n[7]), int(n[8]), int(n[9])};
    return p;
}

std::string FormatPlacement(const utWindowPlacement& p)
{
    // The longest text is 2 x 10 + 8 x 11 characters and 9 commas, 118 bytes with the terminator.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
                  p.maxY, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    return text;
}

std::optional<utWindowPlacement> ReadPlacement(std::string_view section, std::string_view value)
{
    return ParsePlacement(ProfileGetString(section, value, ""));
}

bool WritePlacement(std::string_view section, std::string_view value, const utWindowPlacement& placement)
{
    return ProfileSetString(section, value, FormatPlacement(placement));
}

int ChooseShowCommand(int given, utWindowPlacement& placement)
{
    if (given != kShowNormal && given != kShowPlain)
        placement.showCommand = unsigned(given);
    // Given 1 with 3 stored answers 3; given 1 with 2 stored answers 1, and the placement still
    // holds 2.
    if (placement.showCommand != unsigned(kShowMinimised))
        return int(placement.showCommand);
    return given;
}

bool KeepOnScreen(utPixelRect& rect, const std::vector<utPixelRect>& screens)
{
    if (screens.empty())
        return false;
    // Both overlaps must be reached on the same screen; parts on two screens are not added up.
    for (const utPixelRect& s : screens)
        if (Overlap(rect.left, rect.right, s.left, s.right) >= kPlacementMinimumVisible &&
            Overlap(rect.top, rect.bottom, s.top, s.bottom) >= kPlacementMinimumVisible)
            return false;
    // The nearest screen by the distance of the centres.
    const auto centreDistance = [&rect](const utPixelRect& s) {
        // Sums of opposite edges are twice the centre, which avoids halving and leaves the order
        // of distances unchanged.
        const long long dx = ((long long)rect.left + rect.right) - ((long long)s.left + s.right);
        const long long dy = ((long long)rect.top + rect.bottom) - ((long long)s.top + s.bottom);
        return dx * dx + dy * dy;
    };
    const utPixelRect& s = *std::min_element(screens.begin(), screens.end(), [&](const auto& a, const auto& b) {
        return centreDistance(a) < centreDistance(b);
    });
    // Sizes of a damaged text (negative, or wider than any screen) come down to the screen's.
    const auto fit = [](long long size, int screen) { return int(size > 0 && size < screen ? size : screen); };
    const int width = fit((long long)rect.right - rect.left, s.right - s.left);
    const int height = fit((long long)rect.bottom - rect.top, s.bottom - s.top);
    // The width is at most the screen's, so the upper bound is not below the lower, as std::clamp
    // requires. On a screen from 0 to 1920, a rectangle from 2500 to 3300 lands at 1120 to 1920.
    const int left = std::clamp(rect.left, s.left, s.right - width);
    const int top = std::clamp(rect.top, s.top, s.bottom - height);
    rect = {left, top, left + width, top + height};
    return true;
}
