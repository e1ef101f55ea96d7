// The two roughing strategies of relief machining and their geometry: levels with their islands,
// raster and offset passes of a level, projected raster lines with their depth passes.
#include <algorithm>
#include <cmath>
#include <exception>

#include "cad/keEntityGroup.h"
#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/krRasterPathBuilder.h"
#include "calc/creation/mcToolpathProjector.h"
#include "calc/relief/triReliefMachiningManager.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdOrderOptimiser.h"
#include "geometry/kdPolygonClipper.h"
#include "geometry/kdProgress.h"
#include "offset/kdVoronoiDiagram.h"
#include "platform/gpcHeap.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// The machining-order option every pass of the roughing is sorted with.
constexpr int32_t kRoughingOrderOption = 4;

// Ten times the job's curve tolerance: the Booleans of a level's region.
double RegionTolerance() { return IsMetric() ? 0.01 : 0.0004; }

// The geometry's progress window stays shut while a level's offsets and diagrams are made.
class ScopedQuietGeometry {
public:
    ScopedQuietGeometry() : m_was(kdProgress::IsSuppressed()) { kdProgress::SetSuppressed(true); }
    ~ScopedQuietGeometry() { kdProgress::SetSuppressed(m_was); }
    ScopedQuietGeometry(const ScopedQuietGeometry&) = delete;
    ScopedQuietGeometry& operator=(const ScopedQuietGeometry&) = delete;

private:
    bool m_was;
};

// One pass at the depth of the job's Z zero below the surface, so that a contour's own Z is its
// cutting height in the job's frame.
mcToolpathDepths ZeroOriginDepths(int zOriginCode, const geBox3& materialBox)
{
    mcToolpathDepths depths;
    const double height = materialBox.isUnset() ? 0.0 : materialBox.max.z - materialBox.min.z;
    switch (zOriginCode) {
    case mcMaterialBlock::ZSurface: depths.AddDepth(0.0); break;
    case mcMaterialBlock::ZMiddle: depths.AddDepth(height / 2.0); break;
    case mcMaterialBlock::ZBottom: depths.AddDepth(height); break;
    default: break;
    }
    return depths;
}

mcSequencingData RoughingSequencing()
{
    mcSequencingData sequencing;
    sequencing.SetOption(kRoughingOrderOption, true);
    return sequencing;
}

// Safe gaps measured from the material top, home above the safe height.
mcToolpathPosData RoughingPosData(double top, double safeZ, double homeSafeZ, const gePoint3& home, double homeA)
{
    mcToolpathPosData pos;
    pos.SetSafeZGap(std::fabs(top - safeZ));
    pos.SetStartZGap(std::fabs(top - safeZ));
    if (home.isUnset())
        pos.SetHome(0.0f, 0.0f, static_cast<float>(homeSafeZ), static_cast<float>(homeA));
    else
        pos.SetHome(static_cast<float>(home.x), static_cast<float>(home.y),
                    static_cast<float>(std::max(homeSafeZ, home.z)), static_cast<float>(homeA));
    return pos;
}

void AppendContours(kdContourGroup& target, kdContourGroup& source)
{
    for (auto& contour : source.RemoveAll())
        target.AddContour(std::move(contour));
}

// Whether anything is left to clear at the level: a cell without height or below it.
bool LevelIsNeeded(const cmMeshModel& grid, double level)
{
    const float* cells = grid.GetData();
    const double base = grid.GetZBase();
    for (int64_t i = 0; i < grid.GetCellCount(); ++i)
        if (cells[i] == utFloatGrid::NoValue || base + cells[i] < level)
            return true;
    return false;
}

// The boundary less the islands at the level; none when nothing is left. Throws what the polygon
// work throws.
std::unique_ptr<kdContourGroup> LevelRegion(const cmMeshModel& grid, const kdContourGroup& boundary, double level)
{
    std::unique_ptr<kdContourGroup> islands = FindIslandsAtLevel(grid, level);
    if (!islands)
        return boundary.Clone();
    gpcHeap heap(1000000, 0, 40, 1000);
    std::unique_ptr<kdContourGroup> reduced = islands->CreateReduced(grid.GetPixelSize() / 5.0);
    const kdPolygonClipper clipper(reduced ? reduced.get() : islands.get(), RegionTolerance());
    return clipper.Clip(&boundary, kdBooleanDifference);
}

} // namespace

// -- Z-level roughing.

std::unique_ptr<mcCompositeToolpath>
CalculateZLevelRoughing(triReliefMachiningData& data, const mcTool& tool, double stepover, double allowance,
                        double safeZ, int zOriginCode, const geBox3& materialBox, double tolerance,
                        const kdContourGroup* boundary, const std::string& name, const gePoint3& home,
                        utProgressBar* progress, int zLevelStrategy, int zLevelProfile)
{
    (void)stepover; // the passes take the tool's own stepover
    if (!boundary || boundary->IsEmpty() || !data.GetGrid())
        return nullptr;
    // Grown by the allowance and one cell more: between a sample standing above a level and its
    // neighbour below it the relief may rise above the level anywhere, and an island made of
    // whole cells lies up to half a cell's diagonal off a sample it covers.
    const cmMeshModel& relief = *data.GetGrid();
    const double cell = std::max<double>(relief.GetCellSizeX(), relief.GetCellSizeY());
    // Without an allowance the growth is one cell, too quick to report.
    std::unique_ptr<cmMeshModel> grown =
        relief.CreateWidenedBallOffset(std::max(allowance, 0.0), cell, allowance > 0.0 ? progress : nullptr);
    if (!grown)
        return nullptr;
    const cmMeshModel* grid = grown.get();
    const geBox3& levels = data.GetLevelBox();
    const double top = levels.max.z;
    const double bottom = levels.min.z + 0.001;
    const double stepdown = tool.GetStepdown(IsMetric());
    if (!(stepdown > 0.0))
        return nullptr;

    const mcToolpathPosData pos = RoughingPosData(top, safeZ, safeZ, home, data.GetSideData().GetHomeA());
    auto composite = std::make_unique<mcCompositeToolpath>(name, tool.Clone(tool.IsMetric()), pos, nullptr);
    const mcSequencingData sequencing = RoughingSequencing();

    double level = top - stepdown;
    int count = std::abs(static_cast<int>(std::fabs(bottom - level) / stepdown + 0.5));
    count = std::max(count, 1);
    int counter = 0;
    while (level >= bottom) {
        if (count > 1) {
            ++counter;
            if (progress && !progress->SetPercentProgress(50 + static_cast<int>(double(counter) / count * 50.0)))
                return nullptr;
        }
        if (!LevelIsNeeded(*grid, level))
            break;
        std::unique_ptr<kdContourGroup> region;
        try {
            region = LevelRegion(*grid, *boundary, level);
        } catch (const std::exception&) {
            ShowMessage("Internal Error occured while creating raster paths", 0x80);
            return nullptr;
        }
        if (!region || region->IsEmpty())
            break;
        std::unique_ptr<mcToolpath> pass;
        switch (zLevelStrategy) {
        case 0:
            pass = ZLevelRasterPass(*region, tool, level, tolerance, zOriginCode, materialBox, zLevelProfile, 0.0, name,
                                    pos);
            break;
        case 1:
            pass = ZLevelRasterPass(*region, tool, level, tolerance, zOriginCode, materialBox, zLevelProfile, 90.0,
                                    name, pos);
            break;
        case 2: pass = ZLevelOffsetPass(*region, tool, level, stepdown, tolerance, name, pos); break;
        default: break;
        }
        region.reset();
        if (!pass) {
            if (progress && progress->IsCancelled())
                return nullptr;
            break;
        }
        if (zLevelProfile == 2 || zLevelStrategy == 2) {
            mcTPO_Optimiser optimiser(pass.get(), sequencing);
            optimiser.OptimiseToolpath(pass.get());
        }
        composite->AddToolpath(std::move(pass));
        level -= stepdown;
    }
    if (!composite->HasChildren())
        return nullptr;
    return composite;
}

std::unique_ptr<mcToolpath> ZLevelRasterPass(kdContourGroup& region, const mcTool& tool, double level, double tolerance,
                                             int zOriginCode, const geBox3& materialBox, int zLevelProfile,
                                             double angle, const std::string& name, const mcToolpathPosData& posData)
{
    const bool metric = IsMetric();
    std::unique_ptr<kdContourGroup> inside;
    {
        const ScopedQuietGeometry quiet;
        inside = region.CreateOffsetSimple(-(tool.GetFlatRadius(metric) + 0.0000001), 0.0, 0, true);
    }
    if (!inside || inside->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> lines;
    {
        krRasterPathBuilder builder(inside.get(), false, tolerance * 10.0);
        lines = builder.CreateRasterPaths(tool.GetStepover(metric), angle);
    }
    if (!lines || lines->IsEmpty())
        return nullptr;
    const kdSequencingOptions order{kRoughingOrderOption};
    const gePoint3 start(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ());
    lines->SortForMachining(order, start);
    inside->SortForMachining(order, start);

    auto group = std::make_unique<kdContourGroup>();
    if (zLevelProfile == 0) {
        AppendContours(*group, *inside);
        AppendContours(*group, *lines);
    } else if (zLevelProfile == 1) {
        AppendContours(*group, *lines);
        AppendContours(*group, *inside);
    } else {
        AppendContours(*group, *lines);
    }
    group->SetZ(level);
    const mcToolpathDepths depths = ZeroOriginDepths(zOriginCode, materialBox);
    const mcContourCutOrder levelByLevel{.orderByLevel = true, .allContoursPerPass = true};
    return std::make_unique<mcContourGroupToolpath>(name, tool.Clone(tool.IsMetric()), depths, levelByLevel, posData,
                                                    mcRampingData(), group.get(), nullptr);
}

double ZLevelStartDepth(double level, double stepdown)
{
    // The pocket record measures depths below the material surface, the level is a job Z.
    const mcMaterialBlock* block = GetJobMaterialBlock();
    const double surfaceZ = block ? block->ZFromSurface(0.0) : 0.0;
    return (surfaceZ - level) - stepdown / 2.0;
}

std::unique_ptr<mcToolpath> ZLevelOffsetPass(kdContourGroup& region, const mcTool& tool, double level, double stepdown,
                                             double tolerance, const std::string& name,
                                             const mcToolpathPosData& posData)
{
    const ScopedQuietGeometry quiet;
    kdVoronoiDiagram diagram(&region, true, IsMetric(), true, true, 1, false, nullptr, tolerance);
    if (diagram.HasFailed())
        return nullptr;
    mcPocketParameterData params;
    params.m_toolpathName = name;
    params.m_startDepth = ZLevelStartDepth(level, stepdown);
    params.m_cutDepth = stepdown / 2.0;
    params.m_cutDirection = 0;
    params.m_tolerance = tolerance;
    std::unique_ptr<mcAreaClearancePasses> passes = CreateAreaClearancePasses(
        &diagram, &tool, nullptr, params, mcRampingData(), RoughingSequencing(), posData, nullptr, nullptr, nullptr);
    return passes ? ContourGroupToolpathOf(*passes) : nullptr;
}

// -- Raster roughing.

std::unique_ptr<mcToolpath> CalculateRasterRoughing(triReliefMachiningData& data, const mcTool& tool, double stepover,
                                                    double allowance, double safeZ, int zOriginCode,
                                                    const geBox3& materialBox, double tolerance,
                                                    const kdContourGroup* boundary, const std::string& name,
                                                    const gePoint3& home, utProgressBar* progress, double rasterAngle)
{
    cmMeshModel* grid = data.GetGrid();
    if (!grid)
        return nullptr;
    geBox2 gridBox(gePoint2(grid->GetOriginX(), grid->GetOriginY()),
                   gePoint2(grid->GetOriginX() + grid->GetRealWidth(), grid->GetOriginY() + grid->GetRealHeight()));
    std::unique_ptr<kdContourGroup> lines;
    if (boundary) {
        if (progress)
            progress->SetPercentProgress(5);
        krRasterPathBuilder builder(const_cast<kdContourGroup*>(boundary), false, tolerance * 10.0);
        lines = builder.CreateRasterPaths(stepover, rasterAngle);
    } else {
        lines = CreateBoxRasterLines(gridBox, stepover, rasterAngle, true);
    }
    if (!lines || lines->IsEmpty())
        return nullptr;

    const bool metric = IsMetric();
    std::unique_ptr<mcTool> grownTool = tool.CreateOffsetTool(allowance, metric);
    if (!grownTool || !grownTool->IsUsable())
        return nullptr;
    const geBox3& levels = data.GetLevelBox();
    const double top = levels.max.z;
    const float floorZ = static_cast<float>(top - data.GetMaterialThickness());
    std::unique_ptr<kdContourGroup> path;
    {
        mcToolpathProjector projector(grownTool.get(), grid, true, true, floorZ, metric, progress);
        if (!projector.IsUsable() || !projector.HasTool())
            return nullptr;
        path = projector.ProjectContourGroup(*lines, true, tolerance, static_cast<float>(safeZ),
                                             static_cast<float>(allowance), static_cast<float>(levels.min.z));
    }
    lines.reset();
    grownTool.reset();
    if (!path || path->IsEmpty())
        return nullptr;

    geBox3 extent;
    path->GetBounds3D(extent);
    const double depth = top - extent.min.z;
    const double stepdown = tool.GetStepdown(metric);
    if (depth > 1.05 * stepdown) {
        std::unique_ptr<kdContourGroup> passes = SplitIntoDepthPasses(*path, stepdown, depth, tolerance / 10.0, levels);
        if (passes)
            path = std::move(passes);
    }
    const mcToolpathDepths depths = ZeroOriginDepths(zOriginCode, materialBox);
    mcToolpathPosData pos;
    pos.SetSafeZGap(std::fabs(safeZ - top));
    pos.SetStartZGap(std::fabs(safeZ - top));
    pos = RoughingPosData(top, safeZ, pos.GetSafeZ(), home, data.GetSideData().GetHomeA());
    const mcContourCutOrder chainsAtTheirLevel{.orderByLevel = true, .allContoursPerPass = false};
    auto toolpath = std::make_unique<mcContourGroupToolpath>(
        name, tool.Clone(tool.IsMetric()), depths, chainsAtTheirLevel, pos, mcRampingData(), path.get(), nullptr);
    toolpath->SetDouble("_3dToolpathTolerance", tolerance);
    return toolpath;
}

std::unique_ptr<kdContourGroup> SplitIntoDepthPasses(const kdContourGroup& path, double stepdown, double depth,
                                                     double mergeTolerance, const geBox3& materialBox)
{
    if (stepdown >= depth || stepdown <= 0.0)
        return path.Clone();
    auto passes = std::make_unique<kdContourGroup>();
    const double top = materialBox.max.z;
    for (double e = stepdown; e < depth; e += stepdown) {
        for (const kdContour* contour : path.GetContourList()) {
            std::unique_ptr<kdContour> raised = contour->CreateClampedZCopy(top - e, mergeTolerance);
            if (raised && !raised->IsEmpty())
                passes->AddContour(std::move(raised));
        }
    }
    std::unique_ptr<kdContourGroup> full = path.Clone();
    if (full)
        AppendContours(*passes, *full);
    return passes;
}

std::unique_ptr<kdContourGroup> CreateBoxRasterLines(const geBox2& box, double spacing, double angleDegrees,
                                                     bool zigzag)
{
    if (box.isUnset() || spacing > std::max(box.width(), box.height()) || spacing < 0.0)
        return nullptr;
    auto group = std::make_unique<kdContourGroup>();
    // No spacing covers nothing: an empty group rather than lines without end.
    if (!(spacing > 0.0))
        return group;
    const double a = angleDegrees * M_PI / 180.0;
    const gePoint2 c((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
    const gePoint2 d(std::cos(a), std::sin(a));
    const gePoint2 n(-std::sin(a), std::cos(a));
    const double m = 1.01 * std::hypot(c.x - box.min.x, c.y - box.min.y);
    gePoint2 p(c.x - m * n.x - m * d.x, c.y - m * n.y - m * d.y);
    const int count = static_cast<int>(2.0 * m / spacing) + 1;
    const double tolerance = IsMetric() ? 0.01 : 0.00039370078740000005;
    for (int i = 0; i < count; ++i) {
        const gePoint2 q(p.x + 2.0 * m * d.x, p.y + 2.0 * m * d.y);
        auto line = std::make_unique<kdContour>(-1, tolerance);
        const bool reversed = zigzag && i % 2 == 1;
        line->MoveTo2D(reversed ? q : p);
        line->LineTo2D(reversed ? p : q);
        group->AddContour(std::move(line));
        p = gePoint2(p.x + spacing * n.x, p.y + spacing * n.y);
    }
    return group;
}

std::unique_ptr<kdContourGroup> ClipGroupToBox(const kdContourGroup& group, const geBox2& box)
{
    if (group.IsEmpty() || box.isUnset())
        return nullptr;
    const double tolerance = group.FirstContour()->GetTolerance();
    auto rectangle = std::make_unique<kdContour>(-1, tolerance);
    rectangle->MoveTo2D(gePoint2(box.min.x, box.min.y));
    rectangle->LineTo2D(gePoint2(box.max.x, box.min.y));
    rectangle->LineTo2D(gePoint2(box.max.x, box.max.y));
    rectangle->LineTo2D(gePoint2(box.min.x, box.max.y));
    rectangle->LineTo2D(gePoint2(box.min.x, box.min.y));
    kdContourGroup clip;
    clip.AddContour(std::move(rectangle));
    try {
        gpcHeap heap(1000000, 0, 40, 1000);
        return BooleanOfGroups(&group, &clip, kdBooleanIntersection, tolerance);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<kdContourGroup> FindIslandsAtLevel(const cmMeshModel& grid, double level)
{
    if (grid.IsEmpty())
        return nullptr;
    const utPaletteEntry palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    imgIndexedImage image(grid.GetColumns(), grid.GetRows(), palette, 2);
    if (!image.HasData())
        return nullptr;
    const double base = grid.GetZBase();
    int64_t marked = 0;
    for (int r = 0; r < grid.GetRows(); ++r) {
        uint8_t* pixels = image.Row(r);
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const float value = grid.Get(c, r);
            const bool above = value == utFloatGrid::NoValue || level < base + value;
            pixels[c] = above ? 1 : 0;
            marked += above;
        }
    }
    if (marked <= 4)
        return nullptr;
    // Islands of a single cell (area 1) are too small to leave standing; two cells and more stay.
    std::unique_ptr<kdContourGroup> islands = grid.TraceOutline(&image, 1.0, 1.5, nullptr);
    if (!islands || islands->IsEmpty())
        return nullptr;
    // The tracer's squares run from each sample to the next cell corner: centred on the samples,
    // an island lies as far off its samples on every side.
    const double halfX = grid.GetCellSizeX() / 2.0, halfY = grid.GetCellSizeY() / 2.0;
    islands->Transform2D(geMatrix3::translation(gePoint2(-halfX, -halfY)));
    return islands;
}
