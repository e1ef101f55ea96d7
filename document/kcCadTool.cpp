#include "document/kcCadTool.h"

#include <algorithm>
#include <cctype>
#include <utility>

kcCadTool::kcCadTool(std::string name, std::string className, KorvaneCadDoc* document)
    : m_name(std::move(name)), m_className(std::move(className)), m_document(document)
{
}

bool kcCadTool::IsNamed(std::string_view name) const
{
    return !name.empty() && name.size() == m_name.size() &&
           std::equal(name.begin(), name.end(), m_name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool kcCadToolList::Add(std::unique_ptr<kcCadTool> tool)
{
    if (!tool)
        return false;
    m_tools.push_back(std::move(tool));
    if (m_tools.size() == 1)
        m_active = m_tools.front().get();
    return true;
}

kcCadTool* kcCadToolList::Find(std::string_view name) const
{
    for (const auto& tool : m_tools)
        if (tool->IsNamed(name))
            return tool.get();
    return nullptr;
}

bool kcCadToolList::SetActive(kcCadTool* tool, kcICadView* view)
{
    if (tool && std::none_of(m_tools.begin(), m_tools.end(), [tool](const auto& own) { return own.get() == tool; }))
        return false;
    if (tool == m_active)
        return true;
    if (m_active)
        m_active->Deactivate(view);
    m_active = tool;
    if (m_active)
        m_active->Activate(view);
    return true;
}

const std::vector<kcCadToolEntry>& GetCadToolTable()
{
    // Name, class, cursors; the select tool's mode bytes; the polylines' smooth flag.
    static const std::vector<kcCadToolEntry> table = {
        {"kcSelectTool", "kcSelectTool", 0, 0, 0, 1},
        {"kcHandleEditTool", "kcHandleEditTool"},
        {"kcDrawRectangleTool", "kcDrawRectangleTool", 319},
        {"kcDrawEllipseTool", "kcDrawEllipseTool", 320},
        {"kcDrawCircleTool", "kcDrawCircleTool", 321},
        {"kcDrawPolygonTool", "kcDrawPolygonTool", 477},
        {"kcDrawStarTool", "kcDrawStarTool", 478},
        {"kcSweepSelectorTool", "kcSweepSelectorTool"},
        {"kcTxtEntryTool", "kcTxtEntryTool"},
        {"kcTextEditTool", "kcTxtKernTool"},
        {"kcToolpathTabTool", "kcToolpathTabTool"},
        {"kcZoomTool", "kcZoomTool", 325},
        {"kcPanTool", "kcPanTool", 326},
        {"kcDrawPolylineTool", "kcDrawPolylineTool", 257, 327, 0, 0, false},
        {"kcDrawSmoothPolylineTool", "kcDrawPolylineTool", 256, 328, 0, 0, true},
        {"kcBitmapSelectTool", "kcBitmapSelectTool"},
        {"kcMeasureTool", "kcMeasureTool"},
        {"kcExtendTool", "kcInspectTool"},
        {"kcDimensioningTool", "kcDimensioningTool"},
        {"kcContourSelectorTool", "kcContourSelectorTool"},
        {"kcFilletTool", "kcFilletTool"},
        {"kcNestTool", "kcNestTool"},
        {"kcTrimTool", "kcTrimTool"},
        {"kcArcTool", "kcArcTool", 2078},
    };
    return table;
}

namespace {
kcCadToolFactory& Factory()
{
    static kcCadToolFactory factory;
    return factory;
}
} // namespace

kcCadToolFactory InstallCadToolFactory(kcCadToolFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<kcCadTool> MakeCadTool(const kcCadToolEntry& entry, KorvaneCadDoc* document)
{
    if (Factory())
        return Factory()(entry, document);
    if (std::string_view(entry.className) == "kcSelectTool")
        return std::make_unique<kcSelectTool>(entry.name, document, entry.mode, entry.flag);
    return std::make_unique<kcCadTool>(entry.name, entry.className, document);
}
