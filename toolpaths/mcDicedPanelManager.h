#pragma once
// mcDicedPanelManager: the tiling of a job too large for the machine's bed. The material block
// is divided into a grid of panels of the asked size, row by row from the bottom, left to right
// in a row ("T1", "T2", ...); the outer panels get the outer margins (at least 0.001 inch) and
// inner cuts the overlaps. The grid is laid from the block's minimum corner, whatever its XY
// origin, so every part of the material lies on some panel. The toolpath manager owns the tiling
// and stores it with the toolpaths; the saver, the preview and the simulation take the current
// panel as their filter (mcDicedPanel.h).
//
// mcDicedPanelMonitor: told of every change of any tiling. Monitors form one process-wide list,
// the most recently made first, and are told in that order.
//
// Stored form: int32 version 3, int32 columns, int32 rows, int32 panel count and the panels as
// objects, int32 count and the column lines, int32 count and the row lines, the borders, int32
// current panel, double tile width, double tile height, (2+) a byte enabled flag, (3+) int32 tile
// mode. Another version throws "mcDicedPanelManager::Serialize - wrong version", a negative count
// or a panel that is not new "mcDicedPanelManager::Serialize - bad panels". Stored panels read back
// as stored; the placement is not stored.

#include <cstdint>
#include <memory>
#include <vector>

#include "toolpaths/mcDicedPanel.h"

class cmMeshModel;
class mcDicedPanelManager;
class mcMaterialBlock;

class mcDicedPanelMonitor {
public:
    mcDicedPanelMonitor();
    virtual ~mcDicedPanelMonitor();
    mcDicedPanelMonitor(const mcDicedPanelMonitor&) = delete;
    mcDicedPanelMonitor& operator=(const mcDicedPanelMonitor&) = delete;

    virtual void OnManagerCreated(mcDicedPanelManager*) {}
    virtual void OnManagerDestroyed(mcDicedPanelManager*) {}
    virtual void OnPanelsChanged(mcDicedPanelManager*) {}
    virtual void OnCurrentPanelChanged(mcDicedPanelManager*) {}
    virtual void OnEnabledChanged(mcDicedPanelManager*) {}
    virtual void OnPlacementChanged(mcDicedPanelManager*) {}
};

class mcDicedPanelManager : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcDicedPanelManager)
public:
    static constexpr int32_t ArchiveVersion = 3;
    // The tiling form's modes: panels both ways, full-height columns, full-width rows.
    enum TileMode { Panels = 0, Columns = 1, Rows = 2 };

    // For the job file: the job's block, nothing laid out; monitors hear of the creation.
    mcDicedPanelManager();
    // Monitors hear of the creation, then Rebuild.
    mcDicedPanelManager(double tileWidth, double tileHeight, int mode, const mcDicedBorders& borders);
    ~mcDicedPanelManager() override;
    mcDicedPanelManager(const mcDicedPanelManager&) = delete;
    mcDicedPanelManager& operator=(const mcDicedPanelManager&) = delete;

    void Serialize(Archive& ar) override;

    // Lays the grid out anew over the job's material block; false (grid empty) for a tile size
    // not above 0 or no block. The first panel becomes current; monitors hear of the change.
    bool Rebuild(double tileWidth, double tileHeight, int mode, const mcDicedBorders& borders);
    // Deletes the panels and the cut lines.
    void Clear();

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void SetPreviewInPlace(bool inPlace);
    bool IsPreviewInPlace() const { return m_previewInPlace; }
    // A negative index clears the current panel quietly (true); an index beyond the panels is
    // false; otherwise monitors hear of it.
    bool SetCurrentPanel(int index);
    int GetCurrentPanel() const { return m_currentPanel; }
    // The current panel; none when there is none or the index lies outside the panels.
    mcDicedPanel* GetCurrentPanelObject() const { return GetPanel(m_currentPanel); }

    void GetTileSettings(double& width, double& height, int& mode) const;
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetPanelCount() const { return static_cast<int>(m_panels.size()); }
    mcDicedPanel* GetPanel(int index) const;
    const mcDicedBorders& GetBorders() const { return m_borders; }
    // A stored cut position (measured from the block's left or bottom edge); for any other index
    // the block's maximum X (Y).
    double GetColumnLine(int index) const;
    double GetRowLine(int index) const;
    int GetColumnLineCount() const { return static_cast<int>(m_columnLines.size()); }
    int GetRowLineCount() const { return static_cast<int>(m_rowLines.size()); }
    // The first panel whose box holds the point strictly inside; -1 for none.
    int FindPanel(const gePoint2& point) const;

    // Blanks (height 9999999) every cell of the simulation's grid that lies off the current panel
    // placed at the origin; nothing for no grid, fewer than 2 panels, tiling off or panels shown in
    // place.
    void MaskGridToCurrentPanel(cmMeshModel* grid) const;

private:
    enum Event { Created, Destroyed, PanelsChanged, CurrentChanged, EnabledChanged, PlacementChanged };
    void Notify(Event event);
    mcDicedBorders PanelBorders(int column, int row) const;

    const mcMaterialBlock* m_block = nullptr;
    bool m_enabled = false;
    bool m_previewInPlace = true;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<std::unique_ptr<mcDicedPanel>> m_panels;
    std::vector<double> m_columnLines;
    std::vector<double> m_rowLines;
    mcDicedBorders m_borders;
    int32_t m_currentPanel = -1;
    double m_tileWidth = 0;
    double m_tileHeight = 0;
    int32_t m_tileMode = Panels;
};
