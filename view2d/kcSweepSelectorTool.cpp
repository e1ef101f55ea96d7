/*
 * Handles the mouse in the 2D view for a form of the modelling toolbox that works with rails and
 * the sections placed along them. The mode decides whether an event goes to the form, to a section
 * drag or to the ordinary selection of the base class. A press takes the capture and may start a
 * drag, moves slide a marker along the rail, and the release hands the new position to the form or
 * treats the gesture as a click. A carriage exists only while a section is being dragged, together
 * with borrowed section and rail pointers.
 */
#include "view2d/kcSweepSelectorTool.h"

#include <cstdlib>

#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "shapes/shpDriveRail.h"

namespace {

constexpr uint32_t kHighlightColour = 255u | (255u << 16); // RGB(255, 0, 255)

// Both offsets must stay under 3 pixels: 2 across and 2 down is a click, 3 across is a drag.
bool WithinClick(const utPixelPoint& press, int32_t x, int32_t y)
{
    return std::abs(x - press.x) < 3 && std::abs(y - press.y) < 3;
}

bool NearRailVertex(const shpDriveRail* rail, const gePoint2& point, double tolerance)
{
    gePoint2 vertex;
    return rail && rail->NearestPointWithin(point, tolerance, vertex);
}

} // namespace

kcSweepSelectorTool::kcSweepSelectorTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, false, false, "kcSweepSelectorTool")
{
}

kcSweepSelectorTool::~kcSweepSelectorTool() = default;

kcISweepSelectorLink* kcSweepSelectorTool::GetForm() const
{
    // Looked up anew at each use, because the form can close or change between two mouse events.
    // The result is also null when the form shown does not offer the link interface.
    KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
    if (!toolbox || !toolbox->HasForm() || !toolbox->ShowsFormOf(kSweepFormBaseClass))
        return nullptr;
    return dynamic_cast<kcISweepSelectorLink*>(toolbox->GetForm());
}

void kcSweepSelectorTool::SetMode(int32_t mode)
{
    // A mode outside both cases leaves the click-only setting as it was.
    m_mode = mode;
    if (mode == PlainSelection)
        SetClickOnly(false);
    else if (mode >= RailsAndSections && mode <= FormHandlesMouse)
        SetClickOnly(true);
}

// The form decides what may be picked, so without one the answer is no.
bool kcSweepSelectorTool::CanSelect(kcCadObject* object)
{
    kcISweepSelectorLink* form = GetForm();
    return object && form && form->CanSelectObject(object, this);
}

const kdContour* kcSweepSelectorTool::RailContour() const { return m_rail ? m_rail->GetPolyline() : nullptr; }

// Drops the drag state without drawing and without telling the form. The section and rail belong
// to others, so their pointers are cleared together with the carriage, whose presence marks a
// running drag.
void kcSweepSelectorTool::EndSectionDrag()
{
    m_carriage.reset();
    m_carriageShown = false;
    m_section = nullptr;
    m_rail = nullptr;
    m_kind = 0;
}

bool kcSweepSelectorTool::Activate(kcICadView* view)
{
    if (view)
        view->SetHighlight(kHighlightColour, true);
    return true;
}

void kcSweepSelectorTool::Deactivate(kcICadView* view)
{
    kcSelectTool::Deactivate(view);
    EndSectionDrag();
    // By now the drag is gone, so the form is called with none pending. In PickingOffQuietly it is
    // not told at all.
    if (m_mode != PickingOffQuietly)
        if (kcISweepSelectorLink* form = GetForm())
            form->OnSelectorDeactivated();
    kcSelectionList* selection = GetSelection(view);
    if (selection && !selection->IsEmpty()) {
        selection->Clear();
        if (view)
            view->Invalidate(true);
    }
}

void kcSweepSelectorTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcViewSelectTool::OnViewDraw(view, before);
    // The repaint wiped the XOR carriage: drawn again, the next move erases it where it is.
    if (!before && view && m_carriage && m_carriageShown && GetForm())
        m_carriage->Draw(RailContour(), view, true, true);
}

void kcSweepSelectorTool::KeyDown(kcICadView* view, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    KorvaneCadDoc* document = GetDocument();
    if (key != kKeyEscape || !document)
        return;
    // Capture and drag state go before the select tool is activated, and no member is used after
    // that call.
    document->GetSelection().Clear();
    EndCapture();
    EndSectionDrag();
    document->ActivateSelectTool(0, 0);
    if (view)
        view->Invalidate(true);
}

// Does nothing, so a right double click does not reach the base class.
void kcSweepSelectorTool::RButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}

void kcSweepSelectorTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (m_mode == PlainSelection || !view) {
        kcViewSelectTool::LButtonDown(view, flags, x, y, point);
        return;
    }
    m_press = {x, y};
    BeginCapture(view);
    kcISweepSelectorLink* form = GetForm();
    if (m_mode == FormHandlesMouse) {
        bool takesCursor = false;
        if (form)
            form->OnCustomMouse(view, point, takesCursor);
        return;
    }
    if (m_mode != RailsAndSections)
        return;
    if (!form) {
        kcViewSelectTool::LButtonDown(view, flags, x, y, point);
        return;
    }
    const double tolerance = view->GetPickTolerance();
    shpCrossSection* section = nullptr;
    const int kind = form->HitSectionHandle(point, tolerance, &section);
    // Kinds 1 to 3 can be dragged. If such a handle has no rail with a polyline, control falls
    // through and the section menu below can open instead.
    if (kind >= 1 && kind <= 3 && section) {
        shpDriveRail* rail = form->GetSectionRail(section, kind);
        if (rail && rail->GetPolyline()) {
            m_section = section;
            m_rail = rail;
            m_kind = kind;
            m_carriage = std::make_unique<kcToolpathTab>(rail->GetPolyline(), point);
            m_carriageShown = false;
            view->SetCursor(kCursorSectionHandle);
            return;
        }
    }
    // The form's claim on the point comes before menus and selection. The capture stays on, and
    // LButtonUp asks the form again.
    bool consumed = false;
    if (form->TestPoint(point, 2 * tolerance, consumed, nullptr))
        return; // the release acts
    shpDriveRail* rail = nullptr;
    if (section) {
        form->ShowSectionMenu(section, view, x, y);
    } else if (form->HitRail(point, 1.5 * tolerance, &rail) && rail) {
        form->ShowRailMenu(rail, view, x, y, point);
    } else {
        kcViewSelectTool::LButtonDown(view, flags, x, y, point);
        return;
    }
    view->Invalidate(true);
    EndCapture();
}

void kcSweepSelectorTool::SetCursorOver(kcICadView* view, kcISweepSelectorLink* form, const gePoint2& point)
{
    const double tolerance = view->GetPickTolerance();
    shpCrossSection* section = nullptr;
    const int kind = form->HitSectionHandle(point, tolerance, &section);
    bool consumed = false;
    shpDriveRail* claimedRail = nullptr;
    shpDriveRail* rail = nullptr;
    int cursor;
    // A claimed point gets its own cursor only where no section handle is hit. Rails come after
    // both, with a reach of 1.5 times the pick tolerance, and the selection cursor is the last
    // resort.
    if (form->TestPoint(point, 2 * tolerance, consumed, &claimedRail) && kind == 0)
        cursor = NearRailVertex(claimedRail, point, tolerance) ? kCursorClaimedOnRail : kCursorClaimed;
    else if (kind >= 1 && kind <= 3)
        cursor = kCursorSectionHandle;
    else if (kind == 4)
        cursor = kCursorSection;
    else if (form->HitRail(point, 1.5 * tolerance, &rail) && rail)
        cursor = NearRailVertex(rail, point, tolerance) ? kCursorRailVertex : kCursorRail;
    else
        cursor = GetSelection(view) && !GetSelection(view)->IsEmpty() ? kCursorSelection : kCursorNothing;
    view->SetCursor(cursor);
}

void kcSweepSelectorTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view)
        return;
    if (m_carriage && !GetForm())
        EndSectionDrag(); // the form and its rails are gone
    if (IsCaptured() && m_carriage) {
        kcCadTool::MouseMove(view, flags, x, y, point);
        const kdContour* contour = RailContour();
        // In XOR drawing a second draw in the same place erases the first. The marker must
        // therefore be erased before it is moved, and m_carriageShown records whether there is one
        // to erase.
        if (m_carriageShown)
            m_carriage->Draw(contour, view, true, true);
        m_carriage->MoveToClosestPoint(contour, point);
        m_carriageShown = m_carriage->Draw(contour, view, true, true);
        const bool nearVertex = NearRailVertex(m_rail, m_carriage->GetPoint(contour), view->GetPickTolerance());
        view->SetCursor(nearVertex ? kCursorOnRailVertex : kCursorSectionHandle);
        return;
    }
    if (IsCaptured() || m_mode == PlainSelection) {
        kcViewSelectTool::MouseMove(view, flags, x, y, point);
        return;
    }
    kcCadTool::MouseMove(view, flags, x, y, point);
    kcISweepSelectorLink* form = GetForm();
    if (!form)
        return;
    if (m_mode == RailsAndSections) {
        SetCursorOver(view, form, point);
    } else if (m_mode == FormHandlesMouse) {
        bool takesCursor = false;
        // An unclaimed point gets the arrow and a claimed one kCursorClaimed, unless the form
        // reports through takesCursor that it looks after the cursor.
        if (!form->OnCustomMouse(view, point, takesCursor))
            view->SetCursor(kCursorArrow);
        else if (!takesCursor)
            view->SetCursor(kCursorClaimed);
    }
}

void kcSweepSelectorTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view)
        return;
    const bool click = WithinClick(m_press, x, y);
    // Moved far away from real positions, so that a release without a new recorded press is
    // measured as a drag and not as a click.
    m_press = {-999, -999};
    kcISweepSelectorLink* form = GetForm();
    const double tolerance = view->GetPickTolerance();
    if (m_carriage && !form)
        EndSectionDrag(); // the form and its rails are gone

    if (m_carriage) {
        const kdContour* contour = RailContour();
        if (m_carriageShown)
            m_carriage->Draw(contour, view, true, true);
        m_carriageShown = false;
        gePoint2 snapped = point;
        gePoint2 vertex;
        // A rail vertex within the pick tolerance replaces the cursor point, so a section released
        // near a vertex is placed from the vertex itself.
        if (m_rail->NearestPointWithin(point, tolerance, vertex))
            snapped = vertex;
        if (click) {
            // Not moved: a click on the form, the section stays where it was.
            bool consumed = false;
            if (form->TestPoint(point, 2 * tolerance, consumed, nullptr) && !consumed)
                form->ClickAt(point, 2 * tolerance);
        } else {
            m_carriage->MoveToClosestPoint(contour, snapped);
            m_carriage->Draw(contour, view, true, true);
            // The form receives the carriage's point on the rail, not the cursor position.
            form->SetSectionPosition(m_section, m_rail, m_kind, m_carriage->GetPoint(contour));
        }
        EndSectionDrag();
        view->Invalidate(true);
        EndCapture();
        return;
    }
    if (m_mode == PlainSelection) {
        kcViewSelectTool::LButtonUp(view, flags, x, y, point);
        return;
    }
    // The press may have ended the capture already, after opening a menu; its release has nothing
    // left to do.
    if (!IsCaptured())
        return;
    if (!click) {
        ResetDrag();
        EndCapture();
        return;
    }
    if (m_mode == RailsAndSections && form) {
        bool consumed = false;
        // A point the form claims goes to ClickAt unless it was consumed. An unclaimed one away
        // from section handles is tested against the layers, and only an object the form accepts
        // goes on to the base class; otherwise the click just ends the capture.
        if (!form->TestPoint(point, 2 * tolerance, consumed, nullptr)) {
            shpCrossSection* section = nullptr;
            KorvaneCadDoc* document = GetDocument();
            if (document && form->HitSectionHandle(point, tolerance, &section) == 0) {
                kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
                if (document->GetLayerManager()->HitTestLayers(query) && query.result && query.result->object &&
                    CanSelect(query.result->object)) {
                    kcViewSelectTool::LButtonUp(view, flags, x, y, point);
                    return;
                }
            }
        } else if (!consumed) {
            form->ClickAt(point, 2 * tolerance);
            view->Invalidate(true);
        }
    }
    EndCapture();
}

void kcSweepSelectorTool::RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcISweepSelectorLink* form = view ? GetForm() : nullptr;
    if (form) {
        const double tolerance = view->GetPickTolerance();
        shpCrossSection* section = nullptr;
        shpDriveRail* rail = nullptr;
        bool changed = false;
        // Sections are tried before rails, as on the left button. Once either is hit the base
        // class is skipped, even if the menu changed nothing; only the repaint depends on a
        // reported change.
        if (form->HitSectionHandle(point, tolerance, &section) != 0 && section)
            changed = form->ShowSectionMenu(section, view, x, y);
        else if (form->HitRail(point, 1.5 * tolerance, &rail) && rail)
            changed = form->ShowRailMenu(rail, view, x, y, point);
        else
            section = nullptr;
        if (section || rail) {
            if (changed)
                view->Invalidate(true);
            return;
        }
    }
    kcViewSelectTool::RButtonDown(view, flags, x, y, point);
}
