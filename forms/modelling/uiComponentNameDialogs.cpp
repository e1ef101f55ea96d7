/*
 * Runs two small dialogs whose OK handlers do the work: one hands back a trimmed name, the other
 * builds a component and gives it to the job's tree. Either handler may return early, which leaves
 * the end answer at 0, and sets it to IDOK as its last step. The first dialog judges the name at
 * each edit and switches its OK button to match; the second reads the name and the mode only when
 * OK is pressed.
 */
#include "forms/modelling/uiComponentNameDialogs.h"

#include <memory>
#include <utility>

#include "components/KorvaneModelManager.h"
#include "components/cmComponentTexts.h"
#include "components/cmInstanceNode.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"

namespace {

// The style of message 453: the information icon.
constexpr unsigned kNameEmptyStyle = 128;

} // namespace

// -- The name dialog.

uiComponentNameDialog::uiComponentNameDialog(std::string proposedName)
    : utTaskPanelDlg(kTemplateId), m_name(std::move(proposedName))
{
    DeclareFormClass("uiComponentNameDialog");
    if (m_name.empty())
        m_name = cmComponentText(KorvaneModelManager::TextWorkingModelName);
    MapCommand(Name, utNotify::EditChange, [this] { OnNameChanged(); });
    MapCommand(Ok, [this] { OnOK(); });
}

bool uiComponentNameDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    Window().SetControlText(Name, m_name);
    OnNameChanged();
    // The window selects a focused edit's whole text, so that typing replaces the proposal.
    Window().SetFocus(Name);
    // False says that the focus has been placed here, as is usual for Windows dialogs, so that no
    // default focus replaces it.
    return false;
}

void uiComponentNameDialog::OnNameChanged()
{
    Window().EnableControl(Ok, !TrimWhiteSpace(Window().GetControlText(Name)).empty());
}

void uiComponentNameDialog::OnOK()
{
    const std::string name(TrimWhiteSpace(Window().GetControlText(Name)));
    // OK is disabled while the name is blank; a blank one never replaces the proposal.
    if (name.empty())
        return;
    m_name = name;
    m_endAnswer = IDOK;
}

// -- The new-component dialog.

uiComponentNewDialog::uiComponentNewDialog(KorvaneCadDoc* document) : utTaskPanelDlg(kTemplateId), m_document(document)
{
    DeclareFormClass("uiComponentNewDialog");
    MapCommand(Ok, [this] { OnOK(); });
}

std::string uiComponentNewDialog::GetDefaultName() const
{
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    return models ? models->MakeUniqueComponentName() : std::string();
}

bool uiComponentNewDialog::OnInitDialog()
{
    m_combineMode = 0;
    utTaskPanelDlg::OnInitDialog();
    Window().SetControlText(Name, GetDefaultName());
    return true;
}

void uiComponentNewDialog::DoDataExchange(utDataExchange& dx)
{
    // The exchange works on a copy, so a negative index is dropped and the last valid mode stays
    // for the cast in OnOK.
    int mode = m_combineMode;
    dx.Radio({ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest}, mode);
    if (mode >= 0)
        m_combineMode = mode;
}

void uiComponentNewDialog::OnOK()
{
    // Brings the checked mode into m_combineMode through DoDataExchange.
    UpdateData(true);
    const std::string name(TrimWhiteSpace(Window().GetControlText(Name)));
    if (name.empty()) {
        ShowMessageId(kTextNameEmpty, kNameEmptyStyle);
        return;
    }
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    if (!models)
        return;
    std::unique_ptr<cmInstanceNode> made = models->NewEmptyInstance(name);
    if (!made)
        return;
    made->SetCombineMode(cmCombineMode(m_combineMode));
    // The pointer is taken before the move, which leaves made empty; from then on the tree owns
    // the node.
    cmInstanceNode* node = made.get();
    if (!models->AddNode(std::move(made), true, GUID::Null()))
        return;
    node->SetSelected(true);
    m_endAnswer = IDOK;
}
