#pragma once
// The modal dialogs of the libraries as the application shows them: each dialog is a plain class
// that holds its choices, derives from utModalDialog and names its dialog template; its DoModal
// hands it to RunModalDialog, which runs the application's modal loop over it (the loop builds the
// window of the template, sets the dialog's choices and answers the button). Without an installed
// runner a dialog answers cancel at once and keeps what it was given, so the libraries and their
// tests run without a window.

#include <functional>

class utModalDialog {
public:
    virtual ~utModalDialog() = default;
    // The dialog's template in the application's resources.
    virtual int GetTemplateId() const = 0;
};

// Runs the dialog until it closes and answers the button (IDOK, IDCANCEL); the runner tells the
// dialogs apart by their class or template.
using utModalDialogRunner = std::function<int(utModalDialog& dialog)>;
// Replaces the installed runner (an empty one: none) and answers the one it replaced.
utModalDialogRunner InstallModalDialogRunner(utModalDialogRunner runner);
// Whether a runner is installed.
bool HasModalDialogRunner();
// The installed runner's answer; IDCANCEL at once without one.
int RunModalDialog(utModalDialog& dialog);
