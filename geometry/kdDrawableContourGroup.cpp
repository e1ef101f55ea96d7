#include "geometry/kdDrawableContourGroup.h"

#include <utility>
#include <vector>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

CALVORA_IMPLEMENT_SERIAL(kdDrawableContourGroup, k3dDrawable, 1)

namespace {
constexpr int32_t kDrawableVersion = 1;
constexpr double kDefaultTolerance = 0.03; // millimetres
// The box lies this far below the drawing height.
constexpr double kBoundsDrop = 0.0001;
} // namespace

kdDrawableContourGroup::kdDrawableContourGroup() = default;

kdDrawableContourGroup::kdDrawableContourGroup(std::unique_ptr<kdContourGroup>&& group)
    : m_group(std::move(group)), m_tolerance(kDefaultTolerance)
{
}

kdDrawableContourGroup::~kdDrawableContourGroup() = default;

void kdDrawableContourGroup::SetHeight(double z)
{
    m_height = z;
    InvalidateBounds();
}

void kdDrawableContourGroup::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kDrawableVersion;
        ar.WriteObject(m_group.get());
        ar << m_tolerance << m_height << m_colour;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kDrawableVersion, "kdDrawableContourGroup");
    kdContourGroup* group = ar.ReadObjectAs<kdContourGroup>();
    if (group && !ar.LastReadWasNew())
        throw SerializeError("kdDrawableContourGroup::Serialize - shared group");
    m_group.reset(group);
    ar >> m_tolerance >> m_height >> m_colour;
    InvalidateBounds();
}

bool kdDrawableContourGroup::Draw(IKorvaneGraphicsView* view)
{
    if (!m_group)
        return true;
    if (!view)
        return false;
    view->SetColour(m_colour);
    const double tolerance = IsMetric() ? m_tolerance : m_tolerance * kInchesPerMillimetre;
    std::vector<gePoint2> points;
    for (const kdContour* contour : m_group->GetContourList()) {
        const int count = contour->GetPolyline(points, tolerance);
        if (count > 0)
            view->DrawPolylineAtHeight(points.data(), m_height, count);
    }
    return true;
}

void kdDrawableContourGroup::ComputeBounds()
{
    if (!m_group)
        return;
    geBox2 box;
    m_group->GetBounds(box);
    if (box.isUnset())
        return;
    const double z = m_height - kBoundsDrop;
    SetCachedBounds(geBox3(gePoint3(box.min, z), gePoint3(box.max, z)));
}
