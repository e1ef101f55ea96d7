#include "components/cmObjectNodeProperties.h"

#include <algorithm>
#include <cmath>

#include "foundation/params/utParameterList.h"
#include "foundation/tagged/tfNodeProperties.h"
#include "platform/Text.h"

namespace {

constexpr double PointTolerance = 0.00001;

bool Coincide(const gePoint2& a, const gePoint2& b) { return gePoint2::isNear(a, b, PointTolerance); }

gePoint2 ToWorld(const geMatrix3& localToWorld, const gePoint2& p) { return p.isUnset() ? p : localToWorld * p; }

std::unique_ptr<gePlane> CopyPlane(const std::unique_ptr<gePlane>& plane)
{
    return plane ? std::make_unique<gePlane>(*plane) : nullptr;
}

// The Z of the plane above a point, when a vertical line meets it.
bool PlaneZ(const gePlane& plane, const gePoint2& p, double& z)
{
    gePoint3 hit;
    if (!plane.intersectRay(geRay{gePoint3(p, 0.0), gePoint3(0.0, 0.0, 1.0)}, hit, true))
        return false;
    z = hit.z;
    return true;
}

} // namespace

cmObjectNodeProperties::cmObjectNodeProperties() : m_id(GUID::Create())
{
    m_name = m_id.ToString(GUID::TextForm::PlainLower);
}

cmObjectNodeProperties::cmObjectNodeProperties(cmCombineMode mode, std::string_view name) : cmObjectNodeProperties()
{
    m_combineMode = mode;
    if (!name.empty())
        m_name = name;
}

cmObjectNodeProperties::cmObjectNodeProperties(const cmObjectNodeProperties& other) { CopyProperties(&other, CopyAll); }

cmObjectNodeProperties::~cmObjectNodeProperties() = default;

void cmObjectNodeProperties::SetName(std::string_view name) { m_name = name; }
void cmObjectNodeProperties::SetId(const GUID& id) { m_id = id; }
void cmObjectNodeProperties::SetCombineMode(cmCombineMode mode) { m_combineMode = mode; }
void cmObjectNodeProperties::SetZOffset(float value) { m_zOffset = m_xyScale == 0.0f ? value : value / m_xyScale; }
void cmObjectNodeProperties::SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
void cmObjectNodeProperties::SetUseTilt(bool use) { m_useTilt = use ? 1 : 0; }
void cmObjectNodeProperties::SetUseFade(bool use) { m_useFade = use ? 1 : 0; }
void cmObjectNodeProperties::SetIncluded(bool included) { m_included = included ? 1 : 0; }

void cmObjectNodeProperties::UpdateXYScale()
{
    const gePoint2 d = m_localToWorld * gePoint2(0.7071, 0.7071) - m_localToWorld * gePoint2(0.0, 0.0);
    const float scale = static_cast<float>(d.length());
    if (scale > 0.0f)
        m_xyScale = scale;
}

double cmObjectNodeProperties::DirectionScale(const gePoint2& point1, const gePoint2& point2) const
{
    if (point1.isUnset() || point2.isUnset() || Coincide(point1, point2))
        return 1.0;
    gePoint2 d = point2 - point1;
    d.normalize();
    const double length = (m_worldToLocal * d - m_worldToLocal * gePoint2(0.0, 0.0)).length();
    return length == 0.0 ? 1.0 : 1.0 / length;
}

bool cmObjectNodeProperties::SetTiltData(const gePoint2& point1, const gePoint2& point2, double angle)
{
    if (point1.isUnset() || point2.isUnset() || Coincide(point1, point2))
        return false;
    const gePoint2 local1 = m_worldToLocal * point1;
    const gePoint2 local2 = m_worldToLocal * point2;
    m_tiltAngle = std::clamp(angle, -80.0, 80.0);
    m_tiltPoint1 = local1;
    m_tiltPoint2 = local2;
    m_tiltPlane.reset();
    gePoint2 d = local2 - local1;
    d.normalize();
    gePoint2 across;
    d.perpendicular(across);
    const double k = DirectionScale(point1, point2);
    gePoint3 normal =
        gePoint3::cross(gePoint3(d.x, d.y, k * std::sin(m_tiltAngle * geDegToRad)), gePoint3(across.x, across.y, 0.0));
    normal.normalize();
    m_tiltPlane = std::make_unique<gePlane>(normal, gePoint3(local1, 0.0));
    return true;
}

bool cmObjectNodeProperties::SetFadeData(const gePoint2& point1, const gePoint2& point2, double amount)
{
    if (point1.isUnset() || point2.isUnset() || Coincide(point1, point2))
        return false;
    const gePoint2 local1 = m_worldToLocal * point1;
    const gePoint2 local2 = m_worldToLocal * point2;
    m_fadeAmount = std::clamp(amount, 0.0, 1.0);
    m_fadePoint1 = local1;
    m_fadePoint2 = local2;
    m_fadePlane.reset();
    const gePoint2 v = local2 - local1;
    gePoint2 unit = v;
    unit.normalize();
    gePoint2 across;
    unit.perpendicular(across);
    gePoint3 normal = gePoint3::cross(gePoint3(v.x, v.y, -m_fadeAmount), gePoint3(across.x, across.y, 0.0));
    normal.normalize();
    m_fadePlane = std::make_unique<gePlane>(normal, gePoint3(local1, 1.0));
    return true;
}

void cmObjectNodeProperties::GetTiltData(gePoint2& point1, gePoint2& point2, double* angle) const
{
    point1 = ToWorld(m_localToWorld, m_tiltPoint1);
    point2 = ToWorld(m_localToWorld, m_tiltPoint2);
    if (angle)
        *angle = m_tiltAngle;
}

void cmObjectNodeProperties::GetFadeData(gePoint2& point1, gePoint2& point2, double* amount) const
{
    point1 = ToWorld(m_localToWorld, m_fadePoint1);
    point2 = ToWorld(m_localToWorld, m_fadePoint2);
    if (amount)
        *amount = m_fadeAmount;
}

namespace {

// The rule shared by tilt and fade: in use, only the same switch, points and value change
// nothing; out of use, only a request that could not switch it on.
bool WouldChange(bool inUse, const gePoint2& stored1, const gePoint2& stored2, double storedValue,
                 const gePoint2& point1, const gePoint2& point2, double value, bool use, double valueTolerance)
{
    if (inUse) {
        return !(use && !point1.isUnset() && !point2.isUnset() && Coincide(point1, stored1) &&
                 Coincide(point2, stored2) && std::fabs(storedValue - value) <= valueTolerance);
    }
    return !(!use || point1.isUnset() || point2.isUnset() || Coincide(point1, point2) || value == 0.0);
}

} // namespace

bool cmObjectNodeProperties::TiltWouldChange(const gePoint2& point1, const gePoint2& point2, double angle,
                                             bool use) const
{
    gePoint2 stored1, stored2;
    GetTiltData(stored1, stored2, nullptr);
    return WouldChange(m_useTilt, stored1, stored2, m_tiltAngle, point1, point2, angle, use, 0.01);
}

bool cmObjectNodeProperties::FadeWouldChange(const gePoint2& point1, const gePoint2& point2, double amount,
                                             bool use) const
{
    gePoint2 stored1, stored2;
    GetFadeData(stored1, stored2, nullptr);
    return WouldChange(m_useFade, stored1, stored2, m_fadeAmount, point1, point2, amount, use, 0.01);
}

bool cmObjectNodeProperties::HasValidTilt() const
{
    return m_useTilt && !m_tiltPoint1.isUnset() && !m_tiltPoint2.isUnset() && m_tiltAngle != 0.0;
}

bool cmObjectNodeProperties::HasValidFade() const
{
    return m_useFade && !m_fadePoint1.isUnset() && !m_fadePoint2.isUnset() && m_fadeAmount != 0.0;
}

void cmObjectNodeProperties::ApplyTiltAndFade(const gePoint2& local, float& height, float& zOffset) const
{
    if (height == utFloatGrid::NoValue)
        return;
    double z;
    if (m_useFade && m_fadePlane && PlaneZ(*m_fadePlane, local, z)) {
        const float factor = std::clamp(static_cast<float>(z), 0.0f, 1.0f);
        height *= factor;
        zOffset *= factor;
    }
    if (m_useTilt && m_tiltPlane && PlaneZ(*m_tiltPlane, local, z))
        height = static_cast<float>(z) + height;
}

void cmObjectNodeProperties::SetDefaults()
{
    m_combineMode = cmCombineMode::MergeHeighest;
    m_empty = 0;
    m_visible = 1;
    m_included = 0;
    m_zScale = 1.0f;
    m_zOffset = 0.0f;
    m_xyScale = 1.0f;
    m_colourMode = 0;
    m_colour = 0x7F7F7F;
    m_useTilt = 0;
    m_tiltAngle = 0.0;
    m_tiltPoint1 = m_tiltPoint2 = gePoint2();
    m_tiltPlane.reset();
    m_useFade = 0;
    m_fadeAmount = 0.5;
    m_fadePoint1 = m_fadePoint2 = gePoint2();
    m_fadePlane.reset();
    ResetPlacement();
    ResetHeightRange();
}

void cmObjectNodeProperties::ResetPlacement()
{
    m_localToWorld = m_worldToLocal = geMatrix3::identity();
    m_localBounds.reset();
    m_worldBounds.reset();
}

void cmObjectNodeProperties::CopyProperties(const cmObjectNodeProperties* source, uint32_t mask)
{
    if (!source || mask == 0 || source == this)
        return;
    const cmObjectNodeProperties& s = *source;
    if (mask & CopyId)
        m_id = s.m_id;
    if (mask & CopyName)
        m_name = s.m_name;
    if (mask & CopyCombineMode)
        m_combineMode = s.m_combineMode;
    if (mask & CopyColour) {
        m_colourMode = s.m_colourMode;
        m_colour = s.m_colour;
    }
    if (mask & CopyZ) {
        m_zScale = s.m_zScale;
        m_zOffset = s.m_zOffset;
        m_xyScale = s.m_xyScale;
    }
    if (mask & CopyTilt) {
        m_useTilt = s.m_useTilt;
        m_tiltAngle = s.m_tiltAngle;
        m_tiltPoint1 = s.m_tiltPoint1;
        m_tiltPoint2 = s.m_tiltPoint2;
        m_tiltPlane = CopyPlane(s.m_tiltPlane);
    }
    if (mask & CopyFade) {
        m_useFade = s.m_useFade;
        m_fadeAmount = s.m_fadeAmount;
        m_fadePoint1 = s.m_fadePoint1;
        m_fadePoint2 = s.m_fadePoint2;
        m_fadePlane = CopyPlane(s.m_fadePlane);
    }
    if (mask & CopyParameters)
        m_parameters = s.m_parameters ? std::make_unique<utParameterList>(*s.m_parameters) : nullptr;
    if (mask & CopyPlacement) {
        m_localToWorld = s.m_localToWorld;
        m_worldToLocal = s.m_worldToLocal;
        m_localBounds = s.m_localBounds;
        m_worldBounds = s.m_worldBounds;
    }
    if (mask & CopyParent) {
        m_parent = s.m_parent;
        m_parentId = s.m_parentId;
    }
    if (mask & CopyVisible)
        m_visible = s.m_visible;
}

void cmObjectNodeProperties::CopyPropertiesTo(cmObjectNodeProperties* target, uint32_t mask) const
{
    if (target)
        target->CopyProperties(this, mask & ~uint32_t(CopyVisible));
}

bool cmObjectNodeProperties::HasParameter(std::string_view name, int32_t type) const
{
    return m_parameters && m_parameters->Exists(name, type);
}

void cmObjectNodeProperties::SetParameterText(std::string_view name, std::string_view value)
{
    if (!m_parameters)
        m_parameters = std::make_unique<utParameterList>();
    m_parameters->SetString(name, value);
}

void cmObjectNodeProperties::ToTagged(tfNodeProperties& tagged) const
{
    tagged.id = m_id;
    tagged.name = Utf8ToUtf16(m_name);
    tagged.combineMode = static_cast<int32_t>(m_combineMode);
    tagged.visible = m_visible;
    tagged.zScale = m_zScale;
    tagged.zOffset = m_zOffset;
    tagged.zOffsetFactor = m_xyScale;
    tagged.colourMode = m_colourMode;
    tagged.colour = m_colour;
    tagged.useTilt = m_useTilt;
    tagged.tiltAngle = m_tiltAngle;
    tagged.tiltStart = m_tiltPoint1;
    tagged.tiltEnd = m_tiltPoint2;
    tagged.useFade = m_useFade;
    tagged.fadeAmount = m_fadeAmount;
    tagged.fadeStart = m_fadePoint1;
    tagged.fadeEnd = m_fadePoint2;
    tagged.localToWorld = m_localToWorld;
    tagged.worldToLocal = m_worldToLocal;
    tagged.localBounds = m_localBounds;
    tagged.worldBounds = m_worldBounds;
    tagged.parentId = m_parentId;
    tagged.previewId = m_previewId;
    tagged.minHeight = m_minZ;
    tagged.maxHeight = m_maxZ;
    tagged.parameters = m_parameters ? std::make_shared<utParameterList>(*m_parameters) : nullptr;
}

void cmObjectNodeProperties::FromTagged(const tfNodeProperties& tagged)
{
    m_id = tagged.id;
    m_name = Utf16ToUtf8(tagged.name);
    m_combineMode = static_cast<cmCombineMode>(tagged.combineMode);
    m_visible = tagged.visible;
    m_zScale = tagged.zScale;
    m_zOffset = tagged.zOffset;
    m_xyScale = tagged.zOffsetFactor;
    m_colourMode = tagged.colourMode;
    m_colour = tagged.colour;
    m_localToWorld = tagged.localToWorld;
    m_worldToLocal = tagged.worldToLocal;
    m_localBounds = tagged.localBounds;
    m_worldBounds = tagged.worldBounds;
    m_parentId = tagged.parentId;
    m_previewId = tagged.previewId;
    m_minZ = tagged.minHeight;
    m_maxZ = tagged.maxHeight;
    m_useTilt = tagged.useTilt;
    m_tiltAngle = tagged.tiltAngle;
    m_tiltPoint1 = tagged.tiltStart;
    m_tiltPoint2 = tagged.tiltEnd;
    m_tiltPlane.reset();
    m_useFade = tagged.useFade;
    m_fadeAmount = tagged.fadeAmount;
    m_fadePoint1 = tagged.fadeStart;
    m_fadePoint2 = tagged.fadeEnd;
    m_fadePlane.reset();
    // The planes are rebuilt from the node-local points, given in the parent's frame.
    if (m_useTilt) {
        gePoint2 a, b;
        GetTiltData(a, b, nullptr);
        cmObjectNodeProperties::SetTiltData(a, b, m_tiltAngle);
    }
    if (m_useFade) {
        gePoint2 a, b;
        GetFadeData(a, b, nullptr);
        cmObjectNodeProperties::SetFadeData(a, b, m_fadeAmount);
    }
    const auto* list = dynamic_cast<const utParameterList*>(tagged.parameters.get());
    m_parameters = list ? std::make_unique<utParameterList>(*list) : nullptr;
}
