/*
 * Runs the dialog through a replaceable function in one static slot; installing another returns
 * the previous one, so callers can restore it.
 */
#include "output/ui/uiRotaryMcDialog.h"

#include <utility>

#include "platform/MessageBox.h"

namespace {

uiRotaryMcDialog::ModalLoop& Loop()
{
    static uiRotaryMcDialog::ModalLoop loop;
    return loop;
}

} // namespace

uiRotaryMcDialog::ModalLoop uiRotaryMcDialog::InstallModalLoop(ModalLoop loop)
{
    return std::exchange(Loop(), std::move(loop));
}

int uiRotaryMcDialog::DoModal() { return Loop() ? Loop()(*this) : IDCANCEL; }
