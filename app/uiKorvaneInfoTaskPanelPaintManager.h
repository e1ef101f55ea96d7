#pragma once
// The painter of the toolboxes' task panels as plain numbers: the panel's background gradient, the
// margins and spacings, and where the toolbox's form goes so that it sits centred in the panel.
// The panel widget (app/qt/QtTaskPanel) paints by these. The drawing, modelling and toolpath
// toolboxes' painters derive from it and draw a block of information over the background
// (DrawPanelInfo).
//
// Colours are 32-bit values with red in the low byte.

#include <cstdint>
#include <string>

#include "app/KorvaneToolbox.h"

// What the information block of a derived painter draws on, in panel pixels.
class uiPanelInfoCanvas {
public:
    virtual ~uiPanelInfoCanvas() = default;
    virtual void FillRect(const utRect& rect, std::uint32_t colour) = 0;
    // One line of text, left aligned and vertically centred in the rectangle.
    virtual void DrawText(const utRect& rect, const std::string& text, std::uint32_t colour, bool bold) = 0;
};

class uiKorvaneInfoTaskPanelPaintManager : public KorvaneTaskPanelPaintManager {
public:
    // The gradient is always drawn whatever gradient says; blend makes both ends their average;
    // drawInfo calls DrawPanelInfo after the background; value is kept for the derived painters.
    uiKorvaneInfoTaskPanelPaintManager(bool gradient, bool blend, int value, bool drawInfo);

    // The two ends of the panel's vertical background gradient, top first.
    std::uint32_t GradientTop() const { return m_top; }
    std::uint32_t GradientBottom() const { return m_bottom; }
    // The panel background: the custom colour when one is set, else the gradient's top.
    std::uint32_t GetPanelBackground() const { return m_customBackground != kNoColour ? m_customBackground : m_top; }
    void SetCustomPanelBackground(std::uint32_t colour) { m_customBackground = colour; } // kNoColour: none
    // Sets the colours again from the system's (here: the unthemed pair, blended when asked).
    void RefreshMetrics();

    bool IsBlended() const { return m_blend; }
    bool DrawsInfo() const { return m_drawInfo; }
    int GetValue() const { return m_value; }
    int GetExtraCaptionHeight() const { return m_extraCaptionHeight; }
    void SetExtraCaptionHeight(int pixels) { m_extraCaptionHeight = pixels; }

    // The information block, drawn after the background when the option is on and the panel has
    // at least one group. The base draws nothing.
    virtual void DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const;
    bool ShouldDrawPanelInfo(int groupCount) const { return m_drawInfo && groupCount > 0; }

    // Margins of the panel: 3, 3, 5, 5 while the vertical scroll bar shows, else 5, 3, 5, 5.
    struct Margins {
        int left, top, right, bottom;
        bool operator==(const Margins&) const = default;
    };
    static Margins PanelMargins(bool scrollBar);
    // The left indent of the form's group that centres the form in the panel: (panel width - form
    // width - 27 with the scroll bar, else - 2) / 2, at least 0. Other groups are indented 10.
    static int FormIndent(int panelWidth, int formWidth, bool scrollBar);
    // What the panel needs beside the form while its vertical scroll bar shows.
    static constexpr int kScrollBarRoom = 27;
    static constexpr int kGroupIndent = 10;
    // A group's top spacing: 3, 0 without caption; the first group's 6 while no scroll bar shows,
    // 0 while it shows and the group holds the form.
    static int GroupTopSpacing(bool first, bool hasCaption, bool scrollBar, bool holdsForm);
    // A framed full-height form's group is pulled up this far.
    static constexpr int kFullHeightPullUp = 4;
    // The measured height of a caption whose word-wrapped text (between 27 pixels from the left and
    // 13 from the right) is textHeight high.
    int CaptionHeight(int textHeight) const { return textHeight + m_extraCaptionHeight; }
    static constexpr int kCaptionTextLeft = 27;
    static constexpr int kCaptionTextRight = 13;
    // A collapsing group's opacity, for the visible part of its height.
    static int ExpandingOpacity(int visibleHeight, int fullHeight);

    // The unthemed gradient of the panel.
    static constexpr std::uint32_t kClassicTop = 0xF9DED7u;    // RGB(215, 222, 249)
    static constexpr std::uint32_t kClassicBottom = 0xD36F53u; // RGB(83, 111, 211)

private:
    bool m_gradient;
    bool m_blend;
    bool m_drawInfo;
    int m_value;
    int m_extraCaptionHeight = 0;
    bool m_metricsRefreshed = false;
    std::uint32_t m_top = kClassicTop;
    std::uint32_t m_bottom = kClassicBottom;
    std::uint32_t m_customBackground = kNoColour;
};
