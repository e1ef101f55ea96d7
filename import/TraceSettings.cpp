#include "import/TraceSettings.h"

#include <algorithm>

#include "foundation/settings/utProfile.h"

namespace {
double g_cornerLimit = 1.0;
double g_pixelTolerance = 0.2;
} // namespace

double GetTraceCornerLimit() { return g_cornerLimit; }
double GetTracePixelTolerance() { return g_pixelTolerance; }

void SetTraceCornerLimit(double limit) { g_cornerLimit = std::clamp(limit, 0.1, 5.0); }
void SetTracePixelTolerance(double tolerance) { g_pixelTolerance = std::clamp(tolerance, 0.01, 3.0); }

void LoadTraceSettings()
{
    g_cornerLimit = ProfileGetDouble(kTraceSettingsSection, "CornerLimit", g_cornerLimit);
    g_pixelTolerance = ProfileGetDouble(kTraceSettingsSection, "PixelTolerance", g_pixelTolerance);
}

void SaveTraceSettings()
{
    ProfileSetDouble(kTraceSettingsSection, "CornerLimit", g_cornerLimit);
    ProfileSetDouble(kTraceSettingsSection, "PixelTolerance", g_pixelTolerance);
}
