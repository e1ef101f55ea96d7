#pragma once
// The pocket benchmarks' shared input, so that offsets, clearance and whole pockets measure the
// same plate.

#include <memory>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace bench_shapes {

// A 500 mm square with 10 x 10 round holes (radius 15 unless given) on a 50 mm pitch (arcs,
// tolerance 0.001).
inline std::unique_ptr<kdContourGroup> SquareWithRoundHoles(double holeRadius = 15)
{
    auto group = std::make_unique<kdContourGroup>(true);
    auto outer = std::make_unique<kdContour>(0, 0.001);
    outer->MoveToXY(0, 0);
    outer->LineToXY(500, 0);
    outer->LineToXY(500, 500);
    outer->LineToXY(0, 500);
    outer->LineToXY(0, 0);
    group->AddContour(std::move(outer));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            group->AddContour(CreateCircleContour(25 + 50 * i, 25 + 50 * j, -holeRadius, 0.001, 0));
    return group;
}

} // namespace bench_shapes
