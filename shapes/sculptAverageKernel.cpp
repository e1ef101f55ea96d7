#include "shapes/sculptAverageKernel.h"

#include <algorithm>

#include "foundation/imaging/utFloatGrid.h"

sculptAverageKernel::sculptAverageKernel(int n)
    : m_size(std::max(1, n)), m_weights(size_t(m_size) * m_size, 1.0f),
      m_values(size_t(m_size) * m_size, utFloatGrid::NoValue)
{
}

float sculptAverageKernel::Mean() const
{
    float sum = 0;
    int count = 0;
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] != utFloatGrid::NoValue) {
            sum += m_values[i] * m_weights[i];
            ++count;
        }
    return count ? sum / count : utFloatGrid::NoValue;
}
