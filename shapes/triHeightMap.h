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
    // The values made by fill(x, y), row by row, in one pass that also takes their range (as
    // UpdateRange would); the values are not set to 0 first.
    template <class Fill> triHeightMap(int width, int height, Fill&& fill);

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

template <class Fill> triHeightMap::triHeightMap(int width, int height, Fill&& fill)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_lowest(std::numeric_limits<double>::infinity()), m_highest(-std::numeric_limits<double>::infinity())
{
    m_values.reserve(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const double v = fill(x, y);
            m_values.push_back(v);
            if (v != utFloatGrid::NoValue) {
                m_lowest = std::min(m_lowest, v);
                m_highest = std::max(m_highest, v);
            }
        }
}
