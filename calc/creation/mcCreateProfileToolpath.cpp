#include "calc/creation/mcCreateProfileToolpath.h"

#include <algorithm>
#include <cmath>

#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/mcToolpathProjector.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr double kFactoryInchTolerance = 0.00039370078740000005; // 0.01 mm
constexpr int kDiamondDrag = 9;

// The profile radius at a depth; far beyond any tool above the profile's height.
double RadiusAtDepth(const mcTool& tool, double depth, bool metric)
{
    return tool.GetRadiusAtHeight(static_cast<float>(depth), metric);
}

// The radius that cuts at the record's depth: the smaller of the profile's there and the tool's.
double CuttingRadius(const mcTool& tool, const mcProfileParameterData& params, bool metric)
{
    return std::min(RadiusAtDepth(tool, std::fabs(params.m_cutDepth), metric),
                    static_cast<double>(tool.GetRadius(metric)));
}

bool IsTaperedKind(int kind) { return kind == 3 || kind == 4 || kind == 5 || kind == 10; }

void Tell(bool interactive, unsigned id)
{
    if (interactive)
        mcShowToolpathMessage(id);
}

// A toolpath cuts something when it holds a record between its start and end records.
bool HasCuttingMoves(const mcToolpath& toolpath)
{
    constexpr int32_t kRecordHead = 32;
    return toolpath.HasMoves() && toolpath.GetMovesLength() > 2 * kRecordHead;
}

struct OffsetResult {
    std::unique_ptr<kdContourGroup> paths;
    double tabOffset = 0.0;
    bool oriented = true;
};

std::unique_ptr<kdContourGroup> Offset(kdContourGroup& source, double distance, const mcTool& tool, bool* lost)
{
    bool linkFailed = false;
    auto result =
        source.CreateOffset(distance, 0.0, 1, true, true, &linkFailed, false, false, &tool.AsProfile(), nullptr);
    if (result && result->IsEmpty())
        result.reset();
    if (!lost)
        return result;
    if (linkFailed)
        *lost = true;
    // Inward a vector too small for the tool leaves nothing behind: its index is missing from
    // the offsets, which take their sources' indices. Outward, vectors only merge.
    if (distance < 0.0) {
        for (const kdContour* contour : source.GetContourList()) {
            bool found = false;
            if (result)
                for (const kdContour* piece : result->GetContourList())
                    found = found || piece->GetOrderIndex() == contour->GetOrderIndex();
            if (!found)
                *lost = true;
        }
    }
    return result;
}

// The inlay variants' offsets (modes 1 to 3); none after a failure, with its message shown.
bool InlayOffsets(kdContourGroup& contours, const mcTool& tool, const mcProfileParameterData& params,
                  const mcSequencingData& sequencing, const mcToolpathPosData& posData, double r, bool metric,
                  bool interactive, OffsetResult& out)
{
    const double allowance = std::fabs(params.m_allowance);
    bool lost = false;
    if (params.m_profileMode == 1 || params.m_profileMode == 2) {
        auto inward = Offset(contours, -r, tool, &lost);
        if (!inward) {
            Tell(interactive, mcMsgInlayOffsetFailed);
            return false;
        }
        const double width = params.m_profileMode == 1 ? params.m_inlayStepWidth : 0.0;
        out.paths = Offset(*inward, 2.0 * r - allowance + width, tool, &lost);
        if (!out.paths) {
            Tell(interactive, mcMsgInlayOffsetFailed);
            return false;
        }
        out.tabOffset = r - allowance + width;
        if (params.m_profileMode == 2 && params.m_inlayStepWidth > 0.0) {
            // Rings outward from the inlay's outline across the step, evenly spaced at no more
            // than about a stepover, cut as nested rings.
            const double s = params.m_inlayStepWidth + allowance;
            const double o = tool.GetStepover(metric);
            int n = o > 0.0 ? static_cast<int>(std::floor(s / o)) : 1;
            if (o > 0.0 && s - n * o > 0.2 * o)
                ++n;
            n = std::max(n, 1);
            const double spacing = s / n;
            std::unique_ptr<kdContourGroup> base = out.paths->Clone();
            for (int k = 1; k <= n && base; ++k) {
                auto ring = base->CreateOffset(k * spacing, 0.0, 1, true, true, nullptr, false, false,
                                               &tool.AsProfile(), nullptr);
                if (!ring || ring->IsEmpty())
                    break;
                for (kdContour* contour : ring->GetContourList())
                    out.paths->AddContour(contour->Clone());
            }
            const double tolerance =
                10.0 * (out.paths->IsEmpty() ? GetJobBaseTolerance(metric) : out.paths->FirstContour()->GetTolerance());
            const gePoint3 home(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ());
            kdContourGroupSorter().OrderByTree(out.paths.get(), tolerance, home, MakeSequencingOptions(sequencing),
                                               nullptr);
            if (params.m_cutDirection == 0)
                out.paths->ReverseAll();
            out.oriented = false;
        }
    } else {
        // Female inlay: out by the radius, then back in past the vectors by the allowance, each
        // outer boundary with its holes on its own so that neighbours do not merge.
        kdContourTree tree(&contours, false, false, 10.0 * GetJobBaseTolerance(metric), nullptr);
        std::unique_ptr<kdContourGroupList> pieces =
            !tree.HasFailed() && tree.GetTopLevelCount() >= 2 ? tree.CreateGroupList() : nullptr;
        std::vector<kdContourGroup*> sources;
        if (pieces)
            sources = pieces->GetGroups();
        else
            sources.push_back(&contours);
        out.paths = std::make_unique<kdContourGroup>(true);
        for (kdContourGroup* piece : sources) {
            auto outward = Offset(*piece, r, tool, &lost);
            std::unique_ptr<kdContourGroup> inward =
                outward ? Offset(*outward, -(2.0 * r - allowance), tool, nullptr) : nullptr;
            if (!inward) {
                Tell(interactive, mcMsgInlayOffsetFailed);
                return false;
            }
            for (kdContour* contour : inward->GetContourList())
                out.paths->AddContour(contour->Clone());
        }
        out.tabOffset = r;
    }
    if (lost)
        Tell(interactive, mcMsgPartsLost);
    return true;
}

// Outside or inside offsets of the normal profile, square corners and sharpening included.
bool NormalOffsets(kdContourGroup& contours, const mcTool& tool, const mcProfileParameterData& params, double r,
                   bool sharpening, OffsetResult& out)
{
    const bool outside = params.m_profileType == 0;
    std::unique_ptr<kdContourGroup> allowanceOffset;
    kdContourGroup* source = &contours;
    if (!sharpening) {
        if (params.m_allowance > 0.0 && params.m_squareCorners && params.m_profileType != 2) {
            allowanceOffset = contours.CreateOffsetWithOpenContours(outside ? params.m_allowance : -params.m_allowance,
                                                                    0.0, 1, true, true, nullptr);
            if (!allowanceOffset || allowanceOffset->IsEmpty())
                return false;
            allowanceOffset->SharpenArcCorners(params.m_allowance, outside, (std::fabs(params.m_allowance) + r) * 5.0);
            source = allowanceOffset.get();
        } else {
            r += params.m_allowance;
        }
    }
    const double distance = outside ? r : -r;
    if (sharpening)
        out.paths =
            source->CreateOffset(distance, 0.0, 1, true, true, nullptr, true, false, &tool.AsProfile(), nullptr);
    else
        out.paths = source->CreateOffsetWithOpenContours(distance, 0.0, 1, true, true, nullptr);
    if (out.paths && !out.paths->IsEmpty() && params.m_squareCorners && params.m_profileType != 2)
        out.paths->SharpenArcCorners(r, outside, r * 5.0);
    if (sharpening && out.paths && !out.paths->IsEmpty()) {
        // The depth-keeping offset gives depths below the surface; the passes add the cut depth.
        out.paths->OffsetZ(params.m_cutDepth);
        if (auto reduced = out.paths->CreateReduced(params.m_tolerance))
            out.paths = std::move(reduced);
    }
    out.tabOffset = r + (params.m_squareCorners ? params.m_allowance : 0.0);
    return out.paths && !out.paths->IsEmpty();
}

// The pass depths below the start depth; false (with the error shown) for a pass list that goes
// deeper than the cut.
bool PassDepths(const mcTool& tool, const mcProfileParameterData& params, const mcToolpathDepthData& depthData,
                bool fluting, bool metric, mcToolpathDepths& depths)
{
    if (fluting) {
        if (tool.GetStepdown(metric) > params.m_startDepth + params.m_cutDepth)
            mcShowToolpathMessage(mcMsgFlutingStepdown);
        depths.Clear();
        depths.SetStartDepth(params.m_startDepth);
        depths.AddDepth(params.m_cutDepth);
        return true;
    }
    if (params.m_inlayStepDepth > 0.0)
        return CalculateStepPasses(depths, params, params.m_inlayStepDepth, tool, metric);
    mcToolpathDepthData copy = depthData;
    if (!copy.m_valid || copy.m_depths.GetCount() == 0)
        copy.BuildPasses(params.m_cutDepth, tool.GetStepdown(metric));
    depths = copy.m_depths;
    depths.SetStartDepth(params.m_startDepth);
    const double limit = params.m_cutDepth + 0.0001 + params.m_startDepth;
    bool bad = depths.GetStartDepth() > limit;
    for (size_t i = 0; i < depths.GetCount(); ++i)
        bad = bad || depths.GetDepth(i) > limit;
    if (bad) {
        ShowMessage("ERROR: Invalid pass depth calculated for profile toolpath - please contact Korvane");
        return false;
    }
    return true;
}

} // namespace

bool IsTaperedProfileTool(const mcTool* tool, const mcProfileParameterData& params)
{
    return tool && IsTaperedKind(tool->GetKind()) && params.m_profileType != 2 && params.m_cutDepth > 0.0;
}

std::unique_ptr<mcToolpath>
CreateProfileFromContours(std::unique_ptr<kdContourGroup> contours, const keEntityGroup* group, const mcTool* tool,
                          const mcProfileToolpathSettings& settings, const mcToolpathPosData& posData,
                          const mcProfileFromContoursOptions& options, std::string& typeText)
{
    const mcProfileParameterData& params = settings.params;
    const mcLeadData& leads = settings.leads;
    const mcSequencingData& sequencing = settings.sequencing;
    const bool interactive = options.interactive;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!contours || contours->IsEmpty() || !tool || !document)
        return nullptr;
    const bool metric = IsMetric();
    const double unitsTolerance = GetJobBaseTolerance(metric);
    contours->NumberContours();

    const bool sharpening = IsTaperedProfileTool(tool, params) && params.m_cornerSharpen && params.m_profileMode == 0;
    const double toolRadius = tool->GetRadius(metric);
    if (sharpening && toolRadius < RadiusAtDepth(*tool, std::fabs(params.m_cutDepth), metric))
        return nullptr;

    mcRampingData rampingCopy = settings.ramping;
    const bool fluting = params.m_doFluting && params.m_profileType == 2 && params.m_profileMode == 0;
    if (fluting) {
        rampingCopy.m_doRamping = true;
        rampingCopy.m_rampingType = mcRampingData::Spiral;
    }

    const double r = CuttingRadius(*tool, params, metric);
    OffsetResult offsets;
    const kdContourGroup* paths = nullptr;
    bool orderDue = true;
    if (params.m_profileType == 2) {
        typeText = "Profile On";
        if (contours->HasBezierSpans() && !contours->FlattenBeziers(params.m_tolerance, true))
            return nullptr;
        // Closed vectors take the orientation of their nesting (outer ones anticlockwise, holes
        // clockwise), so that the toolpath turns them into climb or conventional cutting however
        // they were drawn. Open ones have no side: CutDirection 0 runs them against their drawn
        // direction, 1 along it.
        kdContourGroup closed(false);
        for (kdContour* contour : contours->GetContourList())
            if (contour->IsClosed())
                closed.AddContour(contour);
        if (!closed.IsEmpty())
            kdContourTree tree(&closed, true, true, unitsTolerance, nullptr);
        if (closed.GetCount() < contours->GetCount()) {
            if (params.m_cutDirection == 0)
                for (kdContour* contour : contours->GetContourList())
                    if (!contour->IsClosed())
                        contour->Reverse();
            orderDue = false;
        }
        paths = contours.get();
    } else {
        typeText = params.m_profileType == 1 ? "Profile Inside" : "Profile Outside";
        const bool made =
            params.m_profileMode >= 1 && params.m_profileMode <= 3
                ? InlayOffsets(*contours, *tool, params, sequencing, posData, r, metric, interactive, offsets)
                : NormalOffsets(*contours, *tool, params, r, sharpening, offsets);
        if (!made || !offsets.paths || offsets.paths->IsEmpty())
            return nullptr;
        paths = offsets.paths.get();
    }
    if (!paths || paths->IsEmpty())
        return nullptr;

    // From here on the paths are a group of our own, so that sorting and reduction may replace it.
    std::unique_ptr<kdContourGroup> own = offsets.paths ? std::move(offsets.paths) : std::move(contours);
    if (sequencing.HasOption(mcSequencingData::kMaxOption))
        own->SortByOrderIndex();

    const double inchTolerance = metric ? params.m_tolerance * kInchesPerMillimetre : params.m_tolerance;
    if (std::fabs(inchTolerance - kFactoryInchTolerance) > 0.01 * kFactoryInchTolerance)
        if (auto reduced = own->CreateReduced(params.m_tolerance))
            own = std::move(reduced);

    const gePoint3 home(posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ());
    if (orderDue && offsets.oriented && !own->SortForMachining(MakeSequencingOptions(sequencing), home))
        return nullptr;

    if (params.m_useTabs && !sharpening && !fluting && params.m_profileMode != 2) {
        if (!document->SelectionHasTabs())
            mcShowToolpathMessage(mcMsgNoTabsOnVectors);
        else if (!(params.m_tabLength > 0.0) || !(params.m_tabThickness > 0.0))
            mcShowToolpathMessage(mcMsgTabSizeInvalid);
        else if (!document->TransferTabs(own.get(), params.m_profileType == 2 ? 0.0 : offsets.tabOffset,
                                         2.0 * toolRadius + params.m_tabLength, params.m_tabThickness, params.m_tabs3d))
            mcShowToolpathMessage(mcMsgTabsNotPlaced);
    }

    mcProfileToolpathData data;
    data.m_cutDirection = params.m_cutDirection;
    data.m_profileType = params.m_profileType;
    data.m_oriented = offsets.oriented;

    mcToolpathDepths depths;
    if (!PassDepths(*tool, params, settings.depths, fluting, metric, depths))
        return nullptr;
    data.SetPassDepths(depths);
    mcProfileCutOptions cut;
    cut.tolerance = unitsTolerance;
    cut.movableStart = !params.m_keepStartPoints && !leads.m_doLeadIn && !fluting;
    cut.fluting = fluting;
    cut.alternateOpenPasses = options.alternateOpenPasses;
    cut.leadsShortened = options.leadsShortened;
    cut.preview = options.preview;
    auto toolpath =
        std::make_unique<mcProfileToolpath>(params.m_toolpathName, tool->Clone(tool->IsMetric()), data, rampingCopy,
                                            leads, posData, own.get(), group ? group->Clone() : nullptr, cut);
    if (!HasCuttingMoves(*toolpath))
        return nullptr;
    if (params.m_profileType == 2 && !orderDue) {
        mcTPO_Optimiser optimiser(toolpath.get(), sequencing);
        optimiser.OptimiseToolpath(toolpath.get());
    }
    TagProfileToolpath(typeText, toolpath.get(), params, settings.tabs, rampingCopy, leads, sequencing, settings.filter,
                       settings.depths);
    return toolpath;
}

mcToolpath* mcCreateProfileToolpath(const mcProfileToolpathSettings& settings, const mcToolpathPosData& posData,
                                    const mcTool* tool, const mcCreationRun& run)
{
    const mcProfileParameterData& params = settings.params;
    const bool interactive = run.interactive;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!tool || !document)
        return nullptr;
    const bool metric = IsMetric();
    auto group = std::make_unique<keEntityGroup>(document, true, true);
    if (group->GetCount() == 0) {
        Tell(interactive, mcMsgNothingSelected);
        return nullptr;
    }
    bool countOpen = false;
    if (params.m_profileType != 2) {
        int open = 0, total = 0;
        auto probe = document->ContoursFromGroup(group.get(), false, true, false, &open, nullptr);
        total = probe ? probe->GetCount() : 0;
        countOpen = open < total;
    }
    auto contours = document->ContoursFromGroup(group.get(), interactive, countOpen, true, nullptr, nullptr);
    if (!contours)
        return nullptr;
    contours->SetZ(0.0);

    if (IsTaperedProfileTool(tool, params) && params.m_cornerSharpen) {
        const double toolRadius = tool->GetRadius(metric);
        if (toolRadius < RadiusAtDepth(*tool, std::fabs(params.m_cutDepth), metric)) {
            if (interactive)
                mcShowDepthAboveProfile(tool->GetProfileHeight(static_cast<float>(0.99 * toolRadius), metric));
            return nullptr;
        }
    }

    const double deepest = params.m_secondFlag && params.m_displayInt1 != 0
                               ? params.m_displayValue2 + params.m_startDepth
                               : params.m_startDepth + params.m_cutDepth;
    if (interactive && tool->GetKind() != kDiamondDrag && !GetRotaryWrapState().IsActive()) {
        const mcMaterialBlock* block = GetJobMaterialBlock();
        if (block && block->Thickness() < deepest && !mcAskCutBelowMaterial(block->Thickness(), deepest))
            return nullptr;
    }

    std::unique_ptr<kdContourGroup> secondStage = params.m_profileMode == 2 ? contours->Clone() : nullptr;
    bool leadsShortened = false;
    std::unique_ptr<kdContourGroup> preview;
    std::string typeText;
    mcProfileFromContoursOptions options;
    options.interactive = interactive;
    options.leadsShortened = &leadsShortened;
    options.preview = run.makePreview ? &preview : nullptr;
    std::unique_ptr<mcToolpath> result =
        CreateProfileFromContours(std::move(contours), group.get(), tool, settings, posData, options, typeText);

    if (result && secondStage) {
        mcProfileToolpathSettings stage = settings;
        stage.params.m_startDepth = params.m_startDepth + params.m_inlayStepDepth;
        stage.params.m_cutDepth = params.m_cutDepth - params.m_inlayStepDepth;
        stage.params.m_profileMode = 1;
        stage.params.m_inlayStepDepth = 0.0;
        stage.depths.m_depths.SetStartDepth(stage.params.m_startDepth);
        stage.depths.BuildPasses(stage.params.m_cutDepth, tool->GetStepdown(metric));
        std::unique_ptr<kdContourGroup> secondPreview;
        std::string secondType;
        options.preview = run.makePreview ? &secondPreview : nullptr;
        std::unique_ptr<mcToolpath> second =
            CreateProfileFromContours(std::move(secondStage), group.get(), tool, stage, posData, options, secondType);
        if (second) {
            if (preview && secondPreview) {
                for (kdContour* contour : secondPreview->GetContourList())
                    preview->AddContour(contour->Clone());
            } else if (secondPreview) {
                preview = std::move(secondPreview);
            }
            auto composite = std::make_unique<mcCompositeToolpath>(params.m_toolpathName, tool->Clone(tool->IsMetric()),
                                                                   posData, group->Clone());
            composite->AddToolpath(std::move(result));
            composite->AddToolpath(std::move(second));
            TagProfileToolpath(typeText, composite.get(), params, settings.tabs, settings.ramping, settings.leads,
                               settings.sequencing, settings.filter, settings.depths);
            result = std::move(composite);
        }
    }

    if (result && params.m_projectToolpath)
        result = ProjectOntoJobRelief(std::move(result), run.progress);

    mcToolpathManager& manager = GetDocumentToolpathManager(document);
    const bool editing = !params.m_objectId.IsNull();
    mcToolpath* registered = nullptr;
    if (result) {
        if (editing)
            result->SetId(params.m_objectId);
        SetToolpathActiveSheet(result.get());
        registered = result.get();
        const bool added = editing ? manager.AddOrReplace(std::move(result), false) : manager.Add(std::move(result));
        if (!added)
            registered = nullptr;
    }
    if (registered && interactive && leadsShortened)
        mcShowToolpathMessage(mcMsgLeadsShortened);
    if (registered && preview) {
        const double width = 2.0 * std::min(static_cast<double>(tool->GetRadius(metric)),
                                            RadiusAtDepth(*tool, params.m_cutDepth, metric));
        document->SetToolpathPreview(std::move(preview), registered->GetId(), 0, width, metric, true);
    }
    if (!registered && interactive)
        mcShowToolpathMessage(mcMsgNoToolpath);
    return registered;
}

void TagProfileToolpath(const std::string& typeText, mcToolpath* toolpath, const mcProfileParameterData& params,
                        const mcTabsData& tabs, const mcRampingData& ramping, const mcLeadData& leads,
                        const mcSequencingData& sequencing, const kcGeometryFilter& filter,
                        const mcToolpathDepthData& depths)
{
    if (!toolpath)
        return;
    params.Write(toolpath);
    ramping.Write(toolpath);
    leads.Write(toolpath);
    sequencing.Write(toolpath);
    toolpath->SetString("EditingDialog", "uiProfileMachineForm");
    toolpath->SetString("ToolpathType", typeText);
    toolpath->SetDouble("_2dToolpathTolerance", params.m_tolerance);
    tabs.Write(toolpath);
    filter.WriteParameters(&toolpath->GetParameters());
    depths.WriteKeys(toolpath);
}

bool ReadProfileToolpathSettings(mcToolpath* toolpath, mcProfileParameterData& params, mcTabsData& tabs,
                                 mcRampingData& ramping, mcLeadData& leads, mcSequencingData& sequencing,
                                 kcGeometryFilter& filter, mcToolpathDepthData& depths)
{
    if (!toolpath)
        return true;
    if (mcProfileParameterData::IsPresent(toolpath)) {
        params.Read(toolpath);
    } else {
        // Older files kept the settings under plain keys.
        auto readDouble = [toolpath](const char* key, double& value) { value = toolpath->GetDouble(key, value, true); };
        auto readBool = [toolpath](const char* key, bool& value) { value = toolpath->GetBool(key, value, true); };
        readDouble("StartDepth", params.m_startDepth);
        readDouble("CutDepth", params.m_cutDepth);
        readDouble("Allowance", params.m_allowance);
        readDouble("Tolerance", params.m_tolerance);
        readBool("KeepStartPoints", params.m_keepStartPoints);
        readBool("SquareCorners", params.m_squareCorners);
        readBool("CornerSharpen", params.m_cornerSharpen);
        readBool("UseTabs", params.m_useTabs);
        readDouble("TabLength", params.m_tabLength);
        readDouble("TabThickness", params.m_tabThickness);
        readBool("3dTabs", params.m_tabs3d);
        const bool metric = IsMetric();
        const bool inMM = toolpath->GetBool("InMM", metric, true);
        if (inMM != metric) {
            const double factor = inMM ? kInchesPerMillimetre : kMillimetresPerInch;
            for (double* length : {&params.m_startDepth, &params.m_cutDepth, &params.m_allowance, &params.m_tolerance,
                                   &params.m_tabLength, &params.m_tabThickness})
                *length *= factor;
        }
        params.m_cutDirection = toolpath->GetInt("CutDirection", params.m_cutDirection, true);
        params.m_profileType = toolpath->GetInt("ProfileType", params.m_profileType, true);
        params.m_showAdvancedOptions = true;
    }
    tabs.Read(toolpath);
    if (mcRampingData::IsPresent(toolpath))
        ramping.Read(toolpath);
    if (mcLeadData::IsPresent(toolpath))
        leads.Read(toolpath);
    if (mcSequencingData::IsPresent(toolpath))
        sequencing.Read(toolpath);
    if (kcGeometryFilter::IsStoredIn(&toolpath->GetParameters()))
        filter.ReadParameters(&toolpath->GetParameters(), nullptr);
    if (mcToolpathDepthData::HasDepthKeys(toolpath))
        depths.ReadKeys(toolpath);
    return true;
}

std::unique_ptr<mcToolpath> ProjectToolpathOntoRelief(mcToolpath* toolpath, cmMeshModel* relief, double tolerance,
                                                      utProgressBar* progress,
                                                      const mcProjectOntoReliefOptions& options)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!toolpath || !relief || !block || !toolpath->GetTool())
        return nullptr;
    if (options.refuseDrillBanks && toolpath->GetTool()->IsDrillBank())
        return nullptr;
    mcToolpathProjector projector(toolpath->GetTool(), relief, true, false, -relief->GetZBase(), IsMetric(), progress);
    std::unique_ptr<mcToolpath> projected = projector.ProjectToolpath(toolpath, tolerance, true, *block);
    if (projected) {
        projected->CopySettingsFrom(*toolpath, true, true, true, true);
        // The projected moves no longer run along the vectors' contours.
        projected->SetContourFlag(false);
    }
    return projected;
}

std::unique_ptr<mcToolpath> ProjectOntoJobRelief(std::unique_ptr<mcToolpath> toolpath, utProgressBar* progress)
{
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    rlfDrawableRelief* relief = models ? models->GetCompositeRelief() : nullptr;
    if (!toolpath || !relief)
        return toolpath;
    auto projected = ProjectToolpathOntoRelief(toolpath.get(), relief,
                                               mcToolpathSettings::GetDefaultTolerance(IsMetric(), 0), progress);
    return projected ? std::move(projected) : std::move(toolpath);
}
