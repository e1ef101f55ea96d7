#pragma once
// The painters of the drawing and modelling toolboxes' task panels while they show no form.
//
// uiModelSizeTaskPanelPaintManager writes the size of the job's material block at the bottom of the
// drawing toolbox's panel: a heading and one line for each of X, Y and Z, in the job's units. It
// draws nothing while the toolbox shows a form, while the block is unset, or when the panel is too
// short for the block to start at or below the lowest start Y, or below the toolbox's groups (a
// toolbox whose groups reach past the lowest start Y would otherwise have the block written over
// its last commands).
//
// uiComponentInfoTaskPanelPaintManager draws nothing of its own: as a monitor of the component
// tree it repaints the modelling toolbox's panel when a component is selected or deselected and
// when the composite relief was rebuilt, unless the toolbox shows a form.
//
// The program makes both and hands each to its toolbox (the shell cannot reach this library).
// The toolbox's state and its panel window come as two hooks.

#include <functional>
#include <memory>
#include <string>

#include "app/uiKorvaneInfoTaskPanelPaintManager.h"
#include "components/cmModelTree.h"
#include "document/KorvaneAppShell.h"

class KorvaneToolbox;

// The toolbox a painter serves: whether it shows a form, a repaint of its panel without erasing,
// and where its groups end (panel pixels). Empty hooks: no form, no repaint, no groups in the way.
struct uiInfoPanelToolbox {
    std::function<bool()> showsForm;
    std::function<void()> invalidatePanel;
    std::function<int()> groupsBottom;
};

class uiModelSizeTaskPanelPaintManager : public uiKorvaneInfoTaskPanelPaintManager {
public:
    static constexpr unsigned kTextHeading = 165;
    static constexpr unsigned kTextLabels[3] = {166, 167, 168};
    // Before the user's text colour is known: scaled like it.
    static constexpr std::uint32_t kFallbackTextColour = 0x7A3E21u; // RGB(33, 62, 122)

    // The lowest start Y by the screen's vertical dots per inch: 570 up to 110, 510 up to 130, 430
    // above; 86 more while the alignment tools are shown.
    static int LowestStartY(int verticalDpi, bool alignmentTools);

    uiModelSizeTaskPanelPaintManager(bool gradient, bool blend, int lowestStartY, bool drawInfo,
                                     uiInfoPanelToolbox toolbox);

    void DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const override;

    // The height of the text "H" in the panel's font, in pixels; the lines are 1.25 times it.
    void SetTextHeight(int pixels) { m_textHeight = pixels; }
    // The screen's horizontal dots per inch, which scale the margin (96: 10 pixels).
    void SetHorizontalDpi(int dpi) { m_dpi = dpi; }
    // The three labels, padded with blanks to the longest plus one.
    const std::string& Label(int axis) const { return m_labels[axis]; }

private:
    uiInfoPanelToolbox m_toolbox;
    std::string m_heading;
    std::string m_labels[3];
    int m_textHeight = 13;
    int m_dpi = 96;
};

class uiComponentInfoTaskPanelPaintManager : public uiKorvaneInfoTaskPanelPaintManager, public cmModelTreeMonitor {
public:
    // The lowest start Y by the screen's vertical dots per inch: 332 up to 110, 362 up to 130, 382
    // above.
    static int LowestStartY(int verticalDpi);

    uiComponentInfoTaskPanelPaintManager(bool gradient, bool blend, int lowestStartY, bool drawInfo,
                                         uiInfoPanelToolbox toolbox);

    void OnNodeSelected(cmObjectNode*) override { Repaint(); }
    void OnNodeDeselected(cmObjectNode*) override { Repaint(); }
    void OnCompositeUpdated() override { Repaint(); }

private:
    void Repaint() const;

    uiInfoPanelToolbox m_toolbox;
};

// The main frame's two painters, made once when the program starts (the component painter then
// watches every job opened after), and handed to the drawing and the modelling toolbox as each is
// made. The screen's resolution and the panel font's "H" height come from the program.
class uiToolboxInfoPainters {
public:
    struct Screen {
        int horizontalDpi = 96;
        int verticalDpi = 96;
        int textHeight = 13;
    };
    // The lowest start Y by the screen, with the alignment tools as the settings hold them now.
    explicit uiToolboxInfoPainters(const Screen& screen);
    ~uiToolboxInfoPainters();
    uiToolboxInfoPainters(const uiToolboxInfoPainters&) = delete;
    uiToolboxInfoPainters& operator=(const uiToolboxInfoPainters&) = delete;

    // The drawing toolbox gets the model size painter, the modelling toolbox the component painter,
    // others nothing (false). invalidatePanel repaints that toolbox's panel without erasing;
    // groupsBottom answers where its groups end. A toolbox made again replaces the one before; the
    // painters must outlive the toolboxes.
    bool Give(IKorvaneAppShell::Toolbox which, KorvaneToolbox& toolbox, std::function<void()> invalidatePanel,
              std::function<int()> groupsBottom = {});

    const uiModelSizeTaskPanelPaintManager& ModelSize() const { return *m_modelSize; }
    uiComponentInfoTaskPanelPaintManager& Components() { return *m_components; }

private:
    // The toolbox each painter serves and its repaint, once given.
    struct Served {
        KorvaneToolbox* toolbox = nullptr;
        std::function<void()> invalidatePanel;
        std::function<int()> groupsBottom;
    };
    Served m_drawing;
    Served m_modelling;
    std::unique_ptr<uiModelSizeTaskPanelPaintManager> m_modelSize;
    std::unique_ptr<uiComponentInfoTaskPanelPaintManager> m_components;
};
