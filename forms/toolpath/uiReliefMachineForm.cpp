/*
 * Keeps the one tool that a relief form works with: it is read from and written to a default tool
 * file, decides whether Calculate is available, and is validated before a calculation. A derived
 * form passes its ids and file name to the constructor and calls the file, display and checking
 * steps at its own moments. The last function lays out the closing section of the templates.
 */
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

// Reading and writing both pass this number, so they change together.
constexpr int kToolFileVersion = 1;

} // namespace

// Only the pointer toolFile is stored, so the string must outlive the form; a literal does.
uiReliefMachineForm::uiReliefMachineForm(bool headers, int templateId, int captionId, ToolControls controls,
                                         const char* toolFile)
    : ToolpathToolForm(headers, templateId, captionId, controls, CuttingToolKinds()), m_toolFile(toolFile)
{
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    SetClearToolbox(true);
}

uiReliefMachineForm::~uiReliefMachineForm() = default;

void uiReliefMachineForm::ReadToolFile()
{
    std::vector<std::unique_ptr<mcTool>> tools =
        ReadDefaultToolFile(DefaultToolFilePath(m_toolFile), kToolFileVersion, 1);
    // Anything but exactly one tool leaves m_tool as it was.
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
    ToolpathToolForm::ShowTool();
    // Select stays available without a tool, since it is the way to get one.
    w.EnableControl(m_controls.select, true);
    w.EnableControl(1, m_tool != nullptr);
    return m_tool != nullptr;
}

bool uiReliefMachineForm::ControlsAndToolPass(bool exchangeFailed)
{
    // Without a window there is nothing to read, and the tool check alone decides.
    if (HasWindow() && (!UpdateData(true) || exchangeFailed))
        return false;
    return m_tool && m_tool->GetData().Validate(true, true, false, nullptr, false);
}

std::string uiReliefMachineForm::TrimmedName(const std::string& name)
{
    const auto first = name.find_first_not_of(" \t");
    // A name of blanks only must leave here, because substr throws for a start of npos. For "
    // Rough 1 " the first and last characters kept are 2 and 8, so the length is 7.
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

void uiReliefMachineForm::AddBoundaryAndEnd(utDialogTemplate& t, int firstText, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    constexpr int kHeaderOptions = 2219, kTitleBoundary = 1901, kAllowance = 1459, kAllowanceUnits = 1461;
    // Captions firstText to firstText + 4 are used here and the closing rows start at firstText +
    // 5, so a template must keep the whole run free for them.
    auto text = [&t, firstText](int n) { return utTemplateTextId(t.id, firstText + n); };
    y = AddSectionHeading(t, kHeaderOptions, text(0), kTitleBoundary, text(1), y);
    y = AddNumberRow(t, text(2), kAllowance, kAllowanceUnits, y, Style::Number);
    t.Add(Kind::Button, IdSelectVectors, {6, y, 80, 14}, text(3));
    t.Add(Kind::Static, IdSelectCaption, {90, y + 3, 100, 8}, text(4));
    y += 16;
    t.Add(Kind::Static, IdSelectionSource, {6, y, 188, 8});
    y += 12;
    t.cy = AddDrillFormEnd(t, firstText + 5, y);
}
