#include "forms/drawing/uiTrimForm.h"

#include "forms/drawing/DrawingFormPattern.h"
#include "foundation/settings/utProfile.h"
#include "view2d/kcTrimTool.h"

uiTrimForm::uiTrimForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiTrimForm");
    TrimAutoJoinVectors() = ProfileGetBool(kSection, "AutoJoinVectors", TrimAutoJoinVectors());
    StartDrawingForm(*this, document, 0, nullptr);
    MapCommand(AutoJoin, [this] { TrimAutoJoinVectors() = Window().GetCheck(AutoJoin) != 0; });
    MapCommand(AutoJoinLabel, [this] {
        TrimAutoJoinVectors() = !TrimAutoJoinVectors();
        ShowOption();
    });
    MapCommand(CloseButton, [this] { OnClose(); });
}

uiTrimForm::~uiTrimForm() { EndToolForm(m_document, {kToolName}); }

bool uiTrimForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    InitToolForm(*this, m_document, {{}, [this] { ShowOption(); }, {}, kToolName, {}, {}});
    return true;
}

void uiTrimForm::ShowOption() { Window().SetCheck(AutoJoin, TrimAutoJoinVectors() ? 1 : 0); }

void uiTrimForm::OnClose()
{
    ProfileSetBool(kSection, "AutoJoinVectors", TrimAutoJoinVectors());
    // Putting the trim tool away joins the trimmed vectors when the option is on.
    CloseDrawingForm(*this, m_document);
}
