#include "foundation/services/utModalDialog.h"

#include <utility>

#include "platform/MessageBox.h"

namespace {
utModalDialogRunner& Runner()
{
    static utModalDialogRunner runner;
    return runner;
}
} // namespace

utModalDialogRunner InstallModalDialogRunner(utModalDialogRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

bool HasModalDialogRunner() { return static_cast<bool>(Runner()); }

int RunModalDialog(utModalDialog& dialog) { return Runner() ? Runner()(dialog) : IDCANCEL; }
