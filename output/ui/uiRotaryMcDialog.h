#pragma once
// The rotary machining dialog asked before saving through a wrapping post processor: the
// cylinder's diameter and whether Z zero lies on its surface, shown with the wrapped axis, the
// circumference and the job's units. The window is the user interface's: it runs through the
// installed modal loop, which edits the values and answers the button; without one the dialog
// answers Cancel.

#include <functional>

class uiRotaryMcDialog {
public:
    // Runs the dialog until it closes and answers the button (IDOK, IDCANCEL).
    using ModalLoop = std::function<int(uiRotaryMcDialog&)>;
    static ModalLoop InstallModalLoop(ModalLoop loop);

    uiRotaryMcDialog(bool wrapX, double diameter, double circumference, bool zZeroOnSurface, bool metric)
        : WrapX(wrapX), Diameter(diameter), Circumference(circumference), ZZeroOnSurface(zZeroOnSurface), Metric(metric)
    {
    }
    int DoModal();

    bool WrapX;
    double Diameter;
    double Circumference;
    bool ZZeroOnSurface;
    bool Metric;
};
