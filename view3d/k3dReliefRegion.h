#pragma once
// Quick local updates of a relief in the main 3D view while it is edited under the pointer: the
// part of the relief inside a world box rendered again into the view's cached frame, then only
// that rectangle presented; and the relief's two pictures, the shown one (with the brush circle
// painted in) and the clean one the circle is erased from.

#include <memory>

#include "foundation/ge/geBox.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class KorvaneModelManager;
class k3dIGraphicsView;
class k3dTextureImage;
class rlfDrawableRelief;

// Renders (serially) the relief inside the box into the view's pixel image and answers its screen
// rectangle, clamped to the view; nothing is shown. False when the box projects outside the view.
bool DrawReliefRegion(rlfDrawableRelief& relief, const geBox3& box, k3dIGraphicsView& view, utPixelRect& rect);
// The part of a relief within reach (in XY) of the segment from a to b, between the world
// heights low and high: a disc when a is b.
struct k3dReliefCapsule {
    gePoint2 a, b;
    double reach = 0;
    double low = 0, high = 0;
};
// Renders (serially) into the view's pixel image the pixels whose rays may meet the capsules: row
// by row, the span the outline of each capsule's projection (taken a pixel wider all round)
// covers, and answers the rectangle round them. False, with nothing drawn, when a capsule does not
// project (a point behind the eye) or none meets the view.
bool DrawReliefCapsules(rlfDrawableRelief& relief, const k3dReliefCapsule* capsules, int count, k3dIGraphicsView& view,
                        utPixelRect& rect);
// The rectangle grown by grow pixels each side, clamped to the view, and presented: through the
// main view's partial present, else the view's own image show. False for a rectangle outside.
bool PresentGrownRect(k3dIGraphicsView& view, const utPixelRect& rect, int grow);

// The shown and clean pictures of a relief. With a model manager whose composite shows the
// manager's display picture, the clean one is the manager's base picture; for another relief (or
// another picture) the clean one is a copy held here. Snapshot copies the shown picture into the
// clean one, so that what is painted into the shown one can be taken away again.
class k3dReliefPictures {
public:
    k3dReliefPictures();
    ~k3dReliefPictures();
    // False when the relief has no picture with pixels (or the clean one cannot be had).
    bool Bind(rlfDrawableRelief* relief, KorvaneModelManager* models);
    bool Snapshot();
    k3dTextureImage* Shown() const { return m_shown; }
    k3dTextureImage* Clean() const { return m_clean; }
    // Whether the clean picture is the manager's base picture.
    bool UsesManagersBase() const { return m_clean && m_clean != m_own.get(); }

private:
    k3dTextureImage* m_shown = nullptr;
    k3dTextureImage* m_clean = nullptr;
    std::unique_ptr<k3dTextureImage> m_own;
};
