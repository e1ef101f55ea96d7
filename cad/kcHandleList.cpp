/*
 * Supplies the default behaviour of draggable edit points and of the list that holds them. The
 * list steps through its handles by address and byte stride, so the same loops serve plain handles
 * and larger ones of a derived class. SavePositions sets the base from which moves and alignments
 * are worked out, and RestorePositions returns to it. Menu, key and node commands answer false
 * unless a derived class overrides them.
 */
#include "cad/kcHandleList.h"

#include <limits>

#include "foundation/ge/geBox.h"
#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_DYNAMIC(kcHandle, SerialObject)
CALVORA_IMPLEMENT_DYNAMIC(kcHandleList, SerialObject)

void kcHandle::Draw(IKorvaneGraphicsView* view, bool xorMode)
{
    constexpr uint32_t outline = 0x00787814; // RGB(20, 120, 120)
    constexpr uint32_t fill = 0x000000C8;    // RGB(200, 0, 0)
    const bool filled = selected && !xorMode;
    view->DrawMarker(position, 3, outline, !filled && xorMode, filled, fill);
}

void kcHandle::MoveBy(double dx, double dy, bool, kcHandleList*)
{
    // Working from savedPosition keeps a drag from adding up: MoveBy(1, 0) followed by MoveBy(3,
    // 0) ends 3 from the saved point, not 4.
    position = {savedPosition.x + dx, savedPosition.y + dy};
}

void kcHandle::SetSelected(bool on, kcHandleList*, bool) { selected = on; }

bool kcHandle::ShowContextMenu(kcHandleList*, IKorvaneGraphicsView*, uint32_t, const utPixelPoint&, const gePoint2&)
{
    return false;
}

bool kcHandle::OnKey(kcHandleList*, IKorvaneGraphicsView*, int, uint32_t) { return false; }

kcHandleList::~kcHandleList() = default;

void kcHandleList::MoveSelectedBy(double dx, double dy)
{
    const bool several = HasSeveralSelected();
    for (size_t i = 0; i < m_count; ++i)
        if (kcHandle& handle = At(i); handle.selected)
            handle.MoveBy(dx, dy, several, this);
}

// Sets positions directly, so an override of MoveBy is not run. With alongX and 10, a handle saved
// at (2, 5) and now at (3, 7) goes to (10, 5).
void kcHandleList::AlignSelected(bool alongX, double value)
{
    if (!HasSeveralSelected())
        return;
    for (size_t i = 0; i < m_count; ++i) {
        kcHandle& handle = At(i);
        if (!handle.selected)
            continue;
        if (alongX)
            handle.position = {value, handle.savedPosition.y};
        else
            handle.position = {handle.savedPosition.x, value};
    }
}

void kcHandleList::DrawAll(IKorvaneGraphicsView* view, bool xorMode)
{
    for (size_t i = 0; i < m_count; ++i)
        At(i).Draw(view, xorMode);
}

void kcHandleList::SavePositions()
{
    for (size_t i = 0; i < m_count; ++i)
        At(i).savedPosition = At(i).position;
}

void kcHandleList::RestorePositions()
{
    for (size_t i = 0; i < m_count; ++i)
        At(i).position = At(i).savedPosition;
}

void kcHandleList::Detach()
{
    m_object = nullptr;
    DeleteHandles();
}

void kcHandleList::DeleteHandles()
{
    // Clearing m_plain ends the life of plain handles, so pointers got earlier from HandleAt or
    // FindNearest must not be used afterwards.
    m_first = nullptr;
    m_count = 0;
    m_plain.clear();
}

kcHandle* kcHandleList::FindNearest(const gePoint2& point, double tolerance)
{
    kcHandle* nearest = nullptr;
    // From infinity: at low zoom the tolerance's square passes any finite start value.
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < m_count; ++i) {
        kcHandle& handle = At(i);
        const double dx = handle.position.x - point.x;
        const double dy = handle.position.y - point.y;
        const double d = dx * dx + dy * dy;
        // The strict comparison keeps the lower index when two handles are equally near. Distances
        // stay squared: an offset of (3, 4) gives 25, which a tolerance of 5 still accepts.
        if (d < best) {
            best = d;
            nearest = &handle;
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

void kcHandleList::AddHandle(const kcHandle& handle)
{
    // A filled block other than m_plain belongs to a derived class, and a plain handle cannot be
    // added to it.
    if (m_count > 0 && m_first != m_plain.data())
        return;
    m_plain.push_back(handle);
    // push_back may move the block, so its address is taken anew, and handle pointers got earlier
    // may be dead.
    m_first = m_plain.data();
    m_stride = sizeof(kcHandle);
    m_count = m_plain.size();
}

int kcHandleList::IndexOf(const kcHandle* handle) const
{
    if (!handle || m_count == 0)
        return -1;
    const auto* at = reinterpret_cast<const std::byte*>(handle);
    const auto* first = reinterpret_cast<const std::byte*>(m_first);
    if (at < first)
        return -1;
    // The offset is in bytes because a derived handle can be larger than kcHandle. With a stride
    // of 64, offset 128 is index 2, while 130 is not the start of a handle and gives -1.
    const size_t offset = static_cast<size_t>(at - first);
    if (offset % m_stride != 0 || offset / m_stride >= m_count)
        return -1;
    return static_cast<int>(offset / m_stride);
}

kcHandle* kcHandleList::FirstSelected() const
{
    for (size_t i = 0; i < m_count; ++i)
        if (At(i).selected)
            return &At(i);
    return nullptr;
}

bool kcHandleList::HasSeveralSelected() const
{
    int count = 0;
    for (size_t i = 0; i < m_count; ++i)
        if (At(i).selected && ++count > 1)
            return true;
    return false;
}

kcHandle* kcHandleList::SoleSelected() const
{
    kcHandle* sole = nullptr;
    for (size_t i = 0; i < m_count; ++i) {
        if (!At(i).selected)
            continue;
        if (sole)
            return nullptr;
        sole = &At(i);
    }
    return sole;
}

void kcHandleList::DeselectAll()
{
    for (size_t i = 0; i < m_count; ++i)
        At(i).SetSelected(false, this, false);
}

// The box is extended, not reset, so the caller decides what it starts from; with no matching
// handle it is left alone.
void kcHandleList::GetBounds(geBox2& box, bool selectedOnly) const
{
    for (size_t i = 0; i < m_count; ++i)
        if (!selectedOnly || At(i).selected)
            box.extend(At(i).position);
}

// The result covers only handles inside the box: a box over empty space, without toggle, can
// deselect everything and still answer false.
bool kcHandleList::SelectInBox(const geBox2& box, bool toggle)
{
    bool changed = false;
    for (size_t i = 0; i < m_count; ++i) {
        kcHandle& handle = At(i);
        if (!box.isInsideOrOn(handle.position, 0.0)) {
            if (!toggle && handle.selected)
                handle.SetSelected(false, this, false);
            continue;
        }
        if (!handle.selected) {
            handle.SetSelected(true, this, false);
            changed = true;
        } else if (toggle) {
            handle.SetSelected(false, this, false);
            changed = true;
        }
    }
    return changed;
}
