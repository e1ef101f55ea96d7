#include "calc/creation/AreaClearancePasses.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cad/keEntityGroup.h"
#include "calc/creation/krRasterPathBuilder.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdOrderOptimiser.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVBitPassPlanner.h"
#include "offset/kdVoronoiDiagram.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "tools/mcTool.h"

mcAreaClearancePasses::mcAreaClearancePasses() = default;
mcAreaClearancePasses::~mcAreaClearancePasses() = default;

std::unique_ptr<mcContourGroupToolpath> ContourGroupToolpathOf(mcAreaClearancePasses& passes)
{
    if (!passes.contours || passes.contours->IsEmpty())
        return nullptr;
    const mcContourCutOrder order{.orderByLevel = passes.orderByLevel, .allContoursPerPass = passes.allContoursPerPass};
    return std::make_unique<mcContourGroupToolpath>(passes.name, std::move(passes.tool), passes.depths, order,
                                                    passes.posData, passes.ramping, passes.contours.get(), nullptr);
}

namespace {

// A stepdown that no cut reaches: a diamond drag scribes in one pass.
constexpr double kOnePassStepdown = 9999.99;

kdSequencingOptions OptionsOf(const mcSequencingData& sequencing)
{
    kdSequencingOptions options;
    for (int32_t option : sequencing.GetOptions())
        options.AddOption(option);
    return options;
}

// The tool's figures the strategies use, in job units.
struct ToolFigures {
    double cuttingRadius = 0; // at CutDepth, never beyond the tool; 0 when engraving
    double flatRadius = 0;    // the radius for a tool without a flat (a diamond drag keeps 0)
    double stepover = 0;
};

ToolFigures FiguresOf(const mcTool& tool, const mcPocketParameterData& params, bool metric)
{
    ToolFigures f;
    const double radius = tool.GetRadius(metric);
    f.cuttingRadius =
        params.m_secondFlag
            ? 0.0
            : std::min<double>(tool.GetProfileRadius(static_cast<float>(params.m_cutDepth), metric), radius);
    f.flatRadius = tool.GetFlatRadius(metric);
    if (!(f.flatRadius > 0) && tool.GetToolType() != DiamondDrag)
        f.flatRadius = radius;
    f.stepover = tool.AsProfile().GetStepover(metric);
    if (params.m_secondFlag && params.m_displayValue1 > 0)
        f.stepover = params.m_displayValue1;
    return f;
}

class Clearance {
public:
    Clearance(kdVoronoiDiagram& diagram, const mcTool& tool, const mcTool* secondTool,
              const mcPocketParameterData& params, const mcRampingData& ramping, const mcSequencingData& sequencing,
              const mcToolpathPosData& posData, std::unique_ptr<kdContourGroup>* preview, const cmMeshModel* relief,
              utProgressBar* progress)
        : m_diagram(diagram), m_tool(tool), m_second(secondTool), m_params(params), m_ramping(ramping),
          m_options(OptionsOf(sequencing)), m_posData(posData), m_preview(preview), m_relief(relief),
          m_progress(progress), m_metric(IsMetric()), m_tolerance(params.m_tolerance),
          m_figures(FiguresOf(tool, params, m_metric)),
          m_channel(HasToolWidthChannel(diagram, m_figures.flatRadius, m_tolerance))
    {
    }

    std::unique_ptr<mcAreaClearancePasses> Offsets();
    std::unique_ptr<mcAreaClearancePasses> SteppedRings();
    std::unique_ptr<mcAreaClearancePasses> Rasters();

private:
    double IntoChannel(double v) const { return m_channel ? ShrinkIntoChannel(v, m_tolerance) : v; }
    bool Cancelled() const { return m_progress && m_progress->IsCancelled(); }
    // Orders rings for machining, reduces them and turns them for the cut direction; false only
    // for an order stopped by a cancel.
    bool FinishRings(std::unique_ptr<kdContourGroup>& rings, double stepover);
    // The passes around contours: every contour at every step pass of CutDepth.
    std::unique_ptr<mcAreaClearancePasses> Passes(std::unique_ptr<kdContourGroup> contours);
    std::unique_ptr<mcAreaClearancePasses> Make(std::unique_ptr<kdContourGroup> contours);

    kdVoronoiDiagram& m_diagram;
    const mcTool& m_tool;
    const mcTool* m_second;
    const mcPocketParameterData& m_params;
    const mcRampingData& m_ramping;
    kdSequencingOptions m_options;
    const mcToolpathPosData& m_posData;
    std::unique_ptr<kdContourGroup>* m_preview;
    const cmMeshModel* m_relief;
    utProgressBar* m_progress;
    bool m_metric;
    double m_tolerance;
    ToolFigures m_figures;
    bool m_channel;
};

bool Clearance::FinishRings(std::unique_ptr<kdContourGroup>& rings, double stepover)
{
    kdContourGroupSorter sorter;
    if (!sorter.SortForPocket(rings.get(), false, m_options, m_tolerance, stepover, m_progress) && Cancelled())
        return false;
    if (auto reduced = rings->CreateReduced(m_tolerance))
        rings = std::move(reduced);
    if (m_params.m_cutDirection != 0)
        rings->ReverseAll();
    return true;
}

std::unique_ptr<mcAreaClearancePasses> Clearance::Make(std::unique_ptr<kdContourGroup> contours)
{
    if (m_relief) {
        contours = DrapeContoursOnRelief(contours.get(), *m_relief, m_posData);
        if (!contours)
            return nullptr;
    }
    auto passes = std::make_unique<mcAreaClearancePasses>();
    passes->name = m_params.m_toolpathName;
    passes->tool = m_tool.Clone(m_tool.IsMetric());
    passes->posData = m_posData;
    passes->ramping = m_ramping;
    passes->contours = std::move(contours);
    return passes;
}

std::unique_ptr<mcAreaClearancePasses> Clearance::Passes(std::unique_ptr<kdContourGroup> contours)
{
    AppendPreviewCopy(contours.get(), m_preview, false);
    mcToolpathDepths depths;
    CalculateStepPasses(depths, m_params, m_params.m_cutDepth, m_tool, m_metric);
    auto passes = Make(std::move(contours));
    if (passes)
        passes->depths = depths;
    return passes;
}

std::unique_ptr<mcAreaClearancePasses> Clearance::Offsets()
{
    const double stepover = AdjustStepover(m_diagram, m_figures.stepover, m_tolerance, false, m_metric);
    const double first = IntoChannel(m_figures.cuttingRadius);
    const double last = IntoChannel(m_figures.flatRadius);
    kdOffsetCreator creator(m_metric, m_tolerance);
    auto rings = creator.CreateOffsets(first, stepover, 0.0, 0, last, false, true, m_diagram);
    if (!rings || rings->IsEmpty() || !FinishRings(rings, stepover))
        return nullptr;
    return Passes(std::move(rings));
}

std::unique_ptr<mcAreaClearancePasses> Clearance::SteppedRings()
{
    kdVBitPassPlanner planner(m_diagram, m_params.m_cutDepth, &m_second->AsProfile(), &m_tool.AsProfile());
    const int levels = planner.GetClearPassCount();
    if (levels == 0)
        return nullptr;
    const double last = IntoChannel(m_figures.flatRadius);
    kdOffsetCreator creator(m_metric, m_tolerance);
    auto gathered = std::make_unique<kdContourGroup>(true);
    for (int i = 0; i < levels; ++i) {
        double depth = 0, first = 0, stepover = 0;
        planner.GetClearPass(i, depth, first, stepover);
        stepover = AdjustStepover(m_diagram, stepover, m_tolerance, true, m_metric);
        auto rings = creator.CreateOffsets(first, stepover, depth, 0, last, false, true, m_diagram);
        if (!rings || rings->IsEmpty() || !FinishRings(rings, stepover))
            return nullptr;
        if (i == levels - 1)
            AppendPreviewCopy(rings.get(), m_preview, false);
        gathered->AbsorbGroup(std::move(rings));
    }
    if (gathered->IsEmpty())
        return nullptr;
    auto passes = Make(std::move(gathered));
    if (passes) {
        SetFixedDepthPass(passes->depths, m_params.m_startDepth);
        passes->orderByLevel = false;
        passes->allContoursPerPass = false;
    }
    return passes;
}

std::unique_ptr<mcAreaClearancePasses> Clearance::Rasters()
{
    // The band the second tool finishes, beyond this tool's own reach.
    double extra = 0;
    if (m_second) {
        const bool metric = m_posData.IsInMM();
        const double secondFlat = m_second->GetFlatRadius(metric);
        if (m_second->GetToolType() != EndMill)
            extra = m_second->GetProfileRadius(static_cast<float>(std::fabs(m_params.m_cutDepth)), metric) - secondFlat;
        if (secondFlat > 0)
            extra += 0.8 * m_second->AsProfile().GetStepover(metric);
        kdVBitPassPlanner planner(m_diagram, m_params.m_cutDepth, &m_second->AsProfile(), &m_tool.AsProfile());
        double depth = 0, first = 0, stepover = 0;
        if (planner.GetClearPass(0, depth, first, stepover))
            extra = first - m_figures.flatRadius;
    }
    const int profileType = m_params.m_pocketProfileType;
    const bool allowance = m_params.m_doRaster && profileType != 0 && m_params.m_rasterAllowance != 0;
    double boundaryDistance = m_figures.cuttingRadius + extra;
    if (allowance)
        boundaryDistance += std::fabs(m_params.m_rasterAllowance);
    boundaryDistance = IntoChannel(boundaryDistance);

    kdOffsetCreator creator(m_metric, m_tolerance);
    auto boundary = creator.CreateOffset(boundaryDistance, false, m_diagram, nullptr);
    if (boundary && boundary->IsEmpty())
        boundary.reset();
    if (!boundary && !allowance)
        return nullptr;

    std::unique_ptr<kdContourGroup> rasters;
    if (boundary) {
        boundary->SetZ(0.0);
        const double stepover = m_figures.stepover;
        krRasterPathBuilder builder(boundary.get(), false, 10 * m_tolerance);
        rasters = builder.CreateRasterPaths(stepover, m_params.m_rasterAngle);
        if (m_params.m_do2ndRaster) {
            auto crossing = builder.CreateRasterPaths(stepover, m_params.m_rasterAngle + 90);
            if (crossing && !rasters)
                rasters = std::move(crossing);
            else if (crossing)
                rasters->AbsorbGroup(std::move(crossing));
        }
        if (rasters && rasters->IsEmpty())
            rasters.reset();
    }

    if (m_params.m_doRaster && profileType != 0) {
        if (m_params.m_rasterAllowance != 0) {
            boundary = creator.CreateOffset(m_figures.cuttingRadius + extra, false, m_diagram, nullptr);
            if (!boundary || boundary->IsEmpty())
                return nullptr;
            boundary->SetZ(0.0);
        }
        if (!boundary)
            return nullptr;
        if (m_params.m_cutDirection != 0)
            boundary->ReverseAll();
    } else if (rasters) {
        boundary.reset();
    }

    std::unique_ptr<kdContourGroup> contours;
    if (!rasters)
        contours = std::move(boundary);
    else if (!boundary)
        contours = std::move(rasters);
    else if (profileType == 1) {
        boundary->AbsorbGroup(std::move(rasters));
        contours = std::move(boundary);
    } else {
        rasters->AbsorbGroup(std::move(boundary));
        contours = std::move(rasters);
    }
    if (!contours)
        return nullptr;
    return Passes(std::move(contours));
}

} // namespace

std::unique_ptr<mcAreaClearancePasses>
CreateAreaClearancePasses(kdVoronoiDiagram* diagram, const mcTool* tool, const mcTool* secondTool,
                          const mcPocketParameterData& params, const mcRampingData& ramping,
                          const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                          std::unique_ptr<kdContourGroup>* preview, const cmMeshModel* relief, utProgressBar* progress)
{
    if (!tool || !diagram || diagram->HasFailed())
        return nullptr;
    Clearance clearance(*diagram, *tool, secondTool, params, ramping, sequencing, posData, preview, relief, progress);
    if (params.m_doRaster)
        return clearance.Rasters();
    if (secondTool)
        return clearance.SteppedRings();
    return clearance.Offsets();
}

bool CalculateStepPasses(mcToolpathDepths& depths, const mcToolpathParameterData& params, double depth,
                         const mcTool& tool, bool metric)
{
    // A diamond drag scribes at the depth in one pass, nose cone or not.
    const bool diamond = tool.GetToolType() == DiamondDrag;
    const double stepdown = diamond ? kOnePassStepdown : tool.GetStepdown(metric);
    depths.Clear();
    if (!(stepdown > 0))
        return false;
    depths.SetStartDepth(params.m_startDepth);
    if (!diamond && params.m_secondFlag && params.m_displayInt1 != 0) {
        const int n = std::max(params.m_displayInt2, 1);
        const double h = std::min(depth, params.m_displayValue2) / n;
        for (int k = n - 1; k >= 0; --k)
            depths.AddDepth(depth - k * h);
        return true;
    }
    return depths.Calculate(depth, stepdown, false);
}

void SetFixedDepthPass(mcToolpathDepths& depths, double startDepth)
{
    depths.Clear();
    depths.SetStartDepth(std::fabs(startDepth));
    depths.AddDepth(0.0);
}

void AppendPreviewCopy(const kdContourGroup* group, std::unique_ptr<kdContourGroup>* preview, bool reverse)
{
    if (!group || group->IsEmpty() || !preview)
        return;
    auto copy = group->Clone();
    if (!copy || copy->IsEmpty())
        return;
    if (reverse)
        copy->ReverseAll();
    if (*preview)
        (*preview)->AbsorbGroup(std::move(copy));
    else
        *preview = std::move(copy);
}

std::unique_ptr<kdContourGroup> DrapeContoursOnRelief(const kdContourGroup* group, const cmMeshModel& relief,
                                                      const mcToolpathPosData& posData)
{
    if (!group)
        return nullptr;
    const double step = 1.2 * relief.GetPixelSize();
    const double zBase = relief.GetZBase();
    const double safeZ = posData.GetSafeZ();
    auto heightAt = [&](const gePoint2& p) {
        const float h = relief.GetInterpolated(p.x, p.y);
        return h == utFloatGrid::NoValue ? safeZ : h + zBase;
    };
    auto draped = std::make_unique<kdContourGroup>(true);
    std::vector<gePoint2> points;
    for (const kdContour* contour : group->GetContourList()) {
        points.clear();
        if (!(step > 0) || contour->IsEmpty() || contour->GetPolyline(points, contour->GetTolerance()) < 1)
            return nullptr;
        auto out = std::make_unique<kdContour>(contour->GetId(), contour->GetTolerance());
        out->SetMark(contour->GetMark());
        out->MoveToXYZ(points[0].x, points[0].y, heightAt(points[0]));
        for (size_t i = 1; i < points.size(); ++i) {
            const gePoint2 a = points[i - 1], b = points[i];
            const double length = (b - a).length();
            if (length > step) {
                const int inserted = static_cast<int>(std::floor(length / step + 0.5)) - 1;
                for (int k = 1; k <= inserted; ++k) {
                    const double t = static_cast<double>(k) / (inserted + 1);
                    const gePoint2 p(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
                    out->LineToXYZ(p.x, p.y, heightAt(p));
                }
            }
            out->LineToXYZ(b.x, b.y, heightAt(b));
        }
        draped->AddContour(std::move(out));
    }
    return draped;
}

bool HasToolWidthChannel(const kdVoronoiDiagram& diagram, double radius, double tolerance)
{
    return diagram.HasEdgeAtClearance(radius, tolerance, true) && diagram.IsMinClearanceAbove(radius, tolerance);
}

double ShrinkIntoChannel(double distance, double tolerance) { return std::max(distance - tolerance, 0.999 * distance); }

double AdjustStepover(const kdVoronoiDiagram& diagram, double stepover, double tolerance, bool stepped, bool metric)
{
    for (int tries = 0; tries < 10 && diagram.HasClearanceNearMultiple(stepover, tolerance); ++tries)
        stepover = stepped ? std::min(0.999 * stepover, stepover - GetJobBaseTolerance(metric)) : 0.999 * stepover;
    return stepover;
}
