/*
 * Turns the numbers fixed at construction into colours, picture rectangles and margins for the
 * start page's task panel. Nothing is drawn or changed here: callers pass the panel's size or the
 * form state and get plain values. A picture id of 0 stands for no bottom picture.
 */
#include "app/StartupTaskPanelPaintManager.h"

#include "app/CommonControls.h"

StartupTaskPanelPaintManager::StartupTaskPanelPaintManager(int logoId, int logoWidth, int logoHeight, int logoTop,
                                                           bool plain, int bottomId, int bottomWidth, int bottomHeight)
    : uiKorvaneInfoTaskPanelPaintManager(true, false, 0, false), m_logoId(logoId), m_logoWidth(logoWidth),
      m_logoHeight(logoHeight), m_logoTop(logoTop), m_plain(plain), m_bottomId(bottomId), m_bottomWidth(bottomWidth),
      m_bottomHeight(bottomHeight)
{
}

StartupTaskPanelPaintManager StartupTaskPanelPaintManager::ForStartPage(bool plain, int verticalResolution)
{
    // At a resolution other than 96 the id becomes 0, and BottomImageRect then returns before it
    // uses the 240 x 351 size.
    return StartupTaskPanelPaintManager(kLogoImage, 223, 90, 20, plain, verticalResolution == 96 ? kBottomImage : 0,
                                        240, 351);
}

std::uint32_t StartupTaskPanelPaintManager::GradientTop(bool newJobFormShown) const
{
    return UsesStartPageLook(newJobFormShown) ? kGradientTop : ScaleColour(kGradientTop, 1.25, false);
}

std::uint32_t StartupTaskPanelPaintManager::GradientBottom(bool newJobFormShown) const
{
    return UsesStartPageLook(newJobFormShown) ? kGradientBottom : ScaleColour(kGradientBottom, 1.3, false);
}

std::uint32_t StartupTaskPanelPaintManager::ItemTextColour(std::uint32_t themeText)
{
    return ScaleColour(themeText, 0.4, true);
}

utRect StartupTaskPanelPaintManager::LogoRect(int panelWidth) const
{
    // In a 300 pixel panel the 223 pixel logo gets left (300 - 223) / 2 = 38 and right 261; a 200
    // pixel panel gives -11, so the logo overhangs both sides.
    const int left = (panelWidth - m_logoWidth) / 2;
    return {left, m_logoTop, left + m_logoWidth, m_logoTop + m_logoHeight};
}

utRect StartupTaskPanelPaintManager::BottomImageRect(int panelWidth, int panelHeight) const
{
    if (m_bottomId == 0)
        return {};
    const int left = (panelWidth - m_bottomWidth) / 2;
    // Measured up from the bottom edge: with a 351 pixel picture a height of 600 puts the top at
    // 249, and a height below 351 makes it negative.
    return {left, panelHeight - m_bottomHeight, left + m_bottomWidth, panelHeight};
}

StartupTaskPanelPaintManager::Margins StartupTaskPanelPaintManager::GroupInnerMargins(bool hostsForm,
                                                                                      bool formWindowExists)
{
    if (!hostsForm)
        return {10, 5, 10, 0};
    return formWindowExists ? Margins{2, 2, 0, 2} : Margins{8, 2, 8, 2};
}
