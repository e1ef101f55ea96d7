#include "output/mcMaterialSetup.h"

#include <algorithm>
#include <cmath>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utMessages.h"
#include "platform/Archive.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"

namespace {
constexpr unsigned kSafeGapMessage = 159, kHomeRaisedMessage = 149;
constexpr int32_t kPosStreamVersion = 1;
} // namespace

double GetMaterialThickness()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return 0.0;
    return block->GetBox().max.z - block->GetBox().min.z;
}

bool IsZeroAtSurface()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return !block || block->GetZOrigin() == mcMaterialBlock::ZSurface;
}

bool ValidatePositionData()
{
    mcToolpathPosData& data = *mcToolpathPosData::GetDefaultInstance();
    bool changed = false;
    if (data.GetSafeZGap() <= 0.0) {
        ShowMessageId(kSafeGapMessage);
        data.SetSafeZGap(IsMetric() ? 5.0 : 0.2); // cuts a larger start gap too
        changed = true;
    }
    const mcMaterialBlock* block = GetJobMaterialBlock();
    const double z =
        data.GetSafeZGap() + (block && block->GetZOrigin() == mcMaterialBlock::ZBottom ? GetMaterialThickness() : 0.0);
    if (z - 0.00001 > data.GetHomeZ()) {
        ShowMessageId(kHomeRaisedMessage);
        data.SetHome(data.GetHomeX(), data.GetHomeY(), static_cast<float>(z), data.GetHomeA());
        changed = true;
    }
    return changed;
}

double MaterialTopZ(double thickness, int zOrigin)
{
    if (zOrigin == mcMaterialBlock::ZSurface)
        return 0.0;
    return zOrigin == mcMaterialBlock::ZMiddle ? thickness / 2 : thickness;
}

bool ModelFitsMaterial(const geBox3& model, double thickness, int zOrigin)
{
    if (!(thickness > 0.0) || model.isUnset())
        return false;
    const double top = MaterialTopZ(thickness, zOrigin);
    const double bottom = top - thickness;
    return model.min.z >= bottom - 0.001 && model.max.z <= top + 0.001;
}

bool ModelFitsMaterial()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    cmJobDocument* document = GetActiveDocument();
    KorvaneModelManager* models = document ? document->GetModelManager() : nullptr;
    rlfDrawableRelief* relief = models ? models->GetCompositeRelief() : nullptr;
    if (!block || !relief)
        return false;
    // A composite without height holds no model (its box is then the block's own).
    if (relief->IsPlateShown())
        return true;
    return ModelFitsMaterial(relief->GetBounds(), GetMaterialThickness(), block->GetZOrigin());
}

void SerializePositionDefaults(Archive& ar)
{
    mcToolpathPosData& data = *mcToolpathPosData::GetDefaultInstance();
    if (ar.IsStoring()) {
        ar << kPosStreamVersion << int32_t(0) << 0.0;
        data.Serialize(ar);
        return;
    }
    int32_t version = 0, reserved = 0;
    double unused = 0.0;
    ar >> version;
    if (version != kPosStreamVersion)
        ThrowWrongVersion("ToolpathPosForm::Serialize");
    ar >> reserved >> unused;
    // Read into a copy first, so that a damaged record leaves the default as it was.
    mcToolpathPosData read;
    read.Serialize(ar);
    data = read;
}

void WidenToBaseSlab(double& low, double& high, double slabTop, double slabThickness)
{
    if (!(slabThickness > 0))
        return;
    high = std::max(high, slabTop);
    low = std::min(low, slabTop - slabThickness);
}

mcModelPosition GetModelPosition(double thickness, int zOrigin, double modelLow, double modelHigh, double zBase)
{
    mcModelPosition p;
    p.materialTop = MaterialTopZ(thickness, zOrigin);
    p.materialBottom = p.materialTop - thickness;
    p.modelTop = modelHigh + zBase;
    p.modelBottom = modelLow + zBase;
    p.zBase = zBase;
    return p;
}

mcModelPosition MoveModelToGapAbove(const mcModelPosition& position, double gap)
{
    mcModelPosition moved = position;
    const double top = position.materialTop - std::max(0.0, gap);
    const double shift = position.modelTop - top;
    moved.modelTop = top;
    moved.modelBottom -= shift;
    moved.zBase -= shift;
    return moved;
}

double PlacementGapAbove(const mcModelPosition& position, bool fromGapAbove, double gapAbove, double gapBelow,
                         bool apply)
{
    const double d = position.Thickness(), e = position.ModelHeight();
    double f = 0.0;
    if (d > e)
        f = fromGapAbove ? std::fabs(gapAbove) : d - (std::fabs(gapBelow) + e);
    if (apply && d < e + f)
        f = d - e;
    return std::max(0.0, f);
}

mcSliderPosition ModelSliderPosition(const mcModelPosition& position)
{
    const double half = position.ModelHeight() / 2;
    const double highest = position.materialTop - half, lowest = position.materialBottom + half;
    if (!(highest > lowest))
        return {50, false};
    const double centre = (position.modelTop + position.modelBottom) / 2;
    return {100 - static_cast<int>((centre - lowest) / (highest - lowest) * 100 + 0.5), true};
}

mcModelPosition ModelAtSlider(const mcModelPosition& position, int sliderPosition)
{
    const double half = position.ModelHeight() / 2;
    const double highest = position.materialTop - half, lowest = position.materialBottom + half;
    const double centre = lowest + (highest - lowest) * (100 - sliderPosition) / 100.0;
    mcModelPosition moved = position;
    const double shift = (position.modelTop + position.modelBottom) / 2 - centre;
    moved.modelTop -= shift;
    moved.modelBottom -= shift;
    moved.zBase -= shift;
    return moved;
}
