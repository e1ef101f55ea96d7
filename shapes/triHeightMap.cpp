#include "shapes/triHeightMap.h"

#include <algorithm>
#include <limits>

triHeightMap::triHeightMap(int width, int height)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_values(static_cast<size_t>(m_width) * m_height, 0.0), m_lowest(std::numeric_limits<double>::infinity()),
      m_highest(-std::numeric_limits<double>::infinity())
{
}

void triHeightMap::UpdateRange()
{
    m_lowest = std::numeric_limits<double>::infinity();
    m_highest = -m_lowest;
    for (double v : m_values)
        if (v != utFloatGrid::NoValue) {
            m_lowest = std::min(m_lowest, v);
            m_highest = std::max(m_highest, v);
        }
}
