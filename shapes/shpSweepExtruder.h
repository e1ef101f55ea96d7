#pragma once
// Sweeps the shape of a swept-shape interpolator along one rail into a component height grid.
// The rail is cut into straight segments; each fills the cells within 0.51 section widths of it
// with the interpolator's height at the cell's rail parameter and signed distance from the rail.
// Where the rail turns, the inner side of the turn is mitred and the outer side swept round the
// joint as a circular fan (or mitred too with square corners), so neighbouring segments meet
// without gaps. Heights merge by keeping the higher (a cell without height counts as lowest), so
// several rails, or a rail crossing itself, combine as a union.
//
// A segment's rows run in parallel (components/cmGridLoops.h); each cell is written by one row,
// so the heights are those of one thread. The interpolator is not owned.

#include "foundation/ge/gePoint.h"

class cmMeshModel;
class kdContour;
class kdSpan;
class shpSweptShapeInterpolator;
class utCurveInterpolator;
class utProgressBar;

// One straight piece of the rail with its joints.
class shpSweepSegment {
public:
    void Init(const gePoint2& start, const gePoint2& end, double t0, double t1, const gePoint2& tangent,
              const gePoint2& normal, const gePoint2& startMitre, const gePoint2& endMitre, bool squareCorners,
              bool addModulation, float maxHeight, const shpSweptShapeInterpolator* interpolator);

    // Merges the segment into the grid, round or square as set.
    void Render(cmMeshModel& grid, const utCurveInterpolator* zModulation) const;
    void RenderRound(cmMeshModel& grid, const utCurveInterpolator* zModulation) const;
    void RenderSquare(cmMeshModel& grid, const utCurveInterpolator* zModulation) const;

    // The height the segment gives the point h (a grid cell's position), with meanCell the grid's
    // mean cell size; false when the point lies outside the segment's part of the sweep or the
    // shape has no height there.
    bool CellHeight(const gePoint2& h, double meanCell, const utCurveInterpolator* zModulation, float& height) const;
    // The cells the segment may touch, as real-world corners.
    void GetBounds(gePoint2& minimum, gePoint2& maximum) const;

    // 3a + b: a for the start joint, b for the end joint, each 0 (straight on), 1 (left turn) or
    // 2 (right turn).
    int GetCornerKind() const { return m_cornerKind; }

private:
    // Narrows [first, last] to the columns of the row at y that can lie between the two mitre
    // lines (with their bands), one column to spare either side; empty when none can.
    void NarrowToMitres(double y, double originX, double cellX, double band, int& first, int& last) const;
    double RailParameter(const gePoint2& h, double r, int side, double tau, double meanCell) const;

    gePoint2 m_p0, m_p1;
    double m_t0 = 0.0, m_t1 = 0.0;
    gePoint2 m_tangent, m_normal;
    gePoint2 m_mitre0, m_mitre1;
    bool m_squareCorners = false;
    bool m_addModulation = false;
    float m_maxHeight = 0.0f;
    double m_reach = 0.0; // 0.51 x the interpolator's width
    int m_cornerKind = 0;
    const shpSweptShapeInterpolator* m_interpolator = nullptr;
};

class shpSweepExtruder {
public:
    // Tolerance: the rail's polygonising tolerance; cell size: the grid's mean cell size.
    shpSweepExtruder(shpSweptShapeInterpolator* interpolator, bool squareCorners, bool addModulation, double tolerance,
                     double cellSize);

    // Sweeps along the rail, the z-modulation contour (none for no modulation) scaling the
    // height (or, with add modulation, lifting it by the value x the maximum height) along the
    // rail. False for an invalid interpolator, a missing, empty or point rail, no grid, a rail
    // that cannot be polygonised, or a cancel through the progress (stepped once a segment); the
    // grid keeps what the segments before wrote. A z-modulation that cannot be sampled only
    // switches modulation off.
    bool Extrude(const kdContour* rail, const kdContour* zModulation, cmMeshModel* grid, utProgressBar* progress);
    // One span, between its neighbours on the rail (none at the ends of an open rail); distance
    // is the rail length before the span and moves on past it. A span shorter than 1e-6 is
    // skipped and leaves distance alone.
    bool ExtrudeSegment(const kdSpan* span, const kdSpan* previous, const kdSpan* next, double& distance,
                        double railLength, const utCurveInterpolator* zModulation, cmMeshModel* grid) const;
    // The segment record of a span as ExtrudeSegment makes it; false for a span it skips.
    bool MakeSegment(const kdSpan* span, const kdSpan* previous, const kdSpan* next, double& distance,
                     double railLength, shpSweepSegment& segment) const;

private:
    shpSweptShapeInterpolator* m_interpolator;
    bool m_squareCorners;
    bool m_addModulation;
    double m_tolerance;
    double m_cellSize;
};
