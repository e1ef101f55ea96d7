#pragma once
// What the output's panels use of the toolpath forms, which stand above them: the save form's
// rotary question and the toolpath lists that the list pane and the summary form hold. The toolpath
// forms install them when they register (RegisterToolpathForms). Without them the panels still
// work: the list pane and the summary form hold no list, and the rotary question answers Cancel.

#include <functional>
#include <memory>

class mcToolpathManager;
class mcToolpathMonitor;

struct uiToolpathFormHooks {
    // The rotary machining question, modal (wrap-X flag, the diameter proposed, the wrapped length,
    // Z zero on the surface, metric): true after OK, with the diameter and the Z choice taken; after
    // Cancel both stay as they were.
    std::function<bool(bool wrapX, double& diameter, double circumference, bool& zZeroOnSurface, bool metric)>
        runRotaryDialog;
    // The list pane's toolpath list and the summary form's list with the machining times, on the
    // manager (none: put on the waiting list, as a monitor is).
    std::function<std::unique_ptr<mcToolpathMonitor>(mcToolpathManager* manager)> makeToolpathList;
    std::function<std::unique_ptr<mcToolpathMonitor>(mcToolpathManager* manager)> makeSummaryList;
    // Rewrites every row's time of a list that makeSummaryList made.
    std::function<void(mcToolpathMonitor& summaryList)> refreshTimes;
};
// Replaces the installed hooks and returns the old ones.
uiToolpathFormHooks InstallToolpathFormHooks(uiToolpathFormHooks hooks);
const uiToolpathFormHooks& GetToolpathFormHooks();

// A form that holds toolpath lists: its window's widget for a list control shows the list the form
// holds for that control (none: the control stays empty).
class uiToolpathListHolder {
public:
    virtual ~uiToolpathListHolder() = default;
    virtual mcToolpathMonitor* HeldToolpathList(int controlId) = 0;
};
