/*
 * Keeps one pen state for the whole program: TabletStartup fills it from the probe and captures
 * the screen layout, TabletShutdown empties both, and the queries and NormalisePressure read it in
 * between.
 */
#include "view3d/k3dTablet.h"

#include <algorithm>
#include <cmath>

#include "foundation/services/k3dScreenLayout.h"
#include "foundation/settings/AppDefaults.h"

namespace {

struct TabletState {
    bool present = false;
    bool enabled = false;
    bool active = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

TabletState& State()
{
    static TabletState state;
    return state;
}

} // namespace

void TabletStartup(const k3dTabletProbe& probe)
{
    TabletState& s = State();
    // A second start forgets the earlier device, range and active flag.
    s = TabletState();
    if (GetUseTabletDriver() && probe) {
        const k3dTabletDevice device = probe();
        s.present = device.present;
        if (s.present) {
            s.enabled = true;
            s.minimum = device.pressureMinimum;
            s.maximum = device.pressureMaximum;
        }
    }
    k3dScreenLayout::Program().Capture();
}

void TabletShutdown()
{
    State() = TabletState();
    k3dScreenLayout::Program().Clear();
}

bool IsTabletPresent() { return State().present; }
bool IsTabletActive() { return State().active; }
bool IsTabletInUse() { return State().present && State().enabled && State().active; }
void SetTabletActive(bool active) { State().active = active; }

double NormalisePressure(double p)
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(p > 0.0))
        return 0.0;
    const TabletState& s = State();
    // A range of 200 to 1000 turns 600 into 0.5 and anything up to 200 into 0.
    if (s.maximum > 0.0 && s.maximum > s.minimum)
        return std::clamp((p - s.minimum) / (s.maximum - s.minimum), 0.0, 1.0);
    return 1.0;
}

k3dTabletContext GetTabletContext()
{
    const utPixelRect& u = k3dScreenLayout::Program().GetUnion();
    // A top of 0 and a bottom of 1080 give an extentY of -1080.
    return {u.left, u.top, u.right - u.left, u.top - u.bottom};
}
