#pragma once
// uiRotaryMcDialog: the modal rotary machining question of the save form: the wrap axis, the
// cylinder's diameter and circumference, and whether Z zero is on the surface, in the job's units.
// After OK it holds the diameter and the Z-zero choice the user made. The window belongs to the
// application, whose modal loop shows it (RunModalDialog); without one the dialog answers cancel
// at once and keeps what it was given, so the save runs headless.

#include "foundation/services/utModalDialog.h"

class uiRotaryMcDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 494;
    int GetTemplateId() const override { return TemplateId; }

    uiRotaryMcDialog(bool wrapX, double diameter, double circumference, bool zZeroOnSurface, bool metric)
        : m_wrapX(wrapX), m_diameter(diameter), m_circumference(circumference), m_zZeroOnSurface(zZeroOnSurface),
          m_metric(metric)
    {
    }
    int DoModal() { return RunModalDialog(*this); }

    bool WrapsX() const { return m_wrapX; }
    double GetCircumference() const { return m_circumference; }
    bool IsMetric() const { return m_metric; }
    double GetDiameter() const { return m_diameter; }
    void SetDiameter(double diameter) { m_diameter = diameter; }
    bool IsZZeroOnSurface() const { return m_zZeroOnSurface; }
    void SetZZeroOnSurface(bool onSurface) { m_zZeroOnSurface = onSurface; }

private:
    bool m_wrapX;
    double m_diameter;
    double m_circumference;
    bool m_zZeroOnSurface;
    bool m_metric;
};
