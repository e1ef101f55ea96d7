/*
 * Fills a side panel with the job material's datum, Z origin and thickness, and in its detailed
 * form also the datum coordinates, safe Z gap and home position. UpdateControls reads everything
 * afresh from the job's block and the default position data, so the document and job setup events
 * simply call it again. The position button and a double click both ask the main window for the
 * position form.
 */
#include "forms/toolpath/uiMaterialSummary.h"

#include <cmath>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfAmbientShadow.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/NumberText.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The composite relief the 3D view draws, when a job is open.
rlfDrawableRelief* CompositeRelief()
{
    // Either step may be null, with no job open or no model manager, and callers must expect a
    // null relief.
    cmJobDocument* document = GetActiveDocument();
    KorvaneModelManager* models = document ? document->GetModelManager() : nullptr;
    return models ? models->GetCompositeRelief() : nullptr;
}

} // namespace

std::string FormatSummaryValue(const std::string& prefix, double value, bool millimetres, bool suffix)
{
    std::string text = prefix + FormatDouble(value, 0, millimetres ? 3 : 4, 1);
    if (suffix) {
        // Inches always get their mark, but "mm" is added only while the whole text, prefix
        // included, is under five characters: "12.5" becomes "12.5mm", while "12.75" stays bare.
        if (!millimetres)
            text += '"';
        else if (text.size() < 5)
            text += "mm";
    }
    return text;
}

// One height shared by both panel kinds: 0 until a panel has been initialised, then that of the
// latest one.
int& uiMaterialSummary::PanelHeight()
{
    static int height = 0;
    return height;
}

// The template is picked from the parameter, since the base is constructed before m_detailed has a
// value.
uiMaterialSummary::uiMaterialSummary(bool detailed) : utTaskPanelDlg(GetTemplateIdFor(detailed)), m_detailed(detailed)
{
    DeclareFormClass("uiMaterialSummary");
    MapCommand(PositionButton, [this] { OnPositionButton(); });
}

bool uiMaterialSummary::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog() || !GetActiveDocument())
        return false;
    UpdateControls();
    PanelHeight() = Window().GetClientRect().bottom - Window().GetClientRect().top;
    return true;
}

void uiMaterialSummary::ShowZOrigin(const mcMaterialBlock* block)
{
    // No block shows as a surface origin. A code that is neither surface nor bottom turns both
    // images off.
    const int code = block ? block->GetZOrigin() : mcMaterialBlock::ZSurface;
    SetImageState(m_detailed ? ZSurfaceImageDetailed : ZSurfaceImage, code == mcMaterialBlock::ZSurface ? 1 : 0);
    SetImageState(m_detailed ? ZBottomImageDetailed : ZBottomImage, code == mcMaterialBlock::ZBottom ? 1 : 0);
}

bool uiMaterialSummary::UpdateControls()
{
    if (!HasWindow())
        return false;
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // The block's own units win over the application's, because the numbers shown below are the
    // block's.
    const bool mm = block ? block->IsInMM() : IsMetric();
    utIDialogWindow& w = Window();
    ShowDatumPositionImages(block ? block->GetXYOrigin() : mcMaterialBlock::XYLowerLeft, this);
    ShowZOrigin(block);
    if (m_detailed) {
        // A block with an unset box has no usable corners to take a datum from, so 0, 0 is shown
        // instead.
        const bool set = block && !block->GetBox().isUnset();
        const gePoint2 datum = set ? block->GetXYOriginPoint() : gePoint2(0.0, 0.0);
        w.SetControlText(DatumX, FormatSummaryValue("X: ", datum.x, mm, false));
        w.SetControlText(DatumY, FormatSummaryValue("Y: ", datum.y, mm, false));
        mcToolpathPosData position;
        mcToolpathPosData::GetDefault(position);
        w.SetControlText(SafeZGap, FormatSummaryValue("", position.GetSafeZGap(), mm, true));
        w.SetControlText(Home, FormatSummaryValue("X:", position.GetHomeX(), mm, false) +
                                   FormatSummaryValue(" Y:", position.GetHomeY(), mm, false) +
                                   FormatSummaryValue(" Z:", position.GetHomeZ(), mm, false));
    }
    w.SetControlText(Thickness, FormatSummaryValue("", block ? block->Thickness() : 0.0, mm, true));
    return true;
}

void uiMaterialSummary::OnPositionButton()
{
    if (IsKeyDown(kKeyControl)) {
        const bool shift = IsKeyDown(kKeyShift), alt = IsKeyDown(kKeyAlt);
        if (rlfDrawableRelief* relief = CompositeRelief()) {
            // Ctrl alone toggles the shading; Ctrl+Shift weakens it and Ctrl+Alt strengthens it,
            // both only if it is already on. Ctrl+Shift+Alt changes nothing. The strength is set
            // through static calls, not on this relief.
            const bool shading = relief->GetAmbientShadow() != nullptr;
            if (!shift && !alt)
                relief->ToggleAmbientShadow();
            else if (shift && !alt && shading)
                rlfAmbientShadow::DecreaseStrength();
            else if (alt && !shift && shading)
                rlfAmbientShadow::IncreaseStrength();
        }
    }
    // Reached with or without Ctrl, so adjusting the shading opens the position form as well.
    PostMainWindowCommand(kOpenPositionForm);
}

void uiMaterialSummary::OnPanelDoubleClick() { PostMainWindowCommand(kOpenPositionForm); }

void uiMaterialSummary::RefreshAndRepaint()
{
    UpdateControls();
    // UpdateControls merely returns false without a window, so the window has to be tested again
    // before it is used.
    if (HasWindow())
        Window().InvalidateRect(Window().GetClientRect(), true);
}

// The document passed in is ignored, as UpdateControls looks up the current job itself. Job setup
// changes additionally repaint the whole panel.
void uiMaterialSummary::OnDocumentReady(IKorvaneDocument*) { UpdateControls(); }
void uiMaterialSummary::OnDocumentOpened(IKorvaneDocument*, const std::string&) { UpdateControls(); }
void uiMaterialSummary::OnJobSetupChanged() { RefreshAndRepaint(); }
void uiMaterialSummary::OnJobSetupChangedLate() { RefreshAndRepaint(); }
