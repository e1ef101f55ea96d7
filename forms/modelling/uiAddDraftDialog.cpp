/*
 * Keeps one draft angle in step between slider, field and profile, and turns the job's composite
 * relief into a draft component when applied. Slider and field both end in m_angle, the field by
 * way of DoDataExchange, which also limits what was typed. OnApply takes the angle from there,
 * builds a relief from the composite and adds it through the model manager. The id of the undo
 * record this leaves is what lets the next apply recognise its own earlier result.
 */
#include "forms/modelling/uiAddDraftDialog.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/KorvaneApp.h"
#include "app/KorvaneIdentity.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"

namespace {

using Dlg = uiAddDraftDialog;

// Also the end of the slider's range, where it is cast to int, so it has to stay a whole number.
constexpr double kMaxAngle = 45.0;
// The corner cells a plain copy with Ctrl held is given, so that it spans the whole grid.
constexpr float kFirstCorner = 0.0f, kLastCorner = 0.01f;

} // namespace

double ClampDraftAngle(double angle)
{
    // NaN compares false with both limits and would pass through them, hence the explicit test.
    // Infinity gives 0 as well, not 45; a finite 60 gives 45.
    if (!std::isfinite(angle) || angle < 0)
        return 0.0;
    return angle > kMaxAngle ? kMaxAngle : angle;
}

int DraftSliderPosition(double angle)
{
    // 12.4 gives 12 and 12.5 gives 13. The angle is limited first, so a negative one never reaches
    // the rounding.
    const double rounded = std::trunc(ClampDraftAngle(angle) + 0.5);
    return static_cast<int>(rounded > kMaxAngle ? kMaxAngle : rounded);
}

uiAddDraftDialog::uiAddDraftDialog(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiAddDraftDialog");
    SetClearToolbox(true);
    // The profile may hold any number, so the stored angle passes the same limits as a typed one.
    m_angle = ClampDraftAngle(ProfileGetDouble(kSection, kKeyAngle, kDefaultAngle));
    KorvaneApp::AddFormAccelerators(*this);
    if (m_document && m_document->GetModelManager()) {
        m_document->ActivateSelectTool(0, 0);
        m_document->GetModelManager()->GetActiveComponentModel();
    }
    // Dragging, stepping and letting go all lead to the same handler, so the field follows the
    // slider throughout.
    for (utNotify code : {utNotify::Scroll, utNotify::SliderStep, utNotify::SliderReleased})
        MapCommand(Slider, code, [this] { OnSliderMoved(); });
    MapCommand(Edit, utNotify::KillFocus, [this] { OnEditKillFocus(); });
    MapCommand(Apply, [this] { OnApply(); });
    MapCommand(Close, [this] { CloseDrawingForm(*this, m_document); });
}

bool uiAddDraftDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Window().SetRange(Slider, 0, static_cast<int>(kMaxAngle));
    Window().SetPos(Slider, DraftSliderPosition(m_angle));
    UpdateControls();
    return true;
}

void uiAddDraftDialog::WriteAngle() { WriteFieldOneDecimal(Window(), Edit, m_angle); }

void uiAddDraftDialog::DoDataExchange(utDataExchange& dx)
{
    uiDrawingPanelDialog::DoDataExchange(dx);
    if (dx.IsSaving()) {
        const double typed = ReadField(Window(), Edit);
        m_angle = ClampDraftAngle(typed);
        // The field is rewritten only when the limits changed the value: 60 turns into 45, while a
        // valid entry stays as typed.
        if (m_angle != typed)
            WriteAngle();
    } else {
        WriteAngle();
    }
    Window().SetPos(Slider, DraftSliderPosition(m_angle));
}

bool uiAddDraftDialog::UpdateControls() { return true; }

void uiAddDraftDialog::OnSliderMoved()
{
    // The slider knows whole degrees only, so moving it drops a typed fraction: 12.4 becomes 12 or
    // whatever position it is moved to.
    m_angle = Window().GetPos(Slider);
    WriteAngle();
}

void uiAddDraftDialog::OnEditKillFocus() { UpdateData(true); }

void uiAddDraftDialog::OnApply()
{
    // Reads the field now, so that a typed angle counts even when the field still has the focus.
    UpdateData(true);
    ProfileSetDouble(kSection, kKeyAngle, m_angle);
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    rlfDrawableRelief* composite = models ? models->GetCompositeRelief() : nullptr;
    if (!composite)
        return;
    float lowest = utFloatGrid::NoValue, highest = utFloatGrid::NoValue;
    composite->GetMinMaxZ(lowest, highest);
    // An empty composite has no heights, and a flat one has no walls to slope. The return comes
    // before the undo below, so an earlier draft stays in place.
    if (lowest == utFloatGrid::NoValue || lowest == highest) {
        ShowMessageId(kTextNoModel, kInformationStyle);
        return;
    }
    // A repeated apply replaces the previous draft while nothing else was done in between.
    bool undone = false;
    GUID newest;
    // The undo must come before the new relief is made, or the earlier draft's slopes would be
    // part of the composite it is made from. If the newest record has another id, something else
    // was done since, and the earlier draft stays as a component of its own.
    if (!m_lastDraftId.IsNull() && m_document->GetLastUndoStateId(newest) && newest == m_lastDraftId) {
        m_document->OnEditUndo();
        m_lastDraftId = GUID::Null();
        undone = true;
    }
    std::unique_ptr<cmMeshModel> draft;
    if (m_angle <= 0) {
        draft = composite->Clone(true);
        // The size test keeps the last corner's indices, columns - 1 and rows - 1, from going
        // negative.
        if (draft && IsKeyDown(kKeyControl) && draft->GetColumns() > 0 && draft->GetRows() > 0) {
            draft->SetHeight(0, 0, kFirstCorner);
            draft->SetHeight(draft->GetColumns() - 1, draft->GetRows() - 1, kLastCorner);
        }
    } else {
        draft = KorvaneModelManager::CreateDraftedModel(composite, m_angle);
    }
    cmObjectNode* added = nullptr;
    if (draft) {
        char angle[32];
        std::snprintf(angle, sizeof angle, "%.1f", m_angle);
        const std::string name = FormatMessageId(kTextName, {angle});
        // The relief is passed as a plain pointer; draft keeps ownership and frees it when the
        // method returns.
        added = models->AddComponentFromRelief(draft.get(), cmCombineMode::MergeHeighest, true, name, false, nullptr,
                                               true, true);
    }
    if (added) {
        // The record just added becomes the one that the next apply may undo.
        m_document->GetLastUndoStateId(m_lastDraftId);
        return;
    }
    // The new draft gave nothing: the previous one comes back rather than being lost.
    if (undone) {
        // The id was cleared with the undo, so it is read again after the redo; otherwise the next
        // apply would stack a second draft on this one.
        m_document->OnEditRedo();
        m_document->GetLastUndoStateId(m_lastDraftId);
    }
}
