#include "toolpaths/RotaryWrapState.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = 0.017453292519943295;
} // namespace

RotaryWrapState& GetRotaryWrapState()
{
    static RotaryWrapState state;
    return state;
}

void ResetRotaryWrapping() { GetRotaryWrapState() = RotaryWrapState{}; }

bool SetRotaryWrapping(int axis, const mcMaterialBlock* block, double diameter)
{
    RotaryWrapState& state = GetRotaryWrapState();
    const double thickness = block ? block->GetBox().sizeZ() : 0.0;
    if (diameter > 0.0)
        state.circumference = static_cast<float>(diameter * kPi);
    if (axis != 1 && axis != 2) {
        state = RotaryWrapState{};
        return axis == 0;
    }
    state.axis = axis;
    if (diameter <= 0.0)
        state.circumference = static_cast<float>(2.0 * thickness * kPi);
    if (block) {
        switch (block->GetZOrigin()) {
        case mcMaterialBlock::ZSurface: state.radialOffset = static_cast<float>(thickness); break;
        case mcMaterialBlock::ZMiddle: state.radialOffset = static_cast<float>(thickness * 0.5); break;
        case mcMaterialBlock::ZBottom: state.radialOffset = 0.0f; break;
        default: break;
        }
    }
    return true;
}

bool AskToLeaveRotaryDisplay(bool ask)
{
    if (!GetRotaryWrapState().IsActive())
        return false;
    if (!ask || ShowMessageId(863, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    SetRotaryDisplay(false);
    return false;
}

bool UpdateRotaryWrapping(const mcMaterialBlock* block)
{
    return SetRotaryWrapping(GetRotaryWrapState().axis, block, 0.0);
}

namespace {

void ToRotary(const RotaryWrapState& state, float* point)
{
    if (state.axis == 1) {
        point[3] = point[0] / state.circumference * 360.0f;
        point[0] = 0.0f;
        point[2] += state.radialOffset;
    } else if (state.axis == 2) {
        point[3] = point[1] / state.circumference * 360.0f + 90.0f;
        point[1] = 0.0f;
        point[2] += state.radialOffset;
    }
}

// The angle of a rotary point on the cylinder: axis 1 puts X = 0 a quarter turn on, on top.
double CylinderAngle(float degrees, bool quarterTurn)
{
    const double theta = degrees * kRadiansPerDegree;
    return quarterTurn ? theta + kPi / 2.0 : theta;
}

// A rotary point onto the cylinder, given the sine and cosine of its angle.
void OntoCylinder(int axis, float* point, double s, double c)
{
    const double r = point[2];
    if (axis == 2) {
        point[1] = static_cast<float>(-r * c);
        point[2] = static_cast<float>(r * s);
    } else {
        point[0] = static_cast<float>(-r * c);
        point[2] = static_cast<float>(r * s);
    }
    point[3] = 0.0f;
}

// sin and cos within 1e-6 (the first term left off is below 4e-7 at an eighth of a turn), or false for an angle too large to reduce cheaply.
bool RoughSinCos(double angle, double& s, double& c)
{
    if (!(std::fabs(angle) < 1.0e6))
        return false;
    // Quarter turns to the nearest, then Taylor terms to the seventh and eighth power: multiplications
    // only, in two short chains, as this runs for nearly every point of a long walk.
    const double q = angle * (2.0 / kPi);
    const int64_t n = static_cast<int64_t>(q < 0.0 ? q - 0.5 : q + 0.5);
    const double f = angle - static_cast<double>(n) * (kPi / 2.0);
    const double f2 = f * f;
    const double sf = f + f * f2 * (-1.0 / 6.0 + f2 * (1.0 / 120.0 + f2 * (-1.0 / 5040.0)));
    const double cf = 1.0 + f2 * (-0.5 + f2 * (1.0 / 24.0 + f2 * (-1.0 / 720.0 + f2 * (1.0 / 40320.0))));
    switch (n & 3) {
    case 0: s = sf, c = cf; break;
    case 1: s = cf, c = -sf; break;
    case 2: s = -sf, c = -cf; break;
    default: s = -cf, c = sf; break;
    }
    return true;
}

// v surely strictly inside (lo, hi) though known only within margin.
bool Inside(double v, double margin, double lo, double hi) { return v - margin > lo && v + margin < hi; }

} // namespace

bool WrapToRotary(float* point)
{
    if (!point)
        return false;
    ToRotary(GetRotaryWrapState(), point);
    return true;
}

bool WrapToCylinder(float* point)
{
    if (!point)
        return false;
    const RotaryWrapState& state = GetRotaryWrapState();
    if (state.axis == 0)
        return true;
    ToRotary(state, point);
    const double angle = CylinderAngle(point[3], state.axis != 2);
    OntoCylinder(state.axis, point, std::sin(angle), std::cos(angle));
    return true;
}

RotarySinCos::RotarySinCos(bool quarterTurn) : m_quarterTurn(quarterTurn) {}

void RotarySinCos::Allocate()
{
    // Zeroed pages from the allocator: a short walk touches few of them.
    m_entries.reset(static_cast<Entry*>(std::calloc(size_t(1) << kBits, sizeof(Entry))));
    if (!m_entries)
        throw std::bad_alloc();
}

const RotarySinCos::Entry* RotarySinCos::Fill(Entry* set, float degrees, uint64_t key) const
{
    const double angle = CylinderAngle(degrees, m_quarterTurn);
    set[1] = set[0];
    set[0].key = key;
    set[0].sine = std::sin(angle);
    set[0].cosine = std::cos(angle);
    return set;
}

RotaryCylinderWrap::RotaryCylinderWrap() : m_state(GetRotaryWrapState()), m_sinCos(m_state.axis != 2) {}

void RotaryCylinderWrap::Apply(float* point)
{
    if (m_state.axis == 0)
        return;
    ToRotary(m_state, point);
    double s = 0.0;
    double c = 0.0;
    m_sinCos.Get(point[3], s, c);
    OntoCylinder(m_state.axis, point, s, c);
}

bool RotaryCylinderWrap::InsideByAngle(const float* point, const geBox3& box) const
{
    const bool axis2 = m_state.axis == 2;
    float p[4] = {point[0], point[1], point[2], point[3]};
    ToRotary(m_state, p);
    double s = 0.0;
    double c = 0.0;
    if (!RoughSinCos(CylinderAngle(p[3], !axis2), s, c))
        return false;
    // Rough sine and cosine, the products and the rounding to float together stay well within.
    const double r = p[2];
    const double margin = std::fabs(r) * 1.0e-5;
    return Inside(-r * c, margin, axis2 ? box.min.y : box.min.x, axis2 ? box.max.y : box.max.x) &&
           Inside(r * s, margin, box.min.z, box.max.z);
}

void RotaryCylinderWrap::ExtendExact(const float* point, geBox3& box)
{
    float p[4] = {point[0], point[1], point[2], point[3]};
    Apply(p);
    box.extend(gePoint3(p[0], p[1], p[2]));
}
