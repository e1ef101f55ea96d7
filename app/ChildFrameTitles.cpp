/*
 * Works out a child frame's tab text, tab colour, window text and starting rectangle as free
 * functions that keep no state.
 */
#include "app/ChildFrameTitles.h"

#include "platform/Text.h"

std::optional<std::string> ChildFrameTabText(const std::string& frameTitle)
{
    if (frameTitle.empty())
        return std::nullopt;
    std::u16string wide = Utf8ToUtf16(frameTitle);
    if (wide.size() > kTabTextLimit) {
        // With a high surrogate at index 254 the cut drops to 254 units, so the whole pair goes.
        size_t cut = kTabTextLimit;
        // Half a surrogate pair would be no character at all.
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] < 0xDC00)
            --cut;
        wide.resize(cut);
    }
    return Utf16ToUtf8(wide);
}

uint32_t ChildFrameTabColour(MainFrameViewKind kind)
{
    return kind == MainFrameViewKind::View3d ? kTabColour3d : kTabColour2d;
}

std::string ChildFrameWindowText(bool addToTitle, const std::string* documentTitle, const std::string& frameTitle)
{
    if (!addToTitle || !documentTitle)
        return frameTitle;
    if (frameTitle.empty())
        return *documentTitle;
    return *documentTitle + " - " + frameTitle;
}

utPixelRect ChildFrameInitialRect(const std::optional<utPixelRect>& mainNormal)
{
    if (!mainNormal)
        return {0, 0, 4000, 4000};
    // Only the size is taken over: a main window from x 100 to 1300 gives a width of 1220, still
    // starting at 0.
    return {0, 0, mainNormal->right - mainNormal->left + 20, mainNormal->bottom - mainNormal->top + 20};
}
