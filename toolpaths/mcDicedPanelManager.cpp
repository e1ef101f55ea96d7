// The tiling grid, its monitors and its stored form.
#include "toolpaths/mcDicedPanelManager.h"

#include <algorithm>
#include <cstdio>

#include "components/cmMeshModel.h"
#include "foundation/services/AppJobUnits.h"
#include "tools/mcMaterialBlock.h"

CALVORA_IMPLEMENT_SERIAL(mcDicedPanelManager, SerialObject, 1)

namespace {
// The process-wide monitor list, newest first.
std::vector<mcDicedPanelMonitor*>& Monitors()
{
    static std::vector<mcDicedPanelMonitor*> monitors;
    return monitors;
}

// Remainders this small are rounding, not a further column or row.
constexpr double kRemainder = 0.00001;

// Count and lines of one direction: whole tiles, one more for a remainder.
int32_t LayLines(double extent, double tile, std::vector<double>& lines)
{
    auto count = static_cast<int32_t>(extent / tile);
    if (extent - tile * count > kRemainder)
        ++count;
    for (int32_t k = 1; k < count; ++k)
        lines.push_back(tile * k);
    return count;
}

void ReadDoubles(Archive& ar, std::vector<double>& values)
{
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("mcDicedPanelManager::Serialize - bad panels");
    for (int32_t i = 0; i < count; ++i) {
        double v = 0;
        ar >> v;
        values.push_back(v);
    }
}

void WriteDoubles(Archive& ar, const std::vector<double>& values)
{
    ar << static_cast<int32_t>(values.size());
    for (double v : values)
        ar << v;
}
} // namespace

mcDicedPanelMonitor::mcDicedPanelMonitor() { Monitors().insert(Monitors().begin(), this); }

mcDicedPanelMonitor::~mcDicedPanelMonitor()
{
    auto& list = Monitors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

mcDicedPanelManager::mcDicedPanelManager() : m_block(GetJobMaterialBlock()) { Notify(Created); }

mcDicedPanelManager::mcDicedPanelManager(double tileWidth, double tileHeight, int mode, const mcDicedBorders& borders)
    : m_block(GetJobMaterialBlock()), m_borders(borders)
{
    Notify(Created);
    Rebuild(tileWidth, tileHeight, mode, borders);
}

mcDicedPanelManager::~mcDicedPanelManager()
{
    Clear();
    m_enabled = false;
    m_currentPanel = -1;
    Notify(Destroyed);
}

void mcDicedPanelManager::Notify(Event event)
{
    // A monitor may go away while others are told: each is looked up again before its call.
    const std::vector<mcDicedPanelMonitor*> snapshot = Monitors();
    for (mcDicedPanelMonitor* monitor : snapshot) {
        const auto& live = Monitors();
        if (std::find(live.begin(), live.end(), monitor) == live.end())
            continue;
        switch (event) {
        case Created: monitor->OnManagerCreated(this); break;
        case Destroyed: monitor->OnManagerDestroyed(this); break;
        case PanelsChanged: monitor->OnPanelsChanged(this); break;
        case CurrentChanged: monitor->OnCurrentPanelChanged(this); break;
        case EnabledChanged: monitor->OnEnabledChanged(this); break;
        case PlacementChanged: monitor->OnPlacementChanged(this); break;
        }
    }
}

void mcDicedPanelManager::Clear()
{
    m_panels.clear();
    m_columnLines.clear();
    m_rowLines.clear();
    m_columns = 0;
    m_rows = 0;
}

mcDicedBorders mcDicedPanelManager::PanelBorders(int column, int row) const
{
    const double least = IsMetric() ? 0.0254 : 0.001; // 0.001 inch
    const auto outer = [least](bool use, double value) { return std::max(use ? value : 0.0, least); };
    const double columnOverlap = m_borders.UseColumnOverlap ? m_borders.ColumnOverlap : 0.0;
    const double rowOverlap = m_borders.UseRowOverlap ? m_borders.RowOverlap : 0.0;
    mcDicedBorders b;
    b.Left = column == 0 || m_tileMode != Panels ? outer(m_borders.UseLeft, m_borders.Left) : columnOverlap;
    b.Right = column == m_columns - 1 ? outer(m_borders.UseRight, m_borders.Right) : columnOverlap;
    b.Bottom = row == 0 || m_tileMode != Panels ? outer(m_borders.UseBottom, m_borders.Bottom) : rowOverlap;
    b.Top = row == m_rows - 1 ? outer(m_borders.UseTop, m_borders.Top) : rowOverlap;
    b.UseLeft = b.UseRight = b.UseTop = b.UseBottom = true;
    return b;
}

bool mcDicedPanelManager::Rebuild(double tileWidth, double tileHeight, int mode, const mcDicedBorders& borders)
{
    Clear();
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_tileMode = mode;
    m_borders = borders;
    m_currentPanel = -1;
    if (!(tileWidth > 0) || !(tileHeight > 0))
        return false;
    if (const mcMaterialBlock* block = GetJobMaterialBlock())
        m_block = block;
    if (!m_block || m_block->GetBox().isUnset())
        return false;
    const double width = m_block->GetWidth(), height = m_block->GetHeight();
    m_columns = LayLines(width, tileWidth, m_columnLines);
    m_rows = LayLines(height, tileHeight, m_rowLines);
    // From the block's corner: a block centred on the job origin lies wholly on the panels too.
    const gePoint3 corner = m_block->GetMinCorner();
    for (int32_t i = 0; i < m_rows; ++i) {
        const double y0 = i == 0 ? 0.0 : m_rowLines[i - 1];
        const double y1 = i == m_rows - 1 ? height : m_rowLines[i];
        for (int32_t j = 0; j < m_columns; ++j) {
            const double x0 = j == 0 ? 0.0 : m_columnLines[j - 1];
            const double x1 = j == m_columns - 1 ? width : m_columnLines[j];
            char name[16];
            std::snprintf(name, sizeof name, "T%d", static_cast<int>(m_panels.size()) + 1);
            const geBox2 box(gePoint2(corner.x + x0, corner.y + y0), gePoint2(corner.x + x1, corner.y + y1));
            const mcDicedBorders panelBorders = PanelBorders(j, i);
            m_panels.push_back(std::make_unique<mcDicedPanel>(name, box, &panelBorders));
        }
    }
    if (m_panels.empty())
        return false;
    m_currentPanel = 0;
    Notify(PanelsChanged);
    return true;
}

void mcDicedPanelManager::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Notify(EnabledChanged);
}

void mcDicedPanelManager::SetPreviewInPlace(bool inPlace)
{
    m_previewInPlace = inPlace;
    Notify(PlacementChanged);
}

bool mcDicedPanelManager::SetCurrentPanel(int index)
{
    if (index < 0) {
        m_currentPanel = -1;
        return true;
    }
    if (index >= GetPanelCount())
        return false;
    m_currentPanel = index;
    Notify(CurrentChanged);
    return true;
}

void mcDicedPanelManager::GetTileSettings(double& width, double& height, int& mode) const
{
    width = m_tileWidth;
    height = m_tileHeight;
    mode = m_tileMode;
}

mcDicedPanel* mcDicedPanelManager::GetPanel(int index) const
{
    return index >= 0 && index < GetPanelCount() ? m_panels[static_cast<size_t>(index)].get() : nullptr;
}

double mcDicedPanelManager::GetColumnLine(int index) const
{
    if (index >= 0 && index < GetColumnLineCount())
        return m_columnLines[static_cast<size_t>(index)];
    return m_block ? m_block->GetMinCorner().x + m_block->GetWidth() : 0.0;
}

double mcDicedPanelManager::GetRowLine(int index) const
{
    if (index >= 0 && index < GetRowLineCount())
        return m_rowLines[static_cast<size_t>(index)];
    return m_block ? m_block->GetMinCorner().y + m_block->GetHeight() : 0.0;
}

int mcDicedPanelManager::FindPanel(const gePoint2& point) const
{
    for (int i = 0; i < GetPanelCount(); ++i)
        if (m_panels[static_cast<size_t>(i)]->Box.isInside(point, 0.0))
            return i;
    return -1;
}

void mcDicedPanelManager::MaskGridToCurrentPanel(cmMeshModel* grid) const
{
    if (!grid || GetPanelCount() < 2 || !m_enabled || m_previewInPlace)
        return;
    const mcDicedPanel* panel = GetPanel(m_currentPanel < 0 ? 1 : m_currentPanel);
    if (!panel || panel->Box.isUnset())
        return;
    geBox2 placed = panel->Box;
    placed.min += panel->Offset;
    placed.max += panel->Offset;
    grid->InvalidateMinMax();
    for (int row = 0; row < grid->GetRows(); ++row)
        for (int column = 0; column < grid->GetColumns(); ++column) {
            const gePoint2 p(grid->GetOriginX() + column * static_cast<double>(grid->GetCellSizeX()),
                             grid->GetOriginY() + row * static_cast<double>(grid->GetCellSizeY()));
            if (!placed.isInsideOrOn(p, 0.0))
                grid->SetHeight(column, row, utFloatGrid::NoValue);
        }
}

void mcDicedPanelManager::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_columns << m_rows << static_cast<int32_t>(m_panels.size());
        for (const auto& panel : m_panels)
            ar.WriteObject(panel.get());
        WriteDoubles(ar, m_columnLines);
        WriteDoubles(ar, m_rowLines);
        m_borders.Serialize(ar);
        ar << m_currentPanel << m_tileWidth << m_tileHeight << static_cast<uint8_t>(m_enabled ? 1 : 0) << m_tileMode;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version < 1 || version > ArchiveVersion)
        ThrowWrongVersion("mcDicedPanelManager::Serialize");
    int32_t count = 0;
    ar >> m_columns >> m_rows >> count;
    if (count < 0)
        throw SerializeError("mcDicedPanelManager::Serialize - bad panels");
    for (int32_t i = 0; i < count; ++i) {
        auto* panel = ar.ReadObjectAs<mcDicedPanel>();
        if (!panel || !ar.LastReadWasNew())
            throw SerializeError("mcDicedPanelManager::Serialize - bad panels");
        m_panels.emplace_back(panel);
    }
    ReadDoubles(ar, m_columnLines);
    ReadDoubles(ar, m_rowLines);
    m_borders.Serialize(ar);
    ar >> m_currentPanel >> m_tileWidth >> m_tileHeight;
    if (version >= 2) {
        uint8_t enabled = 0;
        ar >> enabled;
        m_enabled = enabled != 0;
    }
    if (version >= 3)
        ar >> m_tileMode;
}
