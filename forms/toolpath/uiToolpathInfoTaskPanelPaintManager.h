#pragma once
// The painter of the toolpaths toolbox: after the panel's background it writes the current
// toolpath's information (its name, tool, rates, depth, time, home and safe Z, lowest Z and
// tolerances) into the empty lower part of the toolbox, below the reserved top (the list pane and
// the material summary). Nothing while a form is shown in the toolbox, in the split-toolbox layout
// or without toolpaths.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/uiKorvaneInfoTaskPanelPaintManager.h"

class KorvaneToolbox;
class mcToolpathManager;

class uiToolpathInfoTaskPanelPaintManager : public uiKorvaneInfoTaskPanelPaintManager {
public:
    // reservedTop: 281, 311 or 331 by the screen's resolution, 24 more with the detailed material
    // summary; measure: a label's width in pixels on the screen (the value column starts 12 pixels
    // after the widest).
    uiToolpathInfoTaskPanelPaintManager(mcToolpathManager* manager, int reservedTop, bool detailed,
                                        const std::function<int(const std::string&)>& measure);

    void DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const override;

    // The toolbox's state: true while a form shows in it or the split layout is on.
    std::function<bool()> blocked;
    // The material summary's height, added below the reserved top.
    int summaryHeight = 0;
    int lineHeight = 16;
    // The base's text colour (red in the low byte).
    std::uint32_t textColour = 0x000000u;
    int ValueColumn() const { return m_valueColumn; }

private:
    mcToolpathManager* m_manager;
    int m_reservedTop;
    bool m_detailed;
    int m_valueColumn = 0;
};

// The reserved top of the toolpaths toolbox by the screen's resolution: 281 up to 110 dots an inch,
// 311 up to 130, 331 above; 24 more with the detailed material summary.
int ToolpathInfoReservedTop(double dotsPerInch, bool detailed);
// Installs the painter of the manager's current toolpath on the toolpaths toolbox, blocked while
// the toolbox shows a form. The toolbox keeps a pointer: the caller holds the painter as long.
std::unique_ptr<uiToolpathInfoTaskPanelPaintManager>
InstallToolpathInfoPainter(KorvaneToolbox& toolbox, mcToolpathManager* manager, double dotsPerInch, bool detailed,
                           const std::function<int(const std::string&)>& measure);
