// The relief machining manager, its sides and the side calculation: the working grid, the
// boundary grown by its mode, the material block of the side and the strategy chosen.
#include "calc/relief/triReliefMachiningManager.h"

#include "calc/models/triRasterise.h"

#include <cmath>

#include "cad/keEntityGroup.h"
#include "calc/models/triRasterise.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdDrawableContourGroup.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr int32_t kExcludedBoundaryId = -9;
constexpr unsigned kCalculatingTitleId = 339;

// A drawable leaves the program's display list before it is deleted: the list does not own it.
void DeleteDrawable(std::unique_ptr<k3dDrawable>& drawable)
{
    if (drawable)
        k3dDisplayList::Get().Remove(drawable.get(), false);
    drawable.reset();
}

// Rasterising tab triangles into the working grid, keeping the higher height.
// The job's material block resized to a side's box for as long as the side is calculated.
class ScopedSideMaterialBlock {
public:
    explicit ScopedSideMaterialBlock(const geBox3& box) : m_block(GetJobMaterialBlock())
    {
        if (!m_block || box.isUnset())
            return;
        m_saved = *m_block;
        m_restore = true;
        m_block->SetBlock(m_saved.IsInMM(), box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z,
                          m_saved.GetXYOrigin(), m_saved.GetXYOriginPoint(), m_saved.GetZOrigin());
    }
    ~ScopedSideMaterialBlock()
    {
        if (m_restore)
            *m_block = m_saved;
    }
    ScopedSideMaterialBlock(const ScopedSideMaterialBlock&) = delete;
    ScopedSideMaterialBlock& operator=(const ScopedSideMaterialBlock&) = delete;

    int GetZOrigin() const { return m_block ? m_block->GetZOrigin() : mcMaterialBlock::ZSurface; }

private:
    mcMaterialBlock* m_block;
    mcMaterialBlock m_saved;
    bool m_restore = false;
};

} // namespace

// -- Sides.

triReliefMachiningData::triReliefMachiningData(const cmMeshModel* model, const geBox3& materialBox, int boundaryMode,
                                               const kdContourGroup* boundary, float floorZ,
                                               const triModelMargins& margins, const triModelTabList* tabs,
                                               std::unique_ptr<k3dDrawable> result,
                                               std::unique_ptr<k3dDrawable> drawable2,
                                               std::unique_ptr<k3dDrawable> drawable3, const triMC_HintList* hints)
    : m_boundaryMode(boundaryMode), m_materialBox(materialBox), m_levelBox(materialBox), m_margins(margins),
      m_result(std::move(result)), m_drawable2(std::move(drawable2)), m_drawable3(std::move(drawable3))
{
    m_side.SetSideCode(0);
    if (hints)
        m_side.MergeHints(*hints);
    m_thickness = materialBox.isUnset() ? 0.0 : materialBox.max.z - materialBox.min.z;
    if (boundary)
        m_boundary = std::make_unique<kdDrawableContourGroup>(boundary->Clone());
    if (!model || model->IsEmpty())
        return;

    if (margins.IsInUse()) {
        m_grid = rlfDrawableRelief::CreatePaddedRelief(*model, margins.GetLeft(), margins.GetRight(),
                                                       margins.GetBottom(), margins.GetTop(), floorZ);
    } else {
        m_grid = model->Clone(true);
    }
    if (!m_grid)
        return;
    if (tabs && !tabs->IsEmpty()) {
        m_gridWithoutTabs = m_grid->Clone(true);
        if (!m_gridWithoutTabs || !MergeTabs(*tabs)) {
            m_grid.reset();
            m_gridWithoutTabs.reset();
            return;
        }
    }
    ApplyFloor(*m_grid, floorZ);
    if (m_gridWithoutTabs)
        ApplyFloor(*m_gridWithoutTabs, floorZ);
}

triReliefMachiningData::~triReliefMachiningData()
{
    DeleteDrawable(m_result);
    DeleteDrawable(m_drawable2);
    DeleteDrawable(m_drawable3);
}

const kdContourGroup* triReliefMachiningData::GetBoundary() const
{
    return m_boundary ? m_boundary->GetGroup() : nullptr;
}

void triReliefMachiningData::SetResult(std::unique_ptr<k3dDrawable> result)
{
    DeleteDrawable(m_result);
    m_result = std::move(result);
}

bool triReliefMachiningData::MergeTabs(const triModelTabList& tabs)
{
    triRasteriseContext context;
    context.grid = m_grid.get();
    context.keepHighest = true;
    context.total = tabs.GetTriangleCount();
    return tabs.ForEachTriangle(&RasteriseTriangle, &context);
}

void triReliefMachiningData::ApplyFloor(cmMeshModel& grid, float floorZ) const
{
    // Cell values become heights above the floor; the absolute heights stay.
    grid.Add(grid.GetZBase() - floorZ);
    grid.SetOrigin(grid.GetOriginX(), grid.GetOriginY(), floorZ);
    if (m_side.GetHint(triMC_HintList::kKeepBelowFloorHint))
        grid.ReplaceTransparentValues(0.0f);
    else
        grid.MergeHeighest(0.0f, false, false);
    grid.InvalidateMinMax();
    grid.OnModified(false);
}

// -- The manager.

triReliefMachiningManager::triReliefMachiningManager(
    const cmMeshModel* model, const geBox3& materialBox, int boundaryMode, const kdContourGroup* boundary, float floorZ,
    const triModelMargins& margins, const triModelTabList* tabs, std::unique_ptr<k3dDrawable> result,
    std::unique_ptr<k3dDrawable> drawable2, std::unique_ptr<k3dDrawable> drawable3, const triMC_HintList* hints)
{
    auto side =
        std::make_unique<triReliefMachiningData>(model, materialBox, boundaryMode, boundary, floorZ, margins, tabs,
                                                 std::move(result), std::move(drawable2), std::move(drawable3), hints);
    if (side->GetGrid())
        m_sides.push_back(std::move(side));
}

triReliefMachiningManager::~triReliefMachiningManager() { Clear(); }

bool triReliefMachiningManager::Calculate(const mcTool* tool, double allowance, double rasterAngle, double safeZGap,
                                          double tolerance, bool doZLevel, int zLevelStrategy, int zLevelProfile)
{
    if (!tool || allowance < 0.0 || !(safeZGap > 0.0))
        return false;
    ClearResults();
    std::unique_ptr<utProgressWindow> window = CreateProgressWindow(LoadStringId(kCalculatingTitleId), false, false, 0);
    if (window)
        window->SetRange(0, 100, 1, false, true);
    int made = 0;
    for (const auto& side : m_sides) {
        std::unique_ptr<mcToolpath> toolpath =
            CalculateReliefSide(side.get(), tool, allowance, rasterAngle, safeZGap, tolerance, doZLevel, zLevelStrategy,
                                zLevelProfile, m_home, window.get());
        if (!toolpath)
            continue;
        const auto* composite = dynamic_cast<const mcCompositeToolpath*>(toolpath.get());
        if (composite ? !composite->HasChildren() : toolpath->IsEmpty())
            continue;
        ++made;
        k3dDisplayList::Get().Add(toolpath.get(), true, false);
        toolpath->SetVisible(false, false);
        side->SetResult(std::move(toolpath));
    }
    window.reset();
    return made > 0;
}

k3dDrawable* triReliefMachiningManager::GetResult(int sideCode) const
{
    const triReliefMachiningData* side = FindSide(sideCode);
    return side ? side->GetResult() : nullptr;
}

std::unique_ptr<k3dDrawable> triReliefMachiningManager::TakeResult(int sideCode)
{
    triReliefMachiningData* side = FindSide(sideCode);
    return side ? side->TakeResult() : nullptr;
}

triReliefMachiningData* triReliefMachiningManager::FindSide(int sideCode) const
{
    for (const auto& side : m_sides)
        if (side->GetSideData().GetSideCode() == sideCode)
            return side.get();
    return nullptr;
}

void triReliefMachiningManager::ClearResults()
{
    for (const auto& side : m_sides)
        side->SetResult(nullptr);
}

// -- One side.

std::string GetSideProgressText(int sideCode)
{
    static constexpr unsigned kTexts[] = {578, 580, 582, 584, kCalculatingTitleId};
    if (sideCode < 0 || sideCode > 4)
        return "*INVALID SIDE*";
    return LoadStringId(kTexts[sideCode]);
}

std::string GetSideToolpathName(int sideCode)
{
    static constexpr unsigned kNames[] = {579, 581, 583, 585, 586};
    if (sideCode < 0 || sideCode > 4)
        return {};
    return LoadStringId(kNames[sideCode]);
}

double GetBoundaryOffset(int boundaryMode, bool zLevel, const triModelMargins& margins, double flatRadius,
                         double stepover, double allowance, bool& clipInY)
{
    clipInY = false;
    const double aroundTool = 2.02 * flatRadius + stepover + allowance;
    switch (boundaryMode) {
    case 1:
    case 5: return aroundTool;
    case 4:
    case 6: return zLevel ? flatRadius : 0.0;
    case 3: {
        const double toolEdge = zLevel ? 1.02 * flatRadius : 0.0;
        if (margins.m_singleMargin > 0.0)
            return margins.m_singleMargin + toolEdge;
        if (margins.m_useSingleMargin)
            return aroundTool;
        const double l = margins.m_left, r = margins.m_right, b = margins.m_bottom, t = margins.m_top;
        constexpr double kSame = 0.0001;
        if (std::fabs(l - r) < kSame && std::fabs(b - t) < kSame && std::fabs(b - l) < kSame)
            return (l + r + b + t) / 4.0 + toolEdge;
        clipInY = true;
        return (l + r) / 2.0 + toolEdge;
    }
    default: return 0.0;
    }
}

namespace {

// The boundary grown by d (its excluded contours left out in mode 5), cut back in Y to the grid
// when asked; none when the offset fails.
std::unique_ptr<kdContourGroup> GrowBoundary(const kdContourGroup& boundary, int mode, double d, bool clipInY,
                                             const cmMeshModel& grid, double margin)
{
    kdContourGroup source(false);
    for (kdContour* contour : boundary.GetContourList())
        if (mode != 5 || contour->GetId() != kExcludedBoundaryId)
            source.AddContour(contour);
    if (source.IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> grown = source.CreateOffsetSimple(d, 0.0, 0, true);
    if (!grown || grown->IsEmpty())
        return nullptr;
    if (!clipInY)
        return grown;
    geBox2 gridBox, grownBox;
    grid.GetBounds(gridBox);
    grown->GetBounds(grownBox);
    if (gridBox.isUnset() || grownBox.isUnset() || !(gridBox.min.y > grownBox.min.y || gridBox.max.y < grownBox.max.y))
        return grown;
    const geBox2 clip(gePoint2(grownBox.min.x - 10.0, gridBox.min.y - margin),
                      gePoint2(grownBox.max.x + 10.0, gridBox.max.y + margin));
    std::unique_ptr<kdContourGroup> clipped = ClipGroupToBox(*grown, clip);
    return clipped ? std::move(clipped) : std::move(grown);
}

} // namespace

std::unique_ptr<mcToolpath> CalculateReliefSide(triReliefMachiningData* data, const mcTool* tool, double allowance,
                                                double rasterAngle, double safeZGap, double tolerance, bool doZLevel,
                                                int zLevelStrategy, int zLevelProfile, const gePoint3& home,
                                                utProgressBar* progress)
{
    if (!data || !tool || allowance < 0.0 || !(safeZGap > 0.0) || !data->GetGrid())
        return nullptr;
    const int sideCode = data->GetSideData().GetSideCode();
    const std::string name = GetSideToolpathName(sideCode);
    if (progress) {
        progress->SetText(GetSideProgressText(sideCode), true);
        progress->SetPercentProgress(1);
    }
    const ScopedSideMaterialBlock block(data->GetMaterialBox());
    const bool metric = IsMetric();
    const double stepover = tool->GetStepover(metric);
    const double flatRadius = tool->GetFlatRadius(metric);

    bool clipInY = false;
    const double d = GetBoundaryOffset(data->GetBoundaryMode(), doZLevel, data->GetMargins(), flatRadius, stepover,
                                       allowance, clipInY);
    const kdContourGroup* boundary = data->GetBoundary();
    std::unique_ptr<kdContourGroup> grown;
    if (d > 0.0 && boundary) {
        const double margin = doZLevel ? stepover + flatRadius : stepover;
        grown = GrowBoundary(*boundary, data->GetBoundaryMode(), d, clipInY, *data->GetGrid(), margin);
        if (!grown)
            return nullptr;
        boundary = grown.get();
    }

    double safeZ = data->GetMaterialBox().max.z + safeZGap;
    if (!(safeZGap > allowance))
        safeZ += allowance;
    const int zOrigin = block.GetZOrigin();
    std::unique_ptr<mcToolpath> result;
    if (doZLevel) {
        result = CalculateZLevelRoughing(*data, *tool, stepover, allowance, safeZ, zOrigin, data->GetMaterialBox(),
                                         tolerance, boundary, name, home, progress, zLevelStrategy, zLevelProfile);
    } else {
        result = CalculateRasterRoughing(*data, *tool, stepover, allowance, safeZ, zOrigin, data->GetMaterialBox(),
                                         tolerance, boundary, name, home, progress, rasterAngle);
    }
    if (!result)
        return nullptr;
    const auto* composite = dynamic_cast<const mcCompositeToolpath*>(result.get());
    if (composite ? !composite->HasChildren() : result->IsEmpty())
        return nullptr;
    return result;
}
