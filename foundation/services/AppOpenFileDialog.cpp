// The installed open-file dialog and its neutral default (Cancel).
#include "foundation/services/AppOpenFileDialog.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_lock;
utOpenFileDialog g_dialog;
} // namespace

utOpenFileDialog InstallOpenFileDialog(utOpenFileDialog dialog)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return std::exchange(g_dialog, std::move(dialog));
}

std::optional<std::string> ShowOpenFileDialog(const utOpenFileDialogRequest& request)
{
    // The dialog is copied under the lock and called after its release. An open dialog therefore
    // doesn't block InstallOpenFileDialog, and the copy stays valid if the installed one is
    // replaced meanwhile.
    utOpenFileDialog dialog;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        dialog = g_dialog;
    }
    return dialog ? dialog(request) : std::nullopt;
}
