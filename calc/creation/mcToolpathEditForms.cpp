// Readers, forms and recalculations of the profile, pocket and V-bit carving kinds.
#include "calc/creation/mcToolpathEditForms.h"

#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

std::unique_ptr<mcTool> CopyOfTool(const mcToolpath& toolpath)
{
    const mcTool* tool = toolpath.GetTool();
    return tool ? tool->Clone(tool->IsMetric()) : nullptr;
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
    if (!toolpath || !toolpath->GetTool())
        return false;
    if (!ReadPocketToolpathSettings(toolpath, settings.params, settings.sequencing, settings.filter))
        return false;
    settings.params.m_objectId = toolpath->GetId();
    settings.params.m_calculationGroupId = toolpath->GetGroupId();
    tool = CopyOfTool(*toolpath);
    clearanceTool.reset();
    SelectToolpathVectors(toolpath, settings.filter);
    return tool != nullptr;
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
    mcToolpath* carving = nullptr;
    mcToolpath* flat = nullptr;
    for (int i = 0; i < members; ++i) {
        mcToolpath* member = manager.GetGroupMember(group, i);
        const bool isFlat = member->GetString("ToolpathType", "", false) == "AreaClearToolpath";
        (isFlat && !flat ? flat : carving) = member;
    }
    if (!carving)
        std::swap(carving, flat);
    if (!carving->GetTool())
        return false;
    ReadChamfrelToolpathSettings(*carving, settings.chamfrel, settings.pocket, settings.sequencing, settings.filter);
    settings.chamfrel.m_toolpathId = carving->GetId();
    settings.chamfrel.m_calculationGroupId = group;
    carvingTool = CopyOfTool(*carving);
    flatTool = flat ? CopyOfTool(*flat) : nullptr;
    SelectToolpathVectors(carving, settings.filter);
    return carvingTool != nullptr;
}

// -- forms

uiProfileMachineForm::uiProfileMachineForm(int flags, int inlayMode, bool headers)
    : m_flags(flags), m_inlayMode(inlayMode), m_headers(headers)
{
}

bool uiProfileMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    return ReadProfileParameters(toolpath, m_settings, m_tool);
}

int uiProfileMachineForm::GetTemplateId() const
{
    if (m_inlayMode == 2)
        return 563;
    return m_settings.params.m_showAdvancedOptions ? 276 : 598;
}

int uiProfileMachineForm::GetCaptionId() const
{
    switch (m_inlayMode) {
    case 1: return 688;
    case 2: return 698;
    case 3: return 689;
    default: return 348;
    }
}

mcToolpath* uiProfileMachineForm::Calculate(const mcToolpathPosData& posData, utProgressBar* progress)
{
    if (!m_tool)
        return nullptr;
    return mcCreateProfileToolpath(m_settings, posData, m_tool.get(),
                                   {.interactive = true, .makePreview = true, .progress = progress});
}

uiPocketMachineForm::uiPocketMachineForm(int flags, int inlayMode, bool headers)
    : m_flags(flags), m_inlayMode(inlayMode), m_headers(headers)
{
}

bool uiPocketMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    return ReadPocketParameters(toolpath, m_settings, m_tool, m_clearanceTool);
}

int uiPocketMachineForm::GetTemplateId() const { return m_settings.params.m_showAdvancedOptions ? 277 : 600; }

int uiPocketMachineForm::GetCaptionId() const { return m_inlayMode != 0 ? 691 : 352; }

mcToolpath* uiPocketMachineForm::Calculate(const mcToolpathPosData& posData, utProgressBar* progress)
{
    if (!m_tool)
        return nullptr;
    return mcCreatePocketToolpath(m_settings, posData, m_tool.get(), m_clearanceTool.get(),
                                  {.interactive = true, .makePreview = true, .progress = progress});
}

uiChamfrelForm::uiChamfrelForm(bool headers) : m_headers(headers) {}

bool uiChamfrelForm::LoadFromToolpath(mcToolpath* toolpath)
{
    return ReadChamfrelParameters(toolpath, m_settings, m_carvingTool, m_flatTool);
}

mcToolpath* uiChamfrelForm::Calculate(const mcToolpathPosData& posData, utProgressBar* progress)
{
    if (!m_carvingTool)
        return nullptr;
    return mcCreateChamfrelToolpath(m_settings, posData, m_carvingTool.get(), m_flatTool.get(),
                                    {.interactive = true, .makePreview = true, .progress = progress});
}

// -- the table

void RegisterCalculationEditingDialogs()
{
    mcEditingDialogEntry profile;
    profile.makeForm = [] { return std::make_unique<uiProfileMachineForm>(0, 0, true); };
    profile.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        uiProfileMachineForm records(0, 0, true);
        if (!records.LoadFromToolpath(&toolpath))
            return false;
        // Older toolpaths kept no passes: the cut depth in the tool's steps.
        mcProfileToolpathSettings& settings = records.m_settings;
        if (settings.depths.m_depths.GetCount() == 0)
            settings.depths.BuildPasses(settings.params.m_cutDepth, records.m_tool->GetStepdown(IsMetric()));
        return mcCreateProfileToolpath(settings, posData, records.m_tool.get(),
                                       {.makePreview = true, .progress = progress}) != nullptr;
    };
    RegisterEditingDialog("uiProfileMachineForm", std::move(profile));

    mcEditingDialogEntry pocket;
    pocket.makeForm = [] { return std::make_unique<uiPocketMachineForm>(0, 0, true); };
    pocket.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        uiPocketMachineForm records(0, 0, true);
        if (!records.LoadFromToolpath(&toolpath))
            return false;
        return mcCreatePocketToolpath(records.m_settings, posData, records.m_tool.get(), records.m_clearanceTool.get(),
                                      {.makePreview = true, .progress = progress}) != nullptr;
    };
    RegisterEditingDialog("uiPocketMachineForm", std::move(pocket));

    mcEditingDialogEntry chamfrel;
    chamfrel.makeForm = [] { return std::make_unique<uiChamfrelForm>(true); };
    chamfrel.recalculate = [](mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress) {
        uiChamfrelForm records(true);
        if (!records.LoadFromToolpath(&toolpath))
            return false;
        return mcCreateChamfrelToolpath(records.m_settings, posData, records.m_carvingTool.get(),
                                        records.m_flatTool.get(),
                                        {.makePreview = true, .progress = progress}) != nullptr;
    };
    RegisterEditingDialog("ChamfrelFlatToolpathDialog", std::move(chamfrel));
}
