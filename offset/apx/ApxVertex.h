#pragma once
// An input vertex of a curve being approximated. The curve keeps its vertices in a ring behind a
// sentinel whose kind byte says how walks treat it: 1 for a closed curve (walks wrap past it),
// 2 for an open one (walks end there); real vertices carry 0. The vertex owns its band parts.

#include "offset/apx/ApxTolerance.h"

#include <memory>

namespace apx {

enum CornerClass { CornerDegenerate = 0, CornerStraight = 1, CornerReversal = 2, CornerLeft = 3, CornerRight = 4 };

struct ApxVertex {
    enum Kind : unsigned char { Real = 0, ClosedSentinel = 1, OpenSentinel = 2 };

    double x = 0, y = 0;
    double tx = 0, ty = 0; // unit tangent
    int cornerClass = CornerDegenerate;
    std::unique_ptr<TPart> corner;      // a TDisc or TRing, or none
    std::unique_ptr<TTrapez> leftStrip; // strips of the segment leaving the vertex
    std::unique_ptr<TTrapez> rightStrip;
    ApxVertex* prev = nullptr;
    ApxVertex* next = nullptr;
    unsigned char kind = Real;

    Point point() const { return {x, y}; }
    Point tangent() const { return {tx, ty}; }
};

// The next and previous real vertex: past a closed curve's sentinel, none at an open curve's.
ApxVertex* nextVertex(const ApxVertex* v);
ApxVertex* prevVertex(const ApxVertex* v);

} // namespace apx
