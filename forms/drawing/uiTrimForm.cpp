#include "forms/drawing/uiTrimForm.h"

#include "forms/common/DrawingFormPattern.h"
#include "foundation/settings/utSettingsWalk.h"
#include "view2d/kcTrimTool.h"

namespace {

// The form's remembered setting, the trim tool's own: read when the form opens, written when it
// closes.
template <class Walk> void WalkTrimSettings(Walk& walk) { walk.Bool("AutoJoinVectors", TrimAutoJoinVectors()); }

} // namespace

uiTrimForm::uiTrimForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiTrimForm");
    utSettingsLoad walk(kSection);
    WalkTrimSettings(walk);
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
    utSettingsSave walk(kSection);
    WalkTrimSettings(walk);
    // Putting the trim tool away joins the trimmed vectors when the option is on.
    CloseDrawingForm(*this, m_document);
}
