#include "foundation/services/k3dDisplayList.h"

#include <algorithm>

#include "foundation/services/k3dDrawable.h"
#include "foundation/services/k3dIGraphicsView.h"

k3dDisplayList& k3dDisplayList::Get()
{
    static k3dDisplayList list;
    return list;
}

bool k3dDisplayList::Add(k3dDrawable* drawable, bool redraw, bool atFront)
{
    if (!drawable || Contains(drawable))
        return false;
    m_drawables.insert(atFront ? m_drawables.begin() : m_drawables.end(), drawable);
    if (redraw)
        RedrawView();
    return true;
}

bool k3dDisplayList::Remove(k3dDrawable* drawable)
{
    auto at = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (at == m_drawables.end())
        return false;
    m_drawables.erase(at);
    return true;
}

bool k3dDisplayList::Contains(const k3dDrawable* drawable) const
{
    return drawable && std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end();
}

bool k3dDisplayList::IsShown(const k3dDrawable* drawable) const { return Contains(drawable) && drawable->IsVisible(); }

void k3dDisplayList::Redraw(const k3dDrawable* drawable)
{
    if (Contains(drawable))
        RedrawView();
}

void k3dDisplayList::RedrawView()
{
    ++m_redraws;
    if (m_redrawHook)
        m_redrawHook();
}

gePoint3 k3dDisplayList::Pick(const k3dIGraphicsView& view, int x, int y) const
{
    gePoint3 point;
    if (std::none_of(m_drawables.begin(), m_drawables.end(), [](const k3dDrawable* d) { return d->IsVisible(); }))
        return {};
    if (!view.PickPoint(x, y, point))
        return {};
    return point;
}

gePoint3 k3dDisplayList::Pick(int x, int y) const
{
    if (!m_pickHook ||
        std::none_of(m_drawables.begin(), m_drawables.end(), [](const k3dDrawable* d) { return d->IsVisible(); }))
        return {};
    return m_pickHook(x, y);
}
