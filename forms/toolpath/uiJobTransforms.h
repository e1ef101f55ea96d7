#pragma once
// The live job datum edits as plain functions: which transform a datum, size, units or
// scale-contents change applies to the job's drawing objects, the block it leaves behind, and the
// one inverse transform that takes everything back. The forms keep a uiJobDatumState and hand the
// job's document to these through uiJobTarget, so the arithmetic is tested without a form.
//
// Transforms compose with column vectors: applying A and then B is the product B * A.

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "tools/mcMaterialBlock.h"

// What a change did: 0 refresh, 1 size, 3 datum, 4 units, 5 scale contents switched.
enum uiJobChangeKind {
    kJobChangeRefresh = 0,
    kJobChangeSize = 1,
    kJobChangeDatum = 3,
    kJobChangeUnits = 4,
    kJobChangeScaleContents = 5
};

// The open job as the datum edits need it.
class uiJobTarget {
public:
    virtual ~uiJobTarget() = default;
    // The bounds of every drawing object now.
    virtual geBox2 GetVectorExtents() = 0;
    // Re-shows the composite relief for the job block; false when it cannot be shown.
    virtual bool ShowComposite3dView(bool sizeChanged, bool placement) = 0;
    virtual void UpdateSheetsFromMaterial() = 0;
    // Every drawing object of every layer, system layers included; toolpaths are left alone.
    virtual void TransformAllObjects(const geMatrix3& matrix) = 0;
    virtual void ZoomToMaterial(double margin) = 0;
};

// The working blocks of one datum panel.
struct uiJobDatumState {
    explicit uiJobDatumState(mcMaterialBlock* block);

    mcMaterialBlock* jobBlock = nullptr; // the application's block; not owned
    mcMaterialBlock edited;              // what the controls show
    mcMaterialBlock applied;             // as last applied to the job
    mcMaterialBlock opening;             // as it was when the panel was built
    geMatrix3 accumulated = geMatrix3::identity();
    geBox2 vectorExtentsAtOpen;
    bool scaleContents = false;
    bool scaleOnUnitsChange = false;
};

struct uiJobTransformResult {
    geMatrix3 transform = geMatrix3::identity();
    mcMaterialBlock block; // the block the change leaves
    bool valid = false;
};

// The block's X-Y extent; unset for an unset block.
geBox2 BlockBox2(const mcMaterialBlock& block);

// Carries one box onto another: the centres first, then (unless either box is unset, empty or
// has a side of 0 or less) the sides scaled about the target's centre. Identity when either box is
// unset.
geMatrix3 MapBoxTransform(const geBox2& from, const geBox2& to);
// Places one box on another: in uniform mode scaled first by the smaller ratio of the sides about
// its own centre, then in both modes moved centre to centre. Identity when either box is unset or
// has a side of 0 or less.
geMatrix3 FitBoxTransform(const geBox2& from, const geBox2& to, bool uniform);
// The scale-contents part of a change: toggled when the box was just switched; the current
// extents are those of the objects now.
geMatrix3 ComputeFitTransform(const uiJobDatumState& state, const geBox2& currentExtents, bool toggled);
// The transform and block of a change kind; invalid (nothing to apply) when the edited block's
// width or height is not a finite number above 0, or its thickness or datum point not finite.
uiJobTransformResult ComputeJobTransform(const uiJobDatumState& state, const geBox2& currentExtents, int kind);

// Applies a change to the job: false without a job, for an invalid change, or when the composite
// cannot be shown for the new block (the job block and the edited block are then put back).
bool ApplyToJob(uiJobDatumState& state, int kind, uiJobTarget* target);
// Puts the opening block back and moves the objects back by the one inverse of everything
// applied, skipped when that is within 0.00001 of the identity.
void RevertJob(uiJobDatumState& state, uiJobTarget* target);
