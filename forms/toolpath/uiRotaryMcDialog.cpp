/*
 * Asks for the cylinder diameter and the place of Z zero, and shows the wrapped angle while the
 * user types. Each edit of the diameter runs UpdateControls, which reads the field without storing
 * it; the members change only when the controls are read back on OK. Ask wraps the whole exchange
 * and hands the results to its caller by reference.
 */
#include "forms/toolpath/uiRotaryMcDialog.h"

#include <cmath>

#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr unsigned Text(int n) { return utTemplateTextId(uiRotaryMcDialog::TemplateId, n); }
const unsigned kTitleX = Text(1);
const unsigned kTitleY = Text(2);
const unsigned kAngleText = Text(3); // the angle

} // namespace

uiRotaryMcDialog::uiRotaryMcDialog(bool wrapX, double diameter, double circumference, bool zZeroOnSurface, bool metric)
    : utTaskPanelDlg(TemplateId), m_wrapX(wrapX), m_diameter(diameter), m_circumference(circumference),
      m_zZeroOnSurface(zZeroOnSurface), m_metric(metric)
{
    DeclareFormClass("uiRotaryMcDialog");
    MapCommand(Diameter, utNotify::EditChange, [this] { UpdateControls(); });
    // The controls must be copied into the members here, because Ask takes its results from the
    // getters after the dialog has ended.
    MapCommand(Ok, [this] {
        utDataExchange dx(Window(), true);
        DoDataExchange(dx);
    });
}

bool uiRotaryMcDialog::Ask(bool wrapX, double& diameter, double circumference, bool& zZeroOnSurface, bool metric)
{
    uiRotaryMcDialog dialog(wrapX, diameter, circumference, zZeroOnSurface, metric);
    if (dialog.DoModal() != IDOK)
        return false;
    diameter = dialog.GetDiameter();
    zZeroOnSurface = dialog.IsZZeroOnSurface();
    return true;
}

bool uiRotaryMcDialog::IsDiameter(double diameter) { return diameter > 0.0 && std::isfinite(diameter); }

double uiRotaryMcDialog::WrappedAngle(double length, double diameter)
{
    // The check also keeps a zero diameter out of the division. A length of 471.24 on a diameter
    // of 100 gives 471.24 / 314.16 * 360, about 540 degrees, or one and a half turns.
    if (!IsDiameter(diameter))
        return 0.0;
    return length / (M_PI * diameter) * 360.0;
}

bool uiRotaryMcDialog::ReadDiameter(double& diameter) const
{
    // The read uses an exchange of its own and a local value, so a failure changes neither the
    // caller's variable nor the exchange that DoDataExchange was given.
    utDataExchange dx(Window(), true);
    double read = 0.0;
    dx.Text(Diameter, read);
    if (dx.Failed())
        return false;
    diameter = read;
    return true;
}

void uiRotaryMcDialog::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    if (!dx.IsSaving()) {
        w.SetControlText(Diameter, FormatDouble(m_diameter, 0, m_metric ? 3 : 4, 1));
        w.SetCheck(ZOnSurface, m_zZeroOnSurface ? 1 : 0);
        w.SetCheck(ZOnAxis, m_zZeroOnSurface ? 0 : 1);
        return;
    }
    double diameter = 0.0;
    // A field that holds no usable diameter keeps the one given: OK is disabled then anyway.
    if (ReadDiameter(diameter) && IsDiameter(diameter))
        m_diameter = diameter;
    // Reading one radio button is enough, as the two Z choices exclude each other.
    m_zZeroOnSurface = w.GetCheck(ZOnSurface) == 1;
}

bool uiRotaryMcDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    utIDialogWindow& w = Window();
    w.SetControlText(Title, LoadStringId(m_wrapX ? kTitleX : kTitleY));
    w.SetControlText(UnitText, LoadStringId(m_metric ? kMillimetres : kInches));
    // Both axis pictures occupy the same rectangle in the template, so exactly one gets state 1.
    SetImageState(XAxisImage, m_wrapX ? 1 : 0);
    SetImageState(YAxisImage, m_wrapX ? 0 : 1);
    // This judges the text in the field, not m_diameter, so it has to come after the base class
    // has initialised the window.
    UpdateControls();
    return true;
}

bool uiRotaryMcDialog::UpdateControls()
{
    utIDialogWindow& w = Window();
    double diameter = 0.0;
    // Infinity or NaN (a formula such as 1/0) is no diameter either.
    const bool valid = ReadDiameter(diameter) && IsDiameter(diameter);
    w.EnableControl(Ok, valid);
    // An unusable diameter clears the angle, so no figure from an earlier diameter stays beside
    // it.
    w.SetControlText(Angle, valid ? mcFormatText(LoadStringId(kAngleText),
                                                 {FormatDouble(WrappedAngle(m_circumference, diameter), 0, 1, 1)})
                                  : "");
    return valid;
}
