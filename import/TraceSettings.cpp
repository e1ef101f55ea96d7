/*
 * Keeps two tracing numbers in file-level variables behind clamping setters, and loads and saves
 * them through one shared walk.
 */
#include "import/TraceSettings.h"

#include <algorithm>

#include "foundation/settings/utSettingsWalk.h"

namespace {
double g_cornerLimit = 1.0;
double g_pixelTolerance = 0.2;

// The tracing's remembered settings, in the order they are written.
template <class Walk> void WalkTraceSettings(Walk& walk)
{
    // Loading and saving both instantiate this walk, so each key is spelled once and the two
    // directions cannot disagree; a new setting belongs here.
    walk.Double("CornerLimit", g_cornerLimit);
    walk.Double("PixelTolerance", g_pixelTolerance);
}
} // namespace

double GetTraceCornerLimit() { return g_cornerLimit; }
double GetTracePixelTolerance() { return g_pixelTolerance; }

void SetTraceCornerLimit(double limit) { g_cornerLimit = std::clamp(limit, 0.1, 5.0); }
void SetTracePixelTolerance(double tolerance) { g_pixelTolerance = std::clamp(tolerance, 0.01, 3.0); }

void LoadTraceSettings()
{
    utSettingsLoad walk(kTraceSettingsSection);
    WalkTraceSettings(walk);
}

void SaveTraceSettings()
{
    utSettingsSave walk(kTraceSettingsSection);
    WalkTraceSettings(walk);
}
