#pragma once
// k3dIDocumentView: the 3D view of the open job as the document uses it. The 3D view implements
// it and hands itself to the document (KorvaneCadDoc::Set3dView); tests use a recording fake.

#include <functional>

#include "foundation/services/IKorvaneGraphicsView.h"

class k3dDisplayList;

class k3dIDocumentView {
public:
    virtual ~k3dIDocumentView() = default;
    // Restores the view's frame, makes it the active view and brings it to the top.
    virtual void Activate() = 0;
    virtual void Invalidate() = 0;
    // The job shown wrapped round the rotary axis, or flat.
    virtual void SetRotaryDisplay(bool rotary) = 0;
    virtual void OnViewTop() = 0;
    // Fits the material and the model to the window.
    virtual void OnZoomAll() = 0;
    // The rotary display mode (0 none) and the circumference the job is wrapped round.
    virtual int GetRotaryDisplayMode() const = 0;
    virtual double GetWrapCircumference() const = 0;
    // A click of the view at a client pixel with the mouse-key flags; the handler answers whether
    // the view goes on with its own handling of it.
    using ClickHandler = std::function<bool(unsigned flags, const utPixelPoint& point)>;
    // A form's own display list drawn in place of the job's, orthographic, in the iso view and
    // fitted; none gives the job's list back, in perspective, in the iso view and fitted. A view
    // that cannot show another list ignores it.
    virtual void ShowFormDisplayList(k3dDisplayList* list) { (void)list; }
    // The document's handlers of the left and the right button, in place of any before.
    virtual void SetClickHandlers(ClickHandler left, ClickHandler right) { (void)left, (void)right; }
};
