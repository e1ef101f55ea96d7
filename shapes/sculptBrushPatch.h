#pragma once
// The cells around a sculpting brush: their heights as read from the grid, their distances from
// the patch centre in cells and the falloff weights, each an s x s array (s = 2r + 1, row-major),
// the distances and weights computed once per build so that a dab is one pass. A patch placed on
// a grid covers the window of grid cells around its centre cell, clipped to the grid.

#include <vector>

#include "foundation/ge/gePoint.h"

class cmMeshModel;
class geBox3;

class sculptBrushPatch {
public:
    // Arrays for the radius in cells and the falloff of the blend mode (0 full, 1 linear, 2 S-curve,
    // 3 quick rise; the factor, clamped to [0, 1], shapes 2 and 3). False, holding no arrays, for a
    // radius below 1, a blend mode outside 0..3 or when memory is short.
    bool Build(int radius, int blendMode, float blendFactor);
    bool IsBuilt() const { return !m_values.empty(); }
    // Frees the arrays.
    void Clear();

    // Centres the patch on the cell holding (x, y); false, not placed, when that lies off the grid.
    bool Place(const cmMeshModel& grid, double x, double y);
    // Every value NoValue, then the window's heights, no-data read as 0 when asked.
    void Load(const cmMeshModel& grid, bool noDataAsZero);
    // Writes the window back (no-data values only with erase) and grows bounds by the window and
    // the heights written.
    void Store(cmMeshModel& grid, bool erase, geBox3& bounds) const;

    int GetRadius() const { return m_radius; }
    int GetSize() const { return m_size; }
    bool IsPlaced() const { return m_column >= 0; }
    int GetColumn() const { return m_column; }
    int GetRow() const { return m_row; }
    const gePoint2& GetCentre() const { return m_centre; }
    // The window: grid cells firstColumn..lastColumn, firstRow..lastRow, at patch cells from
    // (firstPatchColumn, firstPatchRow).
    int FirstColumn() const { return m_firstColumn; }
    int LastColumn() const { return m_lastColumn; }
    int FirstRow() const { return m_firstRow; }
    int LastRow() const { return m_lastRow; }
    int FirstPatchColumn() const { return m_firstPatchColumn; }
    int FirstPatchRow() const { return m_firstPatchRow; }

    float& Value(int patchColumn, int patchRow) { return m_values[patchColumn + patchRow * m_size]; }
    float Value(int patchColumn, int patchRow) const { return m_values[patchColumn + patchRow * m_size]; }
    float Distance(int patchColumn, int patchRow) const { return m_distances[patchColumn + patchRow * m_size]; }
    float Weight(int patchColumn, int patchRow) const { return m_weights[patchColumn + patchRow * m_size]; }

private:
    gePoint2 m_centre;
    int m_column = -1, m_row = -1;
    int m_firstColumn = 0, m_lastColumn = -1, m_firstRow = 0, m_lastRow = -1;
    int m_firstPatchColumn = 0, m_firstPatchRow = 0;
    int m_size = 0, m_radius = 0;
    std::vector<float> m_values, m_distances, m_weights;
};
