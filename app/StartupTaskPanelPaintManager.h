#pragma once
// The look of the start page's task panel as plain numbers: its background gradient, the logo
// centred near the top, the bottom picture centred on the bottom edge, the group margins and the
// link items' metrics. The plain look (a job setup form for a new job shown with the plain flag
// set) falls back to the base theme's colours. Colours are 32-bit values with red in the low byte.
// As an information painter without an information block, the panel paints its gradient.

#include <cstdint>

#include "app/uiKorvaneInfoTaskPanelPaintManager.h"

class StartupTaskPanelPaintManager : public uiKorvaneInfoTaskPanelPaintManager {
public:
    // The fixed gradient, for systems without a theme.
    static constexpr std::uint32_t kGradientTop = 16375511;    // RGB(215, 222, 249)
    static constexpr std::uint32_t kGradientBottom = 13856595; // RGB(83, 111, 211)
    static constexpr int kLogoImage = 119;
    static constexpr int kBottomImage = 259;
    static constexpr int kItemHeight = 25;

    StartupTaskPanelPaintManager(int logoId, int logoWidth, int logoHeight, int logoTop, bool plain, int bottomId,
                                 int bottomWidth, int bottomHeight);
    // The start page's painter: logo 119 (223 x 90, 20 from the top), the bottom picture 259
    // (240 x 351) only at 96 pixels per inch.
    static StartupTaskPanelPaintManager ForStartPage(bool plain, int verticalResolution);

    // Whether the start-page look applies: unless the plain flag is set while a new job's setup
    // form shows.
    bool UsesStartPageLook(bool newJobFormShown) const { return !(m_plain && newJobFormShown); }
    // The gradient's ends, top first: the fixed pair in the start-page look; in the plain look the
    // base theme's pair scaled by 1.25 and 1.3.
    std::uint32_t GradientTop(bool newJobFormShown) const;
    std::uint32_t GradientBottom(bool newJobFormShown) const;
    using uiKorvaneInfoTaskPanelPaintManager::GradientBottom;
    using uiKorvaneInfoTaskPanelPaintManager::GradientTop;
    // The item text colour: the theme's scaled by 0.4 keeping its hue.
    static std::uint32_t ItemTextColour(std::uint32_t themeText);

    // Where the pictures go on a panel of that client size (at least as high as its contents).
    utRect LogoRect(int panelWidth) const;
    // Empty without a bottom picture.
    utRect BottomImageRect(int panelWidth, int panelHeight) const;
    int GetLogoImage() const { return m_logoId; }
    int GetBottomImage() const { return m_bottomId; }

    struct Margins {
        int left, top, right, bottom;
        bool operator==(const Margins&) const = default;
    };
    static Margins GroupOuterMargins() { return {0, 3, 0, 0}; }
    static Margins GroupInnerMargins(bool hostsForm, bool formWindowExists);
    // A link item's caption: 27 in and 13 short of the right edge.
    static utRect ItemCaptionRect(const utRect& item)
    {
        return {item.left + 27, item.top, item.right - 13, item.bottom};
    }

private:
    int m_logoId, m_logoWidth, m_logoHeight, m_logoTop;
    bool m_plain;
    int m_bottomId, m_bottomWidth, m_bottomHeight;
};
