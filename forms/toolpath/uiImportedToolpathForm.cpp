/*
 * Edits a toolpath that already has its moves: they are shifted and retagged, not worked out anew.
 * LoadFromToolpath must come first, as it copies the tool, depths and position into the form and
 * keeps the toolpath's id, without which OnInitDialog refuses to open. Edits only change the
 * form's copies and set flags that enable Calculate. OnCalculate then finds the toolpath again by
 * its id and applies the difference between the start depth as loaded and as it now stands,
 * together with a changed tool or name.
 */
#include "forms/toolpath/uiImportedToolpathForm.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/utXPGroupBox.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolData.h"

namespace {

// Strips spaces and tabs at both ends. Text of blanks alone has to return early, because substr
// throws when it is given npos as its start.
std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Factor that turns the toolpath's lengths into the job's.
double ToJobUnits(bool toolpathInMM)
{
    // Multiplying by the factor goes to the job's units and dividing goes back: a 25.4 mm length
    // in an inch job becomes 1.
    if (toolpathInMM == IsMetric())
        return 1.0;
    return toolpathInMM ? kInchesPerMillimetre : kMillimetresPerInch;
}

} // namespace

uiImportedToolpathForm::uiImportedToolpathForm(bool headers) : mcToolpathEditForm(), m_headers(headers)
{
    DeclareFormClass("uiImportedToolpathForm");
    (void)ToolpathPosForm::ValidatePositionData();
    // The defaults are kept apart from m_posData, which takes the toolpath's own values on
    // loading. LoadFromToolpath compares the two and OnCalculate applies the defaults.
    mcToolpathPosData::GetDefault(m_defaultPosData);
    m_posData = m_defaultPosData;
    SetClearToolbox(true);
    MapCommand(CalculateButton, [this] { OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(EditTool, [this] { OnEditTool(); });
    // A start depth edit marks a change because it moves the toolpath. The cut depth has no such
    // handler: it only enters the comparison with the material's thickness.
    MapCommand(StartDepth, utNotify::EditChange, [this] {
        m_startDepthChanged = true;
        UpdateControls();
    });
    MapCommand(ToolpathName, utNotify::EditChange, [this] {
        m_nameChanged = true;
        UpdateControls();
    });
}

uiImportedToolpathForm::~uiImportedToolpathForm() = default;

// Can fail part way with some members already set, so a form that got false here is not to be
// used. Loading also selects the toolpath's vectors, which needs an active document, but only if
// the toolpath has such a group.
bool uiImportedToolpathForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    m_name = Trimmed(toolpath->GetName());
    if (keEntityGroup* vectors = toolpath->GetEntityGroup()) {
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        if (!document)
            return false;
        (void)document->SelectGroup(vectors);
    }
    m_toolpathId = toolpath->GetId();
    const mcTool* tool = toolpath->GetTool();
    if (!tool)
        return false;
    // The form works on its own copy, so editing the tool leaves the toolpath's one alone until
    // Calculate.
    m_tool = tool->Clone(tool->IsMetric());
    if (!m_tool)
        return false;
    ReadImportedToolpathValues(*toolpath);
    // The tolerance is about the same length in both units, as 0.001 mm is roughly 0.00004 inch. A
    // difference beyond it enables Calculate without any edit, since calculating applies the
    // defaults.
    m_positionDiffers = !m_defaultPosData.Equals(toolpath->GetPosData(), IsMetric() ? 0.001 : 0.00004);
    return true;
}

// The cut depth is not stored but derived from the lowest point of the moves: a lowest point 8
// deep with a start depth of 2 gives a cut depth of 6. It stays 0 when the bounds are unset, there
// is no material block or the lowest point is not below the surface.
void uiImportedToolpathForm::ReadImportedToolpathValues(mcToolpath& toolpath)
{
    m_startDepth = toolpath.GetDouble("StartDepth", m_startDepth, true);
    m_cutDepth = 0.0;
    const geBox3& bounds = toolpath.GetBounds();
    if (!bounds.isUnset())
        if (const mcMaterialBlock* block = GetJobMaterialBlock()) {
            const double depth = block->DepthToZ(bounds.min.z);
            if (depth > 0)
                m_cutDepth = depth - m_startDepth;
        }
    // Both depths in the job's units: the stored one too, or Calculate would subtract inches
    // from millimetres.
    const double factor = ToJobUnits(toolpath.GetBool("InMM", IsMetric(), true));
    m_startDepth *= factor;
    m_cutDepth *= factor;
    // Taken after the conversion, so that OnCalculate compares it with the edited depth in the
    // same units.
    m_storedStartDepth = m_startDepth;
    m_posData = toolpath.GetPosData();
}

bool uiImportedToolpathForm::OnInitDialog()
{
    if (m_toolpathId.IsNull()) {
        ShowMessage(kNoToolpathText, 128);
        return false;
    }
    mcToolpathEditForm::OnInitDialog();
    if (m_headers)
        for (int id : {HeaderTop, HeaderBottom}) {
            if (!Window().HasControl(id))
                continue;
            auto box = std::make_unique<utXPGroupBox>();
            box->AttachToDialogControl(*this, id);
            box->ApplyStandardLook();
            // The form keeps the boxes, because each would otherwise be destroyed at the end of
            // its turn of the loop while still attached to the control.
            m_headerBoxes.push_back(std::move(box));
        }
    (void)UpdateData(false);
    const std::string units = LoadStringId(IsMetric() ? kTextMillimetres : kTextInches);
    Window().SetControlText(StartUnits, units);
    Window().SetControlText(CutUnits, units);
    UpdateControls();
    return true;
}

// Saving takes back the two depths and the name only; the safe Z and home position are shown but
// never read. A depth field that holds no number leaves the member as it was, and a negative depth
// loses its sign.
void uiImportedToolpathForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    if (dx.IsSaving()) {
        double value = 0;
        if (ReadNumberField(w, StartDepth, value))
            m_startDepth = std::fabs(value);
        if (ReadNumberField(w, CutDepth, value))
            m_cutDepth = std::fabs(value);
        m_name = w.GetControlText(ToolpathName);
        return;
    }
    w.SetControlText(StartDepth, FormatLength(m_startDepth));
    w.SetControlText(CutDepth, FormatLength(m_cutDepth));
    char text[96];
    std::snprintf(text, sizeof text, IsMetric() ? "%.3f" : "%.4f", m_posData.GetSafeZ());
    w.SetControlText(SafeZ, std::string(text) + " " + LoadStringId(IsMetric() ? kTextMillimetres : kTextInches));
    // The casts are needed because %f expects a double and variable arguments do not convert a
    // class or integer type to one.
    std::snprintf(text, sizeof text, "X:%4.2f Y:%4.2f Z:%4.2f", double(m_posData.GetHomeX()),
                  double(m_posData.GetHomeY()), double(m_posData.GetHomeZ()));
    w.SetControlText(HomePosition, text);
    w.SetControlText(ToolpathName, m_name);
}

// Calculate is enabled only when there is something to apply. A changed tool counts only while the
// form holds a tool.
bool uiImportedToolpathForm::UpdateControls()
{
    if (!HasWindow())
        return false;
    utIDialogWindow& w = Window();
    const bool anyChange = m_startDepthChanged || m_nameChanged || m_positionDiffers;
    if (m_tool) {
        w.SetControlText(ToolText, m_tool->GetName().value_or(""));
        w.EnableControl(ToolText, true);
        w.EnableControl(EditTool, true);
        w.EnableControl(CalculateButton, anyChange || m_toolChanged);
    } else {
        w.SetControlText(ToolText, LoadStringId(kTextNoTool));
        w.EnableControl(ToolText, false);
        w.EnableControl(EditTool, false);
        w.EnableControl(CalculateButton, anyChange);
    }
    return true;
}

void uiImportedToolpathForm::OnEditTool()
{
    if (!m_tool)
        return;
    // Shift and Ctrl open the database to choose another tool, else to edit this one.
    const bool choose = IsKeyDown(kKeyShift) && IsKeyDown(kKeyControl);
    std::unique_ptr<mcTool> picked = GetToolPicker().PickTool({1, 2, 3, 0, 4, 5, 8}, m_tool.get(), !choose);
    if (!picked)
        return;
    // Reached only when a tool came back, so leaving the picker without one keeps the present tool
    // and sets no flag. The form owns the new tool, and OnCalculate gives the toolpath a copy.
    m_tool = std::move(picked);
    m_toolChanged = true;
    UpdateControls();
}

// The depth is in the job's units, so the unit flag must be written with it:
// ReadImportedToolpathValues reads the pair back and converts by that flag if the job's units have
// changed since.
void uiImportedToolpathForm::TagImportedToolpath(const std::string& kind, mcToolpath& toolpath) const
{
    toolpath.SetString("EditingDialog", "uiImportedToolpathForm");
    toolpath.SetString("ToolpathType", kind);
    toolpath.SetDouble("StartDepth", m_startDepth);
    toolpath.SetBool("InMM", IsMetric());
}

// Everything that can stop the calculation is checked before the toolpath is touched, so a return
// up to the depth question leaves it unchanged.
void uiImportedToolpathForm::OnCalculate()
{
    if (HasWindow())
        (void)UpdateData(true);
    if (!m_tool || !m_tool->GetData().Validate(true, true, false, nullptr, false))
        return;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document)
        return;
    const double thickness = ToolpathPosForm::GetMaterialThickness();
    const double deepest = m_cutDepth + m_startDepth;
    // Cutting through the material is a question and not an error. With 18 of material, a start
    // depth of 2 and a cut depth of 17 make 19, and only OK goes on.
    if (thickness < deepest) {
        const std::string a = FormatLength(thickness), b = FormatLength(deepest);
        if (ShowMessage(mcFormatText(LoadStringId(kTextDeeperThanMaterial), {a, b}), 385) != IDOK)
            return;
    }
    // The toolpath is looked up by id and not held by pointer, as it may have been deleted while
    // the form was open; then nothing is changed.
    if (!m_toolpathId.IsNull())
        if (mcToolpath* toolpath = GetDocumentToolpathManager(document).FindToolpath(m_toolpathId)) {
            if (m_toolChanged && m_tool)
                (void)toolpath->SetToolCopy(m_tool.get());
            // A start depth moved from 2 to 5 gives an offset of -3. Reading the field's rounded
            // text back can alter the depth slightly, so a tiny difference counts as none. In a
            // metric job with an inch toolpath, -25.4 is passed on as -1.
            double offset = m_storedStartDepth - m_startDepth;
            if (std::fabs(offset) <= (IsMetric() ? 0.001 : 0.0001))
                offset = 0.0;
            // The moves are in the toolpath's own units.
            toolpath->ApplyPositionData(m_defaultPosData, offset / ToJobUnits(toolpath->IsInMM()));
            // A name of blanks alone is ignored and the toolpath keeps its old one.
            if (m_nameChanged && !Trimmed(m_name).empty())
                toolpath->SetName(m_name);
            TagImportedToolpath("ImportedToolpath", *toolpath);
            toolpath->Redraw();
        }
    (void)PostMainWindowCommand(kPreviewCommand);
}

// The labels with id -1 are never addressed by the form. The controls with ids of their own are
// filled or enabled at run time, among them the units texts, which start as millimetres and are
// set in OnInitDialog.
utDialogTemplate uiImportedToolpathForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiImportedToolpathForm;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 170, 170);
    // The box spans y 2 to 66 and so encloses both depth rows; a further row needs a taller box
    // and a shift of everything from HeaderBottom down.
    t.Add(Kind::GroupBox, F::HeaderTop, {2, 2, 166, 64});
    t.Add(Kind::Static, F::TitleDepths, {8, 8, 150, 8}, text(1), Style::Bold);
    t.Add(Kind::Static, -1, {14, 22, 70, 8}, text(2));
    t.Add(Kind::Edit, F::StartDepth, {90, 20, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::StartUnits, {134, 22, 30, 8}, kTextMillimetres);
    t.Add(Kind::Static, -1, {14, 38, 70, 8}, text(3));
    t.Add(Kind::Edit, F::CutDepth, {90, 36, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::CutUnits, {134, 38, 30, 8}, kTextMillimetres);
    t.Add(Kind::GroupBox, F::HeaderBottom, {2, 70, 166, 74});
    t.Add(Kind::Static, F::TitleTool, {8, 76, 150, 8}, text(4), Style::Bold);
    t.Add(Kind::Static, F::ToolText, {14, 88, 110, 8});
    t.Add(Kind::Button, F::EditTool, {126, 86, 38, 12}, text(5));
    t.Add(Kind::Static, -1, {14, 102, 40, 8}, text(6));
    t.Add(Kind::Static, F::SafeZ, {60, 102, 100, 8});
    t.Add(Kind::Static, -1, {14, 114, 40, 8}, text(7));
    t.Add(Kind::Static, F::HomePosition, {60, 114, 100, 8});
    t.Add(Kind::Edit, F::ToolpathName, {14, 126, 150, 12});
    t.Add(Kind::Button, F::CalculateButton, {62, 150, 50, 14}, text(8), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {116, 150, 50, 14}, text(9), Style::TaskPanelButton);
    return t;
}
