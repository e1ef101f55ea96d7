#pragma once
// The placement maths of an imported 3D model: which face is up, the turn about Z, the map of one
// box onto another, the typed sizes and their proportions, the 25.4 button, the depth below the
// material surface and the perspective distortion. Plain functions of bounds and matrices, so that
// the placement form only strings them together; none of them divides by a zero extent.

#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class triModel;

namespace ModelPlacement {

// The rotation of an orientation (0 to 5): none; 180 about X; 270 about X; 90 about X; 90 about
// Y; -90 about Y. Any other number gives the identity.
geMatrix4 OrientationMatrix(int orientation);
// The rotation by degrees about Z.
geMatrix4 TurnMatrix(double degrees);

// The affine map, axis by axis, that takes from's minimum corner to to's and its maximum to
// to's. An axis along which from has no extent (or an extent that is not a finite number) is
// moved from min to to min without scaling. The identity for an unset box.
geMatrix4 BoxToBoxMatrix(const geBox3& from, const geBox3& to);

// The scaling that makes the bounds width x height x depth; an extent of zero or less (or not
// finite) counts as 1, and so does a size that is not finite.
geMatrix4 SizeScaling(const geBox3& bounds, double width, double height, double depth);

// Which size edit was typed.
enum SizeAxis { Width = 0, Height = 1, Depth = 2 };
// With the proportions kept, the other two sizes from the typed one and the model's bounds:
// sizes[axis] is the typed value, the others follow it by the bounds' ratios. A ratio against a
// zero (or non-finite) extent is skipped and that size left as it was. False when nothing could
// be followed (a typed value of zero or less, or the typed axis flat).
bool ProportionalSizes(const geBox3& bounds, SizeAxis axis, double sizes[3]);

// The 25.4 button: the factor for the button's state (0 unused, 1 last divided, 2 last
// multiplied) in a form in millimetres or inches, and the state that follows.
double UnitButtonFactor(int state, bool metric, int& nextState);

// The Z shift that puts the fraction f (clamped to 0..1) of the bounds' depth on zero (0 the
// bottom, 1 the top); false when it is under 0.005 of the depth (or the bounds are unset).
bool DepthShift(const geBox3& bounds, double f, double& shift);
// The depth slider's position (0 to 100) for the model's bounds.
int DepthSliderPosition(const geBox3& bounds);
// The height of the model's top above zero, at least 0.
double TopHeight(const geBox3& bounds);

// The perspective slider position (0 to 100) as an amount 0 to 1.
double PerspectiveAmount(int position);
// The eye's distance above the model's top for an amount: 100 times the largest extent at 0, the
// largest extent at 1; never closer than 1.01 times the depth, so that no vertex reaches the eye's
// plane. 0 for unset bounds.
double FocalDistance(const geBox3& bounds, double amount);
// Distorts the vertices as seen from an eye focal above the top of bounds (bounds being the
// model's own), then fits the distorted model into bounds again. False (nothing changed) for a
// focal distance not above the depth or unset bounds.
bool DistortPerspective(triModel& model, const geBox3& bounds, double focal);

// Every vertex of the model in mesh order, and those vertices written back (false when the model's
// vertex count differs from the snapshot's).
std::vector<k3dVertex> SnapshotVertices(const triModel& model);
bool RestoreVertices(triModel& model, const std::vector<k3dVertex>& vertices);

// True when every vertex of the model is a finite number.
bool VerticesFinite(const triModel& model);

} // namespace ModelPlacement
