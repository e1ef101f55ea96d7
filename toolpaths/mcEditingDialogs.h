#pragma once
// The table through which editing reaches a toolpath's form without linking the forms: for each
// form class name, as the toolpath's "EditingDialog" parameter holds it, the form that editing
// opens and the recalculation that reads the toolpath's records and calls the form's window-free
// creation function. The libraries that own the kinds fill the table at start-up (the
// calculations through RegisterCalcClasses, the forms for theirs); a form that registered
// nothing answers none, so editing it does nothing and recalculating it fails.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utTaskPanelDlg.h"

class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// A toolpath form as editing sees it: a task-panel form the toolpath toolbox shows.
class mcToolpathEditForm : public utTaskPanelDlg {
public:
    using utTaskPanelDlg::utTaskPanelDlg;
    // Fills the form from the toolpath's parameters, so that its calculation replaces that
    // toolpath; false when the toolpath cannot be read.
    virtual bool LoadFromToolpath(mcToolpath* toolpath) = 0;
    // The dialog template and caption text the toolbox shows the form with (the template by the
    // form's mode and layout, asked through this class or its form base alike).
    int GetTemplateId() const override = 0;
    virtual int GetCaptionId() const = 0;
};

struct mcEditingDialogEntry {
    // The form, constructed as editing opens it; none when it cannot be made.
    std::function<std::unique_ptr<mcToolpathEditForm>()> makeForm;
    // Calculates the toolpath again, not interactively, with the position data and progress:
    // reads its records and tools (false when it cannot be read), calls the creation function,
    // which replaces the toolpath in the manager (so it is gone afterwards), and frees the tools.
    // True when the creation made a toolpath.
    std::function<bool(mcToolpath& toolpath, const mcToolpathPosData& posData, utProgressBar* progress)> recalculate;
};

// The entries by form name (exact match).
using mcEditingDialogTable = std::map<std::string, mcEditingDialogEntry, std::less<>>;
// Replaces the whole table and answers the one it replaced.
mcEditingDialogTable InstallEditingDialogs(mcEditingDialogTable table);
// Registers (or replaces) the entry of a form; an empty name is refused.
bool RegisterEditingDialog(std::string_view formName, mcEditingDialogEntry entry);
// Takes a form's entry out again; false when it had none.
bool UnregisterEditingDialog(std::string_view formName);
// The entry of the form name (exact match); none when the form has registered nothing.
const mcEditingDialogEntry* FindEditingDialog(std::string_view formName);
// The entry of the toolpath's "EditingDialog"; none for no toolpath or an unknown form.
const mcEditingDialogEntry* FindEditingDialog(mcToolpath* toolpath);
// The form names the toolpath toolbox opens a toolpath for editing with (its table of forms).
std::vector<std::string_view> GetEditFormNames();
