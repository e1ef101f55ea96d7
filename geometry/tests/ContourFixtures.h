#pragma once
// Small contours the contour tests share, and a few ways of looking at one.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

namespace contourtest {

// A polyline through the points, closed back to the first one when asked.
inline std::unique_ptr<kdContour> PolylineThrough(const std::vector<gePoint3>& points, bool closed, double tolerance)
{
    auto contour = std::make_unique<kdContour>(tolerance);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            contour->MoveTo(points[i]);
        else
            contour->LineTo(points[i]);
    }
    if (closed && !points.empty())
        contour->LineTo(points.front());
    return contour;
}

inline std::unique_ptr<kdContour> Polyline3D(std::initializer_list<gePoint3> points, bool closed = false,
                                             double tolerance = 0.001)
{
    return PolylineThrough(points, closed, tolerance);
}

// A polyline through the points at z 0; closed when the last point repeats the first.
inline std::unique_ptr<kdContour> Polyline(std::initializer_list<gePoint2> points, double tolerance = 0.001)
{
    std::vector<gePoint3> at0;
    for (const gePoint2& p : points)
        at0.emplace_back(p, 0.0);
    return PolylineThrough(at0, false, tolerance);
}

inline std::unique_ptr<kdContour> UnitSquare() { return Polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}); }

inline std::unique_ptr<kdContour> UnitSquareClockwise() { return Polyline({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}); }

// Down the left side and along the bottom: open, spanning the triangle (0,0), (2,0), (0,2).
inline std::unique_ptr<kdContour> OpenL() { return Polyline({{0, 2}, {0, 0}, {2, 0}}); }

// Radius 2 about (3, 4), anticlockwise from the top.
inline std::unique_ptr<kdContour> FourArcCircle() { return CreateCircleContour(3.0, 4.0, 2.0, 0.001, 0.0); }

// Id 7 and tolerance 0.01: (0,0)-(2,0), then a half circle back over the top to (0,0).
inline std::unique_ptr<kdContour> LineAndArc()
{
    auto contour = std::make_unique<kdContour>(7, 0.01);
    contour->MoveToXY(0, 0);
    contour->LineToXY(2, 0);
    contour->ArcTo2D(gePoint2(0, 0), 1.0);
    return contour;
}

// The identity whose bytes count up from the seed.
inline GUID CountingGuid(uint8_t seed)
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return GUID::FromBytes(bytes);
}

// The square (0,0)-(4,4) with the clockwise square (1,1)-(2,2) linked in as a hole.
inline std::unique_ptr<kdContour> SquareWithHole()
{
    auto outer = Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    auto hole = Polyline({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}});
    if (!outer->LinkHole(std::move(hole), 0.0, true))
        return nullptr;
    return outer;
}

struct Fixture {
    std::string name;
    std::unique_ptr<kdContour> (*make)();
    bool closed;
    double area;    // signed, of the polygon at the contour's tolerance
    double areaTol; // how far the polygon may be from the exact figure
    geBox2 bounds;
    gePoint2 centroid;
    // For the closed ones: a point inside, and one outside (in the bounds or on their edge).
    gePoint2 inside;
    gePoint2 outside;
};

inline const std::vector<Fixture>& Fixtures()
{
    static const std::vector<Fixture> fixtures = {
        {"UnitSquare", UnitSquare, true, 1.0, 1e-15, geBox2({0, 0}, {1, 1}), {0.5, 0.5}, {0.5, 0.5}, {0.0, 0.5}},
        {"UnitSquareClockwise",
         UnitSquareClockwise,
         true,
         -1.0,
         1e-15,
         geBox2({0, 0}, {1, 1}),
         {0.5, 0.5},
         {0.25, 0.75},
         {1.0, 0.5}},
        {"OpenL", OpenL, false, 2.0, 1e-15, geBox2({0, 0}, {2, 2}), {2.0 / 3.0, 2.0 / 3.0}, {0.5, 0.5}, {1.5, 1.5}},
        {"FourArcCircle", FourArcCircle, true, gePi * 4.0, 0.02, geBox2({1, 2}, {5, 6}), {3, 4}, {3, 4}, {1.2, 2.2}},
        {"SquareWithHole",
         SquareWithHole,
         true,
         15.0,
         1e-12,
         geBox2({0, 0}, {4, 4}),
         {(32.0 - 1.5) / 15.0, (32.0 - 1.5) / 15.0},
         {0.5, 1.5},
         {1.5, 1.5}},
    };
    return fixtures;
}

// The type codes of the spans in order.
inline std::vector<int> Types(const kdContour& contour)
{
    std::vector<int> types;
    for (const kdSpan* span : contour.GetSpanList())
        types.push_back(span->GetType());
    return types;
}

// The start of every span and the contour's end, in x and y.
inline std::vector<gePoint2> Vertices(const kdContour& contour)
{
    std::vector<gePoint2> points;
    for (const kdSpan* span : contour.GetSpanList())
        points.emplace_back(span->GetStart().x, span->GetStart().y);
    if (!contour.IsEmpty())
        points.emplace_back(contour.EndPoint().x, contour.EndPoint().y);
    return points;
}

inline ::testing::AssertionResult SameVertices(const kdContour& contour, std::initializer_list<gePoint2> expected,
                                               double tol = 1e-12)
{
    const std::vector<gePoint2> actual = Vertices(contour);
    auto text = [&actual]() {
        std::ostringstream s;
        for (const gePoint2& p : actual)
            s << "(" << p.x << ", " << p.y << ") ";
        return s.str();
    };
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " vertices: " << text();
    size_t i = 0;
    for (const gePoint2& e : expected) {
        if (std::fabs(actual[i].x - e.x) > tol || std::fabs(actual[i].y - e.y) > tol)
            return ::testing::AssertionFailure() << "vertex " << i << " differs: " << text();
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// Whether every joint of the chain meets exactly.
inline bool JointsExact(const kdContour& contour)
{
    const kdSpan* previous = nullptr;
    for (const kdSpan* span : contour.GetSpanList()) {
        if (previous && previous->GetEnd() != span->GetStart())
            return false;
        previous = span;
    }
    return true;
}

inline const kdArcSpan& Arc(const kdSpan* span) { return dynamic_cast<const kdArcSpan&>(*span); }

} // namespace contourtest
