#include "components/rlfDrawableRelief.h"

#include "components/k3dTextureImage.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dIGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(rlfDrawableRelief, k3dDrawable, 1)

rlfDrawableRelief::rlfDrawableRelief(int columns, int rows, double realWidth, double realHeight)
    : cmMeshModel(columns, rows, realWidth, realHeight)
{
}

rlfDrawableRelief::~rlfDrawableRelief() { k3dDisplayList::Get().Remove(this); }

void rlfDrawableRelief::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1);
        cmMeshModel::Serialize(ar);
        ar << m_surfaceZ << m_thickness << uint8_t(m_slab);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "rlfDrawableRelief");
    cmMeshModel::Serialize(ar);
    uint8_t slab = 0;
    float surfaceZ = 0.0f, thickness = 0.0f;
    ar >> surfaceZ >> thickness >> slab;
    SetMaterial(surfaceZ, thickness, slab != 0);
}

std::unique_ptr<cmMeshModel> rlfDrawableRelief::Clone(bool copyHeights) const
{
    std::unique_ptr<cmMeshModel> grid = cmMeshModel::Clone(copyHeights);
    if (auto* relief = dynamic_cast<rlfDrawableRelief*>(grid.get()))
        relief->SetMaterial(m_surfaceZ, m_thickness, m_slab);
    return grid;
}

std::unique_ptr<cmMeshModel> rlfDrawableRelief::CreateEmpty(int columns, int rows, double realWidth,
                                                            double realHeight) const
{
    auto grid = std::make_unique<rlfDrawableRelief>();
    if (!grid->Initialise(columns, rows, realWidth, realHeight))
        return nullptr;
    return grid;
}

void rlfDrawableRelief::OnModified(bool sizeChanged)
{
    cmMeshModel::OnModified(sizeChanged);
    InvalidateBounds();
}

void rlfDrawableRelief::InvalidateMinMax()
{
    cmMeshModel::InvalidateMinMax();
    InvalidateBounds();
}

void rlfDrawableRelief::SetMaterial(float surfaceZ, float thickness, bool slab)
{
    m_surfaceZ = surfaceZ;
    m_thickness = thickness;
    m_slab = slab;
    InvalidateMinMax();
}

void rlfDrawableRelief::SetTextureImage(k3dTextureImage* image)
{
    m_texture = image;
    if (m_texture)
        m_texture->SetGridSize(GetColumns(), GetRows());
}

void rlfDrawableRelief::ComputeBounds()
{
    float lowest = 0, highest = 0;
    geBox2 extent;
    GetBounds(extent);
    if (extent.isUnset() || !GetTrueMinMaxZ(lowest, highest))
        return;
    SetCachedBounds(geBox3(gePoint3(extent.min.x, extent.min.y, GetZBase() + lowest),
                           gePoint3(extent.max.x, extent.max.y, GetZBase() + highest)));
}

void rlfDrawableRelief::RenderWhole(k3dIGraphicsView& view) const { view.RenderWhole(); }

void rlfDrawableRelief::RedrawBox(k3dIGraphicsView& view, const geBox3& box) const
{
    if (box.isUnset())
        return;
    const utPixelRect rect = WidenAndClip(view.ProjectBox(box), view.GetWidth(), view.GetHeight());
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    view.RedrawRect(rect);
}
