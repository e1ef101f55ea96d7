/*
 * Turns the mouse and key input of a 2D view into events for one attached receiver. A button or
 * move goes through UpdateEvent, which refills the shared m_event with the snapped point, the
 * vector under the cursor and the view, and the receiver is then called with it; keys take a
 * shorter path through m_keyEvent. Tool and receiver hold plain pointers to each other, so
 * attaching, detaching and both destructors must keep the two ends in step. A receiver may detach
 * during an update, which is why m_receiver is tested again afterwards.
 */
#include "view2d/kcInspectTool.h"

#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "geometry/kdSpan.h"

namespace {

// An envelope-distorted vector shows a contour it does not keep: its spans are not the user's.
bool IsEnvelopeDistorted(const kcCadObject* object)
{
    // The class is looked up by name at run time; when none is found, no object counts as
    // distorted.
    const RuntimeClass* envelope = RuntimeClass::FromName("kcEnvelopeDistorter");
    return envelope && object->IsKindOf(envelope);
}

} // namespace

kcIInspectToolReceiver::~kcIInspectToolReceiver()
{
    // The slot is cleared only if it still holds this receiver, so a successor attached in the
    // meantime stays.
    if (m_tool && m_tool->GetReceiver() == this)
        m_tool->SetReceiver(nullptr);
}

kcInspectTool::kcInspectTool(std::string name, KorvaneCadDoc* document, std::string className)
    : kcSelectTool(std::move(name), document, 1, 0, std::move(className))
{
}

kcInspectTool::~kcInspectTool()
{
    // A receiver outliving the tool must not reach back into it.
    if (m_receiver)
        m_receiver->m_tool = nullptr;
}

// No ownership changes hands and no callback runs here. Moving receiver R from tool A to tool B
// leaves A with none and R pointing at B; the return value is what B held before.
kcIInspectToolReceiver* kcInspectTool::SetReceiver(kcIInspectToolReceiver* receiver)
{
    kcIInspectToolReceiver* previous = m_receiver;
    if (previous)
        previous->m_tool = nullptr;
    m_receiver = receiver;
    if (receiver) {
        // A receiver attached to another tool leaves it first.
        if (receiver->m_tool && receiver->m_tool != this && receiver->m_tool->GetReceiver() == receiver)
            receiver->m_tool->m_receiver = nullptr;
        receiver->m_tool = this;
    }
    return previous;
}

bool kcInspectTool::Activate(kcICadView* view)
{
    if (m_receiver)
        m_receiver->OnToolActivated();
    return kcSelectTool::Activate(view);
}

void kcInspectTool::Deactivate(kcICadView* view)
{
    // The receiver is let go before it is told, so that it may close its form from the call.
    if (kcIInspectToolReceiver* receiver = m_receiver) {
        // The local copy keeps the receiver reachable once the member is null. A later Activate
        // tells nobody until SetReceiver is called again.
        SetReceiver(nullptr);
        receiver->OnToolDeactivated();
    }
    kcSelectTool::Deactivate(view);
}

void kcInspectTool::UpdateEvent(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    // The old hit goes first, since its span pointer is borrowed and must not be carried into an
    // event that found nothing.
    m_event.hit = {};
    gePoint2 at = point;
    if (m_receiver && IsSnapping() && !point.isUnset()) {
        const gePoint2 reference = m_receiver->GetReferencePoint();
        const double tolerance = view ? view->GetPickTolerance() : 0.0;
        bool accepted = false;
        gePoint2 snapped = point;
        int cursor = 0;
        const int code = GetSnapService().Snap(point, snapped, tolerance, &cursor, reference, view);
        // A snap counts only with a positive code and the receiver's consent; otherwise the layers
        // are searched for a vector.
        if (code > 0 && m_receiver->AcceptSnapPoint(snapped, code)) {
            at = snapped;
            m_cursorInUse = cursor;
            accepted = true;
        }
        if (!accepted && document) {
            kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestSpans);
            if (document->GetLayerManager()->HitTestLayers(query) && query.result) {
                auto* info = dynamic_cast<kcCadContourHitInfo*>(query.result.get());
                kcCadContour* object = info ? info->contourObject : nullptr;
                if (!object && info)
                    object = dynamic_cast<kcCadContour*>(info->object);
                // object is set only when info is, so info needs no test of its own here.
                if (object && info->HasSpan() && !IsEnvelopeDistorted(object)) {
                    kcInspectHit hit;
                    hit.object = object->GetId();
                    hit.span = *info->span;
                    hit.parameter = info->parameter;
                    hit.spanType = static_cast<uint8_t>(hit.span->GetType());
                    if (m_receiver->AcceptVectorHit(info->hitPoint, hit)) {
                        m_event.hit = hit;
                        at = info->hitPoint;
                        m_cursorInUse = kCursorVector;
                        accepted = true;
                    }
                }
            }
        }
        // An arrow shows that nothing was accepted. With snapping off this block is not run, and
        // the cursor of the last update is kept.
        if (!accepted)
            m_cursorInUse = kCursorArrow;
        else
            ShowCoordinates(at);
    }
    m_event.layers = document ? document->GetLayerManager() : nullptr;
    m_event.view = view;
    m_event.flags = flags;
    m_event.x = x;
    m_event.y = y;
    m_event.point = at;
    if (view)
        view->SetCursor(m_cursorInUse);
}

void kcInspectTool::Dispatch(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point, bool press,
                             void (kcIInspectToolReceiver::*slot)(const kcInspectEvent&))
{
    // A release ends the capture even without a receiver, because the one present at the press may
    // have left since.
    if (!press)
        EndCapture();
    if (!m_receiver)
        return;
    if (press)
        BeginCapture(view);
    UpdateEvent(view, flags, x, y, point);
    // The event update may reach a receiver that lets go of the tool.
    if (m_receiver)
        (m_receiver->*slot)(m_event);
}

void kcInspectTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    Dispatch(view, flags, x, y, point, true, &kcIInspectToolReceiver::OnLButtonDown);
}

void kcInspectTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    Dispatch(view, flags, x, y, point, false, &kcIInspectToolReceiver::OnLButtonUp);
}

void kcInspectTool::RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    Dispatch(view, flags, x, y, point, true, &kcIInspectToolReceiver::OnRButtonDown);
}

void kcInspectTool::RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    Dispatch(view, flags, x, y, point, false, &kcIInspectToolReceiver::OnRButtonUp);
}

void kcInspectTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcSelectTool::MouseMove(view, flags, x, y, point);
    if (!m_receiver)
        return;
    UpdateEvent(view, flags, x, y, point);
    if (m_receiver)
        m_receiver->OnMouseMove(m_event);
}

void kcInspectTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                            const gePoint2& point)
{
    if (!m_receiver)
        return;
    // Keys are not snapped: the position is passed on as it came, and m_event stays as the last
    // mouse event left it.
    m_keyEvent = {view, key, repeat, flags, x, y, point.x, point.y};
    m_receiver->OnKeyDown(m_keyEvent);
}
