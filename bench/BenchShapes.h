#pragma once
// The point sets the geometry benchmarks share, so that every peer measures the same shape.

#include <cmath>
#include <random>
#include <vector>

#include "foundation/ge/gePoint.h"

namespace bench_shapes {

// Vertex i of a closed wavy ring of n vertices, radius about 1000.
inline gePoint2 RingPoint(int i, int n)
{
    const double a = 2.0 * 3.141592653589793 * (i % n) / n;
    const double r = 1000.0 + 5.0 * std::sin(a * 977.0);
    return gePoint2(r * std::cos(a), r * std::sin(a));
}

// A long, gently wandering polyline of count steps from the origin, with noise well below the
// reduction tolerance of the benchmarks.
inline std::vector<gePoint2> NoisyPoints(int count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double heading = 0.0;
    gePoint2 p(0, 0);
    std::vector<gePoint2> points{p};
    for (int i = 0; i < count; ++i) {
        heading += noise(random) * 0.02;
        p = p + gePoint2(std::cos(heading), std::sin(heading)) * 0.1 + gePoint2(noise(random), noise(random)) * 0.005;
        points.push_back(p);
    }
    return points;
}

} // namespace bench_shapes
