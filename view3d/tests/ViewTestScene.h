#pragma once
// The 3D view's test scene: the dome relief and one toolpath-like line above it, in a display
// list, seen from the front and above in a small window. The GL tests and the widget's tests draw
// the same scene (the software scene too), so that their frames can be compared.

#include <memory>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/services/k3dIGraphicsView.h"

namespace gltest {

// A line strip in one colour, drawn through the 3D view's interface as toolpaths are.
class PathDrawable : public k3dDrawable {
public:
    PathDrawable(std::vector<gePoint3> points, uint32_t colour) : m_points(std::move(points)), m_colour(colour) {}
    bool Draw(IKorvaneGraphicsView* view) override
    {
        if (auto* view3d = dynamic_cast<k3dIGraphicsView*>(view)) {
            view3d->SetColour(m_colour);
            view3d->DrawPolyline(m_points, 0);
        }
        return true;
    }

protected:
    void ComputeBounds() override
    {
        geBox3 box;
        for (const gePoint3& p : m_points)
            box.extend(p);
        SetCachedBounds(box);
    }

private:
    std::vector<gePoint3> m_points;
    uint32_t m_colour;
};

struct Scene {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 90;
    std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
    // A zigzag across the dome, above it in the middle and below its rim at the ends.
    PathDrawable path{{gePoint3(-30, -10, 1), gePoint3(-10, 10, 14), gePoint3(10, -10, 14), gePoint3(30, 10, 1)},
                      0x0000FF};
    k3dDisplayList list;
    Scene()
    {
        list.Add(relief.get(), false, false);
        list.Add(&path, false, false);
    }
};

// The eye's direction and up of the scene's view.
inline gePoint3 SceneDirection() { return gePoint3(0.3, -1.0, 0.9); }
inline gePoint3 SceneUp() { return gePoint3(0, 0, 1); }

} // namespace gltest
