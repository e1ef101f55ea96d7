/*
 * Draws the material block's size at the foot of the drawing toolbox's panel and repaints the
 * modelling toolbox's panel on component events. uiToolboxInfoPainters owns both painters and
 * keeps a record of the toolbox each one serves. The painters reach those records through hooks,
 * so they can be made before any toolbox exists. Give fills a record and then installs the
 * painter; from then on each draw or repaint first asks the hooks whether a form is shown, and
 * stops if so.
 */
#include "forms/modelling/uiInfoPanelPainters.h"

#include <algorithm>
#include <utility>

#include "app/CommonControls.h"
#include "app/KorvaneToolbox.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "tools/mcMaterialBlock.h"

namespace {

// value x dots per inch / 96, as the toolkit scales a length of a 96-dpi screen.
int ScaleToScreen(int value, int dpi) { return value * dpi / 96; }

} // namespace

int uiModelSizeTaskPanelPaintManager::LowestStartY(int verticalDpi, bool alignmentTools)
{
    // At 96 dots per inch with the alignment tools shown, the result is 570 + 86 = 656.
    const int y = verticalDpi <= 110 ? 570 : verticalDpi <= 130 ? 510 : 430;
    return alignmentTools ? y + 86 : y;
}

uiModelSizeTaskPanelPaintManager::uiModelSizeTaskPanelPaintManager(bool gradient, bool blend, int lowestStartY,
                                                                   bool drawInfo, uiInfoPanelToolbox toolbox)
    : uiKorvaneInfoTaskPanelPaintManager(gradient, blend, lowestStartY, drawInfo), m_toolbox(std::move(toolbox)),
      m_heading(LoadStringId(kTextHeading))
{
    size_t longest = 0;
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = LoadStringId(kTextLabels[i]);
        longest = std::max(longest, m_labels[i].size());
    }
    // With equal lengths the axis marks start at the same character: labels of 5, 6 and 5
    // characters all become 7.
    for (std::string& label : m_labels)
        label.resize(longest + 1, ' ');
}

// Works upwards from the panel's bottom: the margin m and four lines of height f give the top h.
// With the default text height and resolution m is 10 and f is 16 (16.25 cut), so h lies 74 pixels
// above the bottom.
void uiModelSizeTaskPanelPaintManager::DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const
{
    if (m_toolbox.showsForm && m_toolbox.showsForm())
        return;
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return;
    const geBox3& box = block->GetBox();
    const double extents[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};

    const int m = ScaleToScreen(10, m_dpi);
    const int f = static_cast<int>(1.25 * m_textHeight);
    int lowest = GetValue();
    // The limit grows with the margin but never shrinks: at 144 dots per inch m is 15 and a limit
    // of 570 becomes 855, while below 96 it stays as given.
    if (m > 10)
        lowest = lowest * m / 10;
    const int h = panel.bottom - m - 4 * f;
    // A top exactly at either limit is still drawn.
    if (h < lowest || (m_toolbox.groupsBottom && h < m_toolbox.groupsBottom()))
        return;

    const std::uint32_t colour = ScaleColour(kFallbackTextColour, 0.75, true);
    canvas.DrawText({panel.left + m, h, panel.right - m, h + f}, m_heading, colour, false);
    static constexpr const char* kAxes[3] = {"(X): ", "(Y): ", "(Z): "};
    const int decimals = IsMetric() ? 3 : 4;
    const std::string units = GetUnitsName();
    for (int i = 0; i < 3; ++i) {
        // The heading takes the first of the four lines, so the axes use the next three and the
        // last one ends m above the panel's bottom.
        const int y = h + (i + 1) * f;
        const std::string line = m_labels[i] + kAxes[i] + FormatDouble(extents[i], 3, decimals, 1) + " " + units;
        canvas.DrawText({panel.left + 2 * m, y, panel.right - m, y + f}, line, colour, false);
    }
}

int uiComponentInfoTaskPanelPaintManager::LowestStartY(int verticalDpi)
{
    return verticalDpi <= 110 ? 332 : verticalDpi <= 130 ? 362 : 382;
}

uiComponentInfoTaskPanelPaintManager::uiComponentInfoTaskPanelPaintManager(bool gradient, bool blend, int lowestStartY,
                                                                           bool drawInfo, uiInfoPanelToolbox toolbox)
    : uiKorvaneInfoTaskPanelPaintManager(gradient, blend, lowestStartY, drawInfo), m_toolbox(std::move(toolbox))
{
}

void uiComponentInfoTaskPanelPaintManager::Repaint() const
{
    if (m_toolbox.showsForm && m_toolbox.showsForm())
        return;
    if (m_toolbox.invalidatePanel)
        m_toolbox.invalidatePanel();
}

namespace {

// The hooks of a served toolbox: whether it shows a form, and its panel's repaint.
uiInfoPanelToolbox HooksOf(const auto& served)
{
    // The hooks read the record when called, not when made, so they follow a toolbox given later
    // or replaced. They hold it by reference: the record must stay where it is for as long as the
    // painter may call them.
    return {[&served] { return served.toolbox && served.toolbox->HasForm(); },
            [&served] {
                if (served.toolbox && served.invalidatePanel)
                    served.invalidatePanel();
            },
            [&served] { return served.toolbox && served.groupsBottom ? served.groupsBottom() : 0; }};
}

} // namespace

// The hooks refer to m_drawing and m_modelling, which are declared ahead of the painters and so
// are constructed before them and destroyed after them. Keep that order.
uiToolboxInfoPainters::uiToolboxInfoPainters(const Screen& screen)
    : m_modelSize(std::make_unique<uiModelSizeTaskPanelPaintManager>(
          true, true, uiModelSizeTaskPanelPaintManager::LowestStartY(screen.verticalDpi, GetShowAlignmentTools()), true,
          HooksOf(m_drawing))),
      m_components(std::make_unique<uiComponentInfoTaskPanelPaintManager>(
          true, true, uiComponentInfoTaskPanelPaintManager::LowestStartY(screen.verticalDpi), true,
          HooksOf(m_modelling)))
{
    m_modelSize->SetHorizontalDpi(screen.horizontalDpi);
    m_modelSize->SetTextHeight(screen.textHeight);
}

uiToolboxInfoPainters::~uiToolboxInfoPainters() = default;

bool uiToolboxInfoPainters::Give(IKorvaneAppShell::Toolbox which, KorvaneToolbox& toolbox,
                                 std::function<void()> invalidatePanel, std::function<int()> groupsBottom)
{
    using Toolbox = IKorvaneAppShell::Toolbox;
    if (which != Toolbox::Drawing && which != Toolbox::Modelling)
        return false;
    // The record is complete before SetPaintManager runs, so the hooks already answer for the new
    // toolbox when its painter is first used.
    Served& served = which == Toolbox::Drawing ? m_drawing : m_modelling;
    served.toolbox = &toolbox;
    served.invalidatePanel = std::move(invalidatePanel);
    served.groupsBottom = std::move(groupsBottom);
    if (which == Toolbox::Drawing)
        toolbox.SetPaintManager(m_modelSize.get());
    else
        toolbox.SetPaintManager(m_components.get());
    return true;
}
