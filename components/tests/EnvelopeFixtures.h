#pragma once
// Vector objects in a selection, and the distance from a point to a contour, for the envelope
// distortion tests.

#include <limits>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"

namespace envelopetest {

using contourtest::Polyline;

// Owns the objects; the selection refers to them in the order added.
struct Selection {
    std::vector<std::unique_ptr<kcCadObject>> objects;
    kcSelectionList list;

    kcCadContour* Add(std::unique_ptr<kdContour> contour)
    {
        objects.push_back(std::make_unique<kcCadContour>(std::move(contour)));
        list.Add(objects.back().get(), true, true);
        return static_cast<kcCadContour*>(objects.back().get());
    }
    ~Selection() { list.Clear(); }
};

// The distance from the point to the nearest point of the contour's polygon at 1e-4.
inline double DistanceTo(const kdContour& contour, const gePoint2& p)
{
    std::vector<gePoint2> points;
    const int count = contour.GetPolyline(points, 1e-4);
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i < count; ++i) {
        const gePoint2 ab = points[i] - points[i - 1];
        const double l2 = ab.lengthSquared();
        double t = l2 > 0 ? gePoint2::dot(p - points[i - 1], ab) / l2 : 0.0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        gePoint2 q = points[i - 1];
        q += ab * t;
        best = std::min(best, (p - q).length());
    }
    return best;
}

} // namespace envelopetest
