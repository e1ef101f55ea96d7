#pragma once
// The inscribed circles of one region, sampled from its centre lines, with a bucket grid that
// gives each point of the plane the few circles that can cover it. Circles closer than half a
// cell are merged first, since dense centre lines give many near-duplicates. A bucket lists its
// circles in array order, so the search of a point meets them in the order they were sampled.

#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class kdContour;

struct shpCircleData {
    gePoint2 centre; // unset once merged into another circle
    double radius = 0;
    double radiusSquared = 0;
};

struct shpCircleBucket {
    geBox2 box;          // the bucket's cells grown by a margin
    gePoint2 corners[4]; // (min x, min y), (max x, min y), (max x, max y), (min x, max y)
    std::vector<const shpCircleData*> circles;
};

class shpCircleIndex {
public:
    // spacing: the largest gap between consecutive circles along a centre line; not positive
    // makes the index invalid.
    explicit shpCircleIndex(double spacing);
    shpCircleIndex(const shpCircleIndex&) = delete;
    shpCircleIndex& operator=(const shpCircleIndex&) = delete;

    bool IsInvalid() const { return m_invalid; }
    double GetSpacing() const { return m_spacing; }

    // A circle at the point, of radius |z|.
    void AddCircle(const gePoint3& point);
    // Samples a centre-line contour polygonised at its own tolerance: a circle at every polygon
    // point and, where two points lie more than the spacing apart, evenly between them with the
    // radius interpolated. A lone point gives one circle. False when the contour cannot be
    // polygonised.
    bool AddCentreLine(const kdContour& contour);

    // Merges circles within cellSize / 2, then sorts them into about targetCount buckets (one
    // bucket when fewer are asked or the circles span less than a cell either way). False, and the
    // index invalid, without circles or when the buckets cannot be had.
    bool Build(double cellSize, int targetCount);

    // The box of every set circle (centre +- radius); unset without circles.
    geBox2 GetBounds() const;
    // The bucket for a point: the one bucket, or the grid's bucket clamped into the grid.
    const shpCircleBucket& Lookup(double x, double y) const
    {
        if (m_columns == 0)
            return m_buckets[0];
        int c = static_cast<int>((x - m_originX) / m_bucketWidth);
        int r = static_cast<int>((y - m_originY) / m_bucketHeight);
        c = c < 0 ? 0 : (c >= m_columns ? m_columns - 1 : c);
        r = r < 0 ? 0 : (r >= m_rows ? m_rows - 1 : r);
        return m_buckets[c + r * m_columns];
    }

    const std::vector<shpCircleData>& GetCircles() const { return m_circles; }
    const std::vector<shpCircleBucket>& GetBuckets() const { return m_buckets; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }

private:
    void Merge(double cellSize);
    static bool Touches(const shpCircleBucket& bucket, const shpCircleData& circle);

    bool m_invalid = false;
    double m_spacing = 0;
    std::vector<shpCircleData> m_circles;
    int m_columns = 0;
    int m_rows = 0;
    double m_originX = 0, m_originY = 0;
    double m_bucketWidth = 0, m_bucketHeight = 0;
    std::vector<shpCircleBucket> m_buckets;
};
