#pragma once
// mcSampledCurve: a view of a tool's sampled curve (utCurveInterpolator) read at a position by
// one linear interpolation between two samples, inline for the per-cell loops over height grids.
// The index is held to the samples so that a curve from a damaged file cannot be read past its
// end; a curve without samples reads 0.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/ge/utCurveInterpolator.h"

struct mcSampledCurve {
    const float* samples = nullptr; // count + 3
    float spacing = 0.0f;
    int count = 0;

    static mcSampledCurve Of(const utCurveInterpolator& curve)
    {
        return {curve.GetSamples(), curve.GetSpacing(), curve.GetCount()};
    }

    float At(float p) const
    {
        if (!samples || spacing <= 0.0f)
            return 0.0f;
        float q = p / spacing;
        if (!(q > 0.0f))
            q = 0.0f;
        const float last = float(count + 1);
        if (q > last)
            q = last;
        const int i = int(q);
        return samples[i] + (samples[i + 1] - samples[i]) * (q - float(i));
    }

    // A value no read goes below: the least sample, less the rounding of one interpolation;
    // -infinity for samples so large that their differences may overflow.
    float Lowest() const
    {
        if (!samples || spacing <= 0.0f)
            return 0.0f;
        float least = samples[0], largest = std::fabs(samples[0]);
        for (int i = 1; i < count + 3; ++i) {
            least = std::min(least, samples[i]);
            largest = std::max(largest, std::fabs(samples[i]));
        }
        if (!(largest < FLT_MAX / 4.0f))
            return -std::numeric_limits<float>::infinity();
        return least - 8.0f * FLT_EPSILON * largest;
    }
};
