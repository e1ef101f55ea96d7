#include "foundation/services/k3dDrawable.h"

#include "foundation/services/k3dDisplayList.h"

CALVORA_IMPLEMENT_DYNAMIC(k3dDrawable, SerialObject)

const geBox3& k3dDrawable::GetBounds()
{
    if (m_bounds.isUnset())
        ComputeBounds();
    return m_bounds;
}

void k3dDrawable::SetVisible(bool visible, bool redraw)
{
    m_visible = visible;
    if (redraw)
        k3dDisplayList::Get().Redraw(this);
}
