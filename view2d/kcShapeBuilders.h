#pragma once
// The closed shapes the drawing tools and their forms make, and the tests that recognise them
// again for editing. Plain geometry: the builders answer a new object not yet on any layer (none
// for input they refuse, never a shape of NaN), the recognisers read any object and fill their
// out values only when they answer true. Lengths are in job units; the contours take the job's
// base tolerance (0.001 mm or 0.00004 inch).

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"

class kcCadContour;
class kcCadObject;
class kdContour;

// The bulge of a quarter circle, tan(22.5 degrees).
inline constexpr double kQuarterArcBulge = 0.41421356237309515;
// Bezier handle length of a quarter ellipse as a fraction of the other semi-axis's length
// ((4/3)(sqrt(2) - 1) / 2: the handles of the four-span ellipse the ellipse tool draws).
inline constexpr double kEllipseHandleRatio = 0.2761423749154;

struct kcPolygonShape {
    gePoint2 centre;
    double radius = 0.0;
    int sides = 0;
};

struct kcStarShape {
    gePoint2 centre;
    double outerRadius = 0.0;
    double innerRadius = 0.0;
    int points = 0;
};

// The corner directions of a regular polygon of that many sides (from 180 / sides - 90 degrees,
// anticlockwise) and of a star of that many points (2 x points: the inner corner before the top
// first, then outer and inner by turns), as unit vectors; the builders scale them. Empty below 3.
std::vector<gePoint2> GetPolygonDirections(int sides);
std::vector<gePoint2> GetStarDirections(int points);

// A circle of four quarter arcs (bulge +0.41421356), anticlockwise from the top. None for a
// diameter not above 0 or one CreateCircleContour refuses, or an unset centre.
std::unique_ptr<kcCadContour> CreateCircle(double diameter, const gePoint2& centre);
// A closed regular polygon of straight sides, its first corner at 180 / sides - 90 degrees about
// the centre. None for a radius not above 0, an unset centre or fewer than 3 sides.
std::unique_ptr<kcCadContour> CreatePolygon(const gePoint2& centre, double radius, int sides);
// A closed star of 2 x points straight spans, the first outer corner straight above the centre
// and the inner corners halfway between. None for radii not above 0, an outer radius not above
// the inner, an unset centre or fewer than 3 points.
std::unique_ptr<kcCadContour> CreateStar(const gePoint2& centre, double outerRadius, double innerRadius, int points);
// A rectangle (a kcCadPolyline) of the size from its lower-left corner: corner radius 0 square,
// positive rounded (arcs of bulge +0.41421356), negative inverted (bulge -0.41421356). A radius
// above half the width or height is ignored; straight pieces shorter than the tolerance are left
// out (a radius of exactly half a side). None for a size not above 0 or an unset corner.
std::unique_ptr<kcCadContour> CreateRectangle(double width, double height, const gePoint2& corner,
                                              double signedCornerRadius);
// A closed ellipse of four cubic Bezier spans from the width, height and lower-left corner,
// starting at the top and running anticlockwise. None for a size not above 0 or an unset corner.
std::unique_ptr<kcCadContour> CreateEllipse(double width, double height, const gePoint2& corner);

// The diameter of a contour of four quarter arcs (kdContour::IsCircle); false for none.
bool GetCircleDiameter(const kdContour* contour, double& diameter);
// A circle the circle form can edit: four quarter arcs, or a four-span ellipse whose width and
// height differ by less than the tolerance (the diameter is then the width). Diameter is set to
// 0 first.
bool IsEditableCircle(kcCadObject* object, double& diameter);
// A closed contour of more than 2 straight spans of one length whose ends all lie at one distance
// (within 0.0001) from its area centroid.
bool IsPolygon(kcCadObject* object, kcPolygonShape* shape = nullptr);
// A closed contour of an even number (6 or more) of straight spans of one length whose ends
// alternate between two distances (at least 0.0001 apart) from its area centroid.
bool IsStar(kcCadObject* object, kcStarShape* shape = nullptr);
// A closed four-span rectangle, or one with four rounded or inverted corners (and the straight
// sides between them that are not too short to keep), with its signed corner radius (0 square).
// Four rounded corners with no sides between are a circle, no rectangle. Radius is set to 0 first.
bool IsRectangle(const kdContour* contour, double& signedCornerRadius);
// A closed contour of four cubic Bezier spans as CreateEllipse builds them.
bool IsEllipse(const kdContour* contour);
