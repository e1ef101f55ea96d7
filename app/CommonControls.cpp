// The shared controls' rules: colour scaling, the information-panel colour, the slider's position,
// the font list's filter and the split-bar colours.
#include "app/CommonControls.h"

#include <algorithm>
#include <cmath>

#include "app/uiKorvaneInfoTaskPanelPaintManager.h"

// For channels 200, 100 and 50 with factor 2, the products are 400, 200 and 100. With keepHue they
// become 255, 127 and 63; without it, 255, 200 and 100.
std::uint32_t ScaleColour(std::uint32_t colour, double factor, bool keepHue)
{
    int channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = static_cast<int>(static_cast<double>((colour >> (8 * i)) & 0xFFu) * factor);
    const int largest = std::max({channels[0], channels[1], channels[2]});
    if (keepHue && largest > 255) {
        for (int& channel : channels)
            channel = static_cast<int>(static_cast<double>(channel) * 255.0 / static_cast<double>(largest));
    }
    std::uint32_t result = 0;
    // The clamp also keeps a channel from spilling into its neighbour's byte, and turns negative
    // products into 0.
    for (int i = 0; i < 3; ++i)
        result |= static_cast<std::uint32_t>(std::clamp(channels[i], 0, 255)) << (8 * i);
    return result;
}

std::uint32_t GetInfoPanelColour()
{
    static const uiKorvaneInfoTaskPanelPaintManager painter(true, true, 1, false);
    return painter.GetPanelBackground();
}

std::optional<int> NiceSliderPosition(int point, int channelStart, int channelLength, int minimum, int maximum)
{
    const int width = channelLength - 10;
    if (width <= 0 || maximum < minimum)
        return std::nullopt;
    // With a channel of 110 from 0 and the range 0 to 9, point 55 gives 50 / 100 x 10 = 5, while
    // point 105 gives 10 and is clamped to 9.
    const int coordinate = point - channelStart - 5;
    const double position = static_cast<double>(coordinate) / static_cast<double>(width) *
                                (static_cast<double>(maximum) - static_cast<double>(minimum) + 1.0) +
                            static_cast<double>(minimum);
    const double clamped = std::clamp(std::trunc(position), static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(clamped);
}

bool IsListedFontFamily(std::string_view name, bool scalable, bool bitmapOnly)
{
    // The empty test must precede front(), which needs at least one character.
    return scalable && !bitmapOnly && !name.empty() && name.front() != '@';
}

SplitBarColours GetSplitBarColours(bool hot, bool pressed, bool checked)
{
    SplitBarColours colours;
    // Checked without hot or pressed changes only the border; the background stays the face
    // colour.
    if (hot && (pressed || checked))
        colours.background = kColourPushedHighlight;
    else if (hot || pressed)
        colours.background = kColourHighlight;
    if (checked || hot || pressed)
        colours.border = kColourHighlightBorder;
    return colours;
}
