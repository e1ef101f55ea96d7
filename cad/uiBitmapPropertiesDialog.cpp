#include "cad/uiBitmapPropertiesDialog.h"

#include <cstdio>

#include "cad/kcCadBitmap.h"

int uiBitmapPropertiesDialog::GetSliderPosition() const { return m_bitmap.GetFade(); }

void uiBitmapPropertiesDialog::OnSliderMoved(int position) { m_bitmap.SetFade(position); }

std::string uiBitmapPropertiesDialog::GetSliderText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", GetSliderPosition());
    return text;
}
