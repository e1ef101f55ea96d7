/*
 * Draws the current toolpath's figures as text at the foot of the toolbox panel. The constructor
 * measures the labels once and fixes the column where the values start, while DrawPanelInfo reads
 * the manager afresh on each call, so the painter holds no toolpath data that could go stale. One
 * running y coordinate places the lines from top to bottom, and a line that would cross the
 * panel's bottom is left out. InstallToolpathInfoPainter builds the painter for the screen's
 * resolution and hands the toolbox a raw pointer to it.
 */
#include "forms/toolpath/uiToolpathInfoTaskPanelPaintManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CommonControls.h"
#include "app/KorvaneToolbox.h"
#include "forms/toolpath/uiToolpathListCtrl.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/mcPanelRules.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"

namespace {

// The labels whose widest sets the value column.
constexpr unsigned kLabels[] = {169, 271, 171, 172, 173, 180, 181, 215, 216, 217, 218, 170, 763, 764};
constexpr std::uint32_t kDepthColour = 0x323296u;     // red 150, green 50, blue 50
constexpr std::uint32_t kToleranceColour = 0x963232u; // red 50, green 50, blue 150

std::string Number(double value, int decimals, int minDecimals)
{
    return FormatDouble(value, 0, decimals, minDecimals);
}

} // namespace

uiToolpathInfoTaskPanelPaintManager::uiToolpathInfoTaskPanelPaintManager(
    mcToolpathManager* manager, int reservedTop, bool detailed, const std::function<int(const std::string&)>& measure)
    : uiKorvaneInfoTaskPanelPaintManager(true, false, 0, true), m_manager(manager), m_reservedTop(reservedTop),
      m_detailed(detailed)
{
    int widest = 0;
    // Without a measure function each width counts as 0 and the value column ends up at 12; with a
    // widest label of 90 pixels it is 102.
    for (unsigned id : kLabels)
        widest = std::max(widest, measure ? measure(LoadStringId(id)) : 0);
    m_valueColumn = widest + 12;
}

void uiToolpathInfoTaskPanelPaintManager::DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const
{
    if ((blocked && blocked()) || !m_manager || m_manager->GetCount() == 0)
        return;
    // A filled manager may still have no current toolpath, so the count test above does not
    // replace this one.
    mcToolpath* toolpath = m_manager->GetCurrentToolpath();
    if (!toolpath)
        return;
    const int L = lineHeight;
    int y = panel.top + m_reservedTop + summaryHeight;
    // The detailed layout leaves out the home and safe Z lines, hence 9 lines instead of 11. With
    // 16 pixel lines that is 9 * 16 + 9 = 153 or 11 * 16 + 9 = 185 pixels. A taller space pushes
    // the text down to the foot: bottom 700 and y 400 give y = 515 in the short layout. In a
    // smaller space the text starts right below the summary.
    const int needed = (m_detailed ? 9 : 11) * L + 9;
    if (panel.bottom - y > needed)
        y = panel.bottom - needed;
    // Less than three lines and the margin, 57 pixels at the default line height, shows nothing at
    // all.
    if (panel.bottom - y < 3 * L + 9)
        return;
    const bool metric = IsMetric();
    const int d = metric ? 3 : 4;
    const std::string units = GetUnitsName();
    const std::uint32_t text = ScaleColour(textColour, 0.6, true);
    // Since y moves only when a line is drawn and the heights are equal, the first line that does
    // not fit also keeps out those after it.
    auto fits = [&] { return y + L <= panel.bottom; };
    auto line = [&](int x, const std::string& shown, std::uint32_t colour) {
        if (!fits())
            return false;
        canvas.DrawText({panel.left + x, y, panel.right, y + L}, shown, colour, false);
        y += L;
        return true;
    };
    auto labelled = [&](unsigned label, const std::string& value, std::uint32_t colour) {
        if (!fits())
            return;
        canvas.DrawText({panel.left + 20, y, panel.left + 20 + m_valueColumn, y + L}, LoadStringId(label), colour,
                        false);
        canvas.DrawText({panel.left + 20 + m_valueColumn, y, panel.right, y + L}, value, colour, false);
        y += L;
    };
    line(10, LoadStringId(169), text);
    line(20, toolpath->GetName(), text);
    // A toolpath without a tool skips these four lines and the following ones move up.
    const mcTool* tool = toolpath->GetTool();
    if (tool) {
        const mcToolData& data = tool->GetData();
        char number[32];
        std::snprintf(number, sizeof number, "[%d] ", int(data.m_toolNumber));
        line(20, LoadStringId(180) + " " + number + tool->GetName().value_or(std::string()), text);
        labelled(171, Number(data.m_feedRate, d, 1) + " " + data.GetRateUnitsText(), text);
        labelled(172, Number(data.m_plungeRate, d, 1) + " " + data.GetRateUnitsText(), text);
        labelled(173, std::to_string(data.m_spindleSpeed) + " " + LoadStringId(218), text);
    }
    labelled(170, Number(ToolpathMaximumDepth(*toolpath), d, 1) + " " + units, kDepthColour);
    labelled(217, FormatMachiningTime(toolpath->GetMachiningTime(false)), text);
    if (!m_detailed) {
        const mcToolpathPosData& position = toolpath->GetPosData();
        labelled(215,
                 Number(position.GetHomeX(), d, 0) + ", " + Number(position.GetHomeY(), d, 0) + ", " +
                     Number(position.GetHomeZ(), d, 0),
                 text);
        labelled(216, Number(position.GetSafeZ(), d, 1) + " " + units, text);
    }
    if (y + 2 * L > panel.bottom)
        return;
    const geBox3& bounds = toolpath->GetBounds();
    labelled(271, Number(bounds.isUnset() ? 0.0 : bounds.min.z, d, 1) + " " + units, text);
    // The tolerance lines of the tooltip, in their own colour.
    const std::string tolerance2d = LoadStringId(764) + ": ", tolerance3d = LoadStringId(763) + ": ";
    // The label is cut off because labelled() writes it in its own column. The match needs the
    // exact "label: " start that ToolpathInfoLines writes, so the two must change together.
    for (const std::string& info : ToolpathInfoLines(*toolpath)) {
        for (const std::string* label : {&tolerance2d, &tolerance3d})
            if (info.rfind(*label, 0) == 0)
                labelled(label == &tolerance2d ? 764 : 763, info.substr(label->size()), kToleranceColour);
    }
}

int ToolpathInfoReservedTop(double dotsPerInch, bool detailed)
{
    // For example 96 dots an inch gives 281, or 305 in the detailed layout; 120 gives 311.
    const int top = dotsPerInch <= 110 ? 281 : dotsPerInch <= 130 ? 311 : 331;
    return detailed ? top + 24 : top;
}

std::unique_ptr<uiToolpathInfoTaskPanelPaintManager>
InstallToolpathInfoPainter(KorvaneToolbox& toolbox, mcToolpathManager* manager, double dotsPerInch, bool detailed,
                           const std::function<int(const std::string&)>& measure)
{
    auto painter = std::make_unique<uiToolpathInfoTaskPanelPaintManager>(
        manager, ToolpathInfoReservedTop(dotsPerInch, detailed), detailed, measure);
    // The toolbox is captured by reference, so it must still exist whenever the painter draws.
    painter->blocked = [&toolbox] { return toolbox.HasForm(); };
    toolbox.SetPaintManager(painter.get());
    return painter;
}
