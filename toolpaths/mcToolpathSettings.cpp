/*
 * Caches the time-estimate values and the default tolerances in one static record, loaded from the
 * profile in two independent groups, each on its first use. Getters and setters reach the record
 * through TimeSettings or ToleranceSettings, so a group is loaded before a setter changes it and a
 * later first read cannot overwrite the new value. Values are brought into range on loading and on
 * setting. ForgetLoadedSettings drops both groups, including time values set but not yet saved.
 */
#include "toolpaths/mcToolpathSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/ge/geUnits.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"

namespace {

// Indexed by tolerance kind, in step with Settings::inchTolerance. The strings are the stored key
// names, so changing a spelling would lose the user's saved value.
constexpr const char* kToleranceKeys[3] = {"DefaultInchTolerance3d", "DefaultInchTolerance2d",
                                           "DefaultInchToleranceChamfrel"};

struct Settings {
    bool timeLoaded = false;
    double rapidRate = 100.0;
    int rapidUnits = 0;
    double scaleFactor = 2.0;
    bool tolerancesLoaded = false;
    double inchTolerance[3] = {mcToolpathSettings::kDefaultInchTolerance, mcToolpathSettings::kDefaultInchTolerance,
                               mcToolpathSettings::kDefaultInchTolerance};
};

Settings& Current()
{
    static Settings settings;
    return settings;
}

// A rate of 0 passes unchanged; only a negative one is replaced.
double RepairedRate(double rate) { return rate < 0.0 ? 100.0 : rate; }
int RepairedUnits(int units) { return units < 0 || units > 5 ? 0 : units; }
double RepairedScale(double factor) { return factor < 1.0 ? 1.0 : factor; }
double ClampedTolerance(double inches)
{
    // In millimetres the range is about 0.001 to 0.508.
    return std::clamp(inches, mcToolpathSettings::kMinInchTolerance, mcToolpathSettings::kMaxInchTolerance);
}

// The time estimate's remembered settings, in the order they are written; a value out of range is
// repaired when read.
template <class Time, class Walk> void WalkTimeSettings(Time& s, Walk& walk)
{
    walk.Double("RapidRate", s.rapidRate, 100.0);
    walk.Int("RapidUnits", s.rapidUnits, 0);
    walk.Double("ScaleFactor", s.scaleFactor, 2.0);
}

Settings& TimeSettings()
{
    Settings& s = Current();
    // Loading just once is more than a saving of time: a second load would overwrite values that
    // were set but not yet saved.
    if (!s.timeLoaded) {
        utSettingsLoad walk(mcToolpathSettings::kTimeSection);
        WalkTimeSettings(s, walk);
        s.rapidRate = RepairedRate(s.rapidRate);
        s.rapidUnits = RepairedUnits(s.rapidUnits);
        s.scaleFactor = RepairedScale(s.scaleFactor);
        s.timeLoaded = true;
    }
    return s;
}

Settings& ToleranceSettings()
{
    Settings& s = Current();
    if (!s.tolerancesLoaded) {
        for (int kind = 0; kind < 3; ++kind)
            s.inchTolerance[kind] = ClampedTolerance(
                ProfileGetDouble(mcToolpathSettings::kToleranceSection, kToleranceKeys[kind], s.inchTolerance[kind]));
        s.tolerancesLoaded = true;
    }
    return s;
}

} // namespace

double mcToolpathSettings::GetRapidRate() { return TimeSettings().rapidRate; }
int mcToolpathSettings::GetRapidUnits() { return TimeSettings().rapidUnits; }
double mcToolpathSettings::GetScaleFactor() { return TimeSettings().scaleFactor; }
void mcToolpathSettings::SetRapidRate(double rate) { TimeSettings().rapidRate = RepairedRate(rate); }
void mcToolpathSettings::SetRapidUnits(int units) { TimeSettings().rapidUnits = RepairedUnits(units); }
void mcToolpathSettings::SetScaleFactor(double factor) { TimeSettings().scaleFactor = RepairedScale(factor); }

void mcToolpathSettings::SaveTimeSettings()
{
    utSettingsSave walk(kTimeSection);
    // TimeSettings loads first, so saving before any read writes the profile's own values back,
    // repaired where needed, instead of the built-in defaults. The const view makes the walk work
    // on a const record.
    WalkTimeSettings(std::as_const(TimeSettings()), walk);
}

double mcToolpathSettings::GetDefaultTolerance(bool inMM, int kind)
{
    const Settings& s = ToleranceSettings();
    const double inches = kind >= 0 && kind < 3 ? s.inchTolerance[kind] : kDefaultInchTolerance;
    return inMM ? inches * kMillimetresPerInch : inches;
}

bool mcToolpathSettings::SetDefaultTolerance(double value, bool inMM, bool save, int kind)
{
    if (kind < 0 || kind >= 3)
        return false;
    const double inches = inMM ? value * kInchesPerMillimetre : value;
    const double clamped = ClampedTolerance(inches);
    ToleranceSettings().inchTolerance[kind] = clamped;
    if (save)
        ProfileSetDouble(kToleranceSection, kToleranceKeys[kind], clamped);
    // std::clamp returns a value inside the range unchanged, so an exact comparison is enough. For
    // 1.0 mm, which is 0.03937 inch, 0.02 is stored, and written if save is set, yet the answer is
    // false.
    return clamped == inches;
}

void mcToolpathSettings::ResetDefaultTolerances()
{
    for (int kind = 0; kind < 3; ++kind)
        SetDefaultTolerance(kDefaultInchTolerance, false, true, kind);
}

AppDefaultsServices::Hooks mcToolpathSettings::WithTolerances(AppDefaultsServices::Hooks hooks)
{
    // Only these three hooks are replaced; the others in the set given are passed on as they came.
    hooks.getDefaultTolerance = &GetDefaultTolerance;
    hooks.setDefaultTolerance = &SetDefaultTolerance;
    hooks.resetDefaultTolerances = &ResetDefaultTolerances;
    return hooks;
}

bool mcToolpathSettings::IsNonStandardTolerance(double value, bool inMM)
{
    const double inches = inMM ? value * kInchesPerMillimetre : value;
    // The margin absorbs rounding from unit conversion: 0.01005 mm still counts as standard,
    // 0.0102 mm does not.
    return std::fabs(inches - kDefaultInchTolerance) > 0.01 * kDefaultInchTolerance;
}

void mcToolpathSettings::ForgetLoadedSettings() { Current() = Settings{}; }
