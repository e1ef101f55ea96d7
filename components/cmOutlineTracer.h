#pragma once
// The bitmap tracing that the grid outlines stand on: tracing the boundaries of the regions of one
// palette index of an indexed image, and fitting each boundary into a contour. The importers'
// tracer installs itself here (InstallOutlineTracer, from RegisterImportServices); a program that
// installs none gets a plain tracer: it follows the pixel edges (pixel (x, y) covers
// [x, x + 1] x [y, y + 1] in image coordinates) and fits each boundary as a closed polygon of
// lines, dropping the points between collinear edges.

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"

class imgIndexedImage;
class kdContour;
class utProgressBar;

// One closed boundary of a pixel region in image coordinates, the region on its left (outer
// boundaries run anticlockwise, holes clockwise); the last point joins the first.
using cmTracedBoundary = std::vector<gePoint2>;

class cmOutlineTracer {
public:
    virtual ~cmOutlineTracer() = default;
    // The corner limit of the curve fitting, clamped to 0.1 .. 5.
    virtual void SetTraceCornerLimit(double limit) = 0;
    // The boundaries of every 4-connected region of pixels holding index, each enclosing at least
    // minimumArea square pixels. The image is left as it was. False when none was found, the
    // index lies outside 0 .. 255, or the progress cancelled.
    virtual bool TraceColour(const imgIndexedImage& image, int index, double minimumArea, utProgressBar* progress,
                             std::vector<cmTracedBoundary>& boundaries) = 0;
    // A closed contour through the boundary, in image coordinates; none when it gives none.
    virtual std::unique_ptr<kdContour> FitBoundary(const cmTracedBoundary& boundary) = 0;
};

// The installed tracer (the plain one until another is installed).
cmOutlineTracer& GetOutlineTracer();
// Installs a tracer (none: the plain one again) and returns the one it replaces, for a test or an
// importer to put back.
cmOutlineTracer* InstallOutlineTracer(cmOutlineTracer* tracer);
// True while a tracer other than the plain one is installed.
bool HasInstalledOutlineTracer();
