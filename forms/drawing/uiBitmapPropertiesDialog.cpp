/*
 * Shows a bitmap's fade as a percentage on a slider and writes each change straight into the
 * bitmap, so no value is left pending and OK has only to end the dialog. Opening fills the slider
 * and its text from the stored fade; from then on moves and steps share one handler. The opener at
 * the end ties the dialog to the bitmap properties hook.
 */
#include "forms/drawing/uiBitmapPropertiesDialog.h"

#include <cstdio>
#include <string>

#include "cad/kcCadBitmap.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/TraceRules.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using Dialog = uiBitmapPropertiesDialog;

constexpr unsigned Text(int n) { return utTemplateTextId(Dialog::kTemplateId, n); }

std::string PercentText(int percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", percent);
    return text;
}

} // namespace

utDialogTemplate uiBitmapPropertiesDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 160, 62);
    t.Add(Kind::Static, Heading, {6, 6, 148, 10}, Text(2), Style::Bold);
    t.Add(Kind::Slider, FadeSlider, {6, 20, 116, 14});
    t.Add(Kind::Static, Percent, {126, 23, 28, 8}, 0);
    t.Add(Kind::Button, OkButton, {104, 42, 50, 14}, Text(3));
    return t;
}

uiBitmapPropertiesDialog::uiBitmapPropertiesDialog(kcCadBitmap* bitmap, KorvaneCadDoc* document)
    : utTaskPanelDlg(kTemplateId), m_bitmap(bitmap), m_document(document)
{
    DeclareFormClass("uiBitmapPropertiesDialog");
    MapCommand(FadeSlider, utNotify::Scroll, [this] { OnSlider(); });
    MapCommand(FadeSlider, utNotify::SliderStep, [this] { OnSlider(); });
    // Nothing is left to do on release, as the moves and steps before it have gone through
    // OnSlider.
    MapCommand(FadeSlider, utNotify::SliderReleased, [] {});
    MapCommand(OkButton, [this] { Window().EndDialog(OkButton); });
}

bool uiBitmapPropertiesDialog::OnInitDialog()
{
    const bool base = utTaskPanelDlg::OnInitDialog();
    if (!m_bitmap || !m_document)
        return false;
    m_document->ClearSelection();
    m_document->InvalidateCadView(true);
    const int percent = trace::FadeSliderPosition(m_bitmap->GetFade());
    Window().SetRange(FadeSlider, 0, 100);
    Window().SetPos(FadeSlider, percent);
    Window().SetControlText(Percent, PercentText(percent));
    return base;
}

void uiBitmapPropertiesDialog::OnSlider()
{
    if (!m_bitmap || !m_document)
        return;
    const int percent = Window().GetPos(FadeSlider);
    Window().SetControlText(Percent, PercentText(percent));
    const int fade = trace::FadeFromSlider(percent);
    // Repeated notifications at one position stop here, before the job is marked modified: a
    // second one at 50 percent gives 115 again, which the bitmap already has.
    if (fade == m_bitmap->GetFade())
        return;
    m_bitmap->SetFade(fade);
    // The fade is stored with the job: a job closed after a change asks to be saved.
    m_document->SetModifiedFlag(true);
    m_document->InvalidateCadView(true);
}

void RegisterBitmapPropertiesOpener()
{
    // The active job is looked up when the dialog opens, not when the hook is filled. With no job,
    // OnInitDialog returns false.
    InstallBitmapPropertiesOpener([](kcCadBitmap& bitmap) {
        uiBitmapPropertiesDialog dialog(&bitmap, KorvaneCadDoc::GetActive());
        GetAppShell().RunModalDialog(dialog);
    });
}
