// Readers and recalculations of the profile, pocket and V-bit carving kinds.
#include "calc/creation/mcToolpathEditForms.h"

#include "calc/creation/BevelCarveToolpathCreation.h"
#include "calc/creation/QuickEngraveToolpathCreation.h"

#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcRoughMachineData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcTool.h"

namespace {

std::unique_ptr<mcTool> CopyOfTool(const mcToolpath& toolpath)
{
    const mcTool* tool = toolpath.GetTool();
    return tool ? tool->Clone(tool->IsMetric()) : nullptr;
}

std::string TrimmedName(const std::string& name)
{
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The manager the open job's toolpaths are listed in.
mcToolpathManager& JobManager() { return GetDocumentToolpathManager(GetActiveToolpathDocument()); }

} // namespace

bool SelectToolpathVectors(mcToolpath* toolpath, const kcGeometryFilter& filter)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !toolpath)
        return false;
    if (filter.filterUsed && filter.IsUsable()) {
        std::unique_ptr<keEntityGroup> matching = filter.SelectMatching(document->GetLayerManager(), nullptr, nullptr);
        if (!matching) {
            document->ClearSelection();
            return false;
        }
        return document->SelectGroup(matching.get());
    }
    return document->SelectGroup(toolpath->GetEntityGroup());
}

bool ReadProfileParameters(mcToolpath* toolpath, mcProfileToolpathSettings& settings, std::unique_ptr<mcTool>& tool)
{
    if (!toolpath || !toolpath->GetTool())
        return false;
    if (!ReadProfileToolpathSettings(toolpath, settings.params, settings.tabs, settings.ramping, settings.leads,
                                     settings.sequencing, settings.filter, settings.depths))
        return false;
    settings.params.m_objectId = toolpath->GetId();
    tool = CopyOfTool(*toolpath);
    SelectToolpathVectors(toolpath, settings.filter);
    return tool != nullptr;
}

bool ReadPocketParameters(mcToolpath* toolpath, mcPocketToolpathSettings& settings, std::unique_ptr<mcTool>& tool,
                          std::unique_ptr<mcTool>& clearanceTool)
{
    tool.reset();
    clearanceTool.reset();
    if (!toolpath)
        return false;
    mcPocketParameterData& params = settings.params;
    const mcToolpathManager* manager = GetActiveToolpathDocument() ? &JobManager() : nullptr;
    const GUID group = toolpath->GetGroupId();
    const int members = manager && toolpath->HasGroupId() ? manager->CountGroupMembers(group) : 0;
    if (members != 1 && members != 2) {
        tool = CopyOfTool(*toolpath);
        if (!tool)
            return false;
        (void)ReadPocketToolpathSettings(toolpath, params, settings.sequencing, settings.filter);
    } else {
        // The pocket and its area clearance toolpath carry the same records; each gives its tool
        // and its own simulation colour.
        for (int i = 0; i < members; ++i) {
            mcToolpath* member = manager->GetGroupMember(group, i);
            if (!member || !member->HasParameter("ToolpathType", utParameter::String))
                break;
            if (!member->GetTool())
                return false;
            if (member->GetString("ToolpathType", "", false) == "AreaClearToolpath") {
                clearanceTool = CopyOfTool(*member);
                if (member->HasParameter("ToolpathNotes", utParameter::String))
                    params.m_areaClearNotes = member->GetString("ToolpathNotes", "", false);
            } else {
                tool = CopyOfTool(*member);
            }
            (void)ReadPocketToolpathSettings(member, params, settings.sequencing, settings.filter);
        }
    }
    // The area clearance toolpath is named after the pocket: its suffix is not part of the name.
    params.m_toolpathName = TrimmedName(toolpath->GetName());
    const std::string suffix = TrimmedName(mcToolpathText(mcPocketClearanceNameText));
    const size_t at = suffix.empty() ? std::string::npos : params.m_toolpathName.find(suffix);
    if (at != std::string::npos && at + suffix.size() == params.m_toolpathName.size())
        params.m_toolpathName = TrimmedName(params.m_toolpathName.substr(0, at));
    params.m_objectId = toolpath->GetId();
    params.m_calculationGroupId = group;
    SelectToolpathVectors(toolpath, settings.filter);
    return true;
}

std::string ChamfrelBaseName(mcToolpath& toolpath)
{
    auto trimmed = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    auto cutEnding = [&](const std::string& name, const std::string& ending, std::string& base) {
        const size_t at = ending.empty() ? std::string::npos : name.find(ending);
        if (at == std::string::npos || at + ending.size() != name.size())
            return false;
        base = trimmed(name.substr(0, at));
        return true;
    };
    const std::string name = trimmed(toolpath.GetName());
    std::string base;
    if (cutEnding(name, trimmed(ChamfrelFlatNameSuffix(0)), base))
        return base;
    if (toolpath.HasParameter("mcBaseToolpathName", utParameter::String))
        return std::string(toolpath.GetString("mcBaseToolpathName", name, false));
    if (cutEnding(name, "(Pocket)", base))
        return base;
    return name;
}

bool ReadChamfrelParameters(mcToolpath* toolpath, mcChamfrelToolpathSettings& settings,
                            std::unique_ptr<mcTool>& carvingTool, std::unique_ptr<mcTool>& flatTool)
{
    if (!toolpath || !toolpath->HasGroupId())
        return false;
    const mcToolpathManager& manager = JobManager();
    const GUID group = toolpath->GetGroupId();
    const int members = manager.CountGroupMembers(group);
    if (members != 1 && members != 2)
        return false;
    // Every member must be one of the pair: anything else in the group would be replaced by a
    // calculation that does not know it.
    mcToolpath* carving = nullptr;
    mcToolpath* flat = nullptr;
    for (int i = 0; i < members; ++i) {
        mcToolpath* member = manager.GetGroupMember(group, i);
        if (!member || !member->GetTool() || !member->HasParameter("ToolpathType", utParameter::String))
            return false;
        const std::string type(member->GetString("ToolpathType", "", false));
        mcToolpath** slot = type == "ChamfrelToolpath" ? &carving : type == "AreaClearToolpath" ? &flat : nullptr;
        if (!slot || *slot)
            return false;
        *slot = member;
    }
    if (!carving)
        return false;
    ReadChamfrelToolpathSettings(*carving, settings.chamfrel, settings.pocket, settings.sequencing, settings.filter);
    if (flat) {
        if (flat->HasParameter("ToolpathNotes", utParameter::String))
            settings.pocket.m_areaClearNotes = std::string(flat->GetString("ToolpathNotes", "", false));
        CopySimulationColourInto(*flat, settings.pocket);
    }
    settings.chamfrel.m_toolpathName = ChamfrelBaseName(*toolpath);
    settings.chamfrel.m_toolpathId = carving->GetId();
    settings.chamfrel.m_calculationGroupId = group;
    carvingTool = CopyOfTool(*carving);
    flatTool = flat ? CopyOfTool(*flat) : nullptr;
    if (!flatTool)
        settings.chamfrel.m_useAreaClearTool = false;
    SelectToolpathVectors(carving, settings.filter);
    return carvingTool != nullptr;
}

// -- the table

namespace {

// The forms library fills the rows' forms; a row keeps the one it has.
void RegisterRecalculation(std::string_view formName, mcEditingDialogEntry entry)
{
    if (const mcEditingDialogEntry* held = FindEditingDialog(formName))
        entry.makeForm = held->makeForm;
    RegisterEditingDialog(formName, std::move(entry));
}

} // namespace

void RegisterCalculationEditingDialogs()
{
    mcEditingDialogEntry profile;
    profile.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcProfileToolpathSettings settings;
        std::unique_ptr<mcTool> tool;
        if (!ReadProfileParameters(&toolpath, settings, tool))
            return false;
        // Older toolpaths kept no passes: the cut depth in the tool's steps.
        if (settings.depths.m_depths.GetCount() == 0)
            settings.depths.BuildPasses(settings.params.m_cutDepth, tool->GetStepdown(IsMetric()));
        return mcCreateProfileToolpath(settings, posData, tool.get(), {.makePreview = true, .progress = progress}) !=
               nullptr;
    };
    RegisterRecalculation("uiProfileMachineForm", std::move(profile));

    mcEditingDialogEntry pocket;
    pocket.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcPocketToolpathSettings settings;
        std::unique_ptr<mcTool> tool, clearanceTool;
        if (!ReadPocketParameters(&toolpath, settings, tool, clearanceTool))
            return false;
        return mcCreatePocketToolpath(settings, posData, tool.get(), clearanceTool.get(),
                                      {.makePreview = true, .progress = progress}) != nullptr;
    };
    RegisterRecalculation("uiPocketMachineForm", std::move(pocket));

    mcEditingDialogEntry chamfrel;
    chamfrel.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcChamfrelToolpathSettings settings;
        std::unique_ptr<mcTool> carvingTool, flatTool;
        if (!ReadChamfrelParameters(&toolpath, settings, carvingTool, flatTool))
            return false;
        return mcCreateChamfrelToolpath(settings, posData, carvingTool.get(), flatTool.get(),
                                        {.makePreview = true, .progress = progress}) != nullptr;
    };
    RegisterRecalculation("ChamfrelFlatToolpathDialog", std::move(chamfrel));

    mcEditingDialogEntry bevel;
    bevel.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcBevelCarveParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadBevelCarveParameters(&toolpath, record, sequencing, filter, tool))
            return false;
        return CreateBevelCarveToolpath(false, record, sequencing, posData, filter, tool.get(), progress, true) !=
               nullptr;
    };
    RegisterRecalculation("uiBevelCarveForm", std::move(bevel));
    mcEditingDialogEntry finish;
    finish.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcPocketParameterData params;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadFinishParameters(&toolpath, params, filter, tool))
            return false;
        params.m_cutDepth = 0.0;
        return CreateFinishToolpath(params, posData, filter, tool.get(), {.progress = progress}) != nullptr;
    };
    RegisterRecalculation("uiFinishMachineForm", std::move(finish));

    mcEditingDialogEntry rough;
    rough.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        mcRoughMachineData params;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadRoughParameters(&toolpath, params, filter, tool))
            return false;
        return CreateRoughToolpath(params, posData, filter, tool.get(), {.progress = progress}) != nullptr;
    };
    RegisterRecalculation("uiRoughMachineForm", std::move(rough));

    mcEditingDialogEntry engrave;
    engrave.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        bool doOutline = true;
        mcPocketParameterData record;
        record.m_secondFlag = true;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (!ReadQuickEngraveParameters(&toolpath, doOutline, record, filter, tool))
            return false;
        return CreateQuickEngraveToolpath(doOutline, record, posData, filter, tool.get(), {.progress = progress}) !=
               nullptr;
    };
    RegisterRecalculation("uiQuickEngraveDialog", std::move(engrave));
}
