#pragma once
// True-shape nesting on no-fit polygons, in Clipper's integer coordinates.
//
// Every part is grown by half the distance (so that two grown parts that only touch keep the
// distance between the parts themselves) and split into convex pieces; the no-fit polygon of two
// parts is the union of the Minkowski sums of their pieces, one of them reflected. Where a part has
// holes and parts may go inside them, the positions inside its holes (their inner-fit polygons,
// the holes shrunk by half the distance) are taken out of its no-fit polygon. A part goes to the
// position, over its allowed rotations and mirror images, nearest the sheet's start corner along
// the fill direction: the lowest vertex of the region its reference point may take (the sheet's
// inner-fit polygon less the no-fit polygons of the parts already there). Sheets are filled first
// fit, the largest parts first; then a few passes over other orders keep the best layout found.

#include <functional>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace nfp {

using Path = ClipperLib::Path;
using Paths = ClipperLib::Paths;
using Int = ClipperLib::cInt;

struct PartInput {
    Paths contours; // the outline: the contour of largest area is the outer one, the others its holes
    int quantity = 1;
    double rotationStep = 360; // degrees; its multiples below 360 are tried
    bool mirror = false;       // mirror images (x becomes -x before the rotation) are tried too
};

struct SheetInput {
    Paths region;      // the sheet's area by the even-odd rule
    Int borderGap = 0; // kept free along the sheet's edge
    int corner = 1;    // 1 lower left, 2 lower right, 3 upper right, 4 upper left
    bool alongY = false;
};

struct Settings {
    Int distance = 0;  // between parts; half of it from the sheet's edge
    Int tolerance = 0; // outlines may be simplified by this much, outwards only
    bool partInPart = true;
    int improvingPasses = 20;   // orders tried after the first
    double searchSeconds = 3.0; // no further pass starts after this time
};

struct Placement {
    int part = 0;  // index in the inputs
    int sheet = 0; // from 0
    double angle = 0;
    bool mirrored = false;
    Int x = 0, y = 0; // where the part's own origin goes (after mirror and rotation)
};

enum class Fault { None, NoArea, CrossesItself, FitsNoSheet };

struct Result {
    std::vector<Placement> placements;
    std::vector<Fault> faults; // per part input
    int sheets = 0;
    bool cancelled = false;
};

// progress(fraction of the search done, 0 to 1) answers false to cancel.
Result Nest(const std::vector<PartInput>& parts, const SheetInput& sheet, const Settings& settings,
            const std::function<bool(double)>& progress);

// The convex hull of the points, anticlockwise, the first point not repeated.
Path ConvexHull(Path points);

// The convex pieces the nester splits a simple polygon into (anticlockwise); the polygon's hull
// when it cannot be split.
Paths ConvexPieces(Path polygon);

// Whether two edges of a closed polygon cross or touch other than where neighbours meet.
bool CrossesItself(const Path& polygon);

} // namespace nfp
