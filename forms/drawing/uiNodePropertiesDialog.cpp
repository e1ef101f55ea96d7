/*
 * Lets the user type a node position, either as absolute coordinates or as an offset that starts
 * at 0, 0. A registered opener builds the dialog for each request, runs it modally and copies the
 * result out only after OK on an edited dialog. In between, every change of an edit goes through
 * one read of both fields, which updates the dialog's values and decides whether OK is enabled.
 * The number reader also accepts formulas and can be used by other forms.
 */
#include "forms/drawing/uiNodePropertiesDialog.h"

#include <cmath>
#include <string>

#include "app/FormulaField.h"
#include "cad/kcContourHandleList.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiNodePropertiesDialog::kTemplateId, n); }
constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr int kUnchecked = 0, kChecked = 1;

} // namespace

// Reads a control as a formula or a plain number. The result goes to a local first, so on false
// the caller's value is unchanged.
bool ReadFiniteNumber(utIDialogWindow& window, int id, double& value)
{
    const std::string text = window.GetControlText(id);
    double read = 0.0;
    if (IsFormulaText(text)) {
        if (!EvaluateFormula(text, &read))
            return false;
    } else {
        // The true makes this exchange read from the control; WriteValues passes false to write.
        utDataExchange dx(window, true);
        dx.Text(id, read);
        if (dx.Failed())
            return false;
    }
    // Applies to both branches, so a formula that evaluates to infinity or NaN is refused too.
    if (!std::isfinite(read))
        return false;
    value = read;
    return true;
}

utDialogTemplate uiNodePropertiesDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 160, 118);
    t.Add(Kind::Static, NodeHeader, {6, 6, 148, 10}, Text(1), Style::Bold);
    t.Add(Kind::Static, ModeHeader, {6, 20, 148, 10}, Text(2), Style::Bold);
    t.Add(Kind::RadioButton, Absolute, {12, 32, 140, 10}, Text(3));
    t.Add(Kind::RadioButton, Offset, {12, 44, 140, 10}, Text(4));
    t.Add(Kind::Static, PositionHeader, {6, 58, 148, 10}, Text(5), Style::Bold);
    t.Add(Kind::Static, -1, {12, 72, 14, 8}, Text(6));
    t.Add(Kind::Edit, XEdit, {28, 70, 70, 12}, 0, Style::Number);
    t.Add(Kind::Static, XUnits, {102, 72, 40, 8}, kMillimetres);
    t.Add(Kind::Static, -1, {12, 86, 14, 8}, Text(7));
    t.Add(Kind::Edit, YEdit, {28, 84, 70, 12}, 0, Style::Number);
    t.Add(Kind::Static, YUnits, {102, 86, 40, 8}, kMillimetres);
    t.Add(Kind::Button, Ok, {50, 100, 50, 14}, Text(8));
    t.Add(Kind::Button, Cancel, {104, 100, 50, 14}, Text(9));
    return t;
}

// Without absolute mode the node's coordinates are not shown and both values start at 0.
uiNodePropertiesDialog::uiNodePropertiesDialog(double nodeX, double nodeY, bool absoluteAllowed)
    : utTaskPanelDlg(kTemplateId), m_nodeX(nodeX), m_nodeY(nodeY), m_absoluteAllowed(absoluteAllowed)
{
    DeclareFormClass("uiNodePropertiesDialog");
    absolute = absoluteAllowed;
    x = absolute ? nodeX : 0.0;
    y = absolute ? nodeY : 0.0;
    MapCommand(XEdit, utNotify::EditChange, [this] { OnEdit(); });
    MapCommand(YEdit, utNotify::EditChange, [this] { OnEdit(); });
    MapCommand(Absolute, [this] { OnMode(true); });
    MapCommand(Offset, [this] { OnMode(false); });
}

bool uiNodePropertiesDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    utIDialogWindow& window = Window();
    // The template puts millimetres in both labels, and this replaces it to suit the job. Only the
    // labels change; x and y are not converted.
    const std::string units = LoadStringId(IsMetric() ? kMillimetres : kInches);
    window.SetControlText(XUnits, units);
    window.SetControlText(YUnits, units);
    absolute = m_absoluteAllowed;
    window.EnableControl(Absolute, m_absoluteAllowed);
    window.EnableControl(Offset, true);
    WriteValues();
    window.EnableControl(Ok, false);
    return true;
}

void uiNodePropertiesDialog::DoDataExchange(utDataExchange& dx)
{
    // OK is enabled only while both edits hold finite numbers, so a save reads them as they are.
    if (dx.IsSaving())
        ReadValues();
    else
        WriteValues();
}

void uiNodePropertiesDialog::WriteValues()
{
    utIDialogWindow& window = Window();
    // Both numbers are copied before either edit is written, because a change notice from the
    // first would run ReadValues and overwrite y with the old text.
    double shownX = x, shownY = y;
    utDataExchange(window, false).Text(XEdit, shownX);
    utDataExchange(window, false).Text(YEdit, shownY);
    window.SetCheck(Absolute, absolute ? kChecked : kUnchecked);
    window.SetCheck(Offset, absolute ? kUnchecked : kChecked);
}

// All or nothing: if either field is unreadable, x, y and absolute keep their last good values.
bool uiNodePropertiesDialog::ReadValues()
{
    utIDialogWindow& window = Window();
    double readX = 0.0, readY = 0.0;
    if (!ReadFiniteNumber(window, XEdit, readX) || !ReadFiniteNumber(window, YEdit, readY))
        return false;
    x = readX;
    y = readY;
    absolute = m_absoluteAllowed && window.GetCheck(Absolute) == kChecked;
    return true;
}

void uiNodePropertiesDialog::OnEdit()
{
    // Bad text disables OK but leaves edited set, so the next readable text enables OK again.
    const bool valid = ReadValues();
    if (valid)
        edited = true;
    Window().EnableControl(Ok, valid && edited);
    if (valid)
        Window().SetDefaultButton(Ok);
}

// Switching mode drops what was typed. For a node at 10, 20, absolute mode shows 10 and 20, and
// offset mode shows 0 and 0.
void uiNodePropertiesDialog::OnMode(bool absoluteMode)
{
    if (absoluteMode && !m_absoluteAllowed)
        return;
    absolute = absoluteMode;
    x = absolute ? m_nodeX : 0.0;
    y = absolute ? m_nodeY : 0.0;
    // Writing comes first because ReadValues takes the mode from the radio buttons, which
    // WriteValues has just set.
    WriteValues();
    ReadValues();
}

void RegisterNodePropertiesOpener()
{
    InstallNodePropertiesOpener([](kcNodePropertiesValues& values) {
        // Several nodes cannot share one absolute position, so they get offset mode only.
        uiNodePropertiesDialog dialog(values.x, values.y, !values.several);
        // On cancel, or with nothing edited, values is left untouched.
        if (GetAppShell().RunModalDialog(dialog) != IDOK || !dialog.edited)
            return false;
        // The caller needs this flag to tell whether x and y are a position or a distance.
        values.absolute = dialog.absolute;
        values.x = dialog.x;
        values.y = dialog.y;
        return true;
    });
}
