/*
 * Turns a model's bounding box and the form's settings into matrices, shifts, sizes and slider
 * positions. Nothing is kept between calls, so the bounds passed in must be those of the model as
 * it stands at that moment. Most results are left to the caller to apply; DistortPerspective and
 * RestoreVertices write into the model themselves and drop its cached bounds afterwards. For the
 * perspective, PerspectiveAmount feeds FocalDistance, whose result feeds DistortPerspective, which
 * ends by fitting the model back with BoxToBoxMatrix.
 */
#include "forms/modelling/ModelPlacement.h"

#include <algorithm>
#include <cmath>

#include "calc/models/triModel.h"
#include "foundation/ge/geUnits.h"

namespace ModelPlacement {

namespace {

geMatrix4 RotationAbout(gePoint3 axis, double degrees) { return geMatrix4::rotation(axis, degrees); }

// An extent that a scale or ratio may divide by.
bool Usable(double extent) { return std::isfinite(extent) && extent > 0.0; }

} // namespace

geMatrix4 OrientationMatrix(int orientation)
{
    switch (orientation) {
    case 1: return RotationAbout({1, 0, 0}, 180);
    // Turns about one axis add up, 90 + 180 = 270, so the order of the two factors makes no
    // difference here.
    case 2:
        // 90 about X followed by 180 about X.
        return RotationAbout({1, 0, 0}, 180) * RotationAbout({1, 0, 0}, 90);
    case 3: return RotationAbout({1, 0, 0}, 90);
    case 4: return RotationAbout({0, 1, 0}, 90);
    case 5: return RotationAbout({0, 1, 0}, -90);
    default: return geMatrix4::identity();
    }
}

// Heights stay as they are, but the X and Y extents change with the angle, so bounds taken before
// the turn do not fit the model after it.
geMatrix4 TurnMatrix(double degrees) { return RotationAbout({0, 0, 1}, degrees); }

geMatrix4 BoxToBoxMatrix(const geBox3& from, const geBox3& to)
{
    geMatrix4 m = geMatrix4::identity();
    if (from.isUnset() || to.isUnset())
        return m;
    const double fromMin[3] = {from.min.x, from.min.y, from.min.z};
    const double fromMax[3] = {from.max.x, from.max.y, from.max.z};
    const double toMin[3] = {to.min.x, to.min.y, to.min.z};
    const double toMax[3] = {to.max.x, to.max.y, to.max.z};
    double scale[3];
    double offset[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double extent = fromMax[axis] - fromMin[axis];
        if (Usable(extent)) {
            // The offset is to.min - scale * from.min brought over the one divisor. From 1..3 to
            // 10..20 the scale is 10 / 2 = 5 and the offset (3 * 10 - 1 * 20) / 2 = 5, so 1 lands
            // on 10 and 3 on 20.
            scale[axis] = (toMax[axis] - toMin[axis]) / extent;
            offset[axis] = (fromMax[axis] * toMin[axis] - fromMin[axis] * toMax[axis]) / extent;
        } else {
            scale[axis] = 1.0;
            offset[axis] = toMin[axis] - fromMin[axis];
        }
    }
    // The scale sits on the diagonal and the translation in w of each row; the other entries keep
    // their identity values.
    m[0].x = scale[0];
    m[0].w = offset[0];
    m[1].y = scale[1];
    m[1].w = offset[1];
    m[2].z = scale[2];
    m[2].w = offset[2];
    return m;
}

geMatrix4 SizeScaling(const geBox3& bounds, double width, double height, double depth)
{
    // The scaling is about the origin, not the box's corner, so a box away from zero also moves:
    // 10..20 made 30 wide becomes 30..60.
    const double sizes[3] = {width, height, depth};
    const double extents[3] = {bounds.sizeX(), bounds.sizeY(), bounds.sizeZ()};
    double factor[3];
    for (int axis = 0; axis < 3; ++axis)
        factor[axis] = Usable(extents[axis]) && Usable(sizes[axis]) ? sizes[axis] / extents[axis] : 1.0;
    return geMatrix4::scaling({factor[0], factor[1], factor[2]});
}

bool ProportionalSizes(const geBox3& bounds, SizeAxis axis, double sizes[3])
{
    const double extents[3] = {bounds.sizeX(), bounds.sizeY(), bounds.sizeZ()};
    const double typed = sizes[axis];
    if (!Usable(typed) || !Usable(extents[axis]))
        return false;
    bool followed = false;
    for (int other = 0; other < 3; ++other) {
        if (other == axis || !Usable(extents[other]))
            continue;
        // The ratios come from the bounds and not from the earlier sizes, so repeated typing adds
        // up no rounding. With bounds of 100 x 50 x 20 and a typed width of 200, the height
        // becomes 100 and the depth 40.
        sizes[other] = extents[other] * typed / extents[axis];
        followed = true;
    }
    return followed;
}

double UnitButtonFactor(int state, bool metric, int& nextState)
{
    // The first press multiplies in a metric form and divides in an inch form; after that the
    // presses alternate, so that a second one takes back the first.
    const bool multiply = (state == 0 && metric) || state == 1;
    nextState = multiply ? 2 : 1;
    return multiply ? kMillimetresPerInch : kInchesPerMillimetreExact;
}

bool DepthShift(const geBox3& bounds, double f, double& shift)
{
    if (bounds.isUnset() || !std::isfinite(f))
        return false;
    f = std::clamp(f, 0.0, 1.0);
    const double depth = bounds.sizeZ();
    // This is the present height of the chosen plane, which reaches zero when the model is lowered
    // by it. For Z from -2 to 8 and f = 0.25 it is -2 + 2.5 = 0.5.
    const double s = bounds.min.z + f * depth;
    if (!std::isfinite(s) || std::fabs(s) < 0.005 * depth)
        return false;
    shift = s;
    return true;
}

int DepthSliderPosition(const geBox3& bounds)
{
    double d = bounds.sizeZ();
    if (!Usable(d))
        d = 0.00001;
    // The share of the depth below zero: Z from -2 to 8 gives 0.2 and position 80. A model wholly
    // at or below zero counts as 1, which gives position 0.
    const double e = bounds.isUnset() || bounds.max.z <= 0.0 ? 1.0 : std::fabs(bounds.min.z) / d;
    const double position = 100.0 - std::trunc(100.0 * e + 0.499);
    // Tested before the cast, because clamp lets a NaN through and converting that to int is
    // undefined.
    if (!std::isfinite(position))
        return 0;
    return int(std::clamp(position, 0.0, 100.0));
}

double TopHeight(const geBox3& bounds) { return bounds.isUnset() ? 0.0 : std::max(bounds.max.z, 0.0); }

double PerspectiveAmount(int position)
{
    if (position < 1)
        return 0.0;
    if (position >= 100)
        return 1.0;
    // The factor makes the curve end at exactly 1 for position 100. It rises steeply at first:
    // position 50 already gives 0.85.
    return 1.0321428571428573 * (1.0 - std::pow(0.17647058823529416, position / 50.0));
}

double FocalDistance(const geBox3& bounds, double amount)
{
    if (bounds.isUnset())
        return 0.0;
    amount = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    const double depth = bounds.sizeZ();
    double largest = std::max(bounds.sizeX(), bounds.sizeY());
    if (depth >= largest)
        largest = depth;
    // A straight blend between the two distances: with a largest extent of 100, an amount of 0.5
    // gives 5000 + 50 = 5050. The lower limit matters when the depth is itself the largest extent,
    // where an amount of 1 would put the eye level with the bottom.
    const double focal = (1.0 - amount) * 100.0 * largest + amount * largest;
    return std::max(focal, 1.01 * depth);
}

bool DistortPerspective(triModel& model, const geBox3& bounds, double focal)
{
    // Written as a negated comparison so that a NaN depth is refused too.
    if (bounds.isUnset() || !Usable(focal) || !(focal > bounds.sizeZ()))
        return false;
    const double halfX = bounds.sizeX() / 2;
    const double halfY = bounds.sizeY() / 2;
    geBox3 distorted;
    for (size_t i = 0; i < model.GetMeshCount(); ++i) {
        triVertexArray& vertices = model.GetMesh(i)->GetVertices();
        for (uint32_t v = 0; v < vertices.GetCount(); ++v) {
            triVertex& p = vertices[v];
            // The height of the vertex above a plane focal below the top, which is also its scale
            // times focal: the top keeps its size, and with focal 100 a vertex 50 lower has its
            // distance from the centre halved. It stays positive because focal exceeds the depth.
            const double g = focal - (bounds.max.z - p.z);
            p.x = float(g * (p.x - bounds.min.x - halfX) / focal);
            p.y = float(g * (p.y - bounds.min.y - halfY) / focal);
            p.z = float(g);
            distorted.extend(p.x, p.y, p.z);
        }
        model.GetMesh(i)->InvalidateBounds();
    }
    model.InvalidateAllBounds();
    // The loop left X and Y centred on zero and Z measured from another plane; this puts the model
    // back in its old box, so that just the proportions within it differ.
    if (!distorted.isUnset())
        model.Transform(BoxToBoxMatrix(distorted, bounds), true);
    return true;
}

std::vector<k3dVertex> SnapshotVertices(const triModel& model)
{
    std::vector<k3dVertex> out;
    for (size_t i = 0; i < model.GetMeshCount(); ++i) {
        const triVertexArray& vertices = model.GetMesh(i)->GetVertices();
        out.insert(out.end(), vertices.GetData(), vertices.GetData() + vertices.GetCount());
    }
    return out;
}

bool RestoreVertices(triModel& model, const std::vector<k3dVertex>& vertices)
{
    size_t total = 0;
    for (size_t i = 0; i < model.GetMeshCount(); ++i)
        total += model.GetMesh(i)->GetVertices().GetCount();
    // Checked before anything is written, so a refusal leaves the model untouched. Just the total
    // is compared: the meshes must still have the order and the counts they had at the snapshot.
    if (total != vertices.size())
        return false;
    size_t at = 0;
    for (size_t i = 0; i < model.GetMeshCount(); ++i) {
        triVertexArray& target = model.GetMesh(i)->GetVertices();
        std::copy(vertices.begin() + long(at), vertices.begin() + long(at + target.GetCount()), target.GetData());
        at += target.GetCount();
        model.GetMesh(i)->InvalidateBounds();
    }
    model.InvalidateAllBounds();
    model.ComputeNormals();
    return true;
}

bool VerticesFinite(const triModel& model)
{
    // A model without vertices passes, so a caller that needs geometry has to test for it
    // separately.
    for (size_t i = 0; i < model.GetMeshCount(); ++i) {
        const triVertexArray& vertices = model.GetMesh(i)->GetVertices();
        for (uint32_t v = 0; v < vertices.GetCount(); ++v)
            if (!std::isfinite(vertices[v].x) || !std::isfinite(vertices[v].y) || !std::isfinite(vertices[v].z))
                return false;
    }
    return true;
}

} // namespace ModelPlacement
