#include "toolpaths/mcDrawableMaterialBlock.h"

#include <cmath>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "tools/mcMaterialBlock.h"

namespace {

bool HasSize(const mcMaterialBlock* block) { return block && !block->GetBox().isUnset(); }

} // namespace

bool mcDrawableMaterialBlock::Draw(IKorvaneGraphicsView* view)
{
    if (!view)
        return false;
    if (!HasSize(m_block))
        return true;
    view->SetColour(m_colour);
    view->SetDepthTest(true);
    view->DrawBox3(m_block->GetBox());
    view->SetDepthTest(false);
    return true;
}

void mcDrawableMaterialBlock::ComputeBounds()
{
    if (HasSize(m_block))
        SetCachedBounds(m_block->GetBox());
}

mcDrawableWrappedMaterialBlock::mcDrawableWrappedMaterialBlock(const mcMaterialBlock* block, int wrapType)
    : m_block(block), m_wrapType(wrapType)
{
    if (HasSize(block))
        m_active = wrapType == WrapX || wrapType == WrapY;
}

bool mcDrawableWrappedMaterialBlock::SetWrapType(int wrapType)
{
    m_wrapType = wrapType;
    m_active = wrapType == WrapX || wrapType == WrapY;
    InvalidateBounds();
    return m_active;
}

double mcDrawableWrappedMaterialBlock::Thickness() const
{
    const geBox3& box = m_block->GetBox();
    return box.max.z - box.min.z;
}

double mcDrawableWrappedMaterialBlock::GetDiameter() const
{
    if (!m_active || (m_wrapType != WrapX && m_wrapType != WrapY) || !HasSize(m_block))
        return 0.0;
    return 2.0 * Thickness();
}

void mcDrawableWrappedMaterialBlock::ComputeBounds()
{
    if (!m_active || !HasSize(m_block))
        return;
    double r = GetDiameter() / 2.0;
    if (r <= 0.0)
        r = Thickness();
    const geBox3& box = m_block->GetBox();
    if (m_wrapType == WrapX)
        SetCachedBounds(geBox3({-r, box.min.y, -r}, {r, box.max.y, r}));
    else if (m_wrapType == WrapY)
        SetCachedBounds(geBox3({box.min.x, -r, -r}, {box.max.x, r, r}));
}

bool mcDrawableWrappedMaterialBlock::Draw(IKorvaneGraphicsView* view)
{
    if (!view)
        return false;
    if (!m_active)
        m_active = m_wrapType == WrapX || m_wrapType == WrapY;
    if (!m_active || !HasSize(m_block))
        return true;
    const double r = GetDiameter() / 2.0;
    const geBox3& box = m_block->GetBox();
    const bool alongY = m_wrapType == WrapX;
    const gePoint3 s = alongY ? gePoint3(0, box.min.y, 0) : gePoint3(box.min.x, 0, 0);
    const gePoint3 e = alongY ? gePoint3(0, box.max.y, 0) : gePoint3(box.max.x, 0, 0);
    gePoint3 p = alongY ? gePoint3(r, 0, 0) : gePoint3(0, 0, r);
    const auto add = [](const gePoint3& a, const gePoint3& b) { return gePoint3(a.x + b.x, a.y + b.y, a.z + b.z); };
    view->SetColour(m_colour);
    double t = 0.0;
    for (int i = 0; i < kSegments; ++i) {
        t += kAngleStep;
        const gePoint3 h =
            alongY ? gePoint3(r * std::cos(t), 0, r * std::sin(t)) : gePoint3(0, r * std::sin(t), r * std::cos(t));
        const gePoint3 rim[6] = {s, add(s, p), add(s, h), add(e, h), add(e, p), e};
        view->DrawPolyline3(rim, 6);
        p = h;
    }
    return true;
}
