#pragma once
// The polygon a contour caches for its geometric queries; part of the contour's implementation,
// not of its interface.
//
// Polygonising delivers each span's points, its own start first; the queries read that stream
// in two ways. The containment test, the length and the polyline skip every span's first point
// and go on from the point before; the area and the centroid take each span's first point as
// the start of its first edge. Both readings are kept in one array: the points as the first
// reading has them, plus a restart wherever a span's first point differs from the point before
// it (a contour whose spans do not quite join), so each query runs over the array with the
// arithmetic it always had, to the same bits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdContourIndex.h"

class kdContour;

namespace contour_polygon {

// Whether the edge from a to b toggles the even-odd containment of t: it straddles the
// horizontal through t and crosses it strictly to the right of t.
inline bool CrossesRay(const gePoint2& a, const gePoint2& b, const gePoint2& t)
{
    return ((t.y >= b.y && a.y > t.y) || (t.y >= a.y && t.y < b.y)) &&
           b.x + (a.x - b.x) * (t.y - b.y) / (a.y - b.y) > t.x;
}

} // namespace contour_polygon

class kdContourPolygon {
public:
    // Polygonises the contour at the tolerance. Never throws: running out of memory ends the
    // polygon where it stood, as a failure part-way.
    void Fill(const kdContour& contour, double tolerance) noexcept;
    // Still the polygon of a contour of this tolerance and span count (a read adds spans without
    // an edit), and not cut short by memory.
    bool Fits(double tolerance, std::size_t spanCount) const
    {
        return m_tolerance == tolerance && m_spanCount == spanCount && !m_outOfMemory;
    }

    // The contour did not polygonise at all (tolerance <= 0, empty, a lone point span).
    bool IsRefused() const { return m_refused; }
    // Polygonising ran to the end.
    bool IsComplete() const { return m_complete; }
    bool IsOutOfMemory() const { return m_outOfMemory; }
    const std::vector<gePoint2>& Points() const { return m_points; }

    // The trapezoid sum of the signed area over the delivered points (no closing edge).
    double AreaSum() const;
    // The centroid sums over the same edges: c = from.x to.y - from.y to.x in a, c (from.x + to.x)
    // in sx, c (from.y + to.y) in sy.
    void AddCentroidSums(double& a, double& sx, double& sy) const;
    double Length() const; // of the polyline
    // The even-odd test from the first span's start (no closing edge).
    bool Contains(const gePoint2& t) const;
    // Whether a span is an arc (by code and class), whose bounds come from its extremes rather
    // than its points.
    bool HasArcs() const { return m_hasArcs; }
    // The first span's start, then every delivered point but the spans' first ones, as the
    // bounds of a contour without arcs take them.
    void ExtendBounds(geBox2& box) const;

    // Built on the first call; none when memory runs out. Needs the contour's bounds.
    const kdContourIndex* Index(const geBox2& bounds) const;
    const kdContourIndex* BuiltIndex() const { return m_index.get(); }

    std::size_t GetMemoryUsed() const;

private:
    // The area's and centroid's edges in order, as runs: visitRun(from, first, last) stands for
    // the edges from, first[0], ..., last[-1] (first < last).
    template <class VisitRun> void ForEachAreaRun(VisitRun visitRun) const;
    // The same edges one at a time: visit(from, to).
    template <class Visit> void ForEachAreaEdge(Visit visit) const;

    // A span whose first point differs from the point before it: the edge to points[index]
    // starts at start.
    struct Restart {
        std::size_t index;
        gePoint2 start;
    };

    double m_tolerance = 0.0;
    std::size_t m_spanCount = 0;
    bool m_refused = true;
    bool m_complete = false;
    bool m_outOfMemory = false;
    bool m_hasArcs = false;
    gePoint2 m_firstStart;
    // The first point the containment test and the bounds take: 1, past the first span's own
    // start, unless a span delivered no start.
    std::size_t m_lead = 1;
    std::vector<gePoint2> m_points;
    std::vector<Restart> m_restarts;
    mutable std::unique_ptr<kdContourIndex> m_index;
};

// The polyline a contour was last drawn with (kdContour::GetPolylineKept) and what decides
// whether it serves another tolerance: the chord count of each arc, with the sweep and radius it
// comes from, tells whether the tolerance makes the same points; a coarser tolerance, up to
// kCoarserBound times the kept one, is served by the finer points as they stand.
struct kdKeptPolyline {
    // About six wheel steps of zooming out; the arcs keep at most twice the chords the coarser
    // tolerance would give them (the count goes with the root of the tolerance).
    static constexpr double kCoarserBound = 4.0;

    struct Arc {
        double sweep;
        double radius;
        int intervals;
    };
    double tolerance = 0.0;
    std::size_t spanCount = 0;
    bool sameToleranceOnly = false; // a span that polygonises by its own rule (a Bezier)
    std::vector<Arc> arcs;          // in span order
    std::vector<gePoint2> points;

    // Whether the kept points serve the tolerance: they are its walk, or a walk at a finer
    // tolerance within the bound. Where the chord counts tell that they are its walk, they are
    // kept as the tolerance's own, so that the bound follows the view.
    bool Serves(double tolerance, std::size_t spans);
};
