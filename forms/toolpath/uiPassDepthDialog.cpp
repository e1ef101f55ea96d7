/*
 * Connects the dialog's controls to the pass editing object. Buttons and list choices change
 * m_edit and then call UpdateControls, which reloads the fields from the working copy, while
 * typing in a field just switches buttons or refreshes the summaries. The diagram points at the
 * same working list, so it shows each change once its rectangle is invalidated. The caller's
 * record is read at construction and written again by OnOK.
 */
#include "forms/toolpath/uiPassDepthDialog.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr unsigned kStepdownText = 894; // stepdown, units, count, thickness, units
// The same for a single pass: its own id here, as the program's 895 is another text.
constexpr unsigned kStepdownOneText = utTemplateTextId(uiPassDepthDialog::kTemplateId, 20);
constexpr unsigned kPassNumber = 896;  // %d
constexpr unsigned kLastDiffers = 897; // thickness, units
constexpr unsigned kEvenText = 900;    // count, thickness, units
constexpr unsigned kEvenOneText = 901;

std::string Units() { return LoadStringId(IsMetric() ? kMillimetres : kInches); }
std::string Length(double value) { return FormatLength(value); }

} // namespace

// The record is dereferenced here and must not be null, while a missing tool counts as a stepdown
// of 0. m_diagram keeps the address of the list inside m_edit, so m_edit has to stay declared
// before it.
uiPassDepthDialog::uiPassDepthDialog(double total, const mcTool* tool, mcToolpathDepthData* record)
    : utTaskPanelDlg(kTemplateId), m_record(record), m_edit(total, tool ? tool->GetStepdown(IsMetric()) : 0.0, *record),
      m_diagram(total, &m_edit.Passes())
{
    DeclareFormClass("uiPassDepthDialog");
    MapCommand(PassList, utNotify::SelChange, [this] {
        // UpdateControls fills the list box in pass order, so its row number is the pass index.
        m_edit.Select(Window().GetCurSel(PassList));
        UpdateControls();
    });
    MapCommand(StepdownPasses, [this] {
        m_edit.BuildStepdownPasses();
        UpdateControls();
    });
    MapCommand(KeepStepdown, [this] {
        m_edit.ToggleKeepStepdown();
        // Only the option and the summaries are refreshed; the passes wait for the StepdownPasses
        // button.
        ShowSummaries();
    });
    MapCommand(EvenCount, utNotify::EditChange, [this] {
        // Empty text reads as 0 and switches the button off. The limits match those
        // ApplyEvenPasses checks.
        const int n = std::atoi(Window().GetControlText(EvenCount).c_str());
        Window().EnableControl(ApplyEven, n >= 1 && n <= 999);
        ShowSummaries();
    });
    MapCommand(ApplyEven, [this] {
        if (m_edit.ApplyEvenPasses(std::atoi(Window().GetControlText(EvenCount).c_str())))
            UpdateControls();
    });
    MapCommand(SinglePass, [this] {
        // With an active last pass this still gives two passes: a total of 20 and a last pass of 2
        // become 18 and 20.
        m_edit.ApplyEvenPasses(1);
        UpdateControls();
    });
    MapCommand(UseLastPass, [this] {
        // The switch changes the flag alone; the existing passes stay until one of the apply
        // buttons is used.
        m_edit.SetUseLastPass(!m_edit.Working().m_useLastPassThickness);
        UpdateControls();
    });
    MapCommand(LastPass, utNotify::EditChange, [this] {
        double a = 0;
        Window().EnableControl(ApplyLastPass, ReadNumber(LastPass, a) && a > 0 && a < m_edit.Total());
    });
    MapCommand(ApplyLastPass, [this] {
        double a = 0;
        if (ReadNumber(LastPass, a) && m_edit.ApplyLastPass(a)) {
            UpdateControls();
            // The value has just been applied, so the button goes off until the field is edited
            // again.
            Window().EnableControl(ApplyLastPass, false);
        }
    });
    MapCommand(PassDepth, utNotify::EditChange, [this] {
        double d = 0;
        const mcToolpathDepths& passes = m_edit.Passes();
        bool ok = ReadNumber(PassDepth, d) && d > 0 && d < m_edit.PassLimit();
        // A depth that already belongs to a pass is not offered. Beside a pass at 5, typing
        // 5.00005 leaves the button off and 5.001 switches it on. A negative index skips the
        // comparison.
        if (ok && passes.NearestIndex(d) >= 0)
            ok = std::fabs(passes.GetDepth(size_t(passes.NearestIndex(d))) - d) > 0.0001;
        Window().EnableControl(SetPass, ok);
    });
    MapCommand(SetPass, [this] {
        double d = 0;
        if (ReadNumber(PassDepth, d) && m_edit.SetSelectedDepth(d))
            UpdateControls();
    });
    MapCommand(DeletePass, [this] {
        if (m_edit.DeleteSelected())
            UpdateControls();
    });
    MapCommand(Ok, [this] { OnOK(); });
}

bool uiPassDepthDialog::ReadNumber(int id, double& value) const { return ReadNumberField(Window(), id, value); }

bool uiPassDepthDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    const std::string units = Units();
    Window().SetControlText(PassUnits, units);
    Window().SetControlText(LastPassUnits, units);
    // This must come before UpdateControls, because ShowSummaries reads the count back from the
    // field.
    Window().SetControlText(EvenCount, std::to_string(m_edit.OpeningCount()));
    UpdateControls();
    return true;
}

// Rebuilds the list box and rewrites the fields from m_edit, so text typed into the depth or last
// pass field but not applied is replaced.
bool uiPassDepthDialog::UpdateControls()
{
    utIDialogWindow& w = Window();
    const mcToolpathDepths& passes = m_edit.Passes();
    const std::string units = Units();
    w.SetControlText(Total, Length(passes.GetFinalDepth()) + std::string(" ") + units);
    w.ResetContent(PassList);
    for (size_t i = 0; i < passes.GetCount(); ++i)
        w.AddString(PassList, Length(passes.GetDepth(i)));
    const int selected = m_edit.Selected();
    w.SetCurSel(PassList, selected);
    w.SetControlText(PassNumber, FormatTextInt(LoadStringId(kPassNumber), selected + 1));
    if (selected >= 0 && size_t(selected) < passes.GetCount()) {
        const double depth = passes.GetDepth(size_t(selected));
        // The working copy starts at depth 0, so the first pass is measured from there. With
        // passes at 5 and 12 the second shows a thickness of 7.
        const double above = selected > 0 ? passes.GetDepth(size_t(selected - 1)) : 0.0;
        w.SetControlText(PassDepth, Length(depth));
        w.SetControlText(PassThickness, Length(depth - above) + std::string(" ") + units);
    }
    const bool editable = m_edit.MayEditPass(selected);
    w.EnableControl(PassDepth, editable);
    w.EnableControl(DeletePass, editable);
    // The depth field now holds the stored value, so there is nothing to set until the user types.
    w.EnableControl(SetPass, false);
    w.EnableControl(SinglePass, m_edit.MayMakeSinglePass());

    const mcToolpathDepthData& data = m_edit.Working();
    w.SetCheck(UseLastPass, data.m_useLastPassThickness ? 1 : 0);
    w.SetControlText(LastPass, Length(data.m_lastPassThickness));
    w.EnableControl(LastPass, data.m_useLastPassThickness);
    w.EnableControl(ApplyLastPass, m_edit.CanApplyLastPass(data.m_lastPassThickness));
    ShowSummaries();
    // The diagram has no text to set, so it has to be told to repaint with the new passes and
    // selection.
    w.InvalidateRect(w.GetControlRect(Diagram), false);
    return true;
}

// Writes no edit field, so the handler for typing a count can call it without disturbing the text.
// It shows what the stepdown and even buttons would produce, not the present list.
void uiPassDepthDialog::ShowSummaries()
{
    utIDialogWindow& w = Window();
    const std::string units = Units();
    const uiPassDepthEdit::Summary s = m_edit.StepdownSummary();
    w.SetCheck(KeepStepdown, m_edit.Working().m_keepToolStepdown ? 1 : 0);
    w.EnableControl(KeepStepdown, m_edit.KeepStepdownEnabled());
    w.SetControlText(StepdownSummary, mcFormatText(LoadStringId(s.count < 2 ? kStepdownOneText : kStepdownText),
                                                   {Length(m_edit.Stepdown()), units, std::to_string(s.count),
                                                    Length(s.thickness), units}));
    w.ShowControl(StepdownLast, s.lastDiffers);
    if (s.lastDiffers)
        w.SetControlText(StepdownLast, mcFormatText(LoadStringId(kLastDiffers), {Length(s.lastThickness), units}));

    const int n = std::atoi(w.GetControlText(EvenCount).c_str());
    const uiPassDepthEdit::Summary e = m_edit.EvenSummary(n);
    // An empty or out-of-range count has no summary, so both lines are blanked instead of keeping
    // the previous count's text.
    if (e.count == 0) {
        w.SetControlText(EvenSummary, "");
        w.SetControlText(EvenLast, "");
        return;
    }
    w.SetControlText(EvenSummary, mcFormatText(LoadStringId(e.count < 2 ? kEvenOneText : kEvenText),
                                               {std::to_string(e.count), Length(e.thickness), units}));
    w.ShowControl(EvenLast, e.lastDiffers);
    if (e.lastDiffers)
        w.SetControlText(EvenLast, mcFormatText(LoadStringId(kLastDiffers), {Length(e.lastThickness), units}));
}

// A click that meets no line leaves the selection and the controls alone.
void uiPassDepthDialog::OnDiagramClick(int y, int height)
{
    const int hit = PassHitTest(m_edit.Passes(), m_edit.Total(), y, height);
    if (hit >= 0 && m_edit.Select(hit))
        UpdateControls();
}

// The hit and the depth are both worked out from y because DoubleClick needs either one: a hit
// removes that pass, a miss adds one at the depth. With a total of 20 and a height of 101, y = 25
// stands for depth 5.
void uiPassDepthDialog::OnDiagramDoubleClick(int y, int height)
{
    const int hit = PassHitTest(m_edit.Passes(), m_edit.Total(), y, height);
    if (m_edit.DoubleClick(hit, PassDepthAtY(m_edit.Total(), y, height)))
        UpdateControls();
}

// Up to this point the handlers touch just m_edit, so leaving without OK drops the edits.
void uiPassDepthDialog::OnOK() { m_edit.Commit(*m_record); }
