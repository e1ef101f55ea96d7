#pragma once
// Private to calc/, bench/ and forms/modelling/: the walks behind the relief machining of models.
// Triangle walks that draw a model into a height grid, for triModel::ForEachTriangle: flat (the
// grid's own triangle drawing) and wrapped round a rotary axis (each triangle unwrapped onto the
// cylinder's arc length, split while an edge sags more than the tolerance). Both count the
// triangles they are given, report the progress over their range and stop the walk on cancel.

#include <cstdint>

#include "foundation/ge/gePoint.h"

class cmMeshModel;
class utProgressBar;

struct triRasteriseContext {
    cmMeshModel* grid = nullptr;
    bool keepHighest = true;
    int64_t total = 0; // triangles of the walk
    int64_t done = 0;  // triangles drawn so far
    utProgressBar* progress = nullptr;
    int progressBase = 0;    // added to the value of this walk
    int lastProgress = -1;   // the value last shown
    int progressRange = 100; // what the whole walk adds to the base
};

struct triWrappedRasteriseContext : triRasteriseContext {
    // The modelling forms' limits: eight splits, and half a millimetre of sag (in inches below).
    static constexpr int kDefaultMaxDepth = 8;
    static constexpr double kDefaultToleranceMM = 0.5;
    static constexpr double kDefaultToleranceInch = 0.01968503937;

    int depth = 0;
    int maxDepth = kDefaultMaxDepth;
    double toleranceSquared = kDefaultToleranceMM * kDefaultToleranceMM;
    double radius = 0;   // of the cylinder the grid is wrapped on
    bool axisIsX = true; // false: the cylinder's axis is Y
    int64_t drawn = 0;   // triangles handed to the grid, the seam's second copies included
};

// Draws the triangle into the context's grid; false when the progress was cancelled.
bool RasteriseTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context);
// Unwraps the triangle (model space about the axis) onto the grid; square faces (all corners at
// one axial position) and faces with coinciding corners (within 1e-8) are skipped. A triangle
// reaching past half the grid's arc size on either side is drawn a second time shifted by the
// grid's size, so that what crosses the seam shows on both sides. False on cancel.
bool RasteriseWrappedTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context);

// The edge (0: first to second, 1: second to third, 2: third to first) whose midpoint sags
// most below the mean radius of its ends, the earlier on a tie, with that sag.
int WorstSagEdge(const gePoint3 (&corners)[3], bool axisIsX, double& sag);

// The corners unwrapped about the axis: axial coordinate kept, the radius as Z and the arc
// length radius * angle in the other coordinate; the angles of the second and third corner
// follow the first by their signed difference in (-pi, pi]. Corners within 0.00001 of the
// axis put every arc length at 0.
void UnwrapTriangle(const gePoint3 (&corners)[3], double radius, bool axisIsX, gePoint3 (&unwrapped)[3]);
