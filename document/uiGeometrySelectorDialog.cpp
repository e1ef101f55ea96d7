#include "document/uiGeometrySelectorDialog.h"

#include <utility>

#include "platform/MessageBox.h"

namespace {
uiGeometrySelectorDialog::ModalLoop& Loop()
{
    static uiGeometrySelectorDialog::ModalLoop loop;
    return loop;
}
} // namespace

uiGeometrySelectorDialog::ModalLoop uiGeometrySelectorDialog::InstallModalLoop(ModalLoop loop)
{
    return std::exchange(Loop(), std::move(loop));
}

int uiGeometrySelectorDialog::DoModal() { return Loop() ? Loop()(*this) : IDCANCEL; }
