#pragma once
// The records elements are built from and tested against: the approximation node (a point on the
// band's middle with the chain's tangent and links into the two band boundaries) and one piece of
// a band boundary. Nodes are small values that elements copy; pieces are borrowed.

#include "offset/apx/ApxPredicates.h"

#include <vector>

namespace apx {

struct ApxVertex;

// One piece of a band boundary: what an element's crossing test is run against.
struct ApxBoundaryPiece {
    enum Kind { Line = 1, CircularArc = 2, Polyline = 3, SinglePoint = 4 };

    ApxVertex* vertex = nullptr; // the input vertex whose band produced the piece
    Point start;
    Point end;
    int kind = Line;
    Point centre;              // arcs only
    bool turn = false;         // arcs only: counter-clockwise
    std::vector<Point> points; // polylines only: inner points, start and end excluded
    int index = -1;            // position in its boundary, for walks by the owner

    Arc arc() const { return {centre, start, end, turn}; }
};
using BandEdge = ApxBoundaryPiece;

// An approximation node. The links name the first boundary piece on each side not yet passed at
// the node (null when there is none); the vertex is the input vertex the node belongs to.
struct ApxNode {
    Point p;
    Point t; // unit tangent of the chain through the node
    const ApxBoundaryPiece* leftLink = nullptr;
    const ApxBoundaryPiece* rightLink = nullptr;
    ApxVertex* vertex = nullptr;
    double offset = 0;    // signed distance from the vertex along its left normal
    double reference = 0; // a one-sided band's inner limit at the vertex, else 0
};
using ANode = ApxNode;

} // namespace apx
