#pragma once
// The mean of an n x n window of heights, each with a weight: the sum of value x weight over the
// values that hold data, divided by their count; NoValue when none does. The smoothing brush and
// the smoothing and emboss forms use it.

#include <vector>

class sculptAverageKernel {
public:
    // An n x n window (n at least 1), every weight 1.
    explicit sculptAverageKernel(int n);

    int GetSize() const { return m_size; }
    float& Value(int i, int j) { return m_values[i + j * m_size]; }
    float& Weight(int i, int j) { return m_weights[i + j * m_size]; }
    float Mean() const;

private:
    int m_size;
    std::vector<float> m_weights;
    std::vector<float> m_values;
};
