#pragma once
// uiRotaryMcDialog: the modal rotary machining question of the save form (template 494): the
// diameter of the cylinder a flat job is wrapped around, and whether Z zero is on its surface or
// its axis, in the job's units. While the user types the diameter it shows how many degrees the
// wrapped length covers (more than one turn is allowed). After OK it holds the diameter and the Z
// choice; Cancel leaves what it was given. The application's modal loop shows it
// (RunModalDialog); without one it answers cancel at once, so the save runs headless.

#include "foundation/services/utModalDialog.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiRotaryMcDialog : public utTaskPanelDlg, public utModalDialog {
public:
    static constexpr int TemplateId = 494;
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        XAxisImage = 497,
        YAxisImage = 498,
        Diameter = 1087,
        Title = 1580,
        UnitText = 1581,
        Heading3 = 1582,
        Heading1 = 1583,
        Heading2 = 1584,
        ZOnSurface = 1585,
        ZOnAxis = 1586,
        Angle = 1587,
    };
    static utDialogTemplate Template();
    int GetTemplateId() const override { return TemplateId; }

    // The wrapped length is the job's extent along the wrap axis (X when wrapX is set).
    uiRotaryMcDialog(bool wrapX, double diameter, double circumference, bool zZeroOnSurface, bool metric);
    int DoModal() { return RunModalDialog(static_cast<utModalDialog&>(*this)); }
    // Shows the question modally on those values: true after OK, with the diameter and the Z
    // choice taken; after Cancel both stay. The save form asks through this (uiToolpathFormHooks).
    static bool Ask(bool wrapX, double& diameter, double circumference, bool& zZeroOnSurface, bool metric);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    // OK enabled and the angle shown only for a diameter that is a finite number above 0.
    bool UpdateControls() override;

    // The angle in degrees that the wrapped length covers on a cylinder of that diameter; 0 for
    // a diameter that is no finite number above 0.
    static double WrappedAngle(double length, double diameter);
    static bool IsDiameter(double diameter);

    bool WrapsX() const { return m_wrapX; }
    double GetCircumference() const { return m_circumference; }
    bool IsMetric() const { return m_metric; }
    double GetDiameter() const { return m_diameter; }
    void SetDiameter(double diameter) { m_diameter = diameter; }
    bool IsZZeroOnSurface() const { return m_zZeroOnSurface; }
    void SetZZeroOnSurface(bool onSurface) { m_zZeroOnSurface = onSurface; }

private:
    // The diameter typed in the field; false when it is no number.
    bool ReadDiameter(double& diameter) const;

    bool m_wrapX;
    double m_diameter;
    double m_circumference;
    bool m_zZeroOnSurface;
    bool m_metric;
};
