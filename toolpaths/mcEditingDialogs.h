#pragma once
// The table through which editing reaches a toolpath's form without linking the forms: for each
// form class name, as the toolpath's "EditingDialog" parameter holds it, the window-free creation
// function that recalculates the toolpath and the reader that fills the form's records from it.
// The forms fill the table at start-up; until then it is empty and every look-up answers none.

#include <functional>
#include <string>
#include <string_view>

class mcToolpath;

struct mcEditingDialogEntry {
    // Recalculates the toolpath from its stored records (interactive when a form asks); false
    // when nothing could be made.
    std::function<bool(mcToolpath& toolpath, bool interactive)> create;
    // Fills the form's records from the toolpath; false when it cannot be read.
    std::function<bool(mcToolpath& toolpath)> readParameters;
};

// Registers (or replaces) the entry of a form; an empty name is refused.
bool RegisterEditingDialog(std::string_view formName, mcEditingDialogEntry entry);
// Takes a form's entry out again; false when it had none.
bool UnregisterEditingDialog(std::string_view formName);
// The entry of the form name (exact match); none when the form has registered nothing.
const mcEditingDialogEntry* FindEditingDialog(std::string_view formName);
// The entry of the toolpath's "EditingDialog"; none for no toolpath or an unknown form.
const mcEditingDialogEntry* FindEditingDialog(mcToolpath* toolpath);
