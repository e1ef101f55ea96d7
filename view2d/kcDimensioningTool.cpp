/*
 * Forwards view events to the attached dimension mode and keeps that mode's XOR band in step with
 * the screen. Each handler draws the band once to erase it, lets the inspect tool pass the event
 * to the mode, then draws it again from the mode's new state. The two draws must stay paired,
 * since a missing or extra one leaves a stale line behind. The mode base adds what the modes
 * share: stepping back on Esc, building the style from the form and drawing the band's line.
 */
#include "view2d/kcDimensioningTool.h"

#include "cad/txtAutoLayoutData.h"
#include "document/kcCadView.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/DimensionDrawing.h"

// -- The mode base

void kcDimensioningMode::OnToolDeactivated()
{
    if (m_form)
        m_form->PostClose();
}

void kcDimensioningMode::OnKeyDown(const kcInspectKeyEvent& event)
{
    if (event.key == kKeyEscape)
        StepBack();
}

// Returns false without a form and leaves both outputs untouched. On success the style points at
// the caller's text rather than holding a copy, so text must stay alive for as long as the style
// is used.
bool kcDimensioningMode::MakeStyle(const gePoint2& position, int decimals, txtAutoLayoutData& text,
                                   KorvaneCadDoc::DimensionStyle& style) const
{
    if (!m_form)
        return false;
    text = m_form->GetTextSettings();
    text.anchor = position;
    style.settings = &text;
    style.precision = decimals;
    style.gap = m_form->GetOffset();
    style.arrowWidth = m_form->GetArrowWidth();
    style.arrowLength = m_form->GetArrowLength();
    return true;
}

std::string kcDimensioningMode::LayerName() const { return m_form ? m_form->GetLayerName() : std::string(); }

void kcDimensioningMode::InvalidateView() const
{
    if (m_document)
        m_document->InvalidateCadView(true);
}

double kcDimensioningMode::Tolerance() { return GetJobBaseTolerance(); }

// An unset end means that click has not been made yet, so no line is drawn.
void kcDimensioningMode::DrawBandLine(kcICadView* view, const gePoint2& from, const gePoint2& to)
{
    if (view && !from.isUnset() && !to.isUnset())
        DrawDimensionLine(*view, from, to);
}

// -- The tool

kcDimensioningTool::kcDimensioningTool(std::string name, KorvaneCadDoc* document)
    : kcInspectTool(std::move(name), document, "kcDimensioningTool")
{
    SetSnapping(true);
}

// Null both when nothing is attached and when the receiver is not a dimension mode; callers test
// for it.
kcDimensioningMode* kcDimensioningTool::GetMode() const { return dynamic_cast<kcDimensioningMode*>(GetReceiver()); }

void kcDimensioningTool::SetMode(kcDimensioningMode* mode)
{
    KorvaneCadDoc* document = GetDocument();
    kcICadView* view = document ? document->GetCadView() : nullptr;
    // The old band has to go before the receiver changes, because afterwards GetMode no longer
    // returns the mode that drew it.
    if (kcDimensioningMode* old = GetMode())
        old->DrawRubberBand(view);
    SetReceiver(mode);
    // A fresh mode draws nothing; one handed over again keeps its band on the screen.
    if (mode)
        mode->DrawRubberBand(view);
}

void kcDimensioningTool::Deactivate(kcICadView* view)
{
    // Erased before the base class runs, while the mode's state still matches the band on the
    // screen.
    if (kcDimensioningMode* mode = GetMode())
        mode->DrawRubberBand(view);
    kcInspectTool::Deactivate(view);
}

void kcDimensioningTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcInspectTool::OnViewDraw(view, before);
    // Drawn once, without an erase, because the repaint has already removed the old band.
    if (!before)
        if (kcDimensioningMode* mode = GetMode())
            mode->DrawRubberBand(dynamic_cast<kcICadView*>(view));
}

void kcDimensioningTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcDimensioningMode* mode = GetMode();
    if (!mode)
        return;
    BeginCapture(view);
    mode->DrawRubberBand(view);
    kcInspectTool::LButtonDown(view, flags, x, y, point);
    // The click may have let the mode go (a form closing): only the attached one draws.
    if (kcDimensioningMode* after = GetMode())
        after->DrawRubberBand(view);
}

// A step back changes the band as a click does, so it is erased and drawn around it too.
void kcDimensioningTool::RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcDimensioningMode* mode = GetMode();
    if (mode)
        mode->DrawRubberBand(view);
    kcInspectTool::RButtonDown(view, flags, x, y, point);
    if (kcDimensioningMode* after = GetMode())
        after->DrawRubberBand(view);
}

void kcDimensioningTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcDimensioningMode* mode = GetMode();
    if (!mode)
        return;
    // The erase must come before the move is passed on: the mode then overwrites its current point
    // and could no longer redraw the old band.
    mode->DrawRubberBand(view);
    kcInspectTool::MouseMove(view, flags, x, y, point);
    if (kcDimensioningMode* after = GetMode())
        after->DrawRubberBand(view);
}

void kcDimensioningTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                                 const gePoint2& point)
{
    kcDimensioningMode* mode = GetMode();
    if (mode)
        mode->DrawRubberBand(view);
    kcInspectTool::KeyDown(view, key, repeat, flags, x, y, point);
    if (kcDimensioningMode* after = GetMode())
        after->DrawRubberBand(view);
}
