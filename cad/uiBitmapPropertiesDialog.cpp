#include "cad/uiBitmapPropertiesDialog.h"

#include <cstdio>
#include <utility>

#include "cad/kcCadBitmap.h"
#include "platform/MessageBox.h"

namespace {
uiBitmapPropertiesDialog::ModalLoop& Loop()
{
    static uiBitmapPropertiesDialog::ModalLoop loop;
    return loop;
}
} // namespace

uiBitmapPropertiesDialog::ModalLoop uiBitmapPropertiesDialog::InstallModalLoop(ModalLoop loop)
{
    return std::exchange(Loop(), std::move(loop));
}

int uiBitmapPropertiesDialog::DoModal() { return Loop() ? Loop()(*this) : IDCANCEL; }

int uiBitmapPropertiesDialog::GetSliderPosition() const { return m_bitmap.GetFade(); }

void uiBitmapPropertiesDialog::OnSliderMoved(int position) { m_bitmap.SetFade(position); }

std::string uiBitmapPropertiesDialog::GetSliderText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", GetSliderPosition());
    return text;
}
