// Drilling and drill bank toolpaths: the levels, the calculation, the tags and the readers.
#include "calc/creation/DrillToolpathCreation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cad/kcContourShapes.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "calc/creation/mcCreatedToolpath.h"
#include "calc/creation/mcDrillBankTemplate.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/gePoint.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/TextTrim.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// How far, in the job's units, a cut may pass the underside of the material before the question
// about it is asked. With a thickness of 0.5, a depth of 0.5005 is over by 0.0005 and stays quiet,
// while 0.502 is over by 0.002 and asks. The number is not converted between metric and inch jobs.
constexpr double kBelowMaterialAllowance = 0.00099;

} // namespace

// Turns the record's depths, counted downwards from the material surface, into Z levels in the
// job's coordinates. The block does the conversion, so the result follows wherever Z zero is set
// on the material.
mcDrillingLevels DrillingLevels(const mcMaterialBlock& block, const mcDrillParameterData& record, double safeZ,
                                double toolStepdown)
{
    mcDrillingLevels levels;
    // The cut depth counts from the start depth: start 2 and cut 10 put the bottom 12 below the
    // surface. Taking the absolute value first and then negating keeps the bottom from ending up
    // above the surface when the sum is negative.
    levels.bottomZ = block.ZFromSurface(-std::fabs(record.m_cutDepth + record.m_startDepth));
    levels.startZ = block.ZFromSurface(-record.m_startDepth);
    levels.retractZ = safeZ;
    levels.peckStep = toolStepdown;
    // Between pecks the tool rises only to the gap above the start level: start 2 and gap 0.5 give
    // 1.5 below the surface. The minimum keeps a large gap from lifting it past the safe height.
    // Without pecking the retract stays at the safe height, and the tool's stepdown is replaced by
    // the single peck value.
    if (record.m_peckDrill)
        levels.retractZ =
            std::min(safeZ, block.ZFromSurface(-std::fabs(record.m_startDepth)) + std::fabs(record.m_retractGap));
    else
        levels.peckStep = kDrillSinglePeck;
    return levels;
}

// Converts a Z coordinate into a depth that is positive downwards. For a block 20 thick, a hole 15
// deep gives 15 either way: with Z zero on the surface it is 0 - (-15), with Z zero at the base it
// is 20 - 5.
double DepthBelowSurface(const mcMaterialBlock& block, double lowestZ)
{
    // The depth of Z zero below the surface is 0, half or all of the thickness by the origin.
    return block.GetZOriginDepth() - lowestZ;
}

// Expects a depth as DepthBelowSurface returns it, not a Z level. A hole drilled exactly to the
// underside gives a difference of 0 and does not count as below.
bool CutsBelowMaterial(const mcMaterialBlock& block, double depthBelowSurface)
{
    return depthBelowSurface - block.Thickness() > kBelowMaterialAllowance;
}

// Stores what ReadDrillData needs to bring the same settings back. The kind is a parameter because
// CreateDrillToolpath also tags drill banks made with the drill form through here.
void TagDrillToolpath(const std::string& kind, mcToolpath* toolpath, const mcDrillParameterData& record,
                      const mcSequencingData& sequencing, const kcGeometryFilter& filter)
{
    if (!toolpath)
        return;
    record.Write(toolpath);
    sequencing.Write(toolpath);
    // The same key is used by RegisterDrillEditingDialogs for the recalculation, so the two
    // strings have to change together.
    toolpath->SetString("EditingDialog", "uiDrillForm");
    toolpath->SetString("ToolpathType", kind);
    filter.WriteParameters(&toolpath->GetParameters());
}

// Unlike TagDrillToolpath, this stores no geometry filter, and ReadDrillBankParameters accordingly
// reads none from the toolpath.
void TagDrillBankToolpath(const std::string& kind, mcToolpath* toolpath, const mcDrillParameterData& record,
                          const mcSequencingData& sequencing)
{
    if (!toolpath)
        return;
    record.Write(toolpath);
    sequencing.Write(toolpath);
    toolpath->SetString("EditingDialog", "uiDrillBankForm");
    toolpath->SetString("ToolpathType", kind);
}

// What the toolpath does not hold stays as the caller passed it, so the incoming record,
// sequencing and filter act as defaults. A null toolpath leaves all three untouched.
void ReadDrillData(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                   kcGeometryFilter& filter)
{
    if (!toolpath)
        return;
    if (mcDrillParameterData::IsPresent(toolpath)) {
        record.Read(toolpath);
    } else {
        // Older files kept the settings under plain keys, in the units they were written in; a
        // value that is no finite number keeps the record's.
        auto readLength = [toolpath](const char* key, double& value) {
            const double read = toolpath->GetDouble(key, value, false);
            if (std::isfinite(read))
                value = read;
        };
        readLength("StartDepth", record.m_startDepth);
        readLength("CutDepth", record.m_cutDepth);
        record.m_peckDrill = toolpath->GetBool("PeckDrill", record.m_peckDrill, false);
        readLength("RetractGap", record.m_retractGap);
        const bool metric = IsMetric();
        // A toolpath without this mark is taken to be in the current units, so nothing is
        // converted.
        const bool storedInMM = toolpath->GetBool("InMM", metric, false);
        if (storedInMM != metric) {
            // A cut depth of 25.4 stored in millimetres becomes 1 in an inch job; 0.5 stored in
            // inches becomes 12.7 in a metric one.
            const double factor = storedInMM ? kInchesPerMillimetre : kMillimetresPerInch;
            record.m_startDepth *= factor;
            record.m_cutDepth *= factor;
        }
    }
    if (mcSequencingData::IsPresent(toolpath))
        sequencing.Read(toolpath);
    if (kcGeometryFilter::IsStoredIn(&toolpath->GetParameters()))
        filter.ReadParameters(&toolpath->GetParameters(), nullptr);
}

// Gathers everything CreateDrillToolpath needs to make the toolpath again. On false the tool is
// empty, but the record may already carry the toolpath's name and id, since those are read before
// the tool is checked.
bool ReadDrillParameters(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                         kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool)
{
    tool.reset();
    if (!toolpath)
        return false;
    record.m_toolpathName = std::string(TrimWhiteSpace(toolpath->GetName()));
    // The id travels in the record so that the recalculated toolpath is given the old one's
    // identity when it is built and registered.
    record.m_toolpathId = toolpath->GetId();
    const mcTool* held = toolpath->GetTool();
    if (!held)
        return false;
    // The caller gets its own copy, in the units the held tool already has, so it does not depend
    // on the toolpath staying alive during a recalculation.
    tool = held->Clone(held->IsMetric());
    if (!tool)
        return false;
    ReadDrillData(toolpath, record, sequencing, filter);
    // Has to follow ReadDrillData, which fills the filter passed here. The selection matters
    // beyond the form: CreateDrillToolpath takes its geometry from the selected vectors, not from
    // the toolpath.
    SelectToolpathVectors(toolpath, filter);
    return true;
}

// Succeeds only for a drill bank toolpath whose tool is a drill bank template; a null toolpath
// fails the same cast. The record is not touched until the head has been copied, so a false return
// leaves it as it was.
bool ReadDrillBankParameters(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                             kcGeometryFilter& filter, std::unique_ptr<mcDrillBankTemplate>& head)
{
    head.reset();
    auto* bank = dynamic_cast<mcDrillBankToolpath*>(toolpath);
    const auto* held = bank ? dynamic_cast<const mcDrillBankTemplate*>(bank->GetTool()) : nullptr;
    if (!held)
        return false;
    std::unique_ptr<mcTool> copy = held->Clone(held->IsMetric());
    // Clone returns the base type, so ownership moves in two steps. The copy is released only once
    // the cast has succeeded; if it fails, the original pointer still owns the clone and frees it.
    if (auto* asHead = dynamic_cast<mcDrillBankTemplate*>(copy.get())) {
        copy.release();
        head.reset(asHead);
    } else {
        return false;
    }
    record.m_toolpathName = std::string(TrimWhiteSpace(toolpath->GetName()));
    record.m_toolpathId = toolpath->GetId();
    SelectToolpathVectors(toolpath, filter);
    if (mcDrillParameterData::IsPresent(toolpath))
        record.Read(toolpath);
    if (mcSequencingData::IsPresent(toolpath))
        sequencing.Read(toolpath);
    return true;
}

// Makes one hole at the centroid of each contour that has one, whatever the contour's shape or
// size. The result belongs to the caller and is not registered. A null result means failure,
// unless the outcome is marked cancelled, which tells that the user declined the material
// question.
std::unique_ptr<mcToolpath> CreateDrillingToolpathFromContours(kdContourGroup* contours, const keEntityGroup* group,
                                                               const mcDrillParameterData& record,
                                                               const mcSequencingData& sequencing,
                                                               const mcToolpathPosData& posData,
                                                               const kcGeometryFilter& filter, const mcTool* tool,
                                                               bool makePreview, mcDrillOutcome* outcome)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!contours || contours->GetCount() == 0 || !tool || !block)
        return nullptr;
    contours->NumberContours();
    const bool metric = IsMetric();
    const mcDrillingLevels levels = DrillingLevels(*block, record, posData.GetSafeZ(), tool->GetStepdown(metric));

    std::vector<gePoint3> points;
    for (const kdContour* contour : contours->GetContourList()) {
        const gePoint2 centre = contour->GetCentroid();
        // A coordinate of DBL_MAX marks a contour without a usable centroid. Such a contour is
        // skipped and the others are still drilled.
        if (centre.x != DBL_MAX && centre.y != DBL_MAX)
            points.emplace_back(centre.x, centre.y, levels.bottomZ);
    }
    if (points.empty()) {
        mcShowToolpathMessage(mcMsgNoDrillPoint);
        return nullptr;
    }

    // The toolpath receives a clone of the entity group, because the caller keeps its own.
    std::unique_ptr<mcToolpath> toolpath = std::make_unique<mcDrillingToolpath>(
        record.m_toolpathName, tool, points, posData, levels.startZ, levels.peckStep, levels.retractZ,
        record.m_retractGap, record.m_retractAboveModel, record.m_dwellTime, group ? group->Clone() : nullptr);
    if (toolpath->IsEmpty())
        return nullptr;
    mcTPO_Optimiser optimiser(toolpath.get(), sequencing);
    optimiser.OptimiseToolpath(toolpath.get());
    TagDrillToolpath(kDrillKind, toolpath.get(), record, sequencing, filter);
    // Holes drilled straight from closed vectors keep that mark; a projection clears it.
    toolpath->SetContourFlag(contours->GetOpenContourCount() == 0);

    // Projection is optional to the end: with no document, no composite relief or no projected
    // result, the flat toolpath is kept and carries on through the steps below.
    if (record.m_projectToolpath) {
        cmJobDocument* job = GetActiveDocument();
        KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
        rlfDrawableRelief* relief = models ? models->GetCompositeRelief() : nullptr;
        if (relief) {
            std::unique_ptr<mcToolpath> projected =
                ProjectToolpathOntoRelief(toolpath.get(), relief, mcToolpathSettings::GetDefaultTolerance(metric, 1),
                                          nullptr, {.refuseDrillBanks = true});
            if (projected)
                toolpath = std::move(projected);
        }
    }
    // Set after the projection, which may have swapped in a different toolpath object; an id set
    // earlier would have gone to the one replaced.
    if (!record.m_toolpathId.IsNull())
        toolpath->SetId(record.m_toolpathId);
    if (makePreview)
        SetDrillToolpathPreview(points, toolpath.get(), levels.startZ, tool);

    const geBox3& bounds = toolpath->GetBounds();
    // The depth comes from the bounds of the finished toolpath, not from the record, so a
    // projection onto a relief is taken into account. With an active rotary wrap, or when the
    // bounds are unset, the question is not asked.
    if (!GetRotaryWrapState().IsActive() && !bounds.isUnset()) {
        const double depth = DepthBelowSurface(*block, bounds.min.z);
        if (CutsBelowMaterial(*block, depth) && !mcAskCutBelowMaterial(block->Thickness(), depth)) {
            if (outcome)
                outcome->cancelled = true;
            return nullptr;
        }
    }
    return toolpath;
}

// Drills the current selection and registers the result, with the tool deciding between single
// holes and a drill bank. The returned toolpath is the registered one; null covers both failure
// and a cancel, which only the outcome tells apart.
mcToolpath* CreateDrillToolpath(bool interactive, const mcDrillParameterData& record,
                                const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                const kcGeometryFilter& filter, const mcTool* tool, bool makePreview,
                                mcDrillOutcome* outcome)
{
    mcDrillOutcome local;
    // Callers may pass no outcome, yet the cancel is needed below to choose whether to report, so
    // a local one stands in. Clearing it keeps a cancel from an earlier call from silencing a real
    // failure.
    mcDrillOutcome& result = outcome ? *outcome : local;
    result = {};
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !tool)
        return nullptr;
    std::unique_ptr<keEntityGroup> group = SelectedVectorGroup(*document, interactive);
    if (!group)
        return nullptr;
    std::unique_ptr<kdContourGroup> contours =
        document->ContoursFromGroup(group.get(), interactive, true, true, nullptr, nullptr);
    if (!contours)
        return nullptr;

    std::unique_ptr<mcToolpath> made;
    if (tool->IsDrillBank()) {
        // If the tool is not a template after all, nothing is built and the case ends in the
        // common failure report below.
        const auto* head = dynamic_cast<const mcDrillBankTemplate*>(tool);
        if (head)
            made = BuildDrillBankToolpath(record, *head, group.get(), posData, tool, makePreview);
        if (made) {
            // The bank keeps the drill form's tags, so its recalculation comes back through
            // ReadDrillParameters and this function rather than through the drill bank form's
            // path.
            TagDrillToolpath(kDrillBankKindFromDrillForm, made.get(), record, sequencing, filter);
            mcTPO_Optimiser optimiser(made.get(), sequencing);
            optimiser.OptimiseToolpath(made.get());
        }
    } else {
        made = CreateDrillingToolpathFromContours(contours.get(), group.get(), record, sequencing, posData, filter,
                                                  tool, makePreview, &result);
    }
    mcToolpath* registered = made ? RegisterCreatedToolpath(*document, std::move(made), record.m_toolpathId) : nullptr;
    // A cancelled question is the user's answer, not a failure: nothing to report, and (as for
    // any failure) the edited toolpath stays where it was.
    if (!registered && interactive && !result.cancelled)
        mcShowToolpathMessage(mcMsgNoToolpath);
    return registered;
}

// Builds from the template, with the head passed on as the toolpath's tool; a recalculation gives
// the same object for both. The sequencing is only stored here, with no optimiser run in this
// function. There is no cancelled outcome, so an interactive caller sees the message whenever the
// build or the registration gives nothing.
mcToolpath* CreateDrillBankToolpath(bool interactive, const mcDrillBankTemplate& templateCopy,
                                    const mcDrillParameterData& record, const mcSequencingData& sequencing,
                                    const mcToolpathPosData& posData, const mcDrillBankTemplate& head, bool makePreview)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document)
        return nullptr;
    std::unique_ptr<keEntityGroup> group = SelectedVectorGroup(*document, interactive);
    if (!group)
        return nullptr;
    std::unique_ptr<mcToolpath> made =
        BuildDrillBankToolpath(record, templateCopy, group.get(), posData, &head, makePreview);
    if (made)
        TagDrillBankToolpath(kDrillBankKind, made.get(), record, sequencing);
    mcToolpath* registered = made ? RegisterCreatedToolpath(*document, std::move(made), record.m_toolpathId) : nullptr;
    if (!registered && interactive)
        mcShowToolpathMessage(mcMsgNoToolpath);
    return registered;
}

// Shows each hole as a circle of the width the tool cuts at its depth. The preview is handed over
// only when every circle could be made, so one hole without a radius means false and no new
// preview.
bool SetDrillToolpathPreview(const std::vector<gePoint3>& points, mcToolpath* toolpath, double startZ,
                             const mcTool* tool)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!toolpath || points.empty() || !tool || !document)
        return false;
    const bool metric = IsMetric();
    auto circles = std::make_unique<kdContourGroup>(true);
    for (const gePoint3& point : points) {
        // The tool's full radius caps the cut (a flat radius is 0 for every tool with a point).
        const double radius = std::min(
            static_cast<double>(tool->GetRadiusAtHeight(static_cast<float>(std::fabs(point.z - startZ)), metric)),
            static_cast<double>(tool->GetRadius(metric)));
        std::unique_ptr<kdContour> circle =
            radius > 0.0 ? MakeCircleContour({point.x, point.y}, 2.0 * radius) : nullptr;
        if (!circle)
            return false;
        circles->AddContour(std::move(circle));
    }
    return document->SetToolpathPreview(std::move(circles), toolpath->GetId(), 2, 0.0, metric, true);
}

// Lets drill toolpaths be recalculated without their forms: each entry reads the settings back
// from the toolpath and runs the normal creation with them. The position data comes from the
// caller, not from the stored toolpath.
void RegisterDrillEditingDialogs()
{
    mcEditingDialogEntry drill;
    drill.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar*) {
        mcDrillParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        // Reading also selects the toolpath's vectors, which the creation call then picks up, so
        // the two calls have to stay in this order.
        if (!ReadDrillParameters(&toolpath, record, sequencing, filter, tool))
            return false;
        // Not interactive, so a failure shows no closing message and only gives false. The
        // question about cutting below the material does not depend on that flag and can still be
        // asked; declining it also counts as false here.
        return CreateDrillToolpath(false, record, sequencing, posData, filter, tool.get(), true) != nullptr;
    };
    RegisterRowRecalculation("uiDrillForm", std::move(drill));

    mcEditingDialogEntry bank;
    bank.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar*) {
        mcDrillParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcDrillBankTemplate> head;
        if (!ReadDrillBankParameters(&toolpath, record, sequencing, filter, head))
            return false;
        return CreateDrillBankToolpath(false, *head, record, sequencing, posData, *head, true) != nullptr;
    };
    RegisterRowRecalculation("uiDrillBankForm", std::move(bank));
}
