#include "view3d/k3dReliefRegion.h"

#include <algorithm>

#include "components/KorvaneModelManager.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "view3d/k3dGraphicsView.h"

bool DrawReliefRegion(rlfDrawableRelief& relief, const geBox3& box, k3dIGraphicsView& view, utPixelRect& rect)
{
    if (box.isUnset() || !view.ProjectBox(box, rect, true))
        return false;
    view.ClampRect(rect);
    relief.RenderRegionForView(rect.left, rect.top, rect.right, rect.bottom, view, false);
    return true;
}

bool PresentGrownRect(k3dIGraphicsView& view, const utPixelRect& rect, int grow)
{
    const int width = view.GetWidth(), height = view.GetHeight();
    utPixelRect grown{rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
    if (width <= 0 || height <= 0 || grown.right < 0 || grown.bottom < 0 || grown.left >= width || grown.top >= height)
        return false;
    view.ClampRect(grown);
    if (auto* main = dynamic_cast<k3dGraphicsView*>(&view))
        main->PresentRect(grown);
    else
        view.ShowImageRect(grown);
    return true;
}

k3dReliefPictures::k3dReliefPictures() = default;
k3dReliefPictures::~k3dReliefPictures() = default;

bool k3dReliefPictures::Bind(rlfDrawableRelief* relief, KorvaneModelManager* models)
{
    m_shown = m_clean = nullptr;
    m_own.reset();
    k3dTextureImage* shown = relief ? relief->GetTextureImage() : nullptr;
    if (!shown || !shown->HasPicture())
        return false;
    m_shown = shown;
    if (models && relief == models->GetCompositeRelief() && shown == models->GetDisplayTexture())
        if (k3dTextureImage* base = models->GetBaseTexture(); base && base->HasPicture() &&
                                                              base->GetWidth() == shown->GetWidth() &&
                                                              base->GetHeight() == shown->GetHeight())
            m_clean = base;
    if (!m_clean) {
        // The copy keeps the picture's layout over the cells (its pixels per cell).
        m_own = shown->Clone(false);
        if (!m_own) {
            m_shown = nullptr;
            return false;
        }
        m_clean = m_own.get();
    }
    return Snapshot();
}

bool k3dReliefPictures::Snapshot() { return m_shown && m_clean && m_clean->CopyPixels(*m_shown); }
