#include "cad/kcHandleList.h"

#include <limits>

#include "foundation/ge/geBox.h"
#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_DYNAMIC(kcHandle, SerialObject)
CALVORA_IMPLEMENT_DYNAMIC(kcHandleList, SerialObject)

kcHandle::~kcHandle() = default;

void kcHandle::Draw(IKorvaneGraphicsView* view, bool xorMode)
{
    constexpr uint32_t outline = 0x00787814; // RGB(20, 120, 120)
    constexpr uint32_t fill = 0x000000C8;    // RGB(200, 0, 0)
    const bool filled = selected && !xorMode;
    view->DrawMarker(position, 3, outline, !filled && xorMode, filled, fill);
}

void kcHandle::MoveBy(double dx, double dy, bool, kcHandleList*)
{
    position = {savedPosition.x + dx, savedPosition.y + dy};
}

void kcHandle::SetSelected(bool on, kcHandleList*, bool) { selected = on; }

bool kcHandle::ShowContextMenu(kcHandleList*, IKorvaneGraphicsView*, uint32_t, const utPixelPoint&, const gePoint2&)
{
    return false;
}

bool kcHandle::OnKey(kcHandleList*, IKorvaneGraphicsView*, int, uint32_t) { return false; }

bool kcHandle::HasMoved() const
{
    const double dx = position.x - savedPosition.x;
    const double dy = position.y - savedPosition.y;
    return dx * dx + dy * dy >= 1e-16;
}

kcHandleList::~kcHandleList() = default;

void kcHandleList::MoveSelectedBy(double dx, double dy)
{
    const bool several = HasSeveralSelected();
    for (auto& handle : m_handles)
        if (handle->selected)
            handle->MoveBy(dx, dy, several, this);
}

void kcHandleList::AlignSelected(bool alongX, double value)
{
    if (!HasSeveralSelected())
        return;
    for (auto& handle : m_handles) {
        if (!handle->selected)
            continue;
        if (alongX)
            handle->position = {value, handle->savedPosition.y};
        else
            handle->position = {handle->savedPosition.x, value};
    }
}

void kcHandleList::DrawAll(IKorvaneGraphicsView* view, bool xorMode)
{
    for (auto& handle : m_handles)
        handle->Draw(view, xorMode);
}

void kcHandleList::SavePositions()
{
    for (auto& handle : m_handles)
        handle->savedPosition = handle->position;
}

void kcHandleList::RestorePositions()
{
    for (auto& handle : m_handles)
        handle->position = handle->savedPosition;
}

void kcHandleList::Detach()
{
    m_object = nullptr;
    m_handles.clear();
}

kcHandle* kcHandleList::FindNearest(const gePoint2& point, double tolerance)
{
    kcHandle* nearest = nullptr;
    // From infinity: at low zoom the tolerance's square passes any finite start value.
    double best = std::numeric_limits<double>::infinity();
    for (auto& handle : m_handles) {
        const double dx = handle->position.x - point.x;
        const double dy = handle->position.y - point.y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = handle.get();
        }
    }
    return nearest && best <= tolerance * tolerance ? nearest : nullptr;
}

bool kcHandleList::ShowSpanMenu(const kCursorHitInfo*, IKorvaneGraphicsView*, uint32_t, const utPixelPoint&,
                                const gePoint2&)
{
    return false;
}

bool kcHandleList::OnSpanKey(const kCursorHitInfo*, IKorvaneGraphicsView*, int, uint32_t) { return false; }

bool kcHandleList::DeleteSelectedNodes() { return false; }

bool kcHandleList::SmoothSelectedNodes() { return false; }

void kcHandleList::AddHandle(std::unique_ptr<kcHandle> handle)
{
    if (handle)
        m_handles.push_back(std::move(handle));
}

kcHandle* kcHandleList::HandleAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_handles.size() ? m_handles[index].get() : nullptr;
}

int kcHandleList::IndexOf(const kcHandle* handle) const
{
    for (size_t i = 0; i < m_handles.size(); ++i)
        if (m_handles[i].get() == handle)
            return static_cast<int>(i);
    return -1;
}

kcHandle* kcHandleList::FirstSelected() const
{
    for (auto& handle : m_handles)
        if (handle->selected)
            return handle.get();
    return nullptr;
}

bool kcHandleList::HasSeveralSelected() const
{
    int count = 0;
    for (auto& handle : m_handles)
        if (handle->selected && ++count > 1)
            return true;
    return false;
}

void kcHandleList::DeselectAll()
{
    for (auto& handle : m_handles)
        handle->SetSelected(false, this, false);
}

void kcHandleList::GetBounds(geBox2& box, bool selectedOnly) const
{
    for (auto& handle : m_handles)
        if (!selectedOnly || handle->selected)
            box.extend(handle->position);
}

bool kcHandleList::SelectInBox(const geBox2& box, bool toggle)
{
    bool changed = false;
    for (auto& handle : m_handles) {
        if (!box.isInsideOrOn(handle->position, 0.0)) {
            if (!toggle && handle->selected)
                handle->SetSelected(false, this, false);
            continue;
        }
        if (!handle->selected) {
            handle->SetSelected(true, this, false);
            changed = true;
        } else if (toggle) {
            handle->SetSelected(false, this, false);
            changed = true;
        }
    }
    return changed;
}
