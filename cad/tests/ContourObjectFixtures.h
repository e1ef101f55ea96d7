#pragma once
// Shared pieces of the contour object tests: objects over the geometry fixtures, and the display
// switches set for one scope.

#include <memory>

#include "cad/kcCadContour.h"
#include "geometry/tests/ContourFixtures.h"

namespace cadcontour {

using contourtest::Polyline;

inline std::unique_ptr<kcCadContour> Object(std::unique_ptr<kdContour> contour)
{
    return std::make_unique<kcCadContour>(std::move(contour));
}

// A closed square of side 250 (length 1000) from the origin, anticlockwise.
inline std::unique_ptr<kdContour> Square250() { return Polyline({{0, 0}, {250, 0}, {250, 250}, {0, 250}, {0, 0}}); }

// The point at length s along Square250.
inline gePoint2 AlongSquare250(double s)
{
    const int side = static_cast<int>(s / 250.0) % 4;
    const double d = s - 250.0 * static_cast<int>(s / 250.0);
    switch (side) {
    case 0: return {d, 0};
    case 1: return {250, d};
    case 2: return {250 - d, 250};
    default: return {0, 250 - d};
    }
}

// The two display switches of the drawing for the scope.
class ScopedSwitches {
public:
    ScopedSwitches(bool tabs, bool startPoints) : m_tabs(ShowToolpathTabs), m_startPoints(ShowStartPoints)
    {
        ShowToolpathTabs = tabs;
        ShowStartPoints = startPoints;
    }
    ~ScopedSwitches()
    {
        ShowToolpathTabs = m_tabs;
        ShowStartPoints = m_startPoints;
    }
    ScopedSwitches(const ScopedSwitches&) = delete;
    ScopedSwitches& operator=(const ScopedSwitches&) = delete;

private:
    bool m_tabs;
    bool m_startPoints;
};

} // namespace cadcontour
