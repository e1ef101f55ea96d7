#include "forms/toolpath/uiJobTransforms.h"

#include <algorithm>
#include <cmath>

#include "foundation/ge/geUnits.h"

namespace {

constexpr double kIdentityTolerance = 0.00001;
constexpr double kZoomMargin = 0.1;

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0}; }

bool HasArea(const geBox2& box) { return !box.isUnset() && box.width() > 0.0 && box.height() > 0.0; }

geMatrix3 ScalingAbout(const gePoint2& centre, double sx, double sy)
{
    geMatrix3 m = geMatrix3::identity();
    m.scaleAbout(centre, gePoint2(sx, sy));
    return m;
}

// The job origin's point on the block, 0 for a block without a box (nothing to move from).
gePoint2 DatumPoint(const mcMaterialBlock& block)
{
    if (block.GetBox().isUnset())
        return {0.0, 0.0};
    return block.GetXYOriginPoint();
}

// From the datum corner of a code to the block's centre; false for a code outside 0-4.
bool CornerToCentre(int code, double w, double h, gePoint2& offset)
{
    switch (code) {
    case mcMaterialBlock::XYLowerLeft: offset = {w / 2.0, h / 2.0}; return true;
    case mcMaterialBlock::XYLowerRight: offset = {-w / 2.0, h / 2.0}; return true;
    case mcMaterialBlock::XYUpperRight: offset = {-w / 2.0, -h / 2.0}; return true;
    case mcMaterialBlock::XYUpperLeft: offset = {w / 2.0, -h / 2.0}; return true;
    case mcMaterialBlock::XYCentre: offset = {0.0, 0.0}; return true;
    default: return false;
    }
}

bool Finite(const gePoint2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A formula such as 1/0 gives infinity and 0/0 NaN: neither may reach the job.
bool EditedIsValid(const mcMaterialBlock& edited)
{
    const double w = edited.GetWidth(), h = edited.GetHeight(), t = edited.Thickness();
    return std::isfinite(w) && std::isfinite(h) && std::isfinite(t) && w > 0.0 && h > 0.0 && Finite(DatumPoint(edited));
}

double UnitsFactor(bool nowInMM) { return nowInMM ? kMillimetresPerInch : kInchesPerMillimetre; }

} // namespace

uiJobDatumState::uiJobDatumState(mcMaterialBlock* block) : jobBlock(block)
{
    if (block)
        edited = applied = opening = *block;
}

geBox2 BlockBox2(const mcMaterialBlock& block)
{
    geBox2 box;
    block.GetBox().toBox2(box);
    return box;
}

geMatrix3 MapBoxTransform(const geBox2& from, const geBox2& to)
{
    // An unset box has no centre: its corners are the unset marker and would poison the product.
    if (from.isUnset() || to.isUnset())
        return geMatrix3::identity();
    const gePoint2 centre = Centre(to);
    geMatrix3 m = geMatrix3::translation(centre - Centre(from));
    if (HasArea(from) && HasArea(to))
        m = ScalingAbout(centre, to.width() / from.width(), to.height() / from.height()) * m;
    return m;
}

geMatrix3 FitBoxTransform(const geBox2& from, const geBox2& to, bool uniform)
{
    if (!HasArea(from) || !HasArea(to))
        return geMatrix3::identity();
    geMatrix3 m = geMatrix3::identity();
    if (uniform) {
        const double s = std::min(to.width() / from.width(), to.height() / from.height());
        m = ScalingAbout(Centre(from), s, s);
    }
    return geMatrix3::translation(Centre(to) - Centre(from)) * m;
}

geMatrix3 ComputeFitTransform(const uiJobDatumState& state, const geBox2& currentExtents, bool toggled)
{
    const geBox2 opening = BlockBox2(state.opening), edited = BlockBox2(state.edited);
    // Mapping back onto the extents at open undoes every earlier fit before the new one.
    const geMatrix3 back = MapBoxTransform(currentExtents, state.vectorExtentsAtOpen);
    if (state.scaleContents)
        return FitBoxTransform(opening, edited, true) * back;
    if (!toggled)
        return geMatrix3::identity();
    geMatrix3 m = FitBoxTransform(opening, edited, false) * back;
    if (state.scaleOnUnitsChange && state.edited.IsInMM() != state.opening.IsInMM() && !edited.isUnset()) {
        const double f = UnitsFactor(state.edited.IsInMM());
        m = ScalingAbout(Centre(edited), f, f) * m;
    }
    return m;
}

uiJobTransformResult ComputeJobTransform(const uiJobDatumState& state, const geBox2& currentExtents, int kind)
{
    uiJobTransformResult result;
    result.block = state.applied;
    result.valid = EditedIsValid(state.edited);
    if (!result.valid)
        return result;
    const mcMaterialBlock& edited = state.edited;
    const gePoint2 editedDatum = DatumPoint(edited);
    switch (kind) {
    case kJobChangeSize:
        result.block = edited;
        result.block.SetBlock(edited.IsInMM(), edited.GetWidth(), edited.GetHeight(), edited.Thickness(),
                              edited.GetXYOrigin(), editedDatum, edited.GetZOrigin());
        result.transform = ComputeFitTransform(state, currentExtents, false);
        break;
    case kJobChangeDatum: {
        // Old datum to the material's centre, then the centre to the new datum: the objects keep
        // their place on the material.
        const geBox2 material = state.jobBlock ? BlockBox2(*state.jobBlock) : BlockBox2(state.applied);
        const double w = material.width(), h = material.height();
        gePoint2 fromCentre, toCentre;
        if (!CornerToCentre(state.applied.GetXYOrigin(), w, h, fromCentre) ||
            !CornerToCentre(edited.GetXYOrigin(), w, h, toCentre))
            break;
        const gePoint2 from = DatumPoint(state.applied) + fromCentre;
        result.transform = geMatrix3::translation(editedDatum + toCentre - from);
        result.block.SetXYOrigin(edited.GetXYOrigin(), editedDatum);
        break;
    }
    case kJobChangeUnits:
        if (state.scaleOnUnitsChange) {
            const double f = UnitsFactor(edited.IsInMM());
            result.transform = ScalingAbout(gePoint2(0.0, 0.0), f, f);
            result.block = edited;
            result.block.SetBlock(edited.IsInMM(), edited.GetWidth() * f, edited.GetHeight() * f,
                                  edited.Thickness() * f, edited.GetXYOrigin(), editedDatum * f, edited.GetZOrigin());
        } else {
            result.block = edited;
        }
        break;
    case kJobChangeScaleContents: result.transform = ComputeFitTransform(state, currentExtents, true); break;
    default: break;
    }
    return result;
}

bool ApplyToJob(uiJobDatumState& state, int kind, uiJobTarget* target)
{
    if (!target || !state.jobBlock)
        return false;
    // Only the fits read the objects' extents: a walk over every object the other kinds skip.
    const bool fits = kind == kJobChangeScaleContents || (kind == kJobChangeSize && state.scaleContents);
    const uiJobTransformResult change = ComputeJobTransform(state, fits ? target->GetVectorExtents() : geBox2(), kind);
    if (!change.valid)
        return false;
    // Against the block the job has: a units switch without scaling leaves the edited block as it
    // is, and must still reach the job.
    const bool moves = !change.transform.isIdentity(kIdentityTolerance);
    if (moves || !(change.block == state.applied) || kind == kJobChangeSize) {
        *state.jobBlock = change.block;
        const bool sizeChanged = change.block.GetWidth() != state.applied.GetWidth() ||
                                 change.block.GetHeight() != state.applied.GetHeight();
        if (!target->ShowComposite3dView(sizeChanged, true)) {
            // The edited block goes back too, so the controls reloaded from it show what the job
            // has rather than the change that was refused.
            *state.jobBlock = state.applied;
            state.edited = state.applied;
            target->ShowComposite3dView(sizeChanged, true);
            target->UpdateSheetsFromMaterial();
            return false;
        }
        target->UpdateSheetsFromMaterial();
        target->TransformAllObjects(change.transform);
        state.edited = change.block;
    }
    state.accumulated = change.transform * state.accumulated;
    state.applied = change.block;
    return true;
}

void RevertJob(uiJobDatumState& state, uiJobTarget* target)
{
    if (!state.jobBlock)
        return;
    *state.jobBlock = state.opening;
    if (target) {
        const geMatrix3 inverse = state.accumulated.inverse();
        if (!inverse.isIdentity(kIdentityTolerance))
            target->TransformAllObjects(inverse);
        target->ShowComposite3dView(true, true);
        target->UpdateSheetsFromMaterial();
        target->ZoomToMaterial(kZoomMargin);
    }
    state.accumulated = geMatrix3::identity();
    state.applied = state.edited = state.opening;
}
