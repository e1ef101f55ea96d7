/*
 * Holds one replaceable dialog function for the process and passes requests to it, answering no
 * path while the function is empty.
 */
#include "document/kcOpenFileDialog.h"

#include <utility>

namespace {

kcOpenFileDialog& Installed()
{
    // Built on first use, so installing works even during another source's static initialisation.
    static kcOpenFileDialog dialog;
    return dialog;
}

} // namespace

kcOpenFileDialog InstallOpenFileDialog(kcOpenFileDialog dialog)
{
    return std::exchange(Installed(), std::move(dialog));
}

std::optional<std::string> ShowOpenFileDialog(const kcOpenFileRequest& request)
{
    const kcOpenFileDialog& dialog = Installed();
    if (!dialog)
        return std::nullopt;
    return dialog(request);
}
