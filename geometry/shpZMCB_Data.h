#pragma once
// One vector as the weave of crossing extrusions sees it: its polygon at a tolerance and the
// crossings found on that polygon. The vector geometry also uses it alone to find where a contour
// crosses itself. The contour is not owned and must outlive the data; the polygon is taken once,
// at construction, so data made before an edit of the contour describes the old shape.

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"

class kdContour;
class shpZMCB_Data;
class utProgressBar;

// The weave's heights and blend; the defaults are what a caller passing none gets.
struct shpWeaveSettings {
    double underFactor = 0.7;
    double overFactor = 1.3;
    double blend = 0.3;
    bool unitEnds = true;
};

// One crossing as seen from one vector. Records of one crossing come in pairs that point at each
// other (two segments of the same vector, or two vectors).
struct shpZMCB_Intersection {
    enum Kind { KindSelf = 0, KindOther = 1, KindDiscarded = 2 };

    gePoint2 point;
    int kind = KindSelf;
    int segment = 0;       // segment i runs from polygon point i to i + 1
    double t = 0.0;        // parameter on that segment, 0 to 1
    int mark = 0;          // 0 unmarked, 1 under, 2 over
    double distance = 0.0; // along the polygon from its start, once sorted
    shpZMCB_Data* owner = nullptr;
    shpZMCB_Intersection* partner = nullptr;
};

class shpZMCB_Data {
public:
    // Polygonises the contour at the tolerance; no crossings yet. A missing contour, or one that
    // does not polygonise, leaves the data empty.
    shpZMCB_Data(const kdContour* contour, double tolerance, const shpWeaveSettings* settings = nullptr);
    ~shpZMCB_Data();
    shpZMCB_Data(const shpZMCB_Data&) = delete;
    shpZMCB_Data& operator=(const shpZMCB_Data&) = delete;

    // Frees the polygon and every crossing record.
    void Clear();
    bool IsEmpty() const { return m_points.empty(); }

    // Adds the crossings of the polygon with itself: every segment against every later one that is
    // not its neighbour, segments shorter than 1e-8 left out, two partnered records per crossing
    // (the earlier segment's first). On a closed vector the first segment meeting the last one at
    // the start is the closing point, not a crossing. The progress is stepped about a hundred
    // times over the search. False only when the polygon has no points.
    bool FindSelfIntersections(utProgressBar* progress);
    // Orders the records along the polygon (by segment, then parameter) and gives each its
    // distance from the start; true.
    bool SortIntersections();

    const kdContour* GetContour() const { return m_contour; }
    const std::vector<gePoint2>& GetPoints() const { return m_points; }
    bool IsClosed() const { return m_closed; }
    double GetTolerance() const { return m_tolerance; }
    const shpWeaveSettings& GetSettings() const { return m_settings; }
    int GetIntersectionCount() const { return static_cast<int>(m_intersections.size()); }
    // In the order found, or along the polygon once sorted.
    const shpZMCB_Intersection& GetIntersection(int index) const { return *m_intersections[index]; }

private:
    shpZMCB_Intersection& AddRecord(const gePoint2& point, int segment, double t);

    const kdContour* m_contour;
    std::vector<gePoint2> m_points;
    bool m_closed = false;
    double m_tolerance;
    shpWeaveSettings m_settings;
    // Owned one by one, so partners stay put while the list is sorted.
    std::vector<std::unique_ptr<shpZMCB_Intersection>> m_intersections;
};
