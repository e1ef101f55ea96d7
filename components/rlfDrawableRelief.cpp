#include "components/rlfDrawableRelief.h"

#include "components/k3dTextureImage.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/k3dDisplayList.h"

CALVORA_IMPLEMENT_DYNAMIC(rlfDrawableRelief, k3dDrawable)

rlfDrawableRelief::rlfDrawableRelief(int columns, int rows, double realWidth, double realHeight)
    : cmMeshModel(columns, rows, realWidth, realHeight)
{
}

rlfDrawableRelief::~rlfDrawableRelief() { k3dDisplayList::Get().Remove(this); }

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
