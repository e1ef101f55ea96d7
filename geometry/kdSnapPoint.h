#pragma once
// A point the mouse can snap to on a vector: what kind of point it is and where. A default
// snap point has kind None and unset coordinates (DBL_MAX), which is what a failed query leaves.

#include <cfloat>
#include <cstdint>

struct kdSnapPoint {
    enum Kind : int32_t { None = 0, EndPoint = 1, MidPoint = 2, Centre = 3, Centroid = 4 };

    int32_t kind = None;
    double x = DBL_MAX;
    double y = DBL_MAX;
};
