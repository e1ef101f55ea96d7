#pragma once
// Base of the objects the 3D view draws: a visible flag, the display list the view compiled for
// the object, and cached 3D bounds that the object computes on first use. The 3D view implements
// the drawing; objects of the libraries below it (a contour group shown flat, a relief) derive
// from this and draw through IKorvaneGraphicsView.

#include <cstdint>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"

class IKorvaneGraphicsView;

class k3dDrawable : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(k3dDrawable)

public:
    // Visible, bounds unknown, no display list.
    k3dDrawable() = default;
    // The display list is the view's to release, not the drawable's.
    ~k3dDrawable() override = default;

    bool IsVisible() const { return m_visible; }
    // Shows or hides the object; with redraw, the view of the program's display list draws again.
    void SetVisible(bool visible, bool redraw = false);
    uint32_t GetDisplayList() const { return m_displayList; }
    void SetDisplayList(uint32_t list) { m_displayList = list; }

    // The cached bounds, computed through ComputeBounds while they are unset (which may leave
    // them unset).
    const geBox3& GetBounds();
    void InvalidateBounds() { m_bounds.reset(); }

    // Draws the object into the view; false when it cannot.
    virtual bool Draw(IKorvaneGraphicsView* view) = 0;

protected:
    // Sets the cached bounds (SetCachedBounds), or leaves them unset when there is nothing.
    virtual void ComputeBounds() = 0;
    void SetCachedBounds(const geBox3& box) { m_bounds = box; }

private:
    bool m_visible = true;
    uint32_t m_displayList = 0;
    geBox3 m_bounds;
};
