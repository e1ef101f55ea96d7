/*
 * Ties a drawable's lifetime, cached bounds and redraw requests to the list that holds it.
 */
#include "foundation/services/k3dDrawable.h"

#include "foundation/services/k3dDisplayList.h"

CALVORA_IMPLEMENT_DYNAMIC(k3dDrawable, SerialObject)

k3dDrawable::~k3dDrawable()
{
    if (k3dIDisplayList* list = m_displayList) {
        list->Remove(this, true);
        // A list may keep the base Remove, which does nothing, so the pointer is cleared here as
        // well.
        m_displayList = nullptr;
    }
}

const geBox3& k3dDrawable::GetBounds()
{
    // Unset is the only mark of a missing cache, so an object without bounds is computed again at
    // each call.
    if (m_bounds.isUnset())
        ComputeBounds();
    return m_bounds;
}

bool k3dDrawable::Pick(k3dIGraphicsView*, int, int, gePoint3&, int&, int&, bool*) { return false; }

bool k3dDrawable::GetGridReadout(int, int, double&, gePoint3*) const { return false; }

bool k3dDrawable::SetVisible(bool visible, bool redraw)
{
    m_visible = visible;
    if (redraw && m_displayList)
        return m_displayList->Redraw();
    return m_visible;
}

void k3dDrawable::Redraw()
{
    // IsVisible includes being held by a list, so the pointer is not null here.
    if (IsVisible())
        m_displayList->Redraw();
}
