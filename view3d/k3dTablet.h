#pragma once
// The program-wide pen-tablet state: whether a tablet is present, enabled and active (the pen in
// the tablet's range over the main 3D view), the device's pressure range, and the area of the
// desktop the tablet maps onto. The window system tells what devices there are (the probe the
// window layer passes at start-up); without the "UseTabletDriver" setting nothing is asked.

#include <functional>

// What the window system knows of the pen: present, and the raw range of its pressure (0 to 0
// when it reports pressures already normalised).
struct k3dTabletDevice {
    bool present = false;
    double pressureMinimum = 0.0;
    double pressureMaximum = 0.0;
};
using k3dTabletProbe = std::function<k3dTabletDevice()>;

// The desktop area a tablet context covers: the origin and the extent, Y turned downwards.
struct k3dTabletContext {
    int originX = 0, originY = 0;
    int extentX = 0, extentY = 0;
};

// Asks the probe (when the setting is on) and captures the program's screen layout.
void TabletStartup(const k3dTabletProbe& probe);
// Forgets the tablet and clears the program's screen layout.
void TabletShutdown();
bool IsTabletPresent();
bool IsTabletActive();
// Present, enabled and active.
bool IsTabletInUse();
void SetTabletActive(bool active);
// The raw pressure as 0 to 1 over the device's range; without a range 1 for any positive
// pressure; NaN and negative pressures are 0.
double NormalisePressure(double pressure);
// The context over the union of the program's screen layout.
k3dTabletContext GetTabletContext();
