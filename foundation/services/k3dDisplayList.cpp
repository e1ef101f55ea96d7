/*
 * Drawing, joint bounds and picking are walks over one ordered vector of drawable pointers. Add
 * and Remove change that vector together with the drawable's back pointer, which is half of what
 * IsVisible tests, so a drawable that has left drops out of the walks. Redraw requests end in a
 * counter and an invalidation of the attached view. A surface pick either stops at the first exact
 * hit or, when no point is asked for, feeds a cursor read-out callback that all lists share.
 */
#include "foundation/services/k3dDisplayList.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/services/k3dIGraphicsView.h"

namespace {

// The Alt key of IsKeyDown, beside Shift and Ctrl.
constexpr int kAltKey = 0x12;

k3dCursorReadout& CursorReadout()
{
    // Built on first use, so a hook can be installed even while other files' statics are still
    // being initialised.
    static k3dCursorReadout readout;
    return readout;
}

void ShowReadout(double x, double y, double z, bool planeOnly)
{
    if (CursorReadout())
        CursorReadout()(true, x, y, z, planeOnly);
}

void ClearReadout()
{
    if (CursorReadout())
        CursorReadout()(false, 0, 0, 0, false);
}

} // namespace

k3dCursorReadout InstallCursorReadout3d(k3dCursorReadout readout)
{
    // A moved-from function has an unspecified state, so it is assigned straight afterwards. The
    // caller receives the previous hook and can put it back later.
    k3dCursorReadout old = std::move(CursorReadout());
    CursorReadout() = std::move(readout);
    return old;
}

k3dDisplayList::~k3dDisplayList()
{
    // A drawable that outlives the list would otherwise call Remove on it from its own destructor.
    // A back pointer that names another list is left alone.
    for (k3dDrawable* drawable : m_drawables)
        if (drawable->GetDisplayList() == this)
            drawable->SetDisplayList(nullptr);
}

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
    drawable->SetDisplayList(this);
    if (redraw)
        Redraw();
    return true;
}

bool k3dDisplayList::Remove(k3dDrawable* drawable, bool redraw)
{
    // Also reached from the destructor of k3dDrawable, when the derived part is already gone, so
    // nothing virtual may be called on the drawable here.
    auto at = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (at == m_drawables.end())
        return false;
    m_drawables.erase(at);
    // A drawable taken out is held by no list, so it no longer counts as visible.
    if (drawable->GetDisplayList() == this)
        drawable->SetDisplayList(nullptr);
    if (redraw)
        Redraw();
    return true;
}

bool k3dDisplayList::Redraw()
{
    ++m_redraws;
    if (m_view)
        m_view->Invalidate(true);
    return true;
}

bool k3dDisplayList::Contains(const k3dDrawable* drawable) const
{
    return drawable && std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end();
}

bool k3dDisplayList::IsShown(const k3dDrawable* drawable) const
{
    // IsVisible alone would also accept a drawable held by a different list; the membership test
    // ties the answer to this one.
    return Contains(drawable) && drawable->IsFlaggedVisible();
}

void k3dDisplayList::Redraw(const k3dDrawable* drawable)
{
    if (Contains(drawable))
        Redraw();
}

bool k3dDisplayList::SetView(IKorvaneGraphicsView* view)
{
    m_view = view;
    return true;
}

void k3dDisplayList::DrawAll(IKorvaneGraphicsView* view, bool drawSurfaces)
{
    // Draw may add or take out drawables: walk a copy, skipping those no longer held.
    const std::vector<k3dDrawable*> drawables = m_drawables;
    auto held = [this](k3dDrawable* d) { return d->IsVisible() && Contains(d); };
    if (drawSurfaces)
        for (k3dDrawable* drawable : drawables)
            if (held(drawable) && drawable->IsSurface() && !drawable->Draw(view))
                return;
    for (k3dDrawable* drawable : drawables)
        if (held(drawable) && !drawable->IsSurface() && !drawable->Draw(view))
            return;
}

geBox3 k3dDisplayList::GetBounds(bool includeSurfaces) const
{
    geBox3 box;
    int contributing = 0;
    for (k3dDrawable* drawable : m_drawables) {
        if (!drawable->IsVisible() || (!includeSurfaces && drawable->IsSurface()))
            continue;
        // This may compute and cache the drawable's bounds, so a const call on the list can still
        // change its drawables. One whose bounds stay unset is not counted: of three visible
        // drawables with one unset, the diagnostic reports 2.
        const geBox3& bounds = drawable->GetBounds();
        if (bounds.isUnset())
            continue;
        box.extend(bounds);
        ++contributing;
    }
    // The diagnostic goes to the log: a message box here would open inside a paint.
    if (IsKeyDown(kKeyShift) && IsKeyDown(kKeyControl) && IsKeyDown(kAltKey)) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "Bounding Box: blc = (%4.3f, %4.3f, %4.3f) trc = (%4.3f, %4.3f, %4.3f)\r\nNum objects visible = %d",
            box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z, contributing);
        std::clog << text << '\n';
    }
    return box;
}

bool k3dDisplayList::Pick(k3dIGraphicsView* view, int x, int y, gePoint3* point)
{
    if (point)
        *point = gePoint3();
    // The keys are read once, so that every surface of this walk is reported in the same mode.
    const bool shift = IsKeyDown(kKeyShift), control = IsKeyDown(kKeyControl), alt = IsKeyDown(kAltKey);
    if (!view || !view->ShowSurfaces()) {
        ClearReadout();
        return false;
    }
    bool answered = false;
    const std::vector<k3dDrawable*> drawables = m_drawables;
    for (k3dDrawable* drawable : drawables) {
        if (!drawable->IsVisible() || !drawable->IsSurface())
            continue;
        gePoint3 p;
        int cellX = 0, cellY = 0;
        // The null last argument asks for exact hits only; a near miss gets its own attempt
        // further down.
        if (drawable->Pick(view, x, y, p, cellX, cellY, nullptr)) {
            if (point) {
                *point = p;
                return true;
            }
            double zBase = 0;
            gePoint3 normal;
            const bool grid = drawable->GetGridReadout(cellX, cellY, zBase, shift && alt ? &normal : nullptr);
            // Without Shift the job point is shown. Shift+Alt on a grid shows the cell's normal
            // and wins over Ctrl, Shift+Ctrl shows the cell indices in place of x and y, and Shift
            // alone shows z above the grid's base: p.z 5 over zBase 2 reads 3. A surface without a
            // grid skips the normal and falls through to the later cases.
            if (!shift)
                ShowReadout(p.x, p.y, p.z, false);
            else if (alt && grid) {
                if (normal.isUnset())
                    ClearReadout();
                else
                    ShowReadout(normal.x, normal.y, normal.z, false);
            } else if (control)
                ShowReadout(cellX, cellY, p.z, false);
            else
                ShowReadout(p.x, p.y, grid ? p.z - zBase : p.z, false);
            answered = true;
            continue;
        }
        bool approximate = false;
        // The failed exact pick may have written to p, so the second attempt starts from a fresh
        // point.
        p = gePoint3();
        if (drawable->Pick(view, x, y, p, cellX, cellY, &approximate)) {
            if (shift && control)
                ShowReadout(cellX, cellY, 0, true);
            else
                ShowReadout(p.x, p.y, 0, true);
            answered = true;
        } else if (!answered) {
            // A miss clears only while no surface has answered, so it cannot wipe what an earlier
            // one has shown.
            ClearReadout();
        }
    }
    // Covers a list without visible surfaces, where the loop never gets as far as clearing.
    if (!answered)
        ClearReadout();
    return false;
}

gePoint3 k3dDisplayList::Pick(const k3dIGraphicsView& view, int x, int y) const
{
    gePoint3 point;
    if (std::none_of(m_drawables.begin(), m_drawables.end(), [](const k3dDrawable* d) { return d->IsVisible(); }))
        return {};
    // On failure the view may have touched the point, so a new unset one is returned instead.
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
