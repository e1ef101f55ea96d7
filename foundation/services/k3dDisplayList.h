#pragma once
// The lists of what a 3D view draws. The program keeps one (Get) for the main view; a dialog with
// a small 3D preview of its own keeps another. A list does not own its drawables: a drawable that
// is destroyed leaves its list. Surfaces are drawn first, everything else after them, each in list
// order; the joint bounds are what zoom-all fits and the surfaces tell the point under a pixel.
// A redraw asked of a list is counted and passed to the view that draws it (SetView, which the 3D
// view makes when it is first shown); without a view it is only counted.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class k3dDrawable;
class k3dIGraphicsView;

// What holds drawables: a drawable asks its list to take it out and to redraw.
class k3dIDisplayList {
public:
    virtual ~k3dIDisplayList() = default;
    virtual bool Add(k3dDrawable*, bool /*redraw*/, bool /*atFront*/) { return false; }
    virtual bool Remove(k3dDrawable*, bool /*redraw*/) { return false; }
    virtual bool Redraw() { return false; }
};

class k3dDisplayList : public k3dIDisplayList {
public:
    k3dDisplayList() = default;
    k3dDisplayList(const k3dDisplayList&) = delete;
    k3dDisplayList& operator=(const k3dDisplayList&) = delete;
    // The drawables still held leave it (they are not destroyed).
    ~k3dDisplayList() override;

    // The one list of the program's main view.
    static k3dDisplayList& Get();

    // Appends (or puts first) the drawable unless it is already listed, and holds it; redraws when
    // asked. False for none or one already listed.
    bool Add(k3dDrawable* drawable, bool redraw, bool atFront) override;
    // Takes the drawable out and lets it go; redraws when asked. False when it is not listed.
    bool Remove(k3dDrawable* drawable, bool redraw) override;
    // Asks the view to draw again (its cached frame is dropped); true.
    bool Redraw() override;
    bool Contains(const k3dDrawable* drawable) const;
    // Listed and flagged visible.
    bool IsShown(const k3dDrawable* drawable) const;
    // A listed drawable asks for the view to be drawn again; nothing for one not listed.
    void Redraw(const k3dDrawable* drawable);
    // The whole list asks for the view to be drawn again.
    void RedrawAll() { Redraw(); }

    // The view that draws the list and hears its redraws; none detaches it. True.
    bool SetView(IKorvaneGraphicsView* view);
    IKorvaneGraphicsView* GetView() const { return m_view; }
    // Draws the visible surfaces (when drawSurfaces), then the other visible drawables, each in
    // list order; a Draw answering false ends the walk it is in (and with a surface, the whole).
    void DrawAll(IKorvaneGraphicsView* view, bool drawSurfaces);
    // The union of the visible drawables' set bounds (the surfaces' only with includeSurfaces);
    // unset when none has any.
    geBox3 GetBounds(bool includeSurfaces) const;

    // The point of the first visible surface hit under the view's window pixel: true with point
    // set, else false with point unset. Without a point asked, sets the cursor read-out instead
    // (SetCursorReadoutHook) from every visible surface, the last that answers showing; with the
    // surfaces hidden the read-out is cleared and nothing is hit.
    bool Pick(k3dIGraphicsView* view, int x, int y, gePoint3* point);
    // The point the view itself finds drawn under its window pixel (the simulation's pick); unset
    // when nothing is shown or hit.
    gePoint3 Pick(const k3dIGraphicsView& view, int x, int y) const;
    // The point under the main view's window pixel through the hook the 3D view installs; unset
    // without a hook or a shown drawable.
    gePoint3 Pick(int x, int y) const;
    void SetPickHook(std::function<gePoint3(int x, int y)> hook) { m_pickHook = std::move(hook); }
    const std::function<gePoint3(int x, int y)>& GetPickHook() const { return m_pickHook; }

    int64_t GetRedrawCount() const { return m_redraws; }
    const std::vector<k3dDrawable*>& GetDrawables() const { return m_drawables; }

private:
    IKorvaneGraphicsView* m_view = nullptr;
    std::vector<k3dDrawable*> m_drawables;
    std::function<gePoint3(int, int)> m_pickHook;
    int64_t m_redraws = 0;
};

// The 3D cursor read-out of the status bar: shown with x, y and z (z left out with planeOnly), or
// cleared (show false). The shell installs the main frame's; until then nothing is shown.
using k3dCursorReadout = std::function<void(bool show, double x, double y, double z, bool planeOnly)>;
k3dCursorReadout InstallCursorReadout3d(k3dCursorReadout readout);
