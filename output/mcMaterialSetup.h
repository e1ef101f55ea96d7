#pragma once
// The job's material setup as every toolpath form and the toolpath manager read it: the
// thickness, where Z zero lies, the check and repair of the default position data, whether the
// model fits the material, the job stream "ToolpathPosData"; and the arithmetic of placing the
// model inside the material (gaps above and below, the position slider), which the material-setup
// form shows.

#include "foundation/ge/geBox.h"

class Archive;

// The job material block's maximum Z minus minimum Z; 0 without a block or with an unset one.
double GetMaterialThickness();
// The block's Z origin code is 0 (surface); true without a block.
bool IsZeroAtSurface();

// Checks the default position data: a safe gap of 0 or less gives message 159 and becomes 5
// (metric job) or 0.2, and a larger start gap is lowered to it; then, with z the safe gap plus
// the thickness for a bottom origin (code 2), a home Z below z - 0.00001 gives message 149 and
// becomes z. The repaired gap is the one compared. True when anything changed.
bool ValidatePositionData();

// The material's top in the job's Z frame for a Z origin code: 0 at the surface (code 0), half the
// thickness for the middle (1), the thickness for the bottom (2) and any other code.
double MaterialTopZ(double thickness, int zOrigin);

// The thickness is above 0 and the model's box lies between the material's bottom - 0.001 and
// top + 0.001 (MaterialTopZ, and the thickness below it).
bool ModelFitsMaterial(const geBox3& model, double thickness, int zOrigin);
// The same for the job's block and the composite model's drawn bounds.
bool ModelFitsMaterial();

// The job stream "ToolpathPosData", version 1: int32 1, int32 0, the double 0.0, then the default
// position data. Another version throws "ToolpathPosForm::Serialize - wrong version".
void SerializePositionDefaults(Archive& ar);

// Where the model sits in the material.
struct mcModelPosition {
    double materialTop = 0, materialBottom = 0;
    double modelTop = 0, modelBottom = 0;
    double zBase = 0; // the model manager's Z position of the model
    double GapAbove() const { return materialTop - modelTop; }
    double GapBelow() const { return modelBottom - materialBottom; }
    double ModelHeight() const { return modelTop - modelBottom; }
    double Thickness() const { return materialTop - materialBottom; }
};
// The model's Z range (low, high) widened to hold its base slab: a slab of a thickness above 0 whose
// top lies at slabTop reaches down to slabTop - thickness. Without a slab the range stays.
void WidenToBaseSlab(double& low, double& high, double slabTop, double slabThickness);

// The material from MaterialTopZ down by the thickness; the model's Z range (low, high) raised by
// its Z base.
mcModelPosition GetModelPosition(double thickness, int zOrigin, double modelLow, double modelHigh, double zBase);

// The model moved so that the gap above it is gap (below 0 counts as 0); bottom and Z base move
// with its top.
mcModelPosition MoveModelToGapAbove(const mcModelPosition& position, double gap);

// The gap above that a placement asks for: 0 when the model is not lower than the material is
// thick; else the typed gap above (absolute value) when fromGapAbove, else thickness - (the typed
// gap below, absolute value, + model height). When applying, a gap that would push the model
// out of the material is cut to the largest that keeps it inside. Never below 0.
double PlacementGapAbove(const mcModelPosition& position, bool fromGapAbove, double gapAbove, double gapBelow,
                         bool apply);

// The slider (0 top to 100 bottom) for the model's middle: 50 and disabled when the model's middle
// cannot move (its height is at least the thickness), else 100 - round((centre - lowest) /
// (highest - lowest) x 100), lowest and highest being the centres at the material's bottom and top.
struct mcSliderPosition {
    int position = 50;
    bool enabled = false;
};
mcSliderPosition ModelSliderPosition(const mcModelPosition& position);
// The model placed with its middle where the slider position puts it.
mcModelPosition ModelAtSlider(const mcModelPosition& position, int sliderPosition);

// The model fits the thickness: thickness - model height above -0.001.
inline bool ModelFitsThickness(const mcModelPosition& position)
{
    return position.Thickness() - position.ModelHeight() > -0.001;
}
