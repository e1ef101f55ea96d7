#pragma once
// The strokes of a texture toolpath: each dips into the material and comes out again along a
// smooth profile, deepest at its middle. Depths are positive values below the surface; the
// caller draws the random depth sample, so that the draws keep their order.

#include <memory>

#include "foundation/ge/gePoint.h"

class kdContour;

// A stroke of the random pattern from a to b: none when a and b lie within 10 x the units
// tolerance. Its depth is the sample scaled by the stroke's share of the nominal length, at most
// the nominal depth, so a short stroke is never deeper than a long one.
std::unique_ptr<kdContour> MakePatternStroke(const gePoint2& a, const gePoint2& b, double depthSample,
                                             double nominalLength, double nominalDepth, double unitsTolerance);

// A stroke along a selected vector at the sample's depth: a closed vector (and a point, or a
// vector shorter than 50 x the units tolerance) as a copy of itself at -depth; an open one dips
// to -depth at its middle and comes up at its ends. None for an empty vector.
std::unique_ptr<kdContour> MakeVectorStroke(const kdContour& vector, double depthSample, double unitsTolerance);
