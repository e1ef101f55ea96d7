#pragma once
// The heights a greedy triangulation approximates: W x H doubles row by row (x + y W, rows along
// +Y), 9999999 (utFloatGrid::NoValue) for a cell without height. A vertex off the map reads the
// lowest value.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "foundation/imaging/utFloatGrid.h"

class triHeightMap {
public:
    // The caller fills the values (0 to begin with). A size below 1 gives an empty map.
    triHeightMap(int width, int height);
    // The values written row by row by fillRow(y, row), row pointing at the row's width of
    // values, with their range taken as each row is written (as UpdateRange would).
    template <class FillRow> triHeightMap(int width, int height, FillRow&& fillRow);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    double& At(int x, int y) { return m_values[x + static_cast<size_t>(y) * m_width]; }
    double Value(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return m_lowest;
        return m_values[x + static_cast<size_t>(y) * m_width];
    }
    // The lowest and highest value other than 9999999; +infinity and -infinity without any.
    void UpdateRange();
    double GetLowest() const { return m_lowest; }
    double GetHighest() const { return m_highest; }

private:
    int m_width, m_height;
    std::vector<double> m_values;
    double m_lowest, m_highest;
};

template <class FillRow> triHeightMap::triHeightMap(int width, int height, FillRow&& fillRow)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_values(static_cast<size_t>(m_width) * m_height), m_lowest(std::numeric_limits<double>::infinity()),
      m_highest(-std::numeric_limits<double>::infinity())
{
    for (int y = 0; y < m_height; ++y) {
        double* row = m_values.data() + static_cast<size_t>(y) * m_width;
        fillRow(y, row);
        double lowest = m_lowest, highest = m_highest;
        for (int x = 0; x < m_width; ++x) {
            const double v = row[x];
            const bool counted = v != utFloatGrid::NoValue;
            lowest = counted && v < lowest ? v : lowest;
            highest = counted && v > highest ? v : highest;
        }
        m_lowest = lowest;
        m_highest = highest;
    }
}
