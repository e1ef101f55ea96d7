#pragma once
// What the program preferences need of higher subsystems, as hooks they install at start-up:
// the default curve tolerances of the toolpath settings, the 2D view's nudge distances and the
// 3D view's working background colours. Until a hook is installed its call answers a neutral
// default (noted at each hook), so the preferences and their tests run without those subsystems.

#include <cstdint>
#include <functional>

namespace AppDefaultsServices {

// Which default curve tolerance: 3D work, 2D work or V-bit carving.
enum ToleranceKind : int { kTolerance3d = 0, kTolerance2d = 1, kToleranceChamfrel = 2 };

// The base default of every curve tolerance, in inches (0.01 mm).
inline constexpr double kBaseInchTolerance = 0.0003937007874;

struct Hooks {
    // The default tolerance of a kind in millimetres or inches. Default: the base tolerance.
    std::function<double(bool millimetres, int kind)> getDefaultTolerance;
    // Converts, clamps and stores the tolerance (writing the profile when asked); true when the
    // value was inside the bounds. Default: stores nothing, false.
    std::function<bool(double value, bool millimetres, bool write, int kind)> setDefaultTolerance;
    // Sets all three tolerances to the base default and writes them. Default: nothing.
    std::function<void()> resetDefaultTolerances;
    // Keeps the nudge distance of millimetre or of inch jobs in the 2D view. Default: nothing.
    std::function<void(double distance, bool millimetres)> setNudgeDistance;
    // Sets the 3D view's working copy of its top or bottom background colour (0x00BBGGRR).
    // Default: nothing.
    std::function<void(bool top, uint32_t colour)> set3dViewBackgroundColour;
};

// Replaces the installed hooks and answers the ones it replaced; empty members fall back to the
// defaults above.
Hooks Install(Hooks hooks);
const Hooks& Installed();

} // namespace AppDefaultsServices
