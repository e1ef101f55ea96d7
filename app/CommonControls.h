#pragma once
// The rules of the program's small shared controls, without a toolkit: colour scaling, the
// information-panel colour, where a click puts the jump-to-click slider, which fonts the font list
// offers and how it measures them, and the split-bar button's colours. The widgets in app/qt/ only
// call these.
//
// Colours are 32-bit values with red in the low byte, then green, then blue.

#include <cstdint>
#include <optional>
#include <string_view>

// Each channel multiplied by the factor and truncated. Without keepHue a channel above 255 becomes
// 255; with it, when any channel exceeds 255 all three are scaled by 255 over the largest (and
// truncated), so the largest becomes 255 and the hue stays.
std::uint32_t ScaleColour(std::uint32_t colour, double factor, bool keepHue);

// The background of the information panels (the clipart pane, the splitter's border): the panel
// background of the program-wide information painter, made on first call (gradient and blend on,
// value 1, no information block).
std::uint32_t GetInfoPanelColour();

// -- The jump-to-click slider (utNiceSlider).

// The slider's position for a point along its channel: coordinate = point - channel start - 5,
// width = channel length - 10, position = coordinate / width x (maximum - minimum + 1) + minimum,
// truncated and clamped to [minimum, maximum] (the far end would otherwise give maximum + 1, and a
// point before the start less than minimum). None for a channel of 10 pixels or less, which has no
// width to divide by: the slider then keeps its position.
std::optional<int> NiceSliderPosition(int point, int channelStart, int channelLength, int minimum, int maximum);

// The notification the slider sends its parent when the mouse lets it go.
constexpr int kNiceSliderReleasedCapture = -16; // NM_RELEASEDCAPTURE
// The scroll codes of its scroll messages.
constexpr int kScrollThumbPosition = 4; // SB_THUMBPOSITION
constexpr int kScrollThumbTrack = 5;    // SB_THUMBTRACK

// -- The font list (uiFontPreviewCombo).

// Whether a font family is listed: a scalable family (not one that exists only as bitmaps) whose
// name does not start with "@" (the vertical variants).
bool IsListedFontFamily(std::string_view name, bool scalable, bool bitmapOnly);
// The bitmap of a family's icon: 341 for TrueType, 610 for any other format.
constexpr int kTrueTypeFontBitmap = 341;
constexpr int kOtherFontBitmap = 610;
constexpr int FontIconBitmap(bool trueType) { return trueType ? kTrueTypeFontBitmap : kOtherFontBitmap; }
// The height of an item whose face font is fontHeight high.
constexpr int FontItemHeight(int fontHeight) { return fontHeight + 4; }
// The width of the open list: the scroll bar, the widest name, the widest sample and 35.
constexpr int FontDroppedWidth(int scrollBarWidth, int widestName, int widestSample)
{
    return scrollBarWidth + widestName + widestSample + 35;
}
// The sample each entry shows in its own face.
constexpr std::string_view kFontSampleText = "abcdeABCDE123";

// -- The split-bar radio button (uiSplitBarRadioButton).

// The toolkit colour roles the button paints with.
enum : int {
    kColourButtonFace = 15,
    kColourHighlight = 31,
    kColourHighlightBorder = 32,
    kColourPushedHighlight = 33,
};
struct SplitBarColours {
    int background = kColourButtonFace;
    int border = kColourButtonFace;
    bool operator==(const SplitBarColours&) const = default;
};
// The background: pushed highlight when hot and (pressed or checked), highlight when hot otherwise
// or pressed without hot, else the face; the border: highlight border when checked, hot or
// pressed, else the face.
SplitBarColours GetSplitBarColours(bool hot, bool pressed, bool checked);

// BM_SETCHECK: the button is checked only by the value 1 (BST_CHECKED); any other clears it.
constexpr bool SplitBarCheckFromValue(int value) { return value == 1; }

// -- The colour swatch button (utColourButton).
constexpr std::uint32_t kDefaultSwatchColour = 0x966432u; // RGB(50, 100, 150)
constexpr std::uint32_t kSwatchFrameDark = 0x323232u;     // RGB(50, 50, 50), top and left
