#pragma once
// The ambient shadow of a relief: how much each cell lies below the mean of its 19 x 19
// neighbourhood, as a shade from 0 (open) to 1 (deep in a hollow). For a cell at least 9 cells
// from the low edges and 19 from the high ones, d = max(0, (mean - h) x 19) / (strength x the
// larger cell size), heights taken above the grid's lowest, limited to 1, and the shade is
// 1 - (1 - d)^4; other cells, cells without height and every cell of a flat grid have 0. The
// strength is program-wide: 250 at start, changed in steps of 50 and never below 1. The 3D view may
// show it; the relief's own drawing does not read it.

#include <cstddef>
#include <vector>

class cmMeshModel;

class rlfAmbientShadow {
public:
    static constexpr int Kernel = 19;

    // The shade of every cell of the grid, computed once here.
    explicit rlfAmbientShadow(const cmMeshModel& grid);

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    float GetShade(int column, int row) const { return m_shade[size_t(column) + size_t(row) * size_t(m_columns)]; }

    static int GetStrength();
    static void IncreaseStrength();
    static void DecreaseStrength();
    // Sets the strength (not below 1), as a saved setting would.
    static void SetStrength(int strength);

private:
    int m_columns = 0;
    int m_rows = 0;
    std::vector<float> m_shade;
};
