#pragma once
// The polygon clipper: Boolean operations on polygons of straight edges, every contour of a
// polygon counted by the even-odd rule (so a contour inside another is a hole whatever its
// direction). The vertex arrays of polygons live on a gpcHeap: those a polygon gets are taken
// from the current heap when it gets its first contour, and given back to that same heap when
// it is freed, even when another heap has become current since. A polygon whose heap has been
// destroyed holds nothing any more; freeing it only forgets its arrays.
//
// The clipper copies the vertices it is given. Result polygons hold contours of at least three
// vertices, without a repeat of the first at the end, outer boundaries anticlockwise with hole
// flag 0 and holes clockwise with hole flag 1. Asked for strictly simple output, no contour touches
// itself (pieces that meet at a vertex are separate contours); that costs the clipper a fifth more
// and only callers that need it (nesting contours, telling pieces apart) ask for it.

#include <memory>
#include <span>

class gpcHeap;

struct gpcVertex {
    double x;
    double y;
};

struct gpcVertexList {
    int numVertices = 0;
    gpcVertex* vertex = nullptr;
};

struct gpcPolygon {
    int numContours = 0;
    int* hole = nullptr;              // one flag per contour
    gpcVertexList* contour = nullptr; // one vertex list per contour
    gpcHeap* heap = nullptr;          // where the arrays came from; none while there are none
};

// The clipper's own operation codes.
enum gpcOperation { gpcDifference = 0, gpcIntersection = 1, gpcExclusiveOr = 2, gpcUnion = 3 };

// Appends a copy of the vertices as a new contour with the hole flag. Throws gpcHeapError when no
// heap is current (or the polygon's heap is gone) or the heap is full.
void gpcAddContour(gpcPolygon& polygon, const gpcVertexList& vertices, int hole);
// The same for many contours at once, all with the hole flag, growing the polygon's arrays once.
void gpcAddContours(gpcPolygon& polygon, std::span<const gpcVertexList> contours, int hole);

// result = subject (operation) clip, the result's arrays on the current heap; the result is
// emptied first. False, with an empty result, for an unknown operation or a coordinate the clipper
// cannot take (not finite, or beyond 1e15 in size). Throws gpcHeapError as gpcAddContour does.
bool gpcClip(int operation, const gpcPolygon& subject, const gpcPolygon& clip, gpcPolygon& result,
             bool strictlySimple = true);

// result = the union of the pieces' regions, each piece's contours counted by the even-odd rule,
// in one pass of the clipper instead of pair by pair. firstTwoEmpty tells whether the first two
// pieces enclose nothing (then the result is empty too). False, with an empty result, as gpcClip.
bool gpcUnionOfPieces(std::span<const gpcPolygon* const> pieces, gpcPolygon& result, bool strictlySimple,
                      bool& firstTwoEmpty);

// Gives the arrays back to the heap they came from while it lives and empties the polygon.
void gpcFreePolygon(gpcPolygon& polygon);

// A polygon record of the ordinary heap whose arrays are freed with it.
struct gpcPolygonDeleter {
    void operator()(gpcPolygon* polygon) const;
};
using gpcPolygonPtr = std::unique_ptr<gpcPolygon, gpcPolygonDeleter>;
inline gpcPolygonPtr gpcNewPolygon() { return gpcPolygonPtr(new gpcPolygon); }
