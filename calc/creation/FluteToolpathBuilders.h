#pragma once
// The geometry of a flute: the ramp profile (X 0..100 over the ramp, Y the depth), the ramp laid
// along a vector, and deep flutes joined into one back-and-forth path of several passes.
// Tolerances are those of FluteTolerance (0.001 mm or 0.00004 inch).

#include <memory>

class kdContour;
class mcFlutingParameterData;

// From (0, 0) to (100, -CutDepth): a line for RampType 0, else a smooth Bezier with control
// points (12.5, -0.25 CutDepth) and (50, -CutDepth); as a polyline at the tolerance.
std::unique_ptr<kdContour> MakeFluteRampProfile(const mcFlutingParameterData& record, double tolerance);

// A 3D contour along the polyline vector of length L: down the profile over the first ramp
// length, then at -CutDepth to the end; reduced at 50 x tolerance. None for an empty vector.
std::unique_ptr<kdContour> RampFluteAlongVector(const kdContour& profile, const kdContour& vector, double ramp,
                                                double length, const mcFlutingParameterData& record, double tolerance);

// As RampFluteAlongVector with a ramp of at most L / 2 at each end: down at the start, up
// again towards the end, at -CutDepth between.
std::unique_ptr<kdContour> RampFluteBothEnds(const kdContour& profile, const kdContour& vector, double ramp,
                                             double length, const mcFlutingParameterData& record, double tolerance);

// One flute for a vector: none for an empty one; a point, or a vector shorter than 50 x
// tolerance, gives the single point at -CutDepth (no passes, no preview copy); otherwise the
// vector's polyline ramped by FluteType, a copy of that single pass into previewCopy when
// given, and the passes joined.
std::unique_ptr<kdContour> MakeFluteContour(const kdContour& vector, const mcFlutingParameterData& record, int passes,
                                            const kdContour& profile, double tolerance,
                                            std::unique_ptr<kdContour>* previewCopy);

// The contour cut in n passes, each at j / n of its depth, shallowest first, the deepest
// running forward and every second one before it backward, joined by connecting lines of span
// type 16 where one pass does not end at the next one's start. n < 2 gives the contour.
std::unique_ptr<kdContour> JoinFlutePasses(std::unique_ptr<kdContour> contour, int passes);
