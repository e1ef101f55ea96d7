#include "calc/RotaryWrapState.h"

#include <cmath>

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

bool UpdateRotaryWrapping(const mcMaterialBlock* block)
{
    return SetRotaryWrapping(GetRotaryWrapState().axis, block, 0.0);
}

bool WrapToRotary(float* point)
{
    if (!point)
        return false;
    const RotaryWrapState& state = GetRotaryWrapState();
    if (state.axis == 1) {
        point[3] = point[0] / state.circumference * 360.0f;
        point[0] = 0.0f;
        point[2] += state.radialOffset;
    } else if (state.axis == 2) {
        point[3] = point[1] / state.circumference * 360.0f + 90.0f;
        point[1] = 0.0f;
        point[2] += state.radialOffset;
    }
    return true;
}

bool WrapToCylinder(float* point)
{
    if (!point)
        return false;
    const int axis = GetRotaryWrapState().axis;
    if (axis == 0)
        return true;
    WrapToRotary(point);
    const double r = point[2];
    const double theta = point[3] * kRadiansPerDegree;
    if (axis == 2) {
        point[1] = static_cast<float>(-r * std::cos(theta));
        point[2] = static_cast<float>(r * std::sin(theta));
    } else {
        const double phi = theta + kPi / 2.0;
        point[0] = static_cast<float>(-r * std::cos(phi));
        point[2] = static_cast<float>(r * std::sin(phi));
    }
    point[3] = 0.0f;
    return true;
}
