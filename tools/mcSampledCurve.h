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

    // The sample a read at p starts from (the curve must have samples and a positive spacing).
    int Index(float p) const { return int(Position(p)); }

    float At(float p) const
    {
        if (!samples || spacing <= 0.0f)
            return 0.0f;
        const float q = Position(p);
        const int i = int(q);
        return samples[i] + (samples[i + 1] - samples[i]) * (q - float(i));
    }

    // How far one interpolation may round below the lesser of its two samples; infinite for
    // samples so large that their differences may overflow.
    float RoundingMargin() const
    {
        float largest = 0.0f;
        for (int i = 0; samples && i < count + 3; ++i)
            largest = std::max(largest, std::fabs(samples[i]));
        if (!(largest < FLT_MAX / 4.0f))
            return std::numeric_limits<float>::infinity();
        return 8.0f * FLT_EPSILON * largest;
    }

private:
    float Position(float p) const
    {
        float q = p / spacing;
        if (!(q > 0.0f))
            q = 0.0f;
        const float last = float(count + 1);
        if (q > last)
            q = last;
        return q;
    }
};
