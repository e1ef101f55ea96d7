#pragma once
// One vector as the weave of crossing extrusions sees it: its polygon at a tolerance, the
// crossings found on that polygon, their over and under marks, and the z-modification curve
// made from them. The vector geometry also uses it alone to find where a contour crosses itself
// or another. The contour is not owned and must outlive the data; the polygon is taken once, at
// construction, and the curve once, on first request, so data made before an edit of the
// contour describes the old shape.
//
// The curve is a profile in the plane: x runs from 0 to the polygon's length, y is the factor
// by which a sweep along the vector scales its section there (the over factor where the vector
// passes over another, the under factor where it passes under, eased between crossings by
// Beziers with horizontal tangents). It begins with a vertical line up from (0, 0) and ends with
// one down to (length, 0), so that it closes as a profile; its top is a function of x.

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

    // Frees the polygon, every crossing record and the curve.
    void Clear();
    bool IsEmpty() const { return m_points.empty(); }

    // Adds the crossings of the polygon with itself: every segment against every later one that is
    // not its neighbour, segments shorter than 1e-8 left out, two partnered records per crossing
    // (the earlier segment's first). On a closed vector the first segment meeting the last one at
    // the start is the closing point, not a crossing. Runs of segments whose boxes cannot meet
    // are passed over whole, which finds the same records in the same order as testing every
    // pair. The progress is stepped about a hundred times over the search. False only when the
    // polygon has no points.
    bool FindSelfIntersections(utProgressBar* progress);
    // Orders the records along the polygon (by segment, then parameter), gives each its
    // distance from the start, and discards (kind 2, left in place) the records that repeat a
    // crossing: one met on both segments at a polygon vertex, or the start of a closed polygon
    // met again at its end. The partner of a discarded record is discarded with it. True.
    bool SortIntersections();
    // Marks the sorted records over and under in turn along the polygon, from start (or the first
    // record) forwards with over first when over is set, then backwards from the record before
    // it, alternating the other way. At a crossing with a vector not yet marked, that vector is
    // marked from the partner record with the opposite mark, so the two sides of every crossing
    // between vectors differ. Nothing for data already marked. True.
    bool AssignMarks(const shpZMCB_Intersection* start, bool over);
    bool IsVisited() const { return m_visited; }

    // The z-modification curve from the sorted, marked records, built on the first call and kept;
    // none for data without a polygon.
    const kdContour* GetZCurve();

    const kdContour* GetContour() const { return m_contour; }
    const std::vector<gePoint2>& GetPoints() const { return m_points; }
    bool IsClosed() const { return m_closed; }
    double GetTolerance() const { return m_tolerance; }
    const shpWeaveSettings& GetSettings() const { return m_settings; }
    int GetIntersectionCount() const { return static_cast<int>(m_intersections.size()); }
    // In the order found, or along the polygon once sorted.
    const shpZMCB_Intersection& GetIntersection(int index) const { return *m_intersections[index]; }

private:
    friend bool shpZMCB_FindIntersections(shpZMCB_Data* a, shpZMCB_Data* b, utProgressBar* progress);
    shpZMCB_Intersection& AddRecord(const gePoint2& point, int segment, double t, int kind);
    void DiscardWithPartner(int index);
    void MergeCoincident(int i, bool& discarded);
    bool IsCoincident(int i, int j) const;
    std::unique_ptr<kdContour> BuildZCurve() const;

    const kdContour* m_contour;
    std::vector<gePoint2> m_points;
    bool m_closed = false;
    double m_tolerance;
    shpWeaveSettings m_settings;
    // Owned one by one, so partners stay put while the list is sorted.
    std::vector<std::unique_ptr<shpZMCB_Intersection>> m_intersections;
    bool m_visited = false;
    std::unique_ptr<kdContour> m_curve;
};

// Adds the crossings of two vectors' polygons, every segment of a against every segment of b:
// one record of kind 1 on each, partners of each other, appended in a's segment order (then b's);
// runs of segments that cannot meet are passed over as in FindSelfIntersections. The
// progress is stepped about a hundred times over the search. False, nothing added, when either
// data is missing or has no points, or both come from the same contour.
bool shpZMCB_FindIntersections(shpZMCB_Data* a, shpZMCB_Data* b, utProgressBar* progress);
