/*
 * Runs a small launcher panel whose buttons open the profile and pocket forms for an inlay. The
 * constructor binds the buttons to OpenProfile and OpenPocket, which first ask MayOpen whether a
 * form may be opened at all and then check the model against the material. Both finish in Replace,
 * which empties the toolbox and so deletes the launcher itself. No member of the launcher may
 * therefore be used once Replace has been called.
 */
#include "forms/toolpath/uiInlayForm.h"

#include <utility>

#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr int kPositionTemplate = 594, kPositionCaption = 123;
constexpr int kBeepHertz = 3000, kBeepMilliseconds = 250;

// Busy: nothing; no job: the refusal tone. True when a form may be opened.
bool MayOpen()
{
    if (IsWorking())
        return false;
    if (!KorvaneCadDoc::GetActive()) {
        Beep(kBeepHertz, kBeepMilliseconds);
        return false;
    }
    return true;
}

// The toolbox is emptied (which deletes the launcher) before the new form is shown.
void Replace(std::unique_ptr<utToolboxForm> form, int templateId, int caption, int icon)
{
    RemoveAllFromToolpathToolbox();
    ShowToolpathForm(std::move(form), templateId, caption, icon);
}

} // namespace

uiInlayForm::uiInlayForm(bool headers) : m_headers(headers)
{
    DeclareFormClass("uiInlayForm");
    SetClearToolbox(true);
    MapCommand(Male, [this] { OpenProfile(1); });
    MapCommand(SteppedMale, [this] { OpenProfile(2); });
    MapCommand(Female, [this] { OpenProfile(3); });
    MapCommand(FemalePocket, [this] { OpenPocket(); });
    // The two spare buttons are hidden in Template and get empty handlers, so their commands do
    // nothing.
    MapCommand(Unused1, [] {});
    MapCommand(Unused2, [] {});
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
}

uiInlayForm::~uiInlayForm() = default;

bool uiInlayForm::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // The header box is created only when headers are wanted and the dialog has that control;
    // otherwise GetHeader returns null.
    if (m_headers && Window().HasControl(Header)) {
        m_header = std::make_unique<utXPGroupBox>();
        m_header->AttachToDialogControl(*this, Header);
        m_header->ApplyStandardLook();
    }
    return true;
}

// If the model does not fit the material, the click simply ends here, whereas OpenPocket goes on
// to the position form.
void uiInlayForm::OpenProfile(int mode)
{
    if (!MayOpen() || !ToolpathPosForm::ModelFitsMaterial())
        return;
    auto form = std::make_unique<uiProfileMachineForm>(nullptr, mode, true);
    // The ids are read before the move: inside the call to Replace, the form pointer could already
    // be empty when they are asked for.
    const int templateId = form->GetTemplateId(), caption = form->GetCaptionId(), icon = form->GetIconId();
    Replace(std::move(form), templateId, caption, icon);
}

void uiInlayForm::OpenPocket()
{
    if (!MayOpen())
        return;
    const bool headers = !IsKeyDown(kKeyControl);
    if (!ToolpathPosForm::ModelFitsMaterial()) {
        // The model must first be placed in the material; the position form then opens the pocket.
        auto position = std::make_unique<ToolpathPosForm>(true);
        position->SetFollowUpCommand(kPocketCommand);
        Replace(std::move(position), kPositionTemplate, kPositionCaption, kPositionTemplate);
        return;
    }
    // Reached only when the model already fits, so no positioning step or follow-up command is
    // involved.
    auto form = std::make_unique<uiPocketMachineForm>(nullptr, 1, headers);
    const int templateId = form->GetTemplateId(), caption = form->GetCaptionId(), icon = form->GetIconId();
    Replace(std::move(form), templateId, caption, icon);
}

utDialogTemplate uiInlayForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 200);
    t.Add(Kind::GroupBox, Header, {2, 4, 196, 12}, text(1), Style::Bold);
    t.Add(Kind::Static, MaleHeading, {6, 20, 188, 8}, text(2), Style::Bold);
    t.Add(Kind::Button, Male, {6, 32, 90, 14}, text(3));
    t.Add(Kind::Button, SteppedMale, {104, 32, 90, 14}, text(4));
    t.Add(Kind::Button, Unused1, {6, 50, 90, 14}, text(5), Style::Hidden);
    t.Add(Kind::Static, FemaleHeading, {6, 70, 188, 8}, text(6), Style::Bold);
    t.Add(Kind::Button, Female, {6, 82, 90, 14}, text(7));
    t.Add(Kind::Button, FemalePocket, {104, 82, 90, 14}, text(8));
    t.Add(Kind::Button, Unused2, {6, 100, 90, 14}, text(9), Style::Hidden);
    t.Add(Kind::Static, Note, {6, 120, 188, 24}, text(10));
    t.Add(Kind::Button, CloseButton, {104, 150, 90, 14}, text(11), Style::TaskPanelButton);
    // Cuts the height from the initial 200 to just below the last control: the close button starts
    // at 150, is 14 high and so ends at 164.
    t.cy = 170;
    return t;
}
