/*
 * Keeps the settings of a shape consistent with the coefficients its height formulas read. Setters
 * that affect the angle, profile or limit end in Recompute, which derives sine, cosine, tangent
 * and limiting radius once; the evaluators then need only a little arithmetic per cell. Loading
 * from a section bypasses the setters and so checks the indices and recomputes itself, whereas
 * reading from a component's list leaves the coefficients stale until a setter or Recompute runs.
 */
#include "shapes/shpShapeParameters.h"

#include <cmath>
#include <string>

#include "foundation/params/luaParameterList.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Keeps the tangent usable: at 89.9 degrees a cell 1 inside the outline already rises about 573.
constexpr double kAngledLimit = 89.9;
constexpr double kSame = 0.00001;
constexpr int kVersion = 1;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// The rise of an arc of the given radius that meets the outline at the angle, e from the outline.
inline double ArcRise(double e, double radius, double s, double oneMinusSin, double c)
{
    const double q = 1.0 - (e / radius * s + oneMinusSin);
    return (std::sqrt(1.0 - q * q) - c) * radius;
}

bool ValidIndex(int v, int highest) { return v >= 0 && v <= highest; }
// Falls back to 0 rather than the nearest valid index: with a highest of 5, a 7 becomes 0, not 5.
int ValidOrZero(int v, int highest) { return ValidIndex(v, highest) ? v : 0; }

} // namespace

// The member defaults for sine and cosine do not belong to 45 degrees, so Recompute must run
// before the first height is asked for.
shpShapeParameters::shpShapeParameters() : m_tolerance(IsMetric() ? 0.05 : 0.05 * kInchesPerMillimetre) { Recompute(); }

bool shpShapeParameters::SetProfile(int profile)
{
    if (!ValidIndex(profile, shpProfilePlain))
        return false;
    m_profile = profile;
    // An angle carried over from another profile is clamped, so a round 90 becomes 89.9; it does
    // not jump to 45 as a value given to SetAngle would.
    if (m_profile == shpProfileAngled)
        m_angle = std::fmax(-kAngledLimit, std::fmin(kAngledLimit, m_angle));
    return Recompute();
}

bool shpShapeParameters::SetHeightLimiting(int limiting)
{
    if (!ValidIndex(limiting, shpLimitFixedHeight))
        return false;
    // Stored before Recompute judges it. Limiting a round profile to height while the limit is
    // still 0 answers false, yet the new mode is kept; false does not prove that a setter refused
    // its value.
    m_heightLimiting = limiting;
    return Recompute();
}

bool shpShapeParameters::SetCombineMode(int mode)
{
    if (!ValidIndex(mode, 5))
        return false;
    m_combineMode = mode;
    return Recompute();
}

bool shpShapeParameters::SetAngle(double angle)
{
    if (m_profile == shpProfileAngled) {
        // A slope beyond the limit is taken as a typing slip, not as the steepest slope.
        if (angle < -kAngledLimit)
            angle = -45.0;
        else if (angle > kAngledLimit)
            angle = 45.0;
    } else {
        angle = std::fmax(-90.0, std::fmin(90.0, angle));
    }
    m_angle = angle;
    return Recompute();
}

bool shpShapeParameters::SetTiltType(int type)
{
    if (!ValidIndex(type, 2))
        return false;
    // No coefficient depends on the tilt, so nothing is recomputed.
    m_tiltType = type;
    return true;
}

bool shpShapeParameters::SetLimitHeight(float height)
{
    m_limitHeight = height;
    return Recompute();
}

bool shpShapeParameters::Recompute()
{
    if (m_profile == shpProfileRound) {
        if (m_angle < -90.0 || m_angle > 90.0)
            return false;
    } else if (m_profile == shpProfileAngled) {
        if (std::fabs(m_angle) > kAngledLimit)
            return false;
    } else {
        // The remaining profiles use no coefficients. The old ones stay until SetProfile returns
        // to round or angled and recomputes them.
        return true;
    }
    const double a = Radians(std::fabs(m_angle));
    m_sign = m_angle < 0 ? -1.0 : 1.0;
    // The tangent keeps the sign of the angle, unlike the sine and cosine, so angled heights sink
    // for negative angles without m_sign. Only the round profile gets past 89.9 here, and its
    // formulas do not read the tangent.
    m_tan = std::fabs(m_angle) > kAngledLimit ? 1e99 : std::tan(Radians(m_angle));
    m_sin = std::sin(a);
    m_oneMinusSin = 1.0 - m_sin;
    m_cos = std::cos(a);
    if (m_profile == shpProfileRound && m_heightLimiting == shpLimitToHeight) {
        // An arc peaks at (1 - cos) * radius, so a limit of 5 at 60 degrees gives 5 / 0.5 = 10.
        // Without a positive limit, 1e7 stands in to make the radius so large that ordinary
        // circles stay below it.
        const double limit = m_limitHeight > 0 ? m_limitHeight : 1e7;
        m_limitingRadius = limit / (1.0 - std::sqrt(1.0 - m_sin * m_sin));
        return m_limitHeight > 0;
    }
    return true;
}

double shpRoundProfileHeight(const shpShapeParameters& p, double d, double r)
{
    const double e = r - d;
    // Also catches cells outside the circle, where e is negative, and a circle of radius 0, which
    // ArcRise would divide by.
    if (e < 0.00001)
        return p.m_baseHeight;
    return p.m_baseHeight + p.m_sign * ArcRise(e, r, p.m_sin, p.m_oneMinusSin, p.m_cos);
}

double shpRoundLimitedProfileHeight(const shpShapeParameters& p, double d, double r)
{
    const double e = r - d;
    if (e < 0.00001)
        return p.m_baseHeight;
    // Small circles keep their full arc. Larger ones use the arc of the limiting radius near the
    // outline and a plateau further in. With limit 5 at 90 degrees that radius is 5: in a circle
    // of 20, e = 1 rises 3 and everything from e = 5 inwards stays at 5, where arc and plateau
    // meet without a step.
    const double radius = p.m_limitingRadius;
    if (r <= radius)
        return p.m_baseHeight + p.m_sign * ArcRise(e, r, p.m_sin, p.m_oneMinusSin, p.m_cos);
    if (e >= radius)
        return p.m_baseHeight + p.m_sign * p.m_limitHeight;
    return p.m_baseHeight + p.m_sign * ArcRise(e, radius, p.m_sin, p.m_oneMinusSin, p.m_cos);
}

double shpAngledProfileHeight(const shpShapeParameters& p, double d, double r)
{
    return p.m_baseHeight + (r - d) * p.m_tan;
}

double shpAngledLimitedProfileHeight(const shpShapeParameters& p, double d, double r)
{
    const double rise = (r - d) * p.m_tan;
    const double limit = p.m_limitHeight;
    // The limit is a size without direction, so it is negated for a negative angle: a rise of -8
    // with limit 3 stops at -3.
    return p.m_baseHeight + (p.m_angle > 0 ? std::fmin(rise, limit) : std::fmax(rise, -limit));
}

double shpFlatProfileHeight(const shpShapeParameters& p, double, double) { return p.m_baseHeight; }

// Repeats the formulas of the separate evaluators in one place. A change to either must be made in
// both, or GetProfileFunction no longer matches this value.
double shpShapeParameters::ProfileHeight(double d, double r) const
{
    const bool limited = m_heightLimiting == shpLimitToHeight;
    const double e = r - d;
    if (m_angle != 0 && m_profile == shpProfileRound) {
        if (e < 0.00001)
            return m_baseHeight;
        double radius = r;
        if (limited && r > m_limitingRadius) {
            if (e >= m_limitingRadius)
                return m_baseHeight + m_sign * m_limitHeight;
            radius = m_limitingRadius;
        }
        return m_baseHeight + m_sign * ArcRise(e, radius, m_sin, m_oneMinusSin, m_cos);
    }
    if (m_angle != 0 && m_profile == shpProfileAngled) {
        double rise = e * m_tan;
        if (limited)
            rise = m_angle > 0 ? std::fmin(rise, double(m_limitHeight)) : std::fmax(rise, -double(m_limitHeight));
        return m_baseHeight + rise;
    }
    return m_baseHeight;
}

shpProfileFunction shpShapeParameters::GetProfileFunction() const
{
    const bool limited = m_heightLimiting == shpLimitToHeight;
    // Tested first because a level profile has no arc: its limiting radius comes from a division
    // by 1 - cos(0) = 0.
    if (m_angle == 0)
        return shpFlatProfileHeight;
    if (m_profile == shpProfileRound)
        return limited ? shpRoundLimitedProfileHeight : shpRoundProfileHeight;
    if (m_profile == shpProfileAngled)
        return limited ? shpAngledLimitedProfileHeight : shpAngledProfileHeight;
    // Pointed and S-curve land here too; their heights come from the ratio grid of the shape
    // cache, not from an evaluator. Scaling and fixed height likewise count as unlimited above and
    // are left to the caller.
    return shpFlatProfileHeight;
}

bool shpShapeParameters::HasTiltVector() const
{
    // Points closer than this give no usable direction.
    return !m_tiltAnchor.isUnset() && !m_tiltDirection.isUnset() && (m_tiltDirection - m_tiltAnchor).length() >= 1e-5;
}

bool shpShapeParameters::IsEqual(const shpShapeParameters& other, bool ignoreCombineMode) const
{
    if (m_profile != other.m_profile || m_heightLimiting != other.m_heightLimiting)
        return false;
    if (std::fabs(m_baseHeight - other.m_baseHeight) > kSame)
        return false;
    if (m_heightLimiting != shpLimitNone && std::fabs(m_limitHeight - other.m_limitHeight) > kSame)
        return false;
    if (m_profile != shpProfileFlat && std::fabs(m_angle - other.m_angle) > kSame)
        return false;
    if (m_tiltType != other.m_tiltType)
        return false;
    if (m_tiltType != 0) {
        // Catches a point that is missing in one record when the other has a complete vector. When
        // neither has one, a point set on one side only makes no difference.
        if (HasTiltVector() != other.HasTiltVector())
            return false;
        if (!m_tiltAnchor.isUnset() && !other.m_tiltAnchor.isUnset() &&
            (m_tiltAnchor - other.m_tiltAnchor).length() >= kSame)
            return false;
        if (!m_tiltDirection.isUnset() && !other.m_tiltDirection.isUnset() &&
            (m_tiltDirection - other.m_tiltDirection).length() >= kSame)
            return false;
        if (m_tiltAngle != other.m_tiltAngle)
            return false;
    }
    return ignoreCombineMode || m_combineMode == other.m_combineMode;
}

// The shape's remembered settings under a form's section, in the order they are written, led by
// their version (one so far, written for other programs and not read back).
template <class Self, class Walk> void shpShapeParameters::WalkSettings(Self& self, Walk& walk)
{
    int version = kVersion;
    walk.Int("shpVersion", version, {.use = utKeyUse::WriteOnly});
    // Self is const when saving and not when loading, so this one list of keys serves both
    // directions. The component's values have their own lists in WriteToParameters and
    // ReadFromParameters, which a new setting needs as well.
    walk.Int("shpProfile", self.m_profile);
    walk.Int("shpHeightLimiting", self.m_heightLimiting);
    walk.Int("cmCombineMode", self.m_combineMode);
    walk.Float("shpBaseHeight", self.m_baseHeight);
    walk.Float("shpLimitHeight", self.m_limitHeight);
    walk.Double("shpAngle", self.m_angle);
    walk.Double("shpTolerance", self.m_tolerance);
}

bool shpShapeParameters::SaveToProfile(std::string_view section) const
{
    if (section.empty())
        return false;
    utSettingsSave walk(section);
    WalkSettings(*this, walk);
    return true;
}

bool shpShapeParameters::LoadFromProfile(std::string_view section)
{
    if (section.empty())
        return false;
    utSettingsLoad walk(section);
    WalkSettings(*this, walk);
    // The walk writes straight into the members, past the range checks of the setters, so the
    // indices are checked before Recompute uses them.
    m_profile = ValidOrZero(m_profile, shpProfilePlain);
    m_heightLimiting = ValidOrZero(m_heightLimiting, shpLimitFixedHeight);
    m_combineMode = ValidOrZero(m_combineMode, 5);
    // The result is not passed on: a round profile limited to height 0 makes it false, although
    // the settings were read.
    Recompute();
    return true;
}

bool shpShapeParameters::WriteToParameters(luaParameterList* parameters) const
{
    if (!parameters || !parameters->EnsureList(true))
        return false;
    parameters->SetInt("shpVersion", kVersion);
    parameters->SetInt("shpProfile", m_profile);
    parameters->SetInt("shpHeightLimiting", m_heightLimiting);
    parameters->SetInt("cmCombineMode", m_combineMode);
    parameters->SetDouble("shpBaseHeight", m_baseHeight);
    parameters->SetDouble("shpLimitHeight", m_limitHeight);
    parameters->SetDouble("shpAngle", m_angle);
    parameters->SetDouble("shpTolerance", m_tolerance);
    parameters->SetInt("shpTiltType", m_tiltType);
    // The flag is written for an unset point as well. Coordinates left in the list by an earlier
    // write then do no harm, because the reader stops at the flag.
    const auto writePoint = [&](const std::string& name, const gePoint2& p) {
        parameters->SetBool(name + "Valid", !p.isUnset());
        if (!p.isUnset()) {
            parameters->SetDouble(name + "X", p.x);
            parameters->SetDouble(name + "Y", p.y);
        }
    };
    writePoint("shpTiltAnchor", m_tiltAnchor);
    writePoint("shpTiltDirection", m_tiltDirection);
    parameters->SetDouble("shpTiltAngle", m_tiltAngle);
    return true;
}

void shpShapeParameters::ReadFromParameters(luaParameterList* parameters)
{
    if (!parameters)
        return;
    // The current value serves as the default for a missing key and passes through the same range
    // check as a stored one.
    m_profile = ValidOrZero(parameters->GetInt("shpProfile", m_profile, false), shpProfilePlain);
    m_heightLimiting =
        ValidOrZero(parameters->GetInt("shpHeightLimiting", m_heightLimiting, false), shpLimitFixedHeight);
    m_combineMode = ValidOrZero(parameters->GetInt("cmCombineMode", m_combineMode, false), 5);
    // Stored as a double, which holds every float exactly, so the value survives the round trip.
    m_baseHeight = static_cast<float>(parameters->GetDouble("shpBaseHeight", m_baseHeight, false));
    m_limitHeight = static_cast<float>(parameters->GetDouble("shpLimitHeight", m_limitHeight, false));
    m_angle = parameters->GetDouble("shpAngle", m_angle, false);
    m_tolerance = parameters->GetDouble("shpTolerance", m_tolerance, false);
    m_tiltType = parameters->GetInt("shpTiltType", m_tiltType, false);
    const auto readPoint = [&](const std::string& name, gePoint2& p) {
        // Points are the exception to keeping current values: a missing flag reads as false and
        // unsets the point.
        if (!parameters->GetBool(name + "Valid", false, false)) {
            p = gePoint2();
            return;
        }
        p.x = parameters->GetDouble(name + "X", p.x, false);
        p.y = parameters->GetDouble(name + "Y", p.y, false);
    };
    readPoint("shpTiltAnchor", m_tiltAnchor);
    readPoint("shpTiltDirection", m_tiltDirection);
    m_tiltAngle = parameters->GetDouble("shpTiltAngle", m_tiltAngle, false);
}

bool shpShapeParameters::HasShapeParameters(const luaParameterList* parameters)
{
    // The version serves as the marker because WriteToParameters puts it in with every record; its
    // number is not looked at.
    return parameters && parameters->Exists("shpVersion", utParameter::Int);
}
