#pragma once
// What saving toolpaths needs of the application shell: the save-file and print dialogs (the 3D
// view's flat display and closing the toolbox's form are application hooks, AppProgress.h). Until
// the application installs its hooks the dialogs answer Cancel, so the libraries and their tests
// run without a window.

#include <functional>
#include <optional>
#include <string>

// The save-file dialog's settings: it prompts before overwriting, hides the read-only box and
// can be resized.
struct utSaveFileDialogRequest {
    std::string defaultExtension; // without the dot
    std::string defaultName;
    std::string filter; // "name|*.ext||"
};

// The printer the print dialog chose.
struct utPrinterChoice {
    std::string deviceName;
    std::string driverName;
};

struct utOutputHooks {
    // The chosen path; none on Cancel.
    std::function<std::optional<std::string>(const utSaveFileDialogRequest&)> saveFileDialog;
    // Without page-range, selection and print-to-file choices; none on Cancel.
    std::function<std::optional<utPrinterChoice>()> printDialog;
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utOutputHooks InstallOutputHooks(utOutputHooks hooks);

std::optional<std::string> ShowSaveFileDialog(const utSaveFileDialogRequest& request);
std::optional<utPrinterChoice> ShowPrintDialog();
