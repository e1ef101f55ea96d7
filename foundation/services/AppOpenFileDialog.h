#pragma once
// The open-file dialog the job's import commands ask the application shell for. Until the
// application installs its dialog the request answers Cancel, so the libraries and their tests run
// without a window.

#include <functional>
#include <optional>
#include <string>

// The open-file dialog's settings: it hides the read-only box and can be resized; the overwrite
// prompt is asked for as the import commands have always asked for it.
struct utOpenFileDialogRequest {
    std::string defaultExtension; // without the dot
    std::string filter;           // "name|*.ext;*.ext||"
    bool overwritePrompt = false;
    // A folder is chosen instead of a file (the folder fields): the dialog starts in startFolder
    // and shows title.
    bool folder = false;
    std::string startFolder{};
    std::string title{};
};

using utOpenFileDialog = std::function<std::optional<std::string>(const utOpenFileDialogRequest&)>;

// Replaces the installed dialog (empty for none) and returns the old one.
utOpenFileDialog InstallOpenFileDialog(utOpenFileDialog dialog);
// The chosen path; none on Cancel or without a dialog.
std::optional<std::string> ShowOpenFileDialog(const utOpenFileDialogRequest& request);
