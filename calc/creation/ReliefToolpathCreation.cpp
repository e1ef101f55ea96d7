/*
 * Creates finishing and roughing toolpaths for the job's composite relief, and reads their records
 * back for editing. Both kinds start from the selected contours, or from the material rectangle
 * when nothing is selected, and offset that boundary by the record's allowance. Finishing clears
 * the region as a flat pattern through the pocket code and then projects the pattern onto the
 * relief, while roughing leaves the calculation to the relief machining manager. The result is
 * named, tagged with its record and filter, and only then registered, so a failure before that
 * point leaves an edited toolpath in place.
 */
#include "calc/creation/ReliefToolpathCreation.h"

#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "calc/models/triMC_SideData.h"
#include "calc/models/triModelTab.h"
#include "calc/relief/triReliefMachiningManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcRoughMachineData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

// Joins the four corners, starting at the minimum and running anticlockwise, into one closed
// contour. An unset box, or a side the contour refuses, gives none, so callers must check the
// result.
std::unique_ptr<kdContourGroup> MaterialRectangleBoundary(const geBox2& material)
{
    if (material.isUnset())
        return nullptr;
    const gePoint2 corners[] = {
        material.min, {material.max.x, material.min.y}, material.max, {material.min.x, material.max.y}};
    // The job's default tolerance: 0.001 mm or 0.00004 inch.
    auto outline = std::make_unique<kdContour>(-1, 0.0);
    // The modulo closes the outline: at i = 3 the end index is 4 % 4 = 0, which leads back to the
    // first corner.
    for (int i = 0; i < 4; ++i)
        if (!outline->AddLine2D(corners[i], corners[(i + 1) % 4]))
            return nullptr;
    auto group = std::make_unique<kdContourGroup>(true);
    if (!group->AddContour(std::move(outline)))
        return nullptr;
    return group;
}

std::unique_ptr<kdContourGroup> OffsetBoundary(std::unique_ptr<kdContourGroup> boundary, double distance,
                                               bool arcsAsArcs)
{
    if (!boundary || distance == 0.0)
        return boundary;
    std::unique_ptr<kdContourGroup> offset = boundary->CreateOffsetSimple(distance, 0.0, 1, arcsAsArcs);
    // An offset that fails or leaves nothing falls back to the boundary as it was passed in, so a
    // non-null boundary never becomes null here. Callers cannot tell from the result whether the
    // offset was applied.
    if (!offset || offset->IsEmpty())
        return boundary;
    return offset;
}

// Small material gets a five times finer tolerance. Both sides must be under the limit: in a
// metric job 74 by 74 turns a default of 0.01 into 0.002, while 74 by 200, or a side of exactly
// 75, keeps 0.01. An unset box keeps the default too.
double RoughingTolerance(double defaultTolerance, const geBox2& material, bool metric)
{
    const double small = metric ? 75.0 : 3.0;
    if (!material.isUnset() && material.max.x - material.min.x < small && material.max.y - material.min.y < small)
        return defaultTolerance / 5.0;
    return defaultTolerance;
}

// Raises the allowance to at least twice the tolerance. With a tolerance of 0.01, an allowance of
// 0.005 becomes 0.02 and one of 0.5 stays; zero and negative values are raised as well.
double RoughingAllowanceUsed(double allowance, double tolerance)
{
    return allowance < 2.0 * tolerance ? 2.0 * tolerance : allowance;
}

namespace {

// The record, the editing form, the kind, then the filter: the order both kinds keep.
void TagRecordAndFilter(const char* form, const std::string& kind, mcToolpath& toolpath,
                        const mcToolpathParameterData& params, const kcGeometryFilter& filter)
{
    params.Write(&toolpath);
    toolpath.SetString("EditingDialog", form);
    toolpath.SetString("ToolpathType", kind);
    filter.WriteParameters(&toolpath.GetParameters());
}

} // namespace

void TagFinishToolpath(const std::string& kind, mcToolpath& toolpath, const mcPocketParameterData& params,
                       const kcGeometryFilter& filter)
{
    TagRecordAndFilter("uiFinishMachineForm", kind, toolpath, params, filter);
}

void ReadFinishData(mcToolpath& toolpath, mcPocketParameterData& params, kcGeometryFilter& filter)
{
    if (mcPocketParameterData::IsPresent(&toolpath)) {
        params.Read(&toolpath);
        // Overrides the stored value so that the record agrees with CreateFinishPattern, which
        // calculates without preserved arcs.
        params.m_preserveArcs = false;
    }
    if (kcGeometryFilter::IsStoredIn(&toolpath.GetParameters()))
        filter.ReadParameters(&toolpath.GetParameters(), nullptr);
}

void TagRoughToolpath(const std::string& kind, mcToolpath& toolpath, const mcRoughMachineData& params,
                      const kcGeometryFilter& filter)
{
    TagRecordAndFilter("uiRoughMachineForm", kind, toolpath, params, filter);
}

void ReadRoughRecordAndFilter(mcToolpath& toolpath, mcRoughMachineData& params, kcGeometryFilter& filter)
{
    // The roughing record is detected by the pocket record's presence test. When it is absent, the
    // caller's values stay as they were, and the filter is still looked for separately.
    if (mcPocketParameterData::IsPresent(&toolpath))
        params.Read(&toolpath);
    if (kcGeometryFilter::IsStoredIn(&toolpath.GetParameters()))
        filter.ReadParameters(&toolpath.GetParameters(), nullptr);
}

// Makes the flat clearance pattern that is later projected onto the relief. The caller's record is
// left alone: changes go into a local copy, and the ramping and sequencing records are built here.
std::unique_ptr<mcToolpath> CreateFinishPattern(kdContourGroup& region, const mcTool& tool,
                                                const mcPocketParameterData& params, const mcToolpathPosData& posData,
                                                utProgressBar* progress, bool& failed)
{
    mcRampingData ramping;
    // Ramping needs both the flag and a distance above 0; otherwise the default ramping record is
    // passed on.
    if (params.m_doRamping && params.m_rampDistance > 0.0) {
        ramping.m_doRamping = true;
        ramping.m_rampingDistance = params.m_rampDistance;
    }
    mcSequencingData sequencing;
    // Walks a copy of the option list, because SetOption acts on the very record the list belongs
    // to. Clearing every listed option first makes option 4 the one choice that is switched on.
    for (const int32_t option : std::vector<int32_t>(sequencing.GetOptions()))
        sequencing.SetOption(option, false);
    sequencing.SetOption(4, true);
    // The finishing boundary's diagram never keeps arcs.
    mcPocketParameterData pattern = params;
    pattern.m_preserveArcs = false;
    failed = false;
    return ContourGroupToolpathFrom(region, tool, pattern, ramping, sequencing, posData, nullptr, progress, failed);
}

std::unique_ptr<mcToolpath> ProjectFinishPattern(mcToolpath& pattern, cmMeshModel* relief, double tolerance,
                                                 utProgressBar* progress)
{
    return ProjectToolpathOntoRelief(&pattern, relief, tolerance, progress);
}

// Runs the whole finishing calculation on a given boundary but does not register the result. When
// it returns none, told says whether the user already knows why, through a message, a cancel or a
// declined question, so that the caller does not add a second message. An empty boundary or a
// failed calculation leaves told false.
std::unique_ptr<mcToolpath> CreateFinishToolpathFromBoundary(kdContourGroup& boundary, const keEntityGroup* entities,
                                                             const mcTool& tool, const mcPocketParameterData& params,
                                                             const mcToolpathPosData& posData,
                                                             const kcGeometryFilter& filter, const mcCreationRun& run,
                                                             bool& told)
{
    told = false;
    if (boundary.IsEmpty())
        return nullptr;
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    rlfDrawableRelief* relief = models ? models->GetCompositeRelief() : nullptr;
    if (!relief || relief->IsTransparent()) {
        mcShowToolpathMessage(mcMsgNoReliefHeights);
        told = true;
        return nullptr;
    }
    // Works on a clone, since OffsetBoundary takes ownership and the boundary belongs to the
    // caller.
    std::unique_ptr<kdContourGroup> region = OffsetBoundary(boundary.Clone(), params.m_allowance, false);
    if (!region)
        return nullptr;
    {
        // The tree serves only as a check that the offset contours can be nested; it is destroyed
        // at the end of this block, before the region is cut.
        kdContourTree tree(region.get(), false, false, params.m_tolerance, nullptr);
        if (tree.HasFailed())
            return nullptr;
    }
    bool failed = false;
    std::unique_ptr<mcToolpath> clearance = CreateFinishPattern(*region, tool, params, posData, run.progress, failed);
    if (!clearance) {
        // The failed flag covers both a failed diagram and a cancel, so the progress is asked
        // which it was. Only a cancel counts as told.
        told = failed && run.progress && run.progress->IsCancelled();
        return nullptr;
    }
    // The projection uses the job's default tolerance, not the record's, which applied to the flat
    // pattern.
    std::unique_ptr<mcToolpath> projected =
        ProjectFinishPattern(*clearance, relief, mcToolpathSettings::GetDefaultTolerance(IsMetric(), 0), run.progress);
    clearance.reset();
    if (!projected) {
        told = run.progress && run.progress->IsCancelled();
        return nullptr;
    }

    // Material check: ask before cutting below the material's bottom.
    const mcMaterialBlock* block = GetJobMaterialBlock();
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    const geBox3& box = projected->GetBounds();
    // The question is left out for non-interactive runs, diamond drag tools and wrapped jobs, and
    // when there is no block or no bounds to measure.
    if (run.interactive && block && !box.isUnset() && !dynamic_cast<const mcDiamondDragTool*>(&tool) &&
        !(document && document->IsWrapped())) {
        // Depth is measured from the material surface to the toolpath's lowest point. With the
        // surface at Z 0, a lowest Z of -18.5 and a thickness of 18, the excess is 0.5 and the
        // question is asked; an excess of 0.0005 passes without it.
        const double depth = block->ZFromSurface(0.0) - box.min.z;
        if (depth - block->Thickness() > 0.00099 && !mcAskCutBelowMaterial(block->Thickness(), depth)) {
            told = true;
            return nullptr;
        }
    }
    projected->SetName(params.m_toolpathName);
    // Stores a copy, because the group stays with the caller. A null group means that the boundary
    // came from the material, and none is stored.
    if (entities)
        projected->SetEntityGroup(std::make_unique<keEntityGroup>(*entities));
    TagFinishToolpath("FinishMachine", *projected, params, filter);
    return projected;
}

namespace {

// The selection's contours, or the material rectangle when nothing is selected, at Z 0; none
// when there is no boundary.
std::unique_ptr<kdContourGroup> SelectionOrMaterialBoundary(mcIToolpathDocument& document, keEntityGroup& entities,
                                                            bool interactive)
{
    std::unique_ptr<kdContourGroup> boundary;
    if (entities.GetCount() > 0) {
        int openCount = 0, overlapCount = 0;
        // A selection that yields no contours ends in none; the material rectangle stands in only
        // when nothing is selected.
        boundary = document.ContoursFromGroup(&entities, interactive, true, true, &openCount, &overlapCount);
    } else if (const mcMaterialBlock* block = GetJobMaterialBlock()) {
        const geBox3& extent = block->GetBox();
        if (!extent.isUnset())
            boundary = MaterialRectangleBoundary(geBox2({extent.min.x, extent.min.y}, {extent.max.x, extent.max.y}));
    }
    if (!boundary || boundary->IsEmpty())
        return nullptr;
    boundary->SetZ(0.0);
    return boundary;
}

// A new toolpath is added; an edited one takes the edited toolpath's id and place.
mcToolpath* Register(mcIToolpathDocument& document, std::unique_ptr<mcToolpath> made, const GUID& editedId)
{
    // A null id in the record means a new toolpath. Otherwise the id has to be set before the
    // manager sees the toolpath, so that it can find the one to replace.
    const bool editing = editedId != GUID::Null();
    if (editing)
        made->SetId(editedId);
    SetToolpathActiveSheet(made.get());
    // The raw pointer is taken before ownership moves to the manager, and it is handed out only
    // when the manager reports success.
    mcToolpath* result = made.get();
    mcToolpathManager& manager = GetDocumentToolpathManager(&document);
    const bool added = editing ? manager.AddOrReplace(std::move(made), false) : manager.Add(std::move(made));
    return added ? result : nullptr;
}

} // namespace

mcToolpath* CreateFinishToolpath(const mcPocketParameterData& params, const mcToolpathPosData& posData,
                                 const kcGeometryFilter& filter, const mcTool* tool, const mcCreationRun& run)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !tool)
        return nullptr;
    auto entities = std::make_unique<keEntityGroup>(document, true, true);
    std::unique_ptr<kdContourGroup> boundary = SelectionOrMaterialBoundary(*document, *entities, run.interactive);
    if (!boundary)
        return nullptr;
    bool told = false;
    // An empty selection is passed as null, so that a toolpath made from the material rectangle
    // carries no entity group.
    std::unique_ptr<mcToolpath> made = CreateFinishToolpathFromBoundary(
        *boundary, entities->GetCount() > 0 ? entities.get() : nullptr, *tool, params, posData, filter, run, told);
    if (!made) {
        // An edit that fails keeps the toolpath it would have replaced.
        if (run.interactive && !told)
            mcShowToolpathMessage(mcMsgNoToolpath);
        return nullptr;
    }
    return Register(*document, std::move(made), params.m_objectId);
}

// Unlike finishing, roughing needs a material block even when contours are selected, because the
// block supplies the tolerance, the base height and the volume given to the manager. Declining the
// allowance question, or a relief that is missing or transparent, ends the run before anything is
// calculated.
mcToolpath* CreateRoughToolpath(const mcRoughMachineData& params, const mcToolpathPosData& posData,
                                const kcGeometryFilter& filter, const mcTool* tool, const mcCreationRun& run)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!document || !models || !tool || !block)
        return nullptr;
    const bool metric = IsMetric();
    auto entities = std::make_unique<keEntityGroup>(document, true, true);
    std::unique_ptr<kdContourGroup> boundary = SelectionOrMaterialBoundary(*document, *entities, run.interactive);
    if (!boundary)
        return nullptr;
    boundary = OffsetBoundary(std::move(boundary), params.m_allowance, false);

    const geBox3& material = block->GetBox();
    // Only the block's XY footprint decides the tolerance. An unset box is passed on as unset,
    // which selects the default.
    const double tolerance = RoughingTolerance(
        mcToolpathSettings::GetDefaultTolerance(metric, 0),
        material.isUnset() ? geBox2() : geBox2({material.min.x, material.min.y}, {material.max.x, material.max.y}),
        metric);
    // The raised value is used for both the question below and the calculation, so the user is
    // asked about the allowance that will really be left. With a flat radius of 3 the limit is
    // 0.41 * 3 = 1.23: an allowance of 1.5 asks, 1.2 does not.
    const double allowance = RoughingAllowanceUsed(params.m_roughingAllowance, tolerance);
    // The question's do-not-show-again choice is kept under message 1395, as the emboss question's
    // under its own id; a tick given with OK skips it from then on.
    if (run.interactive && 0.41 * tool->GetFlatRadius(metric) < allowance &&
        ShowMessageUnlessHidden("1395", mcFormatToolpathText(mcMsgRoughAllowanceLarge, {}), mcMaterialQuestionFlags,
                                IDOK) != IDOK)
        return nullptr;
    rlfDrawableRelief* relief = models->GetCompositeRelief();
    if (!relief || relief->IsTransparent()) {
        if (run.interactive)
            mcShowToolpathMessage(mcMsgNoReliefHeights);
        return nullptr;
    }
    double base = models->GetModelZBase();
    // Keeps the base from lying below the block: a model base of -20 over a block bottom of -18
    // becomes -18, while a higher base is kept.
    if (!material.isUnset() && base < material.min.z)
        base = material.min.z;
    triMC_HintList hints;
    hints.SetHint(4, 0.0);
    triReliefMachiningManager manager(relief, material, 6, boundary.get(), static_cast<float>(base), triModelMargins(),
                                      nullptr, nullptr, nullptr, nullptr, &hints);
    manager.SetHome({posData.GetHomeX(), posData.GetHomeY(), posData.GetHomeZ()});
    boundary.reset();
    if (!manager.Calculate(tool, allowance, params.m_roughingRasterAngle, posData.GetSafeZGap(), tolerance,
                           params.m_doZLevelRoughing, params.m_zLevelStrategy, params.m_zLevelProfile)) {
        // An edit that fails keeps the toolpath it would have replaced.
        if (run.interactive)
            mcShowToolpathMessage(params.m_doZLevelRoughing ? mcMsgZLevelRoughingFailed : mcMsgRasterRoughingFailed);
        return nullptr;
    }
    std::unique_ptr<k3dDrawable> result = manager.TakeResult(0);
    // The manager lists its result in the 3D view; the toolpath manager lists it again on Add.
    k3dDisplayList::Get().Remove(result.get(), false);
    // Until the release below, two smart pointers hold the same object, so nothing that can return
    // or throw may come between the null check and that release. When the result is not a
    // toolpath, the cast gives null and the first pointer frees the object.
    std::unique_ptr<mcToolpath> made(dynamic_cast<mcToolpath*>(result.get()));
    if (!made)
        return nullptr;
    result.release();
    made->SetName(params.m_toolpathName);
    // Ownership of the selection moves into the toolpath, so entities must not be used after this.
    if (entities->GetCount() > 0)
        made->SetEntityGroup(std::move(entities));
    TagRoughToolpath("RoughMachine", *made, params, filter);
    return Register(*document, std::move(made), params.m_objectId);
}

// Loads a roughing toolpath for editing. The id is set after the record is read, so recalculating
// replaces this very toolpath. The tool is cloned in its own units, not the job's, and belongs to
// the caller; a failed clone returns false although the record has already been filled.
bool ReadRoughParameters(mcToolpath* toolpath, mcRoughMachineData& params, kcGeometryFilter& filter,
                         std::unique_ptr<mcTool>& tool)
{
    if (!toolpath || !toolpath->GetTool())
        return false;
    ReadRoughRecordAndFilter(*toolpath, params, filter);
    params.m_objectId = toolpath->GetId();
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    return tool != nullptr;
}

// Works as ReadRoughParameters does, but goes through ReadFinishData, so a stored record comes
// back with arc preservation off. The null and tool checks come first, so on those failures the
// caller's values are untouched.
bool ReadFinishParameters(mcToolpath* toolpath, mcPocketParameterData& params, kcGeometryFilter& filter,
                          std::unique_ptr<mcTool>& tool)
{
    if (!toolpath || !toolpath->GetTool())
        return false;
    ReadFinishData(*toolpath, params, filter);
    params.m_objectId = toolpath->GetId();
    tool = toolpath->GetTool()->Clone(toolpath->GetTool()->IsMetric());
    return tool != nullptr;
}
