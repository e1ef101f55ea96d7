#pragma once
// The program's list of what the 3D view draws. It does not own the drawables: each owner takes
// its drawable out (Remove) before deleting it. A redraw asked of the list is counted and passed
// to the view the application installs (SetRedrawHook); until then only counted.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/ge/gePoint.h"

class k3dDrawable;
class k3dIGraphicsView;

class k3dDisplayList {
public:
    // The one list of the program.
    static k3dDisplayList& Get();

    // Appends (or puts first) the drawable unless it is already listed; redraws when asked. False
    // for none or one already listed.
    bool Add(k3dDrawable* drawable, bool redraw, bool atFront);
    bool Remove(k3dDrawable* drawable);
    bool Contains(const k3dDrawable* drawable) const;
    // Listed and flagged visible.
    bool IsShown(const k3dDrawable* drawable) const;
    // A listed drawable asks for the view to be drawn again; nothing for one not listed.
    void Redraw(const k3dDrawable* drawable);
    // The point of a shown drawable under the view's window pixel; unset when none is hit (or none
    // is shown).
    gePoint3 Pick(const k3dIGraphicsView& view, int x, int y) const;
    // The same through the hook the 3D view installs for its own window pixels; unset without a
    // hook or a shown drawable.
    gePoint3 Pick(int x, int y) const;
    void SetPickHook(std::function<gePoint3(int x, int y)> hook) { m_pickHook = std::move(hook); }
    const std::function<gePoint3(int x, int y)>& GetPickHook() const { return m_pickHook; }
    // The whole list asks for the view to be drawn again.
    void RedrawAll() { RedrawView(); }
    void SetRedrawHook(std::function<void()> hook) { m_redrawHook = std::move(hook); }
    const std::function<void()>& GetRedrawHook() const { return m_redrawHook; }
    int64_t GetRedrawCount() const { return m_redraws; }
    const std::vector<k3dDrawable*>& GetDrawables() const { return m_drawables; }

private:
    void RedrawView();

    std::vector<k3dDrawable*> m_drawables;
    std::function<void()> m_redrawHook;
    std::function<gePoint3(int, int)> m_pickHook;
    int64_t m_redraws = 0;
};
