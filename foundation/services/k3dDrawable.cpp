#include "foundation/services/k3dDrawable.h"

CALVORA_IMPLEMENT_DYNAMIC(k3dDrawable, SerialObject)

const geBox3& k3dDrawable::GetBounds()
{
    if (m_bounds.isUnset())
        ComputeBounds();
    return m_bounds;
}
