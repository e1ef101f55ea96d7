#pragma once
// The file-open dialog the document's import commands ask with. The application installs the
// real dialog; until it does, every request answers Cancel, so a command run without windows
// imports nothing.

#include <functional>
#include <optional>
#include <string>

struct kcOpenFileRequest {
    // The filter as the dialog takes it, kept exactly: "name|patterns|...|" and a closing "|".
    std::string filter;
    // Without the dot; the patterns of the importer list's first entry for the model import.
    std::string defaultExtension;
};

using kcOpenFileDialog = std::function<std::optional<std::string>(const kcOpenFileRequest& request)>;
// Installs the dialog (empty: none) and answers the one it replaced.
kcOpenFileDialog InstallOpenFileDialog(kcOpenFileDialog dialog);
// The chosen path; none on Cancel or without a dialog.
std::optional<std::string> ShowOpenFileDialog(const kcOpenFileRequest& request);
