#include "forms/toolpath/uiReliefMachineForm.h"

#include <vector>

#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/utDialogTemplate.h"
#include "output/mcMaterialSetup.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kToolFileVersion = 1;

} // namespace

uiReliefMachineForm::uiReliefMachineForm(bool headers, ToolControls controls, const char* toolFile)
    : ToolpathFormPattern(headers), m_controls(controls), m_toolFile(toolFile)
{
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    SetClearToolbox(true);
    MapCommand(controls.select, [this] { ChooseTool(false); });
    MapCommand(controls.edit, [this] { ChooseTool(true); });
}

uiReliefMachineForm::~uiReliefMachineForm() = default;

const mcTool* uiReliefMachineForm::GetSelectedTool(double* cutDepth) const
{
    if (cutDepth)
        *cutDepth = 0.0;
    return m_tool.get();
}

std::string uiReliefMachineForm::GetImageToolTip(int id)
{
    if (id == m_controls.text && m_tool)
        return m_tool->GetData().m_groupPath;
    return {};
}

void uiReliefMachineForm::ReadToolFile()
{
    std::vector<std::unique_ptr<mcTool>> tools =
        ReadDefaultToolFile(DefaultToolFilePath(m_toolFile), kToolFileVersion, 1);
    if (tools.size() == 1 && tools.front())
        m_tool = std::move(tools.front());
}

void uiReliefMachineForm::WriteToolFile() const
{
    (void)WriteDefaultToolFile(DefaultToolFilePath(m_toolFile), kToolFileVersion, {m_tool.get()});
}

bool uiReliefMachineForm::ShowTool()
{
    utIDialogWindow& w = Window();
    ShowFormTool(w, m_tool.get(), m_controls);
    w.EnableControl(m_controls.select, true);
    w.EnableControl(1, m_tool != nullptr);
    return m_tool != nullptr;
}

bool uiReliefMachineForm::ControlsAndToolPass(bool exchangeFailed)
{
    if (HasWindow() && (!UpdateData(true) || exchangeFailed))
        return false;
    return m_tool && m_tool->GetData().Validate(true, true, false, nullptr, false);
}

void uiReliefMachineForm::ChooseTool(bool edit) { ChooseFormTool(*this, m_tool, CuttingToolKinds(), edit); }

std::string uiReliefMachineForm::TrimmedName(const std::string& name)
{
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

void uiReliefMachineForm::AddBoundaryAndEnd(utDialogTemplate& t, int firstText, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    constexpr int kHeaderOptions = 2219, kTitleBoundary = 1901, kAllowance = 1459, kAllowanceUnits = 1461;
    constexpr unsigned kMillimetres = 125;
    auto text = [&t, firstText](int n) { return utTemplateTextId(t.id, firstText + n); };
    t.Add(Kind::GroupBox, kHeaderOptions, {2, y, 196, 12}, text(0), Style::Bold);
    y += 16;
    t.Add(Kind::Static, kTitleBoundary, {6, y, 120, 8}, text(1), Style::Bold);
    y += 12;
    t.Add(Kind::Static, -1, {6, y + 2, 60, 8}, text(2));
    t.Add(Kind::Edit, kAllowance, {70, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, kAllowanceUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::Button, IdSelectVectors, {6, y, 80, 14}, text(3));
    t.Add(Kind::Static, IdSelectCaption, {90, y + 3, 100, 8}, text(4));
    y += 16;
    t.Add(Kind::Static, IdSelectionSource, {6, y, 188, 8});
    y += 12;
    t.cy = AddDrillFormEnd(t, firstText + 5, y);
}
