#include "document/uiLayerDeleteDialog.h"

#include <utility>

#include "platform/MessageBox.h"

namespace {
uiLayerDeleteDialog::ModalLoop& Loop()
{
    static uiLayerDeleteDialog::ModalLoop loop;
    return loop;
}
} // namespace

uiLayerDeleteDialog::ModalLoop uiLayerDeleteDialog::InstallModalLoop(ModalLoop loop)
{
    return std::exchange(Loop(), std::move(loop));
}

int uiLayerDeleteDialog::DoModal() { return Loop() ? Loop()(*this) : IDCANCEL; }
