/*
 * Turns mouse events into tabs added to, slid along or removed from a vector. LButtonDown looks up
 * what lies under the press through FindVector; a tab there is stored as the pair m_tab and
 * m_object, and other presses go to the base class unless they raise a conversion question.
 * MouseMove and LButtonUp branch on that pair: while it is set they work on the tab alone. Adding
 * a tab waits for the release, when LButtonUp compares the position with m_press. Activate and
 * Deactivate switch the tab display and drop any drag left over.
 */
#include "view2d/kcToolpathTabTool.h"

#include <cstdlib>

#include "cad/kcCadContour.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "cad/kcToolpathTab.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"

namespace {

// A click on a tab or a vector: the release within 4 pixels of the press in x and in y.
bool WithinClick(const utPixelPoint& press, int32_t x, int32_t y)
{
    // The test is a square, not a circle: after a press at (100, 100) a release at (104, 96) is
    // still a click, one at (105, 100) is a drag.
    return std::abs(x - press.x) <= 4 && std::abs(y - press.y) <= 4;
}

bool AskYes(int text) { return ShowMessageId(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

} // namespace

kcToolpathTabTool::kcToolpathTabTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, false, false, "kcToolpathTabTool")
{
    SetClearOnEmptyClick(false);
    // Selecting takes Shift, which leaves the plain click free for tabs; LButtonUp adds one only
    // when Shift is up.
    SetClickNeedsShift(true);
    SetRubberBandEnabled(false);
}

void kcToolpathTabTool::ClearDrag()
{
    // The two pointers are set and cleared together, and dropping them deletes nothing, since the
    // tab belongs to its vector.
    m_tab = nullptr;
    m_object = nullptr;
    m_tabShown = 0;
}

void kcToolpathTabTool::MarkModified()
{
    // Tab edits push no undo record: without the flag closing the job would not ask to save them.
    if (KorvaneCadDoc* document = GetDocument())
        document->SetModifiedFlag(true);
}

kcCadContour* kcToolpathTabTool::FindVector(kcICadView* view, const gePoint2& point, double tolerance,
                                            kcCadObject** hitObject, gePoint2* hitPoint)
{
    if (hitObject)
        *hitObject = nullptr;
    KorvaneCadDoc* document = GetDocument();
    if (!document || point.isUnset())
        return nullptr;
    kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestSpans);
    if (!document->GetSelection().HitTestAny(query) || !query.result || !query.result->object)
        return nullptr;
    kcCadObject* object = query.result->object;
    if (m_selectedOnly && !object->IsSelected())
        return nullptr;
    // The object goes out before a contour is looked for, so LButtonDown can recognise a text
    // block even when the result is null.
    if (hitObject)
        *hitObject = object;
    if (hitPoint)
        *hitPoint = query.result->hitPoint;
    if (const auto* hit = dynamic_cast<const kcCadContourHitInfo*>(query.result.get()); hit && hit->contourObject)
        return hit->contourObject;
    return dynamic_cast<kcCadContour*>(object);
}

int kcToolpathTabTool::HitTestHandles(kcICadView* view, const gePoint2& point, double tolerance, kcCadLayerManager*,
                                      kcSelectionList*, gePoint2& handle, gePoint2& grabbed)
{
    gePoint2 hitPoint;
    kcCadContour* vector = FindVector(view, point, tolerance, nullptr, &hitPoint);
    if (!vector)
        return HitNone;
    // The tab is tried first, so it wins over the vector it sits on.
    if (const kcToolpathTab* tab = vector->FindTab(point, tolerance)) {
        handle = grabbed = tab->GetPoint(vector->GetContour());
        return kHitTab;
    }
    handle = grabbed = hitPoint;
    return HitObject;
}

void kcToolpathTabTool::SetHitCursor(kcICadView* view, int kind)
{
    if (view)
        view->SetCursor(kind == kHitTab ? kCursorOverTab : kind == HitObject ? kCursorOverVector : kCursorElsewhere);
}

bool kcToolpathTabTool::Activate(kcICadView* view)
{
    ClearDrag();
    // The flag has to change before the repaint is asked for, here and in Deactivate, or the view
    // would be drawn in the old state.
    ShowToolpathTabs = true;
    if (view)
        view->Invalidate(true);
    return true;
}

void kcToolpathTabTool::Deactivate(kcICadView* view)
{
    kcSelectTool::Deactivate(view);
    ClearDrag();
    ShowToolpathTabs = false;
    if (view)
        view->Invalidate(true);
    KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
    if (toolbox && toolbox->HasForm() && toolbox->ShowsFormOf(kTabFormClass))
        if (auto* form = dynamic_cast<kcIToolpathTabFormLink*>(toolbox->GetForm()))
            form->OnTabToolDeactivated();
}

void kcToolpathTabTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    ClearDrag();
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    BeginCapture(view);
    m_press = {x, y};
    const double tolerance = view->GetPickTolerance();
    kcCadObject* object = nullptr;
    kcCadContour* vector = FindVector(view, point, tolerance, &object, nullptr);
    if (dynamic_cast<kcContourEnvelopeDistorter*>(vector) || dynamic_cast<kcContourEnvelopeDistorter*>(object)) {
        // The capture ends before the question opens, so that the message box has the mouse to
        // itself. A release arriving afterwards adds no tab, because LButtonUp asks for a capture.
        EndCapture();
        if (AskYes(kTextConvertEnvelope))
            document->ConvertSelectionToCurves();
        return;
    }
    if (dynamic_cast<txtBlock*>(object)) {
        EndCapture();
        if (AskYes(kTextConvertText))
            document->ConvertTextToCurves(view);
        return;
    }
    if (vector) {
        // A press on a tab returns without reaching the base class, so no selecting starts from
        // it.
        if (kcToolpathTab* tab = vector->FindTab(point, tolerance)) {
            m_tab = tab;
            m_object = vector;
            return;
        }
    }
    kcViewSelectTool::LButtonDown(view, flags, x, y, point);
}

void kcToolpathTabTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (view && IsCaptured() && m_tab && m_object) {
        kcCadTool::MouseMove(view, flags, x, y, point);
        const kdContour* contour = m_object->GetContour();
        // Drawing the tab again at its old place takes the drag image off before the tab moves;
        // m_tabShown tells whether there is one to take off.
        if (m_tabShown)
            m_tab->Draw(contour, view, true, true);
        // An unset point means the tab was not placed, and the job is then not marked. The tab
        // follows even inside the 4 pixel range, where a release still deletes it.
        if (!m_tab->MoveToClosestPoint(contour, point).isUnset())
            MarkModified();
        m_tabShown = m_tab->Draw(contour, view, true, true) ? 1 : 0;
        return;
    }
    // If the capture was lost during a drag, the pair is dropped here, so a later release cannot
    // act on that tab.
    ClearDrag();
    kcViewSelectTool::MouseMove(view, flags, x, y, point);
}

void kcToolpathTabTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view)
        return;
    const bool click = WithinClick(m_press, x, y);
    if (m_tab && m_object) {
        const kdContour* contour = m_object->GetContour();
        // The drag image has to go before DeleteTab, since m_tab must not be used after it.
        if (m_tabShown)
            m_tab->Draw(contour, view, true, true);
        if (click)
            m_object->DeleteTab(m_tab); // a click on a tab removes it
        else
            m_tab->MoveToClosestPoint(contour, point);
        MarkModified();
        ClearDrag();
        view->Invalidate(true);
        EndCapture();
        return;
    }
    // The vector is looked up again at the release point, not the press point.
    if (IsCaptured() && !(flags & kMouseShift) && click) {
        const double tolerance = view->GetPickTolerance();
        gePoint2 hitPoint;
        if (kcCadContour* vector = FindVector(view, point, tolerance, nullptr, &hitPoint)) {
            bool changed = false;
            // A press just beside a tab that is released on it, within the click range, removes
            // the tab instead of adding a second one there.
            if (kcToolpathTab* tab = vector->FindTab(point, tolerance))
                changed = vector->DeleteTab(tab);
            else
                changed = vector->AddTab(hitPoint) != nullptr;
            if (changed) {
                MarkModified();
                view->Invalidate(true);
            }
        }
    }
    // The base class received the press, so it gets the release as well, whether or not a tab was
    // changed.
    kcViewSelectTool::LButtonUp(view, flags, x, y, point);
}
