#pragma once
// Base of the objects the 3D view draws: a visible flag, the display list that holds the object
// (not owned) and cached 3D bounds that the object computes on first use. An object counts as
// visible only while it is flagged visible and held by a list; it belongs to one list at a time
// and leaves it, asking for a redraw, when it is destroyed. Surfaces (reliefs) are drawn before
// everything else and are the ones asked which point lies under a pixel.

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class IKorvaneGraphicsView;
class k3dIDisplayList;
class k3dIGraphicsView;

class k3dDrawable : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(k3dDrawable)

public:
    // Visible, bounds unknown, in no list.
    k3dDrawable() = default;
    // A copy is in no list.
    k3dDrawable(const k3dDrawable& other) : SerialObject(other), m_bounds(other.m_bounds), m_visible(other.m_visible) {}
    // Takes the bounds and the flag; stays in its own list.
    k3dDrawable& operator=(const k3dDrawable& other)
    {
        m_bounds = other.m_bounds;
        m_visible = other.m_visible;
        return *this;
    }
    // Leaves the list that holds it, which redraws.
    ~k3dDrawable() override;

    // The cached bounds, computed through ComputeBounds while they are unset (which may leave
    // them unset).
    virtual const geBox3& GetBounds();
    // Only a relief is a surface.
    virtual bool IsSurface() const { return false; }
    // Forgets the cached bounds.
    virtual void InvalidateBounds() { m_bounds.reset(); }
    // The job point and grid cell under the view's window pixel (x, y): true on a hit. A drawable
    // given approximate may answer a near miss and then sets it true. None is hit here.
    virtual bool Pick(k3dIGraphicsView* view, int x, int y, gePoint3& point, int& cellX, int& cellY, bool* approximate);
    // What a surface over a height grid tells the cursor read-out of a picked cell: true, with the
    // Z base of its heights and, when normal is given, the cell's unit normal (unset when the cell
    // has none). False for a drawable without a grid.
    virtual bool GetGridReadout(int cellX, int cellY, double& zBase, gePoint3* normal) const;
    // Draws the object into the view; false stops the drawing of what follows.
    virtual bool Draw(IKorvaneGraphicsView* view) = 0;

    // Flagged visible and held by a list.
    bool IsVisible() const { return m_visible && m_displayList; }
    bool IsFlaggedVisible() const { return m_visible; }
    // Sets the flag; with redraw, and held by a list, answers the list's redraw, else the flag.
    bool SetVisible(bool visible, bool redraw = false);
    // Asks the list to redraw while visible and held.
    void Redraw();
    k3dIDisplayList* GetDisplayList() const { return m_displayList; }
    // Set by the list that takes the drawable in; cleared by the drawable when it leaves.
    void SetDisplayList(k3dIDisplayList* list) { m_displayList = list; }

protected:
    // Sets the cached bounds (SetCachedBounds), or leaves them unset when there is nothing.
    virtual void ComputeBounds() = 0;
    void SetCachedBounds(const geBox3& box) { m_bounds = box; }

private:
    geBox3 m_bounds;
    bool m_visible = true;
    k3dIDisplayList* m_displayList = nullptr;
};
