/*
 * Compares 2D and 3D points coordinate by coordinate for GoogleTest assertions. Near gives an
 * assertion result whose failure text prints both points through the PrintTo overloads.
 */
#pragma once
// Point comparisons with a tolerance for the geometry tests, printing both points on failure.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "foundation/ge/gePoint.h"

using ::testing::PrintToString;

inline void PrintTo(const gePoint2& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const gePoint3& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

inline ::testing::AssertionResult Near(const gePoint2& a, const gePoint2& b, double tol = 1e-12)
{
    // The tolerance bounds each coordinate, not the distance, so points that differ by tol in both
    // x and y still pass. A NaN coordinate fails, since a comparison with it is false.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(a) << " is not within " << tol << " of "
                                         << ::testing::PrintToString(b);
}

inline ::testing::AssertionResult Near(const gePoint3& a, const gePoint3& b, double tol = 1e-12)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(a) << " is not within " << tol << " of "
                                         << ::testing::PrintToString(b);
}
