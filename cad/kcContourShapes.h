#pragma once
// Shape tests of single contours, as the drawing forms and the geometry filter ask them.

#include <memory>

#include "foundation/ge/gePoint.h"

class kdContour;

// True when the contour is a circle of four quarter arcs (kdContour::IsCircle); diameter then
// receives its diameter. False for none.
bool IsCircleContour(const kdContour* contour, double& diameter);
// True for a closed contour of exactly four Bezier spans whose end points are the ends of two
// perpendicular semi-axes about a common centre, each span leaving and reaching its ends along
// the other axis with the same handle ratio, as the four-piece approximation of an ellipse has.
// False for none.
bool IsEllipseContour(const kdContour* contour);
// A closed clockwise circle of four quarter arcs (bulge -0.41421356) of the diameter around the
// centre, at z 0 and the job's base tolerance (0.001 mm or 0.00004 inch). None for an unset
// centre or a diameter of 0 or less.
std::unique_ptr<kdContour> MakeCircleContour(const gePoint2& centre, double diameter);
